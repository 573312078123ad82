#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/Beside.h"
#include "framework/imaging/image/CImage.h"
#include "tests/app/stencils/StencilStage.h"

// A 2000 x 1500 image stencil dragged across a 1024 x 768 view at zoom 1 and 0.5: per
// step the quick drawing and both mask updates (style 1 keeps both masks), and the
// full drawing when it is let go (every 16th step). A drag goes 16 steps of (3, 2) pixels
// one way and the next drag as many back, so every run covers the same places and a
// step's work does not depend on how many steps are run. And a ruler 1200 pixels long
// drawn in full. Each beside a memcpy of the stencil's display image; a drag step should
// stay within 30 memcpys.
namespace {

using stencilstage::StencilStage;

uint8_t StencilBenchShape(int32_t x, int32_t y) {
    const int32_t dx = x - 1000;
    const int32_t dy = y - 750;
    return dx * dx / 4 + dy * dy < 600 * 600 ? 255 : static_cast<uint8_t>((x ^ y) & 31);
}

struct StencilBenchStage : StencilStage {
    StencilBenchStage() : StencilStage(stencilstage::Resources::kFonts, 2400, 1800) {
        (void)backdrop.SetSize(1024, 768, 0);
        (void)view->SetSize(1024, 768, 0);
        (void)layer->SetSize(1024, 768, 0);
        (void)guide.SetSize(1024, 768);
    }
};

void BM_DragImageStencil(benchmark::State& state) {
    const float zoom = static_cast<float>(state.range(0)) / 100.0f;
    StencilBenchStage stage;
    stage.SetView(zoom, 0.0f, zCPoint(-200, -150));
    stage.Reposition();
    CFrisketWidget* s = stage.Install(stencilstage::MakeShape(2000, 1500, StencilBenchShape), 1, 1.0f, 0.0f,
                                      zCFPoint(0, 0));
    if (!s) {
        state.SkipWithError("the stencil could not be installed");
        return;
    }
    // A drag lifts the shadow, as the stencil's pointer handling does.
    auto* shadow = static_cast<CWidgetEffectFrisketShadow*>(s->GetUnderEffect(0));
    Beside beside(state);
    int32_t step = 0;
    for (auto _ : state) {
        const bool release = step % 16 == 15;
        beside.Ours([&] {
            if (step % 16 == 0) {
                (void)s->SetDragging(1, 0);
                (void)shadow->SetRaised(1, 0);
            }
            const zCRect oldCanvas = s->GetCanvasBounds();
            const zCRect oldWidget = s->bounds;
            const float way = (step / 16) % 2 ? -1.0f : 1.0f;
            (void)s->SetCentre(zCFPoint(s->centre.x + 3.0f * way, s->centre.y + 2.0f * way), 0);
            (void)s->Rebuild(0);
            (void)stage.manager.UpdateMasks(s, oldCanvas, oldWidget);
            if (release) {
                (void)shadow->SetRaised(0, 0);
                (void)s->SetDragging(0, 0);
            }
        });
        ++step;
        beside.Memcpy("x_memcpy", static_cast<size_t>(s->GetWidth()) * s->GetHeight() * 4);
    }
    beside.Report();
}

void BM_DrawRuler(benchmark::State& state) {
    StencilBenchStage stage;
    stage.SetView(1.0f, 0.0f, zCPoint(-200, -150));
    CFrisketWidget* ruler = stage.InstallRuler(1, 1.0f, 0.1f, zCFPoint(0, 0));
    if (!ruler || ruler->SetRulerLength(1200.0f, 1) != kSuccess) {
        state.SkipWithError("the ruler could not be installed");
        return;
    }
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] {
            ruler->dirty = 1;
            (void)ruler->DrawRuler();
        });
        beside.Memcpy("x_memcpy", static_cast<size_t>(ruler->GetWidth()) * ruler->GetHeight() * 4);
    }
    beside.Report();
}

}  // namespace

BENCHMARK(BM_DragImageStencil)->Arg(100)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRuler)->UseManualTime()->Unit(benchmark::kMicrosecond);
