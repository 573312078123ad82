// Strokes played through the whole engine: the real canvas, layer manager, renderer
// and tools, driven the way the application drives them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PaintHarness.h"

namespace {

using paintharness::PaintHarness;

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// Paint already on the layer: a wet blue block with a ramp of amounts.
CPaintCell Painted(int32_t x, int32_t) {
    return CPaintCell{0xFF2050A0, static_cast<uint16_t>(800 + 30 * x), 30000, 90, 40};
}

std::vector<CStrokeSample> Path() { return paintharness::Wave(20, 140, 60, 25, 1.0f, 50, 0.2f, 1.0f); }

// Distance from (x, y) to the polyline through the samples.
float DistanceToPath(const std::vector<CStrokeSample>& path, float x, float y) {
    float best = 1e9f;
    for (size_t i = 1; i < path.size(); ++i) {
        const float ax = path[i - 1].x, ay = path[i - 1].y, bx = path[i].x, by = path[i].y;
        const float dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

struct ToolCase {
    const char* name;
    int32_t id;
    bool painted;  // the current layer holds paint before the stroke
    std::function<void(PaintHarness&)> setUp;
};

// Every painting tool built so far, each as a user would set it up.
std::vector<ToolCase> Cases() {
    return {
        {"eraser over paint", kToolEraser, true, [](PaintHarness&) {}},
        {"tube", kToolPaintTube, false, [](PaintHarness&) {}},
        {"tube over paint", kToolPaintTube, true, [](PaintHarness&) {}},
        {"pencil", kToolPencil, false, [](PaintHarness&) {}},
        {"slanted pencil over paint", kToolPencil, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kPencilSlantProperty, 0.6f)); }},
        {"pencil dots", kToolPencil, false, [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kPencilDotProperty, 1)); }},
        {"ink pen", kToolInkPen, false, [](PaintHarness&) {}},
        {"opaque ink pen over paint", kToolInkPen, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kPenOpaqueProperty, 1)); }},
        {"crayon over paint", kToolCrayon, true, [](PaintHarness&) {}},
        {"chalk", kToolChalk, false, [](PaintHarness&) {}},
        {"oil", kToolOilBrush, false, [](PaintHarness&) {}},
        {"thinned oil over paint", kToolOilBrush, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kOilThinningProperty, 0.9f)); }},
        {"dry oil over paint", kToolOilBrush, true, [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kOilDryProperty, 1)); }},
        {"palette knife over paint", kToolPaletteKnife, true, [](PaintHarness&) {}},
        {"one-sided knife over paint", kToolPaletteKnife, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kKnifeModeProperty, 1)); }},
        {"smudge over paint", kToolPaletteKnife, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kKnifeModeProperty, 2)); }},
        {"roller", kToolPaintRoller, false, [](PaintHarness&) {}},
        {"roller over paint", kToolPaintRoller, true, [](PaintHarness&) {}},
        {"airbrush", kToolAirbrush, false, [](PaintHarness&) {}},
        {"leaning airbrush over paint", kToolAirbrush, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kAirForcedTiltProperty, 1)); }},
        {"glitter gun", kToolGlitter, false, [](PaintHarness&) {}},
        {"glitter gun of every shape over paint", kToolGlitter, true,
         [](PaintHarness& h) { EXPECT_EQ(kSuccess, h.SetToolProperty(kGlitterShapeProperty, 4)); }},
    };
}

// A two-layer painting (the top one current) with the case's tool set up.
void Prepare(PaintHarness& h, const ToolCase& c) {
    ASSERT_EQ(h.result, kSuccess);
    ASSERT_TRUE(h.SelectTool(c.id)) << c.name;
    h.SetToolSize(0.3f);
    h.SetColour(0xFFC03020);
    h.SetSheen(0.4f);
    c.setUp(h);
    h.Fill(0, zCRect(0, 0, kWidth, kHeight), [](int32_t, int32_t) { return CPaintCell{0xFF808080, 300, 0, 10, 0}; });
    if (c.painted) h.Fill(1, zCRect(10, 30, 150, 95), Painted);
}

TEST(PaintingEndToEnd, SameSamplesGiveTheSameCells) {
    for (const ToolCase& c : Cases()) {
        uint64_t hashes[2] = {0, 0};
        for (uint64_t& hash : hashes) {
            PaintHarness h(kWidth, kHeight, 2);
            Prepare(h, c);
            ASSERT_EQ(h.Stroke(Path()), kSuccess) << c.name;
            hash = h.MapHash();
        }
        EXPECT_EQ(hashes[0], hashes[1]) << c.name;
    }
}

TEST(PaintingEndToEnd, StrokesChangeOnlyTheCurrentLayerNearTheirPath) {
    for (const ToolCase& c : Cases()) {
        PaintHarness h(kWidth, kHeight, 2);
        Prepare(h, c);
        const auto before = h.Cells(1);
        const uint64_t below = h.MapHash(0);
        const std::vector<CStrokeSample> path = Path();
        ASSERT_EQ(h.Stroke(path), kSuccess) << c.name;
        const auto after = h.Cells(1);
        EXPECT_EQ(h.MapHash(0), below) << c.name;
        // The widest brush of the stroke (the oil brush's once grown), and a cell of
        // slack for the edge ramps.
        h.current->pathLength = 1000;
        const float reach = h.current->GetBrushSize(1.0f) + 2;
        int32_t changed = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kWidth + x);
                if (paintharness::SameCell(before[i], after[i])) continue;
                ++changed;
                EXPECT_LE(DistanceToPath(path, x + 0.5f, y + 0.5f), reach) << c.name << " at " << x << "," << y;
            }
        // A good part of the path's length times the brush's width.
        EXPECT_GT(changed, 300) << c.name;
    }
}

TEST(PaintingEndToEnd, UndoSavesEveryChangedCellBeforeItChanges) {
    for (const ToolCase& c : Cases()) {
        PaintHarness h(kWidth, kHeight, 2);
        Prepare(h, c);
        const auto before = h.Cells(1);
        ASSERT_EQ(h.Stroke(Path()), kSuccess) << c.name;
        const auto after = h.Cells(1);
        int32_t missing = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kWidth + x);
                if (paintharness::SameCell(before[i], after[i])) continue;
                const CPaintCell* saved = h.undo.SavedCell(x, y);
                if (!saved || !paintharness::SameCell(*saved, before[i])) ++missing;
            }
        EXPECT_EQ(missing, 0) << c.name;
        // Putting the saved blocks back is the undo of the stroke.
        h.undo.Restore(h.Layer(1)->GetCells());
        EXPECT_EQ(h.MapHash(1), paintharness::HashCells(before)) << c.name;
    }
}

TEST(PaintingEndToEnd, DirtyRendersCoverEveryChangedCell) {
    for (const ToolCase& c : Cases()) {
        PaintHarness h(kWidth, kHeight, 2);
        Prepare(h, c);
        // Unlit: a lit pixel also reads its neighbours' relief, which a dab's rectangle
        // does not always reach.
        h.renderer->lighting = 0;
        ASSERT_EQ(h.RenderAll(), kSuccess);
        const auto before = h.Cells(1);
        ASSERT_EQ(h.Stroke(Path()), kSuccess) << c.name;
        const auto after = h.Cells(1);
        int32_t uncovered = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kWidth + x);
                if (paintharness::SameCell(before[i], after[i])) continue;
                bool inside = false;
                for (const zCRect& r : h.canvas.rendered)
                    inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                uncovered += inside ? 0 : 1;
            }
        EXPECT_EQ(uncovered, 0) << c.name;
        // What the stroke's dirty renders left on the display is what a full render shows.
        const auto shown = h.Display();
        ASSERT_EQ(h.RenderAll(), kSuccess);
        EXPECT_TRUE(shown == h.Display()) << c.name;
    }
}

TEST(PaintingEndToEnd, EmptyOilBrushCarriesPaintOutOfAPaintedArea) {
    PaintHarness h(kWidth, kHeight);
    ASSERT_TRUE(h.SelectTool(kToolOilBrush));
    h.SetToolSize(0.4f);
    h.SetColour(0xFFC03020);
    ASSERT_EQ(h.SetToolProperty(kOilLoadingProperty, 0), kSuccess);
    h.Fill(0, zCRect(0, 40, 70, 80), Painted);
    ASSERT_EQ(h.Stroke(paintharness::Line(20, 60, 140, 60, 40, 0.8f, 0.8f)), kSuccess);
    // Past the block's edge the cells were empty: whatever is there came off the brush.
    int32_t smeared = 0;
    for (int32_t x = 75; x < 130; ++x) {
        const CPaintCell cell = h.Cell(x, 60);
        if ((cell.colour >> 24) == 0) continue;
        ++smeared;
        // Blue from the block, none of the current colour's red.
        EXPECT_GT(cell.colour & 0xFF, (cell.colour >> 16) & 0xFF) << x;
    }
    EXPECT_GT(smeared, 10);
    // The same stroke over an empty layer lays nothing down.
    PaintHarness empty(kWidth, kHeight);
    ASSERT_TRUE(empty.SelectTool(kToolOilBrush));
    empty.SetToolSize(0.4f);
    ASSERT_EQ(empty.SetToolProperty(kOilLoadingProperty, 0), kSuccess);
    ASSERT_EQ(empty.Stroke(paintharness::Line(20, 60, 140, 60, 40, 0.8f, 0.8f)), kSuccess);
    EXPECT_EQ(empty.MapHash(), paintharness::HashCells(std::vector<CPaintCell>(kWidth * kHeight)));
}

TEST(PaintingEndToEnd, LoadedOilBrushMixesThePaintItCrosses) {
    // A red brush dragged through blue paint carries blue beyond it: the cells after the
    // block are bluer than those the brush painted before reaching it.
    PaintHarness h(kWidth, kHeight);
    ASSERT_TRUE(h.SelectTool(kToolOilBrush));
    h.SetToolSize(0.4f);
    h.SetColour(0xFFC03020);
    h.Fill(0, zCRect(60, 30, 90, 90), Painted);
    ASSERT_EQ(h.Stroke(paintharness::Line(10, 60, 150, 60, 50, 0.8f, 0.8f)), kSuccess);
    const CPaintCell beforeBlock = h.Cell(40, 60);
    const CPaintCell afterBlock = h.Cell(100, 60);
    ASSERT_NE(beforeBlock.colour >> 24, 0u);
    ASSERT_NE(afterBlock.colour >> 24, 0u);
    EXPECT_GT(afterBlock.colour & 0xFF, beforeBlock.colour & 0xFF);
    EXPECT_LT((afterBlock.colour >> 16) & 0xFF, (beforeBlock.colour >> 16) & 0xFF);
}

TEST(PaintingEndToEnd, SmudgeDragsPaintOutOfAPaintedArea) {
    PaintHarness h(kWidth, kHeight);
    ASSERT_TRUE(h.SelectTool(kToolPaletteKnife));
    ASSERT_EQ(h.SetToolProperty(kKnifeModeProperty, 2), kSuccess);
    h.SetToolSize(0.1f);
    h.SetColour(0xFFC03020);
    h.Fill(0, zCRect(0, 40, 70, 80), Painted);
    ASSERT_EQ(h.Stroke(paintharness::Line(40, 60, 120, 60, 40, 0.9f, 0.9f)), kSuccess);
    // Past the block the cells were empty: the smudge carried the block's own paint
    // there, and never the current colour.
    int32_t carried = 0;
    for (int32_t x = 72; x < 110; ++x) {
        const CPaintCell cell = h.Cell(x, 60);
        if ((cell.colour >> 24) == 0) continue;
        ++carried;
        EXPECT_EQ(cell.colour & 0xFFFFFF, 0x2050A0u) << x;
    }
    EXPECT_GT(carried, 10);
    // Beyond the dab at the stroke's end nothing arrives.
    EXPECT_EQ(h.Cell(135, 60).colour >> 24, 0u);
}

// Colours come from the tracing image only while it is shown; hidden, the flakes take
// the colour chosen in the picker.
TEST(PaintingEndToEnd, GlitterFlakesTakeTheTracingImagesColourOnlyWhileItIsShown) {
    for (const auto& [shown, expected] : {std::pair{1, 0x10E020u}, std::pair{0, 0xC03020u}}) {
        PaintHarness h(kWidth, kHeight);
        ASSERT_TRUE(h.SelectTool(kToolGlitter));
        h.SetToolSize(0.3f);
        h.SetColour(0xFFC03020);
        auto* image = new CImage(16, 16);
        CImNav nav(image, nullptr);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) nav.At(x, y) = 0xFF10E020;
        h.canvas.tracingImage = image;  // the canvas deletes it
        h.canvas.tracingShown = shown;
        h.canvas.tracingFitMode = 0;
        h.canvas.tracingColourPick = 1;
        ASSERT_EQ(h.Stroke(Path()), kSuccess);
        int32_t flaked = 0;
        for (const CPaintCell& cell : h.Cells()) {
            if ((cell.colour >> 24) == 0) continue;
            ++flaked;
            EXPECT_EQ(cell.colour & 0xFFFFFF, expected) << "shown " << shown;
        }
        EXPECT_GT(flaked, 100) << "shown " << shown;
    }
}

TEST(PaintingEndToEnd, EraserEndPaintsWithTheEraserWhateverToolIsCurrent) {
    PaintHarness h(kWidth, kHeight);
    ASSERT_TRUE(h.SelectTool(kToolPencil));
    h.Fill(0, zCRect(10, 30, 150, 95), Painted);
    const auto before = h.Cells();
    h.eraserEnd = 1;
    ASSERT_EQ(h.Stroke(Path()), kSuccess);
    const auto after = h.Cells();
    int32_t erased = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(after[i].amount, before[i].amount);
        EXPECT_EQ(after[i].colour & 0xFFFFFF, before[i].colour & 0xFFFFFF);
        erased += after[i].amount < before[i].amount ? 1 : 0;
    }
    EXPECT_GT(erased, 300);
}

TEST(PaintingEndToEnd, ToolsAreMadeInTheApplicationsOrderAndReachedByMessage) {
    PaintHarness h(kWidth, kHeight);
    std::vector<int32_t> ids;
    for (const auto& tool : h.tools) ids.push_back(tool->GetToolId());
    std::vector<int32_t> expected;
    for (int32_t id : kToolCreationOrder)
        if (MakeTool(id)) expected.push_back(id);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(h.canvas.eraserTool, h.Tool(kToolEraser));

    // The canvas learns of the current tool by message; size and colour messages reach
    // the current tool and no other.
    ASSERT_TRUE(h.SelectTool(kToolPencil));
    EXPECT_EQ(h.canvas.currentTool, h.Tool(kToolPencil));
    const float chalkSize = h.Tool(kToolChalk)->GetSize();
    h.SetToolSize(0.7f);
    EXPECT_FLOAT_EQ(h.ToolSize(), 0.7f);
    EXPECT_FLOAT_EQ(h.Tool(kToolPencil)->GetSize(), 0.7f);
    EXPECT_FLOAT_EQ(h.Tool(kToolChalk)->GetSize(), chalkSize);
    h.Tool(kToolPencil)->settingsChanged = 0;
    h.SetColour(0xFF102030);
    EXPECT_EQ(h.Tool(kToolPencil)->settingsChanged, 1);
    EXPECT_EQ(h.Tool(kToolPencil)->GetCurrentColour(), 0xFF102030u);
}

}  // namespace

// Lit, on a layer with paper of some gloss, as a new painting's is: the tiles a stroke
// opens bring empty cells that must show the paper as before, so the stroke's dirty
// renders still leave what a full render shows.
TEST(PaintingEndToEnd, LitOverPaperDirtyRendersLeaveWhatAFullRenderShows) {
    for (const ToolCase& c : Cases()) {
        PaintHarness h(kWidth, kHeight, 2);
        Prepare(h, c);
        CLayer* paper = h.Layer(1);
        paper->SetPaperAmount(1.0f);
        paper->SetPaperGloss(0.7f);
        paper->SetPaperSheen(0.3f);
        ASSERT_EQ(h.RenderAll(), kSuccess);
        ASSERT_EQ(h.Stroke(Path()), kSuccess) << c.name;
        const auto shown = h.Display();
        ASSERT_EQ(h.RenderAll(), kSuccess);
        EXPECT_TRUE(shown == h.Display()) << c.name;
    }
}
