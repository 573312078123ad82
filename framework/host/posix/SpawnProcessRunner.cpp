#include "framework/host/posix/SpawnProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace host {

namespace {

using SteadyClock = std::chrono::steady_clock;

// No deadline reaches past this (a year), so the end time never overflows.
constexpr uint64_t kLongestDeadlineMs = uint64_t(365) * 24 * 3600 * 1000;

bool IsRunnable(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty()) return false;
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) return false;
    }
    return true;
}

// Reaps the child if it has ended: true with its status. A child reaped elsewhere (the
// system, when child signals are ignored) has ended too, its status unknown (-1).
bool HasEnded(pid_t pid, int& status) {
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return true;
        if (got == 0) return false;
        if (errno == EINTR) continue;
        status = -1;
        return true;
    }
}

void ReapBlocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A descriptor that becomes readable when the process ends; -1 where the kernel has none.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? int(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

// Waits until the child ends or the end time passes: true with its status when it ended.
bool WaitUntil(pid_t pid, SteadyClock::time_point end, int& status) {
    const int descriptor = OpenProcessDescriptor(pid);
    bool ended = false;
    while (!(ended = HasEnded(pid, status))) {
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= end) break;
        const int64_t left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        if (descriptor >= 0) {
            pollfd entry{descriptor, POLLIN, 0};
            (void)::poll(&entry, 1, int(std::min<int64_t>(left, 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 10)));
        }
    }
    if (descriptor >= 0) ::close(descriptor);
    return ended;
}

// The program a name stands for: itself when it holds a '/', else the first regular,
// executable file of that name in the fixed search path; empty when there is none.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    std::string_view folders(kSystemSearchPath);
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        std::string candidate = std::string(folder) + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

// This process's environment with PATH replaced by the fixed search path.
std::vector<std::string> ProgramEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::string_view(*entry).rfind("PATH=", 0) != 0) variables.emplace_back(*entry);
    }
    variables.push_back(std::string("PATH=") + kSystemSearchPath);
    return variables;
}

ProcessOutcome OutcomeOf(int status) {
    if (status != -1 && WIFSIGNALED(status)) return {ProcessOutcome::kSignalled, WTERMSIG(status)};
    return {ProcessOutcome::kExited, status == -1 ? -1 : WEXITSTATUS(status)};
}

}  // namespace

ProcessOutcome SpawnProcessRunner::Run(const std::vector<std::string>& arguments, uint64_t deadlineMs) {
    if (!IsRunnable(arguments)) return {ProcessOutcome::kNotStarted, EINVAL};
    const std::string program = FindProgram(arguments[0]);
    if (program.empty()) return {ProcessOutcome::kNotStarted, ENOENT};
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = ProgramEnvironment();
    std::vector<char*> envp;
    envp.reserve(variables.size() + 1);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return {ProcessOutcome::kNotStarted, ENOMEM};
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {ProcessOutcome::kNotStarted, ENOMEM};
    }
    // The program starts as from a fresh login: no signal ignored or blocked because
    // this process ignores or blocks it, and nothing to read from our terminal.
    sigset_t every;
    sigset_t none;
    sigfillset(&every);
    sigemptyset(&none);
    int error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &every);
    if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0) error = posix_spawnattr_setpgroup(&attributes, 0);
    if (error == 0) {
        error = posix_spawnattr_setflags(&attributes,
                                         POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    }
    pid_t child = -1;
    if (error == 0) error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return {ProcessOutcome::kNotStarted, error};

    const SteadyClock::time_point end =
        SteadyClock::now() + std::chrono::milliseconds(std::min(deadlineMs, kLongestDeadlineMs));
    int status = 0;
    if (WaitUntil(child, end, status)) return OutcomeOf(status);
    // Past the deadline: the program goes with everything it started in its group.
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);
    ReapBlocking(child);
    return {ProcessOutcome::kKilledAtDeadline, SIGKILL};
}

}  // namespace host
