// The automatic check pane: the query it starts, cancelling it, handing the answer to the
// update dialog, its spinner, its width and the rare extra widgets.

#include <gtest/gtest.h>

#include "framework/core/math/zMath.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "tests/app/update/panes/UpdatePaneFixture.h"

namespace {

class AutoUpdatePaneTest : public UpdatePaneFixture {
protected:
    void SetUp() override {
        UpdatePaneFixture::SetUp();
        ASSERT_EQ(autoPane.Create(nullptr, nullptr), kSuccess);
    }
    void TearDown() override {
        if (autoPane.rootWidget && autoPane.rootWidget->parent)
            (void)autoPane.rootWidget->parent->DeleteChild(autoPane.rootWidget, 0);
        autoPane.rootWidget = nullptr;
    }
    // Shown as the backdrop's start-up check shows it.
    void ShowPane() {
        ASSERT_EQ(autoPane.Show(0, 0, 0, 0, nullptr), kSuccess);
        ASSERT_TRUE(autoPane.IsShown());
    }
    // The pane hears what the backdrop passes on.
    void Tell(uint32_t id, int64_t param) { autoPane.HandleMessage(id, nullptr, param, 1); }

    CKV2AutoUpdate autoPane;
};

TEST_F(AutoUpdatePaneTest, ShownItAsksTheServer) {
    ShowPane();
    EXPECT_EQ(Count(kMsgSendUpdateQuery), 1u);
    EXPECT_FALSE(harness.SavePaneShot("auto-update").empty());
}

TEST_F(AutoUpdatePaneTest, CancellingStopsTheQuery) {
    ShowPane();
    harness.Click(PaneHarness::CentreOf(autoPane.rootWidget->FindById(kAutoUpdateCancelId)));
    EXPECT_FALSE(autoPane.IsShown());
    EXPECT_EQ(Count(kMsgStopUpdateQuery), 1u);

    ShowPane();
    zHandledCell handled = 0;
    harness.backdrop->DispatchKeyDown(&handled, 27);
    EXPECT_FALSE(autoPane.IsShown());
    EXPECT_EQ(Count(kMsgStopUpdateQuery), 2u);
}

TEST_F(AutoUpdatePaneTest, TheAnswerGoesToTheDialogWithoutStoppingAnything) {
    ShowPane();
    const auto answer = Answer({u"2.5,NO", u"", u"News"});
    Tell(kMsgUpdateResults, reinterpret_cast<intptr_t>(answer.get()));
    EXPECT_FALSE(autoPane.IsShown());
    EXPECT_EQ(Count(kMsgStopUpdateQuery), 0u);
    ASSERT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->updateAvailable, 1);
    EXPECT_EQ(dialog->newsRows.size, 1);
    // The dialog had the answer: it asks nothing itself.
    EXPECT_EQ(Count(kMsgSendUpdateQuery), 1u);
}

TEST_F(AutoUpdatePaneTest, AFailureOpensTheDialogWhichAsksAgainAndReportsIt) {
    // A time-out (0) or a failed session (its state).
    for (const int64_t reason : {int64_t(0), int64_t(1)}) {
        SCOPED_TRACE(reason);
        backbone.messages.clear();
        ShowPane();
        Tell(kMsgUpdateDone, reason);
        EXPECT_FALSE(autoPane.IsShown());
        ASSERT_TRUE(dialog->IsShown());
        EXPECT_EQ(dialog->openedWithAnswer, 0);
        // The automatic pane's query and the dialog's own; nothing was stopped.
        EXPECT_EQ(Count(kMsgSendUpdateQuery), 2u);
        EXPECT_EQ(Count(kMsgStopUpdateQuery), 0u);
        EXPECT_EQ(Text(dialog->rootWidget->FindById(kUpdateTitleId)), UpdatePaneText(kUpdateTextChecking).ToUTF8());

        // The dialog's own query fails as well: it says so.
        ToRoot(kMsgUpdateDone, nullptr, reason);
        harness.RunFor(1100);
        EXPECT_EQ(Text(dialog->rootWidget->FindById(kUpdateTitleId)), UpdatePaneText(kUpdateTextFailed).ToUTF8());
        ASSERT_EQ(dialog->Hide(0, 0, 0, 0), kSuccess);
    }
    EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
}

TEST_F(AutoUpdatePaneTest, HiddenItIgnoresAnswers) {
    const auto answer = Answer({u"2.5,NO", u""});
    Tell(kMsgUpdateResults, reinterpret_cast<intptr_t>(answer.get()));
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(AutoUpdatePaneTest, TheSpinnerTurnsOnceASecond) {
    ShowPane();
    ASSERT_NE(autoPane.spinner, nullptr);
    harness.RunFor(250, 10);
    const float quarter = autoPane.spinner->GetAngle();
    EXPECT_NEAR(quarter, 6.2831855f / 4, 0.1f);
    harness.RunFor(760, 10);
    EXPECT_LT(autoPane.spinner->GetAngle(), quarter);
}

TEST_F(AutoUpdatePaneTest, ThePaneIsAtLeast300WideAroundItsTexts) {
    CWidget* panel = autoPane.rootWidget->FindById(kAutoUpdatePanelId);
    CWidget* text = autoPane.rootWidget->FindById(kAutoUpdateTextId);
    CWidget* hint = autoPane.rootWidget->FindById(kAutoUpdateWidthTextId);
    const int32_t row = text->GetWidth() + 5 + autoPane.spinner->GetWidth();
    const int32_t width = std::max({kAutoUpdateMinWidth, hint->GetWidth() + 20, row + 40});
    EXPECT_EQ(panel->GetWidth(), width);
    EXPECT_EQ(autoPane.rootWidget->GetWidth(), width + 82);
    EXPECT_EQ(autoPane.spinner->bounds.left, text->bounds.right + 5);
}

TEST_F(AutoUpdatePaneTest, TheExtraWidgetsShowOnAboutOneStartInSixteen) {
    int32_t shown = 0;
    for (uint32_t t = 0; t < 4096; ++t) {
        RandomState seed;
        seed.w0 = (t * 2654435761u) & 0xFFFF;
        seed.w1 = (t * 40503u + 7u) & 0xFFFF;
        if (AutoUpdateShowsExtra(seed.w0, seed.w1)) ++shown;
    }
    EXPECT_GT(shown, 4096 / 16 / 2);
    EXPECT_LT(shown, 4096 / 16 * 2);
    // The rule itself: one step of each word, then the low four bits of their xor.
    RandomState state{1, 2};
    const uint32_t drawn = DrawRandom(state);
    EXPECT_EQ(AutoUpdateShowsExtra(1, 2), (drawn & 0xF) == 10);
}

}  // namespace
