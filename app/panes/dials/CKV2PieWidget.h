#pragma once
// CKV2PieWidget: the disc of a dial. The sector from the top (after half the gap) to the
// value is filled, the gap centred on the top shows the gap colour and the rest of the
// disc the widget's own colour. The picture is rendered when drawn after a change.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "app/panes/dials/CDialDisc.h"

class CKV2PieWidget : public CDialDisc {
public:
    CKV2PieWidget() = default;

    // Draws the disc into the widget's own image; 0 without one, 5 when its pixels
    // cannot be reached. Clears the dirty mark.
    [[nodiscard]] zResult RenderContent() override;

    // 6 when min >= max; the value is kept inside the new range.
    zResult SetRange(float min, float max, int32_t redraw);
    zResult SetValue(float newValue, int32_t redraw);
    // The value for a point in the widget's coordinates.
    float ValueFromPoint(const zCPoint& point);
    float SetValueFromPoint(const zCPoint& point, int32_t redraw);
    // Kept to 0..1.
    zResult SetGap(float newGap, int32_t redraw);
    zResult SetFillColour(const CPixel* newColour, int32_t redraw);
    zResult SetGapColour(const CPixel* newColour, int32_t redraw);

    float value = 0.0f;
    // The fraction of the turn left open around the top.
    float gap = 0.08f;
    CPixel fillColour = 0xFF999999u;
    CPixel gapColour = 0xFFDDDDDDu;
    float minimum = 0.0f;
    float maximum = 1.0f;
};
