// The controls on the application's window: press tracking and its messages, disabled
// controls, the hover of the buttons, the check box, the toggle, the slider and the
// text field, and presses whose control goes away in the middle.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2Checkbox.h"
#include "app/panes/kit/CKV2Slider.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CSubPixImWidget.h"
#include "tests/app/panes/kit/KitFixture.h"

namespace kittest {

// Attaches real controls to widgets placed on a sheet, plays pointer moves, presses and idle
// passes through the harness, and checks the messages that reach the owner. A RecordingTarget
// stands as owner: it keeps what it hears, and its onMessage answer can change how a press goes
// on. Steps given to Click run while the button is held, so a test can move the pointer, look at
// the capture stack or delete the control in the middle of a press. Controls made by Attach belong
// to the fixture and are destroyed before the owner they point to; tests that delete a control
// themselves create it by hand.
class ControlTest : public KitTest {
protected:
    // Attaches a new control of the class to the widget, owned by the test's owner.
    template <class Control>
    Control* Attach(CWidget* widget, void* arg = nullptr) {
        auto* control = new Control();
        // The list takes the control before Attach runs, so it is freed at the end of the test
        // even when attaching fails. The id of -1 makes the control take the widget's own id.
        controls.emplace_back(control);
        EXPECT_EQ(control->Attach(widget, &owner, arg, -1), kSuccess);
        return control;
    }
    std::vector<uint32_t> Heard() const { return owner.Ids(); }
    // What the owner heard, the pointer's coming and going left out.
    std::vector<uint32_t> Presses() const {
        std::vector<uint32_t> ids;
        for (uint32_t id : owner.Ids())
            if (id != kMsgPointerOverControl && id != kMsgPointerLeftControl) ids.push_back(id);
        return ids;
    }
    // Gives null when nothing holds the mouse, which is how the tests check that a finished press
    // has let go.
    CWidget* CaptureTop() {
        auto& stack = harness.backdrop->captureStack;
        return stack.size > 0 ? stack.data[stack.size - 1] : nullptr;
    }

    RecordingTarget owner;
    std::vector<std::unique_ptr<CKV2Control>> controls;
};

// The third row shows the owner's say: with 2 as its answer to the press, the control follows
// nothing, so no idle pass runs and no release is sent. In the other rows the button is held for
// three passes, and only where the pointer ends decides whether the release is reported.
TEST_F(ControlTest, PressTrackingSendsThePressAndCountsOnlyAReleaseOverTheControl) {
    struct Row {
        const char* name;
        int32_t pressAnswer;
        bool releaseOver;
        std::vector<uint32_t> heard;
        int passes;
    } rows[] = {
        {"released over it", 0, true, {kMsgControlPressed, kMsgControlReleased}, 3},
        {"released outside", 0, false, {kMsgControlPressed}, 3},
        {"the owner took the press", 2, true, {kMsgControlPressed}, 0},
    };
    for (const Row& row : rows) {
        CWidget* widget = Place(4120, 20, 60);
        auto* button = Attach<CKV2FreeButton>(widget);
        owner.messages.clear();
        owner.onMessage = [&](uint32_t id, int64_t) { return id == kMsgControlPressed ? row.pressAnswer : 0; };
        const int before = harness.Shell().idlePasses;
        CWidget* captured = nullptr;
        // The step notes the capture holder on each pass. When the owner takes the press no pass
        // runs and captured stays null, so it is checked only in rows with passes.
        harness.Click(PaneHarness::CentreOf(widget), 3, [&](int) {
            captured = CaptureTop();
            if (!row.releaseOver) harness.Shell().mouse = zCPoint(1000, 700);
        });
        EXPECT_EQ(Presses(), row.heard) << row.name;
        EXPECT_EQ(harness.Shell().idlePasses - before, row.passes) << row.name;
        if (row.passes) {
            EXPECT_EQ(captured, widget) << row.name;
        }
        EXPECT_EQ(CaptureTop(), nullptr) << row.name;
        // An empty list yields null here, because back() on an empty vector is undefined.
        EXPECT_EQ(owner.messages.empty() ? nullptr : owner.messages.back().sender, button) << row.name;
        (void)Sheet()->DeleteChild(widget, 0);
    }
}

TEST_F(ControlTest, ThePressAndReleasePointsAreInTheWidgetsCoordinates) {
    CWidget* widget = Place(4120, 30, 70);
    Attach<CKV2FreeButton>(widget);
    std::vector<zCPoint> points;
    owner.onMessage = [&](uint32_t id, int64_t param) {
        // The parameter leads to a point that is copied out at once, since the test reads the
        // points after the click has ended. Both messages carry the same kind of argument, so the
        // press's Arg reads the release too.
        if (id == kMsgControlPressed || id == kMsgControlReleased) points.push_back(*kMsgControlPressed.Arg(param));
        return 0;
    };
    zCPoint at(5, 6);
    widget->PointToWindow(at);
    // The pointer moves during the press, so the two messages must differ: (5, 6) where it began
    // and (9, 4) where it was let go.
    harness.Click(at, 1, [&](int) {
        zCPoint later(9, 4);
        widget->PointToWindow(later);
        harness.Shell().mouse = later;
    });
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], zCPoint(5, 6));
    EXPECT_EQ(points[1], zCPoint(9, 4));
}

TEST_F(ControlTest, ARightPressIsReportedWhenTheWidgetTakesRightPresses) {
    CWidget* widget = Place(4165, 20, 60);
    // Right presses are switched on for this widget before the control is attached. No right
    // button is held in the harness, so the one dispatch below brings both the press and its
    // release.
    widget->EnableEvents(kEventRightButton, 0);
    Attach<CKV2Button>(widget);
    harness.MoveTo(PaneHarness::CentreOf(widget));
    zHandledCell handled = 0;
    zCPoint at = PaneHarness::CentreOf(widget);
    (void)harness.backdrop->DispatchRightDown(&handled, &at);
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{kMsgControlRightPressed, kMsgControlRightReleased}));
}

TEST_F(ControlTest, ADisabledControlsClickReachesThePanesAndNothingElse) {
    RecordingTarget panesHear;
    // For the length of this test the recording target is registered as the root widget service,
    // which is where a disabled control sends its click instead of to its owner.
    zCServiceScope<zCCmdTarget> root(gRootWidget, &panesHear);
    CWidget* widget = Place(4120, 20, 60);
    auto* button = Attach<CKV2FreeButton>(widget);
    ASSERT_EQ(button->Disable(), kSuccess);
    EXPECT_EQ(button->enabled, 0);
    EXPECT_EQ(widget->GetOpacity(), 80);
    EXPECT_EQ(widget->GetChildAt(0)->IsActive(), 0);
    // Disabling also takes the heartbeat callback off the widget.
    EXPECT_EQ(widget->GetCallback(kCallbackHeartbeat), nullptr);
    harness.Click(PaneHarness::CentreOf(widget), 2);
    EXPECT_TRUE(owner.messages.empty());
    ASSERT_EQ(panesHear.messages.size(), 1u);
    EXPECT_EQ(panesHear.messages[0].id, kMsgDisabledControlClicked);
    EXPECT_EQ(panesHear.messages[0].sender, button);
    // Released elsewhere: nothing.
    harness.Click(PaneHarness::CentreOf(widget), 2, [&](int) { harness.Shell().mouse = zCPoint(1000, 700); });
    EXPECT_EQ(panesHear.messages.size(), 1u);
}

TEST_F(ControlTest, APushButtonFadesFrom128To240In112StepsAndBack) {
    CWidget* widget = Place(4165, 20, 60);
    (void)widget->SetOpacity(128, 0);
    auto* button = Attach<CKV2Button>(widget);
    EXPECT_EQ(button->restingOpacity, 128.0f);
    harness.MoveTo(PaneHarness::CentreOf(widget));
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{kMsgPointerOverControl}));
    auto* step = dynamic_cast<CTimeStep*>(widget->GetUserObject(0));
    // The fade covers 240 - 128 = 112 steps. After 56 and 55 milliseconds it has made 111 and
    // stands at 239, still running; the last millisecond brings it to 240 and stops it.
    ASSERT_NE(step, nullptr);
    // One step of 1.0 a millisecond: 111 steps leave one to go.
    harness.clock.AdvanceMilliseconds(56);
    harness.Heartbeat();
    EXPECT_GT(widget->GetOpacity(), 128);
    EXPECT_LT(widget->GetOpacity(), 240);
    harness.clock.AdvanceMilliseconds(55);
    harness.Heartbeat();
    EXPECT_EQ(step->current, 239.0f);
    EXPECT_EQ(step->running, 1);
    harness.clock.AdvanceMilliseconds(1);
    harness.Heartbeat();
    EXPECT_EQ(step->current, 240.0f);
    EXPECT_EQ(step->running, 0);
    EXPECT_EQ(widget->GetOpacity(), 240);
    harness.MoveTo(zCPoint(1000, 700));
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{kMsgPointerOverControl, kMsgPointerLeftControl}));
    // The way back is 112 steps as well, so 120 milliseconds are enough to reach 128 again.
    harness.RunFor(120);
    EXPECT_EQ(widget->GetOpacity(), 128);
}

// A widget at full opacity when the button is attached gets neither the heartbeat nor the time
// step, so the pointer changes nothing and no hover message is sent. The fade test lowers the
// opacity first for this reason.
TEST_F(ControlTest, AnOpaquePushButtonHasNoHover) {
    CWidget* widget = Place(4165, 20, 60);
    auto* button = Attach<CKV2Button>(widget);
    EXPECT_EQ(widget->GetCallback(kCallbackHeartbeat), nullptr);
    EXPECT_EQ(widget->GetUserObject(0), nullptr);
    harness.MoveTo(PaneHarness::CentreOf(widget));
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(button->restingOpacity, 255.0f);
}

TEST_F(ControlTest, AFixedHighlightStaysWhileThePointerMoves) {
    CWidget* widget = Place(4165, 20, 60);
    (void)widget->SetOpacity(128, 0);
    auto* button = Attach<CKV2Button>(widget);
    // The fixed highlight goes to 240 at once, without a heartbeat, and shuts out the hover: the
    // pointer's coming and going neither fades the widget nor sends a message until ResetLook.
    ASSERT_EQ(button->SetHighlighted(1, 1, 0), kSuccess);
    EXPECT_EQ(widget->GetOpacity(), 240);
    harness.MoveTo(PaneHarness::CentreOf(widget));
    harness.MoveTo(zCPoint(1000, 700));
    harness.RunFor(200);
    EXPECT_EQ(widget->GetOpacity(), 240);
    EXPECT_TRUE(owner.messages.empty());
    ASSERT_EQ(button->ResetLook(), kSuccess);
    EXPECT_EQ(widget->GetOpacity(), 128);
    EXPECT_EQ(button->highlight, kHighlightHover);
}

// Unlike the push button, which also reports the pointer leaving, this one sends a single message
// for each visit: two visits, two messages.
TEST_F(ControlTest, AFreeButtonTellsOfThePointerOnlyWhenItComes) {
    CWidget* widget = Place(4120, 20, 60);
    Attach<CKV2FreeButton>(widget);
    for (int i = 0; i < 2; ++i) {
        harness.MoveTo(PaneHarness::CentreOf(widget));
        harness.RunFor(300);
        harness.MoveTo(zCPoint(1000, 700));
        harness.RunFor(300);
    }
    EXPECT_EQ(Heard(), (std::vector<uint32_t>{kMsgPointerOverControl, kMsgPointerOverControl}));
}

TEST_F(ControlTest, AFreeButtonIsAsWideAsItsLabelAndTwenty) {
    CWidget* widget = Place(4120, 20, 60);
    auto* button = Attach<CKV2FreeButton>(widget);
    auto* label = dynamic_cast<CTxWidget*>(widget->FindById(kFreeButtonLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText().ToUTF8(), "Apply");
    // The width on attaching is only bounded from below; after SetLabel it must be exactly the
    // label's width plus 20.
    EXPECT_GE(widget->GetWidth(), label->GetWidth() + 20);
    ASSERT_EQ(button->SetLabel(zCString(u"A much longer label than before"), 0), kSuccess);
    EXPECT_EQ(widget->GetWidth(), label->GetWidth() + 20);
    auto* face = dynamic_cast<CImWidget*>(widget);
    ASSERT_NE(face->GetImageList(), nullptr);
    // The face image has to follow the new width too, or the button would be drawn at another size
    // than its widget.
    EXPECT_EQ(face->GetImageList()->images.data[0]->width, widget->GetWidth());
    // SetEnabled dims the widget to 128, whereas Disable in the test of disabled clicks takes it
    // to 80.
    EXPECT_EQ(button->SetEnabled(0, 0, 0), kSuccess);
    EXPECT_EQ(widget->GetOpacity(), 128);
    EXPECT_EQ(button->IsEnabled(), 0);
    EXPECT_EQ(button->SetEnabled(1, 0, 0), kSuccess);
    EXPECT_EQ(widget->GetOpacity(), 255);
}

// A click does not change the box. It sends the value the box would take, 1 when unchecked and 0
// when checked, and the state moves only when the owner calls SetChecked.
TEST_F(ControlTest, ACheckBoxAsksAndTheOwnerSetsIt) {
    CWidget* widget = Place(4100, 20, 60);
    auto* box = Attach<CKV2Checkbox>(widget);
    std::vector<int64_t> asked;
    owner.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgCheckBoxReleased) asked.push_back(param);
        return 0;
    };
    harness.Click(PaneHarness::CentreOf(widget));
    EXPECT_EQ(asked, (std::vector<int64_t>{1}));
    EXPECT_EQ(box->IsChecked(), 0);
    ASSERT_EQ(box->SetChecked(1, 0), kSuccess);
    EXPECT_EQ(box->IsChecked(), 1);
    harness.Click(PaneHarness::CentreOf(widget));
    EXPECT_EQ(asked, (std::vector<int64_t>{1, 0}));
    ASSERT_EQ(box->FitWidth(0), kSuccess);
    // The fitted width ends where the label ends, at its right edge in the box's coordinates.
    EXPECT_EQ(widget->GetWidth(), widget->FindById(kCheckLabelId)->bounds.right);
}

TEST_F(ControlTest, AToggleFlipsAndReportsItsValue) {
    CWidget* widget = Place(4160, 20, 60);
    const uint32_t labelId = 4161;
    // The toggle gets its label's id through the untyped argument, as a pointer. Attach takes a
    // plain void*, hence the cast that drops const.
    auto* toggle = Attach<CKV2ToggleControl>(widget, const_cast<uint32_t*>(&labelId));
    EXPECT_GE(widget->GetWidth(), 54);
    std::vector<float> reported;
    owner.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgControlValueChanged) reported.push_back(*kMsgControlValueChanged.Arg(param));
        return 0;
    };
    float on = 1.0f;
    // The last argument chooses the direction: 1 sets the toggle from the float, 0 writes its
    // value into the float. Setting it this way sends no change message, as the list after the
    // first click holds only that click's 0.
    EXPECT_EQ(toggle->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&on), 1), 0);
    CWidget* area = widget->FindById(kToggleAreaId);
    auto* shown = dynamic_cast<CTxWidget*>(area->FindById(kFreeButtonLabelId));
    EXPECT_EQ(shown->GetText().ToUTF8(), "On");
    harness.Click(PaneHarness::CentreOf(area));
    EXPECT_EQ(reported, (std::vector<float>{0.0f}));
    EXPECT_EQ(shown->GetText().ToUTF8(), "Off");
    float read = -1.0f;
    EXPECT_EQ(toggle->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&read), 0), 0);
    EXPECT_EQ(read, 0.0f);
    harness.Click(PaneHarness::CentreOf(area));
    EXPECT_EQ(reported, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(ControlTest, TheKnobMovesAtHalfTheMouseSpeedAndStopsAtTheEnds) {
    CWidget* widget = Place(4110, 20, 60);
    auto* slider = Attach<CKV2Slider>(widget);
    ASSERT_NE(slider->knob, nullptr);
    CWidget* track = widget->FindById(kSliderTrackId);
    // The knob's left edge can move over the track's width less its own, and that distance stands
    // for values 0 to 1.
    const float travel = static_cast<float>(track->GetWidth() - kSliderKnobWidth);
    struct Row {
        const char* name;
        float start;
        int32_t dx;
        float expected;
    } rows[] = {
        {"10 pixels right", 0.25f, 10, 0.25f + 10.0f / (2.0f * travel)},
        {"10 pixels left", 0.5f, -10, 0.5f - 10.0f / (2.0f * travel)},
        {"past the right end", 0.9f, 400, 1.0f},
        {"past the left end", 0.1f, -400, 0.0f},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(slider->SetValue(row.start, 0), kSuccess);
        std::vector<float> reported;
        owner.onMessage = [&](uint32_t id, int64_t param) {
            if (id == kMsgControlValueChanged) reported.push_back(*kMsgControlValueChanged.Arg(param));
            return 0;
        };
        // The start point is read after SetValue, because the knob's place depends on the value.
        const zCPoint from = PaneHarness::CentreOf(slider->knob);
        harness.Click(from, 2, [&](int) { harness.Shell().mouse = zCPoint(from.x + row.dx, from.y); });
        EXPECT_NEAR(slider->GetValue(), row.expected, 1e-5) << row.name;
        ASSERT_FALSE(reported.empty()) << row.name;
        // A drag may report several values on the way, so only the last one is compared.
        EXPECT_NEAR(reported.back(), row.expected, 1e-5) << row.name;
        float read = -1;
        slider->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&read), 0);
        EXPECT_NEAR(read, row.expected, 1e-5) << row.name;
    }
}

TEST_F(ControlTest, TheTrackSpansTheControlWithoutALabelAndSitsBesideOne) {
    CWidget* widget = Place(4110, 20, 60);
    auto* slider = Attach<CKV2Slider>(widget);
    CWidget* track = widget->FindById(kSliderTrackId);
    CWidget* label = widget->FindById(kSliderLabelId);
    // Together these two checks fix the track's left edge as well: one margin past the label's
    // right edge, with one more margin left at the control's end.
    EXPECT_EQ(track->GetWidth(), widget->GetWidth() - label->bounds.right - 2 * slider->margin);
    EXPECT_EQ(track->bounds.right, widget->GetWidth() - slider->margin);
    ASSERT_EQ(dynamic_cast<CTxWidget*>(label)->SetText(zCString(u""), 0, 0), kSuccess);
    // The track is laid out anew by this call. With the label hidden, only the two margins are
    // taken off the control's width.
    ASSERT_EQ(slider->ArrangeTrack(0), kSuccess);
    EXPECT_EQ(track->GetWidth(), widget->GetWidth() - 2 * slider->margin);
    EXPECT_EQ(label->IsVisible(), 0);
    // A click on the track puts the knob there.
    std::vector<float> reported;
    owner.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgControlValueChanged) reported.push_back(*kMsgControlValueChanged.Arg(param));
        return 0;
    };
    zCPoint at(track->GetWidth() * 3 / 4, 2);
    track->PointToWindow(at);
    harness.Click(at);
    ASSERT_EQ(reported.size(), 1u);
    // The tolerance of 0.01 leaves room for positions being whole pixels.
    EXPECT_NEAR(reported[0], 0.75f, 0.01f);
    EXPECT_NEAR(slider->GetValue(), 0.75f, 0.01f);
}

TEST_F(ControlTest, TheTextFieldHoldsItsEntryAndItsFilter) {
    CWidget* widget = Place(4130, 20, 60);
    auto* field = Attach<CKV2TextEdit>(widget);
    CTxEdWidget* entry = field->GetEditWidget();
    ASSERT_NE(entry, nullptr);
    // The second flag works in reverse: 1 forbids real numbers and 0 allows them, while the first
    // keeps the entry numeric in both calls.
    field->SetInputFlags(1, 1);
    EXPECT_EQ(entry->numeric, 1);
    EXPECT_EQ(entry->allowReals, 0);
    field->SetInputFlags(1, 0);
    EXPECT_EQ(entry->allowReals, 1);
    EXPECT_EQ(entry->text.GetRenderer()->yOffset, 0.5f);
}

TEST_F(ControlTest, AttachNeedsAWidgetAndAnOwnerAndTakesTheWidgetsId) {
    CWidget* widget = Place(4120, 20, 60);
    CKV2FreeButton button;
    // Either missing argument gives the same error, and nothing is attached. An explicit id, such
    // as 77 below, wins over the widget's own 4120.
    EXPECT_EQ(button.Attach(nullptr, &owner, nullptr, 5), kResourceNotFound);
    EXPECT_EQ(button.Attach(widget, nullptr, nullptr, 5), kResourceNotFound);
    CKV2Button plain;
    ASSERT_EQ(plain.Attach(widget, &owner, nullptr, -1), kSuccess);
    EXPECT_EQ(plain.id, 4120);
    CKV2Button named;
    ASSERT_EQ(named.Attach(widget, &owner, nullptr, 77), kSuccess);
    EXPECT_EQ(named.id, 77);
}

TEST_F(ControlTest, APressWhoseControlGoesAwaySendsNothingMore) {
    struct Row {
        const char* name;
        bool widgetToo;
    } rows[] = {{"the control and its widget", true}, {"the control alone", false}};
    for (const Row& row : rows) {
        CWidget* widget = Place(4120, 20, 60);
        // Made by hand and kept out of the fixture's list, because the step deletes it; the list
        // would delete it a second time.
        auto* button = new CKV2FreeButton();
        ASSERT_EQ(button->Attach(widget, &owner, nullptr, -1), kSuccess);
        owner.messages.clear();
        harness.Click(PaneHarness::CentreOf(widget), 3, [&](int pass) {
            // Passes count from 0, so the control goes in the second one. The check also keeps a
            // later pass from deleting it again.
            if (pass != 1) return;
            delete button;
            if (row.widgetToo) (void)Sheet()->DeleteChild(widget, 0);
        });
        EXPECT_EQ(Presses(), (std::vector<uint32_t>{kMsgControlPressed})) << row.name;
        // A widget that outlives its control gives the mouse back: held on, it would take
        // every later event of the window.
        EXPECT_EQ(CaptureTop(), nullptr) << row.name;
        while (harness.backdrop->captureStack.size) harness.backdrop->PopCapture();
        // In the other row the step has already deleted the widget, so only a surviving one is
        // removed here.
        if (!row.widgetToo) (void)Sheet()->DeleteChild(widget, 0);
    }
}

// The button is held for five passes, but the slider and its widget go in the second, and the
// count of 2 shows that the drag ends there. The start point is read beforehand, as the knob
// cannot be asked once the slider is gone.
TEST_F(ControlTest, AKnobDragWhoseSliderGoesAwayEnds) {
    CWidget* widget = Place(4110, 20, 60);
    auto* slider = new CKV2Slider();
    ASSERT_EQ(slider->Attach(widget, &owner, nullptr, -1), kSuccess);
    const zCPoint from = PaneHarness::CentreOf(slider->knob);
    int passes = 0;
    harness.Click(from, 5, [&](int pass) {
        ++passes;
        harness.Shell().mouse = zCPoint(from.x + 5 * (pass + 1), from.y);
        if (pass == 1) {
            delete slider;
            (void)Sheet()->DeleteChild(widget, 0);
        }
    });
    EXPECT_EQ(passes, 2);
}

}  // namespace kittest
