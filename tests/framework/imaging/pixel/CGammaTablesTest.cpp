/*
 * Checks the two gamma tables and the blends that work through them. The forward table takes an
 * 8-bit channel to a linear value of 0 to 4095, the blend mixes those values, and the inverse
 * table brings the result back to 8 bits. Fixed rows come first, then a slow 64-bit reference is
 * compared with the real blends on many pixels, and a sweep of alpha pairs tests the limits of the
 * table index.
 */
#include "framework/imaging/pixel/CGammaTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/framework/imaging/PixelTestSupport.h"

namespace {

using namespace pixeltest;

class GammaTables : public ::testing::Test {
protected:
    void SetUp() override { BuildGammaTables(tables_, 2.2); }
    CGammaTables tables_;
};

TEST(GammaTableBuild, GammaOneIsALinearScale) {
    CGammaTables t;
    BuildGammaTables(t, 1.0);
    for (int i = 0; i < 256; ++i) {
        // For example 128 * 4095 / 255 is 2055.53, which rounds to 2056.
        ASSERT_EQ(t.forward[i], std::lround(i * 4095.0 / 255.0)) << i;
    }
    for (int j = 0; j < 4096; ++j) {
        ASSERT_EQ(t.inverse[j], std::lround(j * 255.0 / 4095.0)) << j;
    }
    // The pair is one block: G follows F at byte 512.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&t);
    EXPECT_EQ(std::memcmp(bytes + 512, t.inverse, 4096), 0);
}

TEST_F(GammaTables, EntriesOfGamma22) {
    // Entry 64 is (64/255)^2.2 * 4095 = 195.6, rounded to 196. Dark levels collapse: level 1 gives
    // 0.02 and so 0, while inverse entry 1 is already 6.
    struct Row { int index; int forward; } forward[] = {{0, 0}, {1, 0}, {64, 196}, {128, 899}, {255, 4095}};
    for (const Row& row : forward) EXPECT_EQ(tables_.forward[row.index], row.forward) << row.index;
    struct Row2 { int index; int inverse; } inverse[] = {{0, 0}, {1, 6}, {2048, 186}, {4095, 255}};
    for (const Row2& row : inverse) EXPECT_EQ(tables_.inverse[row.index], row.inverse) << row.index;
}

TEST(GammaTableBuild, StrangeGammasStayWithinRange) {
    for (double gamma : {0.0, -1.0, 1e-9, 50.0, std::nan("")}) {
        CGammaTables t;
        BuildGammaTables(t, gamma);
        // Forward values serve as indices into the 4096 inverse entries, so one above 4095 would
        // make a blend read past the table.
        for (int i = 0; i < 256; ++i) ASSERT_LE(t.forward[i], 4095) << gamma;
    }
}

TEST_F(GammaTables, BlendsInLinearLight) {
    struct Row { const char* name; CPixel dst, src, into, over; } rows[] = {
        {"half white onto opaque black", 0xFF000000, 0x80FFFFFF, 0xFFBABABA, 0xFFBABABA},
        {"translucent pair", 0x40FF8000, 0x800080FF, 0xFFBA80BA, 0xA07A80E6},
        {"transparent source", 0x80102030, 0x00FFFFFF, 0x80102030, 0x80102030},
        {"transparent destination", 0x00102030, 0x40FFFFFF, 0xFF888A8D, 0x40FFFFFF},
        {"opaque source", 0xFF204060, 0xFFABCDEF, 0xFFABCDEF, 0xFFABCDEF},
        {"weakest source", 0xFFFFFFFF, 0x01000000, 0xFFFFFFFF, 0xFFFFFFFF},
        {"nearly opaque source", 0x7F336699, 0xFE996633, 0xFF996634, 0xFF996633},
    };
    for (const Row& row : rows) {
        CPixel out = 0;
        // Apart from the copies at source alpha 0 and 255 the result is made opaque, whatever the
        // destination's alpha. Half white on black: 4095 * 32896 / 65536 gives index 2055, which
        // maps to 0xBA.
        GammaBlendIntoOpaqueTo(out, row.dst, row.src, tables_);
        EXPECT_EQ(Hex(out), Hex(row.into)) << row.name;
        GammaBlendPixelOverTo(out, row.dst, row.src, tables_);
        EXPECT_EQ(Hex(out), Hex(row.over)) << row.name;
        CPixel dst = row.dst;
        GammaBlendPixelOver(dst, row.src, tables_);
        EXPECT_EQ(Hex(dst), Hex(row.over)) << row.name;
    }
}

// Straight from the formulas, one channel at a time.
CPixel RefGammaInto(CPixel dst, CPixel src, const CGammaTables& t) {
    // Multiplying by 257 stretches alpha 0 to 255 over 0 to 65535, so full alpha is exactly 65535.
    const int64_t as = Ch(src, 0) * 257;
    if (as == 0) return dst;
    if (as == 65535) return src;
    int64_t c[4] = {255, 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        const int64_t fd = t.forward[Ch(dst, i)], fs = t.forward[Ch(src, i)];
        // The difference is negative when the source is darker, so it is floored, not cut toward
        // zero. The index stays between the two forward values.
        c[i] = t.inverse[fd + FloorDiv((fs - fd) * as, 65536)];
    }
    return Make(c[0], c[1], c[2], c[3]);
}

CPixel RefGammaOver(CPixel dst, CPixel src, const CGammaTables& t) {
    const int64_t as = Ch(src, 0) * 257, ad = Ch(dst, 0) * 257;
    // The order matters: with both alphas 0 the destination is kept, not the source.
    if (as == 0) return dst;
    if (as == 65535 || ad == 0) return src;
    if (ad == 65535) return RefGammaInto(dst, src, t);
    // For alphas 0x80 over 0x40 this is 65535 - 24446 = 41089, and 41089 / 256 gives 0xA0. Both
    // alphas are above 0 here, so the divisor below cannot be 0.
    const int64_t aout = 65535 - FloorDiv((65535 - ad) * (65535 - as), 65536);
    const int64_t w = FloorDiv(ad * (65536 - as), 65536);
    int64_t c[4] = {FloorDiv(aout, 256), 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        const int64_t index = FloorDiv(t.forward[Ch(src, i)] * as + t.forward[Ch(dst, i)] * w, aout);
        EXPECT_LE(index, 4095);
        c[i] = t.inverse[index];
    }
    return Make(c[0], c[1], c[2], c[3]);
}

TEST_F(GammaTables, MatchesTheFormulasOnManyPixels) {
    Pixels gen(9);
    for (int i = 0; i < 20000; ++i) {
        const CPixel dst = gen.Next(), src = gen.Next();
        CPixel out;
        GammaBlendIntoOpaqueTo(out, dst, src, tables_);
        ASSERT_EQ(Hex(out), Hex(RefGammaInto(dst, src, tables_))) << Hex(dst) << " " << Hex(src);
        GammaBlendPixelOverTo(out, dst, src, tables_);
        ASSERT_EQ(Hex(out), Hex(RefGammaOver(dst, src, tables_))) << Hex(dst) << " " << Hex(src);
    }
}

// The inverse-table index F·As + F·W over Aout must stay within the table for every
// alpha pair, also with the brightest channels.
TEST_F(GammaTables, OverStaysWithinTheTableForEveryAlphaPair) {
    for (int64_t a = 0; a < 256; ++a) {
        for (int64_t d = 0; d < 256; ++d) {
            // Red is 255 on both sides, which drives the index to its highest value; green and
            // blue each have one bright side.
            CPixel dst = Make(d, 255, 0, 255);
            GammaBlendPixelOver(dst, Make(a, 255, 255, 0), tables_);
            // Leaves out the pairs where one pixel is simply copied.
            if (a > 0 && a < 255 && d > 0) {
                ASSERT_EQ(Ch(dst, 1), 255) << a << "," << d;
            }
            ASSERT_GE(Ch(dst, 0), std::max(a, d)) << a << "," << d;
        }
    }
}

TEST_F(GammaTables, CompositeStepsShareOneSignature) {
    // ReplacePixelTo just yields the source, yet takes the tables too, so the three steps fit one
    // pointer type.
    const CompositeStepFn steps[] = {ReplacePixelTo, GammaBlendIntoOpaqueTo, GammaBlendPixelOverTo};
    const CPixel expected[] = {0x800080FF, 0xFFBA80BA, 0xA07A80E6};
    for (int i = 0; i < 3; ++i) {
        CPixel out = 0;
        steps[i](out, 0x40FF8000, 0x800080FF, tables_);
        EXPECT_EQ(Hex(out), Hex(expected[i])) << i;
    }
}

}  // namespace
