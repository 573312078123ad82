/*
 * Orders, merges and scales float rectangles coordinate by coordinate; the free operators leave
 * their operand unchanged.
 */
#include "framework/core/math/zCFRect.h"

#include <algorithm>
#include <utility>

void zCFRect::Normalise() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

int32_t zCFRect::Union(const zCFRect& r) {
    // An operand without area still stretches the result, so a default rectangle pulls the box out
    // to include (0, 0).
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
    return left < right && top < bottom;
}

zCFRect& zCFRect::operator/=(float divisor) {
    left /= divisor;
    top /= divisor;
    right /= divisor;
    bottom /= divisor;
    return *this;
}

zCFRect operator*(const zCFRect& r, float factor) {
    return zCFRect(zCFPoint(r.left * factor, r.top * factor), zCFPoint(r.right * factor, r.bottom * factor));
}

zCFRect operator/(const zCFRect& r, float divisor) { return zCFRect(r) /= divisor; }
