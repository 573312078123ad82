#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/panes/reference/CKV2Reference.h"
#include "bench/Beside.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

// A zoom drag on a reference pane redraws its view on every pointer move: a 4000 x 3000
// picture into a 900 x 675 display image, the zoom growing a step a move and starting
// again (or held at 1, where the whole picture is shown). Each move draws the quick
// view from the picture's halvings; the exact view, which area-averages the picture,
// is drawn once when the drag ends. Beside a memcpy of the display image; one move
// should stay well within a 60 Hz frame (16.7 ms).
namespace {

enum class ViewKind { kQuick, kExact };

bool MakePicture(CImage& source) {
    if (!source.valid) return false;
    CImNav nav(&source, nullptr);
    for (int32_t y = 0; y < source.height; ++y)
        for (int32_t x = 0; x < source.width; ++x)
            nav.At(x, y) = 0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
                           static_cast<uint32_t>((y * 5) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
    return true;
}

void ZoomDrag(benchmark::State& state, ViewKind kind, bool zoomAtOne) {
    CImage source(4000, 3000);
    CImage display(900, 675);
    if (!MakePicture(source) || !display.valid) {
        state.SkipWithError("the images could not be made");
        return;
    }
    CKV2Reference pane;
    // The drag's first move makes the halvings; the moves measured here come after it.
    if (kind == ViewKind::kQuick && pane.RenderQuickView(&display, &source) != kSuccess) {
        state.SkipWithError("the view could not be drawn");
        return;
    }
    Beside beside(state);
    int32_t step = 0;
    for (auto _ : state) {
        pane.zoom = zoomAtOne ? 1.0f : 1.0f + static_cast<float>(step % 100) * 0.04f;
        pane.pan = zCFPoint(static_cast<float>(step % 37), static_cast<float>(step % 23));
        const zResult r = beside.Ours([&] {
            return kind == ViewKind::kQuick ? pane.RenderQuickView(&display, &source)
                                            : pane.RenderView(&display, &source);
        });
        if (r != kSuccess) {
            state.SkipWithError("the view could not be drawn");
            return;
        }
        beside.Memcpy("vs_memcpy", static_cast<size_t>(display.rowBytes) * static_cast<size_t>(display.height));
        ++step;
    }
    beside.Report();
}

// Every move of the drag.
void BM_ReferenceZoomDrag(benchmark::State& state) { ZoomDrag(state, ViewKind::kQuick, false); }
void BM_ReferenceZoomDragAtOne(benchmark::State& state) { ZoomDrag(state, ViewKind::kQuick, true); }
// The drag's end (and every move before the quick view).
void BM_ReferenceExactView(benchmark::State& state) { ZoomDrag(state, ViewKind::kExact, false); }
void BM_ReferenceExactViewAtOne(benchmark::State& state) { ZoomDrag(state, ViewKind::kExact, true); }

// The drag's first move: the halvings made, then the quick view at zoom 1.
void BM_ReferenceZoomDragFirstMove(benchmark::State& state) {
    CImage source(4000, 3000);
    CImage display(900, 675);
    if (!MakePicture(source) || !display.valid) {
        state.SkipWithError("the images could not be made");
        return;
    }
    Beside beside(state);
    for (auto _ : state) {
        CKV2Reference pane;
        const zResult r = beside.Ours([&] { return pane.RenderQuickView(&display, &source); });
        if (r != kSuccess) {
            state.SkipWithError("the view could not be drawn");
            return;
        }
        beside.Memcpy("vs_memcpy", static_cast<size_t>(source.rowBytes) * static_cast<size_t>(source.height));
    }
    beside.Report();
}

// A whole move as the pane makes it: the quick view into the display image, then the
// image widget's pyramid of it and its turned rendering (a 375-pixel square, tilted).
void BM_ReferenceZoomDragMove(benchmark::State& state) {
    auto* source = new CImage(4000, 3000);
    auto* display = new CImage(900, 675);
    CRotaterWidget widget;
    if (!MakePicture(*source) || !display->valid || widget.SetSourceImage(display, 0) != kSuccess ||
        widget.SetScale(900.0f / 1125.0f, 0) != kSuccess || widget.SetSize(375, 375, 0) != kSuccess ||
        widget.SetAngle(0.05f, 0) != kSuccess) {
        delete source;
        state.SkipWithError("the images could not be made");
        return;
    }
    CKV2Reference pane;
    pane.rotater = &widget;
    pane.sourceImage = source;
    if (pane.RedrawView(0, true) != kSuccess) {
        state.SkipWithError("the view could not be drawn");
        return;
    }
    Beside beside(state);
    int32_t step = 0;
    for (auto _ : state) {
        pane.zoom = 1.0f + static_cast<float>(step % 100) * 0.04f;
        pane.pan = zCFPoint(static_cast<float>(step % 37), static_cast<float>(step % 23));
        const zResult r = beside.Ours([&] { return pane.RedrawView(0, true); });
        if (r != kSuccess) {
            state.SkipWithError("the view could not be drawn");
            break;
        }
        beside.Memcpy("vs_memcpy", static_cast<size_t>(display->rowBytes) * static_cast<size_t>(display->height));
        ++step;
    }
    pane.rotater = nullptr;
    beside.Report();
}

}  // namespace

BENCHMARK(BM_ReferenceZoomDrag)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceZoomDragAtOne)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceExactView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceExactViewAtOne)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceZoomDragFirstMove)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceZoomDragMove)->UseManualTime()->Unit(benchmark::kMillisecond);
