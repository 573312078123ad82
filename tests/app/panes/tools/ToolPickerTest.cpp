// The tool picker through widget events: its button table both ways, the size readout,
// the size drag, the typed size, the step buttons' repeats on the fake clock, the step
// controls of a tool without settings and the cursor over the preview.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/tools/CKV2ToolPicker.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/app/panes/tools/ToolPaneFixture.h"

namespace {

using toolpanes::ScriptedToolBackbone;

// Clicks go to the real picker in a real window, while the scripted backbone takes what it sends.
// Tests clear received before the action they measure, so that earlier messages are not counted.
class ToolPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        picker = PaneIn<CKV2ToolPicker>(harness.backdrop);
        ASSERT_NE(picker, nullptr);
        // The tool buttons come first in the array and the two step buttons follow, so index
        // kToolPickerButtonCount is the first step button.
        ASSERT_EQ(picker->buttons.size, kToolPickerButtonCount + 2);
        backbone.emplace();
        // With an empty list the next tool change would hide the readout and disable the step
        // buttons.
        backbone->properties = {toolpanes::ValueProperty(0xB2D05E9A), toolpanes::ResetProperty()};
    }
    CWidget* Child(uint32_t id) { return picker->rootWidget->FindById(id); }
    std::string Readout() { return picker->sizeReadout->GetText().ToUTF8(); }
    // The sizes the pane sent to the backbone.
    std::vector<float> SizesSent() {
        std::vector<float> sizes;
        // With finds sets unless told otherwise, so the picker's questions about the size are not
        // in the result.
        for (const auto& r : backbone->With(kMsgToolSize)) sizes.push_back(r.value);
        return sizes;
    }

    PaneHarness harness;
    CKV2ToolPicker* picker = nullptr;
    std::optional<ScriptedToolBackbone> backbone;
};

TEST_F(ToolPickerTest, EveryToolButtonPicksItsToolAndOnlyItsToolLightsIt) {
    // In the order of the buttons, not of the numbers: entry i belongs to the button whose id is
    // kToolPickerFirstButtonId + i.
    const uint32_t tools[] = {4900, 4901, 4905, 4914, 4903, 4913, 4915, 4908, 4909, 4904, 4902, 4906};
    for (int32_t i = 0; i < kToolPickerButtonCount; ++i) {
        backbone->received.clear();
        (void)harness.Click(PaneHarness::CentreOf(Child(kToolPickerFirstButtonId + static_cast<uint32_t>(i))));
        const auto picks = backbone->With(kMsgToolChanged);
        ASSERT_EQ(picks.size(), 1u) << i;
        EXPECT_EQ(picks[0].param, static_cast<int64_t>(tools[i])) << i;
        // The broadcast of the pick lights that button alone.
        for (int32_t j = 0; j < kToolPickerButtonCount; ++j)
            EXPECT_EQ(picker->buttons.data[j]->highlight == kHighlightLit, i == j) << i << " " << j;
    }
    // The eraser's button is the last.
    EXPECT_EQ(ToolOfPickerButton(11), 4906u);
    // The move tool, picked elsewhere, lights none.
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolMove);
    for (int32_t j = 0; j < kToolPickerButtonCount; ++j)
        EXPECT_NE(picker->buttons.data[j]->highlight, kHighlightLit) << j;
    // These tools have no button either, and the lookup answers -1 for them, which must not be
    // used as an index.
    for (uint32_t tool : {4907u, 4910u, 4911u, 4912u}) EXPECT_EQ(PickerButtonOfTool(tool), -1) << tool;
}

TEST_F(ToolPickerTest, TheReadoutShowsTheRoundedPercentNeverZero) {
    // 0.004 is 0.4 percent, which rounds to 0 and is raised to 1. Halves go up, as 0.355 shows
    // with 36, and sizes above 1 are not cut to 100 percent.
    const struct {
        float size;
        const char* text;
    } cases[] = {{0.004f, "1%"}, {0.0f, "1%"}, {0.355f, "36%"}, {0.35f, "35%"}, {1.0f, "100%"}, {3.0f, "300%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SizeReadoutText(c.size).ToUTF8(), c.text) << c.size;
        float size = c.size;
        (void)SendToBackbone(kMsgToolSize, nullptr, reinterpret_cast<intptr_t>(&size));
        EXPECT_EQ(Readout(), c.text) << c.size;
    }
}

TEST_F(ToolPickerTest, ADragChangesTheSizeOnlyPastTwoPixelsBy4PercentPer2Pixels) {
    backbone->size = 0.3f;
    const zCPoint at = PaneHarness::CentreOf(picker->previewWidget);
    // 1 and 2 pixels change nothing; 3 starts the drag there; 10 more add 0.2.
    const int offsets[] = {1, 2, 1, 2, 3, 13, 13};
    (void)harness.Click(at, 7, [&](int pass) { harness.Shell().mouse = zCPoint(at.x + offsets[pass], at.y); });
    const std::vector<float> sizes = SizesSent();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0], 0.5f, 1e-5f);
    // No prompt after a drag.
    EXPECT_FALSE(harness.backdrop->Pane(CPaneKind::kStringPrompt)->IsShown());
}

TEST_F(ToolPickerTest, DraggingAndSteppingStopAtFullSize) {
    backbone->size = 0.9f;
    const zCPoint at = PaneHarness::CentreOf(picker->previewWidget);
    // The drag starts at 4. At 30 the 26 pixels would add 0.52 and give 1.42, which is cut to 1.
    const int offsets[] = {4, 30, 60};
    (void)harness.Click(at, 3, [&](int pass) { harness.Shell().mouse = zCPoint(at.x + offsets[pass], at.y); });
    for (float size : SizesSent()) EXPECT_LE(size, 1.0f);
    EXPECT_FLOAT_EQ(SizesSent().back(), 1.0f);

    backbone->received.clear();
    // A step is 0.01, so this would become 1.005 and is cut to 1. In the same way 0.005 less a
    // step stops at 0 further down.
    backbone->size = 0.995f;
    (void)harness.Click(PaneHarness::CentreOf(Child(kToolPickerStepUpId)), 3);
    for (float size : SizesSent()) EXPECT_LE(size, 1.0f);
    backbone->received.clear();
    backbone->size = 0.005f;
    (void)harness.Click(PaneHarness::CentreOf(Child(kToolPickerStepDownId)), 3);
    // Reading the front of an empty vector is undefined, so the test has to stop here if nothing
    // was sent.
    ASSERT_FALSE(SizesSent().empty());
    EXPECT_FLOAT_EQ(SizesSent().front(), 0.0f);
}

TEST_F(ToolPickerTest, AClickAsksForTheSizeAndATypedNumberIsKeptTo0To500Percent) {
    // A press and release without movement opens the prompt and leaves the size alone until an
    // answer comes.
    backbone->size = 0.35f;
    (void)harness.Click(PaneHarness::CentreOf(picker->previewWidget));
    EXPECT_TRUE(harness.backdrop->Pane(CPaneKind::kStringPrompt)->IsShown());
    EXPECT_TRUE(SizesSent().empty());

    // A typed number is a percentage and may go up to 500, beyond the 100 at which drags and steps
    // stop. Text that is no number, and empty text, send nothing at all, unlike -5, which sends 0.
    const struct {
        const char16_t* text;
        std::optional<float> size;
    } cases[] = {{u"300", 3.0f}, {u"-5", 0.0f}, {u"900", 5.0f}, {u"42", 0.42f}, {u"abc", std::nullopt}, {u"", std::nullopt}};
    for (const auto& c : cases) {
        backbone->received.clear();
        zCString text(c.text);
        (void)picker->HandleMessage(kMsgTextPromptDone, nullptr, reinterpret_cast<intptr_t>(&text), 1);
        const std::vector<float> sizes = SizesSent();
        if (!c.size) {
            EXPECT_TRUE(sizes.empty());
            continue;
        }
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NEAR(sizes[0], *c.size, 1e-5f);
    }
}

TEST_F(ToolPickerTest, HoldingAStepButtonRepeatsFasterAndFaster) {
    backbone->size = 0.0f;
    std::vector<uint64_t> times;
    uint64_t now = 0;
    size_t seen = 0;
    (void)harness.Click(PaneHarness::CentreOf(Child(kToolPickerStepUpId)), 220, [&](int) {
        // The set of the previous pass, at the time it was made.
        const size_t count = SizesSent().size();
        for (; seen < count; ++seen) times.push_back(now);
        // One pass is 10 ms, so the intervals come out as multiples of 10 and none can be shorter.
        // The 220 passes make 2200 ms, enough for the 1920 ms that the expected intervals add up
        // to.
        harness.clock.AdvanceMilliseconds(10);
        now += 10;
    });
    ASSERT_GE(times.size(), 16u);
    // After the first wait of 340 the interval starts at 240 and shrinks by 20 with each repeat
    // until it is 20, then stays at 10, one step per pass. Fifteen intervals need the sixteen
    // times asserted above.
    const uint64_t expected[] = {340, 240, 220, 200, 180, 160, 140, 120, 100, 80, 60, 40, 20, 10, 10};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(times[i + 1] - times[i], expected[i]) << i;
    // The fourth set after starting from 0, so each repeat adds 0.01 however fast they come.
    EXPECT_NEAR(SizesSent()[3], 0.04f, 1e-5f);
}

TEST_F(ToolPickerTest, AToolWithoutSettingsHidesTheReadoutAndDisablesTheSteps) {
    backbone->properties.clear();
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolMove);
    EXPECT_FALSE(picker->sizeReadout->IsVisible());
    for (uint32_t id : {kToolPickerStepUpId, kToolPickerStepDownId}) {
        CKV2Control* step = nullptr;
        for (int32_t i = 0; i < picker->buttons.size; ++i)
            if (picker->buttons.data[i]->id == static_cast<int32_t>(id)) step = picker->buttons.data[i];
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->IsEnabled(), 0) << id;
    }
    // The reset button alone counts as a setting, which is enough to bring back the readout and
    // the steps.
    backbone->properties = {toolpanes::ResetProperty()};
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolPencil);
    EXPECT_TRUE(picker->sizeReadout->IsVisible());
    EXPECT_EQ(picker->buttons.data[kToolPickerButtonCount]->IsEnabled(), 1);
}

TEST_F(ToolPickerTest, ThePreviewShowsCursor31) {
    // A value the picker does not give itself. Still finding it after the query over a tool button
    // shows that the picker left the answer untouched there.
    int32_t answer = -100;
    (void)picker->HandleMessage(kMsgCursorQuery, picker->previewWidget, reinterpret_cast<intptr_t>(&answer), 0);
    EXPECT_EQ(answer, kToolPickerPreviewCursor);
    answer = -100;
    (void)picker->HandleMessage(kMsgCursorQuery, Child(kToolPickerFirstButtonId), reinterpret_cast<intptr_t>(&answer),
                                0);
    EXPECT_EQ(answer, -100);
}

TEST_F(ToolPickerTest, ScreenshotWithTheOilBrushLitAt35Percent) {
    // The real backbone and tools.
    backbone.reset();
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    float size = 0.35f;
    (void)SendToBackbone(kMsgToolSize, nullptr, reinterpret_cast<intptr_t>(&size));
    harness.RunFor(200);
    EXPECT_EQ(Readout(), "35%");
    EXPECT_EQ(picker->buttons.data[0]->highlight, kHighlightLit);
    EXPECT_FALSE(harness.SavePaneShot("tool-picker-oil-brush").empty());
}

// The demonstration stroke runs from (68, 25) down to (10, 120), the palette knife's from
// (40, 0) to (30, 120); the preview holds both whole, with room for the mark's width, so
// that more than the tip of the mark shows.
TEST_F(ToolPickerTest, ThePreviewHoldsTheWholeDemonstrationStroke) {
    CWidget* preview = Child(kToolPickerPreviewId);
    ASSERT_NE(preview, nullptr);
    // Added to the far ends of the strokes: x of 68 asks for a preview at least 76 wide, and y of
    // 120 for one at least 128 high.
    constexpr int32_t kRoom = 8;
    const struct {
        int32_t x;
        int32_t y;
    } ends[] = {{68, 25}, {10, 120}, {40, 0}, {30, 120}};
    for (const auto& end : ends) {
        EXPECT_LE(end.x + kRoom, preview->GetWidth()) << end.x << "," << end.y;
        EXPECT_LE(end.y + kRoom, preview->GetHeight()) << end.x << "," << end.y;
    }
    // Inside the pane, clear of the buttons.
    const zCRect inPane = preview->bounds;
    EXPECT_LE(inPane.bottom, picker->rootWidget->GetHeight());
    for (int32_t i = 0; i < kToolPickerButtonCount; ++i) {
        CWidget* button = Child(kToolPickerFirstButtonId + static_cast<uint32_t>(i));
        ASSERT_NE(button, nullptr);
        // A button may begin to the right of the preview or below it. One that lies to its left or
        // above it fails here even without touching it, so a new layout of that kind needs this
        // condition changed.
        EXPECT_TRUE(button->bounds.left >= inPane.right || button->bounds.top >= inPane.bottom) << i;
    }
}

}  // namespace
