#pragma once
// An overlay that blends a per-pixel texture image of the owner's size into what is
// drawn, by the seven blend modes of the gradient effect. The texture image is made,
// cleared, by ApplyImage and nothing fills it, so the effect leaves every pixel as it
// is; the source image is kept empty for a texture source to come.

#include <cstdint>

#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

constexpr uint32_t kEffectTypeTexture = 0x74787472;  // 'txtr'

class CWidgetEffectTexture : public CWidgetEffectBase {
public:
    CWidgetEffectTexture() = default;
    ~CWidgetEffectTexture() override;

    uint32_t GetEffectType() override { return kEffectTypeTexture; }
    // Nothing without a texture image.
    [[nodiscard]] zResult Render(const zCRect& clip, CImage* target, int32_t opacity) override;
    // Drops the texture image.
    [[nodiscard]] zResult Apply() override;
    // Makes the (cleared) texture image of the owner's size.
    [[nodiscard]] zResult ApplyImage(CImage* image) override;

    // The effect factory's maker for 'txtr', which reads no items.
    static CWidgetEffectBase* Create();

    CImage* textureImage = nullptr;
    CImage sourceImage;
    int32_t blend = 1;
    int32_t flag = 1;
};
