/*
 * Blends one source pixel into a row, using direct loops where the hook holds a known blend. Both
 * row functions read their hook and normally hand over to Row, which picks the loop by comparing
 * function pointers; BlendPixelRow calls an unrecognised hook itself.
 */
#include "framework/imaging/blend/BlendPixelHooks.h"

#include "framework/imaging/blend/BlendRowLoops.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/pixel/SimdLevel.h"

namespace blend_rows_detail {
void LerpAlphaRowAvx2(CPixel* row, int32_t count, uint32_t alpha, CPixel source);
}  // namespace blend_rows_detail

zBlendPixelFn gBlendPixel = BlendPixelLerp;
zBlendPixelAlphaFn gBlendPixelAlpha = BlendPixelLerpAlpha;

namespace {

// The typed constants select the pointer-taking overloads, so the hooks can be compared with them.
const zBlendPixelFn kLerp = BlendPixelLerp;
const zBlendPixelFn kOver = BlendPixelOver;
const zBlendPixelAlphaFn kLerpAlpha = BlendPixelLerpAlpha;
const zBlendPixelAlphaFn kOverAlpha = BlendPixelOverAlpha;

// A known blend with its weight fixed for the row, inline; else the hook per pixel.
void Row(CPixel* row, int32_t count, uint32_t alpha, CPixel source, zBlendPixelAlphaFn blend) {
    if (blend == kLerpAlpha) {
        if (alpha == 0) return;
        // Tested at run time, since AVX2 instructions fault on a processor that lacks them.
        if (ActiveSimdLevel() >= SimdLevel::kAvx2)
            blend_rows_detail::LerpAlphaRowAvx2(row, count, alpha, source);
        else
            blend_row_loops::LerpAlphaRow(row, count, alpha, source);
    } else if (blend == kOverAlpha) {
        for (int32_t x = 0; x < count; ++x) BlendPixelOverAlpha(row[x], alpha, source);
    } else {
        for (int32_t x = 0; x < count; ++x) {
            const CPixel s = source;
            blend(&row[x], alpha, &s);
        }
    }
}

}  // namespace

void BlendPixelRow(CPixel* row, int32_t count, CPixel source) {
    if (gBlendPixel == kLerp) {
        // The plain blend runs as its alpha form, weighted by the source's top byte: 0x80FF0000
        // gives 128.
        Row(row, count, source >> 24, source, kLerpAlpha);
    } else if (gBlendPixel == kOver) {
        Row(row, count, source >> 24, source, kOverAlpha);
    } else {
        for (int32_t x = 0; x < count; ++x) {
            const CPixel s = source;
            gBlendPixel(&row[x], &s);
        }
    }
}

void BlendPixelAlphaRow(CPixel* row, int32_t count, uint32_t alpha, CPixel source) {
    Row(row, count, alpha, source, gBlendPixelAlpha);
}
