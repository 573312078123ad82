#pragma once
// The benchmarks' painting: 4096 x 4096 cells in 10 paint layers, each painted over
// most of its tiles with a fill and strokes of soft paint, some tiles left empty; and
// the bytes of the tiles a painting holds.

#include <cstdint>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/cell/CPaintCell.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"

inline constexpr int32_t kBenchSide = 4096;
inline constexpr int32_t kBenchLayers = 10;
inline constexpr int32_t kBenchTile = 128;

inline uint32_t NextBenchRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// Layer i: a fill over a band of tiles and strokes of soft paint across it; the tiles of
// one column in eight and one row in eight stay empty.
inline void PaintBenchLayer(CLayer& layer, int32_t i) {
    CPaintCellNav nav(layer.GetCells());
    uint32_t seed = 977u * static_cast<uint32_t>(i + 1);
    const CPixel fill = 0xFF000000u | (NextBenchRandom(seed) & 0xFFFFFF);
    const int32_t width = layer.GetWidth();
    const int32_t height = layer.GetHeight();
    for (int32_t y = 0; y < height; ++y) {
        if ((y / kBenchTile) % 8 == i % 8) continue;
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < width; ++x) {
            if ((x / kBenchTile) % 8 == (i + 3) % 8) {
                nav.WriteCell(nullptr);
                continue;
            }
            CPaintCell c{};
            // Strokes: diagonal bands of varying colour and paint over the fill.
            const int32_t band = ((x + y * (i + 1)) / 37) % 5;
            c.colour = band == 0 ? fill : fill ^ (static_cast<uint32_t>(band * 0x102030 + x / 64) & 0xFFFFFF);
            c.amount = static_cast<uint16_t>(band ? 600 + ((x * 7 + y * 3) & 1023) : 200);
            c.wetness = static_cast<uint16_t>(band == 2 ? 30000 : 0);
            c.gloss = static_cast<uint8_t>(band * 40);
            c.sheen = static_cast<uint8_t>(band == 4 ? 90 : 0);
            nav.WriteCell(&c);
        }
    }
}

// The bytes of every allocated tile of the canvas's paint layers.
inline int64_t AllocatedCellBytes(CCanvas& canvas) {
    int64_t bytes = 0;
    for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i) {
        CLayerBase* base = canvas.layerManager.GetLayer(i);
        if (!base || base->GetKind() != kLayerKindPaint) continue;
        CPaintCellMap* cells = static_cast<CLayer*>(base)->GetCells();
        if (!cells) continue;
        for (uint32_t t = 0; t < cells->tiles.count; ++t)
            if (cells->GetTile(static_cast<int32_t>(t), 1))
                bytes += int64_t{kBenchTile} * kBenchTile * static_cast<int64_t>(sizeof(CPaintCell));
    }
    return bytes;
}
