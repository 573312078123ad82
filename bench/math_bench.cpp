/*
 * Times two noise functions and a comparator-driven sort against the standard library's sine and
 * sort. The row benchmarks sum 1024 results into an accumulator handed to DoNotOptimize, so the
 * compiler cannot drop the calls, and they report items per second. The sort benchmarks draw the
 * same generated values and sort a fresh copy in each iteration.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/core/math/zMath.h"

// Noise is computed once per pixel by texture generators and tools: a row of 1024
// pixels, beside std::sin over the same row as the yardstick.
static void BM_FractalValueNoiseRow(benchmark::State& state) {
    const uint32_t seed = 12345;
    for (auto _ : state) {
        uint32_t acc = 0;
        for (int32_t x = 0; x < 1024; ++x) acc += FractalValueNoise(&seed, x * 4096, 777 * 65536);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FractalValueNoiseRow);

static void BM_FractalValueNoiseLinearRow(benchmark::State& state) {
    const uint32_t seed = 12345;
    for (auto _ : state) {
        uint32_t acc = 0;
        for (int32_t x = 0; x < 1024; ++x) acc += FractalValueNoiseLinear(&seed, x * 4096, 777 * 65536);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FractalValueNoiseLinearRow);

static void BM_SinRow(benchmark::State& state) {
    for (auto _ : state) {
        float acc = 0;
        for (int32_t x = 0; x < 1024; ++x) acc += std::sin(static_cast<float>(x) * 0.001f);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_SinRow);

// Compares rather than subtracts, because an unsigned difference wraps: 0 minus 0xFFFFFFFF is 1,
// which would put 0 after the largest value.
static int32_t Ascending(uint32_t a, uint32_t b, uintptr_t) { return a < b ? -1 : a > b ? 1 : 0; }

static std::vector<uint32_t> RandomValues(int64_t n) {
    // The fixed seed gives both sorts the same sequence for a given n.
    std::mt19937 gen(1);
    std::vector<uint32_t> v(static_cast<size_t>(n));
    for (auto& x : v) x = gen();
    return v;
}

// The comparator-driven sort beside std::sort on the same values.
static void BM_QuickSort(benchmark::State& state) {
    const std::vector<uint32_t> source = RandomValues(state.range(0));
    std::vector<uint32_t> v;
    for (auto _ : state) {
        // Restores the unsorted order, or later iterations would sort sorted data. The copy sits
        // inside the timed loop here and in BM_StdSort, so both pay for it.
        v = source;
        QuickSort(v.data(), static_cast<int32_t>(v.size()), Ascending, 0);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_QuickSort)->Arg(1024)->Arg(65536);

static void BM_StdSort(benchmark::State& state) {
    const std::vector<uint32_t> source = RandomValues(state.range(0));
    std::vector<uint32_t> v;
    for (auto _ : state) {
        v = source;
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_StdSort)->Arg(1024)->Arg(65536);
