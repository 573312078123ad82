/*
 * Drives a CBackdrop through sizing, invalidation, presenting, pixel reads and teardown, and
 * checks it at two ends: its own offscreen image, read back as text, and the log of copies and
 * draws kept by a fake window surface. The shared fixture attaches the backdrop to that surface,
 * sizes it and then enables presenting, so a test starts with the whole area dirty. Tests that
 * depend on exact rectangles first empty the region or present once. Drawing failures are injected
 * through gDraw, which the fixture resets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/host/fake/FakeAlert.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

constexpr CPixel kRed = 0xFFFF0000;
constexpr CPixel kGreen = 0xFF00FF00;
constexpr CPixel kBlue = 0xFF0000FF;
// The order has to match the letters "rgb" passed to Pixels: index 0 prints as r, 1 as g and 2 as
// b.
const CPixel kColours[] = {kRed, kGreen, kBlue};

// A window-attached backdrop of 8 x 4 that presents onto the fake shell's surface.
struct Window {
    FakeWidgetShell shell;
    host::FakeAlert alerts;
    CBackdrop root;

    explicit Window(int32_t width = 8, int32_t height = 4) {
        // gDraw outlives a single test, so a failure armed by an earlier one would otherwise
        // strike here.
        gDraw = DrawLog{};
        root.window = shell.TheWindow();
        EXPECT_EQ(root.SetSize(width, height, 0), kSuccess);
        // Enabling does not present by itself, so the surface has seen no pass when the test body
        // starts.
        root.EnablePresent();
    }
    // A pixel with none of the three colours prints as a dot, and each row ends in a newline.
    std::string Image() { return Pixels(root.offscreen, "rgb", kColours); }
};

TEST(BackdropSize, FirstSizeMakesTheImageAndShowsTheBackdrop) {
    FakeWidgetShell shell;
    CBackdrop root;
    EXPECT_EQ(root.GetEventMask(), 0xFFFFFFFFu);
    EXPECT_EQ(root.GetClassTag(), 0x626B6470u);
    EXPECT_EQ(root.IsVisible(), 0);
    EXPECT_EQ(root.SetSize(zCPoint(6, 3), 0), kSuccess);
    ASSERT_NE(root.offscreen, nullptr);
    EXPECT_EQ(root.offscreen->width, 6);
    EXPECT_EQ(root.IsVisible(), 1);
    EXPECT_EQ(RectText(root.bounds), "0,0,6,3");

    ASSERT_EQ(root.InvalidateRect(zCRect(0, 0, 2, 2), 0), kSuccess);
    CImage* image = root.offscreen;
    EXPECT_EQ(root.SetSize(10, 5, 0), kSuccess);
    // A later size reuses the same image object, so a pointer taken before the resize still refers
    // to the backdrop's image.
    EXPECT_EQ(root.offscreen, image);
    EXPECT_EQ(root.offscreen->height, 5);
    // The region was emptied, then the new size invalidated the whole.
    EXPECT_EQ(RectText(root.dirtyRegion.bounds), "0,0,10,5");
}

TEST(BackdropSize, AnImageWithoutPixelsIsKeptForTheNextSize) {
    FakeWidgetShell shell;
    CBackdrop root;
    {
        // One allocation succeeds and the next fails, which leaves an image object whose valid is
        // 0. The scope closes before the retry so that allocation works again.
        FailingAlloc failing(1);  // the image object, not its pixels
        EXPECT_EQ(root.SetSize(6, 3, 0), kOutOfMemory);
    }
    ASSERT_NE(root.offscreen, nullptr);
    EXPECT_EQ(root.offscreen->valid, 0);
    // Only a size that succeeds completely shows the backdrop.
    EXPECT_EQ(root.IsVisible(), 0);
    CImage* image = root.offscreen;
    EXPECT_EQ(root.SetSize(6, 3, 0), kSuccess);
    EXPECT_EQ(root.offscreen, image);
    EXPECT_EQ(root.offscreen->valid, 1);
}

// Rectangles are cut to the 8 x 4 bounds before they are added. For the clipped row, left -5
// becomes 0 and bottom 9 becomes 4, giving 0,2,3,4. The outside row starts at x = 8, which is
// already past the last column, so nothing of it remains.
TEST(BackdropDirtyRegion, KeepsWhatLiesInsideTheBounds) {
    struct Row {
        const char* name;
        zCRect rect;
        const char* bounds;
    } rows[] = {
        {"inside", {1, 1, 3, 2}, "1,1,3,2"},
        {"clipped", {-5, 2, 3, 9}, "0,2,3,4"},
        {"wholly outside", {8, 0, 12, 4}, "0,0,0,0"},
        {"empty", {2, 2, 2, 4}, "0,0,0,0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        // Without this the full-area rectangle from SetSize would hide what the row adds.
        w.root.dirtyRegion.MakeEmpty();
        w.root.SetPresentSuspended(1);
        EXPECT_EQ(w.root.InvalidateRect(row.rect, 0), kSuccess);
        EXPECT_EQ(RectText(w.root.dirtyRegion.bounds), row.bounds);
        // With redraw the present runs even when nothing was added.
        w.root.SetPresentSuspended(0);
        uint32_t before = w.root.GetPresentCount();
        EXPECT_EQ(w.root.InvalidateRect(row.rect, 1), kSuccess);
        EXPECT_EQ(w.root.GetPresentCount(), before + 1);
    }
}

TEST(BackdropPresent, RendersTheTreeIntoTheImage) {
    Window w;
    // After its first argument Painted takes an origin, a width and height, and a colour. Children
    // added later draw over earlier ones, which is why green wins where it overlaps red.
    ASSERT_EQ(w.root.AddChild(new Painted(2, 0, 0, 5, 3, kRed), 0), kSuccess);
    auto* green = new Painted(3, 3, 1, 4, 3, kGreen);
    ASSERT_EQ(w.root.AddChild(green, 0), kSuccess);
    // A child's origin is relative to its parent and its drawing is clipped to it: (2, 1) inside
    // green at (3, 1) lands on (5, 2), and the 9 x 9 size is cut at green's right edge 7 and
    // bottom edge 4, leaving a 2 x 2 block.
    ASSERT_EQ(green->AddChild(new Painted(4, 2, 1, 9, 9, kBlue), 0), kSuccess);
    auto* hidden = new Painted(5, 0, 0, 8, 4, kBlue);
    // It is added last and covers the whole backdrop, so if it were drawn the picture would be all
    // blue.
    hidden->visible = 0;
    ASSERT_EQ(w.root.AddChild(hidden, 0), kSuccess);
    EXPECT_EQ(w.root.Present(), kSuccess);
    EXPECT_EQ(w.Image(),
              "rrrrr...\n"
              "rrrgggg.\n"
              "rrrggbb.\n"
              "...ggbb.\n");

    CPixel p = 1;
    w.root.GetPixelAt(p, zCPoint(5, 2));
    EXPECT_EQ(p, kBlue);
}

TEST(BackdropPresent, SendsCopiesThenDirtyRectanglesToTheSurface) {
    Window w;
    ASSERT_EQ(w.root.AddChild(new Painted(2, 0, 0, 8, 4, kRed), 0), kSuccess);
    ASSERT_EQ(w.root.Present(), kSuccess);
    // The first present drained the full-area rectangle. Its records are wiped so that steps count
    // from 0 below; no copy was queued yet, so copied is already empty.
    w.shell.surface.drawn.clear();
    w.shell.surface.steps = 0;
    w.shell.surface.passesAsked = 0;

    ASSERT_EQ(w.root.QueueWindowCopy(zCRect(0, 0, 4, 2), zCPoint(1, 1)), kSuccess);
    ASSERT_EQ(w.root.QueueWindowCopy(zCRect(4, 0, 8, 2), zCPoint(-1, 0)), kSuccess);
    ASSERT_EQ(w.root.InvalidateRect(zCRect(1, 1, 3, 3), 0), kSuccess);
    ASSERT_EQ(w.root.InvalidateRect(zCRect(2, 0, 6, 2), 0), kSuccess);
    const uint32_t before = w.root.GetPresentCount();
    // The two rectangles overlap in the single pixel (2, 1), and the region holds them as three
    // pieces. How it splits them is not fixed here: the pieces are read back as the expected
    // values, before Present empties the region.
    ASSERT_EQ(w.root.dirtyRegion.rects.size, 3);
    zCRect expected[3];
    for (int i = 0; i < 3; ++i) expected[i] = w.root.dirtyRegion.rects.data[i];

    EXPECT_EQ(w.root.Present(), kSuccess);
    const host::FakeSurface& s = w.shell.surface;
    EXPECT_EQ(s.passesAsked, 1);
    EXPECT_EQ(s.drawnOutsidePass, 0);
    ASSERT_EQ(s.copied.size(), 2u);
    // Copies and draws share one step counter. Copies take steps 0 and 1 and the rectangles 2 to
    // 4, because a copy moves pixels already in the window and would shift fresh ones if it ran
    // later.
    EXPECT_EQ(s.copied[0].step, 0);
    EXPECT_EQ(s.copied[0].x, 0);
    EXPECT_EQ(s.copied[0].width, 4);
    EXPECT_EQ(s.copied[0].dx, 1);
    EXPECT_EQ(s.copied[0].dy, 1);
    EXPECT_EQ(s.copied[1].step, 1);
    EXPECT_EQ(s.copied[1].x, 4);
    EXPECT_EQ(s.copied[1].dx, -1);
    ASSERT_EQ(s.drawn.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.drawn[i].step, 2 + i);
        EXPECT_EQ(RectText(zCRect(s.drawn[i].x, s.drawn[i].y, s.drawn[i].x + s.drawn[i].width,
                                  s.drawn[i].y + s.drawn[i].height)),
                  RectText(expected[i]));
        for (CPixel p : s.drawn[i].pixels) EXPECT_EQ(p, kRed);
    }
    EXPECT_EQ(w.root.GetPresentCount(), before + 1);
    EXPECT_EQ(w.root.dirtyRegion.rects.size, 0);
    EXPECT_EQ(w.root.windowCopies.size, 0);
}

// Case 0 never enables presenting; case 1 enables and then suspends it. In both, an invalidate
// that asks for a redraw succeeds and the area stays pending for a later present.
TEST(BackdropPresent, DoesNothingWhileSuspendedOrNotEnabled) {
    for (int suspended = 0; suspended < 2; ++suspended) {
        SCOPED_TRACE(suspended);
        FakeWidgetShell shell;
        CBackdrop root;
        root.window = shell.TheWindow();
        ASSERT_EQ(root.SetSize(8, 4, 0), kSuccess);
        if (suspended) {
            root.EnablePresent();
            root.SetPresentSuspended(1);
        }
        ASSERT_EQ(root.InvalidateRect(zCRect(0, 0, 2, 2), 1), kSuccess);
        EXPECT_EQ(root.GetPresentCount(), 0u);
        EXPECT_EQ(RectText(root.dirtyRegion.bounds), "0,0,8,4");
        EXPECT_EQ(shell.surface.passesAsked, 0);
    }
}

// The first Present drains the region, so the second finds nothing to send. It still raises the
// count, which therefore tracks calls to Present and not surface passes.
TEST(BackdropPresent, AnEmptyPassOnlyCounts) {
    Window w;
    ASSERT_EQ(w.root.Present(), kSuccess);
    const int passes = w.shell.surface.passesAsked;
    const uint32_t before = w.root.GetPresentCount();
    EXPECT_EQ(w.root.Present(), kSuccess);
    EXPECT_EQ(w.root.GetPresentCount(), before + 1);
    EXPECT_EQ(w.shell.surface.passesAsked, passes);
}

TEST(BackdropPresent, ARenderFailureDropsThePass) {
    Window w;
    ASSERT_EQ(w.root.AddChild(new Painted(2, 0, 0, 8, 4, kRed), 0), kSuccess);
    w.root.dirtyRegion.MakeEmpty();
    ASSERT_EQ(w.root.InvalidateRect(zCRect(0, 0, 2, 4), 0), kSuccess);
    ASSERT_EQ(w.root.InvalidateRect(zCRect(2, 0, 4, 4), 0), kSuccess);
    ASSERT_EQ(w.root.InvalidateRect(zCRect(4, 0, 6, 4), 0), kSuccess);
    ASSERT_EQ(w.root.QueueWindowCopy(zCRect(0, 0, 1, 1), zCPoint(1, 0)), kSuccess);
    // The first rectangle draws and the second fails. Present reports this through an alert and
    // still returns kSuccess, and it empties both the region and the copy queue, so the failed
    // work is not tried again by the next present.
    gDraw.fails = 2;
    gDraw.failOn = 2;
    const uint32_t before = w.root.GetPresentCount();
    EXPECT_EQ(w.root.Present(), kSuccess);
    EXPECT_EQ(w.alerts.shown.size(), 1u);
    EXPECT_EQ(w.root.dirtyRegion.rects.size, 0);
    EXPECT_EQ(w.root.windowCopies.size, 0);
    EXPECT_EQ(w.root.GetPresentCount(), before + 1);
    EXPECT_EQ(w.shell.surface.passesAsked, 0);
    // The first rectangle reached the image, not the window.
    EXPECT_EQ(w.Image(),
              "rr......\n"
              "rr......\n"
              "rr......\n"
              "rr......\n");
}

// Unlike Present, RenderDirtyArea leaves the region dirty, since the window has yet to receive the
// pixels.
TEST(BackdropPresent, RenderDirtyAreaRendersWithoutShowing) {
    Window w;
    ASSERT_EQ(w.root.AddChild(new Painted(2, 0, 0, 8, 4, kGreen), 0), kSuccess);
    const uint32_t before = w.root.GetPresentCount();
    w.root.RenderDirtyArea();
    EXPECT_EQ(w.root.GetPresentCount(), before + 1);
    EXPECT_EQ(RectText(w.root.dirtyRegion.bounds), "0,0,8,4");
    EXPECT_EQ(w.shell.surface.passesAsked, 0);
    EXPECT_EQ(w.Image().find('.'), std::string::npos);

    // The region is still dirty, so the second call has something to draw and can fail. A failed
    // render is not counted here, in contrast to a failed Present.
    gDraw.fails = 2;
    w.root.RenderDirtyArea();
    EXPECT_EQ(w.root.GetPresentCount(), before + 1);
    EXPECT_EQ(w.alerts.shown.size(), 1u);
}

TEST(BackdropPresent, DrawsTheSoftwareCursorOverTheTree) {
    Window w;
    ASSERT_EQ(w.root.AddChild(new Painted(2, 0, 0, 8, 4, kRed), 0), kSuccess);
    auto* cursor = new Painted(9, 6, 2, 2, 2, kBlue);
    // The cursor is not in the child list, so its parent and layout are set by hand. Present
    // reaches it through cursorWidget and draws it after the tree.
    cursor->SetParent(&w.root);
    ASSERT_EQ(cursor->UpdateLayout(0), kSuccess);
    w.root.cursorWidget = cursor;
    ASSERT_EQ(w.root.Present(), kSuccess);
    EXPECT_EQ(w.Image(),
              "rrrrrrrr\n"
              "rrrrrrrr\n"
              "rrrrrrbb\n"
              "rrrrrrbb\n");
}

TEST(BackdropPresent, ScrolledWidgetReachesTheWindowAsACopyAndAStrip) {
    Window w(20, 4);
    auto* strip = new Painted(2, 2, 0, 5, 4, kRed);
    strip->SetScrollOnMove(1);
    ASSERT_EQ(w.root.AddChild(strip, 0), kSuccess);
    ASSERT_EQ(w.root.Present(), kSuccess);
    w.shell.surface.drawn.clear();
    // The final 1 presents at once. The strip covers x 2 to 7 and moves by 3, so those 5 columns
    // are copied to 5 to 10, and only the uncovered columns 2 to 5 are drawn again, a width of 3.
    EXPECT_EQ(strip->MoveBy(3, 0, 1), kSuccess);
    const host::FakeSurface& s = w.shell.surface;
    ASSERT_EQ(s.copied.size(), 1u);
    EXPECT_EQ(s.copied[0].x, 2);
    EXPECT_EQ(s.copied[0].width, 5);
    EXPECT_EQ(s.copied[0].dx, 3);
    ASSERT_EQ(s.drawn.size(), 1u);
    EXPECT_EQ(s.drawn[0].x, 2);
    EXPECT_EQ(s.drawn[0].width, 3);
}

TEST(BackdropPixels, GetPixelAtAnswersZeroOutside) {
    struct Row {
        const char* name;
        zCPoint point;
        CPixel expected;
    } rows[] = {
        {"inside", {7, 3}, kGreen}, {"x = width", {8, 0}, 0}, {"y = height", {0, 4}, 0}, {"negative", {-1, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        ASSERT_EQ(w.root.AddChild(new Painted(2, 0, 0, 8, 4, kGreen), 0), kSuccess);
        ASSERT_EQ(w.root.Present(), kSuccess);
        // Starting from 1 shows that an outside point writes 0 and does not just leave the value
        // alone.
        CPixel p = 1;
        w.root.GetPixelAt(p, row.point);
        EXPECT_EQ(p, row.expected);
    }
    Window w;
    // The point (1, 1) lies inside the bounds, so the zero comes from the missing pixels and not
    // from the range check.
    w.root.offscreen->FreeBits();
    CPixel p = 1;
    w.root.GetPixelAt(p, zCPoint(1, 1));
    EXPECT_EQ(p, 0u);
    CBackdrop bare;
    bare.bounds = zCRect(0, 0, 4, 4);
    bare.GetPixelAt(p, zCPoint(1, 1));
    EXPECT_EQ(p, 0u);
}

TEST(BackdropPixels, AlphaMaskCoversTheBackdropOnly) {
    Window w(3, 2);
    // The mask is larger than the backdrop both ways, so the dots show that nothing past its 3 x 2
    // area is set to 255.
    CImage8 mask(5, 4);
    EXPECT_EQ(w.root.RenderAlphaMask(&mask), kSuccess);
    std::string text;
    CImNav8 nav(&mask, nullptr);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) text += nav.At(x, y) == 255 ? '#' : '.';
        text += '\n';
    }
    EXPECT_EQ(text, "###..\n###..\n.....\n.....\n");
    EXPECT_EQ(w.root.RenderAlphaMask(nullptr), kSuccess);
    EXPECT_EQ(w.root.HitTest(nullptr), 1);
}

TEST(BackdropStateGuard, NestsAndRestoresOnlyWithACurrentWindow) {
    Window w;
    {
        CBackdropStateGuard outer(&w.root);
        {
            // When the inner guard ends, presenting must stay suspended, or the rest of the outer
            // scope could present.
            CBackdropStateGuard inner(&w.root);
            EXPECT_EQ(w.root.IsPresentSuspended(), 1);
        }
        EXPECT_EQ(w.root.IsPresentSuspended(), 1);
        ASSERT_EQ(w.root.InvalidateRect(zCRect(0, 0, 1, 1), 1), kSuccess);
        // The whole area was already dirty, so the 1 x 1 rectangle adds no second piece, and the
        // requested redraw does not drain the region.
        EXPECT_EQ(w.root.dirtyRegion.rects.size, 1);
    }
    EXPECT_EQ(w.root.IsPresentSuspended(), 0);
    // Restoring does not present.
    EXPECT_EQ(w.root.dirtyRegion.rects.size, 1);

    {
        CBackdropStateGuard guard(&w.root);
        // With no current window when the guard ends, the suspension is left in place.
        w.shell.currentWindow = nullptr;
    }
    EXPECT_EQ(w.root.IsPresentSuspended(), 1);
}

TEST(BackdropLifetime, OwnsItsCursorsAndImage) {
    FakeWidgetShell shell;
    auto* root = new CBackdrop;
    ASSERT_EQ(root->SetSize(4, 4, 0), kSuccess);
    CBackdrop::CursorEntry entry;
    entry.widget = new Painted(7, 0, 0, 1, 1, kRed);
    EXPECT_EQ(kSuccess, root->cursorList.Add(entry));
    // The same widget is reachable through the list and through cursorWidget, so the destructor
    // has to delete it exactly once.
    root->cursorWidget = entry.widget;
    delete root;  // LeakSanitizer reports anything left behind
}

}  // namespace
