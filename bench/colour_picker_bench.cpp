// The colour picker's two images at the shipped size (a 128 x 128 wheel, a 14 x 128
// strip), each rebuilt in every mode beside a memcpy of its pixels. A drag pass
// rebuilds one of them at most, well inside the 10 ms heartbeat.

#include <benchmark/benchmark.h>

#include <cstring>

#include "app/panes/colour/ColourPickMath.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

constexpr int32_t kWheelSide = 128;
constexpr int32_t kStripWidth = 14;

void BM_BuildWheelImage(benchmark::State& state) {
    const auto mode = static_cast<int32_t>(state.range(0));
    CImage wheel(kWheelSide, kWheelSide);
    CImage shape(kWheelSide, kWheelSide);
    CImNav target(&wheel, nullptr);
    CImNav mask(&shape, nullptr);
    mask.Fill(0xFFFFFFFFu);
    const size_t bytes = static_cast<size_t>(kWheelSide) * kWheelSide * sizeof(CPixel);
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { FillWheelPixels(target, mask, mode, 0.3f); });
        beside.Memcpy("vs_memcpy", bytes);
        benchmark::DoNotOptimize(target.First());
    }
    beside.Report();
}
BENCHMARK(BM_BuildWheelImage)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BuildStripImage(benchmark::State& state) {
    const auto mode = static_cast<int32_t>(state.range(0));
    CImage strip(kStripWidth, kWheelSide);
    CImNav target(&strip, nullptr);
    target.Fill(0xFF000000u);
    CPickedColour colour;
    colour.FromColour(0xFF80A0FFu);
    const size_t bytes = static_cast<size_t>(kStripWidth) * kWheelSide * sizeof(CPixel);
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { FillStripPixels(target, mode, colour); });
        beside.Memcpy("vs_memcpy", bytes);
        benchmark::DoNotOptimize(target.First());
    }
    beside.Report();
}
BENCHMARK(BM_BuildStripImage)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
