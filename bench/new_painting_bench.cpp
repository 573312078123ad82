// The new painting pane's backdrop on a 2560 x 1440 window: reduced, blurred with radius
// 40 and enlarged, beside a memcpy of the window image. Opening the pane has one 60 Hz
// frame (16.7 ms) for it.

#include <benchmark/benchmark.h>

#include "app/panes/canvas/PaintingSize.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

void BM_NewPaintingBackdrop(benchmark::State& state) {
    CImage window(2560, 1440);
    CImage target(2560, 1440);
    {
        CImNav nav(&window, nullptr);
        for (int32_t y = 0; y < window.height; ++y)
            for (int32_t x = 0; x < window.width; ++x)
                nav.At(x, y) = 0xFF000000u | static_cast<CPixel>((x * 7) & 0xFF) << 16 | static_cast<CPixel>(y & 0xFF);
    }
    const size_t bytes = static_cast<size_t>(window.width) * window.height * sizeof(CPixel);
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { benchmark::DoNotOptimize(DrawBlurredCopy(&window, &target)); });
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
}
BENCHMARK(BM_NewPaintingBackdrop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
