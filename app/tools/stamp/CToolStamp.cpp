// Stamping: the quadrilaterals a stroke step sweeps, shaped at the start, at sharp
// turns, at the end and for a tap, and the dab that measures the grain under the
// brush, tells the canvas what is about to change and rasterises.

#include <algorithm>
#include <cmath>

#include "app/tools/base/CToolBase.h"
#include "app/tools/stamp/PaperGrain.h"
#include "framework/core/math/zMath.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

zCFPoint Scaled(const zCFPoint& v, float k) { return zCFPoint(v.x * k, v.y * k); }

zCFPoint Unit(const zCFPoint& v) {
    zCFPoint u(v);
    u.Normalise();
    return u;
}

// Edge point 0 := centre - r n, edge point 1 := centre + r n.
void SetEdges(CStrokeTrack& track, const zCFPoint& centre, const zCFPoint& n, float r) {
    // Edge 0 stays on the minus side of n for every cross line; swapping sides for one stamp would
    // make its quadrilateral cross itself.
    track.edge0 = centre - Scaled(n, r);
    track.edge1 = centre + Scaled(n, r);
}

void Unite(zCRect& into, const zCRect& r) {
    if (r.IsEmpty()) return;
    if (into.IsEmpty())
        into = r;
    else
        into.Union(r);
}

}  // namespace

// The radius for a pressure: half the brush size, the pressure capped at 1.
static float RadiusFor(CToolBase& tool, float pressure) { return tool.GetBrushSize(std::min(pressure, 1.0f)) / 2; }

// Loads the brush before the dab and grows rect only on success. StampDab may succeed without
// touching r, so Unite relies on a fresh zCRect being empty.
zResult CToolBase::LoadAndStamp(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    LoadBrush(canvas, target);
    zCRect r;
    const zResult result = StampDab(canvas, target, r);
    if (result == kSuccess) Unite(rect, r);
    return result;
}

zResult CToolBase::StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    const float r2 = RadiusFor(*this, currentTrack.sample.pressure);
    // Read before previousTrack.sample is overwritten with the cap's start below; after that the
    // earlier pressure is gone.
    const float r1 = RadiusFor(*this, previousTrack.sample.pressure);
    const float rm = (r1 + r2) / 2;
    SetEdges(currentTrack, currentTrack.sample.Position(), currentTrack.perpendicular, r2);
    // The stroke starts a start cap behind the first sample.
    CStrokeSample start(currentTrack.sample.Plain());
    // The cap scales with the mean radius: radii 4 and 8 give rm = 6, and a cap length of 0.5 puts
    // the start 3 behind the sample.
    start.SetPosition(currentTrack.sample.Position() - Scaled(currentTrack.direction, GetStartCapLength() * rm));
    previousTrack.sample.CopyFrom(start);
    SetEdges(previousTrack, start.Position(), currentTrack.perpendicular, r1);
    dabKind = 0;
    const zResult result = LoadAndStamp(canvas, target, rect);
    if (result == kSuccess) texturePhase += RoundHalfAway(rm + 5.5f);
    return result;
}

// Chooses the stamps by the turn between the two perpendiculars. For unit vectors q is 2 + 2
// cos(turn), so 3.8793852 stands for 20 degrees and 3.732051 for 30: one stamp up to 20, two up to
// 30, four beyond, and two caps at a flagged corner. StampDab moves previousTrack's edges on after
// a painted dab, which chains the stamps. A failure returns at once and leaves texturePhase as it
// was.
zResult CToolBase::StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    dabKind = -1;
    const float r = RadiusFor(*this, currentTrack.sample.pressure);
    const zCFPoint np = previousTrack.perpendicular;
    const zCFPoint nc = currentTrack.perpendicular;
    const zCFPoint sum = np + nc;
    const float q = sum.x * sum.x + sum.y * sum.y;
    const zCFPoint pc = previousTrack.sample.Position();
    const zCFPoint cc = currentTrack.sample.Position();
    zResult result;
    if (currentTrack.sample.corner != 0) {
        // A sharp turn: cap the stroke before the corner, then start it again after.
        dabKind = 2;
        const float w = GetCornerCapLength();
        const zCFPoint along = Scaled(previousTrack.direction, w * r);
        // The closing cap pushes on the cross line currentTrack already holds, in the old
        // direction, so its edges must not be reset before this point.
        currentTrack.edge0 = currentTrack.edge0 + along;
        currentTrack.edge1 = currentTrack.edge1 + along;
        if ((result = LoadAndStamp(canvas, target, rect)) != kSuccess) return result;
        dabKind = 3;
        flip = flip != 0 ? 0 : 1;
        SetEdges(currentTrack, cc, nc, r);
        const zCFPoint back = Scaled(currentTrack.direction, w * r);
        // StampDab has just moved previousTrack's edges to the tip of the closing cap; they are
        // replaced so that the new cap begins w * r behind the corner.
        previousTrack.edge0 = currentTrack.edge0 - back;
        previousTrack.edge1 = currentTrack.edge1 - back;
        if ((result = LoadAndStamp(canvas, target, rect)) != kSuccess) return result;
    } else if (q < 3.732051f) {
        // More than 30 degrees: four stamps turning the cross line step by step.
        const zCFPoint b = Scaled(sum, 1 / std::sqrt(q));
        // Each unit sum halves an angle: a 40 degree turn puts the cross lines at 10, 20, 30 and
        // 40 degrees.
        const zCFPoint d[4] = {Unit(np + b), b, Unit(b + nc), nc};
        for (int32_t i = 1; i <= 4; ++i) {
            const zCFPoint ci = pc + Scaled(cc - pc, static_cast<float>(i) / 4);
            SetEdges(currentTrack, ci, d[i - 1], r);
            if ((result = LoadAndStamp(canvas, target, rect)) != kSuccess) return result;
        }
    } else if (q >= 3.8793852f) {
        SetEdges(currentTrack, cc, nc, r);
        if ((result = LoadAndStamp(canvas, target, rect)) != kSuccess) return result;
    } else {
        SetEdges(currentTrack, Scaled(pc + cc, 0.5f), Unit(sum), r);
        if ((result = LoadAndStamp(canvas, target, rect)) != kSuccess) return result;
        SetEdges(currentTrack, cc, nc, r);
        if ((result = LoadAndStamp(canvas, target, rect)) != kSuccess) return result;
    }
    // Advances once per segment, however many stamps it took.
    texturePhase += RoundHalfAway(20 * currentTrack.sample.pressure + 5.5f);
    return kSuccess;
}

// Ends the stroke, or draws all of it when no dab has been made yet. A tap builds both cross lines
// itself; otherwise only the leading one is placed and the sweep starts from previousTrack's
// edges.
zResult CToolBase::StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    const bool tap = dabCount == 0;
    if (tap) {
        // Both ends take the stroke's greatest pressure, so the tap has a single radius and
        // pressure throughout.
        previousTrack.sample.pressure = strokeMaxPressure;
        currentTrack.sample.pressure = strokeMaxPressure;
        pathLength = 10000;
    }
    const float r = RadiusFor(*this, currentTrack.sample.pressure);
    const zCFPoint cc = currentTrack.sample.Position();
    if (tap) {
        // A rectangle 2r across and 2 tap lengths along, turned to the pen's azimuth,
        // or to the stroke's direction for an upright pen.
        float f = currentTrack.sample.azimuth;
        if ((previousTrack.sample.altitude + currentTrack.sample.altitude) / 2 > 0.95f) {
            const zCFPoint& d = currentTrack.direction;
            // The quarter turn works with the 1.5 below: direction (1, 0) gives f = 0.25 and a =
            // 2.5 pi, so (s, c) comes out as (1, 0), the stroke's own direction.
            f = std::atan2(d.y, d.x) / kTwoPi + 0.25f;
        }
        const float a = (1.5f - f) * kTwoPi;
        const float s = std::sin(a);
        const float c = std::cos(a);
        dabKind = 4;
        // (s, c) is the direction the tap sweeps along; its cross line is square to it.
        SetEdges(currentTrack, cc, zCFPoint(-c, s), r);
        const zCFPoint o = Scaled(zCFPoint(s, c), GetTapLength() * r);
        currentTrack.edge0 = currentTrack.edge0 + o;
        currentTrack.edge1 = currentTrack.edge1 + o;
        // Derived from the leading edges after their shift, so stepping back by twice o keeps the
        // tap centred on the sample.
        previousTrack.edge0 = currentTrack.edge0 - Scaled(o, 2);
        previousTrack.edge1 = currentTrack.edge1 - Scaled(o, 2);
        LoadBrush(canvas, target);
    } else {
        if (toolId == kToolOilBrush) {
            const zCFPoint& d = previousTrack.direction;
            const zCFPoint& n = currentTrack.perpendicular;
            // Puts the end corners roughly on the dab's circle: with r = 10 they lie 7 ahead and 7
            // to either side, 9.9 from the sample.
            currentTrack.edge0 = cc + Scaled(d - n, 0.7f * r);
            currentTrack.edge1 = cc + Scaled(d + n, 0.7f * r);
        } else {
            const zCFPoint o = Scaled(previousTrack.direction, GetEndCapLength() * r);
            currentTrack.edge0 = currentTrack.edge0 + o;
            currentTrack.edge1 = currentTrack.edge1 + o;
        }
        dabKind = 1;
    }
    const zResult result = LoadAndStamp(canvas, target, rect);
    if (result == kSuccess) texturePhase += 500;
    return result;
}

// Paints the quadrilateral between previousTrack's and currentTrack's edges. The grain range and
// path length are updated first, so they move on even when the dab misses the canvas. The edges
// move on last, and only after the rasteriser succeeds.
zResult CToolBase::StampDab(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    const float r = RadiusFor(*this, currentTrack.sample.pressure);
    // A zero radius counts as success and leaves the tracks, the path length and rect untouched.
    if (r == 0) return kSuccess;
    const int32_t W = canvas->GetWidth();
    const int32_t H = canvas->GetHeight();

    // Grain statistics under the dab, weighted by the falloff towards the rim.
    const zCFPoint c = currentTrack.sample.Position();
    const zCFPoint d = previousTrack.direction;
    const zCFPoint n = currentTrack.perpendicular;
    const zCFPoint box[4] = {c + Scaled(d + n, r), c + Scaled(d - n, r), c - Scaled(d + n, r), c - Scaled(d - n, r)};
    float minX = box[0].x, maxX = box[0].x, minY = box[0].y, maxY = box[0].y;
    for (const zCFPoint& p : box) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Saved because the shift below overwrites it. -1 marks a track without a measurement; Scale
    // never returns a negative value, so no grain value can be mistaken for it.
    const int32_t previousMin = previousTrack.grainMin;
    previousTrack.grainMin = currentTrack.grainMin;
    previousTrack.grainMax = currentTrack.grainMax;
    int32_t gMin = 999999;
    int32_t gMax = 0;
    if (target && target->grain) {
        // Puts the rim at 100 units so that the squared distance indexes the falloff table: with r
        // = 20, s is 5 and a cell 10 away reads entry 2500. Radii below 1 are measured as 1.
        const float s = r > 1 ? 100 / r : 100;
        const int32_t y0 = std::max(0, RoundHalfAway(minY - 1));
        const int32_t y1 = std::min(H, RoundHalfAway(maxY + 1));
        const int32_t x0 = std::max(0, RoundHalfAway(minX - 1));
        const int32_t x1 = std::min(W, RoundHalfAway(maxX + 1));
        const CImNav8& grain = *target->grain;
        // A step of whole texels never leaves a fraction: every sample is a texel itself.
        const bool wholeTexels = (target->grainStep & 0xFFFF) == 0 && grain.width > 0 && grain.height > 0;
        const int32_t* weights = FalloffWeights();
        uint32_t gy = paper_grain::Wrap(y0, target->grainStep, grain.height);
        // gy advances in the loop header, so a row skipped by continue still moves the grain
        // position.
        for (int32_t y = y0; y < y1; ++y, gy = paper_grain::Advance(gy, target->grainStep, grain.height)) {
            const float dy = (static_cast<float>(y) - c.y) * s;
            // Only cells inside the falloff's circle count: visit its chord (one cell
            // wider on each side; the exact test stays below).
            const float room = 9999.5f - dy * dy;
            if (room <= 0) continue;
            // With s = 5, a row 10 cells off centre has dy = 50, room = 7499.5 and a half chord of
            // 17.3 cells.
            const float half = std::sqrt(room) / s;
            const int32_t xs = std::max(x0, static_cast<int32_t>(std::floor(c.x - half)) - 1);
            const int32_t xe = std::min(x1, static_cast<int32_t>(std::floor(c.x + half)) + 2);
            const paper_grain::GrainRows rows = paper_grain::RowsAt(grain, gy);
            uint32_t gx = paper_grain::Wrap(xs, target->grainStep, grain.width);
            for (int32_t x = xs; x < xe; ++x, gx = paper_grain::Advance(gx, target->grainStep, grain.width)) {
                const float dx = (static_cast<float>(x) - c.x) * s;
                const int32_t k = RoundHalfAway(dx * dx + dy * dy);
                if (k >= kFalloffEntries) continue;
                // Reading r0 directly needs the size test in wholeTexels, because RowsAt leaves
                // its pointers null for an empty image.
                const int32_t g = wholeTexels ? rows.r0[gx >> 16] : paper_grain::SampleRows(rows, gx);
                const int32_t gv = paper_grain::Scale(target->grainStrength, g);
                const int32_t weight = weights[k];
                // Later values beyond the range pull its nearer end by their weight: gMax 40,
                // value 80 and weight 128 give 60.
                if (gMax == 0)
                    gMin = gMax = gv;
                else if (gv > gMax)
                    gMax += (weight * (gv - gMax)) >> 8;
                else if (gv < gMin)
                    gMin += (weight * (gv - gMin)) >> 8;
            }
        }
    }
    if (gMin == 999999) gMin = gMax = 0;
    currentTrack.grainMin = gMin;
    currentTrack.grainMax = gMax;
    // The first dab has no earlier range, so both ends get the same one and interpolating between
    // them is flat.
    if (previousMin == -1) {
        previousTrack.grainMin = gMin;
        previousTrack.grainMax = gMax;
    }

    // The tube's ApplyToCell reads both lengths too, but they are not updated here for that tool.
    if (toolId != kToolPaintTube) {
        const zCFPoint m((currentTrack.edge0.x + currentTrack.edge1.x) / 2,
                         (currentTrack.edge0.y + currentTrack.edge1.y) / 2);
        // Makes the first dab's step zero instead of a jump from a stale midpoint.
        if (dabCount == 0) previousDabMidpoint = m;
        const zCFPoint step = m - previousDabMidpoint;
        lastSegmentLength = std::sqrt(step.x * step.x + step.y * step.y);
        pathLength += lastSegmentLength;
        previousDabMidpoint = m;
    }

    const zCFPoint& A0 = previousTrack.edge0;
    const zCFPoint& A1 = previousTrack.edge1;
    const zCFPoint& B0 = currentTrack.edge0;
    const zCFPoint& B1 = currentTrack.edge1;
    const float left = std::min(std::min(A0.x, A1.x), std::min(B0.x, B1.x)) - 1;
    const float top = std::min(std::min(A0.y, A1.y), std::min(B0.y, B1.y)) - 1;
    const float right = std::max(std::max(A0.x, A1.x), std::max(B0.x, B1.x)) + 1;
    const float bottom = std::max(std::max(A0.y, A1.y), std::max(B0.y, B1.y)) + 1;
    const zCRect changed(RoundHalfAway(left), RoundHalfAway(top), RoundHalfAway(right), RoundHalfAway(bottom));
    // Wholly off the canvas: nothing changes, and the next stamp starts from the last
    // painted edges.
    if (!changed.Intersects(zCRect(0, 0, W, H))) return kSuccess;
    // Not clipped, so rect may reach past the canvas edges.
    rect = changed;

    // Has to come before rasterising, which changes the cells being saved.
    canvas->SaveUndoArea(target, rect);
    zCFPoint pivot = IntersectSegments(&A0, &A1, &B0, &B1);
    int32_t mode = -1;
    // Crossing edges make the quadrilateral a bow tie. The sign tells on which side of the line
    // from B1 to A1 the pivot lies: with B1 = (0, 0) and A1 = (10, 0), a pivot at y = -3 gives -30
    // and mode 6, at y = 3 mode 5.
    if (pivot.x != kNoCoordinate)
        mode = (A1.x - B1.x) * (pivot.y - B1.y) - (A1.y - B1.y) * (pivot.x - B1.x) < 0 ? 6 : 5;
    const zResult result = RasteriseSegment(target, mode, pivot);
    if (result != kSuccess) return result;
    previousTrack.edge0 = currentTrack.edge0;
    previousTrack.edge1 = currentTrack.edge1;
    return kSuccess;
}
