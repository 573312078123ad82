/*
 * Shades the inside of the owner's shape where a blurred, shifted copy of that shape does not
 * cover it, which makes the owner look cut out of its surroundings. Apply and ApplyImage produce
 * the shape, KeepShape stores it run-length coded, and BuildCutout turns it into the mask that
 * Render blends in the effect's colour. Because the shape is kept, a new offset needs only a
 * rebuild and not the owner's image. Until a mask has been built, Render draws nothing.
 */
#include "framework/widgets/effects/CWidgetEffectCutout.h"

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/widget/CWidget.h"

CWidgetEffectCutout::~CWidgetEffectCutout() {
    delete cutoutMask;
    delete shapeMask;
}

CWidgetEffectBase* CWidgetEffectCutout::Create() { return new CWidgetEffectCutout; }

void CWidgetEffectCutout::TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items) {
    auto* cutout = static_cast<CWidgetEffectCutout*>(effect);
    // Only red, green and blue come from the items; the alpha byte stays as it was.
    cutout->colour = (cutout->colour & 0xFF000000u) | (items.colour & 0x00FFFFFFu);
    cutout->radius = items.radius;
    // A new effect has no owner or shape yet, so setting the offset only stores it.
    (void)cutout->SetOffset(UsableOffset(items.xOffset, items.yOffset), 0);
}

// The coded shape is reused from call to call, and each successful encoding is followed by a
// rebuild, so the cutout matches the new shape.
zResult CWidgetEffectCutout::KeepShape(CImage8* shape) {
    if (!shapeMask) shapeMask = new CRLE8;
    if (!shapeMask) return kOutOfMemory;
    const zResult result = shapeMask->EncodeImage(shape);
    return result != kSuccess ? result : BuildCutout();
}

zResult CWidgetEffectCutout::Apply() {
    if (!owner) return kSuccess;
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    if (!EffectAreaFits(w, h)) return kOutOfMemory;
    effectRect = zCRect(0, 0, w, h);
    CImage8 shape(w, h);
    if (!shape.valid) return kOutOfMemory;
    CImNav8 nav(&shape, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // With no image alpha to follow, the shape is the full rectangle.
    nav.Fill(255);
    return KeepShape(&shape);
}

zResult CWidgetEffectCutout::ApplyImage(CImage* image) {
    // An opaque owner covers its whole rectangle, so the image's alpha would not describe its
    // shape.
    if (!image || !owner || owner->IsOpaque()) return Apply();
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    effectRect = zCRect(0, 0, w, h);
    if (!EffectAreaFits(w, h)) return kOutOfMemory;
    // The shape always has the owner's size, whatever the image's.
    CImage8 shape(w, h);
    if (!shape.valid) return kOutOfMemory;
    CImNav8 nav(&shape, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const SourceAlpha source(image, w, h);
    for (int32_t y = 0; y < source.height; ++y) {
        uint8_t* row = nav.Row(y);
        for (int32_t x = 0; x < source.width; ++x) row[x] = uint8_t(source.At(x, y));
    }
    return KeepShape(&shape);
}

zResult CWidgetEffectCutout::SetOffset(const zCPoint& value, int32_t redraw) {
    offset = value;
    // The rebuild uses the stored shape. If it fails, the owner is not invalidated and the earlier
    // cutout remains in use.
    const zResult result = BuildCutout();
    if (result != kSuccess) return result;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
    return kSuccess;
}

zResult CWidgetEffectCutout::BuildCutout() {
    if (!shapeMask) return kSuccess;
    const int32_t w = shapeMask->width;
    const int32_t h = shapeMask->height;
    // The margin gives the blur room to spread past the shape: with m = 8 a shape 100 wide is
    // blurred in an image 116 wide.
    const int32_t m = ShadowMargin(radius);
    // Summed in 64 bits, so a large size cannot wrap round before it is tested.
    if (!EffectAreaFits(int64_t(w) + 2 * m, int64_t(h) + 2 * m)) return kOutOfMemory;
    CImage work(w + 2 * m, h + 2 * m);
    CImage8 inner(w, h);
    if (!work.valid || !inner.valid) return kOutOfMemory;
    {
        CImNav workNav(&work, nullptr);
        CImNav8 innerNav(&inner, nullptr);
        if (!workNav.valid || !workNav.first || !innerNav.valid || !innerNav.first) return kOutOfMemory;
        for (int32_t y = 0; y < h; ++y) {
            CPixel* out = workNav.Row(y + m) + m;
            uint8_t* shape = innerNav.Row(y);
            shapeMask->Seek(0, y);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t s = shapeMask->Next();
                // Multiplying by 257 stretches 0..255 to exactly 0..65535 (255 * 257 = 65535), so
                // the blur works on 16-bit values in the low half of each pixel.
                out[x] = uint32_t(s) * 257u;
                shape[x] = s;
            }
        }
    }
    if (!BlurHalf(&work, UsableRadius(radius), false)) return kOutOfMemory;
    {
        CImNav workNav(&work, nullptr);
        CImNav8 innerNav(&inner, nullptr);
        if (!workNav.valid || !workNav.first || !innerNav.valid || !innerNav.first) return kOutOfMemory;
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = innerNav.Row(y);
            // Subtracting the offset moves the blurred copy by it. With m = 8 and an offset of (3,
            // 3), shape pixel (0, 0) reads (5, 5), a point 3 outside the shape's corner where the
            // blur is weak, so a positive offset shades the top and left inner edges.
            const int32_t by = y + m - offset.y;
            for (int32_t x = 0; x < w; ++x) {
                const int32_t bx = x + m - offset.x;
                // Outside the blurred image nothing covers the shape.
                const bool inside = bx >= 0 && by >= 0 && bx < work.width && by < work.height;
                const uint32_t b = inside ? workNav.At(bx, by) & 0xFFFFu : 0;
                // Shape times the uncovered part. For a shape value of 255, b = 0 gives 256 *
                // 65535 >> 16 = 255, b = 32896 gives 127 and b = 65535 gives 0. A shape value of 0
                // gives 0 for every b.
                row[x] = uint8_t(((uint32_t(row[x]) + 1) * (65535u - b)) >> 16);
            }
        }
    }
    // Encoded into a new object and swapped in only on success, so a failure leaves the previous
    // mask whole.
    auto* fresh = new CRLE8;
    if (!fresh) return kOutOfMemory;
    const zResult result = fresh->EncodeImage(&inner);
    if (result != kSuccess) {
        delete fresh;
        return result;
    }
    delete cutoutMask;
    cutoutMask = fresh;
    return kSuccess;
}

zResult CWidgetEffectCutout::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    zCRect area = clip & TargetArea(target);
    if (!cutoutMask) return kSuccess;
    // The mask may differ in size from the clip, and reading must stay within its rows and
    // columns.
    area = area & zCRect(0, 0, cutoutMask->width, cutoutMask->height);
    if (area.IsEmpty()) return kSuccess;
    CImNav nav(target, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // Adding 1 lets full opacity keep the mask exactly: 256 * 255 >> 8 = 255. Opacity 127 gives
    // 128 * 255 >> 8 = 127.
    const uint32_t a = uint32_t(opacity) + 1;
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* out = nav.Row(y);
        cutoutMask->Seek(area.left, area.top + y);
        for (int32_t x = 0; x < nav.width; ++x) {
            // Next moves the reader on, so it is called even for pixels that are not blended;
            // skipping a call would shift the rest of the row.
            const uint32_t coverage = (a * cutoutMask->Next()) >> 8;
            if (coverage) gBlendPixelAlpha(&out[x], coverage, &colour);
        }
    }
    return kSuccess;
}
