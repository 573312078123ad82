/*
 * Converts pixels to HSL and YUV and back, and rounds float colours to integers. Known colours are
 * checked one way first, then round trips show that nothing is lost. The conversions back write
 * only the colour of an existing pixel, so the tests fill that pixel beforehand with an alpha that
 * must survive and a colour that must not.
 */
#include "framework/imaging/pixel/ColourSpaces.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/framework/imaging/PixelTestSupport.h"

namespace {

using pixeltest::Hex;

TEST(HSL, PixelToHSL) {
    // Hue is a fraction of a full turn. For 0xFF336699 the channels are 0.2, 0.4 and 0.6, so l =
    // 0.4, s = 0.4 / 0.8 = 0.5 and h = (4 - 0.5) / 6 = 0.5833.
    struct Row { CPixel p; float h, l, s; } rows[] = {
        {0xFFFF0000, 0.0f, 0.5f, 1.0f},
        {0x8000FF00, 0.33333334f, 0.5f, 1.0f},
        {0x000000FF, 0.6666667f, 0.5f, 1.0f},
        {0xFF808080, 0.0f, 0.50196081f, 0.0f},
        {0xFF336699, 0.58333337f, 0.40000004f, 0.49999997f},
        {0xFFFF0080, 0.9163399f, 0.5f, 1.0f},  // negative hue wraps into [0, 1)
    };
    for (const Row& row : rows) {
        float h = -1, l = -1, s = -1;
        PixelToHSL(row.p, h, l, s);
        EXPECT_FLOAT_EQ(h, row.h) << Hex(row.p);
        EXPECT_FLOAT_EQ(l, row.l) << Hex(row.p);
        EXPECT_FLOAT_EQ(s, row.s) << Hex(row.p);
    }
}

TEST(HSL, HSLToPixelKeepsAlpha) {
    struct Row { float h, l, s; CPixel expected; } rows[] = {
        {0.0f, 0.5f, 1.0f, 0x80FF0000},  {0.5f, 0.25f, 0.5f, 0x80206060},
        {0.75f, 0.6f, 0.3f, 0x80997BB8}, {0.1f, 0.9f, 1.0f, 0x80FFEBCC},
        {0.3f, 1.0f, 0.0f, 0x80FFFFFF},  {0.0f, 0.2f, 0.0f, 0x80333333},
        {0.95f, 0.5f, 0.8f, 0x80E61A57},
        {0.0f, 0.5f, 3.0f, 0x80FF0000},  // saturation beyond 1 clamps per channel
    };
    for (const Row& row : rows) {
        CPixel p = 0x80123456;
        HSLToPixel(p, row.h, row.l, row.s);
        EXPECT_EQ(Hex(p), Hex(row.expected)) << row.h << " " << row.l << " " << row.s;
    }
}

TEST(HSL, RoundTripOfSampleColours) {
    for (CPixel p : {0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFF808080u, 0xFF336699u, 0xFFFFFF00u,
                     0xFF7F3F1Fu}) {
        float h, l, s;
        PixelToHSL(p, h, l, s);
        // Inverting the colour makes a channel that is not written show up, while the alpha is
        // already the expected one.
        CPixel back = p ^ 0x00FFFFFF;
        HSLToPixel(back, h, l, s);
        EXPECT_EQ(Hex(back), Hex(p));
    }
}

TEST(YUV, PixelToYUV) {
    float y, u, v;
    PixelToYUV(0xFFFFFFFF, y, u, v);
    EXPECT_NEAR(y, 1.0f, 1e-6);
    EXPECT_NEAR(u, 0.0f, 1e-6);
    EXPECT_NEAR(v, 0.0f, 1e-6);
    PixelToYUV(0x00FF0000, y, u, v);
    EXPECT_FLOAT_EQ(y, 0.299f);
    EXPECT_FLOAT_EQ(u, -0.147f);
    EXPECT_FLOAT_EQ(v, 0.615f);
    PixelToYUV(0x000000FF, y, u, v);
    EXPECT_FLOAT_EQ(y, 0.114f);
    EXPECT_FLOAT_EQ(u, 0.436f);
    EXPECT_FLOAT_EQ(v, -0.1f);
}

TEST(YUV, RoundTripReturnsEveryColour) {
    // A step of 7 tries about 2.4 million colours, and as 7 is odd the low byte still takes every
    // value.
    for (uint32_t rgb = 0; rgb < 0x1000000; rgb += 7) {
        float y, u, v;
        PixelToYUV(rgb, y, u, v);
        CPixel back = 0x5A000000 | (rgb ^ 0x00FFFFFF);
        YUVToPixel(back, y, u, v);
        ASSERT_EQ(Hex(back), Hex(0x5A000000 | rgb));
    }
}

TEST(YUV, OutOfRangeValuesClamp) {
    CPixel p = 0x11000000;
    YUVToPixel(p, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(Hex(p), Hex(0x11FFFFFF));
    // The pixel is white from the call before, so black proves that the channels were written.
    YUVToPixel(p, -1.0f, 0.0f, 0.0f);
    EXPECT_EQ(Hex(p), Hex(0x11000000));
}

TEST(ConvertColourToInts, RoundsHalfAwayFromZero) {
    // Rounding halves to even would give 0 and -2 for 0.5 and -2.5; here they must become 1 and
    // -3.
    const float in[4] = {0.5f, -0.5f, 1.49f, -2.5f};
    int32_t out[4] = {9, 9, 9, 9};
    ConvertColourToInts(out, in);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[3], -3);
}

}  // namespace
