/*
 * Turns pixel positions into indices of the gradient's colour table and blends the colours found
 * there into the target. Plan works out the constants for a rectangle size, IndexWith applies them
 * to one pixel, and GradientRow fills a row for both ApplyImage, which stores the rows in
 * cachedImage, and Render, which computes them directly when there is no cache. Both callers build
 * a dirty table before the first row, because GradientRow reads it unchecked. Opacity and blend
 * mode enter only in Render, so changing them leaves the cache usable; a new angle, type, centre
 * or colour reaches a cached effect only through another apply.
 */
#include "framework/widgets/effects/CWidgetEffectGradient.h"

#include <cmath>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/widget/CWidget.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr int32_t kLastEntry = kGradientTableSize - 1;

int32_t ClampEntry(int64_t index) { return index < 0 ? 0 : index > kLastEntry ? kLastEntry : int32_t(index); }

// Rounded half away from zero; centres far outside the rectangle (or not numbers, from
// damaged items) are held within 2^29 so that distances stay within 64 bits.
int32_t Nearest(float v) {
    constexpr float kFar = float(1 << 29);
    // Written as a negated comparison so that a NaN, which fails every comparison, also ends here
    // and never reaches lround.
    if (!(v > -kFar)) return -(1 << 29);
    if (!(v < kFar)) return 1 << 29;
    return int32_t(std::lround(v));
}

}  // namespace

CWidgetEffectGradient::CWidgetEffectGradient() = default;

CWidgetEffectGradient::~CWidgetEffectGradient() { delete cachedImage; }

CWidgetEffectBase* CWidgetEffectGradient::Create() { return new CWidgetEffectGradient; }

// The cast is unchecked, so the effect must be one that Create made. The points are added to the
// gradient, which marks no cache as stale; an apply has to follow for a cached effect.
void CWidgetEffectGradient::TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items) {
    auto* gradient = static_cast<CWidgetEffectGradient*>(effect);
    gradient->angle = items.angle;
    gradient->blend = items.blend;
    gradient->type = items.type;
    gradient->centreX = items.centreX;
    gradient->centreY = items.centreY;
    for (int32_t i = 0; i < items.points.size; ++i)
        gradient->gradient.AddPoint(items.points.data[i].colour, items.points.data[i].location);
}

CWidgetEffectGradient::Walk CWidgetEffectGradient::Plan(int32_t w, int32_t h) {
    Walk walk;
    const float W = float(w);
    const float H = float(h);
    if (type == kLinear) {
        const float t = kTwoPi * angle;
        const float s = std::sin(t);
        const float c = std::cos(t);
        // The rectangle's extent along the gradient direction, so the table is spread exactly once
        // from edge to edge at any angle. The angle counts in turns: 0.25 runs along x, 0.5 along
        // y.
        const float length = std::fabs(H * c) + std::fabs(W * s);
        walk.dx = int32_t(std::lround(-s / length * 65535.0f * 4095.0f));
        walk.dy = int32_t(std::lround(c / length * 65535.0f * 4095.0f));
        // Starts so that the rectangle's centre lands on the middle of the table, 4095 * 32768
        // being half of 4095 in 16.16. At angle 0.5 and height 100, dy is about -2683658 and start
        // about 268367860, giving entry 4094 at y = 0 and falling to 0 at y = 100.
        walk.start = int32_t(-(int64_t(walk.dx) * w) / 2 - (int64_t(walk.dy) * h) / 2 + 4095 * 32768);
        return walk;
    }
    walk.cx = Nearest(W * centreX);
    walk.cy = Nearest(H * centreY);
    if (type == kRadial) {
        // Takes the farther side on each axis, so the corner farthest from the centre gets entry
        // 4095. An 80 x 60 rectangle centred at 0.5, 0.5 has a = 40, b = 30, distance 50 and scale
        // 81.9.
        const float fx = centreX > 0.5f ? centreX : 1.0f - centreX;
        const float fy = centreY > 0.5f ? centreY : 1.0f - centreY;
        const float a = W * fx;
        const float b = H * fy;
        walk.scale = float(4095.0 / std::sqrt(double(a * a + b * b)));
    } else {
        float a0 = (1.0f - angle - 0.25f) * kTwoPi;
        if (a0 > kTwoPi)
            a0 -= kTwoPi;
        else if (a0 < 0)
            a0 += kTwoPi;
        // The added half turn lifts atan2's range of -pi to pi up to zero, so the sum in IndexWith
        // stays below two turns and one subtraction wraps it.
        walk.startAngle = a0 + kPi;
    }
    return walk;
}

int32_t CWidgetEffectGradient::IndexWith(const Walk& walk, int32_t, int32_t, int32_t x, int32_t y) {
    switch (type) {
        case kLinear:
            // Summed in 64 bits and clamped, since rounding of the steps can carry edge pixels
            // slightly past either end of the table.
            return ClampEntry((int64_t(walk.start) + int64_t(walk.dx) * x + int64_t(walk.dy) * y) >> 16);
        case kRadial: {
            const int64_t dx = int64_t(x) - walk.cx;
            const int64_t dy = int64_t(y) - walk.cy;
            // Unsigned: a centre far outside (from damaged items) must not overflow.
            const float squares = float(uint64_t(dx * dx) + uint64_t(dy * dy));
            return ClampEntry(std::llround(std::sqrt(double(squares)) * double(walk.scale)));
        }
        case kAngular: {
            float a = float(std::atan2(double(y - walk.cy), double(x - walk.cx)) + double(walk.startAngle));
            if (a > kTwoPi) a -= kTwoPi;
            // 651.7395 is 4095 divided by a full turn in radians. With angle 0, a pixel straight
            // to the right of the centre has 1.25 turns, wraps to 0.25 and gets entry 1024.
            return ClampEntry(std::lround(a * 651.7395f));
        }
        default:
            return -1;
    }
}

int32_t CWidgetEffectGradient::TableIndex(int32_t w, int32_t h, int32_t x, int32_t y) {
    // GradientRow colours this case without the table, so there is no index to report.
    if (type == kLinear && angle == 0.0f) return -1;
    return IndexWith(Plan(w, h), w, h, x, y);
}

int32_t CWidgetEffectGradient::GradientRow(int32_t w, int32_t h, int32_t y, int32_t x0, int32_t n, CPixel* out) {
    if (type < kLinear || type > kAngular) return 0;
    // A linear gradient at angle 0 has one colour per row, taken straight from the gradient by row
    // and height.
    if (type == kLinear && angle == 0.0f) {
        const CPixel colour = gradient.GetColourAt(y, h);
        for (int32_t x = 0; x < n; ++x) out[x] = colour;
        return 1;
    }
    const Walk walk = Plan(w, h);
    if (type == kLinear) {
        // One addition per pixel along the row.
        int64_t at = int64_t(walk.start) + int64_t(walk.dx) * x0 + int64_t(walk.dy) * y;
        for (int32_t x = 0; x < n; ++x, at += walk.dx) out[x] = gradient.table[ClampEntry(at >> 16)];
        return 1;
    }
    for (int32_t x = 0; x < n; ++x) out[x] = gradient.table[IndexWith(walk, w, h, x0 + x, y)];
    return 1;
}

// An owner without a width or height keeps the previous rectangle, though the cache is gone either
// way.
zResult CWidgetEffectGradient::Apply() {
    delete cachedImage;
    cachedImage = nullptr;
    if (owner && owner->GetWidth() >= 1 && owner->GetHeight() >= 1) effectRect = owner->LocalBounds();
    return kSuccess;
}

zResult CWidgetEffectGradient::ApplyImage(CImage* image) {
    if (!image || !owner || owner->IsOpaque()) return Apply();
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    if (!EffectAreaFits(w, h)) return kOutOfMemory;
    effectRect = zCRect(0, 0, w, h);
    // A new cache on a size change, so that a failure keeps the previous one.
    if (!cachedImage || cachedImage->width != w || cachedImage->height != h) {
        auto* fresh = new CImage(w, h);
        if (!fresh || !fresh->valid) {
            delete fresh;
            return kOutOfMemory;
        }
        delete cachedImage;
        cachedImage = fresh;
    } else if (cachedImage->SetSize(w, h) != kSuccess) {
        return kOutOfMemory;
    }
    CImNav nav(cachedImage, nullptr);
    const SourceAlpha source(image, w, h);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // Must come before the first GradientRow, which indexes the table without looking at the dirty
    // flag.
    if (gradient.dirty) gradient.BuildTable();
    for (int32_t y = 0; y < h; ++y) {
        CPixel* row = nav.Row(y);
        if (!GradientRow(w, h, y, 0, w, row)) return kSuccess;
        for (int32_t x = 0; x < w; ++x) row[x] = ColouredPixel(row[x], source.AlphaOrZero(x, y));
    }
    return kSuccess;
}

zResult CWidgetEffectGradient::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    zCRect area = (clip & effectRect) & TargetArea(target);
    // ApplyImage sets effectRect before it allocates, so after a failure a kept cache can be
    // smaller than the rectangle; this holds reads inside it.
    if (cachedImage) area = area & zCRect(0, 0, cachedImage->width, cachedImage->height);
    if (area.IsEmpty()) return kSuccess;
    CImNav nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    if (blend < kCompositeOver || blend > kCompositeSoftLight) return kSuccess;
    // Opacity is worked into a scratch row, which leaves the cached pixels at full strength for
    // the next drawing.
    std::vector<CPixel> row(size_t(nav.width));
    const uint32_t k = uint32_t(opacity);
    if (cachedImage) {
        // The cached image is addressed from 0, 0 here, matching the effectRect that ApplyImage
        // sets, so the same area serves both navigators.
        const OriginSwap origin(cachedImage, zCPoint(0, 0));
        CImNav cache(cachedImage, &area);
        if (!cache.valid || !cache.first) return kOutOfMemory;
        for (int32_t y = 0; y < nav.height; ++y) {
            const CPixel* in = cache.Row(y);
            for (int32_t x = 0; x < nav.width; ++x) row[size_t(x)] = ColouredPixel(in[x], k);
            BlendEffectRow(blend, nav.Row(y), row.data(), nav.width);
        }
        return kSuccess;
    }
    if (gradient.dirty) gradient.BuildTable();
    const int32_t w = effectRect.right - effectRect.left;
    const int32_t h = effectRect.bottom - effectRect.top;
    for (int32_t y = 0; y < nav.height; ++y) {
        // Row and column are relative to effectRect and the size is the whole rectangle's, so a
        // partial repaint gets the same colours as a full one. A clip starting 40 pixels in asks
        // for x0 = 40.
        if (!GradientRow(w, h, area.top + y - effectRect.top, area.left - effectRect.left, nav.width, row.data()))
            return kSuccess;
        for (int32_t x = 0; x < nav.width; ++x) row[size_t(x)] = ColouredPixel(row[size_t(x)], k);
        BlendEffectRow(blend, nav.Row(y), row.data(), nav.width);
    }
    return kSuccess;
}
