/*
 * Holds a pair of 32-bit coordinates with componentwise arithmetic and exact comparison, used both
 * as a position and as an offset.
 */
#pragma once
// An integer point.

#include <cstdint>

struct zCPoint {
    int32_t x = 0;
    int32_t y = 0;

    zCPoint() = default;
    zCPoint(int32_t px, int32_t py) : x(px), y(py) {}

    void Set(int32_t px, int32_t py) {
        x = px;
        y = py;
    }
    zCPoint& operator+=(const zCPoint& p) {
        x += p.x;
        y += p.y;
        return *this;
    }
};

// Sums and differences are not range-checked; overflow is undefined behaviour, so coordinates must
// stay well inside int32_t.
inline zCPoint operator+(const zCPoint& a, const zCPoint& b) { return zCPoint(a.x + b.x, a.y + b.y); }
inline zCPoint operator-(const zCPoint& a, const zCPoint& b) { return zCPoint(a.x - b.x, a.y - b.y); }
inline bool operator==(const zCPoint& a, const zCPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const zCPoint& a, const zCPoint& b) { return !(a == b); }
