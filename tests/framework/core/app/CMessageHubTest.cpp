/*
 * Checks how CMessageHub offers a command to its targets: in the order they were added, until one
 * answers non-zero. Test targets write their names into the fixture's log, so a short string such
 * as AB shows who was asked and in what order. A target can also run an action in the middle of an
 * offer that adds, removes or deletes targets, which exercises the hub's list while the hub is
 * still walking it.
 */
#include "framework/core/app/CMessageHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/FailingAlloc.h"

namespace {

class HubTest : public ::testing::Test {
public:
    // A command target that logs its name when offered a command, runs an optional
    // action (which may change the hub) and answers as told.
    class Target : public zCCmdTarget {
    public:
        Target(HubTest* test, std::string name, int32_t answer = 0) : test(test), name(std::move(name)), answer(answer) {}
        int32_t OnCommand(uint32_t, intptr_t, intptr_t) override {
            test->log += name;
            // The name is logged before the action runs, so a target that removes itself still
            // shows up in the offer it was heard in.
            if (action) action();
            return answer;
        }
        HubTest* test;
        std::string name;
        int32_t answer;
        std::function<void()> action;
    };

    std::vector<zCCmdTarget*> Targets() const { return {hub.targets.data, hub.targets.data + hub.targets.size}; }

    CMessageHub hub;
    std::string log;
};

TEST_F(HubTest, FirstNonZeroAnswerWins) {
    Target a(this, "A"), b(this, "B", 3), c(this, "C");
    EXPECT_EQ(hub.OnCommand(0xF1000300, 0, 0), 0);
    for (Target* t : {&a, &b, &c}) ASSERT_EQ(hub.AddTarget(t), kSuccess);
    EXPECT_EQ(hub.OnCommand(0xF1000300, 0, 0), 3);
    EXPECT_EQ(log, "AB");
    b.answer = 0;
    log.clear();
    EXPECT_EQ(hub.OnCommand(0xF1000300, 0, 0), 0);
    EXPECT_EQ(log, "ABC");
}

TEST_F(HubTest, RemoveTakesTheFirstOccurrenceOnly) {
    Target a(this, "A"), b(this, "B"), c(this, "C");
    // B is listed twice. Removing it once turns A B C B into A C B, so the later entry keeps its
    // place at the end.
    for (Target* t : {&a, &b, &c, &b}) ASSERT_EQ(hub.AddTarget(t), kSuccess);
    hub.RemoveTarget(&b);
    EXPECT_EQ(Targets(), (std::vector<zCCmdTarget*>{&a, &c, &b}));
    Target absent(this, "X");
    hub.RemoveTarget(&absent);
    EXPECT_EQ(Targets(), (std::vector<zCCmdTarget*>{&a, &c, &b}));
}

TEST_F(HubTest, AddOutOfMemoryLeavesTheTargetsAsTheyWere) {
    Target a(this, "A");
    {
        FailingAlloc fail(0);
        EXPECT_EQ(hub.AddTarget(&a), kOutOfMemory);
    }
    EXPECT_EQ(hub.targets.size, 0);
}

TEST_F(HubTest, NullTargetsArePassedOver) {
    Target a(this, "A", 4);
    ASSERT_EQ(hub.AddTarget(nullptr), kSuccess);
    ASSERT_EQ(hub.AddTarget(&a), kSuccess);
    EXPECT_EQ(hub.OnCommand(1, 0, 0), 4);
}

// Targets that change the hub while a command is offered: each row names the targets,
// which one acts and how, and which targets hear the command and the next one.
TEST_F(HubTest, TargetsMayChangeTheHubDuringAnOffer) {
    struct Case {
        const char* name;
        std::function<void(HubTest&, std::vector<Target*>&)> arrange;
        const char* firstOffer;
        const char* secondOffer;
    } cases[] = {
        {"B removes itself",
         [](HubTest& t, std::vector<Target*>& v) { v[1]->action = [&t, b = v[1]] { t.hub.RemoveTarget(b); }; }, "ABCD",
         "ACD"},
        {"B removes and deletes C, not yet offered",
         [](HubTest& t, std::vector<Target*>& v) {
             // C is deleted before its turn, so the rest of the offer must not touch its entry.
             // Nulling v[2] keeps the clean-up loop from deleting it again.
             v[1]->action = [&t, &v] {
                 t.hub.RemoveTarget(v[2]);
                 delete v[2];
                 v[2] = nullptr;
                 v[1]->action = nullptr;
             };
         },
         "ABD", "ABD"},
        {"C removes A, already offered",
         [](HubTest& t, std::vector<Target*>& v) {
             // Taking out A moves B, C and D one place down while C is being offered; D must still
             // be heard once, and C not a second time.
             v[2]->action = [&t, &v] {
                 t.hub.RemoveTarget(v[0]);
                 v[2]->action = nullptr;
             };
         },
         "ABCD", "BCD"},
        {"B adds E, heard from the next command on",
         [](HubTest& t, std::vector<Target*>& v) {
             // E is stored as v[4], past the four that the loop below adds, so it enters the hub
             // through B's action alone.
             v.push_back(new Target(&t, "E"));
             v[1]->action = [&t, &v] {
                 ASSERT_EQ(t.hub.AddTarget(v[4]), kSuccess);
                 v[1]->action = nullptr;
             };
         },
         "ABCD", "ABCDE"},
        {"B removes itself and D, then adds E",
         [](HubTest& t, std::vector<Target*>& v) {
             // The list shrinks from A B C D to A C and then grows to A C E. E sits within the
             // original length of four, yet must wait for the next command.
             v.push_back(new Target(&t, "E"));
             v[1]->action = [&t, &v] {
                 t.hub.RemoveTarget(v[1]);
                 t.hub.RemoveTarget(v[3]);
                 delete v[3];
                 v[3] = nullptr;
                 ASSERT_EQ(t.hub.AddTarget(v[4]), kSuccess);
             };
         },
         "ABC", "ACE"},
        {"B offers a nested command in which C removes D",
         [](HubTest& t, std::vector<Target*>& v) {
             v[1]->action = [&t, &v] {
                 v[1]->action = nullptr;
                 v[2]->action = [&t, &v] {
                     v[2]->action = nullptr;
                     t.hub.RemoveTarget(v[3]);
                     delete v[3];
                     v[3] = nullptr;
                 };
                 // The outer offer logs AB, the nested one logs ABC and loses D, and the outer one
                 // goes on with C and must notice that D is gone.
                 t.hub.OnCommand(2, 0, 0);
             };
         },
         "AB" "ABC" "C", "ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hub outlives each case and would otherwise still hold pointers to targets the
        // previous case deleted.
        hub.targets.RemoveAll();
        std::vector<Target*> targets;
        for (const char* n : {"A", "B", "C", "D"}) targets.push_back(new Target(this, n));
        c.arrange(*this, targets);
        for (size_t i = 0; i < 4; ++i) ASSERT_EQ(hub.AddTarget(targets[i]), kSuccess);
        log.clear();
        EXPECT_EQ(hub.OnCommand(1, 0, 0), 0);
        EXPECT_EQ(log, c.firstOffer);
        log.clear();
        EXPECT_EQ(hub.OnCommand(1, 0, 0), 0);
        EXPECT_EQ(log, c.secondOffer);
        for (Target* t : targets) delete t;
    }
}

TEST_F(HubTest, AnswerAfterAChangeStillEndsTheOffer) {
    Target a(this, "A"), b(this, "B", 6), c(this, "C");
    // A drops out during its own turn; B is still asked next, and its 6 ends the offer before C.
    a.action = [this, &a] { hub.RemoveTarget(&a); };
    for (Target* t : {&a, &b, &c}) ASSERT_EQ(hub.AddTarget(t), kSuccess);
    EXPECT_EQ(hub.OnCommand(1, 0, 0), 6);
    EXPECT_EQ(log, "AB");
}

}  // namespace
