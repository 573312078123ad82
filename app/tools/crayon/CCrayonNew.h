#pragma once
// The crayon: waxy colour laid on the high points of the relief from a brush load that
// keeps a tint of what it crossed, so strokes smear into wet or coloured paint.

#include <cstdint>
#include <limits>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kDryPressureProperty = 3000000154u;
constexpr uint32_t kCrayonSoftnessProperty = 3000000157u;
constexpr uint32_t kDryResetProperty = 3000000168u;

class CCrayonNew : public CToolBase {
public:
    CCrayonNew();
    ~CCrayonNew() override = default;

    void ResetSettings() override;
    float GetBrushSize(float pressure) override;
    // The old tip colour at 181/256 over the fresh colour.
    void OnStrokeBegin() override;
    void DeriveSettings() override;
    float GetMinSize() override { return 2.5f; }
    float GetMaxSize() override { return 75.0f; }
    float GetSpacingForSize(float s) override { return 0.125f * s + 1.6f; }
    float GetEndCapLength() override { return 2.0f; }
    float GetStartCapLength() override { return 2.0f; }
    int32_t PicksUpPaint() override { return 1; }
    void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index) override;
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;
    // Nothing calls it; kept with the crayon's operations. 0.
    virtual int32_t CrayonExtra() { return 0; }

    float softness = 0.5f;  // caps the deposit at softness x 25 + 230

private:
    // pressure^5 x 255 of the last pick-up's pressure: every load cell of a pick-up
    // needs it.
    float powPressure = std::numeric_limits<float>::quiet_NaN();
    float powScale = 0;
};

// The chalk: powdery colour straight from the current colour with a random gloss.
class CChalkNew : public CToolBase {
public:
    CChalkNew();
    ~CChalkNew() override = default;

    float GetBrushSize(float pressure) override;
    void OnStrokeBegin() override {}
    void DeriveSettings() override;
    float GetMinSize() override { return 2.5f; }
    float GetMaxSize() override { return 75.0f; }
    float GetSpacingForSize(float s) override { return 0.125f * s + 1.6f; }
    float GetEndCapLength() override { return 2.0f; }
    float GetStartCapLength() override { return 2.0f; }
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;
};
