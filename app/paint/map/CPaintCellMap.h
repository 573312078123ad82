#pragma once
// The paint cells of one layer, kept as a grid of 128 x 128-cell tiles that exist only
// where something has been painted. A missing tile reads as empty cells. Cell access
// goes through CPaintCellNav; the stored planes and the resampling operations are
// declared here and live in their own files.
//
// Grid: (width >> 7) + 1 columns and (height >> 7) + 1 rows, so a side that is a
// multiple of 128 gets one spare column or row. Cell (x, y) is cell (x & 127, y & 127)
// of tile (y >> 7) * columns + (x >> 7). Edge tiles also hold cells beyond the bounds;
// those are stored, copied and freed with the tile but never addressed. The grid's
// block of tile pointers is made with the first tile and goes with the last, so that
// a map without paint costs nothing of its size.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/image/CImageBase.h"

class CImNav8;
struct CLayerTransform;
class CPaintCellNav;
class CRegion;
class zCMemFile;
class zCStream;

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
        // The cells left as the allocator gives them: for a tile whose every cell is
        // written before anything reads it.
        struct Unzeroed {};
        explicit CPaintCellTile(Unzeroed);
        ~CPaintCellTile() override;
        void Clear() override;

    private:
        bool zeroing_ = true;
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

    // The current size keeps everything; any other size drops every tile. kOutOfMemory
    // for a grid past 32-bit tile indexes (the map is then unsized), kBadParameter for a
    // negative size.
    [[nodiscard]] zResult SetSize(int32_t width, int32_t height);

    // The tile at the index, made when missing unless noCreate. Null for a missing tile
    // with noCreate, when a tile (or the grid) cannot be made, and for any index outside
    // the grid.
    CPaintCellTile* GetTile(int32_t index, int32_t noCreate) {
        if (static_cast<uint32_t>(index) < tiles.count) {
            CPaintCellTile* tile = tiles.data[index];
            if (tile || noCreate) return tile;
        } else if (noCreate) {
            return nullptr;
        }
        return MakeTile(index);
    }

    // Makes the missing tile at the index without zeroing its cells: the caller writes
    // every one of them before anything reads the tile. Null where the tile exists, for
    // an index outside the grid and when a tile cannot be made.
    CPaintCellTile* MakeUnzeroedTile(int32_t index);
    // Puts a tile taken from another map at the missing index; the map owns it then.
    // Null (the tile still the caller's) where a tile exists, for an index outside the
    // grid and when the grid cannot be made.
    CPaintCellTile* AdoptTile(int32_t index, CPaintCellTile* tile);

    // Deletes every tile and the grid's block; the size stays.
    void ClearTiles();
    // Deletes every tile whose cells are all empty, and the grid's block when none is
    // left.
    void FreeEmptyTiles();
    // Whether any cell holds paint (a cell that is not empty).
    bool HasPaint() const;
    // Copies the source tile's cells over the tile at the index (made when missing).
    // kBadParameter for an index outside the grid; a missing source copies nothing.
    [[nodiscard]] zResult CopyTile(int32_t index, CPaintCellTile* source);
    // This map becomes a copy of the source: same size, a tile wherever the source has
    // one that is not empty. kOutOfMemory when a tile cannot be made (tiles copied so far
    // stay).
    [[nodiscard]] zResult CopyFrom(const CPaintCellMap& source);
    // Moves each destination cell toward the source cell by the mask value there
    // (255 copies the whole cell), over the mask's area up to one tile.
    [[nodiscard]] static zResult BlendTileMasked(CPaintCellTile* destination, CPaintCellTile* source, CImNav8* mask);
    // Adds the square of every existing tile to the region.
    void AddTileRects(CRegion& region) const;

    // Stored planes: one field of every cell, as a record of a 16-byte header (width,
    // height, plane, run-length flag) and rows either raw or run-length coded.
    // Planes: 0 colour (u32), 1 amount, 2 wetness (u16), 3 gloss, 4 sheen (u8).
    static constexpr int32_t kPlaneCount = 5;
    // The largest side a plane record may give, a painting's largest side: the reader
    // refuses larger ones, so that a record can never make a map beyond any painting,
    // while every layer a painting can hold reads back.
    static constexpr int32_t kMaxPlaneSide = 32000;

    // The byte size of the plane's record as WritePlane would write it, header included;
    // runLength says whether its rows would be run-length coded.
    int64_t MeasurePlane(int32_t plane, int32_t& runLength);
    // Writes the plane's record, raw rows when raw is non-zero.
    [[nodiscard]] zResult WritePlane(zCStream* stream, int32_t plane, int32_t raw);
    // ReadPlane's resize for a record of any size read into a sized map as it stands:
    // cells beyond the map are passed over and never made, cells the record lacks are
    // left as they are.
    static constexpr int32_t kCutToMap = 2;
    // Reads one plane record into the map; with resize 1 the map takes the record's size,
    // with kCutToMap it keeps its own, else the sizes must agree. kStreamError for a
    // malformed, foreign or truncated record (or kCutToMap on an unsized map).
    [[nodiscard]] zResult ReadPlane(zCStream* stream, int32_t plane, int32_t resize);
    // Codes rows firstRow .. firstRow + rows - 1 of the navigator into the stream.
    [[nodiscard]] virtual zResult WritePlanes(zCStream* stream, CPaintCellNav& nav, int32_t plane, int32_t width,
                                              int32_t firstRow, int32_t rows, int32_t raw);
    // Reads `rows` raw rows from the stream through the memory stream into the cells.
    [[nodiscard]] virtual zResult ReadPlanesRaw(zCStream* stream, zCMemFile& memory, CPaintCellNav& nav, int32_t plane,
                                                int32_t width, int32_t firstRow, int32_t rows);
    // Decodes the whole run-length rows the memory stream holds from its position,
    // starting at `row`; a row cut off at the end of the data is left for the next
    // window. On return `row` is the first row not decoded and `consumed` the position
    // after the last whole row. kStreamError for a run that overflows its row or the map.
    [[nodiscard]] virtual zResult ReadPlanes(zCMemFile& memory, CPaintCellNav& nav, int32_t plane, int32_t& row,
                                             int64_t& consumed);
    // The length (at least 1) of the run of cells equal to the cell at x, the navigator
    // positioned at x; reading moves the navigator.
    static int32_t CountRepeatRun(CPaintCellNav& nav, int32_t x, int32_t width, int32_t plane);
    // The length of the literal run from x: it ends with the first cell of the first
    // pair of equal neighbours, or at the row end.
    static int32_t CountLiteralRun(CPaintCellNav& nav, int32_t x, int32_t width, int32_t plane);

    // What Resize is given: eight 32-bit words.
    struct ResizeParams {
        int32_t width = 0;
        int32_t height = 0;
        float resolution = 0.0f;  // pixels per inch; the map leaves it alone
        int32_t unit = 0;         // unit of measure; the map leaves it alone
        int32_t scale = 0;    // non-zero: scale the paint; 0: keep its size and move it
        int32_t offsetX = 0;  // where the old top-left cell lands when not scaling
        int32_t offsetY = 0;
        int32_t filter = 0;   // 1 linear interpolation, anything else smooth
    };

    // The map takes the new size, its paint scaled or moved into it. kBadParameter for a
    // negative size, kOutOfMemory when memory runs out (the map unchanged, unless its own
    // grid could not be re-sized at the end: it is then unsized without tiles).
    [[nodiscard]] zResult Resize(const ResizeParams& params);
    // The paint resized into `fresh`, sized as asked. This map stays unchanged unless
    // consumeSource, for a map whose tiles go afterwards: a shrink may then take them.
    [[nodiscard]] zResult ResizeInto(CPaintCellMap& fresh, const ResizeParams& params, int32_t consumeSource = 0);
    // The map becomes width x height cells of the transformed paint. kOutOfMemory when
    // memory runs out (the map unchanged).
    [[nodiscard]] zResult Transform(const CLayerTransform& transform, int32_t width, int32_t height);
    // The transformed paint into `fresh`, sized width x height; this map unchanged.
    [[nodiscard]] zResult TransformInto(CPaintCellMap& fresh, const CLayerTransform& transform, int32_t width,
                                        int32_t height);
    // Gives this map the other map's size and tiles; the other is left without tiles.
    void TakeTilesFrom(CPaintCellMap& other);
    // The two maps trade their sizes and tiles.
    void SwapWith(CPaintCellMap& other);

    int32_t Width() const { return bounds.right - bounds.left; }
    int32_t Height() const { return bounds.bottom - bounds.top; }
    int32_t Columns() const { return (Width() >> kTileShift) + 1; }
    int32_t Rows() const { return (Height() >> kTileShift) + 1; }
    // The grid's positions; 0 for an unsized map.
    int32_t Count() const { return sized ? Columns() * Rows() : 0; }

    // One entry per grid position, row-major, null where the tile does not exist; empty
    // (count 0) until the first tile is made.
    CMemBlockT<CPaintCellTile*> tiles;
    int32_t sized = 0;
    zCRect bounds;

private:
    CPaintCellTile* MakeTile(int32_t index);
    // Makes the grid's block for the size when there is none; false without memory or
    // for an unsized map.
    bool HoldGrid();
    void DeleteTile(int32_t index);
};
