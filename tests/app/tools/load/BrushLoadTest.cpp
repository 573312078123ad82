/*
 * Checks how a brush carries paint along a stroke, in the three steps a dab goes through. Pick-up
 * moves the current load to the previous track, then samples the canvas along the line between the
 * dab's two edge points, handing one sample per load cell to the tool's law. Smoothing blends each
 * load cell with its neighbours, and mixing gives the paint for a point by interpolating between
 * the previous and the current load. The steps share the 120-cell loads of the two tracks, so most
 * tests write a load or an edge line by hand, run one step and read the tracks back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "tests/app/tools/ToolFixtures.h"
#include "tests/support/FakeStrokeCanvas.h"
#include "tests/support/FakeToolHost.h"
#include "tests/app/tools/ToolCells.h"
#include "tests/support/Unpacked.h"

namespace {

using tooltest::TestTool;

using tooltest::Cell;

// The cell at (x, y), its tile made when missing.
CPaintCell& CellAt(CPaintCellMap& map, int32_t x, int32_t y) {
    // The returned reference is written to after this navigator is gone, so it relies on the cell
    // living in the map and not in the navigator.
    CPaintCellNav nav(&map);
    nav.MoveTo(x, y);
    return *nav.Next(0);
}

// Records what pick-up hands to the tool's law.
class PickUpTool : public TestTool {
public:
    // What one call received. The cell is stored as a copy, so the record does not depend on the
    // pointer after the call, and hasCell keeps "no cell" apart from a cell that is merely empty.
    struct Seen {
        bool hasCell;
        CPaintCell cell;
        int32_t index;
        bool sameLoadCell;
    };
    // Returning 0 turns pick-up off in LoadBrush; the LoadBrush test below runs both values.
    int32_t PicksUpPaint() override { return picks; }
    void OnLoadBrush() override { ++loads; }
    // A minimal law: it notes its arguments and copies the sample into the load, and with no cell
    // it leaves the load as it found it. The amount is 16 bits wide, so it lands in the low half
    // of the load's amount and the reserve in the high half becomes 0.
    void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index) override {
        // The address comparison proves that the law is given the very cell of the current track
        // that the index names, not a temporary or a cell of the previous track.
        seen.push_back(Seen{cell != nullptr, cell ? *cell : CPaintCell{}, index, &loadCell == &currentTrack.load[index]});
        if (cell) loadCell = CWidePaintCell{cell->colour, cell->amount, cell->gloss, cell->sheen};
    }
    int32_t picks = 1;
    int32_t loads = 0;
    std::vector<Seen> seen;
};

// A 300 x 300 map and a canvas of the same size, with a target that reads the map through a
// navigator. The two sizes must agree, because the border rows below count on 299 being the last
// column and row of both.
struct PickUp {
    CPaintCellMap map;
    CPaintCellNav* nav = nullptr;
    FakeStrokeCanvas canvas;
    CPaintTarget target;
    PickUpTool tool;

    PickUp() {
        EXPECT_EQ(map.SetSize(300, 300), kSuccess);
        canvas.width = 300;
        canvas.height = 300;
        // Made only after the map has its size. The target just borrows the navigator; the
        // destructor frees it.
        nav = new CPaintCellNav(&map);
        target.cells = nav;
    }
    ~PickUp() { delete nav; }
    // Sets the line to sample. A length of 120 makes the step between samples one cell, which
    // keeps the expected positions easy to read.
    void Line(zCFPoint a, zCFPoint b) {
        tool.currentTrack.edge0 = a;
        tool.currentTrack.edge1 = b;
    }
};

// Rows 5 and 6 are both filled because a bilinear sample reads a 2 x 2 block. The samples fall on
// whole cells here, so the neighbours weigh nothing and the amounts 100 and 300 arrive unmixed.
TEST(BrushPickUp, ReadsOneBilinearSampleAcrossTheDabPerLoadCell) {
    PickUp p;
    CellAt(p.map, 10, 5) = Cell(0xFF000000, 100, 0, 40);
    CellAt(p.map, 11, 5) = Cell(0xFF0000FF, 300, 0, 80);
    CellAt(p.map, 10, 6) = Cell(0xFF000000, 100, 0, 40);
    CellAt(p.map, 11, 6) = Cell(0xFF0000FF, 300, 0, 80);
    // 120 cells along x from 10: the sample of load cell k lies at 10 + k.
    p.Line({10, 5}, {130, 5});
    // A mark in the current load, looked for in the previous load after the pick-up to show that
    // the hand-over took place.
    p.tool.currentTrack.load[3].colour = 0xFF123456;
    p.tool.PickUpFromCanvas(&p.canvas, &p.target);
    ASSERT_EQ(p.tool.seen.size(), 120u);
    EXPECT_EQ(Unpacked(p.tool.previousTrack.load[3].colour), 0xFF123456u) << "the previous load is the old current one";
    EXPECT_TRUE(p.tool.seen[0].hasCell);
    EXPECT_EQ(Unpacked(p.tool.seen[0].cell.amount), 100);
    EXPECT_EQ(Unpacked(p.tool.seen[1].cell.amount), 300);
    EXPECT_EQ(Unpacked(p.tool.seen[2].cell.amount), 0) << "a missing cell counts as empty";
    for (const auto& s : p.tool.seen) EXPECT_TRUE(s.sameLoadCell) << s.index;

    // Half a cell over: the mix of the two columns.
    PickUp half;
    CellAt(half.map, 10, 5) = Cell(0xFF000000, 100);
    CellAt(half.map, 11, 5) = Cell(0xFF000000, 300);
    CellAt(half.map, 10, 6) = Cell(0xFF000000, 100);
    CellAt(half.map, 11, 6) = Cell(0xFF000000, 300);
    half.Line({10.5f, 5}, {130.5f, 5});
    half.tool.PickUpFromCanvas(&half.canvas, &half.target);
    // Half a cell is the fraction 128 of 256, so the sample is 100 + 100 = 200, midway between the
    // columns.
    EXPECT_EQ(Unpacked(half.tool.seen[0].cell.amount), 100 + (200 * 128) / 256);
}

// Two ways to get no paint: a dab too narrow to be sampled makes no calls to the law at all, while
// a sample outside the canvas still makes its call, but without a cell.
TEST(BrushPickUp, NarrowDabsAndBordersPickUpNothing) {
    {
        PickUp p;
        p.Line({20, 20}, {21.0005f, 20});
        p.tool.currentTrack.load[0].colour = 0xFF00FF00;
        p.tool.PickUpFromCanvas(&p.canvas, &p.target);
        EXPECT_TRUE(p.tool.seen.empty());
        // Even without a sample the current load has moved to the previous track, so the next mix
        // starts from the right load.
        EXPECT_EQ(Unpacked(p.tool.previousTrack.load[0].colour), 0xFF00FF00u);
    }
    struct Row {
        const char* name;
        zCFPoint a, b;
        int32_t firstOutside;  // the first load index given no cell, -1 for none
    } rows[] = {
        {"inside", {10, 10}, {130, 10}, -1},
        {"reaches the right border", {200, 10}, {320, 10}, 99},  // ix = 299 = width - 1
        {"reaches the bottom border", {10, 180}, {10, 300}, 119},
        {"starts left of the canvas", {-2, 10}, {118, 10}, 0},
    };
    // Samples are one cell apart. From x = 200, sample 99 lies at 299, whose right-hand neighbour
    // would be column 300, off the canvas; from y = 180 the same happens at sample 119. From x =
    // -2 the first sample is already outside.
    for (const Row& r : rows) {
        PickUp p;
        p.Line(r.a, r.b);
        p.tool.PickUpFromCanvas(&p.canvas, &p.target);
        ASSERT_EQ(p.tool.seen.size(), 120u) << r.name;
        // Only the first sample without a cell is looked for, so a row says nothing about the
        // samples after it.
        int32_t first = -1;
        for (const auto& s : p.tool.seen) {
            if (!s.hasCell) {
                first = s.index;
                break;
            }
        }
        EXPECT_EQ(first, r.firstOutside) << r.name;
    }
}

// The flip reverses the index handed out, not the order of sampling: the first call still reads x
// = 10, where the 77 lies, but fills load cell 119. Load cell 0 gets the last sample, at x = 129,
// which is empty.
TEST(BrushPickUp, FlipFillsTheLoadFromTheOtherEnd) {
    PickUp p;
    CellAt(p.map, 10, 5) = Cell(0xFF0000FF, 77);
    p.Line({10, 5}, {130, 5});
    p.tool.flip = 1;
    p.tool.PickUpFromCanvas(&p.canvas, &p.target);
    ASSERT_EQ(p.tool.seen.size(), 120u);
    EXPECT_EQ(p.tool.seen[0].index, 119) << "edge point 0's paint goes to the last load cell";
    EXPECT_EQ(Unpacked(p.tool.currentTrack.load[119].amount), 77u);
    EXPECT_EQ(Unpacked(p.tool.currentTrack.load[0].amount), 0u);
}

TEST(BrushPickUp, LoadBrushPicksUpAndSmoothsOnlyForToolsThatPickUp) {
    // OnLoadBrush must run once either way, since a tool that picks up nothing still has a load to
    // prepare; only the sampling depends on the tool's answer.
    for (int32_t picks : {0, 1}) {
        PickUp p;
        p.tool.picks = picks;
        p.Line({10, 5}, {130, 5});
        p.tool.LoadBrush(&p.canvas, &p.target);
        EXPECT_EQ(p.tool.loads, 1) << picks;
        EXPECT_EQ(p.tool.seen.size(), picks ? 120u : 0u) << picks;
    }
}

// Packs the reserve into the high 16 bits and the laid-down amount into the low 16. The default
// amount of 9 is there so that the smoothing test can see the low half survive.
CWidePaintCell Wide(uint32_t colour, uint32_t reserve, uint32_t gloss, uint32_t sheen, uint32_t amount = 9) {
    return CWidePaintCell{colour, (reserve << 16) | amount, gloss, sheen};
}

// Transparent cells lend nothing. A painted cell counts twice against each painted neighbour, a
// transparent one takes over from its painted neighbours, and without a painted neighbour a cell
// keeps its own values.
TEST(BrushSmoothing, ReserveGlossAndSheenFollowTheNeighboursThatHoldPaint) {
    struct Row {
        const char* name;
        CWidePaintCell prev, cur, next;
        // For "paint then edge" the reserve is (10 + 2 x 40) / 3 = 30, for "all painted" (10 + 2 x
        // 41 + 70) / 4 = 40, rounded down. Next to a single painted neighbour a gap takes half its
        // reserve but its full gloss and sheen: 10 gives 5, while 20 and 30 stay.
        uint32_t reserve, gloss, sheen;
    } rows[] = {
        {"all transparent", Wide(0, 10, 20, 30), Wide(0, 40, 50, 60), Wide(0, 70, 80, 90), 40, 50, 60},
        {"lone painted cell", Wide(0, 10, 20, 30), Wide(0xFF000000, 40, 50, 60), Wide(0, 70, 80, 90), 40, 50, 60},
        {"gap takes the mean", Wide(0xFF000000, 10, 20, 30), Wide(0, 40, 50, 60), Wide(0xFF000000, 71, 81, 91),
         40, 50, 60},
        {"gap after paint", Wide(0xFF000000, 10, 20, 30), Wide(0, 40, 50, 60), Wide(0, 70, 80, 90), 5, 20, 30},
        {"gap before paint", Wide(0, 10, 20, 30), Wide(0, 40, 50, 60), Wide(0xFF000000, 70, 80, 90), 35, 80, 90},
        {"paint then edge", Wide(0xFF000000, 10, 20, 30), Wide(0xFF000000, 40, 50, 60), Wide(0, 70, 80, 90),
         30, 40, 50},
        {"edge then paint", Wide(0, 10, 20, 30), Wide(0xFF000000, 40, 50, 60), Wide(0xFF000000, 70, 80, 90),
         50, 60, 70},
        {"all painted", Wide(0xFF000000, 10, 20, 30), Wide(0xFF000000, 41, 50, 60), Wide(0xFF000000, 70, 80, 90),
         40, 50, 60},
    };
    for (const Row& r : rows) {
        TestTool tool;
        // Cells 49, 50, 51, inside the load: no edge rule applies.
        tool.currentTrack.load[49] = r.prev;
        tool.currentTrack.load[50] = r.cur;
        tool.currentTrack.load[51] = r.next;
        tool.SmoothBrushLoad();
        const CWidePaintCell& c = tool.currentTrack.load[50];
        EXPECT_EQ(Unpacked(c.amount) >> 16, r.reserve) << r.name;
        EXPECT_EQ(Unpacked(c.amount) & 0xFFFF, 9u) << r.name << ": the laid-down amount stays";
        EXPECT_EQ(c.gloss, r.gloss) << r.name;
        EXPECT_EQ(c.sheen, r.sheen) << r.name;
    }
}

// The load has to be read as it was before smoothing: if cell 11 saw the already mixed cell 10,
// red would leak into its left side and the expected blue share would shrink.
TEST(BrushSmoothing, ColourIsTheAlphaWeightedMeanAndReadsTheOldLoad) {
    TestTool tool;
    tool.currentTrack.load[9] = Wide(0xFFFF0000, 0, 0, 0);
    tool.currentTrack.load[10] = Wide(0xFF0000FF, 0, 0, 0);
    tool.currentTrack.load[11] = Wide(0xFFFF0000, 0, 0, 0);
    tool.SmoothBrushLoad();
    // cur with the mean of its neighbours: half red, half blue.
    EXPECT_EQ(Unpacked(tool.currentTrack.load[10].colour), 0xFF7F007Fu);
    // Cell 11 (red) saw the old cell 10 (blue) and a transparent cell 12: the sides
    // weigh half as much as the cell.
    EXPECT_EQ(Unpacked(tool.currentTrack.load[11].colour), 0xBFAA0055u);
}

TEST(BrushSmoothing, EdgeCellsTreatTheirLeftNeighboursAsTransparent) {
    TestTool tool;
    // The whole load is painted, so whatever counts as transparent below does so by position, not
    // by content. Cells 1 and 2 get values of their own to show which neighbour a result came
    // from.
    for (CWidePaintCell& c : tool.currentTrack.load) c = Wide(0xFF000000, 100, 100, 100);
    tool.currentTrack.load[1] = Wide(0xFF000000, 40, 40, 40);
    tool.currentTrack.load[2] = Wide(0xFF000000, 10, 10, 10);
    tool.SmoothBrushLoad();
    // k = 0: cur and prev count as transparent, next painted: next / 2 and next's gloss.
    EXPECT_EQ(Unpacked(tool.currentTrack.load[0].amount) >> 16, 20u);
    EXPECT_EQ(tool.currentTrack.load[0].gloss, 40u);
    // k = 1: prev transparent: (next + 2 cur) / 3.
    EXPECT_EQ(Unpacked(tool.currentTrack.load[1].amount) >> 16, 30u);
    // k = 119: next is the cell itself.
    EXPECT_EQ(Unpacked(tool.currentTrack.load[119].amount) >> 16, 100u);
}

// The last argument of MixBrushLoad is what separates this test from the next: 200 interpolates
// between load cells, 12 averages a stretch of them.
TEST(BrushMix, WideBrushesInterpolateBetweenTheLoads) {
    TestTool tool;
    tool.Activate();  // curve a = i
    for (int32_t i = 0; i < kBrushLoadCells; ++i) {
        tool.previousTrack.load[i] = Wide(0xFF000000, 0, 0, 0, 100);
        tool.currentTrack.load[i] = Wide(0xFF000000, 0, 0, 0, 300);
    }
    struct Row {
        // Along runs from the previous load at 0 to the current one at 1. Because the fraction
        // ends at 255 of 256, along = 1 gives 100 + 199 = 299 and not quite the current 300.
        float along, x;
        uint16_t amount;
        float curve;
    } rows[] = {
        {0, 0, 100, 0},
        {1, 0, 100 + (200 * 255) / 256, 0},  // 255 is the largest 8-bit fraction
        {0.5f, 0.5f, 100 + (200 * 128) / 256, 59},  // round(127.5) = 128 along
        {1, 1, 100 + (200 * 255) / 256, 118 + 128.0f / 255},
    };
    for (const Row& r : rows) {
        CPaintCell out{};
        float amount = 0;
        tool.MixBrushLoad(out, amount, r.along, r.x, 200);
        EXPECT_EQ(Unpacked(out.amount), Unpacked(r.amount)) << r.along << " " << r.x;
        EXPECT_NEAR(amount, r.curve, 1e-4f) << r.along << " " << r.x;
    }
}

TEST(BrushMix, NarrowBrushesAverageTheCellsUnderThePoint) {
    TestTool tool;
    tool.Activate();
    for (int32_t i = 0; i < kBrushLoadCells; ++i) {
        tool.previousTrack.load[i] = Wide(0xFF0000FF, 0, 0, 0, 50);
        // Only the first half of the current load holds paint, but its amount is 200 throughout.
        // That shows whether amounts under transparent cells are left out.
        tool.currentTrack.load[i] = Wide(i < 60 ? 0xFFFF0000 : 0, 0, 0, 0, 200);
    }
    struct Row {
        const char* name;
        // With x at 0.25 the averaged cells all lie in the painted half, at 0.75 all in the
        // transparent one. Half way the amounts give (50 + 200) / 2 = 125 in the first case, but
        // 50 / 2 = 25 in the second, as the transparent side adds nothing.
        float along, x;
        CPixel colour;
        uint16_t amount;
    } rows[] = {
        {"current only, painted part", 1, 0.25f, 0xFFFF0000, 200},
        {"previous only", 0, 0.25f, 0xFF0000FF, 50},
        {"half way", 0.5f, 0.25f, 0xFF800080, 125},
        {"current transparent: no paint, the previous hue kept", 1, 0.75f, 0x000000FF, 0},
        {"current transparent, half way: the previous at half alpha", 0.5f, 0.75f, 0x800000FF, 25},
    };
    for (const Row& r : rows) {
        CPaintCell out{};
        float amount = 0;
        tool.MixBrushLoad(out, amount, r.along, r.x, 12);
        EXPECT_EQ(Unpacked(out.colour), Unpacked(r.colour)) << r.name;
        EXPECT_EQ(Unpacked(out.amount), Unpacked(r.amount)) << r.name;
    }
    CPaintCell out{};
    float amount = 0;
    tool.MixBrushLoad(out, amount, 1, 0.5f, 12);
    // The average spans ten steps, 120 / 12, from cell 54 to 64 around 59, and the two end cells
    // count half: (27 + 531 + 32) / 10 = 59.
    EXPECT_NEAR(amount, (54 * 0.5f + (55 + 63) * 9 / 2.0f + 64 * 0.5f) / 10, 1e-3f) << "curve a under the cell";
}

}  // namespace
