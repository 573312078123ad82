#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/panes/reference/CKV2Reference.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

// A zoom drag on a reference pane redraws its view on every pointer move: RenderView of
// a 4000 x 3000 picture into a 900 x 675 display image, the zoom growing a step a move
// and starting again. Beside a memcpy of the display image; one move should stay within
// a 60 Hz frame (16.7 ms).
namespace {

void BM_ReferenceZoomDrag(benchmark::State& state) {
    CImage source(4000, 3000);
    CImage display(900, 675);
    if (!source.valid || !display.valid) {
        state.SkipWithError("the images could not be made");
        return;
    }
    {
        CImNav nav(&source, nullptr);
        for (int32_t y = 0; y < source.height; ++y)
            for (int32_t x = 0; x < source.width; ++x)
                nav.At(x, y) = 0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
                               static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
    }
    CKV2Reference pane;
    Beside beside(state);
    int32_t step = 0;
    for (auto _ : state) {
        pane.zoom = 1.0f + static_cast<float>(step % 100) * 0.04f;
        pane.pan = zCFPoint(static_cast<float>(step % 37), static_cast<float>(step % 23));
        const zResult r = beside.Ours([&] { return pane.RenderView(&display, &source); });
        if (r != kSuccess) {
            state.SkipWithError("the view could not be drawn");
            return;
        }
        beside.Memcpy("vs_memcpy", static_cast<size_t>(display.rowBytes) * static_cast<size_t>(display.height));
        ++step;
    }
    beside.Report();
}

}  // namespace

BENCHMARK(BM_ReferenceZoomDrag)->UseManualTime()->Unit(benchmark::kMillisecond);
