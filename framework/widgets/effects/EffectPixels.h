#pragma once
// Pixel helpers the widget effects share: areas of images in the coordinates their
// origins give, a scoped origin change, the alpha of an owner's image read without
// reading past it, the coloured-pixel rule and the seven overlay blend modes.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/blend/Composite.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImageBase.h"
#include "framework/imaging/pixel/CPixel.h"

// Records from outside could ask an effect for gigabytes: scratch images, caches and
// profiles of more than 2^24 pixels (4096 x 4096) are refused as out of memory.
constexpr int64_t kMaxEffectPixels = int64_t(1) << 24;
inline bool EffectAreaFits(int64_t w, int64_t h) { return w >= 0 && h >= 0 && w * h <= kMaxEffectPixels; }

// The image's pixels in the coordinates a navigator is opened with (the origin moves
// them), so that a rectangle clipped to it opens a navigator of the same size.
inline zCRect ImageArea(const CImageBase* image) {
    return zCRect(-image->originX, -image->originY, image->width - image->originX, image->height - image->originY);
}
inline zCRect TargetArea(const CImageBase* target) { return target ? ImageArea(target) : zCRect(); }

// Sets an image's origin for the scope and puts the old one back on every way out.
class OriginSwap {
public:
    OriginSwap(CImageBase* image, const zCPoint& origin) : image_(image), x_(image->originX), y_(image->originY) {
        image->originX = origin.x;
        image->originY = origin.y;
    }
    ~OriginSwap() {
        image_->originX = x_;
        image_->originY = y_;
    }
    OriginSwap(const OriginSwap&) = delete;
    OriginSwap& operator=(const OriginSwap&) = delete;

private:
    CImageBase* image_;
    int32_t x_;
    int32_t y_;
};

// The alpha of an image shown by an owner of w x h: width and height are the part the
// image covers (an image smaller than its owner leaves the rest transparent, and
// nothing past the image is read); an image without readable pixels covers nothing.
class SourceAlpha {
public:
    SourceAlpha(CImageBase* image, int32_t w, int32_t h) : nav_(image, nullptr) {
        if (!nav_.valid || !nav_.first || nav_.bytesPerPixel != 4) return;
        width = nav_.width < w ? nav_.width : w;
        height = nav_.height < h ? nav_.height : h;
    }
    // The alpha at (x, y), which must lie inside width x height.
    uint32_t At(int32_t x, int32_t y) const { return nav_.At(x, y) >> 24; }
    // 0 where the image does not reach.
    uint32_t AlphaOrZero(int32_t x, int32_t y) const { return x < width && y < height ? At(x, y) : 0; }

    int32_t width = 0;
    int32_t height = 0;

private:
    CImNav nav_;
};

// The colour keeps its red, green and blue; its alpha becomes the top byte of
// (colour >> 8) x (k + 1).
inline CPixel ColouredPixel(CPixel colour, uint32_t k) {
    return (colour & 0x00FFFFFFu) | ((((colour >> 8) * (k + 1)) >> 24) << 24);
}

// Blends n source pixels (their alpha the weight) into the destination row by one of
// the seven modes; a mode outside 0..6 leaves the row unchanged. Every mode keeps the
// destination's alpha.
template <class Mode>
inline void BlendRowWith(CPixel* destination, const CPixel* source, int32_t n) {
    for (int32_t x = 0; x < n; ++x) destination[x] = Mode::Pixel(source[x], destination[x]);
}

inline void BlendEffectRow(int32_t mode, CPixel* destination, const CPixel* source, int32_t n) {
    switch (mode) {
        case kCompositeOver: BlendRowWith<CompositeOverPixel>(destination, source, n); break;
        case kCompositeMultiply: BlendRowWith<CompositeMultiplyPixel>(destination, source, n); break;
        case kCompositeScreen: BlendRowWith<CompositeScreenPixel>(destination, source, n); break;
        case kCompositeOverlay: BlendRowWith<CompositeOverlayPixel>(destination, source, n); break;
        case kCompositeScreenWeighted: BlendRowWith<CompositeScreenWeightedPixel>(destination, source, n); break;
        case kCompositeMultiplyWeighted: BlendRowWith<CompositeMultiplyWeightedPixel>(destination, source, n); break;
        case kCompositeSoftLight: BlendRowWith<CompositeSoftLightPixel>(destination, source, n); break;
        default: break;
    }
}
