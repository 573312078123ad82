/*
 * Drives the stamping steps of a tool one at a time and checks the quads they pass to the
 * rasteriser, the area they report and the state they leave behind. Except in the tap test, Step
 * first puts the tool in the middle of a stroke; the test then overrides the fields it cares about
 * and calls StampSegment, StampFirstSegment, StampLastSegment or StampDab. The tool logs each quad
 * before rasterising it and each cell the law reaches, so results are read from dabs and calls.
 * Edges, samples and path length carry over from one call to the next, so each case starts from
 * its own setup.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"

namespace {

using stamptest::RecordingTool;
using stamptest::SetQuad;
using stamptest::Surface;

constexpr float kPi = 3.14159265f;

zCFPoint Dir(float degrees) { return zCFPoint(std::cos(degrees * kPi / 180), std::sin(degrees * kPi / 180)); }
// Turns a direction by a quarter, so (1, 0) gives (0, 1). With a stroke heading right, edge1
// therefore lies on the larger y side and edge0 on the smaller one; hand-set edges have to keep
// that order.
zCFPoint Perp(const zCFPoint& d) { return zCFPoint(-d.y, d.x); }
float Dist(const zCFPoint& a, const zCFPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The tool keeps a pointer to the surface's map, so s has to be declared before tool: it is then
// built first and destroyed last.
struct StampSetup {
    Surface s{80, 80};
    RecordingTool tool{&s.map};
    FakeToolHost host;


    // The previous dab at (20, 40) heading right, the current one 10 cells on, turned.
    void Step(float turnDegrees, int32_t corner = 0) {
        tool.previousTrack.sample = CStrokeSample(20, 40, 0.5f, 1, 0, 0);
        tool.currentTrack.sample = CStrokeSample(30, 40, 0.5f, 1, 0, 0);
        tool.currentTrack.sample.corner = corner;
        tool.previousTrack.direction = Dir(0);
        tool.previousTrack.perpendicular = Perp(Dir(0));
        tool.currentTrack.direction = Dir(turnDegrees);
        tool.currentTrack.perpendicular = Perp(Dir(turnDegrees));
        // The edges lie 5 cells either side of the sample, half of the fixture's brush size of 10.
        tool.previousTrack.edge0 = zCFPoint(20, 35);
        tool.previousTrack.edge1 = zCFPoint(20, 45);
        // The current edges start on top of the previous ones. Any distance between the two cross
        // lines in a logged quad was therefore worked out by the stamping call and not by this
        // setup.
        tool.currentTrack.edge0 = tool.previousTrack.edge0;
        tool.currentTrack.edge1 = tool.previousTrack.edge1;
        // A count above 0 says the stroke is already under way. With 0 the segment would count as
        // the start of the path and have no length.
        tool.dabCount = 3;
    }
};

// A sharper turn is split into more stamps: 19 degrees still takes one, 25 takes two and 40 takes
// four, all of kind -1. A sample flagged as a corner is not split by angle but gives exactly two
// stamps, kinds 2 and 3.
TEST(Stamping, TurnsDecideTheNumberOfStamps) {
    const struct {
        const char* name;
        float turn;
        int32_t corner;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"straight", 0, 0, {-1}},
        {"20 degrees", 19, 0, {-1}},
        {"25 degrees", 25, 0, {-1, -1}},
        {"40 degrees", 40, 0, {-1, -1, -1, -1}},
        {"corner", 170, 1, {2, 3}},
    };
    for (const auto& c : cases) {
        StampSetup t;
        t.Step(c.turn, c.corner);
        // Read before the call because the test is about the change: the flag has to toggle at a
        // corner and keep its value on every other turn, whatever it started as.
        const int32_t flip = t.tool.flip;
        zCRect rect;
        ASSERT_EQ(t.tool.StampSegment(&t.s.canvas, &t.s.target, rect), 0) << c.name;
        std::vector<int32_t> kinds;
        for (const auto& d : t.tool.dabs) kinds.push_back(d.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        EXPECT_EQ(t.tool.flip != flip, c.corner != 0) << c.name;
        EXPECT_FALSE(rect.IsEmpty()) << c.name;
        EXPECT_EQ(t.tool.texturePhase, 16) << c.name;  // round(20 x 0.5 + 5.5)
        // Consecutive stamps share their cross lines, except across a corner.
        for (size_t i = 1; i < t.tool.dabs.size() && c.corner == 0; ++i) {
            // The end line of one stamp is the start line of the next, so a split turn leaves no
            // gap between its parts.
            EXPECT_EQ(t.tool.dabs[i].a0.x, t.tool.dabs[i - 1].b0.x) << c.name;
            EXPECT_EQ(t.tool.dabs[i].a1.y, t.tool.dabs[i - 1].b1.y) << c.name;
        }
    }
}

// The quad runs from x 20 to 30 and from y 35 to 45. Exact comparison works here because Dir(0) is
// exactly (1, 0) and all positions are whole numbers.
TEST(Stamping, StraightStepEndsOnTheSampleAcrossTheDirection) {
    StampSetup t;
    t.Step(0);
    zCRect rect;
    ASSERT_EQ(t.tool.StampSegment(&t.s.canvas, &t.s.target, rect), 0);
    ASSERT_EQ(t.tool.dabs.size(), 1u);
    const auto& d = t.tool.dabs[0];
    EXPECT_EQ(d.b0.x, 30);
    EXPECT_EQ(d.b0.y, 35);
    EXPECT_EQ(d.b1.y, 45);
    // Grown by one cell on every side; the canvas heard of it before the change.
    EXPECT_EQ(rect.left, 19);
    EXPECT_EQ(rect.top, 34);
    EXPECT_EQ(rect.right, 31);
    EXPECT_EQ(rect.bottom, 46);
    // One stamp announces one undo area, and it is the grown rectangle, not the bare quad.
    ASSERT_EQ(t.s.canvas.undoAreas.size(), 1u);
    EXPECT_EQ(t.s.canvas.undoAreas[0].left, 19);
    // The next step starts from these edges.
    EXPECT_EQ(t.tool.previousTrack.edge0.x, 30);
}

TEST(Stamping, FirstSegmentStartsACapBehindTheSample) {
    StampSetup t;
    t.Step(0);
    // Step leaves the count at 3, so it is put back to 0 to make this the opening dab of a stroke.
    t.tool.dabCount = 0;
    zCRect rect;
    ASSERT_EQ(t.tool.StampFirstSegment(&t.s.canvas, &t.s.target, rect), 0);
    ASSERT_EQ(t.tool.dabs.size(), 1u);
    EXPECT_EQ(t.tool.dabs[0].kind, 0);
    // Radius 5 at both ends: the start lies 5 cells behind (start cap 1).
    EXPECT_FLOAT_EQ(t.tool.previousTrack.sample.x, 25);
    EXPECT_FLOAT_EQ(t.tool.dabs[0].a0.x, 25);
    EXPECT_FLOAT_EQ(t.tool.dabs[0].a0.y, 35);
    EXPECT_FLOAT_EQ(t.tool.dabs[0].b1.x, 30);
    EXPECT_EQ(t.tool.texturePhase, 11);  // round(5 + 5.5)
}

TEST(Stamping, EndCapReachesPastTheLastSample) {
    StampSetup t;
    t.Step(0);
    // Both cross lines are put on the last sample at x 30, as if the stroke had already been
    // stamped up to there. The quad logged afterwards is then the cap alone, from 30 to 30 + 5 =
    // 35.
    t.tool.currentTrack.edge0 = zCFPoint(30, 35);
    t.tool.currentTrack.edge1 = zCFPoint(30, 45);
    t.tool.previousTrack.edge0 = zCFPoint(30, 35);
    t.tool.previousTrack.edge1 = zCFPoint(30, 45);
    zCRect rect;
    ASSERT_EQ(t.tool.StampLastSegment(&t.s.canvas, &t.s.target, rect), 0);
    ASSERT_EQ(t.tool.dabs.size(), 1u);
    EXPECT_EQ(t.tool.dabs[0].kind, 1);
    EXPECT_FLOAT_EQ(t.tool.dabs[0].b0.x, 35);
    EXPECT_FLOAT_EQ(t.tool.dabs[0].a0.x, 30);
    EXPECT_EQ(t.tool.texturePhase, 500);
}

// A tap covers a square 2r across and 2 tap lengths x r along, centred on the sample
// and turned to the pen's azimuth, or to the stroke's direction for an upright pen.
TEST(Stamping, TapIsASquareTurnedToThePen) {
    // The upright cases carry azimuth 0.9 on purpose: turned the way the tilted case is, it would
    // give a sweep far from both 0 and 30 degrees, so using it for an upright pen would fail. For
    // the tilted case, sin and cos of 2.75 pi are 0.707 and -0.707, which is the expected -45
    // degrees.
    const struct {
        const char* name;
        float altitude;
        float azimuth;
        float direction;
        float expectedAlong;  // degrees of the sweep direction
    } cases[] = {
        {"upright, heading right", 1.0f, 0.9f, 0, 0},
        {"upright, heading down-right", 1.0f, 0.9f, 30, 30},
        {"tilted, azimuth 0.125", 0.5f, 0.125f, 0, -45},  // (sin, cos) of 2.75 pi
    };
    for (const auto& c : cases) {
        StampSetup t;
        // With no dab stamped yet, the closing call has a whole stroke to paint by itself and
        // produces a tap of kind 4, not an end cap of kind 1.
        t.tool.dabCount = 0;
        // Differs from the samples' own pressure of 0.1, so the 0.5 expected below can only come
        // from the stroke's maximum.
        t.tool.strokeMaxPressure = 0.5f;
        t.tool.previousTrack.sample = CStrokeSample(40, 40, 0.1f, c.altitude, c.azimuth, 1);
        t.tool.currentTrack.sample = CStrokeSample(40, 40, 0.1f, c.altitude, c.azimuth, 1);
        t.tool.currentTrack.direction = Dir(c.direction);
        t.tool.brushSize = 20;
        zCRect rect;
        ASSERT_EQ(t.tool.StampLastSegment(&t.s.canvas, &t.s.target, rect), 0) << c.name;
        ASSERT_EQ(t.tool.dabs.size(), 1u) << c.name;
        const auto& d = t.tool.dabs[0];
        EXPECT_EQ(d.kind, 4) << c.name;
        // Two sides of 20 and the diagonal a0 to b1 of 20 x sqrt(2) = 28.28 together force right
        // angles, so a skewed quad of the right side lengths fails. The middle of that diagonal is
        // the centre of the square.
        EXPECT_NEAR(Dist(d.a0, d.a1), 20, 1e-3) << c.name;
        EXPECT_NEAR(Dist(d.b0, d.b1), 20, 1e-3) << c.name;
        EXPECT_NEAR(Dist(d.a0, d.b0), 20, 1e-3) << c.name;
        EXPECT_NEAR(Dist(d.a0, d.b1), 20 * std::sqrt(2.0f), 1e-3) << c.name;
        EXPECT_NEAR((d.a0.x + d.b1.x) / 2, 40, 1e-3) << c.name;
        EXPECT_NEAR((d.a0.y + d.b1.y) / 2, 40, 1e-3) << c.name;
        // The side from a0 to b0 is 20 long, so dividing by 20 gives a unit vector that can be
        // compared with Dir.
        const zCFPoint sweep((d.b0.x - d.a0.x) / 20, (d.b0.y - d.a0.y) / 20);
        EXPECT_NEAR(sweep.x, Dir(c.expectedAlong).x, 1e-4) << c.name;
        EXPECT_NEAR(sweep.y, Dir(c.expectedAlong).y, 1e-4) << c.name;
        EXPECT_FLOAT_EQ(t.tool.currentTrack.sample.pressure, 0.5f) << c.name;
        EXPECT_EQ(t.tool.pathLength, 10000 + 0.0f) << c.name;
        // An upright tap heading right covers the 20 x 20 square around the sample.
        if (c.direction == 0 && c.altitude == 1.0f) {
            const auto covered = Surface::Covered(t.tool.calls);
            // Positions are keys of a map, so a cell reached twice counts once. The bounds allow
            // 21 x 21 = 441 cells and at least 400 are required, which leaves room only for the
            // rasteriser's choice at the borders. A cell that could not be located is recorded as
            // (-1, -1) and fails the bounds.
            for (const auto& [pos, coverage] : covered) {
                EXPECT_TRUE(pos.first >= 30 && pos.first <= 50 && pos.second >= 30 && pos.second <= 50)
                    << pos.first << "," << pos.second << " " << coverage;
            }
            EXPECT_GE(covered.size(), 400u);
        }
    }
}

// A brush without width is not an error: the call still returns 0, but reports an empty rectangle
// and asks for no undo area.
TEST(Stamping, ZeroRadiusPaintsNothing) {
    StampSetup t;
    t.Step(0);
    t.tool.brushSize = 0;
    zCRect rect;
    ASSERT_EQ(t.tool.StampSegment(&t.s.canvas, &t.s.target, rect), 0);
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_TRUE(t.tool.calls.empty());
    EXPECT_TRUE(t.s.canvas.undoAreas.empty());
}

TEST(Stamping, DabOffTheCanvasKeepsTheLastEdges) {
    StampSetup t;
    t.Step(0);
    t.tool.currentTrack.sample = CStrokeSample(200, 40, 0.5f, 1, 0, 0);
    // The whole quad lies between x 190 and 195 on a canvas 80 wide. The dab is dropped before the
    // rasteriser is called, and the previous edges stay at 190 instead of moving on to 195.
    t.tool.currentTrack.edge0 = zCFPoint(195, 35);
    t.tool.currentTrack.edge1 = zCFPoint(195, 45);
    t.tool.previousTrack.edge0 = zCFPoint(190, 35);
    t.tool.previousTrack.edge1 = zCFPoint(190, 45);
    zCRect rect;
    ASSERT_EQ(t.tool.StampDab(&t.s.canvas, &t.s.target, rect), 0);
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_TRUE(t.s.canvas.undoAreas.empty());
    EXPECT_TRUE(t.tool.dabs.empty());
    EXPECT_EQ(t.tool.previousTrack.edge0.x, 190);
}

TEST(Stamping, CrossedCrossLinesPaintATriangle) {
    StampSetup t;
    t.Step(0);
    // One cross line runs from (30, 30) to (50, 50), the other from (30, 50) to (50, 30). They
    // meet at (40, 40), which has to be the pivot handed to the rasteriser along with mode 5 or 6.
    SetQuad(t.tool, {30, 30}, {50, 50}, {30, 50}, {50, 30});
    t.tool.currentTrack.sample = CStrokeSample(40, 40, 0.5f, 1, 0, 0);
    zCRect rect;
    ASSERT_EQ(t.tool.StampDab(&t.s.canvas, &t.s.target, rect), 0);
    ASSERT_EQ(t.tool.dabs.size(), 1u);
    EXPECT_TRUE(t.tool.dabs[0].mode == 5 || t.tool.dabs[0].mode == 6);
    EXPECT_NEAR(t.tool.dabs[0].pivot.x, 40, 1e-4);
    EXPECT_NEAR(t.tool.dabs[0].pivot.y, 40, 1e-4);
}

TEST(Stamping, GrainStatisticsOfTheFirstDab) {
    StampSetup t;
    // A checkerboard of 40 and 80, so a dab over several cells meets both values and its minimum
    // has to come out below its maximum.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) t.s.grainNav->At(x, y) = static_cast<uint8_t>(40 + 40 * ((x + y) & 1));
    t.Step(0);
    // Here -1 marks the previous pair as unset; the first dab then has to fill both tracks with
    // the same statistics.
    t.tool.previousTrack.grainMin = -1;
    t.tool.previousTrack.grainMax = -1;
    zCRect rect;
    ASSERT_EQ(t.tool.StampDab(&t.s.canvas, &t.s.target, rect), 0);
    EXPECT_EQ(t.tool.previousTrack.grainMin, t.tool.currentTrack.grainMin);
    EXPECT_EQ(t.tool.previousTrack.grainMax, t.tool.currentTrack.grainMax);
    EXPECT_GE(t.tool.currentTrack.grainMin, 40);
    EXPECT_LE(t.tool.currentTrack.grainMax, 80);
    EXPECT_LT(t.tool.currentTrack.grainMin, t.tool.currentTrack.grainMax);
    // The next dab moves the pair into the previous track.
    const int32_t firstMax = t.tool.currentTrack.grainMax;
    // 77 is neither of the two grain values, so finding it in the previous track shows that the
    // pair was moved there and not measured again.
    t.tool.currentTrack.grainMax = 77;
    ASSERT_EQ(t.tool.StampDab(&t.s.canvas, &t.s.target, rect), 0);
    EXPECT_EQ(t.tool.previousTrack.grainMax, 77);
    EXPECT_NE(firstMax, -1);
}

TEST(Stamping, MidpointsMeasureThePath) {
    StampSetup t;
    t.Step(0);
    t.tool.dabCount = 0;
    t.tool.pathLength = 0;
    zCRect rect;
    ASSERT_EQ(t.tool.StampSegment(&t.s.canvas, &t.s.target, rect), 0);
    EXPECT_FLOAT_EQ(t.tool.lastSegmentLength, 0);  // the first dab starts the path
    // Set by hand so the second call counts as a continuation. It runs from x 30 to 36, adding 6
    // to a path that the first call left at 0.
    t.tool.dabCount = 1;
    t.tool.previousTrack.sample = t.tool.currentTrack.sample;
    t.tool.currentTrack.sample = CStrokeSample(36, 40, 0.5f, 1, 0, 0);
    ASSERT_EQ(t.tool.StampSegment(&t.s.canvas, &t.s.target, rect), 0);
    EXPECT_FLOAT_EQ(t.tool.lastSegmentLength, 6);
    EXPECT_FLOAT_EQ(t.tool.pathLength, 6);
}

}  // namespace
