/*
 * Lays ink whose strength follows pressure, grain and flow. DeriveSettings builds paired curves
 * across the stroke, and OnPickUpCell uses the second of each pair to decide how strongly the load
 * is re-inked. OnStrokeBegin fixes inkColour and fills the load with it, so it has to run before
 * any cell is picked up or inked. GetBrushSize leaves the unfloored width in lastRadius, which
 * ApplyToCell reads to fade strokes too thin to draw at their real width.
 */
#include "app/tools/pen/CPenNew.h"

#include <algorithm>
#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/DabEnds.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/ColourSpaces.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

CPixel WithAlpha(CPixel c, uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFF); }

}  // namespace

CPenNew::CPenNew() {
    toolId = kToolInkPen;
    DeriveSettings();
}

void CPenNew::ResetSettings() {
    flow = 0.5f;
    softness = 0.5f;
    opaque = 0;
    CToolBase::ResetSettings();
}

float CPenNew::GetBrushSize(float p) {
    const float mn = GetMinSize();
    const float mx = GetMaxSize();
    // The root is 0 at full pressure and 1 at none, so p must stay within -1 to 1. With size and
    // softness at 0.5 the width runs from 12.75 at p = 0 to 25.5 at p = 1.
    const float r = mn + (mx - mn) * (size + 0.01f) * (1 - softness * std::sqrt(1 - p * p));
    lastRadius = r;
    return r > 2.5f ? r : 2.5f;
}

void CPenNew::OnStrokeBegin() {
    inkColour = GetCurrentColour();
    if (opaque == 0) {
        float hue = 0, lightness = 0, saturation = 0;
        PixelToHSL(inkColour, hue, lightness, saturation);
        if (lightness > 0.5f) {
            const float f = 2 * (1 - lightness);
            // Paleness becomes transparency: lightness 0.75 gives f = 0.5 and keeps about 0.3 of
            // the alpha, while pure white keeps none.
            const float k = f / ((1 - f) * 1.3333333f + 1) * static_cast<float>(inkColour >> 24);
            HSLToPixel(inkColour, hue, 0.5f, saturation);
            inkColour = WithAlpha(inkColour, static_cast<uint32_t>(RoundHalfAway(k)));
        }
    }
    for (CWidePaintCell& c : currentTrack.load) c = CWidePaintCell{inkColour, 0, 0, 0};
}

void CPenNew::DeriveSettings() {
    // Bends the profile so that q = 0.5 maps to flow * 0.2 + 0.6, which is 0.7 at flow 0.5. The
    // divisor below stays positive for flow from 0 to 1.
    const float hardA = 1 / (flow * 0.2f + 0.6f) - 2;
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        float q = 0, b = 0;
        if (opaque == 0) {
            const float t = (static_cast<float>(i) - 59.5f) / 59.5f;
            q = 1 - t * t;
            // Runs from 1 at the edges to about 0.05 in the middle, so the edges re-ink fastest.
            b = q / ((1 - q) * -0.75f + 1) * -0.95f + 1;
        } else {
            const float t = (static_cast<float>(i) - 59.5f) / 59.5f * 0.97f;
            q = 0.9409f - t * t;
            b = q / ((1 / (size * 0.12f + 0.84f) - 2) * (1 - q) + 1) * -0.95f + 1;
        }
        curves[i * 2] = q / (hardA * (1 - q) + 1);
        curves[i * 2 + 1] = b;
    }
}

void CPenNew::OnPickUpCell(const CPaintCell* cell, CWidePaintCell& load, int32_t index) {
    if (!cell) return;
    int32_t n = opaque == 0 ? 20 : 40;
    if (cell->amount != 0) n = 120;
    // Canvas colour enters the load with weight (k + 1) / 256. At flow 0.5, k is 5 in dye mode, 10
    // when opaque and 30 from a cell that holds paint.
    const int32_t k = RoundHalfAway(flow * flow * static_cast<float>(n));
    const int32_t m = std::max(RoundHalfAway(curves[index * 2 + 1] * 100), 5);
    CPixel c = load.colour;
    BlendPixelOver(c, WithAlpha(cell->colour, ((cell->colour >> 24) * static_cast<uint32_t>(k + 1)) >> 8));
    BlendPixelOver(c, WithAlpha(inkColour, ((inkColour >> 24) * static_cast<uint32_t>(m + 1)) >> 8));
    // Pulls the load's alpha an eleventh of the way back to the ink's, so repeated pickups cannot
    // drift far from it.
    if (opaque == 0) c = WithAlpha(c, ((inkColour >> 24) + 10 * (c >> 24)) / 11);
    load.colour = c;
}

void CPenNew::ApplyToCell(CPaintCell* cell, int32_t h, zCFPoint* position, float w, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    const float x = flip != 0 ? 1 - v : v;
    CPaintCell P{};
    float L = 0;
    MixBrushLoad(P, L, u, x, w);
    L = ShapeDabEnds(dabKind, u, v, L);

    const auto a = static_cast<float>(coverage);
    const float Q = (a * static_cast<float>(P.colour >> 24)) * L;
    float S = Q / 256;
    // The brush is never drawn narrower than 2.5, so thinner strokes lose strength instead: a
    // width of 1.25 lays half.
    if (lastRadius < 2.5f) S = S * lastRadius / 2.5f;

    const int32_t s = RoundHalfAway(u * 256);
    const int32_t lo = previousTrack.grainMin + (((currentTrack.grainMin - previousTrack.grainMin) * s) >> 8);
    const int32_t hi = previousTrack.grainMax + (((currentTrack.grainMax - previousTrack.grainMax) * s) >> 8);
    const int32_t range = hi - lo;
    // The inner max keeps the clamp's bounds in order when the interpolated range is negative.
    const int32_t hv = std::clamp(h - lo, 0, std::max(range, 0));
    const float ratio = static_cast<float>(hv) / static_cast<float>(range < 2 ? 1 : range);

    const float p0 = previousTrack.sample.pressure;
    float Pp = std::sqrt(std::max(p0 + (currentTrack.sample.pressure - p0) * u, 0.0f)) * 1.2f;
    float k1 = 0.3f, k2 = 0.5f;
    if (Pp >= 1) {
        Pp = 1;
    } else {
        k1 = 0.3f * Pp;
        k2 = Pp - 0.5f;
    }
    const float T = opaque != 0 ? L * a : Q / 255;
    // Works out as (k1 + ratio + Pp * L) / (k1 + 0.7), so raised grain takes more ink than the
    // hollows.
    const float z = std::max((k1 + 0.7f) - ((0.7f - ratio) - Pp * L), 0.0f) / (k1 + 0.7f);
    float dep = std::min(std::max(Pp, 0.2f) * S * z * z, 210.0f);
    // Flow blends from the grain-dependent deposit at 0 to an even one at 1.
    dep = (std::min(T, 210.0f) - dep) * flow + dep;
    const int32_t sum = static_cast<int32_t>(((P.colour >> 16) & 0xFF) + ((P.colour >> 8) & 0xFF) + (P.colour & 0xFF));
    if (opaque != 0)
        dep = dep * 1.2142857f;
    else if (sum > 384)
        dep = dep * (1 - static_cast<float>(sum - 384) / 384);

    const int32_t H0 = cell->amount;
    // The added half makes a small loss round up to one unit, so thin paint reaches zero and the
    // branch for bare cells below can run.
    const float rm = static_cast<float>(H0) * k2 * 0.8f * L + 0.5f;
    const int32_t removed = rm > 0 ? RoundHalfAway(rm) : 0;
    cell->amount = static_cast<uint16_t>(H0 - std::min(removed, H0));

    const int32_t d = std::clamp(RoundHalfAway(dep), 0, 255);
    CPixel M = 0xFFFFFFFF;
    // M is the cell's colour as seen over white, taken before the fading below changes its alpha.
    BlendPixelOver(M, cell->colour);
    if (cell->amount == 0) {
        cell->wetness = static_cast<uint16_t>(cell->wetness - ((cell->wetness * d) >> 8));
        if (opaque == 0) {
            const int32_t kk = RoundHalfAway(L / (2 * (1 - L) + 1) * flow * 70);
            const uint32_t alpha = ((cell->colour >> 8) * static_cast<uint32_t>(256 - kk)) >> 24;
            cell->colour = WithAlpha(cell->colour, alpha);
        }
    }
    if (d == 0) return;
    const int32_t sh = RoundHalfAway(GetCurrentSheen() * 255);
    const int32_t lighten = 256 - RoundHalfAway(flow * 128);
    uint32_t out = static_cast<uint32_t>(d) << 24;
    for (int32_t shift = 0; shift <= 16; shift += 8) {
        const auto xp = static_cast<int32_t>((P.colour >> shift) & 0xFF);
        const auto xm = static_cast<int32_t>((M >> shift) & 0xFF);
        int32_t channel = std::min(xp, xm);
        // Ink 200 over 100 at flow 1 gives 100 + 50 = 150; in dye mode the channel stays at 100.
        if (opaque != 0) channel += (std::max(xp - xm, 0) * lighten) >> 8;
        out |= static_cast<uint32_t>(channel) << shift;
    }
    GammaBlendPaintCell(*cell, out, 128, static_cast<uint32_t>(sh), PaintGammaTables());
}

CToolPropertyTable CPenNew::GetPropertyTable() {
    using namespace toolprop;
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kPenPressureProperty),
        Value(kPenSoftnessProperty, &CPenNew::softness).Saved(0),
        Value(kPenFlowProperty, &CPenNew::flow).Saved(1).Deriving(),
        CheckBox(kPenOpaqueProperty, &CPenNew::opaque).Saved(2).Deriving(),
        Button(kPenResetProperty),
    };
    return kRows;
}
