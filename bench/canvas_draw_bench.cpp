#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "app/paint/canvas/CCanvas.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

// Drawing a 1024 x 768 canvas view from a 2048 x 1536 display image: unrotated at zoom
// 1.0 (a copy), 0.5 (box filter) and 0.75 (smooth bilinear), and turned by 0.1 turn
// (the inverse map) at zoom 1.0 with the page's shadow, beside memcpy of the view's
// bytes. A rotated full redraw has the 10 ms heartbeat to fit in.
namespace {

constexpr int32_t kViewWidth = 1024;
constexpr int32_t kViewHeight = 768;

struct DrawScene {
    DrawScene(float zoom, float turns) {
        canvas.width = 2048;
        canvas.height = 1536;
        canvas.zoom = zoom;
        canvas.rotation = turns;
        canvas.displayImage = new CImage(canvas.width, canvas.height);
        CImNav nav(canvas.displayImage, nullptr);
        uint32_t x = 7;
        for (int32_t row = 0; row < nav.height; ++row)
            for (int32_t col = 0; col < nav.width; ++col) {
                x = x * 1664525u + 1013904223u;
                nav.At(col, row) = 0xFF000000u | (x >> 8);
            }
        // The page centred on the view, larger than it: every view pixel is drawn.
        const auto w = static_cast<int32_t>(static_cast<float>(canvas.width) * zoom);
        const auto h = static_cast<int32_t>(static_cast<float>(canvas.height) * zoom);
        canvas.viewRect = zCRect((kViewWidth - w) / 2, (kViewHeight - h) / 2, (kViewWidth - w) / 2 + w,
                                 (kViewHeight - h) / 2 + h);
    }
    CCanvas canvas;
    CImage target{kViewWidth, kViewHeight};
};

void BM_DrawView(benchmark::State& state, float zoom, float turns) {
    DrawScene scene(zoom, turns);
    Beside beside(state);
    const zCRect all(0, 0, kViewWidth, kViewHeight);
    for (auto _ : state) {
        beside.Ours([&] { benchmark::DoNotOptimize(scene.canvas.Draw(all, &scene.target, 255)); });
        beside.Memcpy("x_memcpy", size_t{kViewWidth} * kViewHeight * 4);
    }
    beside.Report();
}

}  // namespace

BENCHMARK_CAPTURE(BM_DrawView, zoom_1_0, 1.0f, 0.0f)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawView, zoom_0_5, 0.5f, 0.0f)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawView, zoom_0_75, 0.75f, 0.0f)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawView, turned_0_1, 1.0f, 0.1f)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawView, turned_0_1_zoom_0_5, 0.5f, 0.1f)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
