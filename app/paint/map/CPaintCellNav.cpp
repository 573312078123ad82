/*
 * Keeps a second cursor in step with a first, blends cells at fractional positions and sets alpha
 * over a whole rectangle. Both samplers collect four corners through ReadCornerRow, which seeks
 * with the navigator itself. Sampling therefore moves the cursor, and a row walk must start again
 * with MoveTo afterwards.
 */
#include "app/paint/map/CPaintCellNav.h"

CPaintCellNav::CPaintCellNav(CPaintCellMap* m, const zCRect* area) : rect(m->bounds), map(m) {
    if (area) rect.Intersect(*area);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

CPaintCell* CPaintCellNav::SyncWith(const CPaintCellNav& other, int32_t noCreate) {
    if (other.tileIndex != tileIndex) {
        Release();
        tileIndex = other.tileIndex;
    }
    if (cell) {
        // Moves by the difference of the two in-tile offsets: if the other went from remaining 100
        // to 97 in the same row, the pointer advances 3 cells.
        cell += (other.rowStart - other.remaining) - (rowStart - remaining);
        rowStart = other.rowStart;
        remaining = other.remaining;
        return cell;
    }
    tile = map->GetTile(tileIndex, noCreate);
    // The other's Next has already counted down past the cell it returned.
    cell = Lock(tile, other.rowStart + 126 - other.remaining);
    // On failure the old position may stay, because a null cell sends the next call back to the
    // tile look-up.
    if (cell) {
        rowStart = other.rowStart;
        remaining = other.remaining;
    }
    return cell;
}

namespace {

// The two cells of one corner row, left at column ix and right at ix + 1; corners
// outside the rectangle or in missing tiles stay empty.
void ReadCornerRow(CPaintCellNav& nav, int32_t ix, int32_t row, CPaintCell& left, CPaintCell& right) {
    left = CPaintCell{};
    right = CPaintCell{};
    if (row < 0 || row >= nav.height) return;
    if (ix >= 0) {
        const CPaintCell* c = nav.Seek(ix, row);
        if (c) left = *c;
        // The right neighbour lies in the same tile: it is the next cell.
        if (ix + 1 < nav.width && nav.remaining > 0) {
            if (c) right = c[1];
            return;
        }
    }
    // Reached with ix = -1, or in a tile's last column, where c[1] would be the start of the
    // tile's next row rather than the neighbour.
    if (ix + 1 < nav.width) {
        if (const CPaintCell* c = nav.Seek(ix + 1, row)) right = *c;
    }
}

}  // namespace

void CPaintCellNav::SampleCellByRows(CPaintCell& out, int32_t x, int32_t y) {
    // The shift rounds down: x = -0x8000 gives column -1 with fraction 128, halfway into column 0.
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    out = CPaintCell{};
    if (ix < -1 || iy < -1 || ix >= width || iy >= height) return;
    CPaintCell tl, tr, bl, br;
    ReadCornerRow(*this, ix, iy, tl, tr);
    ReadCornerRow(*this, ix, iy + 1, bl, br);
    if (tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty()) return;
    BilinearBlendPaintCells(out, tl, tr, bl, br, (x >> 8) & 255, (y >> 8) & 255);
}

void CPaintCellNav::SampleColour(CPixel& out, int32_t x, int32_t y) {
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    out = 0;
    if (ix < -1 || iy < -1 || ix >= width || iy >= height) return;
    CPaintCell tl, tr, bl, br;
    ReadCornerRow(*this, ix, iy, tl, tr);
    ReadCornerRow(*this, ix, iy + 1, bl, br);
    out = BilinearBlendPixelsAlpha(tl.colour, tr.colour, bl.colour, br.colour, (x >> 8) & 255,
                                   (y >> 8) & 255);
}

void CPaintCellNav::SetAlpha(uint32_t alpha) {
    // Only the low byte counts, so 256 acts as 0: existing cells turn transparent and missing
    // tiles stay missing.
    const int32_t noCreate = (alpha & 255) == 0;
    for (int32_t y = 0; y < height; ++y) {
        MoveTo(0, y);
        for (int32_t x = 0; x < width; ++x) {
            if (CPaintCell* c = Next(noCreate))
                c->colour = (c->colour & 0x00FFFFFFu) | ((alpha & 255) << 24);
            else if (!noCreate)
                dropped = 1;
        }
    }
}

int32_t GetTargetBoundsWidth(CPaintCellNav* const* target) {
    if (!target || !*target) return 0;
    // The whole map's width, not the navigator's clipped one.
    return (*target)->map->Width();
}

int32_t GetTargetBoundsHeight(CPaintCellNav* const* target) {
    if (!target || !*target) return 0;
    return (*target)->map->Height();
}
