#pragma once
// Laying a run of a layer's pixels onto the row beneath it: the one step that every
// drawing pass (the canvas render and its transform preview, a layer's row, a group's
// row buffer, a merge) takes per pixel.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "app/paint/layer/LayerBlend.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/CPixel.h"

// The pixels gathered on the stack at a time for a row form.
constexpr int32_t kSpanBatch = 64;

// How one layer's pixels go onto the row below, resolved once per layer and row.
// op: the alpha scale (LayerAlphaScale; 256 keeps the alpha). copy: the scaled pixel
// replaces the row's, as a layer shown on its own is drawn.
struct SpanBlend {
    int32_t op = 256;
    LayerBlendSelection selection;
    bool copy = false;
};

// The rule for one pixel, which BlendSpan follows for each: s with its alpha scaled by
// op; a transparent result leaves d alone; otherwise it replaces d (copy) or is blended
// onto d with the selection at the seed. With a backdrop (a merge: the colours beneath
// the merged run), the blend is onto d laid over the backdrop, and its result is then
// laid over d.
inline void BlendSpanPixel(CPixel& d, CPixel s, uint32_t seed, const SpanBlend& how, const CGammaTables& tables,
                           const CPixel* backdrop = nullptr) {
    const CPixel c = ScalePixelAlpha(s, how.op);
    if ((c >> 24) == 0) return;
    if (how.copy) {
        d = c;
        return;
    }
    if (!backdrop) {
        how.selection.blend(d, d, c, tables, seed);
        return;
    }
    CPixel under = *backdrop;
    GammaBlendPixelOver(under, d, tables);
    CPixel blended;
    how.selection.blend(blended, under, c, tables, seed);
    GammaBlendPixelOver(d, blended, tables);
}

// row[i] as BlendSpanPixel(row[i], source[i], seed + i, how, tables, backdrop + i)
// leaves it, for i < count (backdrop null: none); seed is the first pixel's dissolve
// seed. The normal blend goes a row at a time.
void BlendSpan(CPixel* row, const CPixel* source, int32_t count, uint32_t seed, const SpanBlend& how,
               const CPixel* backdrop = nullptr);
// The same with source[i] the colour of cells[i] laid over the paper (the paper alone
// where cells is null: no cells there), each made as it is drawn.
void BlendSpan(CPixel* row, const CPaintCell* cells, CPixel paper, int32_t count, uint32_t seed,
               const SpanBlend& how, const CPixel* backdrop = nullptr);

namespace blend_span_detail {
// blended[i] = the pixel that a channel mode (layer blend modes 1, 2, 7, 8, 10..25)
// lays onto row[i] with the full over-base, for source[i] with its alpha scaled; a
// clear source gives a clear pixel. blended may be source.
using ModeRowFn = void (*)(CPixel* blended, const CPixel* row, const CPixel* source, int32_t count);
constexpr int32_t kModeRowCount = 26;
// The AVX2 forms by mode number, null where a mode has none; reach only where the
// processor has AVX2.
const ModeRowFn* ModeRowsAvx2();
}  // namespace blend_span_detail
