#pragma once
#include "framework/host/clock.h"

namespace host {

// CLOCK_MONOTONIC counted from the moment this object was made, and time() for the
// calendar.
class PosixClock final : public Clock {
public:
    PosixClock();
    uint64_t Microseconds() override;
    int64_t CalendarSeconds() override;

private:
    uint64_t origin_;
};

}  // namespace host
