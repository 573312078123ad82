/*
 * Gives access to the memory gauge in use and looks after one reserved block of address space,
 * which can be dropped and mapped again.
 */
#include "framework/host/memory.h"

#include <sys/mman.h>

#include "framework/host/BackendSlot.h"
#include "framework/host/procfs/ProcMemoryGauge.h"

namespace host {

namespace {
BackendSlot<MemoryGauge, ProcMemoryGauge> gGauge;

// Room for an alert's box, its window's pixels and the window system's shared segment.
constexpr size_t kReserveBytes = size_t{16} << 20;
void* gReserve = nullptr;
// Records that the reserve is wanted, while gReserve records that it is held; after a failed
// mapping this stays true, so a later retake tries again.
bool gKept = false;
}  // namespace

MemoryGauge& GetMemoryGauge() { return gGauge.Get(); }
MemoryGauge* SetMemoryGauge(MemoryGauge* gauge) { return gGauge.Set(gauge); }

int64_t AvailableMemory() { return GetMemoryGauge().AvailableBytes(); }

bool KeepMemoryReserve() {
    gKept = true;
    RetakeMemoryReserve();
    return gReserve != nullptr;
}

void RetakeMemoryReserve() {
    if (!gKept || gReserve) return;
    // PROT_NONE makes the block unusable as storage: touching it faults.
    void* block = mmap(nullptr, kReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block != MAP_FAILED) gReserve = block;
}

bool MemoryReserveHeld() { return gReserve != nullptr; }

void ReleaseMemoryReserve() {
    if (!gReserve) return;
    munmap(gReserve, kReserveBytes);
    gReserve = nullptr;
}

}  // namespace host
