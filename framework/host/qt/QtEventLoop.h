#pragma once
#include "framework/host/events.h"

namespace host {

// The toolkit's loop around its one widget application (the dialogs find and use the
// same one). Makes the application only when a display is named in the environment,
// since the toolkit ends the process instead of failing without one.
class QtEventLoop final : public EventLoop {
public:
    bool Start() override;
    std::string GetStartError() override { return startError_; }
    void Run(EventListener& listener) override;
    void ProcessPending() override;
    void WaitPending(int32_t timeoutMs) override;
    void Quit() override;
    bool IsActive() override;

private:
    // Start, but for memory running out inside the toolkit.
    bool StartApplication();

    std::string startError_;
    bool running_ = false;
};

}  // namespace host
