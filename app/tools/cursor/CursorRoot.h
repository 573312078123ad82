#pragma once
// What the cursor manager needs of the main window's root widget and of the
// application's cursors. The main backdrop installs it; with none installed there is no
// window and the manager changes no cursor.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"

class zCCmdTarget;

class CCursorRoot {
public:
    virtual ~CCursorRoot() = default;
    // Asks every receiver under the root which cursor the widget under the pointer
    // should show (query 0xFF00103F, sender that widget); *id keeps -1 when nobody
    // answers.
    virtual void QueryCursor(zCCmdTarget* widget, int32_t* id) = 0;
    // Non-zero when the root's capture stack is not empty and its top is not the widget.
    virtual int32_t IsCapturedByOther(zCCmdTarget* widget) = 0;
    // The root's stock cursors, and its cursor widget (dropped).
    virtual void SelectCursorById(int32_t id) = 0;
    virtual void ShowCursor() = 0;
    virtual void HideCursor() = 0;
    virtual void DropCursorWidget() = 0;
    // The application's widget cursor and system cursor.
    virtual int32_t IsWidgetCursorShown() = 0;
    virtual void HideWidgetCursor() = 0;
    virtual int32_t IsSystemCursorShown() = 0;
    virtual void ShowSystemCursor() = 0;
    virtual void HideSystemCursor() = 0;
};

// The root in use, or null.
extern zCServiceSlot<CCursorRoot> gCursorRoot;
inline CCursorRoot* GetCursorRoot() { return gCursorRoot.Get(); }
