/*
 * Wraps the C heap as the default hooks, set before any global constructor runs.
 */
#include "framework/core/base/zAlloc.h"

#include <cstdlib>

void* DefaultAlloc(size_t bytes, unsigned) { return std::malloc(bytes <= 1 ? 1 : bytes); }

// With 0 bytes, realloc may free the block and return null.
void* DefaultRealloc(void* block, size_t bytes) { return std::realloc(block, bytes <= 1 ? 1 : bytes); }

void DefaultFree(void* block) { std::free(block); }

zAllocFn gAllocHook = DefaultAlloc;
zReallocFn gReallocHook = DefaultRealloc;
zFreeFn gFreeHook = DefaultFree;

void ResetAllocHooks() {
    gAllocHook = DefaultAlloc;
    gFreeHook = DefaultFree;
    gReallocHook = DefaultRealloc;
}
