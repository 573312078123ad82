#pragma once
// Filling a navigator's cells from another navigator or from a 32-bit image: copy,
// fill, tiling, scaling and the affine layer transform. Every write is as through
// CPaintCellNav::WriteCell, so tiles appear only for cells that are not empty and
// none is freed; cells are visited row by row from the destination's top-left. A cell
// that needed a tile that could not be made makes the answer kOutOfMemory.
//
// Positions and steps are 16.16 fixed point; 8-bit fractions are (position >> 8) & 255.
// A cell made from a pixel has that colour and every other field 0.

#include <cstdint>

#include "app/paint/map/CPaintCellNav.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"

class CImNav;

// The layer transform the renderer previews and a layer then applies.
struct CLayerTransform {
    float rotation = 0;  // turns: 1.0 is a full turn
    float scale = 1;
    zCFPoint offset;     // in cells
    int32_t mirrorH = 0;
    int32_t mirrorV = 0;
};

// Over the smaller width and height; a missing source tile writes empty cells.
[[nodiscard]] zResult CopyPaintCells(CPaintCellNav& destination, CPaintCellNav& source);
// Every cell of the navigator becomes the cell (null: the empty cell).
void FillPaintCells(CPaintCellNav& nav, const CPaintCell* cell);
// The overlap of image and navigator from their top-left corners.
[[nodiscard]] zResult CopyImageIntoCells(CPaintCellNav& nav, CImNav& image);
// Repeats the image over the navigator, placed by anchor 0 top-left, 1 right,
// 2 bottom, 3 bottom-right, 4 centre (kBadParameter for any other anchor).
[[nodiscard]] zResult TileImageIntoCells(CPaintCellNav& nav, CImNav& image, int32_t anchor);
// Bilinear below twice the navigator's size in both directions, else box averages.
[[nodiscard]] zResult ScaleImageIntoCells(CPaintCellNav& nav, CImNav& image);
// Interpolation (linear, or a smooth step of the fractions) below twice the
// destination's size in both directions, else box averages. With consumeSource, for a
// source map that is dropped afterwards, a box shrink into a whole map may take the
// source's tiles as it passes them (the navigators must not be used again).
[[nodiscard]] zResult ScalePaintCells(CPaintCellNav& destination, CPaintCellNav& source, int32_t linear,
                                      int32_t consumeSource = 0);
// Each destination cell shows the source at the point the transform maps it to: a
// pure translation mixes the four neighbours, a shrink below one half averages boxes,
// anything else samples bilinearly. A transform whose fixed-point positions cannot be
// held (see CheckPaintCellTransform) is refused before any cell is written.
[[nodiscard]] zResult TransformPaintCells(CPaintCellNav& destination, CPaintCellNav& source,
                                          const CLayerTransform& transform);
// Whether TransformPaintCells takes the transform from a source map of sourceSize into a
// whole map of size: kSuccess, or kBadParameter for a turn or offset that is not finite
// or an offset so far that the positions it walks overflow.
[[nodiscard]] zResult CheckPaintCellTransform(const CLayerTransform& transform, const zCPoint& sourceSize,
                                              const zCPoint& size);
