#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/render/SheenRow.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/pixel/SimdLevel.h"
#include "tests/support/SimdLevels.h"

namespace {

uint32_t SheenRowRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 15);
}

// The alphas at the edges of each step of SheenOver, then random ones.
uint32_t SheenRowAlpha(uint32_t& seed, size_t i) {
    static const uint32_t kEdges[] = {0, 1, 2, 127, 128, 254, 255};
    return i < 7 * 7 ? kEdges[i % 7] : SheenRowRandom(seed) >> 24;
}

struct SheenRowCase {
    const char* name;
    int32_t count;
    uint32_t paperPair;
    int32_t opA;
    int32_t bareWeight;  // the bare paper's (k1)
};

// Lengths around the step of 8 and odd ones; layers at every alpha scale's
// ends; papers with and without a pair.
const SheenRowCase kSheenRowCases[] = {
    {"empty", 0, 0, 256, 255},
    {"one pixel", 1, 0x00800040u, 256, 255},
    {"seven", 7, 0x00FF00FFu, 205, 204},
    {"one step", 8, 0, 1, 0},
    {"step and one", 9, 0x00010002u, 128, 64},
    {"odd long", 263, 0x00400080u, 205, 102},
    {"whole row, no paper", 512, 0, 256, 0},
    {"odd, opacity 0", 61, 0x00FF0000u, 0, 0},
};
const std::vector<SimdLevel> kSheenRowLevels = MachineLevelsFrom(SimdLevel::kScalar);

// The row form at every level, from one pixel in (so the rows are not aligned),
// against SheenOver per pixel; "" or the first difference.
std::string SheenRowMismatch(const SheenRowCase& c, SimdLevel level) {
    zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
    uint32_t seed = 5 + static_cast<uint32_t>(c.count);
    const size_t n = static_cast<size_t>(c.count);
    std::vector<uint32_t> sheen(n + 2, 0xDEADBEEFu);
    std::vector<uint32_t> pairs(n + 1), start(n);
    std::vector<CPixel> colours(n + 1), over(n + 1);
    for (size_t i = 0; i < n; ++i) {
        start[i] = SheenRowRandom(seed) & 0xFF00FFu;
        sheen[i + 1] = start[i];
        colours[i + 1] = (SheenRowAlpha(seed, i) << 24) | (SheenRowRandom(seed) & 0xFFFFFF);
        over[i + 1] = (SheenRowAlpha(seed, i / 7) << 24) | (SheenRowRandom(seed) & 0xFFFFFF);
        pairs[i + 1] = SheenRowRandom(seed) & 0xFF00FFu;
    }
    SheenOverRow(sheen.data() + 1, colours.data() + 1, pairs.data() + 1, over.data() + 1, c.count, c.paperPair, c.opA,
                 c.bareWeight);
    if (sheen[0] != 0xDEADBEEFu || sheen[n + 1] != 0xDEADBEEFu) return "wrote outside the row";
    for (size_t i = 0; i < n; ++i) {
        const uint32_t expected = SheenOver(start[i], colours[i + 1], pairs[i + 1], over[i + 1], c.paperPair, c.opA,
                                             c.bareWeight);
        if (sheen[i + 1] != expected) {
            char text[120];
            std::snprintf(text, sizeof text, "pixel %zu: %06X, not %06X", i, sheen[i + 1], expected);
            return text;
        }
    }
    return "";
}

TEST(SheenRow, RowMatchesThePixelRuleAtEveryLevel) {
    for (const SheenRowCase& c : kSheenRowCases)
        for (SimdLevel level : kSheenRowLevels)
            EXPECT_EQ(SheenRowMismatch(c, level), "") << c.name << ", level " << static_cast<int>(level);
}

// The rule itself, on hand-worked pixels.
TEST(SheenRow, PixelRuleMovesThePairByThePaintThatShows) {
    struct Row {
        const char* name;
        uint32_t s;
        CPixel c;
        uint32_t R;
        CPixel t;
        uint32_t paperPair;
        int32_t opA;
        int32_t bareWeight;
        uint32_t expected;
    };
    const Row rows[] = {
        {"nothing shows", 0x00100020u, 0xFF000000u, 0x00FF00FFu, 0x00000000u, 0, 256, 0, 0x00100020u},
        {"opaque paint takes its pair", 0x00100020u, 0xFF000000u, 0x00FF0080u, 0xFF000000u, 0, 256, 255, 0x00FF0080u},
        // As where no cell is: the paper's pair by the paper's weight (255 / 256 of the way).
        {"clear paint shows the bare paper's pair", 0, 0x00000000u, 0x00FF00FFu, 0xFF000000u, 0x00400020u, 256, 255,
         0x003F001Fu},
        {"clear paint on a clear paper leaves the pair", 0x00100020u, 0x00FFFFFFu, 0x00FF00FFu, 0x00000000u,
         0x00400020u, 256, 255, 0x00100020u},
        {"half the layer moves half way", 0, 0xFF000000u, 0x00800040u, 0xFF000000u, 0, 128, 0, 0x00400020u},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SheenOver(r.s, r.c, r.R, r.t, r.paperPair, r.opA, r.bareWeight), r.expected) << r.name;
}

}  // namespace
