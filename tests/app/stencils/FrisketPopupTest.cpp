// A stencil's context menu and rotation prompt on the main window's own popup manager
// and text prompt.

#include <gtest/gtest.h>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketRender.h"
#include "tests/support/PaneHarness.h"

namespace {

class FrisketPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        popups = dynamic_cast<CKV2PopupManager*>(harness.backdrop->Pane(CPaneKind::kPopupManager));
        ASSERT_NE(popups, nullptr);
        ASSERT_EQ(guide.SetSize(harness.backdrop->GetWidth(), harness.backdrop->GetHeight()), kSuccess);
        stencils.SetGuideMask(&guide);
        ASSERT_EQ(stencils.AttachView(harness.backdrop), kSuccess);
        CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
        (void)stencils.HandleMessage(kMsgStencil1007, nullptr, msg_detail::Pack(canvas), 1);
        ruler = stencils.AddStencil(nullptr, kStencilRuler, 1, zCPoint(500, 400));
        ASSERT_NE(ruler, nullptr);
    }

    // The rulers' label images are shared by every stencil and kept until let go.
    void TearDown() override { FreeLabelImages(); }

    PaneHarness harness;
    CImage8 guide;
    CKV3FrisketManager stencils;
    CKV2PopupManager* popups = nullptr;
    CFrisketWidget* ruler = nullptr;
};

TEST_F(FrisketPopupTest, TheContextMenuIsTheStencilMenuAndItsChoiceActs) {
    ASSERT_EQ(ruler->ShowContextMenu(), kSuccess);
    ASSERT_GT(popups->menus.size, 0);
    CKV2PopupMenu* menu = popups->menus.data[0];
    EXPECT_EQ(menu->descriptionId, kStencilMenuId);
    EXPECT_TRUE(popups->layer->IsVisible());

    // The menu's answer flips the ruler; the same item from another menu does nothing.
    EXPECT_EQ(ruler->flippedH, 0u);
    CKV2PopupMenu other;
    other.descriptionId = kStencilMenuId + 1;
    (void)ruler->HandleMessage(kMsgPopupItemChosen, &other, static_cast<int64_t>(kStencilItemFlipH), 1);
    EXPECT_EQ(ruler->flippedH, 0u);
    (void)ruler->HandleMessage(kMsgPopupItemChosen, menu, static_cast<int64_t>(kStencilItemFlipH), 1);
    EXPECT_EQ(ruler->flippedH, 1u);
    harness.RunFor(30);
}

TEST_F(FrisketPopupTest, TheRotationPromptOpensForTheStencilAndItsReplyTurnsIt) {
    auto* prompt = dynamic_cast<CStringPrompt*>(harness.backdrop->Pane(CPaneKind::kStringPrompt));
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(ruler->SetRotation(0.25f, 1, 1), kSuccess);
    ASSERT_EQ(ruler->ShowRotationPrompt(), kSuccess);
    EXPECT_TRUE(prompt->IsShown());
    const zCString text(u"180");
    (void)ruler->HandleMessage(kMsgControl1042.id, nullptr, msg_detail::Pack(&text), 1);
    EXPECT_NEAR(ruler->rotation, 0.5f, 1e-6f);
}

}  // namespace
