/*
 * Checks a widget that takes a picture of what lies behind it and then shows that picture
 * unchanged. RenderBehind makes the snapshot from the window's other widgets, and Draw only copies
 * it out. The drawing log gDraw is shared by the tests and can make drawing fail, so it has to be
 * reset around its use.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CStaticWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

constexpr CPixel kRed = 0xFFFF0000u;
constexpr CPixel kGreen = 0xFF00FF00u;
constexpr CPixel kBlue = 0xFF0000FFu;
// The order must match the letters "rgb" given to Pixels.
const CPixel kColours[] = {kRed, kGreen, kBlue};

// The static widget drawn alone onto a transparent target of its size.
std::string Shown(CStaticWidget& widget) {
    CImage target(widget.GetWidth(), widget.GetHeight());
    // Half opacity on purpose: a snapshot that followed it would come out blended, and its pixels
    // would no longer equal the plain colours.
    EXPECT_EQ(widget.Draw(widget.LocalBounds(), &target, 128), kSuccess);
    return Pixels(&target, "rgb", kColours);
}

// An 8 x 4 window: red everywhere, a green 2 x 2 square at (3, 1), and a container at
// (1, 0) holding the static widget at its (1, 1), 4 x 2 (window 2, 1 to 6, 3).
struct Window {
    // Declared before root, so the window that root points to outlives root when the members are
    // destroyed in reverse order.
    FakeWidgetShell shell;
    CBackdrop root;
    Painted* red;
    Painted* green;
    CStaticWidget* still;

    Window() {
        root.window = shell.TheWindow();
        EXPECT_EQ(root.SetSize(8, 4, 0), kSuccess);
        red = static_cast<Painted*>(Add(&root, new Painted(1, 0, 0, 8, 4, kRed)));
        green = static_cast<Painted*>(Add(&root, new Painted(2, 3, 1, 2, 2, kGreen)));
        CWidget* box = Add(&root, Make(3, 1, 0, 6, 4));
        still = new CStaticWidget;
        Place(still, 1, 1, 4, 2);
        still->visible = 1;
        Add(box, still);
    }
};

TEST(CStaticWidget, DrawsNothingBeforeItsSnapshot) {
    Window window;
    EXPECT_EQ(Shown(*window.still), "....\n....\n");
}

TEST(CStaticWidget, ShowsWhatWasBehindItOpaqueAndFrozen) {
    gDraw = DrawLog{};
    Window window;
    ASSERT_EQ(window.still->RenderBehind(), kSuccess);
    EXPECT_EQ(window.still->captured, 1);
    EXPECT_EQ(window.still->capturing, 0);
    EXPECT_EQ(window.still->IsOpaque(), 1);
    // Window columns 2 to 5 in rows 1 and 2: the green square covers columns 3 and 4, with red on
    // both sides.
    const std::string behind = "rggr\nrggr\n";
    EXPECT_EQ(Shown(*window.still), behind) << "at any opacity";
    window.green->userValues[0] = kBlue;
    ASSERT_EQ(window.root.RenderTreeArea(window.root.LocalBounds()), kSuccess);
    EXPECT_EQ(Shown(*window.still), behind) << "later changes behind it do not show";
}

TEST(CStaticWidget, ASnapshotWhoseDrawingFailsIsNotKept) {
    Window window;
    gDraw = DrawLog{};
    gDraw.fails = 2;
    gDraw.failure = kOutOfMemory;
    EXPECT_EQ(window.still->RenderBehind(), kOutOfMemory);
    EXPECT_EQ(window.still->captured, 0);
    EXPECT_EQ(window.still->capturing, 0);
    EXPECT_EQ(Shown(*window.still), "....\n....\n");
    // The failure would otherwise stay set for later tests. The checks above are EXPECTs, which do
    // not return early, so this line is reached.
    gDraw = DrawLog{};
}

TEST(CStaticWidget, WithoutAParentCapturesNothing) {
    CStaticWidget alone;
    ASSERT_EQ(alone.SetSize(4, 2, 0), kSuccess);
    // Having nothing behind it counts as success, but captured stays 0.
    EXPECT_EQ(alone.RenderBehind(), kSuccess);
    EXPECT_EQ(alone.captured, 0);
    EXPECT_EQ(alone.capturing, 0);
}

}  // namespace
