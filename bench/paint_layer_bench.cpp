#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/pixel/SimdLevel.h"

// A paint layer's row step over every row of a fully painted 4096 x 4096 layer (no
// paper, so the source pixels are the cells' colours), beside yardsticks timed in the
// same iterations: memcpy of the destination's bytes (the bottom into pixman's
// destination), pixman's OVER of the same colours (premultiplied, as pixman takes them)
// onto that copy, and where pixman has the mode, its operator for it. x_memcpy, x_over
// and x_pixman are the row steps' time over the yardstick's. Each mode runs at the
// scalar level (simd 0, the reference loops) and at the machine's best (simd 3, capped
// by the processor: AVX2 where it has that, and the over of the paint tables in AVX-512
// where it has that too), side by side.
namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

uint32_t NextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// Half the cells opaque, the rest of every alpha.
CPixel CellColour(uint32_t& x) {
    const uint32_t r = NextRandom(x);
    return (r & 1) ? (r | 0xFF000000u) : r;
}

CPixel Premultiplied(CPixel p) {
    const uint32_t a = p >> 24;
    const auto c = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | c(16) | c(8) | c(0);
}

struct Scene {
    CLayer layer;
    std::vector<CPixel> dst = std::vector<CPixel>(size_t(kSide) * kSide);
    std::vector<CPixel> bottom = std::vector<CPixel>(size_t(kSide) * kSide);
    std::vector<CPixel> pixmanSrc = std::vector<CPixel>(size_t(kSide) * kSide);
    std::vector<CPixel> pixmanDst = std::vector<CPixel>(size_t(kSide) * kSide);
    pixman_image_t* pixSrc = nullptr;
    pixman_image_t* pixDst = nullptr;

    Scene() {
        Require(layer.SetSize(kSide, kSide));
        layer.paperAmount = 0.0f;
        uint32_t x = 99;
        CPaintCellNav nav(&layer.cells);
        for (int32_t y = 0; y < kSide; ++y) {
            nav.MoveTo(0, y);
            for (int32_t i = 0; i < kSide; ++i) {
                CPaintCell c{};
                c.colour = CellColour(x);
                c.amount = 1;
                nav.WriteCell(&c);
                pixmanSrc[size_t(y) * kSide + i] = Premultiplied(c.colour);
                bottom[size_t(y) * kSide + i] = NextRandom(x) | 0xFF000000u;
            }
        }
        dst = bottom;
        pixSrc = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixmanSrc.data(), kSide * 4);
        pixDst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixmanDst.data(), kSide * 4);
    }
    ~Scene() {
        pixman_image_unref(pixSrc);
        pixman_image_unref(pixDst);
    }
    static Scene& Get() {
        static Scene scene;
        return scene;
    }
};

void BM_CompositeRow(benchmark::State& state) {
    Scene& s = Scene::Get();
    const int32_t mode = int32_t(state.range(0));
    const pixman_op_t op = static_cast<pixman_op_t>(state.range(1));
    zCValueRestore<SimdLevel> level(&gSimdLimit, static_cast<SimdLevel>(state.range(2)));
    s.layer.blendMode = mode;
    // Every row starts from the same bottom, whatever ran before it.
    s.dst = s.bottom;
    const auto pixman = [&](pixman_op_t pixmanOp) {
        pixman_image_composite32(pixmanOp, s.pixSrc, nullptr, s.pixDst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    };
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] {
            for (int32_t y = 0; y < kSide; ++y)
                s.layer.CompositeRow(0, y, s.dst.data() + size_t(y) * kSide, 1.0f, kSide);
            benchmark::ClobberMemory();
        });
        // The copy also resets pixman's destination to the bottom image.
        beside.Yardstick("x_memcpy", [&] {
            std::memcpy(s.pixmanDst.data(), s.bottom.data(), kBytes);
            benchmark::ClobberMemory();
        });
        beside.Yardstick("x_over", [&] { pixman(PIXMAN_OP_OVER); });
        if (op != PIXMAN_OP_OVER) {
            std::memcpy(s.pixmanDst.data(), s.bottom.data(), kBytes);
            beside.Yardstick("x_pixman", [&] { pixman(op); });
        }
    }
    beside.Report();
    state.counters["ms"] = beside.OursSeconds() * 1000.0 / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// Normal and every channel mode, with pixman's operator where it has the mode (OVER
// where it has none), each at the scalar level and at AVX2.
void CompositeRowArgs(benchmark::internal::Benchmark* b) {
    const std::pair<int32_t, pixman_op_t> modes[] = {
        {kLayerBlendNormal, PIXMAN_OP_OVER},
        {kLayerBlendDarken, PIXMAN_OP_DARKEN},
        {kLayerBlendLighten, PIXMAN_OP_LIGHTEN},
        {kLayerBlendMultiply, PIXMAN_OP_MULTIPLY},
        {kLayerBlendScreen, PIXMAN_OP_SCREEN},
        {kLayerBlendOverlay, PIXMAN_OP_OVERLAY},
        {kLayerBlendHardLight, PIXMAN_OP_HARD_LIGHT},
        {kLayerBlendSoftLight, PIXMAN_OP_SOFT_LIGHT},
        {kLayerBlendDifference, PIXMAN_OP_DIFFERENCE},
        {kLayerBlendExclusion, PIXMAN_OP_EXCLUSION},
        {kLayerBlendColourDodge, PIXMAN_OP_COLOR_DODGE},
        {kLayerBlendColourBurn, PIXMAN_OP_COLOR_BURN},
        {kLayerBlendLinearBurn, PIXMAN_OP_OVER},
        {kLayerBlendLinearDodge, PIXMAN_OP_OVER},
        {kLayerBlendVividLight, PIXMAN_OP_OVER},
        {kLayerBlendLinearLight, PIXMAN_OP_OVER},
        {kLayerBlendPinLight, PIXMAN_OP_OVER},
        {kLayerBlendHardMix, PIXMAN_OP_OVER},
    };
    for (const auto& [mode, op] : modes)
        for (SimdLevel level : {SimdLevel::kScalar, SimdLevel::kAvx512})
            b->Args({mode, op, static_cast<int64_t>(level)});
}

}  // namespace

BENCHMARK(BM_CompositeRow)
    ->ArgNames({"mode", "pixman_op", "simd"})
    ->Apply(CompositeRowArgs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
