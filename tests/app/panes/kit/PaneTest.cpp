// The pane base: showing and hiding with their hooks, modal panes and the counter,
// fades, the placements and their slide, the handle and the keys.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/core/backdrop/Shortcut.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/widgets/transition/CTransitionWidget.h"
#include "tests/app/panes/kit/KitFixture.h"
#include "tests/support/BackdropProbe.h"
#include "tests/support/ScopedTableText.h"
#include "tests/support/TempFolder.h"

namespace kittest {

// Drives sheet panes through Create, Show, Hide and SetPlacement on the harness's backdrop, then
// checks the hook log, the modal counter and the widget on top of the capture stack. Fades are off
// unless a test turns them on, so a plain Show or Hide is finished when it returns, while fades
// and slides need harness.RunFor to pass their time. The counter and the capture stack belong to
// the backdrop and outlive a single pane, so tests that loop over rows have to bring both back to
// empty before the next row.
class PaneTest : public KitTest {
protected:
    // The base set-up runs first because it checks that the harness started before the backdrop is
    // used. The flag cleared here governs fades only: the slide test below still slides with it
    // off.
    void SetUp() override {
        KitTest::SetUp();
        harness.backdrop->paneAnimationEnabled = 0;
    }
    int32_t Modal() { return harness.backdrop->ModalPaneCount(); }
    // The last entry of the stack is the widget that holds the capture now. Null means the stack
    // is empty, which is what a test expects once its panes are gone.
    CWidget* CaptureTop() {
        auto& stack = harness.backdrop->captureStack;
        return stack.size > 0 ? stack.data[stack.size - 1] : nullptr;
    }
    // A running fade is a direct child of the backdrop, so a scan of the children finds it. Null
    // means that no fade widget is there.
    CTransitionWidget* Transition() {
        for (int32_t i = 0; i < harness.backdrop->GetChildCount(); ++i)
            if (auto* t = dynamic_cast<CTransitionWidget*>(harness.backdrop->GetChildAt(i))) return t;
        return nullptr;
    }
};

// One rule says what a missing text is, for every pane: the string table answers an id
// it lacks with a text that begins with '%', and such a text is never shown.
TEST_F(PaneTest, AMissingTextIsOneThatBeginsWithAPercentSign) {
    struct Case {
        const char* name;
        const char16_t* text;
        // Missing and nothing to show differ for one case: an empty text is not missing, yet there
        // is nothing to show. Only a leading '%' marks a missing text, so "50% wet", with the sign
        // at index 2, is an ordinary one.
        bool missing;
        bool nothingToShow;
    };
    const Case cases[] = {
        {"the table's answer for an absent id", u"%%String Table Error", true, true},
        {"a single percent sign first", u"%absent", true, true},
        {"a percent sign inside", u"50% wet", false, false},
        {"a text", u"Brush", false, false},
        {"empty", u"", false, true},
    };
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    ASSERT_NE(table, nullptr);
    constexpr uint32_t kLabelId = 0xB2D05E64;
    for (const Case& c : cases) {
        EXPECT_EQ(IsMissingText(zCString(c.text)), c.missing) << c.name;
        EXPECT_EQ(IsEmptyOrMissingText(zCString(c.text)), c.nothingToShow) << c.name;
        // A control's label keeps its resource text for a missing one (the table answers
        // an empty text as missing).
        ScopedTableText label(table, kLabelId, zCString(c.text));
        ASSERT_TRUE(label.Set()) << c.name;
        zCString shown(u"resource text");
        EXPECT_EQ(PaneLabelText(kLabelId, &shown), !c.nothingToShow) << c.name;
    }
    // Here the table is asked for an id that was not set by this test, so its own answer for an
    // absent id is what gets judged.
    zCString shown;
    EXPECT_FALSE(PaneLabelText(0xB2D0FFFEu, &shown)) << "an id the table lacks";
}

// Each row presets the answer of the showing hook and shows a modal pane. kHandledResult means the
// hook did the showing itself: Show succeeds and the counter stays raised, but the pane is not
// marked shown and the shown hook does not run. Other nonzero answers are returned as they are and
// the counter goes back to 0.
TEST_F(PaneTest, ShowAndHideFollowTheirHooksAndTheModalCounter) {
    struct Row {
        const char* name;
        const char* hook;
        zResult answer;
        zResult result;
        int32_t shown;
        int32_t counter;
    } rows[] = {
        {"shown", "showing", kSuccess, kSuccess, 1, 1},
        {"the hook showed it", "showing", kHandledResult, kSuccess, 0, 1},
        {"the hook failed: the counter goes back", "showing", kCreateObjectError, kCreateObjectError, 0, 0},
        {"the hook answered 3, an error here", "showing", kCompletedSuccessfully, kCompletedSuccessfully, 0, 0},
    };
    for (const Row& row : rows) {
        SheetPane* pane = MakeSheet(1);
        // The handled row ends with the counter at 1 and a pane that was never marked shown, so no
        // Hide can lower it. Resetting it here lets each row start from 0.
        BackdropProbe(harness.backdrop).modalPaneCount = 0;
        pane->answers[row.hook] = row.answer;
        // The first argument asks for a fade. With fades off the pane is shown within the call, so
        // the checks need no time to pass.
        EXPECT_EQ(pane->Show(1, 0, 0, 0, nullptr), row.result) << row.name;
        EXPECT_EQ(pane->IsShown(), row.shown) << row.name;
        EXPECT_EQ(Modal(), row.counter) << row.name;
        EXPECT_EQ(pane->Count("shown"), row.shown) << row.name;
        // The root takes the capture only when Show itself has shown the pane, not when the hook
        // has claimed the job or failed.
        EXPECT_EQ(CaptureTop() == pane->rootWidget, row.shown == 1) << row.name;
        if (row.shown) {
            ASSERT_EQ(pane->Hide(0, 0, 0, 0), kSuccess);
        }
        while (harness.backdrop->captureStack.size) harness.backdrop->PopCapture();
    }
}

// The hiding hook can stop the hide, the hidden hook cannot. A failing hiding hook leaves the pane
// shown and the counter at 1, while a failing hidden hook comes too late: its error is returned,
// but the pane is already hidden and the counter already 0. An answer of 3 from the hidden hook
// still counts as success and only holds back the finishing hook.
TEST_F(PaneTest, HideFollowsItsHooks) {
    struct Row {
        const char* name;
        const char* hook;
        zResult answer;
        zResult result;
        int32_t shown;
        int32_t counter;
        int finished;
    } rows[] = {
        {"hidden", "hiding", kSuccess, kSuccess, 0, 0, 1},
        {"the hook hid it", "hiding", kHandledResult, kSuccess, 1, 0, 0},
        {"the hook failed: still shown, still counted", "hiding", kCreateObjectError, kCreateObjectError, 1, 1, 0},
        {"hidden answered 3: no finish", "hidden", kCompletedSuccessfully, kSuccess, 0, 0, 0},
        {"hidden failed", "hidden", kCreateObjectError, kCreateObjectError, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SheetPane* pane = MakeSheet(1);
        BackdropProbe(harness.backdrop).modalPaneCount = 0;
        ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
        pane->answers[row.hook] = row.answer;
        EXPECT_EQ(pane->Hide(0, 0, 7, 0), row.result) << row.name;
        EXPECT_EQ(pane->IsShown(), row.shown) << row.name;
        // When the hook claims the hide, the counter drops to 0 although IsShown is still 1, so
        // the two must not be taken as equivalent.
        EXPECT_EQ(Modal(), row.counter) << row.name;
        EXPECT_EQ(pane->Count("hide finished"), row.finished) << row.name;
        while (harness.backdrop->captureStack.size) harness.backdrop->PopCapture();
    }
}

TEST_F(PaneTest, ShowingAShownPaneOrHidingAHiddenOneChangesNothing) {
    SheetPane* pane = MakeSheet(1);
    // A pane that is not shown has added nothing to the counter, so this hide must leave it at 0
    // and not take it to -1.
    EXPECT_EQ(pane->Hide(1, 0, 0, 0), kSuccess);
    EXPECT_EQ(Modal(), 0);
    ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
    EXPECT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
    EXPECT_EQ(Modal(), 1);
    EXPECT_EQ(pane->Count("showing"), 1);
    // Without Create there is no root widget to show or hide. Both calls then answer
    // kHandledResult, which lets a caller tell this from the success a repeated Show gives.
    auto* none = new SheetPane();
    panes.emplace_back(none);
    EXPECT_EQ(none->Show(0, 0, 0, 0, nullptr), kHandledResult);
    EXPECT_EQ(none->Hide(0, 0, 0, 0), kHandledResult);
}

TEST_F(PaneTest, TwoModalPanesHoldTheCounterUntilBothAreHidden) {
    SheetPane* first = MakeSheet(1);
    SheetPane* second = MakeSheet(1);
    ASSERT_EQ(first->Show(0, 0, 0, 0, nullptr), kSuccess);
    ASSERT_EQ(second->Show(0, 0, 0, 0, nullptr), kSuccess);
    EXPECT_EQ(Modal(), 2);
    EXPECT_EQ(CaptureTop(), second->rootWidget);
    // The panes are hidden in the reverse order of showing, so each hide takes its own root off
    // the top of the stack and uncovers the one below.
    ASSERT_EQ(second->Hide(0, 0, 0, 0), kSuccess);
    EXPECT_EQ(Modal(), 1);
    EXPECT_EQ(CaptureTop(), first->rootWidget);
    ASSERT_EQ(first->Hide(0, 0, 0, 0), kSuccess);
    EXPECT_EQ(Modal(), 0);
    EXPECT_EQ(CaptureTop(), nullptr);
}

TEST_F(PaneTest, HidingTellsTheBackbone) {
    // The second argument asks for a backbone that records what it is sent, so this test starts a
    // harness of its own. The pane is declared after it and is therefore destroyed first, while
    // its backdrop still exists.
    PaneHarness recorded(PaneHarness::Language::kEnglish, true);
    ASSERT_EQ(recorded.Started(), kSuccess);
    SheetPane pane;
    ASSERT_EQ(pane.Create(recorded.backdrop, nullptr), kSuccess);
    ASSERT_EQ(pane.Show(0, 0, 0, 0, nullptr), kSuccess);
    ASSERT_EQ(pane.Hide(0, 0, 0, 0), kSuccess);
    const auto sent = recorded.backbone->With(0xFF001047);
    // One message is expected over the whole show and hide, so showing must not send this number
    // and hiding must not send it twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sender, static_cast<zCCmdTarget*>(&pane));
    EXPECT_EQ(sent[0].set, 1);
}

TEST_F(PaneTest, WithFadesOffAFadedShowShowsAtOnce) {
    SheetPane* pane = MakeSheet();
    ASSERT_EQ(pane->Show(1, 0, 0, 0, nullptr), kSuccess);
    EXPECT_EQ(pane->IsShown(), 1);
    EXPECT_EQ(pane->Count("shown"), 1);
    // The backdrop's flag wins over the fade argument: no transition widget is made at all, not
    // even one that ends at once.
    EXPECT_EQ(Transition(), nullptr);
}

TEST_F(PaneTest, AFadeRunsOverTheRootGrownByThirtyAndEndsShown) {
    harness.backdrop->paneAnimationEnabled = 1;
    SheetPane* pane = MakeSheet(1);
    ASSERT_EQ(pane->Show(1, 0, 0, 0, nullptr), kSuccess);
    CTransitionWidget* fade = Transition();
    ASSERT_NE(fade, nullptr);
    // A fading show returns success before the pane counts as shown. The flag and the shown hook
    // wait for the end of the fade.
    EXPECT_EQ(pane->IsShown(), 0);
    EXPECT_EQ(pane->Count("shown"), 0);
    // RectToWindow changes the rectangle in place, giving the root's area in the window's
    // coordinates. A root at (10, 20) to (110, 70) would get a fade at (-20, -10) to (140, 100).
    zCRect area = pane->rootWidget->LocalBounds();
    pane->rootWidget->RectToWindow(area);
    EXPECT_EQ(fade->bounds, zCRect(area.left - 30, area.top - 30, area.right + 30, area.bottom + 30));
    // While it runs the fade holds the capture in place of the pane's root, which gets it when the
    // fade ends.
    EXPECT_EQ(CaptureTop(), fade);

    // The fade in is still running after 300 ms and has ended by 500 ms.
    harness.RunFor(300);
    EXPECT_EQ(pane->IsShown(), 0);
    harness.RunFor(200);
    EXPECT_EQ(pane->IsShown(), 1);
    EXPECT_EQ(pane->Count("shown"), 1);
    EXPECT_EQ(CaptureTop(), pane->rootWidget);
    // One more heartbeat is allowed for the finished fade widget to leave the backdrop.
    harness.Heartbeat();
    EXPECT_EQ(Transition(), nullptr);

    // Hiding is not the mirror of showing: the pane counts as hidden and the hidden hook runs at
    // once, and only the finishing hook waits for the fade, which is over within 300 ms.
    ASSERT_EQ(pane->Hide(1, 0, 0, 0), kSuccess);
    EXPECT_EQ(pane->IsShown(), 0);
    EXPECT_EQ(pane->Count("hidden"), 1);
    EXPECT_EQ(pane->Count("hide finished"), 0);
    EXPECT_NE(Transition(), nullptr);
    harness.RunFor(300);
    EXPECT_EQ(pane->Count("hide finished"), 1);
    EXPECT_EQ(CaptureTop(), nullptr);
    EXPECT_EQ(Modal(), 0);
}

// A key pressed while a pane fades is not lost: the fade ends at the key, which then goes
// where it would have gone after it, to the pane that was appearing or past the one that
// was going. A pane that is not modal but takes the capture for its root as it shows (the
// layer transform panel) is held through its fade alike.
TEST_F(PaneTest, AKeyDuringAFadeEndsItAndIsTakenAsAfterIt) {
    harness.backdrop->paneAnimationEnabled = 1;
    const struct {
        const char* name;
        bool appearing;
        int32_t modal;  // 0: the root takes the capture itself
        int32_t key;
        int32_t reason;  // what the pane was hidden as; 0: not by the key
    } rows[] = {
        {"Escape as the pane appears", true, 1, kKeyEscape, kPaneReasonCancel},
        {"Return as the pane appears", true, 1, kKeyReturn, kPaneReasonOk},
        {"Escape as a pane holding its own capture appears", true, 0, kKeyEscape, kPaneReasonCancel},
        {"Return as the pane goes, which hides the panes", false, 1, kKeyReturn, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SheetPane* pane = MakeSheet(row.modal);
        // The callback gets the pane's address as its user value. It is set on the root, so it
        // sees the key only once the fade has given way to the root.
        pane->rootWidget->SetKeyDownCallback(CKV2Pane::OnReturnOrEscape, reinterpret_cast<uintptr_t>(pane));
        // As the transform panel's showing hook does.
        if (!row.modal) ASSERT_EQ(harness.backdrop->PushCaptureModal(pane->rootWidget), kSuccess);
        if (row.appearing) {
            ASSERT_EQ(pane->Show(1, 0, 0, 0, nullptr), kSuccess);
        } else {
            ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
            ASSERT_EQ(pane->Hide(1, 0, 0, 0), kSuccess);
        }
        ASSERT_NE(Transition(), nullptr);
        // The state is taken before the key, because the last check is whether the key changed it.
        const int32_t panesHidden = harness.backdrop->PanesHidden();
        zHandledCell handled = 0;
        EXPECT_EQ(harness.backdrop->DispatchKeyDown(&handled, row.key), kSuccess);
        EXPECT_NE(handled, 0u);
        // No time has been run since the fade began, so a count of 1 can only come from the key
        // ending the fade early.
        EXPECT_EQ(pane->Count(row.appearing ? "shown" : "hide finished"), 1) << "the fade ended at the key";
        EXPECT_EQ(pane->lastReason, row.reason);
        // This holds for both kinds of row: an appearing pane was shown by the end of the fade and
        // then hidden by the same key, and a going one was hidden already.
        EXPECT_EQ(pane->IsShown(), 0);
        EXPECT_EQ(harness.backdrop->PanesHidden() != panesHidden, !row.appearing) << "the backdrop took the key";
        // Gives a fade begun by the key's own hide time to end before the captures are checked.
        harness.RunFor(500);
        // A pane that is not modal leaves the capture stack alone when it hides. The entry pushed
        // by this test is still on top and has to be popped here.
        if (!row.modal) {
            EXPECT_EQ(CaptureTop(), pane->rootWidget);
            harness.backdrop->PopCapture();
        }
        EXPECT_EQ(CaptureTop(), nullptr);
        EXPECT_EQ(Modal(), 0);
        // The Return that reaches the backdrop hides all panes, so they are brought back and the
        // state does not leak out of the row.
        if (harness.backdrop->PanesHidden()) (void)harness.backdrop->ToggleAllPanes(0);
    }
}

// The window's own keys (F7 fills the screen, F8 sets it to 80 %, F11 pauses the
// heartbeat) run only for keys the backdrop leaves; the painting takes these three as
// doing nothing, whichever widget holds the capture. A heartbeat paused under a fade
// would never end it, nor let go of its capture.
TEST_F(PaneTest, TheWindowsOwnKeysDoNothingWhateverHoldsTheCapture) {
    harness.backdrop->paneAnimationEnabled = 1;
    CWindowBase* window = GetWindowList().size > 0 ? GetWindowList().data[0] : nullptr;
    ASSERT_NE(window, nullptr);
    CBackdropPane* picker = harness.backdrop->Pane(CPaneKind::kColourPicker);
    ASSERT_NE(picker, nullptr);
    enum class Holder { kFadeIn, kFadeOut, kHeldKey };
    const struct {
        const char* name;
        Holder holder;
    } holders[] = {{"a pane fading in", Holder::kFadeIn},
                   {"a pane fading out", Holder::kFadeOut},
                   {"a held key's capture", Holder::kHeldKey}};
    for (const auto& holder : holders) {
        for (const int32_t key : {int32_t{kKeyF7}, int32_t{kKeyF8}, int32_t{kKeyF11}}) {
            SCOPED_TRACE(std::string(holder.name) + ", key " + std::to_string(key));
            SheetPane* pane = MakeSheet(1);
            switch (holder.holder) {
                case Holder::kFadeIn: ASSERT_EQ(pane->Show(1, 0, 0, 0, nullptr), kSuccess); break;
                case Holder::kFadeOut:
                    ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
                    ASSERT_EQ(pane->Hide(1, 0, 0, 0), kSuccess);
                    break;
                // As the hold loop of H and V holds it: the colour picker takes every event.
                case Holder::kHeldKey: ASSERT_EQ(harness.backdrop->PushCapture(picker->GetRootWidget()), kSuccess); break;
            }
            ASSERT_NE(CaptureTop(), nullptr);
            // The size is noted before the key because two of the three keys would change it.
            const int32_t width = window->GetWidth();
            const int32_t height = window->GetHeight();
            EXPECT_EQ(window->KeyDown(key), kSuccess);
            EXPECT_EQ(window->GetWidth(), width);
            EXPECT_EQ(window->GetHeight(), height);
            EXPECT_EQ(harness.app.IsHeartbeatEnabled(), 1);
            // Called whatever the check above found: a paused heartbeat would stop RunFor from
            // ending the fade, and the later rows would then fail for this row's reason.
            harness.app.HeartbeatOn();

            // Once the fade's time has passed, nothing holds the keys from the backdrop.
            harness.RunFor(500);
            if (holder.holder == Holder::kHeldKey) harness.backdrop->PopCapture();
            // Only the fade in ends with a pane that is shown and holds the capture. The fade out
            // has already let go, and in the held key's case the pane was never shown.
            if (holder.holder == Holder::kFadeIn) {
                EXPECT_EQ(pane->IsShown(), 1);
                ASSERT_EQ(pane->Hide(0, 0, 0, 0), kSuccess);
            }
            EXPECT_EQ(CaptureTop(), nullptr);
            zHandledCell handled = 0;
            (void)harness.backdrop->DispatchKeyDown(&handled, key);
            // The handled cell carries a widget's address as a number. The backdrop is cast to
            // CWidget first, since the address of another base could be a different number.
            EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(static_cast<CWidget*>(harness.backdrop)));
        }
    }
}

TEST_F(PaneTest, TheSlideMovesOneUnitPerOneAndAHalfMilliseconds) {
    SheetPane* pane = MakeSheet();
    pane->expandedPosition = zCFPoint(40, 40);
    pane->collapsedPosition = zCFPoint(-460, 40);
    // The tracks are made by Create: a second sheet with the positions set first.
    auto* sliding = new SheetPane();
    panes.emplace_back(sliding);
    sliding->expandedPosition = zCFPoint(40, 40);
    sliding->collapsedPosition = zCFPoint(-460, 40);
    ASSERT_EQ(sliding->Create(harness.backdrop, nullptr), kSuccess);
    // There is a track for each axis on which the two positions differ. Slot 0 is for x, which
    // goes from 40 to -460, and slot 1 for y stays null because both positions have 40.
    EXPECT_NE(sliding->rootWidget->GetUserObject(0), nullptr);
    EXPECT_EQ(sliding->rootWidget->GetUserObject(1), nullptr);
    ASSERT_EQ(sliding->Show(0, 0, 0, 0, nullptr), kSuccess);
    ASSERT_EQ(sliding->SetPlacement(1, 1), kSuccess);
    // 500 units: 750 ms.
    harness.RunFor(740);
    // At 740 ms a steady slide has covered about 493 of the 500 units and stands near -453. The
    // next 20 ms pass the end at 750, and x must then be exactly -460, without overshoot.
    EXPECT_GT(sliding->rootWidget->GetLayoutSpec()->x, -460.0f);
    EXPECT_EQ(sliding->Count("slide finished"), 0);
    harness.RunFor(20);
    EXPECT_EQ(sliding->rootWidget->GetLayoutSpec()->x, -460.0f);
    // The layout keeps x as a float while the bounds hold whole pixels, so both are checked to
    // have arrived.
    EXPECT_EQ(sliding->rootWidget->bounds.left, -460);
    EXPECT_EQ(sliding->Count("slide finished"), 1);
    EXPECT_EQ(sliding->GetPlacement(), 1);
    // Without animation it is there at once.
    ASSERT_EQ(sliding->SetPlacement(0, 0), kSuccess);
    EXPECT_EQ(sliding->rootWidget->bounds.left, 40);
    (void)pane;
}

TEST_F(PaneTest, EqualPositionsGiveNoTracks) {
    SheetPane* pane = MakeSheet();
    EXPECT_EQ(pane->rootWidget->GetUserObject(0), nullptr);
    EXPECT_EQ(pane->rootWidget->GetUserObject(1), nullptr);
    // The placement still changes without tracks, and the changing hook runs. The changed hook
    // does not, so code that depends on it must not expect a call when the positions are equal.
    ASSERT_EQ(pane->SetPlacement(1, 1), kSuccess);
    EXPECT_EQ(pane->GetPlacement(), 1);
    EXPECT_EQ(pane->Count("placement changing"), 1);
    EXPECT_EQ(pane->Count("placement changed"), 0);
}

// Each row presses the handle of a new pane and lets go at an offset from the handle. Up to 4
// pixels outside an edge the pane collapses, and from 5 it returns to where it was.
TEST_F(PaneTest, TheHandleTogglesWithinFourPixelsAndSpringsBackBeyond) {
    struct Row {
        const char* name;
        int32_t dx;
        int32_t dy;
        int32_t placement;
    } rows[] = {
        {"inside", 0, 0, 1},       {"4 right", 4, 0, 1},  {"5 right", 5, 0, 0},
        {"4 left", -4, 0, 1},      {"5 left", -5, 0, 0},  {"4 below", 0, 4, 1},
        {"5 above", 0, -5, 0},
    };
    for (const Row& row : rows) {
        auto* pane = new SheetPane();
        panes.emplace_back(pane);
        pane->expandedPosition = zCFPoint(40, 40);
        pane->collapsedPosition = zCFPoint(-460, 40);
        ASSERT_EQ(pane->Create(harness.backdrop, nullptr), kSuccess);
        ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
        harness.Heartbeat();
        CWidget* handle = pane->handle;
        float pressedX = 0;
        harness.Click(PaneHarness::CentreOf(handle), 2, [&](int pass) {
            // The first pass sees the pane after the press and before any release, so the pressed
            // offset has to be read here.
            if (pass == 0) pressedX = pane->rootWidget->GetLayoutSpec()->x;
            // The release point: an edge of the handle's bounds (where the press moved
            // it) moved outward.
            zCRect box = handle->LocalBounds();
            handle->RectToWindow(box);
            zCPoint release((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            // The offset counts from the edge, not from the centre: 5 to the right means box.right
            // + 5. The other axis stays at the centre, so one edge is tested at a time.
            if (row.dx > 0) release.x = box.right + row.dx;
            if (row.dx < 0) release.x = box.left + row.dx;
            if (row.dy > 0) release.y = box.bottom + row.dy;
            if (row.dy < 0) release.y = box.top + row.dy;
            harness.Shell().mouse = release;
        });
        // The press moves the pane 3 units right of its expanded x of 40.
        EXPECT_EQ(pressedX, 43.0f) << row.name;
        EXPECT_EQ(pane->GetPlacement(), row.placement) << row.name;
        // Only a pane that sprang back has a settled x to compare. One that toggled may still be
        // sliding towards -460.
        if (row.placement == 0) {
            EXPECT_EQ(pane->rootWidget->GetLayoutSpec()->x, 40.0f) << row.name;
        }
        EXPECT_EQ(CaptureTop(), nullptr) << row.name;
        // The next row puts its pane at the same place, so this one is hidden first.
        ASSERT_EQ(pane->Hide(0, 0, 0, 0), kSuccess);
    }
}

TEST_F(PaneTest, AHandlePressWhosePaneGoesAwayEnds) {
    // This pane is not put in the fixture's list, because the test deletes it itself and the list
    // would delete it again.
    auto* pane = new SheetPane();
    pane->expandedPosition = zCFPoint(40, 40);
    pane->collapsedPosition = zCFPoint(-460, 40);
    ASSERT_EQ(pane->Create(harness.backdrop, nullptr), kSuccess);
    ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
    harness.Heartbeat();
    int passes = 0;
    harness.Click(PaneHarness::CentreOf(pane->handle), 4, [&](int pass) {
        ++passes;
        if (pass != 1) return;
        // The root is copied out first, since the pane cannot be read after the delete. The
        // backdrop then removes the root as one of its children.
        CWidget* root = pane->rootWidget;
        delete pane;
        (void)harness.backdrop->DeleteChild(root, 0);
    });
    // Four passes were offered and the pane went in the second, pass 1. The press must notice and
    // end there, giving 2 passes, and must also give back the capture.
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(CaptureTop(), nullptr);
}

TEST_F(PaneTest, ReturnAndEscapeHideAsOkAndCancelAndOtherKeysAreSwallowed) {
    SheetPane* pane = MakeSheet();
    pane->rootWidget->SetKeyDownCallback(CKV2Pane::OnReturnOrEscape, reinterpret_cast<uintptr_t>(pane));
    struct Row {
        int32_t key;
        int32_t shown;
        int32_t reason;
    } rows[] = {{'x', 1, 0}, {13, 0, kPaneReasonOk}, {27, 0, kPaneReasonCancel}};
    for (const Row& row : rows) {
        ASSERT_EQ(pane->Show(0, 0, 0, 0, nullptr), kSuccess);
        pane->lastReason = 0;
        zHandledCell handled = 0;
        // The callback is called directly because this pane is not modal and has no capture to
        // bring keys to it.
        EXPECT_EQ(CKV2Pane::OnReturnOrEscape(reinterpret_cast<uintptr_t>(pane), pane->rootWidget, &handled, row.key),
                  kSuccess);
        // The root is reported as the taker for 'x' too, so an unrelated key stops at the pane
        // although it neither hides it nor gives a reason.
        EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(pane->rootWidget)) << row.key;
        EXPECT_EQ(pane->IsShown(), row.shown) << row.key;
        EXPECT_EQ(pane->lastReason, row.reason) << row.key;
        (void)pane->Hide(0, 0, 0, 0);
    }
}

TEST_F(PaneTest, TheWindowSizeMessageReachesTheHookWithTheOldSize) {
    struct SizedPane : SheetPane {
        zResult OnWindowResized(const zCPoint& previous, int32_t) override {
            seen = previous;
            return kSuccess;
        }
        zCPoint seen;
    } pane;
    const zCPoint before(800, 600);
    // The message carries the address of the old size, so that point must live through the call.
    // The pane was never created, which shows that the hook can run without a root widget.
    EXPECT_EQ(pane.HandleMessage(kMsgPaneReposition, nullptr, reinterpret_cast<intptr_t>(&before), 1), 0);
    EXPECT_EQ(pane.seen, before);
}

// The rows fail at successive stages, and the later ones fail with a root already made. In each
// case Create must undo its work: rootWidget is null again and the backdrop has as many children
// as before. A handleId of -1 asks for no handle, since the last row uses it and still reaches
// Setup.
TEST_F(PaneTest, ACreateThatFailsLeavesNoHalfMadePane) {
    struct Row {
        const char* name;
        int32_t id;
        uint32_t kind;
        int32_t handleId;
        zResult setup;
        zResult result;
    } rows[] = {
        {"no resource", -1, kPaneKindImage, -1, kSuccess, kResourceNotFound},
        {"unknown kind", kSheetId, 0x78787878, -1, kSuccess, kResourceNotFound},
        {"no such record", 999999, kPaneKindImage, -1, kSuccess, kResourceNotFound},
        {"no such handle", kSheetId, kPaneKindImage, 123456, kSuccess, kResourceNotFound},
        {"its set-up failed", kSheetId, kPaneKindImage, -1, kCreateObjectError, kCreateObjectError},
    };
    for (const Row& row : rows) {
        const int32_t children = harness.backdrop->GetChildCount();
        SheetPane pane;
        pane.rootResourceId = row.id;
        pane.rootKind = row.kind;
        pane.handleId = row.handleId;
        pane.answers["setup"] = row.setup;
        EXPECT_EQ(pane.Create(harness.backdrop, nullptr), row.result) << row.name;
        EXPECT_EQ(pane.rootWidget, nullptr) << row.name;
        EXPECT_EQ(harness.backdrop->GetChildCount(), children) << row.name;
    }
}


namespace {

// The system resource file without the record of that type and id.
std::string PaneTestWithout(const TempFolder& folder, const char* tag, uint32_t id) {
    std::ifstream in(ZORVIK_SYSTEM_RESOURCE, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reads four bytes with the lowest first, whatever the byte order of the machine.
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // The tag is packed with its first letter in the highest byte, so "imag" becomes 0x696D6167.
    // This matches what word() reads from the file.
    const uint32_t wanted = uint32_t(tag[0]) << 24 | uint32_t(tag[1]) << 16 | uint32_t(tag[2]) << 8 | uint32_t(tag[3]);
    std::vector<uint8_t> kept;
    // Each record has a type word and a length word, then that many bytes. A record at 0 with
    // length 20 ends at 8 + 20 = 28, where the next begins.
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const size_t end = at + 8 + word(at + 4);
        // A length that runs past the file ends the copy, so nothing is read or kept beyond the
        // last whole record.
        if (end > bytes.size()) break;
        // The id is the first word of the record's content. It is read only when the type matches;
        // all other records are copied unchanged and in order.
        if (!(word(at) == wanted && word(at + 8) == id)) kept.insert(kept.end(), bytes.begin() + at, bytes.begin() + end);
        at = end;
    }
    const std::string path = folder.File(std::string(tag) + "-" + std::to_string(id) + ".zrf");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is handed to a harness.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kept.data()), std::streamsize(kept.size()));
    return path;
}

}  // namespace

// Each row needs a window started from its own resource file, so this is a plain test without the
// fixture's harness. The folder is declared outside the loop and outlives the harnesses that use
// its files.
TEST(PaneRecords, ARecordWithAPartMissingGivesNoPane) {
    TempFolder folder;
    struct Row {
        const char* name;
        const char* tag;
        uint32_t id;
        zResult result;
    } rows[] = {
        {"the handle's record", "imwg", 4152, kResourceNotFound},
        {"the panel frame's picture", "imag", 4151, kCreateObjectError},
    };
    for (const Row& row : rows) {
        PaneHarness harness(PaneHarness::Language::kEnglish, false, PaneTestWithout(folder, row.tag, row.id));
        // The window's own start-up panes draw the frame too (the save prompt): without
        // it the window does not start, for the same reason.
        if (row.id == kPaneFrameId) {
            EXPECT_EQ(harness.Started(), row.result) << row.name;
            continue;
        }
        ASSERT_EQ(harness.Started(), kSuccess) << row.name;
        const int32_t children = harness.backdrop->GetChildCount();
        SheetPane pane;
        EXPECT_EQ(pane.Create(harness.backdrop, nullptr), row.result) << row.name;
        EXPECT_EQ(pane.rootWidget, nullptr) << row.name;
        EXPECT_EQ(harness.backdrop->GetChildCount(), children) << row.name;
        // A pane whose Create failed answers as one that was never created.
        EXPECT_EQ(pane.Show(0, 0, 0, 0, nullptr), kHandledResult) << row.name;
    }
}

// The image chooser the panes share offers pictures only, hands back the chosen file,
// and tells a cancel apart from a choice.
TEST_F(PaneTest, TheImageChooserOffersPicturesAndTellsACancel) {
    SheetPane* pane = MakeSheet();
    TempFolder files;
    const std::string picture = files.File("sky.png");
    const std::string words = files.File("notes.txt");
    for (const std::string& path : {picture, words}) std::ofstream(path) << "x";
    host::FakeDialogs dialogs;
    // The script's answers are used in order, one for each call. The first offers both files and
    // chooses the picture, the second cancels.
    dialogs.script.push_back({host::DialogAnswer::kChosen, picture, "", {}, {picture, words}});
    dialogs.script.push_back({host::DialogAnswer::kCancelled, "", "", {}, {}});
    zCFRef chosen;
    ASSERT_EQ(ChooseImageToOpen(pane->rootWidget, &chosen), kSuccess);
    // The text file was offered too, so its absence here shows that the chooser's filter kept it
    // out.
    EXPECT_EQ(dialogs.shown, std::vector<std::string>{picture});
    EXPECT_TRUE(chosen.GetFileName().Equals("sky.png"));
    // A cancel answers kHandledResult, so callers must test the result and not whether the
    // reference holds a file: it was filled by the first call.
    EXPECT_EQ(ChooseImageToOpen(pane->rootWidget, &chosen), kHandledResult);
}

}  // namespace kittest
