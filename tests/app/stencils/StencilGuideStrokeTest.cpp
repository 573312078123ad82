// A stroke through the paint harness along a guiding ruler: the canvas hands every
// point to the stencil manager, and a stroke driven into the ruler slides along its
// long edge instead of crossing it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/StencilMessages.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/app/stencils/StencilStage.h"
#include "tests/support/PaintHarness.h"
#include "tests/support/QuietCanvasView.h"

TEST(StencilGuideStroke, StrokeIntoAStyleOneRulerFollowsItsEdge) {
    (void)zCFont::InitFreeType();
    BuildTextGammaTables(1.3f);
    {
        zCFile fonts;
        ASSERT_EQ(fonts.Open(TextPath(std::string(ZORVIK_RESOURCES_DIR) + "/fonts/fonts.zrf"), zCFile::kReadOnly),
                  kSuccess);
        QuietCanvasView port(400, 300);
        paintharness::PaintHarness h(320, 240, 1);
        // The ruler's labels come from the shipped fonts.
        h.app.systemStream = &fonts;
        h.canvas.viewPort = &port;
        h.canvas.zoom = 1.0f;
        h.canvas.rotation = 0.0f;
        h.canvas.viewRect = zCRect(0, 0, 320, 240);
        FakeWidgetShell shell;
        stencilstage::StandInBackdrop window(shell, 400, 300);
        CImage8 guide(400, 300);
        {
            CKV3FrisketManager manager;
            zCServiceScope<CStencilService> installed{gStencilService, &manager};
            manager.SetGuideMask(&guide);
            (void)manager.AttachView(&window.backdrop);
            manager.HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(static_cast<CCanvas*>(&h.canvas)), 1);
            auto* ruler = new CFrisketWidget;
            ruler->manager = &manager;
            ASSERT_EQ(ruler->SetKind(kStencilRuler), kSuccess);
            (void)ruler->SetStyle(1, 0);
            // 175 long and 32.5 high around (160, 120): its top edge at y = 103.75.
            ASSERT_EQ(manager.InstallStencil(ruler, 0.5f, 0.0f, zCFPoint(0, 0)), kSuccess);
            ASSERT_EQ(h.canvas.stencilsEnabled, 1);

            ASSERT_TRUE(h.SelectTool(kToolPencil));
            h.SetToolSize(0.5f);
            h.SetColour(0xFF2040C0);
            // Down into the ruler from above, then along it.
            ASSERT_EQ(h.Stroke(paintharness::Line(100, 90, 220, 115, 40, 1.0f, 1.0f)), kSuccess);
            const std::vector<CPaintCell> cells = h.Cells(0);
            const std::vector<CPaintCell> blank = paintharness::PaintHarness(320, 240, 1).Cells(0);
            int32_t inside = 0;
            int32_t alongEdge = 0;
            for (int32_t y = 0; y < 240; ++y) {
                for (int32_t x = 0; x < 320; ++x) {
                    const size_t i = static_cast<size_t>(y * 320 + x);
                    if (paintharness::SameCell(cells[i], blank[i])) continue;
                    inside += y >= 108 && y <= 132 && x >= 80 && x <= 240;
                    alongEdge += y >= 96 && y < 108 && x >= 180;
                }
            }
            EXPECT_EQ(inside, 0);
            EXPECT_GT(alongEdge, 20);
        }
        FreeLabelImages();
        h.app.pools[kFontPoolKind].DeleteAll();
    }
    zCFont::DoneFreeType();
}
