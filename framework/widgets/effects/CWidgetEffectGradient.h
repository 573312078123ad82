#pragma once
// A colour gradient over the owner's rectangle, linear at an angle, radial around a
// centre or angular (a sweep around it), combined with what is drawn by one of seven
// blend modes. The colours come from the effect's own gradient, read from its
// 4096-entry table. After ApplyImage the gradient is pre-rendered once through the
// image's alpha and drawn from that cache until the next Apply.

#include <cstdint>

#include "framework/imagefiles/gradient/CGradient.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

struct CWidgetEffectItems;

constexpr uint32_t kEffectTypeGradient = 0x67726678;  // 'grfx'

class CWidgetEffectGradient : public CWidgetEffectBase {
public:
    enum : int32_t { kLinear = 0, kRadial = 1, kAngular = 2 };

    CWidgetEffectGradient();
    ~CWidgetEffectGradient() override;

    uint32_t GetEffectType() override { return kEffectTypeGradient; }
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;
    // Drops the cache; the rectangle becomes the owner's.
    [[nodiscard]] zResult Apply() override;
    // Pre-renders the gradient with the image's alpha (an image smaller than the owner
    // leaves the rest transparent); Apply without an image or for an opaque owner.
    [[nodiscard]] zResult ApplyImage(CImage* image) override;

    // Table colours of row y for the columns x0 .. x0 + n - 1 of a w x h rectangle, for
    // the effect's type (nothing for other types: answers 0). The table must be built.
    int32_t GradientRow(int32_t w, int32_t h, int32_t y, int32_t x0, int32_t n, CPixel* out);
    // The table index of a pixel, for the effect's type; -1 for other types.
    int32_t TableIndex(int32_t w, int32_t h, int32_t x, int32_t y);

    // The effect factory's pair for 'grdf'.
    static CWidgetEffectBase* Create();
    static void TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items);

    CImage* cachedImage = nullptr;
    CGradient gradient{0xFF000000u, 0xFFFFFFFFu};
    float angle = 0.0f;
    int32_t type = kLinear;
    float centreX = 0.5f;
    float centreY = 0.5f;
    int32_t blend = 0;

private:
    // What the per-pixel forms need, worked out once per rectangle size.
    struct Walk {
        int32_t dx = 0, dy = 0, start = 0;  // linear, 16.16 table steps
        int32_t cx = 0, cy = 0;             // radial and angular centre
        float scale = 0.0f;                 // radial
        float startAngle = 0.0f;            // angular
    };
    Walk Plan(int32_t w, int32_t h);
    int32_t IndexWith(const Walk& walk, int32_t w, int32_t h, int32_t x, int32_t y);
};
