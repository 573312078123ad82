/*
 * Checks that a binding ties callbacks to a widget for only as long as both exist, whichever of
 * the two goes first. Listener owns a binding and hands its own address to the widget as user
 * data, so a callback left behind would point at a dead object. The tests release, destroy, detach
 * and delete in different orders, then look at the widget's callback table and at what the binding
 * still reports.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/CWidgetBinding.h"
#include "tests/framework/widgets/WidgetFixtures.h"

namespace {

using namespace widget_test;

// Something outside the widget's tree that listens to its presses.
struct Listener {
    // Destroying the Listener destroys this member, and that is what takes the callback off the
    // widget.
    CWidgetBinding binding;
    int presses = 0;

    // A static function fits the plain callback type; the user data brings back the object it was
    // bound for.
    static int32_t OnPress(uintptr_t self, CWidget*, zHandledCell*, zCPoint*) {
        ++reinterpret_cast<Listener*>(self)->presses;
        return 0;
    }
    // Attach comes first because Bind stores into the attached widget. The address stored is this
    // object's, so a Listener must stay where it is once it listens.
    void Listen(CWidget* widget) {
        binding.Attach(widget);
        binding.Bind<kCallbackLeftDown>(&Listener::OnPress, reinterpret_cast<uintptr_t>(this));
    }
};

int32_t Press(CWidget* w) {
    zHandledCell handled = 0;
    zCPoint point(5, 5);
    return w->DispatchLeftDown(&handled, &point);
}

int32_t OtherCommand(uintptr_t, CWidget*, uint32_t, intptr_t, intptr_t) { return 0; }

TEST(WidgetBinding, BindingStoresThroughTheSetterAndReleaseTakesOffOnlyItsOwn) {
    std::unique_ptr<CWidget> w(Make(1, 0, 0, 20, 20));
    w->SetHitThreshold(1);
    // Both event bits are switched off first, so finding them on again proves that Bind did it.
    w->DisableEvents(kEventLeftButton | kEventCommands);
    CWidgetBinding binding(w.get());
    // The 5 is only a marker, not a Listener address. That works because this test dispatches no
    // press, so OnPress never runs on it.
    binding.Bind<kCallbackLeftDown>(&Listener::OnPress, 5);
    binding.Bind<kCallbackCommand>(&OtherCommand, 5);
    EXPECT_EQ(w->GetEventMask() & (kEventLeftButton | kEventCommands), kEventLeftButton | kEventCommands)
        << "as the setters do";
    // The function is the same one the binding stored; only the user data differs, 9 instead of 5.
    // Release therefore can't go by the function alone.
    w->SetCommandCallback(&OtherCommand, 9);  // someone else's, stored over the binding's

    binding.Release();
    EXPECT_EQ(w->GetCallback(kCallbackLeftDown), nullptr);
    EXPECT_EQ(w->callbacks[kCallbackCommand].userData, 9u) << "a later callback stays";
    EXPECT_NE(w->GetEventMask() & kEventLeftButton, 0u) << "the mask is left alone";
    EXPECT_EQ(binding.Widget(), nullptr);
}

TEST(WidgetBinding, AListenerThatGoesTakesItsCallbacksWithIt) {
    std::unique_ptr<CWidget> w(Make(1, 0, 0, 20, 20));
    ASSERT_EQ(w->UpdateLayout(0), kSuccess);
    w->SetHitThreshold(1);
    auto listener = std::make_unique<Listener>();
    listener->Listen(w.get());
    Press(w.get());
    EXPECT_EQ(listener->presses, 1);
    listener.reset();
    // If the callback were still stored, this press would count up in freed memory.
    EXPECT_EQ(Press(w.get()), 0) << "the press reaches no gone listener";
    EXPECT_EQ(w->GetCallback(kCallbackLeftDown), nullptr);
}

TEST(WidgetBinding, AWidgetThatGoesFirstIsLetGo) {
    // Root 1 > 2 > 3; the listener holds 3.
    struct Tree {
        // Members are initialised in the order written, so the root exists before the others are
        // added to it.
        std::unique_ptr<CWidget> root{Make(1, 0, 0, 100, 100)};
        CWidget* mid = Add(root.get(), Make(2, 0, 0, 50, 50));
        CWidget* leaf = Add(mid, Make(3, 0, 0, 20, 20));
        // Owns whatever a row takes off the tree, so that it is freed with the Tree.
        std::unique_ptr<CWidget> detached;
    };
    struct Row {
        const char* name;
        // An ASSERT that fails in here returns from the lambda only, and the checks after the call
        // still run.
        std::function<void(Tree&)> go;
        bool lives;
        bool inTree;
    } rows[] = {
        {"stays", [](Tree&) {}, true, true},
        {"deleted by its parent", [](Tree& t) { ASSERT_EQ(t.mid->DeleteChild(t.leaf, 0), kSuccess); }, false, false},
        {"deleted with its parent", [](Tree& t) { ASSERT_EQ(t.root->DeleteChild(t.mid, 0), kSuccess); }, false, false},
        {"deleted from outside a tree",
         [](Tree& t) {
             // Detaching first means the binding has to hear of the deletion from the widget
             // itself, with no parent involved.
             ASSERT_EQ(t.mid->DetachChild(t.leaf, 0), kSuccess);
             delete t.leaf;
         },
         false, false},
        {"detached",
         [](Tree& t) {
             ASSERT_EQ(t.mid->DetachChild(t.leaf, 0), kSuccess);
             t.detached.reset(t.leaf);
         },
         true, false},
        {"detached with its parent",
         [](Tree& t) {
             // The leaf keeps its parent here, yet InTree must turn false: having a parent is not
             // enough.
             ASSERT_EQ(t.root->DetachChild(t.mid, 0), kSuccess);
             t.detached.reset(t.mid);
         },
         true, false},
    };
    for (const Row& row : rows) {
        Tree t;
        {
            Listener listener;
            listener.Listen(t.leaf);
            row.go(t);
            // The leaf pointer dangles in the rows where it was deleted, so it is used only when
            // the widget lives.
            EXPECT_EQ(listener.binding.Widget(), row.lives ? t.leaf : nullptr) << row.name;
            EXPECT_EQ(listener.binding.InTree(), row.inTree) << row.name;
            if (row.lives) {
                EXPECT_NE(t.leaf->GetCallback(kCallbackLeftDown), nullptr) << row.name;
            }
        }  // the listener goes after the widget: nothing of the gone widget is touched
        if (row.lives) {
            EXPECT_EQ(t.leaf->GetCallback(kCallbackLeftDown), nullptr) << row.name;
        }
    }
}

TEST(WidgetBinding, SeveralBindingsOnOneWidgetLetGoIndependently) {
    std::unique_ptr<CWidget> w(Make(1, 0, 0, 20, 20));
    auto first = std::make_unique<CWidgetBinding>(w.get());
    auto second = std::make_unique<CWidgetBinding>(w.get());
    auto third = std::make_unique<CWidgetBinding>(w.get());
    // Taking out the middle one and then the first fails to reach the third if either removal
    // leaves a broken link.
    second.reset();  // out of the middle of the widget's list
    first.reset();
    w.reset();
    EXPECT_EQ(third->Widget(), nullptr) << "the last one still heard of the deletion";
}

}  // namespace
