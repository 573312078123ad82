/*
 * Tests a polled TCP socket over real loopback connections, and the resolver that turns host texts
 * into addresses for it. Connects, accepts and lookups finish inside Poll, which then calls the
 * installed handlers. A test therefore starts something, lets PollUntil drive the sockets and
 * checks states and handler calls afterwards. Lookups are answered by hand through a
 * FakeNetLookups made before the socket, except in the last two tests, which question
 * host::GetNet() directly.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Network/CResolver.h"
#include "framework/Network/CTCPSocket.h"
#include "framework/host/fake/FakeNetLookups.h"
#include "framework/host/net.h"
#include "tests/framework/Network/NetTestSupport.h"

namespace {

// Records the handler calls of a socket in order, with their values.
struct CallLog {
    std::vector<std::string> calls;

    // Static, so that the handlers in InstallOn can be lambdas without captures; the log comes
    // back through the context pointer, so it must stay in place while a handler can still run.
    static int32_t Record(const char* name, int64_t a, int64_t b, void* context) {
        auto* log = static_cast<CallLog*>(context);
        log->calls.push_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
        return 0;
    }
    void InstallOn(CTCPSocket& s) {
        s.SetHandler(CTCPSocket::kConnectProc, [](int64_t a, int64_t b, void* c) { return Record("connect", a, b, c); }, this);
        s.SetHandler(CTCPSocket::kDataProc, [](int64_t a, int64_t b, void* c) { return Record("data", a, b, c); }, this);
        s.SetHandler(CTCPSocket::kDisconnectProc, [](int64_t a, int64_t b, void* c) { return Record("disconnect", a, b, c); }, this);
        s.SetHandler(CTCPSocket::kResolvedConnectProc, [](int64_t a, int64_t b, void* c) { return Record("resolved", a, b, c); }, this);
        s.SetHandler(CTCPSocket::kResolveFailedProc, [](int64_t a, int64_t b, void* c) { return Record("resolveFailed", a, b, c); }, this);
    }
    bool Has(const std::string& prefix) const {
        for (const std::string& c : calls) {
            if (c.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

// A listening socket on an ephemeral loopback port.
struct Listener {
    CTCPSocket socket;
    // Checks with EXPECT, because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor. Binding to port 0 lets the system choose a free port, which Port()
    // reads back from boundAddress.
    Listener() {
        EXPECT_EQ(socket.Open(0), kSuccess);
        EXPECT_EQ(socket.Bind(0, 0), 0);
        EXPECT_EQ(kSuccess, socket.SetListening());
        // Accept runs from the listen handler, so a test has to keep polling the listener to see
        // its clients accepted. The context is the address of the member socket, so a Listener
        // must not be copied or moved.
        socket.SetHandler(CTCPSocket::kListenProc, [](int64_t, int64_t, void* c) -> int32_t {
            return static_cast<CTCPSocket*>(c)->Accept();
        }, &socket);
    }
    uint16_t Port() const { return socket.boundAddress.port; }
};

TEST(Addresses, DottedTextBothWays) {
    struct Case {
        const char16_t* text;
        uint32_t address;
    } cases[] = {{u"127.0.0.1", 0x7F000001u}, {u"10.0.0.1", 0x0A000001u}, {u"255.255.255.255", 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDottedAddress(zCString(c.text)), c.address);
        EXPECT_EQ(AddressToDottedString(c.address).ToUTF8(), zCString(c.text).ToUTF8());
    }
}

// The host comes back without the colon and what follows it, and a missing, empty or too large
// port becomes 0. 99999 does not fit in 16 bits and gives 0, not the wrapped value 34463.
TEST(Addresses, SplitHostPort) {
    struct Case {
        const char16_t* text;
        const char* host;
        uint16_t port;
    } cases[] = {{u"example:8080", "example", 8080}, {u"example", "example", 0}, {u"127.0.0.1:1", "127.0.0.1", 1},
                 {u"example:99999", "example", 0},   {u"example:", "example", 0}};
    for (const Case& c : cases) {
        zCString host;
        // Starts at 7 so that a text without a port passes only if SplitHostPort really writes the
        // 0.
        uint16_t port = 7;
        SplitHostPort(zCString(c.text), host, port);
        EXPECT_EQ(host.ToUTF8(), c.host) << zCString(c.text).ToUTF8();
        EXPECT_EQ(port, c.port) << zCString(c.text).ToUTF8();
    }
}

TEST(Socket, ListenerAcceptsEachClientOnASocketOfItsOwn) {
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    EXPECT_EQ(listener.socket.boundAddress.host, kLoopback);
    CTCPSocket a;
    CTCPSocket b;
    CallLog logA;
    logA.InstallOn(a);
    ASSERT_EQ(a.Open(listener.Port()), kSuccess);
    ASSERT_EQ(b.Open(listener.Port()), kSuccess);
    // Port 0 takes the default port and leaves remotePort at 0.
    EXPECT_EQ(kSuccess, a.Connect(kLoopback, 0));
    EXPECT_EQ(kSuccess, b.Connect(kLoopback, listener.Port()));
    EXPECT_EQ(a.state, CTCPSocket::kConnecting);
    EXPECT_EQ(a.remotePort, 0);
    // Both ends have to be waited for, since a client can be ready to send before the listener has
    // accepted it.
    ASSERT_TRUE(PollUntil([&] { return listener.socket.AcceptedCount() == 2 && a.canSend && b.canSend; },
                          {&listener.socket, &a, &b}));
    EXPECT_EQ(listener.socket.state, CTCPSocket::kListening);
    EXPECT_EQ(a.state, CTCPSocket::kConnected);
    EXPECT_EQ(logA.calls.front(), "connect(0,0)");
    CTCPSocket* server = listener.socket.AcceptedAt(0);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->state, CTCPSocket::kConnected);
    EXPECT_EQ(server->remoteAddress, kLoopback);
}

// Reads what arrives on each data event and notes the events in order.
struct Reader {
    CTCPSocket* socket = nullptr;
    std::vector<std::string> events;

    void InstallOn(CTCPSocket& s) {
        socket = &s;
        s.SetHandler(CTCPSocket::kDataProc, [](int64_t, int64_t, void* c) {
            auto* r = static_cast<Reader*>(c);
            // n goes in as the room in the block and comes back as the bytes received; a full
            // block has no terminating zero.
            CMemBlockT<char> in(64, 0);
            uint32_t n = 64;
            if (r->socket->Receive(n, in) == kSuccess) r->events.push_back(std::string(in.data, n));
            return 0;
        }, this);
        s.SetHandler(CTCPSocket::kDisconnectProc, [](int64_t result, int64_t, void* c) {
            static_cast<Reader*>(c)->events.push_back("end " + std::to_string(result));
            return 0;
        }, this);
    }
};

// The server sends and disconnects before the client is polled again, so the client meets the data
// and the end together and must hand out the bytes first.
TEST(Socket, DataWithTheReleaseIsReadBeforeTheDisconnect) {
    Listener listener;
    CTCPSocket client;
    EXPECT_EQ(kSuccess, client.Open(listener.Port()));
    EXPECT_EQ(kSuccess, client.Connect(kLoopback, listener.Port()));
    ASSERT_TRUE(PollUntil([&] { return listener.socket.AcceptedCount() == 1 && client.canSend; },
                          {&listener.socket, &client}));
    CTCPSocket* server = listener.socket.AcceptedAt(0);
    CMemBlockT<char> out(5, 0);
    std::memcpy(out.data, "hello", 5);
    uint32_t count = 5;
    ASSERT_EQ(server->Send(count, out), kSuccess);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(kSuccess, server->Disconnect());
    // Both the bytes and the end are there before the client's next poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Reader reader;
    reader.InstallOn(client);
    ASSERT_TRUE(PollUntil([&] { return client.state == CTCPSocket::kClosed; }, {&client}));
    EXPECT_EQ(reader.events, (std::vector<std::string>{"hello", "end 0"}));
}

// Connect itself still returns kSuccess; the refusal arrives during a later Poll, as a connect
// call with a negative second value and the state kFailed.
TEST(Socket, RefusedConnectFailsThroughTheConnectHandler) {
    const RefusingPort refusing;
    const uint16_t port = refusing.Port();
    ASSERT_NE(port, 0);
    CTCPSocket client;
    CallLog log;
    log.InstallOn(client);
    EXPECT_EQ(kSuccess, client.Open(port));
    EXPECT_EQ(kSuccess, client.Connect(kLoopback, port));
    ASSERT_TRUE(PollUntil([&] { return client.state == CTCPSocket::kFailed; }, {&client}));
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.front().rfind("connect(0,-", 0), 0u) << log.calls.front();
    EXPECT_EQ(client.canSend, 0);
}

TEST(Socket, PartialSendKeepsTheRestInOrder) {
    Listener listener;
    CTCPSocket client;
    EXPECT_EQ(kSuccess, client.Open(listener.Port()));
    EXPECT_EQ(kSuccess, client.Connect(kLoopback, listener.Port()));
    ASSERT_TRUE(PollUntil([&] { return listener.socket.AcceptedCount() == 1 && client.canSend; },
                          {&listener.socket, &client}));
    CTCPSocket* server = listener.socket.AcceptedAt(0);
    // More than the kernel buffers hold while nobody reads.
    const uint32_t total = 16u << 20;
    CMemBlockT<char> out(total, 0);
    // i * 7 alone repeats every 256 bytes; adding i >> 16 shifts the pattern in each 64 KiB
    // stretch, so a lost or swapped stretch shows. Byte 0 is 0, byte 65536 is 1.
    for (uint32_t i = 0; i < total; ++i) out.data[i] = char(i * 7 + (i >> 16));
    uint32_t count = out.count;
    ASSERT_EQ(client.Send(count, out), kSuccess);
    ASSERT_LT(count, total) << "the kernel took everything; the test needs a larger block";
    // Send removes what it sent from the front of the block, so the rest begins with the byte that
    // was at index count.
    EXPECT_EQ(out.count, total - count);
    EXPECT_EQ(uint8_t(out.data[0]), uint8_t(char(count * 7 + (count >> 16))));
    std::string got;
    got.reserve(total);
    CMemBlockT<char> in(65536, 0);
    // No sockets are passed, so PollUntil just repeats this lambda, which sends and receives
    // directly. Each round offers the remaining bytes and then drains the server, making room in
    // the kernel buffers for the next send.
    ASSERT_TRUE(PollUntil([&] {
        if (out.count) {
            uint32_t n = out.count;
            EXPECT_EQ(kSuccess, client.Send(n, out));
        }
        uint32_t n = 65536;
        while (server->Receive(n, in) == kSuccess) {
            got.append(in.data, n);
            // Receive has overwritten n with the count it read, so the full room has to be given
            // again.
            n = 65536;
        }
        return got.size() == total;
    }, {}, 20000));
    bool same = true;
    for (uint32_t i = 0; i < total && same; ++i) same = got[i] == char(i * 7 + (i >> 16));
    EXPECT_TRUE(same);
    EXPECT_EQ(client.bytesSent, total);
}

TEST(Socket, ReceiveWithNothingWaitingIs28AndQuiet) {
    Listener listener;
    CTCPSocket client;
    EXPECT_EQ(kSuccess, client.Open(listener.Port()));
    EXPECT_EQ(kSuccess, client.Connect(kLoopback, listener.Port()));
    ASSERT_TRUE(PollUntil([&] { return client.canSend; }, {&listener.socket, &client}));
    CMemBlockT<char> in(16, 0);
    uint32_t n = 16;
    // Nothing waiting is reported as kNetworkError with the count set to 0, so n cannot be reused
    // as the room for another call.
    EXPECT_EQ(client.Receive(n, in), kNetworkError);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(client.moreData, 0);
}

TEST(Resolver, NumericTextsNeedNoLookup) {
    host::FakeNetLookups net;
    struct Case {
        const char16_t* text;
        // Whether a lookup is expected. Four decimal parts up to 255 need none; three or five
        // parts, or a part of 256, are looked up as names.
        bool looked;
    } cases[] = {{u"10.0.0.1", false}, {u"127.0.0.1", false}, {u"10.0.0", true}, {u"localhost", true},
                 {u"1.2.3.4.5", true}, {u"01.2.3.256", true}};
    for (const Case& c : cases) {
        CTCPSocket s;
        EXPECT_EQ(kSuccess, s.Open(9));
        size_t before = net.Asked().size();
        EXPECT_EQ(s.ConnectToHost(zCString(c.text), 0), kSuccess);
        EXPECT_EQ(net.Asked().size() > before, c.looked) << zCString(c.text).ToUTF8();
    }
}

TEST(Resolver, LookupCompletesThroughPoll) {
    host::FakeNetLookups net;
    Listener listener;
    CTCPSocket s;
    CallLog log;
    log.InstallOn(s);
    EXPECT_EQ(kSuccess, s.Open(listener.Port()));
    ASSERT_EQ(s.ConnectToHost(zCString("peer.test"), 0), kSuccess);
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.state, CTCPSocket::kIdle);
    EXPECT_TRUE(log.calls.empty());
    // The 0 in front of the loopback address must be passed over: the connection goes to
    // kLoopback.
    net.Answer("peer.test", {0, kLoopback});
    ASSERT_TRUE(PollUntil([&] { return s.state == CTCPSocket::kConnected; }, {&listener.socket, &s}));
    EXPECT_EQ(log.calls.front(), "resolved(0,0)");
    EXPECT_EQ(s.remoteAddress, kLoopback);
    // After a lookup remotePort holds the default port taken for 0, while a direct Connect with 0
    // leaves it at 0.
    EXPECT_EQ(s.remotePort, listener.Port());
}

TEST(Resolver, FailedLookupCompletesWithFailure) {
    host::FakeNetLookups net;
    CTCPSocket s;
    CallLog log;
    log.InstallOn(s);
    EXPECT_EQ(kSuccess, s.Open(80));
    EXPECT_EQ(kSuccess, s.ConnectToHost(zCString("nowhere.test"), 0));
    // An empty address list is the failed answer; one Poll then delivers it, with no connect call
    // after it.
    net.Answer("nowhere.test", {});
    EXPECT_EQ(kSuccess, s.Poll());
    EXPECT_EQ(s.state, CTCPSocket::kFailed);
    EXPECT_EQ(log.calls, std::vector<std::string>{"resolveFailed(0,0)"});
    EXPECT_EQ(theResolver.PendingCount(), 0);
}

TEST(Resolver, DestroyedSocketIsNeverCalledBack) {
    host::FakeNetLookups net;
    CallLog log;
    {
        // Lives in an inner scope so that it is destroyed with its lookup still pending, while the
        // log outlives it and would record a late call.
        CTCPSocket s;
        log.InstallOn(s);
        EXPECT_EQ(kSuccess, s.Open(80));
        EXPECT_EQ(kSuccess, s.ConnectToHost(zCString("slow.test"), 0));
        EXPECT_EQ(theResolver.PendingCount(), 1);
    }
    EXPECT_EQ(theResolver.PendingCount(), 0);
    EXPECT_EQ(net.Cancelled(), 1);
    net.Answer("slow.test", {kLoopback});
    // Polling another socket and calling Complete directly give the resolver two chances to
    // deliver the late answer.
    CTCPSocket other;
    EXPECT_EQ(kSuccess, other.Poll());
    EXPECT_EQ(kSuccess, theResolver.Complete(nullptr));
    EXPECT_TRUE(log.calls.empty());
}

TEST(Resolver, WorkerAnswersThroughTake) {
    // A numeric text still goes through the system's lookup on the worker, without any
    // name service.
    host::Net& net = host::GetNet();
    uint64_t id = net.StartLookup("127.0.0.1");
    std::vector<uint32_t> addresses;
    ASSERT_TRUE(PollUntil([&] { return net.TakeLookup(id, &addresses) == host::kLookupDone; }, {}));
    EXPECT_EQ(addresses, std::vector<uint32_t>{kLoopback});
    uint64_t cancelled = net.StartLookup("127.0.0.2");
    net.CancelLookup(cancelled);
    // A cancelled lookup counts as done with no addresses, and the result of the first lookup is
    // cleared from the vector.
    EXPECT_EQ(net.TakeLookup(cancelled, &addresses), host::kLookupDone);
    EXPECT_TRUE(addresses.empty());
}

// The top-level domain "invalid" is reserved for names that never resolve; the answer must not
// depend on case or a trailing dot.
TEST(Resolver, NamesUnderTheInvalidDomainAreNeverFound) {
    host::Net& net = host::GetNet();
    for (const char* name : {"updates.kelvran.invalid", "Updates.Kelvran.INVALID.", "invalid"}) {
        const uint64_t id = net.StartLookup(name);
        std::vector<uint32_t> addresses{1};
        ASSERT_TRUE(PollUntil([&] { return net.TakeLookup(id, &addresses) == host::kLookupDone; }, {})) << name;
        EXPECT_TRUE(addresses.empty()) << name;
    }
}

}  // namespace
