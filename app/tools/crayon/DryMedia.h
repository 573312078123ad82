#pragma once
// The law the crayon and the chalk share: colour lands mostly on the high points of the
// relief, the cell dries by the alpha it would take, and a part of its amount wears away.

#include <algorithm>
#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/math/zMath.h"

struct DryMediaDeposit {
    int32_t alpha;  // rounded deposit before the tool's own cap
    float dep;      // unrounded
    float wear;     // W
};

// Steps common to both tools for a shaped profile value L and source alpha; `crayon`
// picks the pressure response and the F2 form. Dries the cell; the caller deposits and
// wears.
inline DryMediaDeposit DryMediaLaw(CToolBase& tool, CPaintCell& cell, int32_t h, float u, float L,
                                   uint32_t sourceAlpha, int32_t coverage, bool crayon, float softness) {
    const int32_t D = RoundHalfAway(static_cast<float>(sourceAlpha) * static_cast<float>(coverage) * L) >> 8;
    const int32_t s = RoundHalfAway(u * 256);
    const CStrokeTrack& pt = tool.previousTrack;
    const CStrokeTrack& ct = tool.currentTrack;
    const int32_t lo = pt.grainMin + (((ct.grainMin - pt.grainMin) * s) >> 8);
    const int32_t hi = pt.grainMax + (((ct.grainMax - pt.grainMax) * s) >> 8);
    h = std::clamp(h, std::min(lo, hi), std::max(lo, hi));
    const float p0 = pt.sample.pressure;
    const float P1 = p0 + (ct.sample.pressure - p0) * u;
    const float Q = crayon ? P1 * P1 : P1;
    cell.wetness = static_cast<uint16_t>(cell.wetness - ((cell.wetness * D) >> 8));
    const float e = hi == lo ? -0.05f : 0.95f - static_cast<float>(h - lo) / static_cast<float>(hi - lo);
    const float W = std::min(Q * 0.8f * L, 1.0f);
    const float F2 = crayon ? (1 - softness) * 0.2f + 0.2f * Q : std::min(0.2f * Q + 0.2f, 1.0f);
    float dep = F2 == 0 ? 0.0f : std::max(F2 - (e - W), 0.0f) * Q * static_cast<float>(D) / F2;
    if (crayon) dep = std::min(dep, softness * 25 + 230);
    const int32_t alpha = std::min(RoundHalfAway(dep), 255);
    return DryMediaDeposit{alpha, dep, W};
}

// The last step: the cell's amount wears by W.
inline void DryMediaWear(CPaintCell& cell, float W) {
    cell.amount = static_cast<uint16_t>(cell.amount - RoundHalfAway(static_cast<float>(cell.amount) * W));
}
