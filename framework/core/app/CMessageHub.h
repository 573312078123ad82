#pragma once
// The list of command targets the application offers every routed command to, in the
// order they were added. It holds the targets but does not own them.
//
// Targets may add or remove themselves or others while a command is being offered
// (progress and busy panes do): a target added during an offer is not offered that
// command, and a target removed during it is never called afterwards.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"

class CMessageHub : public zCCmdTarget {
public:
    CMessageHub() = default;
    ~CMessageHub() override = default;

    // Appends the target (no check for duplicates or null): 0, or kOutOfMemory.
    zResult AddTarget(zCCmdTarget* target);
    // Removes the first occurrence of the target; absent is not an error.
    void RemoveTarget(zCCmdTarget* target);
    // Offers the command to the targets in order; the first non-zero answer, or 0.
    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2) override;

    zCArray<zCCmdTarget*> targets;

private:
    // One running offer: the next index to offer and the end fixed at its start.
    // Offers nest when a target routes a command while handling one.
    struct Offer {
        int32_t next;
        int32_t end;
        Offer* outer;
    };
    Offer* offers_ = nullptr;
};
