// The swatch floater with 1,000 swatches on the real application (the pane tests'
// harness): rebuilding the cells, from nothing (a loaded file, a view change) and with
// the cells there (what every change of the list costs: one new cell at most, every
// cell painted), beside a memcpy of the cells' pixels; and a drag of the list's thumb,
// pass by pass, beside a memcpy of the pixels of the cells in view for each pass.

#include <benchmark/benchmark.h>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/panes/swatches/CKV3SwatchFloater.h"
#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"

namespace {

constexpr int32_t kSwatchCount = 1000;
// A thumb drag: this many passes, the pointer one pixel further at each.
constexpr int32_t kDragPasses = 20;

// The floater shown in the view with 1,000 swatches and their cells; null when it
// cannot be made.
CKV3SwatchFloater* ThousandSwatchFloater(PaneHarness& harness, int32_t view) {
    if (harness.Started() != kSuccess) return nullptr;
    harness.backdrop->paneAnimationEnabled = 0;
    auto* floater = dynamic_cast<CKV3SwatchFloater*>(harness.backdrop->Pane(CPaneKind::kSwatchFloater));
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    if (!floater || !backbone) return nullptr;
    CSwatchList& swatches = backbone->GetSwatches();
    for (uint32_t i = static_cast<uint32_t>(swatches.Count()); i < kSwatchCount; ++i)
        if (swatches.Append(CSwatchInfo::Create(0xFF000000u | (i * 0x010203u))) != kSuccess) return nullptr;
    if (!floater->IsShown() && floater->Show(0, 1, 0, 0, nullptr) != kSuccess) return nullptr;
    if (floater->SetViewMode(view, 0) != kSuccess || floater->Rebuild(0) != kSuccess) return nullptr;
    return floater->swatchControls.size == kSwatchCount ? floater : nullptr;
}

// The pixels of every cell's image.
size_t CellPixelBytes(CKV3SwatchFloater* floater) {
    size_t bytes = 0;
    for (int32_t i = 0; i < floater->swatchControls.size; ++i) {
        CImWidget* cell = floater->ColourCell(floater->swatchControls.data[i]);
        CImage* image = cell ? cell->GetImage() : nullptr;
        if (image) bytes += static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * sizeof(uint32_t);
    }
    return bytes;
}

// Range 0: the grid, 1: the list; range 1: 0 from nothing, 1 with the cells there.
void BM_SwatchFloaterRebuild(benchmark::State& state) {
    PaneHarness harness;
    const auto view = static_cast<int32_t>(state.range(0));
    const bool fromNothing = state.range(1) == 0;
    CKV3SwatchFloater* floater = ThousandSwatchFloater(harness, view);
    Require(floater ? kSuccess : kCreateObjectError);
    const size_t bytes = CellPixelBytes(floater);
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] {
            if (fromNothing) Require(floater->ClearCells(0));
            Require(floater->Rebuild(0));
        });
        beside.Memcpy("vs_memcpy", bytes);
        // The cleared cells go at the heartbeat, outside the timing.
        harness.Heartbeat();
    }
    beside.Report();
    state.counters["cells"] = static_cast<double>(floater->swatchControls.size);
}
BENCHMARK(BM_SwatchFloaterRebuild)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"list", "kept"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One drag of the thumb, down and up by turns; the counter is one pass's share.
void BM_SwatchFloaterThumbDrag(benchmark::State& state) {
    PaneHarness harness;
    CKV3SwatchFloater* floater = ThousandSwatchFloater(harness, 1);
    Require(floater ? kSuccess : kCreateObjectError);
    Require(floater->thumbWidget && floater->thumbWidget->IsVisible() ? kSuccess : kCreateObjectError);
    CWidget* viewport = floater->Viewport();
    Require(viewport ? kSuccess : kCreateObjectError);
    const size_t viewBytes =
        static_cast<size_t>(viewport->GetWidth()) * static_cast<size_t>(viewport->GetHeight()) * sizeof(uint32_t);
    int32_t direction = 1;
    int32_t moved = 0;
    Beside beside(state);
    for (auto _ : state) {
        const zCPoint grip = PaneHarness::CentreOf(floater->thumbWidget);
        const int32_t listTop = floater->listWidget->bounds.top;
        beside.Ours([&] {
            (void)harness.Click(grip, kDragPasses,
                                [&](int pass) { harness.Shell().mouse = grip + zCPoint(0, direction * (pass + 1)); });
        });
        for (int32_t pass = 0; pass < kDragPasses; ++pass) beside.Memcpy("vs_memcpy", viewBytes);
        moved += floater->listWidget->bounds.top != listTop ? 1 : 0;
        direction = -direction;
    }
    beside.Report();
    // A drag that moved nothing would time nothing worth knowing.
    Require(moved > 0 ? kSuccess : kCreateObjectError);
    state.counters["passes"] = kDragPasses;
    state.counters["pass_us"] = benchmark::Counter(
        beside.OursSeconds() * 1e6 / kDragPasses, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SwatchFloaterThumbDrag)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
