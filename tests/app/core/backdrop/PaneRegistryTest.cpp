// The pane registry alone, over the recording pane factory: a pane made once on first
// use, a failed first use that leaves no pane, the reference panes it lets go of, and
// who hears a passed-on message.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/backdrop/CPaneRegistry.h"
#include "tests/app/core/backdrop/BackdropHandlersFixture.h"

namespace {

using startuptest::FakePaneFactory;
using startuptest::RecordingPane;
using startuptest::RecordingStencilStore;
using FirstUse = CPaneRegistry::FirstUse;

// Counts entries equal to the whole text, so "kept deleted" matches only that exact line and not a
// longer one that contains it.
size_t Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// The order of the members matters: they are destroyed from the last to the first, so the registry
// and the panes it still owns go while the factory, whose log the panes write their deletion to,
// is alive.
class PaneRegistryTest : public ::testing::Test {
protected:
    // A set-up that counts its runs and answers `answer`.
    CPaneRegistry::SetUp CountingSetUp(zResult answer = kSuccess) {
        // The answer is copied into the set-up, but the count is the fixture's own, so runs from
        // several set-ups in one test add up in `setUps`.
        return [this, answer](CBackdropPane&) {
            ++setUps;
            return answer;
        };
    }
    RecordingPane* Recording(CPaneKind kind) { return static_cast<RecordingPane*>(registry.Get(kind)); }

    FakePaneFactory factory;
    zCServiceScope<CPaneFactory> installed{gPaneFactory, &factory};
    CPaneRegistry registry;
    int32_t setUps = 0;
};

TEST_F(PaneRegistryTest, AFirstUseMakesAndSetsUpThePaneOnceAndLaterUsesFindIt) {
    const CPaneRegistry::Made first = registry.MakeOnce(CPaneKind::kAbout, CountingSetUp());
    ASSERT_EQ(first.outcome, FirstUse::kReady);
    EXPECT_TRUE(first.fresh);
    // A fresh set-up is handed in, yet it must not run: the slot is filled, so the same pane comes
    // back with `fresh` false and `setUps` stays at 1.
    const CPaneRegistry::Made again = registry.MakeOnce(CPaneKind::kAbout, CountingSetUp());
    EXPECT_EQ(again.outcome, FirstUse::kReady);
    EXPECT_FALSE(again.fresh);
    EXPECT_EQ(again.pane, first.pane);
    EXPECT_EQ(registry.Get(CPaneKind::kAbout), first.pane);
    EXPECT_EQ(registry.Get<RecordingPane>(CPaneKind::kAbout), first.pane);
    EXPECT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(setUps, 1);

    // The second layer information pane has a slot of its own.
    const CPaneRegistry::Made second = registry.MakeSecondLayerInfo(CountingSetUp());
    ASSERT_EQ(second.outcome, FirstUse::kReady);
    EXPECT_EQ(registry.SecondLayerInfo(), second.pane);
    EXPECT_EQ(registry.Get(CPaneKind::kLayerInfo), nullptr);
}

TEST_F(PaneRegistryTest, AFailedFirstUseLeavesNoPaneAndSaysWhy) {
    // Each row puts the pane's kind in one of the factory's sets, which picks the step that fails.
    // The counts show how far the first use got: 0 and 0 when the kind is not provided, 1 and 0
    // when the factory was asked but gave no pane, 1 and 1 when the set-up ran and refused.
    struct Row {
        const char* name;
        std::set<CPaneKind> FakePaneFactory::*list;
        FirstUse outcome;
        zResult setUp;
        size_t made;
        int32_t setUps;
    } rows[] = {
        {"not provided", &FakePaneFactory::missing, FirstUse::kNotProvided, kSuccess, 0, 0},
        {"not made", &FakePaneFactory::failing, FirstUse::kNotMade, kSuccess, 1, 0},
        {"set-up refused", &FakePaneFactory::refusing, FirstUse::kNotSetUp, kCreateObjectError, 1, 1},
    };
    for (const Row& row : rows) {
        // Every row has its own factory and registry, so the counts start from nothing and no pane
        // or failing kind carries over from the row before.
        FakePaneFactory rowFactory;
        zCServiceScope<CPaneFactory> rowInstalled(gPaneFactory, &rowFactory);
        CPaneRegistry rowRegistry;
        (rowFactory.*row.list).insert(CPaneKind::kResize);
        setUps = 0;
        // This set-up calls the pane's Create and passes its result on, because the refusal comes
        // from the pane itself; CountingSetUp never touches the pane.
        const CPaneRegistry::Made made = rowRegistry.MakeOnce(CPaneKind::kResize, [this](CBackdropPane& pane) {
            ++setUps;
            return pane.Create(nullptr, nullptr);
        });
        EXPECT_EQ(made.outcome, row.outcome) << row.name;
        EXPECT_EQ(made.setUp, row.setUp) << row.name;
        EXPECT_EQ(made.pane, nullptr) << row.name;
        EXPECT_EQ(rowRegistry.Get(CPaneKind::kResize), nullptr) << row.name;
        EXPECT_EQ(rowFactory.made.size(), row.made) << row.name;
        EXPECT_EQ(setUps, row.setUps) << row.name;
        // Only in this row was a pane made and then thrown away, so only here must the log end
        // with its deletion.
        if (row.outcome == FirstUse::kNotSetUp) {
            EXPECT_EQ(rowFactory.log.back(), "pane27 deleted") << row.name;
        }
    }

    // Without a factory nothing is made.
    zCServiceScope<CPaneFactory> none(gPaneFactory, nullptr);
    EXPECT_EQ(registry.MakeOnce(CPaneKind::kAbout, CountingSetUp()).outcome, FirstUse::kNotProvided);
}

// The failed pane does not stay in its slot, so the second use asks the factory again: two panes
// made and two set-ups run.
TEST_F(PaneRegistryTest, AFailedSetUpIsTriedAgainOnTheNextUse) {
    EXPECT_EQ(registry.MakeOnce(CPaneKind::kAbout, CountingSetUp(kCreateObjectError)).outcome, FirstUse::kNotSetUp);
    EXPECT_EQ(registry.MakeOnce(CPaneKind::kAbout, CountingSetUp()).outcome, FirstUse::kReady);
    EXPECT_EQ(factory.made.size(), 2u);
    EXPECT_EQ(setUps, 2);
}

TEST_F(PaneRegistryTest, AReleasedReferencePaneIsNoLongerDeletedHere) {
    std::unique_ptr<CBackdropPane> kept = std::make_unique<RecordingPane>(factory.log, "kept");
    std::unique_ptr<CBackdropPane> closing = std::make_unique<RecordingPane>(factory.log, "closing");
    // The plain pointer is taken now because KeepReference empties the unique_ptr when it takes
    // the pane over.
    CBackdropPane* closingPane = closing.get();
    ASSERT_EQ(registry.KeepReference(kept), kSuccess);
    ASSERT_EQ(registry.KeepReference(closing), kSuccess);
    EXPECT_EQ(kept, nullptr);
    // Two panes are held, at 0 and 1, so 5 is past the end: the answer is null and nothing is
    // removed. Releasing 1 then leaves a single pane.
    EXPECT_EQ(registry.ReleaseReference(5), nullptr);
    EXPECT_EQ(registry.ReleaseReference(1), closingPane);
    EXPECT_EQ(registry.References().size, 1);

    registry.Clear();
    EXPECT_EQ(Count(factory.log, "kept deleted"), 1u);
    EXPECT_EQ(Count(factory.log, "closing deleted"), 0u) << "a closing pane deletes itself";
    // The registry gave up ownership at the release, so the test deletes the pane itself. It does
    // so after the count above, as the deletion would add the very entry that must be absent.
    delete closingPane;
}

TEST_F(PaneRegistryTest, TheDockedListsStayInStep) {
    for (CPaneKind kind : {CPaneKind::kToolbox, CPaneKind::kMenuBar}) {
        const CPaneRegistry::Made made = registry.MakeOnce(kind, CountingSetUp());
        ASSERT_NE(made.pane, nullptr);
        registry.Dock(made.pane);
    }
    // The sizes are asserted first since the lines below read index 1 directly. The same index
    // must give a pane and that pane's root widget, in docking order: toolbox at 0, menu bar at 1.
    ASSERT_EQ(registry.Docked().size, 2);
    ASSERT_EQ(registry.DockedWidgets().size, 2);
    EXPECT_EQ(registry.Docked().data[1], registry.Get(CPaneKind::kMenuBar));
    EXPECT_EQ(registry.DockedWidgets().data[1], registry.Get(CPaneKind::kMenuBar)->GetRootWidget());
}

TEST_F(PaneRegistryTest, TheBroadcastSkipsMissingReceiversAndReachesReferencePanesOnlyWithTheCursorQuery) {
    std::vector<std::string> heard;
    // Set before any pane is made, so that those the factory makes write into the one list the
    // stencil store also writes to; a single list is what shows the order between them.
    factory.heard = &heard;
    RecordingStencilStore stencils(&heard);
    for (CPaneKind kind : {CPaneKind::kDownload, CPaneKind::kCleanBrush, CPaneKind::kAbout})
        ASSERT_EQ(registry.MakeOnce(kind, CountingSetUp()).outcome, FirstUse::kReady);
    ASSERT_EQ(registry.MakeSecondLayerInfo(CountingSetUp()).outcome, FirstUse::kReady);
    // This pane does not come from the factory, so it is given the list by hand, while the pointer
    // still has the recording type.
    auto reference = std::make_unique<RecordingPane>(factory.log, "reference");
    reference->heard = &heard;
    std::unique_ptr<CBackdropPane> owned = std::move(reference);
    ASSERT_EQ(registry.KeepReference(owned), kSuccess);

    // Four panes are made above but the orders name three of them, so one made pane is not among
    // the receivers. The rows differ only in the reference pane, which hears the cursor query
    // between pane24 and pane21.
    struct Row {
        uint32_t id;
        std::vector<std::string> order;
    } rows[] = {
        {0xFF00ABCD, {"pane0", "stencils", "pane24", "pane21"}},
        {kMsgCursorQuery, {"pane0", "stencils", "pane24", "reference", "pane21"}},
    };
    for (const Row& row : rows) {
        heard.clear();
        // The null beside the stencil store stands for a receiver that is not there; it must be
        // passed over without ending the round.
        registry.Broadcast(row.id, nullptr, 0, 0, {&stencils, nullptr});
        std::vector<std::string> names;
        // Keeps the part before the first blank, the receiver's name, so the comparison is about
        // who heard and in which order, not about the message text.
        for (const std::string& line : heard) names.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(names, row.order) << RecordingPane::Hex(row.id);
    }
}

}  // namespace
