/*
 * Measures the layer mix functions in their image, navigator, single-colour, mono and 64-bit
 * forms, one blend mode per run. Each benchmark fetches a shared set of pseudo-random images,
 * wraps one mix call in a lambda and passes it to RunBench or RunBench64, which time it and the
 * yardsticks through a Beside object and report at the end. The image sets are function-local
 * statics, built on first use and reused by later benchmarks. The mixes write to dst, and the
 * yardsticks have buffers of their own, so top and bottom serve as unchanging inputs for the
 * comparison.
 */
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/Beside.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav64.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/blend/CLayerMix.h"
#include "framework/imaging/blend/MixOperations.h"

// The image-wide mix operations on 4096 x 4096 images. Each iteration also times two
// yardsticks on the same data: memcpy of the destination's bytes (the bottom image into
// pixman's destination), and then pixman compositing the same top onto that copy with
// its operator for the mode, where it has one. The counters x_memcpy and x_pixman are
// the mix's time over the yardstick's.
namespace {

constexpr int32_t kSide = 4096;

// The operator of each mode that computes the same kind of blend, or -1.
int PixmanOperator(int32_t mode) {
    switch (mode) {
        case 0: return PIXMAN_OP_OVER;
        case 1: return PIXMAN_OP_OVER_REVERSE;
        case 3: return PIXMAN_OP_SRC;
        case 5: return PIXMAN_OP_MULTIPLY;
        case 7: return PIXMAN_OP_SCREEN;
        case 9: return PIXMAN_OP_LIGHTEN;
        case 10: return PIXMAN_OP_DARKEN;
        case 11: return PIXMAN_OP_COLOR_DODGE;
        case 12: return PIXMAN_OP_COLOR_BURN;
        case 13: return PIXMAN_OP_SOFT_LIGHT;
        case 14: return PIXMAN_OP_HARD_LIGHT;
        case 19: return PIXMAN_OP_OVERLAY;
        case 20: return PIXMAN_OP_DIFFERENCE;
        case 24: return PIXMAN_OP_HSL_HUE;
        case 25: return PIXMAN_OP_HSL_SATURATION;
        case 26: return PIXMAN_OP_HSL_LUMINOSITY;
        case 27: return PIXMAN_OP_HSL_COLOR;
        // Negative because PIXMAN_OP_CLEAR is 0, a real operator. RunBench tests for op < 0, so
        // mode 4, for example, gets x_memcpy but no x_pixman.
        default: return -1;
    }
}

// A linear congruential step modulo 2^32, with the state kept by the caller so that each image set
// repeats from its seed. Multiplier and increment are both odd, so the lowest bit of the state
// merely alternates; folding the high bits down with the shift hides that from callers that test
// low bits.
uint32_t NextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// Tops with every kind of alpha, mostly opaque bottoms.
CPixel TopPixel(uint32_t& x) {
    const uint32_t r = NextRandom(x);
    // Bits 28 and 29 choose the case: 0 forces alpha to 255, 1 clears it to 0, and 2 or 3 keep the
    // random alpha. These bits belong to the alpha byte itself, so a kept alpha has bit 5 set and
    // cannot be 0: r = 0x20123456 gives pick 2 and alpha 0x20.
    const uint32_t pick = (r >> 28) & 3;
    return pick == 0 ? (r | 0xFF000000u) : pick == 1 ? (r & 0x00FFFFFFu) : r;
}
CPixel BottomPixel(uint32_t& x) {
    const uint32_t r = NextRandom(x);
    // The low four bits are all zero for about one pixel in sixteen, and just those pixels keep
    // their random alpha; the others become opaque.
    return (r & 0xF) ? (r | 0xFF000000u) : r;
}

// The 32-bit image set. The pixman images don't own their pixels: pixTop points into top and
// pixDst into pixmanDst, so those buffers must neither move nor be freed while the handles live.
// The destructor body drops the handles before the members are destroyed, which keeps that order.
struct Images32 {
    CImage dst{kSide, kSide}, top{kSide, kSide}, bottom{kSide, kSide};
    std::vector<uint32_t> pixmanDst = std::vector<uint32_t>(size_t(kSide) * kSide);
    pixman_image_t* pixTop = nullptr;
    pixman_image_t* pixDst = nullptr;

    explicit Images32(bool mono) {
        uint32_t x = 12345;
        CImNav t(&top, nullptr), b(&bottom, nullptr);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t i = 0; i < kSide; ++i) {
                // The mono set takes raw random words, with no share of pixels forced opaque or
                // transparent.
                t.At(i, y) = mono ? NextRandom(x) : TopPixel(x);
                b.At(i, y) = mono ? NextRandom(x) : BottomPixel(x);
            }
        // Pixman reads the very pixels the mix reads, so the row stride has to come from the
        // navigator. The destination is a plain vector with no padding, hence a stride of 4096 * 4
        // = 16384 bytes.
        pixTop = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, t.First(), t.rowBytes);
        pixDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixmanDst.data(), kSide * 4);
    }
    ~Images32() {
        pixman_image_unref(pixTop);
        pixman_image_unref(pixDst);
    }
    CPixel* BottomBits() { return CImNav(&bottom, nullptr).First(); }
    // Built on the first call, so a filtered run that needs no colour images doesn't pay for them.
    // The fill happens before the timing loop, since callers fetch the set first.
    static Images32& Colour() {
        static Images32 images(false);
        return images;
    }
    static Images32& Mono() {
        static Images32 images(true);
        return images;
    }
};

struct Image64 : CImageBase {
    Image64() : CImageBase(false) {
        // Set before Create, which is passed just the two sides and no pixel depth.
        bitsPerPixel = 64;
        (void)Create(kSide, kSide);  // a constructor cannot report; the memory is there or nothing runs
    }
};

struct Images64 {
    Image64 dst, top, bottom;
    std::vector<CPixel64> scratch = std::vector<CPixel64>(size_t(kSide) * kSide);

    Images64() {
        uint32_t x = 777;
        CImNav64 t(&top, nullptr), b(&bottom, nullptr);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t i = 0; i < kSide; ++i) {
                CPixel64 top = CPixel64::FromValue(uint64_t{NextRandom(x)} << 32 | NextRandom(x));
                const uint32_t pick = NextRandom(x) & 3;
                // Picks 0 and 1 make a quarter of the tops fully transparent and a quarter fully
                // opaque; picks 2 and 3 leave the random 16-bit alpha alone.
                if (pick < 2) top.alpha = pick ? 0xFFFF : 0;
                t.At(i, y) = top;
                b.At(i, y) = CPixel64::FromValue(uint64_t{BottomPixel(x)} << 32 | NextRandom(x));
            }
    }
    static Images64& Get() {
        static Images64 images;
        return images;
    }
};

enum class Form32 { kImages, kNav, kColourTop, kColourBottom };

// The CPixel and mono forms. `mix` runs the operation; pixman runs beside it when the
// form and mode have a counterpart.
template <class Mix>
void RunBench(benchmark::State& state, Images32& im, pixman_image_t* pixSrc, int op, Mix mix) {
    const size_t bytes = size_t(kSide) * kSide * 4;
    const CPixel* bottom = im.BottomBits();
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { benchmark::DoNotOptimize(mix()); });
        // The copy also resets pixman's destination to the bottom image.
        beside.Yardstick("x_memcpy", [&] {
            std::memcpy(im.pixmanDst.data(), bottom, bytes);
            benchmark::ClobberMemory();
        });
        if (op < 0) continue;
        beside.Yardstick("x_pixman", [&] {
            pixman_image_composite32(static_cast<pixman_op_t>(op), pixSrc, nullptr, im.pixDst, 0, 0, 0, 0, 0, 0,
                                     kSide, kSide);
            benchmark::ClobberMemory();
        });
    }
    beside.Report();
    // Counts destination bytes only, 4096 * 4096 * 4 = 67108864 per iteration, not the bytes read
    // from top and bottom.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_MixImages(benchmark::State& state) {
    Images32& im = Images32::Colour();
    const int32_t mode = int32_t(state.range(0));
    RunBench(state, im, im.pixTop, PixmanOperator(mode), [&] { return MixImages(&im.dst, &im.top, &im.bottom, mode); });
}

void BM_MixNav(benchmark::State& state) {
    Images32& im = Images32::Colour();
    const int32_t mode = int32_t(state.range(0));
    // Built once outside the lambda, so constructing the navigators isn't part of the measured
    // time.
    CImNav d(&im.dst, nullptr), t(&im.top, nullptr), b(&im.bottom, nullptr);
    RunBench(state, im, im.pixTop, PixmanOperator(mode), [&] { return MixNav(&d, &t, &b, mode); });
}

void BM_MixNavColourTop(benchmark::State& state) {
    Images32& im = Images32::Colour();
    const int32_t mode = int32_t(state.range(0));
    const CPixel colour = 0xC0407FE0;
    // The same colour as above in pixman's form, which has 16 bits per channel and alpha last.
    // Each byte is repeated to widen it, so 0x40 becomes 0x4040 and full 0xFF would become 0xFFFF.
    // Change both constants together, or the two sides blend different colours.
    const pixman_color_t solid = {0x4040, 0x7F7F, 0xE0E0, 0xC0C0};
    pixman_image_t* src = pixman_image_create_solid_fill(&solid);
    CImNav d(&im.dst, nullptr), b(&im.bottom, nullptr);
    RunBench(state, im, src, PixmanOperator(mode), [&] { return MixNavColourTop(&d, colour, &b, mode); });
    // RunBench has finished every composite by the time it returns, so the source can be released
    // here.
    pixman_image_unref(src);
}

// Every pixel of the bottom is one colour: pixman has no such operation.
void BM_MixNavColourBottom(benchmark::State& state) {
    Images32& im = Images32::Colour();
    const int32_t mode = int32_t(state.range(0));
    CImNav d(&im.dst, nullptr), t(&im.top, nullptr);
    RunBench(state, im, nullptr, -1, [&] { return MixNavColourBottom(&d, &t, 0xFF606060, mode); });
}

void BM_MixImagesMono(benchmark::State& state) {
    Images32& im = Images32::Mono();
    const int32_t mode = int32_t(state.range(0));
    RunBench(state, im, nullptr, -1, [&] { return MixImagesMono(&im.dst, &im.top, &im.bottom, mode); });
}

void BM_MixNavMono(benchmark::State& state) {
    Images32& im = Images32::Mono();
    const int32_t mode = int32_t(state.range(0));
    CImNav d(&im.dst, nullptr), t(&im.top, nullptr), b(&im.bottom, nullptr);
    RunBench(state, im, nullptr, -1, [&] { return MixNavMono(&d, &t, &b, mode); });
}

void BM_MixNavMonoLevelTop(benchmark::State& state) {
    Images32& im = Images32::Mono();
    const int32_t mode = int32_t(state.range(0));
    CImNav d(&im.dst, nullptr), b(&im.bottom, nullptr);
    RunBench(state, im, nullptr, -1, [&] { return MixNavMonoLevelTop(&d, 0xC0004000, &b, mode); });
}

void BM_MixNavMonoLevelBottom(benchmark::State& state) {
    Images32& im = Images32::Mono();
    const int32_t mode = int32_t(state.range(0));
    CImNav d(&im.dst, nullptr), t(&im.top, nullptr);
    RunBench(state, im, nullptr, -1, [&] { return MixNavMonoLevelBottom(&d, &t, 0xFFFF8000, mode); });
}

// The 64-bit forms beside memcpy of their destination's bytes; pixman has no 16-bit
// destination format.
template <class Mix>
void RunBench64(benchmark::State& state, Mix mix) {
    Images64& im = Images64::Get();
    const size_t bytes = size_t(kSide) * kSide * 8;
    const void* bottom = CImNav64(&im.bottom, nullptr).First();
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { benchmark::DoNotOptimize(mix(im)); });
        beside.Yardstick("x_memcpy", [&] {
            std::memcpy(im.scratch.data(), bottom, bytes);
            benchmark::ClobberMemory();
        });
    }
    beside.Report();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_MixImages64(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0));
    RunBench64(state, [mode](Images64& im) { return MixImages64(&im.dst, &im.top, &im.bottom, mode); });
}

void BM_MixNav64(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0));
    RunBench64(state, [mode](Images64& im) {
        // Unlike in BM_MixNav, the navigators are built inside the measured call, a cost spread
        // over 16777216 pixels.
        CImNav64 d(&im.dst, nullptr), t(&im.top, nullptr), b(&im.bottom, nullptr);
        return MixNav64(&d, &t, &b, mode);
    });
}

void BM_MixNav64ColourTop(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0));
    RunBench64(state, [mode](Images64& im) {
        CImNav64 d(&im.dst, nullptr), b(&im.bottom, nullptr);
        return MixNav64ColourTop(&d, CPixel64(0xC000, 0x4000, 0x7F00, 0xE000), &b, mode);
    });
}

void BM_MixNav64ColourBottom(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0));
    RunBench64(state, [mode](Images64& im) {
        CImNav64 d(&im.dst, nullptr), t(&im.top, nullptr);
        return MixNav64ColourBottom(&d, &t, CPixel64(0xFFFF, 0x6000, 0x6000, 0x6000), mode);
    });
}

// The image forms run every mode; the other forms share their loop, so a spread of
// modes (over, multiply, soft light, hue, dissolve) shows them.
void AllModes(benchmark::internal::Benchmark* b) {
    for (int32_t mode = 0; mode < kLayerMixModeCount; ++mode) b->Arg(mode);
    // Manual time makes the library use the iteration time it is given instead of the wall time of
    // the whole loop body, which also contains the yardsticks.
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.2);
}
void SomeModes(benchmark::internal::Benchmark* b) {
    for (int32_t mode : {0, 4, 5, 13, 24}) b->Arg(mode);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.2);
}

}  // namespace

BENCHMARK(BM_MixImages)->Apply(AllModes);
BENCHMARK(BM_MixNav)->Apply(SomeModes);
BENCHMARK(BM_MixNavColourTop)->Apply(AllModes);
BENCHMARK(BM_MixNavColourBottom)->Apply(SomeModes);
BENCHMARK(BM_MixImages64)->Apply(AllModes);
BENCHMARK(BM_MixNav64)->Apply(SomeModes);
BENCHMARK(BM_MixNav64ColourTop)->Apply(SomeModes);
BENCHMARK(BM_MixNav64ColourBottom)->Apply(SomeModes);
BENCHMARK(BM_MixImagesMono)->Apply(AllModes);
BENCHMARK(BM_MixNavMono)->Apply(SomeModes);
BENCHMARK(BM_MixNavMonoLevelTop)->Apply(SomeModes);
BENCHMARK(BM_MixNavMonoLevelBottom)->Apply(SomeModes);
