/*
 * Checks the widget tree: defaults and user slots, adding, finding, reordering and removing
 * children, and what is forgotten when a widget goes. Index 0 is the front child, and adding puts
 * a widget there, so the setup loops run backwards to get ascending ids. A widget in the tree
 * belongs to its parent, while one that was refused or detached belongs to the caller, which is
 * why some tests delete by hand. The later tests give a widget focus, capture, rollover or cursor,
 * remove it, and then check both the records and event dispatch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

// A user object that says when it goes.
struct Tracked : zCCmdTarget {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    // Borrowed: the counter has to outlive the object, which writes to it when destroyed.
    int* deaths;
};

TEST(WidgetModel, StartsInvisibleActiveFocusableAndOpaqueToNothing) {
    CWidget w;
    EXPECT_EQ(w.IsVisible(), 0);
    EXPECT_EQ(w.IsActive(), 1);
    EXPECT_EQ(w.CanFocus(), 1);
    EXPECT_EQ(w.GetOpacity(), 255);
    // Key events are not in the default mask, so a widget that wants them has to enable them, as
    // the focus test further down does.
    EXPECT_EQ(w.GetEventMask(), kEventCommands);
    EXPECT_EQ(w.GetInheritOpacity(), 1);
    EXPECT_EQ(w.IsOpaque(), 0);
    EXPECT_EQ(w.GetClassTag(), 0x77646774u);
    EXPECT_EQ(w.typeTag, 0x77646774u);
    EXPECT_EQ(w.GetChildCount(), 0);
    // A widget without a parent is its own root.
    EXPECT_EQ(w.GetRoot(), &w);
}

// The rows sit on both sides of the limit: 7 is the last slot and 8 the first refused.
// uint32_t(-1) is the largest index, which a check made on a signed value would let through.
TEST(WidgetModel, UserSlotsTakeIndexesZeroToSevenOnly) {
    struct Row {
        uint32_t index;
        int32_t stored;
    } rows[] = {{0, 1}, {7, 1}, {8, 0}, {uint32_t(-1), 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // Before the widget, which deletes the object that counts into it.
        int deaths = 0;
        CWidget w;
        EXPECT_EQ(w.SetUserValue(row.index, 0x3F800000u), row.stored);
        // Reading a slot out of range gives 0, the same as a stored 0, so only the setter's result
        // tells the two apart.
        EXPECT_EQ(w.GetUserValue(row.index), row.stored ? 0x3F800000u : 0u);
        auto* object = new Tracked(&deaths);
        EXPECT_EQ(w.SetUserObject(row.index, object), row.stored);
        EXPECT_EQ(w.GetUserObject(row.index), row.stored ? object : nullptr);
        // A refused object still belongs to the caller; a stored one is deleted with the widget.
        if (!row.stored) delete object;
    }
}

TEST(WidgetModel, ReplacedUserObjectsStayAliveAndOwnedOnesGoWithTheWidget) {
    int deaths = 0;
    auto* first = new Tracked(&deaths);
    {
        CWidget w;
        w.SetUserObject(3, first);
        // Replacing drops the widget's hold on the first object without deleting it, so from here
        // on the caller has to free it.
        w.SetUserObject(3, new Tracked(&deaths));
        w.SetUserObject(5, new Tracked(&deaths));
        EXPECT_EQ(deaths, 0);
    }
    // The two deaths are the objects that slots 3 and 5 held at the end; the replaced one is not
    // among them.
    EXPECT_EQ(deaths, 2);
    delete first;
}

TEST(WidgetTree, AddsOnTopAndFindsDepthFirst) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
    CWidget* a = Add(root.get(), Make(2, 0, 0, 10, 10));
    CWidget* b = Add(root.get(), Make(3, 0, 0, 10, 10));
    CWidget* c = Add(a, Make(3, 0, 0, 5, 5));
    // The widget added last comes first, so b with id 3 is ahead of a with id 2.
    EXPECT_EQ(Order(root.get()), "3 2");
    EXPECT_EQ(a->parent, root.get());
    EXPECT_EQ(root->IndexOfChild(a), 1);
    EXPECT_EQ(root->IndexOfChild(c), -1);
    // b and c share id 3. The search reaches b at index 0 before it goes down into a, so b wins
    // from the root and c is found only from a.
    EXPECT_EQ(root->FindById(3), b);
    EXPECT_EQ(a->FindById(2), a);
    EXPECT_EQ(a->FindById(3), c);
    EXPECT_EQ(root->FindById(99), nullptr);
    // The count includes the root itself: root, a, b and c.
    EXPECT_EQ(root->CountWidgets(), 4);
    EXPECT_EQ(c->GetRoot(), root.get());

    a->name = zCString("Panel");
    c->name = zCString("Button");
    EXPECT_EQ(root->FindByName(zCString("Button")), c);
    EXPECT_EQ(root->FindByName(zCString("button")), nullptr);
    EXPECT_EQ(root->FindByName(zCString()), nullptr);
    // Ancestor lookups start at the parent, unlike FindById and FindByName, which can answer the
    // widget they are called on. So c does not match its own name or id, and the root has no
    // ancestors.
    EXPECT_EQ(c->HasAncestorNamed(zCString("Panel")), 1);
    EXPECT_EQ(c->HasAncestorNamed(zCString("Button")), 0);
    EXPECT_EQ(c->FindAncestorById(1), root.get());
    EXPECT_EQ(c->HasAncestorWithId(3), 0);
    EXPECT_EQ(c->HasAncestor(root.get()), 1);
    EXPECT_EQ(root->HasAncestor(root.get()), 0);
    EXPECT_EQ(root->FindAncestorById(1), nullptr);
}

TEST(WidgetTree, IndexLookupsCheckTheirRange) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
    Add(root.get(), Make(2, 0, 0, 10, 10));
    // With one child only index 0 is valid, so 1 is the first index past the end. The count check
    // after the moves shows that they removed nothing.
    for (int32_t index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(root->GetChildAt(index), nullptr);
        EXPECT_EQ(root->DeleteChildAt(index, 0), kBadParameter);
        EXPECT_EQ(root->DetachChildAt(index, 0), kBadParameter);
        root->MoveChildToFront(index, 0);
        root->MoveChildToBack(index, 0);
        EXPECT_EQ(root->GetChildCount(), 1);
    }
}

TEST(WidgetTree, AddChildThatCannotGrowChangesNothing) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
    // Held here because a child that AddChild refuses stays with the caller.
    std::unique_ptr<CWidget> child(Make(2, 0, 0, 10, 10));
    {
        // Allocations fail only inside this block, so the checks below run under normal
        // conditions.
        FailingAlloc failing(0);
        EXPECT_EQ(root->AddChild(child.get(), 0), kOutOfMemory);
    }
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(child->parent, nullptr);
}

// An effect whose apply fails, as one does that cannot build its images.
struct RefusingEffect : CWidgetEffectBase {
    // Rendering succeeds, so the error the test sees can only come from one of the apply calls.
    zResult Render(const zCRect&, CImage*, int32_t) override { return kSuccess; }
    zResult Apply() override { return kOutOfMemory; }
    zResult ApplyImage(CImage*) override { return kOutOfMemory; }
};

TEST(WidgetTree, AChildWhoseLayoutFailsIsNotKept) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
    // A sibling that was added normally has to survive when the failing child is taken out again.
    ASSERT_EQ(root->AddChild(Make(3, 0, 0, 5, 5), 0), kSuccess);
    std::unique_ptr<CWidget> child(Make(2, 0, 0, 10, 10));
    // The effect stays attached though its apply fails; adding the child meets that failure.
    (void)child->SetUnderEffect(new RefusingEffect, 0, 0);
    // The layout that AddChild runs applies the effect and fails. The error is passed on, and the
    // child is out of the list with its parent cleared, so the unique_ptr here can still delete
    // it.
    EXPECT_EQ(root->AddChild(child.get(), 0), kOutOfMemory);
    EXPECT_EQ(Order(root.get()), "3");
    EXPECT_EQ(child->parent, nullptr);
}

// Each row starts from the order 10 11 12 13. Taking a child out shifts those behind it, so the
// place has to be found in the shortened list: without 10, widget 12 is at index 1, and placing 10
// in front of it gives 11 10 12 13. A null target, a target that is not a child and the moved
// widget itself all leave the order alone.
TEST(WidgetTree, ReordersChildren) {
    struct Row {
        const char* name;
        std::function<void(CWidget* root, CWidget* const* kids)> op;
        const char* order;
    } rows[] = {
        {"to front", [](CWidget* r, CWidget* const*) { r->MoveChildToFront(2, 0); }, "12 10 11 13"},
        {"first to front keeps the order", [](CWidget* r, CWidget* const*) { r->MoveChildToFront(0, 0); },
         "10 11 12 13"},
        {"to back", [](CWidget* r, CWidget* const*) { r->MoveChildToBack(1, 0); }, "10 12 13 11"},
        {"in front of a later one", [](CWidget* r, CWidget* const* k) { r->PlaceChildInFront(k[0], k[2], 0); },
         "11 10 12 13"},
        {"in front of an earlier one", [](CWidget* r, CWidget* const* k) { r->PlaceChildInFront(k[3], k[1], 0); },
         "10 13 11 12"},
        {"behind an earlier one", [](CWidget* r, CWidget* const* k) { r->PlaceChildBehind(k[3], k[0], 0); },
         "10 13 11 12"},
        {"behind the last appends", [](CWidget* r, CWidget* const* k) { r->PlaceChildBehind(k[0], k[3], 0); },
         "11 12 13 10"},
        {"same widget does nothing", [](CWidget* r, CWidget* const* k) { r->PlaceChildBehind(k[1], k[1], 0); },
         "10 11 12 13"},
        {"null does nothing", [](CWidget* r, CWidget* const* k) { r->PlaceChildInFront(k[1], nullptr, 0); },
         "10 11 12 13"},
        {"foreign widget does nothing", [](CWidget* r, CWidget* const* k) { r->PlaceChildInFront(k[1], r, 0); },
         "10 11 12 13"},
        {"bring to front from the child", [](CWidget*, CWidget* const* k) { k[3]->BringToFront(0); }, "13 10 11 12"},
        {"send to back from the child", [](CWidget*, CWidget* const* k) { k[0]->SendToBack(0); }, "11 12 13 10"},
        {"place behind from the child", [](CWidget*, CWidget* const* k) { k[0]->PlaceBehind(k[2], 0); }, "11 12 10 13"},
        {"place in front from the child", [](CWidget*, CWidget* const* k) { k[2]->PlaceInFrontOf(k[0], 0); },
         "12 10 11 13"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
        CWidget* kids[4];
        // Adding puts each widget in front, so counting down leaves kids[i] at index i with id 10
        // + i.
        for (int i = 3; i >= 0; --i) kids[i] = Add(root.get(), Make(uint32_t(10 + i), 0, 0, 10, 10));
        row.op(root.get(), kids);
        EXPECT_EQ(Order(root.get()), row.order);
    }
}

TEST(WidgetTree, DeletesAndDetachesByEveryKey) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
    CWidget* kids[4];
    for (int i = 3; i >= 0; --i) kids[i] = Add(root.get(), Make(uint32_t(10 + i), 0, 0, 10, 10));
    kids[2]->name = zCString("two");

    EXPECT_EQ(root->DeleteChildByName(zCString("two"), 0), kSuccess);
    EXPECT_EQ(Order(root.get()), "10 11 13");
    EXPECT_EQ(root->DeleteChildById(13, 0), kSuccess);
    // An id that no child has is not an error: the call succeeds and the list stays as it was.
    EXPECT_EQ(root->DeleteChildById(77, 0), kSuccess);
    EXPECT_EQ(Order(root.get()), "10 11");
    EXPECT_EQ(root->DetachChild(kids[0], 0), kSuccess);
    EXPECT_EQ(Order(root.get()), "11");
    // A detached widget keeps its parent pointer, so a non-null parent does not prove that it is
    // still in the child list. It now belongs to the caller, who deletes it.
    EXPECT_EQ(kids[0]->parent, root.get());
    delete kids[0];
    EXPECT_EQ(root->DeleteChild(kids[1], 0), kSuccess);
    EXPECT_EQ(root->GetChildCount(), 0);

    for (int i = 0; i < 3; ++i) Add(root.get(), Make(uint32_t(20 + i), 0, 0, 10, 10));
    EXPECT_EQ(root->DeleteAllChildren(0), kSuccess);
    EXPECT_EQ(root->GetChildCount(), 0);
}

// Root (backdrop) -> panel -> leaf: a widget holding a role is taken out of the tree
// with the panel, and every record of it must go.
TEST(WidgetTree, RemovingASubtreeClearsEveryRecordOfIt) {
    enum Role { kFocus, kCapture, kRollover, kCursor };
    struct Row {
        const char* name;
        Role role;
        // Chooses the holder: the leaf inside the panel or the panel itself. It is the panel that
        // gets removed in either case, so a leaf's record has to be found through the subtree.
        bool leafHoldsIt;
        bool detach;
    } rows[] = {
        {"focused leaf deleted", kFocus, true, false},     {"focused panel detached", kFocus, false, true},
        {"captured leaf deleted", kCapture, true, false},  {"captured panel detached", kCapture, false, true},
        {"rollover leaf deleted", kRollover, true, false}, {"rollover leaf detached", kRollover, true, true},
        {"cursor leaf deleted", kCursor, true, false},     {"cursor panel detached", kCursor, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWidgetShell shell;
        CBackdrop root;
        ASSERT_EQ(root.SetSize(100, 100, 0), kSuccess);
        root.EnablePresent();
        CWidget* keep = Add(&root, Make(5, 0, 0, 50, 50));
        CWidget* panel = Add(&root, Make(2, 0, 0, 50, 50));
        CWidget* leaf = Add(panel, Make(3, 0, 0, 10, 10));
        CWidget* holder = row.leafHoldsIt ? leaf : panel;
        // A second capture by a widget that stays. The capture rows push the holder above it, and
        // only the holder's entry may go.
        ASSERT_EQ(root.PushCapture(keep), kSuccess);
        switch (row.role) {
            case kFocus:
                holder->TakeFocus(0);
                break;
            case kCapture: ASSERT_EQ(root.PushCaptureModal(holder), kSuccess); break;
            case kRollover:
                // Rollover and cursor are written directly, so no pointer events are needed to set
                // them up.
                root.rolloverWidget = holder;
                break;
            case kCursor:
                root.cursorWidget = holder;
                break;
        }
        ASSERT_EQ(row.detach ? root.DetachChild(panel, 0) : root.DeleteChild(panel, 0), kSuccess);
        // A detached panel is the caller's to delete. The checks come after this, so they show
        // that the records are gone once the panel is freed, not whether detaching or deleting
        // cleared them.
        if (row.detach) delete panel;

        EXPECT_EQ(root.focusedWidget, nullptr);
        EXPECT_EQ(root.GetFocus(), nullptr);
        EXPECT_EQ(root.rolloverWidget, nullptr);
        EXPECT_EQ(root.cursorWidget, nullptr);
        ASSERT_EQ(root.captureStack.size, 1);
        EXPECT_EQ(root.captureStack.data[0], keep);
        // Nothing reaches the gone widgets any more (ASan watches).
        zHandledCell handled = 0;
        // Sends events through the root after the removal, because a pointer left behind would be
        // followed here. No widget handles the key, hence 0.
        EXPECT_EQ(root.DispatchKeyDown(&handled, 'x'), 0);
        EXPECT_EQ(root.DispatchHeartbeat(), 0);
        EXPECT_EQ(keep->HasFocus(), 0);
        ASSERT_EQ(root.Present(), kSuccess);
    }
}

// Each parent remembers only its next step towards the focus: the root points to the panel, and
// the panel to the leaf. Deleting the leaf clears the panel's step and leaves the root's, so the
// panel becomes the focused widget.
TEST(WidgetTree, DeletingTheFocusedWidgetOfAParentClearsItsHop) {
    std::unique_ptr<CWidget> root(Make(1, 0, 0, 100, 100));
    CWidget* panel = Add(root.get(), Make(2, 0, 0, 50, 50));
    CWidget* leaf = Add(panel, Make(3, 0, 0, 10, 10));
    leaf->TakeFocus(0);
    EXPECT_EQ(panel->DeleteChild(leaf, 0), kSuccess);
    EXPECT_EQ(panel->GetFocus(), nullptr);
    EXPECT_EQ(root->GetFocus(), panel);
    EXPECT_EQ(panel->HasFocus(), 1);
    zHandledCell handled = 0;
    // Lets the panel receive keys, so the dispatch below gets as far as the panel and would follow
    // a stale step to the deleted leaf.
    panel->EnableEvents(kEventKeys, 1);
    EXPECT_EQ(root->DispatchKeyDown(&handled, 'x'), 0);
}

TEST(WidgetTree, DeletingTheMainRootsFocusedWidgetClearsTheRecord) {
    CBackdrop main;
    auto* w = new CWidget;
    main.focusedWidget = w;
    {
        // The widget has no parent, so the installed main root is its only link to the record. It
        // has to be deleted while this scope lasts, or its destructor would not find main.
        zCServiceScope<zCCmdTarget> installed(gRootWidget, &main);
        delete w;
    }
    EXPECT_EQ(main.focusedWidget, nullptr);
}

}  // namespace
