#pragma once
#include <string>
#include <vector>

#include "framework/host/process.h"

namespace host {

// posix_spawn of the program found in the fixed search path, with default signal handling and an empty signal mask, standard input
// from /dev/null and a process group of its own; the end is awaited on a process
// descriptor where the kernel has them, else by polling.
class SpawnProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome Run(const std::vector<std::string>& arguments, uint64_t deadlineMs) override;
};

}  // namespace host
