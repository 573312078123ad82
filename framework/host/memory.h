#pragma once
// How much memory this process may still take, for callers that weigh a large block
// before they ask for it rather than asking to see whether it comes: on Linux a large
// allocation succeeds whatever is free, and the pages fail only when touched.

#include <cstdint>

namespace host {

class MemoryGauge {
public:
    virtual ~MemoryGauge() = default;
    // The bytes the process can still use: what the machine has available, lowered by
    // the process's address-space limit (less what it already maps) when one is set.
    virtual int64_t AvailableBytes() = 0;
};

// The gauge in use: the one last installed, else the machine's; never null.
MemoryGauge& GetMemoryGauge();
// Installs a gauge (a test's fake) and returns the one it replaces; null restores the
// machine's.
MemoryGauge* SetMemoryGauge(MemoryGauge* gauge);

// GetMemoryGauge().AvailableBytes().
int64_t AvailableMemory();

// Address space the process keeps aside while it has room, so that an alert telling that
// memory ran out still has room for itself and its window: every alert lets go of it
// while it shows. It holds no pages.
// Keeps the reserve from now on: takes it now, and again after each alert, whenever the
// system gives it. True when it is held.
bool KeepMemoryReserve();
// Lets go of the reserve; nothing when it is not held.
void ReleaseMemoryReserve();
// Takes the reserve again when it is kept and not held, if the system gives it.
void RetakeMemoryReserve();
// Whether the reserve is held now.
bool MemoryReserveHeld();

}  // namespace host
