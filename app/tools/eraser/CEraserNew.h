#pragma once
// The eraser: scrapes a cell's paint amount down first and only with what is left of
// its strength takes away alpha, wetness, gloss and sheen, so thick paint needs more
// passes than a thin wash. Strength follows the pressure squared; the cross profile is
// a Gaussian whose hardness the softness sets.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kEraserPressureProperty = 3000000154u;
constexpr uint32_t kEraserSoftnessProperty = 3000000157u;
constexpr uint32_t kEraserResetProperty = 3000000168u;

class CEraserNew : public CToolBase {
public:
    CEraserNew();
    ~CEraserNew() override = default;

    void ResetSettings() override;
    // Softness 0 lets the size follow the pressure most; softness 1 ignores it.
    float GetBrushSize(float pressure) override;
    // Curve a: the Gaussian cross profile hardened by the softness; curve b: 0.
    void DeriveSettings() override;
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 100.0f; }
    float GetSpacingForSize(float s) override { return s / 12 + 1.0f; }
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;

    float softness = 0.5f;  // 0 a hard flat edge .. 1 a Gaussian
};
