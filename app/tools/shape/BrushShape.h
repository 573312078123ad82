#pragma once
// The shared ingredients of a dab's shape: sampling a 120-point response curve across
// the brush, the process-wide radial falloff table, and value noise seeded per stroke
// (the noise itself is the framework's ValueNoise1D and ValueNoise2D).

#include <cstdint>

#include "framework/core/math/zMath.h"

constexpr int32_t kCurvePoints = 120;
constexpr int32_t kFalloffEntries = 10000;

namespace brush_detail {

// Visits the points under one cell of a narrow brush, w points to the cell, centred on
// point p: add(index, weight, whole) for the two end points with the fraction of them
// the window covers, then for every whole point between with weight 1. At the far
// edge the last point is visited both as an end and as a whole point. A window wholly
// off the curve (a tap's reading beyond its rim) covers no point.
template <typename Add>
void SumCurveWindow(float p, float w, Add add) {
    if (p + w / 2 <= 0 || p - w / 2 >= 120) return;
    float lo = p - w / 2;
    float pa;
    if (lo > 0) {
        pa = lo + 0.5f;
    } else {
        pa = 0.5f;
        lo = 0;
    }
    float hi = p + w / 2;
    float pb;
    if (hi < 120) {
        pb = hi - 0.5f;
    } else {
        hi = 120;
        pb = 119.5f;
    }
    const int32_t ia = RoundHalfAway(pa);
    const int32_t ib = RoundHalfAway(pb);
    int32_t j = ia - 1;
    int32_t base;
    if (j < 1) {
        j = 0;
        base = 0;
    } else {
        base = j;
    }
    add(j, 1 - (lo - static_cast<float>(base)), false);
    j = ib < 119 ? ib : 119;
    add(j, hi - static_cast<float>(j), false);
    for (int32_t m = ia; m < ib; ++m) add(m, 1.0f, true);
}

// The point index and 8-bit fraction for interpolating at position p (0..119).
inline void CurveInterpolationStep(float p, int32_t& i, int32_t& f) {
    int32_t k = RoundHalfAway((p - 0.5f) * 256);
    if (k < 0) k = 0;
    if (k > 30463) k = 30463;
    i = k >> 8;
    f = k & 255;
}

}  // namespace brush_detail

// A 120-point curve at x in [0, 1] for a brush `width` cells wide: interpolated when
// a cell spans at most 1.7 points, else the mean of the points under the cell. Points
// lie `stride` floats apart (2 for one curve of the tools' interleaved pairs).
float SampleCurve(const float* curve, float x, float width, int32_t stride = 1);
// Two curves under the same rule. When averaging, the sums are added to what a and b
// hold on entry (callers pass zeros).
void SampleCurvePair(const float* curveA, const float* curveB, int32_t stride, float& a, float& b, float x,
                     float width);

// exp(-(3.5 d / r)^2 / 2).
float GaussianFalloff(float r, float d);

// kFalloffEntries values indexed by the squared normalised distance (100 d / radius)^2,
// rounded; 1 at the centre, 0 at the rim. Built on first use; safe from any thread.
const float* FalloffTable();
// The same as 8-bit weights, rnd(256 x falloff), which the dab's grain statistics use.
const int32_t* FalloffWeights();

// a + S(t) (b - a) on 16-bit values, S the smooth step of ValueNoise1D.
inline uint32_t NoiseSmoothLerp(uint32_t a, uint32_t b, uint32_t t) {
    return (a + ((NoiseSmoothWeight(t & 0xFFFF) * (b - a)) >> 16)) & 0xFFFF;
}

// The seed record of the noise: the noise reads the first word only.
using NoiseSeed = RandomState;

// The framework's noise on a seed record; x and y are 16.16 fixed point.
inline uint32_t ValueNoise1D(const NoiseSeed& seed, int32_t x) { return ValueNoise1D(&seed.w0, x); }
inline uint32_t ValueNoise2D(const NoiseSeed& seed, int32_t x, int32_t y) { return ValueNoise2D(&seed.w0, x, y); }

// First word from three draws of the C library's rand(), second word 0.
void InitRandomState(NoiseSeed& seed);
