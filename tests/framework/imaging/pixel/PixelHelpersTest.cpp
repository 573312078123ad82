/*
 * Checks the small pixel operations that blending and scaling are built from: unpacking,
 * averaging, linear and bilinear mixing, the lerp and over blends, tinting, and the global hooks
 * that choose a blend. Most operations get rows with results worked out by hand, and several are
 * also compared with reference functions that handle one channel at a time in 64-bit integers. The
 * references spell out the exact rounding, so a faster form has to agree to the last bit.
 */
#include "framework/imaging/pixel/PixelHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "tests/framework/imaging/PixelTestSupport.h"

namespace {

using namespace pixeltest;

// References written from the channel formulas, one channel at a time.
CPixel RefLerpPixels(CPixel a, CPixel b, int64_t t) {
    // Each channel, alpha included, is mixed on its own, so no borrow or carry can pass into its
    // neighbour as it could in packed arithmetic.
    return Make(L(Ch(a, 0), Ch(b, 0), t), L(Ch(a, 1), Ch(b, 1), t), L(Ch(a, 2), Ch(b, 2), t),
                L(Ch(a, 3), Ch(b, 3), t));
}

CPixel RefBlendPixelLerpAlpha(CPixel dst, int64_t a, CPixel src) {
    if (a == 0) return dst;
    // At full weight the source is copied with its own alpha; at every lower weight the
    // destination's alpha stays. The result's alpha can therefore jump between weights 254 and
    // 255.
    if (a == 255) return src;
    return Make(Ch(dst, 0), L1(Ch(dst, 1), Ch(src, 1), a), L1(Ch(dst, 2), Ch(src, 2), a),
                L1(Ch(dst, 3), Ch(src, 3), a));
}

CPixel RefBlendPixelOverAlpha(CPixel dst, int64_t a, CPixel src) {
    const int64_t as = a * 257;
    const int64_t d = Ch(dst, 0);
    if (as == 0) return dst;
    if (as == 65535) return src;
    // The weight a stands in for the source's alpha, so over a clear destination it becomes the
    // alpha of the result, and the alpha byte of src is ignored.
    if (d == 0) return Make(a, Ch(src, 1), Ch(src, 2), Ch(src, 3));
    // Over an opaque destination this is a plain lerp. Since a is neither 0 nor 255 here, the
    // alpha stays 255.
    if (d == 255) return RefBlendPixelLerpAlpha(dst, a, src);
    const int64_t ad = d * 257;
    // Alpha 0x80 over 0x80: 32639 * 32639 / 65536 gives 16255, so the result is 65535 - 16255 =
    // 49280, which is 0xC0 after dividing by 256.
    const int64_t aout = 65535 - FloorDiv((65535 - ad) * (65535 - as), 65536);
    const int64_t w = FloorDiv((65535 - as) * ad, 65536);
    // A reciprocal, rounded down, that replaces a division for each channel. For 49280 it is 341,
    // and white over black at half alpha becomes 255 * 32896 * 341 / 2^24 = 170, or 0xAA.
    const int64_t k = FloorDiv(0x01010101, aout);
    int64_t c[4] = {FloorDiv(aout, 256), 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        const int64_t product = (Ch(src, i) * as + Ch(dst, i) * w) * k;
        // The product has to fit an unsigned 32-bit word; one bit more would be lost in 32-bit
        // arithmetic.
        EXPECT_LT(product, int64_t{1} << 32);
        c[i] = FloorDiv(product, int64_t{1} << 24);
    }
    return Make(c[0], c[1], c[2], c[3]);
}

CPixel RefTintPixel(CPixel tint, CPixel pixel) {
    const int64_t ta = Ch(tint, 0);
    if (ta == 0) return pixel;
    int64_t c[4] = {Ch(pixel, 0), 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        // The 1 added makes a tint channel of 255 leave the pixel exactly as it was, and 0x80 on
        // 0xFF gives 129 * 255 / 256 = 128.
        const int64_t m = FloorDiv((Ch(tint, i) + 1) * Ch(pixel, i), 256);
        // A partial tint moves from the pixel toward the full product. Half black on white has m =
        // 0, so 255 + floor(-127.5) = 127. The pixel's own alpha is kept throughout.
        c[i] = ta == 255 ? m : Ch(pixel, i) + FloorDiv((m - Ch(pixel, i)) * ta, 256);
    }
    return Make(c[0], c[1], c[2], c[3]);
}

TEST(PixelUnpack, ChannelsAndGreyLevel) {
    uint32_t a, r, g, b;
    UnpackPixel(0x80FF4001, a, r, g, b);
    EXPECT_EQ(a, 0x80u);
    EXPECT_EQ(r, 0xFFu);
    EXPECT_EQ(g, 0x40u);
    EXPECT_EQ(b, 0x01u);
    UnpackRGB(0x12345678, r, g, b);
    EXPECT_EQ(r, 0x34u);
    EXPECT_EQ(g, 0x56u);
    EXPECT_EQ(b, 0x78u);

    // The grey level is the plain mean of the three colours, rounded down: 0x10, 0x20 and 0x30
    // give 96 / 3 = 32. Alpha plays no part.
    struct Row { CPixel p; uint32_t grey; } rows[] = {
        {0xFF010203, 2}, {0xFFFFFFFF, 255}, {0x00FF0000, 85}, {0x80102030, 32}, {0, 0}};
    for (const Row& row : rows) EXPECT_EQ(GreyLevel(row.p), row.grey) << Hex(row.p);
}

TEST(PixelUnpack, Pixel64WidensBy257) {
    // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes the full
    // 0xFFFF.
    const CPixel64 p(CPixel{0xFF804001});
    EXPECT_EQ(p.alpha, 0xFFFF);
    EXPECT_EQ(p.red, 0x8080);
    EXPECT_EQ(p.green, 0x4040);
    EXPECT_EQ(p.blue, 0x0101);
    EXPECT_EQ(p.Value(), 0xFFFF808040400101ull);
    EXPECT_EQ(CPixel64::FromValue(p.Value()), p);
}

TEST(AveragePixel64, WeighsColourByAlpha) {
    // Alpha is the halved sum, rounded down: 1001 and 0 give 500. Colours are weighted by alpha,
    // so 100 at alpha 65535 with 0 at alpha 1 gives 99.998, cut to 99. With no alpha on either
    // side the result is all zero.
    struct Row { const char* name; CPixel64 a, b, expected; } rows[] = {
        {"both visible", {65535, 100, 200, 300}, {1, 0, 0, 0}, {32768, 99, 199, 299}},
        {"equal weights", {1000, 0, 65535, 10}, {1000, 65535, 0, 11}, {1000, 32767, 32767, 10}},
        {"only a", {1001, 1, 2, 3}, {0, 9, 9, 9}, {500, 1, 2, 3}},
        {"only b", {0, 9, 9, 9}, {65535, 4, 5, 6}, {32767, 4, 5, 6}},
        {"neither", {0, 9, 9, 9}, {0, 7, 7, 7}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        // Filled with ones, so the row that expects zeros shows that they are really written.
        CPixel64 out{1, 1, 1, 1};
        AveragePixel64(out, row.a, row.b);
        EXPECT_EQ(out, row.expected) << row.name;
        CPixel64 aliased = row.a;
        // The output may be the first input, so the inputs must be read before the result
        // overwrites them.
        AveragePixel64(aliased, aliased, row.b);
        EXPECT_EQ(aliased, row.expected) << row.name << " (out is a)";
    }
}

TEST(LerpPixels, HandComputedRows) {
    // The weight runs to 256, not 255, so 256 lands exactly on b. Results are floored, so even
    // weight 1 moves 0xFF toward 0 down to 0xFE. The last column keeps the alpha of a.
    struct Row { CPixel a, b; uint32_t t; CPixel all, rgb; } rows[] = {
        {0x00000000, 0xFFFFFFFF, 128, 0x7F7F7F7F, 0x007F7F7F},
        {0xFFFFFFFF, 0x00000000, 128, 0x7F7F7F7F, 0xFF7F7F7F},  // floor of −127.5
        {0x10203040, 0x20102030, 64, 0x141C2C3C, 0x101C2C3C},
        {0x000000FF, 0x00000000, 1, 0x000000FE, 0x000000FE},
        {0x12345678, 0x9ABCDEF0, 0, 0x12345678, 0x12345678},
        {0x12345678, 0x9ABCDEF0, 256, 0x9ABCDEF0, 0x12BCDEF0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Hex(row.a) + " to " + Hex(row.b) + " t=" + std::to_string(row.t));
        CPixel out = 0;
        LerpPixels(out, row.a, row.b, row.t);
        EXPECT_EQ(Hex(out), Hex(row.all));
        LerpPixelRGB(out, row.a, row.b, row.t);
        EXPECT_EQ(Hex(out), Hex(row.rgb));
        CPixel p = row.a;
        LerpPixelTowards(p, row.b, row.t);
        EXPECT_EQ(Hex(p), Hex(row.all));
        p = row.a;
        LerpPixelRGBTowards(p, row.b, row.t);
        EXPECT_EQ(Hex(p), Hex(row.rgb));
    }
}

// The two-channels-per-word arithmetic must equal the channel formula everywhere.
TEST(LerpPixels, MatchesChannelFormulaOnManyPixels) {
    Pixels gen(7);
    for (int i = 0; i < 20000; ++i) {
        const CPixel a = gen.Next();
        const CPixel b = gen.Next();
        // The remainder by 257 includes 256, the weight at which b is reached.
        const uint32_t t = gen.Next() % 257;
        CPixel out;
        LerpPixels(out, a, b, t);
        ASSERT_EQ(Hex(out), Hex(RefLerpPixels(a, b, t))) << Hex(a) << " " << Hex(b) << " " << t;
        LerpPixelRGB(out, a, b, t);
        ASSERT_EQ(Hex(out), Hex((a & 0xFF000000) | (RefLerpPixels(a, b, t) & 0xFFFFFF)));
    }
}

TEST(LerpPixelsAlpha, TakesNoColourFromATransparentEnd) {
    // A transparent end takes over the other end's colour and only the alpha is mixed: 0x80 toward
    // 0 at weight 64 is 128 - 32 = 0x60 with the red unchanged. This holds at the ends too, so
    // weight 256 toward a clear pixel keeps the colour of a at alpha 0.
    struct Row { const char* name; CPixel a, b; uint32_t t; CPixel expected; } rows[] = {
        {"both visible", 0x01000000, 0xFFFFFFFF, 128, 0x807F7F7F},
        {"b transparent", 0x80FF0000, 0x0000FF00, 64, 0x60FF0000},
        {"a transparent", 0x00FF0000, 0x800000FF, 64, 0x200000FF},
        {"both transparent", 0x00123456, 0x00ABCDEF, 200, 0x00123456},
        {"b transparent, t 256", 0xFF123456, 0x00ABCDEF, 256, 0x00123456},
        {"a transparent, t 0", 0x00123456, 0xFFABCDEF, 0, 0x00ABCDEF},
    };
    for (const Row& row : rows) {
        CPixel out = 0;
        LerpPixelsAlpha(out, row.a, row.b, row.t);
        EXPECT_EQ(Hex(out), Hex(row.expected)) << row.name;
    }
}

// In the first case both rows mix to 0x7F colours with alphas 0xFF and 0, and halfway between them
// the alpha is 0x7F as well.
TEST(BilinearBlend, PlainMixOfFourCorners) {
    // top = L(p00, p01, fx), bottom = L(p10, p11, fx), result L(top, bottom, fy).
    EXPECT_EQ(Hex(BilinearBlendPixels(0xFF000000, 0xFFFFFFFF, 0x00000000, 0x00FFFFFF, 128, 128)),
              Hex(0x7F7F7F7F));
    EXPECT_EQ(Hex(BilinearBlendPixels(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0, 0)),
              Hex(0x11223344));
    Pixels gen(11);
    for (int i = 0; i < 2000; ++i) {
        const CPixel p[4] = {gen.Next(), gen.Next(), gen.Next(), gen.Next()};
        // Fractions stop at 255, so the far corners are approached but not reached.
        const uint32_t fx = gen.Next() & 0xFF, fy = gen.Next() & 0xFF;
        const CPixel expected =
            RefLerpPixels(RefLerpPixels(p[0], p[1], fx), RefLerpPixels(p[2], p[3], fx), fy);
        ASSERT_EQ(Hex(BilinearBlendPixels(p[0], p[1], p[2], p[3], fx, fy)), Hex(expected));
    }
}

TEST(BilinearBlend, TransparentCornersLendNoColour) {
    struct Row { const char* name; CPixel p00, p01, p10, p11; uint32_t fx, fy; CPixel expected; };
    // The alpha goes through two floored mixes. For p11 alone, 200 halves to 100 along x and to
    // 50, or 0x32, along y. When all four corners are clear, the result is 0 and not some corner's
    // colour.
    const Row rows[] = {
        {"all transparent", 0x00FFFFFF, 0x00FF0000, 0x0000FF00, 0x000000FF, 100, 100, 0},
        {"only p11, mid", 0x00FF0000, 0x0000FF00, 0x00FFFFFF, 0xC8123456, 128, 128, 0x32123456},
        {"only p11, fx 255", 0, 0, 0, 0xFF123456, 255, 10, 0x09123456},
        {"only p00 visible", 0xFF0000FF, 0x00FF0000, 0x00FFFFFF, 0x0000FF00, 128, 128, 0x3F0000FF},
        // Rows keep their own colours: p01 borrows p00's, the bottom row is visible.
        {"bottom row visible", 0xFF0000FF, 0x00FFFFFF, 0xFFFF0000, 0xFFFF0000, 64, 128,
         0xDF7F007F},
        {"all opaque", 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 128, 0, 0xFF7F7F7F},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Hex(BilinearBlendPixelsAlpha(row.p00, row.p01, row.p10, row.p11, row.fx, row.fy)),
                  Hex(row.expected))
            << row.name;
    }
    // Only p11 visible: its colour whatever fx and fy, alpha ⌊⌊A·fx/256⌋·fy/256⌋.
    for (uint32_t fx = 0; fx < 256; fx += 17) {
        // 255 is a multiple of both 17 and 15, so the two loops include the end values 0 and 255.
        for (uint32_t fy = 0; fy < 256; fy += 15) {
            const CPixel got = BilinearBlendPixelsAlpha(0x00FFFFFF, 0x00FFFFFF, 0, 0xC8123456, fx, fy);
            const uint32_t alpha = ((200 * fx) / 256) * fy / 256;
            ASSERT_EQ(Hex(got), Hex((alpha << 24) | 0x123456)) << fx << "," << fy;
        }
    }
}

TEST(BlendPixelLerp, HandComputedRows) {
    struct Row { const char* name; CPixel dst; uint32_t a; CPixel src, expected; } rows[] = {
        {"a 0 leaves dst", 0x80102030, 0, 0xFFFFFFFF, 0x80102030},
        {"a 255 copies src with its alpha", 0x80102030, 255, 0x40AABBCC, 0x40AABBCC},
        {"a 254 keeps dst alpha", 0x80000000, 254, 0x40FFFFFF, 0x80FEFEFE},
        {"toward black", 0x80FFFFFF, 128, 0x00000000, 0x80808080},
        {"mixed directions", 0x00FF0000, 128, 0xFF00FF00, 0x00808000},
        {"weight 1 on opaque", 0xFF102030, 1, 0x00FFFFFF, 0xFF102030},
    };
    for (const Row& row : rows) {
        CPixel dst = row.dst;
        BlendPixelLerpAlpha(dst, row.a, row.src);
        EXPECT_EQ(Hex(dst), Hex(row.expected)) << row.name;
        // The other two forms take their weight from the source's alpha, so it is put there.
        const CPixel src = (row.a << 24) | (row.src & 0xFFFFFF);
        dst = row.dst;
        BlendPixelLerp(dst, src);
        // At weight 255 the source is copied whole, and here its alpha is 255; BlendPixelLerpAlpha
        // above copied the separate alpha, such as 0x40 in the second row.
        const CPixel viaAlpha = row.a == 255 ? src : row.expected;
        EXPECT_EQ(Hex(dst), Hex(viaAlpha)) << row.name << " (BlendPixelLerp)";
        CPixel out = 0;
        BlendPixelLerpTo(out, row.dst, src);
        EXPECT_EQ(Hex(out), Hex(viaAlpha)) << row.name << " (BlendPixelLerpTo)";
    }
    Pixels gen(3);
    for (int i = 0; i < 20000; ++i) {
        const CPixel d = gen.Next(), s = gen.Next();
        const uint32_t a = gen.Next() >> 24;
        CPixel dst = d;
        BlendPixelLerpAlpha(dst, a, s);
        ASSERT_EQ(Hex(dst), Hex(RefBlendPixelLerpAlpha(d, a, s))) << Hex(d) << " " << a << " " << Hex(s);
    }
}

TEST(BlendPixelLerp, KeepAlphaKeepsTheDestinationAlphaEvenWhenOpaque) {
    struct Row { CPixel src, dst, expected; } rows[] = {
        {0xFF123456, 0x80ABCDEF, 0x80123456},
        {0x00123456, 0x80ABCDEF, 0x80ABCDEF},
        {0x80FFFFFF, 0x40000000, 0x40808080},
        {0xFE000000, 0x00FFFFFF, 0x00020202},
    };
    for (const Row& row : rows) {
        CPixel out = 0;
        // The source comes before the destination here, the reverse of BlendPixelLerpTo. A source
        // of alpha 0xFF replaces the colour, yet the destination's 0x80 stays.
        BlendPixelLerpKeepAlpha(out, row.src, row.dst);
        EXPECT_EQ(Hex(out), Hex(row.expected)) << Hex(row.src) << " onto " << Hex(row.dst);
    }
}

TEST(BlendPixelOver, HandComputedRows) {
    // These rows take every shortcut and the general division. Unlike the lerp, the alpha grows:
    // 0x80 over 0x80 gives 0xC0.
    struct Row { const char* name; CPixel dst, src, expected; } rows[] = {
        {"half over half", 0x80000000, 0x80FFFFFF, 0xC0AAAAAA},
        {"translucent pair", 0x40102030, 0xC0F0E0D0, 0xD0DFD1C4},
        {"weak source", 0xFE00FF80, 0x01FFFFFF, 0xFF01FF80},
        {"strong over weak", 0x01FFFFFF, 0xFE000000, 0xFF000000},
        {"opaque destination", 0xFF000000, 0x80FFFFFF, 0xFF808080},
        {"transparent destination", 0x00123456, 0x80ABCDEF, 0x80ABCDEF},
        {"transparent source", 0x7F336699, 0x00FFFFFF, 0x7F336699},
        {"opaque source", 0x7F336699, 0xFFABCDEF, 0xFFABCDEF},
    };
    for (const Row& row : rows) {
        CPixel dst = row.dst;
        BlendPixelOver(dst, row.src);
        EXPECT_EQ(Hex(dst), Hex(row.expected)) << row.name;
    }
}

TEST(BlendPixelOver, MatchesFormulaForEveryAlphaPair) {
    const CPixel colours[] = {0x00000000, 0x00FFFFFF, 0x00FF8001, 0x00127FEE};
    for (int64_t a = 0; a < 256; ++a) {
        for (int64_t d = 0; d < 256; ++d) {
            for (CPixel sc : colours) {
                for (CPixel dc : colours) {
                    // The exclusive or gives the destination colours of its own, so source and
                    // destination do not simply repeat the same four values.
                    const CPixel src = Make(a, 0, 0, 0) | sc, dst0 = Make(d, 0, 0, 0) | (dc ^ 0x00A5A5A5);
                    CPixel dst = dst0;
                    // The source is passed with alpha 255, so a blend that read that byte instead
                    // of the weight a would fail.
                    BlendPixelOverAlpha(dst, static_cast<uint32_t>(a), src | 0xFF000000);
                    ASSERT_EQ(Hex(dst), Hex(RefBlendPixelOverAlpha(dst0, a, src | 0xFF000000)))
                        << "a=" << a << " d=" << d;
                }
            }
            // White over white stays white; the alpha never drops below either input.
            CPixel white = Make(d, 255, 255, 255);
            BlendPixelOverAlpha(white, static_cast<uint32_t>(a), 0xFFFFFFFF);
            // The reciprocal is rounded down, and white is where that loss would first show as
            // 254.
            ASSERT_EQ(white & 0xFFFFFF, 0xFFFFFFu) << "a=" << a << " d=" << d;
            ASSERT_GE(Ch(white, 0), std::max(a, d)) << "a=" << a << " d=" << d;
        }
    }
}

TEST(TintPixel, MultipliesByTheTintMixedByItsAlpha) {
    // Only the tint's alpha sets the strength; the pixel's alpha is carried over, even 0.
    struct Row { const char* name; CPixel tint, pixel, expected; } rows[] = {
        {"opaque white leaves colour", 0xFFFFFFFF, 0x80123456, 0x80123456},
        {"half white leaves colour", 0x80FFFFFF, 0x7F123456, 0x7F123456},
        {"transparent tint", 0x00000000, 0x80123456, 0x80123456},
        {"opaque grey", 0xFF808080, 0x40FF00FF, 0x40800080},
        {"half black", 0x80000000, 0xFFFFFFFF, 0xFF7F7F7F},
        {"opaque black", 0xFF000000, 0x00FFFFFF, 0x00000000},
    };
    for (const Row& row : rows) {
        CPixel out = 0;
        TintPixel(out, row.tint, row.pixel);
        EXPECT_EQ(Hex(out), Hex(row.expected)) << row.name;
    }
    Pixels gen(5);
    for (int i = 0; i < 20000; ++i) {
        const CPixel tint = gen.Next(), pixel = gen.Next();
        CPixel out;
        TintPixel(out, tint, pixel);
        ASSERT_EQ(Hex(out), Hex(RefTintPixel(tint, pixel))) << Hex(tint) << " " << Hex(pixel);
    }
}

TEST(BlendPixelHooks, StartAsLerpAndSwitchToOver) {
    // The hooks are globals, so this also relies on earlier tests in the same run having put them
    // back.
    EXPECT_EQ(gBlendPixel, static_cast<zBlendPixelFn>(BlendPixelLerp));
    EXPECT_EQ(gBlendPixelAlpha, static_cast<zBlendPixelAlphaFn>(BlendPixelLerpAlpha));

    const CPixel src = 0x80FFFFFF;
    CPixel dst = 0x80000000;
    gBlendPixel(&dst, &src);
    EXPECT_EQ(Hex(dst), Hex(0x80808080));  // lerp keeps the destination's alpha
    dst = 0x80000000;
    // This hook takes the weight apart from the source pixel; the same 0x80 has to give the same
    // result.
    gBlendPixelAlpha(&dst, 0x80, &src);
    EXPECT_EQ(Hex(dst), Hex(0x80808080));

    {
        // Both hooks are swapped for this block only and go back to their old values at its end,
        // even if a check fails. A hook left on over would change later blends in the process.
        zCValueRestore<zBlendPixelFn> over(&gBlendPixel, BlendPixelOver);
        zCValueRestore<zBlendPixelAlphaFn> overAlpha(&gBlendPixelAlpha, BlendPixelOverAlpha);
        dst = 0x80000000;
        gBlendPixel(&dst, &src);
        EXPECT_EQ(Hex(dst), Hex(0xC0AAAAAA));
        dst = 0x80000000;
        gBlendPixelAlpha(&dst, 0x80, &src);
        EXPECT_EQ(Hex(dst), Hex(0xC0AAAAAA));
    }
    // Confirms that leaving the block brought back both lerp functions.
    EXPECT_EQ(gBlendPixel, static_cast<zBlendPixelFn>(BlendPixelLerp));
    EXPECT_EQ(gBlendPixelAlpha, static_cast<zBlendPixelAlphaFn>(BlendPixelLerpAlpha));
}

}  // namespace
