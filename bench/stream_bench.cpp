#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zChunk.h"

// Writing a stream of 32-bit values the way the formats do (one typed write each)
// beside copying the same bytes into a growing std::vector.
static void BM_MemFileWriteU32(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        zCMemFile s;
        for (int32_t i = 0; i < n; ++i) (void)s.WriteU32(uint32_t(i));  // timed call: its result is the tests' concern
        benchmark::DoNotOptimize(s.GetSize());
    }
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_MemFileWriteU32)->Arg(1024)->Arg(65536);

static void BM_VectorAppendU32(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> v;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t value = uint32_t(i);
            size_t at = v.size();
            v.resize(at + 4);
            std::memcpy(v.data() + at, &value, 4);
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_VectorAppendU32)->Arg(1024)->Arg(65536);

// Reading the values back: typed reads beside memcpy out of a buffer.
static void BM_MemFileReadU32(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    zCMemFile s;
    for (int32_t i = 0; i < n; ++i) (void)s.WriteU32(uint32_t(i));  // timed call: its result is the tests' concern
    for (auto _ : state) {
        (void)s.Rewind();  // a memory buffer seeks to its start
        uint32_t sum = 0, value = 0;
        for (int32_t i = 0; i < n; ++i) {
            (void)s.ReadU32(&value);  // timed call: its result is the tests' concern
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_MemFileReadU32)->Arg(65536);

static void BM_MemcpyReadU32(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    std::vector<uint8_t> bytes(size_t(n) * 4);
    for (int32_t i = 0; i < n; ++i) std::memcpy(bytes.data() + 4 * i, &i, 4);
    for (auto _ : state) {
        uint32_t sum = 0, value = 0;
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(&value, bytes.data() + 4 * size_t(i), 4);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_MemcpyReadU32)->Arg(65536);

// 100 MB written into a memory stream in pieces of the given size, beside one memcpy of
// the same bytes in the same iteration. The reported time is the stream's; vs_memcpy
// gives stream / memcpy.
static void BM_MemFileWrite100MB(benchmark::State& state) {
    constexpr size_t kTotal = size_t(100) << 20;
    const int32_t piece = int32_t(state.range(0));
    std::vector<uint8_t> from(kTotal, 1), to(kTotal);
    double streamSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            zCMemFile s;
            // timed call: its result is the tests' concern
            for (size_t at = 0; at < kTotal; at += size_t(piece)) (void)s.WriteBytes(from.data() + at, piece);
            benchmark::DoNotOptimize(s.GetSize());
        }
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), kTotal);
        benchmark::DoNotOptimize(to.data());
        const auto t2 = std::chrono::steady_clock::now();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(mine);
        streamSeconds += mine;
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_memcpy"] = streamSeconds / copySeconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_MemFileWrite100MB)->Arg(4096)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);
