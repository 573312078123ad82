/*
 * Reports the smaller of two readings: the machine's available memory and the room left under the
 * process's address-space limit. Both helpers answer -1 for a figure they cannot give, so
 * AvailableBytes tests the sign before comparing, or -1 would win as the smaller.
 */
#include "framework/host/procfs/ProcMemoryGauge.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// The machine's available memory in bytes, or -1 when neither source answers.
int64_t MachineAvailable() {
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        long long kib = -1;
        while (std::fgets(line, sizeof line, meminfo)) {
            if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
        }
        std::fclose(meminfo);
        // Without a matching line kib is still -1, and sysinfo is asked instead.
        if (kib >= 0) return static_cast<int64_t>(kib) * 1024;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return -1;
    const auto unit = static_cast<int64_t>(info.mem_unit ? info.mem_unit : 1);
    return (static_cast<int64_t>(info.freeram) + static_cast<int64_t>(info.bufferram)) * unit;
}

// What the address-space limit leaves the process, or -1 when no limit is set.
int64_t AddressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // An unreadable size counts as nothing mapped, leaving the whole limit.
        if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const int64_t mapped = static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE);
    // Capped before the cast, since a larger limit could turn negative.
    const auto cap = static_cast<int64_t>(limit.rlim_cur > static_cast<rlim_t>(INT64_MAX) ? INT64_MAX
                                                                                          : limit.rlim_cur);
    // Past the limit the answer is 0, because a negative one would read as no limit.
    return cap > mapped ? cap - mapped : 0;
}

}  // namespace

int64_t ProcMemoryGauge::AvailableBytes() {
    const int64_t machine = MachineAvailable();
    const int64_t left = AddressSpaceLeft();
    if (machine < 0) return left < 0 ? INT64_MAX : left;
    return left >= 0 && left < machine ? left : machine;
}

}  // namespace host
