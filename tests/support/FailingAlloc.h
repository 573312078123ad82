#pragma once
// Installs allocation hooks that fail after a given number of successful calls
// (allocations and reallocations counted together); restores the defaults on exit.

#include <cstddef>

#include "framework/core/base/zAlloc.h"

class FailingAlloc {
public:
    // `successes` calls succeed, every later one returns null.
    explicit FailingAlloc(int successes);
    ~FailingAlloc();
    FailingAlloc(const FailingAlloc&) = delete;
    FailingAlloc& operator=(const FailingAlloc&) = delete;

    // Calls made so far (successful or not).
    static int Calls();
};
