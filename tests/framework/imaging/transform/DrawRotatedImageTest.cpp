/*
 * Exercises DrawRotatedImage, which turns and scales a source about a centre given as a fraction
 * of the destination size and reports the affected box through a rect. Expected pixels come from
 * CImage::SampleBilinear or from exact quarter-turn mappings. The last argument chooses between
 * replacing the pixels of the box and compositing over them. The later tests cover the limits:
 * centres far outside, absent images, and scales that are zero, negative, tiny or huge.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/DrawRotatedImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "tests/framework/imaging/ImageFixtures.h"

namespace {

using imagetest::Fill;
using imagetest::Noise;
using imagetest::Pixels;

// With full alpha, replacing and compositing give the same pixels inside the image, so one
// expectation serves both modes.
std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

TEST(DrawRotatedImageTest, UnrotatedUnscaledCopyIsOffsetByHalfAPixel) {
    CImage src(5, 4);
    Fill(src, Noise(20, 1));
    CImage dst(5, 4);
    // Noise in the destination makes a pixel that was not written stand out.
    Fill(dst, Noise(20, 2));
    zCRect out;
    ASSERT_EQ(DrawRotatedImage(&dst, &src, 0.0f, 1.0f, 0.5f, 0.5f, out, 0), kSuccess);
    EXPECT_EQ(out, zCRect(0, 0, 5, 4));
    CImNav from(&src, nullptr);
    const std::vector<uint32_t> got = Pixels(&dst);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            CPixel want;
            // Column x samples source position x - 0.5 in 16.16 form: x = 1 gives 32768, halfway
            // between columns 0 and 1.
            CImage::SampleBilinear(want, &from, (x << 16) - 32768, (y << 16) - 32768);
            ASSERT_EQ(got[y * 5 + x], want) << x << "," << y;
        }
    }
}

TEST(DrawRotatedImageTest, QuarterTurnsMovePixelsExactly) {
    // A 4 x 4 source turned about (4.5, 4.5) of an 8 x 8 destination lands on whole
    // pixels: destination (x, y) takes source (u, v).
    struct Case {
        const char* name;
        float angle;
        // Maps a destination pixel back to its source pixel; results outside 0..3 lie beyond the
        // image. Source (0, 0) lands on (3, 3) unturned, (3, 6) after the quarter, (6, 6) after
        // the half and (6, 3) after three quarters.
        std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> source;
    } cases[] = {
        {"none", 0.0f, [](int32_t x, int32_t y) { return std::pair{x - 3, y - 3}; }},
        {"quarter", 1.5707964f, [](int32_t x, int32_t y) { return std::pair{6 - y, x - 3}; }},
        {"half", 3.1415927f, [](int32_t x, int32_t y) { return std::pair{6 - x, 6 - y}; }},
        {"three quarters", 4.712389f, [](int32_t x, int32_t y) { return std::pair{y - 3, 6 - x}; }},
    };
    const std::vector<uint32_t> pixels = Opaque(Noise(16, 3));
    const std::vector<uint32_t> background = Noise(64, 4);
    for (int32_t over = 0; over <= 1; ++over) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (over ? " over" : " replacing"));
            CImage src(4, 4);
            Fill(src, pixels);
            CImage dst(8, 8);
            Fill(dst, background);
            zCRect out;
            // The centre is passed as a fraction, 4.5 / 8. Half the source size and the half-pixel
            // offset then give u = x - 4.5 + 2 - 0.5 = x - 3, a whole number, so no blending blurs
            // the comparison.
            ASSERT_EQ(DrawRotatedImage(&dst, &src, c.angle, 1.0f, 4.5f / 8, 4.5f / 8, out, over), kSuccess);
            // The box is the turned image's plus 2, rounded: its near edges fall on 0.5.
            EXPECT_LE(out.left, 1);
            EXPECT_LE(out.top, 1);
            EXPECT_EQ(out.right, 8);
            EXPECT_EQ(out.bottom, 8);
            const std::vector<uint32_t> got = Pixels(&dst);
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 8; ++x) {
                    const auto [u, v] = c.source(x, y);
                    const uint32_t p = got[y * 8 + x];
                    if (u >= 0 && u < 4 && v >= 0 && v < 4) {
                        ASSERT_EQ(p, pixels[v * 4 + u]) << x << "," << y;
                    } else if (x >= out.left && y >= out.top && !over) {
                        ASSERT_EQ(p >> 24, 0u) << x << "," << y;  // beyond the image: transparent
                    } else {
                        // Compositing leaves the background where the sample is transparent, and
                        // neither mode writes outside the box.
                        ASSERT_EQ(p, background[y * 8 + x]) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(DrawRotatedImageTest, NothingOutsideTheDestination) {
    CImage src(4, 4);
    Fill(src, Opaque(Noise(16, 5)));
    CImage dst(8, 8);
    const std::vector<uint32_t> background = Noise(64, 6);
    Fill(dst, background);
    // Starts with a non-empty rect, to show that the call resets it even when it draws nothing.
    zCRect out(1, 2, 3, 4);
    // 3.0 of a width of 8 puts the centre at column 24, well past the right edge.
    EXPECT_EQ(DrawRotatedImage(&dst, &src, 0.3f, 1.0f, 3.0f, 0.5f, out, 0), kSuccess);
    EXPECT_EQ(out, zCRect(0, 0, 0, 0));
    EXPECT_EQ(Pixels(&dst), background);

    // Times 8 these centres are far beyond 32 bits; a conversion that wrapped could bring the box
    // back into view.
    for (float far : {1.0e12f, -1.0e12f}) {
        SCOPED_TRACE(far);
        EXPECT_EQ(DrawRotatedImage(&dst, &src, 0.3f, 1.0f, far, far, out, 0), kSuccess);
        EXPECT_EQ(out, zCRect(0, 0, 0, 0));
        EXPECT_EQ(Pixels(&dst), background);
    }

    // An absent or empty source gives kOutOfMemory, whereas a scale of zero gives kBadParameter.
    EXPECT_EQ(DrawRotatedImageOver(&dst, nullptr, 0.3f, 1.0f, 0.5f, 0.5f, out), kOutOfMemory);
    CImage empty;
    EXPECT_EQ(DrawRotatedImage(&dst, &empty, 0.3f, 1.0f, 0.5f, 0.5f, out, 0), kOutOfMemory);
    EXPECT_EQ(DrawRotatedImage(&dst, &src, 0.3f, 0.0f, 0.5f, 0.5f, out, 0), kBadParameter);
    // None of the refused calls may have written a pixel.
    EXPECT_EQ(Pixels(&dst), background);
}

TEST(DrawRotatedImageTest, TinyScalesAndFarCentresStaySafe) {
    CImage src(6, 6);
    Fill(src, Opaque(Noise(36, 7)));
    CImage dst(16, 16);
    zCRect out;
    // At 1.0e6 the 6-pixel source is millions of pixels wide and the box must be cut to the
    // destination; at 0.0001 one destination pixel steps over 10000 source pixels. A negative
    // scale is accepted as well.
    for (float scale : {0.0001f, -1.0f, 0.3f, 1.0e6f}) {
        for (float angle : {0.0f, 0.7f, -2.0f, 1.0e5f}) {
            SCOPED_TRACE(scale);
            EXPECT_EQ(DrawRotatedImage(&dst, &src, angle, scale, 0.4f, -0.2f, out, 1), kSuccess);
            EXPECT_LE(out.right, 16);
            EXPECT_GE(out.left, 0);
        }
    }
}

// A scale so small that the walk's steps would pass 64 bits is refused; the
// destination stays as it was.
TEST(DrawRotatedImageTest, AScaleWhoseStepsPass64BitsIsRefused) {
    CImage src(6, 6);
    Fill(src, Opaque(Noise(36, 7)));
    CImage dst(16, 16);
    Fill(dst, std::vector<uint32_t>(256, 0xFF336699u));
    zCRect out;
    // The inverse scales, 1.0e30 and 1.0e20 source pixels per step, exceed the 64-bit limit of
    // about 9.2e18 even before fraction bits are added.
    for (float scale : {1.0e-30f, -1.0e-20f}) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(DrawRotatedImage(&dst, &src, 0.7f, scale, 0.5f, 0.5f, out, 0), kBadParameter);
        EXPECT_EQ(Pixels(&dst), std::vector<uint32_t>(256, 0xFF336699u));
        EXPECT_TRUE(out.IsEmpty());
    }
}

}  // namespace
