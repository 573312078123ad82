#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/resample/PaintCellResample.h"
#include "tests/app/paint/PaintCellFixtures.h"

namespace resample_fast_path_test {

using namespace painttest;

// A map of w x h whose cells differ, with alpha 0 and 255 among them, and the tiles
// whose index is in `missing` left out.
void PaintExcept(CPaintCellMap& map, std::vector<int32_t> missing) {
    uint32_t state = 11;
    for (int32_t y = 0; y < map.Height(); ++y) {
        for (int32_t x = 0; x < map.Width(); ++x) {
            state = state * 1664525u + 1013904223u;
            if (std::find(missing.begin(), missing.end(), TileIndexOf(map, x, y)) != missing.end()) continue;
            const uint32_t alpha = (state >> 29) == 0 ? 0 : (state >> 29) == 1 ? 255 : (state >> 24);
            CellAt(map, x, y) = Cell((alpha << 24) | (state & 0xFFFFFF), static_cast<uint16_t>(state >> 7),
                                     static_cast<uint16_t>(state >> 3), static_cast<uint8_t>(state >> 11),
                                     static_cast<uint8_t>(state >> 17));
        }
    }
}

// The bilinear sample as the corners define it: outside the map or in a missing tile a
// corner is empty; four empty corners give the empty cell.
CPaintCell ReferenceSample(CPaintCellMap& map, int32_t x, int32_t y) {
    const int32_t ix = x >> 16, iy = y >> 16;
    const auto corner = [&](int32_t cx, int32_t cy) {
        if (cx < 0 || cy < 0 || cx >= map.Width() || cy >= map.Height()) return CPaintCell{};
        return ReadCell(map, cx, cy);
    };
    const CPaintCell tl = corner(ix, iy), tr = corner(ix + 1, iy), bl = corner(ix, iy + 1), br = corner(ix + 1, iy + 1);
    CPaintCell out{};
    if (tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty()) return out;
    BilinearBlendPaintCells(out, tl, tr, bl, br, (x >> 8) & 255, (y >> 8) & 255);
    return out;
}

TEST(ResampleFastPath, SampleCellMatchesItsCornersEverywhere) {
    // 300 x 260: three tile columns, three tile rows, tile 4 (the middle) missing.
    CPaintCellMap map(300, 260);
    PaintExcept(map, {4});
    CPaintCellNav nav(&map);
    const struct {
        const char* name;
        std::vector<int32_t> columns, rows;
    } cases[] = {
        {"inside a tile", {5, 60, 126}, {3, 64, 125}},
        {"on a tile's last column and row", {127, 255}, {127, 255}},
        {"on a tile's first column and row", {128, 256}, {128, 256}},
        {"at the map's edges", {-1, 0, 298, 299}, {-1, 0, 258, 259}},
        {"around the missing tile", {126, 127, 128, 200, 255, 256}, {126, 127, 128, 200, 255, 256}},
    };
    for (const auto& c : cases) {
        for (const int32_t column : c.columns) {
            for (const int32_t row : c.rows) {
                for (const int32_t fraction : {0, 1, 0x8000, 0xFFFF}) {
                    const int32_t x = column * 65536 + fraction, y = row * 65536 + (0xFFFF - fraction);
                    CPaintCell got = Cell(0x12345678, 1, 2, 3, 4);
                    nav.SampleCell(got, x, y);
                    const CPaintCell want = ReferenceSample(map, x, y);
                    EXPECT_TRUE(SameCell(got, want)) << c.name << " at " << column << ", " << row << " + " << fraction
                                                     << ": " << got << " expected " << want;
                }
            }
        }
    }
}

// The box average as the sums define it, in 64 bits.
CPaintCell ReferenceBox(CPaintCellMap& map, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint64_t area) {
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0, amount = 0, wetness = 0, gloss = 0, sheen = 0;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const CPaintCell c = ReadCell(map, x, y);
            const uint64_t a = c.colour >> 24;
            sa += a;
            sr += a * ((c.colour >> 16) & 0xFF);
            sg += a * ((c.colour >> 8) & 0xFF);
            sb += a * (c.colour & 0xFF);
            amount += c.amount;
            wetness += c.wetness;
            gloss += c.gloss;
            sheen += c.sheen;
        }
    }
    CPaintCell out{};
    if (sa != 0) out.colour = static_cast<uint32_t>(((sa / area) << 24) | ((sr / sa) << 16) | ((sg / sa) << 8) | (sb / sa));
    out.amount = static_cast<uint16_t>(amount / area);
    out.wetness = static_cast<uint16_t>(wetness / area);
    out.gloss = static_cast<uint8_t>(gloss / area);
    out.sheen = static_cast<uint8_t>(sheen / area);
    return out;
}

// Cell (x, y) of the source shrunk to toW x toH: the average of its box.
CPaintCell ReferenceShrunk(CPaintCellMap& source, int32_t toW, int32_t toH, int32_t x, int32_t y) {
    const int64_t fromW = source.Width(), fromH = source.Height();
    const int64_t sx = (fromW << 16) / toW, sy = (fromH << 16) / toH;
    const int64_t x0 = (x * sx) >> 16, x1 = std::max(x0 + 1, ((x + 1) * sx) >> 16);
    const int64_t y0 = (y * sy) >> 16, y1 = std::max(y0 + 1, ((y + 1) * sy) >> 16);
    return ReferenceBox(source, int32_t(x0), int32_t(std::min(x1, fromW)), int32_t(y0), int32_t(std::min(y1, fromH)),
                        uint64_t((x1 - x0) * (y1 - y0)));
}

TEST(ResampleFastPath, ShrinkingAveragesBoxesAsTheSumsDefine) {
    // Box areas of powers of two and not, and boxes whose sums pass 32 bits.
    const struct {
        const char* name;
        int32_t fromW, fromH, toW, toH;
    } cases[] = {
        {"half", 300, 260, 150, 130},
        {"a third, odd sizes", 301, 259, 100, 86},
        {"a quarter by a fifth", 300, 260, 75, 52},
        {"to a few cells: sums beyond 32 bits", 600, 520, 2, 1},
        {"to one cell", 600, 520, 1, 1},
    };
    for (const auto& c : cases) {
        CPaintCellMap source(c.fromW, c.fromH);
        PaintExcept(source, {1});
        CPaintCellMap destination(c.toW, c.toH);
        CPaintCellNav to(&destination);
        CPaintCellNav from(&source);
        ASSERT_EQ(ScalePaintCells(to, from, 1), kSuccess) << c.name;
        for (int32_t y = 0; y < c.toH; ++y) {
            for (int32_t x = 0; x < c.toW; ++x) {
                const CPaintCell want = ReferenceShrunk(source, c.toW, c.toH, x, y);
                const CPaintCell got = ReadCell(destination, x, y);
                ASSERT_TRUE(SameCell(got, want)) << c.name << " at " << x << ", " << y << ": " << got << " expected "
                                                 << want;
            }
        }
    }
}

// A whole map shrunk is written a tile at a time: the same tiles must exist, with the
// same bytes (the cells beyond the map's edge included), as when each box average is
// written through a navigator from the top-left, where a missing tile is made only by
// a cell with alpha, amount, gloss or sheen and cells before that in it are dropped.
TEST(ResampleFastPath, ShrinkingAWholeMapMakesTheTilesThatWritingEachCellMakes) {
    const struct {
        const char* name;
        int32_t fromW, fromH, toW, toH;
    } cases[] = {
        {"half, edge tiles with cells beyond the map", 600, 520, 300, 260},
        {"a third", 601, 519, 200, 173},
        {"half of an exact tile grid", 512, 512, 256, 256},
    };
    for (const auto& c : cases) {
        CPaintCellMap source(c.fromW, c.fromH);
        // Paint in bands: some rows only wet (their averages make no tile), a missing tile
        // column, and empty cells among painted ones.
        for (int32_t y = 0; y < c.fromH; ++y) {
            for (int32_t x = 0; x < c.fromW; ++x) {
                if (x >= 128 && x < 256) continue;
                const uint32_t k = static_cast<uint32_t>(x * 31 + y * 17);
                if (y % 256 < 60) {
                    CellAt(source, x, y) = Cell(0, 0, static_cast<uint16_t>(k | 1));
                } else if (k % 7 != 0) {
                    CellAt(source, x, y) = Cell(((k & 0xFF) << 24) | k, static_cast<uint16_t>(k), 9,
                                                static_cast<uint8_t>(k >> 3), static_cast<uint8_t>(k >> 5));
                }
            }
        }
        CPaintCellMap shrunk(c.toW, c.toH);
        {
            CPaintCellNav to(&shrunk);
            CPaintCellNav from(&source);
            ASSERT_EQ(ScalePaintCells(to, from, 1), kSuccess) << c.name;
        }
        // A layer resized by scaling lets the shrink take its tiles for the new ones.
        CPaintCellMap resized;
        ASSERT_EQ(resized.CopyFrom(source), kSuccess);
        CPaintCellMap::ResizeParams params;
        params.width = c.toW;
        params.height = c.toH;
        params.scale = 1;
        params.filter = 1;
        ASSERT_EQ(resized.Resize(params), kSuccess) << c.name;
        CPaintCellMap want(c.toW, c.toH);
        {
            CPaintCellNav to(&want);
            for (int32_t y = 0; y < c.toH; ++y) {
                to.MoveTo(0, y);
                for (int32_t x = 0; x < c.toW; ++x) {
                    const CPaintCell cell = ReferenceShrunk(source, c.toW, c.toH, x, y);
                    to.WriteCell(&cell);
                }
            }
        }
        for (CPaintCellMap* got : {&shrunk, &resized}) {
            const char* how = got == &shrunk ? "shrunk" : "resized";
            ASSERT_EQ(got->Count(), want.Count()) << c.name << ", " << how;
            for (int32_t i = 0; i < want.Count(); ++i) {
                const CPaintCellMap::CPaintCellTile* a = got->GetTile(i, 1);
                const CPaintCellMap::CPaintCellTile* b = want.GetTile(i, 1);
                ASSERT_EQ(a != nullptr, b != nullptr) << c.name << ", " << how << ": tile " << i;
                if (!a) continue;
                const auto* x = static_cast<const CPaintCell*>(a->pixels);
                const auto* y = static_cast<const CPaintCell*>(b->pixels);
                for (int32_t k = 0; k < 128 * 128; ++k)
                    ASSERT_TRUE(SameCell(x[k], y[k])) << c.name << ", " << how << ": tile " << i << ", cell " << k
                                                      << ": " << x[k] << " expected " << y[k];
            }
        }
    }
}

}  // namespace resample_fast_path_test
