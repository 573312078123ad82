// The lerp row of the pixel-blend hooks, widened to 8 pixels per step.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include "framework/imaging/blend/BlendRowLoops.h"

namespace blend_rows_detail {
void LerpAlphaRowAvx2(CPixel* row, int32_t count, uint32_t alpha, CPixel source);
}  // namespace blend_rows_detail

void blend_rows_detail::LerpAlphaRowAvx2(CPixel* row, int32_t count, uint32_t alpha, CPixel source) {
    blend_row_loops::LerpAlphaRow(row, count, alpha, source);
}
