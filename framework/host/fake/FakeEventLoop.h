#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "framework/host/events.h"

namespace host {

// A loop driven by the test: Run gives the first pass, then runs `script` (which calls
// the listener's ticks and requests as it likes) and returns. Installs itself for its
// lifetime and then puts back the backend it replaced.
class FakeEventLoop final : public EventLoop {
public:
    FakeEventLoop() : previous_(SetEventLoop(this)) {}
    ~FakeEventLoop() override { SetEventLoop(previous_); }
    FakeEventLoop(const FakeEventLoop&) = delete;
    FakeEventLoop& operator=(const FakeEventLoop&) = delete;

    bool Start() override {
        ++starts;
        return canStart;
    }
    std::string GetStartError() override { return canStart ? std::string() : "no display"; }
    void Run(EventListener& listener) override {
        ++runs;
        running = true;
        listener.OnFirstPass();
        if (running && script) script(listener);
        running = false;
    }
    void ProcessPending() override {
        ++pendingPasses;
        if (onProcess) onProcess();
    }
    void WaitPending(int32_t timeoutMs) override {
        ++waitPasses;
        lastWaitTimeout = timeoutMs;
        if (onProcess) onProcess();
    }
    void Quit() override {
        ++quits;
        running = false;
    }
    bool IsActive() override { return active; }

    bool canStart = true;
    bool active = true;
    bool running = false;
    int starts = 0;
    int runs = 0;
    int quits = 0;
    int pendingPasses = 0;
    // WaitPending's passes (which also run onProcess), and the last one's time-out.
    int waitPasses = 0;
    int32_t lastWaitTimeout = 0;
    std::function<void(EventListener&)> script;
    std::function<void()> onProcess;

private:
    EventLoop* previous_;
};

}  // namespace host
