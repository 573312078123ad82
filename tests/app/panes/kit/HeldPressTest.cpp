// The held press the panes and controls follow themselves: a click or a vertical drag,
// the mouse held meanwhile and given back, and nothing touched once a step has deleted
// what runs the loop.

#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/support/PaneHarness.h"

namespace {

class HeldPressFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        widget = new CWidget();
        ASSERT_EQ(harness.backdrop->AddChild(widget, 0), kSuccess);
        (void)widget->SetPosition(40, 40, 0);
        (void)widget->SetSize(40, 40, 0);
    }

    // Holds the button while the pointer walks through the heights (one a pass), then
    // lets go.
    HeldDrag Walk(const std::vector<int32_t>& ys, const std::function<bool(int32_t)>& drag, bool modal = false) {
        harness.Shell().mouse = zCPoint(60, ys.front());
        size_t next = 1;
        harness.step = [&](int) {
            if (next < ys.size()) harness.Shell().mouse = zCPoint(60, ys[next++]);
        };
        harness.Shell().leftHeldFor = static_cast<int>(ys.size());
        const HeldDrag out = FollowVerticalDrag(widget, life, 4, modal, drag);
        harness.step = nullptr;
        harness.Shell().leftHeldFor = 0;
        return out;
    }

    // The widget on top of the backdrop's capture stack.
    CWidget* Held() const {
        const zCArray<CWidget*>& stack = harness.backdrop->captureStack;
        return stack.size > 0 ? stack.data[stack.size - 1] : nullptr;
    }

    PaneHarness harness;
    CWidget* widget = nullptr;
    CLifeToken life;
};

TEST_F(HeldPressFixture, APressIsAClickUntilThePointerLeavesTheSlack) {
    struct Case {
        const char* name;
        std::vector<int32_t> ys;
        bool dragged;
        std::vector<int32_t> rises;
    };
    const Case cases[] = {
        {"still", {60, 60, 60}, false, {}},
        {"four pixels either way", {60, 64, 56, 60}, false, {}},
        {"five up, then on", {60, 55, 50, 50, 52}, true, {5, 10, 8}},
        {"five down", {60, 65}, true, {-5}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> rises;
        const HeldDrag out = Walk(c.ys, [&](int32_t rise) {
            rises.push_back(rise);
            return true;
        });
        EXPECT_EQ(out.end, HeldPressEnd::kReleased) << c.name;
        EXPECT_EQ(out.dragged, c.dragged) << c.name;
        EXPECT_EQ(rises, c.rises) << c.name;
        EXPECT_EQ(Held(), nullptr) << c.name << ": the mouse is given back";
    }
}

TEST_F(HeldPressFixture, TheWidgetHoldsTheMouseWhileTheButtonIsDown) {
    for (const bool modal : {false, true}) {
        CWidget* held = nullptr;
        (void)Walk({60, 70}, [&](int32_t) {
            held = Held();
            return true;
        }, modal);
        EXPECT_EQ(held, widget) << modal;
        EXPECT_EQ(Held(), nullptr) << modal;
    }
}

TEST_F(HeldPressFixture, AStepThatEndsTheLoopGivesTheMouseBack) {
    int32_t calls = 0;
    const HeldDrag out = Walk({60, 70, 80, 90}, [&](int32_t) { return ++calls < 2; });
    EXPECT_EQ(out.end, HeldPressEnd::kStopped);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Held(), nullptr);
}

// A step that deletes the widget (a rebuild) or its owner ends the loop without touching
// either; the owner's answer no longer counts.
TEST_F(HeldPressFixture, AStepThatDeletesTheWidgetOrItsOwnerTouchesNothingAfter) {
    {
        auto owner = std::make_unique<CLifeToken>();
        int32_t calls = 0;
        harness.Shell().mouse = zCPoint(60, 60);
        harness.Shell().leftHeldFor = 5;
        const HeldPressEnd end = FollowHeldPress(widget, *owner, [&] {
            ++calls;
            owner.reset();
            return false;
        });
        harness.Shell().leftHeldFor = 0;
        EXPECT_EQ(end, HeldPressEnd::kGone);
        EXPECT_EQ(calls, 1);
        if (Held() == widget) harness.backdrop->PopCapture();
    }
    {
        int32_t calls = 0;
        harness.Shell().leftHeldFor = 5;
        const HeldPressEnd end = FollowHeldPress(widget, life, [&] {
            ++calls;
            harness.backdrop->PopCapture();
            (void)harness.backdrop->DetachChild(widget, 0);
            delete widget;
            widget = nullptr;
            return true;
        });
        harness.Shell().leftHeldFor = 0;
        EXPECT_EQ(end, HeldPressEnd::kGone);
        EXPECT_EQ(calls, 1);
    }
}

// What the options change: whether the widget holds the mouse (and how), what ends the
// loop early, which button is followed.
TEST_F(HeldPressFixture, TheOptionsChooseTheHoldAndTheButton) {
    struct Case {
        const char* name;
        HeldPressOptions options;
        bool heldDuring;
        int32_t modalMark;
    };
    const Case cases[] = {
        {"held", {}, true, 0},
        {"modal", {.modal = true}, true, 1},
        {"waiting only", kWaitForRelease, false, 0},
        {"right button", {.right = true}, true, 0},
    };
    for (const Case& c : cases) {
        widget->modal = 7;
        std::vector<CWidget*> held;
        int& button = c.options.right ? harness.Shell().rightHeldFor : harness.Shell().leftHeldFor;
        button = 3;
        const HeldPressEnd end = FollowHeldPress(widget, life, [&] {
            held.push_back(Held());
            return true;
        }, c.options);
        harness.Shell().leftHeldFor = harness.Shell().rightHeldFor = 0;
        EXPECT_EQ(end, HeldPressEnd::kReleased) << c.name;
        EXPECT_EQ(held, std::vector<CWidget*>(3, c.heldDuring ? widget : nullptr)) << c.name;
        if (c.heldDuring) {
            EXPECT_EQ(widget->modal, c.modalMark) << c.name;
        }
        EXPECT_EQ(Held(), nullptr) << c.name << ": the mouse is given back";
    }
}

// A press whose owner goes while its widget stays (a pane rebuilding its controls) gives
// the mouse back, modal or not: held on, the widget would take every later event.
TEST_F(HeldPressFixture, AnOwnerThatGoesLeavesNoHoldBehind) {
    for (const bool modal : {false, true}) {
        auto owner = std::make_unique<CLifeToken>();
        harness.Shell().leftHeldFor = 5;
        const HeldPressEnd end = FollowHeldPress(widget, *owner, [&] {
            owner.reset();
            return true;
        }, {.modal = modal});
        harness.Shell().leftHeldFor = 0;
        EXPECT_EQ(end, HeldPressEnd::kGone) << modal;
        EXPECT_EQ(Held(), nullptr) << modal;
    }
}

// A hold that another widget took over meanwhile is not the press's to give back.
TEST_F(HeldPressFixture, AnOwnerThatGoesLeavesALaterHoldAlone) {
    auto* other = new CWidget();
    ASSERT_EQ(harness.backdrop->AddChild(other, 0), kSuccess);
    auto owner = std::make_unique<CLifeToken>();
    harness.Shell().leftHeldFor = 5;
    const HeldPressEnd end = FollowHeldPress(widget, *owner, [&] {
        EXPECT_EQ(harness.backdrop->PushCaptureModal(other), kSuccess);
        owner.reset();
        return true;
    });
    harness.Shell().leftHeldFor = 0;
    EXPECT_EQ(end, HeldPressEnd::kGone);
    EXPECT_EQ(Held(), other);
    while (harness.backdrop->captureStack.size) harness.backdrop->PopCapture();
}

// A drag that only its owner's life ends goes on when its widget is taken out of the
// tree; one that watches the widget stops.
TEST_F(HeldPressFixture, AWidgetTakenOutEndsOnlyAPressThatWatchesIt) {
    for (const bool watchWidget : {true, false}) {
        int32_t calls = 0;
        harness.Shell().leftHeldFor = 3;
        const HeldPressEnd end = FollowHeldPress(widget, life, [&] {
            if (++calls == 1) (void)harness.backdrop->DetachChild(widget, 0);
            return true;
        }, {.capture = false, .watchWidget = watchWidget});
        harness.Shell().leftHeldFor = 0;
        EXPECT_EQ(end, watchWidget ? HeldPressEnd::kGone : HeldPressEnd::kReleased) << watchWidget;
        EXPECT_EQ(calls, watchWidget ? 1 : 3) << watchWidget;
        ASSERT_EQ(harness.backdrop->AddChild(widget, 0), kSuccess);
    }
}

// A capture scope whose widget is deleted inside it gives back nothing: the deletion took
// the widget off the stack, and the hold now on top is another's.
TEST_F(HeldPressFixture, ACaptureWhoseWidgetIsDeletedLeavesTheHoldOnTopAlone) {
    auto* other = new CWidget();
    ASSERT_EQ(harness.backdrop->AddChild(other, 0), kSuccess);
    ASSERT_EQ(harness.backdrop->PushCapture(other), kSuccess);
    {
        const PaneCapture capture(widget);
        EXPECT_EQ(Held(), widget);
        ASSERT_EQ(harness.backdrop->DeleteChild(widget, 0), kSuccess);
        widget = nullptr;
        EXPECT_EQ(Held(), other);
    }
    EXPECT_EQ(Held(), other);
    while (harness.backdrop->captureStack.size) harness.backdrop->PopCapture();
}

}  // namespace
