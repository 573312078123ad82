/*
 * Measures how fast a cell map's planes are coded to and decoded from a memory stream, for an
 * empty, a uniform and a noisy map. MakeMap builds the content, WriteLayer codes it, and the write
 * and read benchmarks pass their work to RunBeside, which alternates it with a memcpy. The stream
 * is rewound before each pass, so every iteration covers the same bytes. Planes are stored one
 * after another and must be read back in the order they were written.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/core/stream/zCMemFile.h"

// Writing and reading all five planes of a 4096 x 4096 cell map, as a layer is saved
// and loaded, beside memcpy of the map's cell bytes (4096 x 4096 x 10) in the same
// iterations. MB_per_s counts cell bytes per second; vs_memcpy is ours / memcpy.

namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kMapBytes = size_t(kSide) * kSide * sizeof(CPaintCell);

using Clock = std::chrono::steady_clock;

enum Content { kEmpty, kFlat, kNoisy };

// An empty map is returned with no cell written, a flat one repeats a single cell, and a noisy one
// changes every field from cell to cell.
std::unique_ptr<CPaintCellMap> MakeMap(Content content) {
    auto map = std::make_unique<CPaintCellMap>(kSide, kSide);
    if (content == kEmpty) return map;
    CPaintCellNav nav(map.get());
    uint32_t state = 99;
    CPaintCell c{0xFF5080A0u, 1200, 65535, 40, 20};
    for (int32_t y = 0; y < kSide; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < kSide; ++x) {
            if (content == kNoisy) {
                state = state * 1664525u + 1013904223u;
                // The OR keeps the top byte of the colour from being 0: state 0x00123456 gives
                // 0x01123456.
                c = CPaintCell{state | 0x01000000u, static_cast<uint16_t>(state >> 5),
                               static_cast<uint16_t>(state >> 9), static_cast<uint8_t>(state >> 17),
                               static_cast<uint8_t>(state >> 23)};
            }
            nav.WriteCell(&c);
        }
    }
    return map;
}

zResult WriteLayer(CPaintCellMap& map, zCMemFile& stream) {
    (void)stream.Rewind();  // a memory buffer seeks to its start
    for (int32_t plane = 0; plane < CPaintCellMap::kPlaneCount; ++plane) {
        int32_t runLength = 0;
        map.MeasurePlane(plane, runLength);
        // A run length left at 0 by MeasurePlane turns the last argument true; any other value
        // turns it false.
        const zResult r = map.WritePlane(&stream, plane, !runLength);
        if (r != kSuccess) return r;
    }
    return kSuccess;
}

template <class Op>
void RunBeside(benchmark::State& state, Op op) {
    // Filling both buffers touches their pages, so the first timed copy doesn't pay for page
    // faults.
    std::vector<unsigned char> from(kMapBytes, 1), to(kMapBytes, 0);
    double opSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (op() != kSuccess) {
            // Leaves at once, so a failed run reports an error and none of the counters below.
            state.SkipWithError("plane coding failed");
            return;
        }
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), kMapBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        // The two times are kept apart here because the benchmark's own time covers both the
        // operation and the copy.
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_memcpy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
    // Ten iterations in 2 seconds give 167772160 * 10 / 2 / 1e6, about 839 MB per second.
    state.counters["MB_per_s"] = opSeconds > 0 ? double(kMapBytes) * double(state.iterations()) / opSeconds / 1e6 : 0;
    state.counters["memcpy_MB_per_s"] =
        copySeconds > 0 ? double(kMapBytes) * double(state.iterations()) / copySeconds / 1e6 : 0;
}

void WritePlanesBench(benchmark::State& state, Content content) {
    std::unique_ptr<CPaintCellMap> map = MakeMap(content);
    zCMemFile stream;
    RunBeside(state, [&] { return WriteLayer(*map, stream); });
    // WriteLayer rewinds first, so the position is the size of one stored layer, not the sum over
    // iterations.
    state.counters["stored_MB"] = double(stream.Tell()) / 1e6;
}

void ReadPlanesBench(benchmark::State& state, Content content) {
    std::unique_ptr<CPaintCellMap> map = MakeMap(content);
    zCMemFile stream;
    // After an error set here, the loop in RunBeside runs no iterations, and its zero checks avoid
    // dividing by zero.
    if (WriteLayer(*map, stream) != kSuccess) state.SkipWithError("write failed");
    // Frees the source map, since the reads need just the stream.
    map.reset();
    RunBeside(state, [&]() -> zResult {
        (void)stream.Rewind();  // a memory buffer seeks to its start
        // A new map each time, so creating and destroying it counts towards the read time.
        CPaintCellMap copy;
        for (int32_t plane = 0; plane < CPaintCellMap::kPlaneCount; ++plane) {
            const zResult r = copy.ReadPlane(&stream, plane, 1);
            if (r != kSuccess) return r;
        }
        return kSuccess;
    });
}

}  // namespace

static void BM_WritePlanesEmpty(benchmark::State& state) { WritePlanesBench(state, kEmpty); }
static void BM_WritePlanesFlat(benchmark::State& state) { WritePlanesBench(state, kFlat); }
static void BM_WritePlanesNoisy(benchmark::State& state) { WritePlanesBench(state, kNoisy); }
static void BM_ReadPlanesEmpty(benchmark::State& state) { ReadPlanesBench(state, kEmpty); }
static void BM_ReadPlanesFlat(benchmark::State& state) { ReadPlanesBench(state, kFlat); }
static void BM_ReadPlanesNoisy(benchmark::State& state) { ReadPlanesBench(state, kNoisy); }
BENCHMARK(BM_WritePlanesEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlanesFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlanesNoisy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanesEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanesFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanesNoisy)->Unit(benchmark::kMillisecond);
