#pragma once
// The one shape of a press-and-drag loop that runs inside an event handler, for every
// layer that has one (widgets through the widget shell, strokes through the tool
// host): while the button is held, one idle pass of the application, so that timers,
// animations and redraws go on, then one pass of the drag. What the loop tracks is
// asked for before the first pass and again after every idle pass, because the idle
// pass may have deleted it; once it is gone the drag is not called again.

#include "framework/core/base/zResult.h"

// Runs until `held()` answers false, `stillThere()` answers false, or `pass()` fails;
// that failure is returned, otherwise 0.
template <class Held, class IdlePass, class StillThere, class Pass>
zResult RunWhileHeld(Held&& held, IdlePass&& idlePass, StillThere&& stillThere, Pass&& pass) {
    while (stillThere() && held()) {
        idlePass();
        if (!stillThere()) break;
        const zResult result = pass();
        if (result != kSuccess) return result;
    }
    return kSuccess;
}
