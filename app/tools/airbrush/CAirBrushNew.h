#pragma once
// The airbrush: a fine, speckled veil of the current colour. Every step sprays each
// cell of an area that follows the pen's tilt, with a chance bent by the tilt and a
// random speckle per cell; it changes colour, gloss and sheen only, never a cell's
// amount or wetness. Its size can taper off along the stroke, and it can go on
// spraying while the pen rests.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kAirPressureProperty = 3000000154u;
constexpr uint32_t kAirForcedTiltProperty = 3000000160u;
constexpr uint32_t kAirTaperProperty = 3000000161u;
constexpr uint32_t kAirSprayAtRestProperty = 3000000162u;
constexpr uint32_t kAirResetProperty = 3000000168u;

class CAirBrushNew : public CToolBase {
public:
    CAirBrushNew();
    ~CAirBrushNew() override = default;

    void ResetSettings() override;
    // Pressure is not used. With a taper the size falls to 0 along the stroke.
    float GetBrushSize(float pressure) override;
    void OnStrokeBegin() override {}
    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 150.0f; }
    float GetSpacingForSize(float s) override { return 0.0625f * s + 1.0f; }
    int32_t IsContinuous() override { return 1; }
    int32_t IsStillSilent() override { return silentAtRest; }
    [[nodiscard]] zResult StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    // The spray step.
    [[nodiscard]] zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    [[nodiscard]] zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    CToolPropertyTable GetPropertyTable() override;

    float taper = 0;
    float forcedTilt = 0;
    int32_t silentAtRest = 0;
    float cachedSize = 0;

private:
    [[nodiscard]] zResult Spray(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
};
