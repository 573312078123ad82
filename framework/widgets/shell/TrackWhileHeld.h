#pragma once
// The drag loop of a widget's press handler: while the left button is held, one idle
// pass through the shell, then `onMove(mouse)` (screen coordinates) when the mouse has
// moved since the last look, the first look being at the call. The loop ends when
// the button is released, when the widget is deleted or taken out of its tree (the
// idle pass may do either; onMove is then not called again), or with onMove's first
// failure, which is returned. Without a shell nothing runs.
//
// A handler that goes on using the widget, or anything else the idle pass may delete,
// after the loop holds its own CWidgetBinding and asks it first.

#include "framework/core/app/RunWhileHeld.h"
#include "framework/core/math/zCPoint.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/CWidgetBinding.h"

template <class OnMove>
[[nodiscard]] zResult TrackWhileHeld(CWidget* widget, OnMove&& onMove) {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell || !widget) return kSuccess;
    const CWidgetBinding watch(widget);
    zCPoint last = shell->GetMouseGlobal();
    // The shell is asked again on every pass: the idle pass may replace it.
    return RunWhileHeld(
        [] {
            CWidgetShell* current = GetWidgetShell();
            return current && current->IsLeftButtonHeld() != 0;
        },
        [] {
            if (CWidgetShell* current = GetWidgetShell()) current->IdlePass();
        },
        [&watch] { return watch.InTree(); },
        [&]() -> zResult {
            CWidgetShell* current = GetWidgetShell();
            if (!current) return kSuccess;
            const zCPoint mouse = current->GetMouseGlobal();
            if (mouse == last) return kSuccess;
            last = mouse;
            return onMove(mouse);
        });
}
