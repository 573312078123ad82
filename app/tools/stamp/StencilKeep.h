#pragma once
// The stencil rule every tool applies before it changes a cell: a fully covered cell
// (mask 255) is left alone; a partly covered one first has its layer tile copied into
// the scratch map, once, so the stencil can later blend the stroke back by its mask.

#include <cstdint>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "framework/imaging/image/CImNav8.h"

namespace stencil_keep {

// Copies the layer's tile under (x, y) into the scratch map unless it holds it already.
inline void KeepTile(const CPaintTarget& target, int32_t x, int32_t y) {
    if (!target.scratchCells || !target.scratchCells->map) return;
    CPaintCellMap* layer = target.cells->map;
    CPaintCellMap* scratch = target.scratchCells->map;
    const int32_t index = static_cast<int32_t>(int64_t{y >> 7} * layer->Columns() + (x >> 7));
    if (scratch->GetTile(index, 1)) return;
    // A tile that cannot be kept only leaves the stencil less to restore; the stroke goes on.
    (void)scratch->CopyTile(index, layer->GetTile(index, 1));
}

// The mask while the target paints through stencils, else null.
inline const CImNav8* Mask(const CPaintTarget& target) {
    return target.scratchCells && target.scratchCells->map ? target.stencilMask : nullptr;
}

// False when the mask protects the cell at (x, y) wholly; keeps its tile when partly.
inline bool LetThrough(const CPaintTarget& target, const CImNav8* mask, int32_t x, int32_t y) {
    if (!mask || x < 0 || y < 0 || x >= mask->width || y >= mask->height) return true;
    const uint8_t m = mask->Row(y)[x];
    if (m > 254) return false;
    if (m > 0) KeepTile(target, x, y);
    return true;
}

}  // namespace stencil_keep
