#pragma once
// The conversions of stencil geometry from floats to pixels. Every one saturates: a
// huge or non-finite scale, length or centre gives a value at the far end of the range
// (or 0 for one that is not a number), never an undefined conversion, so such a stencil
// ends up empty or clipped.

#include <cmath>
#include <cstdint>

// The range pixel geometry is kept in, so that sums and differences of two values
// stay within 32 bits.
constexpr double kFrisketGeometryLimit = 536870912.0;  // 2^29

// Rounded half away from zero, saturated.
inline int32_t RoundGeometry(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kFrisketGeometryLimit) return static_cast<int32_t>(kFrisketGeometryLimit);
    if (v <= -kFrisketGeometryLimit) return -static_cast<int32_t>(kFrisketGeometryLimit);
    return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Rounded towards zero, saturated.
inline int32_t TruncGeometry(double v) {
    if (std::isnan(v)) return 0;
    if (v >= kFrisketGeometryLimit) return static_cast<int32_t>(kFrisketGeometryLimit);
    if (v <= -kFrisketGeometryLimit) return -static_cast<int32_t>(kFrisketGeometryLimit);
    return static_cast<int32_t>(v);
}

// Rounded down, saturated.
inline int32_t FloorGeometry(double v) {
    if (std::isnan(v)) return 0;
    return TruncGeometry(std::floor(v));
}

// 16.16 fixed point of a value, saturated to the 32-bit range.
inline int32_t ToFixed(double v) {
    if (std::isnan(v)) return 0;
    const double f = v * 65536.0;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::floor(f + 0.5));
}

constexpr double kTwoPi = 6.283185307179586;
