// The application's input queries, cursors and the windows' event bookkeeping.

#include <algorithm>

#include "framework/host/events.h"
#include "framework/host/input.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CMacWindow.h"
#include "framework/shell/InterfaceLanguage.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// The root widget of the current window, when it is a backdrop. Null stands for no window, no root
// or a root of another type, so the cursor methods below test the answer before using it.
CBackdrop* CurrentBackdrop() {
    CWindowBase* window = GetCurrentWindowGlobal();
    return window ? dynamic_cast<CBackdrop*>(window->GetRootWidget()) : nullptr;
}

// The button's mask in heldButtons_: 1 for left, 2 for right, and 4 shared by the others, which
// the state cannot tell apart. Button 0 gives an empty mask, so noting it changes nothing.
uint32_t ButtonBit(int32_t button) {
    switch (button) {
        case 1: return 1u;
        case 2: return 2u;
        case 0: return 0u;
        default: return 4u;
    }
}

// The key a framework key code stands for; the A key for every code without its own.
int32_t HostKeyOf(int32_t code) {
    if (code >= '0' && code <= '9') return code;
    if (code >= 'B' && code <= 'Z') return code;
    // Letters fold to the upper-case key: 'b' gives 98 - 97 + 65 = 66, which is 'B'. Both 'a' and
    // 'A' fall through to the default, with the same effect.
    if (code >= 'b' && code <= 'z') return code - 'a' + 'A';
    // Needs the host's function key constants to be consecutive: 155 gives kHostKeyF1 + 3, the F4
    // key.
    if (code >= 152 && code <= 163) return host::kHostKeyF1 + (code - 152);
    switch (code) {
        case 9: return host::kHostKeyTab;
        case 13: return host::kHostKeyEnter;
        case 27: return host::kHostKeyEscape;
        case 136:
        case 137: return host::kHostKeyReturn;
        case 140: return host::kHostKeyClear;
        case 141: return host::kHostKeyDelete;
        case 142: return host::kHostKeyBackspace;
        case 143: return host::kHostKeySpace;
        case 144: return host::kHostKeyRight;
        case 145: return host::kHostKeyLeft;
        case 146: return host::kHostKeyUp;
        case 147: return host::kHostKeyDown;
        case 148: return host::kHostKeyHome;
        case 149: return host::kHostKeyEnd;
        case 150: return host::kHostKeyPageUp;
        case 151: return host::kHostKeyPageDown;
        case 164: return host::kHostKeyHelp;
        default: return 'A';
    }
}

bool IsMouseEvent(const CWindowEvent& event) { return event.kind == CWindowEvent::Kind::Pointer; }

}  // namespace

// ---- buttons and keys ----

int32_t CAppMac::IsLeftButtonDown() { return (heldButtons_ & 1u) && !IsControlDown() ? 1 : 0; }

int32_t CAppMac::IsControlClickDown() { return (heldButtons_ & 1u) && IsControlDown() ? 1 : 0; }

// A left button held with Control counts as the right one here, and IsLeftButtonDown leaves it
// out, so one held left button never answers to both.
int32_t CAppMac::IsRightButtonDown() {
    if (heldButtons_ & 2u) return 1;
    return (heldButtons_ & 1u) && IsControlDown() ? 1 : 0;
}

int32_t CAppMac::IsKeyDown(int32_t code) {
    switch (code) {
        // The Shift, Super and Alt cases return the masked modifier bits themselves, so callers
        // should test for nonzero and not compare with 1.
        case 129: return int32_t(host::GetInput().GetModifiers() & host::kModShift);
        case 130: return int32_t(host::GetInput().GetModifiers() & host::kModSuper);
        case 131:
        case 132: return int32_t(host::GetInput().GetModifiers() & host::kModAlt);
        // The latch is set by the window's key dispatch around KeyDown. A handler run late, from a
        // deferred event, thus still sees the Ctrl state the key was pressed with, even if Ctrl
        // has been released since.
        case 133: return (host::GetInput().GetModifiers() & host::kModCtrl) || commandLatch_ ? 1 : 0;
        case 134:
            return (host::GetInput().GetModifiers() & host::kModCapsLock) || heldKeys_.count(host::kHostKeyCapsLock)
                       ? 1
                       : 0;
        default: return heldKeys_.count(HostKeyOf(code)) ? 1 : 0;
    }
}

zCPoint CAppMac::GetMousePosition() {
    int32_t x = 0;
    int32_t y = 0;
    host::GetInput().GetPointer(x, y);
    zCPoint p(x, y);
    // The host's pointer position is made relative to the current window. With no window the point
    // stays as the host gave it.
    if (CWindowBase* window = GetCurrentWindowGlobal()) p = p - window->GetPosition();
    return p;
}

zResult CAppMac::WarpMouse(const zCPoint& point) {
    host::GetInput().WarpPointer(point.x, point.y);
    return kSuccess;
}

// Pointer kind 1 is a press and kind 2 a release; other kinds leave the buttons alone.
// Auto-repeated keys are skipped, so after ClearHeldInput a key still down is not counted again
// until a fresh press.
void CAppMac::NoteHeldInput(const CWindowEvent& event) {
    if (event.kind == CWindowEvent::Kind::Pointer) {
        const uint32_t bit = ButtonBit(event.pointer.button);
        if (event.pointer.kind == 1) heldButtons_ |= bit;
        if (event.pointer.kind == 2) heldButtons_ &= ~bit;
    } else if (event.kind == CWindowEvent::Kind::Key && !event.key.autoRepeat && event.key.key != host::kHostKeyUnknown) {
        if (event.key.down)
            heldKeys_.insert(event.key.key);
        else
            heldKeys_.erase(event.key.key);
    }
}

void CAppMac::ClearHeldInput() {
    heldButtons_ = 0;
    heldKeys_.clear();
}

// ---- tracking ----

zResult CAppMac::IdlePass() { return IdlePassAfterInput(0); }

zResult CAppMac::IdlePassAfterInput(int32_t timeoutMs) {
    // The flag makes events that arrive during the pump join deferred_ instead of reaching the
    // widgets. A nested call finds it set, skips the pump and only runs the heartbeat.
    if (!trackingInput_) {
        trackingInput_ = 1;
        if (timeoutMs > 0)
            host::GetEventLoop().WaitPending(timeoutMs);
        else
            host::GetEventLoop().ProcessPending();
        trackingInput_ = 0;
        // Inside an event handler the queue must wait: LeaveEventHandler empties it once the
        // outermost handler is done.
        if (handlerDepth_ == 0) DispatchDeferred();
    }
    const zResult result = Heartbeat(0);
    return result == kHandledResult ? kSuccess : result;
}

void CAppMac::DeferWindowEvent(CMacWindow* window, const CWindowEvent& event) {
    deferred_.push_back(DeferredEvent{window, event});
}

void CAppMac::LeaveEventHandler() {
    if (handlerDepth_ > 0) --handlerDepth_;
    if (handlerDepth_ == 0) DispatchDeferred();
}

// Hands out waiting events in arrival order. They go to DispatchWindowEvent and not
// HandleWindowEvent, because the pen sample was already taken when the event arrived.
void CAppMac::DispatchDeferred() {
    while (!deferred_.empty() && handlerDepth_ == 0) {
        // Copied and removed before dispatch, since the handler may add to the queue or flush it.
        DeferredEvent next = deferred_.front();
        deferred_.pop_front();
        // The window may have gone while its event waited.
        if (!IsWindowListed(next.window)) continue;
        // The raised depth keeps an idle pass inside the handler from dispatching the next event
        // in the middle of this one. Such events stay queued for this loop.
        ++handlerDepth_;
        next.window->DispatchWindowEvent(next.event);
        --handlerDepth_;
    }
}

// Drops pointer events that still wait; wheel and key events keep their places.
zResult CAppMac::FlushMouseEvents() {
    std::erase_if(deferred_, [](const DeferredEvent& d) { return IsMouseEvent(d.event); });
    return kSuccess;
}

// ---- cursors ----

void CAppMac::SetSystemCursorVisible(int32_t show) {
    // The host is called only when the state changes, and the flag is updated with it so that the
    // two stay in step.
    if (show && !IsSystemCursorShown()) {
        host::GetInput().SetCursorVisible(true);
        SetSystemCursorFlag(1);
    } else if (!show && IsSystemCursorShown()) {
        host::GetInput().SetCursorVisible(false);
        SetSystemCursorFlag(0);
    }
}

void CAppMac::ShowSystemCursor() {
    HideWidgetCursor();
    SetSystemCursorVisible(1);
}

void CAppMac::HideWidgetCursor() {
    if (CBackdrop* backdrop = CurrentBackdrop()) backdrop->HideCursor();
}

void CAppMac::ShowWidgetCursor() {
    CBackdrop* backdrop = CurrentBackdrop();
    // Returns before the system cursor is hidden, as there would be no widget cursor to take its
    // place.
    if (!backdrop) return;
    HideSystemCursor();
    backdrop->ShowCursor();
}

int32_t CAppMac::IsWidgetCursorShown() const {
    CBackdrop* backdrop = CurrentBackdrop();
    return backdrop && backdrop->IsCursorVisible() && !IsSystemCursorShown() ? 1 : 0;
}

void CAppMac::HideAllCursors() {
    HideSystemCursor();
    HideWidgetCursor();
}

// ---- process and presentation ----

int32_t CAppMac::IsFrontProcess() { return host::GetEventLoop().IsActive() ? 1 : 0; }

// Answers 1 on both paths, which TogglePresentationMode stores as mode 0. With no current window
// the menu bar counts as visible, so nothing is done. The -1 size and position ask SetPlacement to
// keep what the window has.
int32_t CAppMac::LeavePresentationMode() {
    if (IsMenuBarVisible()) return 1;
    ShowMenuBar();
    if (CWindowBase* window = GetCurrentWindowGlobal())
        // a window that cannot be placed keeps its frame
        (void)window->SetPlacement(0, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f));
    return 1;
}

void CAppMac::TogglePresentationMode() {
    if (presentationMode_ == 0)
        presentationMode_ = EnterPresentationMode();
    else
        presentationMode_ = LeavePresentationMode() == 0 ? 1 : 0;
}

int32_t CAppMac::IsMenuBarVisible() {
    CWindowBase* window = GetCurrentWindowGlobal();
    return window && window->IsSystemUIHidden() ? 0 : 1;
}

void CAppMac::ShowMenuBar() {
    if (CWindowBase* window = GetCurrentWindowGlobal()) window->SetFullScreen(0);
}

int32_t CAppMac::GetInterfaceLanguage() { return LanguageIndexOfLocale(PreferredLocale()); }
