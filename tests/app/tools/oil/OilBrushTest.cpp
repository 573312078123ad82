#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/tools/oil/COilPaintNew.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/support/FakeToolHost.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/support/Unpacked.h"

namespace {

using tooltest::Cell;

TEST(OilLaw, LoadedEmptyWetAndDryBrushes) {
    FakeToolHost host;
    const struct {
        const char* name;
        uint32_t paint;
        uint32_t amount;  // paint laid per dab
        int32_t dry;
        CPaintCell before;
        CPaintCell after;
    } cases[] = {
        // D = 255, t = rnd(1000 x 0.6) = 600, target = 255 x 600 / 1900 = 80: a dry cell is raised by it.
        {"loaded on empty paper", 0xFF102030, 1000, 0, Cell(0, 0, 0), Cell(0xFF102030, 80, 65535)},
        {"loaded on dry paint", 0xFF102030, 1000, 0, Cell(0xFF000000, 500, 0), Cell(0xFF102030, 500, 65535)},
        // A wet cell moves to the target.
        {"loaded on wet paint", 0xFF102030, 1000, 0, Cell(0xFF000000, 500, 100), Cell(0xFF102030, 80, 65535)},
        // Dry flag: wet paint counts as dry and everything touched ends dry.
        {"dry flag", 0xFF102030, 1000, 1, Cell(0xFF000000, 500, 100), Cell(0xFF102030, 500, 0)},
        // Thin paint t = 24: z = 0.75, e = 255.75, D = rnd(0.75 x 255.75 x 255) >> 8 = 191; target 3.
        {"thin paint", 0xFF102030, 40, 0, Cell(0, 0, 0), Cell(0xBF102030, 3, 65535)},
        // An empty brush leaves the cell as it was.
        {"empty brush", 0x00000000, 0, 0, Cell(0xFF808080, 0, 700), Cell(0xFF808080, 0, 700)},
    };
    for (const auto& c : cases) {
        tooltest::FlatLaw<COilPaintNew> law({c.paint, c.amount, 250, 10}, 1);
        law.tool.dry = c.dry;
        const CPaintCell got = law.Apply(c.before);
        EXPECT_EQ(Unpacked(got.colour), Unpacked(c.after.colour)) << c.name << " " << std::hex << got.colour;
        EXPECT_EQ(Unpacked(got.amount), Unpacked(c.after.amount)) << c.name;
        EXPECT_EQ(Unpacked(got.wetness), Unpacked(c.after.wetness)) << c.name;
        if (c.paint >> 24) {
            EXPECT_EQ(got.gloss, 250) << c.name;
            EXPECT_EQ(got.sheen, 10) << c.name;
        }
    }
}

TEST(OilBrush, PicksUpWetPaintAndSpendsItsReserve) {
    FakeToolHost host;
    COilPaintNew tool;
    tool.loading = 0;
    tool.currentTrack.sample.pressure = 1;
    // Outside the layer: the reserve feeds the amount.
    CWidePaintCell load{0, 1000u << 16, 0, 0};
    tool.OnPickUpCell(nullptr, load, 60);
    const uint32_t laid = load.amount & 0xFFFF;
    EXPECT_GT(laid, 0u);
    EXPECT_EQ(Unpacked(load.amount) >> 16, (20000 - laid) / 20);
    // An empty brush over wet paint takes its colour and paint.
    CWidePaintCell empty{0, 0, 0, 0};
    CPaintCell wet = Cell(0xFF2050A0, 1000, 30000);
    wet.gloss = 90;
    tool.OnPickUpCell(&wet, empty, 60);
    EXPECT_EQ(Unpacked(empty.colour) & 0xFFFFFF, 0x2050A0u);
    EXPECT_GT(Unpacked(empty.colour) >> 24, 0u);
    EXPECT_GT(Unpacked(empty.amount) & 0xFFFF, 0u);
    EXPECT_EQ(empty.gloss, 90u);
    // With the dry flag the same cell gives no paint amount to an empty brush.
    tool.dry = 1;
    CWidePaintCell dryLoad{0, 0, 0, 0};
    tool.OnPickUpCell(&wet, dryLoad, 60);
    EXPECT_EQ(Unpacked(dryLoad.amount) & 0xFFFF, 0u);
}

TEST(OilBrush, StrokeStartLoadsTheBrush) {
    FakeToolHost host;
    host.colour = 0xFF336699;
    host.sheen = 1;
    const struct {
        float loading;
        float thinning;
        uint32_t colour;
        uint32_t reserve;
    } cases[] = {
        {0.5f, 0.25f, 0xFF336699, 13750},  // r = rnd(0.25 x 55000)
        {0.0f, 0.25f, 0x00000000, 0},      // loading 0 starts transparent
        {1.0f, 1.0f, 0x0D336699, 55000},   // thinning 1: k = 13, alpha ((c >> 8) x 14) >> 24
    };
    for (const auto& c : cases) {
        COilPaintNew tool;
        tool.loading = c.loading;
        tool.thinning = c.thinning;
        tool.settingsChanged = 1;
        tool.OnStrokeBegin();
        const CWidePaintCell& e = tool.currentTrack.load[30];
        EXPECT_EQ(Unpacked(e.colour), Unpacked(c.colour)) << c.loading << " " << std::hex << e.colour;
        EXPECT_EQ(Unpacked(e.amount) >> 16, c.reserve) << c.loading;
        EXPECT_EQ(Unpacked(e.amount) & 0xFFFF, 0u);
        EXPECT_EQ(e.gloss, 250u);
        EXPECT_EQ(e.sheen, 255u);
    }
}

TEST(OilBrush, SizeGrowsOverTheFirst50Cells) {
    COilPaintNew tool;
    tool.size = 0.5f;
    tool.pathLength = 100;
    const float full = tool.GetBrushSize(1);
    EXPECT_NEAR(full, 120 * 0.25f * 2, 1e-3);  // A = mx x 0.25 x (1 + 1)
    tool.pathLength = 0;
    EXPECT_FLOAT_EQ(tool.GetBrushSize(1), 1.0f);
    tool.pathLength = 25;  // ln 10 / ln 20 of the full size
    EXPECT_NEAR(tool.GetBrushSize(1), full * std::log(10.0f) / std::log(20.0f), 1e-3);
    tool.loading = 0;
    tool.pathLength = 0;
    EXPECT_FLOAT_EQ(tool.GetBrushSize(1), full);
    EXPECT_FLOAT_EQ(tool.GetSpacingForSize(10), 1.6f);
}

TEST(OilBrush, SettingsAndProperties) {
    COilPaintNew tool;
    zCMemFile out;
    ASSERT_EQ(tool.WriteToolSettings(&out), 0);
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F};
    EXPECT_EQ(std::vector<uint8_t>(out.GetBlock()->data, out.GetBlock()->data + out.GetSize()), expected);
    zCMemFile in;
    EXPECT_EQ(kSuccess, in.WriteFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(kSuccess, in.WriteFloat(7.0f));
    EXPECT_EQ(kSuccess, in.Rewind());
    COilPaintNew reader;
    ASSERT_EQ(reader.ReadToolSettings(&in, 8), 0);
    EXPECT_FLOAT_EQ(reader.thinning, 0.0f);
    EXPECT_FLOAT_EQ(reader.loading, 1.0f);
    zCMemFile truncated;
    EXPECT_EQ(kSuccess, truncated.WriteFloat(0.5f));
    EXPECT_EQ(kSuccess, truncated.Rewind());
    EXPECT_NE(COilPaintNew().ReadToolSettings(&truncated, 8), 0);

    EXPECT_EQ(tooltest::PropertyIdsAndKinds(tool),
              (tooltest::IdKinds{{3000000154u, 0}, {3000000155u, 0}, {3000000156u, 0}, {3000000167u, 2}, {3000000166u, 2}, {3000000168u, 3}}));
    ASSERT_EQ(tool.SetProperty(3000000167u, 2.0f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000167u), 1.0f);
    ASSERT_EQ(tool.SetProperty(3000000166u, 0.0f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000166u), 0.0f);
    tool.size = 1;
    ASSERT_EQ(tool.SetProperty(3000000155u, 0.25f), kSuccess);  // the thinning shapes the curves: derived again
    EXPECT_FLOAT_EQ(tool.noiseScale, 7100 + 28400);
    tool.ResetSettings();
    EXPECT_EQ(tool.dry, 0);
    EXPECT_EQ(tool.GetOptionFlag(), 1);
}

}  // namespace
