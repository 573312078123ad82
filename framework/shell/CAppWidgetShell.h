#pragma once
// The shell's answers to the widget toolkit: the current window and its root, command
// routing and idle passes through the application, the window's surface and place on
// the screen, and the pointer. The application object installs it for its lifetime.

#include "framework/widgets/shell/WidgetShell.h"

class CAppWidgetShell final : public CWidgetShell {
public:
    CWindowBase* GetCurrentWindow() override;
    CWidget* GetWindowRoot(CWindowBase* window) override;
    int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) override;
    int32_t IdlePass() override;
    host::Surface* GetWindowSurface(CWindowBase* window) override;
    zCPoint GetWindowContentOrigin(CWindowBase* window) override;
    // The picture goes to the host's cursor, so the pointer moves with the mouse itself.
    bool SetCursorPicture(const host::CursorPicture* picture) override;
    zCPoint GetMouseGlobal() override;
    int32_t IsHeartbeatEnabled() override;
    int32_t IsKeyDown(int32_t code) override;
    int32_t IsLeftButtonHeld() override;
    int32_t IsRightButtonHeld() override;
    int32_t IsLeftButtonDown() override;
    // Kept as the pen input state's keyboard-free word, which is 0 while a field holds
    // the focus.
    void SetNumericFieldFocused(int32_t focused) override;
};
