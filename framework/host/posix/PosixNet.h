#pragma once
// The network stack on POSIX non-blocking sockets, with one worker thread that runs
// the system's name lookups (getaddrinfo) one after another; when that thread cannot
// start, a lookup runs at once on the thread that asks for it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/host/net.h"

namespace host {

class PosixNet final : public Net {
public:
    PosixNet() = default;
    // Stops the worker after the lookup it runs, dropping those still queued.
    ~PosixNet() override;
    PosixNet(const PosixNet&) = delete;
    PosixNet& operator=(const PosixNet&) = delete;

    NetHandle Open() override;
    void Close(NetHandle handle) override;
    int32_t Connect(NetHandle handle, uint32_t address, uint16_t port) override;
    int32_t Listen(NetHandle handle, uint32_t address, uint16_t port, int32_t backlog) override;
    int32_t LocalAddress(NetHandle handle, uint32_t* address, uint16_t* port) override;
    NetHandle Accept(NetHandle listener, uint32_t* address, uint16_t* port) override;
    int64_t Send(NetHandle handle, const void* data, int64_t count) override;
    int64_t Receive(NetHandle handle, void* buffer, int64_t count) override;
    void Shutdown(NetHandle handle) override;
    uint32_t Events(NetHandle handle, uint32_t interest, int32_t* error) override;

    bool ParseNumericAddress(const std::string& text, uint32_t* address) override;
    uint64_t StartLookup(const std::string& name) override;
    int32_t TakeLookup(uint64_t id, std::vector<uint32_t>* addresses) override;
    void CancelLookup(uint64_t id) override;

private:
    struct Lookup {
        std::string name;
        bool done = false;
        std::vector<uint32_t> addresses;
    };
    void Work();
    // Marks the lookup done with what was found, unless it was cancelled meanwhile.
    void Finish(uint64_t id, std::vector<uint32_t> found);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<uint64_t> queue_;
    std::map<uint64_t, Lookup> lookups_;
    uint64_t nextId_ = 1;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace host
