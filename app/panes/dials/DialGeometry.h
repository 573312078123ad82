#pragma once
// The geometry the dials share: where a point lies around a disc's centre as a fraction
// of the turn (0 at the top, 0.25 at the right, running clockwise back to 1 at the top),
// the disc's radius in its widget, the anti-aliased rim and the soft edge between two
// angular parts, which is narrower toward the rim.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace dial {

// The fraction of the turn of the point (dx, dy) taken from the centre toward the point
// as centre - point in x and point - centre in y.
inline float TurnFraction(float centreMinusX, float yMinusCentre) {
    return static_cast<float>(std::atan2(centreMinusX, yMinusCentre) / (2.0 * std::numbers::pi) + 0.5);
}

// The disc's radius in a widget of the size.
inline float DiscRadius(int32_t width, int32_t height) {
    return static_cast<float>(width < height ? width : height) * 0.5f - 2.0f;
}

// How much of the pixel at distance² d2 the disc covers, 0..256 (0: outside).
inline int32_t RimCoverage(float d2, float r) {
    if (d2 >= (r + 1.0f) * (r + 1.0f)) return 0;
    if (d2 <= r * r) return 256;
    return static_cast<int32_t>(std::lround((std::sqrt(d2) - r) * -255.0f + 255.0f)) + 1;
}

// The half-width of the blend between angular parts at distance d: 0.008 at the centre's
// side falling toward the rim, none at the centre itself.
inline float EdgeHalfWidth(float d, float r) { return d > 0.0f ? 0.008f / std::exp(d / r) : 0.0f; }

// The weight 0..255 of the colour below a boundary at `upper` - e .. `upper` + e (the
// colour above gets the rest).
inline uint32_t BelowWeight(float upperBound, float a, float e) {
    const float w = (upperBound - a) * 255.0f / (2.0f * e);
    return static_cast<uint32_t>(w < 0.0f ? 0.0f : (w > 255.0f ? 255.0f : w));
}

}  // namespace dial
