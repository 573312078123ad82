// The pipe against a peer written apart from it: a Python script on the loopback
// address that speaks the wire format.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/framework/platform/pipe/PipeTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace pipetest;

std::string Text(const ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Greets every caller with message 1 "hello" and notes the hooks of every connection.
class GreetingApp : public RecordingApp {
public:
    int32_t OnPipeConnection(const CPipeConnectionRecord& connection) override {
        RecordingApp::OnPipeConnection(connection);
        CTCPAppSocket* socket = FindConnection(connection.serial);
        if (socket) { EXPECT_EQ(kSuccess, Queue(*socket, 1, "hello")); }
        return 0;
    }
};

// The peer script where a user other than this one can read it: the clone that holds the
// tests may sit inside a folder only its owner can enter. Removed with the folder.
std::string ScriptForAnotherUser(const TempFolder& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path script = fs::path(folder.Path()) / "pipe_peer.py";
    fs::copy_file(fs::path(ZORVIK_PIPE_PEERS_DIR) / "pipe_peer.py", script, error);
    if (!error) fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec, error);
    if (!error) fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::others_read, error);
    return error ? std::string() : script.string();
}

struct PeerSession {
    TempFolder folder;
    TempFolder readable;
    GreetingApp app;
    HookLog log;
    PeerProcess peer;

    // Listens, then starts the peer in `mode`, run by `runAs` in front when given.
    bool Start(const std::string& mode, const std::vector<std::string>& runAs = {}) {
        if (app.StartListening(0) != kSuccess) return false;
        log.InstallOn(*app.ListenerAt(0));
        std::vector<std::string> args = runAs;
        std::string script = std::string(ZORVIK_PIPE_PEERS_DIR) + "/pipe_peer.py";
        if (!runAs.empty() && (script = ScriptForAnotherUser(readable)).empty()) return false;
        // Another user may not reach the interpreter on this user's PATH: the system's.
        args.insert(args.end(), {runAs.empty() ? "python3" : "/usr/bin/python3", script,
                                 std::to_string(app.ListenerAt(0)->port), mode});
        return peer.Start(args, folder.File("out"));
    }
    int32_t Wait() { return peer.Wait([this] { app.PollPipe(); }, 20000); }
    std::string Output() { return Text(ReadWholeFile(folder.File("out"))); }
};

TEST(PipePeers, SplitHeadersJoinedMessagesAndLongPayloadsBothWays) {
    PeerSession s;
    ASSERT_TRUE(s.Start("talk"));
    ASSERT_TRUE(PollPipeUntil(s.app, [&] { return s.app.messages.size() == 4; }, 20000)) << s.Output();
    const uint32_t serial = s.app.connections.at(0).serial;
    EXPECT_EQ(s.app.messages, (std::vector<Message>{{serial, 10, "alpha"}, {serial, 11, "beta"}, {serial, 12, ""},
                                                     {serial, 13, Pattern(100000)}}));
    CTCPAppSocket* socket = s.app.FindConnection(serial);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(kSuccess, Queue(*socket, 20, "x"));
    EXPECT_EQ(kSuccess, Queue(*socket, 21, Pattern(100000)));
    EXPECT_EQ(kSuccess, Queue(*socket, 99, "bye"));
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_EQ(s.Output(), "greeting 1 hello\n20 1\n21 100000 ok\n99 3\n");
}

TEST(PipePeers, BrokenInputClosesTheConnection) {
    struct Case {
        const char* mode;
        std::vector<std::string> hooks;
    } cases[] = {
        {"badmarker", {"failed(17)"}},
        {"oversized", {"failed(17)"}},
        {"midpayload", {"state(4)", "state(5)", "broken(5)"}},
    };
    for (const Case& c : cases) {
        PeerSession s;
        ASSERT_TRUE(s.Start(c.mode));
        ASSERT_TRUE(PollPipeUntil(s.app, [&] { return !s.app.connections.empty() && s.app.ConnectionCount() == 0; },
                                  20000))
            << c.mode;
        EXPECT_EQ(s.log.calls, c.hooks) << c.mode;
        EXPECT_TRUE(s.app.messages.empty()) << c.mode;
        EXPECT_EQ(s.Wait(), 0) << c.mode;
        if (std::string(c.mode) != "midpayload") {
            EXPECT_EQ(s.Output(), "greeting 1 hello\nclosed\n") << c.mode;
        }
    }
}

// A caller run as another user is dropped before anything is read or sent.
TEST(PipePeers, CallerOfAnotherUserIsDropped) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the peer as another user";
    PeerSession s;
    ASSERT_TRUE(s.Start("stranger", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}));
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_EQ(s.Output(), "closed\n");
    EXPECT_TRUE(s.app.connections.empty());
    EXPECT_EQ(s.app.ConnectionCount(), 0);
}

}  // namespace
