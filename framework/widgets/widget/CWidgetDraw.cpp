// Drawing a tree into a target image, the prepare pass and the opaque-area path.
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/OriginShift.h"

// Draws a widget tree into an image in two ways. The ordinary walk goes from back to front: under
// effects, own content, over effects, children from last to first, front effects; the prepare pass
// takes the same steps. The opaque path starts in RenderAreaInto, finds a part that hides what
// lies behind it, draws from there forward and sends the remaining rectangles round again. Tree
// calls take their clip in the parent's coordinates and move it to the widget's own. The first
// result other than kSuccess ends the walk and is returned.
zResult CWidget::Draw(const zCRect&, CImage*, int32_t) { return kSuccess; }

zResult CWidget::Prepare(const zCRect&, CImage*, int32_t) { return kSuccess; }

zResult CWidget::RenderAlphaMask(CImage8*) { return kSuccess; }

zResult CWidget::Render(const zCRect& area, CImage* target, int32_t opacity) {
    const CallbackPair& pair = callbacks[kCallbackRender];
    // A stored callback replaces Draw altogether. The cast must name the type SetRenderCallback
    // took, since calling through another function type is undefined.
    if (pair.fn) return reinterpret_cast<WidgetRenderCallback>(pair.fn)(pair.userData, this, area, target, opacity);
    return Draw(area, target, opacity);
}

void CWidget::SetInheritOpacity(int32_t flag, int32_t redraw) {
    // WalkTree reads the flag at each drawing: with zero, children start from 255 instead of this
    // widget's combined opacity.
    inheritOpacity = flag;
    (void)InvalidateBounds(redraw);  // repainting is best effort: a missed mark is redrawn with the next change
}

zResult CWidget::DrawEffectList(CWidgetEffectBase** list, const zCRect& clip, CImage* target, int32_t opacity) {
    for (int32_t place = 0; place < kEffectPlaces; ++place) {
        CWidgetEffectBase* effect = list[place];
        if (!effect) continue;
        zCRect area = clip & effect->effectRect;
        if (area.IsEmpty()) continue;
        CRegion pieces;
        zResult result = pieces.Add(area);
        // The excluded area is cut out first, so an effect may be rendered in several pieces, or
        // not at all when nothing is left.
        if (result == kSuccess) result = pieces.SubtractRegion(effect->excludedArea);
        if (result != kSuccess) return result;
        // The added one keeps full opacity exact: 200 under 255 gives 200 * 256 >> 8 = 200, and
        // 128 under 127 gives 64.
        const int32_t combined = (effect->GetOpacity() * (opacity + 1)) >> 8;
        for (int32_t i = 0; i < pieces.rects.size; ++i) {
            result = effect->Render(pieces.rects.data[i], target, combined);
            if (result != kSuccess) return result;
        }
    }
    return kSuccess;
}

zResult CWidget::DrawUnderEffects(const zCRect& clip, CImage* target, int32_t opacity) {
    return DrawEffectList(underEffects, clip, target, opacity);
}
zResult CWidget::DrawOverEffects(const zCRect& clip, CImage* target, int32_t opacity) {
    return DrawEffectList(overEffects, clip, target, opacity);
}
zResult CWidget::DrawFrontEffects(const zCRect& clip, CImage* target, int32_t opacity) {
    return DrawEffectList(frontEffects, clip, target, opacity);
}

zResult CWidget::PrepareEffectList(CWidgetEffectBase** list, const zCRect& clip, CImage* target, int32_t opacity) {
    for (int32_t place = 0; place < kEffectPlaces; ++place) {
        CWidgetEffectBase* effect = list[place];
        if (!effect) continue;
        zCRect area = clip & effect->effectRect;
        if (area.IsEmpty()) continue;
        // Unlike drawing, preparing takes the clipped rectangle in one call and leaves the
        // excluded area in.
        zResult result = effect->Prepare(area, target, (effect->GetOpacity() * (opacity + 1)) >> 8);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

// The drawing walk, shared by the prepare pass, which calls the preparing hooks in place
// of the drawing ones at the same steps.
zResult CWidget::WalkTree(const zCRect& clip, CImage* target, int32_t parentOpacity, bool prepare) {
    if (!visible) return kSuccess;
    zCRect outer = clip & outerBounds;
    if (outer.IsEmpty()) return kSuccess;
    OriginShift shift(target, TopLeft());
    // Clipping is done in the parent's coordinates; from here on rectangles count from the
    // widget's own corner, to match the shifted origin.
    const zCRect local = outer - TopLeft();
    const int32_t o = EffectiveOpacity(opacity, parentOpacity);
    auto effects = [&](CWidgetEffectBase** list) {
        return prepare ? PrepareEffectList(list, local, target, o) : DrawEffectList(list, local, target, o);
    };
    zResult result = effects(underEffects);
    zCRect inside = (clip & bounds) - TopLeft();
    // A clip that touches only the margin between bounds and outer bounds still runs the effects,
    // but neither the content nor the children.
    const bool body = !inside.IsEmpty();
    if (result == kSuccess && body) result = prepare ? Prepare(inside, target, o) : Render(inside, target, o);
    if (result == kSuccess) result = effects(overEffects);
    // Children are clipped to the bounds, not to the outer bounds.
    const int32_t childOpacity = inheritOpacity ? o : 255;
    // Child 0 is drawn last and so ends up on top, which is why pointer dispatch asks it first.
    for (int32_t i = children.size - 1; result == kSuccess && body && i >= 0; --i) {
        CWidget* child = children.data[i];
        result =
            prepare ? child->PrepareArea(inside, target, childOpacity) : child->DrawTree(inside, target, childOpacity);
    }
    if (result == kSuccess) result = effects(frontEffects);
    return result;
}

zResult CWidget::DrawTree(const zCRect& clip, CImage* target, int32_t parentOpacity) {
    return WalkTree(clip, target, parentOpacity, false);
}

zResult CWidget::PrepareArea(const zCRect& clip, CImage* target, int32_t parentOpacity) {
    return WalkTree(clip, target, parentOpacity, true);
}

zResult CWidget::DrawChildrenFrom(const zCRect& clip, CImage* target, int32_t opacity, int32_t index) {
    // The clip is in this widget's own coordinates. An index of -1 draws no child and leaves just
    // the front effects.
    if (index >= children.size) index = children.size - 1;
    for (int32_t i = index; i >= 0; --i) {
        zResult result = children.data[i]->DrawTree(clip, target, opacity);
        if (result != kSuccess) return result;
    }
    return DrawFrontEffects(clip, target, opacity);
}

zResult CWidget::RedrawOpaqueArea(const zCRect& area, CImage* target, int32_t parentOpacity, zCRect& drawn) {
    // The area is in the parent's coordinates, while drawn comes back in this widget's own. It
    // must be empty on entry, because a filled one would be taken for a child's result below; it
    // stays empty when nothing opaque was found.
    if (!visible || redrawGuard) return kSuccess;
    zCRect outer = area & outerBounds;
    if (outer.IsEmpty()) return kSuccess;
    OriginShift shift(target, TopLeft());
    const zCRect local = outer - TopLeft();
    const int32_t q = inheritOpacity ? EffectiveOpacity(opacity, parentOpacity) : 255;

    // At most one child's opaque part is handled per call; the caller works on the rest.
    for (int32_t i = 0; i < children.size; ++i) {
        CWidget* child = children.data[i];
        zCRect part = local & child->bounds;
        if (part.IsEmpty()) continue;
        zResult result = child->RedrawOpaqueArea(part, target, 255, drawn);
        if (result != kSuccess) return result;
        if (!drawn.IsEmpty()) {
            child->RectToParent(drawn);
            // Only what lies in front of the child is still due: for i = 2 that is child 1, child
            // 0 and the front effects.
            return DrawChildrenFrom(drawn, target, q, i - 1);
        }
    }

    if (opaque) {
        // Own content at full opacity; what lies behind it (the under effects too) is
        // covered.
        zResult result = Render(local, target, 255);
        if (result == kSuccess) result = DrawOverEffects(local, target, q);
        if (result == kSuccess) result = DrawChildrenFrom(local, target, q, children.size - 1);
        if (result != kSuccess) return result;
        // Set only after every step succeeded, so the caller never counts a half-drawn area as
        // done.
        drawn = local;
        return kSuccess;
    }
    if (opaqueArea.rects.size == 0) return kSuccess;

    // The see-through pass below starts again at the root and can come back to this widget.
    // Without the guard it would meet the same see-through piece and recurse without end.
    redrawGuard = 1;
    // This point is reached only with opaque at zero, so clearing it later restores it. A failure
    // merely ends the loops, and both flags are still reset.
    opaque = 1;
    zResult result = kSuccess;
    for (int32_t i = 0; result == kSuccess && i < opaqueArea.rects.size; ++i) {
        zCRect piece = opaqueArea.rects.data[i] & local;
        if (piece.IsEmpty()) continue;
        result = Render(piece, target, 255);
        if (result == kSuccess) result = DrawOverEffects(piece, target, q);
        if (result == kSuccess) result = DrawChildrenFrom(piece, target, q, children.size - 1);
    }
    opaque = 0;
    if (result == kSuccess) {
        // The see-through parts are composed again from the root, with the origin put
        // back where the root's drawing expects it; this widget is skipped meanwhile.
        CWidget* root = this;
        // The sum includes the root's own corner, because RenderAreaInto takes its area in the
        // coordinates outside the root. Corners (5,5), (10,20) and a root at (100,100) give
        // (115,125).
        zCPoint d = TopLeft();
        while (root->parent) {
            root = root->parent;
            d += root->TopLeft();
        }
        OriginShift back(target, zCPoint(-d.x, -d.y));
        for (int32_t i = 0; result == kSuccess && i < seeThroughArea.rects.size; ++i) {
            zCRect piece = seeThroughArea.rects.data[i] & local;
            if (piece.IsEmpty()) continue;
            result = RenderAreaInto(piece + d, root, target);
        }
    }
    redrawGuard = 0;
    if (result != kSuccess) return result;
    // The opaque and see-through pieces together make up the outer area, so the whole clipped part
    // counts as drawn.
    drawn = local;
    return kSuccess;
}

zResult CWidget::RenderAreaInto(const zCRect& area, CWidget* root, CImage* target) {
    zCRect drawn;
    zResult result = root->RedrawOpaqueArea(area, target, 255, drawn);
    if (result != kSuccess) return result;
    // RedrawOpaqueArea reports in the root's own coordinates, while area is outside them.
    drawn += root->TopLeft();
    // Nothing opaque inside the area: one ordinary drawing of the whole of it.
    if (drawn.IsEmpty() || !drawn.Intersects(area)) return root->DrawTree(area, target, 255);
    // Cutting one rectangle out of another leaves at most four. Each is smaller than the area, so
    // the recursion comes to an end.
    zCRect rest[4];
    int32_t count = SubtractRect(area, drawn, rest);
    for (int32_t i = 0; i < count; ++i) {
        result = RenderAreaInto(rest[i], root, target);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

// ---- the opaque area ----

zResult CWidget::AddOpaqueRect(const zCRect& r) {
    // The first rectangle starts the see-through area as the whole outer area, and each one added
    // is then cut out of it. With a 100 by 100 outer area, adding the left half leaves the right
    // half see-through.
    if (opaqueArea.rects.size == 0) {
        seeThroughArea.MakeEmpty();
        zResult result = seeThroughArea.Add(LocalOuterArea());
        if (result != kSuccess) return result;
    }
    zResult result = opaqueArea.Add(r);
    if (result != kSuccess) return result;
    return seeThroughArea.Subtract(r);
}

zResult CWidget::RemoveOpaqueRect(const zCRect& r) {
    // The rectangle moves from one region to the other, which keeps the two complementary.
    zResult result = opaqueArea.Subtract(r);
    if (result != kSuccess) return result;
    return seeThroughArea.Add(r);
}

void CWidget::ClearOpaqueArea() {
    // Both go together: with no opaque rectangles RedrawOpaqueArea ignores the see-through area,
    // and the next AddOpaqueRect builds it anew.
    opaqueArea.MakeEmpty();
    seeThroughArea.MakeEmpty();
}
