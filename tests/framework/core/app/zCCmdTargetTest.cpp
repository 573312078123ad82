/*
 * Checks the message calls of zCCmdTarget and the free functions beside them. A send or query
 * passes id, sender and a 64-bit parameter to HandleMessage of the object installed as gBackbone
 * or gRootWidget, with set 1 for a send and 0 for a query. The caller gets that object's answer,
 * or 0 if nothing is installed. The last test covers where the memory of heap objects comes from.
 */
#include "framework/core/app/zCCmdTarget.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/FailingAlloc.h"

namespace {

struct Received {
    uint32_t id;
    zCCmdTarget* sender;
    int64_t param;
    int32_t set;
};

// A receiver standing in for the backbone or the root widget.
class TestReceiver : public zCCmdTarget {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        received.push_back({id, sender, param, set});
        // On a query the parameter is the address of the caller's int32_t. On a set it may be a
        // plain value, so it must not be written through.
        if (!set && fill) *reinterpret_cast<int32_t*>(static_cast<intptr_t>(param)) = *fill;
        return answer;
    }
    std::vector<Received> received;
    int32_t answer = 0;
    // Null means the query is not filled in and the caller's variable stays as it is.
    const int32_t* fill = nullptr;
};

class MessageTest : public ::testing::Test {
protected:
    zCCmdTarget sender;
};

TEST_F(MessageTest, SendsWithoutReceiversReturnZero) {
    EXPECT_EQ(sender.SendToBackbone(0xFF000001, &sender, 1), 0);
    EXPECT_EQ(sender.SendToRoot(0xFF000001, &sender, 1), 0);
    EXPECT_EQ(sender.QueryBackbone(0xFF000001, &sender, 1), 0);
    EXPECT_EQ(sender.QueryRoot(0xFF000001, &sender, 1), 0);
    EXPECT_EQ(SendToBackbone(0xFF000001, nullptr, 1), 0);
}

TEST_F(MessageTest, EachSendReachesItsReceiverWithItsFlag) {
    TestReceiver backbone;
    TestReceiver root;
    // The answers differ so that one from the wrong receiver cannot pass.
    backbone.answer = 7;
    root.answer = 9;
    zCServiceScope<zCCmdTarget> backboneInstalled(gBackbone, &backbone);
    zCServiceScope<zCCmdTarget> rootInstalled(gRootWidget, &root);
    const int64_t pointerParam = static_cast<int64_t>(reinterpret_cast<intptr_t>(&sender));
    struct Case {
        const char* name;
        // The first argument is the object whose member is called; the rows for the free functions
        // ignore it.
        int32_t (*send)(zCCmdTarget&, uint32_t, zCCmdTarget*, int64_t);
        TestReceiver* receiver;
        int32_t set;
    } cases[] = {
        {"SendToBackbone", [](zCCmdTarget& t, uint32_t i, zCCmdTarget* s, int64_t p) { return t.SendToBackbone(i, s, p); },
         &backbone, 1},
        {"SendToRoot", [](zCCmdTarget& t, uint32_t i, zCCmdTarget* s, int64_t p) { return t.SendToRoot(i, s, p); }, &root,
         1},
        {"QueryBackbone", [](zCCmdTarget& t, uint32_t i, zCCmdTarget* s, int64_t p) { return t.QueryBackbone(i, s, p); },
         &backbone, 0},
        {"QueryRoot", [](zCCmdTarget& t, uint32_t i, zCCmdTarget* s, int64_t p) { return t.QueryRoot(i, s, p); }, &root,
         0},
        {"free SendToBackbone", [](zCCmdTarget&, uint32_t i, zCCmdTarget* s, int64_t p) { return SendToBackbone(i, s, p); },
         &backbone, 1},
        {"free QueryRoot", [](zCCmdTarget&, uint32_t i, zCCmdTarget* s, int64_t p) { return QueryRoot(i, s, p); }, &root,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backbone.received.clear();
        root.received.clear();
        // Queries write through the parameter; sets carry a whole 64-bit pointer value.
        int32_t variable = 0;
        // A query gets a real variable to point at. The receiver leaves it alone here, because
        // fill is null.
        int64_t param = c.set ? pointerParam : static_cast<int64_t>(reinterpret_cast<intptr_t>(&variable));
        EXPECT_EQ(c.send(sender, 0xF1000010, &sender, param), c.receiver->answer);
        ASSERT_EQ(c.receiver->received.size(), 1u);
        const Received& r = c.receiver->received[0];
        EXPECT_EQ(r.id, 0xF1000010u);
        EXPECT_EQ(r.sender, &sender);
        EXPECT_EQ(r.param, param);
        EXPECT_EQ(r.set, c.set);
        // Counts both receivers together, so a message delivered to the other one as well is
        // caught.
        EXPECT_EQ(backbone.received.size() + root.received.size(), 1u);
    }
}

TEST_F(MessageTest, QueryFillsTheCallersVariableOnlyWhenAnswered) {
    TestReceiver root;
    zCServiceScope<zCCmdTarget> rootInstalled(gRootWidget, &root);
    int32_t variable = 42;
    int64_t address = static_cast<int64_t>(reinterpret_cast<intptr_t>(&variable));
    // Unanswered, the query leaves 42 in place, which lets a caller preset a default.
    EXPECT_EQ(QueryRoot(0xFF00103F, nullptr, address), 0);
    EXPECT_EQ(variable, 42);
    const int32_t answer = 5;
    root.fill = &answer;
    root.answer = 1;
    EXPECT_EQ(QueryRoot(0xFF00103F, nullptr, address), 1);
    EXPECT_EQ(variable, 5);
}

TEST_F(MessageTest, ATargetThatOverridesNothingAnswersZero) {
    struct Plain : zCCmdTarget {};
    Plain plain;
    EXPECT_EQ(plain.HandleMessage(0xFF000001, nullptr, 1, 1), 0);
    EXPECT_EQ(plain.OnCommand(0xF1000300, 0, 0), 0);
    // Goes the way of a real send and gets the same 0 as with no receiver installed, so a caller
    // cannot tell the two apart.
    zCServiceScope<zCCmdTarget> backboneInstalled(gBackbone, &plain);
    EXPECT_EQ(SendToBackbone(0xFF000001, nullptr, 1), 0);
}

TEST(BaseObject, HeapObjectsComeFromTheHooks) {
    {
        FailingAlloc fail(0);
        // When the hook has no memory, new gives null instead of throwing, so the result needs a
        // check before use.
        zCCmdTarget* target = new zCCmdTarget;
        EXPECT_EQ(target, nullptr);
        EXPECT_EQ(FailingAlloc::Calls(), 1);
    }
    {
        FailingAlloc fail(1);
        zCCmdTarget* target = new zCCmdTarget;
        ASSERT_NE(target, nullptr);
        delete target;
    }
}

}  // namespace
