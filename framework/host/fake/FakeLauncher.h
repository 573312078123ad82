#pragma once
#include <string>
#include <vector>

#include "framework/host/launch.h"

namespace host {

// Records every target instead of opening it; answers `result`. Installs itself for its
// lifetime.
class FakeLauncher final : public Launcher {
public:
    FakeLauncher() : previous_(SetLauncher(this)) {}
    ~FakeLauncher() override { SetLauncher(previous_); }
    FakeLauncher(const FakeLauncher&) = delete;
    FakeLauncher& operator=(const FakeLauncher&) = delete;

    bool Open(const std::string& target) override {
        opened.push_back(target);
        return result;
    }

    std::vector<std::string> opened;
    bool result = true;

private:
    Launcher* previous_;
};

}  // namespace host
