/*
 * Replaces the allocation hooks with functions that return null by count or by size and otherwise
 * pass the request to the default allocator. Hooks are plain functions, so their settings live in
 * globals that the guard objects' constructors fill in.
 */
#include "tests/support/FailingAlloc.h"

namespace {
int gRemaining = 0;
int gCalls = 0;
int gFailures = -1;  // calls still to fail once the successes are used; -1 every one

// With 2 successes and 1 failure, calls one and two pass, the third fails and the fourth onwards
// pass.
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

size_t gLargest = 0;  // the largest request LargeAllocFails lets through

void* LargeAlloc(size_t bytes, unsigned flags) { return bytes > gLargest ? nullptr : DefaultAlloc(bytes, flags); }

void* LargeRealloc(void* block, size_t bytes) { return bytes > gLargest ? nullptr : DefaultRealloc(block, bytes); }
}  // namespace

FailingAlloc::FailingAlloc(int successes, int failures)
    : alloc_(&gAllocHook, FailAlloc), realloc_(&gReallocHook, FailRealloc) {
    // The counters start afresh with each new object and are not put back when it goes.
    gRemaining = successes;
    gCalls = 0;
    gFailures = failures;
}

int FailingAlloc::Calls() { return gCalls; }

LargeAllocFails::LargeAllocFails(size_t bytes)
    : saved_(gLargest), alloc_(&gAllocHook, LargeAlloc), realloc_(&gReallocHook, LargeRealloc) {
    gLargest = bytes;
}

// Restoring the limit lets one of these objects live inside another's scope.
LargeAllocFails::~LargeAllocFails() { gLargest = saved_; }
