#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"

// Navigator walks over a fully painted 4096 x 4096 cell map, each timed beside memcpy
// of the map's cell bytes (4096 x 4096 x 10) in the same iterations; the counter
// vs_memcpy is the ratio of the two times.

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kMapBytes = size_t(kSide) * kSide * sizeof(CPaintCell);

using Clock = std::chrono::steady_clock;

// Every cell painted: varied colour and fields, so no tile is empty.
CPaintCellMap& PaintedMap() {
    static std::unique_ptr<CPaintCellMap> map = [] {
        auto m = std::make_unique<CPaintCellMap>(kSide, kSide);
        CPaintCellNav nav(m.get());
        uint32_t state = 7;
        for (int32_t y = 0; y < kSide; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < kSide; ++x) {
                state = state * 1664525u + 1013904223u;
                CPaintCell c;
                c.colour = 0xFF000000u | (state >> 8);
                c.amount = static_cast<uint16_t>(state);
                c.wetness = static_cast<uint16_t>(state >> 3);
                c.gloss = static_cast<uint8_t>(state >> 11);
                c.sheen = static_cast<uint8_t>(state >> 19);
                nav.WriteCell(&c);
            }
        }
        return m;
    }();
    return *map;
}

template <class Op>
void RunBeside(benchmark::State& state, Op op) {
    std::vector<unsigned char> from(kMapBytes, 1), to(kMapBytes, 0);
    double opSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), kMapBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_memcpy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
    state.counters["memcpy_ms"] = benchmark::Counter(copySeconds * 1000 / double(state.iterations()));
}

}  // namespace

// Reads every cell row by row with Next, as the renderer and the plane writer do.
static void BM_NavRowWalk(benchmark::State& state) {
    CPaintCellMap& map = PaintedMap();
    RunBeside(state, [&] {
        CPaintCellNav nav(&map);
        uint32_t sum = 0;
        for (int32_t y = 0; y < nav.height; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < nav.width; ++x) sum += nav.Next(1)->amount;
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_NavRowWalk)->Unit(benchmark::kMillisecond);

// Writes one field of every cell, as the plane reader does.
static void BM_NavWriteField(benchmark::State& state) {
    CPaintCellMap& map = PaintedMap();
    uint32_t value = 1;
    RunBeside(state, [&] {
        CPaintCellNav nav(&map);
        for (int32_t y = 0; y < nav.height; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < nav.width; ++x) nav.WriteField(value + uint32_t(x), 2);
        }
        ++value;
    });
}
BENCHMARK(BM_NavWriteField)->Unit(benchmark::kMillisecond);

// Writes whole cells.
static void BM_NavWriteCell(benchmark::State& state) {
    CPaintCellMap& map = PaintedMap();
    RunBeside(state, [&] {
        CPaintCellNav nav(&map);
        CPaintCell c{0xFF336699u, 100, 200, 30, 40};
        for (int32_t y = 0; y < nav.height; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < nav.width; ++x) {
                c.amount = static_cast<uint16_t>(x);
                nav.WriteCell(&c);
            }
        }
    });
}
BENCHMARK(BM_NavWriteCell)->Unit(benchmark::kMillisecond);

// A bilinear sample between every four cells, as the transform preview reads a layer.
static void BM_NavSampleCell(benchmark::State& state) {
    CPaintCellMap& map = PaintedMap();
    RunBeside(state, [&] {
        CPaintCellNav nav(&map);
        uint32_t sum = 0;
        CPaintCell out;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                nav.SampleCell(out, (x << 16) + 0x8000, (y << 16) + 0x4000);
                sum += out.colour;
            }
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_NavSampleCell)->Unit(benchmark::kMillisecond);
