#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/Beside.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/resample/PaintCellResample.h"

// The whole-map transform and resize of a painted layer beside libvips doing the same
// geometry on an RGBA image with as many pixels (one thread, bilinear), and beside a
// memcpy of the result's cell bytes. The reported time is ours; vs_libvips and
// vs_memcpy give ours / theirs.

namespace {

void StartVips() {
    static bool started = [] {
        if (VIPS_INIT("app_bench_paint_resample") != 0) return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    if (!started) vips_error_exit("libvips did not start");
}

// Art-like paint: runs of one cell broken by short gradients, every cell painted.
std::unique_ptr<CPaintCellMap> PaintedMap(int32_t side) {
    auto map = std::make_unique<CPaintCellMap>(side, side);
    CPaintCellNav nav(map.get());
    uint32_t state = 12345;
    for (int32_t y = 0; y < side; ++y) {
        nav.MoveTo(0, y);
        CPaintCell c{};
        int32_t left = 0;
        for (int32_t x = 0; x < side; ++x) {
            if (left == 0) {
                state = state * 1664525u + 1013904223u;
                left = 1 + int32_t((state >> 20) % ((state & 0x100) ? 4 : 300));
                c = CPaintCell{0xFF000000u | (state >> 8), static_cast<uint16_t>(state >> 4), 65535,
                               static_cast<uint8_t>(state >> 12), static_cast<uint8_t>(state >> 3)};
            }
            nav.WriteCell(&c);
            --left;
        }
    }
    return map;
}

std::vector<uint32_t> PaintedImage(int32_t side) {
    std::vector<uint32_t> pixels(size_t(side) * side);
    uint32_t state = 12345;
    for (uint32_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = 0xFF000000u | (state >> 8);
    }
    return pixels;
}

// Runs the libvips job on the pixels and writes its result into memory.
template <class Make>
void RunVips(std::vector<uint32_t>& pixels, int32_t side, Make make) {
    VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size() * 4, side, side, 4, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    if (in == nullptr || make(in, &out) != 0) vips_error_exit("libvips failed");
    VipsImage* memory = vips_image_new_memory();
    if (vips_image_write(out, memory) != 0) vips_error_exit("libvips failed");
    g_object_unref(memory);
    g_object_unref(out);
    g_object_unref(in);
}

// Each iteration restores the layer (untimed), runs ours, the libvips job and a memcpy.
template <class Ours, class Theirs>
void Compare(benchmark::State& state, CPaintCellMap& original, size_t resultBytes, Ours ours, Theirs theirs) {
    CPaintCellMap layer;
    Beside beside(state);
    for (auto _ : state) {
        if (layer.CopyFrom(original) != kSuccess) {
            state.SkipWithError("copy failed");
            return;
        }
        if (beside.Ours([&] { return ours(layer); }) != kSuccess) {
            state.SkipWithError("ours failed");
            return;
        }
        beside.Yardstick("vs_libvips", theirs);
        beside.Memcpy("vs_memcpy", resultBytes);
    }
    beside.Report();
}

constexpr int32_t kSide = 4096;

}  // namespace

// A tenth of a turn at scale 0.7 about the centre, into a map of the same size.
static void BM_MapTransform(benchmark::State& state) {
    StartVips();
    std::unique_ptr<CPaintCellMap> map = PaintedMap(kSide);
    std::vector<uint32_t> pixels = PaintedImage(kSide);
    const CLayerTransform transform{0.1f, 0.7f, zCFPoint(0, 0), 0, 0};
    Compare(
        state, *map, size_t(kSide) * kSide * sizeof(CPaintCell),
        [&](CPaintCellMap& layer) { return layer.Transform(transform, kSide, kSide); },
        [&] {
            RunVips(pixels, kSide, [](VipsImage* in, VipsImage** out) {
                const double angle = 0.1 * 2 * M_PI;
                const double a = 0.7 * std::cos(angle), b = 0.7 * std::sin(angle);
                VipsArrayInt* area = vips_array_int_newv(4, 0, 0, kSide, kSide);
                VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
                const int r = vips_affine(in, out, a, -b, b, a, "interpolate", bilinear, "oarea", area, "idx",
                                          -kSide / 2.0, "idy", -kSide / 2.0, "odx", kSide / 2.0, "ody",
                                          kSide / 2.0, nullptr);
                g_object_unref(bilinear);
                vips_area_unref(VIPS_AREA(area));
                return r;
            });
        });
}
BENCHMARK(BM_MapTransform)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new canvas size by scaling: half (box averages) from 4096, double (linear) from 2048.
static void ResizeBench(benchmark::State& state, int32_t from, int32_t to) {
    StartVips();
    std::unique_ptr<CPaintCellMap> map = PaintedMap(from);
    std::vector<uint32_t> pixels = PaintedImage(from);
    CPaintCellMap::ResizeParams params;
    params.width = to;
    params.height = to;
    params.scale = 1;
    params.filter = 1;
    const double factor = double(to) / double(from);
    Compare(
        state, *map, size_t(to) * to * sizeof(CPaintCell), [&](CPaintCellMap& layer) { return layer.Resize(params); },
        [&] {
            RunVips(pixels, from, [factor](VipsImage* in, VipsImage** out) {
                return vips_resize(in, out, factor, "kernel", VIPS_KERNEL_LINEAR, nullptr);
            });
        });
}

static void BM_MapResizeHalf(benchmark::State& state) { ResizeBench(state, kSide, kSide / 2); }
BENCHMARK(BM_MapResizeHalf)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_MapResizeDouble(benchmark::State& state) { ResizeBench(state, kSide / 2, kSide); }
BENCHMARK(BM_MapResizeDouble)->UseManualTime()->Unit(benchmark::kMillisecond);
