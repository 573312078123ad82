#pragma once
// CAppMac: the application base on the host's window system. It adds what needs
// windows: the heartbeat over the window list, command routing to the current window's
// root, window creation around a root widget, quitting (closing every window and
// ending the event loop), the modal loop and presentation mode.

#include <cstdint>
#include <deque>
#include <set>

#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/host/alert.h"
#include "framework/host/window.h"
#include "framework/platform/CAppBase.h"

class CImage;
class CMacWindow;
class CWidget;
class CWindowBase;

// A window's input event as the window system gave it.
struct CWindowEvent {
    enum class Kind : int32_t { Pointer, Wheel, Key };
    Kind kind = Kind::Pointer;
    host::PointerEvent pointer;
    host::WheelEvent wheel;
    host::KeyEvent key;
};

class CAppMac : public CAppBase {
public:
    // While it lives, every alert first draws the windows as they are (the heartbeat
    // that draws them waits while an alert is up).
    explicit CAppMac(CAppLayerHooks* hooks = nullptr);
    ~CAppMac() override;

    // Sets the quitting flag, ends the loop and closes every window (the newest first).
    // Asked inside a window's event, it leaves the windows to the quit that ends the
    // program after the loop: the window and its system window are still in that
    // event's hands.
    void Quit() override;
    // The application, its hub, then the current window's root widget.
    int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) override;

    // One heartbeat: the cursor, the tick count with its sound clean-up, pending update
    // events, then (unless quitting) the pipe and the owed work, and while enabled the
    // per-tick work and every window's heartbeat. 0, 2 while not enabled, or the first
    // failure.
    virtual zResult Heartbeat(int32_t argument);
    // The events pending now, pumped in tracking mode (they update the held keys and
    // buttons and the pen sample; their dispatch waits until the outermost event
    // handler returns), then one Heartbeat with 2 read as 0.
    virtual zResult IdlePass();
    // The same, but with no event pending first waits for one, at most `timeoutMs`
    // milliseconds: a drag loop that has nothing to do until the pointer moves need
    // not spin, and reads the pointer's next move as soon as the server sends it.
    virtual zResult IdlePassAfterInput(int32_t timeoutMs);
    // Handles the pending events once; 0.
    virtual zResult ProcessEvents();
    // The same, but with nothing pending waits for the next event or heartbeat tick,
    // at most `timeoutMs` milliseconds; 0.
    virtual zResult WaitForEvents(int32_t timeoutMs);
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
    // 1 while this program is the active one.
    virtual int32_t IsFrontProcess();

    // Presentation mode: the current window on the whole screen.
    virtual int32_t EnterPresentationMode();
    virtual int32_t LeavePresentationMode();
    virtual void TogglePresentationMode();
    virtual int32_t IsPresentationMode() { return presentationMode_; }
    virtual void SetPresentationMode(int32_t flag) { presentationMode_ = flag; }
    virtual int32_t GetSecondPresentationFlag() { return secondPresentationFlag_; }
    // The desktop's panels show unless the current window is full screen; showing them
    // takes the window out of full screen.
    virtual int32_t IsMenuBarVisible();
    virtual void ShowMenuBar();

    // The first language the user prefers as an index (0 English, 1 French, 2 German,
    // 3 Italian, 4 Spanish, 5 Dutch, 6 Russian, 7 Chinese, 8 traditional Chinese,
    // 9 Japanese), -1 for any other or none.
    virtual int32_t GetInterfaceLanguage();

    // ---- buttons and keys, as held now (fed by the windows' events) ----
    // The primary button without Control (Super here), which makes it the secondary.
    int32_t IsLeftButtonDown() override;
    virtual int32_t IsButtonDown() { return IsLeftButtonDown(); }
    virtual int32_t IsControlClickDown();
    virtual int32_t IsRightButtonDown();
    virtual int32_t IsMiddleButtonDown() { return 0; }
    virtual int32_t IsLastButtonDown() { return 0; }
    // Bit 0 primary, bit 1 secondary (bit 2 middle in the raw state).
    virtual uint32_t GetButtonState() { return heldButtons_ & 3u; }
    virtual uint32_t GetRawButtonState() { return heldButtons_; }
    // Framework key codes: 129 shift, 130 control (Super), 131 and 132 option (Alt),
    // 133 command (Ctrl, or the key being dispatched held it), 134 caps lock, the
    // keys' own codes; 'A' and every code without a key of its own: the A key.
    virtual int32_t IsKeyDown(int32_t code);
    virtual int32_t IsShiftDown() { return IsKeyDown(129); }
    virtual int32_t IsCommandDown() { return IsKeyDown(133); }
    virtual int32_t IsOptionDown() { return IsKeyDown(131); }
    virtual int32_t IsControlDown() { return IsKeyDown(130); }
    // The pointer in the current window's content coordinates (the screen's without one).
    virtual zCPoint GetMousePosition();
    // The pointer to the screen point; 0.
    virtual zResult WarpMouse(const zCPoint& point);
    // Set while a key event's keys are dispatched with the command key held.
    int32_t GetCommandLatch() const { return commandLatch_; }
    void SetCommandLatch(int32_t latch) { commandLatch_ = latch; }

    // ---- cursors: the system arrow and the current window's software cursor, at most
    // one meant to show ----
    // Shows or hides the arrow over our windows, never nesting the hides.
    virtual void SetSystemCursorVisible(int32_t show);
    void HideSystemCursor() override { SetSystemCursorVisible(0); }
    void ShowSystemCursor() override;
    virtual void HideWidgetCursor();
    void ShowWidgetCursor() override;
    int32_t IsWidgetCursorShown() const override;
    void HideAllCursors() override;

    // ---- the windows' input events ----
    // The held buttons and keys as the event leaves them (repeats change nothing).
    void NoteHeldInput(const CWindowEvent& event);
    // Forgets every held key and button (the program lost the keyboard).
    void ClearHeldInput();
    // 1 while IdlePass pumps events: input is noted and its dispatch waits.
    int32_t IsTrackingInput() const { return trackingInput_; }
    void DeferWindowEvent(CMacWindow* window, const CWindowEvent& event);
    // Around a window's dispatch of an event; leaving the outermost one dispatches
    // what waited.
    void EnterEventHandler() { ++handlerDepth_; }
    void LeaveEventHandler();
    zResult FlushMouseEvents() override;
    // How many events wait for their dispatch.
    int32_t CountDeferredEvents() const { return int32_t(deferred_.size()); }

    // The cursors put aside while another program is in front, and back.
    virtual void OnSuspend();
    virtual void OnResume();

    // The clipboard. Text: 0, or 5 when it cannot be put or memory runs out; a clipboard
    // without text leaves `text` as it was, and text ends at its first zero unit.
    // Images: a put gives 0 or 2; a read 0, 2 when there is no image to read (the image
    // untouched), or the image loader's code.
    virtual zResult PutClipboardText(const zCString& text);
    virtual zResult GetClipboardText(zCString* text);
    virtual zResult PutClipboardImage(CImage* image);
    virtual zResult GetClipboardImage(CImage* image);

    // The heartbeat timer's re-entry guard.
    int32_t IsHeartbeatRunning() const { return heartbeatRunning_; }
    void SetHeartbeatRunning(int32_t running) { heartbeatRunning_ = running; }

private:
    struct DeferredEvent {
        CMacWindow* window;
        CWindowEvent event;
    };
    void DispatchDeferred();
    // Closes every window, the newest first.
    void CloseAllWindows();

    // The shared steps of both window creations after the window is made.
    zResult FinishWindow(CWindowBase* window, CWidget* root, bool made);

    host::AlertPrelude previousAlertPrelude_ = nullptr;
    int32_t presentationMode_ = 0;
    int32_t heartbeatRunning_ = 0;
    int32_t suspended_ = 0;
    int32_t savedSystemCursor_ = 1;
    int32_t savedWidgetCursor_ = 0;
    int32_t cursorFollow_ = 1;
    int32_t secondPresentationFlag_ = 0;
    int32_t commandLatch_ = 0;
    uint32_t heldButtons_ = 0;
    std::set<int32_t> heldKeys_;
    int32_t trackingInput_ = 0;
    int32_t handlerDepth_ = 0;
    std::deque<DeferredEvent> deferred_;
};

// The application object as the shell's application; null before it exists.
CAppMac* GetShellApp();
