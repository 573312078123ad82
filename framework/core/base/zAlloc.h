#pragma once
// The allocation hooks: all memory of the framework and the application is obtained,
// resized and released through these three pointers. A null result always means that
// memory ran out (requests of 0 bytes are raised to 1). Tests that install failing or
// recording hooks swap them through zCValueRestore, so the previous ones come back.

#include <cstddef>

using zAllocFn = void* (*)(size_t bytes, unsigned flags);
using zReallocFn = void* (*)(void* block, size_t bytes);
using zFreeFn = void (*)(void* block);

extern zAllocFn gAllocHook;
extern zReallocFn gReallocHook;
extern zFreeFn gFreeHook;

void* DefaultAlloc(size_t bytes, unsigned flags = 0);
void* DefaultRealloc(void* block, size_t bytes);
void DefaultFree(void* block);

// Stores the three default functions into the hooks again.
void ResetAllocHooks();
