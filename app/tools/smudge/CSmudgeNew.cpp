/*
 * Drags paint along the stroke. StampFirstSegment only records the start; SmudgeStep then splits
 * each move into dabs about one cell apart, and SmudgeDab rebuilds the cells inside a circle from
 * the paint one cell back along the motion, mixed with their own. When FindSmudgeRow yields a row
 * function, SmudgeDabRows works on whole rows; otherwise CSmudgeAccum does it cell by cell. Both
 * write a row one pass after making it, so sources are read before they change. The steps share
 * previousDabMidpoint and the cachedSize that GetBrushSize sets.
 */
#include "app/tools/smudge/CSmudgeNew.h"

#include <algorithm>
#include <cmath>

#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/BrushShape.h"
#include "app/tools/stamp/StencilKeep.h"
#include "framework/core/math/zMath.h"

namespace {

zCRect SquareAround(const zCFPoint& c, float r) {
    return zCRect(RoundHalfAway(c.x - r), RoundHalfAway(c.y - r), RoundHalfAway(c.x + r), RoundHalfAway(c.y + r));
}

// Wetness does not count here, so a cell holding wetness alone is treated as empty.
bool IsEmptyCell(const CPaintCell& c) { return ((c.colour >> 24) | c.amount | c.gloss | c.sheen) == 0; }

}  // namespace

CSmudgeNew::CSmudgeNew() { toolId = kToolSmudge; }

void CSmudgeNew::ResetSettings() { CToolBase::ResetSettings(); }

float CSmudgeNew::GetBrushSize(float) {
    const float v = GetMinSize() + (GetMaxSize() - GetMinSize()) * size;
    // SmudgeStep divides by this stored value, which is not raised to 3 as the result is.
    cachedSize = v;
    return v > 3 ? v : 3.0f;
}

// Whole cells, at least 1 for s from 0 up: s = 40 gives 3.5, cut to 3.
float CSmudgeNew::GetSpacingForSize(float s) { return std::trunc(0.0625f * s + 1); }

zResult CSmudgeNew::StampFirstSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) {
    // A single point has no direction, so nothing is painted; both midpoints start here for the
    // next step to measure from.
    currentDabMidpoint = currentTrack.sample.Position();
    previousDabMidpoint = currentDabMidpoint;
    rect = zCRect();
    return kSuccess;
}

zResult CSmudgeNew::StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    return SmudgeStep(canvas, target, rect);
}

zResult CSmudgeNew::StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    return SmudgeStep(canvas, target, rect);
}

zResult CSmudgeNew::SmudgeStep(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    const zCFPoint P = currentTrack.sample.Position();
    currentDabMidpoint = P;
    // Restarts the path at this point and leaves rect as the caller passed it.
    if (dabCount == 0) {
        previousDabMidpoint = P;
        return kSuccess;
    }
    const zCFPoint D = P - previousDabMidpoint;
    const float length = std::sqrt(D.x * D.x + D.y * D.y);
    lastSegmentLength = length;
    dabKind = -1;
    const float p = (previousTrack.sample.pressure + currentTrack.sample.pressure) / 2;
    // The smudge dab does not shrink with pressure; only its strength does.
    const float R = GetBrushSize(1.0f) * 0.5f;
    // A larger brush smudges more weakly at the same pressure: p = 0.5 gives 1 at size 40 and 0.5
    // at size 80. GetBrushSize has to run first, as it sets cachedSize.
    const float strength = p * 80 / cachedSize;
    if (currentTrack.sample.corner != 0) flip = flip != 0 ? 0 : 1;

    rect = SquareAround(P, R);
    rect.Union(SquareAround(previousDabMidpoint, R));
    // The union of the two end squares also spans the dabs between them, and it is saved before
    // any cell changes.
    canvas->SaveUndoArea(target, rect);

    // A step of length 0 has no direction: nothing moves.
    if (length > 0 && target && target->cells && target->cells->map) {
        const zCFPoint u(D.x / length, D.y / length);
        const int32_t n = RoundHalfAway(length);
        if (n < 2) {
            SmudgeDab(canvas, target, P, u, R, strength, D.y > 0);
        } else {
            // Dabs run from the old point toward P, so each can carry on what the one before
            // moved. For a length of 3 they sit at 1/3, 2/3 and the full step; the old point
            // itself is left out.
            for (int32_t i = n - 1; i >= 0; --i) {
                const auto fi = static_cast<float>(i);
                const auto fn = static_cast<float>(n);
                SmudgeDab(canvas, target, zCFPoint(P.x - fi * D.x / fn, P.y - fi * D.y / fn), u, R, strength,
                          D.y > 0);
            }
        }
    }
    pathLength += length;
    previousDabMidpoint = currentDabMidpoint;
    return kSuccess;
}

void CSmudgeNew::SmudgeDab(CStrokeCanvas* canvas, CPaintTarget* target, const zCFPoint& q, const zCFPoint& u,
                           float R, float strength, bool downward) {
    CPaintCellMap* map = target->cells->map;
    const int32_t mapW = map->Width();
    const int32_t mapH = map->Height();
    zCRect dab = SquareAround(q, R);
    // One cell of margin allows for the rounding of the square's edges; the d2 test below cuts out
    // the circle.
    dab.left -= 1;
    dab.top -= 1;
    dab.right += 1;
    dab.bottom += 1;
    dab.left = std::max(dab.left, 0);
    dab.top = std::max(dab.top, 0);
    // The canvas and its layer have one size; both bound the dab all the same.
    dab.right = std::min({dab.right, canvas->GetWidth(), mapW});
    dab.bottom = std::min({dab.bottom, canvas->GetHeight(), mapH});
    if (dab.right <= dab.left || dab.bottom <= dab.top) return;
    if (const SmudgeRowFn rowFn = FindSmudgeRow()) {
        SmudgeDabRows(rowFn, target, dab, q, u, R, strength, downward);
        return;
    }
    // The buffers hold the widest dab the size setting allows; this only guards them.
    const int32_t W = std::min(dab.right - dab.left, kSmudgeRowCells);
    const int32_t H = dab.bottom - dab.top;
    const float x0 = static_cast<float>(dab.left) - q.x;
    const float y0 = static_cast<float>(dab.top) - q.y;

    CPaintCellNav dest(map, &dab);
    // This is the target's own navigator, so its position changes here. It and rowB take map
    // positions, while dest counts from the dab's corner.
    CPaintCellNav& rowA = *target->cells;
    CPaintCellNav rowB(map);
    const CImNav8* mask = stencil_keep::Mask(*target);
    static constexpr CPaintCell kEmpty{};

    // Rows are taken against the motion: going down, the sources lie above, so the bottom row is
    // made first and rows still to be read are not yet overwritten.
    const auto rowOf = [&](int32_t r) { return downward ? H - 1 - r : r; };
    const float* falloff = FalloffTable();
    const auto falloffAt = [falloff](float d2) {
        // The cap matters just inside the rim: d2 = 0.99996 rounds to 10000, one past the last
        // index.
        return falloff[std::min(RoundHalfAway(d2 * 10000), kFalloffEntries - 1)];
    };

    // Two buffers alternate by the parity of r, one being filled while the other waits to be
    // written. The extra pass at r = H only writes the last row.
    for (int32_t r = 0; r <= H; ++r) {
        if (r < H) {
            const int32_t row = rowOf(r);
            CSmudgeAccum* buffer = (r & 1) == 0 ? rowBufferA : rowBufferB;
            // The count of 0 left by this fill tells the write pass which cells were not made,
            // including whole rows whose source lies off the map.
            std::fill(buffer, buffer + W, CSmudgeAccum{});
            const float dy = (static_cast<float>(row) + y0) / R;
            // The source of the row's first cell lies one cell back along the motion.
            const float sxf = static_cast<float>(dab.left) - u.x;
            const float syf = static_cast<float>(dab.top + row) - u.y;
            auto sx = static_cast<int32_t>(std::floor(sxf));
            const auto sy = static_cast<int32_t>(std::floor(syf));
            const float fx = sxf - static_cast<float>(sx);
            const float fy = syf - static_cast<float>(sy);
            if (sy >= 0 && sy < mapH && sx < mapW) {
                rowA.MoveTo(std::max(sx, 0), sy);
                rowB.MoveTo(std::max(sx, 0), std::min(mapH - 1, sy + 1));
                const CPaintCell* c00 = rowA.Next(1);
                const CPaintCell* c01 = rowB.Next(1);
                dest.MoveTo(0, row);
                // Bilinear weights that sum to 1. For u = (0.6, 0.8), fx = 0.4 and fy = 0.2, so
                // w00 = 0.48, w10 = 0.32, w01 = 0.12 and w11 = 0.08.
                const float w00 = (1 - fx) * (1 - fy);
                const float w10 = fx * (1 - fy);
                const float w01 = (1 - fx) * fy;
                const float w11 = fx * fy;
                for (int32_t c = 0; c < W; ++c, ++sx) {
                    const CPaintCell* d = dest.Next(1);
                    // Past the left or right edge of the map the nearest column repeats: at sx =
                    // -1 both corners are column 0, and the navigators wait until sx reaches 0.
                    const CPaintCell* c10 = c00;
                    const CPaintCell* c11 = c01;
                    if (sx >= 0 && sx < mapW - 1) {
                        c10 = rowA.Next(1);
                        c11 = rowB.Next(1);
                    }
                    const float dx = (static_cast<float>(c) + x0) / R;
                    const float d2 = dx * dx + dy * dy;
                    if (d2 < 1) {
                        // The destination later enters with weight 1 against this w, so strength 1
                        // at the centre makes an even mix when the amounts do not tip it.
                        const float w = strength * falloffAt(d2);
                        CSmudgeAccum& e = buffer[c];
                        // A missing source adds nothing, not even to count, whereas a missing
                        // destination is mixed in as an empty cell and thins the result.
                        if (c00) e.Add(*c00, w00 * w);
                        if (c10) e.Add(*c10, w10 * w);
                        if (c01) e.Add(*c01, w01 * w);
                        if (c11) e.Add(*c11, w11 * w);
                        e.MixWithCell(d ? *d : kEmpty);
                    }
                    c00 = c10;
                    c01 = c11;
                }
            }
        }
        if (r > 0) {
            // The row made in the previous pass: its sources have all been read.
            const int32_t row = rowOf(r - 1);
            CSmudgeAccum* buffer = ((r - 1) & 1) == 0 ? rowBufferA : rowBufferB;
            const float dy = (static_cast<float>(row) + y0) / R;
            const int32_t y = dab.top + row;
            dest.MoveTo(0, row);
            for (int32_t c = 0; c < W; ++c) {
                const float dx = (static_cast<float>(c) + x0) / R;
                CSmudgeAccum& e = buffer[c];
                if (dx * dx + dy * dy >= 1 || e.count <= 0 ||
                    !stencil_keep::LetThrough(*target, mask, dab.left + c, y)) {
                    // Each column steps the navigator exactly once, skipped or not; otherwise
                    // later cells would land in the wrong column.
                    dest.Next(1);
                    continue;
                }
                e.Normalise();
                CPaintCell out{};
                e.ToPaintCell(out);
                // A missing tile already reads as an empty cell.
                CPaintCell* cell = dest.Next(IsEmptyCell(out) ? 1 : 0);
                if (cell) *cell = out;
            }
        }
    }
}

void CSmudgeNew::SmudgeDabRows(SmudgeRowFn rowFn, CPaintTarget* target, const zCRect& dab, const zCFPoint& q,
                               const zCFPoint& u, float R, float strength, bool downward) {
    CPaintCellMap* map = target->cells->map;
    const int32_t mapW = map->Width();
    const int32_t mapH = map->Height();
    const int32_t W = std::min(dab.right - dab.left, kSmudgeRowCells);
    const int32_t H = dab.bottom - dab.top;
    CPaintCellNav dest(map, &dab);
    CPaintCellNav& rowA = *target->cells;
    const CImNav8* mask = stencil_keep::Mask(*target);
    // The map rows the source buffers hold (-1: none).
    int32_t topY = -1;
    int32_t bottomY = -1;
    // One entry more than W, because the last cell also needs the source corner to its right.
    for (SmudgeCellRow* row : {&sourceTop, &sourceBottom, &destRow}) row->Reserve(W + 1);
    rowOutA.Reserve(W);
    rowOutB.Reserve(W);
    const auto rowOf = [&](int32_t r) { return downward ? H - 1 - r : r; };

    SmudgeRowJob job;
    job.top = &sourceTop;
    job.bottom = &sourceBottom;
    job.dest = &destRow;
    job.count = W;
    job.x0 = static_cast<float>(dab.left) - q.x;
    job.radius = R;
    job.strength = strength;
    job.falloff = FalloffTable();

    for (int32_t r = 0; r <= H; ++r) {
        if (r < H) {
            const int32_t row = rowOf(r);
            SmudgeRowOut& out = (r & 1) == 0 ? rowOutA : rowOutB;
            const float sxf = static_cast<float>(dab.left) - u.x;
            const float syf = static_cast<float>(dab.top + row) - u.y;
            const auto sx = static_cast<int32_t>(std::floor(sxf));
            const auto sy = static_cast<int32_t>(std::floor(syf));
            const float fx = sxf - static_cast<float>(sx);
            const float fy = syf - static_cast<float>(sy);
            if (sy >= 0 && sy < mapH && sx < mapW) {
                // Cell c's corners are entries c and c + 1 of the two source rows: past
                // either edge of the map the nearest column repeats. A row read for an
                // earlier row of this dab is kept until a write-back changes it.
                const int32_t below = std::min(mapH - 1, sy + 1);
                // When rows are made from top to bottom, the old lower source row is the new upper
                // one, and swapping saves reading it again.
                if (topY != sy && bottomY == sy) {
                    std::swap(sourceTop, sourceBottom);
                    std::swap(topY, bottomY);
                }
                if (topY != sy) sourceTop.ReadClamped(rowA, sx, sy, W + 1, mapW);
                if (bottomY != below) sourceBottom.ReadClamped(rowA, sx, below, W + 1, mapW);
                topY = sy;
                bottomY = below;
                dest.MoveTo(0, row);
                for (int32_t c = 0; c < W;) {
                    // A span stops at the end of its tile, so the row is gathered tile by tile.
                    const int32_t span = std::min(W - c, dest.SpanInTile());
                    destRow.SetSpan(c, dest.NextSpan(span, 1), span);
                    c += span;
                }
                sourceTop.ClearFrom(W + 1);
                sourceBottom.ClearFrom(W + 1);
                destRow.ClearFrom(W);
                job.dy = (static_cast<float>(row) + (static_cast<float>(dab.top) - q.y)) / R;
                job.w00 = (1 - fx) * (1 - fy);
                job.w10 = fx * (1 - fy);
                job.w01 = (1 - fx) * fy;
                job.w11 = fx * fy;
                job.out = &out;
                rowFn(job);
            } else {
                // The row function does not run here and the buffers are reused, so flags left by
                // an earlier row have to be cleared or its cells would be written again.
                std::fill(out.write.begin(), out.write.begin() + W, 0u);
            }
        }
        if (r > 0) {
            // The row made in the previous pass: its sources have all been read.
            const int32_t row = rowOf(r - 1);
            const SmudgeRowOut& out = ((r - 1) & 1) == 0 ? rowOutA : rowOutB;
            const int32_t y = dab.top + row;
            // Row y is about to change, so a copy of it is forgotten before a later row could take
            // it for the map's content.
            if (topY == y) topY = -1;
            if (bottomY == y) bottomY = -1;
            dest.MoveTo(0, row);
            for (int32_t c = 0; c < W; ++c) {
                const auto k = static_cast<size_t>(c);
                if (out.write[k] == 0 || !stencil_keep::LetThrough(*target, mask, dab.left + c, y)) {
                    dest.Next(1);
                    continue;
                }
                const CPaintCell made{out.colour[k], static_cast<uint16_t>(out.amount[k]),
                                      static_cast<uint16_t>(out.wetness[k]), static_cast<uint8_t>(out.gloss[k]),
                                      static_cast<uint8_t>(out.sheen[k])};
                // A missing tile already reads as an empty cell.
                CPaintCell* cell = dest.Next(IsEmptyCell(made) ? 1 : 0);
                if (cell) *cell = made;
            }
        }
    }
}

CToolPropertyTable CSmudgeNew::GetPropertyTable() {
    using namespace toolprop;
    static constexpr CToolPropertyRow kRows[] = {Pressure(kSmudgePressureProperty), Button(kSmudgeResetProperty)};
    return kRows;
}
