// The main backdrop keeps its panes out of the painter's way: every pane hidden at once
// or stepped aside (never both), the panes under a stroke hidden until it ends, the
// fading notices, and the window's size and mode.

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/CoreMessages.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/shell/CAppMac.h"
#include "tests/app/core/backdrop/BackdropFixture.h"
#include "tests/support/BackdropProbe.h"

namespace backdroppanes {

using startuptest::RecordingPane;
// Starts each test with a set of docked panes on show and an empty log. The helpers reach a docked
// pane as its recording type and a notice's fade clock.
class PanesTest : public backdroptest::BackdropTest {
protected:
    void SetUp() override {
        BackdropTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the loop would go on to use panes that may not exist.
        if (HasFatalFailure()) return;
        for (CPaneKind kind : {CPaneKind::kCleanBrush, CPaneKind::kColourPicker, CPaneKind::kToolPicker,
                               CPaneKind::kToolControls, CPaneKind::kLayerStack, CPaneKind::kMenuBar,
                               CPaneKind::kSwatchFloater, CPaneKind::kToolbox}) {
            // The pane's own shown flag and the visibility of its root widget are separate, and
            // the tests read both, so both are set.
            Docked(kind)->shown = 1;
            (void)Docked(kind)->root.SetVisible(1, 0);
        }
        // Drops what setting up has logged; the first entry a test finds through front() is then
        // the result of its own call.
        factory.log.clear();
    }
    // The cast is unchecked and holds as long as the factory makes recording panes. A kind that
    // has no pane gives null, which the callers do not test for.
    RecordingPane* Docked(CPaneKind kind) { return static_cast<RecordingPane*>(backdrop->Pane(kind)); }
    // Slot 0 of a notice's user objects holds the clock of its fade. The cast gives null if
    // something else is stored there.
    CTimeStep* Clock(CWidget* widget) { return dynamic_cast<CTimeStep*>(widget->GetUserObject(0)); }
};

// The notices' value after t ms of a fade from v: v - v s(t / v), s(u) = u u (3 - 2u).
float FadeValue(float v, float t) {
    // The cap at 1 keeps the value at 0 once t has passed v; without it the curve would turn and
    // rise again. For v = 2255 the value is 1127.5 halfway through and 0 at 2255 ms. Anything of
    // 255 or more is drawn fully opaque, so a larger v means a longer wait before the fade is
    // seen.
    const float u = std::min(t / v, 1.0f);
    return v - v * u * u * (3.0f - 2.0f * u);
}

}  // namespace backdroppanes

using backdroppanes::PanesTest;
using startuptest::RecordingPane;

// Walks through both states in turn. steppedAside and hiddenPanes are separate lists, and a pane
// must not be in both, or restoring one state would bring back panes the other still keeps away.
TEST_F(PanesTest, HidingEveryPaneAndSteppingAsideExcludeEachOther) {
    RecordingPane* swatches = Docked(CPaneKind::kSwatchFloater);
    ASSERT_EQ(backdrop->FadePanes(0, 1, 0), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).steppedAside.size, backdrop->Panes().Docked().size);
    // The log's first entry here and its last after the restore show that both passes go over the
    // panes from pane0 to pane17.
    EXPECT_EQ(factory.log.front(), "pane0 step aside 1");
    EXPECT_EQ(BackdropProbe(backdrop).resizeGrip == nullptr || !BackdropProbe(backdrop).resizeGrip->IsVisible(), true);

    // While panes stand aside, hiding and restoring every pane do nothing.
    ASSERT_EQ(backdrop->HideAllPanes(1), kSuccess);
    // The refused call still answers kSuccess, so the state itself has to be looked at: the flag
    // stays 0, the pane stays visible and the list stays empty.
    EXPECT_EQ(backdrop->PanesHidden(), 0);
    EXPECT_EQ(swatches->root.IsVisible(), 1);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanes.size, 0);

    ASSERT_EQ(backdrop->FadePanes(1, 1, 0), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).steppedAside.size, 0);
    EXPECT_EQ(factory.log.back(), "pane17 restore 1");

    ASSERT_EQ(backdrop->HideAllPanes(0), kSuccess);
    EXPECT_EQ(backdrop->PanesHidden(), 1);
    EXPECT_EQ(swatches->root.IsVisible(), 0);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanes.size, backdrop->Panes().Docked().size);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanesNotice->IsVisible(), 1);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanesNotice->GetOpacity(), 255);
    // The clock starts at 2255, far above the 255 that is full opacity, which is why the notice is
    // solid at first.
    EXPECT_FLOAT_EQ(Clock(BackdropProbe(backdrop).hiddenPanesNotice)->start, 2255.0f);

    // With the panes hidden the toggle restores them. It also takes the notice away at once and
    // sets its clock to 0, instead of leaving it to fade out.
    ASSERT_EQ(backdrop->ToggleAllPanes(0), kSuccess);
    EXPECT_EQ(backdrop->PanesHidden(), 0);
    EXPECT_EQ(swatches->root.IsVisible(), 1);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanesNotice->IsVisible(), 0);
    EXPECT_FLOAT_EQ(Clock(BackdropProbe(backdrop).hiddenPanesNotice)->start, 0.0f);
}

TEST_F(PanesTest, APaneThatCannotRestoreStaysHiddenAndIsForgotten) {
    RecordingPane* controls = Docked(CPaneKind::kToolControls);
    controls->canRestore = 0;
    // A pane that is not shown is not collected by HideAllPanes, so the list below is one shorter
    // than the docked panes. This keeps a later restore from opening a pane the painter had
    // closed.
    Docked(CPaneKind::kMenuBar)->shown = 0;
    ASSERT_EQ(backdrop->HideAllPanes(0), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanes.size, backdrop->Panes().Docked().size - 1);
    // A pane that shows itself while all are hidden is kept for later, once.
    EXPECT_EQ(backdrop->RememberHiddenPane(Docked(CPaneKind::kMenuBar)), kSuccess);
    EXPECT_EQ(backdrop->RememberHiddenPane(Docked(CPaneKind::kMenuBar)), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanes.size, backdrop->Panes().Docked().size);

    // The list is emptied although the tool controls refused to come back, so a second restore
    // would not try them again.
    ASSERT_EQ(backdrop->RestorePanes(0), kSuccess);
    EXPECT_EQ(controls->root.IsVisible(), 0);
    EXPECT_EQ(Docked(CPaneKind::kToolbox)->root.IsVisible(), 1);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanes.size, 0);
    // Not while the panes are shown.
    EXPECT_EQ(backdrop->RememberHiddenPane(controls), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).hiddenPanes.size, 0);
}

TEST_F(PanesTest, AStrokeHidesThePanesItPassesUnderUntilItEnds) {
    RecordingPane* first = Docked(CPaneKind::kColourPicker);
    RecordingPane* second = Docked(CPaneKind::kToolPicker);
    // Parks all docked widgets far outside the view, so that the two panes placed below are the
    // only ones the points can hit.
    for (int32_t i = 0; i < backdrop->Panes().DockedWidgets().size; ++i)
        (void)backdrop->Panes().DockedWidgets().data[i]->SetPosition(-500, -500, 0);
    // The two rectangles overlap between 200 and 300 on both axes, so the point (250, 250) lies in
    // both and one call has to hide both panes.
    first->root.bounds = zCRect(100, 100, 300, 300);
    second->root.bounds = zCRect(200, 200, 400, 400);
    // The rectangles are gathered after the panes have been placed. There is one for each docked
    // widget, the parked ones included, which keeps the two lists in step by index.
    ASSERT_EQ(backdrop->CollectPaneRects(), kSuccess);
    ASSERT_EQ(BackdropProbe(backdrop).paneRects.size, backdrop->Panes().DockedWidgets().size);

    ASSERT_EQ(backdrop->HidePanesAtPoint(zCPoint(250, 250)), kSuccess);
    EXPECT_EQ(first->root.IsVisible(), 0);
    EXPECT_EQ(second->root.IsVisible(), 0);
    EXPECT_EQ(BackdropProbe(backdrop).coveredWidgets.size, 2);
    // Moving on leaves them hidden; the edge counts as inside.
    ASSERT_EQ(backdrop->HidePanesAtPoint(zCPoint(600, 600)), kSuccess);
    ASSERT_EQ(backdrop->HidePanesAtPoint(zCPoint(400, 400)), kSuccess);
    EXPECT_EQ(first->root.IsVisible(), 0);
    // (400, 400) is the corner of the second pane, which is hidden already. The count stays at 2,
    // so a widget does not get a second entry that would have to be restored twice.
    EXPECT_EQ(BackdropProbe(backdrop).coveredWidgets.size, 2);

    ASSERT_EQ(backdrop->RestoreCoveredWidgets(), kSuccess);
    EXPECT_EQ(first->root.IsVisible(), 1);
    EXPECT_EQ(second->root.IsVisible(), 1);
    EXPECT_EQ(BackdropProbe(backdrop).coveredWidgets.size, 0);

    // With every pane hidden a stroke hides nothing of its own.
    ASSERT_EQ(backdrop->HideAllPanes(0), kSuccess);
    ASSERT_EQ(backdrop->HidePanesAtPoint(zCPoint(250, 250)), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).coveredWidgets.size, 0);
}

TEST_F(PanesTest, TheRectanglesLieInTheCanvasViewAndAFramedPaneGrowsAroundItsCells) {
    for (int32_t i = 0; i < backdrop->Panes().DockedWidgets().size; ++i)
        (void)backdrop->Panes().DockedWidgets().data[i]->SetPosition(-500, -500, 0);
    RecordingPane* framed = Docked(CPaneKind::kSwatchFloater);
    framed->root.resourceId = 7000;
    // The rectangle comes from the cells and not from this frame. The cells start at (20, 30)
    // inside a root at (900, 600), so in the view they cover 920 to 960 across and 630 to 650
    // down. Grown by 10 on each side this gives the 910, 620, 970 and 660 expected below.
    framed->root.bounds = zCRect(900, 600, 1100, 700);
    auto* cells = new CWidget();
    cells->resourceId = 7001;
    ASSERT_EQ(framed->root.AddChild(cells, 0), kSuccess);
    cells->bounds = zCRect(20, 30, 60, 50);
    ASSERT_EQ(backdrop->CollectPaneRects(), kSuccess);
    // The rectangles share their index with the docked panes. The swatch floater is the last but
    // one and the toolbox the last; the ASSERT after this line catches a change in that order
    // before a wrong rectangle is compared.
    const int32_t index = backdrop->Panes().Docked().size - 2;
    ASSERT_EQ(backdrop->Panes().Docked().data[index], framed);
    const zCRect r = BackdropProbe(backdrop).paneRects.data[index];
    EXPECT_EQ(r.left, 910);
    EXPECT_EQ(r.top, 620);
    EXPECT_EQ(r.right, 970);
    EXPECT_EQ(r.bottom, 660);

    // A pane reaching past the view is cut at its edge.
    Docked(CPaneKind::kToolbox)->root.bounds = zCRect(1000, 700, 1200, 900);
    ASSERT_EQ(backdrop->CollectPaneRects(), kSuccess);
    // The toolbox reaches to (1200, 900), but the view ends at 1024 by 768, so the right and
    // bottom edges are cut to those values.
    const zCRect cut = BackdropProbe(backdrop).paneRects.data[index + 1];
    EXPECT_EQ(cut.right, 1024);
    EXPECT_EQ(cut.bottom, 768);
}

TEST_F(PanesTest, TheNoticesStayOpaqueThenFadeOutAndAShownNoticeIsNotRestarted) {
    struct Row {
        const char* name;
        bool overlay;
        float start;
    } rows[] = {{"hidden-panes notice", false, 2255.0f}, {"notice overlay", true, 1755.0f}};
    for (const Row& row : rows) {
        CWidget* notice = row.overlay ? BackdropProbe(backdrop).noticeOverlay : BackdropProbe(backdrop).hiddenPanesNotice;
        // Each notice has its own way in: hiding the panes brings up the one, ShowNoticeOverlay
        // the other. The start value in the row is the only other difference between them.
        const zResult started = row.overlay ? backdrop->ShowNoticeOverlay() : backdrop->HideAllPanes(0);
        ASSERT_EQ(started, kSuccess);
        ASSERT_EQ(notice->IsVisible(), 1) << row.name;
        const float full = row.start;
        float t = 0.0f;
        // Opaque while the value is 255 or more.
        while (backdroppanes::FadeValue(full, t + 50.0f) >= 255.0f) t += 50.0f;
        clock.AdvanceMilliseconds(static_cast<uint64_t>(t));
        // The heartbeat is called by hand, so the opacity is worked out at exactly the time the
        // test clock was moved to.
        CPGXBackdrop::OnOverlayHeartbeat(0, notice);
        EXPECT_EQ(notice->GetOpacity(), 255) << row.name;
        if (row.overlay) {
            // Asked again while shown, the overlay keeps its clock.
            const float before = Clock(notice)->current;
            ASSERT_EQ(backdrop->ShowNoticeOverlay(), kSuccess);
            EXPECT_FLOAT_EQ(Clock(notice)->current, before);
        }
        // Moves on far enough to pass the 255 mark for both start values. For the first row t
        // becomes 1900 ms and the value is about 150, which is the opacity expected after
        // rounding.
        clock.AdvanceMilliseconds(150);
        t += 150.0f;
        CPGXBackdrop::OnOverlayHeartbeat(0, notice);
        EXPECT_EQ(notice->GetOpacity(), static_cast<int32_t>(std::lround(backdroppanes::FadeValue(full, t))))
            << row.name;
        EXPECT_LT(notice->GetOpacity(), 255) << row.name;
        // Adding the whole start value takes the clock past the end of the curve, where the value
        // is 0 and the notice must hide itself.
        clock.AdvanceMilliseconds(static_cast<uint64_t>(full));
        CPGXBackdrop::OnOverlayHeartbeat(0, notice);
        EXPECT_EQ(notice->IsVisible(), 0) << row.name;
    }
}

TEST_F(PanesTest, SetSizeKeepsAtLeastThirtyAndThePaintingsMiddle) {
    zCPoint before;
    Query(MsgTo::kBackbone, kMsgMoveView, nullptr, &before);
    // The painting's point in the middle of the view, as half of 1024 by 768 less the view's
    // offset. At 900 by 700 the middle is (450, 350), so to keep the same point there the offset
    // has to change by -62 and -34.
    const zCPoint middle = zCPoint(512, 384) - before;
    ASSERT_EQ(backdrop->SetSize(900, 700, 0), kSuccess);
    zCPoint after;
    Query(MsgTo::kBackbone, kMsgMoveView, nullptr, &after);
    EXPECT_EQ(zCPoint(450, 350) - after, middle);
    // The stencil mask must have the size of the backdrop, so it is checked after the resize and
    // again at the lower limit.
    ASSERT_NE(BackdropProbe(backdrop).stencilMask, nullptr);
    EXPECT_EQ(BackdropProbe(backdrop).stencilMask->width, 900);
    EXPECT_EQ(BackdropProbe(backdrop).stencilMask->height, 700);
    // Every docked pane hears of the change.
    const std::vector<uint32_t>& heard = Docked(CPaneKind::kToolbox)->messages;
    EXPECT_NE(std::find(heard.begin(), heard.end(), kMsgPaneReposition.id), heard.end());

    // 10 is raised to 30 on both axes, and the mask gets the raised size and not the one asked
    // for. The 31 that follows is above the limit and is kept as it is.
    ASSERT_EQ(backdrop->SetSize(10, 10, 0), kSuccess);
    EXPECT_EQ(backdrop->GetWidth(), 30);
    EXPECT_EQ(backdrop->GetHeight(), 30);
    EXPECT_EQ(BackdropProbe(backdrop).stencilMask->width, 30);
    ASSERT_EQ(backdrop->SetSize(31, 31, 0), kSuccess);
    EXPECT_EQ(backdrop->GetWidth(), 31);
}

// The window's size depends on the screen it leaves: 1280 by 1024 gives 1024 by 768, 800 by 600
// gives nine tenths of each side, 720 by 540, and 640 by 480 is used whole.
TEST_F(PanesTest, LeavingFullScreenGivesAWindowForTheScreen) {
    struct Row {
        int32_t screenWidth;
        int32_t screenHeight;
        int32_t width;
        int32_t height;
    } rows[] = {{1280, 1024, 1024, 768}, {800, 600, 720, 540}, {640, 480, 640, 480}};
    CWindowBase* window = GetCurrentWindowGlobal();
    ASSERT_NE(window, nullptr);
    for (const Row& row : rows) {
        system.screens = {host::ScreenRect{0, 0, row.screenWidth, row.screenHeight}};
        // A row ends in window mode, so the next one has to enter full screen again after the new
        // screen has been set; otherwise the backdrop would still have the size from the row
        // before.
        if (!window->IsFullScreenLayout()) {
            ASSERT_EQ(backdrop->ToggleWindowMode(), kSuccess);
        }
        ASSERT_EQ(window->IsFullScreenLayout(), 1) << row.screenWidth;
        EXPECT_EQ(backdrop->GetWidth(), row.screenWidth);
        ASSERT_EQ(backdrop->ToggleWindowMode(), kSuccess);
        EXPECT_EQ(window->GetWidth(), row.width) << row.screenWidth;
        EXPECT_EQ(window->GetHeight(), row.height) << row.screenWidth;
        EXPECT_EQ(backdrop->GetWidth(), row.width) << row.screenWidth;
    }
}

TEST_F(PanesTest, TheResizeGripStopsAtTwoHundred) {
    CWindowBase* window = GetCurrentWindowGlobal();
    ASSERT_NE(window, nullptr);
    auto* shell = dynamic_cast<CAppMac*>(&app);
    ASSERT_NE(shell, nullptr);
    const zCPoint origin = window->GetPosition();
    // The drag is measured from where the pointer is at the press, so this position is the base
    // for the sizes below. The window is 1024 by 768 at that moment.
    input.pointerX = origin.x + 1000;
    input.pointerY = origin.y + 750;
    CWindowEvent press;
    press.kind = CWindowEvent::Kind::Pointer;
    press.pointer.kind = 1;
    press.pointer.button = 1;
    // The button has to be noted as held before the grip handler is called, because the handler
    // follows the drag within that one call.
    shell->NoteHeldInput(press);
    // The pointer goes far up and left, then a little back, then the button goes up.
    const std::vector<zCPoint> path = {{700, 500}, {-400, -300}, {-5000, -5000}, {10, 10}};
    size_t step = 0;
    std::vector<zCPoint> sizes;
    loop.onProcess = [&] {
        // The size is recorded before the pointer moves, so sizes[0] is the size at the start and
        // sizes[1] the result of the first step in path.
        sizes.push_back(zCPoint(window->GetWidth(), window->GetHeight()));
        if (step < path.size()) {
            input.pointerX = origin.x + path[step].x;
            input.pointerY = origin.y + path[step].y;
            ++step;
            return;
        }
        // Once the path is used up the button is released, which ends the drag. The event is a
        // copy of the press with another kind, so the button is the same.
        CWindowEvent release = press;
        release.pointer.kind = 2;
        shell->NoteHeldInput(release);
    };
    EXPECT_EQ(CPGXBackdrop::OnResizeGripDown(reinterpret_cast<uintptr_t>(backdrop), BackdropProbe(backdrop).resizeGrip, nullptr,
                                             nullptr),
              kSuccess);
    ASSERT_GE(sizes.size(), 4u);
    // The first step moves the pointer from (1000, 750) to (700, 500), that is by -300 and -250,
    // and 1024 by 768 becomes 724 by 518.
    EXPECT_EQ(sizes[1], zCPoint(724, 518));
    // The last point, (10, 10), would give 34 by 28, so the limit of 200 still holds after the
    // pointer has come back from far outside.
    EXPECT_EQ(window->GetWidth(), 200);
    EXPECT_EQ(window->GetHeight(), 200);
    // The grip must give back the pointer capture it took for the drag, or later pointer events
    // would keep going to it.
    EXPECT_EQ(backdrop->captureStack.size, 0);
}

TEST_F(PanesTest, TheNewPaintingPaneWaitsForTheSavePromptWhenThereAreChanges) {
    int32_t modified = 1;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgProjectModified, nullptr, &modified), kSuccess);
    ASSERT_EQ(backdrop->ShowNewFilePane(0), kSuccess);
    EXPECT_EQ(BackdropProbe(backdrop).pendingAction, 1);
    // The save prompt opened for a new painting; the new-painting pane did not.
    ASSERT_FALSE(factory.log.empty());
    // The 2 at the end is the action for a new painting, the same number the prompt's answers
    // carry back to the backdrop.
    EXPECT_EQ(factory.log.back(), "pane4 show 11 2");

    // With 1 the question is skipped: the new-painting pane opens although the painting still
    // counts as modified.
    ASSERT_EQ(backdrop->ShowNewFilePane(1), kSuccess);
    EXPECT_EQ(factory.log.back(), "pane1 show 11 0");
}

TEST_F(PanesTest, TheSwatchFloaterTogglesAndAMissingFloatingColourAnswersTwo) {
    RecordingPane* swatches = Docked(CPaneKind::kSwatchFloater);
    // SetUp left the floater shown, so the first toggle hides it and the second brings it back.
    ASSERT_EQ(backdrop->ToggleSwatchFloater(), kSuccess);
    EXPECT_EQ(swatches->shown, 0);
    ASSERT_EQ(backdrop->ToggleSwatchFloater(), kSuccess);
    EXPECT_EQ(swatches->shown, 1);
    EXPECT_EQ(backdrop->HideFloatingColour(), kHandledResult);
}

TEST_F(PanesTest, AReferencePaneGivenUpHalfMadeLeavesNoWidgetBehind) {
    CWidget* container = backdrop->FindById(kReferencePanesId);
    // Reference panes go into their own container widget if there is one, and otherwise straight
    // into the backdrop. The children have to be counted in the right one for the check to mean
    // anything.
    if (!container) container = backdrop;
    factory.rooted = {CPaneKind::kReference};
    const struct {
        const char* name;
        zResult load;
        zResult show;
    } cases[] = {
        {"the record cannot be read", kInvalidFile, kSuccess},
        {"the pane cannot be shown", kSuccess, kOutOfMemory},
    };
    // The first case fails while loading, the second after a successful load when the pane is to
    // be shown. Both must delete the pane, take its widget out of the container and keep it off
    // the reference list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t children = container->children.size;
        factory.loadAnswer = c.load;
        factory.showAnswer = c.show;
        EXPECT_NE(backdrop->AddReferencePaneFromData(nullptr, 40), kSuccess);
        EXPECT_EQ(factory.log.back(), "pane29 deleted");
        EXPECT_EQ(container->children.size, children);
        EXPECT_EQ(backdrop->Panes().References().size, 0);
    }
}

TEST_F(PanesTest, ReferencePanesAreKeptInOrderAndForgottenWhenClosed) {
    // Starts from an unmodified painting, so the 1 read back further down comes from the calls in
    // between.
    int32_t unsaved = 0;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgProjectModified, nullptr, &unsaved), kSuccess);
    // The sizes differ so that a single load can be told apart in the log, as with the 50 looked
    // for below.
    for (int64_t size : {40, 50, 60}) ASSERT_EQ(backdrop->AddReferencePaneFromData(nullptr, size), kSuccess);
    ASSERT_EQ(backdrop->Panes().References().size, 3);
    EXPECT_NE(std::find(factory.log.begin(), factory.log.end(), "pane29 load 50"), factory.log.end());

    // A pane that cannot be made is deleted and leaves the list as it was.
    factory.refusing = {CPaneKind::kReference};
    EXPECT_EQ(backdrop->AddReferencePaneFromData(nullptr, 70), kCreateObjectError);
    EXPECT_EQ(backdrop->Panes().References().size, 3);
    EXPECT_EQ(factory.log.back(), "pane29 deleted");

    // The pointers are saved now because the list drops them on closing, and the test needs them
    // at the end to delete the panes.
    CBackdropPane* first = backdrop->Panes().References().data[0];
    CBackdropPane* middle = backdrop->Panes().References().data[1];
    CBackdropPane* last = backdrop->Panes().References().data[2];
    ASSERT_EQ(backdrop->CloseTransientPanes(middle, 0), kSuccess);
    ASSERT_EQ(backdrop->Panes().References().size, 2);
    // Closing the middle pane moves the last one down to index 1, so the list has no gap and the
    // order of the others is kept.
    EXPECT_EQ(backdrop->Panes().References().data[1], last);
    int32_t modified = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgProjectModified, nullptr, &modified), kSuccess);
    EXPECT_EQ(modified, 1);
    // A null pane stands for all of them, so the two that are left are closed in one call.
    ASSERT_EQ(backdrop->CloseTransientPanes(nullptr, 0), kSuccess);
    EXPECT_EQ(backdrop->Panes().References().size, 0);
    // The panes delete themselves once hidden; the recording ones are left to the test.
    EXPECT_EQ(factory.log.back(), "pane29 hide");
    for (CBackdropPane* pane : {first, middle, last}) delete pane;
}
