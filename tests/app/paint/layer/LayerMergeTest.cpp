/*
 * Merges runs of a layer list into one target layer and checks the cells, settings and return
 * value that result. Each test builds a small list bottom first, with groups written as end
 * marker, members, start marker, then calls MergeLayers with the two ends of the run. The cases
 * cover which blend mode survives, when paper stays a setting and when it is baked into cells, and
 * how group and layer opacity act. The last tests cover runs that are refused or hold nothing to
 * merge, where the target must keep what it had.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/LayerBlend.h"
#include "framework/core/containers/zCArray.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/PaintCellFixtures.h"

namespace {

using namespace painttest;

std::string Hex(CPixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", p);
    return text;
}

// A layer list that owns its layers; index 0 is the bottom.
class Stack {
public:
    CLayer* Paint(int32_t width = 3, int32_t height = 1, float paperAmount = 0.0f) {
        auto layer = std::make_unique<CLayer>();
        // Non-fatal, because fatal gtest assertions need a function that returns void.
        EXPECT_EQ(layer->SetSize(width, height), kSuccess);
        layer->paperAmount = paperAmount;
        CLayer* raw = layer.get();
        Push(std::move(layer));
        return raw;
    }
    // groupStart is a list index and matters on an end marker, which must name the place its start
    // marker will take once pushed; the tests pass -1 for start markers.
    CLayerBase* Marker(int32_t kind, int32_t groupStart, int32_t blendMode = 0, int32_t width = 3) {
        auto marker = std::make_unique<CLayerBase>();
        EXPECT_EQ(marker->SetSize(width, 1), kSuccess);
        marker->SetKind(kind);
        marker->groupStart = groupStart;
        marker->SetBlendMode(blendMode);
        CLayerBase* raw = marker.get();
        Push(std::move(marker));
        return raw;
    }
    // Adds a null entry, which takes up an index but has no layer behind it.
    void Empty() { EXPECT_EQ(kSuccess, list.Add(nullptr)); }

    zCArray<CLayerBase*> list;

private:
    void Push(std::unique_ptr<CLayerBase> layer) {
        // The plain pointer has to be taken before the move, which leaves the argument empty.
        EXPECT_EQ(kSuccess, list.Add(layer.get()));
        owned_.push_back(std::move(layer));
    }
    std::vector<std::unique_ptr<CLayerBase>> owned_;
};

class MergeLayers : public ::testing::Test {
protected:
    // The 3 by 1 size matches the default of Stack::Paint, so cells correspond one to one unless a
    // test asks for another size.
    void SetUp() override { ASSERT_EQ(target.SetSize(3, 1), kSuccess); }
    CPixel ColourAt(int32_t x, int32_t y = 0) { return ReadCell(target.cells, x, y).colour; }

    CLayer target;
};

TEST_F(MergeLayers, TwoLayersOfOneModeKeepItWithoutTheBackdrop) {
    Stack s;
    s.Paint(3, 1, 1.0f)->paperColour = 0xFF808080;  // backdrop, not in the run
    CLayer* lower = s.Paint();
    CLayer* upper = s.Paint();
    lower->SetBlendMode(kLayerBlendMultiply);
    upper->SetBlendMode(kLayerBlendMultiply);
    CellAt(lower->cells, 0, 0) = Cell(0xFF808080);
    CellAt(upper->cells, 0, 0) = Cell(0xFFFF0000);
    CellAt(upper->cells, 1, 0) = Cell(0xFFFF0000);
    // The ends are given top first, and the merge must still treat index 1 as the lower one. Since
    // both layers multiply, the result keeps that mode and can still multiply onto whatever lies
    // below it; mixing in the grey at index 0 would apply the backdrop twice.
    ASSERT_EQ(target.MergeLayers(s.list, 2, 1, nullptr), kSuccess);
    EXPECT_EQ(target.GetBlendMode(), kLayerBlendMultiply);
    EXPECT_EQ(Hex(ColourAt(0)), Hex(0xFF7F0000));  // upper multiplied onto lower
    EXPECT_EQ(Hex(ColourAt(1)), Hex(0xFFFF0000));  // not onto the grey below the run
    EXPECT_EQ(Hex(ColourAt(2)), Hex(0));
    EXPECT_EQ(target.paperAmount, 0.0f);
}

TEST_F(MergeLayers, MultiplyOverABackdropIsBakedIn) {
    Stack s;
    s.Paint(3, 1, 1.0f)->paperColour = 0xFF808080;
    s.Paint();
    CLayer* upper = s.Paint();
    upper->SetBlendMode(kLayerBlendMultiply);
    CellAt(upper->cells, 0, 0) = Cell(0xFFFF0000);
    // The run mixes two modes, so no single mode can stand for it and the result falls back to
    // mode 0. To look the same, the red must already be multiplied with the grey at index 0,
    // giving 0x7F. Where the run has no paint the cell stays empty, so the backdrop itself is not
    // copied.
    ASSERT_EQ(target.MergeLayers(s.list, 1, 2, nullptr), kSuccess);
    EXPECT_EQ(target.GetBlendMode(), 0);
    EXPECT_EQ(Hex(ColourAt(0)), Hex(0xFF7F0000));
    EXPECT_EQ(Hex(ColourAt(1)), Hex(0));
}

// Only the bottom layer has paper, so the merge can carry its paper settings over as they are and
// combine just the paint. Each setting gets a value of its own, so that one left out or swapped
// shows.
TEST_F(MergeLayers, SimpleMergeKeepsTheBottomPaper) {
    Stack s;
    CLayer* bottom = s.Paint(3, 1, 0.6f);
    bottom->paperColour = 0xFF112233;
    bottom->paperGloss = 0.4f;
    bottom->grainDepth = -0.2f;
    bottom->paperSheen = 0.3f;
    bottom->grainScale = 0.7f;
    bottom->paperExtra = 2.0f;
    bottom->paperFlag = 0;
    auto grain = MakeGrey(1, 1, {10});
    grain->held = 1;
    ASSERT_EQ(bottom->SetGrainImage(grain.get()), kSuccess);
    bottom->SetName(zCString(u"Bottom"));
    CLayer* upper = s.Paint();
    CellAt(bottom->cells, 0, 0) = Cell(0xFF0000FF, 100, 0, 0, 0);
    CellAt(upper->cells, 1, 0) = Cell(0xFF00FF00, 50, 0, 0, 0);
    // The target starts faint and hidden to prove that the merge resets both; otherwise the merged
    // paint would be dimmed by leftover state.
    target.SetOpacity(0.3f);
    target.SetVisible(0);
    ASSERT_EQ(target.MergeLayers(s.list, 0, 1, nullptr), kSuccess);
    EXPECT_EQ(Hex(ColourAt(0)), Hex(0xFF0000FF));
    EXPECT_EQ(Hex(ColourAt(1)), Hex(0xFF00FF00));
    EXPECT_EQ(Hex(ColourAt(2)), Hex(0));  // the bottom's paper stays a paper
    EXPECT_EQ(target.paperColour, 0xFF112233u);
    EXPECT_EQ(target.paperAmount, 0.6f);
    EXPECT_EQ(target.paperGloss, 0.4f);
    EXPECT_EQ(target.grainDepth, -0.2f);
    EXPECT_EQ(target.paperSheen, 0.3f);
    EXPECT_EQ(target.grainScale, 0.7f);
    EXPECT_EQ(target.paperExtra, 2.0f);
    EXPECT_EQ(target.paperFlag, 0);
    EXPECT_EQ(target.grainImage, grain.get());
    EXPECT_EQ(target.GetName().Length(), 6);
    EXPECT_EQ(target.GetOpacity(), 1.0f);
    EXPECT_EQ(target.GetVisible(), 1);
    // The image is destroyed at the end of this test, before the stack declared above it and
    // before the fixture's target, so both layers must let go of it here.
    ASSERT_EQ(target.SetGrainImage(nullptr), kSuccess);
    ASSERT_EQ(bottom->SetGrainImage(nullptr), kSuccess);
}

TEST_F(MergeLayers, WholeGroupTakesItsNameAndMode) {
    struct Row {
        const char* name;
        int32_t kind, mode, expectedMode;
    } rows[] = {
        {"own mode", kLayerKindGroupOpen, kLayerBlendScreen, kLayerBlendScreen},
        {"closed group", kLayerKindGroupClosed, kLayerBlendDarken, kLayerBlendDarken},
        {"pass-through", kLayerKindGroupOpen, kLayerBlendPassThrough, 0},
    };
    // The run spans both markers, so the group as a whole is merged and its start marker supplies
    // name and mode. Pass-through describes how a group treats its members and becomes mode 0 on
    // the merged paint layer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack s;
        s.Marker(kLayerKindGroupEnd, 2);
        CLayer* member = s.Paint();
        member->groupStart = 2;
        CellAt(member->cells, 0, 0) = Cell(0xFF00FF00);
        CLayerBase* start = s.Marker(row.kind, -1, row.mode);
        start->SetName(zCString(u"Group"));
        // A fresh layer per row keeps one case's outcome from hiding a failure in the next.
        CLayer result;
        ASSERT_EQ(result.SetSize(3, 1), kSuccess);
        ASSERT_EQ(result.MergeLayers(s.list, 0, 2, nullptr), kSuccess);
        EXPECT_EQ(result.GetBlendMode(), row.expectedMode);
        EXPECT_EQ(result.GetName().Length(), 5);
        EXPECT_EQ(Hex(ReadCell(result.cells, 0, 0).colour), Hex(0xFF00FF00));
    }
}

TEST_F(MergeLayers, GroupOpacityReachesItsMembers) {
    struct Row {
        const char* name;
        int32_t mode;
    } rows[] = {{"own mode", 0}, {"pass-through", kLayerBlendPassThrough}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack s;
        s.Marker(kLayerKindGroupEnd, 2);
        CLayer* member = s.Paint();
        member->groupStart = 2;
        CellAt(member->cells, 0, 0) = Cell(0xFF00FF00);
        CLayerBase* start = s.Marker(kLayerKindGroupOpen, -1, row.mode);
        start->SetOpacity(0.5f);
        CLayer result;
        ASSERT_EQ(result.SetSize(3, 1), kSuccess);
        ASSERT_EQ(result.MergeLayers(s.list, 0, 2, nullptr), kSuccess);
        // Alpha 255 at half opacity is 127.5 and ends at 0x7F. Both modes must reach it, whether
        // the half is applied to the group's row or to the member itself.
        EXPECT_EQ(ReadCell(result.cells, 0, 0).colour >> 24, 0x7Fu);
    }
}

// A pass-through group's start marker inside a merge draws nothing, whatever its row
// buffer holds; a start marker whose end marker is not in the run draws nothing either.
TEST_F(MergeLayers, StartMarkersWithoutAWrittenRowDrawNothing) {
    std::vector<CPixel> stale(3, 0xFFFF0000);
    struct Row {
        const char* name;
        bool withEnd;
        int32_t mode;
    } rows[] = {
        {"pass-through start", true, kLayerBlendPassThrough},
        {"start without its end", false, kLayerBlendNormal},
        {"pass-through start without its end", false, kLayerBlendPassThrough},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack s;
        CLayer* bottom = s.Paint();
        CellAt(bottom->cells, 0, 0) = Cell(0xFF0000FF);
        // With an end marker the list is bottom, end, member, start, which puts the start at 3;
        // without it the start moves down to 2.
        const int32_t startIndex = row.withEnd ? 3 : 2;
        if (row.withEnd) s.Marker(kLayerKindGroupEnd, startIndex);
        CLayer* member = s.Paint();
        member->groupStart = row.withEnd ? startIndex : -1;
        CellAt(member->cells, 1, 0) = Cell(0xFF00FF00);
        CLayerBase* start = s.Marker(kLayerKindGroupOpen, -1, row.mode);
        // Plants leftovers of an earlier pass: a red row buffer, a saved outer row and a saved
        // multiplier of zero. Using any of them would turn pixels red, blank the paint or write
        // into the stale row, which the checks below would catch.
        for (int32_t x = 0; x < 3; ++x) start->GetRowBuffer()[x] = 0xFFFF0000;
        start->SetSavedOuterRow(stale.data());
        start->SetSavedMultiplier(0.0f);
        CLayer result;
        ASSERT_EQ(result.SetSize(3, 1), kSuccess);
        ASSERT_EQ(result.MergeLayers(s.list, 0, startIndex, nullptr), kSuccess);
        EXPECT_EQ(Hex(ReadCell(result.cells, 0, 0).colour), Hex(0xFF0000FF));
        EXPECT_EQ(Hex(ReadCell(result.cells, 1, 0).colour), Hex(0xFF00FF00));
        EXPECT_EQ(Hex(ReadCell(result.cells, 2, 0).colour), Hex(0));
        EXPECT_EQ(stale[0], 0xFFFF0000u);
    }
}

TEST_F(MergeLayers, HiddenLayersLeaveNothing) {
    struct Row {
        const char* name;
        int32_t visible;
        float opacity;
    } rows[] = {{"own flag off", 0, 1.0f}, {"opacity 0", 1, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack s;
        s.Paint();
        CLayer* hidden = s.Paint(3, 1, 1.0f);
        hidden->SetVisible(row.visible);
        hidden->SetOpacity(row.opacity);
        // Paint, amount, wetness, gloss, sheen and paper are all non-zero, so a trace of any one
        // makes the cell differ from an empty one.
        CellAt(hidden->cells, 0, 0) = Cell(0xFFFFFFFF, 900, 65535, 200, 100);
        CLayer result;
        ASSERT_EQ(result.SetSize(3, 1), kSuccess);
        ASSERT_EQ(result.MergeLayers(s.list, 0, 1, nullptr), kSuccess);
        EXPECT_PRED2(SameCell, ReadCell(result.cells, 0, 0), CPaintCell{});
        // The result itself must be visible and opaque: the hidden state belongs to the source and
        // is not inherited.
        EXPECT_EQ(result.GetVisible(), 1);
        EXPECT_EQ(result.GetOpacity(), 1.0f);
    }
}

TEST_F(MergeLayers, HeightCombineDecidesHowAmountsMeet) {
    struct Row {
        const char* name;
        int32_t mode;
        uint16_t lower, upper, expected;
    } rows[] = {
        {"larger wins", 0, 400, 300, 400},
        {"amounts add", 2, 400, 300, 700},
        {"sum saturates", 2, 40000, 30000, 65535},
        {"mix at full weight", 1, 400, 300, 301},
    };
    // The amounts are 16 bits wide: 40000 plus 30000 is 70000, which would wrap to 4464 and so has
    // to stop at 65535. The mix at full weight lands on 301 rather than 300, so the lower amount
    // still leaves a trace. Wetness, gloss and sheen come out the same in each mode.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack s;
        CLayer* lower = s.Paint();
        CLayer* upper = s.Paint();
        upper->SetHeightCombineMode(row.mode);
        CellAt(lower->cells, 0, 0) = Cell(0xFF000000, row.lower, 7, 0, 0);
        CellAt(upper->cells, 0, 0) = Cell(0xFF000000, row.upper, 9, 255, 128);
        CLayer result;
        ASSERT_EQ(result.SetSize(3, 1), kSuccess);
        ASSERT_EQ(result.MergeLayers(s.list, 0, 1, nullptr), kSuccess);
        const CPaintCell cell = ReadCell(result.cells, 0, 0);
        EXPECT_EQ(cell.amount, row.expected);
        EXPECT_EQ(cell.wetness, 9);
        EXPECT_EQ(cell.gloss, 255);
        EXPECT_EQ(cell.sheen, 128);
    }
}

// Bare paper of a merged layer lends its grain relief and gloss to the cells.
TEST_F(MergeLayers, PaperReliefEntersTheCells) {
    Stack s;
    CLayer* lower = s.Paint(3, 1, 1.0f);
    auto grain = MakeGrey(2, 1, {0, 200});
    grain->held = 1;
    ASSERT_EQ(lower->SetGrainImage(grain.get()), kSuccess);
    CLayer* upper = s.Paint(3, 1, 1.0f);  // paper above the bottom: not a simple merge
    // Opacity 0 keeps this layer's own paper out of the result, so the cells show the lower paper
    // alone.
    upper->SetOpacity(0.0f);
    ASSERT_EQ(target.MergeLayers(s.list, 0, 1, nullptr), kSuccess);
    EXPECT_PRED2(SameCell, ReadCell(target.cells, 0, 0), Cell(0xFFFFFFFA, 0, 0, 50, 0));
    EXPECT_PRED2(SameCell, ReadCell(target.cells, 1, 0), Cell(0xFFFFFFFA, 200, 0, 50, 0));
    // The grain is two pixels wide, so column 2 starts it again and gets relief 0, like column 0.
    EXPECT_PRED2(SameCell, ReadCell(target.cells, 2, 0), Cell(0xFFFFFFFA, 0, 0, 50, 0));
    ASSERT_EQ(lower->SetGrainImage(nullptr), kSuccess);
}

TEST_F(MergeLayers, LayersOfAnotherSizeAreReadOnlyWhereTheyOverlap) {
    Stack s;
    CLayer* narrow = s.Paint(2, 1);
    CLayer* wide = s.Paint(5, 3, 1.0f);
    CellAt(narrow->cells, 1, 0) = Cell(0xFF0000FF);
    CellAt(wide->cells, 4, 2) = Cell(0xFF00FF00);
    wide->SetOpacity(0.5f);
    ASSERT_EQ(target.MergeLayers(s.list, 0, 1, nullptr), kSuccess);
    EXPECT_EQ(target.GetSize(), zCPoint(3, 1));
    // Column 2 lies past the narrow layer but inside the wide one, whose half-strength paper must
    // still reach it. The paint at column 4, row 2 lies outside the target.
    EXPECT_NE(ColourAt(2) >> 24, 0u);
}

TEST_F(MergeLayers, RefusesInconsistentGroups) {
    struct Row {
        const char* name;
        int32_t topGroupStart;  // of the run's top layer (index 1)
        bool emptyTop;
        int32_t above;  // kind of the entry at index 2, -1 for none
        int32_t expected;
    } rows[] = {
        {"empty top", -1, true, -1, 1},
        {"group start at the top", 1, false, -1, 1},
        {"group start below the top", 0, false, -1, 1},
        {"missing group start", 5, false, -1, 1},
        {"group start of the wrong kind", 2, false, kLayerKindGroupEnd, 1},
        {"group start a paint layer", 2, false, kLayerKindPaint, 1},
        {"own-mode group above", 2, false, kLayerKindGroupOpen, 0},
    };
    // The run is always 0 to 1, and its top layer may name a start marker only above itself: 1 is
    // the layer itself, 0 lies below, 5 is past the list, and 2 counts only if a start marker
    // stands there. The result is 1 for a refusal and 0 for success.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack s;
        s.Paint();
        if (row.emptyTop) {
            s.Empty();
        } else {
            s.Paint()->groupStart = row.topGroupStart;
        }
        // Checked first because this entry must be a full paint layer and not a bare marker.
        if (row.above == kLayerKindPaint) {
            s.Paint();
        } else if (row.above >= 0) {
            s.Marker(row.above, -1, 0);
        }
        CLayer result;
        ASSERT_EQ(result.SetSize(3, 1), kSuccess);
        result.SetName(zCString(u"kept"));
        EXPECT_EQ(result.MergeLayers(s.list, 0, 1, nullptr), row.expected);
        if (row.expected) {
            // "kept" has four letters; a refusal must come before anything is written to the
            // target.
            EXPECT_EQ(result.GetName().Length(), 4);
        }
    }
}

TEST_F(MergeLayers, NothingToMerge) {
    Stack one;
    CLayer* only = one.Paint();
    // Paint in the only layer would show up as a tile in the target if a run of one were copied.
    CellAt(only->cells, 0, 0) = Cell(0xFF0000FF);
    EXPECT_EQ(target.MergeLayers(one.list, 0, 1, nullptr), kSuccess);
    Stack two;
    two.Paint();
    two.Paint();
    EXPECT_EQ(target.MergeLayers(two.list, 5, 9, nullptr), kSuccess);  // both clamp to 1
    EXPECT_EQ(target.MergeLayers(two.list, 1, 1, nullptr), kSuccess);
    EXPECT_EQ(TileCount(target.cells), 0);
    // The target keeps the paper amount it started with; a real merge of these paperless layers
    // would have set it to 0.
    EXPECT_EQ(target.paperAmount, 1.0f);
}

}  // namespace
