/*
 * Checks the host clock functions, first on the system clock and then on fakes, which take over
 * when built and hand back when destroyed.
 */
#include "framework/host/clock.h"

#include <gtest/gtest.h>

#include "framework/host/fake/FakeClock.h"

namespace {

TEST(Clock, SystemClockNeverGoesBack) {
    uint64_t a = host::Microseconds();
    uint64_t b = host::Microseconds();
    EXPECT_LE(a, b);
    EXPECT_GT(host::CalendarSeconds(), 1600000000);
}

TEST(Clock, TicksAreSixtiethsOfTheFakeTime) {
    struct Case {
        uint64_t micros;
        uint64_t ticks;
    };
    // Ticks are micros * 60 / 1,000,000 rounded down: 16666 gives 0.99996, so 0, and 16667 gives
    // 1.00002, so 1.
    const Case cases[] = {{0, 0}, {16666, 0}, {16667, 1}, {1000000, 60},
                          // past the 32-bit microsecond wrap (71.6 minutes)
                          {4294967296ull + 1000000ull, 257758}};
    host::FakeClock clock;
    for (const auto& c : cases) {
        clock.SetMicroseconds(c.micros);
        EXPECT_EQ(host::Ticks(), c.ticks) << c.micros;
        EXPECT_EQ(host::Microseconds(), c.micros);
    }
}

TEST(Clock, FakesPutBackTheClockTheyReplaced) {
    host::Clock* system = &host::GetClock();
    {
        host::FakeClock outer(5);
        EXPECT_EQ(&host::GetClock(), &outer);
        {
            // Nested scopes destroy the fakes in reverse order, so each puts back the one it
            // found.
            host::FakeClock inner(7);
            EXPECT_EQ(host::Microseconds(), 7u);
        }
        EXPECT_EQ(&host::GetClock(), &outer);
        EXPECT_EQ(host::Microseconds(), 5u);
    }
    EXPECT_EQ(&host::GetClock(), system);
}

}  // namespace
