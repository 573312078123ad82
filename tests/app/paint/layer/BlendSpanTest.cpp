#include "app/paint/layer/BlendSpan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/layer/LayerBlend.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/pixel/SimdLevel.h"
#include "tests/support/SimdLevels.h"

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

// The span at a SIMD level, drawn from one pixel in (so the rows are not aligned) from
// pixels, or from cells over the paper where cells is not empty.
std::vector<CPixel> SpanAtLevel(SimdLevel level, const std::vector<CPixel>& below, const std::vector<CPixel>& pixels,
                                const std::vector<CPaintCell>& cells, CPixel paper, const SpanBlend& how) {
    zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
    const int32_t count = static_cast<int32_t>(below.size());
    std::vector<CPixel> row(below.size() + 1, 0xDEADBEEFu);
    std::copy(below.begin(), below.end(), row.begin() + 1);
    std::vector<CPixel> source(pixels.size() + 1);
    std::copy(pixels.begin(), pixels.end(), source.begin() + 1);
    if (cells.empty())
        BlendSpan(row.data() + 1, source.data() + 1, count, 7, how);
    else
        BlendSpan(row.data() + 1, cells.data(), paper, count, 7, how);
    if (row[0] != 0xDEADBEEFu) ADD_FAILURE() << "wrote before the row";
    return std::vector<CPixel>(row.begin() + 1, row.end());
}

// The vector rows against the scalar loops, bit for bit: every mode with the full
// over-base (the one layers are drawn with), at opacities across the scale, over rows
// whose lengths are not whole steps and whose alphas sit on the rules' edges. The
// channel rules branch on channel values, so one row holds every pair of them.
TEST(BlendSpan, VectorRowsAreTheScalarLoopsBitForBit) {
    struct Row {
        const char* name;
        std::vector<CPixel> below, source;
        std::vector<int32_t> ops;
    };
    std::vector<Row> rows;
    for (int32_t count : {1, 7, 9, 63, 65, 131, 1027})
        rows.push_back({"random", EdgeAlphaPixels(count, 10u + count), EdgeAlphaPixels(count, 20u + count),
                        {1, 77, 128, 255, 256}});
    Row pairs{"every channel pair", {}, {}, {128, 256}};
    const std::vector<CPixel> belowAlphas = EdgeAlphaPixels(65536, 30), sourceAlphas = EdgeAlphaPixels(65536, 31);
    for (uint32_t d = 0; d < 256; ++d)
        for (uint32_t s = 0; s < 256; ++s) {
            const size_t i = pairs.below.size();
            pairs.below.push_back((belowAlphas[i] & 0xFF000000u) | (d << 16) | ((255 - d) << 8) | ((d * 7) & 255));
            pairs.source.push_back((sourceAlphas[i] & 0xFF000000u) | (s << 16) | ((s * 7) & 255) << 8 | (255 - s));
        }
    pairs.below.pop_back();
    pairs.source.pop_back();
    rows.push_back(pairs);

    struct From {
        const char* name;
        bool cells;
        CPixel paper;
    };
    const From froms[] = {
        {"pixels", false, 0}, {"cells over no paper", true, 0}, {"cells over a paper", true, 0xC0F0E0D0}};
    for (const Row& row : rows) {
        std::vector<CPaintCell> cells(row.source.size(), CPaintCell{});
        for (size_t i = 0; i < cells.size(); ++i) cells[i].colour = row.source[i];
        for (const From& from : froms)
            for (int32_t mode = kLayerBlendNormal; mode <= kLayerBlendPassThrough; ++mode)
                for (int32_t op : row.ops) {
                    const SpanBlend how{op, SelectLayerBlend(mode, kOverBaseFull), false};
                    const std::vector<CPaintCell> none;
                    const std::vector<CPaintCell>& through = from.cells ? cells : none;
                    const std::vector<CPixel> want =
                        SpanAtLevel(SimdLevel::kScalar, row.below, row.source, through, from.paper, how);
                    for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
                        const std::vector<CPixel> got =
                            SpanAtLevel(level, row.below, row.source, through, from.paper, how);
                        for (size_t i = 0; i < got.size(); ++i) {
                            if (got[i] == want[i]) continue;
                            ADD_FAILURE() << row.name << " of " << got.size() << ", " << from.name << ", mode "
                                          << mode << ", op " << op << ", level " << static_cast<int>(level)
                                          << ": column " << i << " is " << PixelText(got[i])
                                          << ", the scalar loop gives " << PixelText(want[i]);
                            break;
                        }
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
