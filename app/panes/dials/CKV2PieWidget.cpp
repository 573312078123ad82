/*
 * Converts between a value and a position around the disc, and paints the disc from the same
 * figures. Positions are fractions of a full turn, 0 to 1, and the gap takes half its size from
 * each end of that span. ValueFromPoint and RenderContent apply this mapping in opposite
 * directions, so a change to one needs the same change in the other. The setters store a limited
 * value and mark the picture as changed.
 */
#include "app/panes/dials/CKV2PieWidget.h"

#include <algorithm>
#include <cmath>

#include "app/panes/dials/DialGeometry.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

constexpr float kSmallestOpening = 0.00001f;

}  // namespace

zResult CKV2PieWidget::SetRange(float min, float max, int32_t redraw) {
    // Written as a negation so that NaN is refused too. RenderContent divides by maximum - minimum
    // and relies on this.
    if (!(min < max)) return kBadParameter;
    minimum = min;
    maximum = max;
    value = std::clamp(value, minimum, maximum);
    return MarkChanged(redraw);
}

zResult CKV2PieWidget::SetValue(float newValue, int32_t redraw) {
    value = std::clamp(newValue, minimum, maximum);
    return MarkChanged(redraw);
}

float CKV2PieWidget::ValueFromPoint(const zCPoint& point) {
    const float a = dial::TurnFraction(static_cast<float>(GetWidth()) * 0.5f - static_cast<float>(point.x),
                                       static_cast<float>(point.y) - static_cast<float>(GetHeight()) * 0.5f);
    float f = a;
    // With a gap of 0.08, a turn of 0.04 gives 0, 0.5 gives 0.46 / 0.92 = 0.5, and 0.96 gives 1.
    // Points inside the gap clamp to the nearer end, and the smallest opening keeps the divisor
    // above zero when the gap is 1.
    if (gap > 0.0f) f = std::clamp((a - gap / 2.0f) / std::max(1.0f - gap, kSmallestOpening), 0.0f, 1.0f);
    return minimum + (maximum - minimum) * f;
}

float CKV2PieWidget::SetValueFromPoint(const zCPoint& point, int32_t redraw) {
    (void)SetValue(ValueFromPoint(point), redraw);
    return value;
}

zResult CKV2PieWidget::SetGap(float newGap, int32_t redraw) {
    gap = std::clamp(newGap, 0.0f, 1.0f);
    return MarkChanged(redraw);
}

zResult CKV2PieWidget::SetFillColour(const CPixel* newColour, int32_t redraw) {
    if (!newColour) return kBadParameter;
    fillColour = *newColour;
    return MarkChanged(redraw);
}

zResult CKV2PieWidget::SetGapColour(const CPixel* newColour, int32_t redraw) {
    if (!newColour) return kBadParameter;
    gapColour = *newColour;
    return MarkChanged(redraw);
}

zResult CKV2PieWidget::RenderContent() {
    const float h = gap / 2.0f;
    const float f = (value - minimum) / (maximum - minimum);
    // The turn at which the fill stops: gap 0.08 and a quarter of the range give 0.04 + 0.25 x
    // 0.92 = 0.27.
    const float end = h + f * (1.0f - gap);
    const CPixel rest = colour;
    return PaintDisc(0, [&](float a, float e, int32_t, int32_t, float) {
        CPixel c = fillColour;
        // Without a gap h is 0, and the gap edges below would still blend the gap colour into
        // pixels within e of the top, so this case returns before them.
        if (gap <= 0.0f) {
            if (a >= f + e) return rest;
            if (a > f - e) LerpPixels(c, rest, fillColour, dial::BelowWeight(f + e, a, e));
            return c;
        }
        // The value edge is coloured first and the two gap edges after it, since their blends
        // start from the colour already in c.
        if (a >= end + e) {
            c = rest;
        } else if (a > end - e) {
            LerpPixels(c, rest, fillColour, dial::BelowWeight(end + e, a, e));
        }
        if (a >= 1.0f - h + e) {
            c = gapColour;
        } else if (a > 1.0f - h - e) {
            LerpPixels(c, gapColour, c, dial::BelowWeight(1.0f - h + e, a, e));
        }
        if (a <= h - e) {
            c = gapColour;
        } else if (a < h + e) {
            LerpPixels(c, c, gapColour, dial::BelowWeight(h + e, a, e));
        }
        return c;
    });
}
