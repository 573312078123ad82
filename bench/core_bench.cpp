#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/host/clock.h"

// Yardstick for the framework's benchmarks: the cost of reading the host clock.
static void BM_HostClock(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(host::Microseconds());
}
BENCHMARK(BM_HostClock);
