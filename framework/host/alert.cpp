#include "framework/host/alert.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/posix/PosixAlert.h"

namespace host {

namespace {
BackendSlot<Alert, PosixAlert> gAlert;
}  // namespace

Alert& GetAlert() { return gAlert.Get(); }
Alert* SetAlert(Alert* alert) { return gAlert.Set(alert); }

}  // namespace host
