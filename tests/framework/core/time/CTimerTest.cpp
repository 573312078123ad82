/*
 * Checks a stopwatch and two kinds of animated value against a fake clock that moves only when a
 * test moves it, so exact results can be expected. The values are pulled: moving the clock changes
 * nothing until StepValue or GetValue is called, which works out the value from the elapsed time
 * and clears running once the end is reached. A timer takes its stamp when it is built, so each
 * test puts the fake clock in place before it creates the object under test.
 */
#include "framework/core/time/CTimer.h"

#include <gtest/gtest.h>

#include "framework/core/time/CTimeStep.h"
#include "framework/core/time/CTimeTrack.h"
#include "framework/host/fake/FakeClock.h"

namespace {

TEST(CTimer, MeasuresFromTheStamp) {
    host::FakeClock clock(500'000);  // 0.5 s
    CTimer timer;
    EXPECT_EQ(timer.ElapsedMs(), 0u);
    clock.AdvanceMicroseconds(1'234'567);
    // Part milliseconds are dropped: 1,234,567 us reads as 1234 ms.
    EXPECT_EQ(timer.ElapsedMs(), 1234u);
    EXPECT_EQ(timer.ElapsedSeconds(), 1u);  // tick 30 to tick 104
    timer.Start();
    EXPECT_EQ(timer.ElapsedMs(), 0u);
    // The new stamp is the absolute clock time, 500,000 + 1,234,567, not the time since the old
    // stamp.
    EXPECT_EQ(timer.startMicroseconds, 1'734'567u);
}

// Where a 32-bit microsecond or millisecond counter would wrap, elapsed time goes on.
TEST(CTimer, ElapsedTimeDoesNotJumpWhereA32BitCounterWraps) {
    // The two starting points lie 5 ms before 2^32 microseconds and 5 ms before 2^32 milliseconds,
    // so the first 20 ms advance crosses the wrap.
    for (uint64_t wrap : {uint64_t{1} << 32, (uint64_t{1} << 32) * 1000}) {
        SCOPED_TRACE(wrap);
        host::FakeClock clock(wrap - 5'000);
        CTimer timer;
        clock.AdvanceMilliseconds(20);
        EXPECT_EQ(timer.ElapsedMs(), 20u);
        clock.AdvanceMilliseconds(60'000);
        EXPECT_EQ(timer.ElapsedMs(), 60'020u);
        EXPECT_EQ(timer.ElapsedSeconds(), 60u);
    }
}

// Timers live in resource pools and are deleted through the base class.
TEST(CTimer, AnimatedValuesAreResourceObjects) {
    host::FakeClock clock;
    zCResourceObject* objects[] = {new CTimer, new CTimeStep(0, 1, 10, 1, 1), new CTimeTrack(0, 1, 10, 0, 1, 1)};
    for (zCResourceObject* o : objects) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetVersion(), 0.7f);
        EXPECT_EQ(o->typeTag, 0u);
        EXPECT_EQ(o->held, 0);
        delete o;
    }
}

class TimeStepTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts at 1 s whatever the one
    // before did to the clock.
    host::FakeClock clock_{1'000'000};
};

TEST_F(TimeStepTest, AtTargetReturnsItAndStops) {
    CTimeStep s(5, 5, 100, 1, 1);
    EXPECT_EQ(s.StepValue(), 5.0f);
    EXPECT_EQ(s.running, 0);
}

TEST_F(TimeStepTest, MovesInWholeStepsAndStopsAtTheTarget) {
    struct Row {
        uint64_t ms;
        // The value to expect without easing: 30 for each full 100 ms. At 399 ms that is still 3
        // steps, or 90; the fourth would give 120 and is cut to the target, 100.
        float linear;
    } rows[] = {{0, 0}, {99, 0}, {100, 30}, {199, 30}, {200, 60}, {300, 90}, {399, 90}, {400, 100}};
    for (int32_t easing : {kEaseLinear, kEaseSmoothstep}) {
        CTimeStep s(0, 100, 100, 30, 1);
        s.easing = easing;
        // SetMicroseconds takes absolute time, and the second easing begins where the first left
        // the clock, so the rows are offsets from this reading.
        const uint64_t start = clock_.Microseconds();
        for (const Row& r : rows) {
            SCOPED_TRACE(::testing::Message() << "easing " << easing << " at " << r.ms << " ms");
            clock_.SetMicroseconds(start + r.ms * 1000);
            const float t = r.linear / 100;
            const float expected = easing == kEaseLinear || r.ms >= 400 ? r.linear : 100 * t * t * (3 - 2 * t);
            EXPECT_FLOAT_EQ(s.StepValue(), expected);
            EXPECT_EQ(s.running, r.ms < 400 ? 1 : 0);
            // With smoothstep at 100 ms, StepValue returns 100 * 0.09 * 2.4 = 21.6 while current
            // holds 30. Easing shapes only the result, so it never feeds into later steps.
            EXPECT_EQ(s.current, r.ms < 400 ? r.linear : 100.0f);  // the stored value stays linear
        }
    }
}

TEST_F(TimeStepTest, DirectionFollowsTheTarget) {
    CTimeStep up(0, 10, 10, -4, 1);  // only the magnitude of the step counts
    up.easing = kEaseLinear;
    clock_.AdvanceMilliseconds(20);
    EXPECT_EQ(up.StepValue(), 8.0f);

    CTimeStep down(100, 0, 100, 30, 1);
    down.easing = kEaseLinear;
    clock_.AdvanceMilliseconds(300);
    EXPECT_EQ(down.StepValue(), 10.0f);
    // Four steps of 30 would reach -20; going down, the value is held at the target as well.
    clock_.AdvanceMilliseconds(100);
    EXPECT_EQ(down.StepValue(), 0.0f);
    EXPECT_EQ(down.running, 0);
}

TEST_F(TimeStepTest, OwnersRetargetByRestartingTheClock) {
    CTimeStep s(0, 0, 50, 1, 0);
    EXPECT_EQ(s.StepValue(), 0.0f);
    s.easing = kEaseLinear;
    // Steps are counted from the clock's stamp and added to start, so both are renewed together.
    // After 100 ms at 50 ms a step, the value is 0 + 2.
    s.start = s.current;
    s.target = 3;
    s.clock.Start();
    s.running = 1;
    clock_.AdvanceMilliseconds(100);
    EXPECT_EQ(s.StepValue(), 2.0f);
    clock_.AdvanceMilliseconds(50);
    EXPECT_EQ(s.StepValue(), 3.0f);
    EXPECT_EQ(s.running, 0);
}

TEST_F(TimeStepTest, OvershootRunsSlowerAndMayPassTheEnd) {
    CTimeStep s(0, 100, 10, 1, 1);
    s.easing = kEaseOvershoot;
    s.easingParameter = 1.0f;
    clock_.AdvanceMilliseconds(125);  // 100 ms of eased time: 10 steps
    // Time has passed, but current moves only when StepValue is called.
    EXPECT_EQ(s.current, 0.0f);
    EXPECT_FLOAT_EQ(s.StepValue(), 100 * EaseOvershoot(0.1f, 1.0f));
    EXPECT_EQ(s.current, 10.0f);
    // 1000 ms in all, of which 800 count: 80 steps, or 0.8 of the way.
    clock_.AdvanceMilliseconds(875);  // 800 ms eased: the curve's peak
    EXPECT_FLOAT_EQ(s.StepValue(), 110.0f);
    EXPECT_EQ(s.running, 1);
}

class TimeTrackTest : public ::testing::Test {
protected:
    // Reads the track at an absolute offset from origin_, so a test may jump to any moment; the
    // offset equals the track's age only if the track was built at origin_.
    float At(CTimeTrack& t, uint64_t ms) {
        clock_.SetMicroseconds(origin_ + ms * 1000);
        return t.GetValue();
    }
    // Must stay above clock_: members are initialised in declaration order, and clock_ starts from
    // this value.
    const uint64_t origin_ = 7'000'000;
    host::FakeClock clock_{origin_};
};

TEST_F(TimeTrackTest, EqualEndsGiveTheEnd) {
    for (int32_t mode : {0, 1, 2, 3}) {
        CTimeTrack t(4, 4, 100, 0, mode, 1);
        EXPECT_EQ(At(t, 37), 4.0f);
    }
}

TEST_F(TimeTrackTest, SingleRunEndsAtTheEnd) {
    CTimeTrack t(10, 20, 1000, 0, CTimeTrack::kOnce, 1);
    EXPECT_EQ(t.running, 1);
    EXPECT_FLOAT_EQ(At(t, 500), 15.0f);  // smoothstep of 0.5
    // Smoothstep of 0.25 is 0.0625 * 2.5 = 0.15625.
    EXPECT_FLOAT_EQ(At(t, 250), 10.0f + 10.0f * 0.15625f);
    EXPECT_LT(At(t, 999), 20.0f);
    EXPECT_EQ(t.running, 1);
    EXPECT_EQ(At(t, 1000), 20.0f);
    EXPECT_EQ(t.running, 0);
    EXPECT_EQ(At(t, 5000), 20.0f);

    // The clock stands at 5000 ms here. It goes back first so that the second track is stamped at
    // origin_, which At counts from.
    clock_.SetMicroseconds(origin_);
    CTimeTrack down(20, 10, 1000, 0, CTimeTrack::kOnce, 1);
    down.easing = kEaseLinear;
    EXPECT_FLOAT_EQ(At(down, 300), 17.0f);
}

TEST_F(TimeTrackTest, BackAndForthTakesTwiceTheDuration) {
    CTimeTrack t(0, 8, 100, 0, CTimeTrack::kBackAndForth, 1);
    t.easing = kEaseLinear;
    struct Row {
        uint64_t ms;
        // At 175 ms the track is 75 ms into its way back: 8 * (1 - 0.75) = 2. From 200 ms the
        // cycle starts over.
        float value;
    } rows[] = {{0, 0}, {50, 4}, {100, 8}, {150, 4}, {175, 2}, {200, 0}, {250, 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ms);
        EXPECT_FLOAT_EQ(At(t, r.ms), r.value);
    }
    EXPECT_EQ(t.running, 1);
}

TEST_F(TimeTrackTest, ReturnPathMirrorsTheEasedCurve) {
    CTimeTrack t(0, 1, 100, 0, CTimeTrack::kBackAndForth, 1);
    t.easing = kEaseBias;
    t.easingParameter = 0.75f;
    const float out = At(t, 80);    // forward, at 0.8 of the way
    const float back = At(t, 120);  // on the way back, at 0.8
    EXPECT_FLOAT_EQ(out, ApplyEasing(kEaseBias, 0.75f, 0.8f));
    // The way back eases its own progress, 0.2, and takes that from the end; it does not retrace
    // the forward curve, which would give the value of out again.
    EXPECT_FLOAT_EQ(back, 1.0f - ApplyEasing(kEaseBias, 0.75f, 0.2f));
}

TEST_F(TimeTrackTest, StepsQuantiseTheCycle) {
    CTimeTrack t(0, 100, 100, 4, CTimeTrack::kRepeat, 1);
    t.easing = kEaseLinear;
    for (uint64_t ms = 0; ms < 300; ms += 5) {
        SCOPED_TRACE(ms);
        // Four steps of 25 ms each: 60 ms gives 50. The highest value is 75, since at 100 ms the
        // next cycle is already back at 0.
        const float expected = static_cast<float>((ms % 100) / 25 * 25);
        EXPECT_EQ(At(t, ms), expected);
    }
}

TEST_F(TimeTrackTest, OvershootInASingleRunMayPassTheEnd) {
    CTimeTrack t(0, 100, 1000, 0, CTimeTrack::kOnce, 1);
    t.easing = kEaseOvershoot;
    t.easingParameter = 1.0f;
    EXPECT_FLOAT_EQ(At(t, 1000), 110.0f);  // 800 ms eased: the peak
    EXPECT_EQ(t.running, 1);
    // Overshoot counts 0.8 of real time, so a run of 1000 ms ends only after 1250 ms.
    EXPECT_EQ(At(t, 1250), 100.0f);
    EXPECT_EQ(t.running, 0);
}

TEST_F(TimeTrackTest, UnknownLoopModeStaysAtTheStart) {
    CTimeTrack t(3, 9, 100, 0, 7, 1);
    EXPECT_EQ(At(t, 60), 3.0f);
}

}  // namespace
