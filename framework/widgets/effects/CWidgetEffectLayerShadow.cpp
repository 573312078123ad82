/*
 * Casts one shadow for a whole widget subtree, or draws other widgets' shadows through a mask of
 * that subtree, depending on listIndex. With listIndex 0, Apply sizes the masks, AddDirtyArea
 * collects changes, Prepare regathers the dirty shapes into layerMask and blurs them into
 * reducedShadow, and RenderShadow enlarges that while drawing. With other values Prepare fills
 * layerMask from the front walk, and Render at listIndex 2 walks the tree from the root up to the
 * owner, drawing the shadows that name it. Prepare therefore has to run before Render. In the
 * first mode the owner's corner lies at builtMargin, builtMargin in layerMask; in the others it
 * lies at 0, 0.
 */
#include "framework/widgets/effects/CWidgetEffectLayerShadow.h"

#include <tuple>

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/widget/CWidget.h"

namespace {

// The shadow-family effect of a place of a widget's under list, or null.
CWidgetEffectShadow* UnderShadow(CWidget* widget, int32_t place) {
    // The type is compared first, so effects outside the shadow family yield null before the cast.
    CWidgetEffectBase* effect = widget->GetUnderEffect(place);
    if (!effect) return nullptr;
    const uint32_t type = effect->GetEffectType();
    if (type != kEffectTypeShadow && type != kEffectTypeLayerShadow) return nullptr;
    return dynamic_cast<CWidgetEffectShadow*>(effect);
}

// The image's origin shifted by a widget's position, so a walk can address the image in that
// widget's own coordinates.
zCPoint Moved(const CImageBase* image, const zCPoint& by) { return zCPoint(image->originX + by.x, image->originY + by.y); }

}  // namespace

CWidgetEffectLayerShadow::CWidgetEffectLayerShadow() { ++layerShadowCount; }

CWidgetEffectLayerShadow::~CWidgetEffectLayerShadow() {
    delete layerMask;
    delete reducedShadow;
    --layerShadowCount;
}

zResult CWidgetEffectLayerShadow::Apply() {
    if (!owner) return kSuccess;
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    const int32_t m = ShadowMargin(radius);
    // One reduced cell stands for f x f mask pixels. SetSpread keeps spread within 0 to 10, so a
    // value set there never makes this divisor zero.
    const int32_t f = spread + 1;
    if (!EffectAreaFits(int64_t(w) + 2 * m, int64_t(h) + 2 * m)) return kOutOfMemory;
    const zCRect grown(-m, -m, w + m, h + m);
    const int32_t width = grown.right - grown.left;
    const int32_t height = grown.bottom - grown.top;
    effectRect = grown;
    // The reduced image gets f spare cells for remainders: a grown width of 120 with f = 4 gives
    // 34 cells beside a 120 pixel layer mask. Existing images are resized, not replaced.
    for (auto [image, iw, ih] : {std::tuple{&reducedShadow, width / f + f, height / f + f},
                                  std::tuple{&layerMask, width, height}}) {
        if (!*image) *image = new CImage8;
        if (!*image || (*image)->SetSize(iw, ih) != kSuccess || !(*image)->valid) return kOutOfMemory;
    }
    // Remembered because radius may change before the next Apply, while the mask's layout still
    // has this margin. The code that addresses the mask uses builtMargin, not the current radius.
    builtMargin = m;
    shadowArea = grown + offset;
    effectRect = shadowArea;
    // The new masks hold nothing useful yet, so everything is marked for the next Prepare to
    // gather.
    return AddDirtyArea(effectRect);
}

zResult CWidgetEffectLayerShadow::AddDirtyArea(const zCRect& r) {
    if (!owner) return kSuccess;
    const int32_t m = ShadowMargin(radius);
    // A changed pixel alters the blurred shadow up to a margin away. With a margin of 4, a change
    // over 10 to 20 dirties 6 to 24.
    const zCRect grown(r.left - m, r.top - m, r.right + m, r.bottom + m);
    const zResult result = dirtyArea.Add(grown);
    if (result != kSuccess) return result;
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)owner->InvalidateParentRect(grown + owner->TopLeft() + offset, 0);
    return kSuccess;
}

zResult CWidgetEffectLayerShadow::SetSpread(int32_t value) {
    spread = value < 0 ? 0 : value > 10 ? 10 : value;
    // The reduced image's size depends on the spread, so the masks are sized and marked again.
    return owner ? Apply() : kSuccess;
}

// The flag is read only in the front walk, where it decides whether descendants' shapes add to the
// mask or cut into it.
zResult CWidgetEffectLayerShadow::SetAdditive(int32_t flag, int32_t redraw) {
    additive = flag;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
    return kSuccess;
}

// Merges an outside mask, whose first pixel belongs at the corner of r in window coordinates, into
// the layer mask. The larger byte wins, so overlaps do not build up and the order of merging does
// not matter: 100 over 60 stays 100.
zResult CWidgetEffectLayerShadow::MergeMask(CImage8* image, const zCRect& r) {
    if (!owner || !layerMask || !image) return kSuccess;
    zCRect local = r;
    owner->RectFromWindow(local);
    const int32_t m = builtMargin;
    const zCRect placed = local + zCPoint(m, m);
    zCRect area = placed & zCRect(0, 0, layerMask->width, layerMask->height);
    // Only the part the image holds is read.
    area = area & (zCRect(0, 0, image->width, image->height) + zCPoint(placed.left, placed.top));
    if (area.IsEmpty()) return kSuccess;
    const OriginSwap maskOrigin(layerMask, zCPoint(0, 0));
    const OriginSwap imageOrigin(image, zCPoint(0, 0));
    CImNav8 to(layerMask, &area);
    // Back to the image's own pixels. If placed starts at -3, area starts at 0 and reading begins
    // at the image's column 3.
    const zCRect from = area - zCPoint(placed.left, placed.top);
    CImNav8 source(image, &from);
    if (!to.valid || !to.first || !source.valid || !source.first) return kOutOfMemory;
    for (int32_t y = 0; y < to.height; ++y) {
        uint8_t* out = to.Row(y);
        const uint8_t* in = source.Row(y);
        for (int32_t x = 0; x < to.width; ++x)
            if (in[x] > out[x]) out[x] = in[x];
    }
    return kSuccess;
}

zResult CWidgetEffectLayerShadow::GatherShapes(CWidget* widget, const zCRect& r, CImage8* mask, int32_t opacity) {
    return GatherWalk(widget, r, mask, opacity, false);
}

zResult CWidgetEffectLayerShadow::GatherShapesFront(CWidget* widget, const zCRect& r, CImage8* mask,
                                                    int32_t opacity) {
    return GatherWalk(widget, r, mask, opacity, true);
}

// Visits a widget and its descendants, writing their shape masks into the mask. The rectangle and
// the mask's origin are in the parent's coordinates on entry and are shifted to the widget's own
// before the children are visited. A hidden widget hides its whole subtree.
zResult CWidgetEffectLayerShadow::GatherWalk(CWidget* widget, const zCRect& r, CImage8* mask, int32_t opacity,
                                             bool front) {
    if (!widget->visible || !r.Intersects(front ? widget->outerBounds : widget->bounds)) return kSuccess;
    const OriginSwap moved(mask, Moved(mask, widget->TopLeft()));
    // Adding 1 before the shift keeps full opacity exact: 256 * 255 >> 8 is 255.
    const int32_t o = ((widget->opacity + 1) * opacity) >> 8;
    const zCRect local = r - widget->TopLeft();
    // In the front walk, descendants cut their shapes out of the owner's unless the shadow is
    // additive. This relies on the owner being handled before its children, because its own shape
    // is written by raising bytes and would fill the holes again.
    const bool carve = front && !additive && widget != owner;
    uint32_t stamp = 0;
    if (front) {
        auto* backdrop = owner ? dynamic_cast<CBackdrop*>(owner->GetRoot()) : nullptr;
        if (backdrop) stamp = backdrop->GetPresentCount();
    }
    for (int32_t place = 0; place < CWidget::kEffectPlaces; ++place) {
        CWidgetEffectShadow* shadow = UnderShadow(widget, place);
        if (!shadow) continue;
        // Done before the shape is looked up, so a shadow without a shape mask is stamped as well.
        // The stamp is 0 when the root is not a backdrop.
        if (front) shadow->SetFrameStamp(int32_t(stamp));
        CRLE8* shape = shadow->GetShapeMask();
        if (!shape) continue;
        const zCRect area = local & zCRect(0, 0, shape->width, shape->height) & ImageArea(mask);
        if (area.IsEmpty()) continue;
        CImNav8 nav(mask, &area);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        for (int32_t y = 0; y < nav.height; ++y) {
            uint8_t* out = nav.Row(y);
            // The shape is run-length coded and read in sequence, so each row seeks once and the
            // inner loop takes exactly one value per pixel, even where the mask does not change.
            shape->Seek(area.left, area.top + y);
            for (int32_t x = 0; x < nav.width; ++x) {
                const int32_t v = (o * int32_t(shape->Next())) >> 8;
                if (carve) {
                    // Lowers the mask to what the shape leaves open: a value of 100 limits the
                    // byte to 155, and a lower byte stays as it is.
                    if (255 - v < out[x]) out[x] = uint8_t(255 - v);
                } else if (v > out[x]) {
                    out[x] = uint8_t(v);
                }
            }
        }
    }
    // An opaque widget ends the descent, so its children's shapes are not gathered.
    if (widget->IsOpaque()) return kSuccess;
    // A widget that does not pass on its opacity restarts its children at 255, which also drops
    // the opacity of its ancestors.
    const int32_t childOpacity = widget->inheritOpacity ? o : 255;
    const int32_t count = widget->children.size;
    for (int32_t i = 0; i < count; ++i) {
        CWidget* child = widget->children.data[front ? count - 1 - i : i];
        const zResult result = GatherWalk(child, local, mask, childOpacity, front);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

// With listIndex 0 only the dirty rectangles are refilled; otherwise the mask is rebuilt within
// the clip on each call.
zResult CWidgetEffectLayerShadow::Prepare(const zCRect& clip, CImage*, int32_t opacity) {
    if (listIndex == 0) {
        // Without both masks there is nothing to refresh, and the marks can go because Apply marks
        // the whole area again.
        if (!owner || !reducedShadow || !layerMask || dirtyArea.IsEmpty()) {
            dirtyArea.MakeEmpty();
            return kSuccess;
        }
        const int32_t m = builtMargin;
        const zCRect whole(0, 0, layerMask->width, layerMask->height);
        for (int32_t i = 0; i < dirtyArea.rects.size; ++i) {
            const zCRect part = (dirtyArea.rects.data[i] + zCPoint(m, m)) & whole;
            if (part.IsEmpty()) continue;
            {
                const OriginSwap origin(layerMask, zCPoint(0, 0));
                CImNav8 nav(layerMask, &part);
                if (!nav.valid || !nav.first) return kOutOfMemory;
                // Gathering only raises bytes here, so without clearing first a shape that moved
                // or shrank would leave its old coverage behind.
                nav.Fill(0);
            }
            const zCPoint topLeft = owner->TopLeft();
            // GatherWalk adds the owner's position to this origin, which leaves the margin: with m
            // = 10 and the owner at x = 50, -40 becomes 10, the owner's left edge in the mask.
            const OriginSwap origin(layerMask, zCPoint(m - topLeft.x, m - topLeft.y));
            const zResult result = GatherShapes(owner, part - zCPoint(m, m) + topLeft, layerMask, opacity);
            // Returns with the dirty area still set, so the next Prepare gathers these parts
            // again.
            if (result != kSuccess) return result;
        }
        // One blur over the bounds of all dirty rectangles, run only after every part has been
        // gathered, since it reads neighbouring pixels.
        const zResult result = RebuildReduced(dirtyArea.bounds);
        dirtyArea.MakeEmpty();
        return result;
    }
    // The reduced shadow belongs to listIndex 0 only; without it RenderShadow draws nothing for
    // this effect.
    delete reducedShadow;
    reducedShadow = nullptr;
    if (!layerMask || !owner) return kSuccess;
    const zCRect part = clip & zCRect(0, 0, layerMask->width, layerMask->height);
    if (part.IsEmpty()) return kSuccess;
    {
        const OriginSwap origin(layerMask, zCPoint(0, 0));
        CImNav8 nav(layerMask, &part);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        nav.Fill(0);
    }
    const zCPoint topLeft = owner->TopLeft();
    // No margin in this mode: once the walk has added the owner's position, the owner's corner
    // falls on mask pixel 0, 0.
    const OriginSwap origin(layerMask, zCPoint(-topLeft.x, -topLeft.y));
    return GatherShapesFront(owner, part + topLeft, layerMask, opacity);
}

// Averages the mask into cells, blurs them and copies back only the cells the dirty part covers.
// The dirty rectangle is in the owner's coordinates, without the margin.
zResult CWidgetEffectLayerShadow::RebuildReduced(const zCRect& dirty) {
    const int32_t f = spread + 1;
    const int32_t m = builtMargin;
    const int32_t q = m / f;
    const zCRect reduced(dirty.left / f + q, dirty.top / f + q, (dirty.right + f - 1) / f + q,
                         (dirty.bottom + f - 1) / f + q);
    // The mask pixels needed, with a margin on both sides for the blur. For f = 2, m = 10 and
    // dirty columns 20 to 40, q is 5, the target cells are 15 to 25 and the cover is 20 to 60,
    // which is the dirty part at 30 to 50 in the mask and 10 more each way.
    const zCRect cover = zCRect(f * (dirty.left / f), f * (dirty.top / f), f * ((dirty.right + f - 1) / f + 2 * q),
                                f * ((dirty.bottom + f - 1) / f + 2 * q)) &
                         zCRect(0, 0, layerMask->width, layerMask->height);
    if (cover.IsEmpty()) return kSuccess;
    const int32_t cw = cover.right - cover.left;
    const int32_t ch = cover.bottom - cover.top;
    // The f - 1 extra cells take the remainder when the cover is no multiple of f; a cell without
    // any bytes becomes 0.
    CImage work(cw / f + f - 1, ch / f + f - 1);
    if (!work.valid) return kOutOfMemory;
    {
        const OriginSwap origin(layerMask, zCPoint(0, 0));
        CImNav8 maskNav(layerMask, &cover);
        CImNav workNav(&work, nullptr);
        if (!maskNav.valid || !maskNav.first || !workNav.valid || !workNav.first) return kOutOfMemory;
        for (int32_t j = 0; j < work.height; ++j) {
            CPixel* out = workNav.Row(j);
            for (int32_t i = 0; i < work.width; ++i) {
                // The cell's bytes that lie inside the covered part.
                uint32_t sum = 0;
                uint32_t count = 0;
                for (int32_t y = j * f; y < (j + 1) * f && y < ch; ++y)
                    for (int32_t x = i * f; x < (i + 1) * f && x < cw; ++x) {
                        sum += maskNav.At(x, y);
                        ++count;
                    }
                // Times 257 widens a byte to 16 bits, 255 becoming 65535, so the blur keeps
                // fractions. The shift by 8 on the way back restores the byte.
                out[i] = count ? (sum / count) * 257u : 0;
            }
        }
    }
    // The radius is counted in cells here, so a usable radius of 8 with f = 4 blurs over 2.
    if (!BlurHalf(&work, UsableRadius(radius) / float(f), false)) return kOutOfMemory;
    const zCRect target = reduced & zCRect(0, 0, reducedShadow->width, reducedShadow->height);
    if (target.IsEmpty()) return kSuccess;
    const OriginSwap origin(reducedShadow, zCPoint(0, 0));
    CImNav8 out(reducedShadow, &target);
    CImNav workNav(&work, nullptr);
    if (!out.valid || !out.first || !workNav.valid || !workNav.first) return kOutOfMemory;
    for (int32_t y = 0; y < out.height; ++y) {
        // From a target cell back to its blurred cell. In the example above, column cell 15 is
        // mask pixel 30, less the cover's 20, halved to 5, just past the margin cells.
        const int32_t j = (f * (target.top + y) - cover.top) / f;
        for (int32_t x = 0; x < out.width; ++x) {
            const int32_t i = (f * (target.left + x) - cover.left) / f;
            const bool inside = i >= 0 && j >= 0 && i < work.width && j < work.height;
            out.Row(y)[x] = inside ? uint8_t(workNav.At(i, j) >> 8) : 0;
        }
    }
    return kSuccess;
}

// Enlarges the reduced shadow by interpolating between four cells and blends the colour by the
// result, multiplied by the given mask if there is one.
zResult CWidgetEffectLayerShadow::RenderShadow(const zCRect& clip, CImage* target, int32_t opacity,
                                               CImage8* layerMaskIn) {
    if (!reducedShadow || !reducedShadow->valid || !reducedShadow->pixels || opacity == 0) return kSuccess;
    zCRect area = (clip & shadowArea) & TargetArea(target);
    if (layerMaskIn) {
        if (!layerMaskIn->valid || !layerMaskIn->pixels) return kSuccess;
        area = area & ImageArea(layerMaskIn);
    }
    if (area.IsEmpty()) return kSuccess;
    const int32_t f = spread + 1;
    const int32_t m = builtMargin;
    // With 1 added, full opacity is 256 and the later shifts lose nothing.
    const uint32_t a = uint32_t(opacity + 1);
    CImNav nav(target, &area);
    CImNav8 maskNav(layerMaskIn, &area);
    const OriginSwap origin(reducedShadow, zCPoint(0, 0));
    CImNav8 reduced(reducedShadow, nullptr);
    if (!nav.valid || !nav.first || !reduced.valid || !reduced.first) return kOutOfMemory;
    // The mask's navigator counts only when a mask was given; without one its state is ignored.
    if (layerMaskIn && (!maskNav.valid || !maskNav.first)) return kOutOfMemory;
    const int32_t lastX = reduced.width - 1;
    const int32_t lastY = reduced.height - 1;
    // Interpolation reads one cell to the right and below, so the last column and row are repeated
    // past the edge. The low side needs no check because px and py are held at zero or more.
    auto at = [&](int32_t x, int32_t y) -> uint32_t {
        return reduced.At(x < lastX ? x : lastX, y < lastY ? y : lastY);
    };
    for (int32_t y = 0; y < nav.height; ++y) {
        // The position in the reduced image with 8 fraction bits, shifted by half a cell to sample
        // from cell centres. With f = 4, m = 10 and offset 1, row 5 gives 12 * 256 / 4 = 768, cell
        // 3 exactly; row 6 gives 832, a quarter of the way to cell 4.
        int32_t py = ((area.top + y + m - offset.y - f / 2) * 256) / f;
        if (py < 0) py = 0;
        const int32_t ry = py >> 8;
        const uint32_t fy = uint32_t(py & 255);
        CPixel* out = nav.Row(y);
        const uint8_t* through = layerMaskIn ? maskNav.Row(y) : nullptr;
        for (int32_t x = 0; x < nav.width; ++x) {
            int32_t px = ((area.left + x + m - offset.x - f / 2) * 256) / f;
            if (px < 0) px = 0;
            const int32_t rx = px >> 8;
            const uint32_t fx = uint32_t(px & 255);
            const uint32_t top = (at(rx, ry) * (256 - fx) + at(rx + 1, ry) * fx) >> 8;
            const uint32_t bottom = (at(rx, ry + 1) * (256 - fx) + at(rx + 1, ry + 1) * fx) >> 8;
            const uint32_t s = (top * (256 - fy) + bottom * fy) >> 8;
            // Full shadow, opacity and mask give 256 * 256 * 255 >> 16 = 255, and the product
            // still fits 32 bits.
            const uint32_t coverage = through ? ((s + 1) * a * through[x]) >> 16 : (s * a) >> 8;
            if (coverage) gBlendPixelAlpha(&out[x], coverage, &colour);
        }
    }
    return kSuccess;
}

zResult CWidgetEffectLayerShadow::Render(const zCRect& clip, CImage* target, int32_t opacity) {
    if (listIndex == 1) return kSuccess;
    if (listIndex == 0) return CWidgetEffectShadow::Render(clip, target, opacity);
    delete reducedShadow;
    reducedShadow = nullptr;
    if (!layerMask || !owner) return kSuccess;
    const zCRect part = clip & zCRect(0, 0, layerMask->width, layerMask->height);
    if (part.IsEmpty()) return kSuccess;
    zCPoint at(0, 0);
    owner->PointToWindow(at);
    // Places the mask's first pixel on the owner's corner in the window, so mask and target share
    // window coordinates while the walk starts at the root.
    const OriginSwap maskOrigin(layerMask, zCPoint(-at.x, -at.y));
    const OriginSwap targetOrigin(target, zCPoint(0, 0));
    const zResult result = DrawMaskedShadows(owner->GetRoot(), part + at, target, layerMask, 255, owner);
    // The handled result only says that the walk reached the owner, which is its normal end.
    return result == kHandledResult ? kSuccess : result;
}

// Walks the tree in child order and stops at the owner, so only shadows met before it are drawn.
// The handled result passes up through every level, because callers return on anything but
// success.
zResult CWidgetEffectLayerShadow::DrawMaskedShadows(CWidget* widget, const zCRect& r, CImage* target, CImage8* mask,
                                                    int32_t opacity, CWidget* stop) {
    if (widget == stop) return kHandledResult;
    if (!widget->visible || !r.Intersects(widget->outerBounds)) return kSuccess;
    const OriginSwap targetOrigin(target, Moved(target, widget->TopLeft()));
    const OriginSwap maskOrigin(mask, Moved(mask, widget->TopLeft()));
    const int32_t o = ((widget->opacity + 1) * opacity) >> 8;
    const zCRect local = r - widget->TopLeft();
    if (listIndex == 2) {
        for (int32_t place = 0; place < CWidget::kEffectPlaces; ++place) {
            CWidgetEffectShadow* shadow = UnderShadow(widget, place);
            if (!shadow) continue;
            bool listed = false;
            // A shadow takes part only if its list of mask ancestors holds the owner's resource
            // id.
            for (int32_t i = 0; i < shadow->maskAncestors.size && !listed; ++i)
                listed = shadow->maskAncestors.data[i] == stop->resourceId;
            if (!listed) continue;
            const zCRect inside = local & shadow->effectRect;
            if (inside.IsEmpty()) continue;
            const zResult result = shadow->RenderShadow(inside, target, opacity, mask);
            if (result != kSuccess) return result;
        }
    }
    // Children are clipped to the widget's bounds, while the widget's own shadows above use the
    // unclipped rectangle and may reach outside it.
    const zCRect clipped = (r & widget->bounds) - widget->TopLeft();
    const int32_t childOpacity = widget->inheritOpacity ? o : 255;
    for (int32_t i = 0; i < widget->children.size; ++i) {
        const zResult result = DrawMaskedShadows(widget->children.data[i], clipped, target, mask, childOpacity, stop);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}
