// The layer stack of a 100-layer painting on the real application (the pane tests'
// harness): rebuilding every row, as a structural change does; a new layer, which adds
// its one row; and refreshing the current layer's thumbnail, as every stroke does; each
// beside a memcpy of the pane's pixels. A stroke costs the one thumbnail, a new layer
// its one row, never all the rows.

#include <benchmark/benchmark.h>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "tests/support/PaneHarness.h"

namespace {

constexpr int32_t kLayerCount = 100;

// The pane's pixels: its root widget's size in 32-bit pixels.
size_t PanePixelBytes(CKV2LayerStack* stack) {
    CWidget* root = stack->GetRootWidget();
    return static_cast<size_t>(root->GetWidth()) * static_cast<size_t>(root->GetHeight()) * sizeof(uint32_t);
}

// A 400 x 300 painting of 100 layers with the stack shown; null when it cannot be made.
CKV2LayerStack* HundredLayerStack(PaneHarness& harness) {
    if (harness.Started() != kSuccess) return nullptr;
    auto* stack = dynamic_cast<CKV2LayerStack*>(harness.backdrop->Pane(CPaneKind::kLayerStack));
    CProjectInfo project(400, 300, zCString(u"bench"), zCString(u""), 0);
    if (!stack || Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project) != kSuccess) return nullptr;
    // Hidden while the layers come, so that the set-up does not rebuild the rows 99 times.
    if (stack->IsShown() && stack->Hide(0, 1, 0, 0) != kSuccess) return nullptr;
    for (int32_t count = 1; count < kLayerCount; ++count)
        if (Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0) != kSuccess) return nullptr;
    if (!stack->IsShown() && stack->Show(0, 1, 0, 0, nullptr) != kSuccess) return nullptr;
    return stack->rowButtons.size == kLayerCount ? stack : nullptr;
}

// The application with the 100-layer stack, and the pane's pixel bytes.
struct HundredLayers {
    HundredLayers() : stack(HundredLayerStack(harness)) {
        Require(stack ? kSuccess : kCreateObjectError);
        bytes = PanePixelBytes(stack);
    }
    PaneHarness harness;
    CKV2LayerStack* stack;
    size_t bytes = 0;
};

void BM_LayerStackRebuildRows(benchmark::State& state) {
    HundredLayers app;
    CKV2LayerStack* stack = app.stack;
    const size_t bytes = app.bytes;
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { Require(stack->RebuildRows(0)); });
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
    state.counters["rows"] = static_cast<double>(stack->rowButtons.size);
}
BENCHMARK(BM_LayerStackRebuildRows)->UseManualTime()->Unit(benchmark::kMillisecond);

// A new paint layer above the current one, as the new-layer button makes it: the layer
// manager's work and the one row. The layer is deleted again outside the timing.
void BM_LayerStackNewLayer(benchmark::State& state) {
    HundredLayers app;
    CKV2LayerStack* stack = app.stack;
    const size_t bytes = app.bytes;
    Beside beside(state);
    for (auto _ : state) {
        int32_t current = -1;
        Require(Query(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &current));
        beside.Ours([&] { Require(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0)); });
        beside.Memcpy("vs_memcpy", bytes);
        Require(stack->rowButtons.size == kLayerCount + 1 ? kSuccess : kCreateObjectError);
        Require(Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, current + 1));
    }
    beside.Report();
}
BENCHMARK(BM_LayerStackNewLayer)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a stroke's end sends: the current layer's thumbnail drawn again.
void BM_LayerStackStrokeRefresh(benchmark::State& state) {
    HundredLayers app;
    const size_t bytes = app.bytes;
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { Require(Send(MsgTo::kBackbone, kMsgStrokeEnded, nullptr, -1)); });
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
}
BENCHMARK(BM_LayerStackStrokeRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
