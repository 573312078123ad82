#pragma once
// CKV3RadWidget: a disc cut into equal segments from the top clockwise. The selected
// segment is filled and carries a dot, lines divide the segments, and the segment under
// the pointer can be marked with a translucent colour. The picture is rendered when
// drawn after a change.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "app/panes/dials/CDialDisc.h"

constexpr int32_t kRadFewestSegments = 2;
constexpr int32_t kRadMostSegments = 999;

class CKV3RadWidget : public CDialDisc {
public:
    CKV3RadWidget() = default;

    // Draws the disc into the widget's own image; 0 without one, 5 when its pixels
    // cannot be reached. Clears the dirty mark.
    [[nodiscard]] zResult RenderContent() override;

    // Kept to 0..count-1.
    zResult SetSelected(int32_t index, int32_t redraw);
    // The segment at the fraction of the count (with redraw).
    zResult SetSelectedFraction(float fraction);
    // Kept to -1 (none)..count-1.
    zResult SetMarked(int32_t index, int32_t redraw);
    // 6 unless 2 <= count <= 999; the selection stays inside.
    zResult SetSegmentCount(int32_t newCount, int32_t redraw);
    // 6 unless 1 <= size < 1000.
    zResult SetDotSize(float size, int32_t redraw);
    // 6 unless -1000 <= inset < 1000.
    zResult SetDotInset(float inset, int32_t redraw);
    zResult SetSelectedColour(const CPixel* newColour, int32_t redraw);
    zResult SetDividerColour(const CPixel* newColour, int32_t redraw);
    zResult SetMarkColour(const CPixel* newColour, int32_t redraw);
    zResult SetDotColour(const CPixel* newColour, int32_t redraw);
    // The segment at a point in the widget's coordinates; the top itself (a full turn)
    // counts as the last segment.
    int32_t SegmentFromPoint(const zCPoint& point);
    int32_t SetSelectedFromPoint(const zCPoint& point, int32_t redraw);

    int32_t selected = 0;
    int32_t count = 5;
    int32_t marked = -1;
    CPixel selectedColour = 0xFFDDDDDDu;
    CPixel dividerColour = 0xFF999999u;
    CPixel markColour = 0xFFA9C240u;
    CPixel dotColour = 0xFF808080u;
    float dotSize = 3.0f;
    float dotInset = 4.0f;

private:
    zResult StoreColour(CPixel* field, const CPixel* newColour, int32_t redraw);
};
