/*
 * Checks when zCProgress tells the application about a running operation. The constructor sends a
 * start and the destructor an end; in between, SetProgress, SetStep and Advance store a fraction
 * and look at the clock. Nothing more is sent until 200 ms have passed, then a begin goes out with
 * the first value, and further values follow when more than 50 ms lie between them. A non-zero
 * answer to the start or the begin cancels. The tests move a fake clock by hand and read the
 * commands the fake application recorded.
 */
#include "framework/core/app/zCProgress.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "framework/host/fake/FakeClock.h"
#include "tests/support/FakeAppServices.h"

namespace {

class ProgressTest : public ::testing::Test {
protected:
    void Wait(uint64_t ms) { clock_.AdvanceMilliseconds(ms); }

    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const auto& c : app_.commands) ids.push_back(c.id);
        return ids;
    }
    // p2 of every value report sent so far.
    std::vector<intptr_t> Values() const {
        std::vector<intptr_t> v;
        for (const auto& c : app_.commands)
            if (c.id == kProgressValue) v.push_back(c.p2);
        return v;
    }

    host::FakeClock clock_{5'000'000};
    FakeAppServices app_;
    const zCString title_{u"Saving"};
};

TEST_F(ProgressTest, ShortOperationSendsOnlyStartAndEnd) {
    {
        zCProgress p(10, title_, 0);
        ASSERT_EQ(app_.commands.size(), 1u);
        EXPECT_EQ(app_.commands[0].p1, reinterpret_cast<intptr_t>(&p));
        EXPECT_EQ(app_.commands[0].p2, 0);
        EXPECT_EQ(p.title.Equals("Saving"), 1);
        EXPECT_NE(p.title.Data(), title_.Data());  // a copy
        // Ten steps of 19 ms come to 190 ms, just short of the 200 ms at which a begin would be
        // due.
        for (int i = 1; i <= 10; ++i) {
            Wait(19);
            EXPECT_EQ(p.Advance(1), kSuccess);
        }
        EXPECT_EQ(p.fraction, 1.0f);
    }
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kProgressStart, kProgressEnd}));
    EXPECT_EQ(app_.commands[1].p2, 0);
}

TEST_F(ProgressTest, BeginsAfterTheDelayThenThrottles) {
    zCProgress p(100, title_, 1);
    std::vector<uint64_t> sentAt;
    // At 250 ms exactly 50 ms have passed since the value sent at 200, which is not enough; the
    // one at 260 is the next to go out.
    for (uint64_t t = 10; t <= 400; t += 10) {
        Wait(10);
        const size_t before = app_.commands.size();
        ASSERT_EQ(p.SetProgress(static_cast<float>(t) / 1000), kSuccess);
        if (app_.commands.size() != before) sentAt.push_back(t);
    }
    // Begin and the first value go out together at 200 ms; then only when more than
    // 50 ms have passed since the last value.
    EXPECT_EQ(sentAt, (std::vector<uint64_t>{200, 260, 320, 380}));
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kProgressStart, kProgressBegin, kProgressValue, kProgressValue,
                                            kProgressValue, kProgressValue}));
    EXPECT_EQ(p.fraction, 0.4f);  // stored though not sent
}

// The scale is 16777215, with 0.5 added in single precision before the decimals are cut off. So
// 0.5 becomes 8388607.5 and then 8388608, while 1.0 becomes 16777215.5, which a float cannot hold
// and rounds to 16777216.
TEST_F(ProgressTest, FractionsAreScaledTo24Bits) {
    struct Row {
        float fraction;
        intptr_t p2;
    } rows[] = {{0.5f, 8388608}, {0.25f, 4194304}, {0.1f, 1677722}, {0.0f, 0}, {1.0f, 16777216}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fraction);
        app_.commands.clear();
        zCProgress p(1, title_, 0);
        Wait(200);
        EXPECT_EQ(p.SetProgress(r.fraction), kSuccess);
        EXPECT_EQ(Values(), std::vector<intptr_t>{r.p2});
    }
}

TEST_F(ProgressTest, FinishedProgressReportsNothingMore) {
    zCProgress p(1, title_, 0);
    Wait(200);
    EXPECT_EQ(p.SetProgress(0.5f), kSuccess);
    Wait(20);
    EXPECT_EQ(p.SetProgress(1.0f), kSuccess);  // within 50 ms: stored, never sent
    Wait(100);
    // Once 1.0 is stored, this lower fraction is neither stored nor sent.
    EXPECT_EQ(p.SetProgress(0.3f), kSuccess);
    EXPECT_EQ(p.fraction, 1.0f);
    EXPECT_EQ(Values(), std::vector<intptr_t>{8388608});
}

TEST_F(ProgressTest, AnswerToStartCancels) {
    // Set before construction, because the constructor sends the start. It goes back to 0
    // afterwards, so the results below come from the remembered cancel.
    app_.commandAnswer = 1;
    zCProgress p(1, title_, 0);
    app_.commandAnswer = 0;
    Wait(300);
    EXPECT_EQ(p.SetProgress(0.5f), kUserCancelled);
    EXPECT_EQ(p.Advance(1), kUserCancelled);
    EXPECT_EQ(Ids(), std::vector<uint32_t>{kProgressStart});
}

TEST_F(ProgressTest, AnswerToBeginCancelsAndIsReturned) {
    zCProgress p(1, title_, 0);
    app_.onCommand = [](const FakeAppServices::Command& c) { return c.id == kProgressBegin ? 9 : 0; };
    Wait(200);
    EXPECT_EQ(p.SetProgress(0.5f), 9);
    EXPECT_EQ(p.SetProgress(0.6f), kUserCancelled);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kProgressStart, kProgressBegin}));
}

TEST_F(ProgressTest, AnswerToAValueIsReturnedWithoutCancelling) {
    zCProgress p(1, title_, 0);
    app_.onCommand = [](const FakeAppServices::Command& c) { return c.id == kProgressValue ? 7 : 0; };
    Wait(200);
    EXPECT_EQ(p.SetProgress(0.5f), 7);
    // The clock was not restarted, so the next report is sent at once.
    app_.onCommand = nullptr;
    Wait(1);
    EXPECT_EQ(p.SetProgress(0.6f), kSuccess);
    Wait(1);
    EXPECT_EQ(p.SetProgress(0.7f), kSuccess);
    // 0.5 went out at 200 ms and 0.6 at 201 ms; 0.7 came 1 ms after a value that did restart the
    // clock and was held back.
    EXPECT_EQ(Values().size(), 2u);
}

// The end's listeners redraw; memory running out there ends nothing but the report.
TEST_F(ProgressTest, AnEndShortOfMemoryLetsNothingOut) {
    app_.onCommand = [](const FakeAppServices::Command& c) -> int32_t {
        // Thrown while the destructor is sending the end. A destructor that let it out would
        // terminate the program.
        if (c.id == kProgressEnd) throw std::bad_alloc();
        return 0;
    };
    { zCProgress p(1, title_, 0); }
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kProgressStart, kProgressEnd}));
}

TEST_F(ProgressTest, StepsReportTheirFraction) {
    zCProgress p(12, title_, 0);
    Wait(200);
    // A total of -1 keeps the current one, so 3 of 12 gives 0.25. Later 3 of 4 gives 0.75, and
    // stepping back by one gives 2 of 4.
    EXPECT_EQ(p.SetStep(3, -1), kSuccess);
    EXPECT_EQ(p.total, 12);
    Wait(51);
    EXPECT_EQ(p.SetStep(3, 4), kSuccess);
    Wait(51);
    EXPECT_EQ(p.Advance(-1), kSuccess);
    // 0.75 scales to 12582911.25, stored as 12582911; adding 0.5 in single precision rounds up.
    EXPECT_EQ(Values(), (std::vector<intptr_t>{4194304, 12582912, 8388608}));
}

// A zero total must not be divided by; the fraction stays 0 even after three steps.
TEST_F(ProgressTest, TotalOfZeroGivesFractionZero) {
    zCProgress p(0, title_, 0);
    Wait(200);
    EXPECT_EQ(p.Advance(3), kSuccess);
    EXPECT_EQ(p.fraction, 0.0f);
    Wait(51);
    EXPECT_EQ(p.SetStep(0, 0), kSuccess);
    EXPECT_EQ(Values(), (std::vector<intptr_t>{0, 0}));
}

TEST_F(ProgressTest, ThrottleHoldsAcrossA32BitCounterWrap) {
    // Starts 100 ms before 2^32 microseconds. After 150 ms a 32-bit counter has wrapped and stands
    // at 50 ms, yet the elapsed time must come out as 150, which is not yet due.
    clock_.SetMicroseconds((uint64_t{1} << 32) - 100'000);
    zCProgress p(1, title_, 0);
    Wait(150);
    EXPECT_EQ(p.SetProgress(0.1f), kSuccess);
    EXPECT_EQ(Ids(), std::vector<uint32_t>{kProgressStart});
    Wait(50);
    EXPECT_EQ(p.SetProgress(0.2f), kSuccess);
    EXPECT_EQ(Values().size(), 1u);
}

TEST(Progress, WorksWithoutAnApplication) {
    ASSERT_EQ(gApplication.Get(), nullptr);
    host::FakeClock clock;
    zCProgress p(2, zCString(u"x"), 0);
    // Goes past the 200 ms, so that Advance gets to the point of reporting with no application to
    // report to.
    clock.AdvanceMilliseconds(300);
    EXPECT_EQ(p.Advance(1), kSuccess);
}

}  // namespace
