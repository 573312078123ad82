#include "framework/host/launch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/host/fake/FakeLauncher.h"
#include "framework/host/posix/XdgOpenLauncher.h"

namespace {

// Targets the opener must never be started for: nothing, an option, or a text the
// system would cut short.
TEST(LaunchTest, RefusesTargetsThatAreNoPathOrURL) {
    host::XdgOpenLauncher launcher;
    for (const std::string& target : {std::string(), std::string("--help"), std::string("/a\0b", 4)}) {
        EXPECT_FALSE(launcher.Open(target)) << target;
    }
}

// The text reaches the opener whole, as its one argument: blanks, quotes and shell
// characters are never interpreted.
TEST(LaunchTest, StartsTheOpenerWithTheTargetAsItsOneArgument) {
    for (const std::string target : {"/a b/c's.png", "https://example.org/?q=1&r=$(x);y", "file:///tmp/`z`"}) {
        EXPECT_EQ(host::XdgOpenLauncher::Arguments(target), (std::vector<std::string>{"xdg-open", target})) << target;
    }
    EXPECT_TRUE(host::XdgOpenLauncher::Arguments("-x").empty());
}

TEST(LaunchTest, FakeReplacesTheBackendForItsLifetime) {
    host::Launcher* before = &host::GetLauncher();
    {
        host::FakeLauncher fake;
        EXPECT_EQ(&host::GetLauncher(), &fake);
        EXPECT_TRUE(host::GetLauncher().Open("/x"));
        EXPECT_EQ(fake.opened.size(), 1u);
    }
    EXPECT_EQ(&host::GetLauncher(), before);
}

// An opener on PATH that ends as told: "exit 3" is xdg-open finding no program for the
// file, which it says on standard error only.
class OpenerOnPath {
public:
    explicit OpenerOnPath(const std::string& body)
        : folder_(std::filesystem::temp_directory_path() / ("launch-test-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        const std::filesystem::path opener = folder_ / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n" << body << "\n";
        chmod(opener.c_str(), 0755);
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        setenv("PATH", (folder_.string() + ":" + savedPath_).c_str(), 1);
    }
    ~OpenerOnPath() {
        setenv("PATH", savedPath_.c_str(), 1);
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
    std::string savedPath_;
};

TEST(LaunchTest, AnOpenerThatFailsAtOnceIsAFailure) {
    struct Row {
        const char* body;
        bool started;
    };
    for (const Row& row : {Row{"echo 'no method available' >&2; exit 3", false}, Row{"exit 0", true},
                           Row{"kill -9 $$", false}, Row{"sleep 4", true}}) {
        OpenerOnPath opener(row.body);
        EXPECT_EQ(host::XdgOpenLauncher().Open("/tmp"), row.started) << row.body;
    }
}

// Polls until nothing is watched any longer (ten seconds at most); what is still watched.
int32_t PollUntilNoneWatched(host::XdgOpenLauncher& launcher) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (launcher.PollOpeners() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return launcher.PollOpeners();
}

// A watched opener is answered as started, and how it ends is told on a poll: a failure
// at once (no program), within its first moment or after it (a busy machine's opener
// finding no program seconds later, or one killed) once; a success never.
TEST(LaunchTest, AWatchedOpenerThatFailsIsToldOnAPoll) {
    struct Row {
        const char* body;
        int firstMoment;
        int told;
    };
    for (const Row& row : {Row{"echo 'no method available' >&2; exit 3", 2000, 1}, Row{"exit 0", 2000, 0},
                           Row{"sleep 0.3; echo 'xdg-open: x-terminal-emulator: not found' >&2; exit 3", 50, 1},
                           Row{"sleep 0.3; kill -9 $$", 50, 1}, Row{"sleep 0.3; exit 0", 50, 0}}) {
        OpenerOnPath opener(row.body);
        host::XdgOpenLauncher launcher(row.firstMoment);
        int told = 0;
        ASSERT_TRUE(launcher.OpenAndWatch("/tmp", [&told] { ++told; })) << row.body;
        EXPECT_EQ(told, 0) << row.body;
        EXPECT_EQ(PollUntilNoneWatched(launcher), 0) << row.body;
        EXPECT_EQ(told, row.told) << row.body;
    }
}

// The window never waits for a watched opener: the answer comes while the opener is
// still in its first moment. This one ends well only once the test, answered, lets it,
// and fails if it is never let (long before its first moment would end).
TEST(LaunchTest, AWatchedOpenerIsAnsweredWhileItStillRuns) {
    const std::filesystem::path gate =
        std::filesystem::temp_directory_path() / ("launch-test-gate-" + std::to_string(getpid()));
    std::filesystem::remove(gate);
    OpenerOnPath opener("i=0; while [ ! -e '" + gate.string() +
                        "' ]; do i=$((i+1)); [ $i -gt 1000 ] && exit 3; sleep 0.01; done; exit 0");
    host::XdgOpenLauncher launcher(600000);
    int told = 0;
    ASSERT_TRUE(launcher.OpenAndWatch("/tmp", [&told] { ++told; }));
    std::ofstream(gate).put('\n');
    EXPECT_EQ(PollUntilNoneWatched(launcher), 0);
    EXPECT_EQ(told, 0);
    std::filesystem::remove(gate);
}

// Without anyone to tell, nothing is watched: a failure within the first moment is Open's
// answer (the moment long enough for a busy machine's opener to end), and one after it is
// never heard of.
TEST(LaunchTest, AnOpenerWithNobodyToTellIsNeverWatched) {
    {
        host::XdgOpenLauncher launcher(60000);
        OpenerOnPath opener("exit 3");
        EXPECT_FALSE(launcher.Open("/tmp"));
        EXPECT_EQ(launcher.PollOpeners(), 0);
    }
    {
        host::XdgOpenLauncher launcher(50);
        OpenerOnPath opener("sleep 0.3; exit 3");
        EXPECT_TRUE(launcher.Open("/tmp"));
        EXPECT_EQ(launcher.PollOpeners(), 0);
    }
}

}  // namespace
