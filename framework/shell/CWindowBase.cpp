/*
 * Carries events from a window to its widget tree and keeps the list of living windows. Input
 * calls go through the root widget's dispatchers, and a failing result is reported before it is
 * returned. The constructor lists the window; the destructor unlists it and then releases the
 * root. The root may be known both to rootWidget_ and to gRootWidget, so the code that deletes it
 * clears both first.
 */
#include "framework/shell/CWindowBase.h"

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zError.h"
#include "framework/shell/CAppMac.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetKeys.h"

namespace {

// Does not own the window. ReleaseRootWidget, which the destructor runs, clears it when it names
// the window being released.
CWindowBase* gCurrentWindow = nullptr;

}  // namespace

// Built at the first call, so a window constructed during static initialisation of another source
// file still finds a ready list. Callers get the list itself, not a copy.
zCArray<CWindowBase*>& GetWindowList() {
    static zCArray<CWindowBase*> windows;
    return windows;
}

zResult RegisterWindow(CWindowBase* window, int32_t add) {
    zCArray<CWindowBase*>& windows = GetWindowList();
    if (add) return windows.Add(window);
    // Runs from the end because RemoveAt moves later entries down: with the window at 1 and 2,
    // removing 2 shifts only entries already checked, and 1 is still visited.
    for (int32_t i = windows.size - 1; i >= 0; --i) {
        if (windows.data[i] == window) windows.RemoveAt(i, 1);
    }
    return kSuccess;
}

// Compares addresses without dereferencing the pointer, so it can be asked about a saved pointer
// whose window has been deleted.
bool IsWindowListed(const CWindowBase* window) {
    zCArray<CWindowBase*>& windows = GetWindowList();
    for (int32_t i = 0; i < windows.size; ++i) {
        if (windows.data[i] == window) return true;
    }
    return false;
}

CWindowBase* GetCurrentWindowGlobal() { return gCurrentWindow; }
void SetCurrentWindowGlobal(CWindowBase* window) { gCurrentWindow = window; }

// A window the list cannot take (no memory) still works; it is only not found by lookups.
CWindowBase::CWindowBase() { (void)RegisterWindow(this, 1); }

CWindowBase::~CWindowBase() {
    (void)RegisterWindow(this, 0);  // removing cannot fail
    // In a destructor this virtual call runs CWindowBase's own version, not a derived override.
    ReleaseRootWidget();
}

void CWindowBase::SetRootWidget(CWidget* widget, int32_t keepSize) {
    if (rootWidget_ && keepSize) {
        const int32_t width = rootWidget_->GetWidth();
        const int32_t height = rootWidget_->GetHeight();
        CWidget* old = rootWidget_;
        // Both pointers are cleared before the delete, so code run by the old root's destructor
        // cannot reach it through them.
        rootWidget_ = nullptr;
        if (gRootWidget.Get() == old) gRootWidget.Install(nullptr);
        delete old;
        rootWidget_ = widget;
        // The new root is in place either way; one that cannot take the size keeps its own.
        if (widget) (void)widget->SetSize(width, height, 1);
    } else {
        // A detached root must not reach back to this window once the caller keeps it.
        if (auto* detached = dynamic_cast<CBackdrop*>(rootWidget_); detached && detached != widget)
            detached->window = nullptr;
        // The old root is not deleted on this path, so whoever detaches it must keep and free it.
        // The first root also comes this way, whatever keepSize is.
        rootWidget_ = widget;
    }
    if (auto* backdrop = dynamic_cast<CBackdrop*>(widget)) backdrop->window = this;
}

void CWindowBase::SetFullScreen(int32_t hide) {
    if (hideSystemUI_ == hide) return;
    hideSystemUI_ = hide;
    SetSystemUIHidden(hide);
    // a window that cannot be placed keeps its frame
    if (fullScreenLayout_) (void)SetPlacement(kWindowPlaceFullScreen, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f));
}

zResult CWindowBase::Heartbeat() {
    if (!rootWidget_) return kSuccess;
    auto* backdrop = dynamic_cast<CBackdrop*>(rootWidget_);
    if (!IsMouseOver()) {
        // Forgets the widget last under the pointer, since TrackRollover is not called from here
        // while the pointer is elsewhere.
        if (backdrop) backdrop->rolloverWidget = nullptr;
    } else if (backdrop) {
        backdrop->TrackRollover();
    }
    return rootWidget_->DispatchHeartbeat();
}

namespace {

// The dispatcher's result, reported when it failed; the event still counts as taken.
zResult Reported(zResult result) {
    if (result != kSuccess) ReportError(result, nullptr);
    return result;
}

// One pointer dispatcher of the root with a copy of the point (dispatchers may move it).
template <class Dispatch>
zResult DispatchPoint(CWidget* root, Dispatch dispatch, const zCPoint& point) {
    if (!root) return kSuccess;
    zHandledCell handled = 0;
    zCPoint p = point;
    return Reported((root->*dispatch)(&handled, &p));
}

}  // namespace

zResult CWindowBase::KeyDown(int32_t key) {
    if (!rootWidget_) return kSuccess;
    zHandledCell handled = 0;
    // The root gets the key first; the window's own keys below are tried only when it leaves
    // handled at 0, even if the dispatch failed.
    const zResult result = Reported(rootWidget_->DispatchKeyDown(&handled, key));
    if (handled) return result;
    switch (key) {
        case kKeyF1 + 7:  // F8
            return SetContentSizeFraction(0.8f, 0.8f, 1);
        case kKeyF1 + 6:  // F7: the whole screen, which asks for presentation mode
            return SetContentSize(5000, 5000, 1);
        case kKeyF11:
            if (CAppMac* app = GetShellApp()) {
                if (app->IsHeartbeatEnabled())
                    app->HeartbeatOff();
                else
                    app->HeartbeatOn();
            }
            return kSuccess;
        default:
            return kSuccess;
    }
}

zResult CWindowBase::KeyUp(int32_t key) {
    if (!rootWidget_) return kSuccess;
    zHandledCell handled = 0;
    return Reported(rootWidget_->DispatchKeyUp(&handled, key));
}

zResult CWindowBase::Timer(int32_t value) {
    if (!rootWidget_) return kSuccess;
    zHandledCell handled = 0;
    return Reported(rootWidget_->DispatchTimer(&handled, value));
}

zResult CWindowBase::LeftDown(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchLeftDown, p); }
zResult CWindowBase::LeftUp(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchLeftUp, p); }
zResult CWindowBase::MiddleDown(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchMiddleDown, p); }
zResult CWindowBase::MiddleUp(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchMiddleUp, p); }
zResult CWindowBase::RightDown(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchRightDown, p); }
zResult CWindowBase::RightUp(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchRightUp, p); }
zResult CWindowBase::MouseMove(const zCPoint& p) { return DispatchPoint(rootWidget_, &CWidget::DispatchMouseMove, p); }

zResult CWindowBase::Wheel(const zCPoint& delta, const zCPoint& point) {
    if (!rootWidget_) return kSuccess;
    zHandledCell handled = 0;
    zCPoint d = delta;
    zCPoint p = point;
    return Reported(rootWidget_->DispatchWheel(&handled, &d, &p));
}

void CWindowBase::SetSize(int32_t width, int32_t height) {
    if (!rootWidget_ || width <= 7) return;
    if (rootWidget_->GetWidth() == width && rootWidget_->GetHeight() == height) return;
    const zResult result = rootWidget_->SetSize(width, height, 1);
    if (result == kSuccess) return;
    ReportError(result, "Window SetSize failed. Offscreen buffer error.");
    if (CAppMac* app = GetShellApp()) app->Quit();
}

void CWindowBase::ReleaseRootWidget() {
    if (CWidget* root = rootWidget_) {
        // The backdrop is told while it is still this window's root; only then are the pointers
        // cleared and the widget deleted. A second call finds no root and deletes nothing.
        if (auto* backdrop = dynamic_cast<CBackdrop*>(root)) backdrop->OnWindowClosing();
        if (gRootWidget.Get() == root) gRootWidget.Install(nullptr);
        rootWidget_ = nullptr;
        delete root;
    }
    // Stands outside the test above so that a window without a root also stops being current.
    if (gCurrentWindow == this) gCurrentWindow = nullptr;
}
