// The scan conversion shared by every stamping tool: the rows of the quadrilateral
// swept between two cross lines (or of one of its triangles when the cross lines
// cross), anti-aliased on the stroke's outline, with the paper grain and the stencil
// protection, each covered cell handed to the tool's law.

#include <algorithm>
#include <cmath>

#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/stamp/PaperGrain.h"
#include "app/tools/stamp/StencilKeep.h"
#include "framework/core/math/zMath.h"

namespace {

struct Crossing {
    float x;
    float along;
    float across;
    int32_t side;  // -1 a cross line, 0 or 1 a side edge
};

float NonZero(float v) { return v == 0 ? 1.0f : v; }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

int32_t ClampCoverage(int32_t v) { return v < 0 ? 0 : (v > 256 ? 256 : v); }

float Distance(const zCFPoint& a, const zCFPoint& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

zResult CToolBase::RasteriseSegment(CPaintTarget* target, int32_t mode, zCFPoint& pivot) {
    if (!target || !target->cells || !target->grain) return kOutOfMemory;
    CPaintCellNav& nav = *target->cells;
    const int32_t W = nav.map->Width();
    const int32_t H = nav.map->Height();

    const zCFPoint A0 = previousTrack.edge0;
    const zCFPoint A1 = previousTrack.edge1;
    const zCFPoint B0 = currentTrack.edge0;
    const zCFPoint B1 = currentTrack.edge1;
    const zCFPoint P = pivot;
    const zCFPoint eA = A1 - A0;
    const zCFPoint eB = B1 - B0;
    const zCFPoint s0 = B0 - A0;
    const zCFPoint s1 = B1 - A1;
    const float k[2] = {s0.y != 0 ? std::fabs(s0.x / s0.y) : std::fabs(s0.x),
                        s1.y != 0 ? std::fabs(s1.x / s1.y) : std::fabs(s1.x)};
    const float c[2] = {std::min(1.0f, 1 / k[0]), std::min(1.0f, 1 / k[1])};

    // A horizontal side on top or at the bottom decides whether its row is painted.
    const bool topFlat = (s0.y == 0 && B1.y > B0.y) || (s1.y == 0 && B0.y > B1.y);
    const bool bottomFlat = (s0.y == 0 && B0.y > B1.y) || (s1.y == 0 && B1.y > B0.y);
    float ys[4] = {A0.y, A1.y, B0.y, B1.y};
    std::sort(ys, ys + 4);
    // A flat side's own row belongs to the neighbouring stamp, so it is left out here.
    int32_t firstRow = topFlat ? RoundHalfAway(ys[0] + 0.5f) : RoundHalfAway(ys[0]);
    int32_t endRow = bottomFlat ? RoundHalfAway(ys[3] + 0.5f) : RoundHalfAway(ys[3] + 1);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, H);
    if (firstRow >= endRow) return kSuccess;
    // The middle corners, near which a row ending on a cross line may still touch the
    // outline.
    const int32_t middleLow = RoundHalfAway(ys[1]);
    const int32_t middleHigh = RoundHalfAway(ys[2]);

    if (toolId == kToolPaintTube) {
        currentDabMidpoint = zCFPoint((B0.x + B1.x) / 2, (B0.y + B1.y) / 2);
        if (previousDabMidpoint.x == -2000000000.0f) previousDabMidpoint = currentDabMidpoint;
        lastSegmentLength = Distance(currentDabMidpoint, previousDabMidpoint);
    }

    // The cross lines as this mode bounds them, and the sides it keeps.
    const zCFPoint* crossA[2] = {&A0, &A1};
    const zCFPoint* crossB[2] = {&B0, &B1};
    bool useSide[2] = {true, true};
    if (mode == 5) {
        crossA[0] = &P;
        crossB[0] = &P;
        useSide[0] = false;
    } else if (mode == 6) {
        crossA[1] = &P;
        crossB[1] = &P;
        useSide[1] = false;
    }
    const zCFPoint* sideFrom[2] = {&A0, &A1};
    const zCFPoint* sideTo[2] = {&B0, &B1};
    const float sideDy[2] = {NonZero(s0.y), NonZero(s1.y)};

    const CImNav8& grain = *target->grain;
    uint32_t gy = paper_grain::Wrap(firstRow, target->grainStep, grain.height);
    CImNav8* mask = target->stencilMask;

    for (int32_t y = firstRow; y < endRow; ++y) {
        const float fy = static_cast<float>(y);
        Crossing found[4];
        int32_t n = 0;
        float x = SegmentXAtY(crossA[0], crossA[1], fy);
        if (x != kNoCoordinate) found[n++] = Crossing{x, 0, (fy - A0.y) / NonZero(eA.y), -1};
        x = SegmentXAtY(crossB[0], crossB[1], fy);
        if (x != kNoCoordinate) found[n++] = Crossing{x, 1, (fy - B0.y) / NonZero(eB.y), -1};
        for (int32_t side = 0; side < 2 && n < 2; ++side) {
            if (!useSide[side]) continue;
            x = SegmentXAtY(sideFrom[side], sideTo[side], fy);
            if (x != kNoCoordinate)
                found[n++] = Crossing{x, (fy - sideFrom[side]->y) / sideDy[side], static_cast<float>(side), side};
        }
        if (n == 0) {
            gy = paper_grain::Advance(gy, target->grainStep, grain.height);
            continue;
        }
        const Crossing* left = &found[0];
        const Crossing* right = &found[0];
        for (int32_t i = 1; i < n; ++i) {
            if (found[i].x < left->x) left = &found[i];
            if (found[i].x > right->x) right = &found[i];
        }
        const float xl = left->x;
        const float xr = right->x;
        const bool nearMiddle = std::abs(y - middleLow) <= 1 || std::abs(y - middleHigh) <= 1;

        // Left ramp [ls, fs), full run [fs, fe), right ramp [fe, re).
        int32_t ls, fs, fe, re;
        float lScale = 0, lFrom = xl, rScale = 0, rFrom = xr;
        if (left->side >= 0) {
            const int32_t s = left->side;
            ls = RoundHalfAway(xl - 0.5f);
            fs = RoundHalfAway(xl + k[s] + 1.5f);
            lScale = c[s];
        } else {
            ls = fs = RoundHalfAway(xl);
            for (int32_t s = 0; s < 2 && nearMiddle; ++s) {
                const float x0 = LineXAtY(sideFrom[s], sideTo[s], fy);
                if (x0 == kNoCoordinate || xl < x0 || xl - x0 > k[s] + 0.5f) continue;
                fs = RoundHalfAway(x0 + k[s] + 1.5f);
                lScale = c[s];
                lFrom = x0;
                break;
            }
        }
        if (right->side >= 0) {
            const int32_t s = right->side;
            fe = RoundHalfAway(xr - k[s] - 1);
            re = RoundHalfAway(xr + 0.5f);
            rScale = c[s];
        } else {
            fe = re = RoundHalfAway(xr);
            for (int32_t s = 0; s < 2 && nearMiddle; ++s) {
                const float x0 = LineXAtY(sideFrom[s], sideTo[s], fy);
                if (x0 == kNoCoordinate || xr > x0 || x0 - xr > k[s] + 0.5f) continue;
                fe = RoundHalfAway(x0 - k[s] - 1);
                rScale = c[s];
                rFrom = x0;
                break;
            }
        }
        const auto clip = [W](int32_t v) { return v < 0 ? 0 : (v > W ? W : v); };
        ls = clip(ls);
        fs = clip(fs);
        fe = clip(fe);
        re = clip(re);
        // The ramps of a short row may overlap: the row keeps its ends, the full run
        // shrinks to nothing, and the right ramp takes over where the left one stops.
        if (re < ls) re = ls;
        fs = std::clamp(fs, ls, re);
        fe = std::clamp(fe, fs, re);
        if (ls >= re) {
            gy = paper_grain::Advance(gy, target->grainStep, grain.height);
            continue;
        }

        // (along, across) step linearly from the left crossing to the right one.
        const float span = xr - xl;
        const float dAlong = span > 0 ? (right->along - left->along) / span : 0;
        const float dAcross = span > 0 ? (right->across - left->across) / span : 0;
        float along = left->along + dAlong * (static_cast<float>(ls) - xl);
        float across = left->across + dAcross * (static_cast<float>(ls) - xl);
        const paper_grain::GrainRows rows = paper_grain::RowsAt(grain, gy);
        uint32_t gx = paper_grain::Wrap(ls, target->grainStep, grain.width);
        const uint8_t* maskRow = mask && y < mask->height ? mask->Row(y) : nullptr;
        nav.MoveTo(ls, y);
        for (int32_t cx = ls; cx < re; ++cx) {
            CPaintCell* cell = nav.Next(0);
            const int32_t g = paper_grain::SampleRows(rows, gx);
            gx = paper_grain::Advance(gx, target->grainStep, grain.width);
            const float a = along;
            const float b = across;
            along += dAlong;
            across += dAcross;
            if (!cell) continue;
            if (maskRow && cx < mask->width) {
                const uint8_t m = maskRow[cx];
                if (m > 254) continue;
                if (m > 0) stencil_keep::KeepTile(*target, cx, y);
            }
            int32_t coverage = 256;
            if (cx < fs)
                coverage = ClampCoverage(RoundHalfAway((static_cast<float>(cx) - lFrom) * 256 * lScale));
            else if (cx >= fe)
                coverage = ClampCoverage(RoundHalfAway((rFrom - static_cast<float>(cx)) * 256 * rScale));
            zCFPoint position(Clamp01(a), Clamp01(b));
            const float ex = eA.x + (eB.x - eA.x) * position.x;
            const float ey = eA.y + (eB.y - eA.y) * position.x;
            ApplyToCell(cell, paper_grain::Scale(target->grainStrength, g), &position, std::sqrt(ex * ex + ey * ey),
                        coverage);
        }
        gy = paper_grain::Advance(gy, target->grainStep, grain.height);
    }

    if (toolId == kToolPaintTube) {
        pathLength += lastSegmentLength;
        previousDabMidpoint = currentDabMidpoint;
    }
    return kSuccess;
}
