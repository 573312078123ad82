#include <benchmark/benchmark.h>
#include <libnoise/noise.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "framework/imagefiles/noise/CNoise.h"
#include "framework/imaging/image/CImage16.h"

// Every procedural texture rendered into a 1024 x 1024 16-bit image, and beside it, on
// the same pixel count, libnoise's Perlin module (five octaves, as our cloud-type
// generators sum) written into a 16-bit buffer. The counter x_libnoise is our render's
// time over libnoise's.
namespace {

constexpr int32_t kSide = 1024;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void FillWithLibnoise(const noise::module::Perlin& perlin, std::vector<uint16_t>& out) {
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const double v = perlin.GetValue(x * 0.01, y * 0.01, 0.5);
            double level = (v + 1.0) * 32767.5;
            if (level < 0.0) level = 0.0;
            if (level > 65535.0) level = 65535.0;
            out[size_t(y) * kSide + x] = static_cast<uint16_t>(level);
        }
    }
}

void BM_NoiseGenerator(benchmark::State& state) {
    const auto type = static_cast<int32_t>(state.range(0));
    const auto mode = static_cast<int32_t>(state.range(1));
    CNoise texture;
    texture.type = type;
    texture.generator = NoiseGeneratorFor(type);
    texture.SetBlendMode(mode);
    texture.blendAmount = 0.75f;
    CImage16 image(kSide, kSide);
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(5);
    std::vector<uint16_t> yardstick(size_t(kSide) * kSide);
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // timed call: its result is the tests' concern
        (void)texture.Render(image, 1.0f, float(kSide), float(kSide), 0.0f, 0.0f, false);
        const auto t1 = Clock::now();
        FillWithLibnoise(perlin, yardstick);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(image.pixels);
        benchmark::DoNotOptimize(yardstick.data());
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.SetLabel(kNoiseNames[type + 1]);
    state.counters["x_libnoise"] = ours / theirs;
}

void Generators(benchmark::internal::Benchmark* b) {
    for (int32_t type = 0; type < kNoiseTypeCount; ++type) b->Args({type, 0});
    // The blend modes with loops of their own, on the default texture.
    for (int32_t mode : {10, 11, 12}) b->Args({4, mode});
}

}  // namespace

BENCHMARK(BM_NoiseGenerator)->Apply(Generators)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
