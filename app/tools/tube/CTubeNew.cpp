/*
 * Lays down paint from a tube: tables derived from the brush size give each cell a height and an
 * opacity by its place in the dab, and the cell's paint amount, wetness and colour change to
 * match. DeriveSettings has to run before ApplyToCell, which samples those tables. ApplyToCell
 * works in a fixed order: it shapes the dab by dabKind, flattens the paint already there, adds
 * ridges, exchanges wet paint and blends the colour last. The stroke state it reads, such as flip,
 * dabKind and the grain ranges, is set by the stamping code.
 */
#include "app/tools/tube/CTubeNew.h"

#include <algorithm>
#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/CGammaTables.h"

namespace {

constexpr float kPi = 3.1415927f;

// Pushes v in [0, 1] towards 0 (k > 0) or 1 (-1 < k < 0), keeping both ends.
float Bias(float v, float k) { return v / ((1 - v) * k + 1); }

float Gauss(float t) { return std::exp(-(t * t) / 2); }

}  // namespace

CTubeNew::CTubeNew() {
    toolId = kToolPaintTube;
    DeriveSettings();
}

void CTubeNew::ResetSettings() {
    pressureSetting = 0.5f;
    DeriveSettings();
}

// p must not exceed 1, or the root's argument turns negative. At size 1, pressure 0 gives 32.4,
// 0.6 gives 40.92 and 1 gives 75.
float CTubeNew::GetBrushSize(float p) {
    return 4 + (75 - 4) * ((1 - std::sqrt(1 - p * p)) * 30 + 20) * size / 50;
}

void CTubeNew::DeriveSettings() {
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const auto d = static_cast<float>(i - 60);
        // Entries are interleaved pairs: the odd one is a half circle, 0 at i = 0 and 1 at i = 60,
        // the even one flat apart from the end ramps below. More than 121 points would make the
        // root's argument negative.
        curves[i * 2 + 1] = std::sqrt(3600 - d * d) / 60;
        curves[i * 2] = 1.0f;
    }
    const float s = GetBrushSize(1.0f);
    // The ramp grows with the square of the size up to 10 points, where both formulas meet at 110.
    // Size 75 gives 5 points, 0 to 0.8 in steps of 0.2, mirrored at the far end. When n is 0 the
    // loop body, which divides by it, does not run.
    const int32_t n = s < 110 ? RoundHalfAway((s / 10) * (s / 120)) : RoundHalfAway(11 * 0.9166667f);
    for (int32_t i = 0; i < n && i < kCurvePoints; ++i) {
        const float ramp = static_cast<float>(i) / static_cast<float>(n);
        curves[i * 2] = ramp;
        curves[(kCurvePoints - 1 - i) * 2] = ramp;
    }
    for (int32_t i = 0; i < kCurvePoints; ++i)
        profile[i] = 1 - (std::cos(2 * kPi * static_cast<float>(i) / 119) * 0.5f + 0.5f);
}

void CTubeNew::ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width, int32_t coverage) {
    const float along = position->x;
    const float across = position->y;
    const uint32_t seed = static_cast<uint32_t>(noiseSeed);
    const float x = flip != 0 ? 1 - across : across;
    float A = 0, B = 0;
    SampleCurvePair(A, B, x, width);
    const float T = SampleCurve(profile, x, width);

    const CPixel colour = GetCurrentColour();
    const int32_t sheen = RoundHalfAway(255 * GetCurrentSheen());
    const float p0 = previousTrack.sample.pressure;
    const float p = p0 + (currentTrack.sample.pressure - p0) * along;
    const float sizeCap = std::min(size, 1.0f);
    int32_t M = RoundHalfAway(sizeCap * 20000);
    const float w1 = std::min(width, 75.0f);
    const float f = w1 * 0.045f / 75 + 0.95f;
    const float T1 = Bias(T, 1 / f - 2);

    // Shaping by dab kind, then flattening the paint under the tube.
    const auto ragged = [&]() {
        return static_cast<int32_t>(FractalValueNoise(
            &seed, RoundHalfAway(10000 * width * along + static_cast<float>(200 * strokeCount)),
            RoundHalfAway(10000 * width * across)));
    };
    float F = 0;
    switch (dabKind) {
    case -1:
        // Dividing by 285 keeps a body dab from clearing the cell: coverage 255 removes 89 percent
        // at most.
        F = Bias(B, 0.22222233f) / 285;
        break;
    case 0:
    case 2:
    case 3: {
        // Kind 2 fades out as along grows; kinds 0 and 3 fade in towards the leading edge. On the
        // centre line g drops to 0.1 at t = 0.61, so only about 31 percent of the dab's length,
        // next to the stroke, carries paint.
        const float t = dabKind == 2 ? 2 * along : 2 * (1 - along);
        const float g = Gauss(3.5f * (across - 0.5f)) * Gauss(3.5f * t);
        if (g <= 0.1f)
            A = 0;
        else if (g < 0.3f)
            A = (g - 0.1f) / 0.20000002f * A;
        F = Bias(A, -0.75f) / 255;
        break;
    }
    case 1: {
        const float u = 2 * (along - 0.5f);
        const float v = 2 * (across - 0.5f);
        const float d = static_cast<float>(ragged() - 32768) / 196608 + std::sqrt(u * u + v * v);
        if (d <= 0.9f) {
            const float e = d / 0.9f;
            M = M + RoundHalfAway((1 - Bias(e, -0.6666666f)) * static_cast<float>(M) * 4);
        } else if (d <= 1) {
            // Only the leading half is cut to the ragged oval; the trailing half stays whole to
            // join the stroke. At d = 0.95, A is 0.5.
            if (u > 0) A = (d - 0.9f) * (-10) + 1;
        } else if (u > 0) {
            A = 0;
        }
        F = Bias(A, -0.75f) / 255;
        break;
    }
    case 4: {
        const float u = 2 * (along - 0.5f);
        const float v = 2 * (across - 0.5f);
        const float angle = std::atan2(u, v);
        const float r = std::sqrt(u * u + v * v);
        const float q1 = static_cast<float>(ragged() - 32768) / 196608;
        const auto q2 = static_cast<float>(ValueNoise1D(
            &seed, RoundHalfAway(((100 - w1) * 50000 + 500000) * angle + static_cast<float>(200 * strokeCount))));
        const float d = (q2 - 32768) * r / 1572864 + q1 + r;
        float e1;
        if (d <= 0.9f) {
            const float e = d / 0.9f;
            const auto Mf = static_cast<float>(M);
            // Replaces M instead of adding to it: four times as high at the centre, 0 at the rim.
            // Above half pressure a ring is added, whose two factors make it vanish at e = 0 and e
            // = 1.
            int32_t M1 = RoundHalfAway((1 - Bias(e, -0.6666666f)) * Mf * 4);
            if (p > 0.5f) M1 += RoundHalfAway(4 * Mf * Bias(e, 6.333334f) * (1 - Bias(e, 10.5f)) * (2 * p - 1));
            M = M1;
            e1 = e;
        } else {
            A = d <= 1 ? (d - 0.9f) * (-10) + 1 : 0;
            M = 0;
            e1 = d;
        }
        // e1 is capped at 1 because the cosine would rise again beyond the rim.
        const float s = (std::cos(std::min(e1, 1.0f) * kPi) + 1) / 2.0000009536743164f;
        F = Bias(s, -0.75f) / 255;
        break;
    }
    default:
        break;
    }
    // The removed share is capped at 1 so that the unsigned amount cannot drop below zero and
    // wrap.
    const int32_t amount0 = cell->amount;
    cell->amount = static_cast<uint16_t>(
        amount0 - RoundHalfAway(std::min(1.0f, static_cast<float>(coverage) * F) * static_cast<float>(amount0)));

    int32_t a = RoundHalfAway(static_cast<float>(colour >> 24) * static_cast<float>(coverage) * A) >> 8;

    if (dabKind != 4) {
        // Ridges along the stroke, from its distance along the path.
        const float pp = along * lastSegmentLength + pathLength;
        const float k1 = 5000 - 3500 * sizeCap;
        const float r1 = static_cast<float>(ValueNoise1D(&seed, RoundHalfAway(k1 * pp))) / 300000;
        float sn = 0, cs = 0;
        LookupSinCos(std::fabs(1.4f * (across - 0.5f)), sn, cs);
        const float q = (cs + r1) * width + pp;
        const float k2 = 8000 * q - 3000 * sizeCap;
        const float nB = static_cast<float>(ValueNoise1D(&seed, RoundHalfAway(k2))) / 65536;
        const float sv = std::fabs(std::sin(q / (3.5f * sizeCap + 0.5f)));
        const float ridge = sv * sv * (3 - 2 * sv) * nB;
        const float g2 =
            static_cast<float>(ValueNoise2D(&seed, RoundHalfAway(300 * pp), RoundHalfAway(20000 * width * (across - 0.5f)))) /
            65535;
        float bump = Bias(g2, -0.75f) * 512;
        if (p > 0.5f) bump += ridge * static_cast<float>(M) * 0.25f * (p - 0.5f);
        M = M + RoundHalfAway(bump);
        if (M < 1) M = 0;
    }

    // The grain band between the two dabs' grain statistics.
    const int32_t k = RoundHalfAway(256 * along);
    const int32_t gmax = previousTrack.grainMax + (((currentTrack.grainMax - previousTrack.grainMax) * k) >> 8);
    const int32_t gmin = previousTrack.grainMin + (((currentTrack.grainMin - previousTrack.grainMin) * k) >> 8);
    const int32_t range = gmax - gmin;
    // Grain above the band is held at gmax: in a band of 20 to 60, grain 90 becomes 60.
    if (range < grain - gmin) grain = gmin + (grain < gmin ? 0 : range);

    const int32_t amount1 = cell->amount;
    const int32_t wet = cell->wetness != 0 ? amount1 : 0;
    // Wet paint is counted in wet and left out of the base; dry paint raises the base by half its
    // amount, so 1000 on grain 40 gives 540.
    const int32_t base = cell->wetness != 0 ? grain : ((256 * amount1) >> 9) + grain;

    float Bk = B;
    if (dabKind != 4) {
        // With a at most 255 and T1 at most 1 this never exceeds wet, so the subtraction below
        // cannot wrap.
        const auto taken = static_cast<int32_t>(static_cast<float>(a) * static_cast<float>(wet) * T1 / 255);
        cell->amount = static_cast<uint16_t>(static_cast<uint32_t>(amount1 - taken));
    } else {
        Bk = 1.0f;
    }
    const int32_t dep = RoundHalfAway(static_cast<float>(a) * static_cast<float>(M) * Bk / 1760);
    int32_t v = gmin + dep + wet - base;
    v = v < 0 ? 0 : (v > 65535 ? 65535 : v);
    cell->amount = static_cast<uint16_t>(cell->amount +
                                         ((static_cast<uint32_t>(v - wet) * static_cast<uint32_t>(a)) >> 8));
    if (coverage * a != 0) cell->wetness = 65535;

    if (M <= 32) {
        // Thin paint settles into the grain's valleys.
        const float w = static_cast<float>(M) / 32;
        // At M = 32 the result equals a, so there is no jump at the threshold. At M = 0 it shrinks
        // to a * a * h / 256: a = 200 with h = 0.5 gives 78.
        const float c = static_cast<float>(256 - a) * w + static_cast<float>(a);
        int32_t den = gmax > base ? range : base - gmin;
        if (den < 2) den = 1;
        const float h = static_cast<float>(base - gmin) / static_cast<float>(den);
        a = RoundHalfAway((w * c + c * h * (1 - w)) * static_cast<float>(a)) >> 8;
    }
    // A deposit beyond the alpha range would wrap into the colour's other channels.
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    // Amount and wetness have already been updated here; only the colour blend is skipped.
    if (a == 0) return;
    GammaBlendPaintCell(*cell, (static_cast<uint32_t>(a) << 24) | (colour & 0x00FFFFFF), 254,
                        static_cast<uint32_t>(std::clamp(sheen, 0, 255)), PaintGammaTables());
}

CToolPropertyTable CTubeNew::GetPropertyTable() {
    using namespace toolprop;
    static constexpr CToolPropertyRow kRows[] = {Pressure(kTubePressureProperty), Button(kTubeResetProperty)};
    return kRows;
}
