#pragma once
#include <cstdint>

#include "framework/host/clock.h"

namespace host {

// A clock that moves only when told. Installs itself for its lifetime and then puts
// back the clock it replaced.
class FakeClock final : public Clock {
public:
    explicit FakeClock(uint64_t micros = 0, int64_t calendar = 0)
        : micros_(micros), calendar_(calendar), previous_(SetClock(this)) {}
    ~FakeClock() override { SetClock(previous_); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    uint64_t Microseconds() override { return micros_; }
    int64_t CalendarSeconds() override { return calendar_; }

    void SetMicroseconds(uint64_t micros) { micros_ = micros; }
    void AdvanceMicroseconds(uint64_t delta) { micros_ += delta; }
    void AdvanceMilliseconds(uint64_t delta) { micros_ += delta * 1000u; }
    void SetCalendarSeconds(int64_t seconds) { calendar_ = seconds; }

private:
    uint64_t micros_;
    int64_t calendar_;
    Clock* previous_;
};

}  // namespace host
