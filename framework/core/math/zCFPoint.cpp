/*
 * Rounds, normalises and rotates a float point; apart from Round, the methods change the point in
 * place.
 */
#include "framework/core/math/zCFPoint.h"

#include <cmath>

#include "framework/core/math/zMath.h"

zCPoint zCFPoint::Round() const { return zCPoint(RoundHalfAway(x), RoundHalfAway(y)); }

void zCFPoint::Normalise() {
    float l = x * x + y * y;
    if (l > 0) {
        float m = static_cast<float>(1.0 / std::sqrt(static_cast<double>(l)));
        x *= m;
        y *= m;
    }
}

void zCFPoint::Rotate(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Both results are computed before x is stored, since ny needs the old x; (1, 0) turned by
    // pi/2 becomes about (0, 1).
    float nx = x * c - y * s;
    float ny = s * x + c * y;
    x = nx;
    y = ny;
}

void zCFPoint::RotateAbout(float angle, const zCFPoint& centre) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    float dx = x - centre.x;
    float dy = y - centre.y;
    x = centre.x + (dx * c - dy * s);
    y = centre.y + (s * dx + c * dy);
}
