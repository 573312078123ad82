// Stencils belong to their painting: a new painting, set up through the backbone the
// way the new-painting pane and the painting reader set it up, starts without the
// stencils of the painting before it, and keeps the ones placed on it afterwards.

#include <gtest/gtest.h>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketRender.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/PaneHarness.h"

namespace {

class StencilsOfThePainting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        manager = dynamic_cast<CKV3FrisketManager*>(MakeFrisketManager());
        ASSERT_NE(manager, nullptr);
        harness.backdrop->stencilStore.reset(manager);
        manager->SetGuideMask(&harness.backdrop->guideMask);
        ASSERT_EQ(manager->AttachView(harness.backdrop), kSuccess);
        CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
        (void)manager->HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(canvas), 1);
    }
    void TearDown() override { FreeLabelImages(); }

    zResult NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"next"), zCString(u""), 0);
        return Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project);
    }
    int32_t Count() {
        int32_t count = -1;
        (void)Query(MsgTo::kRoot, kMsgStencilCount, nullptr, &count);
        return count;
    }
    // Stencil widgets still standing in the stencil layer, whatever the list says.
    int32_t StencilWidgets() {
        CWidget* layer = harness.backdrop->FindById(7);
        if (!layer) return -1;
        int32_t n = 0;
        for (int32_t i = 0; i < layer->children.size; ++i)
            if (dynamic_cast<CFrisketWidget*>(layer->children.data[i])) ++n;
        return n;
    }

    PaneHarness harness;
    CKV3FrisketManager* manager = nullptr;
};

TEST_F(StencilsOfThePainting, ANewPaintingStartsWithoutTheStencilsOfTheOneBefore) {
    ASSERT_NE(manager->AddStencil(new CImage8(40, 40), kStencilImage, 0, zCPoint(300, 300)), nullptr);
    ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(400, 300)), nullptr);
    ASSERT_EQ(Count(), 2);
    ASSERT_EQ(StencilWidgets(), 2);

    ASSERT_EQ(NewPainting(640, 480), kSuccess);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(StencilWidgets(), 0);
    // Nothing of the old stencils keeps paint off the new painting.
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->stencilMaskPresent, 0);

    // One placed on the new painting is its own and stays.
    ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(200, 200)), nullptr);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(StencilWidgets(), 1);
    harness.RunFor(100);
}

TEST_F(StencilsOfThePainting, ARefusedPaintingLeavesTheOpenOnesStencils) {
    ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(400, 300)), nullptr);
    // A size no painting has: refused, and the open painting stays as it was.
    EXPECT_NE(NewPainting(0, 480), kSuccess);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(StencilWidgets(), 1);
}

}  // namespace
