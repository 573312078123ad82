/*
 * Takes each destination pixel back to a position in the source, samples it there bilinearly and
 * writes the result. SetImage comes first, as it stores the source and builds the pyramid that
 * both drawing paths read at scales of 0.5 and below; angle, position, zoom and inversion can
 * change between draws without a rebuild. Draw overwrites the destination with an endless rotated
 * tiling, while DrawScaled blends a single unrotated copy over it. Both walk the source in 16.16
 * steps held in 64 bits.
 */
#include "framework/imaging/transform/CRotaterer.h"

#include <algorithm>
#include <cmath>

#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/BilinearSample.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/imaging/pixel/PixelHelpers.h"

using fixed_point::Fixed16;

namespace {

// v reduced into 0 .. size - 1.
inline int64_t Wrap(int64_t v, int64_t size) {
    v %= size;
    return v < 0 ? v + size : v;
}

}  // namespace

CRotaterer::~CRotaterer() { ReleaseSource(); }

void CRotaterer::ReleaseSource() {
    // A held source is only forgotten here; one that is not held is owned by this object and
    // deleted.
    if (source != nullptr && !source->held) delete source;
    source = nullptr;
}

zResult CRotaterer::SetImage(CImage* image) {
    // Setting the current image again must not delete it, so the release is skipped, but the
    // pyramid is still rebuilt from it.
    if (image != source) ReleaseSource();
    source = image;
    return pyramid.Build(image);
}

float CRotaterer::Scale(int32_t useFactor) const {
    // Zoom 0 gives 0.05, the default 0.5 gives 7.6 x 0.125 + 0.05 = 1, and zoom 1 gives 7.65.
    float s = 7.6f * zoom * zoom * zoom + 0.05f;
    if (useFactor) s *= zoomFactor;
    return s;
}

zResult CRotaterer::Draw(CImage* dst, int32_t useFactor, float width, float height, float offX, float offY,
                         const zCRect* clip) {
    const float scale = Scale(useFactor);
    if (source == nullptr) return kDamagedObject;
    CImage* sampled = source;
    if (scale <= 0.5f) {
        sampled = pyramid.GetLevelForScale(scale);
        if (sampled == nullptr) return kDamagedObject;
    }
    CImNav to(dst, clip);
    CImNav from(sampled, nullptr);
    if (!to.valid || !from.valid) return kOutOfMemory;
    if (from.width < 1 || from.height < 1 || source->width < 1 || source->height < 1) return kDamagedObject;

    const float inv = 1.0f / scale;
    const float theta = -2.0f * 3.14159265f * angle;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    const float w = static_cast<float>(source->width);
    const float h = static_cast<float>(source->height);
    const float diagonal = std::sqrt(w * w + h * h);
    // x and y count in source diagonals: for a 300 x 400 source, x = 0.1 is 50 source pixels.
    // Turning them by the picture's own rotation makes them shift it along the destination's axes.
    const float qx = c * diagonal * x - s * diagonal * y;
    const float qy = s * diagonal * x + c * diagonal * y;
    const float levelWidth = static_cast<float>(from.width);
    const float levelHeight = static_cast<float>(from.height);
    // Source distances become level pixels by the real size ratio, so that one tile is exactly the
    // level's width. A source 100 wide at scale 0.4 uses a level 50 wide: rx is 0.5 and an
    // unrotated step is 2.5 x 0.5 = 1.25 level pixels.
    const float rx = sampled == source ? 1.0f : levelWidth / w;
    const float ry = sampled == source ? 1.0f : levelHeight / h;

    const float ax = offX - width / 2;
    const float ay = offY - height / 2;
    float u0 = (w / 2 - qx + inv * (c * ax - s * ay)) * rx;
    float v0 = (h / 2 - qy + inv * (s * ax + c * ay)) * ry;
    // fmod keeps the sign of its argument, hence the addition. A tiny negative remainder can round
    // up to the full width, which Wrap turns into 0 below.
    u0 = std::fmod(u0, levelWidth);
    if (u0 < 0) u0 += levelWidth;
    v0 = std::fmod(v0, levelHeight);
    if (v0 < 0) v0 += levelHeight;

    // Everything is kept modulo the tile: the start and the steps alike, so one
    // subtraction after each step keeps a coordinate inside however large the step is.
    const int64_t sizeU = int64_t{from.width} << 16;
    const int64_t sizeV = int64_t{from.height} << 16;
    // A backward step is stored as the equivalent forward one: -1.5 on a level 100 wide becomes
    // 98.5, so u stays non-negative.
    const int64_t duX = Wrap(Fixed16(c * inv * rx), sizeU);
    const int64_t dvX = Wrap(Fixed16(s * inv * ry), sizeV);
    const int64_t duY = Wrap(Fixed16(-s * inv * rx), sizeU);
    const int64_t dvY = Wrap(Fixed16(c * inv * ry), sizeV);
    int64_t rowU = Wrap(fixed_point::Truncate64(double{u0} * 65536.0), sizeU);
    int64_t rowV = Wrap(fixed_point::Truncate64(double{v0} * 65536.0), sizeV);

    const int32_t m = std::clamp(RoundHalfAway(255.0f * inversion), 0, 255);
    const int32_t lastColumn = from.width - 1;
    const int32_t lastRow = from.height - 1;
    for (int32_t row = 0; row < to.height; ++row) {
        CPixel* out = to.Row(row);
        int64_t u = rowU;
        int64_t v = rowV;
        for (int32_t col = 0; col < to.width; ++col) {
            const int32_t ix = static_cast<int32_t>(u >> 16);
            const int32_t iy = static_cast<int32_t>(v >> 16);
            const CPixel* top = from.Row(iy);
            // The neighbour of the last row or column is the first one, which blends the seam
            // between two tiles smoothly.
            const CPixel* bottom = from.Row(iy == lastRow ? 0 : iy + 1);
            const int32_t ix1 = ix == lastColumn ? 0 : ix + 1;
            CPixel p = BilinearBlendPixels(top[ix], top[ix1], bottom[ix], bottom[ix1],
                                           static_cast<uint32_t>(u >> 8) & 255, static_cast<uint32_t>(v >> 8) & 255);
            // Full inversion flips the three low bytes and leaves alpha in the top byte alone; a
            // partial m mixes the pixel with its flipped copy by that weight.
            if (m == 255) {
                p ^= 0x00FFFFFFu;
            } else if (m != 0) {
                BlendPixelLerpAlpha(p, static_cast<uint32_t>(m), p ^ 0x00FFFFFFu);
            }
            out[col] = p;
            u += duX;
            if (u >= sizeU) u -= sizeU;
            v += dvX;
            if (v >= sizeV) v -= sizeV;
        }
        rowU += duY;
        if (rowU >= sizeU) rowU -= sizeU;
        rowV += dvY;
        if (rowV >= sizeV) rowV -= sizeV;
    }
    return kSuccess;
}

zResult CRotaterer::DrawImage(CImage* dst, int32_t useFactor, const zCRect* clip) {
    if (dst == nullptr) return kSuccess;
    return Draw(dst, useFactor, static_cast<float>(dst->width), static_cast<float>(dst->height), 0, 0, clip);
}

zResult CRotaterer::DrawScaled(CImage* dst, int32_t useFactor, float width, float height, float originX,
                               float originY) {
    const float scale = Scale(useFactor);
    if (source == nullptr) return kDamagedObject;
    CImage* sampled = source;
    if (scale <= 0.5f) {
        sampled = pyramid.GetLevelForScale(scale);
        if (sampled == nullptr) return kSuccess;
    }
    if (dst == nullptr) return kOutOfMemory;
    const float w = static_cast<float>(source->width);
    const float h = static_cast<float>(source->height);
    const float qx = width * x - originX;
    const float qy = height * y - originY;
    // Half the distance between the first and last pixel. With the 1 added at the far edge, a
    // source 101 wide at scale 1 centred on 200 covers columns 150 to 250.
    const float hw = (w - 1) / 2 * scale;
    const float hh = (h - 1) / 2 * scale;
    auto clamp = [](float v, int32_t top) {
        return static_cast<int32_t>(std::clamp<int64_t>(fixed_point::Truncate64(v), 0, top));
    };
    const zCRect area(clamp(qx - hw, dst->width), clamp(qy - hh, dst->height), clamp(qx + hw + 1, dst->width),
                      clamp(qy + hh + 1, dst->height));
    lastRect = area;
    if (area.IsEmpty()) return kSuccess;

    CImNav to(dst, &area);
    CImNav from(sampled, nullptr);
    if (!to.valid || !from.valid) return kOutOfMemory;

    const float inv = 1.0f / scale;
    const float levelWidth = static_cast<float>(from.width);
    const float levelHeight = static_cast<float>(from.height);
    float stepX = inv;
    float stepY = inv;
    if (sampled != source) {
        // First and last source pixels map to first and last level pixels: 101 pixels on a level
        // of 51 at scale 0.5 step by 50 / 100 x 2 = 1. A side of one pixel would divide by zero,
        // so it keeps the plain step.
        if (w > 1) stepX = (levelWidth - 1) / (w - 1) * inv;
        if (h > 1) stepY = (levelHeight - 1) / (h - 1) * inv;
    }
    const float startX = std::max(-1.0f, levelWidth / 2 - (qx - static_cast<float>(area.left)) * stepX);
    const float startY = std::max(-1.0f, levelHeight / 2 - (qy - static_cast<float>(area.top)) * stepY);
    const int64_t dx = Fixed16(stepX);
    const int64_t dy = Fixed16(stepY);
    int64_t sy = Fixed16(startY);
    for (int32_t row = 0; row < to.height; ++row, sy += dy) {
        CPixel* out = to.Row(row);
        int64_t sx = Fixed16(startX);
        for (int32_t col = 0; col < to.width; ++col, sx += dx) BlendPixelOver(out[col], SampleBilinear64(from, sx, sy));
    }
    return kSuccess;
}
