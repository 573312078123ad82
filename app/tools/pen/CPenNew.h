#pragma once
// The ink pen: liquid ink that by default behaves as a transparent dye, darkening what
// lies under it channel by channel; with the opaque flag it may also lighten, by a share
// the flow sets. The brush load is filled with the ink at every stroke start and tinted
// by the canvas colour it passes over.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kPenPressureProperty = 3000000154u;
constexpr uint32_t kPenSoftnessProperty = 3000000157u;
constexpr uint32_t kPenFlowProperty = 3000000158u;
constexpr uint32_t kPenOpaqueProperty = 3000000170u;
constexpr uint32_t kPenResetProperty = 3000000168u;

class CPenNew : public CToolBase {
public:
    CPenNew();
    ~CPenNew() override = default;

    void ResetSettings() override;
    // Softness narrows the pen at light pressure; never below 2.5.
    float GetBrushSize(float pressure) override;
    // Light ink colours become a mid-lightness colour of lower opacity in the dye mode.
    void OnStrokeBegin() override;
    void DeriveSettings() override;
    float GetMinSize() override { return 0.0f; }
    float GetMaxSize() override { return 50.0f; }
    float GetSpacingForSize(float s) override { return 0.125f * s + 1.0f; }
    float GetEndCapLength() override { return 2.0f; }
    float GetStartCapLength() override { return 2.0f; }
    int32_t PicksUpPaint() override { return 1; }
    void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index) override;
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;

    CPixel inkColour = 0;
    float flow = 0.5f;
    float softness = 0.5f;
    int32_t opaque = 0;
    float lastRadius = 0;
};
