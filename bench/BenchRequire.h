#pragma once
// Set-up and measured calls in the benchmarks go through Require: a benchmark whose
// work failed would time nothing, so it stops the run and names the call instead.

#include <cstdio>
#include <cstdlib>

#include "framework/core/base/zResult.h"

#define Require(call) RequireSuccess((call), #call, __FILE__, __LINE__)

inline void RequireSuccess(zResult result, const char* call, const char* file, int line) {
    if (result == kSuccess) return;
    std::fprintf(stderr, "%s:%d: %s gave %d\n", file, line, call, static_cast<int>(result));
    std::abort();
}
