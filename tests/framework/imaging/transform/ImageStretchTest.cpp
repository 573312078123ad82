/*
 * Checks the three-part and nine-part stretches piece by piece. The usual route is to stretch a
 * numbered source, then pass matching source and destination rectangles to ExpectPiece, which runs
 * one copy, scale or tile on a blank image and compares that rectangle alone. Expected pixels
 * therefore come from the library's own operations, so the tests pin where the pieces lie and
 * which operation fills them, not the scaling arithmetic itself.
 */
#include "framework/imaging/transform/ImageStretch.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageTile.h"
#include "tests/framework/imaging/ImageFixtures.h"

namespace {

using namespace imagetest;

// Each pixel gets its own value, so a shifted row or column shows up as a mismatch. The largest
// count used here is 900, and 899 * 0x0103 still fits below the top byte, which stays 0xFF.
std::vector<CPixel> Numbered(int32_t count) {
    std::vector<CPixel> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(0xFF000000u | CPixel(i * 0x0103));
    return out;
}

// What one piece should look like: the operation run on its own onto a fresh image of
// the destination's size, compared over the piece's rectangle.
template <class Op>
void ExpectPiece(CImage* got, CImage* src, const zCRect& from, const zCRect& to, Op op) {
    // Starts from zeros, as the destinations in these tests do, and has the full destination size
    // so that the same rectangle is valid in both images.
    auto want = MakeImage(got->width, got->height, std::vector<CPixel>(size_t(got->width) * got->height, 0));
    {
        CImNav dst(want.get(), &to);
        CImNav in(src, &from);
        // A failed ASSERT here leaves only this helper; the calling test goes on to its next
        // piece.
        ASSERT_EQ(op(&dst, &in), kSuccess);
    }
    CImNav a(got, &to);
    CImNav b(want.get(), &to);
    // Coordinates are relative to the piece, so the failure message adds to.left and to.top to
    // report the position in the whole image.
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << to.left + x << "," << to.top + y;
}

zResult Copy(CImNavBase* d, const CImNavBase* s) { return CopyNav(d, s); }
zResult Scale(CImNavBase* d, const CImNavBase* s) { return ScaleNav(d, s, 0); }
zResult ScaleBox(CImNavBase* d, const CImNavBase* s) { return ScaleNav(d, s, 1); }
// The tiling begins from the nav's own area, so each tiled piece starts its pattern afresh instead
// of continuing its neighbour's.
zResult Tile(CImNavBase* d, const CImNavBase* s) { return TileNav(d, s, 0); }

TEST(StretchImageThreePart, BandsOfRows) {
    // 30 rows onto 12: s = min(6, 10); the middle is empty.
    auto src = MakeImage(5, 30, Numbered(150));
    auto dst = MakeImage(5, 12, std::vector<CPixel>(60, 0));
    ASSERT_EQ(StretchImageThreePart(dst.get(), src.get(), 0, 0), kSuccess);
    const std::vector<CPixel> got = Pixels(dst.get());
    const std::vector<CPixel> source = Numbered(150);
    // Destination rows 0 to 5 match source rows 0 to 5, and rows 6 to 11 match source rows 24 to
    // 29; rows 6 to 23 of the source never appear.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 5; ++x)
            ASSERT_EQ(got[y * 5 + x], source[(y < 6 ? y : 24 + (y - 6)) * 5 + x]) << x << "," << y;

    // 9 rows onto 40 by 7 columns: ends of 3 rows scaled across, the middle tiled or scaled.
    auto art = MakeImage(4, 9, Numbered(36));
    for (int32_t tileMiddle : {0, 1}) {
        SCOPED_TRACE(tileMiddle);
        auto bar = MakeImage(7, 40, std::vector<CPixel>(280, 0));
        ASSERT_EQ(StretchImageThreePart(bar.get(), art.get(), 0, tileMiddle), kSuccess);
        // The source rectangles are 7 wide like the destination although the art has 4 columns, so
        // the expected piece relies on CImNav to deal with the overhang exactly as the stretch
        // does.
        ExpectPiece(bar.get(), art.get(), zCRect(0, 0, 7, 3), zCRect(0, 0, 7, 3), ScaleBox);
        ExpectPiece(bar.get(), art.get(), zCRect(0, 6, 7, 9), zCRect(0, 37, 7, 40), ScaleBox);
        // With ends of 9 / 3 = 3 rows, the middle spans destination rows 3 to 36, 34 rows filled
        // from source rows 3 to 5.
        ExpectPiece(bar.get(), art.get(), zCRect(0, 3, 7, 6), zCRect(0, 3, 7, 37),
                    tileMiddle ? Tile : ScaleBox);
    }
}

TEST(StretchImageThreePart, BandsOfColumns) {
    auto art = MakeImage(12, 5, Numbered(60));
    for (int32_t tileMiddle : {0, 1}) {
        SCOPED_TRACE(tileMiddle);
        auto bar = MakeImage(50, 3, std::vector<CPixel>(150, 0));
        ASSERT_EQ(StretchImageThreePart(bar.get(), art.get(), 1, tileMiddle), kSuccess);
        // Ends are 12 / 3 = 4 columns wide. Across the bands the source is cut to the
        // destination's 3 rows, so art rows 3 and 4 are not used and nothing is squeezed
        // vertically.
        ExpectPiece(bar.get(), art.get(), zCRect(0, 0, 4, 3), zCRect(0, 0, 4, 3), ScaleBox);
        ExpectPiece(bar.get(), art.get(), zCRect(8, 0, 12, 3), zCRect(46, 0, 50, 3), ScaleBox);
        ExpectPiece(bar.get(), art.get(), zCRect(4, 0, 8, 3), zCRect(4, 0, 46, 3),
                    tileMiddle ? Tile : ScaleBox);
    }
}

TEST(StretchImageThreePart, Failures) {
    auto art = MakeImage(12, 5, Numbered(60));
    CImage empty;
    EXPECT_EQ(StretchImageThreePart(nullptr, art.get(), 1, 0), kBadParameter);
    EXPECT_EQ(StretchImageThreePart(art.get(), nullptr, 1, 0), kBadParameter);
    // An empty image on either side gives a different code from a null pointer, and the nine-part
    // stretch below answers an empty source with kBadParameter instead.
    EXPECT_EQ(StretchImageThreePart(&empty, art.get(), 1, 0), kCreateObjectError);
    EXPECT_EQ(StretchImageThreePart(art.get(), &empty, 0, 1), kCreateObjectError);
}

TEST(StretchImageNinePart, CornersCopiedEdgesAndCentreFilled) {
    auto src = MakeImage(30, 30, Numbered(900));
    for (int32_t tile : {0, 1}) {
        SCOPED_TRACE(tile);
        auto dst = MakeImage(100, 100, std::vector<CPixel>(10000, 0));
        ASSERT_EQ(StretchImageNinePart(dst.get(), src.get(), tile), kSuccess);
        // The scaled variant is matched with ScaleNav's last argument at 0, whereas the three-part
        // tests expect 1; swapping the two helpers would change the expected pixels' operation.
        auto fill = tile ? Tile : Scale;
        ExpectPiece(dst.get(), src.get(), zCRect(0, 0, 10, 10), zCRect(0, 0, 10, 10), Copy);
        ExpectPiece(dst.get(), src.get(), zCRect(20, 0, 30, 10), zCRect(90, 0, 100, 10), Copy);
        ExpectPiece(dst.get(), src.get(), zCRect(0, 20, 10, 30), zCRect(0, 90, 10, 100), Copy);
        ExpectPiece(dst.get(), src.get(), zCRect(20, 20, 30, 30), zCRect(90, 90, 100, 100), Copy);
        // Corners are 30 / 3 = 10 pixels square, so on a side of 100 the edges and centre run from
        // 10 to 90. Each edge stretches along its length only and keeps its 10-pixel thickness.
        ExpectPiece(dst.get(), src.get(), zCRect(10, 0, 20, 10), zCRect(10, 0, 90, 10), fill);
        ExpectPiece(dst.get(), src.get(), zCRect(10, 20, 20, 30), zCRect(10, 90, 90, 100), fill);
        ExpectPiece(dst.get(), src.get(), zCRect(20, 10, 30, 20), zCRect(90, 10, 100, 90), fill);
        ExpectPiece(dst.get(), src.get(), zCRect(0, 10, 10, 20), zCRect(0, 10, 10, 90), fill);
        ExpectPiece(dst.get(), src.get(), zCRect(10, 10, 20, 20), zCRect(10, 10, 90, 90), fill);
    }
}

TEST(StretchImageNinePart, SmallDestinationKeepsTheCentreThirds) {
    // 30 x 30 onto 8 x 8: corners capped to 4, the centre still from (10, 10, 20, 20).
    auto src = MakeImage(30, 30, Numbered(900));
    auto dst = MakeImage(8, 8, std::vector<CPixel>(64, 0));
    ASSERT_EQ(StretchImageNinePart(dst.get(), src.get(), 0), kSuccess);
    ExpectPiece(dst.get(), src.get(), zCRect(0, 0, 4, 4), zCRect(0, 0, 4, 4), Copy);
    // The cap is 8 / 2 = 4, and the corner is cropped, not shrunk: the last 4 pixels of the
    // source, 26 to 29, land on 4 to 7.
    ExpectPiece(dst.get(), src.get(), zCRect(26, 26, 30, 30), zCRect(4, 4, 8, 8), Copy);

    // An odd side leaves a gap between the capped corners: 9 / 2 = 4, so pixel 4 alone is the
    // centre, and it is scaled from the whole 10 x 10 middle third.
    auto odd = MakeImage(9, 9, std::vector<CPixel>(81, 0));
    ASSERT_EQ(StretchImageNinePart(odd.get(), src.get(), 0), kSuccess);
    ExpectPiece(odd.get(), src.get(), zCRect(10, 10, 20, 20), zCRect(4, 4, 5, 5), Scale);

    EXPECT_EQ(StretchImageNinePart(nullptr, src.get(), 0), kBadParameter);
    CImage empty;
    EXPECT_EQ(StretchImageNinePart(dst.get(), &empty, 0), kBadParameter);
}

}  // namespace
