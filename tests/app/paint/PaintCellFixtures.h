#pragma once
// Small helpers for paint-cell tests: cells from fields, direct access to a map's cells
// beside the navigator, printing of cells for failing rows, and small images.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/paint/cell/CPaintCell.h"
#include "app/paint/map/CPaintCellMap.h"
#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"

namespace painttest {

inline CPaintCell Cell(uint32_t colour, uint16_t amount = 0, uint16_t wetness = 0, uint8_t gloss = 0,
                       uint8_t sheen = 0) {
    CPaintCell c;
    c.colour = colour;
    c.amount = amount;
    c.wetness = wetness;
    c.gloss = gloss;
    c.sheen = sheen;
    return c;
}

inline bool SameCell(const CPaintCell& a, const CPaintCell& b) {
    return a.colour == b.colour && a.amount == b.amount && a.wetness == b.wetness &&
           a.gloss == b.gloss && a.sheen == b.sheen;
}

inline std::string Describe(const CPaintCell& c) {
    char text[96];
    std::snprintf(text, sizeof text, "{0x%08X, %u, %u, %u, %u}", c.colour, c.amount, c.wetness,
                  c.gloss, c.sheen);
    return text;
}

inline int32_t TileIndexOf(const CPaintCellMap& map, int32_t x, int32_t y) {
    return (y >> 7) * map.Columns() + (x >> 7);
}

// The cell at (x, y), its tile made when missing.
inline CPaintCell& CellAt(CPaintCellMap& map, int32_t x, int32_t y) {
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(TileIndexOf(map, x, y), 0);
    return static_cast<CPaintCell*>(tile->pixels)[(y & 127) * 128 + (x & 127)];
}

// The cell at (x, y), or null when its tile is missing; makes nothing.
inline const CPaintCell* PeekCell(CPaintCellMap& map, int32_t x, int32_t y) {
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(TileIndexOf(map, x, y), 1);
    if (!tile || !tile->pixels) return nullptr;
    return static_cast<const CPaintCell*>(tile->pixels) + (y & 127) * 128 + (x & 127);
}

// The cell at (x, y), empty when its tile is missing.
inline CPaintCell ReadCell(CPaintCellMap& map, int32_t x, int32_t y) {
    const CPaintCell* c = PeekCell(map, x, y);
    return c ? *c : CPaintCell{};
}

inline int32_t TileCount(const CPaintCellMap& map) {
    int32_t n = 0;
    for (uint32_t i = 0; i < map.tiles.count; ++i) n += map.tiles.data[i] != nullptr;
    return n;
}

}  // namespace painttest

inline std::ostream& operator<<(std::ostream& out, const CPaintCell& c) {
    return out << painttest::Describe(c);
}

namespace painttest {

// Images filled row by row from a table (grain images, masks and pictures of the paper
// tests), and their pixels read back the same way.
template <class Image, class Value>
std::unique_ptr<Image> ImageOf(int32_t w, int32_t h, const std::vector<Value>& values) {
    auto image = std::make_unique<Image>(w, h);
    CImNavOf<Value> nav(image.get(), nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) nav.Row(y)[x] = values[size_t(y) * w + x];
    }
    return image;
}

template <class Value>
std::vector<Value> ValuesOf(CImageBase* image) {
    std::vector<Value> out;
    CImNavOf<Value> nav(image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        const Value* row = nav.Row(y);
        out.insert(out.end(), row, row + nav.width);
    }
    return out;
}

inline std::unique_ptr<CImage8> MakeGrey(int32_t w, int32_t h, const std::vector<uint8_t>& values) {
    return ImageOf<CImage8>(w, h, values);
}
inline std::unique_ptr<CImage> MakePicture(int32_t w, int32_t h, const std::vector<CPixel>& values) {
    return ImageOf<CImage>(w, h, values);
}
inline std::vector<uint8_t> GreyOf(CImageBase* image) { return ValuesOf<uint8_t>(image); }
inline std::vector<CPixel> PictureOf(CImageBase* image) { return ValuesOf<CPixel>(image); }

}  // namespace painttest
