#pragma once
// Helpers for tests that talk over the loopback address: polling sockets until a
// condition holds (bounded in real time), and where the peer programs lie.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "framework/Network/CTCPSocket.h"
#include "tests/support/PeerProcess.h"

constexpr uint32_t kLoopback = 0x7F000001u;

// Polls the sockets every millisecond until `done` holds or five seconds pass; true
// when it held.
inline bool PollUntil(const std::function<bool()>& done, std::initializer_list<CTCPSocket*> sockets,
                      int32_t limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        for (CTCPSocket* s : sockets) (void)s->Poll();  // failures show in what the caller waits for
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A loopback port that refuses connections for as long as the object lives: bound, so
// that no other socket on the machine is given it, and never listening. A port that was
// free a moment ago may be taken by then by a listener of a test running beside.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    // The port, host order; 0 when none could be bound.
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The folder of the peer scripts.
std::string PeersFolder();
// The whole content of a file, or empty.
std::string ReadWholeFile(const std::string& path);
// Writes a file; false on failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
