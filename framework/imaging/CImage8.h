#pragma once
// An 8-bit image: grey levels, masks and alpha planes, one byte per pixel.

#include <cstdint>

#include "framework/imaging/CImageBase.h"

class CImage8 : public CImageBase {
public:
    CImage8();
    // Creates the pixels; on failure the image is empty, so callers test valid.
    CImage8(int32_t width, int32_t height);
    ~CImage8() override = default;
};
