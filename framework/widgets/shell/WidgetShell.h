#pragma once
// What the widget toolkit needs of the application shell, which is built above it:
// the current window and its root widget, command routing, the heartbeat pass for
// loops that wait inside an event handler, and the surface a window's content is
// shown on. The shell installs its implementation at start-up; with none installed
// there is no current window, routing answers 0 and idle passes do nothing.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/math/zCPoint.h"

class CWidget;
class CWindowBase;  // the shell's window; the toolkit only passes it back

namespace host {
class Surface;
struct CursorPicture;
}

class CWidgetShell {
public:
    virtual ~CWidgetShell() = default;
    // The current window, or null when there is none or no application object.
    virtual CWindowBase* GetCurrentWindow() = 0;
    // The window's root widget (its backdrop); null for a null window.
    virtual CWidget* GetWindowRoot(CWindowBase* window) = 0;
    // Offers the command to the application, its message hub, then the current
    // window's root widget; the first non-zero answer, or 0.
    virtual int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) = 0;
    // One pass of the application's heartbeat (timers, animations, widget heartbeats);
    // its result with 2 read as 0.
    virtual int32_t IdlePass() = 0;
    // Where the window's content is shown; null when the window has nowhere to show it.
    virtual host::Surface* GetWindowSurface(CWindowBase* window) = 0;
    // The top-left corner of the window's content area on the screen; (0, 0) for a
    // shell that does not place windows on a screen.
    virtual zCPoint GetWindowContentOrigin(CWindowBase*) { return zCPoint(0, 0); }
    // Shows the picture as the window system's own pointer while the system arrow is
    // hidden, or with null no pointer at all; false for a shell that leaves the cursor
    // to the widgets, which then draw it into the window's pixels.
    virtual bool SetCursorPicture(const host::CursorPicture*) { return false; }
    // The mouse position on the screen; (0, 0) for a shell without a pointer.
    virtual zCPoint GetMouseGlobal() { return zCPoint(0, 0); }
    // ---- input state: the widgets' questions and the tools' (the application's tool
    // host answers its key, button and idle questions from here, so one shell answers
    // both) ----
    // Non-zero while the key or modifier (WidgetKeys.h codes) is down; 0 for a shell
    // without a keyboard. Command is Ctrl here.
    virtual int32_t IsKeyDown(int32_t) { return 0; }
    // 1 while the primary mouse button is down and Control is not held; drag loops end
    // when it turns 0.
    virtual int32_t IsLeftButtonHeld() { return 0; }
    // The secondary button, as IsLeftButtonHeld asks for the primary one.
    virtual int32_t IsRightButtonHeld() { return 0; }
    // Non-zero while the primary mouse button or the pen is down, whatever the
    // modifiers; 0 for a shell without a pointer.
    virtual int32_t IsLeftButtonDown() { return 0; }
    // 1 while a numeric text field holds the focus, 0 once it lost it; kept in the pen
    // input state (nothing before that exists).
    virtual void SetNumericFieldFocused(int32_t /*focused*/) {}
    // Non-zero while the application's heartbeat is enabled.
    virtual int32_t IsHeartbeatEnabled() { return 0; }
};

// The installed shell (the application's, or a test's fake), or null.
extern zCServiceSlot<CWidgetShell> gWidgetShell;
inline CWidgetShell* GetWidgetShell() { return gWidgetShell.Get(); }

// Shorthands on the installed shell that answer null or 0 without one.
CWindowBase* GetCurrentWindow();
int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2);
