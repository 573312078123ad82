/*
 * Checks which pixels a widget change marks for repainting, when a change presents the window, and
 * which pixels a moving widget copies instead of repainting. Widgets report to the CBackdrop at
 * the root, whose dirtyRegion and windowCopies the tests read back in window coordinates. Adding
 * children marks areas too, so dirtyRegion is emptied once the setup is done and before the change
 * under test. The scrolling tests use the same shell and backdrop and look at the queue of copies
 * and the widgets in front that limit it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// Turns rectangles into single pixels, so two regions compare equal however they are split or
// overlapped. Right and bottom are left out: (0,0)-(2,1) gives the pixels (0,0) and (1,0).
Pixels Cover(const std::vector<zCRect>& rects) {
    Pixels out;
    for (const zCRect& r : rects)
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) out.insert({x, y});
    return out;
}

Pixels Cover(const CRegion& region) {
    return Cover(std::vector<zCRect>(region.rects.data, region.rects.data + region.rects.size));
}

// A 200 x 100 backdrop that collects dirty rectangles without presenting; `w` is a
// painted widget at (10,10)-(30,30) and `plain` an empty plain container.
struct Scene {
    // Members are built in this order and destroyed in reverse, so the shell is there before the
    // backdrop and outlives it.
    FakeWidgetShell shell;
    CBackdrop root;
    Painted* w;
    CWidget* plain;

    Scene() {
        EXPECT_EQ(root.SetSize(200, 100, 0), kSuccess);
        w = new Painted(2, 10, 10, 20, 20, 0xFFFF0000);
        EXPECT_EQ(root.AddChild(w, 0), kSuccess);
        plain = Make(3, 100, 10, 50, 50);
        EXPECT_EQ(root.AddChild(plain, 0), kSuccess);
        // Drops what adding the two children marked, leaving only the change under test.
        root.dirtyRegion.MakeEmpty();
    }
};

// A painted widget marks its whole area plus any effect margin; a plain container marks just what
// would show, such as a child, an opaque rectangle or an effect. Results are clipped to the
// parent: a 20 x 20 widget moved to (190,90) marks only up to (200,100). An ASSERT inside a row's
// lambda leaves that lambda alone, so the comparison below still runs.
TEST(WidgetInvalidation, ChangesMarkTheAreasTheyTouch) {
    struct Row {
        const char* name;
        std::function<void(Scene&)> change;
        std::vector<zCRect> dirty;
    } rows[] = {
        {"move: old and new area",
         [](Scene& s) { ASSERT_EQ(s.w->SetPosition(50, 10, 0), kSuccess); },
         {{10, 10, 30, 30}, {50, 10, 70, 30}}},
        {"resize: old and new area",
         [](Scene& s) { ASSERT_EQ(s.w->SetSize(30, 25, 0), kSuccess); },
         {{10, 10, 40, 35}}},
        {"hide: the old area", [](Scene& s) { ASSERT_EQ(s.w->SetVisible(0, 0), kSuccess); }, {{10, 10, 30, 30}}},
        {"show: the area",
         [](Scene& s) {
             // Written to the field directly, because SetVisible would mark the area before the
             // call being tested.
             s.w->visible = 0;
             ASSERT_EQ(s.w->SetVisible(1, 0), kSuccess);
         },
         {{10, 10, 30, 30}}},
        {"same visibility: nothing", [](Scene& s) { ASSERT_EQ(s.w->SetVisible(1, 0), kSuccess); }, {}},
        {"opacity: the area", [](Scene& s) { ASSERT_EQ(s.w->SetOpacity(100, 0), kSuccess); }, {{10, 10, 30, 30}}},
        {"same opacity: nothing", [](Scene& s) { ASSERT_EQ(s.w->SetOpacity(255, 0), kSuccess); }, {}},
        {"opacity of a hidden widget: nothing",
         [](Scene& s) {
             s.w->visible = 0;
             ASSERT_EQ(s.w->SetOpacity(10, 0), kSuccess);
         },
         {}},
        {"layout without a change: nothing", [](Scene& s) { ASSERT_EQ(s.w->UpdateLayout(0), kSuccess); }, {}},
        {"effect margin is part of the area",
         [](Scene& s) { ASSERT_EQ(s.w->SetOverEffect(new MarginEffect(3), 0, 0), kSuccess); },
         {{7, 7, 33, 33}}},
        {"move with an effect: outer areas",
         [](Scene& s) {
             ASSERT_EQ(s.w->SetOverEffect(new MarginEffect(3), 0, 0), kSuccess);
             // Adding the effect marked (7,7)-(33,33) already. Without this, the old area would be
             // in the result even if MoveBy forgot it.
             s.root.dirtyRegion.MakeEmpty();
             ASSERT_EQ(s.w->MoveBy(0, 40, 0), kSuccess);
         },
         {{7, 7, 33, 33}, {7, 47, 33, 73}}},
        {"partly outside the parent: clipped",
         [](Scene& s) { ASSERT_EQ(s.w->SetPosition(190, 90, 0), kSuccess); },
         {{10, 10, 30, 30}, {190, 90, 200, 100}}},
        {"plain container without content: nothing", [](Scene& s) { ASSERT_EQ(s.plain->Invalidate(0), kSuccess); }, {}},
        {"plain container with a child: the child only",
         [](Scene& s) {
             ASSERT_EQ(s.plain->AddChild(new Painted(4, 5, 5, 10, 10, 0xFF00FF00), 0), kSuccess);
             s.root.dirtyRegion.MakeEmpty();
             ASSERT_EQ(s.plain->Invalidate(0), kSuccess);
         },
         {{105, 15, 115, 25}}},
        {"moving a plain container: its child's old and new areas",
         [](Scene& s) {
             ASSERT_EQ(s.plain->AddChild(new Painted(4, 5, 5, 10, 10, 0xFF00FF00), 0), kSuccess);
             s.root.dirtyRegion.MakeEmpty();
             // The container moves from x 100 to 120, so its child at 5 goes from 105 to 125. The
             // container's own empty area stays unmarked in both places.
             ASSERT_EQ(s.plain->SetPosition(120, 10, 0), kSuccess);
         },
         {{105, 15, 115, 25}, {125, 15, 135, 25}}},
        {"plain container's opaque rectangle",
         [](Scene& s) {
             ASSERT_EQ(s.plain->AddOpaqueRect(zCRect(0, 0, 5, 5)), kSuccess);
             ASSERT_EQ(s.plain->Invalidate(0), kSuccess);
         },
         {{100, 10, 105, 15}}},
        {"opaque plain container: all of it",
         [](Scene& s) {
             s.plain->SetOpaque(1);
             ASSERT_EQ(s.plain->Invalidate(0), kSuccess);
         },
         {{100, 10, 150, 60}}},
        {"plain container with an effect: all of it",
         [](Scene& s) {
             // An effect with margin 0 adds no size, yet it makes the container count as painted,
             // so all of (100,10)-(150,60) is marked.
             ASSERT_EQ(s.plain->SetUnderEffect(new MarginEffect(0), 0, 0), kSuccess);
             s.root.dirtyRegion.MakeEmpty();
             ASSERT_EQ(s.plain->Invalidate(0), kSuccess);
         },
         {{100, 10, 150, 60}}},
        {"invisible parent: nothing",
         [](Scene& s) {
             auto* inner = new Painted(4, 5, 5, 10, 10, 0xFF00FF00);
             ASSERT_EQ(s.plain->AddChild(inner, 0), kSuccess);
             s.plain->visible = 0;
             s.root.dirtyRegion.MakeEmpty();
             // The child is visible itself; the hidden parent is what stops the marking.
             ASSERT_EQ(inner->Invalidate(0), kSuccess);
         },
         {}},
        {"rectangle in bounds of a widget",
         [](Scene& s) { ASSERT_EQ(s.w->InvalidateRectInBounds(zCRect(-5, -5, 5, 5), 0), kSuccess); },
         {{10, 10, 15, 15}}},
        {"parent rectangle clipped to the parent",
         [](Scene& s) { ASSERT_EQ(s.w->InvalidateParentRect(zCRect(-10, 95, 10, 120), 0), kSuccess); },
         {{0, 95, 10, 100}}},
        {"adding a visible child",
         [](Scene& s) { ASSERT_EQ(s.root.AddChild(new Painted(5, 1, 2, 3, 4, 0), 0), kSuccess); },
         {{1, 2, 4, 6}}},
        {"deleting a visible child",
         [](Scene& s) { ASSERT_EQ(s.root.DeleteChild(s.w, 0), kSuccess); },
         {{10, 10, 30, 30}}},
        {"reordering a child", [](Scene& s) { s.w->BringToFront(0); }, {{10, 10, 30, 30}}},
        {"inherit opacity: the bounds", [](Scene& s) { s.w->SetInheritOpacity(0, 0); }, {{10, 10, 30, 30}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s;
        row.change(s);
        EXPECT_EQ(Cover(s.root.dirtyRegion), Cover(row.dirty));
    }
}

// A redraw flag of 1 has to present once even when the call finds nothing to change, so earlier
// changes made with 0 still reach the window. With 0 nothing is presented, even though the move
// marks areas.
TEST(WidgetInvalidation, RedrawFlagsPresentEvenWhenNothingIsMarked) {
    struct Row {
        const char* name;
        std::function<void(Scene&)> change;
        uint32_t presents;
    } rows[] = {
        {"absent id with redraw only presents", [](Scene& s) { ASSERT_EQ(s.root.DeleteChildById(77, 1), kSuccess); },
         1},
        {"present id with redraw deletes and presents",
         [](Scene& s) { ASSERT_EQ(s.root.DeleteChildById(2, 1), kSuccess); }, 1},
        {"unchanged visibility with redraw", [](Scene& s) { ASSERT_EQ(s.w->SetVisible(1, 1), kSuccess); }, 1},
        {"unchanged layout with redraw", [](Scene& s) { ASSERT_EQ(s.w->UpdateLayout(1), kSuccess); }, 1},
        {"invisible parent with redraw",
         [](Scene& s) {
             s.plain->visible = 0;
             auto* inner = new Painted(4, 5, 5, 10, 10, 0);
             ASSERT_EQ(s.plain->AddChild(inner, 0), kSuccess);
             ASSERT_EQ(inner->InvalidateRect(zCRect(0, 0, 5, 5), 1), kSuccess);
         },
         1},
        {"move without redraw", [](Scene& s) { ASSERT_EQ(s.w->SetPosition(0, 0, 0), kSuccess); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s;
        // Presenting is off until here, so the counts come from the row's change.
        s.root.EnablePresent();
        row.change(s);
        EXPECT_EQ(s.root.GetPresentCount(), row.presents);
    }
}

// Moving (10,10)-(60,60) right by 10 copies its pixels and leaves the strip from x 10 to 20 to
// repaint. With a widget in front at x 30 to 40, the source 20 to 30 would land under it and the
// source 30 to 40 shows its pixels, so neither is copied. Only 10 to 20 and 40 to 60 move, and
// their targets 30 to 50 are repainted along with the strip.
TEST(WidgetScrolling, MovesPixelsAndRepaintsOnlyWhatDidNotArrive) {
    struct Row {
        const char* name;
        bool occluder;
        std::vector<zCRect> copies;  // in queue order, all by (10, 0)
        std::vector<zCRect> dirty;
    } rows[] = {
        {"uncovered strip only", false, {{10, 10, 60, 60}}, {{10, 10, 20, 60}}},
        {"behind a widget in front", true, {{10, 10, 20, 60}, {40, 10, 60, 60}}, {{10, 10, 20, 60}, {30, 10, 50, 60}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWidgetShell shell;
        CBackdrop root;
        ASSERT_EQ(root.SetSize(200, 100, 0), kSuccess);
        auto* w = new Painted(2, 10, 10, 50, 50, 0xFFFF0000);
        w->SetScrollOnMove(1);
        ASSERT_EQ(root.AddChild(w, 0), kSuccess);
        if (row.occluder) {
            // Added after w, so it lies in front and gets in the way of the copy.
            ASSERT_EQ(root.AddChild(new Painted(3, 30, 0, 10, 100, 0xFF00FF00), 0), kSuccess);
        }
        root.dirtyRegion.MakeEmpty();

        EXPECT_EQ(w->MoveBy(10, 0, 0), kSuccess);
        // Stops the test on a wrong count, because the loop below indexes the expected copies by
        // the queue's size.
        ASSERT_EQ(root.windowCopies.size, int32_t(row.copies.size()));
        for (int32_t i = 0; i < root.windowCopies.size; ++i) {
            EXPECT_EQ(RectText(root.windowCopies.data[i].source), RectText(row.copies[i])) << i;
            EXPECT_EQ(root.windowCopies.data[i].offset, zCPoint(10, 0));
        }
        EXPECT_EQ(Cover(root.dirtyRegion), Cover(row.dirty));
    }
}

// Moved right by 5, the left rectangle lands on x 5 to 15 and would overwrite the right one's
// source at 10 to 20, so the right one has to be queued first. The panel at (20,30) then turns
// (10,0) into (30,30).
TEST(WidgetScrolling, CopiesNoRectangleOntoOneStillWaiting) {
    FakeWidgetShell shell;
    CBackdrop root;
    ASSERT_EQ(root.SetSize(100, 100, 0), kSuccess);
    CWidget* panel = Make(2, 20, 30, 50, 50);
    ASSERT_EQ(root.AddChild(panel, 0), kSuccess);
    CWidget* w = Make(3, 0, 0, 10, 10);
    ASSERT_EQ(panel->AddChild(w, 0), kSuccess);
    CRegion area;
    EXPECT_EQ(kSuccess, area.Add(zCRect(0, 0, 10, 10)));
    EXPECT_EQ(kSuccess, area.Add(zCRect(10, 0, 20, 10)));
    // The order can only be checked if the region keeps the two touching rectangles apart.
    ASSERT_EQ(area.rects.size, 2);
    EXPECT_EQ(w->ScrollPixels(area, zCPoint(5, 0)), kSuccess);
    ASSERT_EQ(root.windowCopies.size, 2);
    // The right one first, in window coordinates.
    EXPECT_EQ(RectText(root.windowCopies.data[0].source), "30,30,40,40");
    EXPECT_EQ(RectText(root.windowCopies.data[1].source), "20,30,30,40");
}

// The search goes through the siblings in front of w and then those in front of its parent. A
// plain container adds its children rather than its own area, so the group counts only through
// widget 7. That one sits at (10,10) in the window and the panel at (50,50), which puts it at
// (-40,-40) in panel coordinates.
TEST(WidgetScrolling, OccludersIncludeThePlainContainersChildrenAndTheParentsSiblings) {
    FakeWidgetShell shell;
    CBackdrop root;
    ASSERT_EQ(root.SetSize(200, 200, 0), kSuccess);
    CWidget* panel = Make(2, 50, 50, 100, 100);
    ASSERT_EQ(root.AddChild(panel, 0), kSuccess);
    CWidget* group = Make(6, 0, 0, 100, 100);  // a plain container in front of the panel
    ASSERT_EQ(group->AddChild(new Painted(7, 10, 10, 5, 5, 0), 0), kSuccess);
    ASSERT_EQ(root.AddChild(group, 0), kSuccess);
    auto* w = new Painted(3, 0, 0, 10, 10, 0);
    ASSERT_EQ(panel->AddChild(w, 0), kSuccess);
    ASSERT_EQ(panel->AddChild(new Painted(4, 20, 20, 10, 10, 0), 0), kSuccess);
    auto* hidden = new Painted(5, 40, 40, 10, 10, 0);
    // Hidden siblings cover nothing and must not appear in the result.
    hidden->visible = 0;
    ASSERT_EQ(panel->AddChild(hidden, 0), kSuccess);

    CRegion found;
    // The result is not limited to w's own area: widget 4 is collected although it does not touch
    // (0,0)-(10,10).
    EXPECT_EQ(w->CollectOccluders(found, zCPoint(0, 0)), kSuccess);
    // The sibling in front in the panel's coordinates, and the group's child moved there.
    EXPECT_EQ(Cover(found), Cover({{20, 20, 30, 30}, {-40, -40, -35, -35}}));
}

}  // namespace
