#pragma once
#include <string>
#include <vector>

#include "framework/host/launch.h"

namespace host {

// Spawns xdg-open with the target as its one argument (no shell), detached.
class XdgOpenLauncher final : public Launcher {
public:
    // How long an opener is given to fail before Open takes it as started.
    static constexpr int kOpenerWaitMilliseconds = 2000;

    explicit XdgOpenLauncher(int openerWaitMilliseconds = kOpenerWaitMilliseconds)
        : openerWaitMilliseconds_(openerWaitMilliseconds) {}
    ~XdgOpenLauncher() override;
    XdgOpenLauncher(const XdgOpenLauncher&) = delete;
    XdgOpenLauncher& operator=(const XdgOpenLauncher&) = delete;

    bool Open(const std::string& target) override;
    bool OpenAndWatch(const std::string& target, LateFailure lateFailure) override;
    int32_t PollOpeners() override;
    // The program and its arguments started for the target; empty for a target that is
    // refused (empty, an option, or holding a zero byte).
    static std::vector<std::string> Arguments(const std::string& target);

private:
    // An opener still running when Open answered: the watcher process that waits for it
    // and the pipe on which the watcher tells how it ended.
    struct Watched {
        int pid = -1;
        int report = -1;
        LateFailure lateFailure;
    };

    int openerWaitMilliseconds_;
    std::vector<Watched> watched_;
};

}  // namespace host
