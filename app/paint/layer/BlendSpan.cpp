#include "app/paint/layer/BlendSpan.h"

#include <algorithm>

#include "framework/imaging/pixel/GammaRows.h"

namespace {

enum class Lay { kCopy, kBlend, kOverBackdrop };

// BlendSpanPixel over the span with its choice made once, outside the loop.
template <Lay How>
void LaySpan(CPixel* row, const CPixel* source, int32_t count, uint32_t seed, int32_t op, LayerBlendFn blend,
             const CPixel* backdrop, const CGammaTables& tables) {
    for (int32_t i = 0; i < count; ++i) {
        const CPixel c = ScalePixelAlpha(source[i], op);
        if ((c >> 24) == 0) continue;
        const uint32_t at = seed + static_cast<uint32_t>(i);
        if constexpr (How == Lay::kCopy) {
            row[i] = c;
        } else if constexpr (How == Lay::kBlend) {
            blend(row[i], row[i], c, tables, at);
        } else {
            CPixel under = backdrop[i];
            GammaBlendPixelOver(under, row[i], tables);
            CPixel blended;
            blend(blended, under, c, tables, at);
            GammaBlendPixelOver(row[i], blended, tables);
        }
    }
}

// The normal blend (the full over-base itself) a row at a time: it leaves a pixel under
// a transparent one as it is, as the skip does.
void LayNormal(CPixel* row, const CPixel* source, int32_t count, int32_t op, const CGammaTables& tables) {
    if (op == 256) {
        GammaBlendPixelOverRow(row, source, count, tables);
        return;
    }
    CPixel scaled[kSpanBatch];
    for (int32_t done = 0; done < count; done += kSpanBatch) {
        const int32_t n = std::min(kSpanBatch, count - done);
        for (int32_t i = 0; i < n; ++i) scaled[i] = ScalePixelAlpha(source[done + i], op);
        GammaBlendPixelOverRow(row + done, scaled, n, tables);
    }
}

}  // namespace

void BlendSpan(CPixel* row, const CPixel* source, int32_t count, uint32_t seed, const SpanBlend& how,
               const CPixel* backdrop) {
    if (count <= 0 || how.op == 0) return;
    const CGammaTables& tables = PaintGammaTables();
    const LayerBlendFn blend = how.selection.blend;
    if (how.copy) {
        LaySpan<Lay::kCopy>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (backdrop) {
        LaySpan<Lay::kOverBackdrop>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (how.selection.plain && how.selection.overBaseNumber == kOverBaseFull) {
        LayNormal(row, source, count, how.op, tables);
    } else {
        LaySpan<Lay::kBlend>(row, source, count, seed, how.op, blend, backdrop, tables);
    }
}

void CellsOverPaper(CPixel* over, const CPaintCell* cells, int32_t count, CPixel paper) {
    std::fill(over, over + count, paper);
    if (!cells) return;
    const CGammaTables& tables = PaintGammaTables();
    CPixel colours[kSpanBatch];
    for (int32_t done = 0; done < count; done += kSpanBatch) {
        const int32_t n = std::min(kSpanBatch, count - done);
        for (int32_t i = 0; i < n; ++i) colours[i] = cells[done + i].colour;
        GammaBlendPixelOverRow(over + done, colours, n, tables);
    }
}
