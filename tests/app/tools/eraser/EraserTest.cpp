/*
 * Checks the eraser at two levels: the arithmetic that takes paint off one cell, and the tool's
 * size, stored settings and properties. The cell tests go through Flat, which pins the profile so
 * that pressure, dab kind, position and coverage decide what is taken. Softness links the two
 * levels: DeriveSettings turns it into the curves, so code that writes the field directly has to
 * derive again, while SetProperty does so itself. The expected cells follow one law, E =
 * round(strength x coverage / 240 x (amount + 280)), where strength is the pressure squared in the
 * body of a dab.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/tools/eraser/CEraserNew.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "tests/app/tools/ToolCells.h"

namespace {

using tooltest::Cell;

// Compares exactly, with no tolerance: E is rounded to a whole number, so a cell that is one unit
// off is a different result.
bool Same(const CPaintCell& a, const CPaintCell& b) {
    return a.colour == b.colour && a.amount == b.amount && a.wetness == b.wetness && a.gloss == b.gloss &&
           a.sheen == b.sheen;
}

// An eraser with a flat profile (softness 0) at one pressure.
struct Flat {
    CEraserNew tool;
    // DeriveSettings has to follow the softness, since it builds the curves from it. Both tracks
    // get the same pressure, so interpolating between them gives that pressure wherever along the
    // dab the cell lies. Kind -1 is a body dab, with neither end weakened.
    explicit Flat(float pressure) {
        tool.softness = 0;
        tool.DeriveSettings();
        tool.previousTrack.sample.pressure = pressure;
        tool.currentTrack.sample.pressure = pressure;
        tool.dabKind = -1;
    }
    // The cell comes in by value, so repeated calls on one Flat start from fresh paint and not
    // from what an earlier call left.
    CPaintCell Apply(CPaintCell c, float along, float across, int32_t coverage, float width = 120) {
        zCFPoint position(along, across);
        tool.ApplyToCell(&c, 0, &position, width, coverage);
        return c;
    }
};

TEST(EraserLaw, AmountGoesFirstThenTheRest) {
    // The offset of 280 lets a cell without any amount still lose its wash: at full pressure 256 /
    // 240 x 280 rounds to 299, more than the alpha of 64 and the wetness of 200, so these stop at
    // 0 while the low 24 colour bits stay. At half coverage 0.09 x 128 / 240 x 1280 = 61.44, which
    // takes 61 and leaves 939.
    const struct {
        const char* name;
        float pressure;
        CPaintCell before;
        int32_t coverage;
        CPaintCell after;
    } cases[] = {
        // E = round(0.09 x 256 / 240 x 1280) = 123: only the amount goes.
        {"weak pass on thick paint", 0.3f, Cell(0xFF336699, 1000, 500, 100, 50), 256,
         Cell(0xFF336699, 877, 500, 100, 50)},
        // E = round(0.25 x 256 / 240 x 290) = 77: 10 from the amount, 67 from the rest.
        {"amount used up", 0.5f, Cell(0xFF336699, 10, 500, 100, 50), 256, Cell(0xBC336699, 0, 433, 33, 0)},
        {"half coverage", 0.3f, Cell(0xFF336699, 1000, 500, 100, 50), 128, Cell(0xFF336699, 939, 500, 100, 50)},
        {"no pressure", 0.0f, Cell(0xFF336699, 1000, 500, 100, 50), 256, Cell(0xFF336699, 1000, 500, 100, 50)},
        {"empty cell", 1.0f, Cell(0, 0, 0, 0, 0), 256, Cell(0, 0, 0, 0, 0)},
        {"thin wash wiped out", 1.0f, Cell(0x40112233, 0, 200, 10, 10), 256, Cell(0x00112233, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        Flat f(c.pressure);
        const CPaintCell got = f.Apply(c.before, 0.5f, 0.5f, c.coverage);
        EXPECT_TRUE(Same(got, c.after)) << c.name << ": " << std::hex << got.colour << std::dec << " " << got.amount
                                        << " " << got.wetness << " " << int(got.gloss) << " " << int(got.sheen);
    }
}

TEST(EraserLaw, StrengthFollowsThePressureAlongTheDab) {
    Flat f(0);
    f.tool.previousTrack.sample.pressure = 0;
    f.tool.currentTrack.sample.pressure = 0.6f;
    // Along 0.5: pressure 0.3, as in the weak pass.
    EXPECT_EQ(f.Apply(Cell(0xFF000000, 1000, 0, 0, 0), 0.5f, 0.5f, 256).amount, 877);
    // Along 0 the pressure is the previous track's 0, so E is 0 and the cell keeps its 1000.
    EXPECT_EQ(f.Apply(Cell(0xFF000000, 1000, 0, 0, 0), 0.0f, 0.5f, 256).amount, 1000);
}

TEST(EraserLaw, DabKindsShapeTheEnds) {
    // Kinds 0 and 3 weaken the start of the dab, kinds 1 and 2 its far end. Kinds 0 and 1 are
    // tried at both ends, so a fade put at the wrong end fails.
    const struct {
        const char* name;
        int32_t kind;
        float along;
        bool erases;
        bool weakened;
    } cases[] = {
        {"body", -1, 0.0f, true, false},
        {"first stamp, far end", 0, 1.0f, true, false},
        {"first stamp, start", 0, 0.0f, true, true},
        {"after a corner, start", 3, 0.0f, true, true},
        {"end cap, near end", 1, 0.0f, true, false},
        {"end cap, tip", 1, 1.0f, true, true},
        {"before a corner, tip", 2, 1.0f, true, true},
    };
    for (const auto& c : cases) {
        Flat f(1.0f);
        f.tool.dabKind = c.kind;
        const int32_t left = f.Apply(Cell(0xFF000000, 10000, 0, 0, 0), c.along, 0.5f, 256).amount;
        const int32_t taken = 10000 - left;
        // Full strength takes round(256 / 240 x 10280) = 10965, capped by the amount.
        if (c.weakened) {
            EXPECT_GT(taken, 0) << c.name;
            // Less than 1000 means under a tenth of the 10965 that full strength would take.
            EXPECT_LT(taken, 1000) << c.name;
        } else {
            EXPECT_EQ(taken, 10000) << c.name;
        }
    }
}

TEST(EraserLaw, TapErasesADiscFadingAtTheRim) {
    Flat f(1.0f);
    f.tool.dabKind = 4;
    const float width = 20;
    // For a tap, u and v are measured from the centre on a scale where the rim is at 1. (0.95,
    // 0.95) is 0.9 out on both axes, a radius of 1.27; (0.975, 0.5) has radius 0.95, which leaves
    // e = 0.05.
    const auto taken = [&](float u, float v) {
        return 10000 - f.Apply(Cell(0xFF000000, 10000, 0, 0, 0), u, v, 256, width).amount;
    };
    EXPECT_EQ(taken(0.5f, 0.5f), 10000);
    EXPECT_EQ(taken(0.95f, 0.95f), 0);     // outside the unit circle
    EXPECT_EQ(taken(1.0f, 0.5f), 0);       // on the rim: e = 0
    // e = 0.05 < 2 / 20: L = 20 x 0.05 x 0.5, half of full strength (the profile's
    // mean over the cell's window at the rim is a little under 1).
    EXPECT_NEAR(taken(0.975f, 0.5f), 0.5f * 256 / 240 * 10280, 60);
}

TEST(EraserLaw, SoftnessSetsTheProfile) {
    CEraserNew tool;
    tool.softness = 0;
    tool.DeriveSettings();
    for (int32_t i = 0; i < kCurvePoints; ++i) EXPECT_NEAR(tool.curves[i * 2], 1.0f, 1e-5) << i;
    tool.softness = 1;
    tool.DeriveSettings();
    for (int32_t i = 0; i < kCurvePoints; i += 7) {
        // Point 60 is the middle of the bell. Point 0 has t = -3.5 and a weight of exp(-6.125),
        // about 0.0022.
        const float t = 3.5f * (i - 60) / 60.0f;
        EXPECT_NEAR(tool.curves[i * 2], std::exp(-0.5f * t * t), 1e-6) << i;
        EXPECT_EQ(tool.curves[i * 2 + 1], 0.0f);
    }
}

TEST(Eraser, SizeFollowsPressureByTheSoftness) {
    // At zero pressure the size is scaled by 1 - (1 - softness) / 1.4, so softness 1 cancels the
    // effect of pressure. With softness and size 0.5 the brush shrinks from 51.49 at full pressure
    // to 33.46 at none.
    const struct {
        float softness;
        float size;
        float pressure;
        float expected;
    } cases[] = {
        {0.5f, 0.5f, 1.0f, 1 + 99 * 0.51f},
        {0.5f, 0.5f, 0.0f, 1 + 99 * (1 - 0.5f / 1.4f) * 0.51f},
        {1.0f, 0.5f, 0.0f, 1 + 99 * 0.51f},
        {0.0f, 1.0f, 0.0f, 1 + 99 * (1 - 1 / 1.4f) * 1.01f},
    };
    for (const auto& c : cases) {
        CEraserNew tool;
        tool.softness = c.softness;
        tool.size = c.size;
        EXPECT_NEAR(tool.GetBrushSize(c.pressure), c.expected, 1e-3) << c.softness << " " << c.pressure;
    }
    CEraserNew tool;
    EXPECT_EQ(tool.GetToolId(), kToolEraser);
    EXPECT_FLOAT_EQ(tool.GetSpacingForSize(24), 3.0f);
}

TEST(Eraser, SettingsBlockIsTheSoftness) {
    CEraserNew tool;
    tool.softness = 0.25f;
    zCMemFile out;
    ASSERT_EQ(tool.WriteToolSettings(&out), 0);
    // The float 0.25 is 0x3E800000, stored low byte first, with no header or length around it.
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x80, 0x3E};
    const auto* data = out.GetBlock()->data;
    EXPECT_EQ(std::vector<uint8_t>(data, data + out.GetSize()), expected);

    // Stored values are brought into 0 to 1. NaN needs its own row because comparisons with it are
    // false, so an ordinary clamp can let it through.
    const struct {
        float stored;
        float read;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        zCMemFile in;
        EXPECT_EQ(kSuccess, in.WriteFloat(c.stored));
        EXPECT_EQ(kSuccess, in.Rewind());
        CEraserNew reader;
        ASSERT_EQ(reader.ReadToolSettings(&in, 4), 0);
        EXPECT_FLOAT_EQ(reader.softness, c.read) << c.stored;
    }
    zCMemFile empty;
    CEraserNew reader;
    // A failed read leaves the softness at its default.
    EXPECT_NE(reader.ReadToolSettings(&empty, 4), 0);
    EXPECT_FLOAT_EQ(reader.softness, 0.5f);
}

TEST(Eraser, Properties) {
    CEraserNew tool;
    zCArray<CToolProperty> list;
    ASSERT_EQ(tool.GetPropertyList(&list), 0);
    ASSERT_EQ(list.size, 3);
    EXPECT_EQ(list.data[0].stringId, 3000000154u);
    EXPECT_EQ(list.data[1].stringId, 3000000157u);
    EXPECT_EQ(list.data[2].stringId, 3000000168u);
    EXPECT_EQ(list.data[2].kind, ToolPropertyKind::kButton);

    EXPECT_EQ(tool.SetProperty(3000000157u, 1.0f), 0);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000157u), 1.0f);
    EXPECT_NEAR(tool.curves[0], std::exp(-0.5f * 3.5f * 3.5f), 1e-6);  // derived again
    ASSERT_EQ(tool.SetProperty(3000000154u, 0.8f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetPressure(), 0.8f);
    // The button accepts a write but keeps no value, so it still reads as 0.
    EXPECT_EQ(tool.SetProperty(3000000168u, 1.0f), 0);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000168u), 0.0f);
    tool.ResetSettings();
    EXPECT_FLOAT_EQ(tool.softness, 0.5f);
    EXPECT_FLOAT_EQ(tool.GetPressure(), 0.5f);
}

}  // namespace
