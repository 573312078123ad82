/*
 * Checks tiling, with its anchors and depth conversion, and in-place scrolling with wrap-around.
 * Expected pixels are worked out here with modular indexing or written as literals, independently
 * of the code under test. The tests call both the image-level and nav-level entry points, which
 * report bad input with different codes, and the failure cases also look at the pixels to confirm
 * that a refused call left the image as it was.
 */
#include "framework/imaging/transform/ImageTile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/imaging/ImageFixtures.h"
#include "tests/support/FailingAlloc.h"

namespace {

using namespace imagetest;

// The low bits hold the pixel's index, so a wrong value in a failure message tells which source
// pixel arrived.
std::vector<CPixel> Numbered(int32_t count) {
    std::vector<CPixel> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(0xFF000000u | CPixel(i));
    return out;
}

TEST(TileNav, AnchorsPickTheStartingSourcePixel) {
    struct Case {
        int32_t anchor;
        int32_t x0, y0;
    };
    // 4 x 4 onto 10 x 10: 10 mod 4 = 2.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 2, 2}, {5, 0, 0}, {-1, 0, 0}};
    const std::vector<CPixel> source = Numbered(16);
    auto src = MakeImage(4, 4, source);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.anchor);
        auto dst = MakeImage(10, 10, std::vector<CPixel>(100, 0));
        ASSERT_EQ(TileImage(dst.get(), src.get(), k.anchor), kSuccess);
        const std::vector<CPixel> got = Pixels(dst.get());
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x)
                ASSERT_EQ(got[y * 10 + x], source[((k.y0 + y) % 4) * 4 + (k.x0 + x) % 4]) << x << "," << y;
    }
}

TEST(TileNav, ConvertsDepths) {
    auto grey = MakeImage8(2, 1, {10, 200});
    // Both pixels must become grey 3: three channels of 3, and a single channel of 9, whose mean
    // is (9 + 0 + 0) / 3. The second pixel's alpha of 0 does not alter its grey.
    auto colour = MakeImage(2, 1, {0xFF030303, 0x00090000});
    auto toColour = MakeImage(3, 2, std::vector<CPixel>(6, 0));
    auto toGrey = MakeImage8(3, 2, std::vector<uint8_t>(6, 0));
    ASSERT_EQ(TileImage(toColour.get(), grey.get(), 0), kSuccess);
    ASSERT_EQ(TileImage(toGrey.get(), colour.get(), 0), kSuccess);
    // The third column wraps back to source pixel 0, and the single source row repeats on both
    // rows. Grey 10 expands to 0x0A in each channel with alpha 0xFF.
    EXPECT_EQ(Pixels(toColour.get()),
              (std::vector<CPixel>{0xFF0A0A0A, 0xFFC8C8C8, 0xFF0A0A0A, 0xFF0A0A0A, 0xFFC8C8C8, 0xFF0A0A0A}));
    EXPECT_EQ(Pixels8(toGrey.get()), (std::vector<uint8_t>{3, 3, 3, 3, 3, 3}));
}

TEST(TileNav, BadSourcesWriteNothing) {
    auto dst = MakeImage(5, 5, std::vector<CPixel>(25, 0x11111111));
    auto src = MakeImage(4, 4, Numbered(16));
    CImage empty;
    CImage none(0, 3);
    // Begins beyond the right and bottom edges of the 4 x 4 source, so the area and the image
    // share no pixels.
    const zCRect outside(10, 10, 20, 20);
    CImNav dstNav(dst.get(), nullptr);
    CImNav emptyNav(&empty, nullptr);
    CImNav noneNav(&none, nullptr);
    CImNav outsideNav(src.get(), &outside);
    CImNav srcNav(src.get(), nullptr);
    struct Case {
        const char* name;
        CImNavBase* dst;
        const CImNavBase* src;
        zResult result;
    };
    const Case cases[] = {
        {"invalid source", &dstNav, &emptyNav, kBadParameter},
        {"source of width 0", &dstNav, &noneNav, kBadParameter},
        {"source area outside its image", &dstNav, &outsideNav, kBadParameter},
        {"null source", &dstNav, nullptr, kBadParameter},
        {"invalid destination", &emptyNav, &srcNav, kBadParameter},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(TileNav(k.dst, k.src, 0), k.result);
        // Compared after each case with the fill value, so even a partial write before the refusal
        // would be seen.
        EXPECT_EQ(Pixels(dst.get()), std::vector<CPixel>(25, 0x11111111));
    }
    // At image level an empty image on either side is reported as kOutOfMemory, not as the
    // kBadParameter that TileNav gives.
    EXPECT_EQ(TileImage(dst.get(), &empty, 0), kOutOfMemory);
    EXPECT_EQ(TileImage(&empty, src.get(), 0), kOutOfMemory);
}

// Pixel (x, y) afterwards holds what was at ((x − dx) mod W, (y − dy) mod H).
TEST(WrapScrollNav, MovesContentWithWrapAround) {
    struct Case {
        int32_t w, h, dx, dy;
    };
    // Besides small moves, these cover offsets beyond the size (13 on width 7 acts as 6), negative
    // ones (-8 on width 6 acts as 4), and full turns such as 7 on width 7, which must leave the
    // content in place.
    const Case cases[] = {
        {3, 1, 1, 0},  {3, 3, 0, 1},   {7, 5, 2, 0},  {7, 5, 5, 0},   {7, 5, -1, 0}, {7, 6, 0, 2},
        {7, 6, 3, -4}, {7, 6, 13, 9},  {7, 6, 0, 6},  {7, 6, 7, 0},   {5, 9, 1, 3},  {1, 1, 4, 4},
        {6, 4, -8, -5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " by " + std::to_string(k.dx) +
                     "," + std::to_string(k.dy));
        const std::vector<CPixel> start = Numbered(k.w * k.h);
        // In a larger image, so that the area's rows are not packed.
        auto image = MakeImage(k.w + 2, k.h + 1, std::vector<CPixel>((k.w + 2) * (k.h + 1), 0xAA));
        // Leaves a border of one column on each side and one row above, still holding 0xAA.
        const zCRect area(1, 1, k.w + 1, k.h + 1);
        {
            CImNav nav(image.get(), &area);
            for (int32_t y = 0; y < k.h; ++y)
                for (int32_t x = 0; x < k.w; ++x) nav.At(x, y) = start[y * k.w + x];
            const zCPoint offset(k.dx, k.dy);
            ASSERT_EQ(WrapScrollNav(&nav, &offset), kSuccess);
            for (int32_t y = 0; y < k.h; ++y) {
                for (int32_t x = 0; x < k.w; ++x) {
                    // The remainder of a negative number is negative in C++, hence the added width
                    // and second remainder. For x = 0, dx = 1, w = 3: -1 % 3 is -1, plus 3 is 2,
                    // so pixel 0 takes source column 2.
                    const int32_t fx = ((x - k.dx) % k.w + k.w) % k.w;
                    const int32_t fy = ((y - k.dy) % k.h + k.h) % k.h;
                    ASSERT_EQ(nav.At(x, y), start[fy * k.w + fx]) << x << "," << y;
                }
            }
        }
        const std::vector<CPixel> all = Pixels(image.get());
        // The first row lies above the scrolled area and must be untouched. Scrolled pixels have a
        // top byte of 0xFF, so none can pass for 0xAA.
        for (int32_t x = 0; x < k.w + 2; ++x) ASSERT_EQ(all[x], 0xAAu);
    }
}

TEST(WrapScrollNav, EightBitRowsAndFailures) {
    auto grey = MakeImage8(3, 2, {1, 2, 3, 4, 5, 6});
    {
        CImNav8 nav(grey.get(), nullptr);
        const zCPoint offset(1, 1);
        ASSERT_EQ(WrapScrollNav(&nav, &offset), kSuccess);
    }
    // Moving by (1, 1) brings the last pixel, 6, to the front: the lower row 4 5 6 becomes 6 4 5
    // on top, and 1 2 3 becomes 3 1 2 below.
    EXPECT_EQ(Pixels8(grey.get()), (std::vector<uint8_t>{6, 4, 5, 3, 1, 2}));

    auto image = MakeImage(4, 4, Numbered(16));
    CImNav nav(image.get(), nullptr);
    // Horizontal and vertical moves are tried separately, since each must report a failed
    // allocation by itself.
    for (zCPoint offset : {zCPoint(1, 0), zCPoint(0, 1)}) {
        // Lives for one pass only, so it is gone before Pixels and Numbered build their vectors
        // below.
        FailingAlloc fail(0);
        EXPECT_EQ(WrapScrollNav(&nav, &offset), kOutOfMemory);
    }
    // Neither failed scroll may leave the image half moved.
    EXPECT_EQ(Pixels(image.get()), Numbered(16));
    CImage empty;
    CImNav invalid(&empty, nullptr);
    const zCPoint offset(1, 1);
    EXPECT_EQ(WrapScrollNav(&invalid, &offset), kBadParameter);
    EXPECT_EQ(WrapScrollNav(&nav, nullptr), kBadParameter);
}

}  // namespace
