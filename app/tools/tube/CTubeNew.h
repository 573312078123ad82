#pragma once
// The paint tube: squeezes a thick, wet ribbon of the current colour, highest along the
// middle, with ragged noisy edges and ends, a ridge pattern along the stroke, and
// flattening of the paint it crosses.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kTubePressureProperty = 0xB2D05E9Au;
constexpr uint32_t kTubeResetProperty = 0xB2D05EA8u;

class CTubeNew : public CToolBase {
public:
    CTubeNew();
    ~CTubeNew() override = default;

    void ResetSettings() override;
    float GetBrushSize(float pressure) override;
    // Curve b a half circle, curve a ramps of n points at both edges (n from the size),
    // the tube profile a raised cosine.
    void DeriveSettings() override;
    float GetMinSize() override { return 4.0f; }
    float GetMaxSize() override { return 75.0f; }
    float GetSpacingForSize(float s) override { return 0.125f * s + 1.6f; }
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;

    float profile[kCurvePoints];  // 0 at both edges, 1 in the middle
};
