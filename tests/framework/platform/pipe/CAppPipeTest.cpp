/*
 * Lets pipes listen and connect over loopback, often to themselves, and checks serials, connection
 * lists, message traffic, refusals and limits. Accepting callers, moving messages and deleting
 * closed sockets are the work of PollPipe, so most tests loop with PollPipeUntil until a condition
 * holds. Setting closed merely marks a socket, and it stays in the lists until a poll takes it
 * out. RecordingPipe notes the connections announced to it and the messages it receives, each
 * under the serial of its connection. Serials count up from 1, and the tests rely on that to tell
 * the two ends of a connection apart.
 */
#include "framework/platform/pipe/CAppPipe.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/host/fake/FakeInstance.h"
#include "framework/host/net.h"
#include "tests/framework/platform/pipe/PipeTestSupport.h"

namespace {

using namespace pipetest;

// Takes the list method as a member pointer, so that one helper serves the outgoing, the incoming
// and the full list. The copy into a vector allows comparison with == in the checks.
std::vector<CPipeConnectionRecord> Records(const CAppPipe& pipe, void (CAppPipe::*list)(zCArray<CPipeConnectionRecord>&) const) {
    zCArray<CPipeConnectionRecord> out;
    (pipe.*list)(out);
    return std::vector<CPipeConnectionRecord>(out.data, out.data + out.size);
}

// The tests listen on port 0 to be given a free port and read here which one it was. 0 comes back
// when there is no listener at the index.
uint16_t ListeningPort(const CAppPipe& pipe, int32_t index = 0) {
    CTCPAppSocket* listener = pipe.ListenerAt(index);
    return listener ? listener->port : 0;
}

// The application listens on a free port and connects to itself: connection 1 goes
// out, connection 2 is its accepted other end.
template <class App>
bool ConnectToSelf(App& app) {
    // Needs an application that has made no connection yet; otherwise the serial would not be 1
    // and the helper fails.
    if (app.StartListening(0) != kSuccess) return false;
    uint32_t serial = 0;
    if (app.ConnectToAddress(&serial, kLoopback, ListeningPort(app)) != kSuccess || serial != 1) return false;
    // Connecting is only begun by the call above. The wait covers both ends: the accepted socket
    // has to exist and the outgoing one has to be ready to send.
    return PollPipeUntil(app, [&] {
        CTCPAppSocket* out = app.FindConnection(1);
        return app.ConnectionCount() == 2 && out && out->canSend;
    });
}

TEST(AppPipe, SerialsStartAtOneAndAreNeverGivenTwice) {
    RecordingPipe pipe;
    CTCPAppSocket* first = pipe.CreateConnection();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->connectionSerial, 1u);
    // The socket is still in the list after this line; the poll that follows removes it. The next
    // serial is 2 although no connection is left.
    first->closed = 1;
    pipe.PollPipe();
    EXPECT_EQ(pipe.ConnectionCount(), 0);
    CTCPAppSocket* second = pipe.CreateConnection();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->connectionSerial, 2u);
}

TEST(AppPipe, ConnectionListsByDirection) {
    RecordingPipe pipe;
    ASSERT_TRUE(ConnectToSelf(pipe));
    EXPECT_EQ(pipe.IsPipeActive(), 1);
    EXPECT_EQ(pipe.IsNetworkStarted(), 1);
    // Only the accepted end is announced to the handler. The outgoing connection 1 appears in the
    // lists but not here.
    EXPECT_EQ(pipe.connections, (std::vector<CPipeConnectionRecord>{{2, kLoopback}}));
    EXPECT_EQ(Records(pipe, &CAppPipe::ListOutgoingConnections), (std::vector<CPipeConnectionRecord>{{1, kLoopback}}));
    EXPECT_EQ(Records(pipe, &CAppPipe::ListIncomingConnections), (std::vector<CPipeConnectionRecord>{{2, kLoopback}}));
    EXPECT_EQ(Records(pipe, &CAppPipe::ListAllConnections),
              (std::vector<CPipeConnectionRecord>{{1, kLoopback}, {2, kLoopback}}));
    EXPECT_EQ(pipe.FindConnection(2)->isAccepted, 1);
    // The accepted socket carries the port of its listener, not the port of the caller.
    EXPECT_EQ(pipe.FindConnection(2)->port, ListeningPort(pipe));
}

// A listener and an outgoing connection of one application object talk both ways.
TEST(AppPipe, OneApplicationTalksToItselfBothWays) {
    RecordingApp app;
    EXPECT_EQ(app.IsPipeActive(), 0);
    ASSERT_TRUE(ConnectToSelf(app));
    CTCPAppSocket* out = app.FindConnection(1);
    CTCPAppSocket* in = app.FindConnection(2);
    ASSERT_EQ(Queue(*out, 1, "ping"), kSuccess);
    ASSERT_EQ(Queue(*out, 3, Pattern(100000)), kSuccess);
    ASSERT_EQ(Queue(*in, 2, "pong"), kSuccess);
    // A null payload is a valid message and arrives as an empty one.
    ASSERT_EQ(in->QueueMessage(7, nullptr), kSuccess);
    ASSERT_TRUE(PollPipeUntil(app, [&] { return app.messages.size() == 4; }));
    std::vector<Message> toIn, toOut;
    // The two directions may reach the log interleaved in any order, so the messages are parted by
    // receiving connection and the order is checked within each direction.
    for (const Message& m : app.messages) (m.serial == 2 ? toIn : toOut).push_back(m);
    EXPECT_EQ(toIn, (std::vector<Message>{{2, 1, "ping"}, {2, 3, Pattern(100000)}}));
    EXPECT_EQ(toOut, (std::vector<Message>{{1, 2, "pong"}, {1, 7, ""}}));
}

TEST(AppPipe, OnlyThisUsersCallersReachTheApplication) {
    struct Case {
        const char* name;
        bool sameUser;
    } cases[] = {{"same user", true}, {"another user", false}};
    for (const Case& c : cases) {
        // Stands in for the check of who owns a calling socket. It records each question in asked
        // and must be there before the first caller is accepted.
        host::FakeInstance instance;
        instance.sameUser = c.sameUser;
        RecordingPipe pipe;
        ASSERT_EQ(pipe.StartListening(0), kSuccess);
        uint32_t serial = 0;
        ASSERT_EQ(pipe.ConnectToAddress(&serial, kLoopback, ListeningPort(pipe)), kSuccess);
        CTCPAppSocket* out = pipe.FindConnection(serial);
        ASSERT_TRUE(PollPipeUntil(pipe, [&] { return !instance.asked.empty(); })) << c.name;
        uint32_t clientAddress = 0;
        uint16_t clientPort = 0;
        // The question is put from the listener's side: the local half is the listening port, and
        // the peer half must equal the caller's own address and port, read here from the outgoing
        // socket.
        host::GetNet().LocalAddress(out->endpoint, &clientAddress, &clientPort);
        EXPECT_EQ(instance.asked[0].localAddress, kLoopback) << c.name;
        EXPECT_EQ(instance.asked[0].localPort, ListeningPort(pipe)) << c.name;
        EXPECT_EQ(instance.asked[0].peerAddress, clientAddress) << c.name;
        EXPECT_EQ(instance.asked[0].peerPort, clientPort) << c.name;
        // No poll runs between the question and this check, so a caller of the same user is
        // announced in the very poll that asked about it, and any other caller is not announced at
        // all.
        EXPECT_EQ(pipe.connections.size(), c.sameUser ? 1u : 0u) << c.name;
        EXPECT_EQ(Records(pipe, &CAppPipe::ListIncomingConnections).size(), c.sameUser ? 1u : 0u) << c.name;
        if (!c.sameUser) {
            // The caller finds itself dropped and goes.
            EXPECT_TRUE(PollPipeUntil(pipe, [&] { return pipe.ConnectionCount() == 0; })) << c.name;
        }
    }
}

TEST(AppPipe, RefusedConnectionsNeverOutliveThePoll) {
    RecordingPipe pipe;
    // Makes the handler turn down each connection announced to it.
    pipe.connectionAnswer = 1;
    ASSERT_EQ(pipe.StartListening(0), kSuccess);
    uint32_t serial = 0;
    ASSERT_EQ(pipe.ConnectToAddress(&serial, kLoopback, ListeningPort(pipe)), kSuccess);
    ASSERT_TRUE(PollPipeUntil(pipe, [&] {
        // Checked inside the condition, and so after each poll, because a refused socket left over
        // for even one round would be missed by a check at the end.
        EXPECT_TRUE(Records(pipe, &CAppPipe::ListIncomingConnections).empty());
        return !pipe.connections.empty();
    }));
    // The refused connection had already been given its serial: the caller is 1 and the accepted
    // end 2.
    EXPECT_EQ(pipe.connections[0].serial, 2u);
    // The caller is dropped too, and its socket goes once it sees that.
    EXPECT_TRUE(PollPipeUntil(pipe, [&] { return pipe.ConnectionCount() == 0; }));
}

TEST(AppPipe, StartListeningTwiceOnOnePortKeepsTheSecond) {
    RecordingPipe pipe;
    ASSERT_EQ(pipe.StartListening(0), kSuccess);
    uint16_t port = ListeningPort(pipe);
    ASSERT_NE(port, 0);
    ASSERT_EQ(pipe.StartListening(port), kSuccess);
    // Listening again on the same port closes the first listener. Until the next poll it still
    // sits at index 0, closed and with port 0; after that poll index 0 means the new one.
    EXPECT_EQ(pipe.ListenerAt(0)->closed, 1);
    EXPECT_EQ(pipe.ListenerAt(0)->port, 0);
    pipe.PollPipe();
    ASSERT_EQ(pipe.ListenerCount(), 1);
    EXPECT_EQ(ListeningPort(pipe), port);
    uint32_t serial = 0;
    ASSERT_EQ(pipe.ConnectToAddress(&serial, kLoopback, port), kSuccess);
    EXPECT_TRUE(PollPipeUntil(pipe, [&] { return pipe.connections.size() == 1; }));
}

TEST(AppPipe, StopListening) {
    struct Case {
        const char* name;
        bool samePort;
        zResult result;
        int32_t listenersAfterPoll;
    } cases[] = {{"port with a listener", true, kSuccess, 0}, {"port without one", false, kGenericFailure, 1}};
    for (const Case& c : cases) {
        RecordingPipe pipe;
        ASSERT_EQ(pipe.StartListening(0), kSuccess);
        uint16_t port = ListeningPort(pipe);
        // The neighbouring port has no listener in this pipe, so the call fails and must leave the
        // existing listener running.
        EXPECT_EQ(pipe.StopListening(c.samePort ? port : uint16_t(port + 1)), c.result) << c.name;
        pipe.PollPipe();
        EXPECT_EQ(pipe.ListenerCount(), c.listenersAfterPoll) << c.name;
        // A caller gets through only while the listener stays.
        uint32_t serial = 0;
        // This succeeds even when nobody listens any more, because the connection is only begun
        // here. That nobody answers shows in a later poll, when the caller's socket goes away.
        ASSERT_EQ(pipe.ConnectToAddress(&serial, kLoopback, port), kSuccess);
        if (c.samePort) {
            EXPECT_TRUE(PollPipeUntil(pipe, [&] { return pipe.ConnectionCount() == 0; })) << c.name;
        } else {
            EXPECT_TRUE(PollPipeUntil(pipe, [&] { return pipe.connections.size() == 1; })) << c.name;
        }
    }
}

// A handler that runs a nested heartbeat (a modal prompt, say) must not have its own
// socket deleted under it.
TEST(AppPipe, NestedPollInsideAHandlerDoesNothing) {
    // The handler closes the socket whose message it is just handling and then polls again. Were
    // the nested poll to do its work, it would delete that socket in the middle of the delivery;
    // instead the outer poll removes it after the handler has returned.
    class NestingPipe : public RecordingPipe {
    public:
        int32_t OnPipeMessage(const CPipeConnectionRecord& from, uint32_t type, zCStream& payload) override {
            FindConnection(from.serial)->closed = 1;
            PollPipe();
            stillThere = FindConnection(from.serial) != nullptr;
            return RecordingPipe::OnPipeMessage(from, type, payload);
        }
        bool stillThere = false;
    } pipe;
    ASSERT_TRUE(ConnectToSelf(pipe));
    ASSERT_EQ(Queue(*pipe.FindConnection(1), 1, "x"), kSuccess);
    ASSERT_TRUE(PollPipeUntil(pipe, [&] { return !pipe.messages.empty(); }));
    EXPECT_TRUE(pipe.stillThere);
    // The outer poll has finished by now, so the socket closed in the handler is gone.
    EXPECT_EQ(pipe.FindConnection(2), nullptr);
}

TEST(AppPipe, ApplicationDestroysItsSocketsWithIt) {
    RecordingApp app;
    ASSERT_TRUE(ConnectToSelf(app));
    ASSERT_EQ(Queue(*app.FindConnection(1), 1, Pattern(200000)), kSuccess);
    // A single poll starts the transfer and then the test ends: its real check is the destruction
    // of the application at the closing brace.
    app.PollPipe();
    // Leaving with a listener, two connections and a message half sent: the leak
    // checker finds anything left behind.
}

}  // namespace

namespace {

// Only the header of a message: the payload is announced, none of it has come.
std::string HeaderOf(uint32_t type, uint32_t length) { return Frame(type, "").substr(0, 12) + Word(length) + Frame(type, "").substr(16); }

}  // namespace

TEST(AppPipe, CallersBeyondTheCapAreShutOut) {
    RecordingPipe listener;
    ASSERT_EQ(listener.StartListening(0), kSuccess);
    // The callers live in a pipe of their own, so that the listener holds incoming connections
    // only and both sides can be counted separately.
    CAppPipe callers;
    const int32_t extra = 4;
    for (int32_t i = 0; i < kPipeMaxIncoming + extra; ++i) {
        uint32_t serial = 0;
        ASSERT_EQ(callers.ConnectToAddress(&serial, kLoopback, ListeningPort(listener)), kSuccess) << i;
    }
    // Every caller has been answered: kept, or shut out and gone from the caller's side.
    ASSERT_TRUE(PollPipeUntil(listener, [&] {
        // PollPipeUntil polls the listener alone; without this line the callers would never notice
        // that they were dropped. Their count starts at the cap plus 4 and has to fall to the cap.
        callers.PollPipe();
        return callers.ConnectionCount() == kPipeMaxIncoming;
    }));
    EXPECT_EQ(static_cast<int32_t>(listener.connections.size()), kPipeMaxIncoming);
    EXPECT_EQ(static_cast<int32_t>(Records(listener, &CAppPipe::ListIncomingConnections).size()), kPipeMaxIncoming);

    // One caller leaves: the next one is let in.
    callers.ConnectionAt(0)->closed = 1;
    // Deletes the caller's socket. The listener learns of it in its own polls, hence the wait that
    // follows before a new caller tries.
    callers.PollPipe();
    ASSERT_TRUE(PollPipeUntil(listener, [&] {
        return static_cast<int32_t>(Records(listener, &CAppPipe::ListIncomingConnections).size()) < kPipeMaxIncoming;
    }));
    uint32_t serial = 0;
    ASSERT_EQ(callers.ConnectToAddress(&serial, kLoopback, ListeningPort(listener)), kSuccess);
    EXPECT_TRUE(PollPipeUntil(listener, [&] {
        // The record of announced connections only grows, so it reaches the cap plus 1 although
        // one of the earlier connections has left.
        return static_cast<int32_t>(listener.connections.size()) == kPipeMaxIncoming + 1;
    }));
}

TEST(AppPipe, MessagesInProgressHoldNoMoreThanTheCapInAll) {
    RecordingPipe pipe;
    std::vector<CTCPAppSocket*> sockets;
    const uint32_t announced = kPipeMaxPayload;
    // The division rounds down: if the cap were 10 and a payload 4, two would fit and the third be
    // refused. The sums at the end need room for at least two.
    const int32_t fit = static_cast<int32_t>(kPipeMaxHeldBytes / announced);
    for (int32_t i = 0; i <= fit; ++i) {
        CTCPAppSocket* socket = pipe.CreateConnection();
        ASSERT_NE(socket, nullptr);
        // The header gets the announced length in bytes 12 to 15, and 1000 bytes of payload
        // follow, so that each message is begun but unfinished.
        const std::string header = HeaderOf(5, announced) + Pattern(1000);
        // Feeds the bytes straight into the socket, as if they had been received, so no peer and
        // no poll is needed.
        const zResult result = socket->TakeBytes(header.data(), uint32_t(header.size()));
        // Those that fit wait for the rest of their payload; the next one is refused.
        EXPECT_EQ(result, i < fit ? kSuccess : kOutOfMemory) << i;
        EXPECT_EQ(socket->closed, i < fit ? 0 : 1) << i;
        sockets.push_back(socket);
    }
    // What counts is the full announced length, not the 1000 bytes received so far, and the
    // refused message adds nothing.
    EXPECT_EQ(pipe.HeldPayloadBytes(), uint64_t(fit) * announced);

    // A finished message gives its bytes back, and so does a connection that goes.
    const std::string rest = Pattern(announced - 1000);
    // Together with the first 1000 bytes this makes up the announced length, so the message is
    // delivered within this call, without a poll.
    ASSERT_EQ(sockets[0]->TakeBytes(rest.data(), uint32_t(rest.size())), kSuccess);
    ASSERT_EQ(pipe.messages.size(), 1u);
    EXPECT_EQ(pipe.HeldPayloadBytes(), uint64_t(fit - 1) * announced);
    sockets[1]->closed = 1;
    pipe.PollPipe();
    // One message was completed and one connection deleted, each giving back a full announced
    // length, so two fewer are held than at the peak.
    EXPECT_EQ(pipe.HeldPayloadBytes(), uint64_t(fit - 2) * announced);
}
