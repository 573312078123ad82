#include "framework/host/clock.h"

#include "framework/host/posix/PosixClock.h"

namespace host {

namespace {
Clock* gClock = nullptr;

// Made on first use, which is therefore the system clock's origin.
Clock& SystemClock() {
    static PosixClock clock;
    return clock;
}
}  // namespace

Clock& GetClock() { return gClock ? *gClock : SystemClock(); }

Clock* SetClock(Clock* clock) {
    Clock* previous = gClock;
    gClock = clock;
    return previous;
}

uint64_t Microseconds() { return GetClock().Microseconds(); }
uint64_t Ticks() { return GetClock().Microseconds() * 60u / 1000000u; }
int64_t CalendarSeconds() { return GetClock().CalendarSeconds(); }

}  // namespace host
