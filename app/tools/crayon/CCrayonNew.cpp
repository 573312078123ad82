/*
 * Lays down two dry media, crayon and chalk, cell by cell, through one deposit and wear law. The
 * crayon works through a brush load: the stroke start tints it, each pick-up mixes canvas paint
 * and then the current colour into it, and applying a cell draws colour, gloss and sheen from it.
 * The chalk skips the load and takes the current colour directly, with noise from a seed that
 * advances as it deposits. Both constructors fill the curves table, which the crayon's pick-up
 * reads, so it must be derived before a stroke.
 */
#include "app/tools/crayon/CCrayonNew.h"

#include <algorithm>
#include <cmath>

#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/crayon/DryMedia.h"
#include "app/tools/shape/DabEnds.h"
#include "framework/imaging/pixel/CGammaTables.h"

namespace {

CPixel WithAlpha(CPixel c, uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFF); }

// Both tools widen with pressure from 40/50 to the full size.
float DrySize(CToolBase& tool, float p) {
    // Pressure must stay within 0 .. 1, or the root turns NaN. With sizes 2.5 and 75 and tool.size
    // 1, pressure 0 gives 2.5 + 72.5 x 0.8 = 60.5 and pressure 1 gives 75.
    const float mn = tool.GetMinSize();
    const float mx = tool.GetMaxSize();
    return mn + (mx - mn) * ((1 - std::sqrt(1 - p * p)) * 10 + 40) * tool.size / 50;
}

// A byte moved toward a target by floor((target - value) x f / 256).
uint32_t MoveByte(uint32_t value, int32_t target, int32_t f) {
    // The shift rounds down, so falling moves go slightly further: at f 180, 100 toward 200 gives
    // 170, but 200 toward 100 gives 129. An f of 256 lands exactly on the target.
    const int32_t v = static_cast<int32_t>(value & 0xFF);
    const int32_t step = (target - v) * f;
    return static_cast<uint32_t>(v + (step >> 8)) & 0xFF;
}

// A parabola over 0 .. 120: about 0 at both ends and 0.9025 at 60.
float CurveX(float x) {
    const float t = (x - 60) / 60 * 0.95f;
    return 0.9025f - t * t;
}

}  // namespace

CCrayonNew::CCrayonNew() {
    toolId = kToolCrayon;
    DeriveSettings();
}

void CCrayonNew::ResetSettings() {
    softness = 0.5f;
    CToolBase::ResetSettings();
}

float CCrayonNew::GetBrushSize(float p) { return DrySize(*this, p); }

void CCrayonNew::OnStrokeBegin() {
    const CPixel c = GetCurrentColour();
    const int32_t sh = RoundHalfAway(GetCurrentSheen() * 255);
    // Gloss target runs from 230 at no sheen to 254 at full sheen.
    const int32_t gl = ((sh * 25) >> 8) + 230;
    for (CWidePaintCell& E : currentTrack.load) {
        CPixel out = c;
        // Shifting before multiplying keeps the product within 32 bits; the mask then leaves only
        // the scaled alpha, so 255 becomes 180.
        GammaBlendPixelOver(out, (((E.colour >> 8) * 181) & 0xFF000000) | (E.colour & 0x00FFFFFF), PaintGammaTables());
        E.colour = out;
        E.sheen = MoveByte(E.sheen, sh, 180);
        E.gloss = MoveByte(E.gloss, gl, 180);
        E.amount = 0;
    }
}

void CCrayonNew::DeriveSettings() {
    // Sizes below 1 weaken the bias, which lifts the second curve's middle: about 0.054 at size 1,
    // nearer 0.069 as size approaches 0. Its ends stay near 1.
    const float k = size < 1 ? 0.12f * size : 0.12f;
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        const float q = CurveX(static_cast<float>(i));
        curves[i * 2] = q;
        curves[i * 2 + 1] = q / ((1 / (k + 0.84f) - 2) * (1 - q) + 1) * -0.95f + 1;
    }
}

void CCrayonNew::OnPickUpCell(const CPaintCell* cell, CWidePaintCell& E, int32_t index) {
    if (!cell) return;
    const float p = currentTrack.sample.pressure;
    const int32_t k = RoundHalfAway((dabKind == 0 ? 200.0f : 128.0f) * p);
    // The cache starts as NaN, which equals nothing, so the first pick-up always computes the
    // power.
    if (!(p == powPressure)) {
        powPressure = p;
        powScale = std::pow(p, 5.0f) * 255;
    }
    // The floor of 3 lets some current colour in even where the curve is 0. At the curve's peak,
    // pressure 1 gives 230 and pressure 0.5 only 7.
    const int32_t m = std::clamp(RoundHalfAway(powScale * curves[index * 2]), 3, 255);
    const CPixel current = GetCurrentColour();
    const CGammaTables& tables = PaintGammaTables();
    CPixel c = E.colour;
    GammaBlendPixelOver(c, WithAlpha(cell->colour, ((cell->colour >> 24) * static_cast<uint32_t>(k + 1)) >> 8),
                        tables);
    // Blended after the canvas colour, so fresh pigment covers what was picked up; the reverse
    // order would let canvas paint dominate.
    GammaBlendPixelOver(c, WithAlpha(current, ((current >> 24) * static_cast<uint32_t>(m + 1)) >> 8), tables);
    E.colour = c;
    const int32_t sh = RoundHalfAway(GetCurrentSheen() * 255);
    E.sheen = MoveByte(E.sheen, sh, m + 1);
    E.gloss = MoveByte(E.gloss, 230, m + 1);
}

void CCrayonNew::ApplyToCell(CPaintCell* cell, int32_t h, zCFPoint* position, float w, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    // Only the load lookup is mirrored; the dab ends are shaped with the unflipped v.
    const float x = flip != 0 ? 1 - v : v;
    CPaintCell P{};
    float L = 0;
    MixBrushLoad(P, L, u, x, w);
    L = ShapeDabEnds(dabKind, u, v, L);
    const DryMediaDeposit d = DryMediaLaw(*this, *cell, h, u, L, P.colour >> 24, coverage, true, softness);
    if (d.alpha > 0)
        GammaBlendPaintCell(*cell, WithAlpha(P.colour, static_cast<uint32_t>(d.alpha)), P.gloss, P.sheen,
                            PaintGammaTables());
    // Wear is applied even when nothing was deposited.
    DryMediaWear(*cell, d.wear);
}

CChalkNew::CChalkNew() {
    toolId = kToolChalk;
    DeriveSettings();
}

float CChalkNew::GetBrushSize(float p) { return DrySize(*this, p); }

void CChalkNew::DeriveSettings() {
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        curves[i * 2] = CurveX(static_cast<float>(i));
        // The chalk uses only the first curve of each pair; its lookup discards the second.
        curves[i * 2 + 1] = 0;
    }
}

void CChalkNew::ApplyToCell(CPaintCell* cell, int32_t h, zCFPoint* position, float w, int32_t coverage) {
    const float u = position->x;
    const float v = position->y;
    const float x = flip != 0 ? 1 - v : v;
    float L = 0, unused = 0;
    SampleCurvePair(L, unused, x, w);
    L = ShapeDabEnds(dabKind, u, v, L);
    const CPixel colour = GetCurrentColour();
    const DryMediaDeposit d = DryMediaLaw(*this, *cell, h, u, L, colour >> 24, coverage, false, 0);
    if (d.alpha > 0) {
        // The seed's low and high words advance once per deposited cell.
        auto r0 = static_cast<uint32_t>(static_cast<uint64_t>(noiseSeed) & 0xFFFFFFFFu);
        auto r1 = static_cast<uint32_t>(static_cast<uint64_t>(noiseSeed) >> 32);
        // The added constants keep a zero seed from sticking at zero. Each product is of 16-bit
        // halves, so the sums fit 32 bits.
        r0 = (r0 & 0xFFFF) * 36969u + (r0 >> 16) + 214013u;
        r1 = (r1 & 0xFFFF) * 18000u + (r1 >> 16) + 0x9E3779B9u;
        noiseSeed = static_cast<int64_t>((static_cast<uint64_t>(r1) << 32) | r0);
        const uint32_t z = (r0 ^ r1) & 0xFFFF;
        const auto a = static_cast<uint32_t>(d.alpha);
        const auto sheen = static_cast<uint32_t>(RoundHalfAway(GetCurrentSheen() * static_cast<float>(z))) >> 8;
        // One random z scales both gloss and sheen, so they rise together; alpha 200 with z 32768
        // gives gloss 100.
        GammaBlendPaintCell(*cell, WithAlpha(colour, a), (a * z) >> 16, sheen, PaintGammaTables());
    }
    DryMediaWear(*cell, d.wear);
}

CToolPropertyTable CCrayonNew::GetPropertyTable() {
    using namespace toolprop;
    // Static storage keeps the rows alive after the return.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kDryPressureProperty),
        Value(kCrayonSoftnessProperty, &CCrayonNew::softness).Saved(0),
        Button(kDryResetProperty),
    };
    return kRows;
}

CToolPropertyTable CChalkNew::GetPropertyTable() {
    using namespace toolprop;
    static constexpr CToolPropertyRow kRows[] = {Pressure(kDryPressureProperty), Button(kDryResetProperty)};
    return kRows;
}
