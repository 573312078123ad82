/*
 * Manages the tile grid of a paint map: sizes it, makes and deletes tiles, and copies or blends
 * them whole. SetSize only records the bounds; HoldGrid makes the pointer block when a tile is
 * first made or adopted, so a map must be sized before it can take tiles. The loops over a map's
 * tiles run to tiles.count rather than Count(), so they do nothing while there is no block. The
 * map owns its tiles through raw pointers, and deletions here go through DeleteTile.
 */
#include "app/paint/map/CPaintCellMap.h"

#include <algorithm>
#include <cstring>

#include "framework/imaging/draw/CRegion.h"
#include "framework/imaging/image/CImLocker.h"
#include "framework/imaging/image/CImNav8.h"

CPaintCellMap::CPaintCellTile::CPaintCellTile() : CImageBase(false) {
    // Set before Create, which is given only the sides; 80 bits is the 10-byte cell.
    bitsPerPixel = 80;
    // A constructor cannot report: without memory the map is empty, which callers test.
    (void)Create(kTileSide, kTileSide);
}

CPaintCellMap::CPaintCellTile::CPaintCellTile(Unzeroed) : CImageBase(false) {
    bitsPerPixel = 80;
    // Create clears through the virtual Clear, which inside this constructor is the tile's own.
    // The flag mutes just that call and is set again afterwards, so a later Clear does zero the
    // cells.
    zeroing_ = false;
    (void)Create(kTileSide, kTileSide);  // as above: without memory the map is empty
    zeroing_ = true;
}

CPaintCellMap::CPaintCellTile::~CPaintCellTile() = default;

// Create zeroes the new cells through here.
void CPaintCellMap::CPaintCellTile::Clear() {
    if (zeroing_) CImageBase::Clear();
}

// A failed sizing leaves the map unsized, which its users test.
CPaintCellMap::CPaintCellMap(int32_t width, int32_t height) { (void)SetSize(width, height); }

// The block holds raw pointers, so the tiles have to be deleted before it goes.
CPaintCellMap::~CPaintCellMap() { ClearTiles(); }

// The index is not checked and must be below tiles.count. The entry is nulled so that it reads as
// a missing tile and cannot be deleted twice.
void CPaintCellMap::DeleteTile(int32_t index) {
    delete tiles.data[index];
    tiles.data[index] = nullptr;
}

// A block already there always fits the size, because SetSize drops it before changing the bounds.
bool CPaintCellMap::HoldGrid() {
    if (tiles.count != 0) return true;
    return sized && tiles.Resize(static_cast<uint32_t>(Count()), 1);
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::MakeTile(int32_t index) {
    // The index is tested first, so a bad one does not cost a grid. Count() is 0 for an unsized
    // map, which refuses every index. The entry must be empty on entry, since a pointer already
    // there would be overwritten.
    if (index < 0 || index >= Count() || !HoldGrid()) return nullptr;
    // A tile whose pixels could not be had is kept all the same: it reads as no cell.
    CPaintCellTile* tile = new CPaintCellTile;
    tiles.data[index] = tile;
    return tile;
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::MakeUnzeroedTile(int32_t index) {
    // An existing tile is refused rather than returned: the caller is about to overwrite every
    // cell, which would lose its paint.
    if (index < 0 || index >= Count() || !HoldGrid() || tiles.data[index]) return nullptr;
    CPaintCellTile* tile = new CPaintCellTile(CPaintCellTile::Unzeroed{});
    tiles.data[index] = tile;
    return tile;
}

CPaintCellMap::CPaintCellTile* CPaintCellMap::AdoptTile(int32_t index, CPaintCellTile* tile) {
    if (index < 0 || index >= Count() || !HoldGrid() || tiles.data[index]) return nullptr;
    // From here this map deletes the tile, so the giver must drop its own pointer to it.
    tiles.data[index] = tile;
    return tile;
}

zResult CPaintCellMap::SetSize(int32_t width, int32_t height) {
    // The sized flag is tested too, because the bounds keep their old values after a failed
    // sizing.
    if (sized && width == Width() && height == Height()) return kSuccess;
    // Cleared before the checks, so either failure below leaves the map unsized and without tiles.
    sized = 0;
    ClearTiles();
    if (width < 0 || height < 0) return kBadParameter;
    // In 64 bits: the grid of a huge size is refused, never wrapped into a small one.
    const int64_t count = ((int64_t{width} >> kTileShift) + 1) * ((int64_t{height} >> kTileShift) + 1);
    // For example, 300 x 128 cells need (2 + 1) * (1 + 1) = 6 entries, and even 0 x 0 needs one.
    if (count > kMaxTiles) return kOutOfMemory;
    bounds = zCRect(0, 0, width, height);
    sized = 1;
    return kSuccess;
}

void CPaintCellMap::ClearTiles() {
    for (uint32_t i = 0; i < tiles.count; ++i) {
        if (tiles.data[i]) DeleteTile(static_cast<int32_t>(i));
    }
    // Only after the loop, as the block holds the only pointers to the tiles.
    tiles.Resize(0, 0);
}

namespace {

// Scans the whole tile, including cells of an edge tile beyond the map's bounds, so paint out
// there also counts. A tile that cannot be read is reported as not empty and so is not freed.
bool TileIsEmpty(CPaintCellMap::CPaintCellTile* tile) {
    CPaintCellMap::CPaintCellTileNav nav(tile);
    if (!nav.valid) return false;
    for (int32_t y = 0; y < nav.height; ++y) {
        const CPaintCell* cell = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) {
            if (!cell[x].IsEmpty()) return false;
        }
    }
    return true;
}

}  // namespace

bool CPaintCellMap::HasPaint() const {
    for (uint32_t i = 0; i < tiles.count; ++i) {
        CPaintCellTile* tile = tiles.data[i];
        if (tile && tile->pixels && !TileIsEmpty(tile)) return true;
    }
    return false;
}

void CPaintCellMap::FreeEmptyTiles() {
    bool left = false;
    for (uint32_t i = 0; i < tiles.count; ++i) {
        CPaintCellTile* tile = tiles.data[i];
        if (tile && tile->pixels && TileIsEmpty(tile)) DeleteTile(static_cast<int32_t>(i));
        // Looks at the entry after the possible deletion. A tile without pixels is not deleted and
        // still counts, so the block stays for it.
        left = left || tiles.data[i];
    }
    if (!left) tiles.Resize(0, 0);
}

zResult CPaintCellMap::CopyTile(int32_t index, CPaintCellTile* source) {
    if (index < 0 || index >= Count()) return kBadParameter;
    // Tested before GetTile, so a source without pixels does not cause an empty tile to be made.
    if (!source || !source->pixels) return kSuccess;
    CPaintCellTile* tile = GetTile(index, 0);
    if (!tile || !tile->pixels) return kSuccess;
    void* from = nullptr;
    void* to = nullptr;
    CImLocker lockSource(source, &from);
    CImLocker lockTile(tile, &to);
    // Copying a tile onto itself is skipped, as memcpy does not allow overlapping blocks.
    if (lockSource.locked && lockTile.locked && from && to && from != to) {
        const int64_t bytes = std::min(int64_t{source->rowBytes} * source->height,
                                       int64_t{tile->rowBytes} * tile->height);
        std::memcpy(to, from, static_cast<size_t>(bytes));
    }
    return kSuccess;
}

zResult CPaintCellMap::CopyFrom(const CPaintCellMap& source) {
    // Copying a map onto itself would first drop the very tiles to be copied.
    if (&source == this) return kSuccess;
    // SetSize keeps all tiles when the size is unchanged, so they are dropped here; otherwise
    // MakeTile would overwrite their pointers.
    ClearTiles();
    const zResult sizing = SetSize(source.Width(), source.Height());
    if (sizing != kSuccess) return sizing;
    for (uint32_t i = 0; i < source.tiles.count; ++i) {
        CPaintCellTile* from = source.tiles.data[i];
        // Empty tiles are left out, since a missing tile reads the same and takes no memory.
        if (!from || !from->pixels || TileIsEmpty(from)) continue;
        CPaintCellTile* tile = MakeTile(static_cast<int32_t>(i));
        if (!tile || !tile->pixels) return kOutOfMemory;
        void* fromBits = nullptr;
        void* toBits = nullptr;
        CImLocker lockSource(from, &fromBits);
        CImLocker lockTile(tile, &toBits);
        if (fromBits && toBits) {
            std::memcpy(toBits, fromBits, size_t(from->rowBytes) * size_t(from->height));
        }
    }
    return kSuccess;
}

// The mask's first byte belongs to the tile's first cell, so the caller must position it. Without
// a mask or source the destination stays as it is; a tile whose cells cannot be reached gives
// kOutOfMemory.
zResult CPaintCellMap::BlendTileMasked(CPaintCellTile* destination, CPaintCellTile* source,
                                       CImNav8* mask) {
    if (!mask || !mask->valid || !source) return kSuccess;
    const int32_t w = std::min(mask->width, kTileSide);
    const int32_t h = std::min(mask->height, kTileSide);
    CPaintCellTileNav to(destination);
    CPaintCellTileNav from(source);
    if (!to.valid || !from.valid) return kOutOfMemory;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* m = mask->Row(y);
        CPaintCell* d = to.Row(y);
        const CPaintCell* s = from.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            // A mask value of 0 leaves the cell untouched.
            if (m[x] != 0) d[x].LerpTo(s[x], m[x]);
        }
    }
    return kSuccess;
}

void CPaintCellMap::AddTileRects(CRegion& region) const {
    const int32_t columns = Columns();
    for (uint32_t i = 0; i < tiles.count; ++i) {
        if (!tiles.data[i]) continue;
        // The last square of a grid near the 32-bit limit ends at INT32_MAX.
        const auto edge = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
        // With 3 columns, entry 4 is column 1, row 1, and adds the square from (128, 128) to (256,
        // 256). Squares are not cut to the map's bounds, so those of edge tiles can reach past
        // them.
        const int64_t col = int64_t{i} % columns;
        const int64_t row = int64_t{i} / columns;
        (void)region.Add(zCRect(edge(col * kTileSide), edge(row * kTileSide),  // no memory: the entry is left out
                          edge(col * kTileSide + kTileSide), edge(row * kTileSide + kTileSide)));
    }
}
