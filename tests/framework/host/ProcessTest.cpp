/*
 * Runs real system programs through the spawning runner and checks how their end is reported, that
 * arguments arrive unchanged, which folders a bare name is looked for in, and that a deadline is
 * enforced. Files left in a temporary folder serve as evidence of what a program received or
 * whether it ran. The last test swaps in the fake runner, which starts nothing and records its
 * calls.
 */
#include "framework/host/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/host/fake/FakeProcessRunner.h"
#include "framework/host/posix/SpawnProcessRunner.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace process_test {

using host::ProcessOutcome;

// Deadlines are in milliseconds; a minute is ample for the short programs here, even on a busy
// machine.
constexpr uint64_t kMinute = 60000;

bool ProcessTestExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(ProcessTest, ReportsHowTheProgramEnded) {
    host::SpawnProcessRunner runner;
    // The meaning of code depends on kind: the exit status for kExited, an errno value for
    // kNotStarted. An empty list, an empty program name and an argument with a zero byte inside
    // are all refused with EINVAL, while an unknown program gives ENOENT.
    struct Case {
        std::vector<std::string> arguments;
        ProcessOutcome::Kind kind;
        int32_t code;
    } cases[] = {
        {{"true"}, ProcessOutcome::kExited, 0},
        {{"false"}, ProcessOutcome::kExited, 1},
        {{"/bin/true"}, ProcessOutcome::kExited, 0},
        {{"kelvran-no-such-program"}, ProcessOutcome::kNotStarted, ENOENT},
        {{}, ProcessOutcome::kNotStarted, EINVAL},
        {{""}, ProcessOutcome::kNotStarted, EINVAL},
        {{"true", std::string("a\0b", 3)}, ProcessOutcome::kNotStarted, EINVAL},
        // Standard input reads nothing, so a program reading it ends at once.
        {{"cat"}, ProcessOutcome::kExited, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0]);
        const ProcessOutcome outcome = runner.Run(c.arguments, kMinute);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.code, c.code);
    }
}

// Every argument reaches the program whole: blanks, quotes and shell characters are
// never read as anything but text.
TEST(ProcessTest, PassesEachArgumentWholeWithoutAShell) {
    TempFolder folder;
    const std::vector<std::string> names = {"a b", "c;d", "e|f&g", "$(h)", "`i`", "j>k", "'l'", "\"m\""};
    std::vector<std::string> arguments = {"touch"};
    // touch creates one file for each argument, so the file names show exactly what arrived.
    for (const std::string& name : names) arguments.push_back(folder.File(name));
    host::SpawnProcessRunner runner;
    const ProcessOutcome outcome = runner.Run(arguments, kMinute);
    EXPECT_EQ(outcome.kind, ProcessOutcome::kExited);
    EXPECT_EQ(outcome.code, 0);
    for (const std::string& name : names) EXPECT_TRUE(ProcessTestExists(folder.File(name))) << name;
    // A path cut at its blank would have made touch create a file called a in this folder.
    EXPECT_FALSE(ProcessTestExists(folder.File("a"))) << "split at the blank";
    EXPECT_FALSE(ProcessTestExists(folder.File("k"))) << "redirected";
}

// A program named without a path is the system's, whatever folders of the user's own
// stand first in the inherited PATH, and what it starts is looked for the same way.
TEST(ProcessTest, ANameWithoutAPathIsFoundInTheSystemFoldersOnly) {
    TempFolder folder;
    const std::string planted = folder.File("true");
    const std::string marker = folder.File("planted-ran");
    std::ofstream(planted) << "#!/bin/sh\ntouch '" << marker << "'\n";
    ASSERT_EQ(::chmod(planted.c_str(), 0700), 0);
    const char* inherited = std::getenv("PATH");
    const std::string userFirst = folder.Path() + ":" + (inherited ? inherited : "");
    // Puts the planted folder first in the PATH of the test process itself; a lookup through the
    // inherited PATH would find the script before the system's true.
    ScopedEnv path("PATH", userFirst.c_str());
    host::SpawnProcessRunner runner;
    const ProcessOutcome outcome = runner.Run({"true"}, kMinute);
    // Here a shell is the program asked for, and it writes the PATH it was given to a file. With
    // printf %s no newline is added, so the text can be compared exactly with kSystemSearchPath.
    const ProcessOutcome shell =
        runner.Run({"sh", "-c", "printf %s \"$PATH\" > '" + folder.File("path") + "'"}, kMinute);
    EXPECT_EQ(outcome.kind, ProcessOutcome::kExited);
    EXPECT_FALSE(ProcessTestExists(marker));
    EXPECT_EQ(shell.kind, ProcessOutcome::kExited);
    std::ifstream seen(folder.File("path"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seen), std::istreambuf_iterator<char>()),
              host::kSystemSearchPath);
}

TEST(ProcessTest, AProgramPastItsDeadlineIsKilled) {
    host::SpawnProcessRunner runner;
    // The program would sleep for 60 seconds but is allowed 100 milliseconds, so only the deadline
    // can end it this early.
    const ProcessOutcome outcome = runner.Run({"sleep", "60"}, 100);
    EXPECT_EQ(outcome.kind, ProcessOutcome::kKilledAtDeadline);
    // A program done before its deadline is not (a deadline a loaded machine still meets).
    EXPECT_EQ(runner.Run({"true"}, kMinute).kind, ProcessOutcome::kExited);
}

TEST(ProcessTest, FakeRecordsAndReplacesTheBackendForItsLifetime) {
    host::ProcessRunner* before = &host::GetProcessRunner();
    {
        host::FakeProcessRunner fake;
        // Only one outcome is queued: the first Run takes it, and the second, finding none left,
        // reports kExited.
        fake.outcomes.push_back({ProcessOutcome::kKilledAtDeadline, 9});
        EXPECT_EQ(&host::GetProcessRunner(), &fake);
        EXPECT_EQ(host::GetProcessRunner().Run({"x", "y z"}, 5).kind, ProcessOutcome::kKilledAtDeadline);
        EXPECT_EQ(host::GetProcessRunner().Run({"w"}, 6).kind, ProcessOutcome::kExited);
        EXPECT_EQ(fake.runs, (std::vector<std::vector<std::string>>{{"x", "y z"}, {"w"}}));
        EXPECT_EQ(fake.deadlines, (std::vector<uint64_t>{5, 6}));
    }
    // Compares addresses, to show that the end of the fake's scope brought back the very same
    // runner.
    EXPECT_EQ(&host::GetProcessRunner(), before);
}

}  // namespace process_test
