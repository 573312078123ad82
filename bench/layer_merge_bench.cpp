/*
 * Times CLayer::MergeLayers on a stack of generated layers against plain copying of as many bytes.
 * Stack builds and owns the layers and the grain image, and BM_MergeLayers merges them into a
 * fresh target in each iteration, then runs the copies. Only the merge is reported as the
 * iteration's time; the copies feed the counters.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "bench/BenchRequire.h"
#include "framework/core/containers/zCArray.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"

// Merging 2 and 10 fully painted 4096 x 4096 layers into one (the bottom on paper with a
// grain, every other layer above in multiply, so the merge blends against what lies
// below and bakes the paper relief in), beside memcpy of the bytes the merge reads (10
// bytes per cell of every merged layer), timed in the same iterations. x_memcpy is the
// merge's time over memcpy's.
namespace {

constexpr int32_t kSide = 4096;
constexpr size_t kLayerBytes = size_t(kSide) * kSide * sizeof(CPaintCell);

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Advances the caller's state and returns a mixed copy of it. Multiplier and increment are both
// odd, so the state's lowest bit simply alternates; folding in higher bits keeps tests such as r &
// 1 from following that pattern.
uint32_t NextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// The list holds plain pointers to the layers that the vector owns, so it is valid only as long as
// the Stack lives.
struct Stack {
    std::vector<std::unique_ptr<CLayer>> layers;
    zCArray<CLayerBase*> list;
    std::unique_ptr<CImage8> grain;

    explicit Stack(int32_t count) {
        grain = std::make_unique<CImage8>(64, 64);
        grain->held = 1;
        CImNav8 g(grain.get(), nullptr);
        uint32_t seed = 7;
        for (int32_t y = 0; y < g.height; ++y) {
            for (int32_t x = 0; x < g.width; ++x) g.First()[y * g.rowPixels + x] = static_cast<uint8_t>(NextRandom(seed));
        }
        for (int32_t i = 0; i < count; ++i) {
            auto layer = std::make_unique<CLayer>();
            Require(layer->SetSize(kSide, kSide));
            layer->paperAmount = i == 0 ? 1.0f : 0.0f;
            if (i == 0) Require(layer->SetGrainImage(grain.get()));
            // Odd layers multiply and even ones are normal: of ten layers, 1, 3, 5, 7 and 9
            // multiply.
            layer->SetBlendMode(i % 2 ? kLayerBlendMultiply : kLayerBlendNormal);
            layer->SetOpacity(i == 0 ? 1.0f : 0.8f);
            CPaintCellNav nav(&layer->cells);
            for (int32_t y = 0; y < kSide; ++y) {
                // The position is set only at the start of a row; the inner loop relies on
                // WriteCell to step to the next cell.
                nav.MoveTo(0, y);
                for (int32_t x = 0; x < kSide; ++x) {
                    const uint32_t r = NextRandom(seed);
                    CPaintCell c{};
                    // Odd values are forced opaque and even ones keep a random alpha, so the merge
                    // meets both kinds of cell.
                    c.colour = (r & 1) ? (r | 0xFF000000u) : r;
                    c.amount = static_cast<uint16_t>(r >> 8);
                    c.wetness = static_cast<uint16_t>(r);
                    c.gloss = static_cast<uint8_t>(r >> 3);
                    c.sheen = static_cast<uint8_t>(r >> 5);
                    nav.WriteCell(&c);
                }
            }
            // The raw pointer is taken before the move empties the unique_ptr; the layer itself
            // stays at the same address.
            Require(list.Add(layer.get()));
            layers.push_back(std::move(layer));
        }
    }
    // Members are destroyed in reverse order, so the grain would go before the layers. Detaching
    // it here keeps the bottom layer from holding a freed image.
    ~Stack() {
        if (!layers.empty()) Require(layers[0]->SetGrainImage(nullptr));
    }
};

void BM_MergeLayers(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    Stack stack(count);
    const size_t bytes = kLayerBytes * static_cast<size_t>(count);
    // One layer's worth of bytes is copied count times, which avoids buffers the size of the whole
    // stack. Filling both vectors also touches their pages before timing begins.
    std::vector<uint8_t> from(kLayerBytes, 1);
    std::vector<uint8_t> to(kLayerBytes, 0);
    double merge = 0;
    double copy = 0;
    for (auto _ : state) {
        CLayer target;
        Require(target.SetSize(kSide, kSide));
        const auto t0 = Clock::now();
        // The last index is inclusive: two layers are merged as 0 to 1. The target was sized
        // before t0, so its allocation there is not timed.
        const zResult result = target.MergeLayers(stack.list, 0, count - 1, nullptr);
        const auto t1 = Clock::now();
        for (size_t done = 0; done < bytes; done += kLayerBytes) {
            std::memcpy(to.data(), from.data(), kLayerBytes);
            // Makes the compiler treat the copied bytes as used, so the repeated identical copies
            // are not dropped.
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        if (result) state.SkipWithError("merge failed");
        // Clears the target's grain reference before the target is destroyed at the end of the
        // iteration.
        Require(target.SetGrainImage(nullptr));
        merge += Seconds(t0, t1);
        copy += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = merge / n * 1000.0;
    state.counters["memcpy_ms"] = copy / n * 1000.0;
    state.counters["x_memcpy"] = merge / copy;
}

BENCHMARK(BM_MergeLayers)->Arg(2)->Arg(10)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
