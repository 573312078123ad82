#include "framework/host/alert.h"

#include "framework/host/posix/PosixAlert.h"

namespace host {

namespace {
Alert* gAlert = nullptr;

Alert& DefaultAlert() {
    static PosixAlert alert;
    return alert;
}
}  // namespace

Alert& GetAlert() { return gAlert ? *gAlert : DefaultAlert(); }

Alert* SetAlert(Alert* alert) {
    Alert* previous = gAlert;
    gAlert = alert;
    return previous;
}

}  // namespace host
