#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/imaging/blend/CLayerMix.h"

// A row of pixels blended by one mode, the mode resolved once per row: through the
// function pointer of GetBlendFunction, beside the compile-time dispatch that lets the
// pixel function inline. The ratio of the two is the cost of the indirect call.
namespace {

constexpr size_t kPixels = 1 << 16;

struct Rows {
    std::vector<CPixel> top, bottom, out;
    Rows() : top(kPixels), bottom(kPixels), out(kPixels) {
        uint32_t x = 12345;
        for (size_t i = 0; i < kPixels; ++i) {
            x = x * 1664525u + 1013904223u;
            top[i] = x;
            x = x * 1664525u + 1013904223u;
            bottom[i] = x | 0xFF000000u;
        }
    }
};

void BM_MixRowThroughPointer(benchmark::State& state) {
    Rows rows;
    const int32_t mode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const LayerMixFn fn = GetBlendFunction(mode);
        for (size_t i = 0; i < kPixels; ++i) rows.out[i] = fn(rows.top[i], rows.bottom[i]);
        benchmark::DoNotOptimize(rows.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_MixRowInlined(benchmark::State& state) {
    Rows rows;
    const int32_t mode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        WithLayerMixMode(mode, [&](auto m) {
            for (size_t i = 0; i < kPixels; ++i) {
                rows.out[i] = decltype(m)::Pixel(rows.top[i], rows.bottom[i]);
            }
        });
        benchmark::DoNotOptimize(rows.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

}  // namespace

// Over, Multiply, SoftLight and Hue.
BENCHMARK(BM_MixRowThroughPointer)->Arg(0)->Arg(5)->Arg(13)->Arg(24);
BENCHMARK(BM_MixRowInlined)->Arg(0)->Arg(5)->Arg(13)->Arg(24);
