#pragma once
// Owners, targets and pixel reads for the effect tests.

#include <cstdint>
#include <memory>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/widgets/widget/CWidget.h"

namespace effect_test {

// A visible plain widget whose bounds are (x, y, x + w, y + h).
inline std::unique_ptr<CWidget> Owner(int32_t w, int32_t h, int32_t x = 0, int32_t y = 0) {
    auto widget = std::make_unique<CWidget>();
    widget->bounds = zCRect(x, y, x + w, y + h);
    widget->outerBounds = widget->bounds;
    widget->visible = 1;
    return widget;
}

// A w x h image filled with one pixel, whose origin makes owner-local (left, top) its
// first pixel.
inline std::unique_ptr<CImage> Canvas(int32_t w, int32_t h, CPixel fill, int32_t left = 0, int32_t top = 0) {
    auto image = std::make_unique<CImage>(w, h);
    CImNav(image.get(), nullptr).Fill(fill);
    image->originX = -left;
    image->originY = -top;
    return image;
}

// The pixel at owner-local (x, y).
inline CPixel At(CImage& image, int32_t x, int32_t y) {
    const zCRect one(x, y, x + 1, y + 1);
    CImNav nav(&image, &one);
    return nav.width == 1 && nav.height == 1 ? nav.At(0, 0) : 0xDEADBEEFu;
}

inline void Put(CImage& image, int32_t x, int32_t y, CPixel value) {
    const zCRect one(x, y, x + 1, y + 1);
    CImNav nav(&image, &one);
    nav.At(0, 0) = value;
}

// Blending that composites onto transparent pixels, so that a drawn alpha can be read
// back from a cleared target.
struct CompositingBlends {
    zCValueRestore<zBlendPixelFn> over{&gBlendPixel, &BlendPixelOver};
    zCValueRestore<zBlendPixelAlphaFn> withAlpha{&gBlendPixelAlpha, &BlendPixelOverAlpha};
};

}  // namespace effect_test
