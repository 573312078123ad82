#include "app/paint/layer/BlendSpan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/layer/LayerBlend.h"

namespace {

std::string PixelText(CPixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", p);
    return text;
}

uint32_t NextSpanRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// Pixels of every colour with the alphas that sit on the edges of the rules (none,
// nearly none, half, nearly whole, whole) among random ones.
std::vector<CPixel> EdgeAlphaPixels(int32_t count, uint32_t salt) {
    static const uint32_t kAlphas[] = {0, 1, 127, 128, 254, 255};
    std::vector<CPixel> out;
    uint32_t x = salt;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t r = NextSpanRandom(x);
        const uint32_t alpha = i % 3 == 0 ? (r >> 24) : kAlphas[(r >> 8) % 6];
        out.push_back((alpha << 24) | (r & 0x00FFFFFFu));
    }
    return out;
}

// One pixel's rules, each pinned by a case whose value follows from the rule alone.
TEST(BlendSpan, OnePixelScalesSkipsCopiesOrBlends) {
    const LayerBlendSelection normal = SelectLayerBlend(kLayerBlendNormal, kOverBaseFull);
    const LayerBlendSelection multiply = SelectLayerBlend(kLayerBlendMultiply, kOverBaseCopy);
    const CPixel backdrop = 0xFF808080;
    struct Case {
        const char* name;
        CPixel d, s;
        SpanBlend how;
        const CPixel* backdrop;
        CPixel expected;
    } cases[] = {
        {"opacity 0 draws nothing", 0xFF102030, 0xFFFFFFFF, {0, normal, false}, nullptr, 0xFF102030},
        {"scaled to alpha 0, even a copy draws nothing", 0xFF102030, 0xFFFFFFFF, {1, normal, true}, nullptr,
         0xFF102030},
        {"a copy takes the scaled pixel", 0xFF102030, 0xFF112233, {128, normal, true}, nullptr, 0x7F112233},
        {"a copy of a transparent pixel leaves the row", 0xFF102030, 0x00112233, {256, normal, true}, nullptr,
         0xFF102030},
        {"whole opacity keeps the alpha", 0xFF000000, 0xFFFFFFFF, {256, normal, false}, nullptr, 0xFFFFFFFF},
        // Onto a transparent row the mode's frame gives the source itself...
        {"a mode onto nothing is the source", 0, 0xFF808080, {256, multiply, false}, nullptr, 0xFF808080},
        // ...but over the backdrop it multiplies with it: 128 x 128 >> 8 = 64.
        {"a mode over the backdrop", 0, 0xFF808080, {256, multiply, false}, &backdrop, 0xFF404040},
    };
    for (const Case& c : cases) {
        CPixel d = c.d;
        BlendSpanPixel(d, c.s, 0, c.how, PaintGammaTables(), c.backdrop);
        EXPECT_EQ(PixelText(d), PixelText(c.expected)) << c.name;
    }
}

// Every mode and over-base, drawn, copied and merged over a backdrop, at the opacity
// edges and with seeds that wrap inside the span, from pixels or from cells over a
// paper: the span gives what the pixel rule gives each pixel with the seed of its
// column. 150 pixels cross the batches.
TEST(BlendSpan, EverySpanIsThePixelRuleColumnByColumn) {
    enum Lay { kBlend, kCopy, kOverBackdrop };
    static const char* const kLayNames[] = {"blend", "copy", "over backdrop"};
    enum From { kPixels, kCells, kPaperAlone };
    struct Source {
        const char* name;
        From from;
        CPixel paper;
    };
    const Source sources[] = {
        {"pixels", kPixels, 0},
        {"cells over a paper", kCells, 0xC0F0E0D0},
        {"cells over no paper", kCells, 0},
        {"the paper alone", kPaperAlone, 0xC0F0E0D0},
    };
    constexpr int32_t kCount = 150;
    const std::vector<CPixel> pixels = EdgeAlphaPixels(kCount, 1);
    const std::vector<CPixel> below = EdgeAlphaPixels(kCount, 2);
    const std::vector<CPixel> backdrop = EdgeAlphaPixels(kCount, 3);
    std::vector<CPaintCell> cells(kCount, CPaintCell{});
    for (int32_t i = 0; i < kCount; ++i) cells[i].colour = pixels[i];
    for (const Source& from : sources) {
        // What the pixel rule is given for each column.
        std::vector<CPixel> source = pixels;
        if (from.from != kPixels)
            for (int32_t i = 0; i < kCount; ++i) {
                source[i] = from.paper;
                if (from.from == kCells) GammaBlendPixelOver(source[i], pixels[i], PaintGammaTables());
            }
        for (int32_t mode = kLayerBlendNormal; mode <= kLayerBlendPassThrough; ++mode)
            for (int32_t overBase : {kOverBaseCopy, kOverBaseOpaque, kOverBaseFull})
                for (Lay lay : {kBlend, kCopy, kOverBackdrop})
                    for (int32_t op : {0, 1, 128, 256})
                        for (uint32_t seed : {0u, 0xFFFFFFC0u}) {
                            const SpanBlend how{op, SelectLayerBlend(mode, overBase), lay == kCopy};
                            const CPixel* under = lay == kOverBackdrop ? backdrop.data() : nullptr;
                            std::vector<CPixel> want = below;
                            for (int32_t i = 0; i < kCount; ++i)
                                BlendSpanPixel(want[i], source[i], seed + static_cast<uint32_t>(i), how,
                                               PaintGammaTables(), under ? under + i : nullptr);
                            std::vector<CPixel> got = below;
                            if (from.from == kPixels)
                                BlendSpan(got.data(), pixels.data(), kCount, seed, how, under);
                            else
                                BlendSpan(got.data(), from.from == kCells ? cells.data() : nullptr, from.paper,
                                          kCount, seed, how, under);
                            for (int32_t i = 0; i < kCount; ++i) {
                                if (got[i] == want[i]) continue;
                                ADD_FAILURE() << from.name << ", mode " << mode << ", over-base " << overBase
                                              << ", " << kLayNames[lay] << ", op " << op << ", seed " << seed
                                              << ": column " << i << " is " << PixelText(got[i])
                                              << ", the pixel rule gives " << PixelText(want[i]);
                                break;
                            }
                        }
    }
}

TEST(PaperPixel, TheAmountScalesThePapersAlpha) {
    struct Case {
        const char* name;
        CPixel colour;
        int32_t amount;
        CPixel expected;
    } cases[] = {
        {"the whole amount keeps an opaque paper", 0xFFFFFFFA, 255, 0xFFFFFFFA},
        {"the whole amount keeps a paper's own alpha", 0x80FFFFFA, 255, 0x80FFFFFA},
        {"half the amount, half the alpha", 0xFFFFFFFA, 128, 0x80FFFFFA},
        {"no amount, no paper", 0xFFFFFFFA, 0, 0x00FFFFFA},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelText(PaperPixel(c.colour, c.amount)), PixelText(c.expected)) << c.name;
}

}  // namespace
