// The save prompt on the application's window: the keys and buttons that answer it, the
// answer messages with the waiting action, the fades, the highlights and the texts of
// the interface languages.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/save/CSavePrompt.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

// Drives the save prompt with key presses, clicks and pointer moves and checks what it sends back.
// The prompt reports to gRootWidget, so a test shows it, lets it settle, puts a recorder in the
// root's place, acts, and then picks the answers out of the recorded messages. Time passes through
// RunFor, which lets fades and highlights finish. Where a test shows the prompt repeatedly, it
// takes the recorder out again after each answer. A derived fixture repeats the setup in German to
// check the sizes and places of the texts.
class SavePromptTest : public ::testing::Test {
protected:
    // The default lets the test framework build the fixture without arguments, while a derived
    // fixture can pass another language.
    explicit SavePromptTest(PaneHarness::Language language = PaneHarness::Language::kEnglish) : harness(language) {}

    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        // Switched on because several tests tell the answers apart by whether a fade follows them.
        harness.backdrop->paneAnimationEnabled = 1;
        // The prompt belongs to the backdrop; the fixture just borrows it.
        prompt = PaneIn<CSavePrompt>(harness.backdrop);
        // A fatal failure in SetUp keeps the test body from running, so the tests use prompt and
        // its root widget without checking them again.
        ASSERT_NE(prompt, nullptr);
        ASSERT_NE(prompt->rootWidget, nullptr);
    }

    // The answers (and sounds) go to a recorder standing in for the root widget.
    void RecordRoot() { rootInstalled.emplace(gRootWidget, &root); }
    // Keeps the three answer messages in the order they came and drops the rest, such as sounds. A
    // size of one therefore means answered exactly once, whatever else was sent.
    std::vector<RecordingTarget::Message> Answers() const {
        std::vector<RecordingTarget::Message> answers;
        for (const auto& m : root.messages)
            if (m.id == kMsgSavePromptSave || m.id == kMsgSavePromptDontSave || m.id == kMsgSavePromptCancel) answers.push_back(m);
        return answers;
    }
    int32_t Key(int32_t key) { return harness.KeyDown(key); }
    bool Fading() const { return harness.Fading(); }
    void ShowAndSettle(int32_t action) {
        ASSERT_EQ(prompt->Show(1, 1, action, 0, nullptr), kSuccess);
        // Long enough for the fade-in to end, so that a fade seen later comes from the answer.
        harness.RunFor(800);
        ASSERT_TRUE(prompt->IsShown());
        ASSERT_FALSE(Fading());
    }
    CWidget* Button(int32_t id) { return prompt->rootWidget->FindById(static_cast<uint32_t>(id)); }
    CWidgetEffectBase* Glow(int32_t index) {
        // The highlights are the root's children 1 to 3, in button order, hence the offset of one.
        // A missing child or effect gives null.
        CWidget* highlight = prompt->rootWidget->GetChildAt(index + 1);
        return highlight ? highlight->FindEffect(kEffectTypeGradient) : nullptr;
    }

    PaneHarness harness;
    CSavePrompt* prompt = nullptr;
    RecordingTarget root;
    // Declared after root and so destroyed before it: the recorder is out of gRootWidget's place
    // before it goes away itself.
    std::optional<zCServiceScope<zCCmdTarget>> rootInstalled;
};

TEST_F(SavePromptTest, KeysAnswerWithTheirMessageAndFade) {
    struct KeyCase {
        const char* name;
        int32_t key;
        uint32_t answer;
        // Saving and not saving close the prompt at once; cancelling fades it out.
        bool fades;
    };
    const KeyCase cases[] = {
        {"y", 'y', kMsgSavePromptSave, false},     {"Y", 'Y', kMsgSavePromptSave, false},
        {"Return", 13, kMsgSavePromptSave, false}, {"n", 'n', kMsgSavePromptDontSave, false},
        {"N", 'N', kMsgSavePromptDontSave, false},     {"Escape", 27, kMsgSavePromptCancel, true},
    };
    for (const KeyCase& c : cases) {
        ShowAndSettle(2);
        RecordRoot();
        // The recorder lives as long as the fixture and still holds the previous case's messages.
        root.messages.clear();
        (void)Key(c.key);
        // The prompt counts as hidden as soon as the key is handled, even while Escape's fade is
        // still running.
        EXPECT_FALSE(prompt->IsShown()) << c.name;
        EXPECT_EQ(Fading(), c.fades) << c.name;
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].id, c.answer) << c.name;
        // The action given to Show comes back as the message's parameter.
        EXPECT_EQ(answers[0].param, 2) << c.name;
        EXPECT_EQ(answers[0].set, 1) << c.name;
        EXPECT_EQ(answers[0].sender, static_cast<zCCmdTarget*>(prompt)) << c.name;
        rootInstalled.reset();
        // Lets Escape's fade run out before the next case.
        harness.RunFor(800);
        EXPECT_FALSE(Fading()) << c.name;
    }
}

TEST_F(SavePromptTest, OtherKeysLeaveItOpen) {
    ShowAndSettle(0);
    RecordRoot();
    // Neither the space bar nor the first letter of Cancel counts as an answer.
    for (int32_t key : {int32_t{'x'}, int32_t{' '}, int32_t{'c'}, -256}) (void)Key(key);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(SavePromptTest, ThePendingActionComesBackWithTheAnswer) {
    // Zero is among the actions because it has to come back like any other value.
    for (int32_t action : {3, 0, 4}) {
        ShowAndSettle(action);
        RecordRoot();
        root.messages.clear();
        (void)Key('n');
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].param, action);
        // The prompt still holds the action after answering.
        EXPECT_EQ(prompt->pendingAction, action);
        // No waiting is needed here, since this answer closes without a fade.
        rootInstalled.reset();
    }
}

TEST_F(SavePromptTest, OpeningAndClosingSounds) {
    // Recording starts before Show, because the opening sound is sent from within it.
    RecordRoot();
    ASSERT_EQ(prompt->Show(0, 1, 1, 0, nullptr), kSuccess);
    (void)Key(27);
    std::vector<int64_t> sounds;
    for (const auto& m : root.messages)
        if (m.id == kMsgPlaySound) sounds.push_back(m.param);
    // Sound 2 is the opening and 3 the closing; comparing the whole list also rules out extra
    // sounds.
    EXPECT_EQ(sounds, (std::vector<int64_t>{2, 3}));
}

TEST_F(SavePromptTest, ButtonsAnswerWhenReleasedOverThem) {
    struct ButtonCase {
        int32_t button;
        uint32_t answer;
        bool fades;
    };
    const ButtonCase cases[] = {{kSavePromptSaveId, kMsgSavePromptSave, false},
                                {kSavePromptDontSaveId, kMsgSavePromptDontSave, false},
                                {kSavePromptCancelId, kMsgSavePromptCancel, true}};
    for (const ButtonCase& c : cases) {
        ShowAndSettle(1);
        RecordRoot();
        root.messages.clear();
        (void)harness.Click(PaneHarness::CentreOf(Button(c.button)));
        EXPECT_FALSE(prompt->IsShown()) << c.button;
        EXPECT_EQ(Fading(), c.fades) << c.button;
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u) << c.button;
        EXPECT_EQ(answers[0].id, c.answer) << c.button;
        EXPECT_EQ(answers[0].param, 1) << c.button;
        // The click's sound comes before the answer.
        ASSERT_FALSE(root.messages.empty());
        EXPECT_EQ(root.messages.front().id, kMsgPlaySound);
        EXPECT_EQ(root.messages.front().param, 0);
        rootInstalled.reset();
        harness.RunFor(800);
    }
}

// The callback moves the pointer at pass 1 of the click, after the press has landed on the save
// button, so the release happens somewhere else.
TEST_F(SavePromptTest, AReleaseOutsideAnswersNothing) {
    ShowAndSettle(0);
    RecordRoot();
    (void)harness.Click(PaneHarness::CentreOf(Button(kSavePromptSaveId)), 3,
                        [this](int pass) { if (pass == 1) harness.Shell().mouse = zCPoint(5, 5); });
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_TRUE(Answers().empty());
    // Pressed on one answer and released on another: still nothing.
    (void)harness.Click(PaneHarness::CentreOf(Button(kSavePromptSaveId)), 3, [this](int pass) {
        if (pass == 1) harness.Shell().mouse = PaneHarness::CentreOf(Button(kSavePromptCancelId));
    });
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(SavePromptTest, ButtonsShareTheBottomEdge) {
    const int32_t rw = prompt->rootWidget->GetWidth();
    const int32_t rh = prompt->rootWidget->GetHeight();
    const zCRect& save = Button(kSavePromptSaveId)->bounds;
    const zCRect& dontSave = Button(kSavePromptDontSaveId)->bounds;
    const zCRect& cancel = Button(kSavePromptCancelId)->bounds;
    EXPECT_EQ(save.left, 0);
    EXPECT_EQ(dontSave.left, save.right);
    EXPECT_EQ(cancel.left, dontSave.right);
    EXPECT_EQ(cancel.right, rw);
    for (const zCRect* b : {&save, &dontSave, &cancel}) {
        EXPECT_EQ(b->bottom, rh);
        // With the edges checked above, equal widths mean that the root is exactly three buttons
        // wide, with no pixels left over.
        EXPECT_EQ(b->right - b->left, save.right - save.left);
    }
}

TEST_F(SavePromptTest, TheHighlightFollowsThePointer) {
    ShowAndSettle(0);
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Glow(i), nullptr);
    harness.MoveTo(PaneHarness::CentreOf(Button(kSavePromptDontSaveId)));
    // Time for the highlight to reach its full opacity of 50, or to fall back to 0 further down.
    harness.RunFor(400);
    EXPECT_EQ(Glow(0)->GetOpacity(), 0);
    EXPECT_EQ(Glow(1)->GetOpacity(), 50);
    EXPECT_EQ(Glow(2)->GetOpacity(), 0);
    ASSERT_FALSE(harness.SavePaneShot("save-prompt").empty());
    harness.MoveTo(zCPoint(3, 3));
    harness.RunFor(400);
    EXPECT_EQ(Glow(1)->GetOpacity(), 0);
    // Shown again, every highlight starts at rest.
    harness.MoveTo(PaneHarness::CentreOf(Button(kSavePromptCancelId)));
    harness.RunFor(400);
    EXPECT_EQ(Glow(2)->GetOpacity(), 50);
    ASSERT_EQ(prompt->Hide(0, 0, 0, 0), kSuccess);
    ASSERT_EQ(prompt->Show(0, 0, 0, 0, nullptr), kSuccess);
    // Read straight after Show with no time run, so the 0 comes from a reset and not from a fade,
    // even though the pointer still rests on the cancel button.
    EXPECT_EQ(Glow(2)->GetOpacity(), 0);
}

TEST_F(SavePromptTest, TheBackdropShowsItWithTheAction) {
    // Sent while the real root is still in place; a recorder there would take the message and the
    // prompt would not open.
    EXPECT_EQ(Send(MsgTo::kRoot, kMsgShowSavePrompt, nullptr, 3), kSuccess);
    harness.RunFor(800);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(prompt->pendingAction, 3);
    // Modal: the window's input goes to it alone.
    EXPECT_EQ(harness.backdrop->ModalPaneCount(), 1);
    // From here the recorder receives the answer in the real root's stead.
    RecordRoot();
    (void)Key(27);
    EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
}

class SavePromptGermanTest : public SavePromptTest {
protected:
    SavePromptGermanTest() : SavePromptTest(PaneHarness::Language::kGerman) {}
};

TEST_F(SavePromptGermanTest, TextsAndLabelsTakeTheLanguagesSizes) {
    for (uint32_t id : {kSavePromptQuestionId, kSavePromptExplanationId}) {
        auto* text = dynamic_cast<CTxWidget*>(prompt->rootWidget->FindById(id));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetPixelSize(), 18) << id;
        EXPECT_EQ(text->bounds.left, 15) << id;
    }
    EXPECT_EQ(prompt->rootWidget->FindById(kSavePromptQuestionId)->bounds.top, 15);
    EXPECT_EQ(prompt->rootWidget->FindById(kSavePromptExplanationId)->bounds.top, 43);
    // Counting through the buttons relies on their ids being consecutive, from save to cancel.
    // Each button's label is its first child.
    for (int32_t id = kSavePromptSaveId; id <= kSavePromptCancelId; ++id) {
        auto* label = dynamic_cast<CTxWidget*>(Button(id)->GetChildAt(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetPixelSize(), 30) << id;
        EXPECT_EQ(label->bounds.top, 3) << id;
    }
    ShowAndSettle(0);
    ASSERT_FALSE(harness.SavePaneShot("save-prompt-german").empty());
}

}  // namespace
