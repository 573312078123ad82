#pragma once
// Time sources: a monotonic microsecond counter, the 60 Hz tick derived from it, and
// calendar time. All 64-bit, so elapsed times never wrap.

#include <cstdint>

namespace host {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since a fixed moment (process start for the real clock); never decreases.
    virtual uint64_t Microseconds() = 0;
    // Seconds since 1970-01-01 UTC, as the C library's time() counts them.
    virtual int64_t CalendarSeconds() = 0;
};

// The clock in use (the monotonic system clock unless a test installed another).
Clock& GetClock();
// Installs a clock; null restores the system clock.
void SetClock(Clock* clock);

// Shorthands on the clock in use.
uint64_t Microseconds();
// Sixtieths of a second since the clock's fixed moment.
uint64_t Ticks();
int64_t CalendarSeconds();

}  // namespace host
