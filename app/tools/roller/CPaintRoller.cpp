/*
 * Rolls paint from a load that trades colour and amount with the canvas. OnStrokeBegin refills the
 * load, OnPickUpCell splits each load cell's paint into what it lays now and what it holds back,
 * and ApplyToCell scrapes the canvas cell before laying that share on it. The two halves of a load
 * cell's amount carry this split between the methods. noiseSeed links them as well: the stroke
 * start advances it, and ApplyToCell builds its texture from it.
 */
#include "app/tools/roller/CPaintRoller.h"

#include <algorithm>
#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/DabEnds.h"
#include "app/tools/spray/SprayGeometry.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/CGammaTables.h"

namespace {

CPixel WithAlpha(CPixel c, uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFF); }

// The load word: what the cell lays per dab in the low half, the paint it still holds
// (in units of 20) in the high half, kept to 16 bits.
uint32_t LoadWord(int32_t lays, int32_t rest) {
    // Whole units only, so a rest of 130 is stored as 6 and read back as 120.
    const int32_t units = rest >= 1 ? std::min(rest / 20, 0xFFFF) : 0;
    return (static_cast<uint32_t>(units) << 16) | static_cast<uint32_t>(std::clamp(lays, 0, 0xFFFF));
}

// v moved from the cell's value s toward it by m, kept to 24 bits.
uint32_t FromCell(uint32_t v, uint32_t s, int32_t m) {
    const auto si = static_cast<int32_t>(s);
    // With v = 200, s = 100 and m = 128 the result is 150; m = 0 gives the cell's value.
    return static_cast<uint32_t>(si + (((static_cast<int32_t>(v) - si + 1) * m) >> 8)) & 0xFFFFFF;
}

}  // namespace

CPaintRoller::CPaintRoller() {
    toolId = kToolPaintRoller;
    optionFlag = 1;
    pressureSetting = 0.25f;
    DeriveSettings();
}

void CPaintRoller::ResetSettings() {
    loading = 0.5f;
    thinning = 0.5f;
    optionFlag = 1;
    CToolBase::ResetSettings();
    // Set after the base call, so the roller's own value is the one that stays.
    pressureSetting = 0.25f;
}

float CPaintRoller::GetBrushSize(float) { return GetMinSize() + size * (GetMaxSize() - GetMinSize()); }

void CPaintRoller::DeriveSettings() {
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        // Flat across the roller, fading over five points at each end.
        float y = 0.97f;
        if (i < 5)
            y = static_cast<float>(i) / 5 * 0.97f;
        else if (i > 115)
            y = static_cast<float>(119 - i) / 5 * 0.97f;
        // The divisor makes the ends very steep: the value drops from 1 at the outermost point to
        // about 0.1 at the next and 0.06 across the middle. OnPickUpCell therefore releases paint
        // far more freely at the ends.
        curves[i * 2 + 1] = y / ((1 - y) * -0.98989904f + 1) * -0.94f + 1;
        curves[i * 2] = y / ((1 - y) * -0.97959185f + 1) * 0.96f;
    }
    noiseScale = 710 * size + 2840;
}

void CPaintRoller::OnStrokeBegin() {
    CPixel c = GetCurrentColour();
    c = (((c >> 8) * 51) & 0xFF000000) | (c & 0x00FFFFFF);
    const auto sh = static_cast<uint32_t>(RoundHalfAway(GetCurrentSheen() * 255));
    // The refill is in units of 20 and shrinks as the roller widens: size and loading at 0.5 give
    // 1552.
    const auto r = static_cast<uint32_t>(RoundHalfAway((9550 - 6685 * std::min(size, 1.0f)) * loading * loading));
    RandomState random = spray::LoadRandom(noiseSeed);
    for (CWidePaintCell& E : currentTrack.load) {
        GammaBlendPixelOver(E.colour, c, PaintGammaTables());
        // The amount is replaced while the colour above is only blended, so an old load tints the
        // new stroke but adds no paint to it. The low half starts at a random 0 to 3.
        E.amount = ((r & 0xFFFF) << 16) | (DrawRandom(random) & 3);
        E.gloss = 250;
        E.sheen = sh;
    }
    noiseSeed = spray::StoreRandom(random);
}

void CPaintRoller::OnPickUpCell(const CPaintCell* cell, CWidePaintCell& E, int32_t i) {
    const float p = currentTrack.sample.pressure;
    // Caps what one dab lays. With thinning 0.5 the cap is 62.5 at pressure 0.5 and 10 at full
    // pressure.
    const float k = 60 * (1 - p * p * p) * (1.5f - thinning);
    const float cap = k > 0 ? k + 10 : 10.0f;
    const auto L0 = static_cast<int32_t>((E.amount >> 16) * 20);
    const float B = curves[i * 2 + 1];
    if (!cell) {
        // Without a cell there is nothing to take up, so the load only releases paint, 30 times as
        // readily as in a normal dab but under the same cap.
        const int32_t T = RoundHalfAway(std::min(static_cast<float>(L0) * B * 30, cap));
        const int32_t rest = L0 - T;
        E.amount = LoadWord(T, rest);
        if (rest > 0 && (E.colour >> 24) != 0) E.colour = WithAlpha(E.colour, 255);
        return;
    }
    // Dry paint is not picked up. A wet amount of 30 counts as 2560 on the load's scale.
    const int32_t W = cell->wetness != 0 ? (256 * cell->amount) / 3 : 0;
    const float taken = static_cast<float>(L0) * B * (dabKind == 4 ? 30.0f : 1.0f);
    const int32_t T = RoundHalfAway(std::min(taken, cap));
    // What is gained and not laid goes back into the load, less the rounding to whole units.
    E.amount = LoadWord(T, L0 + W - T);
    const int32_t a1 = RoundHalfAway(static_cast<float>(cell->colour >> 24) * B);
    const auto ea = static_cast<int32_t>(E.colour >> 24);
    CPixel c = E.colour;
    if (W != 0 && a1 != 0) {
        int32_t m = 0;
        if (L0 < W) {
            // The cell's colour counts for more when it holds more than the load. With L0 = 1000,
            // W = 3000 and a1 = 15, m is 15 + 90 = 105.
            m = std::min(a1 + ((255 - a1) * W / (L0 + W)) / 2, 255);
            E.sheen = FromCell(E.sheen, cell->sheen, m);
            E.gloss = FromCell(E.gloss, cell->gloss, m);
        } else {
            m = std::min(a1 - (a1 * W / (L0 + W)) / 2, 255);
        }
        GammaBlendPixelOver(c, WithAlpha(cell->colour, static_cast<uint32_t>(std::max(m, 0))), PaintGammaTables());
    }
    if (T < 1) {
        if (a1 < ea) {
            // A load with nothing to lay fades a tenth of the way towards the cell's weighted
            // alpha: 255 against 15 becomes 231.
            const int32_t a = RoundHalfAwayDouble(static_cast<double>(ea) * 0.9 + static_cast<double>(a1) * 0.1);
            c = WithAlpha(c, static_cast<uint32_t>(std::clamp(a, 0, 255)));
        }
    } else {
        c = WithAlpha(c, 255);
    }
    E.colour = c;
}

void CPaintRoller::ApplyToCell(CPaintCell* cell, int32_t h, zCFPoint* position, float w, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    // The noise calls get a local copy, so they cannot change noiseSeed between cells.
    const auto seed = static_cast<uint32_t>(noiseSeed);
    float x = flip != 0 ? 1 - v : v;
    if (dabKind == 4) {
        const auto n = static_cast<float>(
            ValueNoise2D(&seed, RoundHalfAway(u * 500000) + texturePhase, RoundHalfAway(v * 100000)));
        // Roughens a tap's outline by up to about 0.06 of the width either way.
        x = std::clamp(x + (n - 32768) / 524287, 0.0f, 1.0f);
    }
    CPaintCell P{};
    float L = 0;
    MixBrushLoad(P, L, u, x, w);
    if (dabKind != -1) {
        float F = 0, lo = 0.5f, hi = 0.73f;
        if (dabKind == 4) {
            const auto N = static_cast<float>(ValueNoise2D(&seed, RoundHalfAway((0.8f * w + 40) * u) + texturePhase,
                                                           RoundHalfAway(2 * noiseScale * v * w)));
            // More loading lowers the threshold, so a tap comes out more solid: loading 0.5 gives
            // 0.25, loading 1 gives 0.1.
            lo = (1 - loading) * 0.3f + 0.1f;
            hi = lo + 0.23f;
            F = std::min(DabGauss(u - 0.5f), thinning * 0.7f + 0.3f) + N / 65535 * lo - 0.2f;
        } else {
            const auto N = static_cast<float>(
                ValueNoise2D(&seed, RoundHalfAway(u * 40) + texturePhase, RoundHalfAway(noiseScale * v * w)));
            F = ((dabKind == 0 || dabKind == 3) ? DabGauss(1 - u) : DabGauss(u)) + N / 65535 * 0.475f;
        }
        // Cuts holes where F is low and ramps the edges. With the limits 0.5 and 0.73, F = 0.615
        // halves L.
        if (F <= lo)
            L = 0;
        else if (F < hi)
            L = L * (F - lo) / (hi - lo);
    }
    const auto a = static_cast<float>(coverage);
    int32_t D = RoundHalfAway(static_cast<float>(P.colour >> 24) * a * L) >> 8;
    const float P1 = previousTrack.sample.pressure + (currentTrack.sample.pressure - previousTrack.sample.pressure) * u;
    const int32_t s = RoundHalfAway(u * 256);
    const int32_t lo = previousTrack.grainMin + (((currentTrack.grainMin - previousTrack.grainMin) * s) >> 8);
    const int32_t hi = previousTrack.grainMax + (((currentTrack.grainMax - previousTrack.grainMax) * s) >> 8);
    h = std::clamp(h, std::min(lo, hi), std::max(lo, hi));
    const int32_t H0 = cell->amount;
    // Dry paint raises the surface by half its amount; wet paint does not count, as the roller can
    // push it aside.
    const int32_t hh = cell->wetness == 0 ? h + ((H0 * 256) >> 9) : h;
    const int32_t t = RoundHalfAway(std::max(1 - P1, 0.0f) * (1 - 0.5f * thinning) * static_cast<float>(P.amount));
    // Paint fills up to a level, not by a fixed step. With lo 100, t 34 and D 254 the level is
    // 133, so a cell at 120 gets 13 and one above 133 gets none.
    const int32_t target = std::clamp(lo + ((t * D) >> 8) - hh, 0, 65535);

    // Pressing flattens what is there; what it cannot take from the amount it takes
    // from the rest of the cell.
    const int32_t E = std::max(RoundHalfAway(((P1 * P1 * L * a) / 240 + 1) * static_cast<float>(D) / 255 *
                                             static_cast<float>(H0 + 2 * (hi - h))),
                               0);
    cell->amount = static_cast<uint16_t>(H0 - std::min(E, H0));
    if (cell->amount == 0) {
        // If 50 is to be scraped from an amount of 30, the remaining 20 comes off the alpha,
        // wetness, gloss and sheen, each stopping at 0.
        const int32_t excess = E - H0;
        const auto less = [excess](int32_t value) { return std::max(value - excess, 0); };
        cell->colour = WithAlpha(cell->colour, static_cast<uint32_t>(less(static_cast<int32_t>(cell->colour >> 24))));
        cell->wetness = static_cast<uint16_t>(less(cell->wetness));
        cell->gloss = static_cast<uint8_t>(less(cell->gloss));
        cell->sheen = static_cast<uint8_t>(less(cell->sheen));
    }
    // Laying.
    cell->amount = static_cast<uint16_t>(std::min(cell->amount + ((RoundHalfAway(a * L) * (target + 1)) >> 8), 65535));
    if (t > 10) cell->wetness = 65535;
    // A thin layer colours raised grain more than the hollows. At t = 32 the formula returns D
    // unchanged, so it joins the thick case smoothly; at t = 0 with D = 200 and q = 0.5 it gives
    // 78.
    if (t < 33) {
        const float z = static_cast<float>(t) / 32;
        const float e = static_cast<float>(256 - D) * z + static_cast<float>(D);
        float q = 0;
        if (hi == lo) {
            q = 1 - 0.5f * P1;
        } else {
            // Surfaces above the grain's top are measured against themselves, which holds q at 1.
            int32_t R = hh < hi ? hi - lo : hh - lo;
            if (R < 2) R = 1;
            q = static_cast<float>(hh - lo) / static_cast<float>(R);
        }
        D = RoundHalfAway((z * e + q * e * (1 - z)) * static_cast<float>(D)) >> 8;
    }
    D = std::clamp(D, 0, 255);
    if (D != 0) GammaBlendPaintCell(*cell, WithAlpha(P.colour, static_cast<uint32_t>(D)), P.gloss, P.sheen,
                                    PaintGammaTables());
}

CToolPropertyTable CPaintRoller::GetPropertyTable() {
    using namespace toolprop;
    // No row is marked Deriving: the curves are fixed and noiseScale depends on size, while
    // thinning and loading are read directly where they are used.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kRollerPressureProperty),
        Value(kRollerThinningProperty, &CPaintRoller::thinning).Saved(0),
        Value(kRollerLoadingProperty, &CPaintRoller::loading).Saved(1),
        OptionFlag(kRollerOptionProperty),
        Button(kRollerResetProperty),
    };
    return kRows;
}
