/*
 * Shows an image, either given directly or picked as a cell of an image list, and draws it into a
 * target with the widget's opacity. The image comes from SetImage, from a list index, from a
 * cross-fade of two others or from the data block, and the widget either keeps the given image or
 * makes a copy scaled to its own size. Drawing, hit tests, masks and fades read pixels through one
 * row reader, which also serves compressed images. The list's current index is shared state:
 * stepping to the next image starts from it, and cell fades move it too.
 */
#include "framework/widgets/image/CImWidget.h"

#include <cmath>
#include <vector>

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/image/ImageWidgetSupport.h"
#include "framework/core/resource/zResourceFile.h"

namespace {

using image_widget::ReleaseHeld;

// Copies n pixels starting at (x, y) into out. On false most callers return kOutOfMemory, while
// HitTest counts it as a miss.
bool ReadImageRow(CImage* image, int32_t x, int32_t y, int32_t n, CPixel* out) {
    return image_widget::ReadRow<CImNav>(image, x, y, n, out);
}

// Filled by position, so the order must match the fields of image_widget::Messages.
const image_widget::Messages kMessages = {
    "ImWidget imag.",
    "ImWidget imls.",
    "ImWidget imlx.",
    "ImWidget imsh.",
    "ImWidget stim.",
    "ImWidget image load.",
    "ImWidget image load failed!",
    "ImWidget assign image failed.",
    "ImWidget image list load failed!",
    "ImWidget assign image list failed.",
    "ImWidget change image idx failed.",
};

}  // namespace

// The image may be a cell of the list (see SetImageIndex), so it is released first, while the
// widget still holds the list.
CImWidget::~CImWidget() {
    ReleaseHeld(image);
    ReleaseHeld(list);
}

void CImWidget::ReleaseImage() { ReleaseHeld(image); }

zResult CImWidget::ShowNewImage(int32_t redraw) {
    if (visible) (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    return redraw ? Present() : kSuccess;
}

// Calls the base SetSize directly, so this path does not enter SizeImageToWidget, which could
// paint over the image just set.
zResult CImWidget::SizeToImage(int32_t redraw) {
    return image ? CWidget::SetSize(image->width, image->height, redraw) : kSuccess;
}

// Without scaleToWidget the widget keeps the given pointer. With it, the widget keeps a copy of
// its own size, ignores sizeToImage and deletes the given image if nobody holds it, so the caller
// must not use an unheld image afterwards. A null or invalid image is refused before the current
// one is released.
zResult CImWidget::SetImage(CImage* newImage, int32_t sizeToImage, int32_t redraw) {
    if (!newImage || !newImage->valid) return kBadParameter;
    // The same image passed again stays held.
    if (newImage != image) ReleaseImage();
    if (!scaleToWidget) {
        image = newImage;
        if (sizeToImage) return SizeToImage(redraw);
        return ShowNewImage(redraw);
    }
    image = new CImage(GetWidth(), GetHeight());
    if (!image || !image->valid) {
        // An unheld image is consumed on failure as well, so the caller never has to delete it in
        // this mode.
        if (newImage != image && newImage->held == 0) delete newImage;
        return kOutOfMemory;
    }
    zResult result = kSuccess;
    {
        // The navigators let go of both images before the given one may be deleted.
        CImNav dst(image, nullptr);
        CImNav src(newImage, nullptr);
        result = ScaleNav(&dst, &src, 0);
    }
    if (newImage->held == 0) delete newImage;
    if (result != kSuccess) return result;
    return ShowNewImage(redraw);
}

// Only swaps the list: the image on show and cellIndex stay as they are until an index is set.
zResult CImWidget::SetImageList(zCImageList* newList) {
    if (!newList) return kBadParameter;
    if (newList != list) ReleaseHeld(list);
    list = newList;
    return kSuccess;
}

zResult CImWidget::SetImageIndex(int32_t index, int32_t sizeToImage, int32_t redraw) {
    if (!list || index < 0 || index >= list->images.size) return kBadParameter;
    // Both indices move before the image is set, so NextImage continues from here whatever
    // SetImage returns.
    cellIndex = index;
    list->currentIndex = index;
    return SetImage(list->images.data[index], sizeToImage, redraw);
}

zResult CImWidget::NextImage(int32_t sizeToImage, int32_t redraw) {
    if (!list || list->images.size < 2) return kBadParameter;
    // Steps from the list's own index and wraps: with three cells, index 2 gives 3, which becomes
    // 0. After CrossFadeCells(1, 2, ...) the index is 1, so the next image is cell 2.
    int32_t next = list->currentIndex + 1;
    if (next >= list->images.size || next < 0) next = 0;
    return SetImageIndex(next, sizeToImage, redraw);
}

zResult CImWidget::RenderContent() {
    if (!image) return kSuccess;
    CImNav nav(image, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // The alpha is forced to 255, so the fill is solid whatever alpha the colour carries.
    nav.Fill(colour | 0xFF000000u);
    return kSuccess;
}

// Having no image, or one already compressed, counts as success; DecompressImage treats the
// reverse case the same way.
zResult CImWidget::CompressImage() { return image && !image->IsCompressed() ? image->Compress() : kSuccess; }
zResult CImWidget::DecompressImage() { return image && image->IsCompressed() ? image->Decompress() : kSuccess; }
int32_t CImWidget::IsImageCompressed() { return image && image->IsCompressed() ? 1 : 0; }

zResult CImWidget::RefreshEffects(int32_t redraw) {
    const zResult result = ApplyAllEffects();
    if (result != kSuccess) return result;
    return Invalidate(redraw);
}

zResult CImWidget::SetSize(int32_t width, int32_t height, int32_t redraw) {
    const zResult result = CWidget::SetSize(width, height, redraw);
    // Only a widget without a parent resizes its image along with itself; a child keeps the
    // image's size and pixels.
    if (result != kSuccess || parent) return result;
    return SizeImageToWidget();
}

// Makes the image match the widget, creating it if there is none. changed is false only when the
// size was already right, which tells SizeImageToWidget that the pixels can stay.
zResult CImWidget::FitOwnImage(bool* changed) {
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    *changed = true;
    if (!image) {
        image = new CImage(width, height);
        return image && image->valid ? kSuccess : kOutOfMemory;
    }
    if (image->width == width && image->height == height) {
        *changed = false;
        return kSuccess;
    }
    return image->SetSize(width, height);
}

zResult CImWidget::SizeImageToWidget() {
    // A widget with no area keeps its image as it is; no empty image is created.
    if (GetWidth() < 1 || GetHeight() < 1) return kSuccess;
    bool changed = false;
    const zResult result = FitOwnImage(&changed);
    if (result != kSuccess || !changed) return result;
    return RenderContent();
}

zResult CImWidget::ApplyEffect(CWidgetEffectBase* effect, int32_t redraw) {
    if (image) {
        zResult result = kSuccess;
        if (image->IsCompressed()) {
            // The effect is given a decoded temporary copy that lives only for this call, and the
            // widget's own image stays compressed.
            CImage decoded(image->width, image->height);
            if (!decoded.valid) return kOutOfMemory;
            CImNav nav(&decoded, nullptr);
            if (!nav.valid || !nav.first) return kOutOfMemory;
            for (int32_t y = 0; y < image->height; ++y)
                if (!ReadImageRow(image, 0, y, image->width, nav.Row(y))) return kOutOfMemory;
            result = effect->ApplyImage(&decoded);
        } else {
            result = effect->ApplyImage(image);
        }
        if (result != kSuccess) return result;
    }
    // An effect can reach past the widget, so the outer bounds are brought up to date before the
    // area is invalidated. This happens without an image too.
    UpdateOuterBounds();
    return Invalidate(redraw);
}

// An opaque widget is 255 throughout, and one without a usable image leaves the mask to CCoWidget.
// Otherwise the image's alpha is copied where image and mask overlap; mask pixels past the image
// are not written.
zResult CImWidget::RenderAlphaMask(CImage8* target) {
    if (!IsUsableMaskTarget(target)) return kSuccess;
    if (opaque) return FillAlphaMask(target, GetWidth(), GetHeight(), 255);
    const int32_t width = image ? (image->width < target->width ? image->width : target->width) : 0;
    const int32_t height = image ? (image->height < target->height ? image->height : target->height) : 0;
    if (!image || !image->valid || width <= 0 || height <= 0) return CCoWidget::RenderAlphaMask(target);
    const zCRect area(0, 0, width, height);
    CImNav8 nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    std::vector<CPixel> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < nav.height; ++y) {
        if (!ReadImageRow(image, 0, y, nav.width, row.data())) return kOutOfMemory;
        uint8_t* out = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) out[x] = uint8_t(row[size_t(x)] >> 24);
    }
    return kSuccess;
}

int32_t CImWidget::HitTest(zCPoint* point) {
    // A threshold of 0 makes every point a hit, even with no image or a null point. Otherwise the
    // pixel's alpha must reach the threshold: with 128, an alpha of 127 misses and 128 hits.
    if (hitThreshold == 0) return 1;
    if (!image || !point) return 0;
    if (point->x < 0 || point->y < 0 || point->x >= image->width || point->y >= image->height) return 0;
    CPixel pixel = 0;
    if (!ReadImageRow(image, point->x, point->y, 1, &pixel)) return 0;
    return (pixel >> 24) >= uint32_t(hitThreshold) ? 1 : 0;
}

zResult CImWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    {
        // Opened only to find out whether the target can be drawn on over this area. That failure
        // is an error, whereas an area that merely misses the image is a success further down.
        CImNav whole(target, &area);
        if (!whole.valid || !whole.first) return kOutOfMemory;
    }
    if (!image) return CCoWidget::Draw(area, target, opacity);
    zCRect overlap = area;
    if (!overlap.Intersect(zCRect(0, 0, image->width, image->height))) return kSuccess;
    CImNav nav(target, &overlap);
    if (!nav.valid || !nav.first || nav.width <= 0 || nav.height <= 0) return kSuccess;
    // The navigator's first pixel in widget coordinates.
    const int32_t left = nav.rect.left - target->originX;
    const int32_t top = nav.rect.top - target->originY;
    // Scales alpha by (opacity + 1) / 256. At opacity 127 an alpha of 128 gives 128 x 128 / 256 =
    // 64; at opacity 255 each alpha is unchanged. The largest product, 255 x 256 x 65536, still
    // fits 32 bits.
    const uint32_t k = uint32_t(opacity + 1) << 16;
    std::vector<CPixel> row(size_t(nav.width));
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* out = nav.Row(y);
        // An opaque widget's row is read straight into the target, replacing what is there, with
        // neither blending nor opacity applied.
        if (!ReadImageRow(image, left, top + y, nav.width, opaque ? out : row.data())) return kOutOfMemory;
        if (opaque) continue;
        for (int32_t x = 0; x < nav.width; ++x) {
            const CPixel p = row[size_t(x)];
            const uint32_t a = ((p >> 24) * k) >> 24;
            if (a == 0) continue;
            // Reached only when the pixel's alpha and the opacity are both 255, so a plain copy
            // gives the full result.
            if (a == 255)
                out[x] = p;
            else
                gBlendPixelAlpha(&out[x], a, &p);
        }
    }
    return kSuccess;
}

// Fades from a (k = 0) to b (k = 255). Colours are weighted by their alpha before mixing and
// divided by the mixed alpha afterwards, so a nearly transparent pixel adds little of its colour.
CPixel CrossFadePixel(CPixel a, CPixel b, int32_t k) {
    if (k <= 0) return a;
    if (k >= 255) return b;
    // Turns k into a weight out of 65536: k = 128 gives 32897, just over one half.
    const uint32_t w = 257u * uint32_t(k) + 1;
    const uint32_t alphaA = a >> 24;
    const uint32_t alphaB = b >> 24;
    // A fully transparent side has no colour worth mixing, so the other side's colour is kept and
    // only its alpha fades. With alphaB 255 and k = 128 the alpha becomes 128.
    if (alphaA == 0) return (b & 0x00FFFFFFu) | (((alphaB * 256u * w) >> 24) << 24);
    if (alphaB == 0) return (a & 0x00FFFFFFu) | (((alphaA * 256u * (65536u - w)) >> 24) << 24);
    auto mix = [w](int32_t from, int32_t to) {
        // floor rounds down in both directions: at k = 128, 0 to 255 gives 128, but 255 to 0 gives
        // 255 - 129 = 126. A plain integer cast would round the falling case towards zero.
        return from + int32_t(std::floor(double(to - from) * double(w) / 65536.0));
    };
    const int32_t alpha = mix(int32_t(alphaA), int32_t(alphaB));
    // Reciprocal of alpha + 1 in 16-bit fixed point, to undo the weighting: at alpha 127 it is
    // 131072, so a weighted channel of 50 becomes 100. The + 1 also rules out division by zero.
    const uint32_t inverse = (1u << 24) / uint32_t(alpha + 1);
    CPixel result = uint32_t(alpha) << 24;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        // Weighting by (alpha + 1) / 256 keeps a channel no larger than its alpha, so after the
        // division below it still fits in eight bits.
        const int32_t ca = int32_t((((a >> shift) & 0xFF) * (alphaA + 1)) >> 8);
        const int32_t cb = int32_t((((b >> shift) & 0xFF) * (alphaB + 1)) >> 8);
        const uint32_t c = uint32_t(mix(ca, cb));
        result |= (((c * inverse) >> 16) & 0xFF) << shift;
    }
    return result;
}

zResult CImWidget::CrossFade(CImage* a, CImage* b, float t, int32_t refresh, int32_t redraw) {
    // t outside 0..1 is taken as its nearer end.
    const float clamped = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    // Rounds to the nearest step, halves upwards: t = 0.5 gives 127.5, so k = 128.
    const int32_t k = int32_t(std::lround(255.0 * double(clamped)));
    if (!a || !a->valid || !b || !b->valid || !image || !image->valid) return redraw ? Present() : kSuccess;
    // Only the area common to a, b and the widget's image is written; the rest of the image keeps
    // its pixels. The widget's image is never resized here.
    int32_t width = a->width < b->width ? a->width : b->width;
    int32_t height = a->height < b->height ? a->height : b->height;
    if (image->width < width) width = image->width;
    if (image->height < height) height = image->height;
    if (width > 0 && height > 0) {
        const zCRect area(0, 0, width, height);
        CImNav out(image, &area);
        if (!out.valid || !out.first) return kOutOfMemory;
        std::vector<CPixel> rowA(static_cast<size_t>(width)), rowB(static_cast<size_t>(width));
        for (int32_t y = 0; y < height; ++y) {
            if (!ReadImageRow(a, 0, y, width, rowA.data()) || !ReadImageRow(b, 0, y, width, rowB.data()))
                return kOutOfMemory;
            CPixel* row = out.Row(y);
            for (int32_t x = 0; x < width; ++x) row[x] = CrossFadePixel(rowA[size_t(x)], rowB[size_t(x)], k);
        }
    }
    // Comes after the new pixels are written, so the effects work from the faded image.
    if (refresh) {
        const zResult result = ApplyAllEffects();
        if (result != kSuccess) return result;
    }
    (void)Invalidate(0);  // repainting is best effort: a missed mark is redrawn with the next change
    return redraw ? Present() : kSuccess;
}

zResult CImWidget::CrossFadeCells(int32_t indexA, int32_t indexB, float t, int32_t refresh, int32_t redraw) {
    if (list && indexA >= 0 && indexA < list->images.size && indexB >= 0 && indexB < list->images.size) {
        // Marks the starting cell as current, while cellIndex is left alone. If either index is
        // out of range nothing is faded and the call still succeeds.
        list->currentIndex = indexA;
        return CrossFade(list->images.data[indexA], list->images.data[indexB], t, refresh, redraw);
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

// ---- data block ----

zResult CImWidget::ParseImageChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    return image_widget::ParseChunk<CImWidgetDataHolder>(widget, tag, stream, holder, kMessages);
}

// Works in two passes: the chunks are first collected in the holder, and the images they name are
// loaded only once the whole block has been read without error.
zResult CImWidget::ReadData(zCStream* stream) {
    CImWidgetDataHolder holder;
    const zResult result = ReadDataBlock(stream, &holder, &CImWidget::ParseImageChunk);
    if (result != kSuccess) return result;
    return image_widget::LoadNamed<CImage, zCImageList>(this, holder, stream, kMessages);
}

// Takes the same route as the factory's creator for this class, for code that names the class
// directly.
CImWidget* CImWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CImWidget>([&](CImWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CImWidget* CImWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CImWidget>([&](CImWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
