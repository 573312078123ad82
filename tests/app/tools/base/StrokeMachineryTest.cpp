/*
 * Tests how a tool turns pointer samples into dabs, with a fake clock, canvas and host around it.
 * Samples enter the tool's queue at the press and on each accepted move; NextStep walks a curve
 * through them and yields one dab position at a time, and the stamps made there are recorded for
 * the checks. The first tests fill the queue by hand and call NextStep alone. Later ones go
 * through BeginStroke, ContinueStroke and EndStroke in that order, and the tests at the end cover
 * hovering and sample arithmetic. Time moves when a test advances the clock, so throttle and
 * time-slice results are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/host/fake/FakeClock.h"
#include "tests/app/tools/ToolFixtures.h"
#include "tests/support/FakeStrokeCanvas.h"
#include "tests/support/FakeToolHost.h"

namespace {

using tooltest::Stamp;
using tooltest::TestTool;

// The arguments are x, y, pressure, altitude, azimuth and the tablet flag. The flag matters most
// to the input side: it decides how the throttle treats a sample and whether its position is
// halved toward the last one.
CStrokeSample Pen(float x, float y, float pressure = 0.5f) { return CStrokeSample(x, y, pressure, 1.0f, 0.25f, 1); }
CStrokeSample Mouse(float x, float y) { return CStrokeSample(x, y, 0.5f, 1.0f, 0.0f, 0); }

// A fresh stroke state on a queue of samples along x (y given per point), without
// running the input side, so NextStep can be watched one call at a time.
struct Drive {
    host::FakeClock clock{1000000};
    FakeToolHost host;
    FakeStrokeCanvas canvas;
    CPaintTarget target;

    // Bypasses BeginStroke, so the state NextStep works from is reset here by hand. The whole part
    // of t is the index of a queued sample and the fraction is the way to the next one, so 1
    // starts at the second point. A carried distance of 0 puts the first dab a full spacing from
    // there.
    void Queue(TestTool& tool, std::initializer_list<zCFPoint> points, float t = 0) {
        tool.queue.RemoveAll();
        for (const zCFPoint& p : points) { EXPECT_EQ(kSuccess, tool.queue.Add(Pen(p.x, p.y))); }
        tool.queuePosition = t;
        tool.carriedDistance = 0;
        tool.dabCount = 1;
    }

    // Runs NextStep until it yields nothing; the absolute queue positions of the dabs
    // (counting samples dropped from the front).
    std::vector<float> Positions(TestTool& tool, std::vector<CStrokeSample>* newest = nullptr) {
        std::vector<float> out;
        int32_t dropped = 0;
        // The bound turns a NextStep that never runs dry into a failed comparison instead of a
        // hanging test.
        for (int guard = 0; guard < 1000; ++guard) {
            const int32_t before = tool.queue.size;
            const int32_t made = tool.NextStep(&canvas);
            // Dropping samples from the front renumbers queuePosition, so the drops are counted
            // around each call and added back: after two drops a position of 1.5 is reported as
            // 3.5.
            dropped += before - tool.queue.size;
            if (!made) break;
            out.push_back(static_cast<float>(dropped) + tool.queuePosition);
            if (newest) newest->push_back(tool.step[2]);
        }
        return out;
    }
};

TEST(StrokeSpacing, DabsCarryTheRemainderIntoTheNextSegment) {
    Drive d;
    TestTool tool;
    tool.spacing = 3;
    // Segments of 10, 11, 12, 13 and 14 cells.
    d.Queue(tool, {{0, 0}, {10, 0}, {21, 0}, {33, 0}, {46, 0}, {60, 0}});
    // In the 10-cell segment the dabs fall at 3, 6 and 9 and leave 1 cell, and the next segment's
    // first dab lies 1 cell in. The 12-cell segment leaves 2 cells, and the one after it starts at
    // 2. No dab is expected in the 14-cell segment, because the last segment of the queue has no
    // sample after it.
    const std::vector<float> expected = {0.3f,          0.6f,          0.9f,           1 + 1 / 11.0f, 1 + 4 / 11.0f,
                                         1 + 7 / 11.0f, 1 + 10 / 11.0f, 2 + 1 / 12.0f, 2 + 4 / 12.0f, 2 + 7 / 12.0f,
                                         2 + 10 / 12.0f, 3 + 2 / 13.0f, 3 + 5 / 13.0f, 3 + 8 / 13.0f, 3 + 11 / 13.0f};
    const std::vector<float> got = d.Positions(tool);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-4f) << "dab " << i;
    EXPECT_EQ(tool.queue.size, 3) << "the samples behind the curve are dropped";
    // The last dab lies 11 cells into a segment of 13, so 2 cells are left over, and the carry is
    // the spacing of 3 less those 2.
    EXPECT_NEAR(tool.carriedDistance, 1.0f, 1e-4f);
}

TEST(StrokeSpacing, ShortSegmentsAccumulateBeforeTheFirstDab) {
    Drive d;
    TestTool tool;
    tool.spacing = 3;
    d.Queue(tool, {{0, 0}, {1.2f, 0}, {2.4f, 0}, {3.6f, 0}, {4.8f, 0}, {6.0f, 0}});
    const std::vector<float> got = d.Positions(tool);
    ASSERT_FALSE(got.empty());
    // Two segments of 1.2 cells bring 2.4 of the 3 cells needed. The missing 0.6 is half of the
    // third segment, hence position 2.5.
    EXPECT_NEAR(got[0], 2.5f, 1e-4f) << "the middle of the third segment";
}

// Above zoom 1 the spacing is divided by the zoom twice, then held at a floor of 0.5, or 1.1 for
// the oil brush and the palette knife. Spacing 3 at zoom 4 would be 3 / 16 = 0.1875 and becomes
// 0.5.
TEST(StrokeSpacing, NonContinuousStepShrinksWithZoomAndHasAFloor) {
    struct Row {
        const char* name;
        int32_t tool;
        float zoom, spacing, effective;
    } rows[] = {
        {"zoom 1 keeps the spacing", kToolPencil, 1, 3, 3},
        {"zoom below 1 keeps it", kToolPencil, 0.5f, 3, 3},
        {"zoom 2 divides twice", kToolPencil, 2, 3, 0.75f},
        {"zoom 2, wide spacing", kToolPencil, 2, 8, 2},
        {"zoom 4 reaches the floor", kToolPencil, 4, 3, 0.5f},
        {"zoom 1.5", kToolPencil, 1.5f, 6, 6 / 1.5f / 1.5f},
        {"oil brush floor", kToolOilBrush, 4, 3, 1.1f},
        {"oil brush, first floor then second", kToolOilBrush, 2, 3, 1.1f},
        {"oil brush, wide", kToolOilBrush, 1.5f, 6, 6 / 1.5f / 1.5f},
        {"palette knife floor", kToolPaletteKnife, 2, 3, 1.1f},
    };
    for (const Row& r : rows) {
        Drive d;
        d.canvas.zoom = r.zoom;
        TestTool tool(r.tool);
        tool.spacing = r.spacing;
        // A straight run of equal segments: the curve is linear in the middle one.
        d.Queue(tool, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1);
        ASSERT_EQ(tool.NextStep(&d.canvas), 1) << r.name;
        // The walk starts at position 1 in a segment of 10 cells, so an effective spacing of 0.75
        // must give position 1.075 and x = 10.75.
        EXPECT_NEAR(tool.queuePosition - 1, r.effective / 10, 1e-5f) << r.name;
        EXPECT_NEAR(tool.step[2].x, 10 + r.effective, 1e-3f) << r.name;
    }
}

TEST(StrokeSpacing, ContinuousToolsWalkTheCurve) {
    Drive d;
    TestTool tool;
    tool.continuous = 1;
    tool.spacing = 2;
    d.Queue(tool, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1);
    std::vector<CStrokeSample> newest;
    const std::vector<float> got = d.Positions(tool, &newest);
    // A fifth dab would fall on the sample at 20 itself. With the clock standing still that one is
    // not made; the next test covers when it is.
    ASSERT_EQ(newest.size(), 4u) << "dabs at 2, 4, 6 and 8 cells into the segment";
    for (size_t i = 0; i < newest.size(); ++i) {
        // The tolerance is wider than for the other tools because a dab found by walking the curve
        // lands near the spacing, not exactly on it.
        EXPECT_NEAR(newest[i].x, 12.0f + 2.0f * static_cast<float>(i), 0.05f) << i;
        EXPECT_EQ(newest[i].tablet, 0) << "continuous steps carry no tablet flag";
    }
}

TEST(StrokeSpacing, ContinuousToolsStopAtTheSampleOnlyAfterFourMilliseconds) {
    for (int32_t waited : {0, 3, 4, 9}) {
        Drive d;
        TestTool tool;
        tool.continuous = 1;
        // The spacing is far longer than the 10-cell segment, so no dab can come due by distance
        // and only the waiting time can produce one.
        tool.spacing = 100;
        d.Queue(tool, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1);
        tool.stepTimer.Start();
        d.clock.AdvanceMilliseconds(static_cast<uint64_t>(waited));
        const int32_t made = tool.NextStep(&d.canvas);
        // The limit is inclusive: 3 ms yields nothing and 4 ms yields the dab.
        EXPECT_EQ(made, waited >= 4 ? 1 : 0) << waited;
        if (made) {
            EXPECT_EQ(tool.step[2].x, 20.0f) << waited;
            EXPECT_EQ(tool.step[2].tablet, 1) << "the sample's own words";
        }
    }
}

TEST(StrokeCorners, PhantomPointsStraightenTheCurveIntoACorner) {
    for (int32_t marked : {0, 1}) {
        Drive d;
        TestTool tool;
        tool.spacing = 2.5f;
        d.Queue(tool, {{-10, 0}, {0, 0}, {10, 0}, {2, 6}}, 1);
        // The mark sits on the sample after the turn, not on the turning point (10, 0). It keeps
        // the point at (2, 6) from bending the segment that leads into the corner.
        tool.queue.data[3].corner = marked;
        bool offLine = false;
        float furthest = 0;
        // Three dabs at 2.5, 5 and 7.5 cells stay inside the segment from 0 to 10, so both passes
        // look at the same stretch.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(tool.NextStep(&d.canvas), 1) << marked;
            offLine = offLine || tool.step[2].y != 0;
            furthest = std::fmax(furthest, tool.step[2].x);
        }
        EXPECT_EQ(offLine, marked == 0) << "only an unmarked turn bends the segment";
        EXPECT_LE(furthest, 10.0f);
    }
}

// --- Input side ---

struct Stroke : Drive {
    // As a member of the derived struct the tool is built after the clock, host and canvas of
    // Drive and destroyed before them.
    TestTool tool;

    explicit Stroke(int32_t id = kToolPencil) : tool(id) {}

    // The sample is passed by value because the tool takes it by reference and may change it. A
    // failed ASSERT leaves only this helper, so the test goes on after it.
    void Begin(CStrokeSample s) { ASSERT_EQ(tool.BeginStroke(&canvas, &target, s), kSuccess); }
    // The default of 20 ms per move is just over the 18 ms throttle, so a test that doesn't care
    // about timing gets its samples through.
    zResult Continue(CStrokeSample s, int32_t throttle = 1, uint64_t ms = 20) {
        clock.AdvanceMilliseconds(ms);
        return tool.ContinueStroke(&canvas, &target, s, throttle);
    }
    zResult End(CStrokeSample s) { return tool.EndStroke(&canvas, &target, s); }
    // One letter per stamp in the order made: 'F' for the first dab of a stroke and 'L' for the
    // end cap.
    std::string Kinds() const {
        std::string k;
        for (const Stamp& s : tool.stamps) k += s.kind;
        return k;
    }
};

TEST(StrokeInput, SamplesTooCloseForTheZoomAreDropped) {
    struct Row {
        float zoom, move;
        int32_t taken;
    } rows[] = {{4, 0.4f, 0}, {4, 0.6f, 1}, {1, 0.9f, 0}, {1, 1.1f, 1}, {0.5f, 1.3f, 0}, {0.5f, 1.5f, 1}};
    // The rows fit a limit on the squared distance times the zoom, compared with 1: a move of 0.6
    // at zoom 4 gives 1.44 and is taken, one of 1.3 at zoom 0.5 gives 0.845 and is dropped. A
    // plain 1 / zoom limit would fail both the 0.4 and the 1.5 row.
    for (const Row& r : rows) {
        Stroke s;
        s.canvas.zoom = r.zoom;
        s.Begin(Pen(10, 10));
        EXPECT_EQ(kSuccess, s.Continue(Pen(10 + r.move, 10), 0));
        // The press itself put one sample in the queue.
        EXPECT_EQ(s.tool.queue.size, 1 + r.taken) << "zoom " << r.zoom << " move " << r.move;
    }
    // A continuous tool takes even the smallest move.
    Stroke s;
    s.tool.continuous = 1;
    s.canvas.zoom = 4;
    s.Begin(Pen(10, 10));
    EXPECT_EQ(kSuccess, s.Continue(Pen(10.1f, 10), 0));
    EXPECT_EQ(s.tool.queue.size, 2);
}

TEST(StrokeInput, ThrottleTakesMouseSamplesEvery18MillisecondsAndFarPenSamplesAtOnce) {
    struct Row {
        const char* name;
        int32_t tablet;
        float step;
        std::vector<int32_t> takenAt;  // sample numbers, 5 ms apart
    } rows[] = {
        {"mouse", 0, 5, {4, 8}},  // 20 and 40 ms
        {"pen within 5 cells of the last taken", 1, 0.5f, {4, 8}},
        {"pen beyond 5 cells", 1, 6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Row& r : rows) {
        Stroke s;
        s.Begin(CStrokeSample(0, 0, 0.5f, 1, 0, r.tablet));
        // Restarting the timer makes the 18 ms count from here. At 5 ms per sample the limit is
        // first passed at 20 ms, sample 4, and after the restart there again at 40 ms, sample 8.
        s.tool.inputTimer.Start();
        std::vector<int32_t> taken;
        for (int32_t i = 1; i <= 10; ++i) {
            const float a = s.tool.lastSample.x;
            EXPECT_EQ(kSuccess, s.Continue(CStrokeSample(static_cast<float>(i) * r.step, 0, 0.5f, 1, 0, r.tablet), 1, 5));
            // Each sample has its own x, so a changed lastSample shows that this one was taken,
            // even for the mouse, whose position is halved.
            if (s.tool.lastSample.x != a) taken.push_back(i);
        }
        EXPECT_EQ(taken, r.takenAt) << r.name;
    }
    // Without the throttle every sample that moves far enough is taken.
    Stroke s;
    s.Begin(Pen(0, 0));
    s.tool.inputTimer.Start();
    EXPECT_EQ(kSuccess, s.Continue(Mouse(8, 0), 0, 1));
    // Only 1 ms has passed, so the throttle would have refused this sample. The stored x is
    // halfway between 0 and 8.
    EXPECT_EQ(s.tool.lastSample.x, 4.0f) << "a mouse sample is halved toward the last one";
}

TEST(StrokeInput, SharpTurnsMarkTheQueuedSample) {
    struct Row {
        const char* name;
        zCFPoint third;
        int32_t corner;
    } rows[] = {
        {"straight on", {20, 0}, 0},
        {"right angle", {10, 10}, 0},
        {"beyond a right angle", {9, 10}, 1},
        {"reversal", {2, 1}, 1},
        {"back onto the start", {0, 0}, 0},
    };
    // The first leg is (10, 0) and a turn is marked when the second leg points against it. (10,
    // 10) gives the leg (0, 10) with a dot product of 0 and stays unmarked; (9, 10) gives (-1,
    // 10), a product of -10, and is marked. Landing exactly on the sample before last is the
    // exception and leaves no mark.
    for (const Row& r : rows) {
        Stroke s;
        // No dab ever comes due at this spacing.
        s.tool.spacing = 1e9f;
        s.Begin(Pen(0, 0));
        EXPECT_EQ(kSuccess, s.Continue(Pen(10, 0), 0));
        EXPECT_EQ(kSuccess, s.Continue(Pen(r.third.x, r.third.y), 0));
        ASSERT_EQ(s.tool.queue.size, 3) << r.name;
        EXPECT_EQ(s.tool.queue.data[2].corner, r.corner) << r.name;
        // The mark belongs to the queued copy and is not kept in lastSample, from which the next
        // turn is judged.
        EXPECT_EQ(s.tool.lastSample.corner, 0) << r.name;
    }
}

TEST(StrokeInput, QueueTakesAtMostFortySamples) {
    Stroke s;
    s.tool.spacing = 0.5f;
    // Every stamp takes longer than a slice, so each call makes one dab and the queue
    // fills faster than it drains.
    s.tool.onStamp = [&] { s.clock.AdvanceMilliseconds(40); };
    s.Begin(Pen(0, 0));
    int32_t largest = 0;
    int32_t refused = 0;
    for (int32_t i = 1; i <= 60; ++i) {
        const float a = s.tool.lastSample.x;
        // A refused sample still returns kSuccess. Each 10-cell segment needs about 20 dabs at
        // this spacing while a call makes one, so the queue gains nearly a sample per call until
        // it is full.
        EXPECT_EQ(kSuccess, s.Continue(Pen(static_cast<float>(i) * 10, 0)));
        if (s.tool.lastSample.x == a) ++refused;
        largest = std::max(largest, s.tool.queue.size);
    }
    EXPECT_EQ(largest, 40);
    EXPECT_GT(refused, 0);
}

TEST(Stroke, TapMakesOnlyTheEndCap) {
    Stroke s;
    s.Begin(Pen(50, 50, 0.3f));
    ASSERT_EQ(s.End(Pen(50, 50, 0.3f)), kSuccess);
    // A press that never moves leaves the body of the stroke out, so there is no 'F'.
    EXPECT_EQ(s.Kinds(), "L");
    EXPECT_EQ(s.tool.GetDabCount(), 1);
    EXPECT_EQ(s.tool.GetStrokeCount(), 1);
    // The noise seed follows the stroke count, which the first stroke raises to 1.
    EXPECT_EQ(s.tool.noiseSeed, 1);
    EXPECT_EQ(s.tool.queue.size, 0);
}

// A stroke that moved but whose queue never grew long enough for a dab (one sample
// taken after the press: a flick, or a drag that came as one jump) is drained to the
// release like any other; only a press that never moved is a tap.
TEST(Stroke, AMoveTooShortForADabStillStampsToTheRelease) {
    Stroke s;
    s.tool.spacing = 3;
    s.Begin(Pen(0, 20));
    ASSERT_EQ(s.Continue(Pen(60, 20)), kSuccess);
    // Two queued samples are too few for a dab, so every stamp checked below comes from EndStroke.
    ASSERT_TRUE(s.tool.stamps.empty());
    ASSERT_EQ(s.End(Pen(60, 20)), kSuccess);
    const std::string kinds = s.Kinds();
    ASSERT_GE(kinds.size(), 10u) << kinds;
    EXPECT_EQ(kinds.front(), 'F');
    EXPECT_EQ(kinds.back(), 'L');
    EXPECT_EQ(kinds.find('F', 1), std::string::npos);
    EXPECT_NEAR(s.tool.stamps.back().sample.x, 60, 3.0f) << "the cap lies within a step of the release point";
    for (size_t i = 1; i < s.tool.stamps.size(); ++i)
        EXPECT_GE(s.tool.stamps[i].sample.x, s.tool.stamps[i - 1].sample.x - 1e-4f) << i;
}

TEST(Stroke, FirstDabTakesTheHighestPressureSoFar) {
    Stroke s;
    s.tool.spacing = 2;
    s.Begin(Pen(0, 0, 0.2f));
    // The first dab waits until four samples are queued, and by then the peak of 0.9 has gone by.
    // It is stamped at that peak although it lies close to the press, where the pressure was 0.2.
    const float pressures[] = {0.9f, 0.4f, 0.3f, 0.3f};
    for (int i = 0; i < 4; ++i) { EXPECT_EQ(kSuccess, s.Continue(Pen(static_cast<float>(i + 1) * 10, 0, pressures[i]))); }
    ASSERT_FALSE(s.tool.stamps.empty());
    EXPECT_EQ(s.tool.stamps[0].kind, 'F');
    EXPECT_EQ(s.tool.stamps[0].sample.pressure, 0.9f);
    EXPECT_EQ(s.tool.strokeMaxPressure, 0.9f);
}

TEST(Stroke, StraightStrokeStampsAlongTheLineAndEndsWithACap) {
    Stroke s;
    s.tool.spacing = 3;
    s.Begin(Pen(0, 20));
    for (int i = 1; i <= 8; ++i) { EXPECT_EQ(kSuccess, s.Continue(Pen(static_cast<float>(i) * 10, 20))); }
    ASSERT_EQ(s.End(Pen(80, 20)), kSuccess);
    const std::string kinds = s.Kinds();
    ASSERT_GE(kinds.size(), 10u);
    EXPECT_EQ(kinds.front(), 'F');
    EXPECT_EQ(kinds.back(), 'L');
    // Searching from index 1 proves that no second 'F' follows, so a stroke has one first dab even
    // when EndStroke resumes the stamping.
    EXPECT_EQ(kinds.find('F', 1), std::string::npos);
    for (const Stamp& st : s.tool.stamps) {
        EXPECT_NEAR(st.sample.y, 20, 1e-4f);
        EXPECT_NEAR(st.direction.x, 1, 1e-5f);
    }
    for (size_t i = 1; i < s.tool.stamps.size(); ++i)
        EXPECT_GE(s.tool.stamps[i].sample.x, s.tool.stamps[i - 1].sample.x - 1e-4f) << i;
    EXPECT_NEAR(s.tool.stamps.back().sample.x, 80, 3.0f) << "the cap lies within a step of the release point";
}

TEST(Stroke, OilBrushTapersItsLastSteps) {
    // The pencil is the control: the same stroke must come out at full pressure to the end.
    for (int32_t id : {kToolOilBrush, kToolPencil}) {
        Stroke s(id);
        s.tool.spacing = 1;
        s.Begin(Pen(0, 0, 1));
        for (int i = 1; i <= 8; ++i) { EXPECT_EQ(kSuccess, s.Continue(Pen(static_cast<float>(i) * 10, 0, 1))); }
        // Only stamps made by EndStroke are examined, so the count is taken before it.
        const size_t before = s.tool.stamps.size();
        ASSERT_EQ(s.End(Pen(80, 0, 1)), kSuccess);
        std::vector<float> tapered;
        for (size_t i = before; i < s.tool.stamps.size(); ++i) {
            // Every input sample has pressure 1, so a stamp below 1 was tapered and its pressure
            // is the taper factor itself.
            if (s.tool.stamps[i].sample.pressure < 1) tapered.push_back(s.tool.stamps[i].sample.pressure);
        }
        if (id == kToolPencil) {
            EXPECT_TRUE(tapered.empty());
            continue;
        }
        // The zero-length tail leaves the last body stamp and the cap to taper.
        ASSERT_GE(tapered.size(), 2u);
        const float factors[] = {0.95f, 0.949905f, 0.949720f, 0.949359f};
        for (size_t i = 0; i < tapered.size() && i < 4; ++i) EXPECT_NEAR(tapered[i], factors[i], 1e-6f) << i;
        EXPECT_LT(s.tool.stamps.back().sample.pressure, 1) << "the end cap is tapered too";
    }
}

TEST(Stroke, ZigZagStampsCornersAndStaysOnItsPath) {
    Stroke s;
    s.tool.spacing = 2;
    s.Begin(Pen(0, 0));
    // The path turns back at (40, 0) and (0, 4). The return legs are shifted in y so that no
    // sample lands on the one before last, which would leave the turn unmarked.
    const zCFPoint path[] = {{20, 0}, {40, 0}, {20, 2}, {0, 4}, {20, 6}, {40, 8}};
    for (const zCFPoint& p : path) { EXPECT_EQ(kSuccess, s.Continue(Pen(p.x, p.y))); }
    ASSERT_EQ(s.End(Pen(40, 8)), kSuccess);
    int32_t corners = 0;
    for (const Stamp& st : s.tool.stamps) {
        corners += st.sample.corner;
        // The margin of half a cell allows for rounding, while a curve swinging past a turn would
        // go beyond it.
        EXPECT_GE(st.sample.x, -0.5f);
        EXPECT_LE(st.sample.x, 40.5f) << "no overshoot past the turns";
    }
    EXPECT_GT(corners, 0);
}

TEST(Stroke, StrokeCountSeedsNoiseAndCleaningEmptiesTheLoad) {
    // A tool that keeps its load as it is at stroke start.
    class KeepLoad : public TestTool {
    public:
        // Does nothing on purpose: the load then changes only through the stroke code's own
        // clearing.
        void OnStrokeBegin() override {}
    };
    host::FakeClock clock{1000000};
    FakeStrokeCanvas canvas;
    KeepLoad tool;
    CPaintTarget target;
    const auto stroke = [&] {
        CStrokeSample a = Pen(5, 5);
        ASSERT_EQ(tool.BeginStroke(&canvas, &target, a), kSuccess);
        ASSERT_EQ(tool.EndStroke(&canvas, &target, a), kSuccess);
    };
    stroke();
    // Any cell would do; it is given a colour so that a cleared load can be told from one carried
    // over.
    tool.currentTrack.load[7] = CWidePaintCell{0xFF112233, 9, 1, 2};
    stroke();
    EXPECT_EQ(tool.GetStrokeCount(), 2);
    EXPECT_EQ(tool.noiseSeed, 2);
    EXPECT_EQ(tool.currentTrack.load[7].colour, 0xFF112233u) << "paint carries into the next stroke";
    EXPECT_EQ(tool.previousTrack.load[7].colour, 0xFF112233u);
    // With the count back at 0 the next stroke is number one again, which brings both the empty
    // load and seed 1.
    tool.ClearStrokeCount();
    stroke();
    EXPECT_EQ(tool.currentTrack.load[7].colour, 0u) << "a cleaned brush starts empty";
    EXPECT_EQ(tool.noiseSeed, 1);
    tool.currentTrack.load[7].colour = 0xFF445566;
    tool.SetOptionFlag(1);
    stroke();
    EXPECT_EQ(tool.currentTrack.load[7].colour, 0u) << "changed settings also start empty";
    // The stroke resets the flag, so a change of settings empties the load once and not at every
    // later stroke.
    EXPECT_EQ(tool.settingsChanged, 0);

    // Counting this stroke would give -4, which is raised to 0.
    tool.strokeCount = -5;
    stroke();
    EXPECT_EQ(tool.GetStrokeCount(), 0) << "never below 0";
}

TEST(Stroke, LongStampingYieldsAnIdlePassAndResumesOnTheNextCall) {
    Stroke s;
    s.tool.spacing = 1;
    s.tool.onStamp = [&] { s.clock.AdvanceMilliseconds(10); };
    s.Begin(Pen(0, 0));
    for (int i = 1; i <= 3; ++i) { EXPECT_EQ(kSuccess, s.Continue(Pen(static_cast<float>(i) * 10, 0))); }
    // The first two moves stamp nothing, as the queue holds fewer than four samples. In the third
    // call 30 ms have passed after three stamps, a fourth still goes in, and then the slice is
    // over.
    EXPECT_EQ(s.tool.stamps.size(), 4u) << "31 ms of stamping, then a break";
    EXPECT_EQ(s.host.idlePasses, 1);
    EXPECT_EQ(kSuccess, s.Continue(Pen(30, 0), 1, 0));  // dropped by the throttle; the queue still drains
    EXPECT_EQ(s.tool.stamps.size(), 8u);
    EXPECT_EQ(s.host.idlePasses, 2);
}

TEST(Stroke, ChangedAreasAreMarkedRenderedAndCleared) {
    Stroke s;
    s.tool.spacing = 3;
    s.tool.stampRect = 1;
    s.canvas.width = 30;
    s.canvas.height = 30;
    s.Begin(Pen(0, 1));
    // Clears made by the press are kept apart, so the later check counts those of the moves alone.
    const int32_t clearsAtStart = s.canvas.clears;
    for (int i = 1; i <= 3; ++i) { EXPECT_EQ(kSuccess, s.Continue(Pen(static_cast<float>(i) * 10, 1))); }
    // Three moves give a single render, because only the third has enough samples to stamp.
    ASSERT_EQ(s.canvas.renders.size(), 1u);
    ASSERT_FALSE(s.canvas.widened.empty());
    for (const zCRect& r : s.canvas.widened) {
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 29);
        EXPECT_LE(r.bottom, 29);
    }
    const zCRect& rendered = s.canvas.renders[0];
    EXPECT_EQ(rendered.top, 0);  // stamps at y = 1 reach row 0
    EXPECT_EQ(rendered.bottom, 3);
    EXPECT_EQ(s.canvas.clears, clearsAtStart + 1);
    ASSERT_FALSE(s.host.outlines.empty());
    EXPECT_EQ(s.host.outlines.back().forced, 0);
    // The outline follows the pointer at x = 30, not the last dab, which lies further back on the
    // curve.
    EXPECT_EQ(s.host.outlines.back().sample.x, 30);

    s.canvas.renderFailure = kOutOfMemory;
    // A failure in rendering or stamping must come out as the call's own result, and a stamping
    // failure also ends the release with its code.
    EXPECT_EQ(s.Continue(Pen(40, 1)), kOutOfMemory);
    s.canvas.renderFailure = kSuccess;
    s.tool.stampFailure = kBadParameter;
    EXPECT_EQ(s.Continue(Pen(50, 1)), kBadParameter);
    EXPECT_EQ(s.End(Pen(50, 1)), kBadParameter);
}

TEST(Stroke, OutlineIsForcedWithoutChangesAndSkippedOnPreviews) {
    Stroke s;
    s.Begin(Pen(0, 0));
    EXPECT_EQ(kSuccess, s.Continue(Pen(0.1f, 0), 0));
    ASSERT_EQ(s.host.outlines.size(), 1u);
    // The move of 0.1 is too short to be queued, so nothing is stamped or rendered and the outline
    // has to be forced.
    EXPECT_EQ(s.host.outlines[0].forced, 1);
    Stroke preview;
    preview.canvas.proxy = 1;
    preview.Begin(Pen(0, 0));
    EXPECT_EQ(kSuccess, preview.Continue(Pen(5, 0)));
    EXPECT_TRUE(preview.host.outlines.empty());
}

TEST(Stroke, StencilPointsAreReplayedIntoTheQueue) {
    Stroke s;
    s.tool.spacing = 1e9f;
    s.canvas.stencils = 1;
    const zCFPoint start(3, 3);
    // The canvas keeps the address of start, so start has to stay alive for the calls below.
    s.canvas.constrainedStart = &start;
    s.Begin(Pen(0, 0));
    EXPECT_EQ(s.tool.queue.data[0].x, 3.0f) << "the start moves off the stencil";
    s.canvas.stencilPoints = {{5, 3}, {7, 4}, {9, 3}};
    ASSERT_EQ(s.Continue(Pen(9, 3, 0.8f)), kSuccess);
    // Four samples went in; the curve then moved past the first.
    ASSERT_EQ(s.tool.queue.size, 3);
    EXPECT_EQ(s.tool.queue.data[0].x, 5.0f);
    EXPECT_EQ(s.tool.queue.data[1].y, 4.0f);
    EXPECT_EQ(s.tool.queue.data[2].x, 9.0f);
    EXPECT_EQ(s.tool.stencilPass, 0);

    s.canvas.constrainFailure = kOutOfMemory;
    EXPECT_EQ(s.Continue(Pen(12, 3)), kOutOfMemory);
    // The flag is reset on the failing path as well; left set, it would carry over into the next
    // call.
    EXPECT_EQ(s.tool.stencilPass, 0);
}

TEST(TrackPointer, HoverTurnsTheDirectionOnlyForVisibleMoves) {
    struct Row {
        const char* name;
        float zoom;
        zCFPoint to;
        zCFPoint direction;
    } rows[] = {
        {"a clear move", 1, {5, 0}, {1, 0}},
        {"under a view pixel", 1, {0.8f, 0}, {0, 0}},
        {"the same move zoomed in", 2, {0.8f, 0}, {1, 0}},
        {"downward", 1, {0, 3}, {0, 1}},
    };
    // The limit is one view pixel: 0.8 cells is 0.8 pixels at zoom 1 but 1.6 at zoom 2.
    for (const Row& r : rows) {
        host::FakeClock clock;
        FakeStrokeCanvas canvas;
        canvas.zoom = r.zoom;
        TestTool tool;
        CStrokeSample a = Pen(0, 0);
        ASSERT_EQ(tool.TrackPointer(&canvas, a), kSuccess);
        CStrokeSample b = Pen(r.to.x, r.to.y);
        EXPECT_EQ(tool.TrackPointer(&canvas, b), kSuccess);
        EXPECT_NEAR(tool.currentTrack.direction.x, r.direction.x, 1e-6f) << r.name;
        EXPECT_NEAR(tool.currentTrack.direction.y, r.direction.y, 1e-6f) << r.name;
        // The position follows even a move too small to turn the direction.
        EXPECT_EQ(tool.currentTrack.sample.x, r.to.x) << r.name;
    }
}

TEST(TrackPointer, AirbrushKeepsThreeSamplesBetweenStrokes) {
    host::FakeClock clock;
    FakeStrokeCanvas canvas;
    CPaintTarget target;
    TestTool tool(kToolAirbrush);
    for (int i = 0; i < 5; ++i) {
        CStrokeSample s = Pen(static_cast<float>(i) * 4, 0);
        ASSERT_EQ(tool.TrackPointer(&canvas, s), kSuccess);
    }
    // Five samples at 0, 4, 8, 12 and 16 were tracked, and the two oldest have been pushed out.
    ASSERT_EQ(tool.queue.size, 3);
    EXPECT_EQ(tool.queue.data[0].x, 8.0f);
    EXPECT_EQ(tool.queue.data[1].x, 12.0f);
    EXPECT_EQ(tool.queue.data[2].x, 16.0f);
    EXPECT_NEAR(tool.currentTrack.direction.x, 1, 1e-6f);
    CStrokeSample tap = Pen(16, 0);
    ASSERT_EQ(tool.BeginStroke(&canvas, &target, tap), kSuccess);
    ASSERT_EQ(tool.EndStroke(&canvas, &target, tap), kSuccess);
    // A pencil's queue is empty after the same tap.
    EXPECT_GT(tool.queue.size, 0) << "the airbrush keeps its queue";
}

TEST(StrokeSample, ArithmeticTakesAzimuthAndTabletFromOneSide) {
    CStrokeSample a(1, 2, 0.5f, 0.8f, 0.1f, 0);
    CStrokeSample b(3, 6, 0.25f, 0.4f, 0.7f, 1);
    a.corner = 1;
    // The two sides differ in azimuth and tablet flag, so the sum shows where each comes from. The
    // azimuth is the left side's 0.1, the flag is 1 although only b has it set, and the corner
    // mark of a is not passed on.
    const CStrokeSample sum = a + b;
    EXPECT_EQ(sum.x, 4.0f);
    EXPECT_EQ(sum.altitude, 0.8f + 0.4f);
    EXPECT_EQ(sum.azimuth, 0.1f);
    EXPECT_EQ(sum.tablet, 1);
    EXPECT_EQ(sum.corner, 0);
    const CStrokeSample diff = b - a;
    EXPECT_EQ(diff.y, 4.0f);
    EXPECT_EQ(diff.azimuth, 0.7f);
    const CStrokeSample half = b / 2;
    EXPECT_EQ(half.pressure, 0.125f);
    EXPECT_EQ(half.azimuth, 0.7f);
    EXPECT_EQ(half.tablet, 1);
    CStrokeSample target(9, 9, 0, 1, 0, 0);
    target.corner = 1;
    // Code that overwrites a sample in place must set its corner word separately, since the old
    // mark survives.
    target = b;
    EXPECT_EQ(target.x, 3.0f);
    EXPECT_EQ(target.corner, 1) << "assignment keeps the target's corner word";
    EXPECT_EQ(CStrokeSample().altitude, 1.0f);
    const float six[6] = {1, 2, 3, 4, 5, 1};
    EXPECT_EQ(CStrokeSample(six).tablet, 1);
    CCursorSample cursor;
    // A fresh cursor sample starts with -1, which neither a plain sample (0) nor a marked corner
    // (1) holds.
    EXPECT_EQ(cursor.sample.corner, -1);
}

}  // namespace
