#pragma once
// Installs allocation hooks that fail after a given number of successful calls
// (allocations and reallocations counted together); puts back the hooks it replaced on
// exit.

#include <cstddef>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"

class FailingAlloc {
public:
    // `successes` calls succeed, every later one returns null.
    explicit FailingAlloc(int successes);
    FailingAlloc(const FailingAlloc&) = delete;
    FailingAlloc& operator=(const FailingAlloc&) = delete;

    // Calls made so far (successful or not).
    static int Calls();

private:
    zCValueRestore<zAllocFn> alloc_;
    zCValueRestore<zReallocFn> realloc_;
};
