// A stroke painted on the real backbone (its canvas, renderer and tools) leaves the
// cells the paint harness leaves for the same set-up and pen samples.

#include <gtest/gtest.h>

#include "app/paint/layer/CLayer.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CStrokeInput.h"
#include "tests/app/core/backbone/BackboneFixture.h"
#include "tests/support/PaintHarness.h"

using backbonetest::Installed;

namespace {

// The same setup goes to both HarnessStroke and BackboneStroke, so the two paintings can differ
// only through the code that paints them.
struct StrokeSetup {
    int32_t tool;
    float size;
    CPixel colour;
};

// The sum wraps at 256: at (3, 2) it is 111 + 182 = 293, stored as 37. The hashes can agree only
// while the harness's paper holds this same grain.
uint8_t BackboneStrokeGrain(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 37 + y * 91) & 255); }

uint64_t HarnessStroke(const StrokeSetup& s, const std::vector<CStrokeSample>& samples) {
    paintharness::PaintHarness h(96, 64);
    EXPECT_EQ(h.result, kSuccess);
    EXPECT_TRUE(h.SelectTool(s.tool));
    h.SetToolSize(s.size);
    h.SetColour(s.colour);
    EXPECT_EQ(h.Stroke(samples), kSuccess);
    return h.MapHash();
}

// The same drag as the harness plays it: the clock moves 8 ms before each later sample.
uint64_t BackboneStroke(const StrokeSetup& s, const std::vector<CStrokeSample>& samples) {
    // The clock is declared before the fixture, so it is in place before the backbone is built and
    // outlives it.
    host::FakeClock clock{1000000};
    Installed t;
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr), kSuccess);
    EXPECT_EQ(t.NewDocument(96, 64), kSuccess);
    CCanvas& canvas = *t.backbone.GetCanvas();
    // The harness's paper: its grain, no paper showing.
    CImage8 grain;
    EXPECT_EQ(kSuccess, grain.Create(16, 16));
    grain.held = 1;
    CImNav8 nav(&grain, nullptr);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) nav.At(x, y) = BackboneStrokeGrain(x, y);
    auto* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(0));
    EXPECT_EQ(layer->SetGrainImage(&grain), kSuccess);
    layer->SetPaperAmount(0.0f);

    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, s.tool), kSuccess);
    float size = s.size;
    Send(MsgTo::kBackbone, kMsgToolSize, nullptr, &size);
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, s.colour);

    CStrokeInput input(canvas);
    zResult r = input.Press(t.backbone.GetCurrentTool(), samples.front());
    // Sample 0 was spent on the press. The last sample is dragged to here and then used again for
    // the release. A failing step ends the loop and skips the release, so r still holds that first
    // failure.
    for (size_t i = 1; i < samples.size() && r == kSuccess; ++i) {
        clock.AdvanceMilliseconds(8);
        r = input.Drag(samples[i]);
    }
    if (r == kSuccess) r = input.Release(samples.back());
    EXPECT_EQ(r, kSuccess);

    std::vector<CPaintCell> cells;
    CPaintCellNav cellNav(layer->GetCells());
    for (int32_t y = 0; y < layer->GetHeight(); ++y) {
        cellNav.MoveTo(0, y);
        for (int32_t x = 0; x < layer->GetWidth(); ++x) {
            // A null cell is stored as a default one, so the list keeps width x height entries in
            // row order and its hash stays comparable.
            const CPaintCell* c = cellNav.Next(1);
            cells.push_back(c ? *c : CPaintCell{});
        }
    }
    // The grain is a local declared after the fixture and so is destroyed before it; the layer
    // lets go of the image while it still exists.
    EXPECT_EQ(layer->SetGrainImage(nullptr), kSuccess);
    return paintharness::HashCells(cells);
}

}  // namespace

TEST(BackboneStroke, TheBackbonePaintsTheHarnessCells) {
    const StrokeSetup setups[] = {
        {kToolPencil, 0.3f, 0xFF2040C0},
        {kToolOilBrush, 0.5f, 0xFFC03020},
        {kToolChalk, 0.4f, 0xFF30A050},
    };
    const auto samples = paintharness::Line(10, 10, 85, 50, 40, 0.2f, 1.0f);
    for (const StrokeSetup& s : setups) {
        const uint64_t expected = HarnessStroke(s, samples);
        EXPECT_EQ(BackboneStroke(s, samples), expected) << s.tool;
        // Two strokes that painted nothing would also match, so the expected hash must differ from
        // that of 96 x 64 = 6144 blank cells.
        EXPECT_NE(expected, paintharness::HashCells(std::vector<CPaintCell>(96 * 64))) << s.tool << " painted";
    }
}
