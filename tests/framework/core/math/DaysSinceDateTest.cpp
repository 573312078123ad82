#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "framework/core/text/zCString.h"
#include "framework/core/math/zMath.h"
#include "framework/host/fake/FakeClock.h"

namespace {

// Runs each test in a time zone with daylight saving and puts the old one back.
class DaysSinceDate : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) oldTz_ = tz;
        setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);  // US Eastern rules, without tzdata
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Sets the clock to a local wall-clock time.
    void SetNow(int year, int month, int day, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        t.tm_isdst = -1;
        clock_.SetCalendarSeconds(static_cast<int64_t>(std::mktime(&t)));
    }

    static int32_t Days(const char16_t* text) { return ::DaysSinceDate(zCString(text)); }

    host::FakeClock clock_;

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

TEST_F(DaysSinceDate, RejectsMalformedDates) {
    SetNow(2024, 6, 15, 12, 0, 0);
    struct Row {
        const char* name;
        const char16_t* text;
    } rows[] = {
        {"ten characters", u"Jun 5 2020"},
        {"lower-case month", u"jun 05 2020"},
        {"unknown month", u"Jux 05 2020"},
        {"empty", u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Days(r.text), 0);
    }
    EXPECT_EQ(::DaysSinceDate(zCString()), 0);
}

TEST_F(DaysSinceDate, CountsWholeDaysFromNoon) {
    SetNow(2024, 6, 15, 18, 0, 0);
    EXPECT_EQ(Days(u"Jun 14 2024"), 1);
    EXPECT_EQ(Days(u"Jun  1 2024"), 14);  // a space before a one-digit day
    EXPECT_EQ(Days(u"Jan 01 2024"), 166);
    EXPECT_EQ(Days(u"Jun 15 2023"), 366);
    EXPECT_EQ(Days(u"Jun 17 2024"), -2);  // -1.75
    EXPECT_EQ(Days(u"Jun 16 2024 and more"), -1);
}

// Today gives 0 and yesterday 1 at every hour of the day, also on the days the clocks
// change, when the day has 23 or 25 hours.
TEST_F(DaysSinceDate, TodayIsZeroAllDayEvenWhenTheClocksChange) {
    struct Day {
        const char* name;
        int year, month, day;
        const char16_t* today;
        const char16_t* yesterday;
    } days[] = {
        {"ordinary day", 2024, 6, 15, u"Jun 15 2024", u"Jun 14 2024"},
        {"clocks go forward", 2024, 3, 10, u"Mar 10 2024", u"Mar 09 2024"},
        {"clocks go back", 2024, 11, 3, u"Nov 03 2024", u"Nov 02 2024"},
    };
    const int times[][3] = {{0, 0, 1}, {0, 30, 0}, {3, 30, 0}, {11, 59, 59}, {12, 0, 0}, {23, 30, 0}, {23, 59, 59}};
    for (const Day& d : days) {
        for (const auto& t : times) {
            SCOPED_TRACE(::testing::Message() << d.name << " at " << t[0] << ":" << t[1] << ":" << t[2]);
            SetNow(d.year, d.month, d.day, t[0], t[1], t[2]);
            EXPECT_EQ(Days(d.today), 0);
            EXPECT_EQ(Days(d.yesterday), 1);
        }
    }
}

}  // namespace
