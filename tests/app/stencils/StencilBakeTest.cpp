// A stroke under a paint-blocking stencil, then the bake: paint under full coverage is
// taken back to what it was, paint under partial coverage is mixed back by the
// coverage, and open canvas keeps the stroke.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/StencilMessages.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/app/stencils/StencilStage.h"
#include "tests/support/PaintHarness.h"

namespace {

// Splits the canvas into three vertical bands and ignores y: full coverage for x 0 to 49, half for
// 50 to 99, none from 100 on. One slanted stroke can therefore meet all three cases.
uint8_t StencilBakeCoverage(int32_t x, int32_t) { return x < 50 ? 255 : x < 100 ? 128 : 0; }

}  // namespace

TEST(StencilBake, CoveredCellsKeepTheirPaintAndPartlyCoveredOnesMix) {
    paintharness::PaintHarness h(160, 120, 1);
    ASSERT_EQ(h.canvas.zoom, 1.0f);
    FakeWidgetShell shell;
    stencilstage::StandInBackdrop window(shell, 400, 300);
    // Declared after the canvas and the window, so it is destroyed before both.
    CKV3FrisketManager manager;
    (void)manager.AttachView(&window.backdrop);
    manager.HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(static_cast<CCanvas*>(&h.canvas)), 1);

    ASSERT_TRUE(h.SelectTool(kToolPencil));
    h.SetToolSize(0.5f);
    h.SetColour(0xFF2040C0);
    // This paint goes down before the stencil exists and runs through all three bands. The second
    // stroke crosses it at (80, 60), inside the half-covered band, so the mix there has old paint
    // to return to.
    ASSERT_EQ(h.Stroke(paintharness::Line(4, 40, 156, 80, 60, 0.6f, 1.0f)), kSuccess);

    auto* stencil = new CFrisketWidget;
    stencil->manager = &manager;
    ASSERT_EQ(stencil->SetShape(stencilstage::MakeShape(160, 120, StencilBakeCoverage)), kSuccess);
    // Scale 1, no turn and no offset lay the 160 x 120 shape exactly over the canvas, so mask
    // columns equal shape columns. The three probes below confirm it, one for each band.
    ASSERT_EQ(manager.InstallStencil(stencil, 1.0f, 0.0f, zCFPoint(0, 0)), kSuccess);
    ASSERT_EQ(h.canvas.stencilMaskPresent, 1);
    CImNav8 mask(h.canvas.stencilMask, nullptr);
    ASSERT_EQ(mask.Row(60)[20], 255);
    ASSERT_EQ(mask.Row(60)[70], 128);
    ASSERT_EQ(mask.Row(60)[130], 0);

    const std::vector<CPaintCell> before = h.Cells(0);
    h.SetColour(0xFFE03010);
    ASSERT_EQ(h.Stroke(paintharness::Line(4, 80, 156, 40, 60, 1.0f, 0.6f)), kSuccess);
    // Taken between the stroke and the message, because the bake rewrites the layer and the
    // unbaked paint could not be read afterwards.
    const std::vector<CPaintCell> painted = h.Cells(0);
    EXPECT_EQ(manager.HandleMessage(kMsgLayerOpStart, nullptr, 0, 1), 0);
    const std::vector<CPaintCell> baked = h.Cells(0);

    int32_t covered = 0, mixed = 0, open = 0;
    for (int32_t y = 0; y < 120; ++y) {
        for (int32_t x = 0; x < 160; ++x) {
            const size_t i = static_cast<size_t>(y * 160 + x);
            const uint8_t m = mask.Row(y)[x];
            if (m == 255) {
                // Under full coverage the stroke's paint never stays.
                EXPECT_TRUE(paintharness::SameCell(baked[i], before[i])) << x << "," << y;
                // Height of the second stroke's centre line in this column: x = 23 gives 80 - 40 x
                // 19 / 152 = 75, so rows 74 to 76 are counted.
                const float lineY = 80.0f - 40.0f * (static_cast<float>(x) - 4.0f) / 152.0f;
                covered += std::abs(static_cast<float>(y) - lineY) < 2.0f;
                continue;
            }
            // Where the stroke changed nothing, the bake must change nothing either. Skipping
            // these cells here also keeps them out of the two counts below.
            if (paintharness::SameCell(before[i], painted[i])) {
                EXPECT_TRUE(paintharness::SameCell(baked[i], painted[i])) << x << "," << y;
                continue;
            }
            if (m == 0) {
                ++open;
                EXPECT_TRUE(paintharness::SameCell(baked[i], painted[i])) << x << "," << y;
            } else {
                ++mixed;
                CPaintCell expected = painted[i];
                // The mask value is the weight of the old paint, so 128 takes the cell about half
                // way back. Using the cell's own LerpTo gives the same rounding, which lets the
                // comparison be exact.
                expected.LerpTo(before[i], m);
                EXPECT_TRUE(paintharness::SameCell(baked[i], expected)) << x << "," << y;
                EXPECT_FALSE(paintharness::SameCell(baked[i], painted[i])) << x << "," << y;
            }
        }
    }
    // Without these counts the loop would also pass if no cell had reached one of its branches.
    EXPECT_GT(covered, 0);
    EXPECT_GT(mixed, 0);
    EXPECT_GT(open, 0);
    // The snapshot starts again.
    EXPECT_EQ(paintharness::LayerCells(h.canvas.layerManager.scratchLayer).size(), 160u * 120u);
    // A tile left in the scratch layer would carry old cells into the next snapshot, so each slot
    // must be null.
    for (int32_t t = 0; t < h.canvas.layerManager.scratchLayer->GetCells()->Count(); ++t)
        EXPECT_EQ(h.canvas.layerManager.scratchLayer->GetCells()->GetTile(t, 1), nullptr);
}
