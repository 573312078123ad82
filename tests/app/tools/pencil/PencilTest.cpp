/*
 * Checks the pencil from the change it makes to a single cell up to its stored settings. The law
 * tests put a tool in a known state, apply it to one cell and compare colour, amount and wetness
 * with figures worked out by hand. The others cover the dab size and spacing, the profile curve
 * that the slant shapes, the settings block and the properties. The settings feed the curve, so a
 * test that writes the slant directly derives the curve before reading it, while setting the
 * property does that by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/tools/pencil/CPencilNew.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/math/zMath.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/support/FakeToolHost.h"
#include "tests/app/tools/ToolCells.h"

namespace {

using tooltest::Cell;

// Puts the pencil in a state where one cell's result can be worked out by hand. The tool is not
// handed the host, so the host is declared first: members are built in order and destroyed in
// reverse, which keeps it alive for the tool's whole life.
struct Law {
    FakeToolHost host;
    CPencilNew tool;
    Law(float softness, float pressure) {
        host.colour = 0xFF102030;
        tool.softness = softness;
        // A flat profile (L = 1 everywhere), so the figures below follow the law alone.
        for (int32_t i = 0; i < kCurvePoints; ++i) tool.curves[i * 2] = 1;
        // Both dabs get the same pressure, so the position along the segment has no effect through
        // it.
        tool.previousTrack.sample.pressure = pressure;
        tool.currentTrack.sample.pressure = pressure;
        tool.previousTrack.grainMin = 0;  // a flat relief unless a case sets a range
        tool.currentTrack.grainMin = 0;
        tool.previousTrack.grainMax = 0;
        tool.currentTrack.grainMax = 0;
        // A plain stretch of the body, without the fade that the kinds 0 to 4 put on the ends; the
        // test of the kinds sets its own.
        tool.dabKind = -1;
    }
    // Works on a copy and returns it, so one Law can be applied to several cells without one
    // result feeding the next. The position across is fixed at the middle of the dab.
    CPaintCell Apply(CPaintCell c, int32_t grain, float along = 0.5f) {
        zCFPoint position(along, 0.5f);
        tool.ApplyToCell(&c, grain, &position, 120, 256);
        return c;
    }
};

TEST(PencilLaw, DepositScrapeAndDrying) {
    const struct {
        const char* name;
        float softness;
        float pressure;
        float size;
        // A low grain value means a deep place: in the range 0 to 100, grain 0 gives e = 1 and
        // grain 50 gives e = 0.5. Where the range is empty the grain has no say.
        int32_t grainMax;  // grain range 0..grainMax on both dabs
        int32_t grain;
        uint32_t colour;
        uint16_t amount;
        uint16_t wetness;
    } cases[] = {
        // L = 1 in the middle, D = 255; Q = 0.25, E = rnd(0.25 x 256 / 240 x 380) = 101;
        // dep = 255 x 0.5 x 0.5 = 63.75.
        {"flat relief", 0, 0.5f, 0.5f, 0, 0, 0x40102030, 0, 4},
        // e = 0.5 is not above G = 0.5: no grain weakening.
        {"mid relief", 0, 0.5f, 0.5f, 100, 50, 0x40102030, 0, 4},
        // e = 1 > G: dep x 0.5 x 1 = 31.9.
        {"valley", 0, 0.5f, 0.5f, 100, 0, 0x20102030, 0, 4},
        // Size 0.05: dep x (0.4 + 0.2) = 38.25.
        {"thin pencil", 0, 0.5f, 0.05f, 0, 0, 0x26102030, 0, 4},
        // Pressure 0: nothing laid or scraped, but the wetness still drops by D.
        {"no pressure", 0, 0.0f, 0.5f, 0, 0, 0x00000000, 100, 4},
        // Softness 1: P2 = 0.75, k = -0.675 / 0.35, dep = 143.4 x 2.2786 = 326.8, kept to 255.
        {"soft", 1, 0.5f, 0.5f, 0, 0, 0xFF102030, 0, 4},
    };
    for (const auto& c : cases) {
        // A new Law per case, because softness and pressure are set in its constructor and the
        // size and grain range would otherwise carry over.
        Law law(c.softness, c.pressure);
        law.tool.size = c.size;
        law.tool.previousTrack.grainMax = c.grainMax;
        law.tool.currentTrack.grainMax = c.grainMax;
        const CPaintCell got = law.Apply(Cell(0, 100, 1000), c.grain);
        EXPECT_EQ(got.colour, c.colour) << c.name << " " << std::hex << got.colour;
        EXPECT_EQ(got.amount, c.amount) << c.name;
        EXPECT_EQ(got.wetness, c.wetness) << c.name;
        // Gloss is checked only where the pencil laid something; the case without pressure lays
        // nothing.
        if (got.colour >> 24) {
            EXPECT_EQ(got.gloss, 150) << c.name;
        }
    }
}

// The ends of a stroke must fade out at the tip and reach the full deposit where they meet the
// body, or a seam would show. The expected colours are therefore either the body's 0x40 alpha or
// nothing.
TEST(PencilLaw, KindsShapeTheEndsAndDotModeLeavesCellsAlone) {
    Law law(0, 0.5f);
    const struct {
        const char* name;
        int32_t kind;
        float along;
        uint32_t colour;  // 0x40102030 is the full body deposit, 0 a faded end
    } cases[] = {
        // y = 1 clamps, F = g(1) = 0.0022, L = 1 x F / 0.3.
        {"first stamp at its tip", 0, 0.0f, 0},
        {"first stamp where it joins the body", 0, 0.9f, 0x40102030},
        // y = 1.5 x 0 - 0.35 is not positive, so y is 0 and F = g(0) = 1.
        {"end cap where it joins the body", 1, 0.0f, 0x40102030},
        {"end cap at its tip", 1, 1.0f, 0},
        {"before a corner at along 0", 2, 0.0f, 0x40102030},
        {"after a corner at along 0", 3, 0.0f, 0},
        {"after a corner at along 1", 3, 1.0f, 0x40102030},
        {"tap at its centre", 4, 0.5f, 0x40102030},
    };
    for (const auto& c : cases) {
        law.tool.dabKind = c.kind;
        EXPECT_EQ(law.Apply(Cell(0, 0, 0), 0, c.along).colour, c.colour) << c.name;
    }
    // The kind goes back to plain body, which the first test shows does change a cell at this
    // pressure. The cell staying as it was is thus due to the dot flag alone.
    law.tool.dot = 1;
    law.tool.dabKind = -1;
    const CPaintCell untouched = law.Apply(Cell(0x80112233, 500, 600), 0);
    EXPECT_EQ(untouched.colour, 0x80112233u);
    EXPECT_EQ(untouched.amount, 500);
    EXPECT_EQ(untouched.wetness, 600);
}

// In line mode full pressure adds 0.3 to the size; in dot mode the size is 5 at full pressure with
// nothing added. The slant then multiplies the result, for instance 5 x 1.8 = 9, until the factor
// 3 takes over.
TEST(Pencil, SizesAndSpacing) {
    const struct {
        float slant;
        int32_t dot;
        float size;
        float pressure;
        float expected;
    } cases[] = {
        {0, 0, 0.5f, 1, 5.3f},              // 6 x 0.5 + 2 + 0.3
        {0, 0, 0.05f, 0, 2.6f},             // size below 0.1 counts as 0.1
        {0.3f, 0, 0.5f, 0, 5 * 1.8f},       // x (1 + 2.6666667 x 0.3)
        {0.9f, 0, 0.5f, 0, 15},             // 3 r above 0.75
        {0, 1, 0.5f, 1, 5},                 // dot: 2 + 6 x 0.5
        {0, 1, 0.1f, 1, 3},                 // dot never below 3
    };
    for (const auto& c : cases) {
        CPencilNew tool;
        tool.slant = c.slant;
        tool.dot = c.dot;
        tool.size = c.size;
        EXPECT_NEAR(tool.GetBrushSize(c.pressure), c.expected, 1e-4) << c.slant << " " << c.dot << " " << c.size;
    }
    CPencilNew tool;
    EXPECT_FLOAT_EQ(tool.GetSpacingForSize(8), 3.0f);
    tool.dot = 1;
    EXPECT_FLOAT_EQ(tool.GetSpacingForSize(8), 1.0f);
    EXPECT_EQ(tool.IsContinuous(), 1);
    tool.size = 0.1f;
    // Called for its side effect: it stores the radius it worked from. That is 2 + 6 x 0.1 = 2.6,
    // the value before the dot's lower limit of 3 is applied.
    tool.GetBrushSize(1);
    EXPECT_FLOAT_EQ(tool.lastRadius, 2.6f);
}

// Upright, the curve peaks in the middle at 60 and falls to 0.2 at both ends. At slant 0.75 the
// peak has moved to 12, and at slant 1 there are two peaks of half height, at 12 and 107: 0.8 x
// 0.5 + 0.2 = 0.6. Index 119 is then 12 steps of 13 down the second one, about 0.231.
TEST(Pencil, SlantMovesTheCurvePeak) {
    const struct {
        float slant;
        int32_t index;
        float a;
    } cases[] = {
        {0, 0, 0.2f}, {0, 60, 1.0f}, {0, 119, 0.2f}, {0.75f, 12, 1.0f}, {0.75f, 119, 0.2f},
        {1, 12, 0.6f}, {1, 107, 0.6f}, {1, 119, 0.8f * (1 - 12.0f / 13) * 0.5f + 0.2f},
    };
    for (const auto& c : cases) {
        CPencilNew tool;
        tool.slant = c.slant;
        // The slant was written straight to the field, so the curve has to be derived before it is
        // read.
        tool.DeriveSettings();
        EXPECT_NEAR(tool.curves[c.index * 2], c.a, 1e-5) << c.slant << " @" << c.index;
    }
}

TEST(Pencil, SettingsBlock) {
    CPencilNew tool;
    tool.slant = 0.25f;
    tool.softness = 0.5f;
    tool.dot = 1;
    zCMemFile out;
    ASSERT_EQ(tool.WriteToolSettings(&out), 0);
    // Two little-endian floats, 0.25 and 0.5, then the flag as four bytes: 12 bytes in the order
    // slant, softness, dot. Stored blocks depend on this layout.
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F, 0x01, 0x00, 0x00, 0x00};
    const auto* data = out.GetBlock()->data;
    EXPECT_EQ(std::vector<uint8_t>(data, data + out.GetSize()), expected);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float slant, softness;
        int32_t flag;
        // The length passed to the reader, not the number of bytes in the stream. The row with 8
        // still has a flag of 0 behind the floats, so the dot staying 1 proves that the length
        // decides.
        int32_t length;
        float slantRead, softnessRead;
        int32_t dotRead;
    } cases[] = {
        {"as written", 0.25f, 0.75f, 1, 12, 0.25f, 0.75f, 1},
        {"non-zero flag is 1", 0.25f, 0.75f, 7, 12, 0.25f, 0.75f, 1},
        {"out of range", 3.0f, -1.0f, 0, 12, 1.0f, 0.0f, 0},
        {"NaN takes the default", nan, nan, 0, 12, 0.0f, 0.5f, 0},
        {"older block keeps the dot flag", 0.5f, 0.5f, 0, 8, 0.5f, 0.5f, 1},
    };
    for (const auto& c : cases) {
        zCMemFile in;
        EXPECT_EQ(kSuccess, in.WriteFloat(c.slant));
        EXPECT_EQ(kSuccess, in.WriteFloat(c.softness));
        EXPECT_EQ(kSuccess, in.WriteBool(c.flag));
        // Reading starts at the stream's current position, which after the writes is the end.
        EXPECT_EQ(kSuccess, in.Rewind());
        CPencilNew reader;
        // Set beforehand so that a flag read as 0 is visible, and so that the shorter block has
        // something to keep.
        reader.dot = 1;
        ASSERT_EQ(reader.ReadToolSettings(&in, c.length), 0) << c.name;
        EXPECT_FLOAT_EQ(reader.slant, c.slantRead) << c.name;
        EXPECT_FLOAT_EQ(reader.softness, c.softnessRead) << c.name;
        EXPECT_EQ(reader.dot, c.dotRead) << c.name;
    }
    // The block claims 12 bytes but holds one float, so the reader must report an error instead of
    // accepting half the settings.
    zCMemFile shortBlock;
    EXPECT_EQ(kSuccess, shortBlock.WriteFloat(0.5f));
    EXPECT_EQ(kSuccess, shortBlock.Rewind());
    CPencilNew reader;
    EXPECT_NE(reader.ReadToolSettings(&shortBlock, 12), 0);
}

TEST(Pencil, Properties) {
    CPencilNew tool;
    EXPECT_EQ(tooltest::PropertyIdsAndKinds(tool),
              (tooltest::IdKinds{{3000000154u, 0}, {3000000157u, 0}, {3000000160u, 0}, {3000000311u, 2}, {3000000168u, 3}}));
    ASSERT_EQ(tool.SetProperty(3000000160u, 1.0f), kSuccess);
    // This is the height of the first of the two peaks at slant 1, so setting the property must
    // have rebuilt the curve; nothing here calls DeriveSettings.
    EXPECT_NEAR(tool.curves[12 * 2], 0.6f, 1e-5);  // derived again
    // A switch property takes any number and reads back as 0 or 1: 0.5 already counts as on, 0.4
    // as off.
    ASSERT_EQ(tool.SetProperty(3000000311u, 0.5f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000311u), 1.0f);
    ASSERT_EQ(tool.SetProperty(3000000311u, 0.4f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000311u), 0.0f);
    ASSERT_EQ(tool.SetProperty(3000000157u, 0.2f), kSuccess);
    EXPECT_FLOAT_EQ(tool.GetProperty(3000000157u), 0.2f);
    // Slant and softness were changed to 1 and 0.2 above, so finding 0 and 0.5 shows a real reset
    // and not untouched defaults.
    tool.ResetSettings();
    EXPECT_FLOAT_EQ(tool.slant, 0.0f);
    EXPECT_FLOAT_EQ(tool.softness, 0.5f);
}

}  // namespace
