// Text: 1000 characters rendered into a coverage image and a paragraph laid out
// through the renderer, beside the font engine rendering the same glyphs on its own.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/host/fonts.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/render/CTextRenderer.h"
#include "tests/framework/text/ShippedFonts.h"

namespace {

std::u16string Paragraph() {
    std::u16string text;
    while (text.size() < 1000) text += u"The quick brown fox jumps over the lazy dog. ";
    text.resize(1000);
    return text;
}

struct Setup {
    Setup() {
        BuildTextGammaTables(1.3f);
        renderer.pixelSize = 14;
        renderer.wrap = 1;
    }
    ShippedFonts shipped;
    CTextRenderer renderer;
    std::u16string text = Paragraph();
};

// The font engine rendering the same 1000 glyphs on its own, pen advancing: the
// yardstick.
void EngineRendersSameGlyphs(Setup& s, host::FontFace* face) {
    host::Fonts& fonts = host::GetFonts();
    int64_t pen = 0;
    for (char16_t c : s.text) {
        const uint32_t glyph = fonts.GlyphIndex(face, c);
        host::GlyphBitmap bitmap;
        fonts.RenderGlyph(face, glyph, pen, 0, &bitmap);
        benchmark::DoNotOptimize(bitmap.buffer);
        int64_t advance = 0;
        fonts.GlyphAdvance(face, glyph, &advance);
        pen += advance;
    }
}

// x_engine: the renderer's time over the engine's for the same glyphs.
void BM_RendererWrappedParagraph(benchmark::State& state) {
    Setup s;
    CImage8 image(400, 10);
    host::FontFace* face = nullptr;
    Require(s.renderer.GetFace(&face));
    Beside beside(state);
    for (auto _ : state) {
        beside.Ours([&] {
            Require(s.renderer.DrawWrappedText(zCString(s.text.c_str()), &image, 1));
            benchmark::DoNotOptimize(image.height);
        });
        beside.Yardstick("x_engine", [&] { EngineRendersSameGlyphs(s, face); });
    }
    beside.Report();
    state.counters["chars/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RendererWrappedParagraph)->UseManualTime();

}  // namespace
