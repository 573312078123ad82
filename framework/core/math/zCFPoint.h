#pragma once
// A float point, also used as a two-component vector.

#include "framework/core/math/zCPoint.h"

struct zCFPoint {
    float x = 0;
    float y = 0;

    zCFPoint() = default;
    zCFPoint(float px, float py) : x(px), y(py) {}
    explicit zCFPoint(const zCPoint& p) { SetFromPoint(p); }

    void Set(float px, float py) {
        x = px;
        y = py;
    }
    void SetFromPoint(const zCPoint& p) {
        x = static_cast<float>(p.x);
        y = static_cast<float>(p.y);
    }
    zCFPoint& operator+=(const zCFPoint& p) {
        x += p.x;
        y += p.y;
        return *this;
    }

    // Each component rounded half away from zero.
    zCPoint Round() const;
    // Scales to unit length; a zero vector is left alone.
    void Normalise();
    // Rotates by angle radians about the origin, or about a centre.
    void Rotate(float angle);
    void RotateAbout(float angle, const zCFPoint& centre);
};

inline zCFPoint operator+(const zCFPoint& a, const zCFPoint& b) { return zCFPoint(a.x + b.x, a.y + b.y); }
inline zCFPoint operator-(const zCFPoint& a, const zCFPoint& b) { return zCFPoint(a.x - b.x, a.y - b.y); }
inline zCFPoint operator*(const zCFPoint& a, const zCFPoint& b) { return zCFPoint(a.x * b.x, a.y * b.y); }
inline zCFPoint operator/(const zCFPoint& a, const zCFPoint& b) { return zCFPoint(a.x / b.x, a.y / b.y); }
inline zCFPoint operator/(const zCFPoint& a, float d) { return zCFPoint(a.x / d, a.y / d); }
// A point holding a NaN is unequal to every point, itself included.
inline bool operator==(const zCFPoint& a, const zCFPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const zCFPoint& a, const zCFPoint& b) { return a.x != b.x || a.y != b.y; }
