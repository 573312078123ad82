#include "framework/host/events.h"

#include <unistd.h>

#include <utility>

#include "framework/host/BackendSlot.h"
#include "framework/host/qt/QtEventLoop.h"

namespace host {

namespace {
BackendSlot<EventLoop, QtEventLoop> gEventLoop;
EventFailureReport gFailureReport = nullptr;
ToolkitFailureEnd gToolkitFailureEnd = nullptr;
// The status of a process ended after the toolkit failed under it: an internal error.
constexpr int kToolkitFailureStatus = 70;
}  // namespace

ToolkitFailureEnd SetToolkitFailureEnd(ToolkitFailureEnd end) {
    const ToolkitFailureEnd previous = gToolkitFailureEnd;
    gToolkitFailureEnd = end;
    return previous;
}

void EndAfterToolkitFailure(int32_t code) {
    // An end that fails in its turn has nowhere further to go: the process ends anyway.
    if (const ToolkitFailureEnd end = std::exchange(gToolkitFailureEnd, nullptr)) {
        try {
            end(code);
        } catch (...) {
        }
    }
    _exit(kToolkitFailureStatus);
}

EventFailureReport SetEventFailureReport(EventFailureReport report) {
    const EventFailureReport previous = gFailureReport;
    gFailureReport = report;
    return previous;
}

void TellEventFailure(int32_t code) {
    if (!gFailureReport) return;
    // The report's own failure has nowhere further to go.
    try {
        gFailureReport(code);
    } catch (...) {
    }
}

EventLoop& GetEventLoop() { return gEventLoop.Get(); }
EventLoop* SetEventLoop(EventLoop* loop) { return gEventLoop.Set(loop); }

}  // namespace host
