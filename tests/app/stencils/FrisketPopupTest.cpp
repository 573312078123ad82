// A stencil's context menu and rotation prompt on the main window's own popup manager
// and text prompt.

#include <gtest/gtest.h>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketRender.h"
#include "tests/support/PaneHarness.h"

namespace {

// Drives a ruler stencil through its context menu and rotation prompt inside a started application
// and checks the effect of the answers. SetUp starts the harness, finds the popup manager in the
// backdrop, gives the stencil manager a guide mask of the backdrop's size and the current canvas,
// and then adds the ruler that the tests share. The tests open a menu or prompt through the
// stencil itself and play the user's answer by calling HandleMessage directly, so no mouse or
// keyboard input is involved.
class FrisketPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        // The visibility checks follow the opening calls directly, with no harness run in between,
        // so they are made with pane animation off.
        harness.backdrop->paneAnimationEnabled = 0;
        popups = PaneIn<CKV2PopupManager>(harness.backdrop);
        ASSERT_NE(popups, nullptr);
        ASSERT_EQ(guide.SetSize(harness.backdrop->GetWidth(), harness.backdrop->GetHeight()), kSuccess);
        stencils.SetGuideMask(&guide);
        ASSERT_EQ(stencils.AttachView(harness.backdrop), kSuccess);
        CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
        (void)stencils.HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(canvas), 1);
        ruler = stencils.AddStencil(nullptr, kStencilRuler, 1, zCPoint(500, 400));
        ASSERT_NE(ruler, nullptr);
    }

    // The rulers' label images are shared by every stencil and kept until let go.
    void TearDown() override { FreeLabelImages(); }

    // Members are destroyed in reverse order: the stencil manager goes first, while the guide mask
    // and the backdrop it was given still exist.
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
    // Only the menu id differs from the real answer sent next, so an unchanged flip flag shows
    // that the id is what gets checked.
    other.descriptionId = kStencilMenuId + 1;
    (void)ruler->HandleMessage(kMsgPopupItemChosen, &other, static_cast<int64_t>(kStencilItemFlipH), 1);
    EXPECT_EQ(ruler->flippedH, 0u);
    (void)ruler->HandleMessage(kMsgPopupItemChosen, menu, static_cast<int64_t>(kStencilItemFlipH), 1);
    EXPECT_EQ(ruler->flippedH, 1u);
    harness.RunFor(30);
}

TEST_F(FrisketPopupTest, TheMenuDisablesWhatARulerLacksAndTicksStyleAndHidden) {
    struct Case {
        const char* name;
        bool image;
        uint32_t style;
        bool hidden;
    };
    const Case cases[] = {{"ruler, style 1", false, 1, false},
                          {"hidden ruler, style 2", false, 2, true},
                          {"image stencil, style 0", true, 0, false}};
    for (const Case& c : cases) {
        // The first two cases share the fixture's ruler, so style and visibility are set
        // explicitly in each case and nothing carries over.
        CFrisketWidget* s = ruler;
        if (c.image) {
            auto* shape = new CImage8(30, 30);
            s = stencils.AddStencil(shape, kStencilImage, 0, zCPoint(300, 300));
            ASSERT_NE(s, nullptr) << c.name;
        }
        ASSERT_EQ(s->SetStyle(c.style, 0), kSuccess) << c.name;
        (void)s->SetVisible(c.hidden ? 0 : 1, 0);
        ASSERT_EQ(s->ShowContextMenu(), kSuccess) << c.name;
        ASSERT_GT(popups->menus.size, 0) << c.name;
        // The menu just opened is the last entry; index 0 would rely on the list being empty again
        // after the previous case.
        CKV2PopupMenu* menu = popups->menus.data[popups->menus.size - 1];
        // This has to stop the test on a mismatch, because the loop below indexes the eleven
        // entries of ids by the menu's own item count.
        ASSERT_EQ(menu->items.size, 11) << c.name;
        const uint32_t styleItems[] = {kStencilItemStyle0, kStencilItemStyle1, kStencilItemStyle2};
        // The items in the menu's order.
        const uint32_t ids[] = {kStencilItemFront,      kStencilItemStyle0,        kStencilItemStyle1, kStencilItemStyle2,
                                kStencilItemFlipH,      kStencilItemFlipV,         kStencilItemInvert, kStencilItemSaveImage,
                                kStencilItemShow,       kStencilItemResetPivot,    kStencilItemRotationPrompt};
        for (int32_t i = 0; i < menu->items.size; ++i) {
            CKV2Button* item = menu->items.data[i];
            const uint32_t id = ids[i];
            const bool disabled = !c.image && (id == kStencilItemInvert || id == kStencilItemSaveImage);
            // The style value picks its menu item by index, so the second case ticks two items:
            // style 2 and the show item.
            const bool ticked = id == styleItems[c.style] || (c.hidden && id == kStencilItemShow);
            EXPECT_EQ(item->IsEnabled(), !disabled) << c.name << " item " << i;
            CWidget* tick = item->widget->FindById(kPopupCheckMarkId);
            ASSERT_NE(tick, nullptr);
            EXPECT_EQ(tick->IsVisible(), ticked) << c.name << " item " << i;
        }
        (void)popups->CloseAll();
        harness.RunFor(30);
    }
}

TEST_F(FrisketPopupTest, TheRotationPromptOpensForTheStencilAndItsReplyTurnsIt) {
    auto* prompt = PaneIn<CStringPrompt>(harness.backdrop);
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(ruler->SetRotation(0.25f, 1, 1), kSuccess);
    ASSERT_EQ(ruler->ShowRotationPrompt(), kSuccess);
    EXPECT_TRUE(prompt->IsShown());
    // The prompt takes degrees while rotation is stored in turns: 180 / 360 = 0.5. The reply
    // replaces the earlier 0.25 and is not added to it, which would give 0.75.
    const zCString text(u"180");
    (void)ruler->HandleMessage(kMsgTextPromptDone.id, nullptr, msg_detail::Pack(&text), 1);
    EXPECT_NEAR(ruler->rotation, 0.5f, 1e-6f);
}

}  // namespace
