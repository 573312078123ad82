#include "app/paint/layer/BlendSpan.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "app/paint/map/CPaintCellMap.h"
#include "framework/imaging/pixel/GammaRows.h"
#include "framework/imaging/pixel/SimdLevel.h"

namespace {

// Where a span's pixels come from: an array, or cells laid over the paper as they go, so
// that the layer's row is read once. Batch(out, from, n) gives the pixels of columns
// from .. from + n - 1 (n <= kSpanBatch), as the call gives them one by one, except that
// a clear one may differ in its colour: no rule draws a clear pixel.
struct PixelSource {
    const CPixel* pixels;
    CPixel operator()(int32_t i, const CGammaTables& /*tables*/) const { return pixels[i]; }
    void Batch(CPixel* out, int32_t from, int32_t n, const CGammaTables& /*tables*/) const {
        std::memcpy(out, pixels + from, sizeof(CPixel) * static_cast<size_t>(n));
    }
};
struct CellSource {
    const CPaintCell* cells;
    CPixel paper;
    CPixel operator()(int32_t i, const CGammaTables& tables) const {
        CPixel t = paper;
        GammaBlendPixelOver(t, cells[i].colour, tables);
        return t;
    }
    void Batch(CPixel* out, int32_t from, int32_t n, const CGammaTables& tables) const {
        const CPaintCell* cell = cells + from;
        // The cells are a tile row of a cell map, and the next call's are most likely the
        // tile's next row, 128 cells on: a row of tiles is too many streams for the
        // processor to fetch ahead by itself. Every sixth cell's line is asked for (six
        // cells span less than a line); that never faults, so the address may lie past
        // the tile (it is formed as an integer).
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(cell) + sizeof(CPaintCell) * CPaintCellMap::kTileSide;
        for (int32_t k = 0; k < n; k += 6)
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + sizeof(CPaintCell) * size_t(k)));
        // Over a clear paper a colour stays itself; a clear one stays clear.
        if ((paper >> 24) == 0) {
            for (int32_t i = 0; i < n; ++i) out[i] = cell[i].colour;
            return;
        }
        CPixel colours[kSpanBatch];
        for (int32_t i = 0; i < n; ++i) {
            out[i] = paper;
            colours[i] = cell[i].colour;
        }
        GammaBlendPixelOverRow(out, colours, n, tables);
    }
};
struct PaperSource {
    CPixel paper;
    CPixel operator()(int32_t /*i*/, const CGammaTables& /*tables*/) const { return paper; }
    void Batch(CPixel* out, int32_t /*from*/, int32_t n, const CGammaTables& /*tables*/) const {
        std::fill(out, out + n, paper);
    }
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

// Laying on with the full over-base a batch at a time: the source pixels made and their
// alphas scaled, for a channel mode turned into what its rule lays on, then laid on with
// the row form of the over. A clear pixel leaves the row's as the skip does.
template <class Source>
void LayBatches(CPixel* row, const Source& source, int32_t count, int32_t op, blend_span_detail::ModeRowFn mode,
                const CGammaTables& tables) {
    if constexpr (std::is_same_v<Source, PixelSource>) {
        if (op == 256 && !mode) {
            GammaBlendPixelOverRow(row, source.pixels, count, tables);
            return;
        }
    }
    CPixel batch[kSpanBatch];
    for (int32_t done = 0; done < count; done += kSpanBatch) {
        const int32_t n = std::min(kSpanBatch, count - done);
        source.Batch(batch, done, n, tables);
        if (op != 256)
            for (int32_t i = 0; i < n; ++i) batch[i] = ScalePixelAlpha(batch[i], op);
        if (mode) mode(batch, row + done, batch, n);
        GammaBlendPixelOverRow(row + done, batch, n, tables);
    }
}

// The vector form of the selection's blend where it has one: a channel mode with the full
// over-base, on a processor with AVX2.
blend_span_detail::ModeRowFn VectorModeRow(const LayerBlendSelection& selection) {
    using namespace blend_span_detail;
    if (selection.plain || selection.overBaseNumber != kOverBaseFull || ActiveSimdLevel() < SimdLevel::kAvx2)
        return nullptr;
    if (selection.mode < kLayerBlendDarken || selection.mode >= kModeRowCount) return nullptr;
    return ModeRowsAvx2()[selection.mode];
}

template <class Source>
void Draw(CPixel* row, const Source& source, int32_t count, uint32_t seed, const SpanBlend& how,
          const CPixel* backdrop) {
    if (count <= 0 || how.op == 0) return;
    const CGammaTables& tables = PaintGammaTables();
    const LayerBlendFn blend = how.selection.blend;
    const bool normal = how.selection.plain && how.selection.overBaseNumber == kOverBaseFull;
    if (how.copy) {
        LaySpan<Lay::kCopy>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (backdrop) {
        LaySpan<Lay::kOverBackdrop>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (normal && (std::is_same_v<Source, PixelSource> || ActiveSimdLevel() >= SimdLevel::kAvx2)) {
        LayBatches(row, source, count, how.op, nullptr, tables);
    } else if (normal) {
        LaySpan<Lay::kNormal>(row, source, count, seed, how.op, blend, backdrop, tables);
    } else if (const blend_span_detail::ModeRowFn mode = VectorModeRow(how.selection)) {
        LayBatches(row, source, count, how.op, mode, tables);
    } else {
        LaySpan<Lay::kBlend>(row, source, count, seed, how.op, blend, backdrop, tables);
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
