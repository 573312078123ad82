// The floating colour on the application's window: a press that stays a click, a drag
// over the colour fields and off them, the OK/cancel bar and the keys, and a release on
// the numeric button.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/panes/PaneKinds.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/floating/CKV2FloatingColour.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

// Plays a whole mouse press on the floating colour pane, from the call that shows it to the
// release, and checks what is left: a pane still open in click mode, or a hidden one with its
// colours reported. Open sets the pointer on each idle pass, so the path it is given decides the
// outcome. The owner collects the chosen colours in order, and the tests read that list once Open
// or a click has returned. The start colour below is also what a cancel reports last, which tells
// it from a confirm.
constexpr uint32_t kFloatingStart = 0xFF336699u;

class FloatingColourTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        // With fades off a test can check the pane right after it is shown or hidden; the numeric
        // button's test turns them on again.
        harness.backdrop->paneAnimationEnabled = 0;
        owner.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgColourChosen) colours.push_back(static_cast<uint32_t>(param));
            return 0;
        };
    }

    // Opens the pane over the window's middle with the button held for `passes` idle
    // passes; `path` gives the pointer of each pass (the last one stays).
    CKV2FloatingColour* Open(int passes, const std::vector<zCPoint>& path) {
        const zCPoint middle(harness.backdrop->GetWidth() / 2, harness.backdrop->GetHeight() / 2);
        harness.MoveTo(middle);
        int pass = 0;
        // The step runs inside ShowFloatingColour while the press is followed. It holds references
        // to locals of this call, so it is taken off below before they go.
        harness.step = [&](int) {
            // Each pass a tenth of a second: a fade-in ends within the press.
            harness.clock.AdvanceMilliseconds(100);
            // The index stops at the last entry: four points over eight passes give points 0, 1
            // and 2 once, then point 3 for the other five.
            if (!path.empty()) harness.Shell().mouse = path[static_cast<size_t>(std::min<int>(pass, int(path.size()) - 1))];
            ++pass;
        };
        harness.Shell().leftHeldFor = passes;
        const uint32_t start = kFloatingStart;
        const zResult shown = harness.backdrop->ShowFloatingColour(nullptr, &start, &owner);
        harness.step = nullptr;
        harness.Shell().leftHeldFor = 0;
        EXPECT_EQ(shown, kSuccess);
        // A press that ends by hiding the pane still returns it, so callers check IsShown
        // themselves.
        return PaneIn<CKV2FloatingColour>(harness.backdrop);
    }
    CWidget* Widget(CKV2FloatingColour* pane, uint32_t id) { return pane->rootWidget->FindById(id); }
    zCPoint Centre(CKV2FloatingColour* pane, uint32_t id) { return PaneHarness::CentreOf(Widget(pane, id)); }

    PaneHarness harness;
    RecordingTarget owner;
    std::vector<uint32_t> colours;
};

TEST_F(FloatingColourTest, APressThatMovesTenPixelsStaysAClick) {
    // Open works the middle out from the backdrop's size, so this literal matches it only on a
    // window of 1024 by 768.
    const zCPoint middle(512, 384);
    CKV2FloatingColour* pane = Open(4, {zCPoint(middle.x + 10, middle.y + 10)});
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsShown());
    EXPECT_EQ(pane->clickMode, 1);
    EXPECT_TRUE(Widget(pane, kFloatingBarId)->IsVisible());
    EXPECT_TRUE(colours.empty());
    ASSERT_FALSE(harness.SavePaneShot("floating-colour").empty());
}

TEST_F(FloatingColourTest, ADragPicksFromTheFieldsAndOffThemGoesBack) {
    // The pane's place is known once it is made; a first opening makes it.
    CKV2FloatingColour* pane = Open(1, {});
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Hide(0, 0, 0, 0), kSuccess);
    colours.clear();
    const zCPoint field = Centre(pane, kFloatingFieldId + 2);
    // The field's own pixel there: what the window shows while the pane is open.
    auto* fieldWidget = dynamic_cast<CImWidget*>(Widget(pane, kFloatingFieldId + 2));
    ASSERT_NE(fieldWidget, nullptr);
    ASSERT_NE(fieldWidget->GetImage(), nullptr);
    // The image is read in the widget's own coordinates, so a copy is converted; field stays in
    // window coordinates for the drag.
    zCPoint local = field;
    fieldWidget->PointFromWindow(local);
    CImNav nav(fieldWidget->GetImage(), nullptr);
    ASSERT_TRUE(nav.valid && nav.first);
    // Reported colours have a full alpha byte, so the pixel gets one too: 0x00123456 would become
    // 0xFF123456.
    const uint32_t expected = nav.At(local.x, local.y) | 0xFF000000u;
    const zCPoint away(40, 40);
    // Twenty pixels aside turns the press into a drag, two passes rest on the field, and the rest
    // lie off it. The field is reported once for both passes, and leaving it sends the start
    // colour, hence two colours.
    CKV2FloatingColour* again = Open(8, {zCPoint(512 + 20, 384), field, field, away});
    ASSERT_EQ(again, pane);
    EXPECT_FALSE(pane->IsShown());
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0], expected);
    EXPECT_EQ(colours[1], kFloatingStart);
}

// Confirming sends nothing more, as the colour went out at the pick; cancelling sends the start
// colour as a second message.
TEST_F(FloatingColourTest, TheBarAndTheKeysConfirmOrCancel) {
    struct Road {
        const char* name;
        std::function<void(FloatingColourTest&, CKV2FloatingColour*)> close;
        bool cancels;
    };
    const Road roads[] = {
        {"right half", [](FloatingColourTest& t, CKV2FloatingColour* p) {
             CWidget* bar = t.Widget(p, kFloatingBarId);
             zCPoint at(bar->GetWidth() * 3 / 4, bar->GetHeight() / 2);
             bar->PointToWindow(at);
             (void)t.harness.Click(at);
         }, false},
        {"left half", [](FloatingColourTest& t, CKV2FloatingColour* p) {
             CWidget* bar = t.Widget(p, kFloatingBarId);
             zCPoint at(bar->GetWidth() / 4, bar->GetHeight() / 2);
             bar->PointToWindow(at);
             (void)t.harness.Click(at);
         }, true},
        {"Escape", [](FloatingColourTest& t, CKV2FloatingColour*) { zHandledCell h = 0; (void)t.harness.backdrop->DispatchKeyDown(&h, 27); }, true},
        {"n", [](FloatingColourTest& t, CKV2FloatingColour*) { zHandledCell h = 0; (void)t.harness.backdrop->DispatchKeyDown(&h, 'n'); }, true},
        {"c", [](FloatingColourTest& t, CKV2FloatingColour*) { zHandledCell h = 0; (void)t.harness.backdrop->DispatchKeyDown(&h, 'c'); }, true},
        {"y", [](FloatingColourTest& t, CKV2FloatingColour*) { zHandledCell h = 0; (void)t.harness.backdrop->DispatchKeyDown(&h, 'y'); }, false},
    };
    for (const Road& road : roads) {
        CKV2FloatingColour* pane = Open(2, {});
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->clickMode, 1) << road.name;
        // A pick from a field first.
        (void)harness.Click(Centre(pane, kFloatingFieldId));
        ASSERT_EQ(colours.size(), 1u) << road.name;
        // If the pick equalled the start colour, the check after a cancel could not tell the two
        // apart.
        ASSERT_NE(colours[0], kFloatingStart);
        road.close(*this, pane);
        EXPECT_FALSE(pane->IsShown()) << road.name;
        if (road.cancels) {
            ASSERT_EQ(colours.size(), 2u) << road.name;
            EXPECT_EQ(colours[1], kFloatingStart) << road.name;
        } else {
            EXPECT_EQ(colours.size(), 1u) << road.name;
        }
        EXPECT_EQ(pane->clickMode, 0);
        // The roads share this list, and the next one counts from empty.
        colours.clear();
    }
}

TEST_F(FloatingColourTest, AReleaseOnTheNumericButtonOpensTheNumericPicker) {
    CKV2FloatingColour* pane = Open(1, {});
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Hide(0, 0, 0, 0), kSuccess);
    harness.backdrop->paneAnimationEnabled = 1;
    const zCPoint numeric = Centre(pane, kFloatingNumericId);
    harness.RunFor(600);
    // Five passes stay thirty pixels off the middle, then passes 5 to 7 sit on the button, so the
    // release falls there.
    CKV2FloatingColour* again = Open(8, {zCPoint(512 + 30, 384 + 30), zCPoint(512 + 30, 384 + 30),
                                         zCPoint(512 + 30, 384 + 30), zCPoint(512 + 30, 384 + 30),
                                         zCPoint(512 + 30, 384 + 30), numeric});
    ASSERT_EQ(again, pane);
    EXPECT_FALSE(pane->IsShown());
    for (const auto& shown : harness.alerts.shown) ADD_FAILURE() << shown.text;
    CBackdropPane* numericPicker = harness.backdrop->Pane(CPaneKind::kNumericColourPicker);
    ASSERT_NE(numericPicker, nullptr);
    // Animation is on here, so the picker gets 800 milliseconds before it is asked whether it is
    // shown.
    harness.RunFor(800);
    EXPECT_TRUE(numericPicker->IsShown());
}

}  // namespace
