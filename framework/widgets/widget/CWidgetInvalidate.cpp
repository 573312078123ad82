// Marking areas dirty up the tree, visibility and opacity changes, and scrolling
// pixels instead of redrawing them.
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/widget/CWidget.h"

namespace {

zCRect Extent(CWidget* w) { return w->LocalBounds(); }

// CRegion::Intersect leaves the region alone for an empty clip; here nothing survives it.
void ClipRegion(CRegion& region, const zCRect& clip) {
    if (clip.IsEmpty() || !region.Intersect(clip)) region.MakeEmpty();
}

zResult CopyRegion(CRegion& to, const CRegion& from) {
    to.MakeEmpty();
    return to.AddRegion(from);
}

}  // namespace

zResult CWidget::InvalidateRect(const zCRect& r, int32_t redraw) {
    if (!parent) return kSuccess;
    if (visible && parent->visible) {
        zCRect inParent = r + TopLeft();
        inParent.Intersect(outerBounds);
        inParent.Intersect(Extent(parent));
        if (!inParent.IsEmpty()) return parent->InvalidateRect(inParent, redraw);
    }
    return redraw ? parent->Present() : kSuccess;
}

zResult CWidget::InvalidateParentRect(const zCRect& r, int32_t redraw) {
    if (!parent) return InvalidateRect(r - TopLeft(), redraw);
    zCRect clipped = r & Extent(parent);
    if (!clipped.IsEmpty()) return parent->InvalidateRect(clipped, redraw);
    return redraw ? parent->Present() : kSuccess;
}

zResult CWidget::InvalidateRectInBounds(const zCRect& r, int32_t redraw) {
    if (!parent) return kSuccess;
    zCRect clipped = (r + TopLeft()) & bounds;
    if (clipped.IsEmpty()) return redraw ? parent->Present() : kSuccess;
    if (IsPlainContainer()) return InvalidateContainerRect(clipped - TopLeft(), redraw);
    return parent->InvalidateRect(clipped, redraw);
}

zResult CWidget::Invalidate(int32_t redraw) {
    if (IsPlainContainer()) return InvalidateContents(redraw);
    return InvalidateRect(LocalOuterArea(), redraw);
}

zResult CWidget::InvalidateBounds(int32_t redraw) {
    if (IsPlainContainer()) return InvalidateContents(redraw);
    return InvalidateRect(LocalBounds(), redraw);
}

zResult CWidget::InvalidateContents(int32_t redraw) {
    if (opaque) return InvalidateRect(LocalOuterArea(), redraw);
    return InvalidateContainerRect(LocalOuterArea(), redraw);
}

zResult CWidget::InvalidateContainerRect(const zCRect& r, int32_t redraw) {
    bool hasEffect = false;
    for (int32_t place = 0; place < kEffectPlaces; ++place)
        hasEffect = hasEffect || underEffects[place] || overEffects[place] || frontEffects[place];
    if (opaque || hasEffect) {
        zResult result = InvalidateRect(r, 0);
        if (result != kSuccess) return result;
        return redraw ? Present() : kSuccess;
    }
    for (int32_t i = 0; i < opaqueArea.rects.size; ++i) {
        const zCRect& area = opaqueArea.rects.data[i];
        if (!area.Intersects(r)) continue;
        zResult result = InvalidateRect(area, 0);
        if (result != kSuccess) return result;
    }
    // Only what the children draw is dirty; the container itself draws nothing.
    auto invalidatePiece = [&](const zCRect& piece) -> zResult {
        for (int32_t i = 0; i < children.size; ++i) {
            CWidget* child = children.data[i];
            zCRect overlap = piece & child->outerBounds;
            if (overlap.IsEmpty()) continue;
            zResult result = child->IsPlainContainer() ? child->InvalidateContainerRect(overlap - child->TopLeft(), 0)
                                                       : InvalidateRect(overlap, 0);
            if (result != kSuccess) return result;
        }
        return kSuccess;
    };
    if (seeThroughArea.rects.size == 0) {
        zResult result = invalidatePiece(r);
        if (result != kSuccess) return result;
    } else {
        for (int32_t i = 0; i < seeThroughArea.rects.size; ++i) {
            zCRect piece = r & seeThroughArea.rects.data[i];
            if (piece.IsEmpty()) continue;
            zResult result = invalidatePiece(piece);
            if (result != kSuccess) return result;
        }
    }
    return redraw ? Present() : kSuccess;
}

zResult CWidget::Present() { return parent ? parent->Present() : kSuccess; }

zResult CWidget::InvalidateOwnArea() {
    if (IsPlainContainer()) return InvalidateContents(0);
    return InvalidateRect(LocalOuterArea(), 0);
}

zResult CWidget::SetVisible(int32_t show, int32_t redraw) {
    const int32_t wanted = show ? 1 : 0;
    zResult result = kSuccess;
    if (wanted != (visible ? 1 : 0)) {
        if (!wanted) {
            // Marked while still visible, so that the marks reach the root.
            // repainting is best effort: a missed mark is redrawn with the next change
            (void)NotifyAreaChanged(this, bounds);
            result = InvalidateOwnArea();
            visible = 0;
            // A hidden widget takes no keys: the focus it or a widget inside it held
            // goes back to the root, so that keys and the Edit commands reach the window.
            CWidget* root = GetRoot();
            if (root != this && HasFocus()) root->TakeFocus(1);
        } else {
            visible = 1;
            // repainting is best effort: a missed mark is redrawn with the next change
            (void)NotifyAreaChanged(this, bounds);
            result = InvalidateOwnArea();
        }
    }
    if (redraw) (void)Present();
    return result;
}

zResult CWidget::SetOpacity(int32_t value, int32_t redraw) {
    zResult result = kSuccess;
    if (value != opacity) {
        opacity = value;
        if (visible) {
            // repainting is best effort: a missed mark is redrawn with the next change
            (void)NotifyAreaChanged(this, bounds);
            result = InvalidateOwnArea();
        }
    }
    if (redraw) (void)Present();
    return result;
}

// ---- scrolling ----

zResult CWidget::ScrollMove(const zCRect& oldBounds, const zCRect& newBounds) {
    if (!parent) return kSuccess;
    CRegion area;
    zResult result = area.Add(oldBounds);
    if (result != kSuccess) return result;
    return ScrollRegion(area, zCPoint(newBounds.left - oldBounds.left, newBounds.top - oldBounds.top));
}

zResult CWidget::ScrollRegion(const CRegion& given, const zCPoint& offset) {
    if (!parent) return kSuccess;
    const zCRect extent = Extent(parent);
    const zCPoint back(-offset.x, -offset.y);
    // What can move and stays visible: clipped at both ends of the move.
    CRegion movable;
    zResult result = CopyRegion(movable, given);
    if (result != kSuccess) return result;
    ClipRegion(movable, extent);
    movable.Offset(offset);
    ClipRegion(movable, extent);

    // Pixels hidden behind widgets in front are neither a source nor a destination.
    CRegion occluders;
    result = CollectOccluders(occluders, zCPoint(0, 0));
    if (result == kSuccess) result = movable.SubtractRegion(occluders);
    if (result != kSuccess) return result;
    movable.Offset(back);
    result = movable.SubtractRegion(occluders);
    if (result == kSuccess) result = ScrollPixels(movable, offset);
    if (result != kSuccess) return result;

    // Whatever did not arrive by the copy is drawn again.
    CRegion stale;
    result = CopyRegion(stale, given);
    if (result != kSuccess) return result;
    CRegion moved;
    result = CopyRegion(moved, given);
    if (result != kSuccess) return result;
    moved.Offset(offset);
    result = stale.AddRegion(moved);
    if (result != kSuccess) return result;
    movable.Offset(offset);
    result = stale.SubtractRegion(movable);
    if (result != kSuccess) return result;
    // repainting is best effort: a missed mark is redrawn with the next change
    for (int32_t i = 0; i < stale.rects.size; ++i) (void)InvalidateParentRect(stale.rects.data[i], 0);
    return kSuccess;
}

zResult CWidget::ScrollPixels(const CRegion& area, const zCPoint& offset) {
    zCArray<zCRect> pending;
    zResult result = area.CopyRects(pending);
    if (result != kSuccess) return result;
    auto* backdrop = dynamic_cast<CBackdrop*>(GetRoot());
    while (pending.size > 0) {
        // A rectangle goes first when its destination covers no source still waiting,
        // so nothing is overwritten before it has been copied.
        int32_t pick = 0;
        for (int32_t i = 0; i < pending.size; ++i) {
            const zCRect dest = pending.data[i] + offset;
            bool clear = true;
            for (int32_t j = 0; j < pending.size && clear; ++j)
                if (j != i && dest.Intersects(pending.data[j])) clear = false;
            if (clear) {
                pick = i;
                break;
            }
        }
        zCRect source = pending.data[pick];
        pending.RemoveAt(pick, 1);
        if (parent) parent->RectToWindow(source);
        if (backdrop) {
            result = backdrop->QueueWindowCopy(source, offset);
            if (result != kSuccess) return result;
        }
    }
    return kSuccess;
}

zResult CWidget::CollectOccluders(CRegion& region, const zCPoint& offset) {
    if (!parent) return kSuccess;
    for (int32_t i = 0; i < parent->children.size; ++i) {
        CWidget* sibling = parent->children.data[i];
        if (sibling == this) return parent->CollectOccluders(region, offset - parent->TopLeft());
        zResult result = kSuccess;
        if (sibling->IsPlainContainer()) {
            const zCPoint shift = sibling->TopLeft() + offset;
            for (int32_t k = 0; k < sibling->children.size && result == kSuccess; ++k) {
                CWidget* inner = sibling->children.data[k];
                if (inner->visible) result = region.Add(inner->outerBounds + shift);
            }
        } else if (sibling->visible) {
            result = region.Add(sibling->outerBounds + offset);
        }
        if (result != kSuccess) return result;
    }
    return kSuccess;
}
