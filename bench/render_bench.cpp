#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/render/CKV3Renderer.h"
#include "bench/BenchRequire.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"

// Renders of fully painted layer stacks into the display image, beside memcpy of the
// bytes the render must read (10 bytes per cell of every layer over the rendered
// area), timed in the same iterations. x_memcpy is the render's time over memcpy's.
//
// Full renders: 1024 and 4096 square, 1, 5 and 20 layers, lighting on and off, the
// upper layers in normal or multiply, or (normal) inside a pass-through group or a
// group with its own mode. Dirty renders: a 64 and a 256 square in the middle of a
// 4096 square painting of 10 layers, lit and unlit.
namespace {

using Clock = std::chrono::steady_clock;

enum Variant : int64_t { kNormal = 0, kMultiply = 1, kPassThroughGroup = 2, kOwnModeGroup = 3 };

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

uint32_t NextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// Random paint over the whole map, half the cells opaque; made once per size.
const CPaintCellMap& Template(int32_t side) {
    static std::map<int32_t, std::unique_ptr<CPaintCellMap>> made;
    std::unique_ptr<CPaintCellMap>& map = made[side];
    if (map) return *map;
    map = std::make_unique<CPaintCellMap>(side, side);
    CPaintCellNav nav(map.get());
    uint32_t seed = 7;
    for (int32_t y = 0; y < side; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < side; ++x) {
            const uint32_t r = NextRandom(seed);
            CPaintCell c{};
            c.colour = (r & 1) ? (r | 0xFF000000u) : r;
            c.amount = static_cast<uint16_t>(r >> 8);
            c.wetness = static_cast<uint16_t>(r);
            c.gloss = static_cast<uint8_t>(r >> 3);
            c.sheen = static_cast<uint8_t>(r >> 5);
            nav.WriteCell(&c);
        }
    }
    return *map;
}

// A canvas of `count` painted layers, the bottom one on paper with a grain; a group
// variant puts every layer above the bottom one into one group.
struct Painting {
    CCanvas canvas;
    CKV3Renderer renderer;
    CImage8 grain{64, 64};

    Painting(int32_t side, int32_t count, Variant variant, int32_t lighting) {
        CImNav8 g(&grain, nullptr);
        uint32_t seed = 3;
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) g.Row(y)[x] = static_cast<uint8_t>(NextRandom(seed));
        if (canvas.Init() || canvas.SetupDocument(CProjectInfo(side, side, zCString(u"b"), zCString(u""), 0))) {
            ok = false;
            return;
        }
        CLayerManager& m = canvas.layerManager;
        const bool group = variant == kPassThroughGroup || variant == kOwnModeGroup;
        int32_t next = 1;
        if (group) ok &= m.InsertLayer(next++, kLayerKindGroupEnd) == kSuccess;
        for (int32_t i = 1; i < count; ++i) ok &= m.InsertLayer(next++, kLayerKindPaint) == kSuccess;
        if (group) {
            ok &= m.InsertLayer(next, kLayerKindGroupOpen) == kSuccess;
            if (ok) {
                m.GetLayer(next)->SetBlendMode(variant == kPassThroughGroup ? kLayerBlendPassThrough
                                                                            : kLayerBlendNormal);
                m.GetLayer(next)->SetOpacity(0.8f);
            }
        }
        if (!ok) return;
        for (int32_t i = 0; i < m.CountAll(); ++i) {
            auto* layer = dynamic_cast<CLayer*>(m.GetLayer(i));
            if (!layer || layer->GetKind() != kLayerKindPaint) continue;
            ok &= layer->GetCells()->CopyFrom(Template(side)) == kSuccess;
            if (i == 0) {
                layer->SetPaperAmount(1.0f);
                Require(layer->SetGrainImage(&grain));
                grain.held = 1;
            } else {
                layer->SetPaperAmount(0.0f);
                layer->SetOpacity(0.8f);
                layer->SetBlendMode(variant == kMultiply ? kLayerBlendMultiply : kLayerBlendNormal);
            }
        }
        m.UpdateGroupStates();
        ok &= renderer.SetDefaultLighting() == kSuccess;
        renderer.lighting = lighting;
    }
    ~Painting() {
        if (auto* bottom = dynamic_cast<CLayer*>(canvas.layerManager.GetLayer(0))) {
            Require(bottom->SetGrainImage(nullptr));
        }
    }
    bool ok = true;
};

// memcpy of `bytes` in chunks of at most `chunk` between two buffers.
struct Floor {
    std::vector<uint8_t> from;
    std::vector<uint8_t> to;
    explicit Floor(size_t chunk) : from(chunk, 1), to(chunk, 0) {}
    void Copy(size_t bytes) {
        for (size_t done = 0; done < bytes; done += from.size()) {
            std::memcpy(to.data(), from.data(), std::min(from.size(), bytes - done));
            benchmark::ClobberMemory();
        }
    }
};

void Report(benchmark::State& state, double render, double copy) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = render / n * 1000.0;
    state.counters["memcpy_ms"] = copy / n * 1000.0;
    state.counters["x_memcpy"] = render / copy;
}

// Arguments: side, layer count, lighting, variant.
void BM_RenderFull(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const int32_t count = static_cast<int32_t>(state.range(1));
    Painting p(side, count, static_cast<Variant>(state.range(3)), static_cast<int32_t>(state.range(2)));
    if (!p.ok) {
        state.SkipWithError("painting not made");
        return;
    }
    const size_t layerBytes = size_t(side) * size_t(side) * sizeof(CPaintCell);
    Floor floor(layerBytes);
    double render = 0;
    double copy = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const zResult result = p.renderer.Render(p.canvas.displayImage, &p.canvas, 1, -1, nullptr, 0);
        const auto t1 = Clock::now();
        floor.Copy(layerBytes * size_t(count));
        const auto t2 = Clock::now();
        if (result) state.SkipWithError("render failed");
        render += Seconds(t0, t1);
        copy += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    Report(state, render, copy);
}

// Arguments: rectangle side, lighting. The painting is 4096 square with 10 layers.
void BM_RenderDirty(benchmark::State& state) {
    constexpr int32_t kSide = 4096;
    constexpr int32_t kCount = 10;
    const int32_t rect = static_cast<int32_t>(state.range(0));
    static std::unique_ptr<Painting> p;
    if (!p) p = std::make_unique<Painting>(kSide, kCount, kNormal, 1);
    if (!p->ok) {
        state.SkipWithError("painting not made");
        return;
    }
    p->renderer.lighting = static_cast<int32_t>(state.range(1));
    const size_t bytes = size_t(rect) * size_t(rect) * sizeof(CPaintCell) * kCount;
    Floor floor(bytes);
    const int32_t left = kSide / 2 - rect / 2;
    double render = 0;
    double copy = 0;
    for (auto _ : state) {
        p->canvas.ClearDirtyRegion();
        p->canvas.WidenDirtyArea(left, left, left + rect - 1, left + rect - 1);
        const auto t0 = Clock::now();
        const zResult result = p->renderer.Render(p->canvas.displayImage, &p->canvas, 0, -1, nullptr, 0);
        const auto t1 = Clock::now();
        floor.Copy(bytes);
        const auto t2 = Clock::now();
        if (result) state.SkipWithError("render failed");
        render += Seconds(t0, t1);
        copy += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    Report(state, render, copy);
}

void FullArgs(benchmark::internal::Benchmark* b) {
    for (const int64_t side : {1024, 4096})
        for (const int64_t count : {1, 5, 20})
            for (const int64_t lit : {0, 1}) {
                b->Args({side, count, lit, kNormal});
                b->Args({side, count, lit, kMultiply});
                if (count > 1) {
                    b->Args({side, count, lit, kPassThroughGroup});
                    b->Args({side, count, lit, kOwnModeGroup});
                }
            }
}

BENCHMARK(BM_RenderFull)
    ->Apply(FullArgs)
    ->ArgNames({"side", "layers", "lit", "variant"})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDirty)
    ->ArgsProduct({{64, 256}, {0, 1}})
    ->ArgNames({"rect", "lit"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
