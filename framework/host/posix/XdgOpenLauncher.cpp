#include "framework/host/posix/XdgOpenLauncher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace host {

namespace {
// How long the opener is given to fail before it is taken as started.
constexpr int kOpenerWaitMilliseconds = 2000;
}  // namespace

std::vector<std::string> XdgOpenLauncher::Arguments(const std::string& target) {
    // An empty target, or one the opener would read as an option, opens nothing.
    if (target.empty() || target[0] == '-' || std::memchr(target.data(), 0, target.size())) return {};
    return {"xdg-open", target};
}

bool XdgOpenLauncher::Open(const std::string& target) {
    std::vector<std::string> arguments = Arguments(target);
    if (arguments.size() != 2) return false;
    char* argv[] = {arguments[0].data(), arguments[1].data(), nullptr};
    // The exec's outcome comes back through a pipe that closes on a successful exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    // Started through an intermediate child, so the opener (which may run the viewer in
    // the foreground) never stays a zombie. The child waits a moment for the opener: one
    // that ends at once with a failure (no program for the file) is reported, one still
    // running by then is taken as showing it.
    pid_t child = fork();
    if (child == 0) {
        pid_t opener = fork();
        if (opener == 0) {
            setsid();
            execvp(argv[0], argv);
            int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (opener < 0) _exit(1);
        for (int waited = 0; waited < kOpenerWaitMilliseconds; waited += 10) {
            int status = 0;
            const pid_t ended = waitpid(opener, &status, WNOHANG);
            if (ended == opener) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) _exit(0);
                int error = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                (void)!write(report[1], &error, sizeof error);
                _exit(0);
            }
            if (ended < 0 && errno != EINTR) _exit(0);
            const timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        _exit(0);
    }
    close(report[1]);
    bool started = false;
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t got;
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
    }
    close(report[0]);
    return started;
}

}  // namespace host
