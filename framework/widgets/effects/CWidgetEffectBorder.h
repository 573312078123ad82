#pragma once
// A one-pixel frame around the owner's rectangle with a colour per side; by default a
// raised bevel (light translucent top and left, dark translucent bottom and right).
// Sides are addressed by a mask: top 1, bottom 2, left 4, right 8.

#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

struct CWidgetEffectItems;

constexpr uint32_t kEffectTypeBorder = 0x62646678;  // 'bdfx'

enum : int32_t { kBorderTop = 1, kBorderBottom = 2, kBorderLeft = 4, kBorderRight = 8 };

class CWidgetEffectBorder : public CWidgetEffectBase {
public:
    CWidgetEffectBorder() = default;
    ~CWidgetEffectBorder() override = default;

    uint32_t GetEffectType() override { return kEffectTypeBorder; }
    // Always one pixel wide and solid: in the order left, top, right, bottom, each side
    // the clip reaches gets its colour blended over at the opacity (corners twice).
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;
    // The rectangle becomes the owner's.
    [[nodiscard]] zResult Apply() override;
    [[nodiscard]] zResult ApplyImage(CImage*) override { return Apply(); }

    // Each setter stores its value and reapplies the effect on its owner.
    [[nodiscard]] virtual zResult SetWidth(float value, int32_t redraw);
    virtual float GetWidth() { return width; }
    // The dash pattern is kept for the sides of the mask; drawing does not use it.
    [[nodiscard]] virtual zResult SetEdgePattern(int32_t sides, uint32_t pattern, int32_t redraw);
    [[nodiscard]] virtual zResult SetSideColour(int32_t sides, CPixel colour, int32_t redraw);
    [[nodiscard]] virtual zResult SetTopLeftColour(CPixel colour, int32_t redraw) {
        return SetSideColour(kBorderTop | kBorderLeft, colour, redraw);
    }
    [[nodiscard]] virtual zResult SetBottomRightColour(CPixel colour, int32_t redraw) {
        return SetSideColour(kBorderBottom | kBorderRight, colour, redraw);
    }

    // The effect factory's pair for 'brde'.
    static CWidgetEffectBase* Create();
    static void TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items);

    CPixel topColour = 0xA0FFFFFFu;
    CPixel leftColour = 0xA0FFFFFFu;
    CPixel bottomColour = 0x80000000u;
    CPixel rightColour = 0x80000000u;
    // Stored and returned only; 0 until a resource or SetWidth sets it.
    float width = 0.0f;
    uint32_t topPattern = 0xFFFFFFFFu;
    uint32_t leftPattern = 0xFFFFFFFFu;
    uint32_t rightPattern = 0xFFFFFFFFu;
    uint32_t bottomPattern = 0xFFFFFFFFu;

private:
    [[nodiscard]] zResult Reapply(int32_t redraw);
};
