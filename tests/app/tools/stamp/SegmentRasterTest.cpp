#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/app/tools/stamp/StampFixtures.h"

namespace {

using stamptest::RecordingTool;
using stamptest::SetQuad;
using stamptest::Surface;

TEST(SegmentRaster, NeedsCellsAndGrain) {
    Surface s(40, 40);
    RecordingTool tool(&s.map);
    SetQuad(tool, {10, 5}, {10, 15}, {20, 5}, {20, 15});
    zCFPoint pivot;
    CPaintTarget noGrain = s.target;
    noGrain.grain = nullptr;
    CPaintTarget noCells = s.target;
    noCells.cells = nullptr;
    EXPECT_EQ(tool.RasteriseSegment(&noGrain, -1, pivot), 5);
    EXPECT_EQ(tool.RasteriseSegment(&noCells, -1, pivot), 5);
    EXPECT_TRUE(tool.calls.empty());
}

// Steps along a row: both sides are rows, both ends are cross lines, so every cell is
// fully covered; the flat top side's own row is left to the stamp above, whichever
// side (0 or 1) is on top.
TEST(SegmentRaster, AxisStepCoversItsRowsFully) {
    const struct {
        const char* name;
        zCFPoint a0, a1, b0, b1;
        int32_t firstRow, lastRow;
    } cases[] = {
        {"right, side 0 on top", {10, 5}, {10, 15}, {20, 5}, {20, 15}, 6, 15},
        {"left, side 1 on top", {20, 15}, {20, 5}, {10, 15}, {10, 5}, 6, 15},
        {"sides between rows", {10, 5.3f}, {10, 15.3f}, {20, 5.3f}, {20, 15.3f}, 6, 15},
    };
    for (const auto& c : cases) {
        Surface s(40, 40);
        RecordingTool tool(&s.map);
        SetQuad(tool, c.a0, c.a1, c.b0, c.b1);
        zCFPoint pivot;
        ASSERT_EQ(tool.RasteriseSegment(&s.target, -1, pivot), 0) << c.name;
        const auto covered = Surface::Covered(tool.calls);
        std::set<int32_t> rows;
        for (const auto& [pos, coverage] : covered) {
            rows.insert(pos.second);
            EXPECT_GE(pos.first, 10) << c.name;
            EXPECT_LE(pos.first, 19) << c.name;
            EXPECT_EQ(coverage, 256) << c.name << " " << pos.first << "," << pos.second;
        }
        ASSERT_FALSE(rows.empty()) << c.name;
        EXPECT_EQ(*rows.begin(), c.firstRow) << c.name;
        EXPECT_EQ(*rows.rbegin(), c.lastRow) << c.name;
        EXPECT_EQ(covered.size(), 10u * static_cast<size_t>(c.lastRow - c.firstRow + 1)) << c.name;
        for (const auto& call : tool.calls) {
            EXPECT_NEAR(call.position.x, std::fabs(static_cast<float>(call.x) - c.a0.x) / 10, 1e-5) << c.name;
            EXPECT_NEAR(call.position.y, (static_cast<float>(call.y) - c.a0.y) / (c.a1.y - c.a0.y), 1e-5) << c.name;
            EXPECT_FLOAT_EQ(call.width, 10.0f) << c.name;
        }
    }
}

// Sides of slope 2 (cells of x per row): the right end of row 15 lies on side 0, so
// coverage falls from 256 to 0 over two cells there, scaled by 1/2; the left end lies
// on the previous cross line and has no ramp.
TEST(SegmentRaster, SideEdgeRampsOverTheSlope) {
    Surface s(40, 40);
    RecordingTool tool(&s.map);
    SetQuad(tool, {10, 10}, {10, 20}, {30, 20}, {30, 30});
    zCFPoint pivot;
    ASSERT_EQ(tool.RasteriseSegment(&s.target, -1, pivot), 0);
    std::map<int32_t, stamptest::LawCall> row;
    for (const auto& c : tool.calls)
        if (c.y == 15) row[c.x] = c;
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row.begin()->first, 10);
    const struct {
        int32_t x;
        int32_t coverage;
        float along;
        float across;
    } cases[] = {{10, 256, 0, 0.5f}, {15, 256, 0.25f, 0.25f}, {18, 256, 0.4f, 0.1f},
                 {19, 128, 0.45f, 0.05f}, {20, 0, 0.5f, 0}};
    for (const auto& c : cases) {
        const auto& call = row[c.x];
        EXPECT_EQ(call.coverage, c.coverage) << "x " << c.x;
        EXPECT_NEAR(call.position.x, c.along, 1e-5) << "x " << c.x;
        EXPECT_NEAR(call.position.y, c.across, 1e-5) << "x " << c.x;
    }
}

// Vertical sides (slope 0): the ramp rises from 0 to 256 within one cell.
TEST(SegmentRaster, SteepSideRampsOverOneCell) {
    Surface s(40, 40);
    RecordingTool tool(&s.map);
    // A step downwards: edge 0 on the right, edge 1 on the left.
    SetQuad(tool, {15, 10}, {5, 10}, {15, 20}, {5, 20});
    zCFPoint pivot;
    ASSERT_EQ(tool.RasteriseSegment(&s.target, -1, pivot), 0);
    std::map<int32_t, int32_t> row;
    for (const auto& c : tool.calls)
        if (c.y == 14) row[c.x] = c.coverage;
    const std::map<int32_t, int32_t> expected = {{5, 0},    {6, 256},  {7, 256},  {8, 256},  {9, 256}, {10, 256},
                                                 {11, 256}, {12, 256}, {13, 256}, {14, 256}, {15, 0}};
    EXPECT_EQ(row, expected);
}

TEST(SegmentRaster, ClipsToTheMap) {
    Surface s(20, 20);
    RecordingTool tool(&s.map);
    SetQuad(tool, {-5, -5}, {-5, 30}, {30, -5}, {30, 30});
    zCFPoint pivot;
    ASSERT_EQ(tool.RasteriseSegment(&s.target, -1, pivot), 0);
    const auto covered = Surface::Covered(tool.calls);
    EXPECT_EQ(covered.size(), 400u);
    for (const auto& [pos, coverage] : covered) {
        EXPECT_TRUE(pos.first >= 0 && pos.first < 20 && pos.second >= 0 && pos.second < 20);
    }
}

TEST(SegmentRaster, TrianglesPaintOneSideOfTheCrossing) {
    const struct {
        int32_t mode;
        bool right;
    } cases[] = {{5, true}, {6, false}};
    for (const auto& c : cases) {
        Surface s(40, 40);
        RecordingTool tool(&s.map);
        // The cross lines cross at (20, 20).
        SetQuad(tool, {10, 10}, {30, 30}, {10, 30}, {30, 10});
        zCFPoint pivot(20, 20);
        ASSERT_EQ(tool.RasteriseSegment(&s.target, c.mode, pivot), 0);
        ASSERT_FALSE(tool.calls.empty()) << "mode " << c.mode;
        for (const auto& call : tool.calls) {
            if (c.right)
                EXPECT_GE(call.x, 19) << "mode " << c.mode;
            else
                EXPECT_LE(call.x, 21) << "mode " << c.mode;
        }
    }
}

TEST(SegmentRaster, GrainIsSampledPerCellAndWraps) {
    const struct {
        const char* name;
        int32_t strength;
        int32_t step;
        int32_t x, y;
        int32_t expected;
    } cases[] = {
        {"one texel per cell", 256, 65536, 12, 7, 30},        // texel (0, 3)
        {"wraps at the width", 256, 65536, 13, 6, 70},        // texel (1, 2)
        {"negative strength", -256, 65536, 12, 7, 255 - 30},  // (-256 (30 - 255)) >> 8
        {"half strength", 128, 65536, 12, 7, 15},
        {"half step blends", 256, 32768, 11, 6, 105},  // texels (1, 3) 80 and (2, 3) 130, half way
    };
    for (const auto& c : cases) {
        Surface s(40, 40);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) s.grainNav->At(x, y) = static_cast<uint8_t>(10 * y + 50 * x);
        s.target.grainStrength = c.strength;
        s.target.grainStep = c.step;
        RecordingTool tool(&s.map);
        SetQuad(tool, {10, 5}, {10, 15}, {20, 5}, {20, 15});
        zCFPoint pivot;
        ASSERT_EQ(tool.RasteriseSegment(&s.target, -1, pivot), 0);
        bool seen = false;
        for (const auto& call : tool.calls) {
            if (call.x != c.x || call.y != c.y) continue;
            EXPECT_EQ(call.grain, c.expected) << c.name;
            seen = true;
        }
        EXPECT_TRUE(seen) << c.name;
    }
}

// Fully covered cells never reach the law; a partly covered cell has its tile copied
// into the scratch map once, before the first such cell is painted; uncovered cells
// copy nothing.
TEST(SegmentRaster, StencilSkipsAndKeepsTiles) {
    Surface s(200, 40);
    CPaintCellMap scratch(200, 40);
    CPaintCellNav scratchNav(&scratch);
    CImage8 maskImage(200, 40);
    CImNav8 mask(&maskImage, nullptr);
    mask.Fill(0);
    // Row 8: a shield over x 12..13, a partial cover at x 15; row 9: partial at x 12.
    mask.At(12, 8) = 255;
    mask.At(13, 8) = 255;
    mask.At(15, 8) = 128;
    mask.At(12, 9) = 1;
    s.target.scratchCells = &scratchNav;
    s.target.stencilMask = &mask;
    {
        CPaintCellNav nav(&s.map);
        nav.MoveTo(17, 8);
        nav.Next(0)->amount = 1000;  // paint already on the layer
    }
    RecordingTool tool(&s.map);
    SetQuad(tool, {10, 5}, {10, 15}, {20, 5}, {20, 15});
    zCFPoint pivot;
    ASSERT_EQ(tool.RasteriseSegment(&s.target, -1, pivot), 0);
    const auto covered = Surface::Covered(tool.calls);
    EXPECT_EQ(covered.count({12, 8}), 0u);
    EXPECT_EQ(covered.count({13, 8}), 0u);
    EXPECT_EQ(covered.count({15, 8}), 1u);
    EXPECT_EQ(covered.count({12, 9}), 1u);
    // The copy came at (15, 8), before (16, 8) and (17, 8) were painted, and was not
    // renewed at (12, 9).
    CPaintCellNav read(&scratch);
    read.MoveTo(15, 8);
    const CPaintCell* copied = read.Next(1);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied[0].amount, 0);
    EXPECT_EQ(copied[1].amount, 0);
    EXPECT_EQ(copied[2].amount, 1000);
    EXPECT_EQ(scratch.GetTile(1, 1), nullptr);

    // Without any cover nothing is copied.
    Surface clear(200, 40);
    CPaintCellMap scratch2(200, 40);
    CPaintCellNav scratchNav2(&scratch2);
    CImage8 maskImage2(200, 40);
    CImNav8 mask2(&maskImage2, nullptr);
    mask2.Fill(0);
    clear.target.scratchCells = &scratchNav2;
    clear.target.stencilMask = &mask2;
    RecordingTool tool2(&clear.map);
    SetQuad(tool2, {10, 5}, {10, 15}, {20, 5}, {20, 15});
    ASSERT_EQ(tool2.RasteriseSegment(&clear.target, -1, pivot), 0);
    EXPECT_EQ(scratch2.GetTile(0, 1), nullptr);
}

}  // namespace
