/*
 * Carries paint between the canvas and a brush load, a row of cells across the brush. A stroke
 * start fills the load. For a later load the base's LoadBrush calls PickUpFromCanvas, which hands
 * canvas cells to OnPickUpCell, and then smooths the row; ApplyToCell mixes the previous and
 * current loads into one canvas cell. DeriveSettings must have filled the curves first: even
 * entries weight what is laid down, odd ones what is picked up.
 */
#include "app/tools/oil/COilPaintNew.h"

#include <algorithm>
#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/DabEnds.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

CPixel WithAlpha(CPixel c, uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFF); }

// A load cell's amount packs two numbers: the high 16 bits are the reserve left in the brush, in
// units of 20, and the low 16 bits are what the dab can lay down.
uint32_t Reserve(const CWidePaintCell& e) { return e.amount >> 16; }
void SetLoad(CWidePaintCell& e, int32_t amount, int32_t reserve) {
    e.amount = (static_cast<uint32_t>(reserve & 0xFFFF) << 16) | static_cast<uint32_t>(amount & 0xFFFF);
}

// A byte of gloss or sheen moved toward v by weight m.
uint32_t Toward(uint32_t x, uint32_t v, int32_t m) {
    // The +1 lets a move from 0 to 255 at m = 255 arrive: (256 * 255) >> 8 is 255, where 255 * 255
    // would give 254.
    const int32_t xi = static_cast<int32_t>(x);
    return static_cast<uint32_t>(xi + (((static_cast<int32_t>(v) - xi + 1) * m) >> 8)) & 0xFFFFFF;
}

}  // namespace

COilPaintNew::COilPaintNew() {
    toolId = kToolOilBrush;
    optionFlag = 1;
    pressureSetting = 0.5f;
    DeriveSettings();
}

void COilPaintNew::ResetSettings() {
    loading = 0.5f;
    thinning = 0.25f;
    dry = 0;
    optionFlag = 1;
    CToolBase::ResetSettings();
}

float COilPaintNew::GetBrushSize(float p) {
    const float mn = GetMinSize();
    const float mx = GetMaxSize();
    // s follows a quarter circle, so the size rises fast at light pressure. The result runs from B
    // at size 0 through A at 0.5 to the full width at 1: at pressure 1 that is 3.2, 60 and 120.
    const float s = std::sqrt(std::max(1 - (p - 1) * (p - 1), 0.0f));
    const float A = mx * 0.25f * (p + s);
    const float B = mn * p + mn;
    float r = size < 0.5f ? 2 * size * (A - B) + B : 2 * (size - 0.5f) * (mx / 1.66667f * s + p * mx / 2.5f - A) + A;
    if (pathLength < 50 && loading > 0) {
        // The logarithm is 0 up to a path of 2.5 and reaches 1 at 50, so the size joins the full
        // one without a jump. At 25 the factor is about 0.77.
        r = r * std::log(std::max(pathLength / 2.5f, 1.0f)) / std::log(20.0f);
        if (!(r > 1)) r = 1;
    }
    return r;
}

void COilPaintNew::OnStrokeBegin() {
    CPixel c = GetCurrentColour();
    if (thinning > 0.5f) {
        // Thinning above 0.5 cuts the alpha, down to about a twentieth: at 1, k is 13 and alpha
        // 255 becomes 13.
        const int32_t k = RoundHalfAway(((2 * thinning - 1) * -0.95f + 1) * 255);
        c = WithAlpha(c, ((c >> 8) * static_cast<uint32_t>(k + 1)) >> 24);
    }
    const uint32_t a0 = c >> 24;
    const auto sh = static_cast<uint32_t>(RoundHalfAway(GetCurrentSheen() * 255));
    // At most 55000, so it fits the 16-bit reserve; loading 0.5 gives 13750.
    const int32_t r = RoundHalfAway(loading * loading * 55000);
    for (CWidePaintCell& E : currentTrack.load) {
        if (loading != 0) {
            // With unchanged settings the colour already in the load is blended with the current
            // one instead of being replaced.
            if (settingsChanged == 0) {
                CPixel out = 0;
                LerpPixelsAlpha(out, E.colour, c, 50);
                E.colour = out;
            } else {
                E.colour = c;
            }
            // A transparent cell has no usable colour to strengthen, so it takes the whole current
            // colour; others only have their alpha raised.
            if (optionFlag == 0 && (E.colour >> 24) < a0) E.colour = (E.colour >> 24) == 0 ? c : WithAlpha(E.colour, a0);
        } else if (!(optionFlag == 0 && settingsChanged == 0)) {
            E.colour = 0;
        }
        SetLoad(E, 0, r);
        E.gloss = 250;
        E.sheen = sh;
    }
}

// Fills both curves across the brush. The odd entries b are 1 at the first edge and about 0.05 in
// the middle, so the edges pick up most. The even entries a climb from 0 at both edges to 1 within
// n points, which is 20 at size 0.5. Thinning above 0.5 flattens them toward 0.6 and 0.8.
void COilPaintNew::DeriveSettings() {
    const float t = 2 * (thinning - 0.5f);
    const float k = (size >= 1 ? 8 : size * 8) + 2;
    const float n = 120 / k;
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const float x = (static_cast<float>(i) - 60) / 60 * 0.95f;
        const float q = 0.9025f - x * x;
        float b = q / ((1 - q) * -0.9690722f + 1) * -0.95f + 1;
        if (t > 0) b = b + t * 0.9f * (0.6f - b);
        const float r = (i < 60 ? static_cast<float>(i) : static_cast<float>(119 - i)) / n;
        float a = r >= 1 ? 1 : r / ((1 - r) * -0.9473684f + 1);
        if (t > 0) a = a + t * 0.9f * (0.8f - a);
        curves[i * 2] = a;
        curves[i * 2 + 1] = b;
    }
    noiseScale = 7100 * size + 28400;
}

void COilPaintNew::PickUpFromCanvas(CStrokeCanvas* canvas, CPaintTarget* target) {
    // Set before the base call, because OnPickUpCell reads it there; ApplyToCell later uses the
    // same value. It replaces the one from DeriveSettings and grows with pressure.
    noiseScale = (1 + size) * 10650 + 21300 * currentTrack.sample.pressure;
    CToolBase::PickUpFromCanvas(canvas, target);
}

void COilPaintNew::OnPickUpCell(const CPaintCell* cell, CWidePaintCell& E, int32_t i) {
    const float p = currentTrack.sample.pressure;
    // A local copy, since the noise function takes the seed by address.
    const auto seed = static_cast<uint32_t>(noiseSeed);
    const float nz = static_cast<float>(ValueNoise2D(&seed, texturePhase << 8,
                                                     RoundHalfAway(static_cast<float>(i) * noiseScale))) /
                     65535;
    const float th = thinning;
    const float M = (1 - nz) * th * 0.8f + nz;
    const float e = static_cast<float>(E.sheen & 0xFF) / 255;
    // Equals 1 - (1 - e / 2) * (1 - M), so either sheen or noise raises the transfer and K stays
    // within 0 to 1.
    const float K = 0.5f * e + M - 0.5f * e * M;
    // The two cases meet at thinning 0.5, where both give 0.3. At full pressure and thinning 0.25
    // the cap is 1600.
    const float cap = p * 2000 * (2 * th < 1 ? 1.3f - 2 * th : 0.29999995f);
    const auto L0 = static_cast<int32_t>(Reserve(E) * 20);
    const float B = curves[i * 2 + 1];
    const float Av = curves[i * 2];
    const auto take = [&](float q) {
        return RoundHalfAway(std::min(std::min(q * B, cap) * K * (p * K + 0.5f), cap));
    };
    // Off the canvas the brush only spends its reserve. With a reserve of 13750, L0 is 275000;
    // taking 1600 leaves 273400, stored as 13670.
    if (!cell) {
        const int32_t T = take(static_cast<float>(L0));
        const int32_t rest = L0 - T;
        SetLoad(E, T, rest >= 1 ? rest / 20 : 0);
        return;
    }
    // Only wet paint can refill the brush, and only while the dry option is off; otherwise W is 0
    // and the second case below just drains the reserve.
    const int32_t W = dry == 0 && cell->wetness != 0 ? (256 * cell->amount) / 3 : 0;
    const float K2 = 0.8f * K + 0.2f;
    const auto cellAlpha = static_cast<float>(cell->colour >> 24);
    const int32_t a1 = RoundHalfAway(cellAlpha * B * K2);
    const int32_t a2 = RoundHalfAway(Av * cellAlpha * K2);
    const auto ea = static_cast<int32_t>(E.colour >> 24);
    const int32_t x = th > 0.5f ? RoundHalfAway((2 * th - 1) * nz * p * 500) : 0;
    int32_t T = 0, R = 0;
    if (L0 <= W) {
        T = take(static_cast<float>(L0 + W));
        R = std::max(W - T - x, 0) + L0;
    } else {
        T = take(static_cast<float>(L0 - W));
        R = std::max(L0 - T - x, 0);
    }
    SetLoad(E, T, R / 20);

    const CPixel src = cell->colour;
    bool wetBrush = false;
    if (loading != 0 || W != 0) {
        int32_t m = 0;
        // The fuller side weighs in: with a1 = 200, L0 = 100000 and W = 300000, m is 200 - 66 / 2
        // = 167. W is nonzero here, so neither divisor can be 0.
        if (W != 0 && a1 != 0) {
            m = std::min(a1 - static_cast<int32_t>(static_cast<int64_t>(a1) * W / (L0 + W)) / 2, 255);
            if (L0 < W) m = a1 - static_cast<int32_t>(static_cast<int64_t>(a1) * L0 / W) / 2;
        }
        GammaBlendPixelOver(E.colour, WithAlpha(src, static_cast<uint32_t>(std::clamp(m, 0, 255))), PaintGammaTables());
        if (ea == 0) {
            E.gloss = cell->gloss;
            E.sheen = cell->sheen;
        } else {
            E.gloss = Toward(E.gloss, cell->gloss, m);
            E.sheen = Toward(E.sheen, cell->sheen, m);
        }
        wetBrush = true;
    } else if (a1 != 0) {
        const int32_t m = RoundHalfAway(static_cast<float>(a1) * th);
        GammaBlendPixelOver(E.colour,
                            (((src >> 8) * static_cast<uint32_t>(256 - m)) & 0xFF000000) | (src & 0x00FFFFFF),
                            PaintGammaTables());
        if (ea == 0) {
            E.gloss = cell->gloss;
            E.sheen = cell->sheen;
        } else {
            E.gloss = Toward(E.gloss, cell->gloss, m);
            E.sheen = Toward(E.sheen, cell->sheen, m);
        }
    }

    CPixel c = E.colour;
    auto ac = static_cast<int32_t>(c >> 24);
    // With nothing to lay down, only the alpha drifts. It falls slowly from its value before the
    // blend (200 against 100 gives 193), or rises toward a2 by the thinning fraction.
    if (T < 1 || ac == 0) {
        if (a1 < ea) {
            c = WithAlpha(c, static_cast<uint32_t>(std::clamp(
                                 RoundHalfAway(static_cast<float>(ea) * 0.93f + static_cast<float>(a1) * 0.07f), 0, 255)));
        } else if (a2 >= ac) {
            if (ac == 0) c = src & 0x00FFFFFF;
            c = WithAlpha(c, static_cast<uint32_t>(std::clamp(
                                 ac + RoundHalfAway(static_cast<float>(a2 - ac) * thinning), 0, 255)));
        }
    } else if (!wetBrush && R == 0) {
        c = WithAlpha(c, static_cast<uint32_t>(std::clamp(RoundHalfAway(cellAlpha * Av * K2), 0, 255)));
    } else if (thinning > 0.5f && ac <= a2) {
        // A thinned brush is tinted by the canvas, with a weight of at most about a fifth of a2; a
        // loaded one is then pulled back toward the current colour so it does not lose it.
        LerpPixelTowards(c, src, static_cast<uint32_t>(RoundHalfAway((2 * thinning - 1) * static_cast<float>(a2) / 5)));
        if (loading > 0) {
            const CPixel current = GetCurrentColour();
            const int32_t k = RoundHalfAway(((2 * thinning - 1) * -0.9f + 1) * 255);
            LerpPixelTowards(c, WithAlpha(current, ((current >> 24) * static_cast<uint32_t>(k + 1)) >> 8), 40);
        }
    }
    E.colour = c;
}

void COilPaintNew::ApplyToCell(CPaintCell* cell, int32_t h, zCFPoint* position, float w, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    const auto seed = static_cast<uint32_t>(noiseSeed);
    // Mirrors the position to match the base pick-up, which fills the load in reverse order when
    // flip is set.
    float x = flip != 0 ? 1 - v : v;
    if (dabKind == 4) {
        const auto n = static_cast<float>(ValueNoise2D(&seed, RoundHalfAway(u * 500000) + texturePhase,
                                                       RoundHalfAway(v * 1000000)));
        x = std::clamp(x + (n - 32768) / 524287, 0.0f, 1.0f);
    }
    CPaintCell P{};
    // Must start at 0, because MixBrushLoad can add to it rather than assign it.
    float L = 0;
    MixBrushLoad(P, L, u, x, w);
    const float thin = std::min(2 * thinning, 1.0f);
    const float f = 1 - 0.8f * thin;
    if (dabKind == 4) {
        const float q = loading * loading;
        const float lo = (1 - q) * 0.3f + 0.1f;
        const float hi = lo + 0.23f;
        const auto N1 = static_cast<float>(ValueNoise2D(
            &seed, RoundHalfAway((0.8f * w + 40) * u) + texturePhase,
            RoundHalfAway((thin * -1.5f * q + 2) * w * noiseScale * v)));
        const float F = std::min(N1 / 65535 + 0.5f * thin, 1.0f) * lo + DabGauss(u - 0.5f) * DabGauss(v - 0.5f) - 0.2f;
        const auto N2 = static_cast<int32_t>(
            FractalValueNoise(&seed, RoundHalfAway(w * noiseScale * u * 1.5f), RoundHalfAway(w * noiseScale * v * 4)));
        const auto N3 = static_cast<float>(
            FractalValueNoise(&seed, RoundHalfAway(w * noiseScale * u * 5), RoundHalfAway(w * noiseScale * v * 10)));
        // Folds the noise into ridges: a value of 32768 gives 16384, then 8192 - 512 = 7680, while
        // values near either end fall to 0 and stay flat.
        int32_t r = (32768 - std::abs(N2 - 32768)) >> 1;
        r = ((r * r) >> 15) - 512;
        if (r < 1) r = 0;
        const float H = q * static_cast<float>(r) * f + 60 - N3 / 256;
        if (H < 0) L = std::max(L + H / 100, 0.0f);
        const int32_t rh = RoundHalfAway(H);
        P.amount = static_cast<uint16_t>(rh > 0 ? std::min(rh, 65535) : 0);
        if (F <= lo)
            L = 0;
        else if (F < hi)
            L = L * (F - lo) / (hi - lo);
    } else if (dabKind != -1) {
        const auto n = static_cast<float>(
            ValueNoise2D(&seed, RoundHalfAway(u * 40) + texturePhase, RoundHalfAway(noiseScale * v * w)));
        const float end = (dabKind == 0 || dabKind == 3) ? DabGauss(1 - u) : DabGauss(u);
        // The noise adds at most 0.475, below the 0.5 threshold, so it only roughens the fading
        // end and cannot paint by itself. Between 0.5 and 0.73 the strength ramps up: F = 0.615
        // gives half.
        const float F = n / 65535 * 0.475f + end;
        if (F <= 0.5f)
            L = 0;
        else if (F < 0.73f)
            L = L * (F - 0.5f) / 0.23f;
    }
    const auto a = static_cast<float>(coverage);
    int32_t D = RoundHalfAway(static_cast<float>(P.colour >> 24) * a * L) >> 8;
    const bool wet = dry == 0 && cell->wetness != 0;
    const int32_t m1 = wet ? 256 : 0;
    const int32_t m2 = wet ? 0 : 256;
    const int32_t s = RoundHalfAway(u * u * (3 - 2 * u) * 256);
    const int32_t lo = previousTrack.grainMin + (((currentTrack.grainMin - previousTrack.grainMin) * s) >> 8);
    const int32_t hi = previousTrack.grainMax + (((currentTrack.grainMax - previousTrack.grainMax) * s) >> 8);
    // The interpolated limits may arrive in either order, and std::clamp needs the lower one
    // first.
    h = std::clamp(h, std::min(lo, hi), std::max(lo, hi));
    const int32_t H0 = cell->amount;
    // On a cell not treated as wet, half its existing amount counts as extra height.
    h = h + ((H0 * m2) >> 9);
    const int32_t t = RoundHalfAway(static_cast<float>(P.amount) * f);
    const int32_t target = std::clamp(lo + (D * t) / 1900 - h, 0, 65535);
    // Wet paint is levelled toward the target, while on a dry cell the target is added on top.
    // With H0 = 100, target = 300 and D = 127, wet gives 200 and dry 250.
    cell->amount = static_cast<uint16_t>(std::clamp(H0 + (((target - ((m1 * H0) >> 8)) * (D + 1)) >> 8), 0, 65535));
    if (dry != 0)
        cell->wetness = 0;
    else if (t > 10)
        cell->wetness = 65535;
    float z = 1;
    // Thin paint catches mainly on the high grain. At t = 32 D is unchanged, so the cases join
    // smoothly; at t = 0 a D of 128 becomes 64 at the top of the grain and 0 at the bottom. This
    // follows the amount update, which uses the unfaded D.
    if (t < 33) {
        z = static_cast<float>(t) / 32;
        const float e = static_cast<float>(256 - D) * z + static_cast<float>(D);
        int32_t R = h >= hi ? h - lo : hi - lo;
        if (R < 2) R = 1;
        D = RoundHalfAway((z * e + e * (static_cast<float>(h - lo) / static_cast<float>(R)) * (1 - z)) *
                          static_cast<float>(D)) >> 8;
    }
    // Where no raised paint remains, thinned paint also pulls the cell's alpha toward the brush's,
    // and can lower it: 200 toward 50 with G = 127 gives 126.
    if (cell->amount == 0 && thinning > 0.5f && dry == 0) {
        const float g = a * L * (thinning - 0.5f);
        const int32_t G = RoundHalfAway(t < 33 ? g * z : g);
        const auto ac = static_cast<int32_t>(cell->colour >> 24);
        const int32_t alpha = ac + ((G * (static_cast<int32_t>(P.colour >> 24) - ac + 1)) >> 8);
        cell->colour = WithAlpha(cell->colour, static_cast<uint32_t>(std::clamp(alpha, 0, 255)));
    }
    // D becomes an alpha byte, so it must fit 8 bits before the shift in WithAlpha.
    D = std::clamp(D, 0, 255);
    if (D != 0) GammaBlendPaintCell(*cell, WithAlpha(P.colour, static_cast<uint32_t>(D)), P.gloss, P.sheen,
                                    PaintGammaTables());
}

CToolPropertyTable COilPaintNew::GetPropertyTable() {
    using namespace toolprop;
    // Thinning is the only one of these values that DeriveSettings reads, hence the only row
    // marked Deriving.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kOilPressureProperty),
        Value(kOilThinningProperty, &COilPaintNew::thinning).Saved(0).Deriving(),
        Value(kOilLoadingProperty, &COilPaintNew::loading).Saved(1),
        CheckBox(kOilDryProperty, &COilPaintNew::dry),
        OptionFlag(kOilOptionProperty),
        Button(kOilResetProperty),
    };
    return kRows;
}
