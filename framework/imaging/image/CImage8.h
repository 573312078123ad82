#pragma once
// An 8-bit image: grey levels, masks and alpha planes, one byte per pixel.

#include <cstdint>

#include "framework/imaging/image/CImageT.h"

class CRLE8;

class CImage8 : public CImageT<CImage8, CRLE8> {
public:
    CImage8();
    // Creates the pixels; on failure the image is empty, so callers test valid.
    CImage8(int32_t width, int32_t height);
};

// Made once, in CImageT.cpp; its messages are declared before that, as the
// instantiation needs them.
template <>
const CImageBase::PictureMessages CImageT<CImage8, CRLE8>::kMessages;
extern template class CImageT<CImage8, CRLE8>;
