/*
 * Measures microseconds since construction on the monotonic clock, and reads calendar seconds from
 * wall time.
 */
#include "framework/host/posix/PosixClock.h"

#include <ctime>

namespace host {

namespace {
uint64_t ReadMonotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 5999 ns give 2000005: the division drops part microseconds.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}
}  // namespace

PosixClock::PosixClock() : origin_(ReadMonotonic()) {}

uint64_t PosixClock::Microseconds() { return ReadMonotonic() - origin_; }

int64_t PosixClock::CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace host
