/*
 * Acts as the root of a widget tree: it draws the tree into an offscreen image, brings changed
 * areas to the window and hands input to the widgets. InvalidateRect collects areas in
 * dirtyRegion; Present renders them offscreen, replays the queued window copies, copies the areas
 * to the window and empties both lists. Input goes to the captured widget if there is one and
 * otherwise down the tree through CWidget. SetSize makes the offscreen image, so it has to come
 * before any rendering. The cursor is either drawn over the tree or given to the window system,
 * and cursorOnWindow tells the other methods which.
 */
#include "framework/widgets/backdrop/CBackdrop.h"

#include <algorithm>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/host/input.h"
#include "framework/host/surface.h"
#include "framework/imagefiles/gradient/CGradient.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

CBackdrop::CBackdrop() { eventMask = 0xFFFFFFFFu; }

CBackdrop::~CBackdrop() {
    // These widgets have been detached from the tree, so deleting the tree's children would not
    // reach them.
    DeletePending();
    delete offscreen;
    // An image or gradient marked held belongs to someone else as well and is left alone.
    if (backgroundImage && !backgroundImage->held) delete backgroundImage;
    if (gradient && !gradient->held) delete gradient;
    if (cursorWidget && !cursorWidget->held) {
        // A cursor from the list is deleted with the list below.
        bool listed = false;
        for (int32_t i = 0; i < cursorList.size; ++i) listed = listed || cursorList.data[i].widget == cursorWidget;
        if (!listed) delete cursorWidget;
    }
    // Cleared before the call below, which asks the cursor widget whether it is visible and would
    // otherwise read a deleted one. The call also takes the picture down from the window.
    cursorWidget = nullptr;
    SyncCursorPicture();
    // The list owns its widgets, so they are deleted here although AddCursor marked them held.
    for (int32_t i = 0; i < cursorList.size; ++i) delete cursorList.data[i].widget;
}

uint32_t CBackdrop::GetClassTag() { return kBackdropClassTag; }

// ---- records of widgets ----

void CBackdrop::ForgetSubtree(CWidget* gone) {
    // True for the widget itself and for anything below it, false for an empty record. It asks the
    // recorded widgets for their ancestors, so it has to run before the subtree is deleted.
    auto inside = [gone](CWidget* w) { return w && (w == gone || w->HasAncestor(gone)); };
    if (inside(focusedWidget)) focusedWidget = nullptr;
    if (inside(rolloverWidget)) rolloverWidget = nullptr;
    if (inside(cursorWidget)) {
        cursorWidget = nullptr;
        SyncCursorPicture();
    }
    // Runs from the end, so that removing an entry does not shift those still to be looked at. A
    // widget captured more than once loses all its entries.
    for (int32_t i = captureStack.size - 1; i >= 0; --i)
        if (inside(captureStack.data[i])) captureStack.RemoveAt(i, 1);
}

// The modal mark sits on the widget and not on the stack entry, so for a widget pushed twice the
// last push decides. It is read by DispatchHeartbeat: without it the heartbeat goes to the
// captured widget alone.
zResult CBackdrop::PushCapture(CWidget* widget) {
    widget->modal = 0;
    return captureStack.Add(widget);
}

// With the mark set, input still goes to the captured widget, but the heartbeat keeps running
// through the whole tree.
zResult CBackdrop::PushCaptureModal(CWidget* widget) {
    widget->modal = 1;
    return captureStack.Add(widget);
}

void CBackdrop::PopCapture() {
    if (captureStack.size > 0) captureStack.RemoveAt(captureStack.size - 1, 1);
}

// The path is recorded even when the target already has the focus; messages are sent just for a
// real change. Both go out after focusedWidget is replaced, so a receiver that asks sees the new
// one. The first carries the widget that had the focus, which may be null.
void CBackdrop::SetFocusPath(CWidget* child, CWidget* target, int32_t announce) {
    if (!visible || !active) return;
    focusPath = child;
    if (target == focusedWidget) return;
    CWidget* previous = focusedWidget;
    focusedWidget = target;
    RouteMessage(kCmdWidget0001, reinterpret_cast<intptr_t>(previous), 0);
    if (announce) RouteMessage(kCmdWidget0000, reinterpret_cast<intptr_t>(target), 0);
}

// ---- dispatch ----

zCPoint CBackdrop::ToCapturedParent(CWidget* captured, const zCPoint& point) {
    // Works on a copy, leaving the caller's point in window coordinates. A captured widget without
    // a parent gets the point unchanged.
    zCPoint local = point;
    if (captured->parent) captured->parent->PointFromWindow(local);
    return local;
}

// The caller must have checked that a widget is captured. The method pointer calls the captured
// widget's own override, so one routine serves all button and move events.
int32_t CBackdrop::RouteCaptured(int32_t (CWidget::*dispatch)(zHandledCell*, zCPoint*), zHandledCell* handled,
                                 zCPoint* point, uint32_t command) {
    CWidget* captured = CapturedWidget();
    zCPoint local = ToCapturedParent(captured, *point);
    const int32_t result = (captured->*dispatch)(handled, &local);
    // The command is a second chance: it is sent if one was named and the event came back with
    // result 0 and an empty handled cell. The point it carries lives on this stack, so a receiver
    // must not keep its address.
    if (result != 0 || !command || *handled != 0) return result;
    return captured->DispatchCommand(command, reinterpret_cast<intptr_t>(this), reinterpret_cast<intptr_t>(&local));
}

int32_t CBackdrop::DispatchKeyDown(zHandledCell* handled, int32_t key) {
    CWidget* captured = CapturedWidget();
    if (!captured) return CWidget::DispatchKeyDown(handled, key);
    const int32_t result = captured->DispatchKeyDown(handled, key);
    // A key the captured widget left alone can still be claimed by the backdrop, so that the
    // caller sees it as handled. The cell gets the backdrop's address as a CWidget.
    if (result == 0 && *handled == 0 && TakesKeyAsNothing(key))
        *handled = reinterpret_cast<zHandledCell>(static_cast<CWidget*>(this));
    return result;
}

int32_t CBackdrop::DispatchKeyUp(zHandledCell* handled, int32_t key) {
    if (CWidget* captured = CapturedWidget()) return captured->DispatchKeyUp(handled, key);
    return CWidget::DispatchKeyUp(handled, key);
}

int32_t CBackdrop::DispatchTimer(zHandledCell* handled, int32_t value) {
    if (CWidget* captured = CapturedWidget()) return captured->DispatchTimer(handled, value);
    return CWidget::DispatchTimer(handled, value);
}

// For a widget that may still be running its own event code: it leaves the tree now and is deleted
// by a later heartbeat. The child must be in its parent's list and its root must be this backdrop.
zResult CBackdrop::DeleteChildAfterDispatch(CWidget* child, int32_t redraw) {
    CWidget* owner = child ? child->parent : nullptr;
    if (!owner || owner->IndexOfChild(child) < 0 || child->GetRoot() != this) return kBadParameter;
    // Room first, so that a child taken out is never lost.
    zResult result = pendingDeletes.Add(child);
    if (result != kSuccess) return result;
    result = owner->DetachChild(child, redraw);
    // The child is still in the tree, so its entry is taken back; otherwise the next heartbeat
    // would delete a widget its parent still points to.
    if (result != kSuccess) pendingDeletes.RemoveAt(pendingDeletes.size - 1, 1);
    return result;
}

void CBackdrop::DeletePending() {
    for (int32_t i = 0; i < pendingDeletes.size; ++i) delete pendingDeletes.data[i];
    pendingDeletes.RemoveAll();
}

int32_t CBackdrop::DispatchHeartbeat() {
    // Deferred widgets go before anything is drawn or dispatched in this beat.
    DeletePending();
    // Makes up for a Present that was asked for while presenting was suspended, once the
    // suspension has ended.
    if (presentOwed && !presentSuspended) (void)Present();
    CWidget* captured = CapturedWidget();
    if (captured && !captured->modal) return captured->DispatchHeartbeat();
    return CWidget::DispatchHeartbeat();
}

int32_t CBackdrop::DispatchMouseMove(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchMouseMove(handled, point);
    // The 0 means that no command follows. Moves and releases pass it, while the three button
    // presses name the command to send when the press goes unhandled.
    return RouteCaptured(&CWidget::DispatchMouseMove, handled, point, 0);
}

int32_t CBackdrop::DispatchLeftDown(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchLeftDown(handled, point);
    return RouteCaptured(&CWidget::DispatchLeftDown, handled, point, kCmdWidget0005);
}

int32_t CBackdrop::DispatchLeftUp(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchLeftUp(handled, point);
    return RouteCaptured(&CWidget::DispatchLeftUp, handled, point, 0);
}

int32_t CBackdrop::DispatchMiddleDown(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchMiddleDown(handled, point);
    return RouteCaptured(&CWidget::DispatchMiddleDown, handled, point, kCmdWidget0006);
}

int32_t CBackdrop::DispatchMiddleUp(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchMiddleUp(handled, point);
    return RouteCaptured(&CWidget::DispatchMiddleUp, handled, point, 0);
}

int32_t CBackdrop::DispatchRightDown(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchRightDown(handled, point);
    return RouteCaptured(&CWidget::DispatchRightDown, handled, point, kCmdWidget0007);
}

int32_t CBackdrop::DispatchRightUp(zHandledCell* handled, zCPoint* point) {
    if (!CapturedWidget()) return CWidget::DispatchRightUp(handled, point);
    return RouteCaptured(&CWidget::DispatchRightUp, handled, point, 0);
}

int32_t CBackdrop::DispatchWheel(zHandledCell* handled, zCPoint* delta, zCPoint* point) {
    CWidget* captured = CapturedWidget();
    if (!captured) return CWidget::DispatchWheel(handled, delta, point);
    // The wheel has an extra argument and so does not fit RouteCaptured. Turn and point are both
    // passed as copies, so changes made by the captured widget do not reach the caller.
    zCPoint local = ToCapturedParent(captured, *point);
    zCPoint turn = *delta;
    return captured->DispatchWheel(handled, &turn, &local);
}

int32_t CBackdrop::DispatchCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    if (CWidget* captured = CapturedWidget()) return captured->DispatchCommand(id, p1, p2);
    return CWidget::DispatchCommand(id, p1, p2);
}

// ---- screen coordinates ----

zCPoint CBackdrop::WindowOrigin() {
    CWidgetShell* shell = GetWidgetShell();
    // Without a shell or a window the origin is (0, 0), and global and window coordinates are then
    // the same.
    return shell && window ? shell->GetWindowContentOrigin(window) : zCPoint(0, 0);
}

// With the window's content at (100, 50), the global point (130, 70) becomes (30, 20);
// PointToGlobal adds the same origin back.
void CBackdrop::PointFromGlobal(zCPoint& p) { p = p - WindowOrigin(); }

void CBackdrop::PointToGlobal(zCPoint& p) { p += WindowOrigin(); }

void CBackdrop::RectFromGlobal(zCRect& r) { r -= WindowOrigin(); }

void CBackdrop::RectToGlobal(zCRect& r) { r += WindowOrigin(); }

// ---- software cursor ----

zResult CBackdrop::AddCursor(CWidget* widget, const zCPoint& hotSpot) {
    // The mark keeps SetCursorWidget from deleting a listed cursor when another one replaces it,
    // so that it can be selected again.
    widget->held = 1;
    return cursorList.Add(CursorEntry{widget, hotSpot});
}

// Retires the current cursor, then installs the new one. A null widget gives the pointer back to
// the system cursor. A widget not marked held belongs to the backdrop from here on and is deleted
// when replaced.
void CBackdrop::SetCursorWidget(CWidget* widget, const zCPoint& hotSpot) {
    if (CWidget* current = cursorWidget) {
        // A replaced cursor is always left visible, and its area repainted; showing it
        // can only fail to mark that area.
        if (!current->IsVisible())
            (void)current->SetVisible(1, 0);
        else
            (void)current->Invalidate(0);  // repainting is best effort: a missed mark is redrawn with the next change
        if (!current->held) delete current;
        cursorWidget = nullptr;
        // A new widget may take the old one's address: the window's picture is sent again.
        windowCursorVisible = -1;
    }
    if (!widget) {
        SyncCursorPicture();
        if (gApplication) gApplication->ShowSystemCursor();
        return;
    }
    cursorWidget = widget;
    // The cursor hangs from the backdrop without being one of its children.
    widget->SetParent(this);
    // Stored before the call below, because the hot spot is sent along with the picture. That call
    // also decides cursorOnWindow, which the next steps depend on.
    cursorHotSpot = hotSpot;
    SyncCursorPicture();
    if (gApplication) gApplication->HideSystemCursor();
    // The window system draws and moves this cursor itself, so there is no area to repaint and no
    // widget to place.
    if (cursorOnWindow) return;
    (void)widget->Invalidate(0);  // repainting is best effort: a missed mark is redrawn with the next change
    // A cursor that cannot be placed now is placed by the next pointer move.
    (void)MoveCursorToMouse();
}

zResult CBackdrop::SelectCursor(int32_t index) {
    if (index < 0 || index >= cursorList.size) return kBadParameter;
    // A copy, so the hot spot passed on by reference does not point into the list.
    const CursorEntry entry = cursorList.data[index];
    SetCursorWidget(entry.widget, entry.hotSpot);
    return kSuccess;
}

zResult CBackdrop::SelectCursorById(uint32_t id) {
    for (int32_t i = 0; i < cursorList.size; ++i)
        if (cursorList.data[i].widget->resourceId == id) return SelectCursor(i);
    return kBadParameter;
}

zResult CBackdrop::SelectCursorByName(const zCString& name) {
    for (int32_t i = 0; i < cursorList.size; ++i)
        if (WidgetNamesMatch(cursorList.data[i].widget->name, name)) return SelectCursor(i);
    return kBadParameter;
}

zResult CBackdrop::MoveCursorToMouse() {
    CWidgetShell* shell = GetWidgetShell();
    // The window system moves a cursor it shows.
    if (!window || !cursorWidget || !shell || cursorOnWindow) return kSuccess;
    // The widget's corner is placed so that the hot spot lies under the pointer: mouse (130, 70),
    // window origin (100, 50) and hot spot (4, 4) give (26, 16).
    zCPoint p = shell->GetMouseGlobal();
    PointFromGlobal(p);
    p = p - cursorHotSpot;
    return cursorWidget->SetPosition(p, 1);
}

void CBackdrop::HideCursor() {
    // Hiding and showing the cursor can only fail to redraw it.
    if (cursorWidget) {
        (void)cursorWidget->SetVisible(0, cursorOnWindow ? 0 : 1);
        // Comes after the change of visibility, which it reads to decide whether the window gets
        // the picture or none.
        SyncCursorPicture();
    } else if (gApplication) {
        gApplication->HideSystemCursor();
    }
}

void CBackdrop::ShowCursor() {
    if (cursorWidget) {
        (void)cursorWidget->SetVisible(1, cursorOnWindow ? 0 : 1);
        SyncCursorPicture();
    } else if (gApplication) {
        gApplication->ShowSystemCursor();
    }
}

namespace {

// The image widget's picture as the window system takes it; false for another widget
// or one without an image.
bool CursorPictureOf(CWidget* widget, const zCPoint& hotSpot, host::CursorPicture* picture) {
    auto* imageWidget = dynamic_cast<CImWidget*>(widget);
    CImage* image = imageWidget ? imageWidget->GetImage() : nullptr;
    if (!image || !image->valid) return false;
    CImNav nav(image, nullptr);
    // Without pixels there is nothing to hand over, and the caller falls back to drawing the
    // widget itself.
    if (nav.width <= 0 || nav.height <= 0) return false;
    picture->width = nav.width;
    picture->height = nav.height;
    picture->hotX = hotSpot.x;
    picture->hotY = hotSpot.y;
    // Rows are packed without gaps: in a picture 32 wide, pixel (5, 2) lands at 2 * 32 + 5 = 69.
    picture->pixels.resize(size_t(nav.width) * size_t(nav.height));
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) picture->pixels[size_t(y) * size_t(nav.width) + size_t(x)] = nav.At(x, y);
    return true;
}

}  // namespace

void CBackdrop::SyncCursorPicture() {
    const int32_t visible = cursorWidget && cursorWidget->IsVisible() ? 1 : 0;
    // Nothing is sent again while widget and visibility are the same as last time. SetCursorWidget
    // stores -1 as the visibility to get past this test when a new widget might have the old
    // address.
    if (cursorWidget == windowCursor && visible == windowCursorVisible) return;
    CWidgetShell* shell = GetWidgetShell();
    // Read before windowCursor is overwritten, as it tells whether an earlier picture may have to
    // be taken down.
    const bool hadPicture = windowCursor != nullptr;
    windowCursor = cursorWidget;
    windowCursorVisible = visible;
    host::CursorPicture picture;
    const bool drawable = cursorWidget && CursorPictureOf(cursorWidget, cursorHotSpot, &picture);
    // With no picture to show and none to remove the shell is not called, and the cursor is left
    // to software drawing.
    if (!shell || (!drawable && !hadPicture)) {
        cursorOnWindow = 0;
        return;
    }
    // A hidden cursor, or one the window system cannot show, leaves no pointer there.
    const bool taken = shell->SetCursorPicture(drawable && visible ? &picture : nullptr);
    // Stays 1 for a hidden cursor whose picture the window system can show, so the software path
    // keeps out of it until it is shown again. With 0, RenderDirtyRects draws the cursor.
    cursorOnWindow = taken && drawable ? 1 : 0;
}

int32_t CBackdrop::IsCursorVisible() {
    if (cursorWidget) return cursorWidget->IsVisible();
    return gApplication ? gApplication->IsSystemCursorShown() : 0;
}

// ---- rollover ----

void CBackdrop::TrackRollover() {
    if (!rolloverSwitch) return;
    // Cleared first, so that a pointer over no widget ends with no rollover.
    rolloverWidget = nullptr;
    CWidgetShell* shell = GetWidgetShell();
    zCPoint p = shell ? shell->GetMouseGlobal() : zCPoint(0, 0);
    PointFromGlobal(p);
    // Under a capture the search starts at the captured widget, so widgets outside it get no
    // rollover. The point has to be in its parent's coordinates, as for the mouse events.
    if (CWidget* captured = CapturedWidget()) {
        zCPoint local = ToCapturedParent(captured, p);
        captured->FindRolloverWidget(&rolloverWidget, &local);
    } else {
        FindRolloverWidget(&rolloverWidget, &p);
    }
}

// ---- size and rendering ----

zResult CBackdrop::SetSize(int32_t width, int32_t height, int32_t redraw) {
    // The first call makes the offscreen image and shows the backdrop; later calls resize the same
    // image.
    if (!offscreen) {
        offscreen = new CImage(width, height, true);
        if (!offscreen) return kOutOfMemory;
        // An image made without pixels stays, so that the next size resizes it.
        if (!offscreen->valid) return kOutOfMemory;
        // The backdrop is sized either way; a first draw that fails is redone by the next.
        (void)SetVisible(1, 1);
    } else {
        zResult result = offscreen->SetSize(width, height);
        if (result != kSuccess) return result;
    }
    // Areas marked for the old size could lie outside the resized image. Emptied before the base
    // call, so that anything marked there is kept.
    dirtyRegion.MakeEmpty();
    return CWidget::SetSize(width, height, redraw);
}

zResult CBackdrop::SetSize(const zCPoint& size, int32_t redraw) { return SetSize(size.x, size.y, redraw); }

zResult CBackdrop::InvalidateRect(const zCRect& r, int32_t redraw) {
    // The area is cut to the bounds: with bounds 0, 0, 640, 480 an area of 600, 400, 700, 500
    // becomes 600, 400, 640, 480. One that lies wholly outside comes out empty or reversed and is
    // not added.
    zCRect clipped(std::max(bounds.left, r.left), std::max(bounds.top, r.top), std::min(bounds.right, r.right),
                   std::min(bounds.bottom, r.bottom));
    zResult result = kSuccess;
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) result = dirtyRegion.Add(clipped);
    // Presents everything marked so far, not just this rectangle.
    if (redraw) {
        (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
        return kSuccess;
    }
    return result;
}

zResult CBackdrop::RenderTreeArea(const zCRect& r) { return RenderAreaInto(r, this, offscreen); }

zResult CBackdrop::RenderDirtyRects() {
    // Without an image, marked areas cannot be drawn and that is an error; with nothing marked
    // there is nothing to fail.
    if (!offscreen) return dirtyRegion.rects.size > 0 ? kDamagedObject : kSuccess;
    for (int32_t i = 0; i < dirtyRegion.rects.size; ++i) {
        const zCRect r = dirtyRegion.rects.data[i];
        // Each area is built from the bottom up: first prepared, then covered by the tree, then by
        // the cursor. Another order would paint over the widgets or the cursor.
        zResult result = PrepareArea(r, offscreen, 255);
        if (result == kSuccess) result = RenderTreeArea(r);
        if (result != kSuccess) return result;
        // The software cursor goes over the tree; a failure there only spoils the cursor.
        if (cursorWidget && !cursorOnWindow) (void)cursorWidget->DrawTree(r, offscreen, 255);
    }
    return kSuccess;
}

zResult CBackdrop::Present() {
    // A suspended request is noted for the heartbeat to make up; one refused because presenting is
    // not enabled is not.
    if (presentSuspended) presentOwed = 1;
    if (presentSuspended || !presentEnabled) return kSuccess;
    presentOwed = 0;
    zResult result = RenderDirtyRects();
    if (result != kSuccess) {
        // The window keeps its previous pixels: nothing of this pass reaches it.
        ReportError(result, nullptr);
    } else if (CWidgetShell* shell = GetWidgetShell()) {
        host::Surface* surface = window ? shell->GetWindowSurface(window) : nullptr;
        // The surface is opened just when there is something to move or copy.
        const bool work = windowCopies.size > 0 || dirtyRegion.rects.size > 0;
        if (surface && work && surface->BeginDrawing()) {
            // Moves first: where a moved rectangle and a dirty one overlap, the freshly
            // rendered pixels win.
            for (int32_t i = 0; i < windowCopies.size; ++i) {
                const WindowCopy& copy = windowCopies.data[i];
                surface->CopyPixels(copy.source.left, copy.source.top, copy.source.right - copy.source.left,
                                    copy.source.bottom - copy.source.top, copy.offset.x, copy.offset.y);
            }
            for (int32_t i = 0; i < dirtyRegion.rects.size; ++i) {
                const zCRect& r = dirtyRegion.rects.data[i];
                const zCPoint at(r.left, r.top);
                // repainting is best effort: a missed mark is redrawn with the next change
                (void)offscreen->DrawToContext(surface, &r, &at);
            }
            surface->EndDrawing();
        }
    }
    // Both lists are emptied even after a failed rendering or without a surface, so such an area
    // is drawn again once it is marked anew. The error was reported above and the caller gets
    // success.
    windowCopies.RemoveAll();
    dirtyRegion.MakeEmpty();
    ++presentCount;
    return kSuccess;
}

void CBackdrop::PresentWhole() {
    const int32_t held = presentSuspended;
    // Lifted for this one call, as Present would otherwise just note the request; the earlier
    // value is put back afterwards.
    presentSuspended = 0;
    // Everything, as the window system may have left other pixels anywhere (a closed
    // dialog); repainting is best effort: a missed mark is redrawn with the next change.
    (void)InvalidateBounds(1);
    presentSuspended = held;
}

void CBackdrop::RenderDirtyArea() {
    // Renders offscreen without touching the window. The marked areas are kept, so a later Present
    // still brings them to the screen.
    zResult result = RenderDirtyRects();
    if (result != kSuccess) {
        ReportError(result, nullptr);
        return;
    }
    ++presentCount;
}

// Waits for the next Present that is not held back, which carries out the copies before the dirty
// areas.
zResult CBackdrop::QueueWindowCopy(const zCRect& source, const zCPoint& offset) {
    return windowCopies.Add(WindowCopy{source, offset});
}

// Every point counts as a hit, whatever its position.
int32_t CBackdrop::HitTest(zCPoint*) { return 1; }

zResult CBackdrop::RenderAlphaMask(CImage8* target) {
    // A missing, invalid or compressed mask is left untouched and still counts as success.
    if (!target || !target->valid || target->IsCompressed()) return kSuccess;
    // The backdrop is opaque over its whole area, but both sizes limit the fill: for a backdrop of
    // 640 x 480 and a mask of 800 x 600, the mask's part beyond 640 x 480 keeps its values.
    zCRect area(0, 0, std::min(GetWidth(), target->width), std::min(GetHeight(), target->height));
    if (area.IsEmpty()) return kSuccess;
    CImNav8 nav(target, &area);
    if (!nav.valid || !nav.First()) return kOutOfMemory;
    nav.Fill(255);
    return kSuccess;
}

void CBackdrop::GetPixelAt(CPixel& out, const zCPoint& p) {
    // Set first, so that a point outside the backdrop or its image reads as 0.
    out = 0;
    if (p.x < 0 || p.x >= GetWidth() || p.y < 0 || p.y >= GetHeight() || !offscreen) return;
    CImNav nav(offscreen, nullptr);
    // The image may be smaller than the backdrop, or have no pixels at all.
    if (!nav.valid || p.x >= nav.width || p.y >= nav.height) return;
    out = nav.At(p.x, p.y);
}

// ---- the state guard ----

CBackdropStateGuard::CBackdropStateGuard(CBackdrop* backdrop) : backdrop_(backdrop) {
    // The earlier value is kept rather than assumed to be 0, so guards can be nested: an inner one
    // puts back 1, and the outer one then 0.
    saved_ = backdrop->IsPresentSuspended();
    backdrop->SetPresentSuspended(1);
}

void CBackdropStateGuard::Restore() {
    // The backdrop is touched just while there is a current window. Clearing the pointer at the
    // end makes a second call do nothing.
    if (!GetCurrentWindow() || !backdrop_) return;
    backdrop_->SetPresentSuspended(saved_);
    backdrop_ = nullptr;
}
