#pragma once
// The oil brush: thick, wet paint with a bristle relief. Its brush load is filled with the
// current colour at each stroke start, picks paint up from the canvas before every dab and
// lays colour, paint amount and wetness cell by cell. Loading sets how much paint the
// brush holds (0 only smears); thinning makes the paint thinner and more flowing.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kOilPressureProperty = 3000000154u;
constexpr uint32_t kOilThinningProperty = 3000000155u;
constexpr uint32_t kOilLoadingProperty = 3000000156u;
constexpr uint32_t kOilDryProperty = 3000000167u;
constexpr uint32_t kOilOptionProperty = 3000000166u;
constexpr uint32_t kOilResetProperty = 3000000168u;

class COilPaintNew : public CToolBase {
public:
    COilPaintNew();
    ~COilPaintNew() override = default;

    void ResetSettings() override;
    // A loaded stroke grows from 1 to its full size over its first 50 cells of path.
    float GetBrushSize(float pressure) override;
    void OnStrokeBegin() override;
    int32_t UsesBrushLoad() override { return 1; }
    float GetTapLength() override { return 0.5f; }
    void DeriveSettings() override;
    float GetMinSize() override { return 1.6f; }
    float GetMaxSize() override { return 120.0f; }
    float GetSpacingForSize(float s) override { return s / 10 + 0.6f; }
    int32_t PicksUpPaint() override { return 1; }
    void PickUpFromCanvas(CStrokeCanvas* canvas, CPaintTarget* target) override;
    void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index) override;
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;

    float loading = 0.5f;
    float thinning = 0.25f;
    float noiseScale = 0;
    int32_t dry = 0;
};
