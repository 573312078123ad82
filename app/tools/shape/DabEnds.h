#pragma once
// The end shaping the dry-media tools share: a Gaussian bump g(x) = exp(-0.5 (3.5 x)^2)
// that fades the profile value L at a stroke's start, end, corners and in a tap.

#include <algorithm>
#include <cmath>
#include <cstdint>

inline float DabGauss(float x) {
    const float t = 3.5f * x;
    return std::exp(-0.5f * t * t);
}

// L scaled for dab kind `kind` at (along u, across v): kind -1 (body) unchanged,
// 4 tap, 0 first stamp, 1 end cap, 3 after and 2 before a corner.
inline float ShapeDabEnds(int32_t kind, float u, float v, float L) {
    if (kind == -1) return L;
    float F = 0, lo = 0, hi = 0.3f;
    if (kind == 4) {
        F = DabGauss(u - 0.5f) * DabGauss(v - 0.5f);
        lo = 0.3f;
        hi = 0.63f;
    } else if (kind == 0) {
        F = DabGauss(v - 0.5f) * DabGauss(std::clamp(1.35f - 1.5f * u, 0.0f, 1.0f));
    } else if (kind == 1) {
        // Full where the cap joins the body (y kept at 0 there), fading toward the tip.
        F = DabGauss(v - 0.5f) * DabGauss(std::max(1.5f * u - 0.35f, 0.0f));
    } else if (kind == 3) {
        F = DabGauss(v - 0.5f) * DabGauss(1 - u);
    } else {
        F = DabGauss(v - 0.5f) * DabGauss(u);
    }
    if (F <= lo) return 0;
    if (F < hi) return L * (F - lo) / (hi - lo);
    return L;
}

