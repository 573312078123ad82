#include "framework/host/posix/XdgOpenLauncher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace host {

namespace {

// What the watcher tells through its pipe, one byte each.
constexpr char kOpenerSucceeded = 0;
constexpr char kOpenerFailed = 1;
constexpr char kOpenerRunning = 2;
// ReadReport's answers besides those: the pipe ended without one, or (a non-blocking
// pipe) none is there yet.
constexpr int kNoReport = -1;
constexpr int kNotYet = -2;

// How long an opener still running after the first moment is watched.
constexpr int kWatchMilliseconds = 60000;

void Tell(int report, char what) { (void)!write(report, &what, 1); }

int ReadReport(int report) {
    char what = 0;
    ssize_t got;
    while ((got = read(report, &what, 1)) < 0 && errno == EINTR) {
    }
    if (got == 1) return what;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kNotYet;
    return kNoReport;
}

// The first report, waited for (the watcher gives it within its moment).
int AwaitReport(int report) {
    for (;;) {
        pollfd ready{report, POLLIN, 0};
        if (poll(&ready, 1, -1) < 0 && errno != EINTR) return kNoReport;
        const int what = ReadReport(report);
        if (what != kNotYet) return what;
    }
}

void Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool Succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The watcher, a child of the program: gives the opener a moment, and tells whether it
// ended by then and how, or that it still runs; then, when asked to, waits for its end
// and tells that too. Only async-signal-safe calls: the program may hold threads.
[[noreturn]] void Watch(pid_t opener, int report, int waitMilliseconds, bool toTheEnd) {
    int status = 0;
    for (int waited = 0; waited < waitMilliseconds; waited += 10) {
        const pid_t ended = waitpid(opener, &status, WNOHANG);
        if (ended == opener) {
            Tell(report, Succeeded(status) ? kOpenerSucceeded : kOpenerFailed);
            _exit(0);
        }
        if (ended < 0 && errno != EINTR) {
            // Nothing to wait for any longer: taken as started, as before any answer.
            Tell(report, kOpenerSucceeded);
            _exit(0);
        }
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    Tell(report, kOpenerRunning);
    if (!toTheEnd) _exit(0);
    // An opener still running after the watch has handed the file to a viewer in the
    // foreground: how that viewer ends one day says nothing of the opening.
    for (int waited = 0; waited < kWatchMilliseconds; waited += 50) {
        const pid_t ended = waitpid(opener, &status, WNOHANG);
        if (ended == opener || (ended < 0 && errno != EINTR)) {
            Tell(report, ended == opener && !Succeeded(status) ? kOpenerFailed : kOpenerSucceeded);
            _exit(0);
        }
        const timespec pause{0, 50'000'000};
        nanosleep(&pause, nullptr);
    }
    Tell(report, kOpenerSucceeded);
    _exit(0);
}

}  // namespace

XdgOpenLauncher::~XdgOpenLauncher() {
    // A watcher left behind ends by itself once its opener has (its report finds no reader).
    for (const Watched& one : watched_) close(one.report);
}

std::vector<std::string> XdgOpenLauncher::Arguments(const std::string& target) {
    // An empty target, or one the opener would read as an option, opens nothing.
    if (target.empty() || target[0] == '-' || std::memchr(target.data(), 0, target.size())) return {};
    return {"xdg-open", target};
}

bool XdgOpenLauncher::Open(const std::string& target) { return OpenAndWatch(target, nullptr); }

bool XdgOpenLauncher::OpenAndWatch(const std::string& target, LateFailure lateFailure) {
    std::vector<std::string> arguments = Arguments(target);
    if (arguments.size() != 2) return false;
    char* argv[] = {arguments[0].data(), arguments[1].data(), nullptr};
    int report[2];
    // Non-blocking, so that the watched are polled; a byte never fills the pipe.
    if (pipe2(report, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // The opener (which may run the viewer in the foreground) is started by a watcher,
    // so it never stays a zombie of the program's. With someone to tell, the answer is
    // given at once and the opener watched from the heartbeat until it ends, so the
    // window never waits for it; without, one that ends at once with a failure (no
    // program for the file) is answered here, and one still running after its first
    // moment is taken as showing the file.
    const bool watch = static_cast<bool>(lateFailure);
    const int waitMilliseconds = openerWaitMilliseconds_;
    const pid_t watcher = fork();
    if (watcher == 0) {
        close(report[0]);
        const pid_t opener = fork();
        if (opener == 0) {
            setsid();
            execvp(argv[0], argv);
            _exit(127);
        }
        if (opener < 0) {
            Tell(report[1], kOpenerFailed);
            _exit(0);
        }
        Watch(opener, report[1], waitMilliseconds, watch);
    }
    close(report[1]);
    if (watcher < 0) {
        close(report[0]);
        return false;
    }
    if (watch) {
        watched_.push_back({watcher, report[0], std::move(lateFailure)});
        return true;
    }
    const int first = AwaitReport(report[0]);
    close(report[0]);
    Reap(watcher);
    return first == kOpenerSucceeded || first == kOpenerRunning;
}

int32_t XdgOpenLauncher::PollOpeners() {
    for (size_t i = 0; i < watched_.size();) {
        int what = ReadReport(watched_[i].report);
        // That it still runs after its first moment changes nothing: it is watched on.
        while (what == kOpenerRunning) what = ReadReport(watched_[i].report);
        if (what == kNotYet) {
            ++i;
            continue;
        }
        // Taken off the list before anyone is told: the telling may show an alert whose
        // wait calls in here again.
        Watched ended = std::move(watched_[i]);
        watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(i));
        close(ended.report);
        Reap(ended.pid);
        if (what != kOpenerSucceeded) ended.lateFailure();
    }
    return static_cast<int32_t>(watched_.size());
}

}  // namespace host
