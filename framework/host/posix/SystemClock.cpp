/*
 * Supplies the process-wide clock, by default one counting microseconds from its first use. The
 * free functions go through GetClock, so a clock given to SetClock serves them all until null is
 * set.
 */
#include <ctime>

#include "framework/host/clock.h"

namespace host {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() : origin_(ReadMonotonic()) {}
    uint64_t Microseconds() override { return ReadMonotonic() - origin_; }
    int64_t CalendarSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }

private:
    static uint64_t ReadMonotonic() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    }
    uint64_t origin_;
};

Clock* gClock = nullptr;

Clock& SystemClockInstance() {
    static SystemClock clock;
    return clock;
}

}  // namespace

Clock& GetClock() { return gClock ? *gClock : SystemClockInstance(); }
void SetClock(Clock* clock) { gClock = clock; }

uint64_t Microseconds() { return GetClock().Microseconds(); }
// Multiplying before dividing keeps the fraction: 50000 microseconds give 3000000 / 1000000 = 3
// ticks, at 60 a second.
uint64_t Ticks() { return GetClock().Microseconds() * 60u / 1000000u; }
int64_t CalendarSeconds() { return GetClock().CalendarSeconds(); }

}  // namespace host
