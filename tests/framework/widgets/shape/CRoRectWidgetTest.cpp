/*
 * Checks the pixels a rounded-rectangle widget paints for chosen radii, borders, bar heights and
 * corner masks. Most tests store settings with the rebuild flag at 0 and then call SetSize, which
 * renders the shape from what is stored. Painted copies the result into a plain image, and the
 * tests compare pixels, rows of letters or colour bytes with worked values. The order matters: a
 * setting stored without a rebuild after the last resize does not reach the image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/widgets/shape/CRoRectWidget.h"

namespace {

constexpr CPixel kWhite = 0xFFFFFFFFu;
constexpr CPixel kBlack = 0xFF000000u;

// The widget's painted image, decoded when it is kept coded.
struct Painted {
    // The copy takes the size of widget.image, which is dereferenced here, so the widget must have
    // rendered before. EXPECT is used because googletest's ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit Painted(CRoRectWidget& widget) : image(widget.image->width, widget.image->height) {
        EXPECT_EQ(CopyImage(&image, widget.image), kSuccess);
    }
    CPixel At(int32_t x, int32_t y) { return CImNav(&image, nullptr).At(x, y); }
    CImage image;
};

struct PixelCase {
    const char* name;
    int32_t x, y;
    CPixel expected;
};

// Copies the image once and reads the whole list from that copy, so one call checks one state of
// the widget.
void ExpectPixels(CRoRectWidget& widget, std::initializer_list<PixelCase> cases) {
    Painted painted(widget);
    for (const PixelCase& c : cases)
        EXPECT_EQ(painted.At(c.x, c.y), c.expected) << c.name << " at " << c.x << "," << c.y;
}

TEST(CRoRectWidget, DefaultShapeRoundsEveryCornerOnWhite) {
    CRoRectWidget widget;
    ASSERT_EQ(widget.SetSize(100, 60, 0), kSuccess);
    ASSERT_NE(widget.image, nullptr);
    EXPECT_EQ(widget.IsImageCompressed(), 1) << "rounded corners are kept coded";
    // The default radius is 20, which puts the top-left circle centre at (20, 20). Pixel (5, 6)
    // lies sqrt(15 x 15 + 14 x 14) = 20.518 away, so its coverage is 21 - 20.518 = 0.482, and
    // 0.482 x 255 rounds to 123, or 0x7B. The mirrored pixels follow from 99 - x and 59 - y.
    ExpectPixels(widget, {
                             {"corner", 0, 0, 0},
                             {"circle centre", 20, 20, kWhite},
                             {"middle", 50, 30, kWhite},
                             {"on the radius", 0, 20, kWhite},
                             {"edge, coverage 249", 0, 19, 0xF9FFFFFFu},
                             {"edge, coverage 123", 5, 6, 0x7BFFFFFFu},
                             {"inside the circle", 6, 6, kWhite},
                             {"top-right mirror", 94, 6, 0x7BFFFFFFu},
                             {"bottom-left mirror", 5, 53, 0x7BFFFFFFu},
                             {"bottom-right mirror", 99, 40, 0xF9FFFFFFu},
                             {"far corner", 99, 59, 0},
                         });
    // Inside the examined square every pixel farther than r + 1 from the centre is
    // cleared; the others keep the white colour bytes.
    Painted painted(widget);
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 23; ++x) {
            // An axis on which the pixel is level with the centre or past it adds nothing, so the
            // straight edges count as inside. For (22, 5) only 15 x 15 = 225 remains, well below
            // 441.
            const float d2 = float((20 - x) * (20 - x) * (x < 20) + (20 - y) * (20 - y) * (y < 20));
            const CPixel p = painted.At(x, y);
            if (d2 > 21.0f * 21.0f)
                EXPECT_EQ(p, 0u) << x << "," << y;
            else
                EXPECT_EQ(p & 0x00FFFFFFu, 0x00FFFFFFu) << x << "," << y;
        }
}

TEST(CRoRectWidget, SquareBorderBlendsItsFractionalEdge) {
    // Border 2.5 on a 10 x 8 widget: two black rows and columns, then the half-covered
    // ring at coverage 128 (grey 126), and grey 62 where the ring crosses itself.
    CRoRectWidget widget;
    // Without rounded corners the expected picture depends on the border alone, and the image is
    // kept uncoded.
    ASSERT_EQ(widget.SetCornerMask(0, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetBorderWidth(2.5f, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetSize(10, 8, 0), kSuccess);
    EXPECT_EQ(widget.IsImageCompressed(), 0) << "square corners stay uncoded";
    // K is black, W the white fill, g the ring blended once and q the ring blended twice. A blend
    // roughly halves the grey: 255 becomes 126, and 126 becomes 62.
    const char* expected[] = {
        "KKKKKKKKKK", "KKKKKKKKKK", "KKqggggqKK", "KKgWWWWgKK",
        "KKgWWWWgKK", "KKqggggqKK", "KKKKKKKKKK", "KKKKKKKKKK",
    };
    Painted painted(widget);
    for (int32_t y = 0; y < 8; ++y) {
        std::string row;
        for (int32_t x = 0; x < 10; ++x) {
            const CPixel p = painted.At(x, y);
            // Any colour outside the four becomes '?', so a wrong blend shows up at its column in
            // the printed row.
            row += p == kBlack ? 'K' : p == kWhite ? 'W' : p == 0xFF7E7E7Eu ? 'g' : p == 0xFF3E3E3Eu ? 'q' : '?';
        }
        EXPECT_EQ(row, expected[y]) << "row " << y;
    }
}

TEST(CRoRectWidget, RoundedBorderRingAndCornerAlphas) {
    // Radius 6, border 2 (inner radius 4) on 20 x 16.
    CRoRectWidget widget;
    ASSERT_EQ(widget.SetRadius(6.0f, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetBorderWidth(2.0f, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetSize(20, 16, 0), kSuccess);
    // The circle centre is (6, 6). Pixel (3, 3) lies sqrt(18) = 4.243 away, 0.243 past the inner
    // radius, so black covers the white by 0.243 x 255 = 62 and leaves 193, or 0xC1. Pixel (1, 2)
    // lies sqrt(41) = 6.403 away, and 7 - 6.403 = 0.597 gives alpha 152, or 0x98.
    ExpectPixels(widget, {
                             {"outside r + 1", 0, 0, 0},
                             {"inside the inner radius", 2, 6, kWhite},
                             {"on the ring's outer edge", 1, 6, kBlack},
                             {"ring blend, coverage 62", 3, 3, 0xFFC1C1C1u},
                             {"anti-aliased border, alpha 74", 0, 3, 0x4A000000u},
                             {"anti-aliased border, alpha 152", 1, 2, 0x98000000u},
                             {"bottom-right mirror", 18, 13, 0x98000000u},
                             {"straight border", 0, 8, kBlack},
                             {"interior", 10, 8, kWhite},
                         });
}

TEST(CRoRectWidget, CornerMaskPicksTheRoundedCorners) {
    struct Row {
        const char* name;
        // Bit 1 rounds the top-left corner and bit 8 the bottom-right one. A corner whose bit is
        // clear stays square and shows the fill.
        uint32_t mask;
        CPixel topLeft, topRight, bottomLeft, bottomRight;
    } rows[] = {
        {"all", 15, 0, 0, 0, 0},
        {"top-left only", 1, 0, kWhite, kWhite, kWhite},
        {"bottom-right only", 8, kWhite, kWhite, kWhite, 0},
        {"none", 0, kWhite, kWhite, kWhite, kWhite},
    };
    for (const Row& row : rows) {
        CRoRectWidget widget;
        // With radius 4 a corner pixel lies sqrt(32) = 5.66 from its circle centre, beyond 4 + 1,
        // so it reads 0 when that corner is rounded.
        ASSERT_EQ(widget.SetRadius(4.0f, 0, 0), kSuccess);
        ASSERT_EQ(widget.SetCornerMask(row.mask, 0, 0), kSuccess);
        ASSERT_EQ(widget.SetSize(12, 10, 0), kSuccess);
        Painted painted(widget);
        EXPECT_EQ(painted.At(0, 0), row.topLeft) << row.name;
        EXPECT_EQ(painted.At(11, 0), row.topRight) << row.name;
        EXPECT_EQ(painted.At(0, 9), row.bottomLeft) << row.name;
        EXPECT_EQ(painted.At(11, 9), row.bottomRight) << row.name;
    }
}

TEST(CRoRectWidget, TallBarPaintsTheTopRowsAndCornersInTheBorderColour) {
    const CPixel border = 0xFF102030u;
    CRoRectWidget widget;
    ASSERT_EQ(widget.SetBorderColour(border, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetBorderWidth(2.5f, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetBarHeight(25.0f, 0, 0), kSuccess);
    ASSERT_EQ(widget.SetSize(100, 60, 0), kSuccess);
    Painted painted(widget);
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const CPixel p = painted.At(x, y);
            // Rounded pixels keep the border's colour bytes with less alpha; cleared ones are 0.
            EXPECT_TRUE(p == 0 || (p & 0x00FFFFFFu) == (border & 0x00FFFFFFu)) << x << "," << y;
            // Columns 22 to 77 lie clear of the radius-20 corners on both sides, so the bar has to
            // be solid there.
            if (x >= 22 && x < 78) {
                EXPECT_EQ(p, border) << x << "," << y;
            }
        }
    // The pixel is sqrt(200) = 14.1 from the circle centre, within the inner radius of 20 - 2.5 =
    // 17.5. Without the bar the fill would show here.
    EXPECT_EQ(painted.At(10, 10), border) << "inside the top-left circle";
    EXPECT_EQ(painted.At(50, 25), kWhite) << "below the bar";
}

TEST(CRoRectWidget, RebuildFlagDecidesWhenTheShapeChanges) {
    CRoRectWidget widget;
    ASSERT_EQ(widget.SetSize(30, 30, 0), kSuccess);
    // The second argument is the rebuild flag. At 0 the radius is stored and the painted image is
    // left as it was.
    ASSERT_EQ(widget.SetRadius(0.0f, 0, 0), kSuccess);
    EXPECT_EQ(Painted(widget).At(0, 0), 0u) << "without rebuild the old shape stays";
    // One more column makes this a real resize, which picks up the radius of 0 stored above.
    ASSERT_EQ(widget.SetSize(31, 30, 0), kSuccess);
    EXPECT_EQ(Painted(widget).At(0, 0), kWhite) << "a resize renders the stored radius";
    EXPECT_EQ(widget.SetRadius(10.0f, 1, 0), kSuccess);
    EXPECT_EQ(Painted(widget).At(0, 0), 0u) << "rebuild renders at once";
    EXPECT_EQ(widget.SetFillColour(0xFF00FF00u, 1, 0), kSuccess);
    EXPECT_EQ(Painted(widget).At(15, 15), 0xFF00FF00u);
}

TEST(CRoRectWidget, ImageSettersLeaveThePaintedShape) {
    CRoRectWidget widget;
    ASSERT_EQ(widget.SetSize(20, 20, 0), kSuccess);
    CImage* painted = widget.GetImage();
    CImage other(4, 4);
    // The image lives on this test's stack, so the widget must not take ownership of it. These
    // setters report success without having an effect: the painted pointer stays the same, and the
    // width stays 20 rather than 4.
    EXPECT_EQ(widget.SetImage(&other, 1, 0), kSuccess);
    EXPECT_EQ(widget.SetImageList(nullptr), kSuccess);
    EXPECT_EQ(widget.SetImageIndex(3, 0, 0), kSuccess);
    EXPECT_EQ(widget.NextImage(0, 0), kSuccess);
    EXPECT_EQ(widget.GetImage(), painted);
    EXPECT_EQ(widget.GetWidth(), 20);
}

TEST(CRoRectWidget, NoSettingWritesOutsideTheImage) {
    // Odd values move computed rows and columns outside the image; the sanitizer build
    // catches any write there.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        int32_t width, height;
        float border, bar, radius;
    } rows[] = {
        {"border of the height minus 1", 12, 8, 7.0f, 0.0f, 3.0f},
        {"border wider than the widget", 12, 8, 40.5f, 0.0f, 3.0f},
        {"negative border, tall bar", 12, 8, -3.0f, 9.5f, 3.0f},
        {"negative border, huge bar", 12, 8, -1000.0f, 1.0e9f, 3.0f},
        {"huge border", 12, 8, 1.0e9f, 0.0f, 0.0f},
        {"huge radius", 12, 8, 1.5f, 0.0f, 1.0e9f},
        {"one pixel wide", 1, 8, 0.5f, 2.0f, 5.0f},
        {"one pixel tall", 9, 1, 0.5f, 2.0f, 5.0f},
        {"two by two", 2, 2, 0.25f, 0.0f, 5.0f},
        {"not a number", 12, 8, nan, nan, nan},
        {"infinite", 12, 8, inf, -inf, inf},
    };
    for (const Row& row : rows) {
        // A new widget takes the three settings before its first size, so a single render meets
        // the whole combination.
        CRoRectWidget widget;
        ASSERT_EQ(widget.SetBorderWidth(row.border, 0, 0), kSuccess);
        ASSERT_EQ(widget.SetBarHeight(row.bar, 0, 0), kSuccess);
        ASSERT_EQ(widget.SetRadius(row.radius, 0, 0), kSuccess);
        EXPECT_EQ(widget.SetSize(row.width, row.height, 0), kSuccess) << row.name;
        // Fatal, because the next check dereferences the image.
        ASSERT_NE(widget.image, nullptr) << row.name;
        EXPECT_EQ(widget.image->width, row.width) << row.name;
    }
}

TEST(CRoRectWidget, CoverageRoundsHalfAwayFromZero) {
    struct Row {
        float f;
        int32_t expected;
    } rows[] = {{0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {0.25f, 64}, {-0.5f, -128}};
    // 0.5 x 255 = 127.5 becomes 128 and -127.5 becomes -128. The negative row tells this rounding
    // from adding a half and truncating, which would give -127.
    for (const Row& row : rows) EXPECT_EQ(CoverageOf(row.f), row.expected) << row.f;
}

}  // namespace
