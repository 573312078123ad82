/*
 * Drives a CTCPAppSocket against FakeNet instead of a real network, with a RecordingPipe taking
 * its messages and a HookLog keeping its hook calls. Sending runs from QueueMessage through Poll
 * to the fake's sent bytes. Receiving runs from the fake's incoming bytes through Poll, or
 * straight into TakeBytes on a socket that was never connected. The first Poll after
 * ConnectToAddress finishes the connection, so tests that receive through the fake spend one on
 * that first. The last tests cover the choice of port and the CASMemFile stream.
 */
#include "framework/platform/pipe/CTCPAppSocket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeNet.h"
#include "framework/platform/pipe/CASMemFile.h"
#include "tests/framework/platform/pipe/PipeTestSupport.h"

namespace {

using namespace pipetest;

// A socket connected through the fake stack, delivering to `owner`.
struct FakeConnection {
    host::FakeNet net;
    RecordingPipe owner;
    CTCPAppSocket socket;
    HookLog log;
    host::NetHandle handle = host::kNoNetHandle;

    // The hooks go in before the connect, since state(1) and connected(5000) are logged from
    // inside ConnectToAddress. The handle is read straight after it, while Last() still means this
    // socket.
    FakeConnection() {
        socket.owner = &owner;
        log.InstallOn(socket);
        EXPECT_EQ(socket.ConnectToAddress(kLoopback, 5000), kSuccess);
        handle = net.Last();
    }
    host::FakeNet::Socket& Wire() { return net.At(handle); }
};

// The payload goes out whole and unescaped: the stream standing at 3 still sends all of abcdef,
// and the binary row holds 6A 74, the two bytes each marker begins with.
TEST(PipeFraming, QueuedMessagesGoOutAsHeaderThenPayload) {
    struct Case {
        const char* name;
        uint32_t type;
        bool withPayload;
        std::string payload;
        int64_t position;  // where the payload stream stands when queued
    } cases[] = {
        {"text", 1, true, "hello", 0},
        {"no payload", 7, false, "", 0},
        {"empty payload", 0xFFFFFFFFu, true, "", 0},
        {"stream read half-way", 2, true, "abcdef", 3},
        {"binary", 0x12345678u, true, std::string("\0\xFF\x6A\x74", 4), 0},
    };
    for (const Case& c : cases) {
        FakeConnection f;
        zCMemFile payload;
        Fill(payload, c.payload);
        EXPECT_EQ(kSuccess, payload.Seek(c.position));
        ASSERT_EQ(f.socket.QueueMessage(c.type, c.withPayload ? &payload : nullptr), kSuccess) << c.name;
        // Queueing has to read from the start of the stream, yet leave the position where the
        // caller had it.
        EXPECT_EQ(payload.Tell(), c.position) << c.name;
        EXPECT_EQ(kSuccess, f.socket.Poll());
        EXPECT_EQ(f.Wire().sent, Frame(c.type, c.payload)) << c.name;
    }
}

// The receiving side closes the connection on such a length, so the message is refused before it
// is queued.
TEST(PipeFraming, PayloadLongerThanAPeerTakesIsRefused) {
    FakeConnection f;
    zCMemFile payload;
    Fill(payload, std::string(kPipeMaxPayload + 1, 'x'));
    EXPECT_EQ(f.socket.QueueMessage(1, &payload), kBadParameter);
    EXPECT_EQ(f.socket.QueuedCount(), 0);
}

// A piece does not join two messages, and one that the stack takes in part is finished before the
// next begins. With the 20-byte header, 100,000 bytes make 100,020, sent as 64,000 and 36,020;
// under a limit of 50,000 the first piece needs two polls, 50,000 and 14,000.
TEST(PipeSending, OnePieceOfAtMost64000BytesPerPoll) {
    struct Case {
        const char* name;
        std::vector<size_t> payloads;
        int64_t sendLimit;
        std::vector<int64_t> perPoll;
    } cases[] = {
        {"100,000 bytes", {100000}, -1, {64000, 36020}},
        {"exactly one piece", {63980}, -1, {64000}},
        {"one byte more", {63981}, -1, {64000, 1}},
        {"small messages one per poll", {5, 0}, -1, {25, 20}},
        {"stack takes part", {100000}, 50000, {50000, 14000, 36020}},
    };
    for (const Case& c : cases) {
        FakeConnection f;
        f.net.sendLimit = c.sendLimit;
        std::string expected;
        for (size_t i = 0; i < c.payloads.size(); ++i) {
            // The stream dies at the end of each round, before the first Poll, so the queue cannot
            // depend on it.
            zCMemFile payload;
            Fill(payload, Pattern(c.payloads[i]));
            ASSERT_EQ(f.socket.QueueMessage(uint32_t(i + 1), &payload), kSuccess);
            expected += Frame(uint32_t(i + 1), Pattern(c.payloads[i]));
        }
        // Two polls more than needed show that nothing is sent once the queue is empty.
        for (size_t poll = 0; poll < c.perPoll.size() + 2; ++poll) {
            EXPECT_EQ(kSuccess, f.socket.Poll());
            size_t polls = poll + 1;
            if (polls <= c.perPoll.size()) {
                EXPECT_EQ(f.Wire().sendSizes.size(), polls) << c.name << " poll " << polls;
            }
        }
        EXPECT_EQ(f.Wire().sendSizes, c.perPoll) << c.name;
        EXPECT_EQ(f.Wire().sent, expected) << c.name;
        EXPECT_EQ(f.socket.IsSending(), 0) << c.name;
    }
}

// Poll answers kSuccess even when the send fails; the failure shows in closed and in the broken
// hook.
TEST(PipeSending, SendFailureBreaksTheConnectionAndStopsTheQueue) {
    FakeConnection f;
    f.net.sendError = -32;
    zCMemFile payload;
    Fill(payload, "x");
    EXPECT_EQ(kSuccess, f.socket.QueueMessage(1, &payload));
    EXPECT_EQ(kSuccess, f.socket.QueueMessage(2, &payload));
    EXPECT_EQ(kSuccess, f.socket.Poll());
    EXPECT_EQ(f.socket.closed, 1);
    EXPECT_EQ(f.log.calls.back(), "broken(3)");
    // The stack would take bytes again from here on, so an empty sent shows that the closed
    // connection holds back both messages.
    f.net.sendError = 0;
    EXPECT_EQ(kSuccess, f.socket.Poll());
    EXPECT_EQ(kSuccess, f.socket.Poll());
    EXPECT_EQ(f.Wire().sent, "");
}

// Two messages cut at every pair of offsets still arrive whole and in order.
TEST(PipeReceiving, EveryArrivalSplitOfTwoMessages) {
    const std::string bytes = Frame(3, "first") + Frame(4, "2nd");
    const std::vector<Message> expected = {{kNoPipeSerial, 3, "first"}, {kNoPipeSerial, 4, "2nd"}};
    // The frames are 25 and 23 bytes long, which gives 1,225 pairs of cuts. Where a is 0, b equals
    // a or b is 48, a read is empty, so TakeBytes has to accept a count of zero without losing its
    // place.
    for (size_t a = 0; a <= bytes.size(); ++a) {
        for (size_t b = a; b <= bytes.size(); ++b) {
            RecordingPipe owner;
            CTCPAppSocket socket;
            socket.owner = &owner;
            EXPECT_EQ(kSuccess, socket.TakeBytes(bytes.data(), uint32_t(a)));
            EXPECT_EQ(kSuccess, socket.TakeBytes(bytes.data() + a, uint32_t(b - a)));
            EXPECT_EQ(kSuccess, socket.TakeBytes(bytes.data() + b, uint32_t(bytes.size() - b)));
            ASSERT_EQ(owner.messages, expected) << "cut at " << a << " and " << b;
            EXPECT_EQ(socket.IsInMessage(), 0);
            EXPECT_EQ(socket.closed, 0);
        }
    }
}

TEST(PipeReceiving, PayloadOverSeveralReadsIsDeliveredOnceWithItsLength) {
    RecordingPipe owner;
    CTCPAppSocket socket;
    socket.owner = &owner;
    const std::string payload = Pattern(150000);
    const std::string bytes = Frame(9, payload);
    for (size_t at = 0; at < bytes.size(); at += 40000) {
        // Holds before all four reads, three of 40,000 bytes and one of 30,020: a partly gathered
        // payload is not handed over.
        EXPECT_TRUE(owner.messages.empty());
        EXPECT_EQ(kSuccess, socket.TakeBytes(bytes.data() + at, uint32_t(std::min<size_t>(40000, bytes.size() - at))));
    }
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.lengths[0], 150000);
    EXPECT_EQ(owner.messages[0].payload, payload);
}

TEST(PipeReceiving, MessageWithoutPayloadComesWithAnEmptyStream) {
    RecordingPipe owner;
    CTCPAppSocket socket;
    socket.owner = &owner;
    const std::string bytes = Frame(7, "");
    EXPECT_EQ(kSuccess, socket.TakeBytes(bytes.data(), uint32_t(bytes.size())));
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].type, 7u);
    EXPECT_EQ(owner.lengths[0], 0);
}

TEST(PipeReceiving, BadHeadersCloseTheConnectionThroughTheFailedHook) {
    const std::string good = Frame(1, "ok");
    // Swaps one 4-byte word of the good frame. The markers stand at offsets 0, 8 and 16, the type
    // at 4 and the payload length at 12.
    auto withWord = [&](size_t at, uint32_t value) { return good.substr(0, at) + Word(value) + good.substr(at + 4); };
    // The first marker is wrong in its lowest bit alone and the second has its bytes reversed, so
    // a loose comparison or a mixed-up byte order would let them pass.
    struct Case {
        const char* name;
        std::string bytes;
        bool closes;
    } cases[] = {
        {"first marker", withWord(0, 0xFB91746Bu), true},
        {"second marker", withWord(8, 0x6A7492FBu), true},
        {"third marker", withWord(16, 0), true},
        {"payload over 16 MiB", withWord(12, kPipeMaxPayload + 1), true},
        {"payload of 16 MiB", withWord(12, kPipeMaxPayload), false},
    };
    for (const Case& c : cases) {
        RecordingPipe owner;
        CTCPAppSocket socket;
        socket.owner = &owner;
        HookLog log;
        log.InstallOn(socket);
        // A valid message follows the bad header; it must not be found by searching on for the
        // next marker.
        const std::string bytes = c.bytes + Frame(2, "after");
        EXPECT_EQ(socket.TakeBytes(bytes.data(), uint32_t(bytes.size())), c.closes ? kInvalidFile : kSuccess) << c.name;
        EXPECT_EQ(socket.closed, c.closes ? 1 : 0) << c.name;
        EXPECT_EQ(log.Has("failed(17)"), c.closes) << c.name;
        EXPECT_TRUE(owner.messages.empty()) << c.name;
        // Nothing more is taken from a closed connection.
        EXPECT_EQ(kSuccess, socket.TakeBytes(good.data(), uint32_t(good.size())));
        // The row that stays open does take these bytes, but as part of the payload it is still
        // waiting for, so it delivers nothing either.
        EXPECT_TRUE(owner.messages.empty()) << c.name;
    }
}

// The first frame is 27 bytes long, so a first read of 22 ends two bytes into its payload. The
// next read then opens inside a message: the refusal is still returned, but the connection stays
// open, even though the second message lies whole in that read and is refused too. OnPipeMessage
// records before it answers, so refused messages are counted.
TEST(PipeReceiving, RefusedDeliveryClosesOnlyAMessageThatBeganInTheSameRead) {
    struct Case {
        const char* name;
        size_t firstRead;  // bytes of the first message in the first read
        bool closes;
    } cases[] = {{"whole message in one read", 0, true}, {"message begun earlier", 22, false}};
    for (const Case& c : cases) {
        RecordingPipe owner;
        owner.messageAnswer = 9;
        CTCPAppSocket socket;
        socket.owner = &owner;
        HookLog log;
        log.InstallOn(socket);
        const std::string bytes = Frame(1, "refused") + Frame(2, "next");
        EXPECT_EQ(kSuccess, socket.TakeBytes(bytes.data(), uint32_t(c.firstRead)));
        zResult result = socket.TakeBytes(bytes.data() + c.firstRead, uint32_t(bytes.size() - c.firstRead));
        EXPECT_EQ(result, 9) << c.name;
        EXPECT_EQ(socket.closed, c.closes ? 1 : 0) << c.name;
        EXPECT_EQ(log.Has("failed(9)"), c.closes) << c.name;
        EXPECT_EQ(owner.messages.size(), c.closes ? 1u : 2u) << c.name;
    }
}

TEST(PipeReceiving, TwoMessagesInOneReadAreDeliveredFromOnePoll) {
    FakeConnection f;
    EXPECT_EQ(kSuccess, f.socket.Poll());
    f.Wire().incoming = Frame(1, "one") + Frame(2, "two");
    EXPECT_EQ(kSuccess, f.socket.Poll());
    EXPECT_EQ(f.owner.messages, (std::vector<Message>{{kNoPipeSerial, 1, "one"}, {kNoPipeSerial, 2, "two"}}));
}

// 129,980 bytes and the header make 130,000, read as 64,000, 64,000 and 2,000.
TEST(PipeReceiving, AtMost64000BytesAreReadPerDataEvent) {
    FakeConnection f;
    std::vector<uint32_t> reads;
    f.socket.hooks.rawBytes = [](CTCPAppSocket*, const char*, uint32_t count, void* c) {
        static_cast<std::vector<uint32_t>*>(c)->push_back(count);
        return 0;
    };
    f.socket.hooks.rawBytesContext = &reads;
    EXPECT_EQ(kSuccess, f.socket.Poll());
    f.Wire().incoming = Frame(5, Pattern(129980));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(f.owner.messages.empty());
        EXPECT_EQ(kSuccess, f.socket.Poll());
    }
    EXPECT_EQ(reads, (std::vector<uint32_t>{64000, 64000, 2000}));
    ASSERT_EQ(f.owner.messages.size(), 1u);
    EXPECT_EQ(f.owner.messages[0].payload, Pattern(129980));
}

// The bytes and the close are both waiting before the first poll, and the bytes are read out
// before the close counts. The end state depends on whether a message was left unfinished: 30
// bytes are a header and 10 bytes of payload, and 12 bytes stop just before the length word.
TEST(PipeReceiving, PeerClosingEndsInStateFourOrFive) {
    const std::string message = Frame(1, Pattern(1000));
    struct Case {
        const char* name;
        std::string bytes;
        int32_t state;
        size_t delivered;
    } cases[] = {
        {"nothing pending", "", CTCPSocket::kClosed, 0},
        {"after a whole message", message, CTCPSocket::kClosed, 1},
        {"in the middle of a payload", message.substr(0, 30), CTCPSocket::kError, 0},
        {"in the middle of a header", message.substr(0, 12), CTCPSocket::kError, 0},
    };
    for (const Case& c : cases) {
        FakeConnection f;
        EXPECT_EQ(kSuccess, f.socket.Poll());
        f.Wire().incoming = c.bytes;
        f.Wire().peerClosed = true;
        for (int32_t i = 0; i < 3; ++i) { EXPECT_EQ(kSuccess, f.socket.Poll()); }
        EXPECT_EQ(f.socket.state, c.state) << c.name;
        EXPECT_EQ(f.socket.closed, 1) << c.name;
        EXPECT_EQ(f.owner.messages.size(), c.delivered) << c.name;
        EXPECT_EQ(f.log.Has("broken(5)"), c.state == CTCPSocket::kError) << c.name;
    }
}

// The connected hook carries the port and comes while the state is still 1; state 3 follows with
// the first Poll.
TEST(PipeHooks, ConnectedAndStateChangesAreReported) {
    FakeConnection f;
    EXPECT_EQ(f.log.calls, (std::vector<std::string>{"state(1)", "connected(5000)"}));
    EXPECT_EQ(kSuccess, f.socket.Poll());
    EXPECT_EQ(f.log.calls.back(), "state(3)");
}

// The connect call answers kSuccess although the stack refuses, so a caller must watch the state
// or the hook. The hook gets 28, not the stack's -111.
TEST(PipeHooks, RefusedConnectCallsTheFailedHook) {
    host::FakeNet net;
    net.connectError = -111;
    CTCPAppSocket socket;
    HookLog log;
    log.InstallOn(socket);
    EXPECT_EQ(kSuccess, socket.ConnectToAddress(kLoopback, 5000));
    (void)socket.Poll();  // the refusal shows in the state and the hook checked below
    EXPECT_EQ(socket.state, CTCPSocket::kFailed);
    EXPECT_EQ(socket.closed, 1);
    EXPECT_TRUE(log.Has("failed(28)"));
}

// A hook that answers non-zero cannot veto the change: the new state stays and the failure is
// shown as an alert.
TEST(PipeHooks, StateChangeFailureIsReported) {
    host::FakeAlert alert;
    host::FakeNet net;
    CTCPAppSocket socket;
    HookLog log;
    log.InstallOn(socket);
    log.answer = 3;
    socket.ChangeState(CTCPSocket::kConnected);
    EXPECT_EQ(socket.state, CTCPSocket::kConnected);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_NE(alert.shown[0].text.find(
                  "Zorvik data pipe session failed state change callback - CTCPAppSocket::ChangeState"),
              std::string::npos);
}

// Sets an environment variable for a block, then puts it back.
class EnvScope {
public:
    // Keeps the name pointer, so the name must outlive the scope, as a literal does. The old value
    // is copied because setenv may overwrite what getenv returned. A null value removes the
    // variable for the block.
    EnvScope(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvScope() {
        if (hadOld_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    // Tells a variable that was unset from one set to nothing; old_ is empty in both cases.
    bool hadOld_ = false;
    std::string old_;
};

// A port of 0 in the host text counts as none. The variable then applies if it is wholly a number
// that fits a port, and 52990 otherwise. 70000 would turn into 4464 if it were just cut to 16
// bits, and 12ab into 12 if parsing stopped at the first letter.
TEST(PipeConnect, HostWithoutPortUsesThePipePort) {
    struct Case {
        const char16_t* host;
        const char* override;
        uint16_t port;
    } cases[] = {
        {u"127.0.0.1", nullptr, 52990}, {u"127.0.0.1:0", nullptr, 52990}, {u"127.0.0.1:7000", nullptr, 7000},
        {u"127.0.0.1", "41000", 41000}, {u"127.0.0.1:0", "41000", 41000}, {u"127.0.0.1", "70000", 52990},
        {u"127.0.0.1", "12ab", 52990},
    };
    for (const Case& c : cases) {
        EnvScope env("ZORVIK_PIPE_PORT", c.override);
        host::FakeNet net;
        CTCPAppSocket socket;
        ASSERT_EQ(socket.ConnectToHost(zCString(c.host)), kSuccess);
        EXPECT_EQ(net.At(net.Last()).address, kLoopback);
        EXPECT_EQ(net.At(net.Last()).port, c.port) << zCString(c.host).ToUTF8() << " " << (c.override ? c.override : "");
        EXPECT_EQ(socket.port, c.port);
        EXPECT_EQ(socket.HostText().ToUTF8(), "127.0.0.1");
    }
}

// The host text is written from the number's bytes, highest first: 0x7F000001 gives 127.0.0.1.
TEST(PipeConnect, AddressWithoutPortUsesThePipePort) {
    EnvScope env("ZORVIK_PIPE_PORT", nullptr);
    host::FakeNet net;
    CTCPAppSocket socket;
    ASSERT_EQ(socket.ConnectToAddress(kLoopback, 0), kSuccess);
    EXPECT_EQ(net.At(net.Last()).port, 52990);
    EXPECT_EQ(socket.HostText().ToUTF8(), "127.0.0.1");
}

// The position becomes the smaller of itself and the new length: cut to 4 at position 8 it moves
// to 4, cut to 6 at position 2 it stays.
TEST(CASMemFile, SetLengthCutsOrLengthens) {
    struct Case {
        const char* name;
        uint32_t length;
        int64_t position;
        int64_t expectedPosition;
    } cases[] = {
        {"cut below the position", 4, 8, 4}, {"cut above the position", 6, 2, 2}, {"lengthen", 100, 10, 10},
        {"to nothing", 0, 5, 0},
    };
    for (const Case& c : cases) {
        CASMemFile file;
        EXPECT_EQ(kSuccess, file.WriteBytes("0123456789", 10));
        EXPECT_EQ(kSuccess, file.Seek(c.position));
        // Success is 1 here, unlike the calls around it that answer kSuccess.
        ASSERT_EQ(file.SetLength(c.length), 1) << c.name;
        EXPECT_EQ(file.GetLength64(), int64_t(c.length)) << c.name;
        EXPECT_EQ(file.Tell(), c.expectedPosition) << c.name;
        EXPECT_EQ(kSuccess, file.Rewind());
        char first = 0;
        // A file cut to nothing has no byte to give, so the read must fail; in the other rows the
        // first byte shows that resizing kept the contents.
        EXPECT_EQ(file.ReadBytes(&first, 1), c.length ? kSuccess : kStreamError) << c.name;
        if (c.length) {
            EXPECT_EQ(first, '0') << c.name;
        }
    }
}

}  // namespace
