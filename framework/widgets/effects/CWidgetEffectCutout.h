#pragma once
// Makes the owner look cut into the surface: inside the owner's shape a soft inner
// shadow along the edges that face the offset, the shape minus a blurred copy of
// itself moved by the offset, tinted with a colour. Built once per apply or offset
// change and kept run-length coded; it never draws outside the owner's rectangle.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

class CImage8;
class CRLE8;
struct CWidgetEffectItems;

constexpr uint32_t kEffectTypeCutout = 0x63746678;  // 'ctfx'

class CWidgetEffectCutout : public CWidgetEffectBase {
public:
    CWidgetEffectCutout() = default;
    ~CWidgetEffectCutout() override;

    uint32_t GetEffectType() override { return kEffectTypeCutout; }
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;
    // The owner's whole rectangle as the shape.
    [[nodiscard]] zResult Apply() override;
    // The image's alpha as the shape (transparent where the image does not reach);
    // Apply without an image or for an opaque owner.
    [[nodiscard]] zResult ApplyImage(CImage* image) override;

    // Stores the offset and rebuilds the inner shadow (only stored before the first
    // apply).
    [[nodiscard]] zResult SetOffset(const zCPoint& value, int32_t redraw);
    // Rebuilds the inner shadow from the shape mask; nothing without one. A failure
    // keeps the previous inner shadow.
    [[nodiscard]] zResult BuildCutout();

    // The effect factory's pair for 'ctot'.
    static CWidgetEffectBase* Create();
    static void TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items);

    CRLE8* cutoutMask = nullptr;
    CRLE8* shapeMask = nullptr;
    CPixel colour = 0xFF000000u;
    float radius = 1.0f;
    zCPoint offset{1, 1};

private:
    [[nodiscard]] zResult KeepShape(CImage8* shape);
};
