#pragma once
// The peer's user from the kernel's tables of TCP sockets (/proc/net/tcp and tcp6):
// the far end's socket is the entry whose local address is our peer and whose remote
// address is our end, and the table names the user that owns it.

#include <cstdint>
#include <string>

#include "framework/host/instance.h"

namespace host {

class ProcNetInstance final : public Instance {
public:
    ProcNetInstance() = default;
    // Reads other tables (a test's copies) in place of the kernel's.
    ProcNetInstance(std::string tcpTable, std::string tcp6Table, uint32_t user)
        : tcpTable_(std::move(tcpTable)), tcp6Table_(std::move(tcp6Table)), user_(user), fixedUser_(true) {}

    bool PeerRunsAsThisUser(uint32_t localAddress, uint16_t localPort, uint32_t peerAddress,
                            uint16_t peerPort) override;

private:
    std::string tcpTable_ = "/proc/net/tcp";
    std::string tcp6Table_ = "/proc/net/tcp6";
    uint32_t user_ = 0;
    bool fixedUser_ = false;
};

}  // namespace host
