#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/core/containers/zCArray.h"
#include "framework/core/containers/zCDictionary.h"

// Appending to the growable array beside std::vector (doubling growth), for lists of
// the sizes the application keeps: a handful of panes up to long tile lists.
static void BM_ArrayAdd(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        zCArray<int32_t> a;
        for (int32_t i = 0; i < n; ++i) (void)a.Add(i);  // timed call: its result is the tests' concern
        benchmark::DoNotOptimize(a.data);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ArrayAdd)->Arg(16)->Arg(1024)->Arg(65536);

static void BM_VectorPushBack(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);

// Dictionary lookups beside a plain linear scan of the same sorted keys.
static int32_t CompareKeys(int32_t key, int32_t element, void*) { return element - key; }

static void BM_DictionaryFind(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    zCDictionary<int32_t> d;
    d.SetKeyFunction(CompareKeys, nullptr);
    for (int32_t i = 0; i < n; ++i) (void)d.Add(i * 2);  // timed call: its result is the tests' concern
    int32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.GetIndexOfElement(key));
        key = (key + 14) % (2 * n);
    }
}
BENCHMARK(BM_DictionaryFind)->Arg(64)->Arg(4096);

static void BM_LinearFind(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(i * 2);
    int32_t key = 0;
    for (auto _ : state) {
        int32_t found = -1;
        for (int32_t i = 0; i < n; ++i) {
            if (v[size_t(i)] == key) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        key = (key + 14) % (2 * n);
    }
}
BENCHMARK(BM_LinearFind)->Arg(64)->Arg(4096);
