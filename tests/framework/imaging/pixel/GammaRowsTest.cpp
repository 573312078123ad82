#include "framework/imaging/pixel/GammaRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/pixel/SimdLevel.h"
#include "tests/support/GammaRowCheck.h"
#include "tests/support/SimdLevels.h"

namespace {

uint32_t NextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 15);
}

// Blends src over dst with the row function at `level` (from one pixel in, so the rows
// are not aligned, and over a length that is not a whole number of steps) and compares
// every pixel with the per-pixel blend. Returns "" or the first difference.
std::string RowMismatch(SimdLevel level, const std::vector<CPixel>& dst, const std::vector<CPixel>& src,
                        const CGammaTables& tables) {
    zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
    std::vector<CPixel> row{0xDEADBEEFu};
    std::vector<CPixel> over{0xDEADBEEFu};
    row.insert(row.end(), dst.begin(), dst.end());
    over.insert(over.end(), src.begin(), src.end());
    GammaBlendPixelOverRow(row.data() + 1, over.data() + 1, static_cast<int32_t>(dst.size()), tables);
    if (row[0] != 0xDEADBEEFu) return "wrote before the row";
    return FirstOverMismatch(row.data() + 1, dst.data(), src.data(), dst.size(), tables);
}

struct GammaCase {
    const char* name;
    double gamma;
};
const GammaCase kGammas[] = {{"paint gamma", kPaintGamma}, {"gamma 2.2", 2.2}, {"gamma 1", 1.0}, {"gamma 0.5", 0.5}};
const std::vector<SimdLevel> kLevels = MachineLevelsFrom(SimdLevel::kScalar);

// Every pair of alphas, each with several random colours, covers every path of the blend
// (kept, taken, onto opaque, the general division) and mixes them within a step.
TEST(GammaRows, OverRowMatchesPixelBlendForEveryAlphaPair) {
    std::vector<CPixel> dst, src;
    uint32_t seed = 11;
    for (uint32_t ad = 0; ad < 256; ++ad)
        for (uint32_t as = 0; as < 256; ++as)
            for (int k = 0; k < 5; ++k) {
                dst.push_back((ad << 24) | (NextRandom(seed) & 0xFFFFFF));
                src.push_back((as << 24) | (NextRandom(seed) & 0xFFFFFF));
            }
    // Shuffled, so a step holds alpha pairs of different paths.
    for (size_t i = dst.size() - 1; i > 0; --i) {
        const size_t j = NextRandom(seed) % (i + 1);
        std::swap(dst[i], dst[j]);
        std::swap(src[i], src[j]);
    }
    dst.pop_back();
    src.pop_back();
    for (const GammaCase& g : kGammas) {
        CGammaTables tables;
        BuildGammaTables(tables, g.gamma);
        for (SimdLevel level : kLevels)
            EXPECT_EQ(RowMismatch(level, dst, src, tables), "") << g.name << ", level " << static_cast<int>(level);
    }
    // The shared paint tables take the AVX-512 form at its level, which leaves the steps
    // onto a destination neither clear nor opaque to the AVX2 form.
    for (SimdLevel level : kLevels)
        EXPECT_EQ(RowMismatch(level, dst, src, PaintGammaTables()), "") << "paint tables, level "
                                                                        << static_cast<int>(level);
}

// The AVX-512 form reads F and G through smaller tables of its own: onto opaque, every
// source alpha with every pair of channel values, the paint tables' whole domain.
TEST(GammaRows, PaintTablesRowMatchesPixelBlendOntoOpaqueEverywhere) {
    std::vector<CPixel> dst(size_t{1} << 24), src(size_t{1} << 24);
    // Written through pointers: the unoptimised build calls a function for every push_back.
    CPixel* d = dst.data();
    CPixel* s = src.data();
    for (uint32_t as = 0; as < 256; ++as)
        for (uint32_t cd = 0; cd < 256; ++cd)
            for (uint32_t cs = 0; cs < 256; ++cs) {
                *d++ = 0xFF000000u | (cd << 16) | ((cs * 13 + cd) & 255) << 8 | (255 - cs);
                *s++ = (as << 24) | (cs << 16) | ((cd * 7 + cs) & 255) << 8 | (255 - cd);
            }
    EXPECT_EQ(RowMismatch(SimdLevel::kAvx512, dst, src, PaintGammaTables()), "");
}

// Every pair of channel values, at alpha pairs of each path and their edges.
TEST(GammaRows, OverRowMatchesPixelBlendForEveryChannelPair) {
    struct Alphas {
        uint32_t dst, src;
    };
    const Alphas alphas[] = {{255, 1}, {255, 128}, {255, 254}, {128, 128}, {1, 254}, {254, 1}, {37, 200}, {200, 37}};
    for (const GammaCase& g : kGammas) {
        CGammaTables tables;
        BuildGammaTables(tables, g.gamma);
        for (const Alphas& a : alphas) {
            std::vector<CPixel> dst, src;
            for (uint32_t cd = 0; cd < 256; ++cd)
                for (uint32_t cs = 0; cs < 256; ++cs) {
                    dst.push_back((a.dst << 24) | (cd << 16) | ((255 - cd) << 8) | ((cd * 7) & 255));
                    src.push_back((a.src << 24) | (cs << 16) | ((255 - cs) << 8) | ((cs * 7) & 255));
                }
            for (SimdLevel level : kLevels)
                EXPECT_EQ(RowMismatch(level, dst, src, tables), "")
                    << g.name << ", alphas " << a.dst << "/" << a.src << ", level " << static_cast<int>(level);
        }
    }
}

TEST(GammaRows, ShortRowsAreBlendedWhole) {
    CGammaTables tables;
    BuildGammaTables(tables, kPaintGamma);
    for (int32_t n : {0, 1, 7, 8, 9, 17}) {
        std::vector<CPixel> dst(static_cast<size_t>(n), 0xFF102030u), src(static_cast<size_t>(n), 0x80C0A060u);
        for (SimdLevel level : kLevels) EXPECT_EQ(RowMismatch(level, dst, src, tables), "") << n << " pixels";
    }
}

}  // namespace
