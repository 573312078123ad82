/*
 * Checks the airbrush at three depths: one spray step on hand-set tracks, whole strokes played
 * through begin, continue and end, and the size, settings and property calls on a bare tool.
 * Colour and sheen reach the tool through the fake host, and time passes through a fake clock that
 * the stroke player moves on. Results are read back from the surface's cell map, either cell by
 * cell against worked figures or as a flat list compared byte for byte. Strokes that must match
 * start from a fresh tool and surface with the same stroke count and noise seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/tools/airbrush/CAirBrushNew.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"

namespace {

using stamptest::Surface;
using tooltest::Cell;

// Sprays a single step without a stroke around it. The caller may change the tool's fields between
// construction and the step, as the tilt test does.
struct SprayRig {
    FakeToolHost host;
    CAirBrushNew tool;
    SprayRig() {
        host.colour = 0xFF3060C0;
        host.sheen = 0.5f;
        // The full width is 1 + 149 x 0.5 = 75.5, and R is half of that.
        tool.size = 0.5f;  // R = 37.75
    }
    // One spray step at `at` with an upright pen moving right.
    zCRect Step(Surface& s, zCFPoint at, float altitude = 1, float pressure = 1) {
        // Both tracks and the previous midpoint get the same position, so the segment has no
        // length and the sprayed area depends on size, tilt and direction alone.
        for (CStrokeTrack* t : {&tool.previousTrack, &tool.currentTrack}) {
            t->sample = CStrokeSample(at, pressure, altitude, 0, 1);
            t->direction = zCFPoint(1, 0);
        }
        tool.previousDabMidpoint = at;
        zCRect rect;
        EXPECT_EQ(tool.StampSegment(&s.canvas, &s.target, rect), 0);
        return rect;
    }
};

TEST(Airbrush, SprayAreaFollowsTheTilt) {
    // Expected edges are rounded outwards. Upright, 200 - 37.75 = 162.25 becomes 162 and 237.75
    // becomes 238. With the forced tilt, 37.75 / sqrt(0.375) = 61.6 gives a bottom of 262, and
    // 0.4698 x 37.75 = 17.7 gives a top of 182.
    const struct {
        const char* name;
        float forcedTilt;
        float altitude;
        zCRect expected;
    } cases[] = {
        // Upright: a square of half side R around the pen.
        {"upright", 0, 1, zCRect(162, 162, 238, 238)},
        // Forced tilt 1 sprays as at altitude 0.375: from -R / sqrt(t) behind to 0.4698 R ahead,
        // turned half a turn by the stroke's direction.
        {"forced tilt", 1, 1, zCRect(162, 182, 238, 262)},
        // A mean altitude of 0 counts as upright, so the area stays finite.
        {"altitude 0", 0, 0, zCRect(162, 162, 238, 238)},
    };
    for (const auto& c : cases) {
        SprayRig rig;
        rig.tool.forcedTilt = c.forcedTilt;
        Surface s(400, 400);
        const zCRect got = rig.Step(s, zCFPoint(200, 200), c.altitude);
        EXPECT_EQ(got.left, c.expected.left) << c.name;
        EXPECT_EQ(got.top, c.expected.top) << c.name;
        EXPECT_EQ(got.right, c.expected.right) << c.name;
        EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
        ASSERT_EQ(s.canvas.undoAreas.size(), 1u) << c.name;
    }
}

TEST(Airbrush, DepositsColourGlossAndSheenOnly) {
    SprayRig rig;
    Surface s(120, 120);
    CPaintCellNav nav(&s.map);
    // The upper half gets an amount that differs by column and a wetness that differs by row, so a
    // change to either shows in the cell where it happens. The lower half stays empty, so colour,
    // gloss and sheen there come from the spray alone.
    for (int32_t y = 0; y < 60; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < 120; ++x) *nav.Next(0) = Cell(0xFF808080, static_cast<uint16_t>(x * 11), 5000 + y, 9, 9);
    }
    rig.Step(s, zCFPoint(60, 60));
    int32_t sprayed = 0;
    for (int32_t y = 0; y < 120; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < 120; ++x) {
            const CPaintCell* c = nav.Next(1);
            // A null cell was never written, so it has nothing to compare.
            if (!c) continue;
            EXPECT_EQ(c->amount, y < 60 ? x * 11 : 0);
            EXPECT_EQ(c->wetness, y < 60 ? 5000 + y : 0);
            if (y >= 60 && (c->colour >> 24) != 0) {
                ++sprayed;
                EXPECT_EQ(c->colour & 0xFFFFFF, 0x3060C0u);
                // gloss ((127 x 105) >> 8) + 150, sheen round(0.5 x 254).
                EXPECT_EQ(c->gloss, 202);
                EXPECT_EQ(c->sheen, 127);
            }
        }
    }
    // The step covers 76 columns and 38 rows of the empty half, 2,888 cells in all, so 500 leaves
    // room for cells the spray misses.
    EXPECT_GT(sprayed, 500);
    // Near the centre one step gives about a third of the colour's alpha:
    // 255 x (5,242,860 + n - 65536) >> 24 with the speckle n in -65536..65535.
    nav.MoveTo(60, 60);
    // Row 60 is the first empty row, so this alpha has no older paint in it.
    const CPaintCell* centre = nav.Next(1);
    ASSERT_NE(centre, nullptr);
    EXPECT_GE(centre->colour >> 24, 78u);
    EXPECT_LE(centre->colour >> 24, 80u);
}

// Plays the samples 20 ms apart; the list must not be empty. The last sample is used twice, once
// to continue and once to end the stroke. The tool gets copies, so the caller's list stays
// unchanged. A failed ASSERT leaves this helper but not the test that called it.
void Play(CToolBase& tool, Surface& s, const std::vector<CStrokeSample>& samples, host::FakeClock& clock,
          int32_t throttle = 1) {
    CStrokeSample first = samples.front();
    ASSERT_EQ(tool.BeginStroke(&s.canvas, &s.target, first), 0);
    for (size_t i = 1; i < samples.size(); ++i) {
        clock.AdvanceMilliseconds(20);
        CStrokeSample sample = samples[i];
        ASSERT_EQ(tool.ContinueStroke(&s.canvas, &s.target, sample, throttle), 0);
    }
    CStrokeSample last = samples.back();
    ASSERT_EQ(tool.EndStroke(&s.canvas, &s.target, last), 0);
}

std::vector<CPaintCell> Cells(CPaintCellMap& map) {
    std::vector<CPaintCell> out;
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < map.Width(); ++x) {
            const CPaintCell* c = nav.Next(1);
            // A missing cell becomes a zeroed one, so the list has width x height entries
            // whichever cells the map holds.
            out.push_back(c ? *c : CPaintCell{});
        }
    }
    return out;
}

bool Same(const std::vector<CPaintCell>& a, const std::vector<CPaintCell>& b) {
    // The size test comes first, since memcmp reads as many bytes from b as a has.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CPaintCell)) == 0;
}

// Thirty samples along a sine wave, with x from 20 to 120, y between 35 and 85 and pressure rising
// from 0.3 to 1. At size 0.1 the brush is 15.9 wide, so the path keeps well inside the 150 x 130
// surface.
std::vector<CStrokeSample> Curve() {
    std::vector<CStrokeSample> out;
    for (int32_t i = 0; i < 30; ++i) {
        const float t = static_cast<float>(i) / 29;
        out.emplace_back(20 + 100 * t, 60 + 25 * std::sin(t * 5), 0.3f + 0.7f * t, 0.6f, 0.15f, 1);
    }
    return out;
}

TEST(Airbrush, StrokesReplayTheirSpeckleExactly) {
    host::FakeClock clock(1000000);
    FakeToolHost host;
    host.colour = 0xFF3060C0;
    // The clock is shared and not reset, so a second run starts 29 x 20 = 580 ms later than the
    // first. Equal cells therefore also show that the speckle does not depend on the time of day.
    const auto run = [&](int32_t strokesBefore) {
        CAirBrushNew tool;
        tool.SetSize(0.1f);
        tool.SetStrokeCount(strokesBefore);
        tool.noiseSeed = strokesBefore;
        Surface s(150, 130);
        Play(tool, s, Curve(), clock);
        // A finished stroke moves the seed on by one, so the next stroke with the same tool starts
        // from a different seed.
        EXPECT_EQ(tool.noiseSeed, strokesBefore + 1);
        return Cells(s.map);
    };
    const auto first = run(3);
    EXPECT_TRUE(Same(first, run(3)));
    int32_t sprayed = 0;
    for (const CPaintCell& c : first) sprayed += (c.colour >> 24) != 0 ? 1 : 0;
    EXPECT_GT(sprayed, 1000);
    // Another stroke count draws another speckle.
    EXPECT_FALSE(Same(first, run(4)));
}

TEST(Airbrush, SpraysOnWhileThePenRestsUnlessSilenced) {
    host::FakeClock clock(1000000);
    FakeToolHost host;
    for (const float atRest : {1.0f, 0.0f, 0.5f}) {
        CAirBrushNew tool;
        ASSERT_EQ(tool.SetProperty(kAirSprayAtRestProperty, atRest), kSuccess);
        Surface s(100, 100);
        // Twelve equal samples give the pen no travel, so further dabs can come only from the 11 x
        // 20 = 220 ms that pass.
        std::vector<CStrokeSample> samples(12, CStrokeSample(50, 50, 0.8f, 1, 0, 1));
        Play(tool, s, samples, clock, 0);
        // The property acts as a switch: 0.5 reads back as 0 and sprays like 0.
        EXPECT_EQ(tool.GetProperty(kAirSprayAtRestProperty), atRest == 1.0f ? 1.0f : 0.0f);
        if (atRest == 1.0f)
            EXPECT_GT(tool.GetDabCount(), 3) << atRest;
        else
            EXPECT_LE(tool.GetDabCount(), 1) << atRest;
    }
}

TEST(Airbrush, TaperAndSmallSizes) {
    CAirBrushNew tool;
    tool.size = 0.5f;
    tool.taper = 0.5f;
    const struct {
        // Sizes before the lower limit. With this taper the width shrinks along 1030 units of
        // path: 38.25 at 515, about 1.07 at 1029, and 0 at the end.
        float path;
        float size;
    } cases[] = {{0, 75.5f}, {515, 1 + 149 * 0.5f * 0.5f}, {1029, 1 + 149 * 0.5f * (1 - 1029.0f / 1030)}, {1030, 0}};
    for (const auto& c : cases) {
        tool.pathLength = c.path;
        // The limit of 3 applies to sizes above 0, so 1.07 becomes 3 while a stroke that has
        // tapered out stays at 0.
        EXPECT_NEAR(tool.GetBrushSize(1), c.size < 3 && c.size > 0 ? 3.0f : c.size, 1e-3) << c.path;
    }
    // Below 3 the size stays 3 and the amount scales by the size before the limit.
    tool.taper = 0;
    tool.size = 0.005f;
    EXPECT_FLOAT_EQ(tool.GetBrushSize(1), 3.0f);
    // Read after GetBrushSize, which refreshes it: 1.745 here, although the call itself returned
    // 3.
    EXPECT_FLOAT_EQ(tool.cachedSize, 1 + 149 * 0.005f);
}

TEST(Airbrush, SettingsAndProperties) {
    CAirBrushNew tool;
    tool.forcedTilt = 0.25f;
    tool.taper = 0.5f;
    tool.silentAtRest = 1;
    zCMemFile out;
    ASSERT_EQ(tool.WriteToolSettings(&out), 0);
    // Twelve bytes, low byte first: forced tilt 0.25, taper 0.5, then the silent flag as a 32-bit
    // integer.
    const std::vector<uint8_t> expected = {0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBlock()->data, out.GetBlock()->data + out.GetSize()), expected);
    zCMemFile in;
    // Values out of range must load as usable ones: NaN becomes 0, 3 is cut to 1, and the flag 7
    // becomes 1. NaN needs its own case because it compares false with any limit.
    EXPECT_EQ(kSuccess, in.WriteFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(kSuccess, in.WriteFloat(3.0f));
    EXPECT_EQ(kSuccess, in.WriteI32(7));
    EXPECT_EQ(kSuccess, in.Rewind());
    CAirBrushNew reader;
    ASSERT_EQ(reader.ReadToolSettings(&in, 12), 0);
    EXPECT_EQ(reader.forcedTilt, 0.0f);
    EXPECT_EQ(reader.taper, 1.0f);
    EXPECT_EQ(reader.silentAtRest, 1);
    // Holds 4 of the 12 bytes announced, so the read must report failure.
    zCMemFile truncated;
    EXPECT_EQ(kSuccess, truncated.WriteFloat(0.5f));
    EXPECT_EQ(kSuccess, truncated.Rewind());
    EXPECT_NE(CAirBrushNew().ReadToolSettings(&truncated, 12), 0);

    EXPECT_EQ(tooltest::PropertyIdsAndKinds(tool),
              (tooltest::IdKinds{{3000000154u, 0}, {3000000160u, 0}, {3000000161u, 0}, {3000000162u, 2}, {3000000168u, 3}}));
    ASSERT_EQ(tool.SetProperty(kAirForcedTiltProperty, 0.75f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(kAirForcedTiltProperty), 0.75f);
    // All three fields are non-zero by now, so the zeros below can only come from the reset.
    tool.ResetSettings();
    EXPECT_EQ(tool.forcedTilt, 0.0f);
    EXPECT_EQ(tool.taper, 0.0f);
    EXPECT_EQ(tool.silentAtRest, 0);
    EXPECT_EQ(tool.GetToolId(), 4914);
}

}  // namespace
