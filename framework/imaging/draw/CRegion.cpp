/*
 * Keeps an area as a list of rectangles that do not overlap, together with their bounds. Adding
 * cuts the new rectangle against the list and appends the uncovered pieces; subtracting cuts the
 * list itself. Both reserve the room they need before they change the list, so a failed allocation
 * leaves that step undone. Operations that can shrink the area rebuild the bounds from the list,
 * while adding widens them.
 */
#include "framework/imaging/draw/CRegion.h"

#include <algorithm>

void CRegion::MakeEmpty() {
    bounds = zCRect();
    rects.RemoveAll();
}

void CRegion::RecomputeBounds() {
    if (rects.size == 0) {
        bounds = zCRect();
        return;
    }
    zCRect u = rects.data[0];
    for (int32_t i = 1; i < rects.size; ++i) u.Union(rects.data[i]);
    bounds = u;
}

zResult CRegion::Reserve(int32_t count) {
    if (count <= rects.capacity) return kSuccess;
    const int32_t oldSize = rects.size;
    zResult result = rects.SetSize(count, -1);
    if (result != kSuccess) return result;
    // Rectangles are plain values: the new slots are simply not live yet.
    rects.size = oldSize;
    return kSuccess;
}

// Compacts in place: kept never passes i, so a slot is overwritten only after it has been read.
int32_t CRegion::RemoveInside(const zCRect& s) {
    int32_t kept = 0;
    for (int32_t i = 0; i < rects.size; ++i) {
        if (s.Contains(rects.data[i])) continue;
        rects.data[kept++] = rects.data[i];
    }
    const int32_t removed = rects.size - kept;
    rects.size = kept;
    return removed;
}

zResult CRegion::CutBy(const zCRect& s) {
    zCRect pieces[4];
    // A counting pass comes first, summed in 64 bits because each rectangle can leave up to four
    // pieces.
    int64_t total = 0;
    for (int32_t i = 0; i < rects.size; ++i) total += SubtractRect(rects.data[i], s, pieces);
    if (total > INT32_MAX) return kOutOfMemory;
    // All the room the cut needs is taken first, so a failure changes nothing.
    zResult result = Reserve(int32_t(total));
    if (result != kSuccess) return result;

    // With the covered rectangles gone, each remaining one leaves at least one piece, so pieces[0]
    // can take its slot. count is fixed before the loop because appended pieces already lie
    // outside s.
    RemoveInside(s);
    const int32_t count = rects.size;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = SubtractRect(rects.data[i], s, pieces);
        rects.data[i] = pieces[0];
        for (int32_t k = 1; k < n; ++k) rects.data[rects.size++] = pieces[k];
    }
    return kSuccess;
}

zResult CRegion::Add(const zCRect& r) {
    if (r.IsEmpty()) return kSuccess;
    if (IsEmpty() || rects.size == 0) {
        zResult result = Reserve(rects.size + 1);
        if (result != kSuccess) return result;
        rects.data[rects.size++] = r;
        if (IsEmpty())
            bounds = r;
        else
            bounds.Union(r);
        return kSuccess;
    }
    // Held aside until the list has changed, so an early failure leaves the old bounds in force.
    const zCRect grown = bounds | r;

    int32_t inside = 0;
    bool overlap = false;
    for (int32_t i = 0; i < rects.size; ++i) {
        const zCRect& e = rects.data[i];
        if (e.Contains(r)) return kSuccess;  // already covered
        if (r.Contains(e))
            ++inside;
        else if (!overlap && e.Intersects(r))
            overlap = true;
    }

    if (!overlap) {
        // Rectangles inside r give up their slots: with five in the list and two inside r, room
        // for four is enough.
        zResult result = Reserve(rects.size - inside + 1);
        if (result != kSuccess) return result;
        if (inside) RemoveInside(r);
        rects.data[rects.size++] = r;
        bounds = grown;
        return kSuccess;
    }

    // Cut r against every rectangle it does not swallow; what is left is the part of r
    // not yet covered. Pieces appended during one rectangle's turn are not tested
    // against that rectangle again: they lie outside it.
    zCArray<zCRect> left;
    zResult result = left.Add(r);
    if (result != kSuccess) return result;
    zCRect pieces[4];
    for (int32_t i = 0; i < rects.size && left.size > 0; ++i) {
        const zCRect e = rects.data[i];
        // Rectangles inside r are dropped further down, so their area must stay in left; cutting
        // it out here would lose it.
        if (r.Contains(e)) continue;
        int32_t count = left.size;
        for (int32_t j = 0; j < count;) {
            const int32_t n = SubtractRect(left.data[j], e, pieces);
            // Nothing of this piece remains. The next one moves into slot j, so j stays and count
            // shrinks.
            if (n == 0) {
                left.RemoveAt(j, 1);
                --count;
                continue;
            }
            left.data[j] = pieces[0];
            for (int32_t k = 1; k < n; ++k) {
                result = left.Add(pieces[k]);
                if (result != kSuccess) return result;
            }
            ++j;
        }
    }

    // An empty left means that existing rectangles together already covered r, and nothing is
    // added.
    result = Reserve(rects.size - inside + left.size);
    if (result != kSuccess) return result;
    if (inside) RemoveInside(r);
    for (int32_t j = 0; j < left.size; ++j) rects.data[rects.size++] = left.data[j];
    bounds = grown;
    return kSuccess;
}

zResult CRegion::AddRegion(const CRegion& other) {
    // Every rectangle of a region already lies inside the region.
    if (&other == this) return kSuccess;
    for (int32_t i = 0; i < other.rects.size; ++i) {
        zResult result = Add(other.rects.data[i]);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

zResult CRegion::Subtract(const zCRect& s) {
    if (s.IsEmpty() || IsEmpty() || rects.size == 0) return kSuccess;
    zResult result = CutBy(s);
    if (result != kSuccess) return result;
    RecomputeBounds();
    return kSuccess;
}

zResult CRegion::SubtractRegion(const CRegion& other) {
    // Cutting by its own list would change that list while it is being read.
    if (&other == this) {
        MakeEmpty();
        return kSuccess;
    }
    zResult result = kSuccess;
    for (int32_t i = 0; i < other.rects.size && result == kSuccess; ++i) result = CutBy(other.rects.data[i]);
    // Runs after a failure too, because the cuts already made may have shrunk the area.
    RecomputeBounds();
    return result;
}

// Each rectangle gives at most one clipped rectangle, so the list is rewritten in place and needs
// no new memory.
int32_t CRegion::Intersect(const zCRect& c) {
    if (c.IsEmpty() || IsEmpty()) return 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < rects.size; ++i) {
        zCRect e = rects.data[i];
        if (!c.Contains(e)) {
            e.Intersect(c);
            if (e.IsEmpty()) continue;
        }
        rects.data[kept++] = e;
    }
    rects.size = kept;
    RecomputeBounds();
    return kept > 0;
}

void CRegion::Offset(const zCPoint& delta) {
    if (IsEmpty()) return;
    bounds += delta;
    for (int32_t i = 0; i < rects.size; ++i) rects.data[i] += delta;
}

zResult CRegion::CopyRects(zCArray<zCRect>& to) const {
    if (&to == &rects) return kSuccess;
    return to.Copy(rects);
}

zResult CRegion::SetRectMinusRegion(const CRegion& other, const zCRect& r) {
    if (&other == this) {
        // r minus this region's own area: build it aside, then take its list.
        CRegion result;
        zResult code = result.SetRectMinusRegion(other, r);
        if (code != kSuccess) return code;
        MakeEmpty();
        // Swapping pointer, size and capacity together moves the finished list without a copy, so
        // nothing can fail once this region has been emptied.
        std::swap(rects.data, result.rects.data);
        std::swap(rects.size, result.rects.size);
        std::swap(rects.capacity, result.rects.capacity);
        bounds = result.bounds;
        return kSuccess;
    }
    MakeEmpty();
    if (r.IsEmpty()) return kSuccess;
    zResult result = Add(r);
    if (result != kSuccess) return result;
    // If a cut fails, the region holds r less the rectangles already subtracted.
    return SubtractRegion(other);
}
