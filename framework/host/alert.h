#pragma once
// Modal alerts shown to the user. The framework's error reporter is the main caller.

#include <string>

namespace host {

class Alert {
public:
    virtual ~Alert() = default;
    // Shows a one-button alert with a bold title line and an explanation (both UTF-8)
    // and returns once it has been dismissed. Never throws.
    virtual void Show(const std::string& title, const std::string& text) = 0;
};

// The backend in use: the one last installed, else the standard-error backend; never null.
Alert& GetAlert();
// Installs a backend (the window shell's, or a test's fake) and returns the one it
// replaces, null for the default; null restores the default.
Alert* SetAlert(Alert* alert);

}  // namespace host
