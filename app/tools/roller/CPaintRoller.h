#pragma once
// The paint roller: a wide band of paint. Its brush load is only partly re-inked at
// every stroke start, so it keeps the colours it has rolled through; it picks paint up
// before each dab, lays it with a noisy, pressure-dependent texture and presses the
// paint beneath flat: harder pressure lays a thinner layer and scrapes more relief away.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kRollerPressureProperty = 3000000154u;
constexpr uint32_t kRollerThinningProperty = 3000000155u;
constexpr uint32_t kRollerLoadingProperty = 3000000156u;
constexpr uint32_t kRollerOptionProperty = 3000000166u;
constexpr uint32_t kRollerResetProperty = 3000000168u;

class CPaintRoller : public CToolBase {
public:
    CPaintRoller();
    ~CPaintRoller() override = default;

    void ResetSettings() override;
    // Pressure is not used.
    float GetBrushSize(float pressure) override;
    // Mixes a fifth of the current colour into the load and draws its per-dab amounts.
    void OnStrokeBegin() override;
    int32_t UsesBrushLoad() override { return 1; }
    float GetTapLength() override { return 0.2f; }
    void DeriveSettings() override;
    float GetMinSize() override { return 3.0f; }
    float GetMaxSize() override { return 400.0f; }
    float GetSpacingForSize(float s) override { return 0.125f * s + 1.0f; }
    float GetCornerCapLength() override { return 0.4f; }
    float GetStartCapLength() override { return 0.4f; }
    int32_t PicksUpPaint() override { return 1; }
    void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index) override;
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;

    float loading = 0.5f;
    float thinning = 0.5f;
    float noiseScale = 0;
};
