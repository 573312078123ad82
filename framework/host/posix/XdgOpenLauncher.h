#pragma once
#include <string>
#include <vector>

#include "framework/host/launch.h"

namespace host {

// Spawns xdg-open with the target as its one argument (no shell), detached.
class XdgOpenLauncher final : public Launcher {
public:
    bool Open(const std::string& target) override;
    // The program and its arguments started for the target; empty for a target that is
    // refused (empty, an option, or holding a zero byte).
    static std::vector<std::string> Arguments(const std::string& target);
};

}  // namespace host
