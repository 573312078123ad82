/*
 * Sends a status line through a carrier that only refers to the text, so a receiver keeping it
 * must copy it.
 */
#include "app/core/update/UpdateStatus.h"

int32_t SendUpdateLine(MsgId<uint32_t> message, const zCString& text, uint32_t colour) {
    CUpdateStatusCarrier carrier(text);
    return Send(MsgTo::kRoot, message, &carrier, colour);
}
