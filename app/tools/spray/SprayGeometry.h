#pragma once
// What the glitter gun and the airbrush share: the random generator kept in the tool's
// noise seed, the bias curve, the spray direction from the pen's tilt, and the spray
// area turned to it.

#include <cmath>
#include <cstdint>

#include "app/tools/base/CToolBase.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/math/zMath.h"

namespace spray {

// The generator's two words: the seed's low word first, its high word second. The
// stroke machinery sets the seed to the stroke count after every stroke, so each
// stroke draws the same numbers for the same input.
inline RandomState LoadRandom(int64_t seed) {
    RandomState r;
    r.w0 = static_cast<uint32_t>(static_cast<uint64_t>(seed));
    r.w1 = static_cast<uint32_t>(static_cast<uint64_t>(seed) >> 32);
    return r;
}
inline int64_t StoreRandom(const RandomState& r) {
    return static_cast<int64_t>((static_cast<uint64_t>(r.w1) << 32) | r.w0);
}

// One 16-bit draw.
inline uint32_t Draw(RandomState& r) { return DrawRandom(r) & 0xFFFF; }
// One draw in [0, 1].
inline float UnitDraw(RandomState& r) { return static_cast<float>(Draw(r)) / 65535; }

// y bent toward 1 for b above 0.5 and toward 0 below; 0 stays 0.
inline float Bias(float y, float b) {
    if (y == 0) return 0;
    return y / ((1 / b - 2) * (1 - y) + 1);
}

// The mean altitude of the previous and the current sample. 0 (a pen lying flat, or
// no tilt reported) and anything not above it count as upright, so the spray area
// stays finite.
inline float MeanAltitude(const CToolBase& tool) {
    const float t = (tool.previousTrack.sample.altitude + tool.currentTrack.sample.altitude) / 2;
    return t > 0 ? t : 1.0f;
}

// Sine and cosine of the spray direction (1.5 - a) 2pi for the pen's azimuth a, or for
// the stroke's own direction when the pen is nearly upright (t above 0.95). The
// tool's flip flag turns at a corner and points an upright spray backwards.
inline void Direction(CToolBase& tool, float t, float& S, float& C) {
    float a = tool.currentTrack.sample.azimuth;
    if (tool.currentTrack.sample.corner != 0) tool.flip = tool.flip != 0 ? 0 : 1;
    if (t > 0.95f) {
        const zCFPoint& d = tool.currentTrack.direction;
        a = std::atan2(d.y, d.x) / 6.2831855f + (tool.flip != 0 ? 0.5f : 0.0f);
    }
    const float theta = (1.5f - a) * 6.2831855f;
    S = std::sin(theta);
    C = std::cos(theta);
}

// The rectangle (left, top, right, bottom) around the origin turned by (S, C): each
// corner (x, y) goes to (C x + S y, -S x + C y); the bounding box, moved to P, with
// every edge rounded half away from zero.
inline zCRect TurnedBounds(float left, float top, float right, float bottom, float S, float C, const zCFPoint& P) {
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const float x = C * xs[i] + S * ys[i];
        const float y = -S * xs[i] + C * ys[i];
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    return zCRect(RoundHalfAway(minX + P.x), RoundHalfAway(minY + P.y), RoundHalfAway(maxX + P.x),
                  RoundHalfAway(maxY + P.y));
}

// The distance from the previous to the current dab position.
inline float StepLength(const CToolBase& tool) {
    const zCFPoint d = tool.currentDabMidpoint - tool.previousDabMidpoint;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

}  // namespace spray
