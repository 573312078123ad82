// The swatch floater's placement: moving, collapsing into a gap of the bottom bar,
// keeping its place when the window changes size, its height, the frame and the
// scrolling of its list.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/swatches/CKV3SwatchFloater.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The shadow pair for a floater lying still and for one being dragged. OnHandlePressed switches to
// the lifted pair at the press and back to the resting pair at the release.
constexpr float kRestingShadowRadius = 5.0f;
constexpr int32_t kRestingShadowOffset = 3;
constexpr float kLiftedShadowRadius = 8.0f;
constexpr int32_t kLiftedShadowOffset = 5;
// How far inside its edges the frame is opaque.
constexpr int32_t kSwatchFrameInset = 10;

int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

// The bounds of a neighbour pane's root widget; empty without one.
zCRect NeighbourBounds(CPaneKind kind) {
    CPGXBackdrop* main = MainBackdrop();
    CBackdropPane* pane = main ? main->Pane(kind) : nullptr;
    CWidget* root = pane ? pane->GetRootWidget() : nullptr;
    return root ? root->bounds : zCRect(0, 0, 0, 0);
}

void SetShadow(CWidget* root, float radius, int32_t offset) {
    // The shadow is looked for in slot 0 of the effects under the root; a root with something else
    // there, or nothing, keeps its look.
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(root->GetUnderEffect(0));
    if (!shadow) return;
    shadow->radius = radius;
    (void)root->ApplyEffect(shadow, 0);
    (void)shadow->SetOffset(zCPoint(offset, offset), 1);
}

// The widget's point in the other widget's coordinates.
zCPoint Between(CWidget* from, CWidget* to, zCPoint p) {
    // Window coordinates serve as the common ground, so neither widget has to be the parent of the
    // other.
    from->PointToWindow(p);
    to->PointFromWindow(p);
    return p;
}

}  // namespace

// Puts the two time steps kept on the root, user object 0 for x and 1 for y, to rest at the given
// place. Start, current and target get the same value, so a step has no distance left to cover and
// cannot pull the floater back towards an older position. Code that moves the root directly has to
// call this with the same coordinates.
void CKV3SwatchFloater::SetTrackRest(int32_t x, int32_t y) {
    if (!rootWidget) return;
    const int32_t values[2] = {x, y};
    for (int32_t axis = 0; axis < 2; ++axis) {
        auto* track = dynamic_cast<CTimeStep*>(rootWidget->GetUserObject(static_cast<uint32_t>(axis)));
        if (!track) continue;
        const auto v = static_cast<float>(values[axis]);
        track->start = v;
        track->current = v;
        track->target = v;
        track->clock.Start();
        track->running = 1;
    }
}

// Drags the floater while the handle is held, adding the mouse movement since the last look to the
// root's current position. The press is claimed before the checks, so it counts as handled even
// when there is no root to move.
int32_t CKV3SwatchFloater::OnHandlePressed(uintptr_t data, CWidget* handle, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(handle);
    auto* pane = reinterpret_cast<CKV3SwatchFloater*>(data);
    CWidget* root = pane->rootWidget;
    if (!root || !root->parent) return 0;
    const CCursorStateGuard cursors;
    root->BringToFront(0);
    SetShadow(root, kLiftedShadowRadius, kLiftedShadowOffset);
    zCPoint previous = PaneMouseGlobal();
    const HeldPressEnd end = FollowHeldPress(handle, pane->life_, [&] {
        const zCPoint at = PaneMouseGlobal();
        if (at == previous) return true;
        CWidget* parent = root->parent;
        // The whole width stays inside the parent. The inner max keeps the upper limit from going
        // below 0 when the floater is wider than the window, because std::clamp requires ordered
        // limits.
        const int32_t x = std::clamp(root->bounds.left + at.x - previous.x, 0,
                                     std::max(parent->GetWidth() - root->GetWidth(), 0));
        // Downwards the floater may leave the window until kSwatchKeptInView of its top is still
        // showing.
        const int32_t y = std::clamp(root->bounds.top + at.y - previous.y, 0,
                                     std::max(parent->GetHeight() - kSwatchKeptInView, 0));
        // The mouse position is taken over even when the clamp held the floater back. With a limit
        // of 600 and a left of 590, a move of +30 stops at 600, and a following move of -10 brings
        // it straight to 590.
        previous = at;
        (void)root->SetPosition(x, y, 1);
        pane->SetTrackRest(x, y);
        return true;
    });
    // After this end neither the root nor the pane may be touched, so whatever uses them has to
    // stay below this check.
    if (end == HeldPressEnd::kGone) return 0;
    (void)root->Invalidate(0);
    SetShadow(root, kRestingShadowRadius, kRestingShadowOffset);
    return 0;
}

// Before a change to placement 1, remembers the present position as the expanded one and works out
// where the collapsed floater goes. Other placements leave both positions as they are.
zResult CKV3SwatchFloater::OnPlacementChanging(int32_t newPlacement, int32_t) {
    if (newPlacement != 1 || !rootWidget || !rootWidget->parent) return kSuccess;
    const zCRect& own = rootWidget->bounds;
    expandedPosition = zCFPoint(static_cast<float>(own.left), static_cast<float>(own.top));
    collapsedPosition.y = static_cast<float>(rootWidget->parent->GetHeight() - kSwatchKeptInView);
    // Below, p is the right edge of the tool picker and c the left edge of the colour picker; the
    // toolbox lies between them and splits the bar into two gaps. A neighbour without a root
    // counts as 0 for its edges.
    const int32_t p = NeighbourBounds(CPaneKind::kToolPicker).right;
    const zCRect toolbox = NeighbourBounds(CPaneKind::kToolbox);
    const int32_t l = own.left;
    const int32_t r = own.right;
    const int32_t w = r - l;
    const int32_t boxLeft = toolbox.left;
    const int32_t boxRight = toolbox.right;
    const int32_t c = NeighbourBounds(CPaneKind::kColourPicker).left;
    // Centres the floater in a gap. With p at 200, the toolbox starting at 500 and a width of 100,
    // the left gap gives 200 + 150 - 50 = 300.
    const int32_t leftGap = p + (boxLeft - p) / 2 - w / 2;
    const int32_t rightGap = boxRight + (c - boxRight) / 2 - w / 2;
    int32_t x = 0;
    // A floater that already lies strictly inside one of the gaps keeps its x. Otherwise the
    // toolbox's left edge decides which gap is preferred, and the other one is taken when the
    // preferred gap is not wider than the floater.
    if ((p < l && boxLeft > r) || (boxRight < l && c > r))
        x = l;
    else if (boxLeft > l)
        x = boxLeft - p > w ? leftGap : rightGap;
    else
        x = c - boxRight > w ? rightGap : leftGap;
    collapsedPosition.x = static_cast<float>(x);
    return kSuccess;
}

// Keeps the floater's centre at the same fraction of the window. In a window 1000 wide, a floater
// from 300 to 500 has its centre at 0.4; at a new width of 1500 the centre goes to 600 and the
// left edge to 500.
zResult CKV3SwatchFloater::OnWindowResized(const zCPoint& previousSize, int32_t redraw) {
    if (!rootWidget || !rootWidget->parent || !rootWidget->IsVisible()) return kSuccess;
    // Both sizes are divisors below.
    if (previousSize.x <= 0 || previousSize.y <= 0) return kSuccess;
    const int32_t width = rootWidget->parent->GetWidth();
    const int32_t height = rootWidget->parent->GetHeight();
    const zCRect& b = rootWidget->bounds;
    const double fx = static_cast<double>((b.left + b.right) / 2) / previousSize.x;
    const double fy = static_cast<double>((b.top + b.bottom) / 2) / previousSize.y;
    int32_t x = Round(fx * width) - rootWidget->GetWidth() / 2;
    int32_t y = Round(fy * height) - rootWidget->GetHeight() / 2;
    // The max comes last, so a floater larger than the window lines up with the left edge instead
    // of getting a negative x.
    x = std::max(std::min(x, width - rootWidget->GetWidth()), 0);
    // Unlike the sideways limit, this one lets the bottom edge reach kSwatchKeptInView past the
    // window's end.
    y = std::max(std::min(y, height - rootWidget->GetHeight() + kSwatchKeptInView), 0);
    SetTrackRest(x, y);
    return rootWidget->SetPosition(x, y, redraw);
}

// Changes the height by the mouse's vertical movement while the control is held. The new height is
// set without drawing, and AfterResize then refits list, frame and thumb and presents them
// together.
zResult CKV3SwatchFloater::OnResizePressed(CKV2Control* control) {
    if (!control || !control->widget || !rootWidget) return kSuccess;
    const CCursorStateGuard cursors;
    int32_t previous = PaneMouseGlobal().y;
    (void)FollowHeldPress(control->widget, life_, [&] {
        const int32_t y = PaneMouseGlobal().y;
        if (y == previous) return true;
        const int32_t windowHeight = rootWidget->parent ? rootWidget->parent->GetHeight() : 0;
        int32_t height = rootWidget->GetHeight() + (y - previous);
        // The bottom edge stops at the window's end, but the minimum height wins when less room
        // than that is left below the top.
        height = std::min(std::max(height, kSwatchMinHeight), std::max(windowHeight - rootWidget->bounds.top, kSwatchMinHeight));
        previous = y;
        if (height != rootWidget->GetHeight()) {
            (void)rootWidget->SetHeight(height, 0);
            (void)AfterResize(1);
        }
        return true;
    });
    return kSuccess;
}

// Removes empty space below or above the list after a change of size. The order matters for a list
// shorter than the viewport: at 200 in a viewport of 300, the first step moves it down to 100 and
// the second returns it to 0.
void CKV3SwatchFloater::KeepListInRange() {
    CWidget* viewport = Viewport();
    if (!viewport) return;
    if (listWidget->bounds.bottom < viewport->GetHeight())
        (void)listWidget->SetY(viewport->GetHeight() - listWidget->GetHeight(), 0);
    if (listWidget->bounds.top > 0) (void)listWidget->SetY(0, 0);
}

zResult CKV3SwatchFloater::AfterResize(int32_t redraw) {
    if (!rootWidget) return kResourceNotFound;
    // The list has to be in range before the frame is painted, because PaintFrame also places the
    // thumb from the list's top.
    if (listWidget) KeepListInRange();
    if (const zResult r = PaintFrame(0)) return r;
    (void)SetGlowArea(nullptr);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV3SwatchFloater::PaintFrame(int32_t redraw) {
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!face) return kResourceNotFound;
    CImage* frame = CImage::FindOrCreateFromRes(kSwatchFrameImageId, nullptr, nullptr);
    if (!frame) return kCreateObjectError;
    // The image must have the widget's new size first, since the nine-part stretch fills the image
    // it is given.
    if (const zResult r = face->SizeImageToWidget()) return r;
    if (!face->GetImage()) return kCreateObjectError;
    if (const zResult r = StretchImageNinePart(face->GetImage(), frame, 1)) return r;
    (void)face->RefreshEffects(0);
    (void)face->Invalidate(0);
    // The frame covers its inside completely; its clear margins, where the panel's
    // shadow lies, are left out on every side.
    rootWidget->ClearOpaqueArea();
    (void)rootWidget->AddOpaqueRect(zCRect(kSwatchFrameInset, kSwatchFrameInset,
                                           rootWidget->GetWidth() - kSwatchFrameInset,
                                           rootWidget->GetHeight() - kSwatchFrameInset));
    auto* track = dynamic_cast<CImWidget*>(rootWidget->FindById(kSwatchTrackId));
    CImage* trackImage = CImage::FindOrCreateFromRes(kSwatchTrackImageId, nullptr, nullptr);
    if (track && trackImage && track->SizeImageToWidget() == kSuccess && track->GetImage()) {
        (void)StretchImageThreePart(track->GetImage(), trackImage, 0, 1);
        (void)track->RefreshEffects(0);
        (void)track->Invalidate(0);
    }
    // UpdateThumb and PlaceThumb both calculate with trackLength, so it is refreshed before them.
    // The thumb's height comes before its place, because the place depends on the height.
    if (track) trackLength = track->GetHeight() - kSwatchTrackEnds;
    if (const zResult r = UpdateThumb(0)) return r;
    if (const zResult r = PlaceThumb(0)) return r;
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Sizes the thumb in proportion to the visible part of the list and hides it when the whole list
// fits. A viewport of 300, a track of 200 and a list of 1200 give a thumb of 50, unless
// kSwatchThumbMin is larger.
zResult CKV3SwatchFloater::UpdateThumb(int32_t redraw) {
    CWidget* viewport = Viewport();
    if (!thumbWidget || !thumbImage || !viewport) return kSuccess;
    const int32_t listHeight = listWidget->GetHeight();
    if (listHeight > viewport->GetHeight()) {
        const int32_t height = std::max(viewport->GetHeight() * trackLength / listHeight, kSwatchThumbMin);
        (void)thumbWidget->SetVisible(1, 0);
        // Stretching the image is skipped while the height is unchanged and an image exists.
        if (height != thumbWidget->GetHeight() || !thumbWidget->GetImage()) {
            (void)thumbWidget->SetHeight(height, 0);
            if (const zResult r = thumbWidget->SizeImageToWidget()) return r;
            if (thumbWidget->GetImage())
                if (const zResult r = StretchImageThreePart(thumbWidget->GetImage(), thumbImage, 0, 1)) return r;
            (void)thumbWidget->RefreshEffects(0);
            (void)thumbWidget->Invalidate(redraw);
        }
        return kSuccess;
    }
    return thumbWidget->SetVisible(0, redraw);
}

zResult CKV3SwatchFloater::PlaceThumb(int32_t redraw) {
    CWidget* viewport = Viewport();
    if (!thumbWidget || !viewport) return kSuccess;
    const int32_t listHeight = listWidget->GetHeight();
    const int32_t room = listHeight - viewport->GetHeight();
    // Without this return a list that just fits would divide by zero below.
    if (room <= 0) return kSuccess;
    const int32_t span = trackLength - thumbWidget->GetHeight();
    // The list's top is zero or negative when scrolled, hence the abs. With a top of -450, a room
    // of 900 and a span of 150, the thumb goes to 75 plus kSwatchThumbEnd; the min holds it inside
    // the track.
    const int32_t y = std::min(std::abs(listWidget->bounds.top) * span / room + kSwatchThumbEnd, span + kSwatchThumbEnd);
    return thumbWidget->SetY(y, redraw);
}

int32_t CKV3SwatchFloater::OnThumbPressed(uintptr_t data, CWidget* thumb, zHandledCell* handled, zCPoint* point) {
    *handled = reinterpret_cast<zHandledCell>(thumb);
    auto* pane = reinterpret_cast<CKV3SwatchFloater*>(data);
    CWidget* track = thumb->parent;
    CWidget* viewport = pane->Viewport();
    if (!track || !viewport) return 0;
    // The press point inside the thumb.
    zCPoint grip = point ? *point : zCPoint(0, 0);
    {
        // Keeping the distance from the thumb's top to the mouse makes the thumb follow from where
        // it was gripped, without jumping to the pointer.
        zCPoint inside = PaneMouseGlobal();
        thumb->PointFromGlobal(inside);
        grip = inside;
    }
    const int32_t highest = track->GetHeight() - thumb->GetHeight() - kSwatchThumbEnd;
    int32_t previous = -1;
    (void)FollowHeldPress(thumb, pane->life_, [&] {
        zCPoint at = PaneMouseGlobal();
        track->PointFromGlobal(at);
        if (at.y == previous) return true;
        previous = at.y;
        const int32_t y = std::max(std::min(at.y - grip.y, highest), kSwatchThumbEnd);
        // A press that does not move the thumb leaves the list exactly where it was, instead of
        // snapping it to the position worked out from the thumb.
        if (y == thumb->bounds.top) return true;
        (void)thumb->SetY(y, 0);
        const int32_t range = highest - kSwatchThumbEnd;
        // The reverse of PlaceThumb: a share of 0.5 with a viewport of 300 and a list of 1200
        // gives a list top of -450. A thumb without room to move counts as share 0.
        const double share = range > 0 ? static_cast<double>(y - kSwatchThumbEnd) / range : 0.0;
        (void)pane->listWidget->SetY(Round(share * (viewport->GetHeight() - pane->listWidget->GetHeight())), 1);
        return true;
    });
    return 0;
}

int32_t CKV3SwatchFloater::OnListRightPressed(uintptr_t data, CWidget* list, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV3SwatchFloater*>(data);
    CWidget* viewport = pane->Viewport();
    // Returns before the press is claimed, so a list that fits leaves the right button unhandled.
    // It also keeps the clamp below in order, with a negative lower limit.
    if (!viewport || list->GetHeight() <= viewport->GetHeight()) return 0;
    *handled = reinterpret_cast<zHandledCell>(list);
    // Movement is measured from the start of the press, not from the last look. A mouse that
    // overshoots the end of the list therefore has to come back by the same amount before the list
    // moves again.
    const int32_t startTop = list->bounds.top;
    const int32_t startY = PaneMouseGlobal().y;
    (void)FollowHeldPress(
        list, pane->life_,
        [&] {
            const int32_t top = std::clamp(startTop + PaneMouseGlobal().y - startY,
                                           viewport->GetHeight() - list->GetHeight(), 0);
            if (top == list->bounds.top) return true;
            (void)list->SetY(top, 0);
            (void)pane->PlaceThumb(1);
            return true;
        },
        {.watchWidget = false, .right = true});
    return 0;
}

// Scrolls just far enough to show a cell completely. A given control takes precedence over the
// index, and an index outside the array does nothing.
zResult CKV3SwatchFloater::ScrollToCell(int32_t index, CKV2Control* control, int32_t redraw) {
    if (!control) control = index >= 0 && index < swatchControls.size ? swatchControls.data[index] : nullptr;
    CWidget* viewport = Viewport();
    if (!control || !control->widget || !viewport) return kSuccess;
    const zCPoint top = Between(listWidget, viewport, zCPoint(0, control->widget->bounds.top));
    const zCPoint bottom = Between(listWidget, viewport, zCPoint(0, control->widget->bounds.bottom));
    if (top.y > 0 && bottom.y < viewport->GetHeight()) return kSuccess;
    // A cell cut off at the top is brought down to the viewport's upper edge. One that ends at 330
    // in a viewport of 300 moves the list up by 30, so that its lower edge meets the viewport's.
    if (top.y < 0)
        (void)listWidget->SetY(listWidget->bounds.top + std::abs(top.y), 0);
    else if (bottom.y >= viewport->GetHeight())
        (void)listWidget->SetY(listWidget->bounds.top - std::abs(viewport->GetHeight() - bottom.y), 0);
    (void)PlaceThumb(0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV3SwatchFloater::SetListHeight(int32_t height, int32_t redraw) {
    if (!listWidget) return kResourceNotFound;
    (void)listWidget->SetHeight(height, 0);
    // The new height can leave the list scrolled too far, so its top is corrected before the thumb
    // is sized and placed from it.
    KeepListInRange();
    (void)UpdateThumb(0);
    (void)PlaceThumb(0);
    if (redraw && rootWidget) (void)rootWidget->Present();
    return kSuccess;
}
