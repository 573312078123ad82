#pragma once
// A network stack that reaches nothing: sockets are records a test scripts and reads.
// A connect succeeds on the next look at the socket (or fails, when told), sends are
// recorded call by call and take at most `sendLimit` bytes, and reads come from the
// bytes the test put in. Installs itself for its lifetime.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/host/net.h"

namespace host {

class FakeNet final : public Net {
public:
    struct Socket {
        uint32_t address = 0;  // connected to
        uint16_t port = 0;
        bool connecting = false;
        bool connected = false;
        bool listening = false;
        bool shutDown = false;
        bool peerClosed = false;
        std::string sent;                // every byte taken
        std::vector<int64_t> sendSizes;  // bytes taken by each send that took any
        std::string incoming;            // bytes waiting to be read
    };

    FakeNet() : previous_(SetNet(this)) {}
    ~FakeNet() override { SetNet(previous_); }
    FakeNet(const FakeNet&) = delete;
    FakeNet& operator=(const FakeNet&) = delete;

    // The socket of a handle (made when asked for an unknown one).
    Socket& At(NetHandle handle) { return sockets_[handle]; }
    // The handle most recently opened.
    NetHandle Last() const { return next_ - 1; }

    int64_t sendLimit = -1;      // the most one send takes; -1: everything
    int32_t sendError = 0;       // a negative error every send answers when set
    int32_t connectError = 0;    // a negative error every connect ends in when set
    int32_t closedCount = 0;

    NetHandle Open() override {
        sockets_[next_] = Socket();
        return next_++;
    }
    void Close(NetHandle handle) override {
        if (sockets_.erase(handle)) ++closedCount;
    }
    int32_t Connect(NetHandle handle, uint32_t address, uint16_t port) override {
        Socket& s = At(handle);
        s.address = address;
        s.port = port;
        s.connecting = true;
        return 0;
    }
    int32_t Listen(NetHandle handle, uint32_t address, uint16_t port, int32_t) override {
        Socket& s = At(handle);
        s.address = address;
        s.port = port ? port : 40000;
        s.listening = true;
        return 0;
    }
    int32_t LocalAddress(NetHandle handle, uint32_t* address, uint16_t* port) override {
        Socket& s = At(handle);
        if (address) *address = s.listening ? s.address : 0x7F000001u;
        if (port) *port = s.listening ? s.port : uint16_t(30000 + handle);
        return 0;
    }
    NetHandle Accept(NetHandle, uint32_t*, uint16_t*) override { return kNoNetHandle; }
    int64_t Send(NetHandle handle, const void* data, int64_t count) override {
        if (sendError) return sendError;
        int64_t n = sendLimit >= 0 && count > sendLimit ? sendLimit : count;
        if (n <= 0) return 0;
        Socket& s = At(handle);
        s.sent.append(static_cast<const char*>(data), size_t(n));
        s.sendSizes.push_back(n);
        return n;
    }
    int64_t Receive(NetHandle handle, void* buffer, int64_t count) override {
        Socket& s = At(handle);
        if (s.incoming.empty()) return s.peerClosed ? 0 : kNetNothingWaiting;
        int64_t n = count < int64_t(s.incoming.size()) ? count : int64_t(s.incoming.size());
        s.incoming.copy(static_cast<char*>(buffer), size_t(n));
        s.incoming.erase(0, size_t(n));
        return n;
    }
    void Shutdown(NetHandle handle) override { At(handle).shutDown = true; }
    uint32_t Events(NetHandle handle, uint32_t, int32_t* error) override {
        Socket& s = At(handle);
        if (error) *error = 0;
        if (s.connecting) {
            s.connecting = false;
            if (connectError) {
                if (error) *error = connectError;
                return kNetFailed;
            }
            s.connected = true;
            return kNetWritable;
        }
        uint32_t events = kNetWritable;
        if (!s.incoming.empty()) events |= kNetReadable;
        else if (s.peerClosed) events |= kNetPeerClosed;
        return events;
    }
    bool ParseNumericAddress(const std::string& text, uint32_t* address) override {
        unsigned a, b, c, d;
        char tail;
        if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
            c > 255 || d > 255) {
            return false;
        }
        if (address) *address = a << 24 | b << 16 | c << 8 | d;
        return true;
    }
    // Names are never found.
    uint64_t StartLookup(const std::string&) override { return 1; }
    int32_t TakeLookup(uint64_t, std::vector<uint32_t>* addresses) override {
        if (addresses) addresses->clear();
        return kLookupDone;
    }
    void CancelLookup(uint64_t) override {}

private:
    Net* previous_;
    std::map<NetHandle, Socket> sockets_;
    NetHandle next_ = 100;
};

}  // namespace host
