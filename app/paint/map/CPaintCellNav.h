#pragma once
// The cursor through which everything reads and writes the cells of a CPaintCellMap.
// It covers a rectangle of the map (clipped to the map's bounds); positions given to
// it are relative to that rectangle. A row is walked by MoveTo(0, y) and `width`
// calls of Next; the cursor crosses tile borders by itself but never moves to the next
// row. Tiles are made only when a non-empty value is written into them; reads through
// missing tiles give null cells and cost nothing.
//
// A navigator holds plain pointers into tiles: while it is positioned, its map must not
// drop tiles (SetSize to another size, ClearTiles, FreeEmptyTiles, Transform).
//
// Planes name the fields of a cell: 0 colour, 1 amount, 2 wetness, 3 gloss, 4 sheen.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "app/paint/map/CPaintCellMap.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/math/zCRect.h"

class CPaintCellNav : public zCBaseObject {
public:
    using CPaintCellTile = CPaintCellMap::CPaintCellTile;

    static constexpr int32_t kColourPlane = 0;
    static constexpr int32_t kAmountPlane = 1;
    static constexpr int32_t kWetnessPlane = 2;
    static constexpr int32_t kGlossPlane = 3;
    static constexpr int32_t kSheenPlane = 4;

    // Over the map's bounds, intersected with the rectangle when one is given.
    explicit CPaintCellNav(CPaintCellMap* map, const zCRect* area = nullptr);
    virtual ~CPaintCellNav() { Release(); }
    CPaintCellNav(const CPaintCellNav&) = delete;
    CPaintCellNav& operator=(const CPaintCellNav&) = delete;

    // Forgets the cell. Tile locks are not counted and unlocking a tile does nothing,
    // so there is nothing to undo.
    virtual void Release() { cell = nullptr; }

    // Positions on (x, y); never makes a tile. Coordinates are not checked.
    void MoveTo(int32_t x, int32_t y) {
        Release();
        Locate(x, y);
        tile = map->GetTile(tileIndex, 1);
        cell = Lock(tile, rowStart + (127 - remaining));
    }

    // The current cell (null in a missing tile), then one step right. Without noCreate
    // a missing tile is made.
    CPaintCell* Next(int32_t noCreate) {
        if (remaining < 0) {
            EnterNextTile();
            Fetch(noCreate);
        } else if (cell) {
            --remaining;
            return cell++;
        } else if (noCreate) {
            --remaining;
            return nullptr;
        } else {
            Fetch(0);
        }
        --remaining;
        CPaintCell* current = cell;
        if (cell) ++cell;
        return current;
    }

    CPaintCell* GetCell() const { return cell; }

    // The cell at (x, y), or null in a missing tile; the current tile is reused when
    // the position stays in it.
    CPaintCell* Seek(int32_t x, int32_t y) {
        const int32_t before = tileIndex;
        Locate(x, y);
        const int32_t offset = rowStart + (127 - remaining);
        if (tileIndex != before) {
            cell = nullptr;
            tile = map->GetTile(tileIndex, 1);
            cell = Lock(tile, offset);
        } else if (tile) {
            cell = tile->pixels ? static_cast<CPaintCell*>(tile->pixels) + offset : nullptr;
        }
        return cell;
    }

    // Writes one field of the current cell and steps right. Zeros, and colours of
    // alpha 0, never make a missing tile: the write is then dropped. A tile that cannot
    // be made drops the write too, and notes it in `dropped`.
    void WriteField(uint32_t value, int32_t plane) {
        const int32_t create = value != 0 && (plane != kColourPlane || (value >> 24) != 0);
        if (remaining >= 0 && cell) {
            SetField(*cell++, value, plane);
            --remaining;
            return;
        }
        if (remaining < 0) {
            EnterNextTile();
            Fetch(!create);
        } else if (create) {
            Fetch(0);
        }
        --remaining;
        if (cell)
            SetField(*cell++, value, plane);
        else if (create)
            dropped = 1;
    }

    // Writes a whole cell (null: the empty cell) and steps right. Only a cell with a
    // non-zero alpha, amount, gloss or sheen makes a missing tile; wetness alone does not.
    // A tile that cannot be made drops the write, noted in `dropped`.
    void WriteCell(const CPaintCell* value) {
        static constexpr CPaintCell kEmpty{};
        const CPaintCell& v = value ? *value : kEmpty;
        const int32_t create = value && ((v.colour >> 24) | v.amount | v.gloss | v.sheen) != 0;
        if (remaining >= 0 && cell) {
            *cell++ = v;
            --remaining;
            return;
        }
        if (remaining < 0) {
            EnterNextTile();
            Fetch(!create);
        } else if (create) {
            Fetch(0);
        }
        --remaining;
        if (cell)
            *cell++ = v;
        else if (create)
            dropped = 1;
    }

    // Span access for loops that handle a tile row at a time. SpanInTile: the cells
    // from the current position to the end of its tile row (128 when the next step
    // enters the next tile). NextSpan(n, noCreate), n at most SpanInTile: what n calls
    // of Next would return, as one pointer to n contiguous cells (null in a missing
    // tile). HeldSpan: the cells of the current tile row that can be written directly
    // (0 when no cell is held); SkipHeld(n) steps past n of them.
    int32_t SpanInTile() const { return remaining < 0 ? 128 : remaining + 1; }
    CPaintCell* NextSpan(int32_t n, int32_t noCreate) {
        CPaintCell* first = Next(noCreate);
        if (cell) cell += n - 1;
        remaining -= n - 1;
        return first;
    }
    int32_t HeldSpan() const { return cell && remaining >= 0 ? remaining + 1 : 0; }
    void SkipHeld(int32_t n) {
        cell += n;
        remaining -= n;
    }

    // The cell of this map at the place of the cell the other navigator's Next returned
    // last; both maps have the same grid.
    CPaintCell* SyncWith(const CPaintCellNav& other, int32_t noCreate);

    // Bilinear samples at 16.16 positions relative to the rectangle. Corners outside it
    // or in missing tiles count as empty, so edges fade to transparent over one cell.
    void SampleCell(CPaintCell& out, int32_t x, int32_t y) {
        const int32_t ix = x >> 16;
        const int32_t iy = y >> 16;
        if (ix >= 0 && iy >= 0 && ix + 1 < width && iy + 1 < height) {
            // Away from a tile's last column and row the four corners share one tile:
            // one look-up reads them all (none in a missing tile). Inline, so a loop of
            // samples keeps it in its body.
            const CPaintCell* c = Seek(ix, iy);
            if (remaining > 0 && rowStart < 127 * 128) {
                out = CPaintCell{};
                if (!c) return;
                const CPaintCell tl = c[0], tr = c[1], bl = c[128], br = c[129];
                if (tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty()) return;
                BilinearBlendPaintCells(out, tl, tr, bl, br, (x >> 8) & 255, (y >> 8) & 255);
                return;
            }
        }
        SampleCellByRows(out, x, y);
    }
    void SampleColour(CPixel& out, int32_t x, int32_t y);

    // Sets the alpha byte of every cell of the rectangle; a non-zero alpha makes every
    // missing tile, whose cells become black of that alpha; a tile that cannot be made is
    // noted in `dropped`.
    void SetAlpha(uint32_t alpha);

    zCRect rect;
    int32_t width = 0;
    int32_t height = 0;
    // Cells of the current tile row right of the current cell; -1: the next step
    // enters the next tile.
    int32_t remaining = 0;
    int32_t tileIndex = -1;
    // (Y & 127) * 128: the first cell of the current row inside the tile.
    int32_t rowStart = 0;
    CPaintCellMap* map = nullptr;
    CPaintCellTile* tile = nullptr;
    CPaintCell* cell = nullptr;
    // 1 once a write needed a tile that could not be made: that write was dropped.
    int32_t dropped = 0;

private:
    // SampleCell a corner row at a time: at tile borders and the edges.
    void SampleCellByRows(CPaintCell& out, int32_t x, int32_t y);

    // A tile's lock only reports its cells' address (none for a tile whose cells could
    // not be allocated); reading it directly keeps tile crossings cheap.
    static CPaintCell* Lock(CPaintCellTile* t, int32_t offset) {
        if (!t || !t->pixels) return nullptr;
        return static_cast<CPaintCell*>(t->pixels) + offset;
    }

    static void SetField(CPaintCell& c, uint32_t value, int32_t plane) {
        switch (plane) {
            case kColourPlane: c.colour = value; break;
            case kAmountPlane: c.amount = static_cast<uint16_t>(value); break;
            case kWetnessPlane: c.wetness = static_cast<uint16_t>(value); break;
            case kGlossPlane: c.gloss = static_cast<uint8_t>(value); break;
            case kSheenPlane: c.sheen = static_cast<uint8_t>(value); break;
            default: break;
        }
    }

    // Map position (left + x, top + y) into tile index, remaining and row start.
    void Locate(int32_t x, int32_t y) {
        const int32_t X = rect.left + x;
        const int32_t Y = rect.top + y;
        tileIndex = static_cast<int32_t>(int64_t{Y >> 7} * map->Columns() + (X >> 7));
        remaining = 127 - (X & 127);
        rowStart = (Y & 127) * 128;
    }

    void EnterNextTile() {
        Release();
        ++tileIndex;
        remaining = 127;
    }

    // Gets the current tile (made unless noCreate) and points at the cell of the
    // current position in it.
    void Fetch(int32_t noCreate) {
        tile = map->GetTile(tileIndex, noCreate);
        cell = Lock(tile, rowStart + (127 - remaining));
    }
};

// The width and height of the map of the navigator that a paint target holds as its
// first word; 0 without a navigator.
int32_t GetTargetBoundsWidth(CPaintCellNav* const* target);
int32_t GetTargetBoundsHeight(CPaintCellNav* const* target);
