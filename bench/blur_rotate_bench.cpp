#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/CRotaterer.h"
#include "framework/imaging/transform/DrawRotatedImage.h"
#include "bench/VipsSupport.h"

// Blur and rotated drawing beside libvips doing the same job on the same pixels, and
// beside a memcpy of the image. Every iteration runs all three; the reported time is
// ours, the counters give ours / theirs. libvips runs on one thread, as ours does.

namespace {

void FillNoise(CImage& image) {
    CImNav nav(&image, nullptr);
    uint32_t state = 12345;
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) {
            state = state * 1664525u + 1013904223u;
            nav.At(x, y) = state ^ (state >> 13);
        }
    }
}

// Runs ours, then the libvips job, then a memcpy of bytes, once per iteration.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, size_t bytes, Ours ours, Theirs theirs) {
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours(ours);
        beside.Yardstick("vs_libvips", theirs);
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

constexpr int32_t kBlurSide = 2048;
constexpr int32_t kRotateSide = 4096;

// The blur's spread is close to a Gaussian whose sigma is the radius; libvips blurs
// with integer precision, as ours does.
void BM_BlurArgb(benchmark::State& state) {
    StartVips();
    const float radius = static_cast<float>(state.range(0));
    CImage image(kBlurSide, kBlurSide);
    CImage copy(kBlurSide, kBlurSide);
    FillNoise(image);
    FillNoise(copy);
    Compare(state, size_t(kBlurSide) * kBlurSide * 4, [&] { BlurArgb(&image, radius, nullptr); },
            [&] {
                RunVips(copy, [&](VipsImage* in, VipsImage** out) {
                    return vips_gaussblur(in, out, double(radius), "precision", VIPS_PRECISION_INTEGER, nullptr);
                });
            });
}
BENCHMARK(BM_BlurArgb)->Arg(4)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// The widget masks' form: one 16-bit value per word.
void BM_BlurHalf(benchmark::State& state) {
    StartVips();
    const float radius = static_cast<float>(state.range(0));
    CImage image(kBlurSide, kBlurSide);
    CImage copy(kBlurSide, kBlurSide);
    FillNoise(image);
    FillNoise(copy);
    Compare(state, size_t(kBlurSide) * kBlurSide * 4, [&] { BlurHalf(&image, radius, false); },
            [&] {
                RunVips(copy, [&](VipsImage* in, VipsImage** out) {
                    VipsImage* band = nullptr;
                    if (vips_extract_band(in, &band, 0, nullptr) != 0) return -1;
                    const int r = vips_gaussblur(band, out, double(radius), "precision", VIPS_PRECISION_INTEGER, nullptr);
                    g_object_unref(band);
                    return r;
                });
            });
}
BENCHMARK(BM_BlurHalf)->Arg(4)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// A bilinear affine rotation about the centre into an image of the same size.
int VipsRotate(VipsImage* in, VipsImage** out, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, kRotateSide, kRotateSide);
    VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
    const int r = vips_affine(in, out, c, -s, s, c, "interpolate", bilinear, "oarea", area, "idx",
                              -kRotateSide / 2.0, "idy", -kRotateSide / 2.0, "odx", kRotateSide / 2.0, "ody",
                              kRotateSide / 2.0, nullptr);
    g_object_unref(bilinear);
    vips_area_unref(VIPS_AREA(area));
    return r;
}

void BM_DrawRotatedImage(benchmark::State& state) {
    StartVips();
    CImage src(kRotateSide, kRotateSide);
    CImage dst(kRotateSide, kRotateSide);
    FillNoise(src);
    zCRect out;
    Compare(state, size_t(kRotateSide) * kRotateSide * 4,
            // timed call: its result is the tests' concern
            [&] { (void)DrawRotatedImage(&dst, &src, 0.5f, 1.0f, 0.5f, 0.5f, out, 0); },
            [&] { RunVips(src, [](VipsImage* in, VipsImage** o) { return VipsRotate(in, o, 0.5); }); });
}
BENCHMARK(BM_DrawRotatedImage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RotatererDraw(benchmark::State& state) {
    StartVips();
    CImage* src = new CImage(kRotateSide, kRotateSide);
    FillNoise(*src);
    CRotaterer rotaterer;
    Require(rotaterer.SetImage(src));
    rotaterer.angle = 0.08f;  // about 0.5 radians
    CImage dst(kRotateSide, kRotateSide);
    // timed call: its result is the tests' concern
    Compare(state, size_t(kRotateSide) * kRotateSide * 4, [&] { (void)rotaterer.DrawImage(&dst, 0, nullptr); },
            [&] { RunVips(*src, [](VipsImage* in, VipsImage** o) { return VipsRotate(in, o, 0.5); }); });
}
BENCHMARK(BM_RotatererDraw)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
