#pragma once
// One shadow for a group of widgets: the shapes of the shadows in the owner's subtree
// are gathered into one 8-bit layer mask, so that overlapping shadows do not darken
// twice. What it does depends on its list: under the owner it draws the combined
// shadow, blurred at 1/f resolution; over it, it only keeps a mask through which the
// shadows listing it as mask ancestor draw themselves; in front of it, it draws the
// window's shadows that list its owner, through its mask.

#include <cstdint>

#include "framework/imaging/draw/CRegion.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"

class CImage8;

class CWidgetEffectLayerShadow : public CWidgetEffectShadow {
public:
    CWidgetEffectLayerShadow();
    ~CWidgetEffectLayerShadow() override;

    uint32_t GetEffectType() override { return kEffectTypeLayerShadow; }
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;
    // Rebuilds the dirty part of the layer mask (and, under the owner, of the reduced
    // shadow) before the clip is drawn.
    [[nodiscard]] zResult Prepare(const zCRect& clip, CImage* target, int32_t opacity) override;
    // Sizes the layer mask and the reduced shadow and marks the whole rectangle dirty.
    [[nodiscard]] zResult Apply() override;
    [[nodiscard]] zResult ApplyImage(CImage*) override { return Apply(); }
    // Draws the reduced shadow, scaled up bilinearly.
    [[nodiscard]] zResult RenderShadow(const zCRect& clip, CImage* target, int32_t opacity,
                                       CImage8* layerMask) override;

    virtual CImage8* GetLayerMask() { return layerMask; }
    // The owner-local rectangle, grown by the margin, is rebuilt before the next draw.
    [[nodiscard]] virtual zResult AddDirtyArea(const zCRect& r);
    virtual int32_t GetSpread() { return spread; }
    // Limited to 0..10; reapplies with an owner.
    [[nodiscard]] virtual zResult SetSpread(int32_t value);
    // Raises the mask to the image's bytes over the rectangle (window coordinates).
    [[nodiscard]] virtual zResult MergeMask(CImage8* image, const zCRect& r);
    [[nodiscard]] virtual zResult SetAdditive(int32_t flag, int32_t redraw);
    // Gathers the shapes of the subtree's shadows into the mask (rectangle in the
    // widget's parent coordinates, mask addressed by its origin in the same).
    [[nodiscard]] virtual zResult GatherShapes(CWidget* widget, const zCRect& r, CImage8* mask, int32_t opacity);
    // The same for the over and front lists; stamps the shadows it meets and, with
    // additive off, lets the shapes of widgets other than the owner carve the mask.
    [[nodiscard]] virtual zResult GatherShapesFront(CWidget* widget, const zCRect& r, CImage8* mask, int32_t opacity);
    // Draws, through the mask, the shadows that list the stop widget as mask ancestor,
    // walking the tree until the stop widget (answer kHandledResult when reached).
    [[nodiscard]] virtual zResult DrawMaskedShadows(CWidget* widget, const zCRect& r, CImage* target, CImage8* mask,
                                                    int32_t opacity, CWidget* stop);

    CImage8* layerMask = nullptr;
    CImage8* reducedShadow = nullptr;
    CRegion dirtyArea;
    int32_t spread = 0;
    int32_t additive = 1;

private:
    [[nodiscard]] zResult PrepareUnder();
    [[nodiscard]] zResult RebuildReduced(const zCRect& dirtyBounds);
    [[nodiscard]] zResult GatherWalk(CWidget* widget, const zCRect& r, CImage8* mask, int32_t opacity, bool front);
};
