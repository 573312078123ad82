#pragma once
// While it lives, files of this process cannot grow past a number of bytes, as on a disk
// that takes no more: the process's file size limit stands in for it (the signal that
// limit raises is ignored meanwhile, so a write past it fails instead).

#include <signal.h>
#include <sys/resource.h>

class DiskFull {
public:
    explicit DiskFull(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &signal_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &signal_, nullptr);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit saved_{};
    struct sigaction signal_ {};
};
