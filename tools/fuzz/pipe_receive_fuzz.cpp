// Feeds the input to the instance pipe's receive side twice, whole and cut at points
// the first bytes choose, and checks that both deliver the same messages, end the same
// way and never deliver more than arrived.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/stream/zCStream.h"
#include "framework/platform/pipe/CAppPipe.h"
#include "framework/platform/pipe/CTCPAppSocket.h"

namespace {

class Recorder : public CAppPipe {
public:
    int32_t OnPipeMessage(const CPipeConnectionRecord&, uint32_t type, zCStream& payload) override {
        int64_t length = payload.GetLength64();
        if (length < 0 || length > int64_t(kPipeMaxPayload)) std::abort();
        std::string bytes(size_t(length), '\0');
        if (length > 0 && payload.ReadBytes(bytes.data(), int32_t(length)) != kSuccess) std::abort();
        messages.push_back(std::to_string(type) + ":" + bytes);
        return 0;
    }
    std::vector<std::string> messages;
};

struct Outcome {
    std::vector<std::string> messages;
    int32_t closed = 0;
    int32_t inMessage = 0;
};

// Cuts are taken from a small generator seeded by the input's first four bytes.
Outcome Feed(const char* bytes, size_t size, uint32_t seed) {
    Recorder owner;
    CTCPAppSocket socket;
    socket.owner = &owner;
    size_t at = 0;
    while (at < size) {
        size_t n = size - at;
        if (seed) {
            seed = seed * 1103515245u + 12345u;
            n = std::min(n, size_t((seed >> 16) % 64) + 1);
        }
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)socket.TakeBytes(bytes + at, uint32_t(n));
        at += n;
    }
    return {owner.messages, socket.closed, socket.IsInMessage()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1 << 20)) return 0;
    uint32_t seed = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const char* bytes = reinterpret_cast<const char*>(data + 4);
    Outcome whole = Feed(bytes, size - 4, 0);
    Outcome split = Feed(bytes, size - 4, seed | 1);
    if (whole.messages != split.messages || whole.closed != split.closed || whole.inMessage != split.inMessage)
        std::abort();
    size_t delivered = 0;
    for (const std::string& m : whole.messages) delivered += m.size();
    if (delivered > size * 2) std::abort();
    return 0;
}
