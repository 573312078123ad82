/*
 * Exercises the operations that copy, fill, tile, scale and transform paint cells on small maps
 * whose expected cells can be worked out by hand. A typical test writes a few source cells or a
 * coordinate ramp, wraps the map or image in a nav, runs one operation through the navs, then
 * reads cells back from the map. Tile counts are checked beside the cells, because empty results
 * must not create tiles. The later tests drive the map's own Resize and Transform, which change
 * its bounds as well as its paint, and check that refused or failed calls leave the old cells in
 * place.
 */
#include "app/paint/resample/PaintCellResample.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FailingAlloc.h"

namespace {

using namespace painttest;

// Both constants are opaque, so blending them changes the colour bytes and leaves alpha at 255.
constexpr CPixel kBlack = 0xFF000000;
constexpr CPixel kWhite = 0xFFFFFFFF;

// An image whose pixel (x, y) is opaque with red x and green y.
void FillCoordinates(CImage& image) {
    // Storing the position in the colour lets a test tell from a cell which pixel it came from.
    // Each coordinate has one byte, so x and y must stay below 256: at x 256 the red value would
    // run into alpha.
    CImNav nav(&image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) nav.At(x, y) = 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8);
    }
}

// The clearing is tried two ways. Cell (2, 2) lies near the painted source cell (1, 1), whose tile
// exists, so an empty cell is copied over it; cell (130, 2) has no source tile to read, and must
// still be cleared rather than skipped.
TEST(CopyPaintCells, CopiesTheOverlapAndClearsWhereTheSourceIsMissing) {
    CPaintCellMap source(300, 4);
    CellAt(source, 1, 1) = Cell(kWhite, 5, 6, 7, 8);
    CPaintCellMap destination(200, 3);
    CellAt(destination, 130, 2) = Cell(kBlack, 1);  // under a missing source tile
    CellAt(destination, 2, 2) = Cell(kBlack, 1);
    CPaintCellNav to(&destination);
    CPaintCellNav from(&source);
    EXPECT_EQ(CopyPaintCells(to, from), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(destination, 1, 1), Cell(kWhite, 5, 6, 7, 8)));
    EXPECT_TRUE(ReadCell(destination, 2, 2).IsEmpty());
    EXPECT_TRUE(ReadCell(destination, 130, 2).IsEmpty());
}

// A null paint means erase, and erasing cells that were never painted must not allocate tiles. The
// area straddles a tile border in both directions, so painting it makes four tiles. Its right and
// bottom edges are exclusive: (139, 129) is the last cell painted and column 140 stays empty.
TEST(FillPaintCells, FillsTheRectangleAndEmptiesWithoutMakingTiles) {
    CPaintCellMap map(300, 300);
    const zCRect area(120, 120, 140, 130);
    {
        CPaintCellNav nav(&map, &area);
        FillPaintCells(nav, nullptr);
    }
    EXPECT_EQ(TileCount(map), 0);
    const CPaintCell paint = Cell(kWhite, 9, 9, 9, 9);
    {
        CPaintCellNav nav(&map, &area);
        FillPaintCells(nav, &paint);
    }
    EXPECT_EQ(TileCount(map), 4);
    EXPECT_TRUE(SameCell(ReadCell(map, 139, 129), paint));
    EXPECT_TRUE(ReadCell(map, 140, 129).IsEmpty());
    EXPECT_TRUE(ReadCell(map, 119, 120).IsEmpty());
}

// The 3 by 5 image and the 4 by 4 map share 3 columns and 4 rows. Inside that overlap the whole
// cell is replaced, so the old amounts at (0, 0) go back to their defaults; (3, 3) is beyond the
// image's last column and keeps its paint.
TEST(CopyImageIntoCells, CopiesTheOverlapAsColourOnlyCells) {
    CImage image(3, 5);
    FillCoordinates(image);
    CImNav pixels(&image, nullptr);
    CPaintCellMap map(4, 4);
    CellAt(map, 3, 3) = Cell(kBlack, 1, 2, 3, 4);
    CellAt(map, 0, 0) = Cell(kBlack, 1, 2, 3, 4);
    CPaintCellNav nav(&map);
    EXPECT_EQ(CopyImageIntoCells(nav, pixels), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(map, 0, 0), Cell(0xFF000000)));
    EXPECT_TRUE(SameCell(ReadCell(map, 2, 3), Cell(0xFF020300)));
    EXPECT_TRUE(SameCell(ReadCell(map, 3, 3), Cell(kBlack, 1, 2, 3, 4)));
}

TEST(TileImageIntoCells, AnchorsPlaceTheFirstImageCell) {
    CImage image(3, 4);
    FillCoordinates(image);
    CImNav pixels(&image, nullptr);
    // Anchor 1 aligns to the right, 2 to the bottom, 3 to both and 4 to the centre. For right and
    // bottom the expected start is image size - 1 - map size % image size: width 10 gives 3 - 1 -
    // 10 % 3 = 1, and height 9 gives 4 - 1 - 9 % 4 = 2.
    struct Row {
        const char* name;
        int32_t width, height, anchor;
        // The image column and row expected at map cell (0, 0); the loop below derives the other
        // cells by counting on from there and wrapping at 3 and 4.
        int32_t firstColumn, firstRow;
    } rows[] = {
        {"top-left", 9, 9, 0, 0, 0},
        {"right", 9, 9, 1, 2, 0},
        {"right, uneven", 10, 9, 1, 1, 0},
        {"bottom", 9, 9, 2, 0, 2},
        {"bottom-right", 8, 10, 3, 0, 1},
        {"centre", 10, 9, 4, 2, 1},
        {"centre, narrower than the image", 1, 2, 4, 0, 0},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(row.width, row.height);
        CPaintCellNav nav(&map);
        ASSERT_EQ(TileImageIntoCells(nav, pixels, row.anchor), kSuccess) << row.name;
        for (int32_t y = 0; y < row.height; ++y) {
            for (int32_t x = 0; x < row.width; ++x) {
                const uint32_t column = uint32_t((row.firstColumn + x) % 3);
                const uint32_t imageRow = uint32_t((row.firstRow + y) % 4);
                ASSERT_EQ(ReadCell(map, x, y).colour, 0xFF000000u | (column << 16) | (imageRow << 8))
                    << row.name << " at " << x << "," << y;
            }
        }
    }
    CPaintCellMap map(9, 9);
    CPaintCellNav nav(&map);
    // Anchor 5 is past the last valid one. It must be refused before any cell is written, which
    // the tile count of 0 confirms.
    EXPECT_EQ(TileImageIntoCells(nav, pixels, 5), kBadParameter);
    EXPECT_EQ(TileCount(map), 0);
}

// Reads one row of the map, left to right, so that a whole row can be compared at once.
std::vector<CPixel> Colours(CPaintCellMap& map, int32_t row) {
    std::vector<CPixel> out;
    for (int32_t x = 0; x < map.Width(); ++x) out.push_back(ReadCell(map, x, row).colour);
    return out;
}

TEST(ScaleImageIntoCells, InterpolatesUpAndAveragesBoxesDown) {
    {
        // Enlarging samples the source at x * 2 / 4 - 0.5, held within the image: x 0 to 3 give
        // -0.5, 0, 0.5 and 1. So the first two cells are black, the third is half way (127.5, cut
        // to 0x7F) and the last is white.
        CImage image(2, 1);
        CImNav pixels(&image, nullptr);
        pixels.At(0, 0) = kBlack;
        pixels.At(1, 0) = kWhite;
        CPaintCellMap map(4, 1);
        CPaintCellNav nav(&map);
        ASSERT_EQ(ScaleImageIntoCells(nav, pixels), kSuccess);
        EXPECT_EQ(Colours(map, 0), (std::vector<CPixel>{kBlack, kBlack, 0xFF7F7F7F, kWhite}));
    }
    {
        // At equal size the image must come through unchanged, without the half-pixel shift used
        // when enlarging, which would blend neighbours.
        CImage image(4, 4);
        FillCoordinates(image);
        CImNav pixels(&image, nullptr);
        CPaintCellMap map(4, 4);
        CPaintCellNav nav(&map);
        ASSERT_EQ(ScaleImageIntoCells(nav, pixels), kSuccess);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(ReadCell(map, x, y).colour, pixels.At(x, y)) << x << "," << y;
        }
    }
    {
        // The left box has alphas 255, 0, 128 and 255, which sum to 638; a quarter of that is 159,
        // or 0x9F. Red is 255 * 128 / 638 = 51 (0x33), green and blue 255 * 255 / 638 = 101
        // (0x65). The clear white pixel adds no colour. The right box is all clear and gives 0.
        CImage image(4, 2);
        CImNav pixels(&image, nullptr);
        pixels.At(0, 0) = 0xFF0000FF;
        pixels.At(1, 0) = 0x00FFFFFF;
        pixels.At(0, 1) = 0x80FF0000;
        pixels.At(1, 1) = 0xFF00FF00;
        CPaintCellMap map(2, 1);
        CPaintCellNav nav(&map);
        ASSERT_EQ(ScaleImageIntoCells(nav, pixels), kSuccess);
        // Half size takes the box: alpha is the mean, colour weighted by alpha.
        EXPECT_EQ(Colours(map, 0), (std::vector<CPixel>{0x9F336565, 0}));
        EXPECT_EQ(TileCount(map), 1);
    }
}

// A map without width and an image without pixels both count as success, not as bad parameters,
// and the map that does have room gets no tiles.
TEST(ScaleImageIntoCells, EmptySidesDoNothing) {
    CImage image(4, 4);
    FillCoordinates(image);
    CImNav pixels(&image, nullptr);
    CImage none;
    CImNav nothing(&none, nullptr);
    CPaintCellMap map(0, 5);
    CPaintCellNav empty(&map);
    EXPECT_EQ(ScaleImageIntoCells(empty, pixels), kSuccess);
    CPaintCellMap other(5, 5);
    CPaintCellNav nav(&other);
    EXPECT_EQ(ScaleImageIntoCells(nav, nothing), kSuccess);
    EXPECT_EQ(TileCount(other), 0);
}

// Makes a fully painted map in which the amount grows by step per column and the next value by 100
// per row, so averages and shifts show up as plain numbers. The caller owns the result. From x 16
// on, x * 16 no longer fits the red byte, but the excess lands in alpha bits that are already set,
// so the cells stay opaque.
CPaintCellMap* RampMap(int32_t width, int32_t height, uint16_t step) {
    auto* map = new CPaintCellMap(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            CellAt(*map, x, y) = Cell(0xFF000000u | (uint32_t(x * 16) << 16), static_cast<uint16_t>(x * step),
                                      static_cast<uint16_t>(y * 100), 0, 0);
        }
    }
    return map;
}

// Going from 2 to 8 cells puts x at x / 4 - 0.5 in the source, held at the ends, so x 3, 4 and 5
// lie 0.25, 0.5 and 0.75 of the way to the second cell. Linear uses that fraction as it is: 0.25 *
// 1024 = 256. Smooth uses 3t² - 2t³: 0.25 becomes 0.15625, which gives 160, while the midpoint
// stays at 512.
TEST(ScalePaintCells, LinearAndSmoothWeightsDiffer) {
    CPaintCellMap source(2, 1);
    CellAt(source, 0, 0) = Cell(kBlack, 0);
    CellAt(source, 1, 0) = Cell(kBlack, 1024);
    struct Row {
        const char* name;
        int32_t linear;
        std::vector<uint16_t> amounts;
    } rows[] = {
        {"linear", 1, {0, 0, 0, 256, 512, 768, 1024, 1024}},
        {"smooth", 0, {0, 0, 0, 160, 512, 864, 1024, 1024}},
    };
    for (const Row& row : rows) {
        CPaintCellMap destination(8, 1);
        CPaintCellNav to(&destination);
        CPaintCellNav from(&source);
        ASSERT_EQ(ScalePaintCells(to, from, row.linear), kSuccess);
        std::vector<uint16_t> amounts;
        for (int32_t x = 0; x < 8; ++x) amounts.push_back(ReadCell(destination, x, 0).amount);
        EXPECT_EQ(amounts, row.amounts) << row.name;
    }
}

// Colour is weighted by alpha but the amounts are plain means, so the clear cell still counts with
// its 300: (100 + 300 + 500 + 700) / 4 = 400. The other values are set in one cell of the four and
// come out at a quarter: 1000 gives 250, 40 gives 10 and 8 gives 2.
TEST(ScalePaintCells, HalfSizeAveragesBoxesWithMissingCellsAsNothing) {
    CPaintCellMap source(4, 2);
    CellAt(source, 0, 0) = Cell(0xFF0000FF, 100, 1000, 40, 8);
    CellAt(source, 1, 0) = Cell(0x00FFFFFF, 300, 0, 0, 0);
    CellAt(source, 0, 1) = Cell(0x80FF0000, 500, 0, 0, 0);
    CellAt(source, 1, 1) = Cell(0xFF00FF00, 700, 0, 0, 0);
    CPaintCellMap destination(2, 1);
    CPaintCellNav to(&destination);
    CPaintCellNav from(&source);
    ASSERT_EQ(ScalePaintCells(to, from, 1), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(destination, 0, 0), Cell(0x9F336565, 400, 250, 10, 2)))
        << ReadCell(destination, 0, 0);
    EXPECT_TRUE(ReadCell(destination, 1, 0).IsEmpty());
}

// Both maps span several tiles, so this covers whole stretches without a source tile; they must be
// passed over without allocating in the destination.
TEST(ScalePaintCells, AnEmptySourceMakesNoTiles) {
    CPaintCellMap source(300, 300);
    CPaintCellMap destination(500, 200);
    CPaintCellNav to(&destination);
    CPaintCellNav from(&source);
    ASSERT_EQ(ScalePaintCells(to, from, 0), kSuccess);
    EXPECT_EQ(TileCount(destination), 0);
}

// A cell shows the source at its own position minus the offset. With dx 0.5, x 3 reads column 2.5:
// amount 2.5 * 256 = 640 and red 2.5 * 16 = 40 (0x28). Past the edge there is nothing to mix in,
// so at x 0 alpha falls to 0x7F and the row value of 100 to 50, while the colour itself is not
// darkened.
TEST(TransformPaintCells, TranslationMixesNeighbours) {
    std::unique_ptr<CPaintCellMap> source(RampMap(8, 3, 256));
    struct Row {
        const char* name;
        float dx, dy;
        int32_t x, y;
        CPaintCell expected;
    } rows[] = {
        {"whole cells", 2, 0, 5, 1, Cell(0xFF300000, 768, 100)},
        {"half a cell right", 0.5f, 0, 3, 1, Cell(0xFF280000, 640, 100)},
        {"half a cell right, first column fades", 0.5f, 0, 0, 1, Cell(0x7F000000, 0, 50)},
        {"half a cell down, first row stays empty", 0, 0.5f, 3, 0, Cell(0)},
        {"half a cell down", 0, 0.5f, 3, 1, Cell(0xFF300000, 768, 50)},
        {"half a cell up, last row fades", 0, -0.5f, 3, 2, Cell(0x7F300000, 384, 100)},
        {"off the source", 20, 0, 3, 1, Cell(0)},
    };
    for (const Row& row : rows) {
        CPaintCellMap destination(8, 3);
        CPaintCellNav to(&destination);
        CPaintCellNav from(source.get());
        CLayerTransform t;
        t.offset = zCFPoint(row.dx, row.dy);
        ASSERT_EQ(TransformPaintCells(to, from, t), kSuccess);
        const CPaintCell c = ReadCell(destination, row.x, row.y);
        EXPECT_TRUE(SameCell(c, row.expected)) << row.name << ": " << c << " expected " << row.expected;
    }
}

// The colour holds the source position, so a swapped or reversed axis shows at once. The
// destination is 2 by 4 for the turn because a quarter turn exchanges width and height.
TEST(TransformPaintCells, AQuarterTurnAndAMirrorMapCells) {
    CPaintCellMap source(4, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) CellAt(source, x, y) = Cell(0xFF000000u | uint32_t(x << 16 | y << 8), 1);
    }
    {
        CPaintCellMap destination(2, 4);
        CPaintCellNav to(&destination);
        CPaintCellNav from(&source);
        CLayerTransform t;
        t.rotation = 0.25f;
        ASSERT_EQ(TransformPaintCells(to, from, t), kSuccess);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 2; ++x) {
                // Cell (x, y) shows the source at (4 - y, x): row 0 lies beyond the source.
                const CPaintCell expected = y == 0 ? Cell(0) : ReadCell(source, 4 - y, x);
                EXPECT_TRUE(SameCell(ReadCell(destination, x, y), expected)) << x << "," << y;
            }
        }
    }
    {
        CPaintCellMap destination(4, 2);
        CPaintCellNav to(&destination);
        CPaintCellNav from(&source);
        CLayerTransform t;
        // Mirroring reads column 4 - x: x 1 shows column 3 and x 3 shows column 1, while x 0 asks
        // for column 4, which is past the source, and stays empty.
        t.mirrorH = 1;
        ASSERT_EQ(TransformPaintCells(to, from, t), kSuccess);
        for (int32_t x = 0; x < 4; ++x) {
            const CPaintCell expected = x == 0 ? Cell(0) : ReadCell(source, 4 - x, 1);
            EXPECT_TRUE(SameCell(ReadCell(destination, x, 1), expected)) << x;
        }
    }
}

// Scaling is about the centre, so cell x covers the source columns from (x - 8) * 4 + 8 on. Cell 6
// covers 0 to 3, with mean 1.5: amount 1.5 * 16 = 24, red 24 (0x18), row value 150. Cell (7, 9)
// covers columns 4 to 7 and rows 12 to 15: 5.5 * 16 = 88 and 13.5 * 100 = 1350. Cells 5 and 10
// fall just outside the source.
TEST(TransformPaintCells, AQuarterScaleAveragesFourByFourBoxes) {
    std::unique_ptr<CPaintCellMap> source(RampMap(16, 16, 16));
    CPaintCellMap destination(16, 16);
    CPaintCellNav to(&destination);
    CPaintCellNav from(source.get());
    CLayerTransform t;
    t.scale = 0.25f;
    ASSERT_EQ(TransformPaintCells(to, from, t), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(destination, 6, 6), Cell(0xFF180000, 24, 150))) << ReadCell(destination, 6, 6);
    EXPECT_TRUE(SameCell(ReadCell(destination, 7, 9), Cell(0xFF580000, 88, 1350))) << ReadCell(destination, 7, 9);
    EXPECT_TRUE(ReadCell(destination, 5, 6).IsEmpty());
    EXPECT_TRUE(ReadCell(destination, 10, 6).IsEmpty());
}

// A scale of zero has no inverse to walk the source with, yet it is a valid request: the call
// succeeds and the paint already in the destination is cleared.
TEST(TransformPaintCells, ScaleZeroShowsNothing) {
    std::unique_ptr<CPaintCellMap> source(RampMap(16, 16, 16));
    CPaintCellMap destination(16, 16);
    CellAt(destination, 3, 3) = Cell(kWhite, 4);
    CPaintCellNav to(&destination);
    CPaintCellNav from(source.get());
    CLayerTransform t;
    t.scale = 0;
    ASSERT_EQ(TransformPaintCells(to, from, t), kSuccess);
    EXPECT_TRUE(ReadCell(destination, 3, 3).IsEmpty());
}

// A transform whose fixed-point positions cannot be held (a turn or offset that is not
// finite, an offset so far that the walk's steps overflow 64 bits) is refused before any
// cell is written; one merely far away shows nothing.
TEST(TransformPaintCells, ATransformWhosePositionsCannotBeHeldIsRefused) {
    std::unique_ptr<CPaintCellMap> source(RampMap(16, 16, 16));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        float rotation, scale, dx, dy;
        int32_t mirrorH;
        zResult expected;
    } rows[] = {
        {"turned, offset beyond 64 bits of steps", 0.1f, 1, 0, -1.7e38f, 0, kBadParameter},
        {"shrunk, offset beyond 64 bits of steps", 0, 0.5f, 1e30f, 0, 0, kBadParameter},
        {"mirrored, offset infinite", 0, 1, inf, 0, 1, kBadParameter},
        {"moved, offset infinite", 0, 1, inf, 0, 0, kBadParameter},
        {"moved, offset not a number", 0, 1, 0, nan, 0, kBadParameter},
        {"turn not a number", nan, 1, 0, 0, 0, kBadParameter},
        {"turn infinite", inf, 1, 0, 0, 0, kBadParameter},
        {"turned a billion cells away", 0.1f, 1, 1e9f, 0, 0, kSuccess},
        {"moved a billion cells away", 0, 1, 0, -1e9f, 0, kSuccess},
    };
    for (const Row& row : rows) {
        CPaintCellMap destination(16, 16);
        // A cell painted beforehand tells the two outcomes apart: a refusal must leave it, and a
        // success that shows nothing must clear it.
        CellAt(destination, 3, 3) = Cell(kWhite, 4);
        CPaintCellNav to(&destination);
        CPaintCellNav from(source.get());
        CLayerTransform t;
        t.rotation = row.rotation;
        t.scale = row.scale;
        t.offset = zCFPoint(row.dx, row.dy);
        t.mirrorH = row.mirrorH;
        // The check on its own takes just the transform and two sizes, and must give the same
        // answer as the full call, so that a caller can ask before it touches any cells.
        EXPECT_EQ(CheckPaintCellTransform(t, zCPoint(16, 16), zCPoint(16, 16)), row.expected) << row.name;
        EXPECT_EQ(TransformPaintCells(to, from, t), row.expected) << row.name;
        // Refused: the cells are as they were; far away: nothing of the source shows.
        const CPaintCell kept = ReadCell(destination, 3, 3);
        // This relies on kSuccess being zero, so a nonzero expected result selects the refused
        // case.
        EXPECT_TRUE(row.expected ? SameCell(kept, Cell(kWhite, 4)) : kept.IsEmpty()) << row.name << ": " << kept;
    }
}

// When the size does not change, the offset is ignored. Had the 30 been applied, cell (99, 5)
// would hold 69 instead of 99.
TEST(PaintCellMapResize, SameSizeKeepsThePaintWhateverTheOffset) {
    std::unique_ptr<CPaintCellMap> map(RampMap(100, 100, 1));
    CPaintCellMap::ResizeParams p;
    p.width = 100;
    p.height = 100;
    p.offsetX = 30;
    p.scale = 0;
    ASSERT_EQ(map->Resize(p), kSuccess);
    EXPECT_EQ(ReadCell(*map, 0, 5).amount, 0);
    EXPECT_EQ(ReadCell(*map, 99, 5).amount, 99);
}

// With scale 0 the paint moves by the offset and keeps its size: an offset of -10 brings source
// column 10 to x 0, and column 99 to x 89. With scale 1 it is fitted to the new size: at half
// size, cell 10 averages columns 20 and 21, and 20.5 is cut to 20. A width of 0 is allowed.
TEST(PaintCellMapResize, MovesOrScalesThePaint) {
    struct Row {
        const char* name;
        int32_t width, height, scale, offsetX, offsetY;
        std::vector<std::pair<zCPoint, int32_t>> amounts;  // -1: empty cell
    } rows[] = {
        {"crop left by ten", 120, 100, 0, -10, 0, {{{0, 5}, 10}, {{89, 5}, 99}, {{90, 5}, -1}, {{119, 99}, -1}}},
        {"move down and right", 110, 120, 0, 5, 20, {{{5, 20}, 0}, {{104, 119}, 99}, {{4, 20}, -1}, {{5, 19}, -1}}},
        {"moved wholly outside", 50, 50, 0, 60, 0, {{{0, 0}, -1}, {{49, 49}, -1}}},
        {"half size by boxes", 50, 50, 1, 0, 0, {{{0, 0}, 0}, {{10, 3}, 20}, {{49, 49}, 98}}},
        {"no width", 0, 50, 1, 0, 0, {}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CPaintCellMap> map(RampMap(100, 100, 1));
        CPaintCellMap::ResizeParams p;
        p.width = row.width;
        p.height = row.height;
        p.scale = row.scale;
        p.offsetX = row.offsetX;
        p.offsetY = row.offsetY;
        p.filter = 1;
        ASSERT_EQ(map->Resize(p), kSuccess) << row.name;
        // The bounds take the requested size even when the paint has moved wholly outside them.
        EXPECT_EQ(map->bounds, zCRect(0, 0, row.width, row.height)) << row.name;
        for (const auto& [at, amount] : row.amounts) {
            const CPaintCell c = ReadCell(*map, at.x, at.y);
            if (amount < 0) {
                EXPECT_TRUE(c.IsEmpty()) << row.name << " at " << at.x << "," << at.y << ": " << c;
            } else {
                EXPECT_EQ(c.amount, amount) << row.name << " at " << at.x << "," << at.y;
                // An amount of 0 is valid paint in the ramp's first column, so alpha is checked
                // too, to tell such a cell from an empty one.
                EXPECT_EQ(c.colour >> 24, 255u) << row.name << " at " << at.x << "," << at.y;
            }
        }
    }
}

// Resize must be all or nothing: the new tiles have to be obtained before the old ones are given
// up, otherwise running out of memory would lose the paint.
TEST(PaintCellMapResize, FailuresLeaveTheMapAsItWas) {
    std::unique_ptr<CPaintCellMap> map(RampMap(100, 100, 1));
    CPaintCellMap::ResizeParams p;
    p.width = -1;
    p.height = 5;
    EXPECT_EQ(map->Resize(p), kBadParameter);
    p.width = 200;
    {
        // The failure is confined to this block, so the reads that follow run with normal
        // allocation.
        FailingAlloc failing(0);
        EXPECT_EQ(map->Resize(p), kOutOfMemory);
    }
    EXPECT_EQ(map->bounds, zCRect(0, 0, 100, 100));
    EXPECT_EQ(ReadCell(*map, 99, 99).amount, 99);
}

// The map is replaced by one of the new size, and old and new centres are lined up before the
// offset applies. Source column 0 therefore lands at 150 - 50 - 50 = 50 and column 99 at 149.
TEST(PaintCellMapTransform, TakesTheNewSizeAndTiles) {
    std::unique_ptr<CPaintCellMap> map(RampMap(100, 100, 1));
    CLayerTransform t;
    t.offset = zCFPoint(-50, 0);
    ASSERT_EQ(map->Transform(t, 300, 100), kSuccess);
    EXPECT_EQ(map->bounds, zCRect(0, 0, 300, 100));
    EXPECT_EQ(map->Count(), 3);
    // The centres meet: source x lands at x + 100 - 50.
    EXPECT_EQ(ReadCell(*map, 50, 7).amount, 0);
    EXPECT_EQ(ReadCell(*map, 149, 7).amount, 99);
    EXPECT_TRUE(ReadCell(*map, 150, 7).IsEmpty());
    // At 300 by 100 the three tiles form a single row, so tile row 1 does not exist and the lookup
    // gives null.
    EXPECT_EQ(map->GetTile(2, 1), nullptr);

    // An unpainted map goes through a combined transform and a change of size without a single
    // tile being made.
    CPaintCellMap empty(200, 200);
    ASSERT_EQ(empty.Transform(CLayerTransform{0.1f, 0.7f, zCFPoint(3, 4), 1, 0}, 150, 150), kSuccess);
    EXPECT_EQ(TileCount(empty), 0);
}

}  // namespace
