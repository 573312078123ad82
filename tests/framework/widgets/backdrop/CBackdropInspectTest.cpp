/*
 * Drives the backdrop's widget inspection and its delayed deletion of children from scripted
 * input. The Window fixture wires a fake shell, application, alert recorder and clock to a root
 * holding a pane and a button; a test then changes one condition, calls InspectWidget and reads
 * back its answer, the alerts and the root's children. While it blinks, InspectWidget polls the
 * shell's left button, so the button script also moves the clock and watches the flash. The
 * deletion tests at the end use a widget that sets a flag in its destructor, which shows when it
 * really dies.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/backdrop/InspectorPanel.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

const char* const kRolloverText =
    "To use this feature, WidgetRollover MUST be enabled in the CBackdrop,and the CAppBase heartbeat must be beating.";

// Makes plain coloured panels and records what the inspector asks of them.
class RecordingMaker : public CInspectorPanelMaker {
public:
    // Hands out a CCoWidget, which SetFillColour relies on when it casts the panel back. The maker
    // keeps only a borrowed pointer in `made` and never deletes the panel.
    CWidget* CreatePanel() override {
        if (!makes) return nullptr;
        auto* panel = new CCoWidget;
        panel->resourceId = kDebugPanelId;
        panel->name = kDebugPanelName;
        made = panel;
        return panel;
    }
    zResult SetFillColour(CWidget* panel, CPixel colour) override {
        EXPECT_EQ(static_cast<CCoWidget*>(panel)->SetColour(colour, 1), kSuccess);
        return kSuccess;
    }
    zResult BuildControls(CWidget*, CWidget* widget) override {
        built = widget;
        return buildResult;
    }
    bool makes = true;
    zResult buildResult = kSuccess;
    CWidget* made = nullptr;
    CWidget* built = nullptr;

private:
    // Registers this object in gInspectorPanelMaker for as long as it lives, so a test without a
    // RecordingMaker runs with no maker. As the last member it is destroyed first, before the
    // fields the maker's methods use.
    zCServiceScope<CInspectorPanelMaker> installed_{gInspectorPanelMaker, this};
};

// The shell with a scripted left button and heartbeat switch.
class InspectShell : public FakeWidgetShell {
public:
    // With no script the button reads as up, so InspectWidget stops blinking without any help from
    // the clock.
    int32_t IsLeftButtonHeld() override { return leftButton ? leftButton() : 0; }
    int32_t IsHeartbeatEnabled() override { return heartbeatEnabled; }
    // Asked on every poll (a script may move the clock); none means the button is up.
    std::function<int32_t()> leftButton;
    int32_t heartbeatEnabled = 1;
};

// A 1000 x 800 window with a pane 2 at (100, 50) holding a button 3 at (10, 20); the
// mouse is over the button and Command and Shift are held.
struct Window {
    InspectShell shell;
    FakeAppServices app;
    host::FakeAlert alerts;
    host::FakeClock clock;
    // Declared after the fakes so that it is destroyed before them, while the shell it points to
    // still exists.
    CBackdrop root;
    CWidget* pane;
    CWidget* button;

    Window() {
        root.window = shell.TheWindow();
        shell.root = &root;
        EXPECT_EQ(root.SetSize(1000, 800, 0), kSuccess);
        pane = Add(&root, Make(2, 100, 50, 300, 200));
        button = Add(pane, Make(3, 10, 20, 40, 30));
        button->hitThreshold = 1;
        shell.mouse = zCPoint(120, 80);
        shell.keysDown = {kKeyCommand, kKeyShift};
        root.SetWidgetRollover(1);
        // Must come last: tracking reads the mouse position and leaves the rollover widget alone
        // while the switch is off. It makes the button the widget to inspect.
        root.TrackRollover();
    }
};

TEST(BackdropInspect, RefusesOrDoesNothingWhenItCannotWork) {
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        int32_t rollover;
        int32_t heartbeat;
        bool mouseOverNothing;
        // 0 when a modifier key is missing, 2 when both are held but the inspection cannot go on.
        int32_t result;
        const char* alert;
    };
    const Case cases[] = {
        {"no Command", {kKeyShift}, 1, 1, false, 0, nullptr},
        {"no Shift", {kKeyCommand}, 1, 1, false, 0, nullptr},
        {"rollover off", {kKeyCommand, kKeyShift}, 0, 1, false, 2, kRolloverText},
        {"heartbeat off", {kKeyCommand, kKeyShift}, 1, 0, false, 2, kRolloverText},
        {"nothing under the mouse", {kKeyCommand, kKeyShift}, 1, 1, true, 2, nullptr},
    };
    for (const Case& c : cases) {
        Window w;
        w.shell.keysDown = {c.keys.begin(), c.keys.end()};
        w.shell.heartbeatEnabled = c.heartbeat;
        // Cleared by hand with the switch left on, to separate an empty target from rollover being
        // off.
        if (c.mouseOverNothing) w.root.rolloverWidget = nullptr;
        // Turning the switch off clears the rollover widget too. The alert expected for that row
        // therefore shows that the switch is checked before the missing widget, which answers 2
        // without an alert.
        if (!c.rollover) w.root.SetWidgetRollover(0);
        EXPECT_EQ(w.root.InspectWidget(), c.result) << c.name;
        ASSERT_EQ(w.alerts.shown.size(), c.alert ? 1u : 0u) << c.name;
        if (c.alert) {
            EXPECT_EQ(w.alerts.shown[0].title, "Message");
            EXPECT_EQ(w.alerts.shown[0].text, c.alert);
        }
        EXPECT_EQ(w.root.GetChildCount(), 1) << c.name;
    }
}

TEST(BackdropInspect, WithoutMemoryForTheFlashItRefuses) {
    Window w;
    int32_t result = kSuccess;
    {
        // Armed only around the call, so that the checks below do their own allocating under
        // normal conditions.
        FailingAlloc failing(0);
        result = w.root.InspectWidget();
    }
    EXPECT_EQ(result, kHandledResult);
    ASSERT_EQ(w.alerts.shown.size(), 1u);
    EXPECT_EQ(w.alerts.shown[0].text, "Couldn't add Flash widget");
    EXPECT_EQ(w.root.GetChildCount(), 1);
}

TEST(BackdropInspect, WithoutAnApplicationItRefusesSilently) {
    // A bare root with no window and no FakeAppServices, unlike the Window fixture. The answer is
    // the same 2, but no alert goes with it.
    CBackdrop root;
    host::FakeAlert alerts;
    EXPECT_EQ(root.InspectWidget(), 2);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST(BackdropInspect, BlinksOverTheWidgetWhileTheButtonIsHeld) {
    Window w;
    std::vector<std::string> changes;
    // Differs from the flash's first colour, so the first poll already counts as a change and logs
    // "0".
    CPixel last = 0;
    CWidget* flash = nullptr;
    // Every poll moves the clock by a millisecond; the button is let go at 600 ms.
    w.shell.leftButton = [&] {
        // Index 0 is the topmost child, where the flash lies above the pane during the polling.
        auto* top = static_cast<CCoWidget*>(w.root.GetChildAt(0));
        if (!flash) {
            flash = top;
            // The button's place in root coordinates: 100 + 10 and 50 + 20 give 110,70, and its
            // size of 40 x 30 gives 150,100.
            EXPECT_EQ(RectText(top->bounds), "110,70,150,100");
            EXPECT_EQ(top->IsOpaque(), 1);
        }
        if (top->GetColour() != last) {
            last = top->GetColour();
            changes.push_back(std::to_string(w.clock.Microseconds() / 1000));
        }
        w.clock.AdvanceMilliseconds(1);
        // The clock has already moved here, so the poll that starts at 599 ms reaches 600 and
        // answers 0. The entry "600" in the list comes from a poll after that one.
        return w.clock.Microseconds() < 600000 ? 1 : 0;
    };
    EXPECT_EQ(w.root.InspectWidget(), 2);
    // The first colour shows at once, then a change every 250 ms and one more at the
    // release (seen by the poll that finds the button up).
    EXPECT_EQ(changes, (std::vector<std::string>{"0", "250", "500", "600"}));
    EXPECT_EQ(w.root.GetChildCount(), 1);
    EXPECT_EQ(w.root.GetChildAt(0), w.pane);
}

TEST(BackdropInspect, OptionAtTheReleaseOpensThePanelForTheWidget) {
    Window w;
    RecordingMaker maker;
    w.shell.keysDown.insert(w.shell.keysDown.end(), kKeyOption);
    EXPECT_EQ(w.root.InspectWidget(), 2);
    ASSERT_NE(maker.made, nullptr);
    EXPECT_EQ(w.root.GetChildAt(0), maker.made);
    EXPECT_EQ(maker.built, w.button);
    // The panel is 600 x 450 and centred in the 1000 x 800 root: (1000 - 600) / 2 = 200 and (800 -
    // 450) / 2 = 175.
    EXPECT_EQ(RectText(maker.made->bounds), "200,175,800,625");
    EXPECT_EQ(static_cast<CCoWidget*>(maker.made)->GetColour(), 0xFFA0A0B8u);
    // The open panel holds the capture, so input goes to it and not to the widgets below.
    ASSERT_EQ(w.root.captureStack.size, 1);
    EXPECT_EQ(w.root.captureStack.data[0], maker.made);
    EXPECT_TRUE(w.alerts.shown.empty());

    // A second call while it is open does nothing.
    EXPECT_EQ(w.root.InspectWidget(), 0);
    EXPECT_EQ(w.root.GetChildCount(), 2);
    // Nothing in this test closes the panel, so its capture is taken off the stack by hand.
    w.root.PopCapture();
}

TEST(BackdropInspect, APanelThatCannotBeMadeOrBuiltIsReportedAndLeavesNothing) {
    struct Case {
        const char* name;
        bool install;
        bool makes;
        zResult build;
        const char* alert;
    };
    // A maker that returns null is reported just like no maker at all. In the last row the panel
    // already exists when its controls fail, so it has to leave the tree again.
    const Case cases[] = {
        {"no maker", false, true, kSuccess, "Couldn't create pInfoBack widget"},
        {"not made", true, false, kSuccess, "Couldn't create pInfoBack widget"},
        {"controls fail", true, true, kOutOfMemory, "Couldn't setup information about widget"},
    };
    for (const Case& c : cases) {
        Window w;
        std::unique_ptr<RecordingMaker> maker;
        if (c.install) maker = std::make_unique<RecordingMaker>();
        if (maker) {
            maker->makes = c.makes;
            maker->buildResult = c.build;
        }
        w.shell.keysDown.insert(w.shell.keysDown.end(), kKeyOption);
        EXPECT_EQ(w.root.InspectWidget(), 2) << c.name;
        ASSERT_EQ(w.alerts.shown.size(), 1u) << c.name;
        EXPECT_EQ(w.alerts.shown[0].text, c.alert) << c.name;
        EXPECT_EQ(w.root.GetChildCount(), 1) << c.name;
        EXPECT_EQ(w.root.captureStack.size, 0) << c.name;
    }
}

}  // namespace

namespace {

// Closes itself from inside its own key handler, as a panel does on Escape.
class SelfClosing : public CWidget {
public:
    explicit SelfClosing(bool* gone) : gone_(gone) {
        Place(this, 0, 0, 10, 10);
        visible = 1;
        eventMask = 0xFFFFFFFFu;
    }
    ~SelfClosing() override { *gone_ = true; }
    int32_t OnKeyDown(zHandledCell* handled, int32_t) override {
        // The capture goes first, so that the stack no longer names a widget that is leaving the
        // tree.
        auto* root = static_cast<CBackdrop*>(GetRoot());
        root->PopCapture();
        closeResult = root->DeleteChildAfterDispatch(this, 1);
        // Still ours to touch: the deletion waits.
        *handled = reinterpret_cast<zHandledCell>(this);
        return 0;
    }
    // Starts at -1 so that a handler that never ran cannot pass for a successful close.
    zResult closeResult = -1;

private:
    bool* gone_;
};

TEST(BackdropDeferredDelete, AWidgetClosingInItsHandlerIsDeletedAtTheNextHeartbeat) {
    FakeWidgetShell shell;
    FakeAppServices app;
    CBackdrop root;
    root.window = shell.TheWindow();
    ASSERT_EQ(root.SetSize(50, 50, 0), kSuccess);
    bool gone = false;
    auto* panel = new SelfClosing(&gone);
    ASSERT_EQ(root.AddChild(panel, 0), kSuccess);
    ASSERT_EQ(root.PushCapture(panel), kSuccess);
    zHandledCell handled = 0;
    root.DispatchKeyDown(&handled, 27);
    EXPECT_EQ(panel->closeResult, kSuccess);
    EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(panel));
    EXPECT_FALSE(gone);
    // The panel leaves the tree at once; only its destructor waits for the heartbeat.
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_EQ(root.captureStack.size, 0);
    root.DispatchHeartbeat();
    EXPECT_TRUE(gone);
}

TEST(BackdropDeferredDelete, RefusesWidgetsOutsideItsTreeAndDeletesWhatWaitsWithItself) {
    // Outlives the inner scope because the widget's destructor writes to it when the root goes.
    bool gone = false;
    {
        CBackdrop root;
        CWidget elsewhere;
        auto* stranger = new SelfClosing(&gone);
        ASSERT_EQ(elsewhere.AddChild(stranger, 0), kSuccess);
        EXPECT_EQ(root.DeleteChildAfterDispatch(stranger, 0), kBadParameter);
        EXPECT_EQ(root.DeleteChildAfterDispatch(nullptr, 0), kBadParameter);
        EXPECT_EQ(elsewhere.GetChildCount(), 1);
        // Detaching does not delete, so the same widget can move to the root and then be accepted
        // for deletion.
        ASSERT_EQ(elsewhere.DetachChild(stranger, 0), kSuccess);
        ASSERT_EQ(root.AddChild(stranger, 0), kSuccess);
        EXPECT_EQ(root.DeleteChildAfterDispatch(stranger, 0), kSuccess);
        // No heartbeat follows, so the root's own destructor has to delete the waiting widget.
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

}  // namespace
