// The busy and progress panes on the application's window, driven by progress objects
// and by their commands: which pane a progress object opens, the percentage and the bar,
// the event passes after each change, the still cover that holds the input, and the
// turning ring.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/layers/CKV3LayerTransformPanel.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/progress/CKV2Busy.h"
#include "app/panes/progress/CKV2Progress.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeTrack.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/host/input.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "framework/widgets/image/CStaticWidget.h"
#include "tests/support/BackdropProbe.h"
#include "tests/support/BusyRingWatch.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/ProgressStartListener.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Utf8(const zCString& text) { return text.ToUTF8(); }

class WorkPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        busy = PaneIn<CKV2Busy>(harness.backdrop);
        progress = PaneIn<CKV2Progress>(harness.backdrop);
        ASSERT_NE(busy, nullptr);
        ASSERT_NE(progress, nullptr);
    }

    // A progress object's commands without its clock: the one that opens, values, the end.
    void Open(zCProgress& work, CKV2WorkPane* pane) {
        (void)pane->OnCommand(kProgressStart, reinterpret_cast<intptr_t>(&work), 0);
    }
    int32_t Value(CKV2WorkPane* pane, zCProgress& work, intptr_t p2) {
        return pane->OnCommand(kProgressValue, reinterpret_cast<intptr_t>(&work), p2);
    }
    std::string Percent() { return Utf8(progress->percentText->GetText()); }
    std::string PercentOf(const char* number) {
        return std::string(number) + Utf8(harness.app.GetStringTable()->GetStringField(kProgressPercentTextId, 0));
    }
    int32_t FullBar() { return static_cast<int32_t>(progress->bar->GetUserValue(0)); }
    CStaticWidget* Cover() {
        for (int32_t i = 0; i < harness.backdrop->children.size; ++i)
            if (auto* still = dynamic_cast<CStaticWidget*>(harness.backdrop->children.data[i])) return still;
        return nullptr;
    }
    std::string Title(uint32_t id) {
        return Utf8(dynamic_cast<CTxWidget*>(harness.backdrop->FindById(id))->GetText());
    }

    // The doors that take a picture in: all but a paste ask for its file in a dialog.
    enum class Door { kReference, kStencil, kTracing, kImport, kPaste, kNewPaintingSource };
    // Goes through the door as the user would, with what the dialogs and the clipboard hold.
    void GoThrough(Door door) {
        switch (door) {
            case Door::kReference:
            case Door::kPaste:
                harness.input.modifiers = host::kModCtrl;
                (void)harness.KeyDown(door == Door::kReference ? 'r' : 'v');
                harness.input.modifiers = 0;
                break;
            case Door::kStencil:
                // The stencils' own library makes the stencil: here the picture is read
                // and let go.
                (void)harness.backdrop->LoadStencilImage(nullptr, 0, zCPoint(-1, -1));
                break;
            case Door::kTracing: EXPECT_EQ(harness.backdrop->ChooseTracingImage(), kSuccess); break;
            case Door::kImport: EXPECT_EQ(harness.backdrop->ImportImage(), kSuccess); break;
            case Door::kNewPaintingSource: {
                auto* pane = PaneIn<CNewFile>(harness.backdrop);
                ASSERT_NE(pane, nullptr);
                EXPECT_EQ(pane->ChooseSourceImage(), kSuccess);
                break;
            }
        }
    }

    PaneHarness harness;
    CKV2Busy* busy = nullptr;
    CKV2Progress* progress = nullptr;
};

TEST_F(WorkPanesTest, TheStyleChoosesThePane) {
    {
        zCProgress work(10, zCString(u"Saving the painting"), 0);
        EXPECT_TRUE(progress->IsShown());
        EXPECT_FALSE(busy->IsShown());
        EXPECT_EQ(Title(kProgressTitleId), "Saving the painting");
    }
    EXPECT_FALSE(progress->IsShown());
    {
        zCProgress work(0, zCString(u"Undoing"), 1);
        EXPECT_TRUE(busy->IsShown());
        EXPECT_FALSE(progress->IsShown());
        EXPECT_EQ(Title(kBusyTitleId), "Undoing");
    }
    EXPECT_FALSE(busy->IsShown());
    EXPECT_EQ(Cover(), nullptr);
}

TEST_F(WorkPanesTest, ValuesShowThePercentageAndTheBar) {
    zCProgress work(0, zCString(u"Loading"), 0);
    ASSERT_TRUE(progress->IsShown());
    ASSERT_GT(FullBar(), 0);
    EXPECT_EQ(FullBar(), harness.backdrop->FindById(kProgressTrackId)->GetWidth() - 6);
    struct ValueCase {
        intptr_t p2;
        const char* percent;
        int32_t barWidth;  // -1: half the full bar, rounded
    };
    const ValueCase cases[] = {
        {8388608, "50", -1}, {16777215, "100", FullBar()}, {33554430, "100", FullBar()}, {0, "0", 0},
        {-5, "0", 0},        {1677722, "10", static_cast<int32_t>(std::lround(FullBar() * 0.1f))},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(Value(progress, work, c.p2), 0) << c.p2;
        EXPECT_EQ(Percent(), PercentOf(c.percent)) << c.p2;
        const int32_t expected = c.barWidth >= 0 ? c.barWidth : static_cast<int32_t>(std::lround(FullBar() * 0.5f));
        EXPECT_EQ(progress->bar->GetWidth(), expected) << c.p2;
    }
    // The busy pane answers the values without showing.
    EXPECT_FALSE(busy->IsShown());
}

TEST_F(WorkPanesTest, TheBarUncoversItsPictureFromTheLeft) {
    zCProgress work(0, zCString(u"Loading"), 0);
    (void)Value(progress, work, 8388608);
    CImage* image = progress->bar->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(progress->barPicture, nullptr);
    const int32_t w = progress->bar->GetWidth();
    CImNav shown(image, nullptr);
    CImNav picture(progress->barPicture.get(), nullptr);
    ASSERT_TRUE(shown.valid && picture.valid);
    for (int32_t x : {0, w / 2, w - 1})
        EXPECT_EQ(shown.At(x, progress->bar->GetHeight() / 2), picture.At(x, progress->bar->GetHeight() / 2)) << x;
    ASSERT_FALSE(harness.SavePaneShot("progress-half").empty());
}

TEST_F(WorkPanesTest, EveryChangeRunsTheEventPassesButARepeatNone) {
    zCProgress work(0, zCString(u"Loading"), 0);
    int before = harness.loop.pendingPasses;
    (void)Value(progress, work, 8388608);
    EXPECT_EQ(harness.loop.pendingPasses - before, kWorkPaneEventPasses);
    before = harness.loop.pendingPasses;
    (void)Value(progress, work, 8388608);
    EXPECT_EQ(harness.loop.pendingPasses, before);
    // A busy pane turns and passes on every value.
    zCProgress spinning(0, zCString(u"Undoing"), 1);
    before = harness.loop.pendingPasses;
    (void)Value(busy, spinning, 0);
    EXPECT_EQ(harness.loop.pendingPasses - before, kWorkPaneEventPasses);
}

TEST_F(WorkPanesTest, AnEmptyTitleShowsTheUntitledText) {
    const std::string untitled = Utf8(harness.app.GetStringTable()->GetStringField(kWorkPaneUntitledId, 0));
    ASSERT_FALSE(untitled.empty());
    {
        zCProgress work(0, zCString(u""), 0);
        EXPECT_EQ(Title(kProgressTitleId), untitled);
    }
    zCProgress spinning(0, zCString(u""), 1);
    EXPECT_EQ(Title(kBusyTitleId), untitled);
}

TEST_F(WorkPanesTest, WidthFollowsTheTitle) {
    {
        zCProgress work(0, zCString(u"A"), 0);
        EXPECT_EQ(progress->rootWidget->GetWidth(), kProgressMinWidth);
    }
    {
        const std::u16string title = u"Exporting every layer of the painting as a layered file, one by one";
        zCProgress work(0, zCString(title.c_str()), 0);
        auto* text = dynamic_cast<CTxWidget*>(harness.backdrop->FindById(kProgressTitleId));
        const int32_t wide = text->GetWidth() + 30 + progress->percentText->GetWidth();
        EXPECT_GT(progress->rootWidget->GetWidth(), kProgressMinWidth);
        // Measured with the widest percentage.
        EXPECT_GE(progress->rootWidget->GetWidth(), wide);
        // The bar's picture spans the wider track: a full bar fills it.
        (void)Value(progress, work, 16777215);
        EXPECT_EQ(progress->bar->GetWidth(), harness.backdrop->FindById(kProgressTrackId)->GetWidth() - 6);
        ASSERT_NE(progress->barPicture, nullptr);
        EXPECT_EQ(progress->barPicture->width, progress->bar->GetWidth());
    }
    zCProgress spinning(0, zCString(u"Busy"), 1);
    auto* title = dynamic_cast<CTxWidget*>(harness.backdrop->FindById(kBusyTitleId));
    EXPECT_EQ(busy->rootWidget->GetWidth(), title->GetWidth() + 30 + busy->spinner->GetWidth());
    // The ring stands 10 pixels from the right edge, centred on the height.
    EXPECT_EQ(busy->spinner->bounds.right, busy->rootWidget->GetWidth() - 10);
    EXPECT_EQ(busy->spinner->bounds.top + busy->spinner->GetHeight() / 2, busy->rootWidget->GetHeight() / 2);
}

TEST_F(WorkPanesTest, WhileShownTheInputDoesNotReachTheProgram) {
    const int32_t toggleBefore = BackdropProbe(harness.backdrop).dockedPlacementToggle;
    {
        zCProgress work(0, zCString(u"Saving"), 0);
        CStaticWidget* cover = Cover();
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->captured, 1);
        EXPECT_EQ(cover->GetWidth(), harness.backdrop->GetWidth());
        EXPECT_EQ(cover->GetHeight(), harness.backdrop->GetHeight());
        ASSERT_GT(harness.backdrop->captureStack.size, 0);
        EXPECT_EQ(harness.backdrop->captureStack.data[harness.backdrop->captureStack.size - 1], cover);
        // The menus are off, the shortcuts and the keys go nowhere.
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 1);
        for (int32_t key : {9, int32_t{'n'}, 27, 13}) {
            zHandledCell handled = 0;
            (void)harness.backdrop->DispatchKeyDown(&handled, key);
        }
        EXPECT_EQ(BackdropProbe(harness.backdrop).dockedPlacementToggle, toggleBefore);
        EXPECT_TRUE(progress->IsShown());
    }
    EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
    EXPECT_EQ(harness.backdrop->captureStack.size, 0);
    // Afterwards the same key is the program's again.
    zHandledCell handled = 0;
    (void)harness.backdrop->DispatchKeyDown(&handled, 9);
    EXPECT_NE(BackdropProbe(harness.backdrop).dockedPlacementToggle, toggleBefore);
}

// Work that opens something holding the window (the transform panel a paste brings, a
// popup menu) leaves that hold on top when it ends: the cover takes only its own entry, and
// the keys then go to what holds the window. A hold taken before the work is the top again.
TEST_F(WorkPanesTest, AHoldTakenAroundTheWorkOutlastsTheCover) {
    harness.backdrop->paneAnimationEnabled = 0;
    CProjectInfo project(400, 300, zCString(u"work"), zCString(u""), 0);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    RecordingTarget popupOwner;
    auto panel = [&]() -> CWidget* {
        if (harness.backdrop->ShowLayerTransformPanel(0) != kSuccess) return nullptr;
        auto* shown = PaneIn<CKV3LayerTransformPanel>(harness.backdrop);
        return shown && shown->IsShown() ? shown->GetRootWidget() : nullptr;
    };
    auto popup = [&]() -> CWidget* {
        if (popups->ShowPopup(&popupOwner, kTransformViewMenuId, -1, zCPoint(200, 150), 0, nullptr, 0, nullptr, 0))
            return nullptr;
        return popups->layer;
    };
    auto nothing = []() -> CWidget* { return nullptr; };
    struct Case {
        const char* name;
        std::function<CWidget*()> before;  // the hold taken before the work
        std::function<CWidget*()> during;  // the hold taken while the cover lies over the window
        int32_t modalPanes;                // while the hold stays
    };
    const Case cases[] = {
        {"a panel during the work", nothing, panel, 1},
        {"a popup during the work", nothing, popup, 0},
        {"nothing", nothing, nothing, 0},
        {"a panel before the work", panel, nothing, 1},
    };
    zCArray<CWidget*>& stack = harness.backdrop->captureStack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(stack.size, 0);
        CWidget* held = c.before();
        {
            zCProgress work(0, zCString(u"Pasting"), 1);
            ASSERT_NE(Cover(), nullptr);
            if (CWidget* during = c.during()) held = during;
        }
        EXPECT_EQ(Cover(), nullptr);
        if (!held) {
            EXPECT_EQ(stack.size, 0);
            EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
            continue;
        }
        // The hold alone stays, as modal as it was pushed.
        ASSERT_EQ(stack.size, 1);
        EXPECT_EQ(stack.data[0], held);
        EXPECT_EQ(held->modal, 1);
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), c.modalPanes);
        // Escape is the hold's: it closes the panel or the popup.
        (void)harness.KeyDown(27);
        harness.RunFor(600);
        EXPECT_EQ(stack.size, 0);
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
        EXPECT_FALSE(held->IsVisible());
    }
}

TEST_F(WorkPanesTest, AHiddenPaneIgnoresValuesAndTheEnd) {
    zCProgress work(0, zCString(u"x"), 0);
    ASSERT_EQ(progress->Hide(0, 0, 0, 0), kSuccess);
    const int before = harness.loop.pendingPasses;
    (void)Value(progress, work, 8388608);
    EXPECT_EQ(harness.loop.pendingPasses, before);
    EXPECT_FALSE(progress->IsShown());
    EXPECT_EQ(progress->OnCommand(kProgressEnd, reinterpret_cast<intptr_t>(&work), 0), 0);
}

TEST_F(WorkPanesTest, TheRingTurnsWithItsClock) {
    zCProgress work(0, zCString(u"Undoing the last step"), 1);
    auto* clock = dynamic_cast<CTimeTrack*>(busy->spinner->GetUserObject(0));
    ASSERT_NE(clock, nullptr);
    float last = busy->spinner->GetAngle();
    int turned = 0;
    for (int i = 0; i < 8; ++i) {
        harness.clock.AdvanceMilliseconds(110);
        (void)Value(busy, work, 0);
        const float angle = busy->spinner->GetAngle();
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, 1.0f);
        if (angle != last) ++turned;
        last = angle;
    }
    EXPECT_GE(turned, 6);
    ASSERT_FALSE(harness.SavePaneShot("busy").empty());
}

// Every door that decodes a picture the user chose shows the program at work (the ring
// or the bar over a still picture of the window) for a picture that takes a while; the
// doors that show it only then do not flash it for a small one.
TEST_F(WorkPanesTest, EachDoorTakingAPictureShowsTheWorkOfALargeOne) {
    const struct {
        const char* name;
        Door door;
        int32_t side;
        bool shown;
    } rows[] = {
        {"Ctrl+R, large", Door::kReference, 2000, true},
        {"Ctrl+R, small", Door::kReference, 64, false},
        {"a stencil image, large", Door::kStencil, 2000, true},
        {"a stencil image, small", Door::kStencil, 64, false},
        {"the tracing image, large", Door::kTracing, 2000, true},
        {"Import Image as Layer, large", Door::kImport, 2000, true},
        {"Ctrl+V, large", Door::kPaste, 2000, true},
    };
    harness.backdrop->paneAnimationEnabled = 0;
    TempFolder docs;
    host::FakeDialogs dialogs;
    host::FakeClipboard clipboard;
    CSystemLayerClipboard layerClipboard;
    zCServiceScope<CLayerClipboard> layerClipboardInstalled{gLayerClipboard, &layerClipboard};
    ProgressStartListener listener;
    ASSERT_EQ(harness.app.AddCommandTarget(&listener), kSuccess);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF336699u, row.side, row.side);
        const std::string file = docs.File(std::to_string(row.side) + ".png");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
        dialogs.script.push_back({host::DialogAnswer::kChosen, file, {}, {}, {}});
        listener.styles.clear();
        harness.alerts.shown.clear();
        if (row.door == Door::kPaste) {
            dialogs.script.clear();
            clipboard.flavours.clear();
            clipboard.Hold("image/png", png);
        }
        GoThrough(row.door);
        EXPECT_TRUE(harness.alerts.shown.empty()) << harness.alerts.shown[0].text;
        EXPECT_EQ(!listener.styles.empty(), row.shown);
        EXPECT_FALSE(busy->IsShown());
        EXPECT_FALSE(progress->IsShown());
        EXPECT_EQ(Cover(), nullptr);
        // The transform panel a paste or an import brings is put away for the next door.
        (void)harness.KeyDown(27);
        harness.RunFor(600);
    }
    EXPECT_TRUE(dialogs.script.empty()) << "every dialog was asked";
    harness.app.RemoveCommandTarget(&listener);
}


// Every door that reads a picture the user chose in a file dialog reads a large one under
// the busy ring, which comes up over the window drawn whole once the dialog has closed:
// the ring, not what the dialog left on the screen, shows the program at work.
TEST_F(WorkPanesTest, EachDoorAfterADialogReadsALargePictureUnderTheRingOverTheWholeWindow) {
    harness.backdrop->paneAnimationEnabled = 0;
    auto* newPainting = PaneIn<CNewFile>(harness.backdrop);
    ASSERT_NE(newPainting, nullptr);
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    const CImage* tracingBefore = nullptr;
    const struct {
        const char* name;
        Door door;
        std::function<bool()> read;  // none: the door keeps nothing a test can see
    } rows[] = {
        {"Ctrl+R", Door::kReference, [&] { return harness.backdrop->Panes().References().size > 0; }},
        {"a stencil image", Door::kStencil, {}},
        {"the tracing image", Door::kTracing, [&] { return canvas->tracingImage != tracingBefore; }},
        {"the new painting's source image", Door::kNewPaintingSource,
         [&] { return newPainting->sourceImageSize.x > 0; }},
    };
    TempFolder docs;
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF336699u, 2000, 2000);
    const std::string file = docs.File("large.png");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    host::FakeDialogs dialogs;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.door == Door::kNewPaintingSource) {
            ASSERT_EQ(newPainting->Show(0, 1, 0, 0, nullptr), kSuccess);
            ASSERT_EQ(newPainting->ForgetSourceImage(), kSuccess);
        }
        tracingBefore = canvas->tracingImage;
        dialogs.script.push_back({host::DialogAnswer::kChosen, file, {}, {}, {}});
        harness.alerts.shown.clear();
        BusyRingWatch watch(*busy, harness.Shell().surface, harness.backdrop->GetWidth(),
                            harness.backdrop->GetHeight(), row.read);
        ASSERT_EQ(harness.app.AddCommandTarget(&watch), kSuccess);
        GoThrough(row.door);
        harness.app.RemoveCommandTarget(&watch);
        EXPECT_TRUE(harness.alerts.shown.empty()) << harness.alerts.shown[0].text;
        EXPECT_TRUE(dialogs.script.empty()) << "the dialog was asked";
        EXPECT_EQ(watch.starts, 1);
        EXPECT_TRUE(watch.shownAtStart);
        EXPECT_TRUE(watch.windowDrawnAtStart) << "the window is drawn whole before the picture is read";
        if (row.read) {
            EXPECT_FALSE(watch.readAtStart);
            EXPECT_TRUE(watch.readAtEnd) << "the picture is read while the ring is up";
        }
        EXPECT_FALSE(busy->IsShown());
        EXPECT_EQ(Cover(), nullptr);
        if (row.door == Door::kNewPaintingSource) (void)newPainting->Hide(0, 0, 0, 0);
    }
}

}  // namespace
