/*
 * Starts a program with its output sent to a file, then follows it by polling without blocking.
 * Start stores the process id, Ended collects the exit status and clears that id, and Wait repeats
 * Ended until a deadline. The destructor acts only on a child not yet collected.
 */
#include "tests/support/PeerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

PeerProcess::~PeerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Collecting the child leaves no zombie, but blocks until it has really ended.
        waitpid(pid_, nullptr, 0);
    }
}

bool PeerProcess::Start(const std::vector<std::string>& args, const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // The pointers borrow the strings in `args`, which outlive the spawn call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    pid_ = pid;
    return true;
}

bool PeerProcess::Ended(int32_t* status) {
    // A collected child cannot be waited for again, so later calls answer from the stored status;
    // it is -1 if nothing was started.
    if (pid_ <= 0) {
        if (status) *status = status_;
        return true;
    }
    int raw = 0;
    // WNOHANG makes waitpid return 0 while the child still runs.
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    pid_ = -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    if (status) *status = status_;
    return true;
}

int32_t PeerProcess::Wait(const std::function<void()>& poll, int32_t limitMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int32_t status = -1;
    for (;;) {
        if (poll) poll();
        if (Ended(&status)) return status;
        // A timeout leaves the child running and still owned by this object.
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string WaitForLine(const std::string& path, int32_t limitMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t newline = text.find('\n');
        // Text without a newline may be half written, so the file is read afresh until one
        // appears. On timeout the result is empty.
        if (newline != std::string::npos) return text.substr(0, newline);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string();
}

const std::string& Python3() {
    static const std::string interpreter = [] {
        std::string path;
        if (FILE* asked = popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r")) {
            char line[4096];
            if (std::fgets(line, sizeof line, asked)) path = line;
            pclose(asked);
        }
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        return path.empty() || ::access(path.c_str(), X_OK) != 0 ? std::string("python3") : path;
    }();
    return interpreter;
}
