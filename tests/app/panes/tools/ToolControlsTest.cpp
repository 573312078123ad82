// The tool controls pane: its layout from property lists, hiding without controls, the
// handle's click and drag, values both ways, the window resize, the rebuilds that come
// inside a control's own callback, and every real tool's list.

#include <gtest/gtest.h>

#include <optional>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/tools/CKV2ToolControls.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/app/panes/tools/ToolPaneFixture.h"
#include "tests/support/ScopedTableText.h"

namespace {

using toolpanes::ResetProperty;
using toolpanes::ScriptedToolBackbone;
using toolpanes::ToggleProperty;
using toolpanes::ValueProperty;

// These ids are above the largest int32_t, 2147483647, so a control that keeps its id signed holds
// them as negative numbers. Cast such an id back to uint32_t before comparing it, as
// EveryToolsListBuildsItsPane does.
constexpr uint32_t kThinners = 3000000155u;
constexpr uint32_t kLoading = 3000000156u;
constexpr uint32_t kAutoClean = 3000000166u;

class ToolControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        pane = PaneIn<CKV2ToolControls>(harness.backdrop);
        ASSERT_NE(pane, nullptr);
    }
    // Each call replaces the backbone, so its values, its record of messages and its size start
    // afresh. The list has to be filled in before the message goes out, because the pane asks for
    // it while it handles the broadcast of the tool change. Fetch control widgets again
    // afterwards: the pane has been rebuilt.
    void UseScriptedBackbone(std::vector<CToolProperty> properties) {
        backbone.emplace();
        backbone->properties = std::move(properties);
        (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    }
    CWidget* Root() { return pane->rootWidget; }
    // There is no range check, so the caller must know that the pane has more than index controls.
    // Most tests assert the size first for that reason.
    CWidget* ControlWidget(int32_t index) { return pane->controls.data[index]->widget; }

    PaneHarness harness;
    CKV2ToolControls* pane = nullptr;
    std::optional<ScriptedToolBackbone> backbone;
};

// An empty list leaves no control, hides the root and makes CanRestore answer 0, so the pane
// cannot be brought back by hand. The next tool whose list has even one control undoes both.
TEST_F(ToolControlsTest, AToolWithoutSettingsHidesThePaneForGood) {
    UseScriptedBackbone({});
    EXPECT_EQ(pane->controls.size, 0);
    EXPECT_FALSE(Root()->IsVisible());
    EXPECT_EQ(pane->CanRestore(), 0);
    UseScriptedBackbone({ResetProperty()});
    EXPECT_TRUE(Root()->IsVisible());
    EXPECT_EQ(pane->CanRestore(), 1);
}

TEST_F(ToolControlsTest, TheResetButtonAloneGivesTheMinimumSize) {
    UseScriptedBackbone({ResetProperty()});
    ASSERT_EQ(pane->controls.size, 1);
    EXPECT_GE(Root()->GetWidth(), kToolControlsMinWidth);
    // The collapsed x is minus the width that goes out of sight: a pane 100 wide rests at -88,
    // which leaves its columns 88 to 99 in view. The handle must start at or after column 88 to be
    // reachable there.
    EXPECT_GE(Root()->GetHeight(), kToolControlsMinHeight);
    // The collapsed pane shows its rightmost 12 pixels, where the handle is.
    EXPECT_FLOAT_EQ(pane->collapsedPosition.x, -static_cast<float>(Root()->GetWidth() - 12));
    CWidget* handle = Root()->FindById(kToolControlsHandleId);
    ASSERT_NE(handle, nullptr);
    EXPECT_GE(handle->bounds.left, Root()->GetWidth() - 12);
}

TEST_F(ToolControlsTest, ControlsStackWithTheirGapsInsetsAndWidths) {
    UseScriptedBackbone({ValueProperty(kThinners), ToggleProperty(kAutoClean), ResetProperty()});
    ASSERT_EQ(pane->controls.size, 3);
    CWidget* dial = ControlWidget(0);
    CWidget* toggle = ControlWidget(1);
    CWidget* button = ControlWidget(2);
    EXPECT_EQ(dial->bounds.top, kToolControlsTop);
    EXPECT_EQ(toggle->bounds.top, dial->bounds.bottom + 5);
    // A push button stands 5 pixels lower and is 10 narrower than the widest.
    EXPECT_EQ(button->bounds.top, toggle->bounds.bottom + 10);
    // The button is left out of this maximum because its own width is derived from it. The dial
    // and the toggle are both brought to the widest width, which the next check relies on.
    const int32_t widest = std::max(dial->GetWidth(), toggle->GetWidth());
    EXPECT_EQ(dial->GetWidth(), toggle->GetWidth());
    EXPECT_EQ(button->GetWidth(), widest - 10);
    // The right insets, and the pane 35 wider than its closing button (25 wider than the
    // widest control).
    const int32_t w = Root()->GetWidth();
    // The button is 10 narrower and its right inset is 5 larger, so it stands centred under the
    // others. With a widest control of 100 the pane is 125 wide, unless the minimum is larger: the
    // dial then spans 6 to 106 and the button 11 to 101.
    EXPECT_EQ(dial->bounds.right, w - 19);
    EXPECT_EQ(toggle->bounds.right, w - 19);
    EXPECT_EQ(button->bounds.right, w - 24);
    // Both formulas give the same pane, since the button is 10 narrower than the widest: for 100,
    // 90 + 35 and 100 + 25 are both 125. The minimum width wins when the sum is smaller.
    EXPECT_EQ(w, std::max(button->GetWidth() + 35, kToolControlsMinWidth));
    EXPECT_EQ(w, std::max(widest + 25, kToolControlsMinWidth));
    EXPECT_EQ(Root()->GetHeight(), std::max(button->bounds.bottom + 8, kToolControlsMinHeight));
    // User value 0 tells a push button, 3, from a dial, 0. The screenshot test reads it to choose
    // the right inset it expects.
    EXPECT_EQ(button->GetUserValue(0), 3u);
    EXPECT_EQ(dial->GetUserValue(0), 0u);

    // Without the closing button: 25 wider than the widest.
    UseScriptedBackbone({ValueProperty(kThinners), ValueProperty(kLoading)});
    ASSERT_EQ(pane->controls.size, 2);
    // Now the last control is a dial of full width, so the pane's width comes from it with 25
    // added and not 35.
    EXPECT_EQ(Root()->GetWidth(), std::max(ControlWidget(1)->GetWidth() + 25, kToolControlsMinWidth));
}

// A push button whose label makes it the widest control still shows its face across
// its whole width (a long translation of its label, for instance).
TEST_F(ToolControlsTest, AWidePushButtonShowsItsWholeFace) {
    for (const char16_t* label : {u"Reset", u"Réinitialiser les réglages de l'outil"}) {
        // The text must be in the table before the pane is rebuilt, as the button takes its label
        // while it is being made. The second label is long enough to outgrow the dial, where the
        // first is short.
        const ScopedTableText translated(gApplication->GetStringTable(), ResetProperty().stringId, zCString(label));
        ASSERT_TRUE(translated.Set());
        UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
        ASSERT_EQ(pane->controls.size, 2);
        auto* button = dynamic_cast<CImWidget*>(ControlWidget(1));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetImage(), nullptr);
        // The face is drawn over the whole width: its left and right edges show the
        // frame, darker than the middle.
        CImNav face(button->GetImage(), nullptr);
        ASSERT_TRUE(face.valid);
        const int32_t w = button->GetWidth();
        const int32_t h = button->GetHeight();
        // All three samples are taken on the row at half height, so the frame's top and bottom
        // lines play no part. Columns run from 0 to w - 1.
        const uint32_t middle = face.At(w / 2, h / 2);
        EXPECT_NE(face.At(0, h / 2), middle) << "left edge of " << w;
        EXPECT_NE(face.At(w - 1, h / 2), middle) << "right edge of " << w;
    }
}

TEST_F(ToolControlsTest, ValuesGoToTheToolAndComeBackFromOthersOnly) {
    UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
    backbone->values[kThinners] = 0.25f;
    UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
    // The new backbone knew no values when the pane was built, so it answered 0 for the dial. The
    // value is set now and the tool change below makes the pane read it.
    backbone->values[kThinners] = 0.25f;
    (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
    CKV2Control* dial = pane->controls.data[0];
    // With a set argument of 0 the control writes its value through the pointer. The -1 lies
    // outside what is expected, so a control that wrote nothing would be noticed.
    float shown = -1;
    (void)dial->HandleMessage(kMsgControlSetValue, nullptr, reinterpret_cast<intptr_t>(&shown), 0);
    EXPECT_NEAR(shown, 0.25f, 1e-4f);

    // A change in the pane goes to the tool, then the preview hears of it.
    backbone->received.clear();
    // The change is reported to the pane in the dial's name, but the dial itself is not turned and
    // still holds 0.25. That difference is what lets the check further down see whether the pane
    // wrote 0.6 back into it.
    float value = 0.6f;
    (void)pane->HandleMessage(kMsgControlValueChanged, dial, reinterpret_cast<intptr_t>(&value), 1);
    const auto sets = backbone->With(kMsgToolProperty);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_FLOAT_EQ(sets[0].value, 0.6f);
    EXPECT_EQ(backbone->With(kMsgToolPropertyStepped).size(), 1u);
    // The broadcast of its own set did not move the dial.
    shown = -1;
    (void)dial->HandleMessage(kMsgControlSetValue, nullptr, reinterpret_cast<intptr_t>(&shown), 0);
    // The backbone hands the set on to the root, so the pane hears its own 0.6 again. Had it
    // applied that, the dial would read 0.6 here; during a real drag such an echo would write to
    // the control that is being turned.
    EXPECT_NEAR(shown, 0.25f, 1e-4f);
    // The same message from another sender moves it.
    CToolPropertyValue other{kThinners, 0.8f};
    (void)SendToBackbone(kMsgToolProperty, nullptr, reinterpret_cast<intptr_t>(&other));
    (void)dial->HandleMessage(kMsgControlSetValue, nullptr, reinterpret_cast<intptr_t>(&shown), 0);
    EXPECT_NEAR(shown, 0.8f, 1e-4f);
}

TEST_F(ToolControlsTest, FourPixelsThenReleaseCollapsesAndFiveDrag) {
    UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
    (void)Root()->SetY(200, 0);
    CWidget* handle = Root()->FindById(kToolControlsHandleId);
    const zCPoint at = PaneHarness::CentreOf(handle);
    (void)harness.Click(at, 2, [&](int) { harness.Shell().mouse = zCPoint(at.x, at.y + 4); });
    // Placement 1 is collapsed and 0 is open. A movement of 4 pixels still counts as a click, so
    // the pane toggles and its top stays at 200.
    EXPECT_EQ(pane->GetPlacement(), 1);
    EXPECT_EQ(Root()->bounds.top, 200);
    harness.RunFor(2000);
    (void)harness.Click(PaneHarness::CentreOf(handle));
    EXPECT_EQ(pane->GetPlacement(), 0);
    harness.RunFor(2000);

    // 5 pixels start a drag; the first step does not move the pane, later ones do.
    const zCPoint from = PaneHarness::CentreOf(handle);
    // The drag is measured from the place where it started, not from the press. The first pass
    // starts it at 5, the second stays there, and the third is 20 further on, so the top goes from
    // 200 to 220 and not to 225.
    const int dy[] = {5, 5, 25};
    (void)harness.Click(from, 3, [&](int pass) { harness.Shell().mouse = zCPoint(from.x, from.y + dy[pass]); });
    EXPECT_EQ(pane->GetPlacement(), 0);
    EXPECT_EQ(Root()->bounds.top, 220);
}

TEST_F(ToolControlsTest, DragsStopAtTheTopAndAboveTheToolPicker) {
    UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
    (void)Root()->SetY(200, 0);
    CWidget* handle = Root()->FindById(kToolControlsHandleId);
    const zCPoint from = PaneHarness::CentreOf(handle);
    // The first pass only starts the drag, at -10. The second asks for 890 pixels more, which
    // would put the top at -690, and the pane stops it at 0.
    const int up[] = {-10, -900};
    (void)harness.Click(from, 2, [&](int pass) { harness.Shell().mouse = zCPoint(from.x, from.y + up[pass]); });
    EXPECT_EQ(Root()->bounds.top, 0);
    const zCPoint again = PaneHarness::CentreOf(handle);
    // From a top of 0 the second pass asks for 890 pixels down. The bottom edge stops where the
    // tool picker begins, which is the window's height less the picker's.
    const int down[] = {10, 900};
    (void)harness.Click(again, 2, [&](int pass) { harness.Shell().mouse = zCPoint(again.x, again.y + down[pass]); });
    const int32_t picker = harness.backdrop->Pane(CPaneKind::kToolPicker)->GetRootWidget()->GetHeight();
    EXPECT_EQ(Root()->bounds.bottom, harness.backdrop->GetHeight() - picker);
}

TEST_F(ToolControlsTest, AHalvedWindowKeepsTheCentreAtTheSameShare) {
    UseScriptedBackbone({ResetProperty()});
    // Half of h is rounded down both here and in the expected top, so an odd height works too: the
    // top and bottom then add up to 601, and half of that is still 300.
    const int32_t h = Root()->GetHeight();
    (void)Root()->SetY(300 - h / 2, 0);
    ASSERT_EQ((Root()->bounds.top + Root()->bounds.bottom) / 2, 300);
    ASSERT_EQ(harness.backdrop->SetSize(1024, 384, 0), kSuccess);
    EXPECT_EQ(Root()->bounds.top, 150 - h / 2);
    // Above the tool picker at most.
    ASSERT_EQ(harness.backdrop->SetSize(1024, 768, 0), kSuccess);
    (void)Root()->SetY(700 - h, 0);
    // Keeping the share alone would put the pane too low. With h = 200 the centre at 600 would go
    // to 300 and the bottom to 400, below the window's own 384, so the limit above the picker
    // decides.
    ASSERT_EQ(harness.backdrop->SetSize(1024, 384, 0), kSuccess);
    const int32_t picker = harness.backdrop->Pane(CPaneKind::kToolPicker)->GetRootWidget()->GetHeight();
    EXPECT_EQ(Root()->bounds.bottom, 384 - picker);
}

// The reset button's release rebuilds the pane inside the button's own callback.
TEST_F(ToolControlsTest, ClickingResetRebuildsWithoutDeletingTheRunningButton) {
    UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
    CWidget* reset = ControlWidget(1);
    (void)harness.Click(PaneHarness::CentreOf(reset));
    EXPECT_EQ(backbone->With(kMsgToolReset).size(), 1u);
    EXPECT_EQ(pane->controls.size, 2);
    // Only the addresses are compared. After the rebuild the old widget is no longer the pane's,
    // so nothing may be read through reset; the second click fetches the new one.
    EXPECT_NE(ControlWidget(1), reset);
    harness.RunFor(30);
    // Clicked again: the new button works too.
    (void)harness.Click(PaneHarness::CentreOf(ControlWidget(1)));
    EXPECT_EQ(backbone->With(kMsgToolReset).size(), 2u);
}

// A tool picked by a shortcut while a dial is dragged rebuilds the pane mid-drag.
TEST_F(ToolControlsTest, PickingAToolDuringADialDragEndsTheDragSafely) {
    UseScriptedBackbone({ValueProperty(kThinners), ResetProperty()});
    // The dial is used just for its centre. Once the rebuild has happened in pass 2 this pointer
    // must not be followed.
    CWidget* dial = ControlWidget(0);
    const zCPoint at = PaneHarness::CentreOf(dial);
    (void)harness.Click(at, 6, [&](int pass) {
        harness.Shell().mouse = zCPoint(at.x + 3 * pass, at.y - 4 * pass);
        // The broadcast rebuilds the pane before this call returns, while the dial still has the
        // mouse. Passes 3 to 5 and the release then arrive for a control that the pane has already
        // replaced.
        if (pass == 2) (void)SendToBackbone(kMsgToolChanged, nullptr, kToolPencil);
    });
    harness.RunFor(30);
    EXPECT_EQ(pane->controls.size, 2);
}

TEST_F(ToolControlsTest, EveryToolsListBuildsItsPane) {
    // The real backbone and tools.
    for (uint32_t tool = kToolOilBrush; tool <= kToolPaintRoller; ++tool) {
        if (tool == kToolSmudge) continue;
        (void)SendToBackbone(kMsgToolChanged, nullptr, static_cast<int64_t>(tool));
        zCArray<CToolProperty> list;
        (void)QueryBackbone(kMsgToolPropertyList, nullptr, reinterpret_cast<intptr_t>(&list));
        int32_t shown = 0;
        // The four kinds counted here are those that become controls; an entry of another kind
        // adds none. The label is checked for all entries, counted or not.
        for (int32_t i = 0; i < list.size; ++i) {
            if (list.data[i].kind == ToolPropertyKind::kValue || list.data[i].kind == ToolPropertyKind::kCheckBox ||
                list.data[i].kind == ToolPropertyKind::kButton || list.data[i].kind == ToolPropertyKind::kChoice)
                ++shown;
            zCString label;
            EXPECT_TRUE(PaneLabelText(list.data[i].stringId, &label)) << tool << " " << list.data[i].stringId;
        }
        EXPECT_EQ(pane->controls.size, shown) << tool;
        EXPECT_EQ(Root()->IsVisible(), shown > 0) << tool;
        if (shown > 0) {
            // A pane with controls ends with the reset button, so the last index is shown - 1. The
            // check stands inside the condition because that index would be -1 for a tool without
            // controls.
            EXPECT_EQ(static_cast<uint32_t>(pane->controls.data[shown - 1]->id), kToolResetPropertyId) << tool;
            EXPECT_LE(Root()->bounds.bottom,
                      harness.backdrop->GetHeight() -
                          harness.backdrop->Pane(CPaneKind::kToolPicker)->GetRootWidget()->GetHeight());
        }
    }
}

TEST_F(ToolControlsTest, ScreenshotsOfThreeTools) {
    for (const auto& [tool, name] : {std::pair{kToolOilBrush, "tool-controls-oil-brush"},
                                     std::pair{kToolPencil, "tool-controls-pencil"},
                                     std::pair{kToolGlitter, "tool-controls-glitter-gun"}}) {
        (void)SendToBackbone(kMsgToolChanged, nullptr, tool);
        harness.RunFor(100);
        ASSERT_GT(pane->controls.size, 0) << name;
        for (int32_t i = 0; i < pane->controls.size; ++i) {
            CWidget* widget = ControlWidget(i);
            // The same insets as in the stacking test, here for the lists of real tools: 24 for a
            // push button and 19 for the rest.
            const int32_t inset = widget->GetUserValue(0) == 3u ? 24 : 19;
            EXPECT_EQ(widget->bounds.right, Root()->GetWidth() - inset) << name << " " << i;
        }
        EXPECT_FALSE(harness.SavePaneShot(name).empty()) << name;
    }
}

}  // namespace
