/*
 * Calls the layer manager's list operations directly and checks the resulting order, the index
 * pair they rewrite, the undo steps and the log of calls. Lists are written bottom first, with a
 * group running from its end marker E up to its start marker S:. Successful operations follow one
 * order: the root is told, the undo step is recorded while the list is still unchanged, the change
 * is made, and the canvas is refreshed. The last part repeats operations with memory running out
 * at each possible allocation, and expects the list to stay whole.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/paint/layer/LayerManagerFixture.h"
#include "tests/support/FailingAlloc.h"

namespace {

using Strings = std::vector<std::string>;

// One row for the duplicate, move and merge tests. first and second go in as the index pair, and
// firstOut and secondOut are what the pair must hold afterwards. expected is null in the merge
// tables, which do not compare against it.
struct PairCase {
    const char* name;
    const char* list;
    int32_t first;
    int32_t second;
    const char* expected;
    int32_t firstOut;
    int32_t secondOut;
};

// ---- duplicate ----

const PairCase kDuplicateCases[] = {
    {"top layer onto the top", "a b", 1, 2, "a|b|b copy", 1, 2},
    {"destination above the count", "a b", 1, 99, "a|b|b copy", 1, 2},
    {"negative destination", "a b", 0, -3, "a copy|a|b", 0, 0},
    {"empty name stays empty", "a _", 1, 2, "a|_|_", 1, 2},
    {"group below, under its end", "x y z E m S:g w v u", 5, 2, "x|y|E|m 1|S:g copy|z|E|m|S:g|w|v|u", 8, 4},
    {"group below, inside its range", "x y z E m S:g w v u", 5, 4, "x|y|z|E|m 1|S:g copy|E|m|S:g|w|v|u", 8, 5},
    {"group to the bottom", "x E m S:g", 3, 0, "E|m 1|S:g copy|x|E|m|S:g", 6, 2},
    {"group up", "x y z E m S:g w v u", 5, 7, "x|y|z|E|m|S:g|E|m 1|S:g copy|w|v|u", 5, 8},
    {"group up beyond the top", "x y z E m S:g w v u", 5, 100, "x|y|z|E|m|S:g|w|v|u|E|m 1|S:g copy", 5, 11},
    {"nested group", "a E b E c S:in S:out d", 6, 8, "a|E|b|E|c|S:in|S:out|E|b 1|E|c 1|S:in 1|S:out copy|d", 6, 12},
    {"end marker copies nothing", "E m S:g", 0, 3, "E|m|S:g", 0, 3},
};

// Take the group at 3 to 5 copied to 2: three copies go in at 2 to 4, so the source's start marker
// moves from 5 to 8 and the copy's is at 4. A destination inside the group, such as 4, puts the
// copy just below it. Going up, the copy's start marker cannot be lower than the source's index
// plus the group's size: 5 + 3 = 8 although 7 was asked for, and 6 + 6 = 12 for the nested group.
TEST(LayerDuplicate, PlacesTheCopyAndRewritesThePair) {
    for (const PairCase& c : kDuplicateCases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        // Read before the call, because the copy can push the source to another index. The row's
        // first index is used here as it stands, so rows in this table must keep it inside the
        // list.
        const bool paint = f.manager.layers.data[c.first]->GetKind() == kLayerKindPaint;
        CLayerIndexPair pair{c.first, c.second};
        ASSERT_EQ(f.manager.DuplicateLayer(pair, 1), kSuccess);
        EXPECT_EQ(f.Shape(), c.expected);
        EXPECT_EQ(pair.first, c.firstOut);
        EXPECT_EQ(pair.second, c.secondOut);
        // A copied paint layer becomes current; a copied group leaves the selection.
        if (paint) {
            EXPECT_EQ(f.manager.currentIndex, pair.second);
        }
        // The step gets the source as it was and the copy's final index.
        if (before == c.expected) continue;
        ASSERT_EQ(f.undo.steps.size(), 1u);
        EXPECT_EQ(f.undo.steps[0].a, c.first);
        EXPECT_EQ(f.undo.steps[0].b, c.secondOut);
        // The fixture notes the list at the moment a step is recorded. Finding the old list there
        // proves that undo was told before the copy went in.
        EXPECT_EQ(f.listAtStep[0], before);
    }
}

TEST(LayerDuplicate, CopiesTheSourcesSettings) {
    LayerManagerFixture f;
    f.Build("a E m S:g");
    f.manager.layers.data[2]->SetOpacity(0.25f);
    f.manager.layers.data[2]->SetBlendMode(7);
    f.manager.layers.data[3]->SetVisible(0);
    // The group covers 1 to 3, so its copy lands at 4 to 6: end marker, member, start marker.
    CLayerIndexPair pair{3, 4};
    ASSERT_EQ(f.manager.DuplicateLayer(pair, 0), kSuccess);
    ASSERT_EQ(f.Shape(), "a|E|m|S:g|E|m 1|S:g copy");
    EXPECT_FLOAT_EQ(f.manager.layers.data[5]->GetOpacity(), 0.25f);
    EXPECT_EQ(f.manager.layers.data[5]->GetBlendMode(), 7);
    EXPECT_EQ(f.manager.layers.data[6]->GetVisible(), 0);
    // This mode was not set above. The copied start marker has 26, the number the message tests
    // call pass-through.
    EXPECT_EQ(f.manager.layers.data[6]->GetBlendMode(), 26);
    // The copied end marker must point to its own start marker at 6. Had the link been copied as
    // it was, it would still name the source's marker at 3.
    EXPECT_EQ(f.manager.layers.data[4]->GetGroupStart(), 6);
}

// ---- move ----

const PairCase kMoveCases[] = {
    {"group up", "x y z E m S:g w v u", 5, 7, "x|y|z|w|v|E|m|S:g|u", 5, 7},
    {"group down", "x y z E m S:g w v u", 5, 2, "E|m|S:g|x|y|z|w|v|u", 5, 2},
    {"group below where it fits", "x y z E m S:g w v u", 5, 0, "E|m|S:g|x|y|z|w|v|u", 5, 2},
    {"group above the top", "x y z E m S:g w v u", 5, 100, "x|y|z|w|v|u|E|m|S:g", 5, 8},
    {"layer up", "a b c d", 0, 2, "b|c|a|d", 0, 2},
    {"layer down", "a b c d", 3, 0, "d|a|b|c", 3, 0},
    {"layer above the top", "a b c d", 1, 10, "a|c|d|b", 1, 3},
    {"layer below the bottom", "a b c d", 2, -4, "c|a|b|d", 2, 0},
    {"source index clamped", "a b c", 7, 0, "c|a|b", 2, 0},
    {"nested group up", "a E b E c S:in S:out d", 6, 7, "a|d|E|b|E|c|S:in|S:out", 6, 7},
    {"inner group down", "a E b E c S:in S:out d", 5, 2, "E|c|S:in|a|E|b|S:out|d", 5, 2},
    {"end marker alone", "a E b S:g", 1, 0, "E|a|b|S:g", 1, 0},
};

// The destination is where the start marker ends up once the group has been taken out. Moving 5 to
// 7 puts the three entries at 5 to 7, with w and v dropping below them. A group of three cannot
// have its start marker under index 2, so 0 becomes 2. A lone end marker moves as a single entry,
// without its group.
TEST(LayerMove, PutsTheLayerOrGroupAtItsDestination) {
    for (const PairCase& c : kMoveCases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        CLayerIndexPair pair{c.first, c.second};
        f.manager.MoveLayer(pair, 1);
        EXPECT_EQ(f.Shape(), c.expected);
        // The pair comes back with the indexes really used: a source of 7 in a list of three is
        // reported as 2, and the undo step below gets the same corrected numbers.
        EXPECT_EQ(pair.first, c.firstOut);
        EXPECT_EQ(pair.second, c.secondOut);
        ASSERT_EQ(f.undo.steps.size(), 1u);
        EXPECT_EQ(f.undo.steps[0].name, "RecordLayerMoved");
        EXPECT_EQ(f.undo.steps[0].a, c.firstOut);
        EXPECT_EQ(f.undo.steps[0].b, c.secondOut);
        EXPECT_EQ(f.listAtStep[0], before);
    }
}

TEST(LayerMove, KeepsGroupStructureAfterTheMove) {
    LayerManagerFixture f;
    f.Build("x y z E m S:g w v u");
    CLayerIndexPair pair{5, 7};
    f.manager.MoveLayer(pair, 0);
    // The links are indexes, so they have to be worked out anew after a move. The group now covers
    // 5 to 7, and its end marker and member both name 7, while the start marker has -1 because no
    // other group encloses it.
    EXPECT_EQ(f.manager.layers.data[5]->GetGroupStart(), 7);  // end marker
    EXPECT_EQ(f.manager.layers.data[6]->GetGroupStart(), 7);  // member
    EXPECT_EQ(f.manager.layers.data[6]->depth, 1);
    EXPECT_EQ(f.manager.layers.data[7]->GetGroupStart(), -1);
}

// ---- merges ----

TEST(LayerStackMerge, NeighboursLeaveTheUpperLayerInTheLowersPlace) {
    // Either order of the pair is accepted and comes back as lower, then upper. An index of 9 in a
    // list of three is brought down to 2.
    const PairCase cases[] = {
        {"lower first", "a b c", 1, 2, nullptr, 1, 2},
        {"upper first", "a b c", 2, 1, nullptr, 1, 2},
        {"clamped", "a b c", 1, 9, nullptr, 1, 2},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        // Both pointers are taken before the merge, since the check is about which object
        // survives: the upper one stays and moves to index 1, the lower one's place.
        CLayerBase* upper = f.manager.layers.data[2];
        CLayerBase* lower = f.manager.layers.data[1];
        CLayerIndexPair pair{c.first, c.second};
        ASSERT_EQ(f.manager.MergeLayers(pair, 1), kSuccess);
        ASSERT_EQ(f.manager.layers.size, 2);
        EXPECT_EQ(f.manager.layers.data[1], upper);
        EXPECT_EQ(f.manager.currentIndex, 1);
        EXPECT_EQ(pair.first, c.firstOut);
        EXPECT_EQ(pair.second, c.secondOut);
        ASSERT_EQ(f.undo.steps.size(), 1u);
        // The step names both layers, upper and then lower, although just one of them is left in
        // the list afterwards.
        EXPECT_EQ(f.undo.steps[0].layer, upper);
        EXPECT_EQ(f.undo.steps[0].other, lower);
        EXPECT_EQ(f.listAtStep[0], "a|b|c");
    }
}

// A merge needs two paint layers directly next to each other. Anything else still counts as
// success and leaves list and undo alone. The two output columns are not looked at here and are
// simply 0.
TEST(LayerStackMerge, PairsThatAreNotTwoNeighbouringPaintLayersChangeNothing) {
    const PairCase cases[] = {
        {"not neighbours", "a b c", 0, 2, nullptr, 0, 0},
        {"same layer", "a b c", 1, 1, nullptr, 0, 0},
        {"marker in the pair", "E a S:g b", 2, 3, nullptr, 0, 0},
        {"end marker and paint", "a E b S:g", 0, 1, nullptr, 0, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        CLayerIndexPair pair{c.first, c.second};
        EXPECT_EQ(f.manager.MergeLayers(pair, 1), kSuccess) << "nothing to merge";
        EXPECT_EQ(f.Shape(), before);
        EXPECT_TRUE(f.undo.steps.empty());
        // The root is told before the pair is examined, so "start" appears even though neither an
        // undo step nor a refresh follows.
        EXPECT_EQ(f.log, Strings({"start"}));
    }
}

TEST(LayerMergeGroup, ReplacesTheGroupByItsFirstPaintLayerWithTheGroupsSettings) {
    LayerManagerFixture f;
    f.Build("x E m n S:g y");
    CLayerBase* marker = f.manager.layers.data[4];
    // These settings go on the start marker and not on the members, so finding them on the merged
    // layer later shows that the group's values were carried over.
    marker->SetVisible(0);
    marker->SetOpacity(0.5f);
    marker->SetHeightCombineMode(2);
    CLayerBase* first = f.manager.layers.data[2];
    ASSERT_EQ(f.manager.MergeGroup(4, 1), kSuccess);
    // The merged layer is named after the group.
    EXPECT_EQ(f.Shape(), "x|g|y");
    // The group covered 1 to 4. Its lowest paint layer m is kept as the same object and drops from
    // index 2 to 1, where the end marker was.
    EXPECT_EQ(f.manager.layers.data[1], first);
    EXPECT_EQ(f.manager.currentIndex, 1);
    EXPECT_EQ(first->GetVisible(), 0);
    EXPECT_FLOAT_EQ(first->GetOpacity(), 0.5f);
    EXPECT_EQ(first->GetHeightCombineMode(), 2);
    // The step carries the start marker's index 4 and the index 1 where the result lands. The
    // second "start" comes from the layer merge that runs inside.
    EXPECT_EQ(f.log, Strings({"start", "RecordGroupMerged 4 1", "start", "refresh 1"}));
    EXPECT_EQ(f.listAtStep[0], "x|E|m|n|S:g|y");
}

// Nested markers do not count as paint, so the second row is an empty group too. The result is a
// nameless layer, unlike a merge with paint in it, which takes the group's name, and it gets the
// canvas's size.
TEST(LayerMergeGroup, GroupWithoutPaintBecomesOneEmptyPaintLayer) {
    const struct {
        const char* name;
        const char* list;
        int32_t index;
        const char* expected;
        int32_t current;
    } cases[] = {
        {"empty group", "x E S:g y", 2, "x|_|y", 1},
        {"only a nested marker pair", "x E E S:i S:g y", 4, "x|_|y", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        EXPECT_EQ(f.manager.MergeGroup(c.index, 0), kSuccess);
        EXPECT_EQ(f.Shape(), c.expected);
        EXPECT_EQ(f.manager.currentIndex, c.current);
        EXPECT_EQ(f.manager.layers.data[c.current]->GetWidth(), f.canvas.width);
    }
}

TEST(LayerMergeGroup, AnythingButAStartMarkerChangesNothing) {
    const struct {
        const char* name;
        const char* list;
        int32_t index;
    } cases[] = {
        {"end marker", "x E m S:g", 1},
        {"paint layer", "x E m S:g", 2},
        {"single layer", "x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        EXPECT_EQ(f.manager.MergeGroup(c.index, 1), kSuccess) << "nothing to merge";
        EXPECT_EQ(f.Shape(), before);
        // Unlike a layer merge with a pair that does not fit, this returns before telling the
        // root, so not even "start" is logged.
        EXPECT_TRUE(f.log.empty());
    }
}

TEST(LayerFlatten, LeavesOnePaintLayerAtTheBottom) {
    LayerManagerFixture f;
    f.Build("a E b S:g c");
    // Index 4 will no longer exist after the flatten, so the selection has to be brought back to
    // 0.
    f.manager.currentIndex = 4;
    ASSERT_EQ(f.manager.Flatten(1), kSuccess);
    ASSERT_EQ(f.manager.layers.size, 1);
    EXPECT_EQ(f.manager.layers.data[0]->GetKind(), kLayerKindPaint);
    EXPECT_EQ(f.manager.layers.data[0]->GetWidth(), f.canvas.width);
    EXPECT_EQ(f.manager.layers.data[0]->GetHeight(), f.canvas.height);
    EXPECT_EQ(f.manager.currentIndex, 0);
    // The step carries the number of entries before the flatten, markers included, which is 5
    // here, and then the index 0 of the layer that remains.
    EXPECT_EQ(f.log, Strings({"start", "RecordFlatten 5 0", "start", "refresh 1"}));
    EXPECT_EQ(f.listAtStep[0], "a|E|b|S:g|c");
}

TEST(LayerFlatten, SingleLayerChangesNothing) {
    LayerManagerFixture f;
    f.Build("a");
    CLayerBase* only = f.manager.layers.data[0];
    EXPECT_EQ(f.manager.Flatten(1), kSuccess);
    // The same object is still there, so a single layer is not replaced by a flattened copy of
    // itself.
    EXPECT_EQ(f.manager.layers.data[0], only);
    EXPECT_TRUE(f.log.empty());
}

// ---- the calling convention ----

struct ConventionCase {
    const char* name;
    const char* list;
    std::function<void(CLayerManager&, int32_t recordUndo)> run;
    Strings expected;
};

// The merges announce the change to the root a second time: the layer merge itself does
// before it bakes the run.
TEST(LayerStackConvention, RootFirstThenUndoBeforeTheChangeThenRefresh) {
    // The first number handed to the log lines follows the rules of each operation. The merge is
    // given the pair (1, 0), for example, but is recorded as 0 1, because the pair is sorted
    // before the step is made.
    const ConventionCase cases[] = {
        {"duplicate", "a b",
         [](CLayerManager& m, int32_t u) {
             CLayerIndexPair p{1, 2};
             EXPECT_EQ(m.DuplicateLayer(p, u), kSuccess);
         },
         {"start", "RecordLayerDuplicated 1 2", "refresh 1"}},
        {"move", "a b c",
         [](CLayerManager& m, int32_t u) {
             CLayerIndexPair p{0, 2};
             m.MoveLayer(p, u);
         },
         {"start", "RecordLayerMoved 0 2", "refresh 1"}},
        {"merge", "a b",
         [](CLayerManager& m, int32_t u) {
             CLayerIndexPair p{1, 0};
             EXPECT_EQ(m.MergeLayers(p, u), kSuccess);
         },
         {"start", "RecordLayersMerged 0 1", "start", "refresh 1"}},
        {"merge group", "x E m S:g", [](CLayerManager& m, int32_t u) { EXPECT_EQ(m.MergeGroup(3, u), kSuccess); },
         {"start", "RecordGroupMerged 3 1", "start", "refresh 1"}},
        {"flatten", "a b", [](CLayerManager& m, int32_t u) { EXPECT_EQ(m.Flatten(u), kSuccess); }, {"start", "RecordFlatten 2 0", "start", "refresh 1"}},
    };
    for (const ConventionCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerManagerFixture f;
        f.Build(c.list);
        const std::string before = f.Shape();
        c.run(f.manager, 1);
        EXPECT_EQ(f.log, c.expected);
        ASSERT_EQ(f.listAtStep.size(), 1u);
        EXPECT_EQ(f.listAtStep[0], before);

        // The same operation with recording off must lead to the same list without leaving a step.
        // A second fixture is used because the first one has already been changed.
        LayerManagerFixture replay;
        replay.Build(c.list);
        c.run(replay.manager, 0);
        EXPECT_TRUE(replay.undo.steps.empty());
        EXPECT_EQ(replay.Shape(), f.Shape());
    }
}

}  // namespace

namespace {

// Runs `run` with the n-th allocation and every later one failing, for every n until
// the operation completes without meeting a failure.
void SweepAllocationFailures(const std::function<bool(int successes)>& run) {
    // successes is how many allocations may succeed. An operation that needs five fails in the
    // rounds 0 to 4 and completes in round 5, which ends the sweep. The limit of 400 keeps an
    // operation that never completes from looping on.
    for (int successes = 0; successes < 400; ++successes) {
        if (run(successes)) return;
    }
    ADD_FAILURE() << "the operation never completed";
}

TEST(LayerStackFailures, DuplicateWithoutMemoryLeavesTheListWholeAndStillRefreshes) {
    SweepAllocationFailures([](int successes) -> bool {
        LayerManagerFixture f;
        f.Build("a b");
        // A value other than the default 1.0, so a copy that did not get its source's settings can
        // be told from a whole one.
        f.manager.layers.data[1]->SetOpacity(0.25f);
        bool done = false;
        {
            // Failing is limited to this block. The fixture is built before it and the strings for
            // the checks are made after it, so neither uses up the allowed allocations.
            FailingAlloc failing(successes);
            CLayerIndexPair pair{1, 2};
            (void)f.manager.DuplicateLayer(pair, 0);  // what a failed allocation leaves is checked below
            // No more calls than were allowed means that none failed, so this was the full run and
            // the sweep can stop.
            done = FailingAlloc::Calls() <= successes;
        }
        SCOPED_TRACE(successes);
        // Either no copy, or a whole one (its name may be lost to the failure).
        const std::string shape = f.Shape();
        EXPECT_TRUE(shape == "a|b" || shape == "a|b|b copy" || shape == "a|b|_") << shape;
        if (f.manager.layers.size == 3) {
            EXPECT_FLOAT_EQ(f.manager.layers.data[2]->GetOpacity(), 0.25f);
        }
        // The refresh has to come last even when the copy failed. The empty check avoids calling
        // back() on an empty log, and the comparison then fails with a readable message.
        EXPECT_EQ(f.log.empty() ? "" : f.log.back(), "refresh 1");
        return done;
    });
}

// A group copy takes several steps, so memory can run out between two members. The list is not
// compared with fixed shapes, as some whole copies may stay; instead each entry left must have the
// 0.25 set on the sources.
TEST(LayerStackFailures, DuplicateGroupWithoutMemoryKeepsOnlyWholeCopies) {
    SweepAllocationFailures([](int successes) -> bool {
        LayerManagerFixture f;
        f.Build("a E b c S:g");
        for (int32_t i = 0; i < f.manager.layers.size; ++i) f.manager.layers.data[i]->SetOpacity(0.25f);
        bool done = false;
        {
            FailingAlloc failing(successes);
            CLayerIndexPair pair{4, 5};
            (void)f.manager.DuplicateLayer(pair, 0);  // what a failed allocation leaves is checked below
            done = FailingAlloc::Calls() <= successes;
        }
        SCOPED_TRACE(successes);
        // A copy that could not take its source's settings and paint is not kept.
        for (int32_t i = 0; i < f.manager.layers.size; ++i) {
            EXPECT_FLOAT_EQ(f.manager.layers.data[i]->GetOpacity(), 0.25f) << i << " in " << f.Shape();
        }
        return done;
    });
}

// Checks the failing rounds alone: if AddLayer reports an error, neither the list nor the undo
// steps may show a trace of it, even though recording was asked for.
TEST(LayerStackFailures, AddWithoutMemoryChangesNothing) {
    SweepAllocationFailures([](int successes) -> bool {
        LayerManagerFixture f;
        f.Build("a b");
        zResult result = kSuccess;
        bool done = false;
        {
            FailingAlloc failing(successes);
            result = f.manager.AddLayer(1, 1, kLayerKindPaint, 1);
            done = FailingAlloc::Calls() <= successes;
        }
        SCOPED_TRACE(successes);
        if (result != kSuccess) {
            EXPECT_EQ(f.Shape(), "a|b");
            EXPECT_TRUE(f.undo.steps.empty());
        }
        return done;
    });
}

// The empty layer that takes an empty group's place is made before the group goes: a
// merge that cannot make it keeps the group, settings and all, and answers why.
TEST(LayerStackFailures, EmptyGroupMergeWithoutMemoryKeepsTheGroup) {
    SweepAllocationFailures([](int successes) -> bool {
        LayerManagerFixture f;
        f.Build("x E S:g y");
        // Follow this pointer just when the merge has failed. On success the marker leaves the
        // list, which is why it is read in the else branch and nowhere else.
        CLayerBase* marker = f.manager.layers.data[2];
        marker->SetVisible(0);
        marker->SetOpacity(0.5f);
        bool done = false;
        zResult merged = kSuccess;
        {
            FailingAlloc failing(successes);
            merged = f.manager.MergeGroup(2, 0);
            done = FailingAlloc::Calls() <= successes;
        }
        SCOPED_TRACE(successes);
        const std::string shape = f.Shape();
        if (merged == kSuccess) {
            EXPECT_EQ(shape, "x|_|y");
        } else {
            EXPECT_EQ(shape, "x|E|S:g|y");
            EXPECT_EQ(marker->GetVisible(), 0);
            EXPECT_FLOAT_EQ(marker->GetOpacity(), 0.5f);
        }
        return done;
    });
}

TEST(LayerStackFailures, FlattenWithoutMemoryKeepsTheLayers) {
    SweepAllocationFailures([](int successes) -> bool {
        LayerManagerFixture f;
        f.Build("a E b S:g");
        bool done = false;
        zResult flattened = kSuccess;
        {
            FailingAlloc failing(successes);
            flattened = f.manager.Flatten(1);
            done = FailingAlloc::Calls() <= successes;
        }
        SCOPED_TRACE(successes);
        const std::string shape = f.Shape();
        // There is no state in between: either all four entries are still there or exactly one is
        // left.
        EXPECT_TRUE(shape == "a|E|b|S:g" || f.manager.layers.size == 1) << shape;
        // The answer says which: the layers kept, or flattened.
        EXPECT_EQ(flattened == kSuccess, f.manager.layers.size == 1) << shape;
        return done;
    });
}

}  // namespace
