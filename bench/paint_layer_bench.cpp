#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "bench/BenchRequire.h"
#include "bench/Beside.h"

// A paint layer's row step over every row of a fully painted 4096 x 4096 layer (no
// paper, so the source pixels are the cells' colours), beside two yardsticks timed in
// the same iterations: memcpy of the destination's bytes (the bottom into pixman's
// destination), and pixman compositing the same colours (premultiplied, as pixman
// takes them) onto that copy with its operator for the mode. x_memcpy and x_pixman are
// the row steps' time over the yardstick's.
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
    s.layer.blendMode = mode;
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
        beside.Yardstick("x_pixman", [&] {
            pixman_image_composite32(op, s.pixSrc, nullptr, s.pixDst, 0, 0, 0, 0, 0, 0, kSide, kSide);
            benchmark::ClobberMemory();
        });
    }
    beside.Report();
    state.counters["ms"] = beside.OursSeconds() * 1000.0 / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

}  // namespace

BENCHMARK(BM_CompositeRow)
    ->ArgNames({"mode", "pixman_op"})
    ->Args({kLayerBlendNormal, PIXMAN_OP_OVER})
    ->Args({kLayerBlendMultiply, PIXMAN_OP_MULTIPLY})
    ->Args({kLayerBlendScreen, PIXMAN_OP_SCREEN})
    ->Args({kLayerBlendOverlay, PIXMAN_OP_OVERLAY})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
