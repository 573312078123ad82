/*
 * Checks the paint tube in two parts: the brush size, curves and properties that follow from its
 * settings, and the law that changes a single cell. The law tests skip stroke and rasteriser and
 * call ApplyToCell directly through Law, which fixes the pressure, path and dab kind that the law
 * reads from the tool. Position inside the dab runs from 0 to 1 along and across, with 0.5 in the
 * middle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/tools/tube/CTubeNew.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/support/FakeToolHost.h"

namespace {

// The ramp depends on the size setting and not on the pressure: at size 1 the brush shrinks from
// 75 to 32.4 without pressure, yet the ramp stays at 5 points.
TEST(Tube, SizeAndCurvesFollowTheSizeSetting) {
    const struct {
        float size;
        float pressure;
        float brush;
        int32_t ramp;  // n: points of curve a rising at each edge
    } cases[] = {
        {0.01f, 1.0f, 4.71f, 0},
        {1.0f, 1.0f, 75.0f, 5},   // round(7.5 x 0.625)
        {1.0f, 0.0f, 32.4f, 5},
        {10.0f, 1.0f, 714.0f, 10},  // beyond 110 cells
    };
    for (const auto& c : cases) {
        CTubeNew tool;
        tool.SetSize(c.size);
        EXPECT_NEAR(tool.GetBrushSize(c.pressure), c.brush, 1e-3) << c.size;
        for (int32_t i = 0; i < kCurvePoints; ++i) {
            // Distance to the nearer end of the curve, so both ends are held to the same ramp.
            // With n = 5 the values are 0, 0.2, 0.4, 0.6, 0.8 and then 1; with n = 0 the whole
            // curve is 1.
            const int32_t edge = i < kCurvePoints - 1 - i ? i : kCurvePoints - 1 - i;
            const float expected = edge < c.ramp ? static_cast<float>(edge) / c.ramp : 1.0f;
            // The two curves are interleaved: point i of curve a is at i * 2 and point i of curve
            // b right after it.
            ASSERT_FLOAT_EQ(tool.curves[i * 2], expected) << c.size << " point " << i;
        }
    }
    CTubeNew tool;
    EXPECT_FLOAT_EQ(tool.curves[60 * 2 + 1], 1.0f);  // half circle
    EXPECT_FLOAT_EQ(tool.curves[0 * 2 + 1], 0.0f);
    EXPECT_NEAR(tool.profile[0], 0.0f, 1e-6);
    EXPECT_NEAR(tool.profile[119], 0.0f, 1e-6);
    EXPECT_NEAR(tool.profile[60], 1.0f, 1e-3);
    EXPECT_FLOAT_EQ(tool.GetSpacingForSize(8), 2.6f);
    EXPECT_EQ(tool.GetToolId(), kToolPaintTube);
}

// Puts the tool in the middle of a stroke, with the same pressure at both ends of the segment so
// that a cell's place along it does not change the pressure.
struct Law {
    FakeToolHost host;
    CTubeNew tool;
    Law() {
        host.colour = 0xFFC03020;
        host.sheen = 0.5f;
        tool.SetSize(0.3f);
        tool.previousTrack.sample.pressure = 0.7f;
        tool.currentTrack.sample.pressure = 0.7f;
        tool.dabKind = -1;
        tool.pathLength = 40;
        tool.lastSegmentLength = 3;
    }
    // Takes the cell by value and returns the changed copy, so a test can compare it with the
    // original or apply the law to one start cell repeatedly.
    CPaintCell Apply(CPaintCell c, float along, float across, int32_t coverage, int32_t grain = 0) {
        zCFPoint position(along, across);
        tool.ApplyToCell(&c, grain, &position, 30, coverage);
        return c;
    }
};

TEST(TubeLaw, NoCoverageLeavesTheCellAlone) {
    Law law;
    CPaintCell before{};
    before.colour = 0xFF102030;
    before.amount = 3000;
    // A deposit would raise the wetness to 65535, so starting at 0 makes even a stray touch
    // visible.
    before.wetness = 0;
    const CPaintCell after = law.Apply(before, 0.5f, 0.5f, 0);
    EXPECT_EQ(after.colour, before.colour);
    EXPECT_EQ(after.amount, before.amount);
    EXPECT_EQ(after.wetness, before.wetness);
}

TEST(TubeLaw, DepositsWetPaintHighestInTheMiddle) {
    Law law;
    const CPaintCell middle = law.Apply(CPaintCell{}, 0.5f, 0.5f, 256);
    const CPaintCell side = law.Apply(CPaintCell{}, 0.5f, 0.1f, 256);
    EXPECT_EQ(middle.colour & 0x00FFFFFF, 0xC03020u);
    EXPECT_EQ(middle.colour >> 24, 255u);
    EXPECT_EQ(middle.wetness, 65535);
    EXPECT_EQ(middle.gloss, 254);
    EXPECT_EQ(middle.sheen, 128);
    EXPECT_GT(middle.amount, side.amount);
    EXPECT_GT(middle.amount, 500);
}

TEST(TubeLaw, ThickPaintIsFlattenedWhereTheTubeCrosses) {
    Law law;
    // Changed after the tool was built and sized, so this relies on the law reading the host's
    // colour when it is applied. As nothing is added, a lower amount can only come from the
    // flattening.
    law.host.colour = 0x00C03020;  // a colour without alpha deposits nothing
    CPaintCell thick{};
    thick.colour = 0xFF000000;
    thick.amount = 40000;
    const CPaintCell after = law.Apply(thick, 0.5f, 0.5f, 256);
    EXPECT_LT(after.amount, 40000);
    EXPECT_EQ(after.colour, 0xFF000000u);
}

TEST(TubeLaw, TapDepositGrowsWithPressureAboveHalf) {
    // Adds up the amounts over a 19 x 19 grid of positions from 0.05 to 0.95, each applied to an
    // empty cell, so the sum stands for the whole blob and not just its peak. Pressures 0.3 and
    // 0.5 have to give equal sums: below half the deposit stays constant.
    const auto deposit = [](float pressure) {
        Law law;
        law.tool.dabKind = 4;
        law.tool.previousTrack.sample.pressure = pressure;
        law.tool.currentTrack.sample.pressure = pressure;
        int64_t sum = 0;
        for (int32_t i = 1; i < 20; ++i)
            for (int32_t j = 1; j < 20; ++j) sum += law.Apply(CPaintCell{}, i / 20.0f, j / 20.0f, 256).amount;
        return sum;
    };
    EXPECT_EQ(deposit(0.3f), deposit(0.5f));
    EXPECT_GT(deposit(0.8f), deposit(0.5f));
    EXPECT_GT(deposit(1.0f), deposit(0.8f));
    // Outside the blob (corners of the dab) nothing is laid down.
    Law law;
    law.tool.dabKind = 4;
    // The point (0.02, 0.02) is 0.48 x sqrt(2) = 0.68 from the middle, well beyond the 0.5 at
    // which the dab's sides lie.
    EXPECT_EQ(law.Apply(CPaintCell{}, 0.02f, 0.02f, 256).colour >> 24, 0u);
}

TEST(Tube, Properties) {
    CTubeNew tool;
    zCArray<CToolProperty> list;
    ASSERT_EQ(tool.GetPropertyList(&list), 0);
    // The order is part of the check: the adjustable value comes first and the button second. The
    // button holds no setting and reads as 0.
    ASSERT_EQ(list.size, 2);
    EXPECT_EQ(list.data[0].stringId, 0xB2D05E9Au);
    EXPECT_EQ(list.data[0].kind, ToolPropertyKind::kValue);
    EXPECT_EQ(list.data[1].stringId, 0xB2D05EA8u);
    EXPECT_EQ(list.data[1].kind, ToolPropertyKind::kButton);
    EXPECT_EQ(tool.SetProperty(0xB2D05E9Au, 0.9f), 0);
    EXPECT_FLOAT_EQ(tool.GetProperty(0xB2D05E9Au), 0.9f);
    EXPECT_FLOAT_EQ(tool.GetProperty(0xB2D05EA8u), 0.0f);
    tool.ResetSettings();
    EXPECT_FLOAT_EQ(tool.GetPressure(), 0.5f);
}

}  // namespace
