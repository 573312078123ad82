#pragma once
// Running a program and waiting for it. The program is started with an argument vector,
// never through a shell, so no text of an argument is ever read as a command. A name
// without '/' is found in the system's own folders (kSystemSearchPath), never in the
// PATH this process inherited, whose first folders may be the user's own; the program's
// PATH is that same fixed list. The caller waits until it ends; when it runs past its
// deadline it is killed, together with whatever it started in its process group.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The folders a program named without a path is looked for in, in order.
inline constexpr char kSystemSearchPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

struct ProcessOutcome {
    enum Kind : int32_t {
        kExited = 0,            // ended by itself; code = its exit status
        kSignalled = 1,         // ended by a signal not ours; code = the signal
        kKilledAtDeadline = 2,  // ran past the deadline and was killed
        kNotStarted = 3,        // code = the system's error number
    };
    Kind kind = kNotStarted;
    int32_t code = 0;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts arguments[0] with the arguments as its argument vector, its standard input
    // reading nothing, in a process group of its own, and waits until it ends or
    // deadlineMs milliseconds have passed. An empty vector, an empty program name or an
    // argument holding a zero byte starts nothing (kNotStarted).
    virtual ProcessOutcome Run(const std::vector<std::string>& arguments, uint64_t deadlineMs) = 0;
};

// The backend in use: posix_spawnp unless replaced; never null.
ProcessRunner& GetProcessRunner();
// Installs a backend (a test's fake) and returns the one it replaces; null restores the
// default.
ProcessRunner* SetProcessRunner(ProcessRunner* runner);

}  // namespace host
