#pragma once
// The pixel rules and placing the transition functions share.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/widgets/transition/CTransitionWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace transition {

inline int32_t Round(float v) { return RoundHalfAway(v); }
inline int32_t RoundD(double v) { return RoundHalfAwayDouble(v); }
inline float Smoothstep(float u) { return u * u * (3.0f - 2.0f * u); }
// Up to the middle of the run the pictures drift apart, then back.
inline float DriftAt(float t) {
    return t < 0.5f ? (2.0f * t) * (2.0f * t) * (3.0f - 4.0f * t) : 1.0f - Smoothstep(2.0f * (t - 0.5f));
}
inline int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Each colour channel moved toward the colour c by m/256 (m 0..255); alpha kept.
inline CPixel Tint(CPixel p, CPixel c, int32_t m) {
    CPixel out = p & 0xFF000000u;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const int32_t x = int32_t((p >> shift) & 0xFF);
        const int32_t cx = int32_t((c >> shift) & 0xFF);
        // (d * m) >> 8 is floor(d * m / 256) for negative d too.
        const int32_t moved = (x + (((cx - x + 1) * m) >> 8)) & 0xFF;
        out |= CPixel(moved) << shift;
    }
    return out;
}
// The alpha multiplied by k/256 (k 1..256).
inline CPixel ScaleAlpha(CPixel p, uint32_t k) { return (p & 0x00FFFFFFu) | (((p >> 8) * k) & 0xFF000000u); }
// The coverage mix: a = 0 gives p, 255 gives q.
inline CPixel Mix(CPixel p, CPixel q, int32_t a) { return CrossFadePixel(p, q, a); }

// Reads a picture's pixels at positions of the widget's image: the picture lies at its
// offset; positions outside it are absent.
class PictureReader {
public:
    PictureReader(CImage* picture, const zCPoint& offset)
        : nav_(picture, nullptr), offset_(offset) {
        usable_ = picture && nav_.valid && nav_.first;
    }
    bool Usable() const { return usable_; }
    // The picture's rectangle in the image's coordinates.
    zCRect Placed() const {
        return usable_ ? zCRect(offset_.x, offset_.y, offset_.x + nav_.width, offset_.y + nav_.height) : zCRect();
    }
    bool At(int32_t x, int32_t y, CPixel& out) const {
        const int32_t px = x - offset_.x;
        const int32_t py = y - offset_.y;
        if (!usable_ || px < 0 || py < 0 || px >= nav_.width || py >= nav_.height) return false;
        out = nav_.At(px, py);
        return true;
    }
    const CImNav& Nav() const { return nav_; }
    const zCPoint& Offset() const { return offset_; }

private:
    CImNav nav_;
    zCPoint offset_;
    bool usable_ = false;
};

// A lone picture placed in the image: the end picture when there is one, else the
// start picture. `placed` is clipped to the image; `source` starts where the offset is
// negative.
struct LonePicture {
    CImage* picture = nullptr;
    bool isEnd = false;
    zCPoint offset;
    zCRect placed;  // unclipped
    zCRect clipped;
    zCRect source;
};

inline LonePicture PlaceLonePicture(CTransitionWidget* widget) {
    LonePicture lone;
    lone.isEnd = widget->endImage != nullptr;
    lone.picture = lone.isEnd ? widget->endImage : widget->startImage;
    lone.offset = lone.isEnd ? widget->endOffset : widget->startOffset;
    if (!lone.picture) return lone;
    const int32_t w = lone.picture->width;
    const int32_t h = lone.picture->height;
    lone.placed = zCRect(lone.offset.x, lone.offset.y, lone.offset.x + w, lone.offset.y + h);
    lone.source = zCRect(lone.offset.x < 0 ? -lone.offset.x : 0, lone.offset.y < 0 ? -lone.offset.y : 0, w, h);
    lone.clipped = lone.placed;
    lone.clipped.Intersect(zCRect(0, 0, widget->image->width, widget->image->height));
    return lone;
}

// The union of two rectangles, an empty one taking no part.
inline zCRect UnionOfPlaced(const zCRect& a, const zCRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    zCRect r = a;
    r.Union(b);
    return r;
}

}  // namespace transition
