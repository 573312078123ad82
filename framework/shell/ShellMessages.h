#pragma once
// The messages the shell sends: the window's cut, copy and paste shortcuts, sent to
// the root's key-focus widget.

#include "framework/core/app/MsgId.h"
#include "framework/text/edit/CTxEdWidget.h"

inline constexpr MsgId<void> kMsgWindowCut{kCmdWidget000A};
inline constexpr MsgId<void> kMsgWindowCopy{kCmdWidget000B};
inline constexpr MsgId<void> kMsgWindowPaste{kCmdWidget000C};

inline constexpr MsgInfo kShellMessages[] = {
    MsgRow(kMsgWindowCut, "kCmdWidget000A", MsgUse::kSet, MsgDirection::kToHandler, "the key-focus widget"),
    MsgRow(kMsgWindowCopy, "kCmdWidget000B", MsgUse::kSet, MsgDirection::kToHandler, "the key-focus widget"),
    MsgRow(kMsgWindowPaste, "kCmdWidget000C", MsgUse::kSet, MsgDirection::kToHandler, "the key-focus widget"),
};
