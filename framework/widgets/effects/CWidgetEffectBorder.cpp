/*
 * Draws a solid one-pixel frame along the edges of the owner's rectangle, each side in its own
 * colour. Values arrive from a resource through TakeItems or from the setters, and each setter
 * asks the owner to apply the effect again. Render compares the clip with the effect rectangle to
 * decide which sides to draw, so Apply must have set that rectangle first.
 */
#include "framework/widgets/effects/CWidgetEffectBorder.h"

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/widget/CWidget.h"

CWidgetEffectBase* CWidgetEffectBorder::Create() { return new CWidgetEffectBorder; }

void CWidgetEffectBorder::TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items) {
    auto* border = static_cast<CWidgetEffectBorder*>(effect);
    // The chunk's order: top, left, right, bottom.
    const int32_t sides[4] = {kBorderTop, kBorderLeft, kBorderRight, kBorderBottom};
    // A new effect has no owner yet, so its setters only store and cannot fail.
    for (int32_t i = 0; i < 4; ++i) (void)border->SetSideColour(sides[i], items.sideColours[i], 0);
    (void)border->SetEdgePattern(items.activeSides, items.dashPattern, 0);
    (void)border->SetWidth(items.width, 0);
}

// Without an owner there is nothing to reapply to, which counts as success; this lets values be
// stored before the effect is attached.
zResult CWidgetEffectBorder::Reapply(int32_t redraw) { return owner ? owner->ApplyEffect(this, redraw) : kSuccess; }

zResult CWidgetEffectBorder::SetWidth(float value, int32_t redraw) {
    width = value;
    return Reapply(redraw);
}

zResult CWidgetEffectBorder::SetEdgePattern(int32_t sides, uint32_t pattern, int32_t redraw) {
    // Sides outside the mask keep their pattern: a mask of 5 changes top (1) and left (4) only.
    if (sides & kBorderTop) topPattern = pattern;
    if (sides & kBorderLeft) leftPattern = pattern;
    if (sides & kBorderRight) rightPattern = pattern;
    if (sides & kBorderBottom) bottomPattern = pattern;
    return Reapply(redraw);
}

zResult CWidgetEffectBorder::SetSideColour(int32_t sides, CPixel colour, int32_t redraw) {
    if (sides & kBorderTop) topColour = colour;
    if (sides & kBorderLeft) leftColour = colour;
    if (sides & kBorderRight) rightColour = colour;
    if (sides & kBorderBottom) bottomColour = colour;
    return Reapply(redraw);
}

zResult CWidgetEffectBorder::Apply() {
    // While the owner has no width or height, the previous effect rectangle is kept.
    if (owner && owner->GetWidth() > 0 && owner->GetHeight() > 0) effectRect = owner->LocalBounds();
    return kSuccess;
}

zResult CWidgetEffectBorder::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    // Only the part of the clip the target holds is drawn; the edge tests use the clip.
    const zCRect area = clip & TargetArea(target);
    if (area.IsEmpty()) return kSuccess;
    CImNav nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const uint32_t k = uint32_t(opacity);
    // The column may lie in the clip but outside the target, hence the range test. Navigator
    // columns count from area.left, so x is shifted by it.
    auto column = [&](int32_t x, CPixel colour) {
        if (x < area.left || x >= area.right) return;
        const CPixel source = ColouredPixel(colour, k);
        for (int32_t y = 0; y < nav.height; ++y) gBlendPixel(&nav.Row(y)[x - area.left], &source);
    };
    auto row = [&](int32_t y, CPixel colour) {
        if (y < area.top || y >= area.bottom) return;
        const CPixel source = ColouredPixel(colour, k);
        CPixel* out = nav.Row(y - area.top);
        for (int32_t x = 0; x < nav.width; ++x) gBlendPixel(&out[x], &source);
    };
    if (clip.left == 0) column(clip.left, leftColour);
    if (clip.top == 0) row(clip.top, topColour);
    // Right and bottom are exclusive, so the last column is right - 1. With an effect rectangle
    // 100 wide, a clip spanning 0 to 50 draws the left side but not the right, since 50 is not
    // 100.
    if (clip.right == effectRect.right) column(clip.right - 1, rightColour);
    if (clip.bottom == effectRect.bottom) row(clip.bottom - 1, bottomColour);
    return kSuccess;
}
