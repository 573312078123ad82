#pragma once
// The building blocks the generators share: wrapping integer helpers, the lattice hash
// on the current seed and gradient noise. Internal to the noise generators.

#include <cstdint>

#include "framework/core/math/zMath.h"
#include "framework/imagefiles/noise/NoiseState.h"

namespace noise_detail {

inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t S(uint32_t v) { return static_cast<int32_t>(v); }
// Signed products and sums that wrap as 32-bit words do.
inline int32_t MulWrap(int32_t a, int32_t b) { return S(U(a) * U(b)); }
inline int32_t AddWrap(int32_t a, int32_t b) { return S(U(a) + U(b)); }

inline uint32_t Seed() { return gNoiseSeed.w0; }

// The 16-bit cell value of (i, j) on the current lattice seed.
inline uint32_t Cell(int32_t i, int32_t j) { return NoiseLatticeValue(Seed(), U(i), U(j)); }

// Truncation, minus one for a negative value (a negative whole number drops too).
inline int32_t FloorDown(float v) {
    int32_t t = TruncToInt32(v);
    return v < 0 ? S(U(t) - 1) : t;
}

// Value noise at 16.16 coordinates on the current seed.
inline uint32_t V(int32_t x, int32_t y) {
    const uint32_t seed = Seed();
    return ValueNoise2D(&seed, x, y);
}

// The value curve: one-dimensional value noise over cell 0.
inline uint32_t C(uint32_t t) {
    const uint32_t seed = Seed();
    return ValueNoise1D(&seed, S(t));
}

// 3t^2 - 2t^3 for a 15-bit fraction, on the 16-bit scale.
inline uint32_t Fade15(uint32_t f) { return ((((2 * f) * (2 * f)) >> 16) * (0x30000 - 4 * f)) >> 16; }

// Gradient noise at a point scaled by 204 into 17.15 lattice coordinates. 0..65535,
// 32767 on lattice points.
inline uint32_t PerlinAt(float x, float y) {
    const int32_t X = RoundHalfAway(204.0f * x);
    const int32_t Y = RoundHalfAway(204.0f * y);
    const int32_t i = X >> 15;
    const int32_t j = Y >> 15;
    const int32_t fx = X & 0x7FFF;
    const int32_t fy = Y & 0x7FFF;
    auto dot = [](int32_t ci, int32_t cj, int32_t ox, int32_t oy) {
        const NoiseGradientVector& g = gNoiseGradients[Cell(ci, cj) & 0xFFF];
        return AddWrap(MulWrap(ox, g.gs), MulWrap(oy, g.gc)) >> 15;
    };
    const int32_t d00 = dot(i, j, fx, fy);
    const int32_t d01 = dot(i, j + 1, fx, fy - 32767);
    const int32_t d10 = dot(i + 1, j, fx - 32767, fy);
    const int32_t d11 = dot(i + 1, j + 1, fx - 32767, fy - 32767);
    const uint32_t sx = Fade15(U(fx));
    const uint32_t sy = Fade15(U(fy));
    const uint32_t a = (U(d00) + 32767 + ((U(d10 - d00) * sx) >> 16)) & 0xFFFF;
    const uint32_t b = (U(d01) + 32767 + ((U(d11 - d01) * sx) >> 16)) & 0xFFFF;
    return (a + (((b - a) * sy) >> 16)) & 0xFFFF;
}

// 3t^2 - 2t^3 of a 16-bit fraction (unsigned, wrapping).
inline uint32_t Smooth16(uint32_t f) { return NoiseSmoothWeight(f); }

}  // namespace noise_detail
