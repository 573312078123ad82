#include "framework/shell/CAppMac.h"


#include "framework/core/base/zError.h"
#include "framework/host/events.h"
#include "framework/host/launch.h"
#include "framework/shell/CAppWindow.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// Every window drawn afresh before an alert, so that it stands over the windows as they
// are and not over what the window system left on them (a closed dialog).
void PresentWindowsBeforeAlert() {
    // A drawing that fails here is not told: the alert about to show is what the user
    // must see.
    zCHeldReports quiet;
    zCArray<CWindowBase*>& windows = GetWindowList();
    for (int32_t i = 0; i < windows.size; ++i) {
        if (auto* backdrop = dynamic_cast<CBackdrop*>(windows.data[i]->GetRootWidget())) backdrop->PresentWhole();
    }
}

}  // namespace

CAppMac* GetShellApp() { return dynamic_cast<CAppMac*>(gApplication.Get()); }

CAppMac::CAppMac(CAppLayerHooks* hooks)
    : CAppBase(hooks), previousAlertPrelude_(host::SetAlertPrelude(PresentWindowsBeforeAlert)) {}

CAppMac::~CAppMac() { host::SetAlertPrelude(previousAlertPrelude_); }

void CAppMac::Quit() {
    CAppBase::Quit();
    host::GetEventLoop().Quit();
    if (handlerDepth_ == 0) CloseAllWindows();
}

void CAppMac::CloseAllWindows() {
    // Each close takes its window out of the list, so the list is read afresh.
    zCArray<CWindowBase*>& windows = GetWindowList();
    for (int32_t i = windows.size - 1; i >= 0; --i) {
        // quitting: a window that fails to close goes with the process
        if (i < windows.size) (void)windows.data[i]->Close();
    }
}

int32_t CAppMac::RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) {
    const int32_t answer = CAppBase::RouteMessage(id, p1, p2);
    if (answer != 0) return answer;
    CWindowBase* window = GetCurrentWindowGlobal();
    CWidget* root = window ? window->GetRootWidget() : nullptr;
    return root ? root->DispatchCommand(id, p1, p2) : 0;
}

void CAppMac::UpdateWidgetCursor() {
    CWindowBase* window = GetCurrentWindowGlobal();
    if (!window || !cursorFollow_) return;
    // A cursor that cannot be placed now is placed at the next heartbeat.
    if (auto* backdrop = dynamic_cast<CBackdrop*>(window->GetRootWidget())) (void)backdrop->MoveCursorToMouse();
}

zResult CAppMac::Heartbeat(int32_t) {
    UpdateWidgetCursor();
    CountHeartbeatTick();
    // Windows made during this pass wait for the next one.
    const int32_t count = GetWindowList().size;
    if (TakeUpdateEvent() == 1 && GetCurrentWindowGlobal() && count > 0) {
        for (int32_t i = 0; i < count && i < GetWindowList().size; ++i) GetWindowList().data[i]->UpdateEvent();
    }
    if (IsQuitting()) return kSuccess;
    if (IsPipeActive()) PollPipe();
    // A document's opener that fails seconds after it started is told now.
    (void)host::GetLauncher().PollOpeners();
    if (const zResult owed = OwedTickWork()) return owed;
    if (IsQuitting()) return kSuccess;
    if (!IsHeartbeatEnabled()) return kHandledResult;
    zResult result = PerTickWork();
    if (result != kSuccess) return result;
    if (GetCurrentWindowGlobal()) {
        for (int32_t i = 0; i < count && i < GetWindowList().size; ++i) {
            result = GetWindowList().data[i]->Heartbeat();
            if (result != kSuccess) return result;
        }
    }
    return kSuccess;
}

zResult CAppMac::ProcessEvents() {
    host::GetEventLoop().ProcessPending();
    return kSuccess;
}

zResult CAppMac::WaitForEvents(int32_t timeoutMs) {
    host::GetEventLoop().WaitPending(timeoutMs);
    return kSuccess;
}

zResult CAppMac::RunModalLoop() {
    for (;;) {
        if (IsQuitting()) {
            OnQuit();
            return kSuccess;
        }
        const zResult result = ProcessEvents();
        if (result != kSuccess) return result;
    }
}

CWindowBase* CAppMac::CreateWindowObject() { return new CAppWindow(); }

zResult CAppMac::FinishWindow(CWindowBase* window, CWidget* root, bool made) {
    if (!made) {
        window->SetRootWidget(nullptr, 0);
        return kGenericFailure;
    }
    auto* backdrop = dynamic_cast<CBackdrop*>(root);
    if (backdrop) {
        const zResult result = backdrop->OnAttachedToWindow();
        if (result != kSuccess) {
            window->SetRootWidget(nullptr, 0);
            return result;
        }
        backdrop->EnablePresent();
    }
    const zResult result = window->Show(1);
    if (result != kSuccess) window->SetRootWidget(nullptr, 0);
    return result;
}

zResult CAppMac::CreateWindow(CWidget* root, int32_t, int32_t width, int32_t height, const zCString* title,
                              int32_t keepSystemUI) {
    CWindowBase* window = CreateWindowObject();
    if (!window) return kOutOfMemory;
    SetCurrentWindowGlobal(window);
    if (width == 0 && height == 0 && root) {
        width = static_cast<int32_t>(root->GetLayoutSpec()->width);
        height = static_cast<int32_t>(root->GetLayoutSpec()->height);
    }
    const zCString name = title ? *title : root ? root->name : zCString();
    if (!keepSystemUI) window->SetSystemUIHiddenFlag(1);
    window->SetRootWidget(root, 1);
    return FinishWindow(window, root, window->MakeWindow(width, height, name));
}

zResult CAppMac::CreateWindow(CWidget* root, int32_t, uint32_t flags, const zCFPoint& size, const zCFPoint& position,
                              const zCString* title, int32_t keepSystemUI) {
    CWindowBase* window = CreateWindowObject();
    if (!window) return kOutOfMemory;
    SetCurrentWindowGlobal(window);
    const zCString name = title ? *title : root ? root->name : zCString();
    if (!keepSystemUI) window->SetSystemUIHiddenFlag(1);
    window->SetRootWidget(root, 1);
    return FinishWindow(window, root, window->MakeWindow(flags, size, position, name));
}

zResult CAppMac::MinimizeWindow() {
    if (auto* window = dynamic_cast<CMacWindow*>(GetCurrentWindowGlobal()); window && window->GetHostWindow())
        window->GetHostWindow()->SetMinimised(true);
    return kSuccess;
}

zResult CAppMac::RestoreWindow() {
    if (auto* window = dynamic_cast<CMacWindow*>(GetCurrentWindowGlobal()); window && window->GetHostWindow())
        window->GetHostWindow()->SetMinimised(false);
    return kSuccess;
}

// Windows here never allow full screen, so this leaves them as they are.
int32_t CAppMac::EnterPresentationMode() {
    CWindowBase* window = GetCurrentWindowGlobal();
    if (!window || window->IsSystemUIHidden() || !window->IsFullScreenLayout() || !window->IsFullScreenAllowed())
        return 1;
    window->SetFullScreen(1);
    // a window that cannot be placed keeps its frame
    (void)window->SetPlacement(kWindowPlaceFullScreen, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f));
    return 1;
}

void CAppMac::OnSuspend() {
    if (suspended_) return;
    savedSystemCursor_ = IsSystemCursorShown();
    savedWidgetCursor_ = IsWidgetCursorShown();
    suspended_ = 1;
    if (!savedSystemCursor_) ShowSystemCursor();
}

void CAppMac::OnResume() {
    if (!suspended_) return;
    suspended_ = 0;
    if (savedSystemCursor_)
        ShowSystemCursor();
    else if (savedWidgetCursor_)
        ShowWidgetCursor();
}
