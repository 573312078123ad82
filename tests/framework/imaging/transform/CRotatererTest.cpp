/*
 * Checks how CRotaterer draws a zoomed, turned and tiled source, against values worked out pixel
 * by pixel. A test hands a small source to SetImage, sets public fields such as zoom, angle or
 * inversion, draws into a CImage and compares the pixels. SetImage has to come before a draw,
 * since it also fills the pyramid of smaller levels that a small scale reads from. The remaining
 * tests pin the result codes for absent images and levels, and who owns a source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/CRotaterer.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "tests/framework/imaging/ImageFixtures.h"

namespace {

using imagetest::Fill;
using imagetest::Noise;
using imagetest::Pixels;

// A source owned by the test, not by the rotaterer.
CImage* Held(CImage& image) {
    // The sources here live on the stack, so the flag must be set before SetImage; an image passed
    // without it belongs to the rotaterer.
    image.held = 1;
    return &image;
}

TEST(CRotatererTest, ZoomOneHalfDrawsAtScaleOne) {
    CRotaterer r;
    EXPECT_EQ(r.Scale(0), 1.0f);
    // Scale(0) ignores zoomFactor and follows zoom, while Scale(1) returns zoomFactor itself.
    r.zoomFactor = 0.25f;
    EXPECT_EQ(r.Scale(0), 1.0f);
    EXPECT_EQ(r.Scale(1), 0.25f);
    // A zoom of zero still gives a scale of 0.05, so dividing by the scale stays possible.
    r.zoom = 0.0f;
    EXPECT_FLOAT_EQ(r.Scale(0), 0.05f);
}

TEST(CRotatererTest, TilesTheSourceSeamlesslyAboutTheCentre) {
    // Source column u of destination column X is X + (W - width) / 2 modulo W; a source
    // of odd width lands halfway between columns, and the last column mixes with the first.
    struct Case {
        const char* name;
        int32_t w, h;
        float offX, offY;
    } cases[] = {
        {"whole pixels", 2, 2, 0, 0},
        {"half pixels across the seams", 3, 5, 0, 0},
        {"shifted", 3, 2, 0.25f, -7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src(c.w, c.h);
        const std::vector<uint32_t> pixels = Noise(size_t(c.w) * c.h, 8);
        Fill(src, pixels);
        CRotaterer r;
        ASSERT_EQ(r.SetImage(Held(src)), kSuccess);
        CImage dst(6, 4);
        ASSERT_EQ(r.Draw(&dst, 0, 6, 4, c.offX, c.offY, nullptr), kSuccess);
        const std::vector<uint32_t> got = Pixels(&dst);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                // The 3 and 2 are half of the 6 x 4 destination. For w = 3, x = 0 and no offset, u
                // = 1.5 - 3 = -1.5, so fu = -384: column -2, which wraps to 1, with weight 128.
                const float u = c.w / 2.0f + (x + c.offX - 3);
                const float v = c.h / 2.0f + (y + c.offY - 2);
                const int64_t fu = int64_t(std::floor(u * 256));
                const int64_t fv = int64_t(std::floor(v * 256));
                // The remainder keeps the sign of a negative column, so w is added before the
                // second remainder: -2 % 3 = -2, then 1.
                const int32_t ix = int32_t(((fu >> 8) % c.w + c.w) % c.w);
                const int32_t iy = int32_t(((fv >> 8) % c.h + c.h) % c.h);
                // Wraps the right and lower neighbours too: in a source 3 wide, column 2 + 1 reads
                // column 0.
                auto at = [&](int32_t i, int32_t j) { return pixels[(j % c.h) * c.w + (i % c.w)]; };
                const CPixel want = BilinearBlendPixels(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1),
                                                        uint32_t(fu & 255), uint32_t(fv & 255));
                ASSERT_EQ(got[y * 6 + x], want) << x << "," << y;
            }
        }
    }
}

TEST(CRotatererTest, InversionMovesColoursTowardTheirInverse) {
    struct Case {
        float inversion;
        CPixel expected;
    } cases[] = {
        {0.0f, 0x80204060u},
        {1.0f, 0x80DFBF9Fu},
        {0.5f, 0x80808080u},  // m = 128: each channel 128 toward its inverse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inversion);
        CImage src(2, 2);
        // One colour throughout, so sampling positions cannot affect the result and the inversion
        // is tested by itself.
        Fill(src, std::vector<uint32_t>(4, 0x80204060u));
        CRotaterer r;
        ASSERT_EQ(r.SetImage(Held(src)), kSuccess);
        r.inversion = c.inversion;
        CImage dst(3, 3);
        ASSERT_EQ(r.DrawImage(&dst, 0, nullptr), kSuccess);
        CPixel expected = 0x80204060u;
        // The mask flips the three colour bytes and spares alpha: 0x20 becomes 0xDF while 0x80
        // stays. Using the helper gives the halfway case the same rounding as the pixel code.
        if (c.inversion == 0.5f) BlendPixelLerpAlpha(expected, 128, 0x80204060u ^ 0x00FFFFFFu);
        for (uint32_t p : Pixels(&dst)) ASSERT_EQ(p, c.inversion == 0.5f ? expected : c.expected);
    }
}

TEST(CRotatererTest, StepsLargerThanTheTileStillWrapInside) {
    // A one-pixel tile (the source, or the pyramid level that a small scale picks) with
    // steps of more than one tile per pixel.
    struct Case {
        const char* name;
        int32_t w, h;
        float zoom, angle;
    } cases[] = {
        {"source one pixel wide", 1, 3, 0.42f, 0.1f},
        {"one-pixel level", 2, 2, 0.35f, 0.3f},
        {"tall level", 2, 9, 0.3f, 0.77f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage src(c.w, c.h);
        Fill(src, std::vector<uint32_t>(size_t(c.w) * c.h, 0xFF336699u));
        CRotaterer r;
        ASSERT_EQ(r.SetImage(Held(src)), kSuccess);
        r.zoom = c.zoom;
        r.angle = c.angle;
        r.x = 0.3f;
        r.y = -1.7f;
        CImage dst(17, 13);
        ASSERT_EQ(r.DrawImage(&dst, 0, nullptr), kSuccess);
        // Blending equal pixels cannot change them, so a different value here means a read from
        // outside the tile.
        for (uint32_t p : Pixels(&dst)) ASSERT_EQ(p, 0xFF336699u);
    }
}

TEST(CRotatererTest, ClipLimitsTheFill) {
    CImage src(4, 4);
    Fill(src, std::vector<uint32_t>(16, 0xFF102030u));
    CRotaterer r;
    ASSERT_EQ(r.SetImage(Held(src)), kSuccess);
    CImage dst(5, 5);
    const zCRect clip(1, 2, 3, 4);
    ASSERT_EQ(r.DrawImage(&dst, 0, &clip), kSuccess);
    const std::vector<uint32_t> got = Pixels(&dst);
    for (int32_t i = 0; i < 25; ++i) {
        // The two comparisons make the right and bottom edges exclusive whatever Contains does
        // there, which leaves columns 1 and 2 of rows 2 and 3.
        const bool inside = clip.Contains(zCPoint(i % 5, i / 5)) && i % 5 < 3 && i / 5 < 4;
        EXPECT_EQ(got[i], inside ? 0xFF102030u : 0u) << i;
    }
}

TEST(CRotatererTest, MissingLevelsAndImages) {
    CImage src(3, 3);  // levels of 2 x 2 and 1 x 1
    CRotaterer r;
    ASSERT_EQ(r.SetImage(Held(src)), kSuccess);
    ASSERT_EQ(r.pyramid.levelCount, 2);
    r.zoom = 0.1f;  // scale 0.0576: three halvings
    CImage dst(4, 4);
    // The third level does not exist for a 3 x 3 source, so DrawImage reports it; DrawScaled gets
    // by without that level.
    EXPECT_EQ(r.DrawImage(&dst, 0, nullptr), kDamagedObject);
    EXPECT_EQ(r.DrawScaled(&dst, 0, 4, 4, 0, 0), kSuccess);
    // The zoom still asks for the absent level, so success here shows that a null destination is
    // dealt with first.
    EXPECT_EQ(r.DrawImage(nullptr, 0, nullptr), kSuccess);
    // Back to a scale of 1, so that the empty destination is the sole reason for the failure.
    r.zoom = 0.5f;
    CImage empty;
    EXPECT_EQ(r.DrawImage(&empty, 0, nullptr), kOutOfMemory);
    CRotaterer none;
    EXPECT_EQ(none.DrawImage(&dst, 0, nullptr), kDamagedObject);
}

TEST(CRotatererTest, DrawScaledCompositesAboutThePosition) {
    CImage src(3, 3);
    const std::vector<uint32_t> pixels = Noise(9, 12);
    Fill(src, pixels);
    CRotaterer r;
    ASSERT_EQ(r.SetImage(Held(src)), kSuccess);
    CImage dst(10, 10);
    const std::vector<uint32_t> background(100, 0xFF000000u);
    Fill(dst, background);
    // Centre (5, 5); the 3 x 3 source spans 4..7 and is sampled from (0.5, 0.5) on.
    ASSERT_EQ(r.DrawScaled(&dst, 0, 10, 10, -5, -5), kSuccess);
    // 5 - 1.5 = 3.5 is rounded to 4, and adding the size of 3 gives the exclusive edge 7.
    EXPECT_EQ(r.lastRect, zCRect(4, 4, 7, 7));
    CImNav from(&src, nullptr);
    const std::vector<uint32_t> got = Pixels(&dst);
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            CPixel want = background[y * 10 + x];
            if (x >= 4 && x < 7 && y >= 4 && y < 7) {
                CPixel sample;
                // Positions carry 16 fraction bits: 32768 is half a pixel and 65536 a whole one,
                // so x = 6 samples column 2.5.
                CImage::SampleBilinear(sample, &from, 32768 + (x - 4) * 65536, 32768 + (y - 4) * 65536);
                BlendPixelOver(want, sample);
            }
            ASSERT_EQ(got[y * 10 + x], want) << x << "," << y;
        }
    }

    // Off the destination: nothing touched, an empty last rect.
    ASSERT_EQ(r.DrawScaled(&dst, 0, 10, 10, 50, 50), kSuccess);
    EXPECT_TRUE(r.lastRect.IsEmpty());
    EXPECT_EQ(Pixels(&dst), got);
}

TEST(CRotatererTest, SetImageKeepsHeldImagesAlive) {
    CImage kept(2, 2);
    CRotaterer r;
    ASSERT_EQ(r.SetImage(Held(kept)), kSuccess);
    // Replacing a held image must not delete it. The new 4 x 4 image yields the levels 2 x 2 and 1
    // x 1.
    ASSERT_EQ(r.SetImage(new CImage(4, 4)), kSuccess);  // owned from here on
    EXPECT_EQ(r.pyramid.levelCount, 2);
    EXPECT_EQ(kept.width, 2);
    // A null image is accepted and clears the pyramid.
    EXPECT_EQ(r.SetImage(nullptr), kSuccess);
    EXPECT_EQ(r.pyramid.levelCount, 0);
}

}  // namespace
