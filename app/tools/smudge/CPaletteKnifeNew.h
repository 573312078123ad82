#pragma once
// The palette knife: in modes 0 (symmetric blade) and 1 (one-sided blade) it scrapes
// wet paint up into its brush load and spreads it again, thick and flat; in mode 2 it
// is the smudge. The mode is read at every call.

#include <cstdint>

#include "app/tools/smudge/CSmudgeNew.h"

constexpr uint32_t kKnifePressureProperty = 3000000154u;
constexpr uint32_t kKnifeModeProperty = 3000000355u;
constexpr uint32_t kKnifeResetProperty = 3000000168u;

class CPaletteKnifeNew : public CSmudgeNew {
public:
    CPaletteKnifeNew();
    ~CPaletteKnifeNew() override = default;

    void ResetSettings() override;
    float GetBrushSize(float pressure) override;
    float GetTapLength() override { return Smudging() ? 1.0f : 0.1f; }
    // The blade curves: curve a the load profile, curve b the transfer profile.
    void DeriveSettings() override;
    float GetMinSize() override { return Smudging() ? 3.0f : 4.0f; }
    float GetMaxSize() override { return Smudging() ? 150.0f : 120.0f; }
    float GetSpacingForSize(float s) override;
    int32_t IsContinuous() override { return Smudging() ? 1 : 0; }
    int32_t IsStillSilent() override { return Smudging() ? 1 : 0; }
    float GetCornerCapLength() override { return Smudging() ? 1.0f : 0.1f; }
    float GetEndCapLength() override { return Smudging() ? 1.0f : 0.1f; }
    float GetStartCapLength() override { return Smudging() ? 1.0f : 0.1f; }
    int32_t PicksUpPaint() override { return Smudging() ? 0 : 1; }
    void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index) override;
    [[nodiscard]] zResult StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    [[nodiscard]] zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    [[nodiscard]] zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override;
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override;
    float GetDirectionWeight() override { return Smudging() ? 3.0f : 5.0f; }
    CToolPropertyTable GetPropertyTable() override;

    int32_t knifeMode = 0;

private:
    bool Smudging() const { return knifeMode == 2; }
};
