#pragma once
// How the dials reach the main backdrop's shared panes: the text prompt a dial's value
// is typed in, and the popup manager that lists a selector's options. Each is one call
// here, so that the dials know nothing of those panes' classes.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class zCCmdTarget;

// What the text prompt is opened with, in its set-up record's order.
struct DialPromptRequest {
    int32_t messageId = -1;
    // The prompt's top-left, in window coordinates.
    zCPoint position;
    zCString text;
    uint32_t editMode = 1;
    zCString message;
};

// Opens the main backdrop's text prompt for the owner, which hears the typed text as
// kMsgTextPromptDone. 6 when there is no prompt to open.
zResult ShowDialPrompt(zCCmdTarget* owner, const DialPromptRequest& request);

// Opens the menu described by the text list at the window point (right and down), the
// checked ids ticked; the owner hears the answer as kMsgPopupItemChosen. 6 when there is
// no popup manager.
zResult ShowDialMenu(zCCmdTarget* owner, uint32_t descriptionId, const zCPoint& position,
                     const zCArray<uint32_t>& checked);

// The description id of the popup menu that sent an answer; -1 for anything else.
int32_t DialMenuDescription(zCCmdTarget* sender);
