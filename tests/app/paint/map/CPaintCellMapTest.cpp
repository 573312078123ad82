/*
 * Checks the map that keeps paint cells in tiles of 128x128, made only where they are needed.
 * Sizing fixes the grid's dimensions, GetTile makes the pointer block and the tiles on demand, and
 * FreeEmptyTiles or ClearTiles gives them back. The copy and blend tests then move cells between
 * two maps. GetTile's second argument matters throughout: 0 makes a missing tile, 1 only looks.
 * FailingAlloc lets the given number of allocations through and fails later ones, which reaches
 * the half-made states.
 */
#include "app/paint/map/CPaintCellMap.h"

#include <gtest/gtest.h>

#include <climits>

#include "framework/imaging/draw/CRegion.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FailingAlloc.h"

namespace {

using namespace painttest;

TEST(PaintCellMapGrid, OneSpareColumnAtMultiplesOf128) {
    struct Row {
        // Each side has size / 128 + 1 tiles: 300 gives 3, 200 gives 2 and an exact 256 gives 3.
        // An empty map still has one tile position.
        int32_t width, height, columns, count;
    } rows[] = {
        {128, 128, 2, 4}, {127, 127, 1, 1}, {0, 0, 1, 1}, {300, 200, 3, 6}, {256, 1, 3, 3},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(row.width, row.height);
        EXPECT_EQ(map.sized, 1) << row.width << "x" << row.height;
        EXPECT_EQ(map.Columns(), row.columns) << row.width << "x" << row.height;
        EXPECT_EQ(map.Count(), row.count) << row.width << "x" << row.height;
        EXPECT_EQ(map.bounds, zCRect(0, 0, row.width, row.height));
        EXPECT_EQ(TileCount(map), 0);
    }
}

TEST(PaintCellMapSetSize, SameSizeKeepsPaintOtherSizeDropsIt) {
    CPaintCellMap map(200, 200);
    CellAt(map, 150, 10) = Cell(0xFF00FF00, 3);
    ASSERT_EQ(map.SetSize(200, 200), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(map, 150, 10), Cell(0xFF00FF00, 3)));
    // 201 cells still need 2 columns, so the grid stays 2x2, yet the paint goes: the size decides,
    // not the tile count.
    ASSERT_EQ(map.SetSize(201, 200), kSuccess);
    EXPECT_EQ(TileCount(map), 0);
    EXPECT_EQ(map.Count(), 2 * 2);
}

TEST(PaintCellMapSetSize, GridsThatCannotBeHeldAreRefused) {
    // For the second row, (1 << 23) / 128 + 1 is 65537 tiles per side, and the square of that is
    // 2^32 + 131073. Cut to 32 bits it would pass as 131073 tiles, so the product must be checked
    // before it is narrowed.
    struct Row {
        const char* name;
        int32_t width, height;
        zResult expected;
    } rows[] = {
        {"grid past 32-bit indexes", INT32_MAX, INT32_MAX, kOutOfMemory},
        {"grid whose product wraps in 32 bits", 1 << 23, 1 << 23, kOutOfMemory},
        {"negative width", -5, 10, kBadParameter},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(10, 10);
        CellAt(map, 1, 1) = Cell(0xFF000000);
        EXPECT_EQ(map.SetSize(row.width, row.height), row.expected) << row.name;
        EXPECT_EQ(map.sized, 0) << row.name;
        EXPECT_EQ(map.Count(), 0) << row.name;
        // With no grid, every tile request comes back empty.
        EXPECT_EQ(map.GetTile(0, 0), nullptr) << row.name;
    }
}

// The grid's block of tile pointers is made with the first tile: sizing asks for no
// memory, and a grid that cannot be had makes no tile and leaves the size.
TEST(PaintCellMapSetSize, SizingAsksForNoMemoryAndAGridNotHadMakesNoTile) {
    CPaintCellMap map;
    {
        // With no allocation allowed, SetSize must still succeed. The call count is read before
        // GetTile, which does ask for memory.
        FailingAlloc failing(0);
        EXPECT_EQ(map.SetSize(500, 500), kSuccess);
        EXPECT_EQ(FailingAlloc::Calls(), 0);
        EXPECT_EQ(map.GetTile(5, 0), nullptr);
    }
    EXPECT_EQ(map.sized, 1);
    EXPECT_EQ(map.Count(), 16);
    EXPECT_EQ(TileCount(map), 0);
    // The failure leaves nothing behind: once allocation works again, the same request makes the
    // tile.
    EXPECT_NE(map.GetTile(5, 0), nullptr);
}

// A map without paint holds no block of its size: the grid comes with the first tile
// and goes with the last, whether freed as empty or cleared.
TEST(PaintCellMapGrid, ItsBlockComesWithTheFirstTileAndGoesWithTheLast) {
    // 20000 / 128 + 1 = 157 tiles per side, so the block would hold 24649 pointers.
    CPaintCellMap map(20000, 20000);
    EXPECT_EQ(map.tiles.data, nullptr) << "sized, nothing painted";
    CellAt(map, 15000, 9000) = Cell(0xFF000000);
    CellAt(map, 10, 10) = Cell(0x80000000);
    EXPECT_EQ(map.tiles.count, static_cast<uint32_t>(map.Count()));
    // Writing an empty cell leaves its tile in place until FreeEmptyTiles looks for tiles without
    // paint.
    CellAt(map, 15000, 9000) = Cell(0);
    map.FreeEmptyTiles();
    EXPECT_EQ(TileCount(map), 1) << "a painted tile keeps the grid";
    CellAt(map, 10, 10) = Cell(0);
    map.FreeEmptyTiles();
    EXPECT_EQ(map.tiles.data, nullptr) << "its last tile freed";
    CellAt(map, 19999, 19999) = Cell(0xFF000000);
    map.ClearTiles();
    EXPECT_EQ(map.tiles.data, nullptr) << "cleared";
    // Count comes from the size and not from the pointer block, so it holds after the block is
    // gone.
    EXPECT_EQ(map.Count(), 157 * 157);
    EXPECT_TRUE(SameCell(ReadCell(map, 19999, 19999), Cell(0)));
}

TEST(PaintCellMapGetTile, IndexesOutsideTheGridGiveNoTile) {
    CPaintCellMap map(300, 200);
    // 300x200 has 6 tiles, so 5 is the last good index and 6 the first one refused.
    for (int32_t index : {-1, 6, 7, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(map.GetTile(index, 0), nullptr) << index;
    }
    EXPECT_EQ(TileCount(map), 0);
}

TEST(PaintCellMapGetTile, MakesZeroedTilesOnlyWhenAsked) {
    CPaintCellMap map(300, 200);
    EXPECT_EQ(map.GetTile(4, 1), nullptr);
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(4, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(map.GetTile(4, 1), tile);
    EXPECT_EQ(tile->width, 128);
    EXPECT_EQ(tile->height, 128);
    // A cell takes 10 bytes: 4 for colour, 2 each for amount and wetness, 1 each for gloss and
    // sheen.
    EXPECT_EQ(tile->bytesPerPixel, 10);
    const auto* cells = static_cast<const CPaintCell*>(tile->pixels);
    for (int i = 0; i < 128 * 128; ++i) ASSERT_TRUE(SameCell(cells[i], Cell(0))) << i;
}

TEST(PaintCellMapGetTile, ATileWithoutPixelsIsKeptAndLocksAsNoCell) {
    CPaintCellMap map(100, 100);
    CPaintCellMap::CPaintCellTile* tile = nullptr;
    {
        FailingAlloc failing(2);  // the grid and the tile object, not its cells
        tile = map.GetTile(0, 0);
    }
    // A tile pointer does not prove that there are cells: when their allocation fails, the tile
    // stays with null pixels and LockPixels returns nonzero.
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->pixels, nullptr);
    void* bits = nullptr;
    EXPECT_EQ(tile->LockPixels(&bits), 1);
}

TEST(PaintCellMapFreeEmptyTiles, FreesTilesWithoutPaint) {
    struct Row {
        const char* name;
        CPaintCell cell;
        bool kept;
    } rows[] = {
        {"transparent red and green", Cell(0x00FFFF00), false},
        {"alpha", Cell(0x01000000), true},
        {"amount", Cell(0, 1), true},
        {"wetness only", Cell(0, 0, 1), true},
        {"gloss", Cell(0, 0, 0, 1), true},
        {"sheen", Cell(0, 0, 0, 0, 1), true},
    };
    for (const Row& row : rows) {
        // Colour bits with alpha 0 do not count as paint, but wetness alone keeps a tile. Cell
        // (200,255) is in tile 1*3+1 = 4, and the blank tile 0 made below must go in every row.
        CPaintCellMap map(300, 300);
        CellAt(map, 200, 255) = row.cell;  // the last cell of its tile
        map.GetTile(0, 0);
        map.FreeEmptyTiles();
        EXPECT_EQ(map.GetTile(0, 1), nullptr) << row.name;
        EXPECT_EQ(map.GetTile(TileIndexOf(map, 200, 255), 1) != nullptr, row.kept) << row.name;
    }
}

TEST(PaintCellMapClearTiles, KeepsSizeAndGrid) {
    CPaintCellMap map(300, 300);
    CellAt(map, 5, 5) = Cell(0xFF000000);
    CellAt(map, 299, 299) = Cell(0xFF000000);
    map.ClearTiles();
    EXPECT_EQ(TileCount(map), 0);
    EXPECT_EQ(map.Count(), 9);
    EXPECT_EQ(map.sized, 1);
}

TEST(PaintCellMapCopyTile, CopiesWholeTilesAndRefusesBadIndexes) {
    CPaintCellMap source(300, 300);
    CellAt(source, 130, 2) = Cell(0xFF123456, 9, 8, 7, 6);
    CellAt(source, 255, 127) = Cell(0x80000000, 1);
    CPaintCellMap::CPaintCellTile* tile = source.GetTile(1, 1);

    CPaintCellMap scratch(300, 300);
    // Count() is one past the last index, so both ends of the range are tried. The refusal must
    // come before a tile is made.
    for (int32_t index : {-1, scratch.Count()}) {
        EXPECT_EQ(scratch.CopyTile(index, tile), kBadParameter) << index;
    }
    EXPECT_EQ(TileCount(scratch), 0);
    EXPECT_EQ(scratch.CopyTile(5, nullptr), kSuccess);
    EXPECT_EQ(TileCount(scratch), 0);

    // Tile 1 starts at (128,0) and tile 4 at (128,128), so local cell (2,2) moves from (130,2) to
    // (130,130).
    ASSERT_EQ(scratch.CopyTile(4, tile), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(scratch, 130, 130), Cell(0xFF123456, 9, 8, 7, 6)));
    EXPECT_TRUE(SameCell(ReadCell(scratch, 255, 255), Cell(0x80000000, 1)));
}

TEST(PaintCellMapCopyFrom, CopiesSizeAndNonEmptyTilesOnly) {
    CPaintCellMap source(260, 140);
    CellAt(source, 259, 139) = Cell(0xFF0000FF, 1, 2, 3, 4);
    CellAt(source, 0, 0) = Cell(0x00FFFFFF);  // a tile holding only transparent colour
    CPaintCellMap copy(10, 10);
    CellAt(copy, 1, 1) = Cell(0xFFFFFFFF);
    // The copy takes the source's size and loses its own paint. Cell (259,139) is in column 2, row
    // 1 of a 3-column grid, which is tile 5.
    ASSERT_EQ(copy.CopyFrom(source), kSuccess);
    EXPECT_EQ(copy.bounds, zCRect(0, 0, 260, 140));
    EXPECT_EQ(TileCount(copy), 1);
    EXPECT_TRUE(SameCell(ReadCell(copy, 259, 139), Cell(0xFF0000FF, 1, 2, 3, 4)));
    // The cells are copied and not the tile pointer, so painting one map leaves the other alone.
    EXPECT_NE(copy.GetTile(5, 1), source.GetTile(5, 1));
}

TEST(PaintCellMapCopyFrom, OntoItselfKeepsThePaint) {
    CPaintCellMap map(100, 100);
    CellAt(map, 3, 3) = Cell(0xFF000000, 5);
    // Source and target tiles are the same here, so clearing the target first would lose the
    // paint.
    EXPECT_EQ(map.CopyFrom(map), kSuccess);
    EXPECT_TRUE(SameCell(ReadCell(map, 3, 3), Cell(0xFF000000, 5)));
}

TEST(PaintCellMapCopyFrom, TileFailureReportsOutOfMemory) {
    CPaintCellMap source(300, 100);
    CellAt(source, 0, 0) = Cell(0xFF000000);
    CellAt(source, 200, 0) = Cell(0xFF000000);
    CPaintCellMap copy;
    // The limit starts only after the source is painted, as that needs allocations too.
    FailingAlloc failing(1);  // the pointer block only
    EXPECT_EQ(copy.CopyFrom(source), kOutOfMemory);
}

TEST(PaintCellMapBlendTileMasked, RestoresWhereTheMaskSays) {
    CPaintCellMap layer(128, 128);
    CPaintCellMap saved(128, 128);
    for (int32_t y = 0; y < 128; ++y) {
        for (int32_t x = 0; x < 128; ++x) {
            CellAt(layer, x, y) = Cell(0xFF000000, 0, 0, 0, 0);
            CellAt(saved, x, y) = Cell(0xFFFFFFFF, 1000, 500, 200, 100);
        }
    }
    CImage8 mask(3, 2);
    CImNav8 maskNav(&mask, nullptr);
    maskNav.At(0, 0) = 255;
    maskNav.At(1, 0) = 128;
    maskNav.At(2, 1) = 1;
    ASSERT_EQ(CPaintCellMap::BlendTileMasked(layer.GetTile(0, 1), saved.GetTile(0, 1), &maskNav), kSuccess);
    // Mixed values round down. The amounts fit a weight of mask + 1 out of 256: 1000*129/256 gives
    // 503 and 1000*2/256 gives 7. Colour fits the mask itself out of 256: 255*128/256 gives 0x7F,
    // and mask 1 gives 0. Wetness is not mixed: the saved 500 arrives only at mask 255.
    struct Row {
        int32_t x, y;
        CPaintCell expected;
    } rows[] = {
        {0, 0, Cell(0xFFFFFFFF, 1000, 500, 200, 100)},  // 255: the whole cell, wetness too
        {1, 0, Cell(0xFF7F7F7F, 503, 0, 100, 50)},
        {2, 0, Cell(0xFF000000)},                     // mask 0
        {2, 1, Cell(0xFF000000, 7, 0, 1, 0)},
        {3, 0, Cell(0xFF000000)},                     // beyond the mask
        {0, 2, Cell(0xFF000000)},
    };
    for (const Row& row : rows) {
        const CPaintCell c = ReadCell(layer, row.x, row.y);
        EXPECT_TRUE(SameCell(c, row.expected)) << row.x << "," << row.y << ": " << c;
    }
}

TEST(PaintCellMapBlendTileMasked, MissingPartsDoNothingOrFail) {
    CPaintCellMap map(128, 128);
    CellAt(map, 0, 0) = Cell(0xFF000000);
    CImage8 mask(4, 4);
    CImNav8 maskNav(&mask, nullptr);
    CImage8 empty;
    CImNav8 invalidNav(&empty, nullptr);
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(0, 1);
    EXPECT_EQ(CPaintCellMap::BlendTileMasked(tile, tile, nullptr), kSuccess);
    EXPECT_EQ(CPaintCellMap::BlendTileMasked(tile, tile, &invalidNav), kSuccess);
    EXPECT_EQ(CPaintCellMap::BlendTileMasked(tile, nullptr, &maskNav), kSuccess);
    // A missing mask or saved tile means there is nothing to restore, but a missing target is a
    // failure, since GetTile returns null when it cannot make a tile.
    EXPECT_EQ(CPaintCellMap::BlendTileMasked(nullptr, tile, &maskNav), kOutOfMemory);
}

TEST(PaintCellMapAddTileRects, GivesTheSquareOfEveryTile) {
    CPaintCellMap map(300, 300);
    CellAt(map, 129, 0) = Cell(0xFF000000);
    CellAt(map, 0, 260) = Cell(0xFF000000);
    CRegion region;
    // Only existing tiles are added, and as full squares: tile 6 reaches down to 384 although the
    // map ends at 300.
    map.AddTileRects(region);
    ASSERT_EQ(region.rects.size, 2);
    EXPECT_EQ(region.rects.data[0], zCRect(128, 0, 256, 128));
    EXPECT_EQ(region.rects.data[1], zCRect(0, 256, 128, 384));
}

}  // namespace
