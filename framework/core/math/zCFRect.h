#pragma once
// A float rectangle: a top-left and a bottom-right point. Point containment is
// inclusive on all four edges; nothing but Normalise orders the coordinates.

#include <cstdint>

#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCRect.h"

struct zCFRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    zCFRect() = default;
    zCFRect(const zCFPoint& topLeft, const zCFPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
    explicit zCFRect(const zCRect& r)
        : left(static_cast<float>(r.left)),
          top(static_cast<float>(r.top)),
          right(static_cast<float>(r.right)),
          bottom(static_cast<float>(r.bottom)) {}

    // Swaps left and right, top and bottom, where they are out of order.
    void Normalise();
    // Grows to the bounding box of both; returns 1 when the result is not empty.
    int32_t Union(const zCFRect& r);
    // Inclusive on all four edges; a NaN coordinate is never contained.
    int32_t Contains(const zCFPoint& p) const {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }
    zCFRect& operator/=(float divisor);
};

zCFRect operator*(const zCFRect& r, float factor);
zCFRect operator/(const zCFRect& r, float divisor);
