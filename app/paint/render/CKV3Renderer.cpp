/*
 * Composes the canvas's layers into the display image row by row and lights the result. In Render,
 * pass y runs the layers from bottom to top, and PaintLayerStep draws the colour of row y while
 * building the relief of row y + 1, because shading a row takes the relief above, at and below it.
 * Group markers switch the drawing target in RowState to a buffer and back. A ring of three relief
 * rows feeds the shading, and the glow comes last. SampleCell runs Render on a small area and then
 * puts the display back.
 */
#include "app/paint/render/CKV3Renderer.h"

#include <algorithm>
#include <cstring>

#include "app/paint/layer/BlendSpan.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/render/SheenRow.h"
#include "app/paint/shading/LightMap.h"
#include "app/paint/shading/ReliefShading.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/GammaRows.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

bool IsGroupStart(int32_t kind) { return kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed; }

// Only these strengths mix in the scratch cell. At 0 and at 255 the layer's own cell is taken as
// it stands.
bool IsPartial(uint32_t m) { return m >= 1 && m <= 254; }

// One row of the pass: where colour goes and the state the layer steps share.
struct RowState {
    int32_t y = 0;
    bool drawRow = false;  // y at or after the first row with a non-empty span
    int32_t spanFirst = 0;
    int32_t spanLast = -1;
    bool reliefRow = false;  // the next row's relief is built
    int32_t reliefFirst = 0;
    int32_t reliefLast = -1;
    // Where colour goes at the moment: the display row, or the buffer of the innermost group being
    // composed. It starts as null for y = -1, where there is relief to build but no row to draw.
    CPixel* current = nullptr;
    int32_t currentWidth = 0;
    // Product of the opacities of the pass-through groups entered and not yet left: two nested
    // groups at 0.5 give 0.25 to the layers inside.
    float multiplier = 1.0f;
    int32_t* paintNext = nullptr;
    int32_t* grainNext = nullptr;
    // Two values share a word, gloss in the upper half and sheen in the lower.
    uint32_t* sheen = nullptr;
    const uint8_t* stencilRow = nullptr;      // row y
    const uint8_t* stencilNextRow = nullptr;  // row y + 1
    int32_t stencilWidth = 0;
};

// What a pass needs besides the row.
struct PassState {
    CCanvas* canvas = nullptr;
    zCArray<CLayerBase*>* layers = nullptr;
    int32_t bottom = 0;
    // The walk covers bottom to top, both included; without layers top stays -1 and the walk is
    // empty.
    int32_t top = -1;
    bool single = false;
    bool withBelow = false;
    int32_t currentLayer = -1;
    CPaintCellNav* scratch = nullptr;
    // Indexed by layer and used at a group start's index: the width of the row that was current
    // when the group was entered. The row pointer itself is kept in the start layer.
    int32_t* outerWidths = nullptr;
};

// The scratch cell (the state before the stroke) at a canvas position, or null.
const CPaintCell* ScratchCell(CPaintCellNav& scratch, int32_t x, int32_t y) {
    // Null means there is nothing to mix, and the callers then keep the layer's cell unchanged.
    if (x < 0 || y < 0 || x >= scratch.width || y >= scratch.height) return nullptr;
    return scratch.Seek(x, y);
}

// Draws columns first..last of a group's row buffer onto its outer row; seedRow is
// column 0's seed.
void DrawGroupBuffer(CPixel* outer, const CPixel* buffer, int32_t first, int32_t last, uint32_t seedRow,
                     const SpanBlend& how) {
    if (last < first) return;
    // Adding the first column ties the seed to the position, so a pixel gets the same seed whether
    // the whole row or a few dirty columns are drawn.
    BlendSpan(outer + first, buffer + first, last - first + 1, seedRow + static_cast<uint32_t>(first), how);
}

// The group's row buffer width, capped by the row it stands in for.
int32_t BufferWidth(const CLayerBase* start) { return start->GetWidth(); }

// base + value in wrapping 32-bit arithmetic.
int32_t SumHeights(int32_t base, int32_t value, int32_t /*weight*/) {
    // The sum goes through unsigned because signed overflow is undefined in C++. The weight is
    // there to match the signature of the other combines.
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(value));
}

// Asks the memory for the cells of columns first..last of row y.
void PrefetchRow(CPaintCellMap* map, int32_t first, int32_t last, int32_t y) {
    CPaintCellNav nav(map);
    nav.MoveTo(first, y);
    for (int32_t x = first; x <= last;) {
        const int32_t count = std::min(nav.SpanInTile(), last - x + 1);
        if (const CPaintCell* span = nav.NextSpan(count, 1)) {
            const char* begin = reinterpret_cast<const char*>(span);
            const char* end = reinterpret_cast<const char*>(span + count);
            for (const char* p = begin; p < end; p += 64) __builtin_prefetch(p);
            // The loop steps 64 bytes from a start that need not lie on a cache line, so it can
            // miss the last line. A span of 72 bytes at offset 60 is touched at 60 and 124, while
            // its bytes from 128 on lie in a third line.
            __builtin_prefetch(end - 1);
        }
        x += count;
    }
}

// Relief of row y + 1 and colour of row y for one paint layer.
zResult PaintLayerStep(const PassState& pass, RowState& row, CLayer* layer, int32_t index, uint32_t seedBase,
                       const LayerBlendSelection& selection) {
    CPaintCellMap* map = layer->GetCells();
    const int32_t mapWidth = map->Width();
    const int32_t mapHeight = map->Height();
    const float opacity = layer->GetOpacity();
    // Weights from here on are in 1/256 and are applied with a shift by 8. This one joins the
    // layer's own opacity with that of the pass-through groups around it.
    const int32_t opA = LayerAlphaScale(opacity, row.multiplier);

    // Grain positions are 16.16 fixed point: the upper bits pick the grain pixel, the lower ones
    // say how far it is towards the next. A step of 32768 moves half a grain pixel per canvas
    // column.
    const int64_t step = GrainStep(layer->GetGrainScale());
    const int32_t depth = RoundHalfAway(layer->GetGrainDepth() * 512.0f);
    const float paperAmount = layer->GetPaperAmount();
    // The paper's amount scaled to 255, so 0.5 gives 128. Zero means no paper shows, and the two
    // shorter relief paths below rely on that.
    const int32_t g = RoundHalfAway(paperAmount * 255.0f);
    const CPixel paper = PaperPixel(layer->GetPaperColour(), g);
    const int32_t gOp = RoundHalfAwayDouble(static_cast<double>(paperAmount) * 255.0 * static_cast<double>(opacity) *
                                            static_cast<double>(row.multiplier));
    // The paper's weight after opacity, for instance 128 from opA 256 and g 128. It sets how much
    // of the relief and sheen beneath this layer the paper hides.
    const int32_t k1 = (opA * g) >> 8;
    // Packed like the sheen row and already scaled by the paper's amount, so that both values can
    // be blended in one operation.
    const uint32_t paperPair = (static_cast<uint32_t>(RoundHalfAway(layer->GetPaperGloss() * static_cast<float>(g)))
                                << 16) |
                               static_cast<uint32_t>(RoundHalfAway(layer->GetPaperSheen() * static_cast<float>(g)));
    const HeightCombineFn selected = SelectHeightCombine(layer->GetHeightCombineMode());
    // Relief heights are amount x alpha (up to 24 bits): the sum's 16-bit cap, meant for
    // merged amounts, would make summed paint flatter than one layer of it.
    const HeightCombineFn combine = selected == &HeightCombineSum ? &SumHeights : selected;
    const bool stencilApplies = index == pass.currentLayer;
    // When one layer is rendered together with those below it, the lower ones add relief and sheen
    // but leave no colour.
    const bool colourHere = !pass.single || index == pass.top;

    // Relief of the next row, over the overlap of the relief columns and the layer.
    const int32_t ny = row.y + 1;
    // A layer may be smaller than the canvas, so the work is cut to its own map; beyond it the
    // relief of the layers below stays as it is.
    if (row.reliefRow && ny < mapHeight && row.reliefFirst < mapWidth) {
        const int32_t last = std::min(row.reliefLast, mapWidth - 1);
        const uint8_t* mask = stencilApplies ? row.stencilNextRow : nullptr;
        int32_t* H = row.paintNext;
        int32_t* G = row.grainNext;
        CPaintCellNav nav(map);
        nav.MoveTo(row.reliefFirst, ny);
        if (g == 0 && !mask) {
            // No stencil: whole tile runs at a time.
            for (int32_t x = row.reliefFirst; x <= last;) {
                const int32_t count = std::min(nav.SpanInTile(), last - x + 1);
                const CPaintCell* span = nav.NextSpan(count, 1);
                if (span && combine == &HeightCombineMax) {
                    // The usual combine, called directly.
                    for (int32_t i = 0; i < count; ++i) {
                        // Alpha times opacity is the cell's weight, and its height is the amount
                        // times that weight. Alpha 255 at opA 128 gives e = 127, and an amount of
                        // 200 then a height of 25400.
                        const int32_t e = (static_cast<int32_t>(span[i].colour >> 24) * opA) >> 8;
                        H[x + i] = HeightCombineMax(H[x + i], span[i].amount * e, e);
                    }
                } else {
                    // A tile without cells still goes through the combine, with height 0 and
                    // weight 0, since the selected mode decides what empty paint does to the
                    // relief below.
                    for (int32_t i = 0; i < count; ++i) {
                        const CPaintCell* cell = span ? span + i : nullptr;
                        const int32_t e = cell ? (static_cast<int32_t>(cell->colour >> 24) * opA) >> 8 : 0;
                        H[x + i] = combine(H[x + i], cell ? cell->amount * e : 0, e);
                    }
                }
                x += count;
            }
        } else if (g == 0) {
            for (int32_t x = row.reliefFirst; x <= last; ++x) {
                const CPaintCell* cell = nav.Next(1);
                // Columns past the stencil's width count as unmasked.
                const uint32_t m = mask && x < row.stencilWidth ? mask[x] : 0;
                if (IsPartial(m)) {
                    if (cell) {
                        const CPaintCell* s = ScratchCell(*pass.scratch, x, ny);
                        int32_t a = static_cast<int32_t>(cell->colour >> 24);
                        int32_t amt = cell->amount;
                        if (s) {
                            // Moves the painted values towards those before the stroke by about
                            // m/256. With a = 200, a scratch alpha of 100 and m = 128 the change
                            // is (-99 * 128) >> 8 = -50, which gives 150.
                            a += ((static_cast<int32_t>(s->colour >> 24) - a + 1) * static_cast<int32_t>(m)) >> 8;
                            amt += ((static_cast<int32_t>(s->amount) - amt + 1) * static_cast<int32_t>(m)) >> 8;
                            amt &= 0xFFFFFF;
                        }
                        const int32_t e = (opA * a) >> 8;
                        H[x] = combine(H[x], amt * e, e);
                    } else {
                        H[x] = combine(H[x] & 0x00FFFFFF, 0, 0);
                    }
                } else {
                    const int32_t e = cell ? (static_cast<int32_t>(cell->colour >> 24) * opA) >> 8 : 0;
                    H[x] = combine(H[x], cell ? cell->amount * e : 0, e);
                }
            }
        } else {
            CImage8* grain = layer->GetGrainImage();
            if (!grain) grain = &pass.canvas->defaultGrain;
            CImNav8 gnav(grain, nullptr);
            if (!gnav.valid || gnav.width < 1 || gnav.height < 1) return kOutOfMemory;
            const int64_t gw = gnav.width;
            const int64_t gh = gnav.height;
            // The remainder repeats the grain down the canvas. With step 32768, ny 5 and a grain 2
            // rows high, v is 163840 % 131072 = 32768: row 0, halfway (fy = 128) to row 1.
            const int64_t v = (step * ny) % (gh * 65536);
            const int32_t r0 = static_cast<int32_t>(v >> 16);
            const int32_t fy = static_cast<int32_t>((v >> 8) & 255);
            // The last row blends into the first, as the last column does below, so the repeats
            // join up.
            const int32_t r1 = r0 + 1 == gh ? 0 : r0 + 1;
            const uint8_t* row0 = gnav.Row(r0);
            const uint8_t* row1 = gnav.Row(r1);
            const int64_t wrap = gw * 65536;
            int64_t u = (row.reliefFirst * step) % wrap;
            const int32_t kPaper = 256 - g;
            for (int32_t x = row.reliefFirst; x <= last; ++x) {
                const int32_t c0 = static_cast<int32_t>(u >> 16);
                const int32_t fx = static_cast<int32_t>((u >> 8) & 255);
                const int32_t c1 = c0 + 1 == gw ? 0 : c0 + 1;
                // Bilinear sample: along the upper grain row, along the lower one, then between
                // the two results.
                const int32_t t = row0[c0] + (((row0[c1] - row0[c0]) * fx) >> 8);
                const int32_t b = row1[c0] + (((row1[c1] - row1[c0]) * fx) >> 8);
                int32_t gv = (t + (((b - t) * fy) >> 8)) & 255;
                // A negative depth turns the grain over. gv becomes -255..0, so its product with
                // depth is still 0 or more: white gives 0 and black the greatest height.
                if (depth < 0) gv -= 255;
                // Moves the grain relief towards this layer's by gOp/256, so the paper covers the
                // grain of the layers below. From 0, with depth 256, gv 128 and gOp 255, it
                // becomes (32769 * 255) >> 8 = 32640.
                G[x] = G[x] + static_cast<int32_t>(((static_cast<int64_t>(depth) * gv - G[x] + 1) * gOp) >> 8);
                u += step;
                // One step can be wider than the whole grain, so subtracting the width once might
                // not be enough.
                if (u >= wrap) u %= wrap;

                const CPaintCell* cell = nav.Next(1);
                const uint32_t m = mask && x < row.stencilWidth ? mask[x] : 0;
                // The paper lies over what the lower layers built, so their height is first
                // reduced by its weight; k1 = 128 leaves half.
                const int32_t base = static_cast<int32_t>((static_cast<int64_t>(256 - k1) * H[x]) >> 8);
                if (cell) {
                    int32_t a = static_cast<int32_t>(cell->colour >> 24);
                    int32_t amt = cell->amount;
                    if (IsPartial(m)) {
                        if (const CPaintCell* s = ScratchCell(*pass.scratch, x, ny)) {
                            a += ((static_cast<int32_t>(s->colour >> 24) - a + 1) * static_cast<int32_t>(m)) >> 8;
                            amt += ((static_cast<int32_t>(s->amount) - amt + 1) * static_cast<int32_t>(m)) >> 8;
                            amt &= 0xFFFFFF;
                        }
                    }
                    // Paint and paper cover together: a = 128 with g = 128 gives ((128 * 128) >>
                    // 8) + 128 = 192 before opacity. Where there is no cell, the paper alone
                    // counts, with height 0 and weight k1.
                    const int32_t e = (opA * (((a * kPaper) >> 8) + g)) >> 8;
                    H[x] = combine(base, amt * e, e);
                } else {
                    H[x] = combine(base, 0, k1);
                }
            }
        }
    }

    // The row after is read by the next pass row: asking for it now hides the memory
    // latency the hardware's prefetch does not, with a new row of every layer per row.
    if (row.reliefRow && ny + 1 < mapHeight && row.reliefFirst < mapWidth)
        PrefetchRow(map, row.reliefFirst, std::min(row.reliefLast, mapWidth - 1), ny + 1);

    // Colour of this row, over the overlap of the span and the layer.
    if (!row.drawRow || row.y >= mapHeight || row.spanFirst >= mapWidth) return kSuccess;
    const int32_t last = std::min({row.spanLast, mapWidth - 1});
    const uint8_t* mask = stencilApplies ? row.stencilRow : nullptr;
    // Unsigned arithmetic lets a large product wrap without undefined behaviour. The seed grows by
    // one per cell, and seedBase sets the layers apart.
    const uint32_t seedRow = static_cast<uint32_t>(mapWidth) * static_cast<uint32_t>(row.y) + seedBase;
    const SpanBlend how{opA, selection, pass.single};
    const CGammaTables& tables = PaintGammaTables();
    uint32_t* S = row.sheen;
    CPixel* out = row.current;
    const int32_t outWidth = row.currentWidth;
    // The paper's own sheen where no paint lies on it.
    auto sheenOfPaper = [&](int32_t x) {
        // Blends both packed halves with one multiplication; the mask clears the fraction bits the
        // shift leaves between them. From S = 0, paperPair 0x00500020 and k1 = 128 the result is
        // 0x00280010, half of each.
        S[x] = (S[x] + (((paperPair - S[x]) * static_cast<uint32_t>(k1)) >> 8)) & 0xFF00FFu;
    };
    // The paint over the paper of n columns from x into the row.
    auto place = [&](int32_t x, const CPixel* over, int32_t n) {
        // Leaves early for layers whose colour is not wanted and for rows without a target. The
        // callers have updated the sheen row by then, so that part happens in either case.
        if (!colourHere || !out) return;
        BlendSpan(out + x, over, std::min(n, outWidth - x), seedRow + static_cast<uint32_t>(x), how);
    };
    // Sized for one batch: the loop at the end cuts its runs to kSpanBatch columns, and longer
    // ones would overrun these arrays.
    CPixel colours[kSpanBatch];
    CPixel over[kSpanBatch];
    uint32_t pairs[kSpanBatch];
    // One cell under a stencil: its paint over the paper, and the sheen row.
    auto stencilled = [&](int32_t x, const CPaintCell* cell, uint32_t m) -> CPixel {
        CPixel t = paper;
        if (cell) {
            const CPaintCell* s = IsPartial(m) ? ScratchCell(*pass.scratch, x, row.y) : nullptr;
            CPixel c = cell->colour;
            int32_t gloss = cell->gloss;
            int32_t sheen = cell->sheen;
            if (s) {
                LerpPixelsAlpha(c, cell->colour, s->colour, m);
                // The scratch cell's share is (m + 1)/256: gloss 100 against 200 at m = 127 gives
                // 100 + ((100 * 128) >> 8) = 150.
                gloss += ((s->gloss - gloss) * static_cast<int32_t>(m + 1)) >> 8;
                sheen += ((s->sheen - sheen) * static_cast<int32_t>(m + 1)) >> 8;
            }
            GammaBlendPixelOver(t, c, tables);
            S[x] = SheenOver(S[x], c, (static_cast<uint32_t>(gloss) << 16) | static_cast<uint32_t>(sheen), t, paperPair,
                             opA, k1);
        } else if ((paper >> 24) != 0) {
            sheenOfPaper(x);
        }
        return t;
    };
    // A batch of painted cells without a stencil: the blends over the paper a batch at a time.
    auto painted = [&](int32_t x, const CPaintCell* cells, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            colours[i] = cells[i].colour;
            pairs[i] = (uint32_t{cells[i].gloss} << 16) | cells[i].sheen;
        }
        if ((paper >> 24) == 0) {
            // The blend onto a transparent paper takes the colour, or keeps the paper
            // where the colour is transparent.
            for (int32_t i = 0; i < n; ++i) over[i] = (colours[i] >> 24) == 0 ? paper : colours[i];
        } else {
            std::fill(over, over + n, paper);
            GammaBlendPixelOverRow(over, colours, n, tables);
        }
        // Takes the finished blend in `over`, so it has to follow both branches above.
        SheenOverRow(S + x, colours, pairs, over, n, paperPair, opA, k1);
        place(x, over, n);
    };
    // A batch of columns without cells: the paper alone, when it shows.
    auto bare = [&](int32_t x, int32_t n) {
        // Transparent paper without paint adds nothing, so the colour and sheen from below stay.
        if ((paper >> 24) == 0) return;
        for (int32_t i = 0; i < n; ++i) sheenOfPaper(x + i);
        std::fill(over, over + n, paper);
        place(x, over, n);
    };

    CPaintCellNav nav(map);
    nav.MoveTo(row.spanFirst, row.y);
    for (int32_t x = row.spanFirst; x <= last;) {
        const int32_t count = std::min(kSpanBatch, last - x + 1);
        if (mask) {
            for (int32_t i = 0; i < count; ++i) {
                const CPaintCell* cell = nav.Next(1);
                // Without a cell there is nothing to mix with the scratch, so the stencil value is
                // passed as 0.
                over[i] = stencilled(x + i, cell, cell && x + i < row.stencilWidth ? mask[x + i] : 0);
            }
            place(x, over, count);
            x += count;
            continue;
        }
        // No stencil: whole tile runs at a time.
        const int32_t run = std::min(nav.SpanInTile(), count);
        // A null span is a run without cells. The loop counts on NextSpan moving on by the run in
        // that case too, which keeps the navigator in step with x.
        if (const CPaintCell* span = nav.NextSpan(run, 1))
            painted(x, span, run);
        else
            bare(x, run);
        x += run;
    }
    return kSuccess;
}

// A group marker's step.
void GroupStep(const PassState& pass, RowState& row, CLayerBase* layer, int32_t index, uint32_t seedBase,
               const LayerBlendSelection& selection) {
    // Layers are walked upwards and a group's end marker comes before its start, so the end opens
    // the group here and the start closes it.
    const int32_t kind = layer->GetKind();
    if (kind == kLayerKindGroupEnd) {
        const int32_t startIndex = layer->GetGroupStart();
        if (startIndex < 0 || startIndex >= pass.layers->size) return;
        CLayerBase* start = pass.layers->GetAt(startIndex);
        if (!start || !IsGroupStart(start->GetKind())) return;
        if (start->GetBlendMode() == kLayerBlendPassThrough) {
            // A pass-through group has no buffer: its layers draw straight onto the outer row with
            // the group's opacity multiplied in. The previous multiplier waits in the start layer
            // until the start is reached.
            start->SetSavedMultiplier(row.multiplier);
            row.multiplier *= start->GetOpacity();
            return;
        }
        // The outer row and its width are saved before the target switches to the group's buffer.
        // A group without a buffer leaves a null target, on which its layers draw no colour.
        start->SetSavedOuterRow(row.current);
        pass.outerWidths[startIndex] = row.current ? row.currentWidth : 0;
        row.current = start->GetRowBuffer();
        row.currentWidth = row.current ? std::min(BufferWidth(start), pass.outerWidths[startIndex]) : 0;
        if (row.drawRow && row.current) {
            const int32_t last = std::min(row.spanLast, row.currentWidth - 1);
            // The buffer is reused from row to row and still holds earlier colour, so the span is
            // zeroed before the group's layers blend onto it.
            if (last >= row.spanFirst)
                std::memset(static_cast<void*>(row.current + row.spanFirst), 0,
                            sizeof(CPixel) * static_cast<size_t>(last - row.spanFirst + 1));
        }
        return;
    }
    if (!IsGroupStart(kind)) return;
    if (layer->GetBlendMode() == kLayerBlendPassThrough) {
        row.multiplier = layer->GetSavedMultiplier();
        return;
    }
    CPixel* outer = layer->GetSavedOuterRow();
    CPixel* buffer = row.current;
    // A start whose end did not run in this row has no outer row: nothing is drawn.
    if (!outer) return;
    const int32_t width = pass.outerWidths[index];
    const int32_t bufferWidth = row.currentWidth;
    // Cleared so that a later row in which the end marker is skipped does not find this row's
    // pointer.
    layer->SetSavedOuterRow(nullptr);
    // The outer row comes back before the early returns below; otherwise the layers above would go
    // on drawing into the group's buffer.
    row.current = outer;
    row.currentWidth = width;
    if (!row.drawRow || !buffer) return;
    if (pass.single && index != pass.top) return;
    const int32_t op = LayerAlphaScale(layer->GetOpacity(), row.multiplier);
    const int32_t last = std::min({row.spanLast, width - 1, bufferWidth - 1});
    const uint32_t seedRow = static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(row.y) + seedBase;
    DrawGroupBuffer(outer, buffer, row.spanFirst, last, seedRow, SpanBlend{op, selection, pass.single});
}

// Single-layer mode, after the top layer: its enclosing groups bring the colour out.
void LeaveGroups(const PassState& pass, RowState& row, int32_t top) {
    // A single-layer walk stops at the top layer, short of the starts of the groups around it.
    // Their closing steps are made up here, from the innermost group outwards.
    CLayerBase* layer = pass.layers->GetAt(top);
    int32_t g = layer ? layer->GetGroupStart() : -1;
    // The limit on steps ends the walk even if the links between group starts form a loop.
    for (int32_t steps = 0; g >= 0 && g < pass.layers->size && steps < top; ++steps) {
        CLayerBase* start = pass.layers->GetAt(g);
        if (!start || !IsGroupStart(start->GetKind())) break;
        if (start->GetBlendMode() == kLayerBlendPassThrough) {
            row.multiplier = start->GetSavedMultiplier();
        } else if (pass.withBelow && start->GetSavedOuterRow()) {
            // Needed only when the layers below were walked too: otherwise the end markers were
            // not visited and the colour went straight to the display row.
            CPixel* outer = start->GetSavedOuterRow();
            const CPixel* buffer = row.current;
            const int32_t width = pass.outerWidths[g];
            const int32_t bufferWidth = row.currentWidth;
            start->SetSavedOuterRow(nullptr);
            row.current = outer;
            row.currentWidth = width;
            if (row.drawRow && buffer) {
                const int32_t op = LayerAlphaScale(start->GetOpacity(), row.multiplier);
                const int32_t last = std::min({row.spanLast, width - 1, bufferWidth - 1});
                // Rebuilds the seed the main loop would have at index g, so the group dissolves in
                // the same pattern as when GroupStep closes it.
                const uint32_t seedRow = static_cast<uint32_t>(start->GetWidth()) * static_cast<uint32_t>(row.y) +
                                         static_cast<uint32_t>(g) * kDissolveLayerStep;
                DrawGroupBuffer(outer, buffer, row.spanFirst, last, seedRow,
                                SpanBlend{op, SelectLayerBlend(start->GetBlendMode(), kOverBaseFull), true});
            }
        }
        g = start->GetGroupStart();
    }
}

// The spans of rows first..last grown by one cell every way: each row covers the dirty
// spans of itself and its two neighbours, one column wider at both ends (within 0..DW-1).
// An empty row gets first 1, last 0.
zResult GrowSpans(const CCanvas* canvas, int32_t first, int32_t last, int32_t DW, CMemBlockT<int32_t>& grownFirst,
                  CMemBlockT<int32_t>& grownLast) {
    const uint32_t rows = static_cast<uint32_t>(last + 1);
    if ((grownFirst.count < rows && !grownFirst.Resize(rows, 0)) || (grownLast.count < rows && !grownLast.Resize(rows, 0)))
        return kOutOfMemory;
    // The lists are indexed by row and may be shorter than the canvas; rows past their end count
    // as not dirty.
    const int32_t known = std::min(canvas->dirtyFirst.size, canvas->dirtyLast.size);
    for (int32_t y = first; y <= last; ++y) {
        int32_t a = CCanvas::kNoDirt;
        int32_t b = -1;
        for (int32_t k = std::max(y - 1, 0); k <= std::min(y + 1, known - 1); ++k) {
            if (canvas->dirtyFirst.data[k] > canvas->dirtyLast.data[k]) continue;
            a = std::min(a, canvas->dirtyFirst.data[k]);
            b = std::max(b, canvas->dirtyLast.data[k]);
        }
        // If row y is dirty over 5..12 and row y - 1 over 10..20, a and b are 5 and 20 and the row
        // gets 4..21. Writing 1 and 0 for an empty row makes the test first <= last fail for it.
        grownFirst.data[y] = a <= b ? std::max(a - 1, 0) : 1;
        grownLast.data[y] = a <= b ? std::min(b + 1, DW - 1) : 0;
    }
    return kSuccess;
}

}  // namespace

void PutCheckerboard(CPixel* display, int32_t y, int32_t first, int32_t last, int32_t width, int32_t height) {
    for (int32_t x = first; x <= last; ++x) {
        CPixel& d = display[x];
        const uint32_t a = d >> 24;
        if (a == 255) continue;
        // Bit 3 of the two shifted coordinates, xored, gives squares of 8 pixels. For a 64 x 64
        // canvas pixel (0, 0) gives (32 ^ 32) & 8 = 0, dark, and x = 8 gives (32 ^ 40) & 8 = 8,
        // light.
        const int32_t k = ((height / 2 + y) ^ (width / 2 + x)) & 8;
        const CPixel checker = k == 0 ? CKV3Renderer::kCheckerDark : CKV3Renderer::kCheckerLight;
        if (a == 0) {
            d = checker;
        } else {
            CPixel under = checker;
            BlendPixelLerpAlpha(under, a, d);
            d = under;
        }
    }
}

// The new renderer is installed in both services before the old one is deleted, so the old
// destructor finds neither pointing at itself and leaves them alone. A failure of the default
// lighting is returned, but the new renderer is in place all the same.
zResult SetUpRenderer(CKV3Renderer*& renderer) {
    CKV3Renderer* previous = renderer;
    auto* made = new CKV3Renderer;
    // Without memory for a new one the renderer in place stays.
    if (!made) return kOutOfMemory;
    renderer = made;
    const zResult result = renderer->SetDefaultLighting();
    gCanvasRenderer.Install(renderer);
    gLayerTransformPreview.Install(renderer);
    delete previous;
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, renderer, 0);
    return result;
}

// Getter and setter in one: with set 0 it returns the lighting value, otherwise 1 for a switch
// made and 0 for one refused.
int32_t HandleLightingMessage(CKV3Renderer& renderer, int64_t param, int32_t set) {
    if (!set) return renderer.lighting;
    // A previewed transform draws flat; the switch waits until it is applied or dropped.
    if (renderer.transformTarget != -2) return 0;
    renderer.lighting = kMsgLighting.Arg(param);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, &renderer, 0);
    return 1;
}

// Null when nothing is installed or the installed renderer is of another class.
CKV3Renderer* GetInstalledRenderer() { return dynamic_cast<CKV3Renderer*>(GetCanvasRenderer()); }

CKV3Renderer::~CKV3Renderer() {
    // Nothing may reach a deleted renderer through the installed services.
    if (gCanvasRenderer.Get() == this) gCanvasRenderer.Install(nullptr);
    if (gLayerTransformPreview.Get() == this) gLayerTransformPreview.Install(nullptr);
    if (lightMapOwned) delete lightMap;
    lightMap = nullptr;
}

zResult CKV3Renderer::SetDefaultLighting() {
    // If the lights cannot be set, the light map in place is kept.
    if (const zResult r = SetDefaultLights(lights)) return r;
    CImage8* map = FindDefaultLightMap();
    if (lightMapOwned) delete lightMap;
    lightMap = map;
    // The default map is borrowed, so the flag is cleared; the destructor and later replacements
    // then do not delete it.
    lightMapOwned = 0;
    return kSuccess;
}

zResult CKV3Renderer::SetLightMap(CImage8* image, int32_t owned) {
    // Passing the map already in place changes just its ownership; without the comparison it would
    // be deleted and then stored again.
    if (lightMapOwned && lightMap != image) delete lightMap;
    lightMap = image;
    lightMapOwned = owned;
    return kSuccess;
}

// A valid layer index renders that layer, -1 composes the visible layers over the checkerboard,
// and -2 composes them without it. withLayersBelow brings the relief and sheen of the lower layers
// into a single-layer render. With full 0 the work is limited to the canvas's dirty area and its
// margin. outCell is filled only while lighting is off.
zResult CKV3Renderer::Render(CImage* display, CCanvas* canvas, int32_t full, int32_t layerIndex, CPaintCell* outCell,
                             int32_t withLayersBelow) {
    if (suspended) return kSuccess;
    if (!canvas) return kBadParameter;
    const int32_t W = canvas->width;
    const int32_t Hc = canvas->height;
    // The buffers grow when a wider canvas arrives and are otherwise reused. reliefWidth is set
    // last, so after a failed Resize the next call tries again.
    if (reliefWidth < W) {
        const uint32_t w = static_cast<uint32_t>(W);
        if (!paintRelief.Resize(w * 3, 1)) return kOutOfMemory;
        if (!sheenRow.Resize(w, 1)) return kOutOfMemory;
        if (!grainRelief.Resize(w * 3, 1)) return kOutOfMemory;
        reliefWidth = W;
    }

    CLayerManager& manager = canvas->layerManager;
    zCArray<CLayerBase*>& layers = manager.layers;
    const int32_t n = layers.size;
    PassState pass;
    pass.canvas = canvas;
    pass.layers = &layers;
    pass.single = layerIndex >= 0 && layerIndex < n;
    pass.withBelow = pass.single && withLayersBelow;
    pass.top = pass.single ? layerIndex : n - 1;
    pass.bottom = pass.single && !withLayersBelow ? layerIndex : 0;
    pass.currentLayer = manager.currentIndex;
    if (n > 0 && !outerWidths_.Resize(static_cast<uint32_t>(n), 1)) return kOutOfMemory;
    pass.outerWidths = outerWidths_.data;

    CImNav dnav(display, nullptr);
    CImNav hnav(canvas->highlightImage, nullptr);
    if (!dnav.valid || !dnav.first || !hnav.valid || !manager.scratchLayer || !paintRelief.data || !sheenRow.data ||
        !grainRelief.data)
        return kOutOfMemory;
    CPaintCellNav scratch(manager.scratchLayer->GetCells());
    pass.scratch = &scratch;
    CImNav8 snav(canvas->stencilMaskPresent ? canvas->stencilMask : nullptr, nullptr);
    const bool stencil = canvas->stencilMaskPresent && snav.valid && snav.first;
    CImNav8 lnav(lighting ? lightMap : nullptr, nullptr);
    const bool withLightMap = lighting && lightMap;
    if (withLightMap && (!lnav.valid || !lnav.first)) return kOutOfMemory;

    CShadingSetup setup;
    setup.canvasWidth = W;
    setup.canvasHeight = Hc;
    setup.displayWidth = std::min(dnav.width, W);
    setup.lights = &lights;
    setup.lightMap = withLightMap ? &lnav : nullptr;
    SetCanvasTilt(setup, withLightMap);

    const int32_t DW = std::min(dnav.width, W);
    const int32_t DH = std::min(dnav.height, Hc);
    int32_t first = 0;
    int32_t last = DH - 1;
    int32_t reliefFirst = 0;
    int32_t reliefLast = DW - 1;
    const int32_t* spanFirsts = canvas->dirtyFirst.data;
    const int32_t* spanLasts = canvas->dirtyLast.data;
    int32_t spanRows = std::min(canvas->dirtyFirst.size, canvas->dirtyLast.size);
    if (!full) {
        const int32_t margin = DirtyMargin();
        first = std::max(canvas->firstDirtyRow - margin, 0);
        last = std::min(canvas->lastDirtyRow + margin, DH - 1);
        // Relief is built one column beyond the lit area on either side, which gives its outermost
        // columns their neighbours.
        reliefFirst = std::max(canvas->firstDirtyColumn - 1 - margin, 0);
        reliefLast = std::min(canvas->lastDirtyColumn + 1 + margin, DW - 1);
        if (margin > 0 && first <= last) {
            if (const zResult r = GrowSpans(canvas, first, last, DW, litFirst_, litLast_)) return r;
            spanFirsts = litFirst_.data;
            spanLasts = litLast_.data;
            spanRows = last + 1;
        }
    }
    const bool anyRows = first <= last;

    // The highlight image is addressed at half the canvas's scale, with right and bottom
    // exclusive. Dirty columns 10 to 20 give 5..11, and the border of 3 widens that to 2..14
    // before clipping.
    zCRect hrect = full ? zCRect(0, 0, W / 2 + 1, Hc / 2 + 1)
                        : zCRect(canvas->firstDirtyColumn / 2, canvas->firstDirtyRow / 2,
                                 canvas->lastDirtyColumn / 2 + 1, canvas->lastDirtyRow / 2 + 1);
    hrect.left -= 3;
    hrect.top -= 3;
    hrect.right += 3;
    hrect.bottom += 3;
    bool hrectEmpty = true;
    if (lighting && anyRows) {
        hrect.left = std::max(hrect.left, 0);
        hrect.top = std::max(hrect.top, 0);
        hrect.right = std::min(hrect.right, hnav.width);
        hrect.bottom = std::min(hrect.bottom, hnav.height);
        hrectEmpty = hrect.left >= hrect.right || hrect.top >= hrect.bottom;
        if (!hrectEmpty)
            for (int32_t y = hrect.top; y < hrect.bottom; ++y)
                std::fill(hnav.Row(y) + hrect.left, hnav.Row(y) + hrect.right, CPixel{0xFF000000u});
    }
    if (!anyRows) return kSuccess;

    int32_t* paintRing[3] = {paintRelief.data, paintRelief.data + W, paintRelief.data + 2 * W};
    int32_t* grainRing[3] = {grainRelief.data, grainRelief.data + W, grainRelief.data + 2 * W};
    // Previous and middle both start on the first buffer. When the passes begin at -1, that buffer
    // receives row 0, so row 0 serves as its own neighbour above.
    int32_t* paintPrevious = paintRing[0];
    int32_t* paintMiddle = paintRing[0];
    int32_t* grainPrevious = grainRing[0];
    int32_t* grainMiddle = grainRing[0];
    int32_t ring = 0;

    // Two passes of run-up fill the ring. With first = 10, passes 8 and 9 build the relief of rows
    // 9 and 10, and pass 10 builds row 11 and shades row 10 from the three. The start is held at
    // -1, the pass that builds row 0.
    for (int32_t y = std::max(first - 2, -1); y <= last; ++y) {
        RowState row;
        row.y = y;
        row.sheen = sheenRow.data;
        if (stencil) {
            row.stencilWidth = snav.width;
            row.stencilRow = y >= 0 && y < snav.height ? snav.Row(y) : nullptr;
            row.stencilNextRow = y + 1 < snav.height ? snav.Row(y + 1) : nullptr;
        }
        if (y >= first) {
            const bool known = y < spanRows;
            // Rows past the end of the span lists get 1..0, an empty span, and are not drawn.
            row.spanFirst = full ? 0 : (known ? std::max(spanFirsts[y], 0) : 1);
            row.spanLast = full ? DW - 1 : (known ? std::min(spanLasts[y], DW - 1) : 0);
            row.drawRow = row.spanFirst <= row.spanLast;
        }
        CPixel* displayRow = y >= 0 ? dnav.Row(y) : nullptr;
        if (row.drawRow) {
            // Layers blend onto what is there, so colour and sheen have to start from zero within
            // the span.
            std::fill(displayRow + row.spanFirst, displayRow + row.spanLast + 1, CPixel{0});
            std::fill(row.sheen + row.spanFirst, row.sheen + row.spanLast + 1, 0u);
        }
        // The canvas's last row has nothing below it, so next stays equal to middle there. Without
        // lighting no relief is built at all.
        int32_t* paintNext = paintMiddle;
        int32_t* grainNext = grainMiddle;
        if (y < Hc - 1 && lighting) {
            // Takes the buffer whose row the shading no longer reads: pass y overwrites the one
            // that held row y - 2. The pointers are shifted at the end of the pass to match.
            paintNext = paintRing[ring];
            grainNext = grainRing[ring];
            ring = (ring + 1) % 3;
            if (reliefFirst <= reliefLast) {
                std::fill(paintNext + reliefFirst, paintNext + reliefLast + 1, 0);
                std::fill(grainNext + reliefFirst, grainNext + reliefLast + 1, 0);
            }
            row.reliefRow = true;
            row.reliefFirst = reliefFirst;
            row.reliefLast = reliefLast;
        }
        row.paintNext = paintNext;
        row.grainNext = grainNext;
        row.current = displayRow;
        row.currentWidth = displayRow ? DW : 0;

        // The seed base follows from the layer's index and not from where the walk begins, so a
        // layer rendered by itself gets the same seeds as in the full stack.
        uint32_t seedBase = static_cast<uint32_t>(pass.bottom) * kDissolveLayerStep;
        for (int32_t i = pass.bottom; i <= pass.top; ++i, seedBase += kDissolveLayerStep) {
            CLayerBase* layer = layers.GetAt(i);
            if (!layer) continue;
            // Hidden and fully transparent layers drop out, group markers included. A single-layer
            // render skips this test, so a hidden layer can still be rendered by itself.
            if (!pass.single && (!layer->GetEffectiveVisibility() || layer->GetEffectiveOpacity() == 0.0f)) continue;
            const LayerBlendSelection selection = SelectLayerBlend(layer->GetBlendMode(), kOverBaseFull);
            const int32_t kind = layer->GetKind();
            if (kind == kLayerKindPaint) {
                auto* paint = dynamic_cast<CLayer*>(layer);
                if (!paint) continue;
                if (const zResult r = PaintLayerStep(pass, row, paint, i, seedBase, selection)) return r;
            } else {
                GroupStep(pass, row, layer, i, seedBase, selection);
            }
        }
        if (pass.single) LeaveGroups(pass, row, pass.top);

        if (row.drawRow) {
            // The pattern goes beneath the finished colour but before the shading, which therefore
            // works on pixels that already contain it.
            if (layerIndex == -1) PutCheckerboard(displayRow, y, row.spanFirst, row.spanLast, W, Hc);
            if (lighting) {
                CShadingRow shading;
                shading.paintPrevious = paintPrevious;
                shading.paintMiddle = paintMiddle;
                shading.paintNext = paintNext;
                shading.grainPrevious = grainPrevious;
                shading.grainMiddle = grainMiddle;
                shading.grainNext = grainNext;
                shading.sheen = row.sheen;
                shading.display = displayRow;
                // Two canvas rows share one highlight row: y = 6 and y = 7 both use row 3.
                shading.highlight = (y >> 1) < hnav.height ? hnav.Row(y >> 1) : nullptr;
                ShadeSpan(setup, shading, y, row.spanFirst, row.spanLast);
            } else if (outCell) {
                // Written again for each drawn row, from the first column of its span, so a caller
                // gets a particular cell by marking that cell alone as dirty.
                outCell->colour = displayRow[row.spanFirst];
                outCell->sheen = static_cast<uint8_t>(row.sheen[row.spanFirst] & 255);
            }
        }
        paintPrevious = paintMiddle;
        grainPrevious = grainMiddle;
        paintMiddle = paintNext;
        grainMiddle = grainNext;
    }

    if (lighting && !hrectEmpty) {
        const int32_t* spanFirst = full ? nullptr : spanFirsts;
        const int32_t* spanLast = full ? nullptr : spanLasts;
        return ApplyGlow(display, canvas->highlightImage, canvas->glowImage, hrect, first, last, spanFirst, spanLast);
    }
    return kSuccess;
}

CPaintCell CKV3Renderer::SampleCell(CImage* display, CCanvas* canvas, const zCFPoint& point, int32_t currentLayerOnly,
                                    int32_t withLighting) {
    CPaintCell result{};
    if (!display || !canvas) return result;
    CImNav nav(display, nullptr);
    if (!nav.valid || !nav.first || nav.width < 1 || nav.height < 1) return result;
    // A point outside the display is moved to the nearest edge pixel.
    const int32_t x = std::clamp(RoundHalfAway(point.x), 0, nav.width - 1);
    const int32_t y = std::clamp(RoundHalfAway(point.y), 0, nav.height - 1);
    const int32_t left = std::max(x - 3, 0);
    const int32_t right = std::min(x + 3, nav.width - 1);
    const int32_t top = std::max(y - 3, 0);
    const int32_t bottom = std::min(y + 3, nav.height - 1);
    // A lit render redraws a ring around its dirty area too; the display keeps that as well.
    const int32_t ring = withLighting ? 1 : 0;
    const int32_t keptLeft = std::max(left - ring, 0);
    const int32_t keptRight = std::min(right + ring, nav.width - 1);
    const int32_t keptTop = std::max(top - ring, 0);
    const int32_t keptBottom = std::min(bottom + ring, nav.height - 1);
    // Three cells on each side of the point plus a ring of one make at most 9 x 9. If a lit render
    // came to redraw a wider margin, the ring and this array would have to grow with it.
    CPixel saved[9][9];
    for (int32_t r = keptTop; r <= keptBottom; ++r)
        for (int32_t c = keptLeft; c <= keptRight; ++c) saved[r - keptTop][c - keptLeft] = nav.Row(r)[c];

    // Render reads this member, so it is switched for the sample and put back at the end; the
    // early returns all come before the switch.
    const int32_t keptLighting = lighting;
    lighting = withLighting;
    CLayerManager& manager = canvas->layerManager;
    if (withLighting) {
        // The dirty region is what limits Render to the window, so whatever was marked before is
        // replaced by these few rows.
        canvas->ClearDirtyRegion();
        for (int32_t r = top; r <= bottom; ++r) canvas->WidenDirtyArea(left, r, right, r);
        // A render that fails leaves the display as it was, and the sample reads that.
        (void)Render(display, canvas, 0, currentLayerOnly ? manager.currentIndex : -2, nullptr, 0);
        result.colour = nav.Row(y)[x];
    } else if (currentLayerOnly) {
        // No render is needed: the layer's cell is returned whole. A layer that is not paint, a
        // point outside its map or a place without a cell gives the empty sample.
        CLayerBase* layer = manager.GetLayer(manager.currentIndex);
        auto* paint = layer && layer->GetKind() == kLayerKindPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
        if (paint && x < paint->GetCells()->Width() && y < paint->GetCells()->Height()) {
            CPaintCellNav cells(paint->GetCells());
            if (const CPaintCell* cell = cells.Seek(x, y)) result = *cell;
        }
    } else {
        canvas->ClearDirtyRegion();
        // With one dirty cell the first column of the span is the sampled one, so outCell receives
        // it; the index -2 keeps the checkerboard out of its colour.
        canvas->WidenDirtyArea(x, y, x, y);
        // A render that fails before the cell leaves the sample empty.
        (void)Render(display, canvas, 0, -2, &result, 0);
    }
    lighting = keptLighting;

    // Comes last because the lit sample is read from the rendered display; the picture there is
    // then as it was before the call.
    for (int32_t r = keptTop; r <= keptBottom; ++r)
        for (int32_t c = keptLeft; c <= keptRight; ++c) nav.Row(r)[c] = saved[r - keptTop][c - keptLeft];
    return result;
}

CPixel CKV3Renderer::ShadeOutlinePixel(const CVector3& n, CPixel c) {
    // ShadePixel also delivers a highlight; it goes into this local and is dropped, so just the
    // shaded colour is returned.
    CPixel highlight = 0;
    return ShadePixel(lights, n, c, nullptr, 255, 0, &highlight);
}
