#include "framework/host/memory.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/procfs/ProcMemoryGauge.h"

namespace host {

namespace {
BackendSlot<MemoryGauge, ProcMemoryGauge> gGauge;
}  // namespace

MemoryGauge& GetMemoryGauge() { return gGauge.Get(); }
MemoryGauge* SetMemoryGauge(MemoryGauge* gauge) { return gGauge.Set(gauge); }

int64_t AvailableMemory() { return GetMemoryGauge().AvailableBytes(); }

}  // namespace host
