#pragma once
// Float to fixed-point and integer conversions for the drawing code. They saturate
// instead of overflowing, and NaN gives 0, so that a wild scale or position can only
// produce a wrong picture, never undefined arithmetic.

#include <cstdint>

namespace fixed_point {

constexpr double kLimit = 4.0e18;

// Half away from zero, the rounding added in single precision: v > 0 ? v + 0.5 : v - 0.5.
inline int64_t RoundHalfAway64(float v) {
    const float r = v > 0 ? v + 0.5f : v - 0.5f;
    if (!(r == r)) return 0;
    if (r >= kLimit) return static_cast<int64_t>(kLimit);
    if (r <= -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(r);
}

// Toward zero.
inline int64_t Truncate64(double v) {
    if (!(v == v)) return 0;
    if (v >= kLimit) return static_cast<int64_t>(kLimit);
    if (v <= -kLimit) return -static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(v);
}

inline int32_t Clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A value in 16.16 fixed point, rounded half away from zero.
inline int64_t Fixed16(float v) { return RoundHalfAway64(v * 65536.0f); }

}  // namespace fixed_point
