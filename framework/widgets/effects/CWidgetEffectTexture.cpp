/*
 * Draws a stored image over the widget by first combining each pixel with the opacity and then
 * blending whole rows into the target. ApplyImage creates or resizes the image, Apply deletes it,
 * and Render has something to blend only after a successful ApplyImage.
 */
#include "framework/widgets/effects/CWidgetEffectTexture.h"

#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/widget/CWidget.h"

CWidgetEffectTexture::~CWidgetEffectTexture() { delete textureImage; }

CWidgetEffectBase* CWidgetEffectTexture::Create() { return new CWidgetEffectTexture; }

zResult CWidgetEffectTexture::Apply() {
    delete textureImage;
    textureImage = nullptr;
    if (owner && owner->GetWidth() >= 1 && owner->GetHeight() >= 1) effectRect = owner->LocalBounds();
    return kSuccess;
}

zResult CWidgetEffectTexture::ApplyImage(CImage* image) {
    if (!image || !owner || owner->IsOpaque()) return Apply();
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    if (!EffectAreaFits(w, h)) return kOutOfMemory;
    effectRect = zCRect(0, 0, w, h);
    // The image object is kept between calls and only resized, so repeated applies do not allocate
    // a new one.
    if (!textureImage) textureImage = new CImage;
    if (!textureImage || textureImage->SetSize(w, h) != kSuccess || !textureImage->valid) return kOutOfMemory;
    CImNav texture(textureImage, nullptr);
    CImNav given(image, nullptr);
    if (!texture.valid || !texture.first || !given.valid || !given.first) return kOutOfMemory;
    return kSuccess;
}

zResult CWidgetEffectTexture::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    zCRect area = clip & TargetArea(target);
    if (area.IsEmpty()) return kSuccess;
    {
        // Checks the target before looking for a texture, so an unusable target is reported even
        // when there is nothing to blend.
        CImNav nav(target, &area);
        if (!nav.valid || !nav.first) return kOutOfMemory;
    }
    if (!textureImage) return kSuccess;
    // One rectangle then addresses both images, so texture pixel (x, y) lands on owner pixel (x,
    // y).
    area = area & zCRect(0, 0, textureImage->width, textureImage->height);
    if (area.IsEmpty()) return kSuccess;
    CImNav nav(target, &area);
    CImNav texture(textureImage, &area);
    if (!nav.valid || !nav.first || !texture.valid || !texture.first) return kOutOfMemory;
    // The adjusted pixels go into a scratch row, which leaves the texture unchanged for later
    // draws.
    std::vector<CPixel> row(size_t(nav.width));
    for (int32_t y = 0; y < nav.height; ++y) {
        const CPixel* in = texture.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) row[size_t(x)] = ColouredPixel(in[x], uint32_t(opacity));
        BlendEffectRow(blend, nav.Row(y), row.data(), nav.width);
    }
    return kSuccess;
}
