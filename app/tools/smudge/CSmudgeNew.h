#pragma once
// The smudge: drags the paint under a round dab along the stroke, cell by cell, without
// carrying a load. Each step lays dabs one cell apart from the previous dab position
// to the pen; every cell of a dab takes the paint one cell back along the motion,
// bilinearly sampled and mixed with its own. It is reached as the palette knife's
// third mode.

#include <cstdint>

#include "app/tools/base/CToolBase.h"
#include "app/tools/smudge/CSmudgeAccum.h"
#include "app/tools/smudge/SmudgeRows.h"

constexpr uint32_t kSmudgePressureProperty = 3000000154u;
constexpr uint32_t kSmudgeResetProperty = 3000000168u;

// Cells in one smudge row buffer: the widest dab row at the largest size setting
// (3 + 147 x 10 cells across, rounded and grown by one cell on each side).
constexpr int32_t kSmudgeRowCells = 1480;

class CSmudgeNew : public CToolBase {
public:
    CSmudgeNew();
    ~CSmudgeNew() override = default;

    void ResetSettings() override;
    // Pressure is not used; the size before the lower limit of 3 is kept in cachedSize.
    float GetBrushSize(float pressure) override;
    void OnStrokeBegin() override {}
    void DeriveSettings() override {}
    float GetMinSize() override { return 3.0f; }
    float GetMaxSize() override { return 150.0f; }
    float GetSpacingForSize(float s) override;
    int32_t IsContinuous() override { return 1; }
    int32_t IsStillSilent() override { return 1; }
    [[nodiscard]] zResult StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    // The smudge step from the previous dab position to the pen.
    [[nodiscard]] zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    [[nodiscard]] zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    CToolPropertyTable GetPropertyTable() override;

    float cachedSize = 0;
    // Two dab rows in flight: a row is written back only after the next one has read
    // its sources, so every source read sees the cells as they were.
    CSmudgeAccum rowBufferA[kSmudgeRowCells];
    CSmudgeAccum rowBufferB[kSmudgeRowCells];
    // The same for the vector row form: the cells it reads, field by field, and the two
    // rows of cells it made.
    SmudgeCellRow sourceTop, sourceBottom, destRow;
    SmudgeRowOut rowOutA, rowOutB;

protected:
    [[nodiscard]] zResult SmudgeStep(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);

private:
    // One dab centred on q moving along the unit vector u; rows against the motion's
    // vertical direction.
    void SmudgeDab(CStrokeCanvas* canvas, CPaintTarget* target, const zCFPoint& q, const zCFPoint& u, float r,
                   float strength, bool downward);
    // The same dab through a vector row form.
    void SmudgeDabRows(SmudgeRowFn rowFn, CPaintTarget* target, const zCRect& dab, const zCFPoint& q,
                       const zCFPoint& u, float R, float strength, bool downward);
};
