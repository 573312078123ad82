/*
 * Checks the navigators that open a rectangle of an image's pixels for direct access. Constructing
 * one shifts the rectangle by the image origin, clips it, locks the pixels and takes the row
 * strides from the image; At, Row, Fill and HasTransparency then work relative to the clipped
 * corner. The lock ends with the navigator or earlier through UnlockImagePixels, so the tests put
 * navigators in inner scopes where they look at the result afterwards. The last tests feed
 * navigators to the bilinear sampler, which takes positions in 16.16 fixed point.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav16.h"
#include "framework/imaging/image/CImNav64.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage16.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/UnlockImagePixels.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// Gives the distance in bytes from the start of the buffer to the navigator's first pixel. Both
// pointers must belong to the same buffer, so call it only for a valid navigator.
ptrdiff_t Offset(const CImNavBase& nav, const CImageBase& image) {
    return static_cast<const unsigned char*>(nav.first) - static_cast<const unsigned char*>(image.pixels);
}

// A rectangle is given relative to the image origin. With origin (10, 0) in a 12 by 8 image, {2,
// 1, 6, 5} becomes {12, 1, 16, 5} and is clipped to {12, 1, 12, 5}: empty, yet it keeps its place.
// Where clipping leaves the right edge left of the left one, as for {20, 20, 30, 30}, the result
// is all zeros instead. An empty area still gives a valid navigator.
TEST(CImNavTest, ClipsTheRectangleWithTheOrigin) {
    struct Case {
        const char* name;
        int32_t imageWidth, imageHeight;
        zCPoint origin;
        bool hasRect;
        zCRect given;
        zCRect rect;
        bool lockPoint;
    } cases[] = {
        {"no rectangle", 10, 8, {0, 0}, false, {}, {0, 0, 10, 8}, false},
        {"no rectangle ignores the origin", 10, 8, {3, 3}, false, {}, {0, 0, 10, 8}, false},
        {"clipped at the top-left", 10, 8, {0, 0}, true, {-5, -5, 3, 4}, {0, 0, 3, 4}, true},
        {"shifted past the right edge", 12, 8, {10, 0}, true, {2, 1, 6, 5}, {12, 1, 12, 5}, true},
        {"shifted by the origin", 10, 8, {2, 0}, true, {1, 1, 4, 3}, {3, 1, 6, 3}, true},
        {"wholly outside", 10, 8, {0, 0}, true, {20, 20, 30, 30}, {0, 0, 0, 0}, true},
        {"inverted", 10, 8, {0, 0}, true, {5, 5, 2, 6}, {0, 0, 0, 0}, true},
        {"negative origin", 10, 8, {-4, -2}, true, {0, 0, 6, 6}, {0, 0, 2, 4}, true},
        {"origin at the 32-bit limit", 10, 8, {INT32_MAX, 0}, true, {1, 0, INT32_MAX, 2}, {0, 0, 0, 0}, true},
        {"empty but not inverted", 10, 8, {0, 0}, true, {4, 2, 4, 6}, {4, 2, 4, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image(c.imageWidth, c.imageHeight);
        image.originX = c.origin.x;
        image.originY = c.origin.y;
        CImNav nav(&image, c.hasRect ? &c.given : nullptr);
        EXPECT_EQ(nav.valid, 1);
        EXPECT_EQ(nav.image, &image);
        EXPECT_EQ(nav.rect, c.rect);
        EXPECT_EQ(nav.width, c.rect.right - c.rect.left);
        EXPECT_EQ(nav.height, c.rect.bottom - c.rect.top);
        // With a rectangle, the lock point refers to the navigator's own clipped copy and not to
        // the caller's rectangle. Without one there is no point, and the whole image is locked.
        EXPECT_EQ(nav.lockPoint, c.lockPoint ? &nav.rect : nullptr);
        // For {3, 1, 6, 3} in an image 10 pixels wide this is 1 * 40 + 3 * 4 = 52 bytes.
        EXPECT_EQ(Offset(nav, image), ptrdiff_t(c.rect.top) * c.imageWidth * 4 + c.rect.left * 4);
        EXPECT_EQ(nav.rowBytes, c.imageWidth * 4);
        EXPECT_EQ(nav.rowPixels, c.imageWidth);
        EXPECT_EQ(nav.bytesPerPixel, 4);
    }
}

// Moving down a row must step over the whole image row and not only the width of the area, or Row
// and At would land in the wrong place.
TEST(CImNavTest, StridesComeFromTheImageWhateverTheArea) {
    CImage wide(100, 20);
    const zCRect area(5, 5, 10, 10);
    CImNav nav(&wide, &area);
    EXPECT_EQ(nav.rowPixels, 100);
    EXPECT_EQ(nav.rowBytes, 400);
    // The area starts at (5, 5), so its pixel (1, 1) is pixel (6, 6) of the image.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(&nav.At(1, 1)) - static_cast<unsigned char*>(wide.pixels),
              6 * 400 + 6 * 4);

    CImage8 narrow;
    ASSERT_EQ(narrow.CreateAligned(5, 3), kSuccess);
    CImNav8 nav8(&narrow, nullptr);
    // Aligned rows are rounded up to 4 bytes: 5 one-byte pixels take 8 bytes, so row 2 starts at
    // byte 16. The width stays 5, and the stride in pixels counts the padding.
    EXPECT_EQ(nav8.rowBytes, 8);
    EXPECT_EQ(nav8.rowPixels, 8);
    EXPECT_EQ(nav8.width, 5);
    EXPECT_EQ(nav8.Row(2), static_cast<uint8_t*>(narrow.pixels) + 16);

    CImage16 image16(3, 2, true);
    CImNav16 nav16(&image16, nullptr);
    // Three 2-byte pixels need 6 bytes, which are rounded up to 8, or 4 pixels.
    EXPECT_EQ(nav16.rowBytes, 8);
    EXPECT_EQ(nav16.rowPixels, 4);
    EXPECT_EQ(nav16.bytesPerPixel, 2);
}

TEST(CImNavTest, NotValidWithoutPixels) {
    CImage empty;
    CImage coded(4, 4);
    coded.FreeBits();
    coded.valid = 1;  // pixels kept elsewhere, as a run-length coded image has them
    const zCRect area(0, 0, 2, 2);
    struct Case {
        const char* name;
        CImageBase* image;
    } cases[] = {{"no image", nullptr}, {"empty image", &empty}, {"coded image", &coded}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImNav nav(c.image, &area);
        EXPECT_EQ(nav.valid, 0);
        EXPECT_EQ(nav.image, nullptr);
        EXPECT_EQ(nav.first, nullptr);
        EXPECT_EQ(nav.width, 0);
        EXPECT_EQ(nav.height, 0);
        EXPECT_EQ(nav.HasTransparency(), 0);
        nav.Fill(0xFFFFFFFF);  // touches nothing
    }
    // Creating the pixels again gives the image a buffer, and a navigator made after that can open
    // the same area.
    ASSERT_EQ(coded.Create(4, 4), kSuccess);
    CImNav afterDecoding(&coded, &area);
    EXPECT_EQ(afterDecoding.valid, 1);
}

TEST(CImNavTest, SeveralNavigatorsOnOneImage) {
    CImage image(4, 4);
    {
        const zCRect left(0, 0, 2, 4);
        const zCRect right(2, 0, 4, 4);
        // Both navigators are alive at once, so the image has to allow overlapping locks. Columns
        // 1 and 2, read below, lie on either side of the border between the areas and would show a
        // fill that runs over.
        CImNav a(&image, &left);
        CImNav b(&image, &right);
        a.Fill(0xFF000001);
        b.Fill(0xFF000002);
    }
    CImNav whole(&image, nullptr);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(whole.At(1, y), 0xFF000001u);
        EXPECT_EQ(whole.At(2, y), 0xFF000002u);
    }
}

// Records every unlock and the point it names.
class UnlockRecordingImage : public CImage8 {
public:
    using CImage8::CImage8;
    using CImage8::UnlockPixels;
    // Overriding one overload hides the others, which is why the using declaration above brings
    // them back. A null point is stored as (-1, -1), which can't be mistaken for a clipped corner
    // because those are never negative.
    zResult UnlockPixels(const zCPoint* at) override {
        unlocks.push_back(at ? *at : zCPoint(-1, -1));
        return CImage8::UnlockPixels(at);
    }
    std::vector<zCPoint> unlocks;
};

// UnlockImagePixels gives the lock back and clears the navigator's fields, which tells the
// destructor that nothing is left to release. The list is compared after the inner scope has
// ended, so a second unlock from the destructor would show up as an extra entry.
TEST(CImNavTest, EarlyUnlockReleasesTheLockOnce) {
    const zCRect area(1, 2, 3, 4);
    struct Case {
        const char* name;
        int32_t width, height;
        const zCRect* rect;
        std::vector<zCPoint> unlocks;  // (-1, -1): unlocked without a point
    } cases[] = {
        {"whole image", 4, 4, nullptr, {zCPoint(-1, -1)}},
        {"area", 4, 4, &area, {zCPoint(1, 2)}},
    };
    for (const Case& c : cases) {
        UnlockRecordingImage image(c.width, c.height);
        {
            CImNav8 nav(&image, c.rect);
            image.unlocks.clear();  // only what the navigator releases counts
            UnlockImagePixels(&nav);
            EXPECT_EQ(nav.valid, 0) << c.name;
            EXPECT_EQ(nav.image, nullptr) << c.name;
            EXPECT_EQ(nav.lockPoint, nullptr) << c.name;
        }
        ASSERT_EQ(image.unlocks.size(), c.unlocks.size()) << c.name << ": the destructor unlocks nothing more";
        for (size_t i = 0; i < c.unlocks.size(); ++i) {
            EXPECT_EQ(image.unlocks[i].x, c.unlocks[i].x) << c.name;
            EXPECT_EQ(image.unlocks[i].y, c.unlocks[i].y) << c.name;
        }
    }
}

TEST(CImNavTest, FillCoversOnlyTheArea) {
    CImage image(5, 4);
    image.originX = 1;
    const zCRect area(0, 1, 2, 3);  // (1, 1)..(3, 3) in the buffer
    {
        CImNav nav(&image, &area);
        nav.Fill(0x11223344);
    }
    const auto* p = static_cast<const CPixel*>(image.pixels);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            // Right and bottom edges are exclusive, so a 2 by 2 block is filled.
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(p[y * 5 + x], inside ? 0x11223344u : 0u) << x << "," << y;
        }
    }

    CImage8 image8;
    ASSERT_EQ(image8.CreateAligned(5, 3), kSuccess);
    // The right edge 9 is clipped to the width 5 and not to the stride 8, which leaves columns 2
    // to 4 of the first two rows.
    const zCRect area8(2, 0, 9, 2);
    {
        CImNav8 nav(&image8, &area8);
        nav.Fill(0xAB);
    }
    const auto* b = static_cast<const uint8_t*>(image8.pixels);
    const uint8_t expected[24] = {0, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0,  // padding untouched
                                  0, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0,
                                  0, 0, 0,    0,    0,    0, 0, 0};
    EXPECT_EQ(std::memcmp(b, expected, 24), 0);
}

TEST(CImNavTest, HasTransparencyLooksOnlyInsideTheArea) {
    CImage image(4, 3);
    {
        CImNav all(&image, nullptr);
        all.Fill(0xFF808080);
    }
    // An alpha of 0xFE, one below opaque, is already enough to count as transparency.
    static_cast<CPixel*>(image.pixels)[2 * 4 + 3] = 0xFE808080;  // (3, 2)
    struct Case {
        const char* name;
        zCRect area;
        int32_t expected;
    } cases[] = {
        {"area holding the pixel", {2, 1, 4, 3}, 1},
        {"area beside it", {0, 0, 3, 3}, 0},
        {"zero width at the pixel", {3, 0, 3, 3}, 0},
        {"zero height at the pixel", {0, 2, 4, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImNav nav(&image, &c.area);
        EXPECT_EQ(nav.HasTransparency(), c.expected);
    }
}

TEST(CImNavTest, SixtyFourBitPixelsWalkInEightByteSteps) {
    // No image class of this library holds CPixel64 values; a 16-bit one stands in.
    CImage16 image;
    // The depth has to be set before Create, which sizes the buffer from it.
    image.bitsPerPixel = 64;
    ASSERT_EQ(image.Create(2, 2), kSuccess);
    CImNav64 nav(&image, nullptr);
    ASSERT_EQ(nav.valid, 1);
    EXPECT_EQ(nav.bytesPerPixel, 8);
    EXPECT_EQ(nav.rowPixels, 2);
    nav.At(1, 1) = CPixel64(CPixel(0xFF102030));
    // Each 8-bit channel is widened by repeating its byte, so 0x10 becomes 0x1010. Pixel (1, 1)
    // has index 1 * 2 + 1 = 3.
    EXPECT_EQ(static_cast<CPixel64*>(image.pixels)[3].Value(), 0xFFFF101020203030ull);
}

// Positions are relative to the area's corner, with 0x10000 for one pixel. Half a pixel up and
// left gives the centre pixel a weight of 1/2 * 1/2, so alpha 255 falls to 63 (0x3F), while red
// stays at 0xFF because only the alpha fades. From a whole pixel away nothing is left.
TEST(CImageSampleTest, BilinearSampleFadesOutsideTheArea) {
    CImage image(3, 3);
    auto* p = static_cast<CPixel*>(image.pixels);
    p[4] = 0xFFFF0000;  // the centre pixel (1, 1)
    const zCRect centre(1, 1, 2, 2);
    CImNav nav(&image, &centre);
    ASSERT_EQ(nav.width, 1);
    struct Case {
        const char* name;
        int32_t x, y;
        CPixel expected;
    } cases[] = {
        {"on the pixel", 0, 0, 0xFFFF0000},
        {"half a pixel up and left", -0x8000, -0x8000, 0x3FFF0000},
        {"half a pixel right", 0x8000, 0, 0x7FFF0000},
        {"one and a half pixels left", -0x18000, 0, 0},
        {"one pixel below", 0, 0x10000, 0},
        {"far outside", 0x7FFF0000, -0x7FFF0000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filler value shows that the sampler writes its result even when the position is far
        // outside.
        CPixel out = 0xDEADBEEF;
        CImage::SampleBilinear(out, &nav, c.x, c.y);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CImageSampleTest, BilinearSampleInsideBlendsNeighbours) {
    CImage image(2, 2);
    auto* p = static_cast<CPixel*>(image.pixels);
    p[0] = 0xFF000000;
    p[1] = 0xFF0000FF;
    p[2] = 0xFF00FF00;
    p[3] = 0xFFFF0000;
    CImNav nav(&image, nullptr);
    CPixel out = 0;
    CImage::SampleBilinear(out, &nav, 0x4000, 0xC000);  // fx 64, fy 192
    EXPECT_EQ(out, BilinearBlendPixelsAlpha(p[0], p[1], p[2], p[3], 64, 192));
    // Exactly on the last pixel the neighbours to the right and below lie outside the area, but
    // their weight is zero and the pixel comes back unchanged.
    CImage::SampleBilinear(out, &nav, 0x10000, 0x10000);
    EXPECT_EQ(out, 0xFFFF0000u);
}

}  // namespace
