// A window's input events: the pen input state's sample, the held keys and buttons,
// and the window's input operations.

#include <cmath>

#include "framework/host/input.h"
#include "framework/host/trace.h"
#include "framework/platform/CPenInputState.h"
#include "framework/shell/CMacWindow.h"
#include "framework/shell/ShellMessages.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetKeys.h"

namespace {

// Keys that reach widgets as codes of their own rather than by what they type.
int32_t MappedKey(int32_t key) {
    if (key >= host::kHostKeyF1 && key <= host::kHostKeyF1 + 10) return kKeyF1 + (key - host::kHostKeyF1);
    switch (key) {
        case host::kHostKeyEscape: return kKeyEscape;
        case host::kHostKeyEnter: return kKeyEnter;
        case host::kHostKeyDelete: return kKeyForwardDelete;
        case host::kHostKeyHome: return kKeyHome;
        case host::kHostKeyEnd: return kKeyEnd;
        case host::kHostKeyPageUp: return kKeyPageUp;
        case host::kHostKeyPageDown: return kKeyPageDown;
        case host::kHostKeyLeft: return kKeyLeftArrow;
        case host::kHostKeyRight: return kKeyRightArrow;
        case host::kHostKeyUp: return kKeyUpArrow;
        case host::kHostKeyDown: return kKeyDownArrow;
        default: return 0;
    }
}

// The pen's tilt in degrees (the window system's +-60 stand for a full lean) as the
// sample's altitude and azimuth.
void TiltToSample(float xTilt, float yTilt, CPenSample& sample) {
    const float tx = xTilt / 120.0f;
    const float ty = yTilt / 120.0f;
    const float m = std::sqrt(tx * tx + ty * ty);
    sample.altitude = m < 1.0f ? 1.0f - m : 0.0f;
    sample.azimuth = float(1.25 - std::atan2(double(ty), double(tx)) / 6.2831854820251465);
}

zCPoint LocalPoint(double x, double y) {
    return zCPoint(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
}

}  // namespace

void CMacWindow::OnPointer(const host::PointerEvent& event) {
    host::PenTraceMark("shell", 'w', event.localX, event.localY, event.localX, event.localY);
    CWindowEvent e;
    e.kind = CWindowEvent::Kind::Pointer;
    e.pointer = event;
    ReceiveEvent(e);
}

void CMacWindow::OnWheel(const host::WheelEvent& event) {
    CWindowEvent e;
    e.kind = CWindowEvent::Kind::Wheel;
    e.wheel = event;
    ReceiveEvent(e);
}

void CMacWindow::OnKey(const host::KeyEvent& event) {
    CWindowEvent e;
    e.kind = CWindowEvent::Kind::Key;
    e.key = event;
    ReceiveEvent(e);
}

// What is held can no longer be followed: its releases go elsewhere.
void CMacWindow::OnFocusOut() {
    if (CAppMac* app = GetShellApp()) app->ClearHeldInput();
}

void CMacWindow::ReceiveEvent(const CWindowEvent& event) {
    CAppMac* app = GetShellApp();
    if (!app) {
        HandleWindowEvent(event);
        return;
    }
    app->NoteHeldInput(event);
    if (app->IsTrackingInput()) {
        // The sample is the pen's latest now; only the widgets wait.
        HandleWindowEvent(event);
        return;
    }
    app->EnterEventHandler();
    HandleWindowEvent(event);
    app->LeaveEventHandler();
}

int32_t CMacWindow::HandleWindowEvent(const CWindowEvent& event) {
    if (event.kind == CWindowEvent::Kind::Pointer) {
        const host::PointerEvent& p = event.pointer;
        CPenSample sample{0.0f, 0.0f, kNoPenPressure, 1.0f, 0.0f, 0};
        if (p.tablet) {
            sample.x = float(p.localX);
            sample.y = float(p.localY);
            sample.pressure = p.pressure;
            TiltToSample(p.xTilt, p.yTilt, sample);
        } else {
            sample.x = float(p.globalX);
            sample.y = float(p.globalY);
        }
        if (CAppMac* app = GetShellApp(); app && app->GetPenInputState()) app->GetPenInputState()->SetSample(sample);
    }
    CAppMac* app = GetShellApp();
    if (app && app->IsTrackingInput()) {
        app->DeferWindowEvent(this, event);
        return kEventHandled;
    }
    return DispatchWindowEvent(event);
}

int32_t CMacWindow::DispatchWindowEvent(const CWindowEvent& event) {
    switch (event.kind) {
        case CWindowEvent::Kind::Wheel: {
            const host::WheelEvent& w = event.wheel;
            // An event handler reports its own failures; the platform wants no answer.
            (void)Wheel(zCPoint(w.deltaX, w.deltaY), LocalPoint(w.localX, w.localY));
            return kEventHandled;
        }
        case CWindowEvent::Kind::Key:
            return DispatchKey(event.key);
        case CWindowEvent::Kind::Pointer:
            break;
    }
    const host::PointerEvent& p = event.pointer;
    // A press with Control (Super here) held is the secondary button's.
    const int32_t button = p.modifiers & host::kModSuper ? 2 : p.button;
    const zCPoint point = LocalPoint(p.localX, p.localY);
    switch (p.kind) {
        case 1:
            if (button == 1)
                // An event handler reports its own failures; the platform wants no answer.
                (void)LeftDown(point);
            else if (button == 2)
                (void)RightDown(point);
            else
                (void)MiddleDown(point);
            return window_ && window_->IsMinimised() ? kEventHandled : kEventNotHandled;
        case 2:
            if (button == 1)
                (void)LeftUp(point);
            else if (button == 2)
                (void)RightUp(point);
            else
                (void)MiddleUp(point);
            return kEventHandled;
        case 5:
        case 6:
            (void)MouseMove(point);
            return kEventHandled;
        default:
            return kEventNotHandled;
    }
}

int32_t CMacWindow::DispatchKey(const host::KeyEvent& key) {
    // Releases only change what is held.
    if (!key.down) return kEventHandled;
    CAppMac* app = GetShellApp();
    const int32_t command = key.modifiers & host::kModCtrl ? 1 : 0;
    auto latch = [app](int32_t value) {
        if (app) app->SetCommandLatch(value);
    };
    const int32_t typed = key.text.empty() ? 0 : int32_t(key.text[0]);
    const int32_t mapped = MappedKey(key.key);
    if (mapped != 0 && mapped != typed) {
        latch(command);
        // An event handler reports its own failures; the platform wants no answer.
        (void)KeyDown(mapped);
        latch(0);
        return kEventHandled;
    }
    // Cut, copy and paste go to the text field with the key focus as the Edit menu's
    // would. Any other widget takes the focus with a click (the canvas with each
    // stroke) and knows no such messages: for it they stay keys, the backdrop's own.
    if (command && (key.key == 'X' || key.key == 'C' || key.key == 'V')) {
        auto* backdrop = dynamic_cast<CBackdrop*>(rootWidget_);
        if (backdrop && dynamic_cast<CTxEdWidget*>(backdrop->focusedWidget)) {
            const MsgId<void> message = key.key == 'X' ? kMsgWindowCut : key.key == 'C' ? kMsgWindowCopy : kMsgWindowPaste;
            Send(*backdrop->focusedWidget, message, nullptr);
            return kEventHandled;
        }
    }
    std::u16string text = key.text;
    // Ctrl with a letter may type nothing; it stands for the control character.
    if (text.empty() && command && key.key >= 'A' && key.key <= 'Z') text.push_back(char16_t(key.key - 'A' + 1));
    if (text.empty()) return kEventNotHandled;
    latch(command);
    for (char16_t unit : text) {
        // An event handler reports its own failures; the platform wants no answer.
        (void)KeyDown(int32_t(unit));
        // A key may close the window; the rest of the text has nowhere to go.
        if (!IsWindowListed(this)) break;
    }
    latch(0);
    return kEventHandled;
}
