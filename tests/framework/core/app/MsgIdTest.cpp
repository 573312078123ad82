/*
 * Checks that typed message ids carry values to the right receiver and back unchanged. Send and
 * Query turn an argument into the 64-bit parameter of a message and differ in the set flag, 1 or
 * 0; Arg and QueryArg turn the parameter back into the type the id names. The fixture installs
 * recording receivers as backbone and root and addresses a third one directly, so a test can see
 * which of them was reached.
 */
#include "framework/core/app/MsgId.h"

#include <gtest/gtest.h>

#include "tests/support/RecordingTarget.h"

namespace {

// Answers 3 to everything, so a test sees the answer come back.
struct Receiver : RecordingTarget {
    Receiver() {
        onMessage = [](uint32_t, int64_t) { return 3; };
    }
};

constexpr MsgId<void> kNothing{0xF1000020};
constexpr MsgId<int32_t> kIndex{0xF1000021};
constexpr MsgId<uint32_t> kColour{0xF1000022};
constexpr MsgId<float*> kZoom{0xF1000023};
// Sets with this id carry an int32_t, while queries carry the address of one.
constexpr MsgId<int32_t, int32_t*> kShown{0xF1000024};

class MsgIdTest : public ::testing::Test {
public:
    Receiver backbone;
    Receiver root;
    Receiver direct;
    zCCmdTarget sender;
    // The scopes are declared after the receivers and so are destroyed first, while the objects
    // they refer to still exist.
    zCServiceScope<zCCmdTarget> backboneInstalled{gBackbone, &backbone};
    zCServiceScope<zCCmdTarget> rootInstalled{gRootWidget, &root};
};

TEST_F(MsgIdTest, SendAndQueryReachTheirReceiverWithTheFlag) {
    float zoom = 2.0f;
    const int64_t zoomParam = static_cast<int64_t>(reinterpret_cast<intptr_t>(&zoom));
    struct Case {
        const char* name;
        int32_t (*call)(MsgIdTest&);
        // A pointer to member lets the table name a receiver without a fixture at hand; the loop
        // applies it to the running one.
        Receiver MsgIdTest::*receiver;
        uint32_t id;
        int32_t set;
    } cases[] = {
        {"send to the backbone", [](MsgIdTest& t) { return Send(MsgTo::kBackbone, kIndex, &t.sender, 7); },
         &MsgIdTest::backbone, kIndex, 1},
        {"send to the root", [](MsgIdTest& t) { return Send(MsgTo::kRoot, kNothing, &t.sender); }, &MsgIdTest::root,
         kNothing, 1},
        {"query the backbone", [](MsgIdTest& t) { return Query(MsgTo::kBackbone, kIndex, &t.sender, 7); },
         &MsgIdTest::backbone, kIndex, 0},
        {"send to a handler", [](MsgIdTest& t) { return Send(t.direct, kIndex, &t.sender, 7); }, &MsgIdTest::direct,
         kIndex, 1},
        {"query a handler", [](MsgIdTest& t) { return Query(t.direct, kIndex, &t.sender, 7); }, &MsgIdTest::direct,
         kIndex, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Receiver* r : {&backbone, &root, &direct}) r->messages.clear();
        EXPECT_EQ(c.call(*this), 3);
        const auto& received = (this->*c.receiver).messages;
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].id, c.id);
        EXPECT_EQ(received[0].sender, &sender);
        EXPECT_EQ(received[0].set, c.set);
        // A total of one across the three receivers shows that nobody else was sent the message as
        // well.
        EXPECT_EQ(backbone.messages.size() + root.messages.size() + direct.messages.size(), 1u);
    }
    // A pointer travels as its whole address, both ways.
    Send(MsgTo::kBackbone, kZoom, &sender, &zoom);
    EXPECT_EQ(backbone.messages.back().param, zoomParam);
    EXPECT_EQ(kZoom.Arg(backbone.messages.back().param), &zoom);
}

TEST_F(MsgIdTest, ValuesKeepTheirSignAndWidthThroughTheParameter) {
    struct Case {
        const char* name;
        void (*send)();
        int64_t expectedParam;
    } cases[] = {
        {"a negative index stays negative", [] { Send(MsgTo::kBackbone, kIndex, nullptr, -1); }, -1},
        {"a colour is not sign-extended", [] { Send(MsgTo::kBackbone, kColour, nullptr, 0xFF102030u); }, 0xFF102030},
        {"no parameter is 0", [] { Send(MsgTo::kBackbone, kNothing, nullptr); }, 0},
    };
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(backbone.messages.back().param, c.expectedParam) << c.name;
    }
    EXPECT_EQ(kIndex.Arg(-1), -1);
    // Kept unsigned, 0xFF102030 travels as 4279246896; sign extension would have made it
    // -15720400.
    EXPECT_EQ(kColour.Arg(0xFF102030), 0xFF102030u);
}

TEST_F(MsgIdTest, AQueryCarriesItsOwnType) {
    int32_t shown = 0;
    Send(MsgTo::kBackbone, kShown, nullptr, 2);
    Query(MsgTo::kBackbone, kShown, nullptr, &shown);
    ASSERT_EQ(backbone.messages.size(), 2u);
    EXPECT_EQ(kShown.Arg(backbone.messages[0].param), 2);
    EXPECT_EQ(kShown.QueryArg(backbone.messages[1].param), &shown);
}

TEST_F(MsgIdTest, NothingIsSentWithoutAReceiver) {
    // These inner scopes put null over the fixture's receivers, so both calls return 0 rather than
    // the 3 a receiver would answer.
    zCServiceScope<zCCmdTarget> noBackbone(gBackbone, nullptr);
    zCServiceScope<zCCmdTarget> noRoot(gRootWidget, nullptr);
    EXPECT_EQ(Send(MsgTo::kBackbone, kIndex, nullptr, 1), 0);
    EXPECT_EQ(Query(MsgTo::kRoot, kIndex, nullptr, 1), 0);
    EXPECT_TRUE(backbone.messages.empty());
    EXPECT_TRUE(root.messages.empty());
}

// For an id with two types the set type decides, so kShown counts as a value although its query
// takes a pointer.
TEST(MsgRow, TheParameterKindFollowsTheType) {
    struct Case {
        const char* name;
        MsgInfo row;
        MsgParamKind expected;
    } cases[] = {
        {"void", ZORVIK_MSG_ROW(kNothing, kSet, kToRoot, "nobody"), MsgParamKind::kNone},
        {"integer", ZORVIK_MSG_ROW(kIndex, kSet, kToBackbone, "x"), MsgParamKind::kValue},
        {"pointer", ZORVIK_MSG_ROW(kZoom, kEither, kToBackbone, "x"), MsgParamKind::kPointer},
        {"value set, pointer queried", ZORVIK_MSG_ROW(kShown, kEither, kToBackbone, "x"), MsgParamKind::kValue},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row.param, c.expected) << c.name;
    }
    EXPECT_STREQ(cases[2].row.name, "kZoom");
    EXPECT_EQ(cases[2].row.id, 0xF1000023u);
}

}  // namespace
