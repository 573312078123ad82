#include "framework/host/procfs/ProcNetInstance.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace host {

namespace {

struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

// One address of a table: 8 hex digits (IPv4) or 32 (IPv6, where only IPv4-mapped
// addresses count), each 8-digit word the kernel's network-order word printed as a
// native integer; then ':' and the port in hex, in host order.
bool ParseEndpoint(const std::string& text, Endpoint* out) {
    size_t colon = text.find(':');
    if (colon != 8 && colon != 32) return false;
    uint32_t words[4] = {};
    size_t count = colon / 8;
    for (size_t i = 0; i < count; ++i) {
        unsigned value = 0;
        if (std::sscanf(text.substr(i * 8, 8).c_str(), "%8x", &value) != 1) return false;
        words[i] = value;
    }
    unsigned port = 0;
    if (std::sscanf(text.c_str() + colon + 1, "%4x", &port) != 1) return false;
    if (count == 4) {
        if (words[0] != 0 || words[1] != 0 || ntohl(words[2]) != 0xFFFFu) return false;
        words[0] = words[3];
    }
    out->address = ntohl(words[0]);
    out->port = uint16_t(port);
    return true;
}

// The owner of the entry from `local` to `remote` in one table; false when none.
bool FindOwner(const std::string& table, const Endpoint& local, const Endpoint& remote, uint32_t* owner) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        char slot[32], localText[64], remoteText[64], state[16], queues[64], timer[64], retransmits[32];
        unsigned user = 0;
        if (std::sscanf(line.c_str(), "%31s %63s %63s %15s %63s %63s %31s %u", slot, localText, remoteText, state,
                        queues, timer, retransmits, &user) != 8) {
            continue;
        }
        Endpoint a, b;
        if (!ParseEndpoint(localText, &a) || !ParseEndpoint(remoteText, &b)) continue;
        if (a == local && b == remote) {
            *owner = user;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ProcNetInstance::PeerRunsAsThisUser(uint32_t localAddress, uint16_t localPort, uint32_t peerAddress,
                                         uint16_t peerPort) {
    // Seen from the peer, its socket's local end is our peer and its remote end is us.
    Endpoint near{peerAddress, peerPort};
    Endpoint far{localAddress, localPort};
    uint32_t owner = 0;
    if (!FindOwner(tcpTable_, near, far, &owner) && !FindOwner(tcp6Table_, near, far, &owner)) return false;
    return owner == (fixedUser_ ? user_ : uint32_t(geteuid()));
}

}  // namespace host
