// The stroke constraint: guiding stencils (style 1 or 2) keep strokes off the window
// pixels they cover. The guide mask holds one byte per window pixel; 128 or more is
// blocked. Positions here are the canvas's view positions plus (0.5, 0.5), so that
// pixel (x, y) is the square [x, x + 1) x [y, y + 1).

#include <algorithm>
#include <cmath>

#include "app/paint/canvas/CCanvas.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketMath.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"

namespace {

constexpr int32_t kGuideBlocked = 128;

// The guide mask's pixels, when there are any.
struct GuidePixels {
    explicit GuidePixels(CImage8* mask) : nav(mask, nullptr) {}
    // Must hold before Inside or At is used: an absent or empty mask has no rows to read.
    bool Ready() { return nav.valid && nav.First() && nav.width > 0 && nav.height > 0; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < nav.width && y < nav.height; }
    // Does no bounds check, so callers ask Inside first, for neighbours too.
    uint8_t At(int32_t x, int32_t y) { return nav.Row(y)[x]; }
    bool Free(int32_t x, int32_t y) { return At(x, y) < kGuideBlocked; }
    CImNav8 nav;
};

// Turns p about the origin by a radians. RulerEdgeDistance goes into the ruler's frame with -angle
// and comes back with +angle.
zCFPoint TurnBy(const zCFPoint& p, double a) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    return zCFPoint(static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c));
}

// Left squared because distances are only compared; limits set against it must be squared too.
float SquaredDistance(const zCFPoint& a, const zCFPoint& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The offset inside a free pixel of value c along one axis, from its neighbours before
// (l) and after (r) on that axis.
float EdgeOffset(int32_t c, bool hasL, int32_t l, bool hasR, int32_t r) {
    // At the mask's first column or row only r counts. A lower r draws the point towards it: c =
    // 100, r = 36 gives 0.5 + 64/256 = 0.75. A rise of more than 128 gives a place past the
    // middle: c = 0, r = 200 gives 1 - 72/256, about 0.72.
    if (!hasL) {
        if (!hasR) return 0.5f;
        if (c > r) return 0.5f + static_cast<float>(c - r) / 256.0f;
        if (r - c <= 128) return 0.5f;
        return 1.0f - static_cast<float>(r - c - 128) / 256.0f;
    }
    if (c < l) {
        const int32_t d = l - c;
        if (!hasR) return d <= 128 ? 0.5f : static_cast<float>(d - 128) / 256.0f;
        if (c < r) return 0.5f;
        // a and b add up to 1 in both cases, and c - r is at most 127 for a free pixel, so the sum
        // stays below 1. With l = 200, c = 100, r = 50 it is 0.5 + 0.5 x 50/128, about 0.70.
        const float a = d > 128 ? static_cast<float>(d - 128) / 256.0f : 0.5f;
        const float b = d > 128 ? 1.0f - static_cast<float>(d - 128) / 256.0f : 0.5f;
        return a + b * static_cast<float>(c - r) / 128.0f;
    }
    // Here c >= l, and a free c is at most 127, so 1 - e/128 stays above 0.
    const float e = static_cast<float>(c - l);
    if (!hasR) return (1.0f - e / 128.0f) * 0.5f;
    if (c > r) return 0.5f + static_cast<float>(l - r) / 128.0f;
    const float b = r - c > 128 ? 1.0f - static_cast<float>(r - c - 128) / 256.0f : 0.5f;
    return (1.0f - e / 128.0f) * b;
}

}  // namespace

// Replaces p by the edge position in its pixel, worked out for each axis on its own. Only the
// pixel matters: the fraction p came with is dropped. Without a usable mask, or on a blocked or
// outside pixel, p stays as it was.
void CKV3FrisketManager::RefineEdgePoint(zCFPoint& p, CImage8* mask) {
    GuidePixels pixels(mask);
    if (!pixels.Ready()) return;
    const int32_t x = TruncGeometry(p.x);
    const int32_t y = TruncGeometry(p.y);
    if (!pixels.Inside(x, y) || !pixels.Free(x, y)) return;
    const int32_t c = pixels.At(x, y);
    const bool hasL = x > 0;
    const bool hasR = x + 1 < pixels.nav.width;
    const bool hasU = y > 0;
    const bool hasD = y + 1 < pixels.nav.height;
    // The 0 passed for a missing neighbour is a filler; EdgeOffset does not read a value whose
    // flag is false.
    const float fx = EdgeOffset(c, hasL, hasL ? pixels.At(x - 1, y) : 0, hasR, hasR ? pixels.At(x + 1, y) : 0);
    const float fy = EdgeOffset(c, hasU, hasU ? pixels.At(x, y - 1) : 0, hasD, hasD ? pixels.At(x, y + 1) : 0);
    p = zCFPoint(static_cast<float>(x) + fx, static_cast<float>(y) + fy);
}

// Gives the squared distance from p to the nearer long edge, or -1 when the stencil is no guiding
// ruler or p lies outside its band. A square is never negative, so callers test for >= 0.
float CKV3FrisketManager::RulerEdgeDistance(CFrisketWidget* ruler, const zCFPoint& p, int32_t withinLength) const {
    if (!ruler || ruler->kind != kStencilRuler || (ruler->style != 1 && ruler->style != 2)) return -1.0f;
    // Without the length check the band runs on past the ruler's ends, so that a point
    // pushed off a ruler never leaves past an end (the widget's bounds end there).
    const zCRect& b = ruler->bounds;
    if (withinLength && (p.x < static_cast<float>(b.left) || p.x > static_cast<float>(b.right) ||
                         p.y < static_cast<float>(b.top) || p.y > static_cast<float>(b.bottom)))
        return -1.0f;
    const double z = ruler->ViewZoom();
    // The lower limits keep the band from vanishing when zoomed far out: z x scale = 0.02 would
    // give 1.3 pixels, held to 2.
    const double h = std::max(2.0, z * ruler->scale * 65.0);
    const double len = std::max(10.0, z * ruler->scale * ruler->rulerLength);
    const zCFPoint origin = ruler->ViewOfOffset(ruler->centre);
    // Both rotations are in whole turns, so 0.25 is a quarter turn.
    const double angle = (static_cast<double>(ruler->ViewRotation()) + ruler->rotation) * kTwoPi;
    const zCFPoint q = TurnBy(zCFPoint(p.x - origin.x, p.y - origin.y), -angle);
    if (withinLength && std::fabs(q.x) > len / 2.0) return -1.0f;
    if (std::fabs(q.y) > h / 2.0) return -1.0f;
    // A point on the centre line takes the positive side. With h = 65 and q.y = 30 the edge is at
    // 32.5 and the result is 2.5 squared, 6.25.
    const float edge = static_cast<float>(q.y < 0 ? -h / 2.0 : h / 2.0);
    const zCFPoint back = TurnBy(zCFPoint(q.x, edge), angle);
    return SquaredDistance(p, zCFPoint(back.x + origin.x, back.y + origin.y));
}

// Moves a canvas point off a blocked pixel to the nearest allowed free one; a point on a free
// pixel or outside the mask is left alone. Either way lastGuidePoint is set, and ConstrainStroke
// starts from it, so this comes first in a stroke.
void CKV3FrisketManager::ConstrainPoint(zCFPoint& p) {
    if (!canvas || !canvas->viewPort) return;
    GuidePixels pixels(guideMask);
    if (!pixels.Ready()) return;
    zCFPoint v = p;
    canvas->CanvasToView(v);
    v = zCFPoint(v.x + 0.5f, v.y + 0.5f);
    lastGuidePoint = v;
    const int32_t px = TruncGeometry(v.x);
    const int32_t py = TruncGeometry(v.y);
    if (!pixels.Inside(px, py) || pixels.Free(px, py)) return;

    // The guiding ruler: the one whose nearer long edge lies closest.
    CFrisketWidget* guide = nullptr;
    float guideDistance = 0.0f;
    for (int32_t i = 0; i < stencils.size; ++i) {
        const float d = RulerEdgeDistance(stencils.data[i], v, 1);
        // The limit is squared too: 1e8 stands for 10,000 pixels.
        if (d >= 0.0f && d < 1e8f && (!guide || d < guideDistance)) {
            guide = stencils.data[i];
            guideDistance = d;
        }
    }

    bool found = false;
    float best = 0.0f;
    int32_t bx = 0;
    int32_t by = 0;
    // Distances run to the pixel's corner (x, y), not its centre. On a tie the pixel visited first
    // stays, so ring corners visited twice do no harm.
    const auto visit = [&](int32_t x, int32_t y) {
        if (!pixels.Free(x, y)) return;
        if (guide && RulerEdgeDistance(guide, zCFPoint(static_cast<float>(x), static_cast<float>(y)), 0) >= 0.0f)
            return;
        const float dx = v.x - static_cast<float>(x);
        const float dy = v.y - static_cast<float>(y);
        const float d = dx * dx + dy * dy;
        if (!found || d < best) {
            found = true;
            best = d;
            bx = x;
            by = y;
        }
    };
    const int32_t w = pixels.nav.width;
    const int32_t h = pixels.nav.height;
    // Searches square rings around the blocked pixel, ring k being the pixels k steps away, with
    // each side cut to the mask.
    for (int64_t k = 1;; ++k) {
        const int64_t x0 = px - k;
        const int64_t x1 = px + k;
        const int64_t y0 = py - k;
        const int64_t y1 = py + k;
        const auto cx0 = static_cast<int32_t>(std::max<int64_t>(x0, 0));
        const auto cx1 = static_cast<int32_t>(std::min<int64_t>(x1, w - 1));
        const auto cy0 = static_cast<int32_t>(std::max<int64_t>(y0, 0));
        const auto cy1 = static_cast<int32_t>(std::min<int64_t>(y1, h - 1));
        bool any = false;
        if (y0 >= 0) {
            any = true;
            for (int32_t x = cx0; x <= cx1; ++x) visit(x, static_cast<int32_t>(y0));
        }
        if (x0 >= 0) {
            any = true;
            for (int32_t y = cy0; y <= cy1; ++y) visit(static_cast<int32_t>(x0), y);
        }
        if (y1 < h) {
            any = true;
            for (int32_t x = cx0; x <= cx1; ++x) visit(x, static_cast<int32_t>(y1));
        }
        if (x1 < w) {
            any = true;
            for (int32_t y = cy0; y <= cy1; ++y) visit(static_cast<int32_t>(x1), y);
        }
        // The first hit need not be the nearest: a corner of ring 5 lies about 7 away, a side of
        // ring 6 about 6. The search goes on until the rings left are surely farther; with best =
        // 9 it stops after k = 5, as 16 > 9.
        if (found && static_cast<float>((k - 1) * (k - 1)) > best) break;
        // No side of the ring touches the mask, so every pixel has been searched.
        if (!any) break;
    }

    // With no pixel to go to, the point is sent far outside the mask, where ConstrainStroke adds
    // nothing.
    zCFPoint c(-10000.0f, -10000.0f);
    if (found) {
        c = zCFPoint(static_cast<float>(bx), static_cast<float>(by));
        RefineEdgePoint(c, guideMask);
    }
    lastGuidePoint = c;
    p = zCFPoint(c.x - 0.5f, c.y - 0.5f);
    canvas->ViewToCanvas(p);
}

// Walks pixel by pixel from lastGuidePoint towards p over free pixels, adding canvas points where
// it passes blocked ones. Nothing is added when there is no mask or the last point lies outside
// it.
zResult CKV3FrisketManager::ConstrainStroke(const zCFPoint& p, zCArray<zCFPoint>& points) {
    if (!canvas || !canvas->viewPort) return kSuccess;
    GuidePixels pixels(guideMask);
    if (!pixels.Ready()) return kSuccess;
    int32_t px = TruncGeometry(lastGuidePoint.x);
    int32_t py = TruncGeometry(lastGuidePoint.y);
    if (!pixels.Inside(px, py)) return kSuccess;
    const auto canvasOf = [this](const zCFPoint& view) {
        zCFPoint q(view.x - 0.5f, view.y - 0.5f);
        canvas->ViewToCanvas(q);
        return q;
    };
    // The walk needs a free start. From a blocked one, the only point added is the start moved
    // free, and p is not used.
    if (!pixels.Free(px, py)) {
        zCFPoint q = canvasOf(lastGuidePoint);
        ConstrainPoint(q);
        return points.Add(q) == kSuccess ? kSuccess : kOutOfMemory;
    }

    zCFPoint t = p;
    canvas->CanvasToView(t);
    t = zCFPoint(t.x + 0.5f, t.y + 0.5f);
    float best = SquaredDistance(t, lastGuidePoint);
    // Where the walk stands: a stroke that runs into a blocked area stops there.
    zCFPoint reached = lastGuidePoint;
    for (;;) {
        const int32_t ox = px;
        const int32_t oy = py;
        bool moved = false;
        bool touched = false;
        zCFPoint current;
        // The scan is centred on ox and oy because px and py change as nearer neighbours turn up.
        for (int32_t y = oy - 1; y <= oy + 1; ++y) {
            for (int32_t x = ox - 1; x <= ox + 1; ++x) {
                if ((x == ox && y == oy) || !pixels.Inside(x, y)) continue;
                if (!pixels.Free(x, y)) {
                    touched = true;
                    continue;
                }
                zCFPoint c(static_cast<float>(x), static_cast<float>(y));
                RefineEdgePoint(c, guideMask);
                const float d = SquaredDistance(t, c);
                // Each step must come strictly nearer to the target, which is what ends the outer
                // loop.
                if (d < best) {
                    best = d;
                    current = c;
                    px = x;
                    py = y;
                    moved = true;
                }
            }
        }
        if (moved) reached = current;
        // Steps through open space add no point; touched speaks of the pixel just left, not the
        // one entered.
        if (moved && !touched) continue;
        if (moved) {
            lastGuidePoint = current;
            if (points.Add(canvasOf(current)) != kSuccess) return kOutOfMemory;
            continue;
        }
        // Counts points already in the array on entry as well. After edge points the end is not
        // added, and lastGuidePoint stays at the last of them for the next call.
        if (points.size > 0) return kSuccess;
        // Nothing blocked around the end of the walk: the stroke takes p itself, unrefined.
        if (!touched) {
            lastGuidePoint = t;
            return points.Add(p) == kSuccess ? kSuccess : kOutOfMemory;
        }
        lastGuidePoint = reached;
        return points.Add(canvasOf(reached)) == kSuccess ? kSuccess : kOutOfMemory;
    }
}
