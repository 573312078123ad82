/*
 * Runs a small widget tree through its drawing calls and checks which layers paint, in what order,
 * at what opacity and for which clip. Painted widgets and margin effects append their number and a
 * suffix to the shared gDraw.text, and the tests compare that text with an expected string.
 * Building a Tree resets gDraw, so switches such as fails and withOpacity have to be set after the
 * Tree and before the call under test. Clips passed to the root are in root coordinates, while
 * calls made directly on widget a use its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/imaging/image/CImage.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"

namespace {

using namespace widget_test;

// Root 1 (0,0)-(40,40) with children 3 on top of 2, both (10,10)-(30,30) painted, and
// effects reaching 2 pixels out on widget 2.
struct Tree {
    std::unique_ptr<Painted> root{new Painted(1, 0, 0, 40, 40, 0xFF000001)};
    Painted* a;
    Painted* b;
    CImage target{40, 40};

    // A later AddChild lands in front, so adding b second puts it over a. GoogleTest's ASSERT
    // macros cannot be used in a constructor, so these steps use EXPECT and the remaining ones
    // still run after a failure.
    Tree() {
        gDraw = DrawLog{};
        EXPECT_EQ(root->UpdateLayout(0), kSuccess);
        a = new Painted(2, 10, 10, 20, 20, 0xFF000002);
        EXPECT_EQ(root->AddChild(a, 0), kSuccess);
        b = new Painted(3, 10, 10, 20, 20, 0xFF000003);
        EXPECT_EQ(root->AddChild(b, 0), kSuccess);
    }
    void EffectsOnA() {
        ASSERT_EQ(a->SetUnderEffect(new MarginEffect(2), 0, 0), kSuccess);
        ASSERT_EQ(a->SetOverEffect(new MarginEffect(2), 1, 0), kSuccess);
        ASSERT_EQ(a->SetFrontEffect(new MarginEffect(2), 3, 0), kSuccess);
    }
};

TEST(WidgetDrawing, DrawsEffectsBodyAndChildrenInOrder) {
    struct Row {
        const char* name;
        zCRect clip;
        // A null setup leaves the plain tree. In the margin row the effects stretch
        // (10,10)-(30,30) to (8,8)-(32,32), so the clip (8,8)-(9,9) meets the root and the effects
        // but neither body.
        std::function<void(Tree&)> setup;
        const char* log;
    } rows[] = {
        {"children last to first, so index 0 ends on top", {0, 0, 40, 40}, nullptr, "1 2 3"},
        {"effects around the body", {0, 0, 40, 40}, [](Tree& t) { t.EffectsOnA(); }, "1 2u 2 2o 2f 3"},
        {"effects alone in the margin", {8, 8, 9, 9}, [](Tree& t) { t.EffectsOnA(); }, "1 2u 2o 2f"},
        {"outside everything but the root", {0, 0, 5, 5}, [](Tree& t) { t.EffectsOnA(); }, "1"},
        {"an invisible widget hides its subtree",
         {0, 0, 40, 40},
         [](Tree& t) {
             ASSERT_EQ(t.a->AddChild(new Painted(4, 0, 0, 5, 5, 0), 0), kSuccess);
             t.a->visible = 0;
         },
         "1 3"},
        {"children are cut at the parent's bounds",
         {0, 0, 40, 40},
         [](Tree& t) { ASSERT_EQ(t.a->AddChild(new Painted(4, 30, 30, 5, 5, 0), 0), kSuccess); },
         "1 2 3"},
        {"the first failure ends the walk", {0, 0, 40, 40}, [](Tree&) { gDraw.fails = 2; }, "1 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t;
        if (row.setup) row.setup(t);
        gDraw.text.clear();
        // Has to be read after setup, which is where the failing row sets fails.
        zResult expected = gDraw.fails ? gDraw.failure : kSuccess;
        EXPECT_EQ(t.root->DrawTree(row.clip, &t.target, 255), expected);
        EXPECT_EQ(gDraw.text, row.log);
        // The target's origin must be back at 0 after the walk, including the row where a widget
        // fails halfway.
        EXPECT_EQ(t.target.originX, 0);
        EXPECT_EQ(t.target.originY, 0);
    }
}

TEST(WidgetDrawing, PrepareWalksLikeDrawing) {
    Tree t;
    t.EffectsOnA();
    gDraw.text.clear();
    EXPECT_EQ(t.root->PrepareArea(zCRect(0, 0, 40, 40), &t.target, 255), kSuccess);
    EXPECT_EQ(gDraw.text, "1p 2up 2p 2op 2fp 3p");
}

// Each widget draws at its own opacity times the one handed down, over 255, rounded down: 127 *
// 127 / 255 gives 63 for widget 2. With inherit 0 the root still draws at its own value, but its
// children start again from 255.
TEST(WidgetDrawing, OpacityScalesDownTheTree) {
    struct Row {
        int32_t rootOpacity;
        int32_t childOpacity;
        int32_t inherit;
        int32_t parent;
        const char* log;
    } rows[] = {
        {255, 255, 1, 255, "1/255 2/255 3/255"},
        {0, 255, 1, 255, "1/0 2/0 3/0"},
        {0, 255, 0, 255, "1/0 2/255 3/255"},
        {127, 255, 1, 255, "1/127 2/127 3/127"},
        {127, 127, 1, 255, "1/127 2/63 3/127"},
        {255, 255, 1, 100, "1/100 2/100 3/100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.log);
        Tree t;
        gDraw.withOpacity = true;
        t.root->opacity = row.rootOpacity;
        t.root->inheritOpacity = row.inherit;
        t.a->opacity = row.childOpacity;
        EXPECT_EQ(t.root->DrawTree(zCRect(0, 0, 40, 40), &t.target, row.parent), kSuccess);
        EXPECT_EQ(gDraw.text, row.log);
    }
}

TEST(WidgetDrawing, EffectsDrawOutsideTheirExcludedAreaAtTheirOwnOpacity) {
    Tree t;
    auto* effect = new MarginEffect(2);
    ASSERT_EQ(t.a->SetOverEffect(effect, 0, 0), kSuccess);
    ASSERT_EQ(effect->SetOpacity(127, 0), kSuccess);
    // In widget coordinates this is the 20 x 20 body plus the margin of 2, so it excludes all the
    // effect could paint and the log stays empty until ClearArea.
    ASSERT_EQ(effect->AddArea(zCRect(-2, -2, 22, 22), 0), kSuccess);
    gDraw.withOpacity = true;
    EXPECT_EQ(t.a->DrawChildrenFrom(zCRect(0, 0, 20, 20), &t.target, 255, 5), kSuccess);
    EXPECT_EQ(gDraw.text, "");
    EXPECT_EQ(t.a->DrawOverEffects(zCRect(0, 0, 20, 20), &t.target, 255), kSuccess);
    EXPECT_EQ(gDraw.text, "");
    effect->ClearArea(0);
    EXPECT_EQ(t.a->DrawOverEffects(zCRect(0, 0, 20, 20), &t.target, 255), kSuccess);
    EXPECT_EQ(gDraw.text, "2o/127");
    gDraw.text.clear();
    ASSERT_EQ(t.a->SetFrontEffect(new MarginEffect(0), 0, 0), kSuccess);
    // Widget a has no children, so the front effect is all this call can draw; the over effect is
    // left to DrawOverEffects.
    EXPECT_EQ(t.a->DrawChildrenFrom(zCRect(0, 0, 20, 20), &t.target, 255, -1), kSuccess);
    EXPECT_EQ(gDraw.text, "2f/255");
}

// The root draws at 100 without handing it down, which tells its entries apart from those at 255.
// An opaque b at (10,10)-(30,30) inside the whole area is drawn first and leaves four rectangles
// around it, hence four root entries. In the last row b's rectangle covers x 10 to 20, so b alone
// fills that half and the half from 20 to 30 is drawn from the root.
TEST(WidgetDrawing, OpaqueWidgetsRedrawWithoutWhatLiesBehind) {
    struct Row {
        const char* name;
        zCRect area;
        std::function<void(Tree&)> setup;
        const char* log;
    } rows[] = {
        {"nothing opaque: one ordinary drawing", {0, 0, 40, 40}, nullptr, "1/100 2/255 3/255"},
        {"opaque widget covering the area: itself and what is in front",
         {12, 12, 20, 20},
         [](Tree& t) { t.a->SetOpaque(1); },
         "2/255 3/255"},
        {"opaque widget inside a larger area: the rest drawn around it",
         {0, 0, 40, 40},
         [](Tree& t) { t.b->SetOpaque(1); },
         "3/255 1/100 1/100 1/100 1/100"},
        {"opaque rectangle covering the area",
         {12, 12, 14, 14},
         [](Tree& t) { ASSERT_EQ(t.b->AddOpaqueRect(zCRect(0, 0, 10, 10)), kSuccess); },
         "3/255"},
        // The see-through part is composed from the root with the widget's opaque path
        // switched off, so the widget is drawn there over what lies behind it.
        {"opaque rectangle: see-through parts from the root",
         {10, 10, 30, 14},
         [](Tree& t) { ASSERT_EQ(t.b->AddOpaqueRect(zCRect(0, 0, 10, 20)), kSuccess); },
         "3/255 1/100 2/255 3/255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t;
        if (row.setup) row.setup(t);
        gDraw.text.clear();
        gDraw.withOpacity = true;
        t.root->opacity = 100;
        t.root->inheritOpacity = 0;
        EXPECT_EQ(t.root->RenderAreaInto(row.area, t.root.get(), &t.target), kSuccess);
        EXPECT_EQ(gDraw.text, row.log);
        // The guard has to read 0 again after each row, or a later redraw would start in a
        // different state.
        EXPECT_EQ(t.b->redrawGuard, 0);
        EXPECT_EQ(t.target.originX, 0);
        EXPECT_EQ(t.target.originY, 0);
    }
}

TEST(WidgetDrawing, OpaqueAreaKeepsTheSeeThroughRest) {
    Tree t;
    ASSERT_EQ(t.a->SetOverEffect(new MarginEffect(2), 0, 0), kSuccess);
    EXPECT_EQ(t.a->AddOpaqueRect(zCRect(0, 0, 20, 10)), kSuccess);
    CRegion expected;
    EXPECT_EQ(kSuccess, expected.Add(zCRect(-2, -2, 22, 22)));
    EXPECT_EQ(kSuccess, expected.Subtract(zCRect(0, 0, 20, 10)));
    // Compares outer bounds only. Cutting (0,0)-(20,10) out of (-2,-2)-(22,22) leaves the margin
    // on every side, so the bounds do not shrink.
    EXPECT_EQ(RectText(t.a->seeThroughArea.bounds), RectText(expected.bounds));
    ASSERT_EQ(t.a->RemoveOpaqueRect(zCRect(0, 0, 20, 10)), kSuccess);
    EXPECT_EQ(t.a->opaqueArea.rects.size, 0);
    EXPECT_EQ(RectText(t.a->seeThroughArea.bounds), "-2,-2,22,22");
    // Removing the last rectangle left the see-through area spanning the whole outer area;
    // clearing empties that area too.
    t.a->ClearOpaqueArea();
    EXPECT_EQ(t.a->seeThroughArea.rects.size, 0);
}

}  // namespace
