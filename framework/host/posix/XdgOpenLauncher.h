#pragma once
#include "framework/host/launch.h"

namespace host {

// Spawns xdg-open with the target as its one argument (no shell), detached.
class XdgOpenLauncher final : public Launcher {
public:
    bool Open(const std::string& target) override;
};

}  // namespace host
