#pragma once
// A 32-bit image: each pixel a CPixel (0xAARRGGBB, straight alpha).

#include <cstdint>

#include "framework/imaging/image/CImageT.h"
#include "framework/imaging/pixel/CPixel.h"

class CImNav;
class CRLE;

class CImage : public CImageT<CImage, CRLE> {
public:
    explicit CImage(bool alignedRows = false);
    // Creates the pixels (aligned rows when asked); on failure the image is empty, so
    // callers test valid.
    CImage(int32_t width, int32_t height, bool alignedRows = false);

    // A bilinear sample at (x, y), 16.16 fixed point, in the navigator's area; outside
    // the area pixels read as transparent black, so the edge fades out within one pixel
    // while keeping its colour.
    static void SampleBilinear(CPixel& out, const CImNav* nav, int32_t x, int32_t y);
};

// Made once, in CImageT.cpp; its messages are declared before that, as the
// instantiation needs them.
template <>
const CImageBase::PictureMessages CImageT<CImage, CRLE>::kMessages;
extern template class CImageT<CImage, CRLE>;
