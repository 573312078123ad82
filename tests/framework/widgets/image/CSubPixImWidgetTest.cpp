/*
 * Checks an image widget that can stand at fractional positions. The whole part of the position
 * goes into the bounds, while the fraction is drawn into the picture by mixing neighbouring source
 * pixels. The shifted picture needs one more column and row than the source, which is why sizes
 * here are larger by one. MixToward is the channel arithmetic behind the expected values and is
 * tested first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CSubPixImWidget.h"

namespace {

constexpr CPixel kA = 0xFF204060u;
constexpr CPixel kB = 0xFF6080A0u;
constexpr CPixel kC = 0xFF000000u;
// Transparent white, the value expected where no source pixel contributes, except when both
// fractions are in play, where the result is 0.
constexpr CPixel kSpare = 0x00FFFFFFu;

// The pixels are listed row by row; the list must hold at least width * height of them, as the
// index is not checked.
CImage* Source(int32_t width, int32_t height, const std::vector<CPixel>& pixels) {
    auto* image = new CImage(width, height);
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) nav.At(x, y) = pixels[size_t(y * width + x)];
    return image;
}

CPixel At(CSubPixImWidget& widget, int32_t x, int32_t y) { return CImNav(widget.GetImage(), nullptr).At(x, y); }

// A widget showing the source at its own size plus the spare column and row.
void Show(CSubPixImWidget& widget, CImage* source) { ASSERT_EQ(widget.SetImage(source, 1, 0), kSuccess); }

TEST(MixToward, MovesEachChannelByTheWeight) {
    struct Row {
        CPixel from, to;
        // The weight counts in 256ths of the way to the second pixel: from 0x20 to 0x60 at 192 is
        // 64 * 192 / 256 = 48, giving 0x50. Alpha from 0 to 255 at 128 is 127.5, cut to 0x7F.
        uint32_t weight;
        CPixel expected;
    } rows[] = {
        {kA, kB, 192, 0xFF507090u},       // + 48 on each colour channel
        {kB, kC, 192, 0xFF182028u},       // falling channels round toward minus infinity
        {0x00000000u, 0xFF000000u, 128, 0x7F000000u},
        {kA, kB, 0, kA},
        {0x12345678u, 0x12345678u, 77, 0x12345678u},
    };
    for (const Row& row : rows) EXPECT_EQ(MixToward(row.from, row.to, row.weight), row.expected) << std::hex << row.from;
}

TEST(CSubPixImWidget, HorizontalFractionShiftsThePicture) {
    // At x = 10.25 the weight of column i is 192 and of column i - 1 64.
    CSubPixImWidget widget;
    Show(widget, Source(3, 1, {kA, kB, kC}));
    ASSERT_EQ(widget.SetPositionF(10.25f, 0.0f, 0), kSuccess);
    EXPECT_EQ(widget.bounds.left, 10);
    EXPECT_EQ(widget.GetWidth(), 4);
    struct Row {
        const char* name;
        int32_t x;
        // The end columns have a neighbour on one side only, so they keep their colour and lose
        // alpha: 255 * 192 / 256 = 191 (0xBF) at the left, 255 * 64 / 256 = 63 (0x3F) in the spare
        // column.
        CPixel expected;
    } rows[] = {
        {"first column keeps 3/4 of its alpha", 0, 0xBF204060u},
        {"mixed", 1, 0xFF507090u},
        {"mixed toward a darker pixel", 2, 0xFF182028u},
        {"the spare column takes 1/4 of the last", 3, 0x3F000000u},
    };
    for (const Row& row : rows) EXPECT_EQ(At(widget, row.x, 0), row.expected) << row.name;

    // Only the fraction changes while bounds.left stays 10, so comparing whole positions would not
    // be enough to notice that the picture is out of date.
    ASSERT_EQ(widget.SetPositionF(10.5f, 0.0f, 0), kSuccess);
    EXPECT_EQ(widget.bounds.left, 10) << "the whole-pixel position stays";
    EXPECT_EQ(At(widget, 0, 0), 0x7F204060u) << "rendered again at the new fraction";
}

TEST(CSubPixImWidget, VerticalFractionShiftsThePicture) {
    CSubPixImWidget widget;
    Show(widget, Source(2, 2, {kA, 0x00000000u, kB, kC}));
    ASSERT_EQ(widget.SetYF(3.25f, 0), kSuccess);
    EXPECT_EQ(widget.bounds.top, 3);
    struct Row {
        const char* name;
        int32_t x, y;
        // Column 1 is transparent in its first row, so row 1 has only kC to show, at 3/4 of its
        // alpha and with its colour unmixed.
        CPixel expected;
    } rows[] = {
        {"first row keeps 3/4 of its alpha", 0, 0, 0xBF204060u},
        {"transparent in the first row gives transparent white", 1, 0, kSpare},
        {"mixed", 0, 1, 0xFF507090u},
        {"a transparent pixel above fades in", 1, 1, 0xBF000000u},
        {"the spare row takes 1/4 of the last", 0, 2, 0x3F6080A0u},
    };
    for (const Row& row : rows) EXPECT_EQ(At(widget, row.x, row.y), row.expected) << row.name;
}

TEST(CSubPixImWidget, WholePositionCopiesTheSource) {
    CSubPixImWidget widget;
    Show(widget, Source(2, 2, {kA, kB, kC, 0x80123456u}));
    // Both fractions are 0, for the negative position too, so the pixels arrive bit for bit,
    // including the half-transparent one.
    ASSERT_EQ(widget.SetPositionF(4.0f, -2.0f, 0), kSuccess);
    const CPixel expected[3][3] = {{kA, kB, kSpare}, {kC, 0x80123456u, kSpare}, {kSpare, kSpare, kSpare}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(At(widget, x, y), expected[y][x]) << x << "," << y;
}

TEST(CSubPixImWidget, TransparentNeighboursBorrowTheVisibleColour) {
    // One visible pixel among transparent black ones: around it the colour stays its
    // own while the alpha fades (no dark fringe).
    CSubPixImWidget widget;
    Show(widget, Source(2, 2, {0xFF3366CCu, 0, 0, 0}));
    ASSERT_EQ(widget.SetPositionF(0.5f, 0.5f, 0), kSuccess);
    // With both fractions at a half, each of the four neighbours weighs 1/4: 255 / 4 gives 63,
    // which is 0x3F.
    EXPECT_EQ(At(widget, 0, 0), 0x3F3366CCu);
    EXPECT_EQ(At(widget, 1, 0), 0x3F3366CCu);
    EXPECT_EQ(At(widget, 1, 1), 0x3F3366CCu);
    EXPECT_EQ(At(widget, 2, 2), 0u) << "four transparent pixels give 0";
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const CPixel p = At(widget, x, y);
            // The colour of a fully transparent pixel is not seen, so it is left unchecked.
            if (p >> 24) {
                EXPECT_EQ(p & 0x00FFFFFFu, 0x3366CCu) << x << "," << y;
            }
        }
}

TEST(CSubPixImWidget, SizeIsThePictureAndOneMore) {
    CSubPixImWidget sized;
    ASSERT_EQ(sized.SetSize(20, 8, 0), kSuccess);
    EXPECT_EQ(sized.GetWidth(), 21);
    EXPECT_EQ(sized.GetHeight(), 9);
    CSubPixImWidget fitted;
    ASSERT_EQ(fitted.SetImage(new CImage(20, 8), 1, 0), kSuccess);
    EXPECT_EQ(fitted.GetWidth(), 21);
    EXPECT_EQ(fitted.GetHeight(), 9);
    ASSERT_NE(fitted.GetImage(), nullptr);
    // GetImage gives the rendered picture, 21 wide, not the 20-wide source.
    EXPECT_EQ(fitted.GetImage()->width, 21);

    CSubPixImWidget none;
    EXPECT_EQ(none.SizeToImage(0), kSuccess);
    // The spare column is not added when there is no source, so the width is 0 and not 1.
    EXPECT_EQ(none.GetWidth(), 0) << "no source, no size";
}

TEST(CSubPixImWidget, WholeNumberMovesKeepTheFloatPosition) {
    CSubPixImWidget widget;
    Show(widget, Source(1, 1, {kA}));
    // These fractions are exact in binary, so the floats below can be compared for equality.
    ASSERT_EQ(widget.SetPositionF(2.5f, 1.25f, 0), kSuccess);
    ASSERT_EQ(widget.MoveBy(3, 1, 0), kSuccess);
    EXPECT_EQ(widget.GetXF(), 5.5f);
    EXPECT_EQ(widget.GetYF(), 2.25f);
    EXPECT_EQ(widget.bounds.left, 5);
    EXPECT_EQ(widget.bounds.top, 2);
    // Unlike MoveBy, which adds to the float position and keeps its fraction, SetX replaces it:
    // 5.5 becomes exactly 7.
    ASSERT_EQ(widget.SetX(7, 0), kSuccess);
    EXPECT_EQ(widget.GetXF(), 7.0f);
    EXPECT_EQ(widget.GetWidth(), 2) << "the size stays the picture plus one";
}

}  // namespace
