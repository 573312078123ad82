/*
 * Runs the paint roller from its per-cell law up to whole strokes and compares the results with
 * values worked out by hand. The first tests feed single cells and loads through the tool: what a
 * dab leaves on the canvas, what the roller takes up before it, and how a stroke start refills the
 * load. A further test covers limits, properties and the stored settings. The last one paints full
 * strokes on a surface twice and demands identical cells, so whatever feeds the result, such as
 * the seed, grain, clock and samples, has to be fixed by the test itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/tools/roller/CPaintRoller.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/Unpacked.h"

namespace {

using tooltest::Cell;

TEST(RollerLaw, PressesAndLays) {
    const struct {
        const char* name;
        float pressure;
        CPaintCell before;
        CPaintCell after;
    } cases[] = {
        // Full pressure lays no thickness: one unit of amount and thin paint (D 255 -> 127).
        {"full pressure on paper", 1, Cell(0), Cell(0x7F102030, 1, 0, 250, 10)},
        // Pressed by round(2.0667 x 600) = 1240: the 640 beyond the amount come off alpha,
        // wetness, gloss and sheen, none below 0.
        {"full pressure on wet paint", 1, Cell(0xFF000000, 600, 65535, 100, 100), Cell(0x7F102030, 1, 64895, 250, 10)},
        // t = round(0.8 x 0.75 x 100) = 60: the cell rises to 60 and turns wet.
        {"light pressure on paper", 0.2f, Cell(0), Cell(0xFF102030, 60, 65535, 250, 10)},
        // Dry paint counts as half its amount: target 59 - 50, pressed by round(1.0427 x 100).
        {"light pressure on dry paint", 0.2f, Cell(0xFF000000, 100, 0), Cell(0xFF102030, 10, 65535, 250, 10)},
    };
    // In the wet row the press of 1240 uses up the amount of 600 first. The other 640 come off the
    // wetness, 65535 - 640 = 64895, while gloss and sheen of 100 stop at 0 before the new 250 and
    // 10 are laid.
    for (const auto& c : cases) {
        // One paint laying 100 per dab.
        tooltest::FlatLaw<CPaintRoller> roll({0xFF102030, 100, 250, 10}, c.pressure);
        const CPaintCell got = roll.Apply(c.before);
        tooltest::ExpectCell(got, c.after, c.name);
    }
}

TEST(Roller, PicksUpBeforeEachDab) {
    const struct {
        const char* name;
        bool offCanvas;
        CPaintCell canvas;
        // The amount packs two numbers: the low half is what the next dab lays, the high half is
        // the reserve in units of 20. So 100u << 16 is a reserve of 2000 with nothing to lay yet,
        // and the 1937 left after laying 63 is stored as 96, the remainder being dropped.
        CWidePaintCell load;
        uint32_t word;    // lays | holds / 20 << 16
        uint32_t colour;  // 0: only the alpha is checked
        uint32_t alpha;
        uint32_t gloss, sheen;
    } cases[] = {
        // cap = 60 x 0.875 x 1 + 10 = 62.5; 2000 - 63 left.
        {"off the canvas", true, Cell(0), {0x80112233, 100u << 16, 5, 6}, 63u | (96u << 16), 0x112233, 255, 5, 6},
        // W = 2560 above the load: m = 128 + (127 x 2560 / 4560) / 2 = 163 takes gloss and sheen toward the cell.
        {"wet paint", false, Cell(0xFF405060, 30, 1, 200, 100), {0xFF000000, 100u << 16, 0, 0}, 63u | (224u << 16), 0,
         255, 73, 36},
        {"dry paint", false, Cell(0xFF405060, 30, 0, 200, 100), {0x00112233, 100u << 16, 5, 6}, 63u | (96u << 16),
         0x112233, 255, 5, 6},
        // Nothing held: alpha fades to round(128 x 0.9 + 32 x 0.1).
        {"empty roller over paint", false, Cell(0x40405060, 30, 0), {0x80112233, 0, 5, 6}, 0, 0x112233, 118, 5, 6},
        // With loading 0 nothing is held, so only what lies on the canvas is laid.
        {"empty roller off the canvas", true, Cell(0), {0x80112233, 0, 5, 6}, 0, 0x112233, 0x80, 5, 6},
    };
    for (const auto& c : cases) {
        // A new tool for each row keeps one case from leaking into the next. The curves are
        // interleaved in pairs, so 60 * 2 + 1 is the second curve at point 60, the same cell index
        // that is passed to OnPickUpCell.
        CPaintRoller tool;
        tool.curves[60 * 2 + 1] = 0.5f;
        tool.currentTrack.sample.pressure = 0.5f;
        tool.dabKind = -1;
        CWidePaintCell e = c.load;
        // A null cell pointer stands for a spot off the canvas. The load is changed in place,
        // which is why it is copied out of the table first.
        tool.OnPickUpCell(c.offCanvas ? nullptr : &c.canvas, e, 60);
        // Both halves are compared as one word; the message prints them apart, so a failure shows
        // whether the laid part or the reserve is off.
        EXPECT_EQ(Unpacked(e.amount), c.word) << c.name << " " << (e.amount & 0xFFFF) << " " << (e.amount >> 16);
        EXPECT_EQ(Unpacked(e.colour) >> 24, c.alpha) << c.name;
        if (Unpacked(c.colour) != 0) {
            EXPECT_EQ(Unpacked(e.colour) & 0xFFFFFF, Unpacked(c.colour)) << c.name;
        } else {
            // The load in this row starts as pure black, so any colour at all proves that canvas
            // paint was mixed in, without fixing the exact blend.
            EXPECT_NE(Unpacked(e.colour) & 0xFFFFFF, 0u) << c.name;
        }
        EXPECT_EQ(e.gloss, c.gloss) << c.name;
        EXPECT_EQ(e.sheen, c.sheen) << c.name;
    }
}

TEST(Roller, StrokeStartReinksAFifthAndDrawsItsAmounts) {
    // The roller is not handed this object, yet the blue and the sheen set here must turn up in
    // its load when the stroke begins.
    FakeToolHost host;
    host.colour = 0xFF0000FF;
    host.sheen = 0.2f;
    const struct {
        float loading;
        float size;
        uint32_t reserve;
    } cases[] = {{0.5f, 0.5f, 1552}, {1.0f, 2.0f, 2865}, {0.0f, 0.5f, 0}};
    for (const auto& c : cases) {
        CPaintRoller tool;
        tool.loading = c.loading;
        tool.size = c.size;
        tool.noiseSeed = 7;
        // Red from an earlier stroke fills the load, so the share of blue that the stroke start
        // mixes in can be told from what was there before.
        for (CWidePaintCell& e : tool.currentTrack.load) e.colour = 0xFFFF0000;
        tool.OnStrokeBegin();
        // The same generator is run beside the tool from the same start: a 64-bit seed of 7 is a
        // low word of 7 and a high word of 0.
        RandomState expected{7, 0};
        for (int32_t i = 0; i < kBrushLoadCells; ++i) {
            const CWidePaintCell& e = tool.currentTrack.load[i];
            // Only the two lowest bits of a draw are kept, so a cell starts with 0 to 3 to lay.
            // One draw goes to each cell in index order; an extra draw or another order would
            // shift the cells after it.
            ASSERT_EQ(Unpacked(e.amount) & 0xFFFF, DrawRandom(expected) & 3) << i;
            EXPECT_EQ(Unpacked(e.amount) >> 16, c.reserve) << c.loading;
            EXPECT_EQ(e.gloss, 250u);
            // The host's sheen of 0.2 becomes 0.2 x 255 = 51.
            EXPECT_EQ(e.sheen, 51u);
        }
        // The seed moved on by the 120 draws.
        EXPECT_EQ(static_cast<uint32_t>(tool.noiseSeed), expected.w0);
        EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(tool.noiseSeed) >> 32), expected.w1);
        // A fifth of blue over red: still mostly red.
        const CPixel mixed = tool.currentTrack.load[0].colour;
        EXPECT_EQ(mixed >> 24, 0xFFu);
        EXPECT_GT((mixed >> 16) & 0xFF, mixed & 0xFF);
        EXPECT_GT(mixed & 0xFF, 0u);
    }
}

TEST(Roller, SettingsPropertiesAndLimits) {
    CPaintRoller tool;
    EXPECT_EQ(tool.GetToolId(), 4915);
    EXPECT_FLOAT_EQ(tool.GetPressure(), 0.25f);
    // Both ends of the pressure range must give the same width: size alone moves the brush between
    // 3 and 400.
    for (const float p : {0.0f, 1.0f}) {
        tool.size = 0;
        EXPECT_FLOAT_EQ(tool.GetBrushSize(p), 3.0f);
        tool.size = 1;
        EXPECT_FLOAT_EQ(tool.GetBrushSize(p), 400.0f);
    }
    // The reference values are read after SetSize, since the size decides the noise scale: 710 x
    // 0.5 + 2840 = 3195. Loading and thinning are then changed and must leave both the curve and
    // the scale as they were.
    tool.SetSize(0.5f);
    const float b10 = tool.curves[10 * 2 + 1];
    const float scale = tool.noiseScale;
    EXPECT_FLOAT_EQ(scale, 710 * 0.5f + 2840);
    // Edges fade: point 0 lays nothing, point 60 the full profile.
    EXPECT_FLOAT_EQ(tool.curves[0], 0.0f);
    EXPECT_GT(tool.curves[60 * 2], tool.curves[2 * 2]);
    ASSERT_EQ(tool.SetProperty(kRollerLoadingProperty, 0.9f), kSuccess);
    ASSERT_EQ(tool.SetProperty(kRollerThinningProperty, 0.1f), kSuccess);
    EXPECT_FLOAT_EQ(tool.curves[10 * 2 + 1], b10);
    EXPECT_FLOAT_EQ(tool.noiseScale, scale);
    EXPECT_FLOAT_EQ(tool.GetProperty(kRollerLoadingProperty), 0.9f);
    ASSERT_EQ(tool.SetProperty(kRollerOptionProperty, 0.0f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(kRollerOptionProperty), 0.0f);

    zCMemFile out;
    ASSERT_EQ(tool.WriteToolSettings(&out), 0);
    // Two little-endian floats, thinning before loading: 0.1 is 0x3DCCCCCD and 0.9 is 0x3F666666.
    // The option set just above is not part of the stored block, and swapping the two would change
    // how stored settings are read.
    const std::vector<uint8_t> expected = {0xCD, 0xCC, 0xCC, 0x3D, 0x66, 0x66, 0x66, 0x3F};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBlock()->data, out.GetBlock()->data + out.GetSize()), expected);
    zCMemFile in;
    // Out-of-range input is limited on reading: -2 becomes a thinning of 0 and infinity a loading
    // of 1. The rewind is needed because writing leaves the position at the end.
    EXPECT_EQ(kSuccess, in.WriteFloat(-2.0f));
    EXPECT_EQ(kSuccess, in.WriteFloat(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(kSuccess, in.Rewind());
    CPaintRoller reader;
    ASSERT_EQ(reader.ReadToolSettings(&in, 8), 0);
    EXPECT_EQ(reader.thinning, 0.0f);
    EXPECT_EQ(reader.loading, 1.0f);
    zCMemFile truncated;
    // Four bytes are present where eight are announced, so the second float is missing and the
    // read has to report an error.
    EXPECT_EQ(kSuccess, truncated.WriteFloat(0.5f));
    EXPECT_EQ(kSuccess, truncated.Rewind());
    EXPECT_NE(CPaintRoller().ReadToolSettings(&truncated, 8), 0);

    EXPECT_EQ(tooltest::PropertyIdsAndKinds(tool),
              (tooltest::IdKinds{{3000000154u, 0}, {3000000155u, 0}, {3000000156u, 0}, {3000000166u, 2}, {3000000168u, 3}}));
    // Pressure, loading and option all differ from their defaults by now, so the checks below can
    // pass only if the reset restores them.
    tool.SetPressure(0.9f);
    tool.ResetSettings();
    EXPECT_FLOAT_EQ(tool.GetPressure(), 0.25f);
    EXPECT_FLOAT_EQ(tool.loading, 0.5f);
    EXPECT_EQ(tool.GetOptionFlag(), 1);
}

std::vector<CPaintCell> Cells(CPaintCellMap& map) {
    std::vector<CPaintCell> out;
    CPaintCellNav nav(&map);
    // Cells are gathered row by row, and a null from the navigator becomes a zeroed cell. The
    // result thus has Width x Height entries whatever was painted, which lets two runs be compared
    // as plain memory.
    for (int32_t y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < map.Width(); ++x) {
            const CPaintCell* c = nav.Next(1);
            out.push_back(c ? *c : CPaintCell{});
        }
    }
    return out;
}

TEST(Roller, StrokesReplayExactly) {
    host::FakeClock clock(1000000);
    FakeToolHost host;
    host.colour = 0xFF30A040;
    // Each run builds its own surface and roller, but the clock is shared and keeps advancing. The
    // second run therefore starts at a later time, and its cells must not depend on that.
    const auto run = [&](bool painted, int32_t strokes) {
        stamptest::Surface s(150, 130, 8, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) s.grainNav->At(x, y) = static_cast<uint8_t>((x * 37 + y * 91) & 255);
        s.target.grainStrength = 128;
        s.target.grainStep = 40000;
        if (painted) {
            CPaintCellNav nav(&s.map);
            for (int32_t y = 30; y < 100; ++y) {
                nav.MoveTo(10, y);
                // Amounts climb from 350 at x = 10 to 995 at x = 139, so the roller crosses wet
                // paint of changing thickness instead of an even coat.
                for (int32_t x = 10; x < 140; ++x) *nav.Next(0) = Cell(0xFF2050A0, 300 + 5 * x, 30000, 90, 40);
            }
        }
        CPaintRoller roller;
        roller.SetSize(0.05f);
        // Earlier strokes leave their colour in the load and move the seed.
        for (int32_t k = 0; k <= strokes; ++k) {
            CStrokeSample first(20, 40 + 20 * k, 0.5f, 1, 0, 1);
            EXPECT_EQ(roller.BeginStroke(&s.canvas, &s.target, first), 0);
            for (int32_t i = 1; i < 30; ++i) {
                clock.AdvanceMilliseconds(20);
                CStrokeSample sample(20 + 4 * i, 40 + 20 * k + 10 * std::sin(i * 0.2f), 0.3f + 0.02f * i, 1, 0, 1);
                EXPECT_EQ(roller.ContinueStroke(&s.canvas, &s.target, sample, 1), 0);
            }
            CStrokeSample last(136, 40 + 20 * k, 0.9f, 1, 0, 1);
            EXPECT_EQ(roller.EndStroke(&s.canvas, &s.target, last), 0);
        }
        return Cells(s.map);
    };
    for (const bool painted : {false, true}) {
        const auto first = run(painted, 1);
        const auto second = run(painted, 1);
        EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(CPaintCell)), 0) << painted;
        // Two untouched surfaces would also be equal, so this counts painted cells whose colour is
        // not that of the block and asks for more than 500.
        int32_t rolled = 0;
        for (const CPaintCell& c : first) rolled += ((c.colour & 0xFFFFFF) != 0x2050A0 && (c.colour >> 24) != 0);
        EXPECT_GT(rolled, 500) << painted;
    }
}

}  // namespace
