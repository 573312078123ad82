#pragma once
// The status lines of the online update: a text and its ARGB colour, sent to the root
// widget with kMsgUpdate0004 (a line) or kMsgUpdate0006 (a report's closing line). The
// sender argument carries the text's address; it is valid during the call.

#include <cstdint>

#include "app/core/CoreMessages.h"

constexpr uint32_t kUpdateBlack = 0xFF000000;
constexpr uint32_t kUpdateRed = 0xFFFF0000;
constexpr uint32_t kUpdateLightRed = 0xFFFF4040;
constexpr uint32_t kUpdateGreen = 0xFF008000;

// Sends the line to the root widget; the answer.
int32_t SendUpdateLine(MsgId<uint32_t> message, const zCString& text, uint32_t colour);
// The text a received status line carries.
inline const zCString* UpdateStatusText(zCCmdTarget* sender) { return reinterpret_cast<const zCString*>(sender); }
