/*
 * Times one pointer move of the brush outline without a real window. CollectingView records the
 * rectangles that the cursor manager invalidates, and the same timed step hands each of them to
 * Draw, which paints into a plain image. The rows they span then set the size of the memcpy run in
 * that iteration.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "app/tools/oil/COilPaintNew.h"
#include "bench/Beside.h"
#include "framework/imaging/draw/CRegion.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

// The oil brush's outline (radius 100) moved across a 1024 x 768 view: per pointer move
// RenderOutline invalidates the old and the new ellipse and Draw repaints the outline in
// the invalidated rows, beside memcpy of those rows. A pointer move must cost well under
// the 10 ms heartbeat.
namespace {

constexpr int32_t kViewWidth = 1024;
constexpr int32_t kViewHeight = 768;

// Fixes the size at 200, a diameter, whatever the argument, so each move has an outline of radius
// 100.
class BigOilBrush : public COilPaintNew {
public:
    float GetBrushSize(float) override { return 200.0f; }
};

// A canvas port that keeps only the invalidated rectangles; the list grows until the benchmark
// clears it before each move.
class CollectingView : public CCanvasPort {
public:
    zCPoint Size() override { return zCPoint(kViewWidth, kViewHeight); }
    bool GetParentSize(zCPoint&) override { return false; }
    zCPoint WindowSize() override { return Size(); }
    void Invalidate() override {}
    void InvalidateRect(const zCRect& r) override { rects.push_back(r); }
    void ScrollRegion(const CRegion&, const zCPoint&) override {}
    void Present() override {}
    int32_t SetPresentHeld(int32_t) override { return 0; }
    void ToWindow(zCPoint&) override {}
    void AttachInputSink(CCanvasInputSink*) override {}
    void DetachInputSink(CCanvasInputSink*) override {}
    std::vector<zCRect> rects;
};

void BM_MoveOutline(benchmark::State& state) {
    CollectingView view;
    CToolCanvas canvas;
    BigOilBrush tool;
    canvas.viewPort = &view;
    canvas.currentTool = &tool;
    CKV2CursorManager manager;
    manager.canvas = &canvas;
    CImage image(kViewWidth, kViewHeight);
    CImNav(&image, nullptr).Fill(0xFF806040);
    Beside beside(state);
    int32_t step = 0;
    for (auto _ : state) {
        // The centre stays within 120 to 899 across and 120 to 639 down, so a radius of 100 never
        // leaves the view. Step 0 is at (120, 120), step 1 at (127, 125); at step 112 x wraps to
        // 124.
        const float x = static_cast<float>(120 + (step * 7) % 780);
        const float y = static_cast<float>(120 + (step * 5) % 520);
        ++step;
        const CStrokeSample sample(x, y, 0.5f, 1.0f, 0.0f, 0);
        view.rects.clear();
        beside.Ours([&] {
            manager.RenderOutline(&sample, 0);
            for (const zCRect& r : view.rects) manager.Draw(r, &image);
        });
        // Starting with top below bottom makes an empty list give zero rows. Rectangles over rows
        // 20 to 220 and 25 to 225 would give 205 rows, or 839,680 bytes; rows in a gap between
        // rectangles count too.
        int32_t top = kViewHeight, bottom = 0;
        for (const zCRect& r : view.rects) {
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
        }
        const size_t rows = bottom > top ? static_cast<size_t>(bottom - top) : 0;
        beside.Memcpy("x_memcpy_rows", rows * kViewWidth * 4);
    }
    beside.Report();
}

}  // namespace

BENCHMARK(BM_MoveOutline)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
