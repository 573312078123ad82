#include "framework/host/alert.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/memory.h"
#include "framework/host/posix/PosixAlert.h"

namespace host {

namespace {
BackendSlot<Alert, PosixAlert> gAlert;
AlertPrelude gPrelude = nullptr;
}  // namespace

void Alert::Show(AlertKind kind, const std::string& title, const std::string& text) {
    // The room kept aside is the alert's: it may tell that memory ran out.
    ReleaseMemoryReserve();
    if (gPrelude) gPrelude();
    ShowAlert(kind, title, text);
    RetakeMemoryReserve();
}

Alert& GetAlert() { return gAlert.Get(); }
Alert* SetAlert(Alert* alert) { return gAlert.Set(alert); }

AlertPrelude SetAlertPrelude(AlertPrelude prelude) {
    const AlertPrelude previous = gPrelude;
    gPrelude = prelude;
    return previous;
}

}  // namespace host
