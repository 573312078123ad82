/*
 * Checks how a widget's layout spec becomes its bounds, and how those bounds follow later changes.
 * A root is laid out first; children are then added or their specs edited, and the rectangles are
 * compared as text in the order left, top, right, bottom. Bounds are relative to the parent, so a
 * child's result depends on the parent having been laid out before it. The last test leaves the
 * spec aside and adds up those offsets to convert points and rectangles between local, parent,
 * window and screen coordinates.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"

namespace {

using widget_test::Make;
using widget_test::RectText;

// The size is needed before the position, because far-edge anchoring and centring subtract it.
// Anchored x 10 in 400 with width 50 gives 400 - 10 - 50 = 340; without the anchor it is 400 - 10
// = 390. Centring uses the size before it is raised to 0: width 20 from the far edge of a parent
// 10 wide is -10, so left is (10 + 10) / 2 = 10 and the width is then 0. Halves round away from
// zero: 2.5 becomes 3 and -0.5 becomes -1.
TEST(WidgetLayout, ResolvesTheSpecAgainstTheParent) {
    struct Row {
        const char* name;
        int32_t parentWidth;
        int32_t parentHeight;
        CWidgetLayoutSpec spec;
        // With 1, a box that starts before the near edge is moved to 0; otherwise one that ends
        // past the far edge is moved back by the overshoot. 380 + 50 is 30 beyond 400, so left
        // becomes 350. The move keeps the size, so a box larger than its parent still sticks out,
        // and a centred axis is left as it is.
        int32_t stayInParent;
        // Right and bottom are position plus size, so a size of 0 gives equal edges. A width of
        // 3e9 does not fit int32_t and comes out as 2147483647.
        const char* bounds;
    } rows[] = {
        {"relative x", 400, 100, {.x = 0.5f, .xRelative = 1, .width = 100, .height = 10}, 0, "200,0,300,10"},
        {"centred x ignores the value",
         400,
         100,
         {.x = 77, .width = 100, .height = 10, .xCentred = 1},
         0,
         "150,0,250,10"},
        {"far edge, anchored",
         400,
         100,
         {.x = 10, .xFromFarEdge = 1, .width = 50, .height = 10, .xAnchoredFar = 1},
         0,
         "340,0,390,10"},
        {"far edge only", 400, 100, {.x = 10, .xFromFarEdge = 1, .width = 50, .height = 10}, 0, "390,0,440,10"},
        {"width from far edge", 300, 100, {.width = 20, .height = 10, .widthFromFarEdge = 1}, 0, "0,0,280,10"},
        {"width from far edge in a narrow parent is 0, centring used -10",
         10,
         100,
         {.width = 20, .height = 10, .widthFromFarEdge = 1, .xCentred = 1},
         0,
         "10,0,10,10"},
        {"relative half of 3 rounds up", 3, 100, {.x = 0.5f, .xRelative = 1, .width = 1, .height = 1}, 0, "2,0,3,1"},
        {"-1.5 rounds away from zero", 400, 100, {.x = -1.5f, .width = 1, .height = 1}, 0, "-2,0,-1,1"},
        {"-0.5 rounds to -1", 400, 100, {.x = -0.5f, .width = 1, .height = 1}, 0, "-1,0,0,1"},
        {"relative size",
         400,
         200,
         {.y = 0.25f, .yRelative = 1, .width = 0.5f, .height = 0.5f, .widthRelative = 1, .heightRelative = 1},
         0,
         "0,50,200,150"},
        {"height from far edge, y from far edge anchored",
         400,
         200,
         {.y = 5, .yFromFarEdge = 1, .height = 150, .heightFromFarEdge = 1, .yAnchoredFar = 1},
         0,
         "0,145,0,195"},
        {"centred y", 400, 200, {.width = 10, .height = 50, .yCentred = 1}, 0, "0,75,10,125"},
        {"stay in parent from the left", 400, 100, {.x = -5, .width = 50, .height = 10}, 1, "0,0,50,10"},
        {"stay in parent from the right", 400, 100, {.x = 380, .width = 50, .height = 10}, 1, "350,0,400,10"},
        {"stay in parent, wider than the parent", 400, 100, {.x = -5, .width = 500, .height = 10}, 1, "0,0,500,10"},
        {"stay in parent from the bottom", 400, 100, {.y = 95, .width = 10, .height = 10}, 1, "0,90,10,100"},
        {"stay in parent from the far end of the range", 400, 100, {.x = -3e9f, .width = 3e9f, .height = 10}, 1,
         "0,0,2147483647,10"},
        {"stay in parent leaves a centred axis",
         400,
         100,
         {.width = 500, .height = 10, .xCentred = 1},
         1,
         "-50,0,450,10"},
        {"zero parent, relative",
         0,
         0,
         {.x = 0.5f,
          .y = 0.5f,
          .xRelative = 1,
          .yRelative = 1,
          .width = 1,
          .height = 1,
          .widthRelative = 1,
          .heightRelative = 1},
         0,
         "0,0,0,0"},
        {"zero parent, far edge",
         0,
         0,
         {.x = 10, .xFromFarEdge = 1, .width = 20, .height = 5, .xAnchoredFar = 1},
         0,
         "-30,0,-10,5"},
        {"zero parent, far edge kept inside",
         0,
         0,
         {.x = 10, .xFromFarEdge = 1, .width = 20, .height = 5, .xAnchoredFar = 1},
         1,
         "0,-5,20,0"},
        {"zero parent, size from far edge",
         0,
         0,
         {.width = 5, .height = 5, .widthFromFarEdge = 1, .heightFromFarEdge = 1, .xCentred = 1, .yCentred = 1},
         0,
         "3,3,3,3"},
        {"negative plain size is 0", 400, 100, {.x = 10, .width = -20, .height = 10}, 0, "10,0,10,10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CWidget> parent(Make(1, 0, 0, row.parentWidth, row.parentHeight));
        // Settles the parent's bounds before the child is resolved against them.
        ASSERT_EQ(parent->UpdateLayout(0), kSuccess);
        auto* child = new CWidget;
        *child->GetLayoutSpec() = row.spec;
        child->SetStayInParent(row.stayInParent);
        // AddChild also lays the child out, so the spec and the stay-in-parent flag have to be set
        // before it; no UpdateLayout call follows.
        ASSERT_EQ(parent->AddChild(child, 0), kSuccess);
        EXPECT_EQ(RectText(child->bounds), row.bounds);
        EXPECT_EQ(RectText(child->outerBounds), row.bounds);
    }
}

// A root has no parent to measure against, so a single relative, far-edge, anchored or centred
// flag is enough to leave all four edges alone, even those given as plain values. UpdateLayout
// still answers kSuccess, so its result does not tell whether the bounds changed.
TEST(WidgetLayout, RootIsLaidOutOnlyFromPlainValues) {
    struct Row {
        const char* name;
        CWidgetLayoutSpec spec;
        const char* bounds;
    } rows[] = {
        {"plain values", {.x = 3, .y = 4, .width = 10, .height = 20}, "3,4,13,24"},
        {"relative", {.x = 3, .xRelative = 1, .width = 10, .height = 20}, "9,9,9,9"},
        {"far edge", {.x = 3, .yFromFarEdge = 1, .width = 10, .height = 20}, "9,9,9,9"},
        {"anchored", {.width = 10, .height = 20, .yAnchoredFar = 1}, "9,9,9,9"},
        {"centred", {.width = 10, .height = 20, .xCentred = 1}, "9,9,9,9"},
        {"size from far edge", {.width = 10, .height = 20, .heightFromFarEdge = 1}, "9,9,9,9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWidget root;
        // A marker that the plain row does not produce, so bounds left alone can be told from
        // bounds that were computed.
        root.bounds = zCRect(9, 9, 9, 9);
        *root.GetLayoutSpec() = row.spec;
        EXPECT_EQ(root.UpdateLayout(0), kSuccess);
        EXPECT_EQ(RectText(root.bounds), row.bounds);
    }
}

TEST(WidgetLayout, ChildrenFollowTheirParentsSize) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 400, 200));
    ASSERT_EQ(root->UpdateLayout(0), kSuccess);
    CWidget* panel = widget_test::Add(root.get(), new CWidget);
    *panel->GetLayoutSpec() = {.width = 0.5f, .height = 1, .widthRelative = 1, .heightRelative = 1};
    // Writing through GetLayoutSpec only fills the struct; the bounds change when the layout next
    // runs.
    ASSERT_EQ(panel->UpdateLayout(0), kSuccess);
    CWidget* button = widget_test::Add(panel, new CWidget);
    *button->GetLayoutSpec() = {.x = 10,
                                .y = 10,
                                .xFromFarEdge = 1,
                                .yFromFarEdge = 1,
                                .width = 30,
                                .height = 20,
                                .xAnchoredFar = 1,
                                .yAnchoredFar = 1};
    ASSERT_EQ(button->UpdateLayout(0), kSuccess);
    // The panel is 200 by 200 here: left is 200 - 10 - 30 = 160 and top is 200 - 10 - 20 = 170.
    EXPECT_EQ(RectText(button->bounds), "160,170,190,190");

    // Resizing the root lays out the grandchild too, with no call on it: the panel shrinks to 100
    // by 100 and the button's left becomes 100 - 10 - 30 = 60.
    EXPECT_EQ(root->SetSize(200, 100, 0), kSuccess);
    EXPECT_EQ(RectText(panel->bounds), "0,0,100,100");
    EXPECT_EQ(RectText(button->bounds), "60,70,90,90");
}

TEST(WidgetLayout, SettersClearOnlyTheirFlags) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 400, 100));
    ASSERT_EQ(root->UpdateLayout(0), kSuccess);
    CWidget* w = widget_test::Add(root.get(), new CWidget);
    *w->GetLayoutSpec() = {.x = 0.5f,
                           .xRelative = 1,
                           .xFromFarEdge = 1,
                           .width = 0.25f,
                           .height = 10,
                           .widthRelative = 1,
                           .xAnchoredFar = 1};
    ASSERT_EQ(w->UpdateLayout(0), kSuccess);
    // The relative x is half of 400, measured from the far edge and anchored: 400 - 200 - 100 =
    // 100.
    EXPECT_EQ(RectText(w->bounds), "100,0,200,10");

    // Still measured from the far edge, anchored: 400 - 30 - 100.
    EXPECT_EQ(w->SetPosition(30, 5, 0), kSuccess);
    EXPECT_EQ(RectText(w->bounds), "270,5,370,15");
    EXPECT_EQ(w->GetLayoutSpec()->xRelative, 0);
    EXPECT_EQ(w->GetLayoutSpec()->xFromFarEdge, 1);

    EXPECT_EQ(w->SetSize(50, 20, 0), kSuccess);
    EXPECT_EQ(w->GetLayoutSpec()->widthRelative, 0);
    // The distance of 30 from the far edge is kept, so a narrower box moves right: 400 - 30 - 50 =
    // 320.
    EXPECT_EQ(RectText(w->bounds), "320,5,370,25");

    // MoveBy writes left + dx as the value and keeps the far-edge flags.
    EXPECT_EQ(w->MoveBy(10, 0, 0), kSuccess);
    EXPECT_EQ(w->GetLayoutSpec()->x, 330.0f);
    // The 330 is read as a distance from the far edge: 400 - 330 - 50 = 20.
    EXPECT_EQ(RectText(w->bounds), "20,5,70,25");

    EXPECT_EQ(w->SetY(-3, 0), kSuccess);
    EXPECT_EQ(w->SetWidth(7, 0), kSuccess);
    EXPECT_EQ(w->SetHeight(8, 0), kSuccess);
    // x is still 330 from the far edge, so the new width moves left to 400 - 330 - 7 = 63. Nothing
    // keeps this widget in its parent, so top stays at -3.
    EXPECT_EQ(RectText(w->bounds), "63,-3,70,5");
}

TEST(WidgetLayout, ConvertsBetweenLocalParentAndWindow) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 400, 300));
    ASSERT_EQ(root->UpdateLayout(0), kSuccess);
    CWidget* a = widget_test::Add(root.get(), Make(2, 10, 20, 200, 200));
    CWidget* b = widget_test::Add(a, Make(3, 5, 7, 50, 50));

    // The conversions change their argument in place, so each step starts from the result of the
    // one before. To the window, b and a both add their offsets: 1 + 5 + 10 = 16 and 2 + 7 + 20 =
    // 29. To the parent, only b's count: 6 and 9.
    zCPoint p(1, 2);
    b->PointToWindow(p);
    EXPECT_EQ(p, zCPoint(16, 29));
    b->PointFromWindow(p);
    EXPECT_EQ(p, zCPoint(1, 2));
    b->PointToParent(p);
    EXPECT_EQ(p, zCPoint(6, 9));
    b->PointFromParent(p);
    EXPECT_EQ(p, zCPoint(1, 2));

    zCRect r(0, 0, 4, 4);
    b->RectToWindow(r);
    EXPECT_EQ(RectText(r), "15,27,19,31");
    b->RectFromWindow(r);
    EXPECT_EQ(RectText(r), "0,0,4,4");
    // Without a backdrop at the root, screen coordinates are window coordinates.
    b->RectToGlobal(r);
    EXPECT_EQ(RectText(r), "15,27,19,31");
    b->RectFromGlobal(r);
    EXPECT_EQ(RectText(r), "0,0,4,4");
    b->PointToGlobal(p);
    EXPECT_EQ(p, zCPoint(16, 29));
    b->PointFromGlobal(p);
    EXPECT_EQ(p, zCPoint(1, 2));

    // The root's local coordinates are the window's, wherever its bounds say it is.
    ASSERT_EQ(root->SetPosition(100, 100, 0), kSuccess);
    zCPoint q(3, 3);
    root->PointToWindow(q);
    EXPECT_EQ(q, zCPoint(3, 3));
}

}  // namespace
