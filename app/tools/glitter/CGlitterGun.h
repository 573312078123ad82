#pragma once
// The glitter gun: sprays small flakes onto the layer. Each step scatters a
// pressure-dependent number of flakes over an area that follows the pen's tilt, keeps
// each with a chance from the brush falloff, and draws every kept flake as a small
// turned square, disc or dome of one colour that raises the paint under it into a
// shiny facet. The same input always throws the same flakes: the generator starts
// every stroke from the stroke count.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kGlitterPressureProperty = 3000000154u;
constexpr uint32_t kGlitterFlakeSizeProperty = 3000000163u;
constexpr uint32_t kGlitterShapeProperty = 3000000164u;
constexpr uint32_t kGlitterVariationProperty = 3000000165u;
constexpr uint32_t kGlitterResetProperty = 3000000168u;

namespace glitter {
// Paints one cell a flake covers (coverage a above 0): the colour at round(a x 255) with
// full gloss and the given sheen, the wetness thinned by it, and the amount raised toward
// the height H. A dome works from the cell's floor (its amount less up to 40): a height
// below the floor leaves the cell alone, and within 80 above it the coverage fades.
void PaintFlakeCell(CPaintCell& cell, float a, int32_t H, bool dome, CPixel colour, uint32_t sheen);
}  // namespace glitter

class CGlitterGun : public CToolBase {
public:
    CGlitterGun();
    ~CGlitterGun() override = default;

    void ResetSettings() override;
    float GetBrushSize(float pressure) override;
    void OnStrokeBegin() override {}
    void DeriveSettings() override {}
    float GetMinSize() override { return 5.0f; }
    float GetMaxSize() override { return 140.0f; }
    float GetSpacingForSize(float s) override { return 0.0625f * s + 1.0f; }
    int32_t IsContinuous() override { return 1; }
    [[nodiscard]] zResult StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    // The flake step.
    [[nodiscard]] zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    [[nodiscard]] zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    CToolPropertyTable GetPropertyTable() override;

    float spareValue = 0;
    float flakeSize = 0.25f;
    float colourVariation = 0;
    int32_t flakeShape = 0;  // 0 square, 1 disc, 2 dome, 3 ragged dome, 4 any of them
};
