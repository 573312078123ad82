/*
 * Shows the two alerts through the host and restores the current window after work that may change
 * it.
 */
#include "framework/shell/ShellAlerts.h"

#include "framework/host/alert.h"
#include "framework/shell/CWindowBase.h"

zResult ShowPlainAlert(const zCString& explanation, const zCString& message) {
    host::GetAlert().Show(host::AlertKind::kPlain, message.ToUTF8(), explanation.ToUTF8());
    return kSuccess;
}

zResult ShowErrorAlert(const zCString& explanation, const zCString& message) {
    host::GetAlert().Show(host::AlertKind::kWarning, message.ToUTF8(), explanation.ToUTF8());
    return kSuccess;
}

CPortSaver::CPortSaver() : saved_(GetCurrentWindowGlobal()) {}

CPortSaver::~CPortSaver() {
    // A window deleted meanwhile is off the list, and the current window is then left as it is.
    if (saved_ && IsWindowListed(saved_)) SetCurrentWindowGlobal(saved_);
}
