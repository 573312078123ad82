#pragma once
// What the colour panes share: the message that hands a chosen colour to the pane that
// asked for it, and the helpers of their drags and texts.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

// A colour chosen for the receiver (0xAARRGGBB), sent straight to its handler by the
// numeric colour picker and the floating colour pane when they close with a colour.
constexpr MsgId<uint32_t> kMsgColourChosen{0xFF001044};

inline constexpr MsgInfo kColourPickerMessages[] = {
    ZORVIK_MSG_ROW(kMsgColourChosen, kSet, kToHandler, "colour pickers, paper pane"),
};

// The pointer in the current window's coordinates.
zCPoint ColourPaneMouseInWindow();
// Field `field` of the string; empty without a string table.
zCString ColourPaneText(uint32_t id, int32_t field);
