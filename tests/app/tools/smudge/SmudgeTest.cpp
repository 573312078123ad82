/*
 * Checks the smudge tool's arithmetic against hand-worked cells and against a plain reference dab.
 * The accumulator cases gather weighted cells, mix in a destination, normalise and read back one
 * cell. The tool cases drive a first segment and one step through SmudgeRig, then compare a
 * snapshot of the map with the reference or look at chosen cells. ReferenceDab copies the cells on
 * each call, so within a dab every read sees the old state, while the next dab of the same step
 * sees the result of the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "app/tools/smudge/CSmudgeNew.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/app/tools/stamp/StampFixtures.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/Unpacked.h"

namespace {

using stamptest::Surface;
using tooltest::Cell;

CSmudgeAccum Gathered(std::initializer_list<std::pair<CPaintCell, float>> cells) {
    CSmudgeAccum e;
    for (const auto& [c, w] : cells) e.Add(c, w);
    return e;
}

// Takes the accumulator by value, so the mix leaves the caller's gathered cells unchanged. The
// destination must be mixed in before Normalise, so that it shares in the division.
CPaintCell Result(CSmudgeAccum e, const CPaintCell& destination) {
    e.MixWithCell(destination);
    e.Normalise();
    CPaintCell out{};
    e.ToPaintCell(out);
    return out;
}

TEST(SmudgeAccum, MixesBySharesOfPaint) {
    // The sums are divided by the count, which is 2 for a gathered weight of 1 and one
    // destination. So the first case has gloss 100 / 2 = 50, and the richer cases have amount (100
    // + 300) / 2 = 200. In the transparent case alpha is 255 x 0.5 / 2 = 63.75, rounded to 0x40.
    // Dry paint of amount 10 comes out wet, while amount 6 stays dry.
    const struct {
        const char* name;
        CSmudgeAccum gathered;
        CPaintCell destination;
        CPaintCell expected;
    } cases[] = {
        // Equal paint: a plain average of the two (count 2).
        {"equal amounts average", Gathered({{Cell(0xFFFF0000, 10, 0, 100, 20), 1}}), Cell(0xFF0000FF, 10, 0, 0, 0),
         Cell(0xFF800080, 10, 65535, 50, 10)},
        // Half of the gathered weight is transparent: alpha falls to a quarter.
        {"transparent neighbourhood", Gathered({{Cell(0, 0), 0.5f}, {Cell(0xFF204060, 2), 0.5f}}), Cell(0, 0),
         Cell(0x40204060, 1, 0)},
        // The destination holds three times the paint: its colour wins.
        {"destination richer", Gathered({{Cell(0xFFFF0000, 100), 1}}), Cell(0xFF0000FF, 300),
         Cell(0xFF0000FF, 200, 65535)},
        // The gathered paint holds three times the paint: its colour wins.
        {"gathered richer", Gathered({{Cell(0xFFFF0000, 300), 1}}), Cell(0xFF0000FF, 100),
         Cell(0xFFFF0000, 200, 65535)},
        // Wet paint taking part makes the result wet even with little paint.
        {"wet source", Gathered({{Cell(0xFF102030, 2, 9), 1}}), Cell(0xFF102030, 2), Cell(0xFF102030, 2, 65535)},
        {"wet destination", Gathered({{Cell(0xFF102030, 2), 1}}), Cell(0, 0, 7), Cell(0x80102030, 1, 65535)},
        {"dry and thin", Gathered({{Cell(0xFF102030, 6), 1}}), Cell(0xFF102030, 6), Cell(0xFF102030, 6, 0)},
    };
    for (const auto& c : cases) {
        const CPaintCell got = Result(c.gathered, c.destination);
        EXPECT_EQ(Unpacked(got.colour), Unpacked(c.expected.colour)) << c.name << " " << std::hex << got.colour;
        EXPECT_EQ(Unpacked(got.amount), Unpacked(c.expected.amount)) << c.name;
        EXPECT_EQ(Unpacked(got.wetness), Unpacked(c.expected.wetness)) << c.name;
        EXPECT_EQ(got.gloss, c.expected.gloss) << c.name;
        EXPECT_EQ(got.sheen, c.expected.sheen) << c.name;
    }
}

// A w x h map (one tile) painted with a pattern that differs in every cell.
void PaintPattern(CPaintCellMap& map, int32_t w, int32_t h) {
    // With v = 29x + 53y, alpha runs from 120 to 255, so no cell is transparent. Amounts run from
    // 0 to 39, and every third cell along a row is wet.
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < h; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < w; ++x) {
            // Next(0) is the writing form and its pointer is used without a null test; Next(1) in
            // Snapshot only reads and may return null.
            CPaintCell* c = nav.Next(0);
            const auto v = static_cast<uint32_t>(x * 29 + y * 53);
            *c = Cell(((120 + (v % 136)) << 24) | ((x * 17 & 255) << 16) | ((y * 23 & 255) << 8) | (v & 255),
                      static_cast<uint16_t>((v * 7) % 40), (x + y) % 3 == 0 ? 900 : 0,
                      static_cast<uint8_t>(v), static_cast<uint8_t>(v * 3));
        }
    }
}

// Returns the cells row by row, so cell (x, y) is at y * width + x. A missing cell is read as a
// zero cell, so a missing tile and an empty one compare equal.
std::vector<CPaintCell> Snapshot(CPaintCellMap& map) {
    std::vector<CPaintCell> out;
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < map.Width(); ++x) {
            const CPaintCell* c = nav.Next(1);
            out.push_back(c ? *c : CPaintCell{});
        }
    }
    return out;
}

// One smudge dab as the law states it, every source read from an untouched copy.
void ReferenceDab(std::vector<CPaintCell>& cells, int32_t w, int32_t h, zCFPoint q, zCFPoint u, float R,
                  float strength) {
    // The copy is taken once per dab. Reading from cells instead would pick up values already
    // written by this dab.
    const std::vector<CPaintCell> copy = cells;
    // There is no bounds check here, so callers must clamp the coordinates first.
    const auto at = [&](int32_t x, int32_t y) { return copy[static_cast<size_t>(y * w + x)]; };
    // The box is half open, one cell wider than the rounded radius, and clipped to the map. With
    // q.x 12.3 and R 2.97, left is 9 - 1 = 8 and right is 15 + 1 = 16, so columns 8 to 15 are
    // visited.
    const int32_t left = std::max(RoundHalfAway(q.x - R) - 1, 0);
    const int32_t top = std::max(RoundHalfAway(q.y - R) - 1, 0);
    const int32_t right = std::min(RoundHalfAway(q.x + R) + 1, w);
    const int32_t bottom = std::min(RoundHalfAway(q.y + R) + 1, h);
    // Positions relative to the dab's corner, as the tool forms them.
    const float x0f = static_cast<float>(left) - q.x;
    const float y0f = static_cast<float>(top) - q.y;
    // The source lies one cell behind the motion, as u has length 1. Floor rather than truncation
    // keeps the fraction from 0 up to 1 left of the map too: -0.4 gives column -1 and fraction
    // 0.6.
    const float sx0f = static_cast<float>(left) - u.x;
    const auto sx0 = static_cast<int32_t>(std::floor(sx0f));
    const float fx = sx0f - static_cast<float>(sx0);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            const float dx = (static_cast<float>(x - left) + x0f) / R;
            const float dy = (static_cast<float>(y - top) + y0f) / R;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= 1) continue;
            const float syf = static_cast<float>(y) - u.y;
            const int32_t sx = sx0 + (x - left);
            const auto sy = static_cast<int32_t>(std::floor(syf));
            // A row whose upper source row lies outside the map is skipped, whereas source columns
            // are clamped. Moving straight down, row 0 would read from row -1 and so stays as it
            // was.
            if (sy < 0 || sy >= h || sx0 >= w) continue;
            const float fy = syf - static_cast<float>(sy);
            // A d2 of 0.99996 rounds to index 10000, which is held to 9999.
            const float wt = strength * FalloffTable()[std::min(RoundHalfAway(d2 * 10000), 9999)];
            // At the left edge sx = -1 gives x0 = x1 = 0, so both neighbours read column 0 and
            // their weights add up there.
            const int32_t x0 = std::clamp(sx, 0, w - 1);
            const int32_t x1 = std::clamp(sx + 1, 0, w - 1);
            const int32_t y1 = std::min(sy + 1, h - 1);
            CSmudgeAccum e;
            e.Add(at(x0, sy), (1 - fx) * (1 - fy) * wt);
            e.Add(at(x1, sy), fx * (1 - fy) * wt);
            e.Add(at(x0, y1), (1 - fx) * fy * wt);
            e.Add(at(x1, y1), fx * fy * wt);
            // The destination also comes from the copy; only the finished cell goes into cells.
            e.MixWithCell(at(x, y));
            e.Normalise();
            e.ToPaintCell(cells[static_cast<size_t>(y * w + x)]);
        }
    }
}

// Keeps a host and a tool together for one test. The host is declared first, so it is created
// before the tool and destroyed after it.
struct SmudgeRig {
    FakeToolHost host;
    std::unique_ptr<CSmudgeNew> tool = std::make_unique<CSmudgeNew>();
    // Starts at `from` and makes one step to `to`.
    zCRect Step(Surface& s, zCFPoint from, zCFPoint to, float pressure = 1) {
        zCRect rect;
        tool->currentTrack.sample = CStrokeSample(from, pressure, 1, 0, 0);
        EXPECT_EQ(tool->StampFirstSegment(&s.canvas, &s.target, rect), kSuccess);
        // The step works from the dab count and the previous sample, so both are set between the
        // two segments.
        tool->dabCount = 1;
        tool->previousTrack.sample = tool->currentTrack.sample;
        tool->currentTrack.sample = CStrokeSample(to, pressure, 1, 0, 0);
        // Cleared so that the returned rectangle comes from the step alone and not from the first
        // segment.
        rect = zCRect();
        EXPECT_EQ(tool->StampSegment(&s.canvas, &s.target, rect), 0);
        return rect;
    }
};

// The sizes are compared first, since memcmp would otherwise read past the end of the shorter
// vector.
bool Same(const std::vector<CPaintCell>& a, const std::vector<CPaintCell>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CPaintCell)) == 0;
}

// A dab changes the map that it reads from, so a source row or column could already be overwritten
// when it is needed. Which side is at risk depends on the motion, hence steps in all four
// directions, several dabs in a step, and dabs cut by the edges.
TEST(Smudge, StepReadsOnlyCellsAsTheyWereBeforeIt) {
    // Size 0.02: R = (3 + 147 x 0.02) / 2 = 2.97.
    const struct {
        const char* name;
        zCFPoint from, to;
        int32_t dabs;
    } cases[] = {
        {"down", {12.3f, 8.2f}, {12.3f, 9.4f}, 1},  {"up", {12.3f, 13.6f}, {12.6f, 12.4f}, 1},
        {"right", {9.5f, 11.0f}, {10.9f, 11.2f}, 1}, {"left", {14.2f, 11.0f}, {13.1f, 11.0f}, 1},
        {"three dabs down", {11.0f, 7.0f}, {12.0f, 10.25f}, 3}, {"three dabs up left", {14.0f, 14.0f}, {11.0f, 12.5f}, 3},
        {"at the top left edge", {1.5f, 1.2f}, {0.5f, 0.4f}, 1}, {"at the bottom right edge", {22.5f, 21.0f}, {23.0f, 22.2f}, 1},
        // i x D / n and i / n x D differ in the last bit here, enough to move a falloff index.
        {"three dabs placed at i D / n", {8.63f, 11.0f}, {11.9050007f, 12.225f}, 3},
    };
    for (const auto& c : cases) {
        SmudgeRig rig;
        rig.tool->size = 0.02f;
        Surface s(24, 24);
        PaintPattern(s.map, 24, 24);
        std::vector<CPaintCell> expected = Snapshot(s.map);
        const zCFPoint D = c.to - c.from;
        const float len = std::sqrt(D.x * D.x + D.y * D.y);
        // The dab count is the rounded length of the step, but at least 1. From (11, 7) to (12,
        // 10.25) the length is about 3.4, which gives 3 dabs.
        ASSERT_EQ(RoundHalfAway(len) < 2 ? 1 : RoundHalfAway(len), c.dabs) << c.name;
        const zCFPoint u(D.x / len, D.y / len);
        const float v = 3.0f + (150.0f - 3.0f) * 0.02f;
        const float R = v * 0.5f;
        const float strength = 80 / v;
        // Dabs run from the one farthest back to the end of the step, each working on the result
        // of the one before. For the step to (12, 10.25) the first lies at about (11.33, 8.08) and
        // the last at the end itself.
        for (int32_t i = c.dabs - 1; i >= 0; --i) {
            // Dab i lies i / n of the step back from its end: P - i D / n.
            const float fi = c.dabs < 2 ? 0 : static_cast<float>(i);
            const auto fn = static_cast<float>(c.dabs);
            ReferenceDab(expected, 24, 24, zCFPoint(c.to.x - fi * D.x / fn, c.to.y - fi * D.y / fn), u, R, strength);
        }
        const zCRect rect = rig.Step(s, c.from, c.to);
        EXPECT_TRUE(Same(Snapshot(s.map), expected)) << c.name;
        // The changed rectangle covers both ends of the step.
        EXPECT_EQ(rect.left, RoundHalfAway(std::min(c.from.x, c.to.x) - R)) << c.name;
        EXPECT_EQ(rect.bottom, RoundHalfAway(std::max(c.from.y, c.to.y) + R)) << c.name;
        // The first segment and the step together leave a single undo area.
        ASSERT_EQ(s.canvas.undoAreas.size(), 1u) << c.name;
        EXPECT_EQ(s.canvas.undoAreas[0].right, rect.right) << c.name;
    }
}

TEST(Smudge, DragsPaintAlongTheMotion) {
    SmudgeRig rig;
    // The diameter is 3 + 147 x 0.05 = 10.35, so R is about 5.2. The step of length 4 makes dabs
    // centred on x 19, 20, 21 and 22, which reach roughly from x 14 to x 27.
    rig.tool->size = 0.05f;
    Surface s(40, 20);
    CPaintCellNav nav(&s.map);
    for (int32_t y = 0; y < 20; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < 20; ++x) *nav.Next(0) = Cell(0xFFC02010, 30, 0, 200, 100);
    }
    // Dragging from the paint into the empty half carries red over the border.
    rig.Step(s, zCFPoint(18, 10), zCFPoint(22, 10));
    const std::vector<CPaintCell> after = Snapshot(s.map);
    // Row 10, column 21 is the second empty column past the border at 20. Mixing with empty cells
    // may thin the paint, but must leave its colour exactly as it was.
    const CPaintCell& carried = after[10 * 40 + 21];
    EXPECT_GT(Unpacked(carried.colour) >> 24, 0u);
    EXPECT_EQ(Unpacked(carried.colour) & 0xFFFFFF, 0xC02010u);
    EXPECT_GT(Unpacked(carried.amount), 0);
    // Far behind the dab nothing changes.
    EXPECT_EQ(Unpacked(after[10 * 40 + 5].colour), 0xFFC02010u);
    EXPECT_EQ(Unpacked(after[10 * 40 + 35].colour), 0u);
}

// A step of length zero has no direction to divide out, yet it must succeed, leave the cells alone
// and add nothing to the path length.
TEST(Smudge, StepOfLengthZeroAndFirstStepChangeNothing) {
    SmudgeRig rig;
    rig.tool->size = 0.05f;
    Surface s(24, 24);
    PaintPattern(s.map, 24, 24);
    const std::vector<CPaintCell> before = Snapshot(s.map);
    rig.Step(s, zCFPoint(12, 12), zCFPoint(12, 12));
    EXPECT_TRUE(Same(Snapshot(s.map), before));
    EXPECT_FLOAT_EQ(rig.tool->pathLength, 0.0f);
}

TEST(Smudge, LargestDabFitsItsRowBuffers) {
    // Size 10 gives a dab 1473 cells across: all of it is smudged, nothing lies outside
    // the buffers (the tool is on the heap, so an overrun past it is caught).
    SmudgeRig rig;
    rig.tool->SetSize(10);
    // The radius of 736.5 around x 741 stays within the 1500 columns, so the full width of the dab
    // is used while its height is cut to 6 rows.
    Surface s(1500, 6);
    CPaintCellNav nav(&s.map);
    for (int32_t y = 0; y < 6; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < 1500; ++x) *nav.Next(0) = Cell(x % 2 ? 0xFFFFFFFF : 0xFF000000, 10);
    }
    rig.Step(s, zCFPoint(740, 3), zCFPoint(741, 3));
    const std::vector<CPaintCell> after = Snapshot(s.map);
    // The motion is exactly one column to the right, so each cell gathers from its left neighbour,
    // which has the opposite colour. A smudged cell therefore has to change.
    for (const int32_t x : {400, 741, 1100, 1150}) {
        const uint32_t before = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        EXPECT_NE(Unpacked(after[3 * 1500 + x].colour), before) << x;
    }
}

TEST(Smudge, SettingsAndLimits) {
    CSmudgeNew tool;
    EXPECT_EQ(tool.GetToolId(), 4907);
    tool.size = 0.5f;
    // 3 + 147 x 0.5 = 76.5. The argument of 0.1 does not shrink it, and the call also stores the
    // result in cachedSize.
    EXPECT_FLOAT_EQ(tool.GetBrushSize(0.1f), 76.5f);
    EXPECT_FLOAT_EQ(tool.cachedSize, 76.5f);
    tool.size = 0;
    EXPECT_FLOAT_EQ(tool.GetBrushSize(1), 3.0f);
    EXPECT_FLOAT_EQ(tool.GetSpacingForSize(76.5f), 5.0f);
    zCMemFile out;
    // Succeeds without writing a byte, so this tool adds nothing to a settings stream.
    EXPECT_EQ(tool.WriteToolSettings(&out), 0);
    EXPECT_EQ(out.GetSize(), 0);
}

}  // namespace
