/*
 * Builds and draws a widget's drop shadow, and a glow that shares its geometry but adds light
 * instead of blending a tint. Apply and ApplyImage prepare the alpha, either as two falloff
 * profiles or as a stored run-length mask, and PlaceRectangle records in shadowArea what that
 * alpha covers. Drawing reads whichever form exists, addressed from shadowArea's corner, so the
 * rectangle and the stored alpha must change together. With mask ancestors listed, a shadow draws
 * through the masks of their layer shadows; while tracking its shape it draws nothing and reports
 * changes to the layer shadows instead.
 */
#include "framework/widgets/effects/CWidgetEffectShadow.h"

#include <cmath>

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectLayerShadow.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/CWidget.h"

// NaN fails the first comparison and so becomes 0, which keeps it out of the integer conversions
// in ShadowMargin and BuildProfile.
float UsableRadius(float radius) {
    return radius > 0.0f ? (radius < kMaxEffectRadius ? radius : kMaxEffectRadius) : 0.0f;
}

zCPoint UsableOffset(int32_t x, int32_t y) {
    constexpr int32_t kFar = 1 << 24;
    auto held = [](int32_t v) { return v < -kFar ? -kFar : v > kFar ? kFar : v; };
    return zCPoint(held(x), held(y));
}

// Radius 7 gives 15 pixels (15.4 truncated) and the upper limit of 256 gives 563.
int32_t ShadowMargin(float radius) { return int32_t(2.2f * UsableRadius(radius)); }

CWidgetEffectShadow::CWidgetEffectShadow() { opacity = 200; }

CWidgetEffectShadow::~CWidgetEffectShadow() {
    delete shadowMask;
    delete shapeMask;
}

CWidgetEffectBase* CWidgetEffectShadow::Create() { return new CWidgetEffectShadow; }

// Also serves the glow, which derives from this class, so the cast holds for both. Only the low 24
// bits of the colour are taken: item 0x80FF0000 on the default 0xFF000000 gives 0xFFFF0000.
void CWidgetEffectShadow::TakeItems(CWidgetEffectBase* effect, const CWidgetEffectItems& items) {
    auto* shadow = static_cast<CWidgetEffectShadow*>(effect);
    shadow->colour = (shadow->colour & 0xFF000000u) | (items.colour & 0x00FFFFFFu);
    shadow->radius = items.radius;
    // A new effect has no owner yet, so setting the offset only stores it.
    (void)shadow->SetOffset(UsableOffset(items.xOffset, items.yOffset), 0);
    // One item drives two flags that exclude each other: 1 clips to the widget, 2 knocks the owner
    // out. Values other than 0, 1 and 2 leave both flags as they were.
    switch (items.clipToWidget) {
        case 0:
            shadow->clipToWidget = 0;
            shadow->knockOut = 0;
            break;
        case 1:
            shadow->clipToWidget = 1;
            shadow->knockOut = 0;
            break;
        case 2:
            shadow->clipToWidget = 0;
            shadow->knockOut = 1;
            break;
        default:
            break;
    }
}

// A 100 x 50 owner with margin 15 and offset (8, 8) gives shadowArea (-7, -7, 123, 73). With
// clipping, effectRect shrinks to (0, 0, 100, 50) while shadowArea stays whole, because it is the
// base for indexing the profiles and the mask.
void CWidgetEffectShadow::PlaceRectangle(int32_t w, int32_t h, int32_t margin) {
    builtMargin = margin;
    shadowArea = zCRect(-margin, -margin, w + margin, h + margin) + offset;
    effectRect = shadowArea;
    if (clipToWidget) effectRect.Intersect(zCRect(0, 0, w, h));
}

// Each table rises over n entries, stays at 1.0 and falls over n entries. Radius 7 gives s = 24.5,
// step = 1/7 and n = 25: 15 entries lie in the margin and 10 inside the owner, running from about
// 0.003 at the outer end through about 0.44 at the owner's edge to 1.0. Radius 0 gives n = 0, a
// hard edge.
zResult CWidgetEffectShadow::BuildProfile(int32_t width, int32_t height) {
    if (width < 1 || height < 1) return kSuccess;
    if (!horizontalProfile.Resize(uint32_t(width), 0) || !verticalProfile.Resize(uint32_t(height), 0))
        return kOutOfMemory;
    if (!EffectAreaFits(width, 1) || !EffectAreaFits(height, 1)) return kOutOfMemory;
    const float s = 3.5f * UsableRadius(radius);
    const float step = s > 0.5f ? 3.5f / s : 7.0f;
    for (CMemBlockT<float>* profile : {&horizontalProfile, &verticalProfile}) {
        const int32_t length = int32_t(profile->count);
        int32_t n = s > 0 ? int32_t(s + 0.5f) : int32_t(s - 0.5f);
        // Keeps the two ramps from running past the middle of a short table. With an odd length
        // they share the middle entry, which both set to 1.0. The step is not changed, so a capped
        // ramp ends at a higher outer value instead of being squeezed.
        if (n > (length + 1) / 2) n = (length + 1) / 2;
        if (n < 0) n = 0;
        float* p = profile->data;
        for (int32_t i = n; i < length - n; ++i) p[i] = 1.0f;
        for (int32_t i = 0; i < n; ++i) {
            const float t = float(i) * step;
            const float value = float(std::exp(-0.5 * double(t * t)));
            p[n - 1 - i] = value;
            p[length - n + i] = value;
        }
    }
    return kSuccess;
}

// Leaves the previous state alone when there is no owner or the owner has no area. The tables are
// as long as the owner plus both margins, matching the rectangle that PlaceRectangle records at
// the end.
zResult CWidgetEffectShadow::Apply() {
    if (!owner) return kSuccess;
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    const int32_t m = ShadowMargin(radius);
    if (!EffectAreaFits(int64_t(w) + 2 * m, int64_t(h) + 2 * m)) return kOutOfMemory;
    effectRect = zCRect(-m, -m, w + m, h + m);
    if (KeepsShape()) {
        CImage8 shape(w, h);
        if (!shape.valid) return kOutOfMemory;
        CImNav8 nav(&shape, nullptr);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        nav.Fill(255);
        if (!shapeMask) shapeMask = new CRLE8;
        if (!shapeMask) return kOutOfMemory;
        zResult result = shapeMask->Encode(nav);
        // The bounds are passed in the parent's coordinates, which is what OnAreaChanged expects
        // before it subtracts the owner's corner.
        if (result == kSuccess) result = OnAreaChanged(owner, owner->bounds);
        if (result != kSuccess) return result;
    } else {
        delete shapeMask;
        shapeMask = nullptr;
    }
    // A null shadowMask is what makes the drawing code use the profiles, so an old image mask must
    // go before they take over.
    delete shadowMask;
    shadowMask = nullptr;
    const zResult result = BuildProfile(w + 2 * m, h + 2 * m);
    if (result != kSuccess) return result;
    PlaceRectangle(w, h, m);
    return kSuccess;
}

// Writes the alpha into a work image with a margin on each side, saves the sharp shape if it is
// needed, blurs, cuts out the owner if asked, and encodes the result. The profiles are not
// rebuilt, as drawing ignores them while a stored mask exists.
zResult CWidgetEffectShadow::ApplyImage(CImage* image) {
    if (!image || !owner || owner->IsOpaque()) return Apply();
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    const int32_t m = ShadowMargin(radius);
    if (!EffectAreaFits(int64_t(w) + 2 * m, int64_t(h) + 2 * m)) return kOutOfMemory;
    effectRect = zCRect(-m, -m, w + m, h + m);
    CImage work(w + 2 * m, h + 2 * m);
    if (!work.valid) return kOutOfMemory;
    CImNav workNav(&work, nullptr);
    if (!workNav.valid || !workNav.first) return kOutOfMemory;
    // The part of the owner the image covers; the rest reads as transparent.
    const SourceAlpha source(image, w, h);
    for (int32_t y = 0; y < source.height; ++y) {
        CPixel* row = workNav.Row(y + m) + m;
        // Multiplying by 257 copies the byte into both halves of a 16-bit value: 128 becomes
        // 0x8080 and 255 becomes 0xFFFF. The knock-out below works on those 16 bits as one number.
        for (int32_t x = 0; x < source.width; ++x) row[x] = source.At(x, y) * 257u;
    }
    if (KeepsShape()) {
        // The shape has to be encoded before BlurHalf, which overwrites the work image. The inner
        // rectangle leaves out the margin, so the shape has exactly the owner's size.
        const zCRect inner(m, m, m + w, m + h);
        CImNav innerNav(&work, &inner);
        if (!innerNav.valid || !innerNav.first) return kOutOfMemory;
        if (!shapeMask) shapeMask = new CRLE8;
        if (!shapeMask) return kOutOfMemory;
        zResult result = shapeMask->EncodeChannel(innerNav, 0);
        if (result == kSuccess) result = OnAreaChanged(owner, owner->bounds);
        if (result != kSuccess) return result;
    } else {
        delete shapeMask;
        shapeMask = nullptr;
    }
    if (!BlurHalf(&work, UsableRadius(radius), false)) return kOutOfMemory;
    if (knockOut) {
        // Where the owner lies once the shadow is moved: the owner's own alpha cuts it.
        zCRect owned = zCRect(m, m, m + w, m + h) - offset;
        // A large offset can push the owner partly or wholly off the work image; the intersection
        // keeps the row access inside it.
        owned.Intersect(zCRect(0, 0, work.width, work.height));
        for (int32_t y = owned.top; y < owned.bottom; ++y) {
            CPixel* row = workNav.Row(y);
            // Turns a work row into an owner row: with margin 15 and offset 8, work row 7 is owner
            // row 0. Rows and columns the image does not reach are transparent, so the shadow
            // there stays uncut.
            const int32_t sy = y - m + offset.y;
            if (sy >= source.height) continue;
            for (int32_t x = owned.left; x < owned.right; ++x) {
                const int32_t sx = x - m + offset.x;
                if (sx >= source.width) continue;
                const uint32_t value = row[x] & 0xFFFFu;
                // Scales by 256 minus the owner's alpha: alpha 0 keeps the value and alpha 128
                // halves it. The upper 16 bits are carried over untouched.
                row[x] = (row[x] & 0xFFFF0000u) | ((value * (256u - source.At(sx, sy))) >> 8);
            }
        }
    }
    // The new mask is encoded before the old one is deleted, so a failed encode leaves the member
    // pointing at a live mask.
    auto* fresh = new CRLE8;
    if (!fresh) return kOutOfMemory;
    const zResult result = fresh->EncodeImageChannel(&work, 0);
    if (result != kSuccess) {
        delete fresh;
        return result;
    }
    delete shadowMask;
    shadowMask = fresh;
    PlaceRectangle(w, h, m);
    return kSuccess;
}

// Stored alpha is addressed from shadowArea's corner, so shifting that rectangle by the difference
// moves the drawn shadow without building anything again.
zResult CWidgetEffectShadow::SetOffset(const zCPoint& value, int32_t redraw) {
    const zCPoint delta(value.x - offset.x, value.y - offset.y);
    effectRect += delta;
    shadowArea += delta;
    offset = value;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
    return kSuccess;
}

// The first id switches Render to drawing through layer masks and makes KeepsShape true. The shape
// itself is not built here but by GetShapeMask or the next apply.
zResult CWidgetEffectShadow::AddMaskAncestor(uint32_t id, int32_t redraw) {
    const zResult result = maskAncestors.Add(id);
    if (result != kSuccess) return result;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
    return kSuccess;
}

zResult CWidgetEffectShadow::RemoveMaskAncestor(uint32_t id, int32_t redraw) {
    // Walks backwards so that removing an entry does not shift an unchecked one past the index.
    // Once the list is empty, Render draws directly again.
    for (int32_t i = maskAncestors.size - 1; i >= 0; --i)
        if (maskAncestors.data[i] == id) maskAncestors.RemoveAt(i, 1);
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
    return kSuccess;
}

// The effect keeps ownership of the returned mask, and the next apply may replace or delete it. A
// failed build returns null and stores nothing, so the next call tries again.
CRLE8* CWidgetEffectShadow::GetShapeMask() {
    if (!KeepsShape() || shapeMask || !owner) return shapeMask;
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0 || !EffectAreaFits(w, h)) return shapeMask;
    CImage8 alpha(w, h);
    if (!alpha.valid) return nullptr;
    if (owner->RenderAlphaMask(&alpha) != kSuccess) return nullptr;
    shapeMask = new CRLE8;
    if (shapeMask && shapeMask->EncodeImage(&alpha) != kSuccess) {
        delete shapeMask;
        shapeMask = nullptr;
    }
    return shapeMask;
}

// The result is 0 when the clip lies wholly inside the owner, and the caller's loop then draws
// nothing.
int32_t CWidgetEffectShadow::Pieces(const zCRect& clip, bool knock, zCRect out[4]) {
    if (!knock || !owner) {
        out[0] = clip;
        return 1;
    }
    return SubtractRect(clip, owner->LocalBounds(), out);
}

zResult CWidgetEffectShadow::RenderShadow(const zCRect& clip, CImage* target, int32_t opacity, CImage8* layerMask) {
    // Adding one lets a shift by 8 stand in for a division by 255: opacity 255 gives 256, and a
    // mask byte of 255 then comes out as 255 again. Opacity 200 gives 201 * 255 >> 8 = 200.
    const int32_t a = opacity + 1;
    // Nothing outside what the profiles or the stored mask were built for is read.
    zCRect area = clip & shadowArea;
    area = area & TargetArea(target);
    if (layerMask) {
        if (!layerMask->valid || !layerMask->pixels) return kSuccess;
        area = area & ImageArea(layerMask);
    }
    if (area.IsEmpty()) return kSuccess;
    zCRect pieces[4];
    // A stored mask already had the owner cut out by its alpha in ApplyImage, so only the profile
    // shadow has the owner's rectangle subtracted here.
    const int32_t count = Pieces(area, knockOut && !shadowMask, pieces);
    const CPixel tint = colour & 0x00FFFFFFu;
    for (int32_t i = 0; i < count; ++i) {
        const zCRect& piece = pieces[i];
        CImNav nav(target, &piece);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        CImNav8 maskNav(layerMask, &piece);
        if (layerMask && (!maskNav.valid || !maskNav.first)) return kOutOfMemory;
        for (int32_t y = 0; y < nav.height; ++y) {
            CPixel* out = nav.Row(y);
            const uint8_t* through = layerMask ? maskNav.Row(y) : nullptr;
            const int32_t row = piece.top + y - shadowArea.top;
            const int32_t column = piece.left - shadowArea.left;
            if (shadowMask) {
                // The run-length mask is read in sequence after one seek per row, so Next must be
                // called for each pixel, even where the layer mask is 0.
                shadowMask->Seek(column, row);
                for (int32_t x = 0; x < nav.width; ++x) {
                    const uint32_t s = shadowMask->Next();
                    // Three factors need a shift by 16, and s + 1 makes up for the second
                    // division: 256 * 256 * 255 >> 16 is 255. For s = 0 the product stays below
                    // 65536 and gives 0.
                    const uint32_t coverage =
                        through ? ((s + 1) * uint32_t(a) * through[x]) >> 16 : (uint32_t(a) * s) >> 8;
                    if (coverage) gBlendPixelAlpha(&out[x], coverage, &colour);
                }
                continue;
            }
            // The two-dimensional falloff is the product of one row weight and one column weight,
            // so the row part is computed once per row.
            const float rowWeight = float(a) * verticalProfile.data[row];
            const float* columns = horizontalProfile.data + column;
            for (int32_t x = 0; x < nav.width; ++x) {
                float v = rowWeight * columns[x];
                if (through) v = v * float(through[x]) / 255.0f;
                int32_t alpha = int32_t(v + 0.5f);
                // At opacity 255 the middle of the shadow reaches 256, which would spill out of
                // the alpha byte when shifted.
                if (alpha > 255) alpha = 255;
                if (alpha <= 0) continue;
                const CPixel source = tint | uint32_t(alpha) << 24;
                gBlendPixel(&out[x], &source);
            }
        }
    }
    return kSuccess;
}

// The stamp starts at -1 and changes through SetFrameStamp. Without a window, a shell or a
// backdrop as the window's root, the answer is 0 and a shadow with mask ancestors is not drawn.
int32_t CWidgetEffectShadow::FrameCheck() {
    CWindowBase* window = GetCurrentWindow();
    CWidgetShell* shell = GetWidgetShell();
    if (!window || !shell) return 0;
    auto* backdrop = dynamic_cast<CBackdrop*>(shell->GetWindowRoot(window));
    return backdrop && int64_t(backdrop->GetPresentCount()) == int64_t(frameStamp) ? 1 : 0;
}

// With ancestors listed, the shadow is drawn once for each usable layer mask found in their over
// lists, so two such layers composite it twice. Ids with no matching ancestor and layers without a
// mask are skipped.
zResult CWidgetEffectShadow::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (opacity == 0 || shapeTracking) return kSuccess;
    if (maskAncestors.size == 0) return RenderShadow(clip, target, opacity, nullptr);
    if (!owner || !FrameCheck()) return kSuccess;
    for (int32_t i = 0; i < maskAncestors.size; ++i) {
        CWidget* ancestor = owner->FindAncestorById(maskAncestors.data[i]);
        if (!ancestor) continue;
        // Finds the ancestor's corner in owner-local coordinates by way of the window. An owner at
        // (30, 20) in an unscaled ancestor gives (-30, -20), and the mask origin becomes (30, 20).
        zCPoint origin(0, 0);
        ancestor->PointToWindow(origin);
        owner->PointFromWindow(origin);
        for (int32_t place = 0; place < CWidget::kEffectPlaces; ++place) {
            auto* layer = dynamic_cast<CWidgetEffectLayerShadow*>(ancestor->GetOverEffect(place));
            if (!layer) continue;
            CImage8* mask = layer->GetLayerMask();
            if (!mask || !mask->valid || !mask->pixels) continue;
            // The mask is shared by shadows at different positions, so its origin is set for this
            // owner just around the draw.
            const OriginSwap swap(mask, zCPoint(-origin.x, -origin.y));
            const zResult result = RenderShadow(clip, target, opacity, mask);
            if (result != kSuccess) return result;
        }
    }
    return kSuccess;
}

// Expects the area in the coordinates of the owner's parent. The static count lets widgets skip
// the search altogether while no layer shadow exists.
zResult CWidgetEffectShadow::OnAreaChanged(CWidget* changed, const zCRect& area) {
    if (layerShadowCount == 0 || !owner || changed != owner || !shapeTracking) return kSuccess;
    CWidgetEffectBase* found = owner->FindEffect(kEffectTypeLayerShadow);
    while (auto* layer = dynamic_cast<CWidgetEffectLayerShadow*>(found)) {
        if (!layer->owner) break;
        // The conversions work in place and end in another layer's coordinates each time, so every
        // round starts again from the original area.
        zCRect r = area - owner->TopLeft();
        owner->RectToWindow(r);
        layer->owner->RectFromWindow(r);
        const zResult result = layer->AddDirtyArea(r);
        if (result != kSuccess) return result;
        // The search resumes at the parent of the layer's owner; resuming at that owner could find
        // the same layer again and never end.
        CWidget* above = layer->owner->parent;
        if (!above) break;
        found = above->FindEffect(kEffectTypeLayerShadow);
    }
    return kSuccess;
}

// ---- glow ----

CWidgetEffectGlow::CWidgetEffectGlow() {
    // These replace the shadow's defaults: opaque yellow, centred on the owner, with a wider
    // spread. They stand when the glow is created without a stream.
    opacity = 100;
    colour = 0xFFFFFF00u;
    radius = 10.0f;
    offset = zCPoint(0, 0);
}

CWidgetEffectBase* CWidgetEffectGlow::Create() { return new CWidgetEffectGlow; }

zResult CWidgetEffectGlow::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    // Twice the factor a shadow uses: opacity 100 gives 202, and a full mask byte then yields an
    // amount of 201.
    const int32_t amountBase = 2 * opacity + 2;
    zCRect area = (clip & shadowArea) & TargetArea(target);
    if (area.IsEmpty()) return kSuccess;
    zCRect pieces[4];
    // Unlike in RenderShadow, the owner's whole rectangle is left out even when a stored mask
    // exists.
    const int32_t count = Pieces(area, knockOut != 0, pieces);
    for (int32_t i = 0; i < count; ++i) {
        const zCRect& piece = pieces[i];
        CImNav nav(target, &piece);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        for (int32_t y = 0; y < nav.height; ++y) {
            CPixel* out = nav.Row(y);
            const int32_t row = piece.top + y - shadowArea.top;
            const int32_t column = piece.left - shadowArea.left;
            if (shadowMask) {
                shadowMask->Seek(column, row);
                for (int32_t x = 0; x < nav.width; ++x)
                    GlowAddPixel(out[x], colour, (amountBase * int32_t(shadowMask->Next())) >> 8);
                continue;
            }
            const float rowWeight = float(amountBase) * verticalProfile.data[row];
            const float* columns = horizontalProfile.data + column;
            for (int32_t x = 0; x < nav.width; ++x) GlowAddPixel(out[x], colour, int32_t(rowWeight * columns[x] + 0.5f));
        }
    }
    return kSuccess;
}

// Opaque yellow with amount 201 adds 199 to red and green. On (200, 100, 50) that gives (399, 299,
// 50); red spills 72 to each of the others, giving (255, 371, 122), and green's spill then ends at
// (255, 255, 238).
void GlowAddPixel(CPixel& destination, CPixel colour, int32_t amount) {
    if (amount == 0 || (colour >> 24) == 0 || (destination & 0x00FFFFFFu) == 0x00FFFFFFu) return;
    const int64_t k = int64_t(colour >> 24) * amount;
    int32_t red = int32_t(((destination >> 16) & 0xFF) + ((int64_t((colour >> 16) & 0xFF) * k) >> 16));
    int32_t green = int32_t(((destination >> 8) & 0xFF) + ((int64_t((colour >> 8) & 0xFF) * k) >> 16));
    int32_t blue = int32_t((destination & 0xFF) + ((int64_t(colour & 0xFF) * k) >> 16));
    if (red > 255) {
        const int32_t e = (red - 255) >> 1;
        green += e;
        blue += e;
        red = 255;
    }
    if (green > 255) {
        int32_t e = (green - 255) >> 1;
        red += e;
        if (red > 255) {
            // Red is already full, so the part it cannot take is added to the share of the next
            // channel instead of being lost.
            e += red - 255;
            red = 255;
        }
        blue += e;
        green = 255;
    }
    if (blue > 255) {
        int32_t e = (blue - 255) >> 1;
        red += e;
        if (red > 255) {
            e += red - 255;
            red = 255;
        }
        green += e;
        if (green > 255) {
            // Blue is full at this stage too, so what green cannot hold goes to red alone, and
            // anything beyond 255 is dropped.
            red = red + green - 255 < 255 ? red + green - 255 : 255;
            green = 255;
        }
        blue = 255;
    }
    destination = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}
