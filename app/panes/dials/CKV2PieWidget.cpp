#include "app/panes/dials/CKV2PieWidget.h"

#include <algorithm>
#include <cmath>

#include "app/panes/dials/DialGeometry.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

constexpr float kSmallestOpening = 0.00001f;

}  // namespace

zResult CKV2PieWidget::Changed(int32_t redraw) {
    dirty = 1;
    return InvalidateBounds(redraw);
}

zResult CKV2PieWidget::SetRange(float min, float max, int32_t redraw) {
    if (!(min < max)) return kBadParameter;
    minimum = min;
    maximum = max;
    value = std::clamp(value, minimum, maximum);
    return Changed(redraw);
}

zResult CKV2PieWidget::SetValue(float newValue, int32_t redraw) {
    value = std::clamp(newValue, minimum, maximum);
    return Changed(redraw);
}

float CKV2PieWidget::ValueFromPoint(const zCPoint& point) {
    const float a = dial::TurnFraction(static_cast<float>(GetWidth()) * 0.5f - static_cast<float>(point.x),
                                       static_cast<float>(point.y) - static_cast<float>(GetHeight()) * 0.5f);
    float f = a;
    if (gap > 0.0f) f = std::clamp((a - gap / 2.0f) / std::max(1.0f - gap, kSmallestOpening), 0.0f, 1.0f);
    return minimum + (maximum - minimum) * f;
}

float CKV2PieWidget::SetValueFromPoint(const zCPoint& point, int32_t redraw) {
    (void)SetValue(ValueFromPoint(point), redraw);
    return value;
}

zResult CKV2PieWidget::SetGap(float newGap, int32_t redraw) {
    gap = std::clamp(newGap, 0.0f, 1.0f);
    return Changed(redraw);
}

zResult CKV2PieWidget::SetFillColour(const CPixel* newColour, int32_t redraw) {
    if (!newColour) return kBadParameter;
    fillColour = *newColour;
    return Changed(redraw);
}

zResult CKV2PieWidget::SetGapColour(const CPixel* newColour, int32_t redraw) {
    if (!newColour) return kBadParameter;
    gapColour = *newColour;
    return Changed(redraw);
}

zResult CKV2PieWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (dirty && image) {
        if (const zResult result = RenderContent(); result != kSuccess) return result;
    }
    return CImWidget::Draw(area, target, opacity);
}

zResult CKV2PieWidget::RenderContent() {
    if (!image) return kSuccess;
    if (image->IsCompressed() && image->Decompress() != kSuccess) return kOutOfMemory;
    CImNav nav(image, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const int32_t width = nav.width;
    const int32_t height = nav.height;
    const float r = dial::DiscRadius(width, height);
    const float h = gap / 2.0f;
    const float f = (value - minimum) / (maximum - minimum);
    const float end = h + f * (1.0f - gap);
    const CPixel rest = colour;
    for (int32_t y = 0; y < height; ++y) {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            const float dy = static_cast<float>(height) * 0.5f - static_cast<float>(y);
            const float dx = static_cast<float>(width) * 0.5f - static_cast<float>(x);
            const float d2 = dx * dx + dy * dy;
            const int32_t coverage = dial::RimCoverage(d2, r);
            if (coverage == 0) {
                row[x] = 0;
                continue;
            }
            const float a = dial::TurnFraction(dx, -dy);
            const float e = dial::EdgeHalfWidth(std::sqrt(d2), r);
            CPixel c = fillColour;
            if (gap > 0.0f) {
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
            } else if (a >= f + e) {
                c = rest;
            } else if (a > f - e) {
                LerpPixels(c, rest, fillColour, dial::BelowWeight(f + e, a, e));
            }
            const uint32_t alpha = ((c >> 24) * static_cast<uint32_t>(coverage)) >> 8;
            row[x] = (c & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    dirty = 0;
    return kSuccess;
}
