#pragma once
// Opening files, folders and web addresses with the desktop's default program.

#include <string>

namespace host {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Hands the target (a path or a URL, UTF-8) to the desktop's opener as one argument,
    // with no shell in between; true when the opener was started. Does not wait for it.
    virtual bool Open(const std::string& target) = 0;
};

// The backend in use: xdg-open unless replaced; never null.
Launcher& GetLauncher();
// Installs a backend (a test's fake) and returns the one it replaces; null restores the
// default.
Launcher* SetLauncher(Launcher* launcher);

}  // namespace host
