/*
 * Integer rectangle arithmetic: overlap, clipping, bounding boxes, moving, scaling, subtraction
 * and the bounds after a rotation. The compound operators change the rectangle in place, and the
 * free ones work on a copy. SubtractRect relies on SetIntersection to tell whether there is
 * anything to cut away.
 */
#include "framework/core/math/zCRect.h"

#include <algorithm>
#include <cmath>

#include "framework/core/math/zMath.h"

int32_t zCRect::Intersects(const zCRect& r) const {
    return std::max(left, r.left) < std::min(right, r.right) && std::max(top, r.top) < std::min(bottom, r.bottom);
}

int32_t zCRect::Intersect(const zCRect& r) { return SetIntersection(*this, r); }

int32_t zCRect::SetIntersection(const zCRect& a, const zCRect& b) {
    // All four values are computed before Set stores them, so either operand may be this
    // rectangle, as in Intersect.
    Set(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    return !IsEmpty();
}

int32_t zCRect::Union(const zCRect& r) {
    Set(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
    return !IsEmpty();
}

zCRect& zCRect::operator+=(const zCPoint& p) {
    Set(left + p.x, top + p.y, right + p.x, bottom + p.y);
    return *this;
}

zCRect& zCRect::operator-=(const zCPoint& p) {
    Set(left - p.x, top - p.y, right - p.x, bottom - p.y);
    return *this;
}

void zCRect::CentreOn(const zCPoint& p) {
    int32_t w = right - left;
    int32_t h = bottom - top;
    // The shift rounds down, so the odd unit falls to the right: width 5 centred on 10 gives left
    // 8 and right 13.
    left = p.x - (w >> 1);
    right = left + w;
    top = p.y - (h >> 1);
    bottom = top + h;
}

zCRect& zCRect::operator*=(float factor) {
    Set(RoundHalfAway(static_cast<float>(left) * factor), RoundHalfAway(static_cast<float>(top) * factor),
        RoundHalfAway(static_cast<float>(right) * factor), RoundHalfAway(static_cast<float>(bottom) * factor));
    return *this;
}

zCRect& zCRect::operator/=(float divisor) {
    Set(RoundHalfAway(static_cast<float>(left) / divisor), RoundHalfAway(static_cast<float>(top) / divisor),
        RoundHalfAway(static_cast<float>(right) / divisor), RoundHalfAway(static_cast<float>(bottom) / divisor));
    return *this;
}

zCRect& zCRect::operator/=(int32_t divisor) {
    // Truncation pulls edges towards zero: -3 and 3 divided by 2 become -1 and 1, so a width of 6
    // shrinks to 2.
    Set(left / divisor, top / divisor, right / divisor, bottom / divisor);
    return *this;
}

zCRect operator&(const zCRect& a, const zCRect& b) {
    zCRect r(a);
    r.Intersect(b);
    return r;
}

zCRect operator|(const zCRect& a, const zCRect& b) {
    zCRect r(a);
    r.Union(b);
    return r;
}

zCRect operator+(const zCRect& r, const zCPoint& p) { return zCRect(r) += p; }
zCRect operator-(const zCRect& r, const zCPoint& p) { return zCRect(r) -= p; }
zCRect operator*(const zCRect& r, float factor) { return zCRect(r) *= factor; }
zCRect operator/(const zCRect& r, int32_t divisor) { return zCRect(r) /= divisor; }

int32_t SubtractRect(const zCRect& a, const zCRect& b, zCRect out[4]) {
    zCRect common;
    if (!common.SetIntersection(a, b)) {
        // Also reached when a itself is empty, so the single piece may be empty.
        out[0] = a;
        return 1;
    }
    if (common == a) return 0;
    int32_t n = 0;
    // With a = (0, 0, 10, 10) and b = (3, 4, 6, 8) the pieces are (0, 0, 10, 4), (0, 8, 10, 10),
    // (0, 4, 3, 8) and (6, 4, 10, 8).
    if (b.top > a.top) out[n++] = zCRect(a.left, a.top, a.right, b.top);
    if (b.bottom < a.bottom) out[n++] = zCRect(a.left, b.bottom, a.right, a.bottom);
    if (b.left > a.left) out[n++] = zCRect(a.left, common.top, b.left, common.bottom);
    if (b.right < a.right) out[n++] = zCRect(b.right, common.top, a.right, common.bottom);
    return n;
}

zCRect& GetRotatedBounds(zCRect& out, const zCRect& r, float angle) {
    int32_t cx = (r.left + r.right) >> 1;
    int32_t cy = (r.top + r.bottom) >> 1;
    const zCPoint corners[4] = {{r.left - cx, r.top - cy},
                                {r.right - cx, r.top - cy},
                                {r.left - cx, r.bottom - cy},
                                {r.right - cx, r.bottom - cy}};

    float a = static_cast<float>(std::fmod(static_cast<double>(angle), 6.2831854820251465));
    // fmod keeps the sign of the angle, so a negative remainder is moved up one turn before the
    // lookup.
    if (a < 0) a += 6.2831855f;
    float s, c;
    LookupSinCos(a, s, c);

    // Starting from zero keeps the centre inside; a quarter turn of (0, 0, 10, 4) about (5, 2)
    // gives (3, -3, 7, 7).
    zCRect bounds(0, 0, 0, 0);
    for (const zCPoint& p : corners) {
        float x = static_cast<float>(p.x);
        float y = static_cast<float>(p.y);
        int32_t rx = RoundHalfAway(c * x - s * y);
        int32_t ry = RoundHalfAway(s * x + c * y);
        bounds.left = std::min(bounds.left, rx);
        bounds.right = std::max(bounds.right, rx);
        bounds.top = std::min(bounds.top, ry);
        bounds.bottom = std::max(bounds.bottom, ry);
    }
    out.Set(bounds.left + cx, bounds.top + cy, bounds.right + cx, bounds.bottom + cy);
    return out;
}
