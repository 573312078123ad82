/*
 * Rotates and scales an image by walking the destination and sampling the source at the matching
 * place, so the result has no holes at large scales. The arguments are checked first, then the
 * rotated outline is turned into a box clipped to the destination, and only that box is visited.
 * Source coordinates advance by constant 16.16 steps, and over decides whether a sample replaces
 * the pixel or is blended onto it.
 */
#include "framework/imaging/transform/DrawRotatedImage.h"

#include <algorithm>
#include <cmath>

#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/BilinearSample.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/imaging/pixel/PixelHelpers.h"

using fixed_point::Fixed16;


zResult DrawRotatedImage(CImage* dst, CImage* src, float angle, float scale, float cx, float cy,
                         zCRect& outRect, int32_t over) {
    // Cleared first, so that refused arguments and an empty box leave the caller with nothing to
    // refresh.
    outRect.Set(0, 0, 0, 0);
    if (dst == nullptr || src == nullptr) return kOutOfMemory;
    if (scale == 0.0f || !std::isfinite(scale) || !std::isfinite(angle) || !std::isfinite(cx) ||
        !std::isfinite(cy)) {
        return kBadParameter;
    }
    const float inv = 1.0f / scale;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float srcWidth = static_cast<float>(src->width);
    const float srcHeight = static_cast<float>(src->height);
    const float dstWidth = static_cast<float>(dst->width);
    const float dstHeight = static_cast<float>(dst->height);

    // The 16.16 walk over the destination from a start up to its size away: a scale so
    // small (below 1e-12 or so, a picture shrunk to far less than a pixel) that the walk
    // would pass 64 bits is refused.
    const double reach = 65536.0 * (2.0 * std::fabs(static_cast<double>(inv)) * (double{dstWidth} + dstHeight + 4) +
                                    double{srcWidth} + srcHeight);
    // The negated comparison also refuses NaN, and a scale so tiny that its inverse is infinite
    // ends here too.
    if (!(reach < 0x1p62)) return kBadParameter;

    const float hw = srcWidth * 0.5f * scale;
    const float hh = srcHeight * 0.5f * scale;
    // Half the extent of the rotated rectangle, taken from its two distinct corners; fabs also
    // copes with a negative scale. A 100 x 50 source turned a quarter at scale 1 gives ex = 25 and
    // ey = 50.
    const float ex = std::max(std::fabs(c * hw + s * hh), std::fabs(c * hw - s * hh));
    const float ey = std::max(std::fabs(c * hh + s * hw), std::fabs(c * hh - s * hw));
    const float px = cx * dstWidth;
    const float py = cy * dstHeight;
    // Each edge is also held to the destination's far side, so that a centre far away
    // gives an empty box rather than a rounding overflow.
    const zCRect box(RoundHalfAway(std::min(dstWidth, std::max(0.0f, px - ex - 2))),
                     RoundHalfAway(std::min(dstHeight, std::max(0.0f, py - ey - 2))),
                     RoundHalfAway(std::max(0.0f, std::min(dstWidth, px + ex + 2))),
                     RoundHalfAway(std::max(0.0f, std::min(dstHeight, py + ey + 2))));
    if (box.IsEmpty()) return kSuccess;
    outRect = box;

    CImNav to(dst, &box);
    CImNav from(src, nullptr);
    if (!to.valid || !from.valid) return kOutOfMemory;

    const float left = static_cast<float>(box.left) - px;
    const float top = static_cast<float>(box.top) - py;
    // The half pixel makes whole numbers fall on pixel centres: for a source 4 wide, zero offset
    // from the centre point gives 1.5, the middle of columns 0 to 3.
    const int64_t u0 = Fixed16(srcWidth / 2 - 0.5f + inv * (c * left - s * top));
    const int64_t v0 = Fixed16(srcHeight / 2 - 0.5f + inv * (s * left + c * top));
    // One pixel right moves the source position by (c, s) / scale and one pixel down by (-s, c) /
    // scale. At scale 2 and angle 0, duX is 0.5, or 32768.
    const int64_t duX = Fixed16(c * inv);
    const int64_t dvX = Fixed16(s * inv);
    const int64_t duY = Fixed16(-s * inv);
    const int64_t dvY = Fixed16(c * inv);

    int64_t rowU = u0;
    int64_t rowV = v0;
    for (int32_t y = 0; y < to.height; ++y, rowU += duY, rowV += dvY) {
        CPixel* out = to.Row(y);
        int64_t u = rowU;
        int64_t v = rowV;
        if (over) {
            for (int32_t x = 0; x < to.width; ++x, u += duX, v += dvX) BlendPixelOver(out[x], SampleBilinear64(from, u, v));
        } else {
            for (int32_t x = 0; x < to.width; ++x, u += duX, v += dvX) out[x] = SampleBilinear64(from, u, v);
        }
    }
    return kSuccess;
}

zResult DrawRotatedImageOver(CImage* dst, CImage* src, float angle, float scale, float cx, float cy,
                             zCRect& outRect) {
    return DrawRotatedImage(dst, src, angle, scale, cx, cy, outRect, 1);
}
