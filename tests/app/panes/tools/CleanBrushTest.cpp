// The clean brush: its first colour, a cleaning's mix, a release elsewhere, and when it
// rises and sinks (only while the pointer is over the window).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/tools/CCleanBrush.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/app/panes/tools/ToolPaneFixture.h"

namespace {

using toolpanes::ScriptedToolBackbone;

class CleanBrushTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        brush = PaneIn<CCleanBrush>(harness.backdrop);
        ASSERT_NE(brush, nullptr);
        backbone.emplace();
    }
    // The root's distance from the window's bottom edge.
    int32_t Lift() { return harness.backdrop->GetHeight() - brush->rootWidget->bounds.bottom; }
    // Heartbeats with the pointer over the canvas until the pane rests.
    void Settle() {
        harness.MoveTo(zCPoint(600, 300));
        harness.RunFor(1500);
    }

    PaneHarness harness;
    CCleanBrush* brush = nullptr;
    std::optional<ScriptedToolBackbone> backbone;
};

TEST_F(CleanBrushTest, TheFirstColourIsShownUnmixedAndACleaningMixesTowardTheCurrent) {
    EXPECT_EQ(brush->brushColour, kCleanBrushFirstColour);
    // Show the pane, then click it with black as the current colour.
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    Settle();
    ASSERT_EQ(Lift(), 5);
    backbone->colourNow = 0xFF000000;
    backbone->received.clear();
    (void)harness.Click(PaneHarness::CentreOf(brush->rootWidget));
    EXPECT_EQ(backbone->With(kMsgToolReloadsColour).size(), 1u);
    EXPECT_NE(brush->brushColour, 0xFF000000u);
    EXPECT_NE(brush->brushColour, kCleanBrushFirstColour);
    EXPECT_EQ(brush->brushColour >> 24, 0xFFu);
    // Each channel moves 0x50 / 255 of the way toward black.
    const uint32_t green = (brush->brushColour >> 8) & 0xFF;
    EXPECT_NEAR(static_cast<double>(green), 255.0 * (1 - 0x50 / 255.0), 2.0);
    // The bristles show the colour: the picture multiplied by it.
    CImage* shown = brush->brushWidget->GetImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, brush->brushPicture->width);
}

TEST_F(CleanBrushTest, AReleaseOutsideThePaneDoesNothing) {
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    Settle();
    backbone->received.clear();
    (void)harness.Click(PaneHarness::CentreOf(brush->rootWidget), 2,
                        [&](int) { harness.Shell().mouse = zCPoint(600, 300); });
    EXPECT_TRUE(backbone->With(kMsgToolReloadsColour).empty());
    EXPECT_EQ(brush->brushColour, kCleanBrushFirstColour);
}

TEST_F(CleanBrushTest, ItSinksForOtherToolsTheCleaningSettingAndCollapsing) {
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    Settle();
    EXPECT_EQ(Lift(), 5);
    // A tool that is no brush.
    backbone->brushAnswer = 0;
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolPencil);
    Settle();
    EXPECT_EQ(Lift(), -100);
    backbone->brushAnswer = 1;
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    Settle();
    EXPECT_EQ(Lift(), 5);
    // The setting that keeps the brush clean by itself.
    CToolPropertyValue setting{kCleanBrushSettingId, 1.0f};
    (void)SendToBackbone(kMsgToolProperty, nullptr, reinterpret_cast<intptr_t>(&setting));
    Settle();
    EXPECT_EQ(Lift(), -100);
    setting.value = 0.0f;
    (void)SendToBackbone(kMsgToolProperty, nullptr, reinterpret_cast<intptr_t>(&setting));
    Settle();
    EXPECT_EQ(Lift(), 5);
    // Collapsed, it sinks; the base slides nothing itself.
    EXPECT_EQ(brush->OnPlacementChanging(1, 1), kHandledResult);
    Settle();
    EXPECT_EQ(Lift(), -100);
    EXPECT_EQ(brush->GetPlacement(), 1);
}

TEST_F(CleanBrushTest, ItStaysStillWhileThePointerIsOutsideTheWindow) {
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    Settle();
    ASSERT_EQ(Lift(), 5);
    backbone->brushAnswer = 0;
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolPencil);
    harness.MoveTo(zCPoint(-50, -50));
    harness.RunFor(1500);
    EXPECT_EQ(Lift(), 5);
    Settle();
    EXPECT_EQ(Lift(), -100);
}

TEST_F(CleanBrushTest, Screenshot) {
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    Settle();
    backbone->colourNow = 0xFFB03020;
    (void)harness.Click(PaneHarness::CentreOf(brush->rootWidget));
    (void)harness.Click(PaneHarness::CentreOf(brush->rootWidget));
    EXPECT_FALSE(harness.SavePaneShot("clean-brush").empty());
}

}  // namespace
