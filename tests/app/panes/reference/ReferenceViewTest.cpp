// The reference pane's view: fitting a picture into the window, the new pane's size,
// place and tilt, drawing the framed view (frame, inner rectangle, pan limits, zoom),
// the zones, straightening, window resizes and the pane's deferred deletion.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/backdrop/Shortcut.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "framework/host/fake/FakeDialogs.h"
#include "tests/app/panes/reference/ReferenceFixture.h"

namespace {

using ReferenceViewTest = ReferenceFixture;

// Checks a picture pane's geometry and drawing against results worked out by hand. The plain tests
// feed tables to free functions that need no window. The fixture tests open or restore panes on a
// 1024 x 768 backdrop and read their widgets, or have a bare pane render into an image of the
// test's own. A rendering test sets zoom and pan, calls RenderView and samples single pixels,
// whose colours tell the frame, the empty area and the picture's quadrants apart. The closing
// tests check that a pane leaves the tree at once but is deleted at the next heartbeat.
TEST(ReferenceGeometry, FitsOnlyWhatIsTooLargeByOneFactor) {
    struct Row {
        const char* name;
        int32_t w, h, maxW, maxH;
        // Both sides take the smaller of maxW / w and maxH / h as their factor. For 3000 x 1000
        // that is 956 / 3000 = 0.3187, so the height is 318.67, rounded to 319. For 3000 x 1 the
        // height would be 0.32 and round to nothing, hence the floor of one pixel.
        zCPoint fitted;
    } rows[] = {
        {"smaller keeps its size", 200, 100, 956, 717, zCPoint(200, 100)},
        {"exactly the limit keeps its size", 956, 717, 956, 717, zCPoint(956, 717)},
        {"too wide: the width decides", 3000, 1000, 956, 717, zCPoint(956, 319)},
        {"too tall: the height decides", 1000, 3000, 956, 717, zCPoint(239, 717)},
        {"both, rounded per axis", 1001, 1001, 956, 717, zCPoint(717, 717)},
        {"a side rounded below a pixel keeps one", 3000, 1, 956, 717, zCPoint(956, 1)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReferenceFit(row.w, row.h, row.maxW, row.maxH), row.fitted) << row.name;
}

// The band is one-thirtieth of the side, and its inner limits belong to the centre: on a 300 side,
// 0 to 9 and 291 to 299 are edge, while 10 and 290 are already centre.
TEST(ReferenceGeometry, ZonesLieWithinTheBandFromEdgesAndCorners) {
    // 300 x 300: the band e is 10.
    struct Row {
        const char* name;
        int32_t x, y;
        // Each runs from 0 to 2 across or down the picture, with (1, 1) as the centre. A point
        // outside gives -1 for both, even when one coordinate is in range, as with (-1, 150).
        int32_t column, row;
    } rows[] = {
        {"top-left corner", 9, 9, 0, 0},
        {"top-right corner", 291, 0, 2, 0},
        {"bottom-left corner", 0, 299, 0, 2},
        {"bottom-right corner", 299, 291, 2, 2},
        {"top edge", 150, 9, 1, 0},
        {"left edge", 5, 150, 0, 1},
        {"right edge", 291, 150, 2, 1},
        {"bottom edge", 150, 295, 1, 2},
        {"e itself is inside", 10, 10, 1, 1},
        {"dw - e is inside", 290, 290, 1, 1},
        {"centre", 150, 150, 1, 1},
        {"left of the picture", -1, 150, -1, -1},
        {"below the picture", 150, 300, -1, -1},
    };
    for (const Row& row : rows) {
        const CReferenceZone zone = ReferenceZoneAt(row.x, row.y, 300, 300);
        EXPECT_EQ(zone.column, row.column) << row.name;
        EXPECT_EQ(zone.row, row.row) << row.name;
    }
    // For unequal sides the 400 decides: 400 / 30 = 13.33, rounded to 13. The 200 would have given
    // 7.
    EXPECT_EQ(ReferenceBand(400, 200), 13);
}

// The floor of 120 applies to the shorter side, and the longer one follows by the same factor. 400
// x 200 at 0.1 would be 40 x 20; raising the 20 to 120 means a factor of 0.6, hence 240 x 120.
TEST(ReferenceGeometry, ScalingKeepsTheAspectAndStopsAt120) {
    struct Row {
        const char* name;
        zCPoint s0;
        double ratio;
        zCPoint size;
    } rows[] = {
        {"300 square down", zCPoint(300, 300), 0.1, zCPoint(120, 120)},
        {"400 x 200 down", zCPoint(400, 200), 0.1, zCPoint(240, 120)},
        {"200 x 400 down", zCPoint(200, 400), 0.2, zCPoint(120, 240)},
        {"just above the floor", zCPoint(300, 300), 0.5, zCPoint(150, 150)},
        {"up", zCPoint(400, 200), 1.5, zCPoint(600, 300)},
    };
    for (const Row& row : rows) EXPECT_EQ(ReferenceScaledSize(row.s0, row.ratio), row.size) << row.name;
}

TEST_F(ReferenceViewTest, NewPaneFitsItsPictureAndSpansTheDiagonal) {
    // The tilt is drawn from std::rand, so the seed has to be set before the pane is opened.
    std::srand(7);
    CKV2Reference* pane = OpenPicture(200, 100);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->rotater, nullptr);
    // The display image keeps a small picture's size.
    EXPECT_EQ(pane->DisplayImage()->width, 200);
    EXPECT_EQ(pane->DisplayImage()->height, 100);
    // L = round(min(300 / 200, 300 / 100) x sqrt(200^2 + 100^2)) = round(335.41).
    EXPECT_EQ(pane->squareSize, 335);
    EXPECT_EQ(pane->rotater->GetWidth(), 335);
    EXPECT_EQ(pane->rotater->GetHeight(), 335);
    // The scale is the picture's width over its diagonal, 200 / 223.61 = 0.894: the square spans
    // the diagonal, so the picture fits inside it at any angle.
    EXPECT_NEAR(pane->rotater->GetScale(), 200.0f / std::sqrt(50000.0f), 1e-6f);
    // The root adds fixed margins to the square, 26 across and 32 down, giving 361 x 367. The
    // centre below is half of that as a fraction of the backdrop.
    EXPECT_EQ(pane->rootWidget->GetWidth(), 335 + 26);
    EXPECT_EQ(pane->rootWidget->GetHeight(), 335 + 32);
    // The centre of a root lying at the backdrop's top-left corner.
    EXPECT_FLOAT_EQ(pane->pendingCentre.x, 361.0f / 2.0f / 1024.0f);
    EXPECT_FLOAT_EQ(pane->pendingCentre.y, 367.0f / 2.0f / 768.0f);
    EXPECT_EQ(pane->rootWidget->bounds.left, 0);
    EXPECT_EQ(pane->rootWidget->bounds.top, 0);
    EXPECT_LE(std::fabs(pane->rotater->GetAngle()), 0.1f);
    EXPECT_EQ(pane->zoom, 1.0f);
    EXPECT_TRUE(pane->IsShown());
    // The same seed gives the same tilt.
    std::srand(7);
    CKV2Reference* again = OpenPicture(200, 100);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->rotater->GetAngle(), pane->rotater->GetAngle());
}

TEST_F(ReferenceViewTest, LargePictureIsScaledIntoTheWindow) {
    CKV2Reference* pane = OpenPicture(3000, 1000);
    ASSERT_NE(pane, nullptr);
    // maxW = 1024 - round(68.27) = 956, maxH = 768 - round(51.2) = 717.
    EXPECT_EQ(pane->DisplayImage()->width, 956);
    EXPECT_EQ(pane->DisplayImage()->height, 319);
    // The display image alone is scaled down; the source keeps its full size beside it.
    EXPECT_EQ(pane->sourceImage->width, 3000);
}

// Ctrl+R typed on the window and the picture chosen in the dialog: a picture so thin that
// its fitted side rounds below a pixel still opens, at least one pixel across.
TEST_F(ReferenceViewTest, CtrlROpensPicturesOnePixelThin) {
    // For 3000 x 1 the short side comes to 0.32 and for 16000 x 3 to 0.18, so these need the floor
    // of one pixel. 3000 x 2 gives 0.64 and 3000 x 4 gives 1.27, which round to 1 by themselves.
    const struct {
        int32_t width, height;
        const char16_t* type;
        zCPoint shown;
    } rows[] = {
        {3000, 1, u"PNG", zCPoint(956, 1)},    {1, 3000, u"PNG", zCPoint(1, 717)},
        {16000, 3, u"PNG", zCPoint(956, 1)},   {3, 16000, u"PNG", zCPoint(1, 717)},
        {3000, 2, u"PNG", zCPoint(956, 1)},    {3000, 4, u"PNG", zCPoint(956, 1)},
        {1, 3000, u"TIFF", zCPoint(1, 717)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + " " +
                     zCString(row.type).ToUTF8());
        const std::string path = harness.folder_.File("thin-" + std::to_string(row.width) + "x" +
                                                      std::to_string(row.height) + "." + zCString(row.type).ToUTF8());
        {
            std::unique_ptr<CImage> picture(Quadrants(row.width, row.height));
            ASSERT_EQ(SaveImageToPathString(zCString(path.c_str()), *picture, zCString(row.type)), kSuccess);
        }
        // Made anew for each row, so that exactly one opened dialog can be expected below.
        host::FakeDialogs dialogs;
        dialogs.script.push_back({host::DialogAnswer::kChosen, path, {}, {}, {}});
        harness.alerts.shown.clear();
        // Panes from earlier rows stay open, so the count before the key press is also the index
        // of the pane it adds.
        const int32_t before = harness.backdrop->Panes().References().size;
        (void)harness.KeyDown(ControlKey('r'));
        EXPECT_EQ(dialogs.opens.size(), 1u);
        EXPECT_TRUE(harness.alerts.shown.empty());
        ASSERT_EQ(harness.backdrop->Panes().References().size, before + 1);
        auto* pane = dynamic_cast<CKV2Reference*>(harness.backdrop->Panes().References().data[before]);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->DisplayImage(), nullptr);
        EXPECT_EQ(zCPoint(pane->DisplayImage()->width, pane->DisplayImage()->height), row.shown);
        EXPECT_EQ(pane->sourceImage->width, row.width);
    }
}

TEST_F(ReferenceViewTest, ZoomOneAndNoPanFillTheInnerRectangle) {
    // A pane on the stack is enough here, because RenderView gets both of its images as arguments.
    CKV2Reference pane;
    CImage* src = Quadrants(90, 60);
    CImage dst(90, 60);
    ASSERT_EQ(pane.RenderView(&dst, src), kSuccess);
    // The band: round(90 x 10 / 300) = 3 across, round(60 x 10 / 300) = 2 down.
    struct Row {
        // The points sit on both sides of each border: x = 2 and 87 are frame, 3 and 86 are
        // picture; y = 1 and 58 are frame, 2 and 57 are picture. The four inner corners showing
        // four different quadrants proves that the whole source is in view.
        const char* name;
        int32_t x, y;
        uint32_t colour;
    } rows[] = {
        {"frame left", 2, 30, kReferenceFrameColour},
        {"frame top", 45, 1, kReferenceFrameColour},
        {"frame right", 87, 30, kReferenceFrameColour},
        {"frame bottom", 45, 58, kReferenceFrameColour},
        {"inner top-left", 3, 2, kReferenceQuadrants[0]},
        {"inner top-right", 86, 2, kReferenceQuadrants[1]},
        {"inner bottom-left", 3, 57, kReferenceQuadrants[2]},
        {"inner bottom-right", 86, 57, kReferenceQuadrants[3]},
    };
    for (const Row& row : rows) EXPECT_EQ(Pixel(&dst, row.x, row.y), row.colour) << row.name;
    // The image from Quadrants belongs to the test, and RenderView does not take it over.
    delete src;
}

TEST_F(ReferenceViewTest, PanStaysWithinItsLimitsAndLeavesTheRestEmpty) {
    CKV2Reference pane;
    CImage* src = Quadrants(90, 60);
    CImage dst(90, 60);
    struct Row {
        const char* name;
        float zoom;
        // The source point shown at the inner rectangle's top-left corner. Held at -28.97, the
        // picture starts 28 pixels into the rectangle, at x = 3 + 28 = 31, and likewise at y = 2 +
        // 18 = 20. So (10, 10) is empty while (33, 22) lies just within the picture.
        zCFPoint pan;
        zCPoint empty;    // a point of the inner rectangle left uncovered
        zCPoint covered;  // a point still showing the picture
        uint32_t colour;  // its colour
    } rows[] = {
        // f = (87 / 90, 58 / 60); the limits are 28 / f.x = 28.97 and 18 / f.y = 18.62.
        {"far up and left", 1.0f, zCFPoint(-1e6f, -1e6f), zCPoint(10, 10), zCPoint(33, 22), kReferenceQuadrants[0]},
        {"far down and right", 1.0f, zCFPoint(1e6f, 1e6f), zCPoint(80, 50), zCPoint(54, 34), kReferenceQuadrants[3]},
        {"zoomed, far up and left", 2.0f, zCFPoint(-1e6f, -1e6f), zCPoint(5, 5), zCPoint(80, 50),
         kReferenceQuadrants[0]},
    };
    for (const Row& row : rows) {
        pane.zoom = row.zoom;
        pane.pan = row.pan;
        // The same image is drawn on for every row, so the empty area has to be painted too: (80,
        // 50) shows the picture after the first row and must be empty after the second.
        ASSERT_EQ(pane.RenderView(&dst, src), kSuccess) << row.name;
        EXPECT_EQ(Pixel(&dst, row.empty.x, row.empty.y), kReferenceEmptyColour) << row.name;
        EXPECT_EQ(Pixel(&dst, row.covered.x, row.covered.y), row.colour) << row.name;
        EXPECT_EQ(Pixel(&dst, 1, 1), kReferenceFrameColour) << row.name;
        // The stored pan is left as it was.
        EXPECT_EQ(pane.pan, row.pan) << row.name;
    }
    delete src;
}

TEST_F(ReferenceViewTest, ZoomStopsWhereTheViewStillHoldsAPixel) {
    CKV2Reference* pane = OpenPicture(90, 60);
    ASSERT_NE(pane, nullptr);
    // Movement arrives with its sign reversed, so a negative x is a move to the right and zooms
    // in. A huge one ends at the cap, which is 120 for this 90 x 60 picture, and the redraw after
    // it shows that the extreme can still be rendered.
    pane->ZoomBy(zCFPoint(-1e6f, 0.0f));
    EXPECT_EQ(pane->zoom, 120.0f);
    EXPECT_EQ(pane->RedrawView(0), kSuccess);
    // Moving left never goes below 1.
    pane->ZoomBy(zCFPoint(1e6f, 0.0f));
    EXPECT_EQ(pane->zoom, 1.0f);
    EXPECT_EQ(pane->RedrawView(0), kSuccess);
}

TEST_F(ReferenceViewTest, ZoomKeepsTheSourcePointAtTheCentre) {
    CKV2Reference* pane = OpenPicture(200, 100);
    ASSERT_NE(pane, nullptr);
    pane->pan = zCFPoint(10.0f, 5.0f);
    // m = pan + c / zoom = (110, 55); moving 50 pixels right zooms to 2.
    pane->ZoomBy(zCFPoint(-50.0f, 0.0f));
    EXPECT_FLOAT_EQ(pane->zoom, 2.0f);
    // The centre c is (100, 50), half the display image. Solving m = pan + c / zoom for the new
    // pan at zoom 2 takes (50, 25) from (110, 55).
    EXPECT_FLOAT_EQ(pane->pan.x, 110.0f - 50.0f);
    EXPECT_FLOAT_EQ(pane->pan.y, 55.0f - 25.0f);
}

TEST_F(ReferenceViewTest, StraighteningARestoredPaneGivesA300SquareWhereItWas) {
    ReferenceFields fields;
    fields.radians = 0.4f;
    fields.side = 200;
    CKV2Reference* pane = Restore(Record(fields));
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->rotater, nullptr);
    // Taken before straightening, which changes the root's size and so has to move its corner to
    // hold the centre.
    const zCFPoint before = RootCentre(pane);
    pane->Straighten(1);
    EXPECT_EQ(pane->rotater->GetAngle(), 0.0f);
    EXPECT_EQ(pane->rotater->GetWidth(), 300);
    EXPECT_EQ(pane->rotater->GetHeight(), 300);
    EXPECT_EQ(pane->rootWidget->GetWidth(), 326);
    const zCFPoint after = RootCentre(pane);
    // The root grows from 226 to 326 across, so its left edge moves by about 50 while the centre
    // stays. One pixel of tolerance leaves room for whole-pixel bounds.
    EXPECT_NEAR(after.x, before.x, 1.0f);
    EXPECT_NEAR(after.y, before.y, 1.0f);
}

TEST_F(ReferenceViewTest, WindowResizeKeepsTheRelativeCentreInsideTheBackdrop) {
    ReferenceFields fields;
    fields.side = 200;
    struct Row {
        const char* name;
        // The centre as fractions of the backdrop. At 0.05 the left edge would be 25.6 - 113 =
        // -87.4 and is held at 0. At 0.95 it would be 486.4 - 113 = 373.4, past the last place
        // that fits, 512 - 226 = 286.
        float cx, cy;
        zCPoint topLeft;  // after the window went from 1024 x 768 to 512 x 384
    } rows[] = {
        // The root is 226 x 232; the centre (512, 384) becomes (256, 192).
        {"middle", 0.5f, 0.5f, zCPoint(256 - 113, 192 - 116)},
        {"near the left and top", 0.05f, 0.05f, zCPoint(0, 0)},
        {"near the right and bottom", 0.95f, 0.95f, zCPoint(512 - 226, 384 - 232)},
    };
    for (const Row& row : rows) {
        fields.cx = row.cx;
        fields.cy = row.cy;
        CKV2Reference* pane = Restore(Record(fields));
        ASSERT_NE(pane, nullptr) << row.name;
        // Naming the base class calls its SetSize directly, past any override. The test then tells
        // the pane about the change itself, passing the old size.
        ASSERT_EQ(harness.backdrop->CBackdrop::SetSize(512, 384, 0), kSuccess);
        ASSERT_EQ(pane->OnWindowResized(zCPoint(1024, 768), 0), kSuccess);
        EXPECT_EQ(pane->rootWidget->TopLeft(), row.topLeft) << row.name;
        // The next row restores its pane on the full-size backdrop again.
        ASSERT_EQ(harness.backdrop->CBackdrop::SetSize(1024, 768, 0), kSuccess);
    }
}

TEST_F(ReferenceViewTest, ClosingFromItsOwnMenuDeletesThePaneAfterTheEvent) {
    CKV2Reference* pane = OpenPicture(90, 60);
    ASSERT_NE(pane, nullptr);
    CWidget* root = pane->rootWidget;
    CKV2PopupMenu menu;
    // The message is matched to the pane's menu by this id, so a bare menu without items will do.
    menu.descriptionId = static_cast<int32_t>(kReferenceMenuId);
    EXPECT_EQ(pane->OnMessage(kMsgPopupItemChosen.id, &menu, kReferenceItemClose, 1), kHandledResult);
    // Still alive while the call chain unwinds: out of the list and out of the tree.
    EXPECT_EQ(pane->rootWidget, root);
    EXPECT_EQ(harness.backdrop->Panes().References().size, 0);
    EXPECT_EQ(container->IndexOfChild(root), -1);
    EXPECT_EQ(harness.backdrop->pendingDeletes.size, 1);
    // The heartbeat empties the queue and deletes the pane, so pane and root must not be used
    // after it.
    harness.Heartbeat();
    EXPECT_EQ(harness.backdrop->pendingDeletes.size, 0);
}

// A pane closed with the painting's other panes lets go of its picture at once, while its
// widgets wait for the event in hand to end: a painting set up in the same event (an open
// that fails and puts the painting back) needs that memory.
TEST_F(ReferenceViewTest, AClosedPaneLetsGoOfItsPictureAtOnce) {
    CKV2Reference* pane = OpenPicture(90, 60);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->sourceImage, nullptr);
    ASSERT_EQ(harness.backdrop->CloseTransientPanes(nullptr, 0), kSuccess);
    ASSERT_EQ(harness.backdrop->pendingDeletes.size, 1);
    // This has to be read before the heartbeat, while the queued pane still exists.
    EXPECT_EQ(pane->sourceImage, nullptr);
    harness.Heartbeat();
    EXPECT_EQ(harness.backdrop->pendingDeletes.size, 0);
}

TEST_F(ReferenceViewTest, ShotsOfAPaneFreshTurnedZoomedAndPanned) {
    std::srand(3);
    CKV2Reference* pane = OpenPicture(320, 200);
    ASSERT_NE(pane, nullptr);
    // The shots are checked just for having been made; their looks are not compared.
    EXPECT_FALSE(harness.SavePaneShot("reference-fresh").empty());
    (void)pane->rotater->SetAngle(0.35f, 0);
    // The new angle needs a layout before the shot is taken.
    pane->Layout(1);
    EXPECT_FALSE(harness.SavePaneShot("reference-turned").empty());
    pane->ZoomBy(zCFPoint(-100.0f, 0.0f));
    ASSERT_EQ(pane->RedrawView(1), kSuccess);
    EXPECT_FALSE(harness.SavePaneShot("reference-zoomed").empty());
    pane->PanBy(zCFPoint(60.0f, 40.0f));
    ASSERT_EQ(pane->RedrawView(1), kSuccess);
    EXPECT_FALSE(harness.SavePaneShot("reference-panned").empty());
}

}  // namespace
