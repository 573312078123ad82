#pragma once
// CAppMac: the application base on the host's window system. It adds what needs
// windows: the heartbeat over the window list, command routing to the current window's
// root, window creation around a root widget, quitting (closing every window and
// ending the event loop), the modal loop and presentation mode.

#include <cstdint>

#include "framework/core/math/zCFPoint.h"
#include "framework/platform/CAppBase.h"

class CWidget;
class CWindowBase;

class CAppMac : public CAppBase {
public:
    explicit CAppMac(CAppLayerHooks* hooks = nullptr) : CAppBase(hooks) {}
    ~CAppMac() override = default;

    // Sets the quitting flag, closes every window (the newest first) and ends the loop.
    void Quit() override;
    // The application, its hub, then the current window's root widget.
    int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) override;

    // One heartbeat: the cursor, the tick count with its sound clean-up, pending update
    // events, then (unless quitting) the pipe, and while enabled the per-tick work and
    // every window's heartbeat. 0, 2 while not enabled, or the first failure.
    virtual zResult Heartbeat(int32_t argument);
    // One Heartbeat with 2 read as 0.
    virtual zResult IdlePass();
    // Handles the pending events once; 0.
    virtual zResult ProcessEvents();
    // Processes events until the application quits; the first failure of a pass.
    virtual zResult RunModalLoop();
    // 1 when a classic update event was waiting; there are none here.
    virtual int32_t TakeUpdateEvent() { return 0; }
    // The current window's software cursor follows the mouse while following is on.
    virtual void UpdateWidgetCursor();
    virtual void StopCursorFollow() { cursorFollow_ = 0; }
    virtual void StartCursorFollow() { cursorFollow_ = 1; }

    // Makes a window around the root widget, sized by the widget's layout when both
    // sides are 0. `title` null: the widget's name. keepSystemUI 0 hides the system UI
    // for the window. 0; 5 without a window object; 1 when the platform window cannot
    // be made; else the root's set-up or Show code. On failure the root is detached
    // (still the caller's) and the window stays, current, for the caller to close.
    virtual zResult CreateWindow(CWidget* root, int32_t reserved, int32_t width, int32_t height,
                                 const zCString* title, int32_t keepSystemUI);
    // The same placed by flags, size and position pairs.
    virtual zResult CreateWindow(CWidget* root, int32_t reserved, uint32_t flags, const zCFPoint& size,
                                 const zCFPoint& position, const zCString* title, int32_t keepSystemUI);
    // A new CAppWindow; null when out of memory.
    virtual CWindowBase* CreateWindowObject();

    virtual zResult MinimizeWindow();
    virtual zResult RestoreWindow();

    // Presentation mode: the current window on the whole screen.
    virtual int32_t EnterPresentationMode();
    virtual int32_t IsPresentationMode() { return presentationMode_; }
    virtual void SetPresentationMode(int32_t flag) { presentationMode_ = flag; }

    // The cursors put aside while another program is in front, and back.
    virtual void OnSuspend();
    virtual void OnResume();

    // The heartbeat timer's re-entry guard.
    int32_t IsHeartbeatRunning() const { return heartbeatRunning_; }
    void SetHeartbeatRunning(int32_t running) { heartbeatRunning_ = running; }

private:
    // The shared steps of both window creations after the window is made.
    zResult FinishWindow(CWindowBase* window, CWidget* root, bool made);

    int32_t presentationMode_ = 0;
    int32_t heartbeatRunning_ = 0;
    int32_t suspended_ = 0;
    int32_t savedSystemCursor_ = 1;
    int32_t savedWidgetCursor_ = 0;
    int32_t cursorFollow_ = 1;
};

// The application object as the shell's application; null before it exists.
CAppMac* GetShellApp();
