#include "tests/support/FailingAlloc.h"

namespace {
int gRemaining = 0;
int gCalls = 0;

void* FailAlloc(size_t bytes, unsigned flags) {
    ++gCalls;
    if (gRemaining <= 0) return nullptr;
    --gRemaining;
    return DefaultAlloc(bytes, flags);
}

void* FailRealloc(void* block, size_t bytes) {
    ++gCalls;
    if (gRemaining <= 0) return nullptr;
    --gRemaining;
    return DefaultRealloc(block, bytes);
}
}  // namespace

FailingAlloc::FailingAlloc(int successes)
    : alloc_(&gAllocHook, FailAlloc), realloc_(&gReallocHook, FailRealloc) {
    gRemaining = successes;
    gCalls = 0;
}

int FailingAlloc::Calls() { return gCalls; }
