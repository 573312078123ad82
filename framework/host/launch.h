#pragma once
// Opening files, folders and web addresses with the desktop's default program.

#include <cstdint>
#include <functional>
#include <string>

namespace host {

class Launcher {
public:
    // Called on the event loop's thread (from PollOpeners) when a watched opener fails,
    // at once or seconds after it started.
    using LateFailure = std::function<void()>;

    virtual ~Launcher() = default;
    // Hands the target (a path or a URL, UTF-8) to the desktop's opener as one argument,
    // with no shell in between; true when the opener was started. Waits at most the
    // opener's first moment, for a failure at once (no program for the target).
    virtual bool Open(const std::string& target) = 0;
    // The same, but answers without waiting for the opener (true when it was started)
    // and watches it to its end: a failure, at once or later (a busy machine's opener
    // finds no program seconds later), is told through `lateFailure`, once.
    virtual bool OpenAndWatch(const std::string& target, LateFailure lateFailure) {
        (void)lateFailure;
        return Open(target);
    }
    // Tells the late failures of the openers watched that have ended since the last call,
    // and answers how many are still watched; the application's heartbeat calls it.
    // Never waits.
    virtual int32_t PollOpeners() { return 0; }
};

// The backend in use: xdg-open unless replaced; never null.
Launcher& GetLauncher();
// Installs a backend (a test's fake) and returns the one it replaces; null restores the
// default.
Launcher* SetLauncher(Launcher* launcher);

}  // namespace host
