#include "framework/host/launch.h"

#include "framework/host/posix/XdgOpenLauncher.h"

namespace host {
namespace {
XdgOpenLauncher gXdgOpen;
Launcher* gLauncher = nullptr;
}  // namespace

Launcher& GetLauncher() { return gLauncher ? *gLauncher : gXdgOpen; }
void SetLauncher(Launcher* launcher) { gLauncher = launcher; }

}  // namespace host
