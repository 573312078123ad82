/*
 * Keeps the launcher in use in one process-wide slot, with XdgOpenLauncher standing in until
 * another is installed.
 */
#include "framework/host/launch.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/posix/XdgOpenLauncher.h"

namespace host {

namespace {
BackendSlot<Launcher, XdgOpenLauncher> gLauncher;
}  // namespace

Launcher& GetLauncher() { return gLauncher.Get(); }
Launcher* SetLauncher(Launcher* launcher) { return gLauncher.Set(launcher); }

}  // namespace host
