/*
 * Drives TrackWhileHeld with a fake shell, where the mouse moves only during idle passes and the
 * button is released after a set number of questions. Drag builds a small widget tree, scripts the
 * passes and records the x of each move. The tests check which passes lead to a move and what ends
 * the drag: release, a failing move, or the tracked widget leaving the tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/widgets/shell/TrackWhileHeld.h"
#include "framework/widgets/widget/CWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

// Root 1 > 2 > 3; drags track 3. The idle passes move the mouse one step to the right
// each, and the button is held for five questions.
struct Drag {
    // Declared before the widgets, so it exists before the tree is built and is destroyed after
    // it.
    FakeWidgetShell shell;
    std::unique_ptr<CWidget> root{Make(1, 0, 0, 100, 100)};
    CWidget* mid = Add(root.get(), Make(2, 0, 0, 50, 50));
    CWidget* leaf = Add(mid, Make(3, 0, 0, 20, 20));
    // Takes ownership of a widget cut out of the tree, which the root no longer frees.
    std::unique_ptr<CWidget> detached;
    std::vector<int32_t> moves;  // the x of each move
    std::function<void(int)> alsoOnIdle;

    Drag() {
        shell.leftHeldFor = 5;
        // The callback captures this, so a Drag must not be copied or moved. The step comes before
        // alsoOnIdle, which lets a test undo it or remove a widget after the mouse has moved.
        shell.onIdle = [this] {
            shell.mouse.x += 1;
            if (alsoOnIdle) alsoOnIdle(shell.idlePasses);
        };
    }
    // Moves are counted from 1, so the default of 0 never fails one. The position is recorded
    // before the result is chosen, so a failing move is also in the list.
    zResult Run(int32_t failAtMove = 0) {
        return TrackWhileHeld(leaf, [this, failAtMove](const zCPoint& mouse) -> zResult {
            moves.push_back(mouse.x);
            return int32_t(moves.size()) == failAtMove ? 7 : kSuccess;
        });
    }
};

TEST(TrackWhileHeld, EachIdlePassIsFollowedByTheMoveItMadeUntilRelease) {
    Drag d;
    d.alsoOnIdle = [&d](int pass) {
        if (pass == 2) d.shell.mouse.x -= 1;  // the second pass leaves the mouse where it was
    };
    EXPECT_EQ(d.Run(), kSuccess);
    EXPECT_EQ(d.shell.idlePasses, 5);
    EXPECT_EQ(d.moves, (std::vector<int32_t>{1, 2, 3, 4})) << "no move for the pass that did not move; "
                                                              "the last pass's move still counts";
}

TEST(TrackWhileHeld, AFailedMoveEndsTheDragWithItsResult) {
    Drag d;
    EXPECT_EQ(d.Run(2), 7);
    EXPECT_EQ(d.shell.idlePasses, 2);
}

TEST(TrackWhileHeld, AWidgetTakenOutDuringAnIdlePassEndsTheDragWithNoFurtherMove) {
    struct Row {
        const char* name;
        std::function<void(Drag&)> takeOut;
    } rows[] = {
        {"deleted", [](Drag& d) { ASSERT_EQ(d.mid->DeleteChild(d.leaf, 0), kSuccess); }},
        {"deleted with its parent", [](Drag& d) { ASSERT_EQ(d.root->DeleteChild(d.mid, 0), kSuccess); }},
        {"detached",
         [](Drag& d) {
             ASSERT_EQ(d.mid->DetachChild(d.leaf, 0), kSuccess);
             d.detached.reset(d.leaf);
         }},
        {"detached with its parent",
         [](Drag& d) {
             // The leaf still has its parent here and only the link above that parent is cut, so
             // looking at the leaf's direct parent would not be enough to end the drag.
             ASSERT_EQ(d.root->DetachChild(d.mid, 0), kSuccess);
             d.detached.reset(d.mid);
         }},
    };
    for (const Row& row : rows) {
        Drag d;
        d.alsoOnIdle = [&d, &row](int pass) {
            if (pass == 2) row.takeOut(d);
        };
        // By pass 2 the mouse has already stepped to x = 2, yet only the move to 1 is recorded.
        // Losing the widget ends the drag with success, not an error.
        EXPECT_EQ(d.Run(), kSuccess) << row.name;
        EXPECT_EQ(d.moves, (std::vector<int32_t>{1})) << row.name;
        EXPECT_EQ(d.shell.idlePasses, 2) << row.name;
    }
}

TEST(TrackWhileHeld, WithoutAShellNothingRuns) {
    // No FakeWidgetShell is created in this test.
    std::unique_ptr<CWidget> w(Make(1, 0, 0, 20, 20));
    int moves = 0;
    const zResult result = TrackWhileHeld(w.get(), [&](const zCPoint&) -> zResult {
        ++moves;
        return kSuccess;
    });
    EXPECT_EQ(result, kSuccess);
    EXPECT_EQ(moves, 0);
}

}  // namespace
