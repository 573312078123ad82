// Baking a run of adjacent layers into one paint layer: colours and cell values, so that
// the result drawn normally over what lies below looks as the run did and keeps its
// relief, gloss and wetness.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/paint/layer/BlendSpan.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/CGammaTables.h"

namespace {

int32_t RoundHalfAway(float v) {
    return v > 0 ? static_cast<int32_t>(v + 0.5f) : static_cast<int32_t>(v - 0.5f);
}

bool IsGroupStart(const CLayerBase* layer) {
    const int32_t kind = layer->GetKind();
    return kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed;
}

CLayer* AsPaintLayer(CLayerBase* layer) {
    return layer && layer->GetKind() == kLayerKindPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
}

// The smallest grain value of the layer's image; 0 without readable pixels or when it
// is 255.
uint8_t GrainMinimum(const CLayer* layer) {
    if (!layer || !layer->grainImage) return 0;
    CImNav8 nav(layer->grainImage, nullptr);
    const uint8_t* first = nav.First();
    if (!first || nav.width <= 0 || nav.height <= 0) return 0;
    uint8_t least = 255;
    for (int32_t y = 0; y < nav.height; ++y) {
        const uint8_t* row = first + int64_t{y} * nav.rowPixels;
        least = std::min(least, *std::min_element(row, row + nav.width));
    }
    return least == 255 ? 0 : least;
}

// One row of the merge: the working rows and the running state of the loop over the
// layers, with the widths of the rows the group markers switch between.
struct MergeRow {
    zCArray<CLayerBase*>* layers;
    int32_t width;  // the target's
    int32_t y;
    CPixel* backdrop;
    CPixel* mergeRow;
    CPaintCell* cellRow;
    // The row the markers of the run switch (starts as the merge row) and that of the
    // layers below the run (starts as the backdrop).
    CPixel* current;
    int32_t currentWidth;
    CPixel* below;
    int32_t belowWidth;
    float multiplier;
    // Per start marker: opened by its end marker in this row, and the width of the row
    // it is to draw back onto.
    std::vector<uint8_t> opened;
    std::vector<int32_t> outerWidth;
};

// An end marker opens its group: a pass-through group scales the multiplier, any other
// makes the start marker's cleared buffer the row drawn into.
void OpenGroup(MergeRow& m, const CLayerBase* end, CPixel*& row, int32_t& rowWidth) {
    const int32_t g = end->GetGroupStart();
    CLayerBase* start = m.layers->GetAt(g);
    if (!start || !IsGroupStart(start)) return;
    m.opened[g] = 1;
    if (start->GetBlendMode() == kLayerBlendPassThrough) {
        start->SetSavedMultiplier(m.multiplier);
        m.multiplier *= start->GetOpacity();
        return;
    }
    start->SetSavedOuterRow(row);
    m.outerWidth[g] = rowWidth;
    row = start->GetRowBuffer();
    rowWidth = start->GetWidth();
    start->rowBuffer.Clear();
}

// A start marker closes its group. A marker whose end did not open it in this row draws
// nothing (its saved row is not of this row), nor does a pass-through group. inRun: the
// group's pixels are blended against the backdrop and collected over the row.
void CloseGroup(MergeRow& m, CLayerBase* start, int32_t index, CPixel*& row, int32_t& rowWidth, bool inRun) {
    if (!m.opened[index]) return;
    m.opened[index] = 0;
    if (start->GetBlendMode() == kLayerBlendPassThrough) {
        m.multiplier = start->GetSavedMultiplier();
        return;
    }
    const CPixel* buffer = start->GetRowBuffer();
    const int32_t ownWidth = start->GetWidth();
    row = start->GetSavedOuterRow();
    rowWidth = m.outerWidth[index];
    const int32_t op = LayerAlphaScale(start->GetOpacity(), m.multiplier);
    if (op == 0 || !start->GetVisible() || !row || !buffer) return;
    const SpanBlend how{op, SelectLayerBlend(start->GetBlendMode(), kOverBaseFull), false};
    const int32_t n = std::min({ownWidth, rowWidth, m.width});
    BlendSpan(row, buffer, n, DissolveSeedRow(ownWidth, m.y, index), how, inRun ? m.backdrop : nullptr);
}

// The colour step of a paint layer of the run.
void MergeColours(MergeRow& m, CLayer* layer, int32_t index, int32_t op, bool inMerge) {
    const CPixel paper = PaperPixel(layer->paperColour, RoundHalfAway(layer->paperAmount * 255.0f));
    const int32_t layerWidth = layer->GetWidth();
    if (m.y >= layer->GetHeight() || !m.current) return;
    const uint32_t seedRow = DissolveSeedRow(layerWidth, m.y, index);
    const SpanBlend how{op, SelectLayerBlend(layer->GetBlendMode(), kOverBaseCopy), false};
    const int32_t n = std::min({layerWidth, m.currentWidth, m.width});
    CPaintCellNav nav(&layer->cells);
    nav.MoveTo(0, m.y);
    for (int32_t x = 0; x < n;) {
        const int32_t span = std::min(nav.SpanInTile(), n - x);
        const CPaintCell* cells = nav.NextSpan(span, 1);
        // Outside the merge the paper stays the layer's own: it is the backdrop wherever
        // the layer's paint (over no paper, the cell's own alpha) shows.
        if (!inMerge && cells)
            for (int32_t i = 0; i < span; ++i)
                if ((ScalePixelAlpha(cells[i].colour, op) >> 24) != 0) m.backdrop[x + i] = paper;
        BlendSpan(m.current + x, cells, inMerge ? paper : 0, span, seedRow + static_cast<uint32_t>(x), how,
                  m.backdrop + x);
        x += span;
    }
}

uint8_t Toward(uint8_t value, int32_t target, int32_t weight) {
    return static_cast<uint8_t>(value + (((target - value) * weight) >> 8));
}

// The cell step of a paint layer of the run: amount, wetness, gloss and sheen, with the
// paper's relief and values where the layer's paper is merged. 5 when the grain image
// has no pixels to read.
zResult MergeCells(MergeRow& m, CLayer* layer, int32_t op, uint8_t grainMinimum, bool inMerge) {
    const int32_t g255 = RoundHalfAway(layer->paperAmount * 255.0f);
    const int32_t g256 = RoundHalfAway(layer->paperAmount * 256.0f);
    const int64_t step = GrainStep(layer->grainScale);
    const int32_t depth = RoundHalfAway(layer->grainDepth * 512.0f);
    // Weighed in 256ths here: the alpha scale is g256 itself.
    const CPixel paper = PaperPixel(layer->paperColour, g256 - 1);
    const HeightCombineFn combine = SelectHeightCombine(layer->GetHeightCombineMode());
    const int32_t pp = (RoundHalfAway(layer->paperGloss * static_cast<float>(g255)) << 16) |
                       RoundHalfAway(layer->paperSheen * static_cast<float>(g255));
    const CGammaTables& tables = PaintGammaTables();
    if (m.y >= layer->GetHeight()) return kSuccess;
    const int32_t n = std::min(layer->GetWidth(), m.width);
    CPaintCellNav nav(&layer->cells);
    nav.MoveTo(0, m.y);

    if (g256 == 0 || !layer->grainImage || !inMerge) {
        for (int32_t x = 0; x < n;) {
            const int32_t span = std::min(nav.SpanInTile(), n - x);
            const CPaintCell* cells = nav.NextSpan(span, 1);
            if (cells) {
                for (int32_t i = 0; i < span; ++i) {
                    const CPaintCell& cell = cells[i];
                    CPaintCell& d = m.cellRow[x + i];
                    const int32_t a = static_cast<int32_t>(((cell.colour >> 24) * static_cast<uint32_t>(op)) >> 8);
                    const int32_t w = (a * 257 + (a >> 1)) >> 8;
                    if (op >= 128) d.wetness = cell.wetness;
                    d.amount = static_cast<uint16_t>(combine(d.amount, ((cell.amount * op) >> 8) & 0xFFFF, a));
                    d.gloss = Toward(d.gloss, cell.gloss, w);
                    d.sheen = Toward(d.sheen, cell.sheen, w);
                }
            }
            x += span;
        }
        return kSuccess;
    }

    CImNav8 grain(layer->grainImage, nullptr);
    const uint8_t* first = grain.First();
    if (!first || grain.width <= 0 || grain.height <= 0) return kOutOfMemory;
    const int64_t wrapU = int64_t{grain.width} * 65536;
    const int64_t v = (int64_t{m.y} * step) % (int64_t{grain.height} * 65536);
    const int32_t kPaper = (op * g255) >> 8;
    int64_t u = 0;
    for (int32_t x = 0; x < n;) {
        const int32_t span = std::min(nav.SpanInTile(), n - x);
        const CPaintCell* cells = nav.NextSpan(span, 1);
        for (int32_t i = 0; i < span; ++i) {
            const int32_t gv = GrainAt(first, grain.rowPixels, grain.width, grain.height, u, v);
            const int32_t hv = depth < 0 ? gv - 255 : gv - grainMinimum;
            const int32_t h = depth * hv;
            // A step beyond the image's width still lands inside it.
            u = (u + step) % wrapU;
            const int32_t hh = (g256 * (h >> 8)) >> 8;
            CPaintCell& d = m.cellRow[x + i];
            if (!cells) {
                if (op >= 128) d.wetness = 0;
                d.amount = static_cast<uint16_t>(combine(d.amount, hh & 0xFFFF, kPaper));
                d.gloss = Toward(d.gloss, pp >> 16, kPaper);
                d.sheen = Toward(d.sheen, pp & 255, kPaper);
                continue;
            }
            const CPaintCell& cell = cells[i];
            const int32_t amount = hh + cell.amount;
            CPixel t = paper;
            GammaBlendPixelOver(t, cell.colour, tables);
            const int32_t ca = static_cast<int32_t>(cell.colour >> 24);
            const int32_t w = (ca * 257 + (ca >> 1)) >> 8;
            const int32_t wA = (((((255 - g255) * w) >> 8) + g255) * op) >> 8;
            const int32_t tAlpha = static_cast<int32_t>(t >> 24);
            const int32_t ta = ((tAlpha * 257 + (tAlpha >> 1)) * op) >> 16;
            const int64_t packed = (int64_t{cell.gloss} << 16) | cell.sheen;
            const int32_t pair = static_cast<int32_t>(pp + ((w * (packed - pp)) >> 8));
            if (op >= 128) d.wetness = cell.wetness;
            d.amount = static_cast<uint16_t>(combine(d.amount, amount & 0xFFFF, wA));
            d.gloss = Toward(d.gloss, (pair & 0xFF00FF) >> 16, ta);
            d.sheen = Toward(d.sheen, pair & 255, ta);
        }
        x += span;
    }
    return kSuccess;
}

}  // namespace

zResult CLayer::MergeLayers(zCArray<CLayerBase*>& layers, int32_t from, int32_t to, zCProgress* progress) {
    const int32_t count = layers.size;
    if (count < 2) return kSuccess;
    if (from > to) std::swap(from, to);
    from = std::clamp(from, 0, count - 1);
    to = std::clamp(to, 0, count - 1);
    if (from == to) return kSuccess;
    Send(MsgTo::kRoot, kMsgLayerOpStart, nullptr);

    CLayerBase* top = layers.GetAt(to);
    if (!top) return 1;
    // Inside a pass-through group the run starts composing at the group's end marker,
    // so that the group's opacity reaches its members.
    int32_t baseIndex = 0;
    for (int32_t g = top->GetGroupStart(); g != -1;) {
        if (g <= to) return 1;
        CLayerBase* start = layers.GetAt(g);
        if (!start || !IsGroupStart(start)) return 1;
        if (start->GetBlendMode() == kLayerBlendPassThrough) {
            for (int32_t i = 0; i <= from; ++i) {
                CLayerBase* end = layers.GetAt(i);
                if (end && end->GetKind() == kLayerKindGroupEnd && end->GetGroupStart() == g) {
                    baseIndex = i;
                    break;
                }
            }
            break;
        }
        g = start->GetGroupStart();
    }

    std::vector<uint8_t> grainMinimum(static_cast<size_t>(to - from + 1), 0);
    for (int32_t i = from; i <= to; ++i) grainMinimum[static_cast<size_t>(i - from)] = GrainMinimum(AsPaintLayer(layers.GetAt(i)));
    const int32_t width = std::max(GetWidth(), 0);
    CMemBlockT<CPixel> backdrop(static_cast<uint32_t>(width));
    CMemBlockT<CPixel> mergeRow(static_cast<uint32_t>(width));
    CMemBlockT<CPaintCell> cellRow(static_cast<uint32_t>(width));
    if (width > 0 && (!backdrop.data || !mergeRow.data || !cellRow.data)) return kOutOfMemory;

    CLayerBase* bottomEntry = layers.GetAt(from);
    CLayer* bottom = AsPaintLayer(bottomEntry);
    bool simple = from == 0 && bottom && (bottom->GetOpacity() == 1.0f || bottom->paperAmount == 0.0f);
    for (int32_t i = from + 1; simple && i <= to; ++i) {
        const CLayer* layer = AsPaintLayer(layers.GetAt(i));
        if (layer && (layer->paperAmount > 0.0f || layer->GetBlendMode() != 0) && layer->GetEffectiveVisibility() &&
            layer->GetEffectiveOpacity() > 0.0f) {
            simple = false;
        }
    }

    int32_t resultMode = 0;
    CLayer* topPaint = AsPaintLayer(top);
    if (to == from + 1 && !simple && bottom && topPaint && bottom->GetBlendMode() == topPaint->GetBlendMode()) {
        resultMode = topPaint->GetBlendMode();
        baseIndex = from;
    }
    const bool wholeGroup = (top->GetKind() == kLayerKindGroupClosed || (top->GetKind() == kLayerKindGroupOpen && !simple)) &&
                            bottomEntry && bottomEntry->GetKind() == kLayerKindGroupEnd && bottomEntry->GetGroupStart() == to;
    if (wholeGroup) {
        resultMode = top->GetBlendMode() == kLayerBlendPassThrough ? 0 : top->GetBlendMode();
        baseIndex = from;
    }

    MergeRow m;
    m.layers = &layers;
    m.width = width;
    m.backdrop = backdrop.data;
    m.mergeRow = mergeRow.data;
    m.cellRow = cellRow.data;
    m.opened.assign(static_cast<size_t>(count), 0);
    m.outerWidth.assign(static_cast<size_t>(count), 0);
    const int32_t height = GetHeight();
    zResult failure = kSuccess;
    for (int32_t y = 0; y < height && !failure; ++y) {
        if (progress) (void)progress->Advance(1);  // the progress display is best effort
        backdrop.Clear();
        mergeRow.Clear();
        cellRow.Clear();
        m.y = y;
        m.current = mergeRow.data;
        m.currentWidth = width;
        m.below = backdrop.data;
        m.belowWidth = width;
        m.multiplier = 1.0f;
        std::fill(m.opened.begin(), m.opened.end(), 0);
        for (int32_t i = baseIndex; i <= to && !failure; ++i) {
            CLayerBase* layer = layers.GetAt(i);
            if (!layer) continue;
            const int32_t kind = layer->GetKind();
            CLayer* paint = AsPaintLayer(layer);
            if (i < from) {
                if (paint) {
                    if (m.below) paint->CompositeRow(i, y, m.below, m.multiplier, m.belowWidth);
                } else if (kind == kLayerKindGroupEnd) {
                    OpenGroup(m, layer, m.below, m.belowWidth);
                } else if (IsGroupStart(layer)) {
                    CloseGroup(m, layer, i, m.below, m.belowWidth, false);
                }
                continue;
            }
            const bool inMerge = !(simple && i == from);
            if (paint) {
                const int32_t op = LayerAlphaScale(paint->GetOpacity(), m.multiplier);
                if (op == 0 || !paint->GetVisible()) continue;
                MergeColours(m, paint, i, op, inMerge);
                failure = MergeCells(m, paint, op, grainMinimum[static_cast<size_t>(i - from)], inMerge);
            } else if (kind == kLayerKindGroupEnd) {
                OpenGroup(m, layer, m.current, m.currentWidth);
            } else if (IsGroupStart(layer)) {
                CloseGroup(m, layer, i, m.current, m.currentWidth, true);
            }
        }
        if (failure) break;
        // A group left open in this row never reaches the merge row: its pixels are
        // not drawn, as the renderer leaves them.
        CPaintCellNav nav(&cells);
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < width; ++x) {
            CPaintCell cell = cellRow.data[x];
            cell.colour = mergeRow.data[x];
            nav.WriteCell(&cell);
        }
        // A row that found no tile leaves the merge short.
        if (nav.dropped) failure = kOutOfMemory;
    }
    // The saved rows were this call's working storage.
    for (int32_t i = baseIndex; i <= to; ++i) {
        CLayerBase* layer = layers.GetAt(i);
        if (layer && IsGroupStart(layer)) layer->SetSavedOuterRow(nullptr);
    }
    if (failure) return failure;

    if (!simple) {
        SetPaperAmount(0.0f);
    } else if (bottom) {
        paperColour = bottom->paperColour;
        paperGloss = bottom->paperGloss;
        grainDepth = bottom->grainDepth;
        paperSheen = bottom->paperSheen;
        grainScale = bottom->grainScale;
        paperExtra = bottom->paperExtra;
        paperAmount = bottom->paperAmount;
        paperFlag = bottom->paperFlag;
        if (zResult result = SetGrainImage(bottom->grainImage)) return result;
    }
    if (IsGroupStart(top)) {
        SetName(top->GetName());
    } else if (bottom) {
        SetName(bottom->GetName());
    }
    SetBlendMode(resultMode);
    SetVisible(1);
    SetOpacity(1.0f);
    ResetContentRect();
    cells.FreeEmptyTiles();
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)UpdatePreview(GetSize());
    return kSuccess;
}
