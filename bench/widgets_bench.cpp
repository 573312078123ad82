#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/host/surface.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

// Presenting a 1024 x 768 window: a backdrop holding 30 widgets (a full-size panel, a
// toolbar of buttons, a few translucent panes with children), fully dirty and with one
// small dirty rectangle. Each iteration presents, then copies the window's bytes with
// memcpy; the reported time is the present's, the counter the ratio of the two.

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// The window: presented pixels land in a plain buffer, as a window backend's would.
class BufferSurface : public host::Surface {
public:
    BufferSurface() : pixels(size_t(kWidth) * kHeight) {}
    bool BeginDrawing() override { return true; }
    void DrawPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* from,
                    ptrdiff_t rowWords) override {
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(&pixels[size_t(y + row) * kWidth + size_t(x)], from + row * rowWords,
                        size_t(width) * sizeof(uint32_t));
    }
    void CopyPixels(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void EndDrawing() override {}
    std::vector<uint32_t> pixels;
};

class BenchShell : public CWidgetShell {
public:
    CWindowBase* GetCurrentWindow() override { return Window(); }
    CWidget* GetWindowRoot(CWindowBase*) override { return nullptr; }
    int32_t RouteMessage(uint32_t, intptr_t, intptr_t) override { return 0; }
    int32_t IdlePass() override { return 0; }
    host::Surface* GetWindowSurface(CWindowBase*) override { return &surface; }
    CWindowBase* Window() { return reinterpret_cast<CWindowBase*>(&tag_); }
    BufferSurface surface;

private:
    int tag_ = 0;
};

// A widget that blends its colour over what lies behind it at its effective opacity,
// the work a coloured panel does, a row at a time.
class Tinted : public CWidget {
public:
    Tinted(int32_t x, int32_t y, int32_t w, int32_t h, CPixel colour, int32_t alpha) : colour_(colour) {
        *GetLayoutSpec() = {.x = float(x), .y = float(y), .width = float(w), .height = float(h)};
        visible = 1;
        opacity = alpha;
    }
    uint32_t GetClassTag() override { return 0x74696E74; }  // 'tint'
    zResult Draw(const zCRect& area, CImage* target, int32_t o) override {
        CImNav nav(target, &area);
        if (!nav.valid) return kOutOfMemory;
        const CPixel source = colour_;
        if (o >= 255) {
            nav.Fill(source);
            return kSuccess;
        }
        for (int32_t y = 0; y < nav.height; ++y) BlendPixelAlphaRow(nav.Row(y), nav.width, uint32_t(o), source);
        return kSuccess;
    }

private:
    CPixel colour_;
};

struct Scene {
    BenchShell shell;
    CBackdrop root;

    Scene() {
        root.window = shell.Window();
        Require(root.SetSize(kWidth, kHeight, 0));
        root.EnablePresent();
        Require(root.AddChild(new Tinted(0, 0, kWidth, kHeight, 0xFF404040, 255), 0));
        // A toolbar of 16 buttons.
        auto* bar = new Tinted(0, 0, kWidth, 40, 0xFF202020, 255);
        Require(root.AddChild(bar, 0));
        for (int32_t i = 0; i < 16; ++i) Require(bar->AddChild(new Tinted(4 + i * 44, 4, 40, 32, 0xFF808080, 255), 0));
        // Three translucent panes with three children each.
        for (int32_t p = 0; p < 3; ++p) {
            auto* pane = new Tinted(40 + p * 320, 100, 280, 600, 0xFF3060A0, 200);
            Require(root.AddChild(pane, 0));
            for (int32_t c = 0; c < 3; ++c) {
                Require(pane->AddChild(new Tinted(10, 10 + c * 190, 260, 180, 0xFFE0E0E0, 160), 0));
            }
        }
        (void)root.Present();  // timed call: its result is the tests' concern
    }
    // Last, so the root is made before the shell is installed and goes after it.
    zCServiceScope<CWidgetShell> installed{gWidgetShell, &shell};
};

void Run(benchmark::State& state, const zCRect& dirty) {
    Scene scene;
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] { (void)scene.root.InvalidateRect(dirty, 1); });  // timed call: its result is the tests' concern
        beside.Memcpy("vs_memcpy", bytes);
    }
    beside.Report();
    state.counters["widgets"] = double(scene.root.CountWidgets() - 1);
}

void BM_PresentFull(benchmark::State& state) { Run(state, zCRect(0, 0, kWidth, kHeight)); }
BENCHMARK(BM_PresentFull)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PresentSmallRect(benchmark::State& state) { Run(state, zCRect(500, 300, 532, 332)); }
BENCHMARK(BM_PresentSmallRect)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
