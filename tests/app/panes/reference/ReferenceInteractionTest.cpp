// Handling a reference pane with the pointer: scaling by a corner, turning by an edge,
// moving, panning and zooming by the centre, sampling colours, the secondary drag and
// its menu, the zoom handle, the context menu's items, the cursor answers and the
// panel's fade.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/app/panes/reference/ReferenceFixture.h"

namespace {

// These tests drive a restored reference pane with simulated pointer and key input, then read its
// place, size, angle, zoom and pan, and the messages recorded by the backbone. The helpers set the
// shell's pointer, held buttons and keys first, and the press handler then reads that state on its
// idle passes, so a whole drag is over when the helper returns. Menu items and cursor queries go
// straight to the pane's message handler. Message counts build up over a test, so tests with
// several rows clear the recorded list between them.
class ReferenceInteractionTest : public ReferenceFixture {
protected:
    // True asks the fixture for the recording backbone, which Count and the message checks read
    // from.
    ReferenceInteractionTest() : ReferenceFixture(true) {}

    // A restored upright pane of the side, centred in the window.
    CKV2Reference* UprightPane(int32_t side = 300, int32_t width = 90, int32_t height = 60) {
        ReferenceFields fields;
        fields.width = width;
        fields.height = height;
        // The fixture's default tilt is 0.05. With 0 the picture's axes match the window's, so
        // pointer offsets can be compared directly with moves and pans.
        fields.radians = 0.0f;
        fields.side = side;
        CKV2Reference* pane = Restore(Record(fields));
        // ASSERT cannot be used in a function that returns a value, so a failure is noted here and
        // callers assert on the returned pointer themselves.
        EXPECT_NE(pane, nullptr);
        if (pane) {
            EXPECT_NE(pane->rotater, nullptr);
        }
        return pane;
    }
    // A left press at the point held for the pointer positions, one per idle pass.
    void Drag(const zCPoint& at, const std::vector<zCPoint>& path) {
        harness.Click(at, static_cast<int>(path.size()), [&](int pass) {
            // The held press lasts one pass per position; the bound keeps a further pass from
            // reading beyond the path.
            if (pass < static_cast<int>(path.size())) harness.Shell().mouse = path[static_cast<size_t>(pass)];
        });
    }
    // Each idle pass from now on puts the pointer at the path's next position.
    void FollowPath(const std::vector<zCPoint>& path) {
        size_t next = 0;
        // The index is copied into the closure, so a new call starts from the first position
        // again. The path is held by reference: it must outlive the step, and the callers set step
        // back to null before it goes.
        harness.step = [this, &path, next](int) mutable {
            if (next < path.size()) harness.Shell().mouse = path[next++];
        };
    }
    // A right press at the point held the same way.
    void SecondaryDrag(const zCPoint& at, const std::vector<zCPoint>& path) {
        harness.MoveTo(at);
        FollowPath(path);
        // The passes run while the press is being dispatched, so the path and the held count must
        // be in place before it and are taken away after it.
        harness.Shell().rightHeldFor = static_cast<int>(path.size());
        zHandledCell handled = 0;
        zCPoint point = at;
        (void)harness.backdrop->DispatchRightDown(&handled, &point);
        harness.Shell().rightHeldFor = 0;
        harness.step = nullptr;
        handled = 0;
        // The release happens where the path ended, not where the press began, and with the
        // handled flag cleared of what the press left in it.
        point = harness.Shell().mouse;
        (void)harness.backdrop->DispatchRightUp(&handled, &point);
    }
    size_t Count(uint32_t id) const { return harness.backbone->With(id).size(); }
    CKV2PopupManager* Popups() {
        return PaneIn<CKV2PopupManager>(harness.backdrop);
    }
    int32_t CursorAt(CKV2Reference* pane, const zCPoint& window) {
        harness.Shell().mouse = window;
        // This value is not a cursor the tests expect. If it comes back unchanged, the pane gave
        // no answer.
        int32_t answer = -100;
        (void)pane->HandleMessage(kMsgCursorQuery, pane->rotater, reinterpret_cast<intptr_t>(&answer), 0);
        return answer;
    }
    static zCPoint Plus(const zCPoint& p, int32_t dx, int32_t dy) { return zCPoint(p.x + dx, p.y + dy); }
    zResult Choose(CKV2Reference* pane, uint32_t item) {
        // No popup is opened: a bare menu carrying the pane's menu id is enough for the pane to
        // accept the item as its own.
        CKV2PopupMenu menu;
        menu.descriptionId = static_cast<int32_t>(kReferenceMenuId);
        return static_cast<zResult>(pane->HandleMessage(kMsgPopupItemChosen.id, &menu, item, 1));
    }
};

TEST_F(ReferenceInteractionTest, CornerDragScalesAboutTheCentreDownTo120) {
    struct Row {
        const char* name;
        zCPoint start;
        zCPoint stopped;
    } rows[] = {{"square", zCPoint(300, 300), zCPoint(120, 120)}, {"wide", zCPoint(400, 200), zCPoint(240, 120)}};
    for (const Row& row : rows) {
        // A picture of the wide widget's shape, so that its corners lie inside both.
        CKV2Reference* pane = UprightPane(300, 200, 100);
        ASSERT_NE(pane, nullptr);
        // The pane is restored as a square of 300 and resized here. The layout has to follow
        // before the centre and the corner are read, because both must belong to the new size.
        ASSERT_EQ(pane->rotater->SetSize(row.start, 0), kSuccess);
        pane->Layout(0);
        const zCFPoint centre = RootCentre(pane);
        const zCPoint corner = DisplayToWindow(pane, zCPoint(1, 1));
        const zCPoint middle = PaneHarness::CentreOf(pane->rotater);
        // The last two positions are 2 and 1 pixels off the middle on each axis, far nearer than a
        // pane of the smallest size would need, so the limit must hold.
        Drag(corner, {Plus(corner, 10, 10), Plus(middle, -2, -2), Plus(middle, -1, -1)});
        EXPECT_EQ(pane->rotater->GetWidth(), row.stopped.x) << row.name;
        EXPECT_EQ(pane->rotater->GetHeight(), row.stopped.y) << row.name;
        EXPECT_NEAR(RootCentre(pane).x, centre.x, 1.0f) << row.name;
        EXPECT_NEAR(RootCentre(pane).y, centre.y, 1.0f) << row.name;
        // The drag has three positions but must announce its change once.
        EXPECT_EQ(Count(kMsgReferencePaneChanged.id), 1u) << row.name;
        // The count in the next row starts from zero again.
        harness.backbone->messages.clear();
    }
}

TEST_F(ReferenceInteractionTest, EdgeDragTurnsByTheSweptAngle) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    // Clear of the pin, which stands on the middle of the top edge.
    const zCPoint top = DisplayToWindow(pane, zCPoint(20, 1));
    const zCPoint centre = PaneHarness::CentreOf(pane->rotater);
    // From above the centre round to straight right of it.
    Drag(top, {Plus(centre, 50, -50), Plus(centre, 100, 0)});
    // Angles are taken from the pointer to the centre. The press is up and left of the centre, so
    // b0 lies between 0 and a quarter turn.
    const double b0 = std::atan2(static_cast<double>(centre.y - top.y), static_cast<double>(centre.x - top.x));
    // The drag ends straight right of the centre, where the angle is atan2(0, -100), which is pi.
    // The turn is pi - b0, hence more than a quarter turn, and the check against 1 below confirms
    // its direction.
    EXPECT_NEAR(pane->rotater->GetAngle(), std::atan2(0.0, -100.0) - b0, 1e-4);
    EXPECT_GT(pane->rotater->GetAngle(), 1.0f);
}

TEST_F(ReferenceInteractionTest, CentreDragMovesPansOrZooms) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    const zCPoint centre = PaneHarness::CentreOf(pane->rotater);
    const zCPoint topLeft = pane->rootWidget->TopLeft();
    Drag(centre, {Plus(centre, 10, 5), Plus(centre, 30, 20)});
    // The pane moves by the last offset from the press, 30, 20. The offsets of the passes are not
    // added up, which would give 40, 25.
    EXPECT_EQ(pane->rootWidget->TopLeft(), Plus(topLeft, 30, 20));

    const zCPoint moved = PaneHarness::CentreOf(pane->rotater);
    harness.Shell().keysDown = {kKeyCommand};
    Drag(moved, {Plus(moved, 20, 0), Plus(moved, 50, 9)});
    // Fifty pixels to the right add 1 to the zoom, from 1 to 2. The 9 pixels down have no effect,
    // and the pane stays where it was.
    EXPECT_FLOAT_EQ(pane->zoom, 2.0f);
    EXPECT_EQ(pane->rootWidget->TopLeft(), Plus(topLeft, 30, 20));

    harness.Shell().keysDown = {kKeyShift};
    // This is a copy, so it keeps the pan from before the drag.
    const zCFPoint pan = pane->pan;
    Drag(moved, {Plus(moved, -8, -6)});
    // Upright: the picture follows the pointer by its own pixels.
    EXPECT_FLOAT_EQ(pane->pan.x, pan.x + 8.0f);
    EXPECT_FLOAT_EQ(pane->pan.y, pan.y + 6.0f);
    EXPECT_EQ(pane->rootWidget->TopLeft(), Plus(topLeft, 30, 20));
    // Move, zoom and pan have each announced one change.
    EXPECT_EQ(Count(kMsgReferencePaneChanged.id), 3u);
}

TEST_F(ReferenceInteractionTest, SamplingSendsOneColourPerDistinctPositionAndNeverMoves) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    const zCPoint centre = PaneHarness::CentreOf(pane->rotater);
    const zCPoint topLeft = pane->rootWidget->TopLeft();
    harness.Shell().keysDown = {kKeyOption};
    const zCPoint a = Plus(centre, 3, 3);
    const zCPoint b = Plus(centre, 40, -20);
    const zCPoint far(2, 2);
    // A position is sampled when it differs from the one before it: a, b, a and far give four
    // colours. Going back to a counts again, while the repeats do not.
    Drag(centre, {a, a, b, b, a, far, far});
    const auto colours = harness.backbone->With(kMsgCurrentColour.id);
    ASSERT_EQ(colours.size(), 4u);
    // Outside the pane the sampler reads whatever the window shows there.
    CPixel expected = 0;
    // The expected colour is read from the window at the same point, so the test does not depend
    // on what is drawn there.
    harness.backdrop->GetPixelAt(expected, far);
    EXPECT_EQ(static_cast<uint32_t>(colours[3].param), static_cast<uint32_t>(expected));
    EXPECT_EQ(pane->rootWidget->TopLeft(), topLeft);
    EXPECT_EQ(Count(kMsgReferencePaneChanged.id), 0u);
}

TEST_F(ReferenceInteractionTest, SecondaryPressOpensTheMenuUnlessItMovedSevenPixels) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    CKV2PopupManager* popups = Popups();
    ASSERT_NE(popups, nullptr);
    const zCPoint centre = PaneHarness::CentreOf(pane->rotater);
    const zCPoint topLeft = pane->rootWidget->TopLeft();
    // The pointer goes right one pixel at a time up to 10. The first 7 start the drag and are not
    // made up for, which leaves 10 - 7 = 3 pixels of movement.
    std::vector<zCPoint> path;
    for (int32_t x = 1; x <= 10; ++x) path.push_back(Plus(centre, x, 0));
    SecondaryDrag(centre, path);
    // The drag begins at 7 pixels: the pane moves the last 3, and no menu opens.
    EXPECT_EQ(pane->rootWidget->TopLeft(), Plus(topLeft, 3, 0));
    EXPECT_EQ(popups->owner, nullptr);

    const zCPoint moved = PaneHarness::CentreOf(pane->rotater);
    // The distance is judged on each axis alone: 6, -6 is about 8.5 pixels away in a straight line
    // but still counts as a press, so the menu opens.
    SecondaryDrag(moved, {Plus(moved, 3, 0), Plus(moved, 6, -6)});
    EXPECT_EQ(pane->rootWidget->TopLeft(), Plus(topLeft, 3, 0));
    EXPECT_EQ(popups->owner, pane);
    EXPECT_GT(popups->openMenus.size, 0);
}

TEST_F(ReferenceInteractionTest, ZoomHandleFollowsHorizontalMovesAndStopsAtOne) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    CWidget* handle = pane->rootWidget->FindById(kReferenceZoomHandleId);
    ASSERT_NE(handle, nullptr);
    const zCPoint start(500, 400);
    // The rows share one pane, and the zoom carries over from row to row. Each 50 pixels sideways
    // are worth 1: 25 to the right give 1.5, and 100 to the left from there would give -0.5, so
    // the zoom stops at 1.
    struct Row {
        const char* name;
        std::vector<zCPoint> path;
        float zoom;
    } rows[] = {
        {"left stays at 1", {zCPoint(490, 400), zCPoint(450, 400)}, 1.0f},
        {"up and down do nothing", {zCPoint(500, 380), zCPoint(500, 450)}, 1.0f},
        {"right zooms in", {zCPoint(510, 400), zCPoint(525, 430)}, 1.5f},
        {"and back left down to 1", {zCPoint(400, 400)}, 1.0f},
    };
    for (const Row& row : rows) {
        harness.Shell().mouse = start;
        FollowPath(row.path);
        harness.Shell().leftHeldFor = static_cast<int>(row.path.size());
        zHandledCell handled = 0;
        // The travel counts from the shell's pointer at 500, 400; this point just fills the
        // handler's parameter.
        zCPoint point(1, 1);
        // The handler is a plain function that receives its pane as an integer, so it can be
        // called here without a real click on the handle.
        EXPECT_EQ(CKV2Reference::OnViewHandlePress(reinterpret_cast<uintptr_t>(pane), handle, &handled, &point), 0);
        harness.step = nullptr;
        EXPECT_FLOAT_EQ(pane->zoom, row.zoom) << row.name;
        EXPECT_TRUE(pane->panel->IsVisible()) << row.name;
    }
}

TEST_F(ReferenceInteractionTest, ResetViewShowsTheWholePictureAgain) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    CImage* display = pane->DisplayImage();
    const uint32_t before = Pixel(display, 3, 2);
    // A negative x zooms in: the argument runs against the pointer's movement, as the pan does in
    // the Shift drag.
    pane->ZoomBy(zCFPoint(-100.0f, 0.0f));
    pane->PanBy(zCFPoint(30.0f, 20.0f));
    // The display image is drawn again with the zoom and pan, so the pixel checks below show what
    // the reset itself redraws.
    ASSERT_EQ(pane->RedrawView(0), kSuccess);
    ASSERT_EQ(Choose(pane, kReferenceItemResetView), kHandledResult);
    EXPECT_EQ(pane->zoom, 1.0f);
    EXPECT_EQ(pane->pan, zCFPoint(0.0f, 0.0f));
    // The image pointer was taken before the reset, so this also relies on the pane redrawing the
    // same image.
    EXPECT_EQ(Pixel(display, 3, 2), before);
    EXPECT_EQ(Pixel(display, 3, 2), kReferenceQuadrants[0]);
    // This pixel is near the opposite corner of the 90 by 60 picture. Finding both corner colours
    // shows that the whole picture is in view.
    EXPECT_EQ(Pixel(display, 86, 57), kReferenceQuadrants[3]);
    // The direct calls to zoom, pan and redraw announce nothing; the one message comes from the
    // menu item.
    EXPECT_EQ(Count(kMsgReferencePaneChanged.id), 1u);
}

// What the painting file keeps of a reference (its place, size, tilt, zoom and pan)
// marks the painting changed once a drag or menu item changed it, and only then.
TEST_F(ReferenceInteractionTest, ChangesThePaintingKeepsMarkItAndNothingElse) {
    struct Row {
        const char* name;
        std::function<void(CKV2Reference*)> act;
        size_t marks;
    };
    // A left press on the pane's widget, held while the pointer follows the path.
    using Press = int32_t (*)(uintptr_t, CWidget*, zHandledCell*, zCPoint*);
    // A failed assertion in here leaves just this lambda, and the row then goes on to its count.
    const auto pressOn = [this](CKV2Reference* pane, uint32_t widgetId, Press press, const std::vector<zCPoint>& path) {
        CWidget* widget = pane->rootWidget->FindById(widgetId);
        ASSERT_NE(widget, nullptr);
        harness.Shell().mouse = zCPoint(500, 400);
        // The step keeps a reference to the caller's path, which lasts until this call ends; the
        // step is cleared before that.
        FollowPath(path);
        harness.Shell().leftHeldFor = static_cast<int>(path.size());
        zHandledCell handled = 0;
        zCPoint point(1, 1);
        (void)press(reinterpret_cast<uintptr_t>(pane), widget, &handled, &point);
        harness.step = nullptr;
    };
    const Row rows[] = {
        {"moved by the centre",
         [this](CKV2Reference* pane) {
             const zCPoint c = PaneHarness::CentreOf(pane->rotater);
             Drag(c, {Plus(c, 10, 5)});
         },
         1},
        {"dragged by the centre and back",
         [this](CKV2Reference* pane) {
             const zCPoint c = PaneHarness::CentreOf(pane->rotater);
             // The drag ends where it began. What counts is the final state, so passing through
             // another place does not mark the painting.
             Drag(c, {Plus(c, 10, 5), c});
         },
         0},
        {"moved by the pin",
         [&](CKV2Reference* pane) { pressOn(pane, kReferencePinId, CKV2Reference::OnPinPress, {zCPoint(488, 404)}); },
         1},
        {"moved by the secondary button",
         [this](CKV2Reference* pane) {
             const zCPoint c = PaneHarness::CentreOf(pane->rotater);
             // Both positions are beyond the 7 pixels at which a secondary press turns into a
             // drag, so this moves the pane and opens no menu.
             SecondaryDrag(c, {Plus(c, 9, 0), Plus(c, 20, 3)});
         },
         1},
        {"sampled with Option held",
         [this](CKV2Reference* pane) {
             const zCPoint c = PaneHarness::CentreOf(pane->rotater);
             harness.Shell().keysDown = {kKeyOption};
             Drag(c, {Plus(c, 10, 5)});
             // The key must be let go again, or the centre drags of later rows would sample
             // colours instead of moving the pane.
             harness.Shell().keysDown = {};
         },
         0},
        {"zoomed by the handle",
         [&](CKV2Reference* pane) {
             pressOn(pane, kReferenceZoomHandleId, CKV2Reference::OnViewHandlePress, {zCPoint(525, 400)});
         }, 1},
        {"the handle pushed below a zoom of 1",
         [&](CKV2Reference* pane) {
             // Fifty pixels to the left would take the zoom from 1 to 0. It stays at 1, so nothing
             // changed and nothing is marked.
             pressOn(pane, kReferenceZoomHandleId, CKV2Reference::OnViewHandlePress, {zCPoint(450, 400)});
         }, 0},
        {"the view reset after a zoom",
         [this](CKV2Reference* pane) {
             // The direct call sends no mark of its own; the one expected comes from the reset
             // that undoes it.
             pane->ZoomBy(zCFPoint(-100.0f, 0.0f));
             ASSERT_EQ(Choose(pane, kReferenceItemResetView), kHandledResult);
         },
         1},
        {"the whole view reset",
         [this](CKV2Reference* pane) {
             // The item is still answered as handled when the view is already whole, but there is
             // no change to mark.
             ASSERT_EQ(Choose(pane, kReferenceItemResetView), kHandledResult);
         },
         0},
        {"a tilted picture straightened",
         [this](CKV2Reference* pane) {
             (void)pane->rotater->SetAngle(0.3f, 0);
             ASSERT_EQ(Choose(pane, kReferenceItemStraighten), kHandledResult);
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKV2Reference* pane = UprightPane();
        ASSERT_NE(pane, nullptr);
        // Whatever restoring the pane has sent is dropped here, so the count covers the row's
        // action alone.
        harness.backbone->messages.clear();
        row.act(pane);
        EXPECT_EQ(Count(kMsgSetModified.id), row.marks);
        ASSERT_EQ(harness.backdrop->CloseTransientPanes(pane, 0), kSuccess);
        harness.RunFor(100);
    }
}

TEST_F(ReferenceInteractionTest, MenuStraightensAndTracesWithThePooledPicture) {
    ReferenceFields fields;
    fields.radians = 0.3f;
    CKV2Reference* pane = Restore(Record(fields));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Choose(pane, kReferenceItemStraighten), kHandledResult);
    EXPECT_EQ(pane->rotater->GetAngle(), 0.0f);
    // The record's square of 240 was tilted by 0.3, and its bounding square measures 240 * (cos
    // 0.3 + sin 0.3), about 300. The upright widget has that size and not the record's 240.
    EXPECT_EQ(pane->rotater->GetWidth(), 300);

    ASSERT_EQ(Choose(pane, kReferenceItemTrace), kHandledResult);
    const auto traced = harness.backbone->With(kMsgSetTracingImage.id);
    ASSERT_EQ(traced.size(), 1u);
    // The message carries the image's address, and it is the pane's own source picture, not a
    // copy. The held mark checked next must be set while the picture is shared.
    EXPECT_EQ(reinterpret_cast<CImage*>(static_cast<intptr_t>(traced[0].param)), pane->sourceImage);
    EXPECT_NE(pane->sourceImage->held, 0);
    const auto shown = harness.backbone->With(kMsgShowTracingImage.id);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].param, 1);
    // A menu of another id is not this pane's.
    CKV2PopupMenu other;
    other.descriptionId = 51200;
    (void)pane->rotater->SetAngle(0.2f, 0);
    // The message is still answered as handled, so the unchanged angle is what shows that the item
    // was ignored.
    EXPECT_EQ(pane->HandleMessage(kMsgPopupItemChosen.id, &other, kReferenceItemStraighten, 1), kHandledResult);
    EXPECT_EQ(pane->rotater->GetAngle(), 0.2f);
}

TEST_F(ReferenceInteractionTest, CursorFollowsTheZones) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    // The points are placed relative to the display image, one pixel inside its borders, and
    // mapped to the window afterwards.
    const int32_t dw = pane->DisplayImage()->width;
    const int32_t dh = pane->DisplayImage()->height;
    struct Row {
        const char* name;
        zCPoint display;
        int32_t cursor;
    } rows[] = {
        {"top-left", zCPoint(1, 1), kReferenceCursorCornerDown},
        {"bottom-right", zCPoint(dw - 1, dh - 1), kReferenceCursorCornerDown},
        {"top-right", zCPoint(dw - 1, 1), kReferenceCursorCornerUp},
        {"bottom-left", zCPoint(1, dh - 1), kReferenceCursorCornerUp},
        {"left edge", zCPoint(1, dh / 2), kReferenceCursorTurn},
        {"bottom edge", zCPoint(dw / 2, dh - 1), kReferenceCursorTurn},
        {"centre", zCPoint(dw / 2, dh / 2), kReferenceCursorMove},
    };
    for (const Row& row : rows) EXPECT_EQ(CursorAt(pane, DisplayToWindow(pane, row.display)), row.cursor) << row.name;
    // Outside the picture, no answer.
    EXPECT_EQ(CursorAt(pane, zCPoint(1, 1)), -100);
    // Sampling: the backdrop's choice of sampling cursor.
    harness.Shell().keysDown = {kKeyOption};
    // The same point answered with the move cursor above, so a held Option key takes precedence
    // over the zone.
    EXPECT_EQ(CursorAt(pane, DisplayToWindow(pane, zCPoint(dw / 2, dh / 2))), kReferenceCursorSample);
    harness.backdrop->cursorManager.SetAltCursor(1);
    EXPECT_EQ(CursorAt(pane, DisplayToWindow(pane, zCPoint(dw / 2, dh / 2))), kReferenceCursorSampleAlt);
}

TEST_F(ReferenceInteractionTest, PanelFadesInUnderThePointerAndOutAway) {
    CKV2Reference* pane = UprightPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->panel, nullptr);
    EXPECT_EQ(pane->panel->GetOpacity(), 0);
    harness.MoveTo(PaneHarness::CentreOf(pane->rotater));
    // The fade runs on idle time, so three seconds are given for it to come up before the opacity
    // is read.
    harness.RunFor(3000);
    const int32_t lit = pane->panel->GetOpacity();
    EXPECT_GT(lit, 100);
    EXPECT_LE(lit, 200);
    harness.MoveTo(zCPoint(2, 2));
    harness.RunFor(3000);
    // The test asks for a drop below the lit value, not for a panel that has gone out completely.
    EXPECT_LT(pane->panel->GetOpacity(), lit);
}

}  // namespace
