#pragma once
// The row loops of the known pixel-blend hooks with one source pixel and a weight fixed
// for the row: the per-pixel functions inline, so the compiler can widen the loop. Each
// unit that includes this compiles them for its own instruction set.

#include <cstdint>

#include "framework/imaging/pixel/PixelHelpers.h"

namespace blend_row_loops {

inline void LerpAlphaRow(CPixel* row, int32_t count, uint32_t alpha, CPixel source) {
    for (int32_t x = 0; x < count; ++x) BlendPixelLerpAlpha(row[x], alpha, source);
}

}  // namespace blend_row_loops
