#pragma once
// The status lines of the online update: a text and its ARGB colour, sent to the root
// widget with kMsgUpdateStatusLine (a line) or kMsgUpdateFailureClosingLine (a report's closing line). The
// sender is a carrier object holding the text, valid during the call: a real command
// target, so that every pane the root passes the message on to may look at its sender.

#include <cstdint>

#include "app/core/CoreMessages.h"
#include "framework/core/app/zCCmdTarget.h"

constexpr uint32_t kUpdateBlack = 0xFF000000;
constexpr uint32_t kUpdateRed = 0xFFFF0000;
constexpr uint32_t kUpdateLightRed = 0xFFFF4040;
constexpr uint32_t kUpdateGreen = 0xFF008000;

// kMsgUpdateDone's parameter when the server's answer failed its signature check (no
// transfer state has this value).
constexpr int32_t kUpdateDoneUntrusted = -2;

// The sender of a status line.
class CUpdateStatusCarrier : public zCCmdTarget {
public:
    explicit CUpdateStatusCarrier(const zCString& line) : text(line) {}
    const zCString& text;
};

// Sends the line to the root widget; the answer.
int32_t SendUpdateLine(MsgId<uint32_t> message, const zCString& text, uint32_t colour);
// The text a received status line carries; null when the sender carries none.
inline const zCString* UpdateStatusText(zCCmdTarget* sender) {
    const auto* carrier = dynamic_cast<const CUpdateStatusCarrier*>(sender);
    return carrier ? &carrier->text : nullptr;
}
