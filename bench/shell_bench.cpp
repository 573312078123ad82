#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/host/events.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"

// One heartbeat of the application with a 1024 x 768 window of 30 coloured widgets (a
// grid of 6 x 5 tiles, every other one translucent) and the full present that follows
// it, through the toolkit's window surface on its off-screen display. Each iteration
// dirties the whole window, runs the heartbeat and presents, then copies the window's
// bytes with memcpy; the reported time is the heartbeat and present's, the counter the
// ratio of the two. Both must stay well inside the heartbeat's 10 ms.

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

void BM_HeartbeatAndFullPresent(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!host::GetEventLoop().Start()) {
        state.SkipWithError("no window system");
        return;
    }
    CApp app;
    auto* root = new CBackdrop();
    if (app.CreateWindow(root, -1, kWindowPlaceCentreX | kWindowPlaceCentreY, zCFPoint(kWidth, kHeight),
                         zCFPoint(-1.0f, -1.0f), nullptr, 1) != kSuccess) {
        delete root;
        state.SkipWithError("no window");
        return;
    }
    host::GetEventLoop().ProcessPending();
    for (int32_t i = 0; i < 30; ++i) {
        auto* tile = new CCoWidget();
        Require(root->AddChild(tile, 0));
        Require(tile->SetSize(160, 140, 0));
        Require(tile->SetPosition(12 + (i % 6) * 168, 12 + (i / 6) * 150, 0));
        Require(tile->SetColour(CPixel(0xFF000000u | uint32_t(i * 0x081020)), 0));
        Require(tile->SetOpacity(i % 2 ? 160 : 255, 0));
        Require(tile->SetVisible(1, 0));
    }
    app.HeartbeatOn();

    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] {
            Require(root->InvalidateBounds(0));
            benchmark::DoNotOptimize(app.Heartbeat(0));
            Require(root->Present());
        });
        beside.Memcpy("vs_memcpy", size_t(kWidth) * kHeight * 4);
    }
    beside.Report();
    state.counters["widgets"] = double(root->CountWidgets() - 1);
    app.Quit();
}
BENCHMARK(BM_HeartbeatAndFullPresent)->UseManualTime()->Unit(benchmark::kMillisecond);

// An idle pass with no event pending, as a drag loop gives one on every pass (it pumps
// the toolkit's events first), beside a bare heartbeat pass of the same window with
// nothing to redraw. The counter is the idle pass's time over the heartbeat's.
void BM_IdlePassWithNothingPending(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!host::GetEventLoop().Start()) {
        state.SkipWithError("no window system");
        return;
    }
    CApp app;
    auto* root = new CBackdrop();
    if (app.CreateWindow(root, -1, kWindowPlaceCentreX | kWindowPlaceCentreY, zCFPoint(kWidth, kHeight),
                         zCFPoint(-1.0f, -1.0f), nullptr, 1) != kSuccess) {
        delete root;
        state.SkipWithError("no window");
        return;
    }
    for (int pass = 0; pass < 10; ++pass) host::GetEventLoop().ProcessPending();
    app.HeartbeatOn();

    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { benchmark::DoNotOptimize(app.IdlePass()); });
        beside.Yardstick("vs_heartbeat", [&] { benchmark::DoNotOptimize(app.Heartbeat(0)); });
    }
    beside.Report();
    app.Quit();
}
BENCHMARK(BM_IdlePassWithNothingPending)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
