/*
 * Holds a byte mask and paints the widget's colour through it, with the widget's top-left corner
 * as the mask's. Masks arrive through SetImage, either directly, from a list cell picked by
 * SetImageIndex, or from the names that ReadData collects. Drawing, hit testing, alpha output and
 * effects read the bytes through ReadMaskRow, so they work on plain and run-length coded masks
 * alike. A list has to be set before an index can be chosen. Replaced masks and lists go through
 * ReleaseHeld, which spares objects that a pool or list still holds.
 */
#include "framework/widgets/mask/CMaskWidget.h"

#include <vector>

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/zCImageList8.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/image/ImageWidgetSupport.h"
#include "framework/core/resource/zResourceFile.h"

namespace {

using image_widget::ReleaseHeld;

bool ReadMaskRow(CImage8* mask, int32_t x, int32_t y, int32_t n, uint8_t* out) {
    return image_widget::ReadRow<CImNav8>(mask, x, y, n, out);
}

// Filled by position, so the order here must stay that of the fields in Messages.
const image_widget::Messages kMessages = {
    "MaskWidget imag.",
    "MaskWidget imls.",
    "MaskWidget imlx.",
    "MaskWidget imsh.",
    "MaskWidget stim.",
    "MaskWidget image load.",
    "MaskWidget image load failed!",
    "MaskWidget assign image failed.",
    "MaskWidget image list load failed!",
    "MaskWidget assign image list failed.",
    "MaskWidget change image idx failed.",
};

}  // namespace

// The mask goes first: it may be a cell of the list, and ReleaseHeld has to read its held count
// while it still exists.
CMaskWidget::~CMaskWidget() {
    ReleaseHeld(mask);
    ReleaseHeld(list);
}

zResult CMaskWidget::ShowNewMask(int32_t redraw) {
    if (visible) (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    return redraw ? Present() : kSuccess;
}

zResult CMaskWidget::SizeToImage(int32_t redraw) {
    return mask ? CWidget::SetSize(mask->width, mask->height, redraw) : kSuccess;
}

// Unscaled, the widget keeps the given pointer itself; scaled, it makes its own copy at the
// widget's size and sizeToImage has no effect.
zResult CMaskWidget::SetImage(CImage8* newMask, int32_t sizeToImage, int32_t redraw) {
    if (!newMask || !newMask->valid) return kBadParameter;
    // Setting the current mask again must not delete it, since it is still used below.
    if (newMask != mask) ReleaseHeld(mask);
    if (!scaleToWidget) {
        mask = newMask;
        if (sizeToImage) return SizeToImage(redraw);
        return ShowNewMask(redraw);
    }
    mask = new CImage8(GetWidth(), GetHeight());
    if (!mask || !mask->valid) {
        ReleaseHeld(newMask);
        return kOutOfMemory;
    }
    zResult result = kSuccess;
    {
        // The navigators let go of both images before the given one may be deleted.
        CImNav8 dst(mask, nullptr);
        CImNav8 src(newMask, nullptr);
        result = ScaleNav(&dst, &src, 0);
    }
    ReleaseHeld(newMask);
    if (result != kSuccess) return result;
    return ShowNewMask(redraw);
}

// Changes no pixels: the old mask stays in use until SetImageIndex picks a cell.
zResult CMaskWidget::SetImageList(zCImageList8* newList) {
    if (!newList) return kBadParameter;
    if (newList != list) ReleaseHeld(list);
    list = newList;
    return kSuccess;
}

zResult CMaskWidget::SetImageIndex(int32_t index, int32_t sizeToImage, int32_t redraw) {
    if (!list || index < 0 || index >= list->images.size) return kBadParameter;
    // Stored before SetImage runs, so the new index remains even if that call fails.
    list->currentIndex = index;
    return SetImage(list->images.data[index], sizeToImage, redraw);
}

zResult CMaskWidget::NextImage(int32_t sizeToImage, int32_t redraw) {
    if (!list || list->images.size < 2) return kBadParameter;
    int32_t next = list->currentIndex + 1;
    // Wraps to the first cell: with three cells, index 2 gives 3 and then 0. The negative test
    // catches a stored index below -1.
    if (next >= list->images.size || next < 0) next = 0;
    return SetImageIndex(next, sizeToImage, redraw);
}

int32_t CMaskWidget::GetImageIndex() { return list ? list->currentIndex : 0; }

zResult CMaskWidget::RenderContent() {
    if (!mask) return kSuccess;
    CImNav8 nav(mask, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // The top byte is the alpha: colour 0x80FF0000 fills the mask with 0x80.
    nav.Fill(uint8_t(colour >> 24));
    return kSuccess;
}

zResult CMaskWidget::CompressImage() { return mask && !mask->IsCompressed() ? mask->Compress() : kSuccess; }
zResult CMaskWidget::DecompressImage() { return mask && mask->IsCompressed() ? mask->Decompress() : kSuccess; }
int32_t CMaskWidget::IsImageCompressed() { return mask && mask->IsCompressed() ? 1 : 0; }

zResult CMaskWidget::RefreshEffects(int32_t redraw) {
    const zResult result = ApplyAllEffects();
    if (result != kSuccess) return result;
    return Invalidate(redraw);
}

// A mask that already fits keeps its bytes. Any other size goes through RenderContent, which
// overwrites them, so a loaded mask survives only while the widget has its size.
zResult CMaskWidget::SizeImageToWidget() {
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    if (width < 1 || height < 1) return kSuccess;
    if (!mask) {
        mask = new CImage8(width, height);
        if (!mask || !mask->valid) return kOutOfMemory;
        return RenderContent();
    }
    if (mask->width == width && mask->height == height) return kSuccess;
    const zResult result = mask->SetSize(width, height);
    if (result != kSuccess) return result;
    return RenderContent();
}

zResult CMaskWidget::ApplyEffect(CWidgetEffectBase* effect, int32_t redraw) {
    if (mask) {
        // The effect sees the widget as it paints: its colour with the mask as alpha.
        CImage shape(mask->width, mask->height);
        if (!shape.valid) return kOutOfMemory;
        CImNav nav(&shape, nullptr);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        // Rows pass through a buffer because a coded mask has no plain row to point at.
        std::vector<uint8_t> row(static_cast<size_t>(mask->width));
        for (int32_t y = 0; y < mask->height; ++y) {
            if (!ReadMaskRow(mask, 0, y, mask->width, row.data())) return kOutOfMemory;
            CPixel* out = nav.Row(y);
            // The mask byte replaces the colour's own alpha: colour 0xFF102030 with mask byte 0x80
            // gives 0x80102030.
            for (int32_t x = 0; x < mask->width; ++x)
                out[x] = (colour & 0x00FFFFFFu) | uint32_t(row[size_t(x)]) << 24;
        }
        // The effect works from the temporary shape; the mask itself is only read here.
        const zResult result = effect->ApplyImage(&shape);
        if (result != kSuccess) return result;
    }
    UpdateOuterBounds();
    return Invalidate(redraw);
}

// Copies the part that mask and target share, from the top-left corner: a 40 x 30 mask and a 32 x
// 32 target share 32 x 30. Target bytes beyond that part are not written here. With no shared part
// the coloured widget's version takes over.
zResult CMaskWidget::RenderAlphaMask(CImage8* target) {
    if (!IsUsableMaskTarget(target)) return kSuccess;
    if (opaque) return FillAlphaMask(target, GetWidth(), GetHeight(), 255);
    const int32_t width = mask ? (mask->width < target->width ? mask->width : target->width) : 0;
    const int32_t height = mask ? (mask->height < target->height ? mask->height : target->height) : 0;
    if (!mask || !mask->valid || width <= 0 || height <= 0) return CCoWidget::RenderAlphaMask(target);
    const zCRect area(0, 0, width, height);
    CImNav8 nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y)
        if (!ReadMaskRow(mask, 0, y, nav.width, nav.Row(y))) return kOutOfMemory;
    return kSuccess;
}

int32_t CMaskWidget::HitTest(zCPoint* point) {
    // A zero threshold hits before the point or mask is looked at, so it also counts points
    // outside the mask.
    if (hitThreshold == 0) return 1;
    if (!mask || !point) return 0;
    if (point->x < 0 || point->y < 0 || point->x >= mask->width || point->y >= mask->height) return 0;
    uint8_t value = 0;
    if (!ReadMaskRow(mask, point->x, point->y, 1, &value)) return 0;
    // The comparison is unsigned: a threshold of 128 accepts 128 and refuses 127, while a negative
    // one becomes larger than 255 and never hits.
    return uint32_t(value) >= uint32_t(hitThreshold) ? 1 : 0;
}

zResult CMaskWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    // Scales an alpha by (opacity + 1) / 256 in fixed point. Opacity 255 leaves alpha 255
    // unchanged, and opacity 127 turns it into 127. Opacity must not exceed 255, or the 32-bit
    // product below can overflow.
    const uint32_t k = uint32_t(opacity + 1) << 16;
    {
        CImNav whole(target, &area);
        if (!whole.valid || !whole.first) return kOutOfMemory;
        // An opaque widget covers the whole area at full alpha, whatever the mask and the opacity
        // say.
        if (opaque) {
            whole.Fill(colour | 0xFF000000u);
            return kSuccess;
        }
    }
    if (!mask) return CCoWidget::Draw(area, target, opacity);
    zCRect overlap = area;
    // The mask is not stretched, so parts of the area beyond it stay unpainted.
    if (!overlap.Intersect(zCRect(0, 0, mask->width, mask->height))) return kSuccess;
    CImNav nav(target, &overlap);
    if (!nav.valid || !nav.first || nav.width <= 0 || nav.height <= 0) return kSuccess;
    // Taking off the target's origin turns the navigator's rectangle back into widget coordinates,
    // which are also the mask's columns and rows.
    const int32_t left = nav.rect.left - target->originX;
    const int32_t top = nav.rect.top - target->originY;
    std::vector<uint8_t> row(static_cast<size_t>(nav.width));
    for (int32_t y = 0; y < nav.height; ++y) {
        if (!ReadMaskRow(mask, left, top + y, nav.width, row.data())) return kOutOfMemory;
        CPixel* out = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) {
            const CPixel p = EffectiveColour(colour, row[size_t(x)]);
            const uint32_t a = ((p >> 24) * k) >> 24;
            // Fully transparent pixels are skipped and fully opaque ones stored; only the values
            // between need the slower blend.
            if (a == 0) continue;
            if (a == 255)
                out[x] = p;
            else
                gBlendPixelAlpha(&out[x], a, &p);
        }
    }
    return kSuccess;
}

// Stores values in the holder, which must really be a CMaskWidgetDataHolder because the template
// casts it unchecked.
zResult CMaskWidget::ParseImageChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    return image_widget::ParseChunk<CMaskWidgetDataHolder>(widget, tag, stream, holder, kMessages);
}

zResult CMaskWidget::ReadData(zCStream* stream) {
    CMaskWidgetDataHolder holder;
    const zResult result = ReadDataBlock(stream, &holder, &CMaskWidget::ParseImageChunk);
    if (result != kSuccess) return result;
    // Loading waits until the block is read, so the order of name, index and flag chunks does not
    // matter. An image name wins over a list name.
    return image_widget::LoadNamed<CImage8, zCImageList8>(this, holder, stream, kMessages);
}

// The lambda captures the arguments by reference, so it is usable only during this call.
CMaskWidget* CMaskWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CMaskWidget>([&](CMaskWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CMaskWidget* CMaskWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CMaskWidget>([&](CMaskWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
