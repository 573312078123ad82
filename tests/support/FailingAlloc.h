#pragma once
// Installs allocation hooks that fail after a given number of successful calls
// (allocations and reallocations counted together); puts back the hooks it replaced on
// exit.

#include <cstddef>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"

class FailingAlloc {
public:
    // `successes` calls succeed, then `failures` calls return null (every later one for
    // -1) and the rest succeed again.
    explicit FailingAlloc(int successes, int failures = -1);
    FailingAlloc(const FailingAlloc&) = delete;
    FailingAlloc& operator=(const FailingAlloc&) = delete;

    // Calls made so far (successful or not).
    static int Calls();

private:
    zCValueRestore<zAllocFn> alloc_;
    zCValueRestore<zReallocFn> realloc_;
};

// Refuses every request above `bytes` while it lives, as when the address space left
// cannot hold a large block while small ones still come; puts back the hooks it replaced.
class LargeAllocFails {
public:
    explicit LargeAllocFails(size_t bytes);
    LargeAllocFails(const LargeAllocFails&) = delete;
    LargeAllocFails& operator=(const LargeAllocFails&) = delete;
    ~LargeAllocFails();

private:
    size_t saved_;
    zCValueRestore<zAllocFn> alloc_;
    zCValueRestore<zReallocFn> realloc_;
};
