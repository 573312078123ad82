#include "tests/support/FailingAlloc.h"

namespace {
int gRemaining = 0;
int gCalls = 0;
int gFailures = -1;  // calls still to fail once the successes are used; -1 every one

bool Fails() {
    ++gCalls;
    if (gRemaining > 0) {
        --gRemaining;
        return false;
    }
    if (gFailures == 0) return false;
    if (gFailures > 0) --gFailures;
    return true;
}

void* FailAlloc(size_t bytes, unsigned flags) { return Fails() ? nullptr : DefaultAlloc(bytes, flags); }

void* FailRealloc(void* block, size_t bytes) { return Fails() ? nullptr : DefaultRealloc(block, bytes); }
}  // namespace

FailingAlloc::FailingAlloc(int successes, int failures)
    : alloc_(&gAllocHook, FailAlloc), realloc_(&gReallocHook, FailRealloc) {
    gRemaining = successes;
    gCalls = 0;
    gFailures = failures;
}

int FailingAlloc::Calls() { return gCalls; }
