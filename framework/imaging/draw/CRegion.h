#pragma once
// The system's area type: a set of integer rectangles that never overlap and are never
// empty, with the bounding rectangle of the whole set. Rectangles are half-open and
// kept in no particular order; adjacent ones are never merged. Callers read `bounds`
// and `rects` directly and repaint rectangle by rectangle.
//
// Operations that can run out of memory return kOutOfMemory and leave a valid region
// behind: no area that was covered before the call is lost, and the bounds always
// match the list.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/base/zResult.h"

class CRegion : public zCBaseObject {
public:
    CRegion() = default;
    virtual ~CRegion() = default;
    CRegion(const CRegion&) = delete;
    CRegion& operator=(const CRegion&) = delete;

    // Bounds all 0 and the rectangle storage freed.
    void MakeEmpty();
    // Bounds = union of the list; all 0 when the list is empty.
    void RecomputeBounds();
    // The region counts as empty when its bounds are.
    bool IsEmpty() const { return bounds.IsEmpty(); }

    // Unions r into the region. Existing rectangles are never reshaped: the part of r
    // not yet covered is appended as pieces of SubtractRect, and rectangles that lie
    // inside r are dropped. On kOutOfMemory the region is unchanged.
    zResult Add(const zCRect& r);
    // Add of every rectangle of the other region in its list order; stops at the first
    // failure.
    zResult AddRegion(const CRegion& other);
    // Removes the area of s. On kOutOfMemory the region is unchanged.
    zResult Subtract(const zCRect& s);
    // Removes the area of every rectangle of the other region. On kOutOfMemory the
    // rectangles already subtracted stay subtracted.
    zResult SubtractRegion(const CRegion& other);
    // Clips the region to c. Returns 1 when a rectangle remains, else 0. An empty c
    // returns 0 and leaves the region as it was; callers empty it themselves.
    int32_t Intersect(const zCRect& c);
    // Moves the bounds and every rectangle; an empty region stays at 0, 0, 0, 0.
    void Offset(const zCPoint& delta);
    // Makes `to` a copy of the list. On kOutOfMemory `to` keeps its old contents.
    zResult CopyRects(zCArray<zCRect>& to) const;
    // This region becomes r minus the other region (empty when r is empty).
    zResult SetRectMinusRegion(const CRegion& other, const zCRect& r);

    zCRect bounds;
    zCArray<zCRect> rects;

private:
    // Makes room for `count` rectangles without changing the list.
    zResult Reserve(int32_t count);
    // Drops every rectangle that lies inside s, keeping the order of the others.
    // Returns the number dropped.
    int32_t RemoveInside(const zCRect& s);
    // Subtracts s from every rectangle, all or nothing: the first piece stays in the
    // rectangle's place and the others go to the end of the list.
    zResult CutBy(const zCRect& s);
};
