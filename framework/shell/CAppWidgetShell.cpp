/*
 * Passes the widget toolkit's questions on to the application object, the given window or the
 * host's input. It keeps no state of its own and looks the application up on every call that needs
 * it, so a call made without one gets a neutral answer: null, 0 or success.
 */
#include "framework/shell/CAppWidgetShell.h"

#include "framework/host/input.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CWindowBase.h"

// The current window is reported only while an application exists.
CWindowBase* CAppWidgetShell::GetCurrentWindow() { return GetShellApp() ? GetCurrentWindowGlobal() : nullptr; }

CWidget* CAppWidgetShell::GetWindowRoot(CWindowBase* window) { return window ? window->GetRootWidget() : nullptr; }

int32_t CAppWidgetShell::RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) {
    CAppMac* app = GetShellApp();
    return app ? app->RouteMessage(id, p1, p2) : 0;
}

int32_t CAppWidgetShell::IdlePass() {
    CAppMac* app = GetShellApp();
    return app ? app->IdlePass() : zResult(kSuccess);
}

host::Surface* CAppWidgetShell::GetWindowSurface(CWindowBase* window) { return window ? window->GetSurface() : nullptr; }

zCPoint CAppWidgetShell::GetWindowContentOrigin(CWindowBase* window) {
    return window ? window->GetPosition() : zCPoint(0, 0);
}

bool CAppWidgetShell::SetCursorPicture(const host::CursorPicture* picture) {
    host::GetInput().SetCursorPicture(picture);
    return true;
}

// Unlike CAppMac::GetMousePosition, no window origin is subtracted.
zCPoint CAppWidgetShell::GetMouseGlobal() {
    int32_t x = 0;
    int32_t y = 0;
    host::GetInput().GetPointer(x, y);
    return zCPoint(x, y);
}

int32_t CAppWidgetShell::IsHeartbeatEnabled() {
    CAppMac* app = GetShellApp();
    return app ? app->IsHeartbeatEnabled() : 0;
}

int32_t CAppWidgetShell::IsKeyDown(int32_t code) {
    CAppMac* app = GetShellApp();
    return app ? app->IsKeyDown(code) : 0;
}

// A left press with Control held answers 0 here and 1 from IsRightButtonHeld.
int32_t CAppWidgetShell::IsLeftButtonHeld() {
    CAppMac* app = GetShellApp();
    return app ? app->IsLeftButtonDown() : 0;
}

int32_t CAppWidgetShell::IsRightButtonHeld() {
    CAppMac* app = GetShellApp();
    return app ? app->IsRightButtonDown() : 0;
}

// Tests the left button's bit directly, so Control makes no difference, unlike in
// IsLeftButtonHeld.
int32_t CAppWidgetShell::IsLeftButtonDown() {
    CAppMac* app = GetShellApp();
    return app && (app->GetButtonState() & 1u) ? 1 : 0;
}

void CAppWidgetShell::SetNumericFieldFocused(int32_t focused) {
    CAppMac* app = GetShellApp();
    // The sense is inverted: focused 1 stores 0, and focused 0 stores 1.
    if (app && app->GetPenInputState()) app->GetPenInputState()->SetKeyboardFree(focused ? 0 : 1);
}
