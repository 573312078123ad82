#pragma once
#include <cstdint>
#include <string>
#include <utility>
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
    bool OpenAndWatch(const std::string& target, LateFailure lateFailure) override {
        if (result) watched.push_back(std::move(lateFailure));
        return Open(target);
    }
    // With `failLate`, the openers watched fail now: each is told once.
    int32_t PollOpeners() override {
        if (failLate) {
            std::vector<LateFailure> failed = std::move(watched);
            watched.clear();
            for (const LateFailure& tell : failed) tell();
        }
        return static_cast<int32_t>(watched.size());
    }

    std::vector<std::string> opened;
    bool result = true;
    std::vector<LateFailure> watched;
    bool failLate = false;

private:
    Launcher* previous_;
};

}  // namespace host
