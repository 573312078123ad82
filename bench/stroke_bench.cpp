#include <benchmark/benchmark.h>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/airbrush/CAirBrushNew.h"
#include "app/tools/base/CStrokeInput.h"
#include "app/tools/crayon/CCrayonNew.h"
#include "app/tools/eraser/CEraserNew.h"
#include "app/tools/glitter/CGlitterGun.h"
#include "app/tools/oil/COilPaintNew.h"
#include "app/tools/pen/CPenNew.h"
#include "app/tools/pencil/CPencilNew.h"
#include "app/tools/roller/CPaintRoller.h"
#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "app/tools/tube/CTubeNew.h"
#include "bench/BenchRequire.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/PaintHarness.h"

// Whole strokes through the stroke machinery, stamping and rasteriser: a scripted
// 2000-sample curve with a pressure ramp played on a 2048 x 2048 layer, empty or fully
// painted, per tool and size. Reported: dabs/s, cells/s (cells handed to the law) and
// ms per ContinueStroke. Both kinds of row play the stroke through the canvas's stroke
// input. Rows with render=0 stroke on a canvas that renders nothing (the tool's work
// alone); rows with render=1 stroke the current layer of the real canvas with the real
// renderer, lighting on, so every ContinueStroke ends with RenderDirty of what it
// changed. Neither keeps undo. Beside it,
// libmypaint draws round dabs of radius 5, 25 and 60 on its fixed tiled surface (one
// thread); vs_libmypaint is our cells/s over its cells/s (pi r^2 per dab) for the
// matching size (0.05 / 0.3 / 1.0).

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kSide = 2048;
constexpr int32_t kSamples = 2000;

// A canvas that keeps nothing of a stroke but its cells: no dirty area, no undo, no
// rendering, no stencils.
class QuietCanvas : public CCanvas {
public:
    float GetZoom() override { return 1.0f; }
    int32_t GetWidth() override { return kSide; }
    int32_t GetHeight() override { return kSide; }
    int32_t StencilsEnabled() override { return 0; }
    int32_t IsProxy() override { return 1; }
    void ConstrainPointToStencil(zCFPoint&) override {}
    zResult ConstrainStrokeToStencil(const zCFPoint& point, zCArray<zCFPoint>& points) override {
        points.RemoveAll();
        return points.Add(point);
    }
    void WidenDirtyArea(int32_t, int32_t, int32_t, int32_t) override {}
    void SaveUndoArea(CPaintTarget*, const zCRect&) override {}
    void ClearDirtyRegion() override {}
    zResult RenderDirty(zCRect&, int32_t) override { return kSuccess; }
    uint32_t GetTracingColourAtCell(int32_t, int32_t) override { return 0; }
};

// Counts the dabs and the cells a tool's law receives.
template <class Tool>
class Counted : public Tool {
public:
    void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) override {
        ++cells;
        Tool::ApplyToCell(cell, grain, position, width, coverage);
    }
    zResult RasteriseSegment(CPaintTarget* target, int32_t mode, zCFPoint& pivot) override {
        ++dabs;
        return Tool::RasteriseSegment(target, mode, pivot);
    }
    // The smudge, airbrush and glitter gun paint by their own routine, not the per-cell
    // law: each step counts as a dab and the cells of the rectangle it changed as cells.
    zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override {
        const zResult r = Tool::StampSegment(canvas, target, rect);
        CountOwnStep(rect);
        return r;
    }
    zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) override {
        const zResult r = Tool::StampLastSegment(canvas, target, rect);
        CountOwnStep(rect);
        return r;
    }
    int64_t cells = 0;
    int64_t dabs = 0;

private:
    void CountOwnStep(const zCRect& rect) {
        const int32_t id = this->toolId;
        if (id != kToolSmudge && id != kToolAirbrush && id != kToolGlitter) return;
        ++dabs;
        zCRect r(rect);
        if (r.Intersect(zCRect(0, 0, kSide, kSide))) cells += int64_t{r.right - r.left} * (r.bottom - r.top);
    }
};

std::vector<CStrokeSample> Curve() {
    std::vector<CStrokeSample> out;
    for (int32_t i = 0; i < kSamples; ++i) {
        const float t = static_cast<float>(i) / (kSamples - 1);
        const float x = 150 + 1700 * t;
        const float y = 1024 + 600 * std::sin(t * 9.0f) * std::cos(t * 2.0f);
        out.emplace_back(x, y, 0.1f + 0.9f * t, 0.85f, 0.2f, 1);
    }
    return out;
}

std::unique_ptr<CPaintCellMap> PaintedMap() {
    auto map = std::make_unique<CPaintCellMap>(kSide, kSide);
    CPaintCellNav nav(map.get());
    uint32_t state = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < kSide; ++x) {
            state = state * 1664525u + 1013904223u;
            const CPaintCell c{0xFF000000u | (state >> 8), static_cast<uint16_t>(200 + ((state >> 4) & 4095)), 20000,
                               static_cast<uint8_t>(state >> 12), static_cast<uint8_t>(state >> 3)};
            nav.WriteCell(&c);
        }
    }
    return map;
}

const CPaintCellMap& PaintedTemplate() {
    static std::unique_ptr<CPaintCellMap> map = PaintedMap();
    return *map;
}

// libmypaint's cells per second for round dabs of one radius along a line.
double MyPaintCellsPerSecond(float radius) {
    static std::map<float, double> cache;
    if (auto it = cache.find(radius); it != cache.end()) return it->second;
    setenv("OMP_NUM_THREADS", "1", 1);
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    const int32_t dabs = radius < 10 ? 40000 : (radius < 40 ? 6000 : 1500);
    const auto start = Clock::now();
    for (int32_t i = 0; i < dabs; i += 100) {
        mypaint_surface_begin_atomic(surface);
        for (int32_t k = i; k < i + 100 && k < dabs; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(dabs);
            const float x = 150 + 1700 * t;
            const float y = 1024 + 600 * std::sin(t * 9.0f) * std::cos(t * 2.0f);
            mypaint_surface_draw_dab(surface, x, y, radius, 0.2f, 0.6f, 0.3f, 1.0f, 0.8f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    mypaint_surface_unref(surface);
    const double cells = static_cast<double>(dabs) * 3.14159265 * radius * radius;
    return cache[radius] = cells / seconds;
}

template <class Tool>
void BM_Stroke(benchmark::State& state) {
    const float size = static_cast<float>(state.range(0)) / 100;
    const bool painted = state.range(1) != 0;
    const bool render = state.range(2) != 0;
    const float radius = state.range(0) == 5 ? 5.0f : (state.range(0) == 30 ? 25.0f : 60.0f);
    const double theirs = MyPaintCellsPerSecond(radius);
    const std::vector<CStrokeSample> curve = Curve();
    CImage8 grainImage(256, 256);
    CImNav8 grain(&grainImage, nullptr);
    uint32_t seed = 99;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) grain.At(x, y) = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    QuietCanvas quiet;
    std::unique_ptr<paintharness::PaintHarness> harness;
    if (render) {
        harness = std::make_unique<paintharness::PaintHarness>(kSide, kSide, 1, 1);
        harness->SetGrain(256, 256, [&grain](int32_t x, int32_t y) { return grain.At(x, y); });
        harness->SetColour(0xFF3060C0);
        // One grain texel per cell at half strength, as the quiet rows' own target.
        harness->Layer(0)->SetGrainDepth(0.5f);
        harness->Layer(0)->SetGrainScale(0.5f);
        // Undo is left out on both kinds of row, so the difference is the rendering.
        gPaintUndo.Install(nullptr);
    }
    CCanvas& canvas = render ? static_cast<CCanvas&>(harness->canvas) : quiet;
    int64_t dabs = 0, cells = 0, continues = 0;
    double continueSeconds = 0;
    double strokeSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPaintCellMap ownMap(render ? 1 : kSide, render ? 1 : kSide);
        CPaintCellMap& map = render ? *harness->Layer(0)->GetCells() : ownMap;
        if (painted)
            Require(map.CopyFrom(PaintedTemplate()));
        else
            map.ClearTiles();
        CPaintCellNav nav(&map);
        CPaintTarget quietTarget;
        quietTarget.cells = &nav;
        quietTarget.grain = &grain;
        quietTarget.grainStrength = 256;
        quietTarget.grainStep = 65536;
        if (render) {
            // The renderer starts from a display that shows the layer as it now is.
            Require(harness->RenderAll());
            harness->canvas.ClearDirtyRegion();
        }
        Counted<Tool> tool;
        tool.SetSize(size);
        CStrokeInput input(canvas);
        // The samples carry no pen timing: every one goes in.
        input.throttle = 0;
        state.ResumeTiming();

        const auto strokeStart = Clock::now();
        if (render)
            Require(input.Press(&tool, curve.front()));
        else
            Require(input.Press(&tool, quietTarget, curve.front()));
        for (size_t i = 1; i < curve.size(); ++i) {
            const auto t0 = Clock::now();
            Require(input.Drag(curve[i]));
            continueSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            ++continues;
        }
        Require(input.Release(curve.back()));
        strokeSeconds += std::chrono::duration<double>(Clock::now() - strokeStart).count();
        dabs += tool.dabs;
        cells += tool.cells;
        benchmark::DoNotOptimize(map.GetTile(0, 1));
    }
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
    state.counters["ms/continue"] = continues ? 1000 * continueSeconds / static_cast<double>(continues) : 0;
    state.counters["mypaint_cells/s"] = theirs;
    state.counters["vs_libmypaint"] = strokeSeconds > 0 ? static_cast<double>(cells) / strokeSeconds / theirs : 0;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : {5, 30, 100})
        for (int64_t painted : {0, 1})
            for (int64_t render : {0, 1}) b->Args({size, painted, render});
    b->ArgNames({"size%", "painted", "render"})->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_Stroke<CEraserNew>)->Apply(Sizes)->Name("Stroke/eraser");
BENCHMARK(BM_Stroke<CTubeNew>)->Apply(Sizes)->Name("Stroke/tube");
BENCHMARK(BM_Stroke<COilPaintNew>)->Apply(Sizes)->Name("Stroke/oil");
BENCHMARK(BM_Stroke<CPencilNew>)->Apply(Sizes)->Name("Stroke/pencil");
BENCHMARK(BM_Stroke<CPenNew>)->Apply(Sizes)->Name("Stroke/inkpen");
BENCHMARK(BM_Stroke<CCrayonNew>)->Apply(Sizes)->Name("Stroke/crayon");
BENCHMARK(BM_Stroke<CChalkNew>)->Apply(Sizes)->Name("Stroke/chalk");
BENCHMARK(BM_Stroke<CPaletteKnifeNew>)->Apply(Sizes)->Name("Stroke/knife");
// Size 100% is the smudge's 150-cell dab.
BENCHMARK(BM_Stroke<CSmudgeNew>)->Apply(Sizes)->Name("Stroke/smudge");
BENCHMARK(BM_Stroke<CPaintRoller>)->Apply(Sizes)->Name("Stroke/roller");
BENCHMARK(BM_Stroke<CAirBrushNew>)->Apply(Sizes)->Name("Stroke/airbrush");
BENCHMARK(BM_Stroke<CGlitterGun>)->Apply(Sizes)->Name("Stroke/glitter");

}  // namespace
