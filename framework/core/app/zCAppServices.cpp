/*
 * Holds the slot for the application object and the scoped guards that change cursor or heartbeat
 * state and put it back. Each constructor records the state before changing it, and each
 * destructor looks at the slot again, since the application may have gone in between.
 */
#include "framework/core/app/zCAppServices.h"

constinit zCServiceSlot<zCAppServices> gApplication;

CCursorStateGuard::CCursorStateGuard() {
    if (!gApplication) return;
    systemWasShown_ = gApplication->IsSystemCursorShown();
    widgetWasShown_ = gApplication->IsWidgetCursorShown();
    gApplication->HideAllCursors();
}

CCursorStateGuard::~CCursorStateGuard() {
    if (!gApplication) return;
    // The arrow takes precedence; the widget cursor is asked for only when the arrow was hidden.
    if (systemWasShown_)
        gApplication->ShowSystemCursor();
    else if (widgetWasShown_)
        gApplication->ShowWidgetCursor();
}

CSystemCursorGuard::CSystemCursorGuard() {
    if (!gApplication) return;
    wasShown_ = gApplication->IsSystemCursorShown();
    gApplication->ShowSystemCursor();
}

CSystemCursorGuard::~CSystemCursorGuard() {
    if (gApplication && !wasShown_) gApplication->HideSystemCursor();
}

CHeartbeatPause::CHeartbeatPause() {
    if (!gApplication) return;
    wasEnabled_ = gApplication->IsHeartbeatEnabled();
    gApplication->StopHeartbeat();
}

CHeartbeatPause::~CHeartbeatPause() {
    // Pauses nest: an inner one finds the heartbeat stopped and leaves it so.
    if (gApplication && wasEnabled_) gApplication->StartHeartbeat();
}

CSystemCursorHider::CSystemCursorHider() {
    if (!gApplication) return;
    wasShown_ = gApplication->IsSystemCursorShown();
    gApplication->HideSystemCursor();
}

CSystemCursorHider::~CSystemCursorHider() {
    if (gApplication && wasShown_) gApplication->ShowSystemCursor();
}
