#pragma once
// Time sources: a monotonic microsecond counter, the 60 Hz tick derived from it, and
// calendar time. All 64-bit, so elapsed times never wrap.

#include <cstdint>

namespace host {

class Clock {
public:
    virtual ~Clock() = default;
    // Microseconds since the clock's origin (for the system clock, the moment it was
    // first used); never decreases.
    virtual uint64_t Microseconds() = 0;
    // Seconds since 1970-01-01 UTC, as the C library's time() counts them.
    virtual int64_t CalendarSeconds() = 0;
};

// The clock in use: the one last installed, else the monotonic system clock; never null.
Clock& GetClock();
// Installs a clock and returns the one it replaces, null for the system clock; null
// restores the system clock.
Clock* SetClock(Clock* clock);

// Shorthands on the clock in use.
uint64_t Microseconds();
// Sixtieths of a second since the clock's origin.
uint64_t Ticks();
int64_t CalendarSeconds();

}  // namespace host
