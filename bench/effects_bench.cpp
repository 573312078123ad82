#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/widget/CWidget.h"

// Widget effects drawing their whole rectangle: a shadow and a glow of a 400 x 300
// widget, each from its profiles and from a blurred image, and a 1024 x 768 gradient.
// Each iteration renders into the target, then copies the target's bytes with memcpy;
// the reported time is the render's, the counter the ratio of the two.

namespace {

struct Scene {
    CWidget owner;
    std::unique_ptr<CImage> target;
    CWidgetEffectBase* effect;

    Scene(int32_t w, int32_t h, CWidgetEffectBase* made) : effect(made) {
        owner.bounds = zCRect(0, 0, w, h);
        owner.visible = 1;
        Require(owner.SetUnderEffect(effect, 0, 0));
        const zCRect& r = effect->effectRect;
        target = std::make_unique<CImage>(r.right - r.left, r.bottom - r.top);
        CImNav(target.get(), nullptr).Fill(0xFF808080u);
        target->originX = -r.left;
        target->originY = -r.top;
    }
    // The image form: a rounded shape of the owner's size.
    void UseImage() {
        const int32_t w = owner.GetWidth();
        const int32_t h = owner.GetHeight();
        CImage shape(w, h);
        CImNav nav(&shape, nullptr);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t dx = x < 40 ? 40 - x : x >= w - 40 ? x - (w - 41) : 0;
                const int32_t dy = y < 40 ? 40 - y : y >= h - 40 ? y - (h - 41) : 0;
                nav.At(x, y) = dx * dx + dy * dy <= 1600 ? 0xFF000000u : 0;
            }
        Require(effect->ApplyImage(&shape));
    }
};

void Run(benchmark::State& state, Scene& scene) {
    CImage& image = *scene.target;
    const size_t bytes = size_t(image.width) * size_t(image.height) * 4;
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] {
            Require(scene.effect->Render(scene.effect->effectRect, &image, 255));
            benchmark::DoNotOptimize(image.pixels);
        });
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
    state.counters["pixels"] = double(image.width) * image.height;
}

void BM_ShadowProfile(benchmark::State& state) {
    Scene scene(400, 300, new CWidgetEffectShadow);
    Run(state, scene);
}
BENCHMARK(BM_ShadowProfile)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ShadowImage(benchmark::State& state) {
    Scene scene(400, 300, new CWidgetEffectShadow);
    scene.UseImage();
    Run(state, scene);
}
BENCHMARK(BM_ShadowImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GlowProfile(benchmark::State& state) {
    Scene scene(400, 300, new CWidgetEffectGlow);
    Run(state, scene);
}
BENCHMARK(BM_GlowProfile)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GlowImage(benchmark::State& state) {
    Scene scene(400, 300, new CWidgetEffectGlow);
    scene.UseImage();
    Run(state, scene);
}
BENCHMARK(BM_GlowImage)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The image shadow's build: the blur and the run-length mask, once per apply.
void BM_ShadowImageApply(benchmark::State& state) {
    Scene scene(400, 300, new CWidgetEffectShadow);
    const size_t bytes = size_t(400) * 300 * 4;
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { scene.UseImage(); });
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
}
BENCHMARK(BM_ShadowImageApply)->UseManualTime()->Unit(benchmark::kMillisecond);

// Gradient type 0 linear at an angle, 1 radial, 2 angular; blended over.
void BM_Gradient(benchmark::State& state) {
    auto* gradient = new CWidgetEffectGradient;
    gradient->type = int32_t(state.range(0));
    gradient->angle = 0.1f;
    gradient->gradient.AddPoint(0xC0FF8000u, 0.5f);
    Scene scene(1024, 768, gradient);
    Run(state, scene);
}
BENCHMARK(BM_Gradient)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
