// The text prompt on the application's window: its size for short, wide and wrapping
// messages, the keys and buttons that close it, and the text its owner hears.

#include <gtest/gtest.h>

#include <string>

#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

// The tests open a text prompt on a real backdrop and check its layout, its place in the window
// and the answer its owner hears. Show builds a record with a message and a start text and opens
// the prompt at 100, 100; keys go through the backdrop and clicks to the buttons found by id. The
// owner's handler stores the text of a finished prompt in answers, so an empty list after closing
// means that the prompt was cancelled. Sizes are compared with what the prompt's own text renderer
// measures, which keeps the tests independent of the font.
class StringPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        // The tests read sizes and IsShown right after a call, without running idle time, so
        // animation is switched off first.
        harness.backdrop->paneAnimationEnabled = 0;
        prompt = PaneIn<CStringPrompt>(harness.backdrop);
        ASSERT_NE(prompt, nullptr);
        ASSERT_NE(prompt->rootWidget, nullptr);
        owner.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgTextPromptDone) {
                const zCString* text = kMsgTextPromptDone.Arg(param);
                // Each 16-bit unit is narrowed to one char. That is enough for the digits these
                // tests use, but text outside ASCII would not survive it.
                answers.push_back(std::string(text->Data(), text->Data() + text->Length()));
            }
            return 0;
        };
    }

    zResult Show(const std::u16string& message, const char16_t* text = u"25") {
        // The record is a local whose address goes through an integer parameter, so it is valid
        // until Show returns and no longer.
        CStringPrompt::CStringPromptSetup record(static_cast<uint32_t>(-1), zCPoint(100, 100), zCString(text), 0,
                                                 zCString(message.c_str()));
        return prompt->Show(0, 0, reinterpret_cast<intptr_t>(&record), 0, &owner);
    }
    int32_t PromptKey(int32_t key) {
        zHandledCell handled = 0;
        return harness.backdrop->DispatchKeyDown(&handled, key);
    }
    CTxWidget* Message() { return dynamic_cast<CTxWidget*>(prompt->rootWidget->FindById(kStringPromptMessageId)); }
    CWidget* Button(int32_t id) { return prompt->rootWidget->FindById(static_cast<uint32_t>(id)); }

    PaneHarness harness;
    CStringPrompt* prompt = nullptr;
    RecordingTarget owner;
    std::vector<std::string> answers;
};

TEST_F(StringPromptTest, ShortMessageGives240By96) {
    ASSERT_EQ(Show(u"Size"), kSuccess);
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_EQ(prompt->rootWidget->GetWidth(), kStringPromptMinWidth);
    EXPECT_EQ(prompt->rootWidget->GetHeight(), kStringPromptHeight);
    // The message is 20 narrower than the prompt: 240 - 20 = 220.
    EXPECT_EQ(Message()->GetWidth(), 220);
    // The field spans the prompt less 20 and starts with the record's text.
    EXPECT_EQ(prompt->editControl->widget->GetWidth(), kStringPromptMinWidth - 20);
    CTxEdWidget* edit = prompt->editControl->GetEditWidget();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(std::u16string(edit->GetText().Data(), edit->GetText().Length()), u"25");
}

TEST_F(StringPromptTest, MessageWidthSetsThePromptUpTo400ThenWraps) {
    // A message a little wider than 240 keeps one line; one 500 pixels wide wraps at
    // 380 inside a 400 pixel prompt.
    CTextRenderer* renderer = Message()->GetRenderer();
    // The text grows by a short " x" at a time until its width plus 20 passes 260, so it ends
    // between the 240 minimum and the 400 limit. The expected width is then measured rather than
    // written down.
    std::u16string medium = u"Type the new size of the brush";
    while (renderer->GetTextWidth(medium.c_str()) + 20 <= 260) medium += u" x";
    const int32_t mediumWidth = renderer->GetTextWidth(medium.c_str()) + 20;
    ASSERT_EQ(Show(medium), kSuccess);
    EXPECT_EQ(prompt->rootWidget->GetWidth(), mediumWidth);
    EXPECT_EQ(prompt->rootWidget->GetHeight(), kStringPromptHeight);
    // The prompt is closed before the next Show, so the second layout starts from a hidden prompt.
    ASSERT_EQ(prompt->Hide(0, 0, 0, 0), kSuccess);

    // At 500 or more the text plus 20 is well past 400, so the width limit has to apply and the
    // message has to wrap.
    std::u16string wide = u"Type";
    while (renderer->GetTextWidth(wide.c_str()) < 500) wide += u" word";
    // The numbers below are meant for a window 1024 wide; with another size the test stops here
    // instead of failing on the layout.
    ASSERT_EQ(harness.backdrop->GetWidth(), 1024);
    ASSERT_EQ(Show(wide), kSuccess);
    const int32_t wrapped = renderer->GetTextHeight(wide.c_str(), 380);
    // Without this check the height comparison below would also pass for a message that stayed on
    // one line.
    EXPECT_GT(wrapped, renderer->GetTextHeight(u"Type", 380));
    EXPECT_EQ(prompt->rootWidget->GetWidth(), 400);
    EXPECT_EQ(Message()->GetWidth(), 380);
    EXPECT_EQ(Message()->GetHeight(), wrapped);
    // The prompt is as high as the space above the message, the wrapped text, and 76 for what
    // stands under it.
    EXPECT_EQ(prompt->rootWidget->GetHeight(), wrapped + Message()->bounds.top + 76);
    // The field and the buttons keep to the bottom edge.
    EXPECT_EQ(Button(kStringPromptOkId)->bounds.bottom, prompt->rootWidget->GetHeight() - 8);
    EXPECT_EQ(Button(kStringPromptOkId)->bounds.right, 400 - 10);
}

// Both 13 and 3 count as OK here, unlike in the numeric entry, where 3 leaves the pane open.
// Escape closes without an answer.
TEST_F(StringPromptTest, KeysClosingThePrompt) {
    struct KeyCase {
        int32_t key;
        bool ok;
    };
    const KeyCase cases[] = {{13, true}, {3, true}, {27, false}};
    for (const KeyCase& c : cases) {
        answers.clear();
        ASSERT_EQ(Show(u"Size", u"40"), kSuccess);
        (void)PromptKey(c.key);
        EXPECT_FALSE(prompt->IsShown()) << c.key;
        EXPECT_EQ(answers.size(), c.ok ? 1u : 0u) << c.key;
        // EXPECT lets the test go on after a wrong count, so the list is checked again before its
        // first element is read.
        if (c.ok && !answers.empty()) {
            EXPECT_EQ(answers[0], "40");
        }
    }
}

TEST_F(StringPromptTest, TypedTextReachesTheOwner) {
    ASSERT_EQ(Show(u"Size", u""), kSuccess);
    // No click on the field comes first: the keys must reach it as soon as the prompt is shown.
    for (int32_t key : {'1', '2'}) (void)PromptKey(key);
    (void)PromptKey(13);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "12");
}

TEST_F(StringPromptTest, ButtonsCloseWhenReleasedOverThem) {
    ASSERT_EQ(Show(u"Size", u"7"), kSuccess);
    // Pressed on OK, released elsewhere: still open.
    (void)harness.Click(PaneHarness::CentreOf(Button(kStringPromptOkId)), 3,
                        [this](int pass) { if (pass == 1) harness.Shell().mouse = zCPoint(900, 700); });
    // The prompt is still open at this point, so the Cancel click below acts on the same Show.
    EXPECT_TRUE(prompt->IsShown());
    EXPECT_TRUE(answers.empty());
    // Cancel closes without an answer.
    (void)harness.Click(PaneHarness::CentreOf(Button(kStringPromptCancelId)));
    EXPECT_FALSE(prompt->IsShown());
    EXPECT_TRUE(answers.empty());
    // OK closes with the text.
    ASSERT_EQ(Show(u"Size", u"7"), kSuccess);
    (void)harness.Click(PaneHarness::CentreOf(Button(kStringPromptOkId)));
    EXPECT_FALSE(prompt->IsShown());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], "7");
}

// Asked to open near an edge of the window, the prompt moves back inside it, so that its
// buttons can be reached; where it fits it opens where asked.
TEST_F(StringPromptTest, ThePromptOpensInsideTheWindow) {
    const int32_t w = harness.backdrop->GetWidth();
    const int32_t h = harness.backdrop->GetHeight();
    // A position that does not fit is moved back by just enough, on each axis by itself. In a
    // window 1024 wide, asking for x = 994 gives 1024 - 240 = 784, while y stays at 200.
    struct Row {
        const char* name;
        zCPoint asked;
        zCPoint expected;
    } rows[] = {
        {"fits", zCPoint(100, 100), zCPoint(100, 100)},
        {"at the right edge", zCPoint(w - 30, 200), zCPoint(w - kStringPromptMinWidth, 200)},
        {"at the bottom", zCPoint(300, h - 10), zCPoint(300, h - kStringPromptHeight)},
        {"in the corner", zCPoint(w - 1, h - 1), zCPoint(w - kStringPromptMinWidth, h - kStringPromptHeight)},
    };
    for (const Row& row : rows) {
        // The record is built here because the Show helper has its position fixed at 100, 100. The
        // message is short, so the prompt keeps the minimum width and height that the expected
        // corners are computed from.
        CStringPrompt::CStringPromptSetup record(static_cast<uint32_t>(-1), row.asked, zCString(u"50"), 1,
                                                 zCString(u"Opacity %"));
        ASSERT_EQ(prompt->Show(0, 0, reinterpret_cast<intptr_t>(&record), 0, &owner), kSuccess) << row.name;
        EXPECT_EQ(prompt->rootWidget->TopLeft(), row.expected) << row.name;
        CWidget* button = Button(kStringPromptOkId);
        // The button's rectangle starts in its own coordinates and is mapped to the window, which
        // tests the button itself and not just the prompt's corner.
        zCRect ok(0, 0, button->GetWidth(), button->GetHeight());
        button->RectToWindow(ok);
        EXPECT_TRUE(ok.left >= 0 && ok.top >= 0 && ok.right <= w && ok.bottom <= h) << row.name;
        ASSERT_EQ(prompt->Hide(0, 0, 0, 0), kSuccess);
    }
}

TEST_F(StringPromptTest, MissingRecordIsRefused) {
    // A zero record address must be refused before anything is shown. The helper always passes a
    // record, so Show is called directly.
    EXPECT_EQ(prompt->Show(0, 0, 0, 0, &owner), kBadParameter);
    EXPECT_FALSE(prompt->IsShown());
}

TEST_F(StringPromptTest, PromptPicture) {
    ASSERT_EQ(Show(u"New size of the brush, in percent:", u"35"), kSuccess);
    harness.MoveTo(PaneHarness::CentreOf(Button(kStringPromptOkId)));
    // The glow needs time to rise, so idle time runs after the pointer arrives and before the
    // opacities are read.
    harness.RunFor(400);
    ASSERT_FALSE(harness.SavePaneShot("string-prompt").empty());
    // The OK glow has come up while the pointer is over it.
    CWidgetEffectBase* glow = prompt->rootWidget->GetFrontEffect(1);
    ASSERT_NE(glow, nullptr);
    EXPECT_GT(glow->GetOpacity(), 0);
    // The second effect stays dark, so the glow depends on where the pointer is and does not come
    // up on both buttons.
    EXPECT_EQ(prompt->rootWidget->GetFrontEffect(2)->GetOpacity(), 0);
}

}  // namespace
