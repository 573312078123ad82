/*
 * Checks the navigator that walks, reads and writes a map's cells inside a rectangle. MoveTo sets
 * a position relative to that rectangle; Next, WriteField and WriteCell then work on the current
 * cell and step right, crossing into the next tile where the current one ends. Seek goes straight
 * to a cell, SyncWith follows another navigator, and the Sample methods mix neighbouring cells at
 * fixed-point positions. A walk passes over missing tiles without losing its place, and the
 * no-create flag or the written value decides whether a tile is made.
 */
#include "app/paint/map/CPaintCellNav.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/Unpacked.h"

namespace {

using namespace painttest;

TEST(PaintCellNavArea, IsTheMapBoundsClippedByTheRectangle) {
    CPaintCellMap map(300, 200);
    struct Row {
        const char* name;
        bool withRect;
        zCRect area;
        zCRect expected;
    } rows[] = {
        {"whole map", false, {}, {0, 0, 300, 200}},
        {"inside", true, {10, 20, 130, 40}, {10, 20, 130, 40}},
        {"overhanging", true, {-10, 150, 400, 260}, {0, 150, 300, 200}},
    };
    for (const Row& row : rows) {
        // A null rectangle means the whole map; otherwise the area is cut to the map's bounds.
        // Until the first move tileIndex is -1 and GetCell returns null.
        CPaintCellNav nav(&map, row.withRect ? &row.area : nullptr);
        EXPECT_EQ(nav.rect, row.expected) << row.name;
        EXPECT_EQ(nav.width, row.expected.right - row.expected.left) << row.name;
        EXPECT_EQ(nav.height, row.expected.bottom - row.expected.top) << row.name;
        EXPECT_EQ(nav.tileIndex, -1) << row.name;
        EXPECT_EQ(nav.GetCell(), nullptr) << row.name;
    }
    const zCRect outside(400, 0, 500, 10);
    CPaintCellNav nav(&map, &outside);
    // An area wholly outside may come out with a negative width, so a test for an empty area must
    // be <= 0 and not == 0.
    EXPECT_LE(nav.width, 0);
}

TEST(PaintCellNavRows, AWalkCrossesIntoTheNextTileOfTheSameRow) {
    CPaintCellMap map(300, 300);
    const zCRect area(120, 130, 300, 131);
    {
        CPaintCellNav nav(&map, &area);
        // Positions count from the area's corner, so (0,0) is map cell (120,130). The 180 writes
        // cover 8 columns of tile 3, all 128 of tile 4 and 44 of tile 5.
        nav.MoveTo(0, 0);
        for (int32_t x = 0; x < nav.width; ++x) nav.WriteField(0xFF000000u | static_cast<uint32_t>(x), 0);
    }
    EXPECT_EQ(TileCount(map), 3);
    for (int32_t x : {0, 1, 7, 8, 9, 135, 136, 179}) {
        EXPECT_EQ(Unpacked(ReadCell(map, 120 + x, 130).colour), 0xFF000000u | static_cast<uint32_t>(x)) << x;
    }
    EXPECT_TRUE(ReadCell(map, 120, 129).IsEmpty());
    EXPECT_TRUE(ReadCell(map, 119, 130).IsEmpty());

    CPaintCellNav nav(&map, &area);
    nav.MoveTo(0, 0);
    // remaining counts the cells after the current one in this tile's row: 127 - 120 = 7. Map row
    // 130 is local row 2, so rowStart is 256, and tile row 1 of a 3-column grid starts at tile 3.
    EXPECT_EQ(nav.remaining, 7);
    EXPECT_EQ(nav.rowStart, 2 * 128);
    EXPECT_EQ(nav.tileIndex, 3);
    for (int32_t x = 0; x < nav.width; ++x) {
        const CPaintCell* c = nav.Next(1);
        ASSERT_NE(c, nullptr) << x;
        EXPECT_EQ(Unpacked(c->colour), 0xFF000000u | static_cast<uint32_t>(x)) << x;
        // Next returns the current cell and then steps. After the tile's last cell remaining is
        // -1, and the change to tile 4 waits for the following call.
        if (x == 7) {
            EXPECT_EQ(nav.remaining, -1);
        }
        if (x == 8) {
            EXPECT_EQ(nav.tileIndex, 4);
        }
    }
}

TEST(PaintCellNavRows, ReadingThroughMissingTilesMakesNothingAndKeepsThePosition) {
    CPaintCellMap map(400, 10);
    CellAt(map, 256, 3) = Cell(0xFF0000FF);
    CellAt(map, 257, 3) = Cell(0xFF00FF00);
    CPaintCellNav nav(&map);
    nav.MoveTo(0, 3);
    std::vector<int32_t> found;
    for (int32_t x = 0; x < nav.width; ++x) {
        if (nav.Next(1)) found.push_back(x);
    }
    EXPECT_EQ(TileCount(map), 1);
    // Cells 256 to 383 come back, the unpainted ones too: null from Next means a missing tile, not
    // an empty cell.
    ASSERT_EQ(found.size(), 128u);
    EXPECT_EQ(found.front(), 256);
    nav.MoveTo(250, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(nav.Next(1), nullptr);
    EXPECT_EQ(Unpacked(nav.Next(1)->colour), 0xFF0000FFu);
    EXPECT_EQ(Unpacked(nav.Next(1)->colour), 0xFF00FF00u);
}

TEST(PaintCellNavRows, NextWithoutNoCreateMakesTheTile) {
    CPaintCellMap map(300, 10);
    CPaintCellNav nav(&map);
    nav.MoveTo(126, 0);
    EXPECT_NE(nav.Next(0), nullptr);  // tile 0
    EXPECT_NE(nav.Next(0), nullptr);
    // The null result still uses up cell 128, so the next call works on 129.
    EXPECT_EQ(nav.Next(1), nullptr);  // tile 1 stays missing
    EXPECT_NE(nav.Next(0), nullptr);  // cell 129 makes tile 1
    EXPECT_EQ(TileCount(map), 2);
    nav.MoveTo(128, 0);
    EXPECT_EQ(nav.Next(1), static_cast<CPaintCell*>(map.GetTile(1, 1)->pixels));
}

TEST(PaintCellNavWrite, OnlyNonEmptyValuesMakeTiles) {
    struct Row {
        const char* name;
        uint32_t value;
        int32_t plane;
        bool makes;
    } rows[] = {
        {"zero amount", 0, 1, false},
        {"transparent red", 0x00FF0000, 0, false},
        {"zero colour", 0, 0, false},
        {"wetness 1", 1, 2, true},
        {"alpha 1", 0x01000000, 0, true},
        {"gloss", 1, 3, true},
        {"sheen", 1, 4, true},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(300, 300);
        CPaintCellNav nav(&map);
        nav.MoveTo(140, 140);
        // Planes 0 to 4 pick colour, amount, wetness, gloss and sheen. With the tile missing, a
        // colour counts only by its alpha, while wetness alone is enough to make the tile, unlike
        // in WriteCell.
        nav.WriteField(row.value, row.plane);
        EXPECT_EQ(TileCount(map), row.makes ? 1 : 0) << row.name;
        if (row.makes) {
            CPaintCell expected{};
            const uint32_t v = row.value;
            if (row.plane == 0) expected.colour = v;
            if (row.plane == 2) expected.wetness = static_cast<uint16_t>(v);
            if (row.plane == 3) expected.gloss = static_cast<uint8_t>(v);
            if (row.plane == 4) expected.sheen = static_cast<uint8_t>(v);
            EXPECT_TRUE(SameCell(ReadCell(map, 140, 140), expected)) << row.name;
        }
    }
}

TEST(PaintCellNavWrite, FieldsTakeTheirLowBits) {
    CPaintCellMap map(10, 10);
    CellAt(map, 0, 0) = Cell(0);
    CPaintCellNav nav(&map);
    nav.MoveTo(0, 0);
    for (int32_t plane = 0; plane < 5; ++plane) {
        // WriteField steps to the next cell, so the position is set again for each plane.
        nav.MoveTo(0, 0);
        nav.WriteField(0xABCD1234u, plane);
    }
    EXPECT_TRUE(SameCell(ReadCell(map, 0, 0), Cell(0xABCD1234u, 0x1234, 0x1234, 0x34, 0x34)));
}

TEST(PaintCellNavWrite, ZerosOverwriteExistingTilesAcrossATileEdge) {
    CPaintCellMap map(300, 10);
    for (int32_t x = 126; x < 132; ++x) CellAt(map, x, 5) = Cell(0xFF000000, 7);
    map.GetTile(0, 0);
    // Tile 0 missing at the start of the walk, tile 1 present.
    CPaintCellMap other(300, 10);
    for (int32_t x = 128; x < 132; ++x) CellAt(other, x, 5) = Cell(0xFF000000, 7);
    CPaintCellNav nav(&other);
    nav.MoveTo(126, 5);
    // The writes at 126 and 127 find no tile and make none but still advance, so the other two
    // clear 128 and 129, and 130 keeps its 7.
    for (int i = 0; i < 4; ++i) nav.WriteField(0, 1);
    EXPECT_EQ(TileCount(other), 1);
    EXPECT_EQ(Unpacked(ReadCell(other, 128, 5).amount), 0);
    EXPECT_EQ(Unpacked(ReadCell(other, 129, 5).amount), 0);
    EXPECT_EQ(Unpacked(ReadCell(other, 130, 5).amount), 7);

    CPaintCellNav full(&map);
    full.MoveTo(126, 5);
    // Transparent white would not make a tile, yet an existing one stores it unchanged. Five
    // writes cover 126 to 130, over the tile edge at 128.
    for (int i = 0; i < 5; ++i) full.WriteField(0x00FFFFFF, 0);
    EXPECT_EQ(Unpacked(ReadCell(map, 126, 5).colour), 0x00FFFFFFu);
    EXPECT_EQ(Unpacked(ReadCell(map, 130, 5).colour), 0x00FFFFFFu);
    EXPECT_EQ(Unpacked(ReadCell(map, 131, 5).colour), 0xFF000000u);
}

TEST(PaintCellNavWrite, WholeCellsMakeTilesUnlessOnlyWetnessIsSet) {
    struct Row {
        const char* name;
        bool given;
        CPaintCell cell;
        bool makes;
    } rows[] = {
        {"no cell", false, Cell(0), false},
        {"wetness only", true, Cell(0, 0, 5), false},
        {"transparent colour", true, Cell(0x00FFFFFF, 0, 5), false},
        {"amount", true, Cell(0, 1), true},
        {"alpha", true, Cell(0x01000000), true},
        {"gloss", true, Cell(0, 0, 0, 1), true},
        {"sheen", true, Cell(0, 0, 0, 0, 1), true},
    };
    for (const Row& row : rows) {
        CPaintCellMap map(300, 300);
        CPaintCellNav nav(&map);
        nav.MoveTo(127, 3);
        // A null pointer stands for the empty cell. Wetness alone makes no tile here, though the
        // same cell is stored in full where a tile already exists, as the painted map below shows.
        nav.WriteCell(row.given ? &row.cell : nullptr);
        EXPECT_EQ(TileCount(map), row.makes ? 1 : 0) << row.name;
        if (row.makes) {
            EXPECT_TRUE(SameCell(ReadCell(map, 127, 3), row.cell)) << row.name;
        }

        // Into an existing tile every cell is written, the next one across the edge too.
        CPaintCellMap painted(300, 300);
        CellAt(painted, 127, 3) = Cell(0xFF000000, 9, 9, 9, 9);
        CellAt(painted, 128, 3) = Cell(0xFF000000, 9, 9, 9, 9);
        CPaintCellNav into(&painted);
        into.MoveTo(127, 3);
        into.WriteCell(row.given ? &row.cell : nullptr);
        into.WriteCell(row.given ? &row.cell : nullptr);
        EXPECT_TRUE(SameCell(ReadCell(painted, 127, 3), row.cell)) << row.name;
        EXPECT_TRUE(SameCell(ReadCell(painted, 128, 3), row.cell)) << row.name;
    }
}

TEST(PaintCellNavSeek, ReturnsCellsAndReusesTheTile) {
    CPaintCellMap map(300, 300);
    CellAt(map, 5, 6) = Cell(0xFF000001);
    CellAt(map, 127, 127) = Cell(0xFF000002);
    CellAt(map, 128, 127) = Cell(0xFF000003);
    CPaintCellNav nav(&map);
    struct Row {
        int32_t x, y;
        CPixel colour;  // 0: null expected
        int32_t tileIndex;
    } rows[] = {
        {5, 6, 0xFF000001, 0}, {127, 127, 0xFF000002, 0}, {128, 127, 0xFF000003, 1},
        {5, 6, 0xFF000001, 0}, {200, 200, 0, 4},         {6, 6, 0, 0},
    };
    for (const Row& row : rows) {
        // Seek makes no tiles. (200,200) is in tile 1*3+1 = 4, which is missing: the result is
        // null but tileIndex still moves to 4, so the next seek has to pick up tile 0 again.
        const CPaintCell* c = nav.Seek(row.x, row.y);
        EXPECT_EQ(nav.tileIndex, row.tileIndex) << row.x << "," << row.y;
        // Colour 0 by itself does not mean null: (6,6) is an unpainted cell of the existing tile
        // 0, so a cell comes back and its colour is left unchecked.
        if (row.colour == 0 && row.tileIndex == 4) {
            EXPECT_EQ(c, nullptr);
        } else {
            ASSERT_NE(c, nullptr) << row.x << "," << row.y;
            if (Unpacked(row.colour)) {
                EXPECT_EQ(Unpacked(c->colour), Unpacked(row.colour)) << row.x << "," << row.y;
            }
        }
    }
    EXPECT_EQ(TileCount(map), 2);
}

TEST(PaintCellNavSync, FollowsTheOtherNavigatorAcrossTiles) {
    CPaintCellMap layer(300, 10);
    CPaintCellMap scratch(300, 10);
    for (int32_t x = 0; x < 300; ++x) {
        CellAt(layer, x, 4) = Cell(0xFF000000u | static_cast<uint32_t>(x));
        if (x >= 128) CellAt(scratch, x, 4) = Cell(0x80000000u | static_cast<uint32_t>(x));
    }
    CPaintCellNav walk(&layer);
    CPaintCellNav follow(&scratch);
    walk.MoveTo(100, 4);
    for (int32_t x = 100; x < 300; ++x) {
        ASSERT_NE(walk.Next(1), nullptr);
        // SyncWith gives the cell at the place that walk's last Next returned, so it must come
        // after that call. The maps need not have the same tiles: scratch has none below 128,
        // which gives null up to there.
        const CPaintCell* c = follow.SyncWith(walk, 1);
        if (x < 128) {
            EXPECT_EQ(c, nullptr) << x;
        } else {
            ASSERT_NE(c, nullptr) << x;
            EXPECT_EQ(Unpacked(c->colour), 0x80000000u | static_cast<uint32_t>(x)) << x;
        }
    }
    EXPECT_EQ(TileCount(scratch), 2);

    CPaintCellMap fresh(300, 10);
    CPaintCellNav make(&fresh);
    walk.MoveTo(5, 4);
    walk.Next(1);
    // With 0 as the second argument the missing tile is made, and the result points into the map
    // itself.
    CPaintCell* made = make.SyncWith(walk, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, PeekCell(fresh, 5, 4));
}

TEST(PaintCellNavSample, FadesAtTheEdgesWithoutDarkening) {
    CPaintCellMap map(130, 3);
    for (int32_t x = 0; x < 130; ++x) {
        for (int32_t y = 0; y < 3; ++y) CellAt(map, x, y) = Cell(0xFF204080, 1000, 400, 100, 50);
    }
    CellAt(map, 127, 1) = Cell(0xFF000000, 0, 0, 0, 0);
    CellAt(map, 128, 1) = Cell(0xFFFFFFFF, 1000, 0, 200, 0);
    CPaintCellNav nav(&map);
    // Positions are 16.16 fixed point, so 65536 is one cell.
    constexpr int32_t kOne = 65536;
    // Beyond the edge, neighbours weigh in as transparent: half a cell out, alpha falls from 255
    // to 127 and amount from 1000 to 500, but the colour stays 204080. Between cells 127 and 128,
    // black and white meet at 0x7F. At the full width or height, or more than one cell before 0,
    // the result is empty.
    struct Row {
        const char* name;
        int32_t x, y;
        CPaintCell expected;
    } rows[] = {
        {"on a cell", 5 * kOne, 1 * kOne, Cell(0xFF204080, 1000, 400, 100, 50)},
        {"half a cell left of the map", -kOne / 2, 1 * kOne, Cell(0x7F204080, 500, 200, 50, 25)},
        {"half a cell above the map", 3 * kOne, -kOne / 2, Cell(0x7F204080, 500, 200, 50, 25)},
        {"half a cell right of the map", 129 * kOne + kOne / 2, 0, Cell(0x7F204080, 500, 200, 50, 25)},
        {"half a cell below the map", 0, 2 * kOne + kOne / 2, Cell(0x7F204080, 500, 200, 50, 25)},
        {"between tiles", 127 * kOne + kOne / 2, 1 * kOne, Cell(0xFF7F7F7F, 500, 0, 100, 0)},
        {"beyond one cell left", -kOne - 1, 0, Cell(0)},
        {"at the width", 130 * kOne, 0, Cell(0)},
        {"at the height", 0, 3 * kOne, Cell(0)},
    };
    for (const Row& row : rows) {
        // Nonzero starting values show that an empty result is written and not just left alone.
        CPaintCell out = Cell(0x12345678, 1, 2, 3, 4);
        nav.SampleCell(out, row.x, row.y);
        EXPECT_TRUE(SameCell(out, row.expected)) << row.name << ": " << out << " expected " << row.expected;
        CPixel colour = 0x12345678;
        nav.SampleColour(colour, row.x, row.y);
        EXPECT_EQ(colour, Unpacked(row.expected.colour)) << row.name;
    }
}

TEST(PaintCellNavSample, AllEmptyCornersGiveTheEmptyCell) {
    CPaintCellMap map(300, 300);
    CellAt(map, 0, 0) = Cell(0x00FFFFFF);  // transparent colour is still empty
    CPaintCellNav nav(&map);
    CPaintCell out = Cell(0xFFFFFFFF, 1, 1, 1, 1);
    // 1 << 15 is half a cell, so the four corners are (0,0) to (1,1). None holds paint, and the
    // white of the transparent corner must not come through.
    nav.SampleCell(out, 1 << 15, 1 << 15);
    EXPECT_TRUE(SameCell(out, Cell(0)));
    nav.SampleCell(out, 200 << 16, 200 << 16);  // in a missing tile
    EXPECT_TRUE(SameCell(out, Cell(0)));
    EXPECT_EQ(TileCount(map), 1);
}

TEST(PaintCellNavSetAlpha, ZeroMakesNothingOtherAlphasMakeEveryTile) {
    CPaintCellMap map(300, 200);
    {
        CPaintCellNav nav(&map);
        // Alpha 0 would change nothing in a missing tile, so none is made.
        nav.SetAlpha(0);
    }
    EXPECT_EQ(TileCount(map), 0);
    CellAt(map, 1, 1) = Cell(0xFF112233, 5);
    const zCRect area(0, 0, 200, 100);
    {
        CPaintCellNav nav(&map, &area);
        // The area touches columns 0 and 1 of the first tile row, hence 2 tiles. Painted cells
        // keep their colour and amount, and cell 200, in tile 1 but outside the area, stays 0.
        nav.SetAlpha(0x80);
    }
    EXPECT_EQ(TileCount(map), 2);
    EXPECT_TRUE(SameCell(ReadCell(map, 1, 1), Cell(0x80112233, 5)));
    EXPECT_EQ(Unpacked(ReadCell(map, 199, 99).colour), 0x80000000u);
    EXPECT_EQ(Unpacked(ReadCell(map, 200, 99).colour), 0u);
    {
        CPaintCellNav nav(&map);
        nav.SetAlpha(255);
    }
    EXPECT_EQ(TileCount(map), 6);
    EXPECT_EQ(Unpacked(ReadCell(map, 299, 199).colour), 0xFF000000u);
}

TEST(PaintCellNavTargetBounds, ReadTheMapOfTheTargetsNavigator) {
    CPaintCellMap map(300, 200);
    const zCRect area(0, 0, 10, 10);
    CPaintCellNav nav(&map, &area);
    struct {
        CPaintCellNav* nav;
        int32_t other;
    } target{&nav, 0};
    // The functions take the address of a navigator pointer and return the size of its map, not of
    // its 10x10 area. A null navigator or a null address gives 0.
    EXPECT_EQ(GetTargetBoundsWidth(&target.nav), 300);
    EXPECT_EQ(GetTargetBoundsHeight(&target.nav), 200);
    CPaintCellNav* none = nullptr;
    EXPECT_EQ(GetTargetBoundsWidth(&none), 0);
    EXPECT_EQ(GetTargetBoundsHeight(nullptr), 0);
}

}  // namespace
