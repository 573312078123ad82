// Layout specs, the position and size setters and the coordinate conversions.
#include <climits>
#include <cmath>

#include "framework/widgets/widget/CWidget.h"

namespace {

// Halves go away from zero; values beyond the 32-bit range saturate.
int32_t RoundAway(float v) {
    double d = v > 0 ? std::trunc(double(v) + 0.5) : std::trunc(double(v) - 0.5);
    if (!(d >= double(INT32_MIN))) return d != d ? 0 : INT32_MIN;
    if (d > double(INT32_MAX)) return INT32_MAX;
    return int32_t(d);
}

int32_t Clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); }

// One axis of the spec: the size, then the position against the parent's extent. Sums
// are taken in 64 bits so that absurd values saturate instead of wrapping.
void ResolveAxis(int32_t extent, float posValue, int32_t posRelative, int32_t fromFar, int32_t anchoredFar,
                 int32_t centred, float sizeValue, int32_t sizeRelative, int32_t sizeFromFar, int32_t& pos,
                 int32_t& size) {
    if (sizeFromFar)
        size = Clamp32(int64_t(extent) - RoundAway(sizeValue));
    else if (sizeRelative)
        size = RoundAway(sizeValue * float(extent));
    else
        size = RoundAway(sizeValue);
    if (centred) {
        pos = RoundAway(float(int64_t(extent) - size) * 0.5f);
        return;
    }
    int64_t p = posRelative ? RoundAway(posValue * float(extent)) : RoundAway(posValue);
    if (fromFar) p = int64_t(extent) - p;
    if (anchoredFar) p = p - size;
    pos = Clamp32(p);
}

bool AnyFlag(const CWidgetLayoutSpec& s) {
    return s.xRelative || s.yRelative || s.xFromFarEdge || s.yFromFarEdge || s.widthRelative || s.heightRelative ||
           s.widthFromFarEdge || s.heightFromFarEdge || s.xAnchoredFar || s.yAnchoredFar || s.xCentred || s.yCentred;
}

// The shift that brings [low, high) inside [0, extent): the left edge wins when the
// widget is wider than its parent.
// Taken in 64 bits: a widget placed at the far end of the range moves without wrapping.
int64_t StayShift(int64_t low, int64_t high, int64_t extent) {
    if (low < 0) return -low;
    if (high > extent) return extent - high;
    return 0;
}

}  // namespace

zResult CWidget::UpdateLayout(int32_t redraw) {
    int32_t pw = 0;
    int32_t ph = 0;
    if (parent) {
        pw = parent->GetWidth();
        ph = parent->GetHeight();
    } else if (AnyFlag(layout)) {
        return kSuccess;
    }
    const CWidgetLayoutSpec& s = layout;
    int32_t x, y, w, h;
    ResolveAxis(pw, s.x, s.xRelative, s.xFromFarEdge, s.xAnchoredFar, s.xCentred, s.width, s.widthRelative,
                s.widthFromFarEdge, x, w);
    ResolveAxis(ph, s.y, s.yRelative, s.yFromFarEdge, s.yAnchoredFar, s.yCentred, s.height, s.heightRelative,
                s.heightFromFarEdge, y, h);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    zCRect next(x, y, Clamp32(int64_t(x) + w), Clamp32(int64_t(y) + h));
    if (parent && stayInParent) {
        const int64_t dx = s.xCentred ? 0 : StayShift(next.left, next.right, pw);
        const int64_t dy = s.yCentred ? 0 : StayShift(next.top, next.bottom, ph);
        next = zCRect(Clamp32(next.left + dx), Clamp32(next.top + dy), Clamp32(next.right + dx),
                      Clamp32(next.bottom + dy));
    }
    if (next == bounds) return redraw ? Present() : kSuccess;

    const zCRect oldBounds = bounds;
    const zCRect oldOuter = outerBounds;
    const bool plain = IsPlainContainer();
    // repainting is best effort: a missed mark is redrawn with the next change
    if (visible && plain) (void)InvalidateContents(0);
    bounds = next;

    const bool sizeChanged = oldBounds.Size() != bounds.Size();
    if (!sizeChanged) {
        outerBounds += zCPoint(bounds.left - oldBounds.left, bounds.top - oldBounds.top);
    } else {
        outerBounds = bounds;
        zResult result = SizeImageToWidget();
        if (result == kSuccess) result = ApplyAllEffects();
        for (int32_t i = 0; result == kSuccess && i < children.size; ++i) result = children.data[i]->UpdateLayout(0);
        if (result != kSuccess) return result;
    }

    if (visible) {
        // repainting is best effort: a missed mark is redrawn with the next change
        if (plain) (void)InvalidateContents(0);
        if (!scrollOnMove || sizeChanged) {
            if (!plain) {
                if (!oldOuter.IsEmpty()) (void)InvalidateParentRect(oldOuter, 0);
                if (!outerBounds.IsEmpty()) (void)InvalidateParentRect(outerBounds, 0);
            }
        } else {
            zResult result = ScrollMove(oldBounds, bounds);
            if (result != kSuccess) return result;
            // The effects' margins around the moved pixels are drawn again.
            CRegion margins;
            result = margins.Add(oldOuter);
            if (result == kSuccess) result = margins.Add(outerBounds);
            if (result == kSuccess) result = margins.Subtract(oldBounds);
            if (result == kSuccess) result = margins.Subtract(bounds);
            if (result != kSuccess) return result;
            // repainting is best effort: a missed mark is redrawn with the next change
            for (int32_t i = 0; i < margins.rects.size; ++i) (void)InvalidateParentRect(margins.rects.data[i], 0);
        }
        if (!oldBounds.IsEmpty()) (void)NotifyAreaChanged(this, oldBounds);
        if (!bounds.IsEmpty()) (void)NotifyAreaChanged(this, bounds);
    }

    zResult result = OnBoundsChanged();
    if (result == kSuccess && redraw) (void)Present();
    return result;
}

zResult CWidget::SizeImageToWidget() { return kSuccess; }

zResult CWidget::OnBoundsChanged() { return kSuccess; }

// ---- position ----

zResult CWidget::SetPosition(int32_t x, int32_t y, int32_t redraw) {
    layout.x = float(x);
    layout.y = float(y);
    layout.xRelative = layout.yRelative = 0;
    layout.xCentred = layout.yCentred = 0;
    return UpdateLayout(redraw);
}

zResult CWidget::SetPosition(const zCPoint& p, int32_t redraw) { return SetPosition(p.x, p.y, redraw); }

zResult CWidget::SetX(int32_t x, int32_t redraw) {
    layout.x = float(x);
    layout.xRelative = 0;
    layout.xCentred = 0;
    return UpdateLayout(redraw);
}

zResult CWidget::SetY(int32_t y, int32_t redraw) {
    layout.y = float(y);
    layout.yRelative = 0;
    layout.yCentred = 0;
    return UpdateLayout(redraw);
}

zResult CWidget::MoveBy(int32_t dx, int32_t dy, int32_t redraw) {
    return SetPosition(bounds.left + dx, bounds.top + dy, redraw);
}

zResult CWidget::MoveBy(const zCPoint& delta, int32_t redraw) { return MoveBy(delta.x, delta.y, redraw); }

// ---- size ----

zResult CWidget::SetSize(int32_t width, int32_t height, int32_t redraw) {
    layout.width = float(width);
    layout.height = float(height);
    layout.widthRelative = layout.heightRelative = 0;
    layout.widthFromFarEdge = layout.heightFromFarEdge = 0;
    return ResizeToSpec(redraw);
}

zResult CWidget::SetSize(const zCPoint& size, int32_t redraw) { return SetSize(size.x, size.y, redraw); }

zResult CWidget::SetWidth(int32_t width, int32_t redraw) {
    layout.width = float(width);
    layout.widthRelative = 0;
    layout.widthFromFarEdge = 0;
    return ResizeToSpec(redraw);
}

zResult CWidget::SetHeight(int32_t height, int32_t redraw) {
    layout.height = float(height);
    layout.heightRelative = 0;
    layout.heightFromFarEdge = 0;
    return ResizeToSpec(redraw);
}

zResult CWidget::ResizeToSpec(int32_t redraw) {
    zResult result = UpdateLayout(0);
    if (result != kSuccess) return result;
    (void)Invalidate(0);  // repainting is best effort: a missed mark is redrawn with the next change
    if (redraw) (void)Present();
    return kSuccess;
}

// ---- coordinate conversions ----

void CWidget::PointToParent(zCPoint& p) { p += TopLeft(); }
void CWidget::RectToParent(zCRect& r) { r += TopLeft(); }
void CWidget::PointFromParent(zCPoint& p) { p = p - TopLeft(); }
void CWidget::RectFromParent(zCRect& r) { r -= TopLeft(); }

// The walks up the tree: the parent's conversion first, then this widget's step; a
// widget without a parent changes nothing.
void CWidget::PointFromWindow(zCPoint& p) {
    if (!parent) return;
    parent->PointFromWindow(p);
    PointFromParent(p);
}

void CWidget::RectFromWindow(zCRect& r) {
    if (!parent) return;
    parent->RectFromWindow(r);
    RectFromParent(r);
}

void CWidget::PointToWindow(zCPoint& p) {
    if (!parent) return;
    parent->PointToWindow(p);
    PointToParent(p);
}

void CWidget::RectToWindow(zCRect& r) {
    if (!parent) return;
    parent->RectToWindow(r);
    RectToParent(r);
}

void CWidget::PointFromGlobal(zCPoint& p) {
    if (!parent) return;
    parent->PointFromGlobal(p);
    PointFromParent(p);
}

void CWidget::RectFromGlobal(zCRect& r) {
    if (!parent) return;
    parent->RectFromGlobal(r);
    RectFromParent(r);
}

void CWidget::PointToGlobal(zCPoint& p) {
    if (!parent) return;
    parent->PointToGlobal(p);
    PointToParent(p);
}

void CWidget::RectToGlobal(zCRect& r) {
    if (!parent) return;
    parent->RectToGlobal(r);
    RectToParent(r);
}
