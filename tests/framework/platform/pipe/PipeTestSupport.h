#pragma once
// What the pipe tests share: message frames built byte by byte, an application side
// that records what it is handed, and a log of a socket's hooks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/pipe/CAppPipe.h"
#include "framework/platform/pipe/CTCPAppSocket.h"

namespace pipetest {

constexpr uint32_t kLoopback = 0x7F000001u;

inline std::string Word(uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// One message as it travels: the three markers written out as bytes.
inline std::string Frame(uint32_t type, const std::string& payload) {
    return std::string("\x6A\x74\x91\xFB", 4) + Word(type) + std::string("\x6A\x74\x92\xFB", 4) +
           Word(uint32_t(payload.size())) + std::string("\x6A\x74\x93\xFB", 4) + payload;
}

inline std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 31) ^ (i >> 8));
    return s;
}

struct Message {
    uint32_t serial;
    uint32_t type;
    std::string payload;
    bool operator==(const Message&) const = default;
};

// Records every message and connection; answers as told. Over the pipe alone or over
// the whole application base.
template <class Base>
class Recording : public Base {
public:
    int32_t OnPipeMessage(const CPipeConnectionRecord& from, uint32_t type, zCStream& payload) override {
        std::string bytes(size_t(payload.GetLength64() > 0 ? payload.GetLength64() : 0), '\0');
        // The caller compares the bytes.
        if (!bytes.empty()) (void)payload.ReadBytes(bytes.data(), int32_t(bytes.size()));
        lengths.push_back(payload.GetLength64());
        messages.push_back({from.serial, type, bytes});
        return messageAnswer;
    }
    int32_t OnPipeConnection(const CPipeConnectionRecord& connection) override {
        connections.push_back(connection);
        return connectionAnswer;
    }

    std::vector<Message> messages;
    std::vector<int64_t> lengths;
    std::vector<CPipeConnectionRecord> connections;
    int32_t messageAnswer = 0;
    int32_t connectionAnswer = 0;
};
using RecordingPipe = Recording<CAppPipe>;
using RecordingApp = Recording<CAppBase>;

// Polls the pipe about every millisecond until `done` holds or five seconds pass.
inline bool PollPipeUntil(CAppPipe& pipe, const std::function<bool()>& done, int32_t limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        pipe.PollPipe();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A message stream holding the bytes, positioned at its start.
inline void Fill(zCMemFile& stream, const std::string& bytes) {
    if (!bytes.empty()) (void)stream.WriteBytes(bytes.data(), int32_t(bytes.size()));  // a memory buffer grows
    (void)stream.Rewind();  // a memory buffer seeks to its start
}

// Queues a message with these payload bytes on the connection.
inline zResult Queue(CTCPAppSocket& socket, uint32_t type, const std::string& payload) {
    zCMemFile stream;
    Fill(stream, payload);
    return socket.QueueMessage(type, &stream);
}

// Notes every hook call as "name(value)"; each hook answers `answer`.
struct HookLog {
    std::vector<std::string> calls;
    int32_t answer = 0;

    static int32_t Note(const char* name, int64_t value, void* context) {
        auto* log = static_cast<HookLog*>(context);
        log->calls.push_back(std::string(name) + "(" + std::to_string(value) + ")");
        return log->answer;
    }
    void InstallOn(CTCPAppSocket& s) {
        s.hooks.failed = {[](CTCPAppSocket*, int64_t v, void* c) { return Note("failed", v, c); }, this};
        s.hooks.broken = {[](CTCPAppSocket*, int64_t v, void* c) { return Note("broken", v, c); }, this};
        s.hooks.connected = {[](CTCPAppSocket*, int64_t v, void* c) { return Note("connected", v, c); }, this};
        s.hooks.stateChanged = {[](CTCPAppSocket*, int64_t v, void* c) { return Note("state", v, c); }, this};
    }
    bool Has(const std::string& call) const {
        for (const std::string& c : calls) {
            if (c == call) return true;
        }
        return false;
    }
};

}  // namespace pipetest
