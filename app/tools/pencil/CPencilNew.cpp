/*
 * Draws pencil marks in one of two ways, chosen by dot. In line mode the three stamping overrides
 * go through Tilted to the base class, and ApplyToCell then colours the cells using the profile
 * from DeriveSettings. In dot mode they lead to StampDot, which walks the cells itself, and
 * ApplyToCell does nothing. Both ways scale the mark by pressure and blend with a gloss derived
 * from the sheen. The previous and current tracks and the dab midpoints carry the state from one
 * step to the next.
 */
#include "app/tools/pencil/CPencilNew.h"

#include <algorithm>
#include <cmath>

#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/DabEnds.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/pixel/CGammaTables.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float Distance(const zCFPoint& a, const zCFPoint& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// DeriveSettings runs here so that the curves are filled before any stroke samples them.
CPencilNew::CPencilNew() {
    toolId = kToolPencil;
    DeriveSettings();
}

void CPencilNew::ResetSettings() {
    slant = 0.0f;
    softness = 0.5f;
    dot = 0;
    CToolBase::ResetSettings();
}

float CPencilNew::GetBrushSize(float p) {
    const float mn = 2.0f;
    const float mx = 8.0f;
    if (dot != 0) {
        // The size before flooring goes into lastRadius, because StampDot makes up for the floor
        // with a weaker dot. Size 0.1 gives 2.6 here but returns 3.
        const float r = mn + (mx - mn) * size;
        lastRadius = r;
        return r <= 3 ? 3.0f : r;
    }
    const float r = (mx - mn) * std::max(size, 0.1f) + mn + 0.3f * p;
    // The slant widens the line up to three times, and both branches meet at 3 * r when slant is
    // 0.75.
    return slant < 0.75f ? r * (1 + 2.6666667f * slant) : 3 * r;
}

void CPencilNew::DeriveSettings() {
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const auto fi = static_cast<float>(i);
        float r = 0;
        if (slant <= 0.75f) {
            // The peak sits at point 60 for slant 0 and moves to point 12 at slant 0.75. From
            // there it falls to 0 at point 119.
            const float m = (1 - slant / 0.75f) * 48 + 12;
            r = fi <= m ? fi / m : 1 - (fi - m) / (119 - m);
        } else {
            // Past 0.75 the peak sinks and the far side rises until they meet. Slant 0.875 gives k
            // = 0.5, top = 0.75, low = 0.25 and e = 113; at slant 1 both levels are 0.5, a flat
            // band.
            const float k = 1 - 4 * (slant - 0.75f);
            const float top = 0.5f * k + 0.5f;
            const float low = 0.5f * (1 - k);
            const float e = 119 - 12 * (1 - k);
            if (i <= 12)
                r = fi / 12 * top;
            else if (fi <= e)
                r = top + (low - top) * (fi - 12) / (e - 12);
            else
                r = (1 - (fi - e) / (120 - e)) * low;
        }
        // The profile is lifted to between 0.2 and 1, so even the edges mark. Only the first value
        // of each pair is written, and ApplyToCell discards the second.
        curves[i * 2] = 0.8f * r + 0.2f;
    }
}

// The calls name CToolBase explicitly. A plain virtual call would come back to the overrides here
// and recurse through Tilted without end.
zResult CPencilNew::BaseStamp(int32_t which, CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    if (which == 0) return CToolBase::StampFirstSegment(canvas, target, rect);
    if (which == 1) return CToolBase::StampSegment(canvas, target, rect);
    return CToolBase::StampLastSegment(canvas, target, rect);
}

zResult CPencilNew::Tilted(int32_t which, CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    // An almost upright pen or a slant of 0.1 or less keeps the edges that follow the stroke.
    if (!(slant > 0.1f && currentTrack.sample.altitude < 0.95f)) return BaseStamp(which, canvas, target, rect);
    // The azimuth is in turns: 0.25 gives a tilt of (1, 0), and 0 gives (0, -1).
    const float x = (1.5f - currentTrack.sample.azimuth) * 2 * kPi;
    tilt = zCFPoint(std::sin(x), std::cos(x));
    const zCFPoint previous = previousTrack.perpendicular;
    const zCFPoint current = currentTrack.perpendicular;
    // Both ends get the same edge direction for the base call. The saved ones are put back
    // whatever the result, so later steps see the stroke's own directions; flip and corner stay
    // cleared.
    previousTrack.perpendicular = tilt;
    currentTrack.perpendicular = tilt;
    flip = 0;
    currentTrack.sample.corner = 0;
    const zResult result = BaseStamp(which, canvas, target, rect);
    previousTrack.perpendicular = previous;
    currentTrack.perpendicular = current;
    return result;
}

zResult CPencilNew::StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    currentDabMidpoint = currentTrack.sample.Position();
    previousDabMidpoint = currentTrack.sample.Position();
    // Dot mode draws nothing here, but the midpoints set above give the first real dot a point to
    // measure from.
    if (dot != 0) return kSuccess;
    return Tilted(0, canvas, target, rect);
}

zResult CPencilNew::StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    if (dot != 0) return StampSegment(canvas, target, rect);
    return Tilted(2, canvas, target, rect);
}

zResult CPencilNew::StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    if (dot != 0) return StampDot(canvas, target, rect);
    return Tilted(1, canvas, target, rect);
}

zResult CPencilNew::StampDot(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    const float X = currentTrack.sample.x;
    const float Y = currentTrack.sample.y;
    currentDabMidpoint = zCFPoint(X, Y);
    lastSegmentLength = Distance(currentDabMidpoint, previousDabMidpoint);
    const CPixel c = GetCurrentColour();
    dabKind = -1;

    const float pm = (previousTrack.sample.pressure + currentTrack.sample.pressure) / 2;
    // Must come before lastRadius is read, since this call sets it. R2 is half the floored size
    // and bounds the cells visited, while R is the unfloored size that shapes the dot.
    const float R2 = GetBrushSize(std::clamp(pm, 0.0f, 1.0f)) * 0.5f;
    const float R = lastRadius;

    float az = currentTrack.sample.azimuth;
    if (currentTrack.sample.corner != 0) flip = flip != 0 ? 0 : 1;
    // With the pen nearly upright the dot turns with the stroke direction instead of the azimuth,
    // by a further half turn when flipped.
    if ((previousTrack.sample.altitude + currentTrack.sample.altitude) / 2 > 0.95f)
        az = (flip != 0 ? 0.5f : 0.0f) + std::atan2(currentTrack.direction.y, currentTrack.direction.x) / (2 * kPi);

    // Strength is fixed point with 16777216 as full, so pressure 1 asks for 0.625 of the colour's
    // alpha.
    auto S = static_cast<int64_t>(pm * 10485760.0f);
    if (R < 3) S = static_cast<int64_t>(R / 3 * static_cast<float>(S));

    const float x = (1.5f - az) * 2 * kPi;
    const float sn = std::sin(x);
    const float cs = std::cos(x);
    const float k = 2 / R;
    const int32_t sh = RoundHalfAway(GetCurrentSheen() * 254);
    // Gloss rises from 150 without sheen to 254 at full sheen, so it fits in a byte.
    const auto gloss = static_cast<uint32_t>(((sh * 105) >> 8) + 150);

    if (target && target->cells) {
        CPaintCellNav& nav = *target->cells;
        const int32_t W = nav.map->Width();
        const int32_t H = nav.map->Height();
        const zCRect dotRect(RoundHalfAway(X - R2 - 1), RoundHalfAway(Y - R2 - 1), RoundHalfAway(X + R2 + 1),
                             RoundHalfAway(Y + R2 + 1));
        const int32_t left = std::max(dotRect.left, 0);
        const int32_t top = std::max(dotRect.top, 0);
        const int32_t right = std::min(dotRect.right, W - 1);
        const int32_t bottom = std::min(dotRect.bottom, H - 1);
        if (left <= right && top <= bottom) {
            rect = zCRect(left, top, right, bottom);
            // The area is saved before the loop changes any cell in it, otherwise undo would keep
            // the new marks.
            canvas->SaveUndoArea(target, rect);
            CImNav8* mask = target->scratchCells ? target->stencilMask : nullptr;
            // Zero at slant 0, which leaves the dot round. At slant 1 it is about -0.67 and moves
            // the middle of the dy range from 0.5 to 0.75, making the dot lopsided.
            const float bend = 1 / (slant * 0.25f + 0.5f) - 2;
            const float soft = 1 / (softness * 0.5f + 0.25f) - 2;
            for (int32_t py = top; py <= bottom; ++py) {
                for (int32_t px = left; px <= right; ++px) {
                    const float fx = k * (X - static_cast<float>(px));
                    const float fy = k * (Y - static_cast<float>(py));
                    const float dx = cs * fx - sn * fy;
                    float dy = (sn * fx + cs * fy) * 0.5f + 0.5f;
                    dy = dy / (bend * (1 - dy) + 1);
                    dy = 2 * dy - 1;
                    const float q = dx * dx + dy * dy;
                    // Written as a negated range test so that a NaN, which the bending division
                    // can produce outside the dot, is skipped too.
                    if (!(q >= 0 && q <= 1)) continue;
                    nav.MoveTo(px, py);
                    CPaintCell* cell = nav.Next(0);
                    if (!cell) continue;
                    if (mask) {
                        const uint8_t m = mask->At(px, py);
                        if (m == 255) continue;
                        if (m != 0) {
                            CPaintCellMap* layer = nav.map;
                            CPaintCellMap* scratch = target->scratchCells->map;
                            // Tiles are 128 cells on a side: px 130, py 300 lies in column 1 of
                            // row 2. The tile is copied once, before this dot's blend reaches the
                            // cell.
                            const auto index = static_cast<int32_t>(int64_t{py >> 7} * layer->Columns() + (px >> 7));
                            // A tile that cannot be kept only leaves the stencil less to restore.
                            if (!scratch->GetTile(index, 1)) (void)scratch->CopyTile(index, layer->GetTile(index, 1));
                        }
                    }
                    const float d = std::sqrt(q);
                    // Maps the distance to an angle from 0 to pi, whose cosine gives the fall-off.
                    // Halfway out, the weight is about 0.85 at softness 0, 0.5 at softness 0.5 and
                    // 0.15 at softness 1.
                    float ang = d / (soft * (1 - d) + 1) * kPi;
                    if (ang < 0) ang += 2 * kPi;
                    // The table lookup clamps its index, so no angle reads past the table.
                    float unusedSin = 0, val = 0;
                    LookupSinCos(ang, unusedSin, val);
                    const int64_t wgt =
                        std::min<int64_t>(RoundHalfAwayDouble((val * 0.5 + 0.5) * static_cast<double>(S)), 16777216);
                    if (wgt < 1) continue;
                    const auto alpha = static_cast<uint32_t>((wgt * static_cast<int64_t>(c >> 24)) >> 24);
                    GammaBlendPaintCell(*cell, (alpha << 24) | (c & 0x00FFFFFF), gloss, static_cast<uint32_t>(sh),
                                        PaintGammaTables());
                }
            }
        }
    }
    // The length is added before the previous midpoint moves on; in the other order it would
    // always add zero.
    pathLength += Distance(previousDabMidpoint, currentDabMidpoint);
    previousDabMidpoint = currentDabMidpoint;
    return kSuccess;
}

void CPencilNew::ApplyToCell(CPaintCell* cell, int32_t h, zCFPoint* position, float w, int32_t coverage) {
    if (dot != 0) return;
    const CPixel c = GetCurrentColour();
    const int32_t sh = RoundHalfAway(GetCurrentSheen() * 255);
    const float u = position->x;
    const float v = position->y;
    const float x = flip != 0 ? 1 - v : v;
    float L = 0, unused = 0;
    SampleCurvePair(L, unused, x, w);
    if (dabKind == 4) {
        // A tap reads the profile by the distance from the dab's centre.
        L = 0;
        unused = 0;
        // The centre reads the profile at 0.4, and a point 0.3 away reads it at 0.1.
        SampleCurvePair(L, unused, 0.4f - std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)), w);
    }
    L = ShapeDabEnds(dabKind, u, v, L);
    const auto a = static_cast<float>(coverage);
    const int32_t D = RoundHalfAway(static_cast<float>(c >> 24) * L * a) >> 8;

    const int32_t s = RoundHalfAway(u * 256);
    const int32_t lo = previousTrack.grainMin + (((currentTrack.grainMin - previousTrack.grainMin) * s) >> 8);
    const int32_t hi = previousTrack.grainMax + (((currentTrack.grainMax - previousTrack.grainMax) * s) >> 8);
    h = std::clamp(h, std::min(lo, hi), std::max(lo, hi));
    // e is 0 on the grain's peaks and 1 in its hollows: with lo 100, hi 300 and h 150 it is 0.75.
    // Equal bounds count as a peak, which avoids dividing by zero.
    const float e = hi == lo ? 0.0f : 1 - static_cast<float>(h - lo) / static_cast<float>(hi - lo);

    const float p0 = previousTrack.sample.pressure;
    const float P1 = p0 + (currentTrack.sample.pressure - p0) * u;
    // Softness makes full strength come sooner: at softness 0.5, pressure 0.8 already reaches 1.
    float P2 = P1 * softness * 0.5f + P1;
    float Q = 1, F2 = 0.2f;
    if (P2 < 1) {
        Q = P2 * P2;
        F2 = 0.2f * P2;
    } else {
        P2 = 1;
    }
    cell->wetness = static_cast<uint16_t>(cell->wetness - ((cell->wetness * D) >> 8));
    const int32_t H0 = cell->amount;
    // The constant 280 lets a thin layer go completely. With a tenth as the factor, an amount of
    // 20 asks for 30 and the clamp leaves 0.
    const int32_t E = RoundHalfAway((Q * L * a / 240) * static_cast<float>(H0 + 280));
    cell->amount = static_cast<uint16_t>(H0 - std::clamp(E, 0, H0));

    const float L2 = P2 * L;
    const float G = L2 * (1 - 0.3f * slant);
    float dep = static_cast<float>(D) * L2 * G;
    // Hollows deeper than the pencil reaches take less: a deposit of 50 with G = 0.5 and e = 0.8
    // drops to 20.
    if (G < e) dep = dep * G * e;
    if (size <= 0.1f) dep = dep * (size * 8 + 0.2f);
    const float k = (e - 0.9f * L2) / (F2 + 0.2f);
    // Softness sharpens the contrast between peaks and hollows. In the hollows the factor can turn
    // negative, which the clamp below makes 0.
    dep = ((F2 + 0.2f - k) * dep - dep) * softness + dep;
    const int32_t out = std::clamp(RoundHalfAway(dep), 0, 255);
    if (out == 0) return;
    GammaBlendPaintCell(*cell, (static_cast<uint32_t>(out) << 24) | (c & 0x00FFFFFF),
                        static_cast<uint32_t>(((sh * 105) >> 8) + 150), static_cast<uint32_t>(sh), PaintGammaTables());
}

CToolPropertyTable CPencilNew::GetPropertyTable() {
    using namespace toolprop;
    // A stored softness that is not a number takes the default.
    constexpr auto kStoredSoftness = [](float v) { return std::isnan(v) ? 0.5f : (v < 0 ? 0 : (v > 1 ? 1 : v)); };
    // Slant is the one row marked Deriving because the curves depend on it alone. The Saved
    // numbers do not follow the row order, so keep each with its field when moving rows.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kPencilPressureProperty),
        Value(kPencilSoftnessProperty, &CPencilNew::softness).Saved(1).ReadsAs(+kStoredSoftness),
        Value(kPencilSlantProperty, &CPencilNew::slant).Saved(0).Deriving(),
        CheckBox(kPencilDotProperty, &CPencilNew::dot).Saved(2).OnFrom(0.5f),
        Button(kPencilResetProperty),
    };
    return kRows;
}
