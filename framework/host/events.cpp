#include "framework/host/events.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/qt/QtEventLoop.h"

namespace host {

namespace {
BackendSlot<EventLoop, QtEventLoop> gEventLoop;
EventFailureReport gFailureReport = nullptr;
}  // namespace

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
