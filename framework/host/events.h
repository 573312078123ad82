#pragma once
// The window system's event loop: the one application of the toolkit, the loop that
// runs it, a 10 ms heartbeat tick, quit requests (from the desktop or SIGTERM) and the
// application's activation changes. Everything is delivered on the loop's thread.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace host {

// What the loop tells the program. Each call runs on the loop's thread.
class EventListener {
public:
    virtual ~EventListener() = default;
    // Once, at the loop's first pass, before any tick.
    virtual void OnFirstPass() = 0;
    // Every 10 ms while the loop runs; a tick that falls due while one still runs is
    // not queued behind it.
    virtual void OnTick() = 0;
    // The desktop or a SIGTERM asks the program to quit; the program decides (Quit).
    virtual void OnQuitRequest() = 0;
    // The program became the active one (true) or stopped being it (false).
    virtual void OnActivation(bool active) = 0;
    // A tablet tool came near the tablet (true) or left it; `eraser` for the pen's
    // eraser end.
    virtual void OnTabletProximity(bool /*entering*/, bool /*eraser*/) {}
};

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Makes the toolkit's application (once; later calls answer as the first). False
    // when no display can be reached; nothing that shows anything works then, and why
    // is in GetStartError.
    virtual bool Start() = 0;
    // A sentence for the user on why Start failed; empty after a successful start.
    virtual std::string GetStartError() = 0;
    // Runs the loop with the listener until Quit; SIGTERM becomes OnQuitRequest while
    // it runs. Answers at once when Start has not succeeded.
    virtual void Run(EventListener& listener) = 0;
    // Handles the events pending now, once each, and returns (a modal wait's pass).
    virtual void ProcessPending() = 0;
    // The same, but with nothing pending first waits for an event (a heartbeat tick
    // counts) for at most `timeoutMs` milliseconds: a loop that polls a state the
    // events change need not spin.
    virtual void WaitPending(int32_t timeoutMs) = 0;
    // Ends Run once the current event has been handled; nothing when not running.
    virtual void Quit() = 0;
    // Whether the program is the active one now.
    virtual bool IsActive() = 0;
};

// Inside a handler: the code of the exception being handled, 5 when memory ran out (as
// IfMemoryShort counts it), 1 for anything else.
inline int32_t CaughtFailureCode() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return 5;
    } catch (const std::length_error&) {
        return 5;
    } catch (...) {
        return 1;
    }
}

// Told when the program's handling of one event ended by an exception it let out: 5 when
// memory ran out, 1 for anything else (CaughtFailureCode). The event goes no further and
// the loop runs on. The shell installs the program's report; without one nothing is told.
using EventFailureReport = void (*)(int32_t code);
// Installs the report and returns the one it replaces; null for none.
EventFailureReport SetEventFailureReport(EventFailureReport report);
// Tells the failure through the report, once.
void TellEventFailure(int32_t code);

// Runs once when the toolkit's own code let an exception out of its loop (the program's
// handlers end their own events): from then on the toolkit's state is unknown, so the
// program is not run on it. The end keeps what the user would lose and tells once where,
// and the process ends when it returns. `code` as for EventFailureReport. The application
// installs its end; without one the process only ends.
using ToolkitFailureEnd = void (*)(int32_t code);
// Installs the end and returns the one it replaces; null for none.
ToolkitFailureEnd SetToolkitFailureEnd(ToolkitFailureEnd end);
// Runs the end, once, then ends the process with status 70, without running anything more
// of the toolkit or the program.
[[noreturn]] void EndAfterToolkitFailure(int32_t code);

// Runs the handling of one event from the toolkit: an exception it lets out is told, and
// ends the event rather than the program.
template <class Handle>
void DeliverEvent(Handle&& handle) noexcept {
    try {
        handle();
    } catch (...) {
        TellEventFailure(CaughtFailureCode());
    }
}

// The backend in use: the one last installed, else the toolkit's; never null.
EventLoop& GetEventLoop();
// Installs a backend (a test's fake) and returns the one it replaces, null for the
// default; null restores the default.
EventLoop* SetEventLoop(EventLoop* loop);

}  // namespace host
