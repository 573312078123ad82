#pragma once
// The stencil's drop shadow: a small, close shadow while the widget rests on the canvas
// and a larger, farther one while it is picked up. It sits in the widget's first under
// effect place and takes over the drawing of the widget's own image (the widget's
// drawing is replaced by an empty render callback), compositing the image over the
// shadow in one pass. Only image widgets ('imwg') and dials ('rtwg') get a shadow.
//
// The resting shadow is kept run-length coded at full resolution; the raised one, which
// is rebuilt on every step of a drag, raw at a quarter of the resolution.

#include <cstdint>

#include "app/core/stencil/CFrisketShadowMaker.h"
#include "framework/core/math/zCPoint.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

class CImage;
class CRLE8;

// 'fsfx'
constexpr uint32_t kEffectTypeFrisketShadow = 0x66736678;

class CWidgetEffectFrisketShadow : public CWidgetEffectBase {
public:
    CWidgetEffectFrisketShadow();
    ~CWidgetEffectFrisketShadow() override;

    uint32_t GetEffectType() override { return kEffectTypeFrisketShadow; }
    // Draws the shadow and the owner's image inside the area (owner-local) at the
    // combined opacity o: the image at o relative to the effect's opacity, the shadow at
    // o. 0 when there is nothing to draw; 5 when the owner's image or the target cannot
    // be read; 6 when a raised shadow finds a coded mask.
    [[nodiscard]] zResult Render(const zCRect& area, CImage* target, int32_t opacity) override;
    // Builds from the owner's image.
    [[nodiscard]] zResult Apply() override;
    // Builds the mask and the margin from the image (Build).
    [[nodiscard]] zResult ApplyImage(CImage* image) override { return Build(image); }

    // The mask and the margin for the image in the state in force; 5 when an image
    // cannot be made.
    [[nodiscard]] zResult Build(CImage* image);
    // Forgets the mask; 0.
    zResult Clear();

    // Each stores its value; when it belongs to the state in force the owner applies the
    // effect again (sizes) or the margin moves by the change (offsets).
    [[nodiscard]] zResult SetShadowSize(float size, int32_t redraw);
    [[nodiscard]] zResult SetRaisedShadowSize(float size, int32_t redraw);
    [[nodiscard]] zResult SetShadowOffset(const zCPoint& offset, int32_t redraw);
    [[nodiscard]] zResult SetRaisedShadowOffset(const zCPoint& offset, int32_t redraw);
    // On change the owner applies the effect again.
    [[nodiscard]] zResult SetRaised(int32_t flag, int32_t redraw);

    // The margin a blur of this size needs: trunc(2.7 x size), the size held to the
    // effects' largest radius.
    static int32_t MarginFor(float size);

    CRLE8* mask = nullptr;
    float restingSize = 7.0f;
    float raisedSize = 7.0f;
    zCPoint restingOffset{8, 8};
    zCPoint raisedOffset{8, 8};
    int32_t raised = 0;

private:
    [[nodiscard]] zResult BuildRaised(CImage* image, int32_t w, int32_t h, int32_t g);
    [[nodiscard]] zResult BuildResting(CImage* image, int32_t w, int32_t h, int32_t g);
    // Presents the owner when asked.
    void PresentOwner(int32_t redraw);
};

// A separable blur of a raw 8-bit mask in place by power-of-two steps; nothing for a
// coded mask or a radius under 1e-6.
void BlurMask(CRLE8* mask, float radius);

// The shadow as the reference panes ask for it.
class CFrisketShadowFactory : public CFrisketShadowMaker {
public:
    CWidgetEffectBase* MakeShadow(const CFrisketShadowLook& look) override;
    [[nodiscard]] zResult SetRaised(CWidgetEffectBase* shadow, int32_t raised, int32_t redraw) override;
};
