/*
 * Sends input, timer, command and heartbeat events through a small widget tree and checks who
 * receives them, in what order, and what stops the walk. The recording callbacks append each
 * receiver's number to the shared gScript.log, and gScript can make one chosen widget mark the
 * event as handled or return an error. A Tree resets gScript when it is built, so marks, fails and
 * also are set afterwards, in a row's setup. Later tests cover the focus path, callback setters
 * and event masks, and the commands a backdrop sends when the focus moves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

// Root 1 (0,0)-(100,100) holding 3 (40,40)-(90,90) on top of 2 (10,10)-(60,60), and 4
// (0,0)-(20,20) inside 2. Every widget takes points and records every kind of event.
struct Tree {
    std::unique_ptr<CWidget> root{Make(1, 0, 0, 100, 100)};
    CWidget* a;
    CWidget* a1;
    CWidget* b;

    // Setting a callback also turns on its event bit, so every widget starts out reachable for the
    // events recorded here. Focus is switched off because a focusable widget keeps a press, which
    // would cut the expected bubbling short. Widget b is added after a and therefore lies in front
    // of it.
    Tree() {
        gScript = Script{};
        EXPECT_EQ(root->UpdateLayout(0), kSuccess);
        a = Add(root.get(), Make(2, 10, 10, 50, 50));
        a1 = Add(a, Make(4, 0, 0, 20, 20));
        b = Add(root.get(), Make(3, 40, 40, 50, 50));
        for (CWidget* w : {root.get(), a, a1, b}) {
            w->SetHitThreshold(1);
            w->SetCanFocus(0);
            w->SetKeyDownCallback(RecordKey, 0);
            w->SetTimerCallback(RecordTimer, 0);
            w->SetHeartbeatCallback(RecordHeartbeat, 0);
            w->SetLeftDownCallback(RecordPoint, 0);
            w->SetRightUpCallback(RecordPoint, 0);
            w->SetMouseMoveCallback(RecordPoint, 0);
            w->SetCommandCallback(RecordCommand, 0);
        }
    }
    // Maps 0 to null, so a row can write 0 for "no widget".
    CWidget* ById(uint32_t id) { return id ? root->FindById(id) : nullptr; }
};

// A press goes to the deepest widget under the point and then outward until one marks it, fails or
// keeps it. At (50,50) both a and b are hit, b first. Edges count as inside on all sides: a ends
// at 60 and still takes x = 60, while the root ends at 100 and misses 101. An error comes back as
// 7 without a handler being recorded.
TEST(WidgetDispatch, PressesGoTopmostFirstAndBackUpTheTree) {
    struct Row {
        const char* name;
        zCPoint point;
        std::function<void(Tree&)> setup;
        const char* log;
        int32_t result;
        uint32_t handledBy;
    } rows[] = {
        {"overlap: topmost sibling, then the one behind, then the parent", {50, 50}, nullptr, "3 2 1", 0, 0},
        {"deepest first", {15, 15}, nullptr, "4 2 1", 0, 0},
        {"a marking handler ends it", {50, 50}, [](Tree&) { gScript.marks = 3; }, "3", 0, 3},
        {"an error ends it and comes back", {15, 15}, [](Tree&) { gScript.fails = 4; }, "4", 7, 0},
        {"a focusable widget keeps the press", {50, 50}, [](Tree& t) { t.b->SetCanFocus(1); }, "3", 0, 3},
        {"a container without the bit ends the path below it",
         {15, 15},
         [](Tree& t) { t.a->DisableEvents(kEventLeftButton); },
         "1",
         0,
         0},
        {"right and bottom edges are inside", {60, 30}, nullptr, "2 1", 0, 0},
        {"top-left edge reaches the child", {10, 10}, nullptr, "4 2 1", 0, 0},
        {"threshold 0 lets the press through after the children",
         {15, 15},
         [](Tree& t) { t.a->SetHitThreshold(0); },
         "4 1",
         0,
         0},
        {"plain container with threshold 0 takes nothing",
         {50, 50},
         [](Tree& t) { t.b->SetHitThreshold(0); },
         "2 1",
         0,
         0},
        {"invisible subtree skipped", {15, 15}, [](Tree& t) { t.a->visible = 0; }, "1", 0, 0},
        {"inactive subtree skipped", {15, 15}, [](Tree& t) { t.a->SetActive(0); }, "1", 0, 0},
        {"outside the root", {101, 50}, nullptr, "", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t;
        if (row.setup) row.setup(t);
        zHandledCell handled = 0;
        zCPoint p = row.point;
        EXPECT_EQ(t.root->DispatchLeftDown(&handled, &p), row.result);
        EXPECT_EQ(gScript.log, row.log);
        EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(t.ById(row.handledBy)));
        // The point is shifted into child coordinates on the way down, so the caller's copy has to
        // come back unchanged, also after an error or an early stop.
        EXPECT_EQ(p, row.point);
    }
}

TEST(WidgetDispatch, PointsArriveInEachWidgetsOwnCoordinates) {
    Tree t;
    static zCPoint seen;
    // A lambda passed as a plain callback cannot capture, so the point goes out through a static.
    // The press at (17,13) loses a's (10,10) and a1's (0,0) and arrives as (7,3).
    t.a1->SetRightUpCallback(
        [](uintptr_t, CWidget*, zHandledCell*, zCPoint* p) -> int32_t {
            seen = *p;
            return 0;
        },
        0);
    zHandledCell handled = 0;
    zCPoint p(17, 13);
    EXPECT_EQ(t.root->DispatchRightUp(&handled, &p), 0);
    EXPECT_EQ(seen, zCPoint(7, 3));
}

// Each GetFocus answers with one hop, not the final holder: the root names a, a names a1, and a1
// names itself. HasFocus is therefore 1 on the ancestor a as well as on a1.
TEST(WidgetDispatch, FocusGoesToTheFocusablePressedWidget) {
    Tree t;
    t.a1->SetCanFocus(1);
    zHandledCell handled = 0;
    zCPoint p(15, 15);
    EXPECT_EQ(t.root->DispatchLeftDown(&handled, &p), 0);
    EXPECT_EQ(t.root->GetFocus(), t.a);
    EXPECT_EQ(t.a->GetFocus(), t.a1);
    EXPECT_EQ(t.a1->GetFocus(), t.a1);
    EXPECT_EQ(t.a1->HasFocus(), 1);
    EXPECT_EQ(t.a->HasFocus(), 1);
    EXPECT_EQ(t.b->HasFocus(), 0);
}

// Keys follow the hops from the root to the focused widget, then climb back through its ancestors.
// A widget without the key bit cuts off itself and all below it, so disabling a leaves the root
// alone even though a1 still holds the focus.
TEST(WidgetDispatch, KeysGoDownTheFocusPathAndBackUp) {
    struct Row {
        const char* name;
        std::function<void(Tree&)> setup;
        const char* log;
        int32_t result;
    } rows[] = {
        {"no focus: the root alone", nullptr, "1", 0},
        {"focused widget, then each ancestor", [](Tree& t) { t.a1->TakeFocus(0); }, "4 2 1", 0},
        {"an ancestor that marks ends it",
         [](Tree& t) {
             t.a1->TakeFocus(0);
             gScript.marks = 2;
         },
         "4 2", 0},
        {"the focused widget's error comes back",
         [](Tree& t) {
             t.a1->TakeFocus(0);
             gScript.fails = 4;
         },
         "4", 7},
        {"a widget without the key bit ends the path",
         [](Tree& t) {
             t.a1->TakeFocus(0);
             t.a->DisableEvents(kEventKeys);
         },
         "1", 0},
        {"root holding the focus itself", [](Tree& t) { t.root->TakeFocus(0); }, "1", 0},
        {"invisible widgets cannot take the focus",
         [](Tree& t) {
             t.a1->visible = 0;
             t.a1->TakeFocus(0);
         },
         "1", 0},
        {"a stale hop to a former child is not followed",
         [](Tree& t) {
             t.a1->TakeFocus(0);
             // The hop is written directly to get a state TakeFocus would not produce. Widget a
             // must notice that b is not its child and take the key itself, which gives 2 and then
             // 1.
             t.a->focusPath = t.b;  // b is not a child of a
         },
         "2 1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t;
        if (row.setup) row.setup(t);
        zHandledCell handled = 0;
        EXPECT_EQ(t.root->DispatchKeyDown(&handled, 'a'), row.result);
        EXPECT_EQ(gScript.log, row.log);
    }
}

// Timers visit children before their parent, front to back; commands visit the parent first;
// heartbeats visit children first but from back to front. With b in front of a, and a1 inside a,
// that gives 3 4 2 1, then 1 3 2 4, then 4 2 3 1. A non-zero return stops each walk where a row
// tests it and becomes the result.
TEST(WidgetDispatch, TimersCommandsAndHeartbeatsWalkInTheirOwnOrders) {
    struct Row {
        const char* name;
        int kind;  // 0 timer, 1 command, 2 heartbeat, 3 mouse move
        std::function<void(Tree&)> setup;
        const char* log;
        int32_t result;
    } rows[] = {
        {"timer: children topmost first, then the widget", 0, nullptr, "3 4 2 1", 0},
        {"timer: a mark ends it", 0, [](Tree&) { gScript.marks = 4; }, "3 4", 0},
        {"command: the widget before its children", 1, nullptr, "1 3 2 4", 0},
        {"command: an answer on the root reaches no child", 1, [](Tree&) { gScript.fails = 1; }, "1", 7},
        {"command: an answer stops the walk", 1, [](Tree&) { gScript.fails = 3; }, "1 3", 7},
        {"command: no bit, no command", 1, [](Tree& t) { t.a->DisableEvents(kEventCommands); }, "1 3", 0},
        {"heartbeat: bottom-most child first", 2, nullptr, "4 2 3 1", 0},
        {"heartbeat: ignores marks", 2, [](Tree&) { gScript.marks = 4; }, "4 2 3 1", 0},
        {"heartbeat: an error stops it", 2, [](Tree&) { gScript.fails = 2; }, "4 2", 7},
        {"heartbeat: a closed window ends it", 2,
         [](Tree&) {
             // Clears the shell's current window while widget 2 handles its heartbeat. The walk
             // must stop there, leaving out 3 and 1, and still return 0 because nothing failed.
             gScript.also = [](CWidget* w) {
                 if (w->resourceId == 2) static_cast<FakeWidgetShell*>(GetWidgetShell())->currentWindow = nullptr;
             };
         },
         "4 2", 0},
        {"mouse move: topmost first", 3, nullptr, "3 2 1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Must exist before the dispatch, since a heartbeat walk goes on only while the shell has
        // a current window.
        FakeWidgetShell shell;
        Tree t;
        if (row.setup) row.setup(t);
        zHandledCell handled = 0;
        zCPoint p(50, 50);
        int32_t result = row.kind == 0   ? t.root->DispatchTimer(&handled, 5)
                         : row.kind == 1 ? t.root->DispatchCommand(0x1234, 1, 2)
                         : row.kind == 2 ? t.root->DispatchHeartbeat()
                                         : t.root->DispatchMouseMove(&handled, &p);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(gScript.log, row.log);
    }
}

// The first widget reached is a1, the deepest one at the back. With no shell to ask afterwards,
// the walk ends before a itself, and that is not an error.
TEST(WidgetDispatch, HeartbeatWithoutAShellStopsAfterTheFirstChild) {
    Tree t;
    EXPECT_EQ(t.root->DispatchHeartbeat(), 0);
    EXPECT_EQ(gScript.log, "4");
}

TEST(WidgetDispatch, EachChildGetsItsOwnWheelDelta) {
    Tree t;
    static std::string seen;
    seen.clear();
    // Each handler adds 100 to the delta it was given, yet the next one still reads 3, so a change
    // must not leak to siblings or to the parent. The x values show the point in local
    // coordinates: 50 - 40 for b, 50 - 10 for a, 50 for the root.
    auto wheel = [](uintptr_t, CWidget* w, zHandledCell*, zCPoint* p, zCPoint* d) -> int32_t {
        seen += std::to_string(w->resourceId) + ":" + std::to_string(p->x) + "/" + std::to_string(d->y) + " ";
        d->y += 100;
        return 0;
    };
    for (CWidget* w : {t.root.get(), t.a, t.b}) w->SetWheelCallback(wheel, 0);
    zHandledCell handled = 0;
    zCPoint delta(0, 3);
    zCPoint p(50, 50);
    EXPECT_EQ(t.root->DispatchWheel(&handled, &delta, &p), 0);
    EXPECT_EQ(seen, "3:10/3 2:40/3 1:50/3 ");
}

// Both searches want the deepest widget that takes points and ignore the event mask. At (35,35)
// only a and the root are hit, so with a's threshold at 0 the answer is the root.
TEST(WidgetDispatch, RolloverAndWidgetAtFindTheDeepestTaker) {
    struct Row {
        const char* name;
        zCPoint point;
        std::function<void(Tree&)> setup;
        uint32_t rollover;
        uint32_t at;
    } rows[] = {
        {"overlap gives the topmost", {50, 50}, nullptr, 3, 3},
        {"deep child", {15, 15}, nullptr, 4, 4},
        {"a container that takes nothing passes to its parent",
         {35, 35},
         [](Tree& t) { t.a->SetHitThreshold(0); },
         1,
         1},
        {"the mask plays no part", {15, 15}, [](Tree& t) { t.a->DisableEvents(0xFFFFFFFF); }, 4, 4},
        {"inactive subtree", {15, 15}, [](Tree& t) { t.a->SetActive(0); }, 1, 1},
        {"outside", {150, 15}, nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tree t;
        if (row.setup) row.setup(t);
        CWidget* found = nullptr;
        zCPoint p = row.point;
        t.root->FindRolloverWidget(&found, &p);
        EXPECT_EQ(found, t.ById(row.rollover));
        // Uses the same point object as the search above, so a point left shifted by that search
        // could show up here as a wrong widget.
        EXPECT_EQ(t.root->WidgetAt(&p), t.ById(row.at));
    }
}

TEST(WidgetCallbacks, SettersEnableTheirBitAndTreeSettersStopAtWidgetsWithout) {
    auto* w = new CWidget;
    EXPECT_EQ(w->GetEventMask(), kEventCommands);
    // Even a null callback turns on the wheel bit, while the render setter below has no bit and
    // leaves the mask alone.
    w->SetWheelCallback(nullptr, 0);
    w->SetRenderCallback(nullptr, 0);
    EXPECT_EQ(w->GetEventMask(), kEventCommands | kEventWheel);
    w->SetMiddleUpCallback(RecordPoint, 9);
    // The getter returns a general callback type, so the cast is there for comparing addresses
    // only; the function is not called through it.
    EXPECT_EQ(w->GetCallback(kCallbackMiddleUp), reinterpret_cast<WidgetCallback>(&RecordPoint));
    EXPECT_EQ(w->callbacks[kCallbackMiddleUp].userData, 9u);
    EXPECT_EQ(w->GetCallback(14), nullptr);
    EXPECT_EQ(w->GetCallback(-1), nullptr);
    delete w;

    Tree t;
    // Starts all four from null, so a callback found later can only come from the tree setter.
    for (CWidget* x : {t.root.get(), t.a, t.a1, t.b}) x->SetLeftUpCallback(nullptr, 0);
    // Without its bit the root is passed over, and nothing below it is reached.
    t.root->DisableEvents(kEventLeftButton);
    t.root->SetTreeLeftUpCallback(RecordPoint, 0, 0);
    for (CWidget* x : {t.root.get(), t.a, t.a1, t.b}) EXPECT_EQ(x->GetCallback(kCallbackLeftUp), nullptr);

    t.root->EnableEvents(kEventLeftButton, 0);
    t.a->DisableEvents(kEventLeftButton);
    // With the last argument 1 the root keeps its null and only widgets below it are set. Widget a
    // lacks the bit, which also shields a1, although a1 has the bit itself.
    t.root->SetTreeLeftUpCallback(RecordPoint, 0, 1);
    EXPECT_EQ(t.root->GetCallback(kCallbackLeftUp), nullptr);
    EXPECT_NE(t.b->GetCallback(kCallbackLeftUp), nullptr);
    EXPECT_EQ(t.a->GetCallback(kCallbackLeftUp), nullptr);
    EXPECT_EQ(t.a1->GetCallback(kCallbackLeftUp), nullptr);
}

TEST(WidgetCallbacks, EnableEventsReachesEveryAncestor) {
    Tree t;
    t.root->DisableEvents(kEventTimer);
    t.a->DisableEvents(kEventTimer);
    t.a1->EnableEvents(kEventTimer, 0);
    EXPECT_EQ(t.a->GetEventMask() & kEventTimer, 0u);
    // The bit is already on in a1 at this point, so the call has to climb to the ancestors even
    // when the widget's own mask does not change. With 0 above, only a1 was touched.
    t.a1->EnableEvents(kEventTimer, 1);
    EXPECT_NE(t.a->GetEventMask() & kEventTimer, 0u);
    EXPECT_NE(t.root->GetEventMask() & kEventTimer, 0u);
}

TEST(WidgetFocus, BackdropAnnouncesChangesOfHolder) {
    FakeWidgetShell shell;
    CBackdrop root;
    root.visible = 1;
    CWidget* a = Add(&root, Make(2, 0, 0, 10, 10));
    CWidget* b = Add(&root, Make(3, 0, 0, 10, 10));

    a->TakeFocus(1);
    b->TakeFocus(0);
    b->TakeFocus(1);
    // The first take has no earlier holder, so it sends one command carrying 0. Moving from a to b
    // sends two, both carrying a, and b's two takes together add no more than that pair.
    ASSERT_EQ(shell.routed.size(), 3u);
    EXPECT_EQ(shell.routed[0].id, kCmdWidget0001);
    EXPECT_EQ(shell.routed[0].p1, 0);
    EXPECT_EQ(shell.routed[1].id, kCmdWidget0000);
    EXPECT_EQ(shell.routed[1].p1, reinterpret_cast<intptr_t>(a));
    EXPECT_EQ(shell.routed[2].id, kCmdWidget0001);
    EXPECT_EQ(shell.routed[2].p1, reinterpret_cast<intptr_t>(a));
    EXPECT_EQ(root.focusedWidget, b);
    EXPECT_EQ(root.GetFocus(), b);
}

}  // namespace
