#pragma once
// Small numeric helpers shared by the tools, stencils, textures, animated values and
// rotation code: fractal value noise, a clock-seeded random state, line and segment
// helpers, the global sine and cosine table, comparator-driven quicksorts, the
// overshoot easing curve and a date function. None of them allocates or reports.

#include <cstdint>

// Float to integer, half away from zero: 2.5 gives 3, -2.5 gives -3. Values beyond the
// 32-bit range and NaN give INT32_MIN, as the hardware conversion does.
inline int32_t RoundHalfAway(float v) {
    float r = v > 0 ? v + 0.5f : v - 0.5f;
    if (!(r > -2147483648.0f && r < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// The sine and cosine of the angles i * 2pi / 7999 for i = 0..8000. The divisor is
// 7999, not 8000: entry 7999 is the full turn and entry 8000 one step past it, so a
// reader can always interpolate between an entry and the next.
struct SinCosEntry {
    float sin;
    float cos;
};
constexpr int32_t kSinCosEntries = 8001;
extern SinCosEntry SinCosTable[kSinCosEntries];

// Fills SinCosTable; the application object's constructor calls it before any reader.
void InitSinCosTable();

// Sine and cosine of an angle in [0, 2pi] from the table, interpolated linearly
// between neighbouring entries. Angles outside that range are clamped to its ends.
inline void LookupSinCos(float angle, float& s, float& c) {
    float t = angle * 63992.0f / 50.265484f;  // angle * 7999 / 2pi
    int32_t k = t > 0 ? static_cast<int32_t>(t < 7999.0f ? t : 7999.0f) : 0;
    float f = t - static_cast<float>(k);
    const SinCosEntry& a = SinCosTable[k];
    const SinCosEntry& b = SinCosTable[k + 1];
    s = a.sin + f * (b.sin - a.sin);
    c = a.cos + f * (b.cos - a.cos);
}
