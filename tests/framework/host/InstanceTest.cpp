/*
 * Makes a real loopback connection within the test process and asks whether the program at its far
 * end runs as this user. The helper listens, connects and accepts in its constructor and closes
 * all three handles at the end. The test then asks once with the true ports and twice with one
 * port altered.
 */
#include "framework/host/instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/host/net.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001u;

// A loopback connection made in this process: both ends are this user's.
struct LocalConnection {
    host::Net& net = host::GetNet();
    host::NetHandle listener = net.Open();
    host::NetHandle client = net.Open();
    host::NetHandle server = host::kNoNetHandle;
    uint16_t listenPort = 0;
    uint32_t clientAddress = 0;
    uint16_t clientPort = 0;

    LocalConnection() {
        EXPECT_EQ(net.Listen(listener, kLoopback, 0, 4), 0);
        // Port 0 leaves the choice to the system, so the chosen port has to be read back before
        // the client can connect to it.
        net.LocalAddress(listener, nullptr, &listenPort);
        EXPECT_EQ(net.Connect(client, kLoopback, listenPort), 0);
        // Tries up to 2000 times, a millisecond apart, so about two seconds at least; if nothing
        // arrives, server stays kNoNetHandle.
        for (int32_t i = 0; i < 2000 && server == host::kNoNetHandle; ++i) {
            server = net.Accept(listener, &clientAddress, &clientPort);
            if (server == host::kNoNetHandle) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LocalConnection() {
        net.Close(server);
        net.Close(client);
        net.Close(listener);
    }
};

TEST(Instance, KnowsThePeerOfALoopbackConnection) {
    LocalConnection c;
    ASSERT_NE(c.server, host::kNoNetHandle);
    struct Case {
        const char* name;
        uint16_t localPort;
        uint16_t peerPort;
        bool expected;
    } cases[] = {
        {"this user's caller", c.listenPort, c.clientPort, true},
        {"no such connection", c.listenPort, uint16_t(c.clientPort ^ 1), false},
        {"wrong local end", uint16_t(c.listenPort ^ 1), c.clientPort, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(host::GetInstance().PeerRunsAsThisUser(kLoopback, k.localPort, c.clientAddress, k.peerPort), k.expected)
            << k.name;
    }
}

}  // namespace
