// The swatch floater's placement and scrolling: the first showing over the colour
// picker's corner, the thumb's size and place, the lowest height, a move kept in the
// window, the collapse into a gap of the bottom bar and the window resize.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/panes/swatches/SwatchFloaterWindow.h"

namespace {

class SwatchPlacementTest : public swatchpanes::SwatchFloaterWindow {
protected:
    CWidget* Neighbour(CPaneKind kind) { return harness.backdrop->Pane(kind)->GetRootWidget(); }
    // The floater's height that gives the viewport (and the track) this height.
    void SetViewportHeight(int32_t height) {
        const int32_t extra = floater->rootWidget->GetHeight() - floater->Viewport()->GetHeight();
        ASSERT_EQ(floater->rootWidget->SetHeight(height + extra, 0), kSuccess);
        ASSERT_EQ(floater->AfterResize(0), kSuccess);
        ASSERT_EQ(floater->Viewport()->GetHeight(), height);
    }
};

TEST_F(SwatchPlacementTest, TheFirstShowingOverlapsTheColourPickersCornerByFifty) {
    const zCRect picker = Neighbour(CPaneKind::kColourPicker)->bounds;
    const zCRect& own = floater->rootWidget->bounds;
    EXPECT_EQ(own.right, picker.left + kSwatchFirstOverlap);
    EXPECT_EQ(own.bottom, picker.top + kSwatchFirstOverlap);
    EXPECT_EQ(floater->rootWidget->GetUserValue(3), 1u);
    // A later showing keeps the floater where it is.
    ASSERT_EQ(floater->rootWidget->SetPosition(100, 100, 0), kSuccess);
    ASSERT_EQ(floater->Hide(0, 1, 0, 0), kSuccess);
    ASSERT_EQ(floater->Show(0, 1, 0, 0, nullptr), kSuccess);
    EXPECT_EQ(floater->rootWidget->bounds.left, 100);
}

TEST_F(SwatchPlacementTest, TheThumbIsTheViewportsShareOfTheTrackAndFollowsTheList) {
    SetViewportHeight(200);
    ASSERT_EQ(floater->trackLength, 190);
    ASSERT_EQ(floater->SetListHeight(400, 0), kSuccess);
    EXPECT_TRUE(floater->thumbWidget->IsVisible());
    EXPECT_EQ(floater->thumbWidget->GetHeight(), 95);
    EXPECT_EQ(floater->thumbWidget->bounds.top, 5);
    ASSERT_EQ(floater->listWidget->SetY(-100, 0), kSuccess);
    ASSERT_EQ(floater->PlaceThumb(0), kSuccess);
    EXPECT_EQ(floater->thumbWidget->bounds.top, 52);
    // A very long list keeps a thumb of 20; a list that fits hides it.
    ASSERT_EQ(floater->SetListHeight(100000, 0), kSuccess);
    EXPECT_EQ(floater->thumbWidget->GetHeight(), kSwatchThumbMin);
    ASSERT_EQ(floater->SetListHeight(150, 0), kSuccess);
    EXPECT_FALSE(floater->thumbWidget->IsVisible());
    EXPECT_EQ(floater->listWidget->bounds.top, 0);
}

TEST_F(SwatchPlacementTest, DraggingTheThumbScrollsTheListToItsEnd) {
    for (int32_t i = 0; i < 12; ++i) AddSwatch(0xFF000000u | static_cast<uint32_t>(i * 0x151515));
    SetViewportHeight(200);
    const int32_t listHeight = floater->listWidget->GetHeight();
    ASSERT_GT(listHeight, 200);
    const zCPoint grip = PaneHarness::CentreOf(floater->thumbWidget);
    (void)harness.Click(grip, 3, [&](int) { harness.Shell().mouse = grip + zCPoint(0, 1000); });
    EXPECT_EQ(floater->listWidget->bounds.top, 200 - listHeight);
    EXPECT_EQ(floater->thumbWidget->bounds.bottom, floater->thumbWidget->parent->GetHeight() - kSwatchThumbEnd);
    EXPECT_FALSE(harness.SavePaneShot("swatches-list-scrolled").empty());
    // Renaming the first swatch scrolls it back into view.
    ASSERT_EQ(floater->StartRename(0, 1), kSuccess);
    EXPECT_EQ(floater->listWidget->bounds.top, 0);
    ASSERT_EQ(floater->FinishRename(0, 1), kSuccess);
}

TEST_F(SwatchPlacementTest, TheResizeHandleStopsAt180AndAMoveKeepsTwentyPixelsInView) {
    CWidget* handle = Child(kSwatchResizeAId);
    const zCPoint grip = PaneHarness::CentreOf(handle);
    (void)harness.Click(grip, 3, [&](int) { harness.Shell().mouse = grip + zCPoint(0, -400); });
    EXPECT_EQ(floater->rootWidget->GetHeight(), kSwatchMinHeight);
    const zCPoint top = PaneHarness::CentreOf(Child(kSwatchHandleId));
    (void)harness.Click(top, 3, [&](int) { harness.Shell().mouse = top + zCPoint(3000, 3000); });
    EXPECT_EQ(floater->rootWidget->bounds.top, 768 - kSwatchKeptInView);
    EXPECT_EQ(floater->rootWidget->bounds.right, 1024);
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchHandleId)), 3,
                        [&](int) { harness.Shell().mouse = zCPoint(-3000, -3000); });
    EXPECT_EQ(floater->rootWidget->bounds.left, 0);
    EXPECT_EQ(floater->rootWidget->bounds.top, 0);
    // A press without movement leaves the placement alone.
    (void)harness.Click(PaneHarness::CentreOf(Child(kSwatchHandleId)));
    EXPECT_EQ(floater->GetPlacement(), 0);
}

TEST_F(SwatchPlacementTest, TheCollapseChoosesTheGapByTheFloatersPlace) {
    const int32_t p = Neighbour(CPaneKind::kToolPicker)->bounds.right;
    const zCRect box = Neighbour(CPaneKind::kToolbox)->bounds;
    const int32_t c = Neighbour(CPaneKind::kColourPicker)->bounds.left;
    const int32_t w = floater->rootWidget->GetWidth();
    const int32_t leftGap = p + (box.left - p) / 2 - w / 2;
    const int32_t rightGap = box.right + (c - box.right) / 2 - w / 2;
    ASSERT_GT(box.left - p, 0);
    const struct {
        int32_t left;
        int32_t expected;
    } cases[] = {
        // Over the toolbox, nearer its left: the left gap when it is wide enough.
        {box.left - 10, box.left - p > w ? leftGap : rightGap},
        // Right of the toolbox's left edge: the right gap when it is wide enough.
        {box.left + 20, c - box.right > w ? rightGap : leftGap},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(floater->SetPlacement(0, 0), kSuccess);
        ASSERT_EQ(floater->rootWidget->SetPosition(k.left, 300, 0), kSuccess);
        floater->SetTrackRest(k.left, 300);
        ASSERT_EQ(floater->SetPlacement(1, 0), kSuccess);
        EXPECT_EQ(floater->rootWidget->bounds.left, k.expected) << k.left;
        EXPECT_EQ(floater->rootWidget->bounds.top, 768 - kSwatchKeptInView) << k.left;
        EXPECT_EQ(static_cast<int32_t>(floater->expandedPosition.x), k.left);
    }
    EXPECT_FALSE(harness.SavePaneShot("swatches-collapsed").empty());
    ASSERT_EQ(floater->SetPlacement(0, 0), kSuccess);
    EXPECT_EQ(floater->rootWidget->bounds.left, box.left + 20);
    EXPECT_EQ(floater->rootWidget->bounds.top, 300);
}

TEST_F(SwatchPlacementTest, AWindowResizeKeepsTheCentresFractions) {
    ASSERT_EQ(floater->rootWidget->SetPosition(400, 300, 0), kSuccess);
    const zCRect b = floater->rootWidget->bounds;
    // As though the window had been twice as large.
    ASSERT_EQ(floater->OnWindowResized(zCPoint(2048, 1536), 0), kSuccess);
    const int32_t cx = static_cast<int32_t>(std::lround(static_cast<double>((b.left + b.right) / 2) / 2048 * 1024));
    const int32_t cy = static_cast<int32_t>(std::lround(static_cast<double>((b.top + b.bottom) / 2) / 1536 * 768));
    EXPECT_EQ(floater->rootWidget->bounds.left, cx - (b.right - b.left) / 2);
    EXPECT_EQ(floater->rootWidget->bounds.top, cy - (b.bottom - b.top) / 2);
    // Never more than 20 pixels below the bottom edge.
    ASSERT_EQ(floater->rootWidget->SetPosition(400, 700, 0), kSuccess);
    ASSERT_EQ(floater->OnWindowResized(zCPoint(1024, 500), 0), kSuccess);
    EXPECT_EQ(floater->rootWidget->bounds.top, 768 - floater->rootWidget->GetHeight() + kSwatchKeptInView);
}

}  // namespace
