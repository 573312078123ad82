#pragma once
// Helpers for tests that talk over the loopback address: polling sockets until a
// condition holds (bounded in real time), and peer programs run as child processes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "framework/Network/CTCPSocket.h"

constexpr uint32_t kLoopback = 0x7F000001u;

// Polls the sockets every millisecond until `done` holds or five seconds pass; true
// when it held.
inline bool PollUntil(const std::function<bool()>& done, std::initializer_list<CTCPSocket*> sockets,
                      int32_t limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        for (CTCPSocket* s : sockets) s->Poll();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A program run as a child with its standard output in a file; killed when dropped.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts the program (looked up on PATH) with its arguments; false when it cannot run.
    bool Start(const std::vector<std::string>& args, const std::string& outputFile);
    // Whether it has ended; its exit status then in *status.
    bool Ended(int32_t* status);
    // Waits (polling the sockets meanwhile) until it ends; its exit status, -1 on timeout.
    int32_t Wait(std::initializer_list<CTCPSocket*> sockets, int32_t limitMs = 10000);

private:
    int pid_ = -1;
    int32_t status_ = -1;
};

// The folder of the peer scripts.
std::string PeersFolder();
// The whole content of a file, or empty.
std::string ReadWholeFile(const std::string& path);
// Writes a file; false on failure.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// Reads the first line of a file, waiting until a line is there (a peer's port).
std::string WaitForLine(const std::string& path, int32_t limitMs = 10000);
