#include "app/panes/dials/CKV3RadWidget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/panes/dials/DialGeometry.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// How far a fraction lies inside the span lo..hi, softened over e at both edges: 0
// outside, 1 inside, the blend weight between. Fractions are read around the turn.
float InsideWeight(float a, float lo, float hi, float e) {
    float best = 0.0f;
    for (const float shifted : {a, a - 1.0f, a + 1.0f}) {
        float w = 0.0f;
        if (e > 0.0f) {
            w = std::min(std::clamp((shifted - lo + e) / (2.0f * e), 0.0f, 1.0f),
                         std::clamp((hi + e - shifted) / (2.0f * e), 0.0f, 1.0f));
        } else {
            w = shifted >= lo && shifted < hi ? 1.0f : 0.0f;
        }
        best = std::max(best, w);
    }
    return best;
}

uint32_t Weight256(float w) { return static_cast<uint32_t>(std::lround(std::clamp(w, 0.0f, 1.0f) * 256.0f)); }

}  // namespace

zResult CKV3RadWidget::StoreColour(CPixel* field, const CPixel* newColour, int32_t redraw) {
    if (!newColour) return kBadParameter;
    *field = *newColour;
    return MarkChanged(redraw);
}

zResult CKV3RadWidget::SetSelected(int32_t index, int32_t redraw) {
    selected = std::clamp(index, 0, count - 1);
    return MarkChanged(redraw);
}

zResult CKV3RadWidget::SetSelectedFraction(float fraction) {
    return SetSelected(static_cast<int32_t>(static_cast<float>(count) * fraction), 1);
}

zResult CKV3RadWidget::SetMarked(int32_t index, int32_t redraw) {
    marked = std::clamp(index, -1, count - 1);
    return MarkChanged(redraw);
}

zResult CKV3RadWidget::SetSegmentCount(int32_t newCount, int32_t redraw) {
    if (newCount < kRadFewestSegments || newCount > kRadMostSegments) return kBadParameter;
    count = newCount;
    selected = std::clamp(selected, 0, count - 1);
    marked = std::clamp(marked, -1, count - 1);
    return MarkChanged(redraw);
}

zResult CKV3RadWidget::SetDotSize(float size, int32_t redraw) {
    if (!(size >= 1.0f && size < 1000.0f)) return kBadParameter;
    dotSize = size;
    return MarkChanged(redraw);
}

zResult CKV3RadWidget::SetDotInset(float inset, int32_t redraw) {
    if (!(inset >= -1000.0f && inset < 1000.0f)) return kBadParameter;
    dotInset = inset;
    return MarkChanged(redraw);
}

zResult CKV3RadWidget::SetSelectedColour(const CPixel* c, int32_t redraw) { return StoreColour(&selectedColour, c, redraw); }
zResult CKV3RadWidget::SetDividerColour(const CPixel* c, int32_t redraw) { return StoreColour(&dividerColour, c, redraw); }
zResult CKV3RadWidget::SetMarkColour(const CPixel* c, int32_t redraw) { return StoreColour(&markColour, c, redraw); }
zResult CKV3RadWidget::SetDotColour(const CPixel* c, int32_t redraw) { return StoreColour(&dotColour, c, redraw); }

int32_t CKV3RadWidget::SegmentFromPoint(const zCPoint& point) {
    const float a = dial::TurnFraction(static_cast<float>(GetWidth()) * 0.5f - static_cast<float>(point.x),
                                       static_cast<float>(point.y) - static_cast<float>(GetHeight()) * 0.5f);
    // Straight above the centre the fraction is a whole turn, past the last segment.
    return std::min(static_cast<int32_t>(a * static_cast<float>(count)), count - 1);
}

int32_t CKV3RadWidget::SetSelectedFromPoint(const zCPoint& point, int32_t redraw) {
    (void)SetSelected(SegmentFromPoint(point), redraw);
    return selected;
}

zResult CKV3RadWidget::RenderContent() {
    if (!image) return kSuccess;
    const float n = static_cast<float>(count);
    const float cx = static_cast<float>(GetWidth()) * 0.5f;
    const float cy = static_cast<float>(GetHeight()) * 0.5f;
    const float r = dial::DiscRadius(GetWidth(), GetHeight());
    // The dot's centre, in the middle of the selected segment inside the rim.
    float sine = 0.0f;
    float cosine = 1.0f;
    LookupSinCos(static_cast<float>((static_cast<float>(selected) + 0.5f) / n * 2.0 * std::numbers::pi), sine, cosine);
    const float dotX = cx + (r - dotInset) * sine;
    const float dotY = cy - (r - dotInset) * cosine;
    const float dotRadius = dotSize / 2.0f;
    const uint32_t markAlpha = markColour >> 24;
    const float s = static_cast<float>(selected);
    return PaintDisc(1, [&](float a, float e, int32_t x, int32_t y, float) {
        CPixel c = colour;
        LerpPixels(c, colour, selectedColour, Weight256(InsideWeight(a, s / n, (s + 1.0f) / n, e)));
        for (int32_t k = 0; k < count; ++k) {
            float distance = std::fabs(a - static_cast<float>(k) / n);
            if (k == 0) distance = std::min(distance, std::fabs(a - 1.0f));
            if (e > 0.0f && distance < 2.0f * e) LerpPixels(c, c, dividerColour, Weight256(1.0f - distance / (2.0f * e)));
        }
        const float toDot = std::hypot(static_cast<float>(x) - dotX, static_cast<float>(y) - dotY);
        if (toDot <= dotRadius) {
            c = dotColour;
        } else if (toDot < dotRadius + 1.0f) {
            LerpPixels(c, c, dotColour, Weight256(dotRadius + 1.0f - toDot));
        }
        if (marked >= 0) {
            const float m = static_cast<float>(marked);
            const float w = InsideWeight(a, m / n, (m + 1.0f) / n, e);
            const auto alpha = static_cast<uint32_t>(std::lround(w * static_cast<float>(markAlpha)));
            if (alpha > 0) LerpPixelRGB(c, c, markColour, alpha * 256 / 255);
        }
        return c;
    });
}
