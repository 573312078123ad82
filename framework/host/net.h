#pragma once
// TCP over IPv4 and host-name lookups, without ever blocking the caller. Sockets are
// small integer handles; every operation answers at once and the owner polls for
// events. Addresses are 32-bit with the first octet of the dotted form in the most
// significant byte; ports are in host order.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

using NetHandle = int32_t;
constexpr NetHandle kNoNetHandle = -1;

// Event bits answered by Net::Events.
enum : uint32_t {
    kNetReadable = 1,    // bytes wait to be read, or (on a listener) a connection waits
    kNetWritable = 2,    // a send would take bytes; on a connecting socket: the connect ended
    kNetPeerClosed = 4,  // the peer released its side and every byte before it has been read
    kNetFailed = 8,      // the connection failed or was reset; the error says why
};

// Results of Net::Receive besides a byte count.
constexpr int64_t kNetNothingWaiting = -1;

// States of a lookup, answered by Net::TakeLookup.
enum : int32_t { kLookupPending = 1, kLookupDone = 0 };

class Net {
public:
    virtual ~Net() = default;

    // A new non-blocking stream socket, or kNoNetHandle when the system refuses one.
    virtual NetHandle Open() = 0;
    // Releases the handle at once; it must not be used again.
    virtual void Close(NetHandle handle) = 0;
    // Starts connecting: 0 when under way or already made, else a negative system error.
    virtual int32_t Connect(NetHandle handle, uint32_t address, uint16_t port) = 0;
    // Binds to address:port (port 0 takes a free one), the address reusable at once, and
    // listens with the given queue length: 0 or a negative system error.
    virtual int32_t Listen(NetHandle handle, uint32_t address, uint16_t port, int32_t backlog) = 0;
    // The local address and port of a bound or connected socket: 0 or a negative error.
    virtual int32_t LocalAddress(NetHandle handle, uint32_t* address, uint16_t* port) = 0;
    // Takes one waiting connection as a new non-blocking handle with its peer's address
    // and port; kNoNetHandle when none waits.
    virtual NetHandle Accept(NetHandle listener, uint32_t* address, uint16_t* port) = 0;
    // Hands at most count bytes to the system: the bytes taken (0 when its buffer is
    // full), or a negative system error. Never raises a signal for a closed peer.
    virtual int64_t Send(NetHandle handle, const void* data, int64_t count) = 0;
    // Reads at most count bytes: the bytes read, 0 once the peer has released and all
    // was read, kNetNothingWaiting, or another negative system error.
    virtual int64_t Receive(NetHandle handle, void* buffer, int64_t count) = 0;
    // Sends the orderly release: the peer reads the end after the bytes already sent.
    virtual void Shutdown(NetHandle handle) = 0;
    // The event bits that hold now (see above), asking only for those in `interest`
    // (kNetFailed and kNetPeerClosed are always reported); on kNetFailed *error is the
    // negative system error. Never waits.
    virtual uint32_t Events(NetHandle handle, uint32_t interest, int32_t* error) = 0;

    // Reads a dotted IPv4 text in the strict numeric form only ("10.0.0.1"); false for
    // anything else, which is a name to look up.
    virtual bool ParseNumericAddress(const std::string& text, uint32_t* address) = 0;
    // Starts looking up the IPv4 addresses of a host name on a worker; a non-zero id.
    virtual uint64_t StartLookup(const std::string& name) = 0;
    // kLookupPending while the worker runs; kLookupDone once it ended, with the addresses
    // found (none when the name is unknown or the lookup failed). A finished lookup is
    // forgotten once taken.
    virtual int32_t TakeLookup(uint64_t id, std::vector<uint32_t>* addresses) = 0;
    // Forgets a lookup; its answer, when it comes, is dropped.
    virtual void CancelLookup(uint64_t id) = 0;
};

// The stack in use: POSIX sockets and a lookup worker unless a test installed another.
Net& GetNet();
// Installs a stack and answers the one it replaces; null restores the system's.
Net* SetNet(Net* net);

}  // namespace host
