#pragma once
// The pencil: dry graphite-like marks in the current colour. It keeps no paint on a
// brush load, scrapes a little paint amount off the cells it passes and dries them. A
// tilted pen lays the pencil's edge along the pen's azimuth, and the dot mode stamps a
// round dot at every step in place of the swept segments.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kPencilPressureProperty = 3000000154u;
constexpr uint32_t kPencilSoftnessProperty = 3000000157u;
constexpr uint32_t kPencilSlantProperty = 3000000160u;
constexpr uint32_t kPencilDotProperty = 3000000311u;
constexpr uint32_t kPencilResetProperty = 3000000168u;

class CPencilNew : public CToolBase {
public:
    CPencilNew();
    ~CPencilNew() override = default;

    void ResetSettings() override;
    float GetBrushSize(float pressure) override;
    // Curve a: a lopsided tent whose peak the slant moves to the edge.
    void DeriveSettings() override;
    float GetMinSize() override { return 2.0f; }
    float GetMaxSize() override { return 8.0f; }
    float GetSpacingForSize(float s) override { return dot != 0 ? 1.0f : 0.25f * s + 1.0f; }
    int32_t IsContinuous() override { return dot; }
    int32_t IsStillSilent() override { return 1; }
    float GetEndCapLength() override { return 2.0f; }
    [[nodiscard]] zResult StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    // In dot mode one round dot at the current sample.
    [[nodiscard]] zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    [[nodiscard]] zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    CToolPropertyTable GetPropertyTable() override;

    float slant = 0.0f;
    float softness = 0.5f;
    int32_t dot = 0;
    zCFPoint tilt;
    float lastRadius = 0;

private:
    // Runs a base stamping operation with the edges laid along the azimuth of a tilted pen.
    // `which`: 0 the first, 1 a middle, 2 the last segment.
    [[nodiscard]] zResult Tilted(int32_t which, CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    [[nodiscard]] zResult BaseStamp(int32_t which, CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    [[nodiscard]] zResult StampDot(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
};
