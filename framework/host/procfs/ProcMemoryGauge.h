#pragma once
#include "framework/host/memory.h"

namespace host {

// MemAvailable from /proc/meminfo (free and reclaimable memory from sysinfo when the
// kernel does not give it), at most RLIMIT_AS less the process's mapped size from
// /proc/self/statm when that limit is set. Read afresh at every call.
class ProcMemoryGauge final : public MemoryGauge {
public:
    int64_t AvailableBytes() override;
};

}  // namespace host
