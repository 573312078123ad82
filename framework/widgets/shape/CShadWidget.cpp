/*
 * Paints one colour with an alpha that is the product of the draw opacity, a factor for the column
 * and a factor for the row. The setters and a change of size only set stale; the next Draw with a
 * non-zero opacity then refills both profiles through RebuildFalloff before it paints. Stored
 * widgets take the same path, as ParseChunk passes the values it reads to the setters.
 */
#include "framework/widgets/shape/CShadWidget.h"

#include <cmath>

#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/widgets/shape/ShapeChunks.h"
#include "framework/widgets/widget/WidgetData.h"

CShadWidget::CShadWidget() { colour = 0xFF000000u; }

// Stale is set before the invalidation, so a draw that InvalidateBounds sets off already works
// with new profiles.
zResult CShadWidget::Invalidated(int32_t redraw) {
    stale = 1;
    return InvalidateBounds(redraw);
}

zResult CShadWidget::SetSides(uint32_t mask, int32_t redraw) {
    sides = mask;
    return Invalidated(redraw);
}

zResult CShadWidget::AddSides(uint32_t bits, int32_t redraw) {
    sides |= bits;
    return Invalidated(redraw);
}

// Taking the last side away, such as 2 from a mask of 2, leaves an even rectangle at full
// strength, since FillShadowProfile then writes only ones.
zResult CShadWidget::RemoveSides(uint32_t bits, int32_t redraw) {
    sides &= ~bits;
    return Invalidated(redraw);
}

zResult CShadWidget::SetRadius(float value, int32_t redraw) {
    radius = value;
    return Invalidated(redraw);
}

// The profiles are as long as the widget is wide and high, so a new size makes them useless.
zResult CShadWidget::SizeImageToWidget() {
    stale = 1;
    return kSuccess;
}

namespace {

float Gauss(float t) { return std::exp(-0.5f * t * t); }

void FillOnes(float* profile, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) profile[i] = 1.0f;
}

}  // namespace

void FillShadowProfile(float* T, int32_t n, bool near, bool far, float radius) {
    // A single entry has no length to fade over (the whole-length step would divide
    // by zero): it keeps full strength.
    if ((!near && !far) || n < 2) {
        FillOnes(T, 0, n);
        return;
    }
    if (radius < 0.0f) {
        // The step puts the last entry at t = 3.5. With both sides t runs from -3.5 to 3.5 and the
        // peak is in the middle: n = 8 gives s = 0.5 and t = -3.5, -2.5 and so on up to 3.5.
        const float s = 3.5f / float(n - 1);
        for (int32_t i = 0; i < n; ++i) {
            if (near && far)
                T[i] = Gauss(float(i) * 2.0f * s - 3.5f);
            else if (far)
                T[i] = Gauss(float(i) * s);
            else
                T[n - 1 - i] = Gauss(float(i) * s);
        }
        return;
    }
    // The fade is 3.5 sigma long, so the curve reaches t = 3.5 at its end.
    const float R = 3.5f * radius;
    // The fixed step avoids a division by zero at radius 0. Up to R = 0.5, m is at most 1, so only
    // Gauss(0) = 1 is ever written with it.
    const float k = R <= 0.5f ? 7.0f : 3.5f / R;
    int64_t m = fixed_point::RoundHalfAway64(R);
    // Two fades get half the length each, rounded up: for n = 5 both have 3 entries and share the
    // middle one at full strength. Limiting m leaves k as it is, so a long curve is cut off, not
    // squeezed. Radius 10, n = 20 and only the far side give R = 35, k = 0.1 and m = 20, and the
    // last factor is Gauss(1.9), about 0.16.
    const int64_t limit = near && far ? (int64_t(n) + 1) / 2 : n;
    if (m > limit) m = limit;
    if (m < 0) m = 0;
    if (near && far) {
        for (int64_t i = 0; i < m; ++i) T[m - 1 - i] = T[n - m + i] = Gauss(float(i) * k);
        FillOnes(T, m, n - m);
    } else if (far) {
        for (int64_t i = 0; i < m; ++i) T[n - m + i] = Gauss(float(i) * k);
        FillOnes(T, 0, n - m);
    } else {
        for (int64_t i = 0; i < m; ++i) T[m - 1 - i] = Gauss(float(i) * k);
        FillOnes(T, m, n);
    }
}

zResult CShadWidget::RebuildFalloff() {
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    if (w < 1 || h < 1) return kSuccess;
    if (!horizontal.Resize(uint32_t(w), 0) || !vertical.Resize(uint32_t(h), 0)) return kOutOfMemory;
    FillShadowProfile(horizontal.data, w, sides & kShadowLeft, sides & kShadowRight, radius);
    FillShadowProfile(vertical.data, h, sides & kShadowTop, sides & kShadowBottom, radius);
    // Cleared only once both profiles are filled, so a failed allocation is tried again at the
    // next draw.
    stale = 0;
    return kSuccess;
}

zResult CShadWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    if (stale) {
        const zResult result = RebuildFalloff();
        if (result != kSuccess) return result;
        // Smaller than a pixel: there is nothing to paint.
        if (stale) return kSuccess;
    }
    CImNav whole(target, &area);
    if (!whole.valid || !whole.first) return kOutOfMemory;
    // Only where both profiles have a factor.
    zCRect inside = area;
    if (!inside.Intersect(zCRect(0, 0, int32_t(horizontal.count), int32_t(vertical.count)))) return kSuccess;
    CImNav nav(target, &inside);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // nav.rect counts in the target's pixels; without its origin it counts from the widget's
    // corner, as the profile indices do.
    const int32_t left = nav.rect.left - target->originX;
    const int32_t top = nav.rect.top - target->originY;
    const CPixel rgb = colour & 0x00FFFFFFu;
    const float o = float(opacity);
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row(y);
        const float v = o * vertical.data[top + y];
        for (int32_t x = 0; x < nav.width; ++x) {
            // Opacity 255 with factors 0.5 and 0.5 gives 63.75, so an alpha of 64.
            const uint32_t a = uint32_t(fixed_point::RoundHalfAway64(v * horizontal.data[left + x])) & 0xFFu;
            const CPixel source = rgb | a << 24;
            gBlendPixel(&row[x], &source);
        }
    }
    return kSuccess;
}

// ---- data block ----

namespace {

// Each chunk changes its own bit and leaves the others alone. A block holding just swsl with value
// 1 turns the default mask 2 into 6, still fading toward the bottom.
constexpr shape_chunks::BitChunk kSideChunks[] = {
    {WidgetTag("swst"), kShadowTop, "ShadWidget swst."},
    {WidgetTag("swsb"), kShadowBottom, "ShadWidget swsb."},
    {WidgetTag("swsl"), kShadowLeft, "ShadWidget swsl."},
    {WidgetTag("swsr"), kShadowRight, "ShadWidget swsr."},
};

}  // namespace

// The widget must be a CShadWidget, as the cast is unchecked. For the shape chunks only a failed
// read is returned; the setters' results are dropped.
zResult CShadWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    auto* self = static_cast<CShadWidget*>(widget);
    zResult result = kSuccess;
    if (tag == WidgetTag("swrd")) {
        float value = 0;
        if ((result = shape_chunks::ReadReported(stream, &value, "ShadWidget swrd.")) == kSuccess)
            // The radius is stored; redrawing it can only leave the widget stale.
            (void)self->SetRadius(value, 1);
        return result;
    }
    const auto setSide = [self](uint32_t bit, bool on) {
        (void)(on ? self->AddSides(bit, 0) : self->RemoveSides(bit, 0));
    };
    if (shape_chunks::ParseBitChunk(kSideChunks, tag, stream, &result, setSide)) return result;
    return CCoWidget::ParseChunk(widget, tag, stream, holder);
}

zResult CShadWidget::ReadData(zCStream* stream) {
    CWidgetDataHolder holder;
    return ReadDataBlock(stream, &holder, &CShadWidget::ParseChunk);
}

CShadWidget* CShadWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CShadWidget>([&](CShadWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CShadWidget* CShadWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CShadWidget>(
        [&](CShadWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
