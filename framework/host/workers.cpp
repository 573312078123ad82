#include "framework/host/workers.h"

#include <atomic>
#include <exception>

namespace host {

namespace {

std::atomic<int32_t> gFailingStarts{0};

// Takes one of the failures asked for, when any is left.
bool TakeFailure() {
    int32_t left = gFailingStarts.load();
    while (left > 0) {
        if (gFailingStarts.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}

}  // namespace

bool StartWorker(std::thread* thread, std::function<void()> work) {
    if (!thread || thread->joinable() || !work || TakeFailure()) return false;
    try {
        *thread = std::thread(std::move(work));
    } catch (const std::exception&) {
        // std::system_error when the system refuses the thread, bad_alloc for its state.
        return false;
    }
    return true;
}

void FailWorkerStarts(int32_t count) { gFailingStarts.store(count > 0 ? count : 0); }

}  // namespace host
