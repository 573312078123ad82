/*
 * Swaps itself in as the host's Instance backend on construction, then logs the two endpoints of
 * each query in order and answers a flag the test can change between calls.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "framework/host/instance.h"

namespace host {

// Answers `sameUser` for every peer and records what was asked. Installs itself for its
// lifetime.
class FakeInstance final : public Instance {
public:
    struct Asked {
        uint32_t localAddress;
        uint16_t localPort;
        uint32_t peerAddress;
        uint16_t peerPort;
    };
    FakeInstance() : previous_(SetInstance(this)) {}
    // The previous backend goes back whatever is installed by then, so nested fakes must end in
    // reverse order of construction.
    ~FakeInstance() override { SetInstance(previous_); }
    FakeInstance(const FakeInstance&) = delete;
    FakeInstance& operator=(const FakeInstance&) = delete;

    bool PeerRunsAsThisUser(uint32_t localAddress, uint16_t localPort, uint32_t peerAddress,
                            uint16_t peerPort) override {
        asked.push_back({localAddress, localPort, peerAddress, peerPort});
        return sameUser;
    }

    bool sameUser = true;
    std::vector<Asked> asked;

private:
    Instance* previous_;
};

}  // namespace host
