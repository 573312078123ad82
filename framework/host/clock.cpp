#include "framework/host/clock.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/posix/PosixClock.h"

namespace host {

namespace {
// The system clock is made on first use, which is therefore its origin.
BackendSlot<Clock, PosixClock> gClock;
}  // namespace

Clock& GetClock() { return gClock.Get(); }
Clock* SetClock(Clock* clock) { return gClock.Set(clock); }

uint64_t Microseconds() { return GetClock().Microseconds(); }
uint64_t Ticks() { return GetClock().Microseconds() * 60u / 1000000u; }
int64_t CalendarSeconds() { return GetClock().CalendarSeconds(); }

}  // namespace host
