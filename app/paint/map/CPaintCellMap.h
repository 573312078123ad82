#pragma once
// The paint cells of one layer, kept as a grid of 128 x 128-cell tiles that exist only
// where something has been painted. A missing tile reads as empty cells. Cell access
// goes through CPaintCellNav; the stored planes and the resampling operations are
// declared here and live in their own files.
//
// Grid: (width >> 7) + 1 columns and (height >> 7) + 1 rows, so a side that is a
// multiple of 128 gets one spare column or row. Cell (x, y) is cell (x & 127, y & 127)
// of tile (y >> 7) * columns + (x >> 7). Edge tiles also hold cells beyond the bounds;
// those are stored, copied and freed with the tile but never addressed.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/image/CImageBase.h"

class CImNav8;
class CPaintCellNav;
class CRegion;

class CPaintCellMap : public zCBaseObject {
public:
    static constexpr int32_t kTileSide = 128;
    static constexpr int32_t kTileShift = 7;
    // The most tile entries a grid may have: tile indexes are 32-bit.
    static constexpr int64_t kMaxTiles = INT32_MAX;

    // 128 x 128 cells of 10 bytes, rows unpadded, zero-filled on creation. A tile whose
    // pixels could not be allocated has none: its lock reports 1.
    class CPaintCellTile : public CImageBase {
    public:
        CPaintCellTile();
        ~CPaintCellTile() override;
    };

    // Over one whole tile.
    class CPaintCellTileNav : public CImNavOf<CPaintCell> {
    public:
        explicit CPaintCellTileNav(CPaintCellTile* tile) : CImNavOf(tile, nullptr) {}
        ~CPaintCellTileNav() override = default;
    };

    CPaintCellMap() = default;
    // As the default, then SetSize; a failure leaves the map unsized.
    CPaintCellMap(int32_t width, int32_t height);
    virtual ~CPaintCellMap();
    CPaintCellMap(const CPaintCellMap&) = delete;
    CPaintCellMap& operator=(const CPaintCellMap&) = delete;

    // The current size keeps everything; any other size drops every tile. 5 when the
    // grid cannot be held (the map is then unsized with no grid), 6 for a negative size.
    zResult SetSize(int32_t width, int32_t height);

    // The tile at the index, made when missing unless noCreate. Null for a missing tile
    // with noCreate, when a tile cannot be made, and for any index outside the grid.
    CPaintCellTile* GetTile(int32_t index, int32_t noCreate) {
        if (static_cast<uint32_t>(index) >= tiles.count) return nullptr;
        CPaintCellTile* tile = tiles.data[index];
        if (tile || noCreate) return tile;
        return MakeTile(index);
    }

    // Deletes every tile; size and grid stay.
    void ClearTiles();
    // Deletes every tile whose cells are all empty.
    void FreeEmptyTiles();
    // Copies the source tile's cells over the tile at the index (made when missing).
    // 6 for an index outside the grid; a missing source copies nothing.
    zResult CopyTile(int32_t index, CPaintCellTile* source);
    // This map becomes a copy of the source: same size, a tile wherever the source has
    // one that is not empty. 5 when a tile cannot be made (tiles copied so far stay).
    zResult CopyFrom(const CPaintCellMap& source);
    // Moves each destination cell toward the source cell by the mask value there
    // (255 copies the whole cell), over the mask's area up to one tile.
    static zResult BlendTileMasked(CPaintCellTile* destination, CPaintCellTile* source,
                                   CImNav8* mask);
    // Adds the square of every existing tile to the region.
    void AddTileRects(CRegion& region) const;

    int32_t Width() const { return bounds.right - bounds.left; }
    int32_t Height() const { return bounds.bottom - bounds.top; }
    int32_t Columns() const { return (Width() >> kTileShift) + 1; }
    int32_t Count() const { return static_cast<int32_t>(tiles.count); }

    // One entry per grid position, row-major; null where the tile does not exist.
    CMemBlockT<CPaintCellTile*> tiles;
    int32_t sized = 0;
    zCRect bounds;

private:
    CPaintCellTile* MakeTile(int32_t index);
    void DeleteTile(int32_t index);
};
