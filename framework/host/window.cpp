/*
 * Both functions go through one shared slot, so installing a backend changes what later
 * GetWindowSystem calls return, with Qt's as the default.
 */
#include "framework/host/window.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/qt/QtWindowSystem.h"

namespace host {

namespace {
BackendSlot<WindowSystem, QtWindowSystem> gWindowSystem;
}  // namespace

WindowSystem& GetWindowSystem() { return gWindowSystem.Get(); }
WindowSystem* SetWindowSystem(WindowSystem* system) { return gWindowSystem.Set(system); }

}  // namespace host
