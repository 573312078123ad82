#include "app/paint/layer/BlendSpan.h"

#include <algorithm>
#include <type_traits>

#include "framework/imaging/pixel/GammaRows.h"

namespace {

// Where a span's pixels come from: an array, or cells laid over the paper as they go, so
// that the layer's row is read once.
struct PixelSource {
    const CPixel* pixels;
    CPixel operator()(int32_t i, const CGammaTables& /*tables*/) const { return pixels[i]; }
};
struct CellSource {
    const CPaintCell* cells;
    CPixel paper;
    CPixel operator()(int32_t i, const CGammaTables& tables) const {
        CPixel t = paper;
        GammaBlendPixelOver(t, cells[i].colour, tables);
        return t;
    }
};
struct PaperSource {
    CPixel paper;
    CPixel operator()(int32_t /*i*/, const CGammaTables& /*tables*/) const { return paper; }
};

enum class Lay { kCopy, kNormal, kBlend, kOverBackdrop };

// BlendSpanPixel over the span with its choice made once, outside the loop.
template <Lay How, class Source>
void LaySpan(CPixel* row, const Source& source, int32_t count, uint32_t seed, int32_t op, LayerBlendFn blend,
             const CPixel* backdrop, const CGammaTables& tables) {
    for (int32_t i = 0; i < count; ++i) {
        const CPixel c = ScalePixelAlpha(source(i, tables), op);
        if ((c >> 24) == 0) continue;
        const uint32_t at = seed + static_cast<uint32_t>(i);
        if constexpr (How == Lay::kCopy) {
            row[i] = c;
        } else if constexpr (How == Lay::kNormal) {
            GammaBlendPixelOver(row[i], c, tables);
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

// The normal blend (the full over-base itself) of an array a row at a time: it leaves a
// pixel under a transparent one as it is, as the skip does.
void LayNormalRow(CPixel* row, const CPixel* source, int32_t count, int32_t op, const CGammaTables& tables) {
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

template <class Source>
void Draw(CPixel* row, const Source& source, int32_t count, uint32_t seed, const SpanBlend& how,
          const CPixel* backdrop) {
    if (count <= 0 || how.op == 0) return;
    const CGammaTables& tables = PaintGammaTables();
    const LayerBlendFn blend = how.selection.blend;
    if (how.copy) {
        LaySpan<Lay::kCopy>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (backdrop) {
        LaySpan<Lay::kOverBackdrop>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (!how.selection.plain || how.selection.overBaseNumber != kOverBaseFull) {
        LaySpan<Lay::kBlend>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if constexpr (std::is_same_v<Source, PixelSource>) {
        LayNormalRow(row, source.pixels, count, how.op, tables);
    } else {
        LaySpan<Lay::kNormal>(row, source, count, seed, how.op, blend, backdrop, tables);
    }
}

}  // namespace

void BlendSpan(CPixel* row, const CPixel* source, int32_t count, uint32_t seed, const SpanBlend& how,
               const CPixel* backdrop) {
    Draw(row, PixelSource{source}, count, seed, how, backdrop);
}

void BlendSpan(CPixel* row, const CPaintCell* cells, CPixel paper, int32_t count, uint32_t seed,
               const SpanBlend& how, const CPixel* backdrop) {
    if (cells)
        Draw(row, CellSource{cells, paper}, count, seed, how, backdrop);
    else
        Draw(row, PaperSource{paper}, count, seed, how, backdrop);
}
