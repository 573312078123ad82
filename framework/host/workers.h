#pragma once
// Starting the host's own worker threads. A thread the system cannot give (no room left
// for its stack, too many threads) is answered false rather than thrown, so that the
// caller does the work itself or fails with its reason: nothing ever waits on a worker
// that never came.

#include <cstdint>
#include <functional>
#include <thread>

namespace host {

// Starts `work` on a new thread, held in *thread (which must not hold a running one);
// false when it could not start, *thread then left empty and `work` not run.
bool StartWorker(std::thread* thread, std::function<void()> work);

// Makes the next `count` starts fail as the system's would (a test's stand-in for a
// process out of memory or threads); 0 lets every start through again.
void FailWorkerStarts(int32_t count);

}  // namespace host
