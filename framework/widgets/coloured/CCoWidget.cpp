/*
 * Paints a widget's bounds in one colour, either plainly or pixel by pixel through a layer blend
 * function. The setters store a value, mark the bounds dirty and present on request; Draw then
 * works from what is stored. The colour's alpha also feeds the alpha mask. When a widget is
 * loaded, ReadData gives the block reader ParseChunk as its callback, which takes the colour and
 * effect chunks and passes other tags on to the base widget.
 */
#include "framework/widgets/coloured/CCoWidget.h"

#include "framework/core/base/zError.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/blend/CLayerMix.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/widget/WidgetData.h"
#include "framework/core/resource/zResourceFile.h"

CCoWidget::CCoWidget() = default;

zResult CCoWidget::SetColour(const CPixel& value, int32_t redraw) {
    if (value != colour) {
        colour = value;
        (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    }
    // An unchanged colour is still presented when redraw is set. The result of presenting is
    // returned here, while SetBlendMode drops it.
    return redraw ? Present() : kSuccess;
}

zResult CCoWidget::SetBlendMode(int32_t mode, int32_t redraw) {
    if (mode != blendMode) {
        blendMode = mode;
        (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    }
    if (redraw) (void)Present();
    return kSuccess;
}

zResult CCoWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    CImNav nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // At opacity 127 a colour alpha of 0x80 becomes 0x80 * 128 >> 8 = 0x40; at 255 the factor is
    // 256 and the alpha stays as it is.
    CPixel effective = EffectiveColour(colour, opacity);
    // This comes after the opacity has been applied, so an opaque widget paints with alpha 255 at
    // any opacity but 0.
    if (opaque) effective |= 0xFF000000u;
    if (blendMode != 0) {
        // A mode the table does not know paints nothing.
        const LayerMixFn mix = GetBlendFunction(blendMode);
        if (!mix) return kSuccess;
        for (int32_t y = 0; y < nav.height; ++y) {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < nav.width; ++x) row[x] = mix(effective, row[x]);
        }
        return kSuccess;
    }
    // These shortcuts belong to plain mode: alpha 255 overwrites the target without reading it,
    // and alpha 0 leaves it untouched. A blend mode has returned above and runs its function for
    // either alpha.
    if ((effective >> 24) == 255) {
        nav.Fill(effective);
        return kSuccess;
    }
    if ((effective >> 24) == 0) return kSuccess;
    for (int32_t y = 0; y < nav.height; ++y) BlendPixelRow(nav.Row(y), nav.width, effective);
    return kSuccess;
}

// Both sides are compared as unsigned, so a threshold of -1 would count as 4294967295, which no
// opacity in 0..255 reaches.
int32_t CCoWidget::HitTest(zCPoint*) { return uint32_t(opacity) >= uint32_t(hitThreshold) ? 1 : 0; }

bool IsUsableMaskTarget(CImage8* target) { return target && target->valid && !target->IsCompressed(); }

zResult FillAlphaMask(CImage8* target, int32_t width, int32_t height, uint8_t value) {
    // A 50 by 20 widget on a 30 by 40 target fills 30 by 20.
    const zCRect area(0, 0, width < target->width ? width : target->width,
                      height < target->height ? height : target->height);
    // Tested before the navigator is made, so having nothing to fill is a success and not
    // kOutOfMemory.
    if (area.right <= 0 || area.bottom <= 0) return kSuccess;
    CImNav8 nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    nav.Fill(value);
    return kSuccess;
}

zResult CCoWidget::RenderAlphaMask(CImage8* target) {
    // An unusable target is left as it is and still reported as success.
    if (!IsUsableMaskTarget(target)) return kSuccess;
    return FillAlphaMask(target, GetWidth(), GetHeight(), opaque ? 255 : uint8_t(colour >> 24));
}

namespace {

struct EffectChunk {
    uint32_t tag;
    const char* message;
};

constexpr EffectChunk kEffectChunks[] = {
    {WidgetTag("shad"), "Widget shadow effect failed."},   {WidgetTag("glow"), "Widget glow effect failed."},
    {WidgetTag("ctot"), "Widget cutout effect failed."},   {WidgetTag("grdf"), "Widget gradient effect failed."},
    {WidgetTag("brde"), "Widget border effect failed."},
};

}  // namespace

zResult CCoWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    // The cast is unchecked: the widget passed in must be a CCoWidget.
    auto* self = static_cast<CCoWidget*>(widget);
    if (tag == WidgetTag("colr")) {
        // Read into a local first, so a failed read leaves the widget's colour unchanged.
        uint32_t value = 0;
        const zResult result = ReadChunkU32(stream, &value);
        if (result != kSuccess) {
            ReportError(kResourceReadError, "CoWidget colr.");
            return result;
        }
        self->colour = value;
        return kSuccess;
    }
    for (const EffectChunk& chunk : kEffectChunks) {
        if (chunk.tag != tag) continue;
        if (!CreateWidgetEffect(tag.Value(), widget, stream)) {
            ReportError(kCreateObjectError, chunk.message);
            return kResourceReadError;
        }
        return kSuccess;
    }
    return CWidget::ParseChunk(widget, tag, stream, holder);
}

zResult CCoWidget::ReadData(zCStream* stream) {
    CWidgetDataHolder holder;
    return ReadDataBlock(stream, &holder, &CCoWidget::ParseChunk);
}

CCoWidget* CCoWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CCoWidget>([&](CCoWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CCoWidget* CCoWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CCoWidget>([&](CCoWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
