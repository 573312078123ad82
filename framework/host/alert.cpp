#include "framework/host/alert.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/posix/PosixAlert.h"

namespace host {

namespace {
BackendSlot<Alert, PosixAlert> gAlert;
AlertPrelude gPrelude = nullptr;
}  // namespace

void Alert::Show(AlertKind kind, const std::string& title, const std::string& text) {
    if (gPrelude) gPrelude();
    ShowAlert(kind, title, text);
}

Alert& GetAlert() { return gAlert.Get(); }
Alert* SetAlert(Alert* alert) { return gAlert.Set(alert); }

AlertPrelude SetAlertPrelude(AlertPrelude prelude) {
    const AlertPrelude previous = gPrelude;
    gPrelude = prelude;
    return previous;
}

}  // namespace host
