#include "framework/widgets/backdrop/CBackdrop.h"

#include <algorithm>

#include "framework/core/base/zError.h"
#include "framework/host/surface.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/shell/WidgetShell.h"

CBackdrop::CBackdrop() { eventMask = 0xFFFFFFFFu; }

CBackdrop::~CBackdrop() {
    delete offscreen;
    if (cursorWidget && !cursorWidget->held) {
        // A cursor from the list is deleted with the list below.
        bool listed = false;
        for (int32_t i = 0; i < cursorList.size; ++i) listed = listed || cursorList.data[i].widget == cursorWidget;
        if (!listed) delete cursorWidget;
    }
    cursorWidget = nullptr;
    for (int32_t i = 0; i < cursorList.size; ++i) delete cursorList.data[i].widget;
}

uint32_t CBackdrop::GetClassTag() { return kBackdropClassTag; }

// ---- records of widgets ----

void CBackdrop::ForgetSubtree(CWidget* gone) {
    auto inside = [gone](CWidget* w) { return w && (w == gone || w->HasAncestor(gone)); };
    if (inside(focusedWidget)) focusedWidget = nullptr;
    if (inside(rolloverWidget)) rolloverWidget = nullptr;
    if (inside(cursorWidget)) cursorWidget = nullptr;
    for (int32_t i = captureStack.size - 1; i >= 0; --i)
        if (inside(captureStack.data[i])) captureStack.RemoveAt(i, 1);
}

zResult CBackdrop::PushCapture(CWidget* widget) {
    widget->modal = 0;
    return captureStack.Add(widget);
}

zResult CBackdrop::PushCaptureModal(CWidget* widget) {
    widget->modal = 1;
    return captureStack.Add(widget);
}

void CBackdrop::PopCapture() {
    if (captureStack.size > 0) captureStack.RemoveAt(captureStack.size - 1, 1);
}

void CBackdrop::SetFocusPath(CWidget* child, CWidget* target, int32_t announce) {
    if (!visible || !active) return;
    focusPath = child;
    if (target == focusedWidget) return;
    CWidget* previous = focusedWidget;
    focusedWidget = target;
    RouteMessage(kCmdWidget0001, reinterpret_cast<intptr_t>(previous), 0);
    if (announce) RouteMessage(kCmdWidget0000, reinterpret_cast<intptr_t>(target), 0);
}

// ---- size and rendering ----

zResult CBackdrop::SetSize(int32_t width, int32_t height, int32_t redraw) {
    if (!offscreen) {
        offscreen = new CImage(width, height, true);
        if (!offscreen) return kOutOfMemory;
        // An image made without pixels stays, so that the next size resizes it.
        if (!offscreen->valid) return kOutOfMemory;
        SetVisible(1, 1);
    } else {
        zResult result = offscreen->SetSize(width, height);
        if (result != kSuccess) return result;
    }
    dirtyRegion.MakeEmpty();
    return CWidget::SetSize(width, height, redraw);
}

zResult CBackdrop::SetSize(const zCPoint& size, int32_t redraw) { return SetSize(size.x, size.y, redraw); }

zResult CBackdrop::InvalidateRect(const zCRect& r, int32_t redraw) {
    zCRect clipped(std::max(bounds.left, r.left), std::max(bounds.top, r.top), std::min(bounds.right, r.right),
                   std::min(bounds.bottom, r.bottom));
    zResult result = kSuccess;
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) result = dirtyRegion.Add(clipped);
    if (redraw) {
        Present();
        return kSuccess;
    }
    return result;
}

zResult CBackdrop::RenderTreeArea(const zCRect& r) { return RenderAreaInto(r, this, offscreen); }

zResult CBackdrop::RenderDirtyRects() {
    if (!offscreen) return dirtyRegion.rects.size > 0 ? kDamagedObject : kSuccess;
    for (int32_t i = 0; i < dirtyRegion.rects.size; ++i) {
        const zCRect r = dirtyRegion.rects.data[i];
        zResult result = PrepareArea(r, offscreen, 255);
        if (result == kSuccess) result = RenderTreeArea(r);
        if (result != kSuccess) return result;
        // The software cursor goes over the tree; a failure there only spoils the cursor.
        if (cursorWidget) cursorWidget->DrawTree(r, offscreen, 255);
    }
    return kSuccess;
}

zResult CBackdrop::Present() {
    if (presentSuspended || !presentEnabled) return kSuccess;
    zResult result = RenderDirtyRects();
    if (result != kSuccess) {
        // The window keeps its previous pixels: nothing of this pass reaches it.
        ReportError(result, nullptr);
    } else if (CWidgetShell* shell = GetWidgetShell()) {
        host::Surface* surface = window ? shell->GetWindowSurface(window) : nullptr;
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
                offscreen->DrawToContext(surface, &r, &at);
            }
            surface->EndDrawing();
        }
    }
    windowCopies.RemoveAll();
    dirtyRegion.MakeEmpty();
    ++presentCount;
    return kSuccess;
}

void CBackdrop::RenderDirtyArea() {
    zResult result = RenderDirtyRects();
    if (result != kSuccess) {
        ReportError(result, nullptr);
        return;
    }
    ++presentCount;
}

zResult CBackdrop::QueueWindowCopy(const zCRect& source, const zCPoint& offset) {
    return windowCopies.Add(WindowCopy{source, offset});
}

int32_t CBackdrop::HitTest(zCPoint*) { return 1; }

zResult CBackdrop::RenderAlphaMask(CImage8* target) {
    if (!target || !target->valid || target->IsCompressed()) return kSuccess;
    zCRect area(0, 0, std::min(GetWidth(), target->width), std::min(GetHeight(), target->height));
    if (area.IsEmpty()) return kSuccess;
    CImNav8 nav(target, &area);
    if (!nav.valid || !nav.First()) return kOutOfMemory;
    nav.Fill(255);
    return kSuccess;
}

void CBackdrop::GetPixelAt(CPixel& out, const zCPoint& p) {
    out = 0;
    if (p.x < 0 || p.x >= GetWidth() || p.y < 0 || p.y >= GetHeight() || !offscreen) return;
    CImNav nav(offscreen, nullptr);
    // The image may be smaller than the backdrop, or have no pixels at all.
    if (!nav.valid || p.x >= nav.width || p.y >= nav.height) return;
    out = nav.At(p.x, p.y);
}

// ---- the state guard ----

CBackdropStateGuard::CBackdropStateGuard(CBackdrop* backdrop) : backdrop_(backdrop) {
    saved_ = backdrop->IsPresentSuspended();
    backdrop->SetPresentSuspended(1);
}

void CBackdropStateGuard::Restore() {
    if (!GetCurrentWindow() || !backdrop_) return;
    backdrop_->SetPresentSuspended(saved_);
    backdrop_ = nullptr;
}
