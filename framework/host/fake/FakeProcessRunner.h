#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "framework/host/process.h"

namespace host {

// Records every argument vector and deadline instead of running anything; answers the
// outcomes queued in `outcomes` in turn, then `outcome`. Installs itself for its
// lifetime.
class FakeProcessRunner final : public ProcessRunner {
public:
    FakeProcessRunner() : previous_(SetProcessRunner(this)) {}
    ~FakeProcessRunner() override { SetProcessRunner(previous_); }
    FakeProcessRunner(const FakeProcessRunner&) = delete;
    FakeProcessRunner& operator=(const FakeProcessRunner&) = delete;

    ProcessOutcome Run(const std::vector<std::string>& arguments, uint64_t deadlineMs) override {
        runs.push_back(arguments);
        deadlines.push_back(deadlineMs);
        if (outcomes.empty()) return outcome;
        const ProcessOutcome next = outcomes.front();
        outcomes.pop_front();
        return next;
    }

    std::vector<std::vector<std::string>> runs;
    std::vector<uint64_t> deadlines;
    std::deque<ProcessOutcome> outcomes;
    ProcessOutcome outcome{ProcessOutcome::kExited, 0};

private:
    ProcessRunner* previous_;
};

}  // namespace host
