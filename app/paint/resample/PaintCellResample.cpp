#include "app/paint/resample/PaintCellResample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/imaging/image/CImNav.h"

namespace {

const CPaintCell kEmptyCell{};

CPaintCell CellOf(CPixel pixel) {
    CPaintCell c{};
    c.colour = pixel;
    return c;
}

// Half away from zero, as every float-to-integer conversion here.
int64_t Round(float v) { return std::llround(static_cast<double>(v)); }

// 3t^2 - 2t^3 of a 16-bit fraction as an 8-bit weight (0 -> 0, 32768 -> 128,
// 65535 -> 255); the product just fits 32 bits.
uint32_t SmoothStep(uint32_t t) { return ((196608u - 2 * t) * ((t * t) >> 16)) >> 24; }

// The cells at columns c and c + 1 of a row (right is left again when alone); missing
// tiles give empty cells.
void ReadPair(CPaintCellNav& nav, int32_t c, int32_t row, bool alone, CPaintCell& left, CPaintCell& right) {
    const CPaintCell* cell = nav.Seek(c, row);
    left = cell ? *cell : kEmptyCell;
    if (alone) {
        right = left;
    } else if (nav.remaining > 0) {
        right = cell ? cell[1] : kEmptyCell;
    } else {
        const CPaintCell* next = nav.Seek(c + 1, row);
        right = next ? *next : kEmptyCell;
    }
}

// The sums of a box of cells: colour weighted by alpha, the other fields plain.
struct BoxSums {
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0, amount = 0, wetness = 0, gloss = 0, sheen = 0;

    void Add(const CPaintCell& c) {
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

    // The average over `area` cells; missing cells count as empty.
    CPaintCell Average(uint64_t area) const {
        // The same quotients as n / d: a shift for a power-of-two area (a halving's
        // boxes), a 32-bit division where both fit, which costs a fraction of a 64-bit one.
        const int32_t areaShift = (area & (area - 1)) == 0 ? __builtin_ctzll(area) : -1;
        const auto quotient = [](uint64_t n, uint64_t d) -> uint64_t {
            if (((n | d) >> 32) == 0) return static_cast<uint32_t>(n) / static_cast<uint32_t>(d);
            return n / d;
        };
        const auto perArea = [&](uint64_t n) { return areaShift >= 0 ? n >> areaShift : quotient(n, area); };
        CPaintCell out{};
        if (sa != 0) {
            out.colour = static_cast<uint32_t>((perArea(sa) << 24) | (quotient(sr, sa) << 16) |
                                               (quotient(sg, sa) << 8) | quotient(sb, sa));
        }
        out.amount = static_cast<uint16_t>(perArea(amount));
        out.wetness = static_cast<uint16_t>(perArea(wetness));
        out.gloss = static_cast<uint8_t>(perArea(gloss));
        out.sheen = static_cast<uint8_t>(perArea(sheen));
        return out;
    }
};

// The source box [x0, x1) x [y0, y1), clamped to the source by the caller, averaged
// over `area` cells.
CPaintCell BoxAverage(CPaintCellNav& source, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint64_t area) {
    BoxSums sums;
    for (int32_t y = y0; y < y1; ++y) {
        // A row of the box inside one tile is read in place; Seek keeps the tile while
        // the box stays in it, where MoveTo would look it up again.
        const CPaintCell* first = source.Seek(x0, y);
        if (x1 - x0 <= source.remaining + 1) {
            if (first)
                for (int32_t i = 0; i < x1 - x0; ++i) sums.Add(first[i]);
            continue;
        }
        source.MoveTo(x0, y);
        for (int32_t x = x0; x < x1; ++x) {
            if (const CPaintCell* c = source.Next(1)) sums.Add(*c);
        }
    }
    return sums.Average(area);
}

// A cell that would make a missing tile when written.
bool MakesTile(const CPaintCell& c) { return ((c.colour >> 24) | c.amount | c.gloss | c.sheen) != 0; }

constexpr int32_t kSide = CPaintCellMap::kTileSide;

// One row of a source map as a pointer per tile column into the tiles' cells; missing
// tiles read as a row of empty cells.
class TileRow {
public:
    explicit TileRow(CPaintCellMap& map) : map_(map), tiles_(static_cast<size_t>(map.Columns())) {}
    void Point(int32_t y) {
        static const CPaintCell kEmptyRow[kSide] = {};
        const int32_t base = (y >> CPaintCellMap::kTileShift) * map_.Columns();
        const int32_t offset = (y & (kSide - 1)) * kSide;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const CPaintCellMap::CPaintCellTile* tile = map_.GetTile(base + static_cast<int32_t>(i), 1);
            tiles_[i] = tile && tile->pixels ? static_cast<const CPaintCell*>(tile->pixels) + offset : kEmptyRow;
        }
    }
    const CPaintCell& operator[](int32_t x) const {
        return tiles_[static_cast<size_t>(x >> CPaintCellMap::kTileShift)][x & (kSide - 1)];
    }

private:
    CPaintCellMap& map_;
    std::vector<const CPaintCell*> tiles_;
};

// The box averages of a shrink into a whole destination map, written straight into its
// tiles a tile row at a time. The cells and the tiles made are those of writing each
// average through the navigator from the top-left: a missing tile is made at its first
// cell that makes a tile, the cells before it in the tile stay empty, and a new tile's
// cells are never zeroed only to be written.
//
// When the source is consumed, the source tiles of rows no later box reads are taken
// from the source as they fall behind and serve as the destination's new tiles: their
// memory is already the process's, where fresh tiles would each fault in their pages.
void ShrinkIntoTiles(CPaintCellNav& destination, CPaintCellNav& source, int64_t sx, int64_t sy, bool consume) {
    CPaintCellMap& to = *destination.map;
    CPaintCellMap& from = *source.map;
    const int32_t dw = destination.width;
    const int32_t dh = destination.height;
    const int64_t sw = source.width;
    const int64_t sh = source.height;
    const int32_t left = source.rect.left;
    const int32_t top = source.rect.top;
    // Each column's box in map columns, clamped to the source, and its unclamped width.
    std::vector<int32_t> firstColumn(static_cast<size_t>(dw)), endColumn(static_cast<size_t>(dw));
    std::vector<int64_t> boxWidth(static_cast<size_t>(dw));
    for (int32_t x = 0; x < dw; ++x) {
        const int64_t x0 = (x * sx) >> 16;
        const int64_t x1 = std::max(x0 + 1, ((x + 1) * sx) >> 16);
        firstColumn[static_cast<size_t>(x)] = static_cast<int32_t>(left + x0);
        endColumn[static_cast<size_t>(x)] = static_cast<int32_t>(left + std::min(x1, sw));
        boxWidth[static_cast<size_t>(x)] = x1 - x0;
    }
    std::vector<TileRow> rows;
    CPaintCell pending[kSide];
    const int32_t columns = to.Columns();
    std::vector<CPaintCellMap::CPaintCellTile*> spares;
    int32_t sourceRowsTaken = 0;
    const int32_t sourceColumns = from.Columns();
    const auto makeTile = [&](int32_t index) -> CPaintCellMap::CPaintCellTile* {
        if (spares.empty()) return to.MakeUnzeroedTile(index);
        CPaintCellMap::CPaintCellTile* tile = to.AdoptTile(index, spares.back());
        if (tile) spares.pop_back();
        return tile;
    };
    for (int32_t y = 0; y < dh; ++y) {
        const int64_t y0 = (y * sy) >> 16;
        const int64_t y1 = std::max(y0 + 1, ((y + 1) * sy) >> 16);
        const int32_t boxRows = static_cast<int32_t>(std::min(y1, sh) - y0);
        while (rows.size() < static_cast<size_t>(boxRows)) rows.emplace_back(from);
        for (int32_t r = 0; r < boxRows; ++r) rows[static_cast<size_t>(r)].Point(static_cast<int32_t>(top + y0 + r));
        const int64_t boxHeight = y1 - y0;
        const int32_t rowInTile = y & (kSide - 1);
        const int32_t tileBase = (y >> CPaintCellMap::kTileShift) * columns;
        for (int32_t tx = 0; tx * kSide < dw; ++tx) {
            const int32_t first = tx * kSide;
            const int32_t n = std::min(kSide, dw - first);
            CPaintCellMap::CPaintCellTile* tile = to.GetTile(tileBase + tx, 1);
            CPaintCell* out = tile ? (tile->pixels ? static_cast<CPaintCell*>(tile->pixels) + rowInTile * kSide
                                                   : nullptr)
                                   : pending;
            // A tile that could not have cells takes no writes.
            if (!out) {
                destination.dropped = 1;
                continue;
            }
            for (int32_t i = 0; i < n; ++i) {
                const size_t x = static_cast<size_t>(first + i);
                BoxSums sums;
                for (int32_t r = 0; r < boxRows; ++r) {
                    const TileRow& row = rows[static_cast<size_t>(r)];
                    for (int32_t c = firstColumn[x]; c < endColumn[x]; ++c) sums.Add(row[c]);
                }
                out[i] = sums.Average(static_cast<uint64_t>(boxWidth[x] * boxHeight));
            }
            if (tile) continue;
            int32_t made = 0;
            while (made < n && !MakesTile(pending[made])) ++made;
            if (made == n) continue;
            tile = makeTile(tileBase + tx);
            if (!tile || !tile->pixels) {
                destination.dropped = 1;
                continue;
            }
            // Rows above were all dropped, as were this row's cells before the first
            // that made the tile; the cells outside the map are never written.
            auto* cells = static_cast<CPaintCell*>(tile->pixels);
            std::fill(cells, cells + rowInTile * kSide, CPaintCell{});
            CPaintCell* row = cells + rowInTile * kSide;
            std::fill(row, row + made, CPaintCell{});
            std::copy(pending + made, pending + n, row + made);
            const int32_t rowsInMap = std::min(kSide, dh - (y - rowInTile));
            for (int32_t r = rowInTile; r < kSide; ++r) {
                CPaintCell* line = cells + r * kSide;
                std::fill(line + (r < rowsInMap ? n : 0), line + kSide, CPaintCell{});
            }
        }
        if (!consume || y + 1 >= dh) continue;
        const int32_t behind = static_cast<int32_t>((top + (((y + 1) * sy) >> 16)) >> CPaintCellMap::kTileShift);
        // A source without tiles has no grid to take them from.
        for (; sourceRowsTaken < behind && from.tiles.count != 0; ++sourceRowsTaken) {
            for (int32_t i = 0; i < sourceColumns; ++i) {
                CPaintCellMap::CPaintCellTile*& tile = from.tiles.data[sourceRowsTaken * sourceColumns + i];
                if (!tile) continue;
                if (tile->pixels) {
                    spares.push_back(tile);
                } else {
                    delete tile;
                }
                tile = nullptr;
            }
        }
    }
    for (CPaintCellMap::CPaintCellTile* tile : spares) delete tile;
}

// The first sample position of a scale and its step: a shrink starts half a step in,
// an enlargement half a source cell before the first cell.
int64_t ScaleStart(int64_t step) { return step > 32767 ? 65536 - step : 32768; }

void WriteSample(CPaintCellNav& nav, const CPaintCell& tl, const CPaintCell& tr, const CPaintCell& bl,
                 const CPaintCell& br, uint32_t fx, uint32_t fy) {
    if (tl.IsEmpty() && tr.IsEmpty() && bl.IsEmpty() && br.IsEmpty()) {
        nav.WriteCell(nullptr);
        return;
    }
    CPaintCell out;
    BilinearBlendPaintCells(out, tl, tr, bl, br, fx, fy);
    nav.WriteCell(&out);
}

}  // namespace

zResult CopyPaintCells(CPaintCellNav& destination, CPaintCellNav& source) {
    const int32_t w = std::min(destination.width, source.width);
    const int32_t h = std::min(destination.height, source.height);
    if (w <= 0 || h <= 0) return kSuccess;
    for (int32_t y = 0; y < h; ++y) {
        destination.MoveTo(0, y);
        source.MoveTo(0, y);
        for (int32_t x = 0; x < w; ++x) destination.WriteCell(source.Next(1));
    }
    return destination.dropped ? kOutOfMemory : kSuccess;
}

void FillPaintCells(CPaintCellNav& nav, const CPaintCell* cell) {
    for (int32_t y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < nav.width; ++x) nav.WriteCell(cell);
    }
}

zResult CopyImageIntoCells(CPaintCellNav& nav, CImNav& image) {
    if (!image.valid || image.width <= 0 || image.height <= 0) return kSuccess;
    const int32_t w = std::min(nav.width, image.width);
    const int32_t h = std::min(nav.height, image.height);
    for (int32_t y = 0; y < h; ++y) {
        nav.MoveTo(0, y);
        const CPixel* row = image.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const CPaintCell c = CellOf(row[x]);
            nav.WriteCell(&c);
        }
    }
    return nav.dropped ? kOutOfMemory : kSuccess;
}

zResult TileImageIntoCells(CPaintCellNav& nav, CImNav& image, int32_t anchor) {
    if (anchor < 0 || anchor > 4) return kBadParameter;
    const int32_t iw = image.width;
    const int32_t ih = image.height;
    if (!image.valid || iw <= 0 || ih <= 0) return kSuccess;
    const int32_t W = nav.width;
    const int32_t H = nav.height;
    int32_t sx = 0;
    int32_t sy = 0;
    if (anchor == 1 || anchor == 3) sx = iw - (W % iw) - 1;
    if (anchor == 2 || anchor == 3) sy = ih - (H % ih) - 1;
    if (anchor == 4) {
        sx = iw - (((W - iw) / 2) % iw) - 1;
        sy = ih - (((H - ih) / 2) % ih) - 1;
    }
    sx %= iw;
    if (sx < 0) sx += iw;
    sy %= ih;
    if (sy < 0) sy += ih;
    int32_t row = sy;
    for (int32_t y = 0; y < H; ++y) {
        nav.MoveTo(0, y);
        const CPixel* pixels = image.Row(row);
        int32_t column = sx;
        for (int32_t x = 0; x < W; ++x) {
            const CPaintCell c = CellOf(pixels[column]);
            nav.WriteCell(&c);
            if (++column == iw) column = 0;
        }
        if (++row == ih) row = 0;
    }
    return nav.dropped ? kOutOfMemory : kSuccess;
}

zResult ScaleImageIntoCells(CPaintCellNav& nav, CImNav& image) {
    const int64_t iw = image.width;
    const int64_t ih = image.height;
    if (!image.valid || iw <= 0 || ih <= 0) return kSuccess;
    const int32_t W = nav.width;
    const int32_t H = nav.height;
    // An empty navigator has nothing to fill (and no step to divide by).
    if (W <= 0 || H <= 0) return kSuccess;
    const int64_t sx = (iw << 16) / W;
    const int64_t sy = (ih << 16) / H;

    if (sx < 0x20000 && sy < 0x20000) {
        const int64_t ox = ScaleStart(sx);
        const int64_t oy = ScaleStart(sy);
        for (int32_t y = 0; y < H; ++y) {
            const int64_t Y = y * sy - oy;
            const uint32_t fy = static_cast<uint32_t>(Y >> 8) & 255;
            const int64_t r = Y < 0 ? 0 : std::min<int64_t>(Y >> 16, ih - 1);
            const CPixel* top = image.Row(static_cast<int32_t>(r));
            const CPixel* bottom = (Y < 0 || r >= ih - 1) ? top : image.Row(static_cast<int32_t>(r + 1));
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < W; ++x) {
                const int64_t X = x * sx - ox;
                const uint32_t fx = static_cast<uint32_t>(X >> 8) & 255;
                const int64_t c = X < 0 ? 0 : std::min<int64_t>(X >> 16, iw - 1);
                CPixel pixel;
                if (X < 0 || c >= iw - 1) {
                    LerpPixels(pixel, top[c], bottom[c], fy);
                } else {
                    pixel = BilinearBlendPixelsAlpha(top[c], top[c + 1], bottom[c], bottom[c + 1], fx, fy);
                }
                const CPaintCell cell = CellOf(pixel);
                nav.WriteCell(&cell);
            }
        }
        return nav.dropped ? kOutOfMemory : kSuccess;
    }

    for (int32_t y = 0; y < H; ++y) {
        const int64_t y0 = (y * sy) >> 16;
        const int64_t y1 = std::max(y0 + 1, ((y + 1) * sy) >> 16);
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < W; ++x) {
            const int64_t x0 = (x * sx) >> 16;
            const int64_t x1 = std::max(x0 + 1, ((x + 1) * sx) >> 16);
            const uint64_t area = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
            uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
            for (int64_t yy = y0; yy < std::min(y1, ih); ++yy) {
                const CPixel* row = image.Row(static_cast<int32_t>(yy));
                for (int64_t xx = x0; xx < std::min(x1, iw); ++xx) {
                    const uint64_t a = row[xx] >> 24;
                    sa += a;
                    sr += a * ((row[xx] >> 16) & 0xFF);
                    sg += a * ((row[xx] >> 8) & 0xFF);
                    sb += a * (row[xx] & 0xFF);
                }
            }
            CPixel pixel = 0;
            if (sa != 0) {
                pixel = static_cast<CPixel>(((sa / area) << 24) | ((sr / sa) << 16) | ((sg / sa) << 8) | (sb / sa));
            }
            const CPaintCell cell = CellOf(pixel);
            nav.WriteCell(&cell);
        }
    }
    return nav.dropped ? kOutOfMemory : kSuccess;
}

zResult ScalePaintCells(CPaintCellNav& destination, CPaintCellNav& source, int32_t linear, int32_t consumeSource) {
    const int64_t sw = source.width;
    const int64_t sh = source.height;
    if (sw <= 0 || sh <= 0) return kSuccess;
    const int32_t dw = destination.width;
    const int32_t dh = destination.height;
    // An empty destination has nothing to fill (and no step to divide by).
    if (dw <= 0 || dh <= 0) return kSuccess;
    const int64_t sx = (sw << 16) / dw;
    const int64_t sy = (sh << 16) / dh;

    if (sx < 0x20000 && sy < 0x20000) {
        const int64_t ox = ScaleStart(sx);
        const int64_t oy = ScaleStart(sy);
        const auto weight = [linear](int64_t position) {
            return linear ? static_cast<uint32_t>(position >> 8) & 255
                          : SmoothStep(static_cast<uint32_t>(position) & 0xFFFF);
        };
        CPaintCell tl, tr, bl, br;
        for (int32_t y = 0; y < dh; ++y) {
            const int64_t Y = y * sy - oy;
            const uint32_t fy = weight(Y);
            const int32_t r = static_cast<int32_t>(Y < 0 ? 0 : std::min<int64_t>(Y >> 16, sh - 1));
            const bool oneRow = Y < 0 || r >= sh - 1;
            destination.MoveTo(0, y);
            for (int32_t x = 0; x < dw; ++x) {
                const int64_t X = x * sx - ox;
                const uint32_t fx = weight(X);
                const int32_t c = static_cast<int32_t>(X < 0 ? 0 : std::min<int64_t>(X >> 16, sw - 1));
                const bool oneColumn = X < 0 || c >= sw - 1;
                ReadPair(source, c, r, oneColumn, tl, tr);
                if (oneRow) {
                    bl = tl;
                    br = tr;
                } else {
                    ReadPair(source, c, r + 1, oneColumn, bl, br);
                }
                WriteSample(destination, tl, tr, bl, br, fx, fy);
            }
        }
        return destination.dropped ? kOutOfMemory : kSuccess;
    }

    if (destination.rect == destination.map->bounds) {
        ShrinkIntoTiles(destination, source, sx, sy, consumeSource != 0 && source.map != destination.map);
        return destination.dropped ? kOutOfMemory : kSuccess;
    }
    for (int32_t y = 0; y < dh; ++y) {
        const int64_t y0 = (y * sy) >> 16;
        const int64_t y1 = std::max(y0 + 1, ((y + 1) * sy) >> 16);
        destination.MoveTo(0, y);
        for (int32_t x = 0; x < dw; ++x) {
            const int64_t x0 = (x * sx) >> 16;
            const int64_t x1 = std::max(x0 + 1, ((x + 1) * sx) >> 16);
            const uint64_t area = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
            const CPaintCell cell =
                BoxAverage(source, static_cast<int32_t>(x0), static_cast<int32_t>(std::min(x1, sw)),
                           static_cast<int32_t>(y0), static_cast<int32_t>(std::min(y1, sh)), area);
            destination.WriteCell(&cell);
        }
    }
    return destination.dropped ? kOutOfMemory : kSuccess;
}

namespace {

// The fixed-point positions of a transform over a destination of width x height whose
// top-left is at (left, top). A pure translation (`translation`) walks 24.8 positions
// from (X0, Y0) one cell at a time; any other transform walks 16.16 positions from
// (rowX, rowY), by (dX, dY) along a row and (eX, eY) down a column, its shrink boxes k
// wide; a layer shrunk to nothing (`nothing`) shows nothing.
struct TransformWalk {
    bool translation = false;
    bool nothing = false;
    int64_t X0 = 0, Y0 = 0;
    int64_t rowX = 0, rowY = 0, dX = 0, dY = 0, eX = 0, eY = 0, k = 0;
};

// Every position and sum of steps the walks make stays below this, with room for the
// rounding of the doubles that weigh them.
constexpr double kWalkLimit = 0x1p62;

// Whether a walk from `start` (in cells) by `across` per column and `down` per row of a
// width x height destination, plus a box of side k, keeps its 16.16 positions inside
// the limit.
bool WalkFits(float start, int64_t across, int64_t down, int64_t k, int64_t width, int64_t height) {
    const double from = static_cast<double>(start) * 65536.0;
    return std::isfinite(from) && std::fabs(from) + static_cast<double>(width) * std::fabs(static_cast<double>(across)) +
                                          static_cast<double>(height) * std::fabs(static_cast<double>(down)) +
                                          static_cast<double>(k) <
                                      kWalkLimit;
}

// The walk of the transform from a source map of sourceSize into a destination map of
// size, for the destination cells of `rect`; kBadParameter for a transform whose
// positions could not be held (an offset or turn that is not finite, or an offset so far
// that its fixed-point steps overflow), before any cell is written.
zResult PlanTransform(const CLayerTransform& t, const zCPoint& sourceSize, const zCPoint& size, const zCRect& rect,
                      TransformWalk& walk) {
    const float cxd = static_cast<float>(size.x) / 2;
    const float cyd = static_cast<float>(size.y) / 2;
    const float cxs = static_cast<float>(sourceSize.x) / 2;
    const float cys = static_cast<float>(sourceSize.y) / 2;

    if (t.rotation == 0.0f && t.scale == 1.0f && !t.mirrorH && !t.mirrorV) {
        const float ox = 256.0f * t.offset.x;
        const float oy = 256.0f * t.offset.y;
        // Not finite fails too; the centres and the walk add well under 2^40.
        if (!(std::fabs(ox) < kWalkLimit && std::fabs(oy) < kWalkLimit)) return kBadParameter;
        walk.translation = true;
        walk.X0 = Round(256.0f * (cxs - cxd) - static_cast<float>(Round(ox)));
        walk.Y0 = Round(256.0f * (cys - cyd) - static_cast<float>(Round(oy)));
        return kSuccess;
    }

    const float s = 1.0f / t.scale;
    // A layer shrunk to nothing (scale 0, or steps beyond any map) shows nothing.
    if (!std::isfinite(s) || std::fabs(s) > 65536.0f) {
        walk.nothing = true;
        return kSuccess;
    }
    const float theta = t.rotation * 6.2831855f;
    const float S = std::sin(theta);
    const float C = std::cos(theta);
    if (!std::isfinite(S) || !std::isfinite(C)) return kBadParameter;
    const float ox = t.mirrorH ? -t.offset.x : t.offset.x;
    const float oy = t.mirrorV ? -t.offset.y : t.offset.y;
    const float u = cxd - static_cast<float>(rect.left);
    const float v = cyd - static_cast<float>(rect.top);
    float ax = (C * u - S * v) * s;
    float ay = (S * u + C * v) * s;
    if (t.mirrorH) ax = -ax;
    if (t.mirrorV) ay = -ay;
    float X0 = cxs - ax;
    float Y0 = cys - ay;
    if ((t.mirrorH != 0) == (t.mirrorV != 0)) {
        X0 -= (C * ox - S * oy) * s;
        Y0 -= (S * ox + C * oy) * s;
    } else {
        X0 -= (C * ox + S * oy) * s;
        Y0 -= (-S * ox + C * oy) * s;
    }
    // |C|, |S| <= 1 and |s| <= 65536: each step is at most 2^32.
    walk.dX = Round(65536.0f * (C * s));
    walk.dY = Round(65536.0f * (S * s));
    walk.eX = Round(65536.0f * (-S * s));
    walk.eY = Round(65536.0f * (C * s));
    if (t.mirrorH) {
        walk.dX = -walk.dX;
        walk.eX = -walk.eX;
    }
    if (t.mirrorV) {
        walk.dY = -walk.dY;
        walk.eY = -walk.eY;
    }
    walk.k = Round(65536.0f * s);
    const int64_t width = rect.right - int64_t{rect.left};
    const int64_t height = rect.bottom - int64_t{rect.top};
    if (!WalkFits(X0, walk.dX, walk.eX, walk.k, width, height) ||
        !WalkFits(Y0, walk.dY, walk.eY, walk.k, width, height))
        return kBadParameter;
    walk.rowX = Round(X0 * 65536.0f);
    walk.rowY = Round(Y0 * 65536.0f);
    return kSuccess;
}

// The translation path: each destination cell mixes the four source cells around a
// position a whole number of cells plus a constant fraction away.
void TranslatePaintCells(CPaintCellNav& destination, CPaintCellNav& source, int64_t X0, int64_t Y0) {
    const uint32_t fx = static_cast<uint32_t>(X0) & 255;
    const uint32_t fy = static_cast<uint32_t>(Y0) & 255;
    const int64_t sx0 = X0 >> 8;
    const int64_t sy0 = Y0 >> 8;
    const int64_t sw = source.width;
    const int64_t sh = source.height;
    // Two navigators over the source, one per corner row, so that neither loses its
    // tile to the other.
    CPaintCellNav lower(source.map, &source.rect);
    const auto read = [sw](CPaintCellNav& nav, int64_t column, int64_t row, bool rowInside) {
        if (!rowInside || column < 0 || column >= sw) return kEmptyCell;
        const CPaintCell* c = nav.Seek(static_cast<int32_t>(column), static_cast<int32_t>(row));
        return c ? *c : kEmptyCell;
    };
    for (int32_t y = 0; y < destination.height; ++y) {
        destination.MoveTo(0, y);
        const int64_t upperRow = sy0 + y;
        if (upperRow < 0 || upperRow >= sh) {
            for (int32_t x = 0; x < destination.width; ++x) destination.WriteCell(nullptr);
            continue;
        }
        const bool lowerInside = upperRow + 1 < sh;
        CPaintCell tl = read(source, sx0, upperRow, true);
        CPaintCell bl = read(lower, sx0, upperRow + 1, lowerInside);
        for (int32_t x = 0; x < destination.width; ++x) {
            const int64_t column = sx0 + x + 1;
            const CPaintCell tr = read(source, column, upperRow, true);
            const CPaintCell br = read(lower, column, upperRow + 1, lowerInside);
            WriteSample(destination, tl, tr, bl, br, fx, fy);
            tl = tr;
            bl = br;
        }
    }
}

}  // namespace

zResult CheckPaintCellTransform(const CLayerTransform& transform, const zCPoint& sourceSize, const zCPoint& size) {
    TransformWalk walk;
    return PlanTransform(transform, sourceSize, size, zCRect(0, 0, size.x, size.y), walk);
}

zResult TransformPaintCells(CPaintCellNav& destination, CPaintCellNav& source, const CLayerTransform& t) {
    TransformWalk walk;
    const zCPoint size(destination.map->Width(), destination.map->Height());
    const zCPoint sourceSize(source.map->Width(), source.map->Height());
    if (zResult result = PlanTransform(t, sourceSize, size, destination.rect, walk)) return result;
    if (walk.translation) {
        TranslatePaintCells(destination, source, walk.X0, walk.Y0);
        return destination.dropped ? kOutOfMemory : kSuccess;
    }
    if (walk.nothing) {
        FillPaintCells(destination, nullptr);
        return destination.dropped ? kOutOfMemory : kSuccess;
    }
    const int64_t dX = walk.dX, dY = walk.dY, eX = walk.eX, eY = walk.eY, k = walk.k;
    int64_t rowX = walk.rowX;
    int64_t rowY = walk.rowY;
    const int64_t sw = source.width;
    const int64_t sh = source.height;

    for (int32_t y = 0; y < destination.height; ++y, rowX += eX, rowY += eY) {
        destination.MoveTo(0, y);
        int64_t X = rowX;
        int64_t Y = rowY;
        for (int32_t x = 0; x < destination.width; ++x, X += dX, Y += dY) {
            if (k > 0x1FFFF) {
                const int64_t x1 = std::min((X + k) >> 16, sw);
                const int64_t y1 = std::min((Y + k) >> 16, sh);
                const int64_t x0 = std::clamp<int64_t>(X >> 16, 0, sw);
                const int64_t y0 = std::clamp<int64_t>(Y >> 16, 0, sh);
                const int64_t area = (((X + k) >> 16) - (X >> 16)) * (((Y + k) >> 16) - (Y >> 16));
                if (x1 <= 0 || y1 <= 0 || area <= 0) {
                    destination.WriteCell(nullptr);
                    continue;
                }
                const CPaintCell cell =
                    BoxAverage(source, static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y0),
                               static_cast<int32_t>(y1), static_cast<uint64_t>(area));
                destination.WriteCell(&cell);
                continue;
            }
            CPaintCell cell;
            if (X < INT32_MIN || X > INT32_MAX || Y < INT32_MIN || Y > INT32_MAX) {
                cell = kEmptyCell;
            } else {
                source.SampleCell(cell, static_cast<int32_t>(X), static_cast<int32_t>(Y));
            }
            destination.WriteCell(cell.IsEmpty() ? nullptr : &cell);
        }
    }
    // A cell that found no tile leaves the paint short.
    return destination.dropped ? kOutOfMemory : kSuccess;
}
