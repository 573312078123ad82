#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/transform/ImageScale.h"

// Redraw paths at 4096 x 4096, each timed beside memcpy of a 4096 x 4096 image's bytes
// in the same iterations; the counter vs_memcpy is the ratio of the two times.

namespace {

constexpr int32_t kSide = 4096;

using Clock = std::chrono::steady_clock;

// Art-like content: runs of flat colour broken by short stretches of gradient.
void FillArt(CImage& image) {
    CImNav nav(&image, nullptr);
    uint32_t state = 12345;
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row(y);
        CPixel value = 0xFF000000;
        int32_t left = 0;
        for (int32_t x = 0; x < nav.width; ++x) {
            if (left == 0) {
                state = state * 1664525u + 1013904223u;
                left = 1 + int32_t((state >> 20) % ((state & 0x100) ? 4 : 300));
                value = 0xFF000000u | (state >> 8);
            }
            row[x] = (left < 4) ? value + CPixel(x) : value;
            --left;
        }
    }
}

// Runs op once and memcpy of `bytes` once per iteration, timing each.
template <class Op>
void RunBeside(benchmark::State& state, Op op) {
    const size_t bytes = size_t(kSide) * kSide * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 0);
    double opSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_memcpy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
    state.counters["memcpy_ms"] =
        benchmark::Counter(copySeconds * 1000 / double(state.iterations()));
}

}  // namespace

// Decoding a coded 32-bit image row by row through the cursor, as CopyImage does.
static void BM_CodedRowDecode(benchmark::State& state) {
    CImage image(kSide, kSide);
    FillArt(image);
    CRLE block;
    if (block.EncodeImage(&image) != 0 || !block.coded) {
        state.SkipWithError("art did not code");
        return;
    }
    std::vector<CPixel> out(size_t(kSide) * kSide);
    RunBeside(state, [&] {
        CPixel* p = out.data();
        for (int32_t y = 0; y < kSide; ++y) {
            block.Seek(0, y);
            for (int32_t x = 0; x < kSide; ++x) *p++ = block.Next();
        }
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["coded_fraction"] = double(block.count) / (double(kSide) * kSide);
}
BENCHMARK(BM_CodedRowDecode)->Unit(benchmark::kMillisecond);

// ScaleNav between two sizes; allowBox decides between bilinear and box for halvings.
static void ScaleBench(benchmark::State& state, int32_t srcSide, int32_t dstSide, bool box) {
    CImage src(srcSide, srcSide);
    CImage dst(dstSide, dstSide);
    FillArt(src);
    CImNav from(&src, nullptr);
    CImNav to(&dst, nullptr);
    RunBeside(state, [&] {
        benchmark::DoNotOptimize(box ? ScaleNavBox(&to, &from) : ScaleNav(&to, &from, 0));
    });
}

static void BM_ScaleDownBilinear(benchmark::State& state) { ScaleBench(state, kSide, 3000, false); }
BENCHMARK(BM_ScaleDownBilinear)->Unit(benchmark::kMillisecond);

static void BM_ScaleUpBilinear(benchmark::State& state) { ScaleBench(state, 2048, kSide, false); }
BENCHMARK(BM_ScaleUpBilinear)->Unit(benchmark::kMillisecond);

static void BM_BoxReduce(benchmark::State& state) { ScaleBench(state, kSide, 1024, true); }
BENCHMARK(BM_BoxReduce)->Unit(benchmark::kMillisecond);
