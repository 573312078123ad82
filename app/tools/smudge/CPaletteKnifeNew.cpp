/*
 * Scrapes paint from the canvas into the brush load and lays it down again, or in mode 2 hands the
 * work to CSmudgeNew. DeriveSettings fills the interleaved curves from knifeMode and size, so it
 * has to run again after either changes. OnPickUpCell uses them to split a load cell between a
 * deposit and paint still carried, packed in one word. ApplyToCell lays the mixed load against the
 * grain, scraping wet paint before it adds new.
 */
#include "app/tools/smudge/CPaletteKnifeNew.h"

#include <algorithm>
#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/CGammaTables.h"

namespace {

CPixel WithAlpha(CPixel c, uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFF); }

// Bends y while 0 and 1 stay fixed; y = 0.5 comes out as b, so b above 0.5 lifts the middle.
float Bias(float y, float b) { return y / ((1 / b - 2) * (1 - y) + 1); }

// The load word: the deposit in the low half, the carried paint in units of 20 in the
// high half (kept to 16 bits: more than the half can hold stays at its largest value).
uint32_t LoadWord(int32_t deposit, int32_t rest) {
    // The division drops the remainder: a rest of 59 is stored as 2 and read back by OnPickUpCell
    // as 40. A negative rest becomes 0.
    const int32_t units = rest >= 1 ? std::min(rest / 20, 0xFFFF) : 0;
    return (static_cast<uint32_t>(units) << 16) | static_cast<uint32_t>(deposit & 0xFFFF);
}

// A byte of gloss or sheen moved toward v by weight m, kept to 24 bits.
uint32_t Toward(uint32_t x, uint32_t v, int32_t m) {
    const auto xi = static_cast<int32_t>(x);
    // The + 1 lets m = 255 reach v from below: 0 toward 255 gives (256 x 255) >> 8 = 255.
    return static_cast<uint32_t>(xi + (((static_cast<int32_t>(v) - xi + 1) * m) >> 8)) & 0xFFFFFF;
}

}  // namespace

CPaletteKnifeNew::CPaletteKnifeNew() {
    toolId = kToolPaletteKnife;
    DeriveSettings();
}

void CPaletteKnifeNew::ResetSettings() {
    knifeMode = 0;
    CSmudgeNew::ResetSettings();
}

float CPaletteKnifeNew::GetBrushSize(float p) {
    if (Smudging()) return CSmudgeNew::GetBrushSize(p);
    // Pressure from 0 to 1 changes the scaled part by a fifth: with size 0.5 in the range 4 to
    // 120, p = 0 gives 50.4 and p = 1 gives 62.
    return (p * 10 + 40) / 50 * size * (GetMaxSize() - GetMinSize()) + GetMinSize();
}

float CPaletteKnifeNew::GetSpacingForSize(float s) {
    return Smudging() ? CSmudgeNew::GetSpacingForSize(s) : s / 50 + 2;
}

void CPaletteKnifeNew::DeriveSettings() {
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        float a = 0, b = 0;
        if (knifeMode == 1) {
            // One-sided blade: b falls from 0.95 at point 0 to nearly 0 at the last, while a rises
            // from 0.
            const float x = static_cast<float>(i) / 120;
            const float m = 0.95f * x * x;
            b = 0.95f - m;
            a = 0.95f * Bias(m * m, 0.9f);
        } else {
            // Symmetric blade: x stays within 0.94 either way, so y stays above 0. Curve a peaks
            // in the middle, curve b at both edges.
            const float x = (static_cast<float>(i) - 59.5f) / 59.5f * 0.94f;
            const float y = 0.9025f - x * x;
            b = 1 - 0.95f * Bias(y, 0.85f + 0.12f * std::min(size, 1.0f));
            a = Bias(y, 0.94f);
        }
        curves[i * 2] = a;
        curves[i * 2 + 1] = b;
    }
}

void CPaletteKnifeNew::OnPickUpCell(const CPaintCell* c, CWidePaintCell& e, int32_t i) {
    const float p = currentTrack.sample.pressure;
    const float f = 0.7f + 0.15f * (static_cast<float>(e.sheen & 0xFF) / 255);
    const float cap = p * 2000 * 0.79999995f;
    const auto L = static_cast<int32_t>((e.amount >> 16) * 20);
    const float B = curves[i * 2 + 1];
    // The outer limit is needed because f * (p * f + 0.5) can pass 1. With p = 1, a sheen byte of
    // 0 and B = 0.5, q = 1000 gives 500 x 0.7 x 1.2 = 420.
    const auto take = [&](float q) { return RoundHalfAway(std::min(cap, std::min(q * B, cap) * f * (p * f + 0.5f))); };
    if (!c) {
        const int32_t d = take(static_cast<float>(L));
        const int32_t rest = L - d;
        e.amount = LoadWord(d, rest);
        if (rest >= 1 && (e.colour >> 24) != 0) e.colour = WithAlpha(e.colour, 255);
        return;
    }
    int32_t wf = c->wetness != 0 ? 256 : 0;
    auto C = static_cast<int32_t>((static_cast<uint32_t>(c->amount) * static_cast<uint32_t>(wf)) / 3);
    const auto ca = static_cast<int32_t>(c->colour >> 24);
    int32_t pick = RoundHalfAway(static_cast<float>(ca) * B * 0.7f);
    const auto ea = static_cast<int32_t>(e.colour >> 24);

    // Dry paint: opaque paint still gives a little, thinner paint only colour.
    if (C == 0 && ca > 251) {
        C = RoundHalfAway(static_cast<float>(ca) * curves[i * 2] * p * 0.125f);
        if (C == 0) wf = 256;
    }
    if (C == 0 && ca <= 251) wf = 256;

    int32_t d = 0, rest = 0;
    // A fuller load picks up no paint and deposits from the difference; otherwise the cell's paint
    // joins in. With L = 1000, C = 4000, p = 1, B = 0.5 and a sheen byte of 0, the cap of 1600
    // gives d = 1344 and rest = 3656.
    if (C < L) {
        d = take(static_cast<float>(L - C));
        rest = L - d;
    } else {
        d = take(static_cast<float>(L + C));
        rest = std::max(C - d, 0) + L;
    }
    e.amount = LoadWord(d, rest);
    if (e.amount == 0) pick = RoundHalfAway(static_cast<float>(ca) * 0.5f * p);

    if (pick != 0) {
        // The colour weight m lies between half of pick and pick; a cell with C > 0 gives an empty
        // load the whole of it. For pick = 100, L = 300 and C = 100 it is 100 - 25 / 2 = 88.
        int32_t m = C == 0 ? pick / 2
                           : std::min(255, pick - static_cast<int32_t>(int64_t{pick} * C / (int64_t{L} + C)) / 2);
        if (L < C) m = pick - static_cast<int32_t>(int64_t{pick} * L / C) / 2;
        m = std::clamp(m, 0, 255);
        const CPixel s = WithAlpha(c->colour, static_cast<uint32_t>(m));
        if (ea == 0) {
            e.colour = s;
            e.gloss = c->gloss;
            e.sheen = c->sheen;
        } else {
            GammaBlendPixelOver(e.colour, s, PaintGammaTables());
            e.sheen = Toward(e.sheen, c->sheen, m);
            e.gloss = Toward(e.gloss, c->gloss, m);
        }
    }
    if (d >= 1 && (e.colour >> 24) != 0) {
        e.colour = WithAlpha(e.colour, 255);
    } else if (pick < ea) {
        // With nothing to deposit the alpha eases toward pick: 200 with pick 50 gives 185, before
        // wf scales it.
        const int32_t a = std::min(255, RoundHalfAway(static_cast<float>(ea) * 0.9f + static_cast<float>(pick) * 0.1f));
        e.colour = WithAlpha(e.colour, static_cast<uint32_t>((wf * a) >> 8));
    }
}

zResult CPaletteKnifeNew::StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    // Outside mode 2 the calls name CToolBase, which steps over the smudge's own overrides.
    return Smudging() ? CSmudgeNew::StampFirstSegment(canvas, target, rect)
                      : CToolBase::StampFirstSegment(canvas, target, rect);
}

zResult CPaletteKnifeNew::StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    return Smudging() ? CSmudgeNew::StampSegment(canvas, target, rect) : CToolBase::StampSegment(canvas, target, rect);
}

zResult CPaletteKnifeNew::StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    return Smudging() ? CSmudgeNew::StampLastSegment(canvas, target, rect)
                      : CToolBase::StampLastSegment(canvas, target, rect);
}

void CPaletteKnifeNew::ApplyToCell(CPaintCell* c, int32_t g, zCFPoint* position, float width, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    const auto seed = static_cast<uint32_t>(noiseSeed);
    float x = flip != 0 ? 1 - v : v;
    if (dabKind == 4) {
        const auto n = static_cast<float>(
            ValueNoise2D(&seed, RoundHalfAway(u * 500000) + texturePhase, RoundHalfAway(v * 1000000)));
        x = std::clamp(x + (n - 32768) / 524287, 0.0f, 1.0f);
    }
    CPaintCell W{};
    float a = 0;
    MixBrushLoad(W, a, u, x, width);
    if (dabKind != -1) {
        const auto n = static_cast<float>(
            ValueNoise2D(&seed, RoundHalfAway(u * 40) + texturePhase, RoundHalfAway(v * 20000 * width)));
        const float s = (dabKind == 0 || dabKind == 3) ? (1 - u) * 3.5f : u * 3.5f;
        // Noise adds at most 0.475 and makes the end ragged, yet the tip stays clear: the bump
        // there is about 0.002, so the sum is under 0.5. Where s = 0 the sum is at least 1 and a
        // is kept.
        const float e = std::exp(-0.5f * s * s) + n / 65535 * 0.5f * 0.95f;
        if (e <= 0.5f)
            a = 0;
        else if (e < 0.73f)
            a *= (e - 0.5f) / 0.23f;
    }
    const auto cov = static_cast<float>(coverage);
    int32_t A = RoundHalfAway(static_cast<float>(W.colour >> 24) * cov * a) >> 8;
    const bool wet = c->wetness != 0;
    const int32_t ww = wet ? 256 : 0;
    const int32_t wd = wet ? 0 : 256;
    const int32_t fw = wet ? 256 : 0;

    // The grain limits ease from the previous track point to the current one by a smooth step; u =
    // 0.5 gives k = 128.
    const int32_t k = RoundHalfAway(u * u * (3 - 2 * u) * 256);
    const int32_t hi = previousTrack.grainMax + (((currentTrack.grainMax - previousTrack.grainMax) * k) >> 8);
    const int32_t lo = previousTrack.grainMin + (((currentTrack.grainMin - previousTrack.grainMin) * k) >> 8);
    g = std::clamp(g, std::min(lo, hi), std::max(lo, hi));
    // Dry paint counts as relief at half its amount, since wd is 0 on wet cells.
    g += (c->amount * wd) >> 9;

    const int32_t am = RoundHalfAway(static_cast<float>(W.amount) * 0.99f);
    const int32_t T = std::clamp(lo + (am * A) / 1900 - g, 0, 65535);

    // Scraping: only wet cells lose paint.
    const float pr0 = previousTrack.sample.pressure + (currentTrack.sample.pressure - previousTrack.sample.pressure) * u;
    const float pr = pr0 < 1 ? pr0 * pr0 : 1;
    // The added 280 makes thin paint lose a larger share. The clamp below leaves at least 5 units,
    // and a cell with 5 or fewer loses nothing.
    const int32_t s = RoundHalfAway(pr * a * static_cast<float>(A) * cov * static_cast<float>(fw) *
                                    (1.0f / 16777216) * static_cast<float>(c->amount + 280));
    const int32_t amount = c->amount;
    c->amount = static_cast<uint16_t>(amount - std::clamp(s, 0, std::max(amount - 5, 0)));

    // Laying: the cell is raised toward the blade's flat top.
    const int32_t dlt = T - ((c->amount * ww) >> 8);
    if (dlt >= 1) c->amount = static_cast<uint16_t>(std::min(c->amount + ((dlt * A) >> 8), 65535));

    if (am < 33) {
        // Thin paint catches on the grain peaks.
        const float r = static_cast<float>(am) * 0.03125f;
        // At am = 32, r is 1 and q is 256, so A passes unchanged and meets the thick case without
        // a jump. At r = 0 the height in the grain scales it: A = 128 halfway up gives (128 x 0.5
        // x 128) >> 8 = 32.
        const float q = static_cast<float>(256 - A) * r + static_cast<float>(A);
        float den = static_cast<float>(g < hi ? hi - lo : g - lo);
        if (den < 2) den = 1.0f;
        A = RoundHalfAway((r * q + q * (static_cast<float>(g - lo) / den) * (1 - r)) * static_cast<float>(A)) >> 8;
        const auto alpha = static_cast<int32_t>(c->colour >> 24);
        if (c->amount == 0 && am == 0 && alpha != 0) {
            const int32_t t = RoundHalfAway(pr0 * cov * a / 20);
            const int32_t na = alpha + ((t * (static_cast<int32_t>(W.colour >> 24) - alpha + 1)) >> 8);
            c->colour = WithAlpha(c->colour, static_cast<uint32_t>(std::clamp(na, 0, 255)));
        }
    } else {
        c->wetness = 65535;
    }
    A = std::clamp(A, 0, 255);
    if (A != 0) GammaBlendPaintCell(*c, WithAlpha(W.colour, static_cast<uint32_t>(A)), W.gloss, W.sheen,
                                    PaintGammaTables());
}

CToolPropertyTable CPaletteKnifeNew::GetPropertyTable() {
    using namespace toolprop;
    // A stored negative mode reads as 1; a mode above 2 is kept and paints as mode 0.
    constexpr auto kStoredMode = [](int32_t mode) { return mode < 0 ? 1 : mode; };
    // Static storage keeps the rows alive after the call returns.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kKnifePressureProperty),
        Choice(kKnifeModeProperty, &CPaletteKnifeNew::knifeMode, 3, 50130, 50135).Saved(0).Deriving().ReadsAs(+kStoredMode),
        Button(kKnifeResetProperty),
    };
    return kRows;
}
