#include "framework/host/events.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/qt/QtEventLoop.h"

namespace host {

namespace {
BackendSlot<EventLoop, QtEventLoop> gEventLoop;
}  // namespace

EventLoop& GetEventLoop() { return gEventLoop.Get(); }
EventLoop* SetEventLoop(EventLoop* loop) { return gEventLoop.Set(loop); }

}  // namespace host
