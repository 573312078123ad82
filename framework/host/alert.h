#pragma once
// Modal alerts shown to the user. The framework's error reporter is the main caller.

#include <string>

namespace host {

// What an alert tells, and so the sign it carries.
enum class AlertKind {
    kPlain,    // a notice: no sign
    kWarning,  // a failure or a warning: the warning sign
};

class Alert {
public:
    virtual ~Alert() = default;
    // Shows a one-button alert of the kind with a bold title line and an explanation
    // (both UTF-8) and returns once it has been dismissed. Whichever backend shows it,
    // the prelude (SetAlertPrelude) runs first, and the memory reserve (memory.h) is let
    // go of while it shows. Never throws.
    void Show(AlertKind kind, const std::string& title, const std::string& text);

protected:
    // The backend's own showing of the alert.
    virtual void ShowAlert(AlertKind kind, const std::string& title, const std::string& text) = 0;
};

// The backend in use: the one last installed, else the standard-error backend; never null.
Alert& GetAlert();
// Installs a backend (the window shell's, or a test's fake) and returns the one it
// replaces, null for the default; null restores the default.
Alert* SetAlert(Alert* alert);

// Runs just before every alert is shown: the window shell draws its windows there as
// they are, since nothing is drawn while the alert waits (the window system may have
// left a closed dialog's pixels on them).
using AlertPrelude = void (*)();
// Installs the prelude and returns the one it replaces; null for none.
AlertPrelude SetAlertPrelude(AlertPrelude prelude);

}  // namespace host
