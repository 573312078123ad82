/*
 * Builds 32-bit images and samples them between pixels by blending four neighbours.
 */
#include "framework/imaging/image/CImage.h"

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/pixel/PixelHelpers.h"

CImage::CImage(bool aligned) {
    bitsPerPixel = 32;
    alignedRows = aligned;
}

CImage::CImage(int32_t w, int32_t h, bool aligned) : CImage(aligned) {
    if (aligned) {
        // A constructor cannot report: without memory the image stays empty, which callers test.
        (void)CreateAligned(w, h);
    } else {
        (void)Create(w, h);
    }
}

void CImage::SampleBilinear(CPixel& out, const CImNav* nav, int32_t x, int32_t y) {
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    // The weights are the top eight bits of the fraction: x = 0x18000 gives ix 1 and fx 128,
    // halfway between columns 1 and 2.
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255;
    const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255;
    // An index of -1 passes, because its neighbour at 0 may still contribute to the blend.
    if (ix < -1 || iy < -1 || ix >= nav->width || iy >= nav->height) {
        out = 0;
        return;
    }
    auto at = [nav](int32_t c, int32_t r) -> CPixel {
        if (c < 0 || r < 0 || c >= nav->width || r >= nav->height) return 0;
        return nav->At(c, r);
    };
    out = BilinearBlendPixelsAlpha(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
}
