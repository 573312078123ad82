#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/rle/CRLE.h"
#include "framework/imaging/transform/ImageScale.h"
#include "bench/VipsSupport.h"

// Redraw paths at 4096 x 4096, each timed beside memcpy of a 4096 x 4096 image's bytes
// in the same iterations; the counter vs_memcpy is the ratio of the two times. The
// scalings also run libvips (one thread) on the same pixels: vs_<job> is ours over its.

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

// A libvips job on the source image, named for its counter.
struct VipsJob {
    const char* name;
    std::function<int(VipsImage* in, VipsImage** out)> make;
};

// Runs op once, each yardstick job once and memcpy of `bytes` once per iteration,
// timing each; the reported time is op's.
template <class Op>
void RunBeside(benchmark::State& state, Op op, CImage* source = nullptr, const std::vector<VipsJob>& jobs = {}) {
    const size_t bytes = size_t(kSide) * kSide * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 0);
    double opSeconds = 0;
    double copySeconds = 0;
    std::vector<double> jobSeconds(jobs.size(), 0);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        for (size_t j = 0; j < jobs.size(); ++j) {
            const auto start = Clock::now();
            RunVips(*source, jobs[j].make);
            jobSeconds[j] += std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    state.counters["vs_memcpy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
    state.counters["memcpy_ms"] =
        benchmark::Counter(copySeconds * 1000 / double(state.iterations()));
    for (size_t j = 0; j < jobs.size(); ++j) {
        state.counters[std::string("vs_") + jobs[j].name] = jobSeconds[j] > 0 ? opSeconds / jobSeconds[j] : 0;
    }
}

}  // namespace

// Decoding a coded 32-bit image row by row through the cursor, as CopyImage does
// (whole runs at a time), and pixel by pixel as the samplers do.
static void CodedRowDecode(benchmark::State& state, bool byRuns) {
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
            if (byRuns) {
                block.NextRun(p, kSide);
                p += kSide;
            } else {
                for (int32_t x = 0; x < kSide; ++x) *p++ = block.Next();
            }
        }
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["coded_fraction"] = double(block.count) / (double(kSide) * kSide);
}
static void BM_CodedRowDecode(benchmark::State& state) { CodedRowDecode(state, true); }
BENCHMARK(BM_CodedRowDecode)->UseManualTime()->Unit(benchmark::kMillisecond);
static void BM_CodedRowDecodeByPixel(benchmark::State& state) { CodedRowDecode(state, false); }
BENCHMARK(BM_CodedRowDecodeByPixel)->UseManualTime()->Unit(benchmark::kMillisecond);

// ScaleNav (bilinear) or ScaleNavBox between two sizes, beside libvips' resize with its
// linear kernel; a reduction also beside its reduce with that kernel, and a box
// reduction beside its shrink (the box average) too.
static void ScaleBench(benchmark::State& state, int32_t srcSide, int32_t dstSide, bool box) {
    StartVips();
    CImage src(srcSide, srcSide);
    CImage dst(dstSide, dstSide);
    FillArt(src);
    CImNav from(&src, nullptr);
    CImNav to(&dst, nullptr);
    const double scale = double(dstSide) / double(srcSide);
    std::vector<VipsJob> jobs = {{"libvips_resize", [scale](VipsImage* in, VipsImage** out) {
                                      return vips_resize(in, out, scale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
                                  }}};
    if (scale < 1) {
        jobs.push_back({"libvips_reduce", [scale](VipsImage* in, VipsImage** out) {
                            return vips_reduce(in, out, 1 / scale, 1 / scale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
                        }});
    }
    if (box) {
        const int32_t factor = srcSide / dstSide;
        jobs.push_back({"libvips_shrink", [factor](VipsImage* in, VipsImage** out) {
                            return vips_shrink(in, out, double(factor), double(factor), nullptr);
                        }});
    }
    RunBeside(
        state, [&] { benchmark::DoNotOptimize(box ? ScaleNavBox(&to, &from) : ScaleNav(&to, &from, 0)); }, &src,
        jobs);
}

static void BM_ScaleDownBilinear(benchmark::State& state) { ScaleBench(state, kSide, 3000, false); }
BENCHMARK(BM_ScaleDownBilinear)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_ScaleUpBilinear(benchmark::State& state) { ScaleBench(state, 2048, kSide, false); }
BENCHMARK(BM_ScaleUpBilinear)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_BoxReduce(benchmark::State& state) { ScaleBench(state, kSide, 1024, true); }
BENCHMARK(BM_BoxReduce)->UseManualTime()->Unit(benchmark::kMillisecond);
