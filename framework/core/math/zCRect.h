#pragma once
// An integer rectangle (left, top, right, bottom). Right and bottom are exclusive for
// emptiness and the overlap tests, so rectangles that only touch do not overlap; point
// containment is inclusive on all four edges. Nothing normalises a rectangle.

#include <cstdint>

#include "framework/core/math/zCPoint.h"

struct zCRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    zCRect() = default;
    zCRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    zCRect(const zCPoint& topLeft, const zCPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

    void Set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // (width, height).
    zCPoint Size() const { return zCPoint(right - left, bottom - top); }
    int32_t IsEmpty() const { return left >= right || top >= bottom; }

    // Inclusive on all four edges: (right, bottom) is contained.
    int32_t Contains(const zCPoint& p) const {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }
    // The other rectangle lies inside; edges may coincide.
    int32_t Contains(const zCRect& r) const {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    int32_t Intersects(const zCRect& r) const;

    // Clip to the other rectangle. Returns 1 when the result is not empty; an empty
    // result keeps the computed coordinates.
    int32_t Intersect(const zCRect& r);
    int32_t SetIntersection(const zCRect& a, const zCRect& b);
    // Grow to the bounding box of both; an empty operand still takes part. Returns 1
    // when the result is not empty.
    int32_t Union(const zCRect& r);

    zCRect& operator+=(const zCPoint& p);
    zCRect& operator-=(const zCPoint& p);
    // Keeps the size; half sizes by arithmetic shift.
    void CentreOn(const zCPoint& p);
    // Each coordinate scaled in float and rounded half away from zero.
    zCRect& operator*=(float factor);
    zCRect& operator/=(float divisor);
    // Each coordinate divided, truncating toward zero. The divisor must not be 0.
    zCRect& operator/=(int32_t divisor);
};

zCRect operator&(const zCRect& a, const zCRect& b);
zCRect operator|(const zCRect& a, const zCRect& b);
zCRect operator+(const zCRect& r, const zCPoint& p);
zCRect operator-(const zCRect& r, const zCPoint& p);
zCRect operator*(const zCRect& r, float factor);
zCRect operator/(const zCRect& r, int32_t divisor);
inline bool operator==(const zCRect& a, const zCRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const zCRect& a, const zCRect& b) { return !(a == b); }

// The area of a not covered by b as disjoint pieces, in this order: the top band and
// the bottom band across a's full width, then the left and right pieces between the
// bands. Returns the number written (0..4); a whole when they do not overlap, nothing
// when b covers a. Callers rely on the order.
int32_t SubtractRect(const zCRect& a, const zCRect& b, zCRect out[4]);

// The integer bounding box of r rotated by angle radians about its centre, read from
// the sine and cosine table. Always contains the centre. Returns out.
zCRect& GetRotatedBounds(zCRect& out, const zCRect& r, float angle);
