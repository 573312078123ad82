/*
 * Checks the crayon and chalk brushes against numbers worked out by hand. The law tests put single
 * canvas cells through a tool's deposit step under a chosen pressure and relief, then read back
 * colour, gloss and wear. The others call the crayon's stroke start and pick-up directly on its
 * load, and check the sizes, curves, stored settings and properties of both brushes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/tools/crayon/CCrayonNew.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/support/FakeToolHost.h"
#include "tests/app/tools/ToolCells.h"

namespace {

using tooltest::Cell;
using tooltest::FlatLaw;

// The tip's paint, also the current colour, in the law tests.
const CWidePaintCell kTip{0xFF102030, 0, 77, 33};

// One case for either law: softness to grain go in, alpha and amount are expected back. The chalk
// test does not read softness and leaves it 0.
struct Row {
    const char* name;
    float softness;
    float pressure;
    int32_t grainMax;
    int32_t grain;
    uint32_t alpha;
    uint16_t amount;
};

TEST(CrayonLaw, DepositsOnTheHighPointsAndWears) {
    FakeToolHost host;
    host.colour = kTip.colour;
    // The first row's deposit would come to 977.5, far over the cap, and the cap of 242.5 is
    // rounded to 243. Softness 0 lowers the cap to 230.
    const Row rows[] = {
        // D = 255, Q = 1, W = 0.8, F2 = 0.3, e = -0.05: dep = 1.15 x 255 / 0.3, capped at 242.5.
        {"flat relief", 0.5f, 1, 0, 0, 243, 20},
        {"hard cap", 0.0f, 1, 0, 0, 230, 20},
        {"no pressure", 0.5f, 0, 0, 0, 0, 100},
        {"softness 1 at no pressure", 1.0f, 0, 0, 0, 0, 100},
        // Q = 0.25, W = 0.2, F2 = 0.15; e = 0.45 misses the valley, e = -0.05 on the peak.
        {"valley", 0.5f, 0.5f, 100, 50, 0, 80},
        {"peak", 0.5f, 0.5f, 100, 100, 170, 80},
    };
    for (const Row& r : rows) {
        FlatLaw<CCrayonNew> law(kTip, r.pressure, r.grainMax);
        law.tool.softness = r.softness;
        // The cell starts without colour, with amount 100 and wetness 1000. Wear takes the share W
        // of the amount, so W = 0.8 leaves 20 and W = 0.2 leaves 80, in the valley too, where no
        // paint is laid down.
        const CPaintCell got = law.Apply(Cell(0, 100, 1000), r.grain);
        EXPECT_EQ(got.colour >> 24, r.alpha) << r.name;
        if (r.alpha) {
            EXPECT_EQ(got.colour & 0xFFFFFF, 0x102030u) << r.name;
            EXPECT_EQ(got.gloss, 77) << r.name;
            EXPECT_EQ(got.sheen, 33) << r.name;
        }
        EXPECT_EQ(got.amount, r.amount) << r.name;
        EXPECT_EQ(got.wetness, 4) << r.name;  // dried by D = 255 even without a deposit
    }
}

TEST(ChalkLaw, DepositsWithARandomGloss) {
    FakeToolHost host;
    host.colour = kTip.colour;
    const Row rows[] = {
        {"full pressure", 0, 1, 0, 0, 255, 20},
        // Q = 0.5, W = 0.4, F2 = 0.3, e = 0.45: 0.25 x 0.5 x 255 / 0.3.
        {"mid relief", 0, 0.5f, 100, 50, 106, 60},
        {"no pressure", 0, 0, 0, 0, 0, 100},
    };
    for (const Row& r : rows) {
        // A new law for each row starts the seed at 0 again, so the rows can share one z.
        FlatLaw<CChalkNew> law(kTip, r.pressure, r.grainMax);
        const CPaintCell got = law.Apply(Cell(0, 100, 1000), r.grain);
        EXPECT_EQ(got.colour >> 24, r.alpha) << r.name;
        EXPECT_EQ(got.amount, r.amount) << r.name;
        EXPECT_EQ(got.wetness, 4) << r.name;
        // Seed 0: z = (214013 ^ 0x9E3779B9) & 0xFFFF = 14916.
        if (r.alpha) {
            // The gloss is noise scaled by the deposit and not the tip's 77: alpha 255 gives 255 x
            // 14916 / 65536 = 58, alpha 106 gives 24.
            EXPECT_EQ(got.gloss, (r.alpha * 14916) >> 16) << r.name;
        }
    }
    FlatLaw<CChalkNew> law(kTip, 1);
    const CPaintCell first = law.Apply(Cell(0, 0, 0), 0);
    const CPaintCell second = law.Apply(Cell(0, 0, 0), 0);
    EXPECT_NE(first.gloss, second.gloss);  // the seed advanced
}

TEST(Crayon, StrokeStartKeepsATintOfTheOldTip) {
    FakeToolHost host;
    host.colour = 0xFF0000FF;
    CCrayonNew crayon;
    // All entries get the same old paint, so entry 5 can speak for the rest. Gloss 0 has to rise
    // toward 230 and sheen 200 to fall toward 0, which tries the blend in both directions.
    for (CWidePaintCell& c : crayon.currentTrack.load) c = CWidePaintCell{0xFFFF0000, 1234, 0, 200};
    crayon.OnStrokeBegin();
    const CWidePaintCell& e = crayon.currentTrack.load[5];
    EXPECT_EQ(e.colour >> 24, 0xFFu);
    EXPECT_GT((e.colour >> 16) & 0xFF, 0x80u);  // alpha 180 of red over blue
    EXPECT_GT(e.colour & 0xFF, 0u);
    EXPECT_EQ(e.amount, 0u);
    EXPECT_EQ(e.gloss, 161u);   // 0 + floor(230 x 180 / 256)
    // Rounding down matters for a falling value: -140.6 becomes -141 and gives 59, where cutting
    // toward zero would give 60.
    EXPECT_EQ(e.sheen, 59u);    // 200 + floor(-200 x 180 / 256) = 200 - 141
}

TEST(Crayon, PickUpMixesTheCanvasIntoTheLoad) {
    FakeToolHost host;
    host.colour = 0xFF000000;
    CCrayonNew crayon;
    crayon.currentTrack.sample.pressure = 0;
    CWidePaintCell load{0xFF000000, 0, 0, 0};
    // Without a canvas cell there is nothing to pick up, and the load stays as it was.
    crayon.OnPickUpCell(nullptr, load, 60);
    EXPECT_EQ(load.colour, 0xFF000000u);
    // Pressure 0: k = 0, the white comes in at 1/256 only, m = 3.
    const CPaintCell white = Cell(0xFFFFFFFF, 0, 0);
    crayon.OnPickUpCell(&white, load, 60);
    EXPECT_LT(load.colour & 0xFF, 0x40u);
    EXPECT_EQ(load.gloss, 3u);  // floor(230 x 4 / 256)
    crayon.currentTrack.sample.pressure = 1;
    crayon.dabKind = 0;
    // A fresh black load, so that the white already mixed in at pressure 0 does not count here.
    CWidePaintCell hard{0xFF000000, 0, 0, 0};
    crayon.OnPickUpCell(&white, hard, 60);
    EXPECT_GT(hard.colour & 0xFF, load.colour & 0xFF);
}

TEST(CrayonChalk, SizesCurvesSettingsAndProperties) {
    CCrayonNew crayon;
    CChalkNew chalk;
    crayon.size = 0.5f;
    chalk.size = 0.5f;
    // 2.5 + 72.5 x 40 x 0.5 / 50 at no pressure, x 50 at full.
    EXPECT_NEAR(crayon.GetBrushSize(0), 31.5f, 1e-4);
    EXPECT_NEAR(chalk.GetBrushSize(1), 38.75f, 1e-4);
    EXPECT_FLOAT_EQ(crayon.GetSpacingForSize(8), 2.6f);
    // The curves are held in pairs: entry 60 begins at 60 x 2, with its second value right behind
    // it.
    EXPECT_NEAR(crayon.curves[60 * 2], 0.9025f, 1e-6);
    EXPECT_NEAR(chalk.curves[0], 0.0f, 1e-6);
    EXPECT_EQ(chalk.curves[60 * 2 + 1], 0.0f);

    crayon.softness = 0.25f;
    zCMemFile out;
    ASSERT_EQ(crayon.WriteToolSettings(&out), 0);
    // The settings are a single 32-bit float, low byte first: 0.25 is 0x3E800000.
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x80, 0x3E};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBlock()->data, out.GetBlock()->data + out.GetSize()), expected);
    const struct {
        float stored, read;
    } cases[] = {{0.25f, 0.25f}, {4.0f, 1.0f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    // Values outside 0 to 1 are pulled to the nearer end. NaN compares false with both ends, so a
    // plain range check would let it through; it has to read as 0. The rewind is needed because
    // writing leaves the position at the end.
    for (const auto& c : cases) {
        zCMemFile in;
        EXPECT_EQ(kSuccess, in.WriteFloat(c.stored));
        EXPECT_EQ(kSuccess, in.Rewind());
        CCrayonNew reader;
        ASSERT_EQ(reader.ReadToolSettings(&in, 4), 0);
        EXPECT_FLOAT_EQ(reader.softness, c.read) << c.stored;
    }
    zCMemFile empty;
    // With no bytes to read, the call has to report failure.
    EXPECT_NE(CCrayonNew().ReadToolSettings(&empty, 4), 0);

    zCArray<CToolProperty> list;
    // Both brushes add to the same list, the crayon's three entries first and the chalk's two
    // behind them.
    ASSERT_EQ(crayon.GetPropertyList(&list), kSuccess);
    ASSERT_EQ(chalk.GetPropertyList(&list), kSuccess);
    const uint32_t ids[] = {3000000154u, 3000000157u, 3000000168u, 3000000154u, 3000000168u};
    ASSERT_EQ(list.size, 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list.data[i].stringId, ids[i]);
    }
    // Softness by property does not re-derive: the curves stay as they were.
    crayon.curves[0] = 7;
    ASSERT_EQ(crayon.SetProperty(3000000157u, 0.9f), kSuccess);
    EXPECT_FLOAT_EQ(crayon.GetProperty(3000000157u), 0.9f);
    EXPECT_EQ(crayon.curves[0], 7.0f);
    // The chalk does not list this property: setting it succeeds without effect, and reading it
    // gives 0.
    ASSERT_EQ(chalk.SetProperty(3000000157u, 0.9f), kSuccess);
    EXPECT_EQ(chalk.GetProperty(3000000157u), 0.0f);
    ASSERT_EQ(chalk.SetProperty(3000000154u, 0.8f), kSuccess);
    EXPECT_FLOAT_EQ(chalk.GetProperty(3000000154u), 0.8f);
}

}  // namespace
