#include <benchmark/benchmark.h>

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
        for (int32_t i = 0; i < n; ++i) s.WriteU32(uint32_t(i));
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
    for (int32_t i = 0; i < n; ++i) s.WriteU32(uint32_t(i));
    for (auto _ : state) {
        s.Rewind();
        uint32_t sum = 0, value = 0;
        for (int32_t i = 0; i < n; ++i) {
            s.ReadU32(&value);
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
