#pragma once
// Who is at the other end of a local connection. Running instances of the program talk
// over loopback TCP; before a listener trusts a caller it asks whether the process that
// made the call runs as this process's user.

#include <cstdint>

namespace host {

class Instance {
public:
    virtual ~Instance() = default;
    // Whether the far end of the TCP connection from local (this end) to peer (the far
    // end) is held by a process of this process's user. Addresses are IPv4, first octet
    // most significant; ports in host order. False whenever it cannot be told, also
    // when the far end has already closed.
    virtual bool PeerRunsAsThisUser(uint32_t localAddress, uint16_t localPort, uint32_t peerAddress,
                                    uint16_t peerPort) = 0;
};

// The backend in use: the kernel's socket tables unless replaced; never null.
Instance& GetInstance();
// Installs a backend (a test's fake) and returns the one it replaces; null restores the
// default.
Instance* SetInstance(Instance* instance);

}  // namespace host
