#pragma once
// CImage::SampleBilinear with 64-bit 16.16 coordinates, reading the four pixels
// directly when they all lie inside the area, as they do for most of a drawing.

#include <cstdint>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/imaging/pixel/PixelHelpers.h"

inline CPixel SampleBilinear64(const CImNav& nav, int64_t x, int64_t y) {
    const int64_t ix = x >> 16;
    const int64_t iy = y >> 16;
    if (ix >= 0 && iy >= 0 && ix < nav.width - 1 && iy < nav.height - 1) {
        const CPixel* top = nav.Row(static_cast<int32_t>(iy)) + ix;
        const CPixel* bottom = nav.Row(static_cast<int32_t>(iy) + 1) + ix;
        return BilinearBlendPixelsAlpha(top[0], top[1], bottom[0], bottom[1], static_cast<uint32_t>(x >> 8) & 255,
                                        static_cast<uint32_t>(y >> 8) & 255);
    }
    CPixel out = 0;
    CImage::SampleBilinear(out, &nav, fixed_point::Clamp32(x), fixed_point::Clamp32(y));
    return out;
}
