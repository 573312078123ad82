#include "framework/host/test_state.h"

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// Heartbeats in a row that must draw nothing before "idle": some work reaches the screen
// a beat or two after the event that asked for it.
constexpr int kQuietBeats = 3;

struct Channel {
    std::FILE* file = nullptr;
    bool marked = false;  // a line since the last "idle"
    bool drew = false;    // a present since the last heartbeat
    int quiet = 0;        // heartbeats in a row that drew nothing
    int busy = 0;         // long work under way, nested
};

// Opened on the first question; its file is null while the channel is off. Closed by
// the C library at exit.
Channel& TheChannel() {
    static Channel channel = [] {
        Channel opened;
        const char* path = std::getenv("ZORVIK_TEST_STATE");
        if (path && *path) opened.file = std::fopen(path, "a");
        return opened;
    }();
    return channel;
}

void Write(Channel& channel, const std::string& line) {
    std::fputs(line.c_str(), channel.file);
    std::fputc('\n', channel.file);
    std::fflush(channel.file);
}

}  // namespace

bool TestStateOn() { return TheChannel().file != nullptr; }

void TestStateMark(const std::string& line) {
    Channel& channel = TheChannel();
    if (!channel.file) return;
    Write(channel, line);
    channel.marked = true;
    channel.quiet = 0;
}

void TestStateDrew() { TheChannel().drew = true; }

void TestStateHeartbeat() {
    Channel& channel = TheChannel();
    if (!channel.file) return;
    channel.quiet = channel.drew || channel.busy > 0 ? 0 : channel.quiet + 1;
    channel.drew = false;
    if (channel.marked && channel.quiet >= kQuietBeats) {
        Write(channel, "idle");
        channel.marked = false;
    }
}

void TestStateBusy(bool busy) {
    Channel& channel = TheChannel();
    if (!channel.file) return;
    channel.busy += busy ? 1 : (channel.busy > 0 ? -1 : 0);
    channel.quiet = 0;
}

}  // namespace host
