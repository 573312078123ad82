// The canvas's view: zoom, rotation, mirroring, placement and clamping of the page,
// its drop shadow, point mapping, and invalidation of exactly what a change touches.

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasHost.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/draw/CRegion.h"

namespace {

// Keeps the page's place on the view as viewRect, the zoomed but unturned rectangle, together with
// zoom, rotation in turns and two mirror flags. Zooming, turning and moving change these first,
// then refresh the shadow through UpdateShadow, which marks the turned outline of page and shadow
// for redraw; presenting comes last, so nested calls pass 0 for it. Point mapping and invalidation
// turn viewRect about its own centre, and both rely on the same state. A view has to be attached
// by SetView before FitView, ClampViewRect or InvalidateOnView run, as these use it without a
// test.
constexpr float kTwoPi = 6.28318530717958647692f;

zCPoint TopLeft(const zCRect& r) { return zCPoint(r.left, r.top); }
// The shift rounds down on both sides of zero, so a rectangle moved by whole pixels has its centre
// moved by exactly as much, and the centre relative to the corner stays the same wherever the page
// lies.
zCPoint Centre(const zCRect& r) { return zCPoint((r.left + r.right) >> 1, (r.top + r.bottom) >> 1); }

void MoveTo(zCRect& r, const zCPoint& topLeft) {
    r += zCPoint(topLeft.x - r.left, topLeft.y - r.top);
}

// The size of what the page is placed in: the view's parent, or the view itself when
// it has none.
zCPoint PlacementSize(CCanvasPort* view) {
    zCPoint size;
    return view->GetParentSize(size) ? size : view->Size();
}

// A view of height 0 makes BuildCoveredRegion pass hi as -1, below lo. These tests still give a
// defined value then, which std::clamp would not.
float ClampFloat(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The four corners of r in order around it, turned by angle about centre.
void TurnedCorners(const zCRect& r, float angle, const zCFPoint& centre, zCFPoint corners[4]) {
    corners[0] = zCFPoint(static_cast<float>(r.left), static_cast<float>(r.top));
    corners[1] = zCFPoint(static_cast<float>(r.right), static_cast<float>(r.top));
    corners[2] = zCFPoint(static_cast<float>(r.right), static_cast<float>(r.bottom));
    corners[3] = zCFPoint(static_cast<float>(r.left), static_cast<float>(r.bottom));
    // Neighbouring entries stay the ends of one edge after the turn; BuildCoveredRegion walks the
    // outline by that order.
    for (int32_t i = 0; i < 4; ++i) corners[i].RotateAbout(angle, centre);
}

// One entry of a shadow fall-off: the Gaussian at i steps from the inner edge.
double Falloff(int32_t i, double step) {
    // Step 0 gives exactly 1, so a ramp joins the middle of the profile without a jump; at t = 3.5
    // about 0.002 is left.
    const double t = static_cast<double>(i) * step;
    return std::exp(-0.5 * t * t);
}

// Fills a profile of `count` entries: `ramp` entries at each end fall off from the
// full value, the middle holds it.
void FillProfile(zCArray<uint32_t>& profile, int32_t count, int32_t ramp, double step, double full) {
    // The profile must already hold `count` entries, and `ramp` may be at most (count + 1) / 2.
    // With count 5 and ramp 3 both ramps write entry 2, with the same full value, and the middle
    // loop has nothing to do.
    uint32_t* e = profile.data;
    for (int32_t i = 0; i < ramp; ++i) {
        const auto v = static_cast<uint32_t>(RoundHalfAwayDouble(full * Falloff(i, step)));
        e[ramp - 1 - i] = v;
        e[count - ramp + i] = v;
    }
    for (int32_t i = ramp; i < count - ramp; ++i) e[i] = static_cast<uint32_t>(full);
}

}  // namespace

CCanvasPort* CCanvas::WindowView() {
    CCanvasHost* host = GetCanvasHost();
    return host ? host->WindowView() : nullptr;
}

void CCanvas::PresentIfAsked(int32_t updateNow) {
    if (updateNow && viewPort) viewPort->Present();
}

zResult CCanvas::SetView(CCanvasPort* port) {
    // With a view already attached the `port` argument is ignored: the call only refits the page,
    // and only when the view has a parent.
    if (viewPort) {
        zCPoint parentSize;
        if (viewPort->GetParentSize(parentSize)) return FitView();
        return kSuccess;
    }
    if (!port) port = WindowView();
    if (!port) return kBadParameter;
    viewPort = port;
    port->AttachInputSink(this);
    if (displayImage) {
        if (CCanvasRenderer* renderer = GetRenderer()) {
            if (zResult result = renderer->Render(displayImage, this, 1, -1, nullptr, 0)) return result;
        }
    }
    // Marked after the render, so the redraw this asks for finds the display image up to date.
    viewPort->Invalidate();
    return kSuccess;
}

zResult CCanvas::FitView() {
    float fit = 1.0f;
    if (width >= 1 && height >= 1) {
        const zCPoint size = viewPort->Size();
        // The tighter direction decides, and a small page is not enlarged: 2000 by 1000 in a view
        // of 800 by 600 gives min(0.6, 0.4) = 0.4, while 400 by 300 stays at 1.
        fit = std::min(static_cast<float>(size.y) / static_cast<float>(height),
                       static_cast<float>(size.x) / static_cast<float>(width));
        if (fit > 1.0f) fit = 1.0f;
    }
    // SetRotation can move viewRect while viewDrag is set, so the rotation is reset before the new
    // position is sent.
    SetRotation(0.0f, 0);
    const zCPoint frame = PlacementSize(viewPort);
    zCPoint origin(frame.x / 2 - width / 2, frame.y / 2 - height / 2);
    horizontalMirror = 0;
    verticalMirror = 0;
    // The messages carry pointers to locals, which are valid only until this method returns.
    Send(MsgTo::kBackbone, kMsgMoveView, this, &origin);
    Send(MsgTo::kBackbone, kMsgSetZoom, this, &fit);
    return kSuccess;
}

// Takes the nearest level strictly beyond the current zoom, so a zoom between two levels, as
// fitting can leave, goes to its neighbour. Both searches stop at the first match and so need
// kZoomLevels in ascending order.
zResult CCanvas::NextZoom(int32_t up) {
    float next = 0;
    bool found = false;
    if (up) {
        if (zoom >= kMaxZoom) return kSuccess;
        for (float level : kZoomLevels) {
            if (level > zoom) {
                next = level;
                found = true;
                break;
            }
        }
    } else {
        if (zoom <= kMinZoom) return kSuccess;
        for (int32_t i = static_cast<int32_t>(std::size(kZoomLevels)) - 1; i >= 0; --i) {
            if (kZoomLevels[i] < zoom) {
                next = kZoomLevels[i];
                found = true;
                break;
            }
        }
    }
    if (!found) return kSuccess;
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
    // The result is held back so that the closing bracket message goes out even when the zoom
    // fails.
    const int32_t result = Send(MsgTo::kBackbone, kMsgSetZoom, this, &next);
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    return result;
}

void CCanvas::SetZoom(float newZoom, int32_t updateNow) {
    zoom = newZoom;
    if (viewPort) {
        const int32_t newWidth = RoundHalfAway(static_cast<float>(width) * zoom);
        const int32_t newHeight = RoundHalfAway(static_cast<float>(height) * zoom);
        // Runs while viewRect still has its old size, to mark what the page and shadow cover now;
        // ClampView at the end marks the new area.
        UpdateShadow(0);
        const zCPoint frame = PlacementSize(viewPort);
        const zCPoint c(frame.x / 2, frame.y / 2);
        if (viewRect.Contains(c)) {
            // Zoom about the frame's centre: the page point under it stays there.
            const int32_t oldWidth = viewRect.right - viewRect.left;
            const int32_t oldHeight = viewRect.bottom - viewRect.top;
            // The centre's place as a fraction of the page. With left 100, width 400 and centre
            // 200 it is 0.25; at a new width of 800 the left edge goes to 200 - 200 = 0, and the
            // same page point is under the centre.
            const float fx = oldWidth ? static_cast<float>(c.x - viewRect.left) / static_cast<float>(oldWidth) : 0.0f;
            const float fy = oldHeight ? static_cast<float>(c.y - viewRect.top) / static_cast<float>(oldHeight) : 0.0f;
            viewRect.right = viewRect.left + newWidth;
            viewRect.bottom = viewRect.top + newHeight;
            MoveTo(viewRect, zCPoint(c.x - RoundHalfAway(static_cast<float>(newWidth) * fx),
                                     c.y - RoundHalfAway(static_cast<float>(newHeight) * fy)));
        } else {
            // With the frame's centre off the page there is no page point to hold, so the page
            // grows or shrinks about its own centre.
            const zCPoint m = Centre(viewRect);
            viewRect.right = viewRect.left + newWidth;
            viewRect.bottom = viewRect.top + newHeight;
            MoveTo(viewRect, zCPoint(m.x - newWidth / 2, m.y - newHeight / 2));
        }
        // The profiles have one entry per pixel of the shadow's width and height, so a new size
        // needs new ones. Set before ClampView, whose shadow update rebuilds them.
        shadow.profilesDirty = 1;
        ClampView(0);
    }
    PresentIfAsked(updateNow);
}

void CCanvas::SetRotation(float turns, int32_t updateNow) {
    if (viewDrag && viewPort) {
        const zCPoint window = viewPort->WindowSize();
        const int32_t viewWidth = viewRect.right - viewRect.left;
        const int32_t viewHeight = viewRect.bottom - viewRect.top;
        // Roomy means the window is at least ten ninths of the page both ways: a page 900 wide
        // needs a window of 1000. Such a page turns in place.
        const bool roomy = window.x >= (viewWidth * 10) / 9 && window.y >= (viewHeight * 10) / 9;
        if (!roomy) {
            // A page much larger than the window turns about the window's centre, so the
            // part being looked at stays in view.
            const zCPoint rootCentre(window.x / 2, window.y / 2);
            const zCPoint pageCentre = Centre(viewRect);
            const float dx = static_cast<float>(pageCentre.x - rootCentre.x);
            const float dy = static_cast<float>(pageCentre.y - rootCentre.y);
            // Only the difference from the present rotation turns the page's centre, so `rotation`
            // must keep its old value until below. A centre 100 pixels to the right goes 100
            // pixels below after a quarter turn.
            const float angle = (turns - rotation) * kTwoPi;
            const float c = cosf(angle);
            const float s = sinf(angle);
            const zCPoint turned(RoundHalfAway(dx * c - dy * s), RoundHalfAway(dx * s + dy * c));
            viewRect.CentreOn(rootCentre + turned);
        }
    }
    // Whole turns are dropped and negatives wrapped: 2.5 becomes 0.5 and -0.25 becomes 0.75. Full
    // turns come out as exactly 0, which the invalidation methods test for their unturned path.
    rotation = static_cast<float>(std::fmod(static_cast<double>(turns), 1.0));
    if (rotation < 0) rotation += 1.0f;
    if (viewPort) UpdateShadow(0);
    PresentIfAsked(updateNow);
}

// Takes the position as given; a caller that wants it held within the frame follows with
// ClampView.
void CCanvas::MoveView(int32_t x, int32_t y, int32_t updateNow) {
    MoveTo(viewRect, zCPoint(x, y));
    if (viewPort) UpdateShadow(0);
    PresentIfAsked(updateNow);
}

void CCanvas::ClampView(int32_t updateNow) {
    if (viewPort) {
        ClampViewRect();
        UpdateShadow(0);
    }
    PresentIfAsked(updateNow);
}

void CCanvas::ClampViewRect() {
    zCRect b;
    GetRotatedBounds(b, viewRect, kTwoPi * rotation);
    const zCPoint frame = PlacementSize(viewPort);
    const int32_t pw = frame.x;
    const int32_t ph = frame.y;
    const int32_t bw = b.right - b.left;
    const int32_t bh = b.bottom - b.top;
    // How much wider the turned bounds are than viewRect, negative when narrower. Both share a
    // centre, so half of it converts a limit on the bounds into one on viewRect.
    const int32_t ew = bw - (viewRect.right - viewRect.left);
    const int32_t eh = bh - (viewRect.bottom - viewRect.top);

    // In a frame 1000 wide, an unturned page of 400 may have its left edge at up to 600 and its
    // right edge no lower than 400, so it stays wholly inside. A page of 1600 gets 500 for both
    // limits: it may leave the frame partly but must reach the middle.
    const int32_t maxLeft = std::max(pw / 2, pw - bw) + ew / 2;
    const int32_t minRight = std::min(pw / 2, bw) - ew / 2;
    if (maxLeft < viewRect.left)
        viewRect += zCPoint(maxLeft - viewRect.left, 0);
    else if (minRight > viewRect.right)
        viewRect += zCPoint(minRight - viewRect.right, 0);

    const int32_t maxTop = std::max(ph / 2, ph - bh) + eh / 2;
    const int32_t minBottom = std::min(ph / 2, bh) - eh / 2;
    if (maxTop < viewRect.top)
        viewRect += zCPoint(0, maxTop - viewRect.top);
    else if (minBottom > viewRect.bottom)
        viewRect += zCPoint(0, minBottom - viewRect.bottom);
}

void CCanvas::PlaceShadowRect() {
    zCFPoint o(static_cast<float>(shadow.offset.x), static_cast<float>(shadow.offset.y));
    // The shadow rectangle is later turned together with the page, so the offset is turned back
    // first; the shadow then falls the same way on screen at every rotation.
    o.Rotate(-kTwoPi * rotation);
    shadow.rect = viewRect + o.Round();
    // Room for the blur on each side: a size of 10 adds 24 pixels.
    const int32_t grow = TruncToInt32(2.4f * shadow.size);
    shadow.rect.left -= grow;
    shadow.rect.top -= grow;
    shadow.rect.right += grow;
    shadow.rect.bottom += grow;
}

bool CCanvas::BuildShadowProfiles() {
    const int32_t w = shadow.rect.right - shadow.rect.left;
    const int32_t h = shadow.rect.bottom - shadow.rect.top;
    // On either failure profilesDirty stays set, so the next UpdateShadow tries again.
    if (w < 1 || h < 1) return false;
    if (shadow.horizontal.SetSize(w) != kSuccess || shadow.vertical.SetSize(h) != kSuccess) {
        shadow.rect = viewRect;
        return false;
    }
    // The fall-off spans 3.5 standard deviations of `size` pixels each.
    const double s = 3.5 * static_cast<double>(shadow.size);
    // The step is 1 / size: size 4 gives s = 14, a ramp of 14 entries and a step of 0.25. The
    // fixed 7.0 avoids dividing by zero for a size of 0, whose ramp is empty.
    const double step = s > 0.5 ? 3.5 / s : 7.0;
    const int32_t ramp = RoundHalfAwayDouble(s);
    FillProfile(shadow.horizontal, w, std::min(ramp, (w + 1) / 2), step, 65536.0);
    // Only the vertical profile carries the colour's alpha, so a new alpha needs it rebuilt. The
    // factor 257 widens 8 bits to 16: 255 becomes 65535 and 128 becomes 32896.
    const double alpha16 = static_cast<double>((shadow.colour >> 24) * 257);
    FillProfile(shadow.vertical, h, std::min(ramp, (h + 1) / 2), step, alpha16);
    shadow.profilesDirty = 0;
    return true;
}

void CCanvas::UpdateShadow(int32_t updateNow) {
    if (viewRect.IsEmpty()) return;
    PlaceShadowRect();
    if (shadow.profilesDirty && !BuildShadowProfiles()) return;
    pageAndShadowRect = viewRect | shadow.rect;
    InvalidateCoveredRegion(pageAndShadowRect, 0);
    PresentIfAsked(updateNow);
}

// Takes a point in window coordinates, hence the window origin, and undoes CanvasToView's steps in
// reverse order. Unturned, with origin 10, left 100 and zoom 2, x = 150 gives 20, or 280 when
// mirrored on a canvas 300 wide. The zoom must not be 0.
void CCanvas::ViewToCanvas(zCFPoint& p) const {
    const zCPoint origin = viewPort ? viewPort->WindowOrigin() : zCPoint(0, 0);
    p.x -= static_cast<float>(origin.x + viewRect.left);
    p.y -= static_cast<float>(origin.y + viewRect.top);
    const zCPoint c = Centre(viewRect) - TopLeft(viewRect);
    p.RotateAbout(-kTwoPi * rotation, zCFPoint(c));
    p.x /= zoom;
    p.y /= zoom;
    if (horizontalMirror) p.x = static_cast<float>(width) - p.x;
    if (verticalMirror) p.y = static_cast<float>(height) - p.y;
}

// The result is in view coordinates, without the window origin that ViewToCanvas subtracts; a
// caller going back through that method applies ToWindow first, as GetTracingColourAtCell does.
void CCanvas::CanvasToView(zCFPoint& p) const {
    if (horizontalMirror) p.x = static_cast<float>(width) - p.x;
    if (verticalMirror) p.y = static_cast<float>(height) - p.y;
    p.x *= zoom;
    p.y *= zoom;
    const zCPoint c = Centre(viewRect) - TopLeft(viewRect);
    p.RotateAbout(kTwoPi * rotation, zCFPoint(c));
    p.x += static_cast<float>(viewRect.left);
    p.y += static_cast<float>(viewRect.top);
}

void CCanvas::InvalidateOnView(const zCRect& r) { viewPort->InvalidateRect(r); }

// Expects r in zoomed pixels from the page's corner, before mirroring and turning. For a turned
// page it marks the upright box around the turned rectangle, which is coarser than
// BuildCoveredRegion's bands.
void CCanvas::InvalidateViewRect(const zCRect& r, int32_t updateNow) {
    if (!viewPort || viewRect.IsEmpty()) return;
    zCRect q = r;
    if (horizontalMirror) {
        const int32_t viewWidth = viewRect.right - viewRect.left;
        // Mirroring swaps the edges, so both are read from r and not from the half-changed q: 10
        // to 60 on a page 500 wide becomes 440 to 490.
        q.left = viewWidth - r.right;
        q.right = viewWidth - r.left;
    }
    if (verticalMirror) {
        const int32_t viewHeight = viewRect.bottom - viewRect.top;
        q.top = viewHeight - r.bottom;
        q.bottom = viewHeight - r.top;
    }
    q += TopLeft(viewRect);
    if (q.Intersect(viewRect)) {
        if (rotation == 0) {
            InvalidateOnView(q);
        } else {
            zCFPoint corners[4];
            TurnedCorners(q, kTwoPi * rotation, zCFPoint(Centre(viewRect)), corners);
            float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
            for (const zCFPoint& c : corners) {
                minX = std::min(minX, c.x);
                maxX = std::max(maxX, c.x);
                minY = std::min(minY, c.y);
                maxY = std::max(maxY, c.y);
            }
            const zCPoint size = viewPort->Size();
            const int32_t lastX = size.x - 1;
            const int32_t lastY = size.y - 1;
            // The margins make up for truncation: 10.2 to 50.2 becomes 9 to 51. The inner max
            // keeps the upper limit from falling below 0 in an empty view, as std::clamp requires.
            InvalidateOnView(zCRect(std::clamp(TruncToInt32(minX - 0.5f), 0, std::max(lastX, 0)),
                                    std::clamp(TruncToInt32(minY - 0.5f), 0, std::max(lastY, 0)),
                                    std::clamp(TruncToInt32(maxX + 1.0f), 0, std::max(lastX, 0)),
                                    std::clamp(TruncToInt32(maxY + 1.0f), 0, std::max(lastY, 0))));
        }
    }
    PresentIfAsked(updateNow);
}

// Approximates the turned rectangle by up to ten horizontal bands. With `covering` set they reach
// out around the outline, for invalidating; without it they keep between its sides, for moving
// pixels.
zResult CCanvas::BuildCoveredRegion(const zCRect& r, CRegion& region, int32_t covering) const {
    region.MakeEmpty();
    if (!viewPort) return kSuccess;
    if (rotation == 0) return region.Add(r);

    zCFPoint corners[4];
    TurnedCorners(r, kTwoPi * rotation, zCFPoint(Centre(viewRect)), corners);
    float minY = corners[0].y, maxY = corners[0].y;
    for (const zCFPoint& c : corners) {
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const float lastY = static_cast<float>(viewPort->Size().y - 1);
    const float top = ClampFloat(minY - 0.5f, 0.0f, lastY);
    const float bottom = ClampFloat(maxY + 1.0f, 0.0f, lastY);
    const float span = bottom - top;

    for (int32_t k = 0; k < 10; ++k) {
        const int32_t y0 = TruncToInt32(top + span * static_cast<float>(k) / 10.0f);
        // The same expression gives the next band's top, so bands meet without gap or overlap: a
        // span of 95 from 0 gives 0 to 9, then 9 to 19. Bands that come out empty in a low outline
        // are dropped below.
        const int32_t y1 = TruncToInt32(top + span * static_cast<float>(k + 1) / 10.0f);
        const auto fy0 = static_cast<float>(y0);
        const auto fy1 = static_cast<float>(y1);
        // The least and greatest crossing of the outline with each band edge.
        float lo[2] = {0, 0}, hi[2] = {0, 0};
        bool crossed[2] = {false, false};
        for (int32_t i = 0; i < 4; ++i) {
            const zCFPoint* a = &corners[i];
            const zCFPoint* b = &corners[(i + 1) & 3];
            const float line[2] = {fy0, fy1};
            for (int32_t j = 0; j < 2; ++j) {
                const float x = SegmentXAtY(a, b, line[j]);
                if (x == kNoCoordinate) continue;
                lo[j] = crossed[j] ? std::min(lo[j], x) : x;
                hi[j] = crossed[j] ? std::max(hi[j], x) : x;
                crossed[j] = true;
            }
        }
        zCRect band;
        if (covering) {
            float xMin = std::numeric_limits<float>::infinity();
            float xMax = -xMin;
            for (int32_t j = 0; j < 2; ++j) {
                if (!crossed[j]) continue;
                xMin = std::min(xMin, lo[j]);
                xMax = std::max(xMax, hi[j]);
            }
            // A corner between the two band edges sticks out further than the crossings on them,
            // so it has to widen the band.
            for (const zCFPoint& c : corners) {
                if (c.y < fy0 || c.y > fy1) continue;
                xMin = std::min(xMin, c.x);
                xMax = std::max(xMax, c.x);
            }
            // Still the starting infinities: neither a crossing nor a corner touched this band.
            if (xMin > xMax) continue;
            band.Set(TruncToInt32(xMin - 1.0f), y0, TruncToInt32(xMax + 1.0f), y1);
        } else {
            // The outline is convex, so the inner crossings of both edges bound the band; left
            // crossings at 10.4 and 20.6 start it at 21. A band holding the top or bottom tip may
            // miss a crossing and is left out.
            if (!crossed[0] || !crossed[1]) continue;
            band.Set(TruncToInt32(std::max(lo[0], lo[1]) + 1.0f), y0, TruncToInt32(std::min(hi[0], hi[1]) + 1.0f), y1);
        }
        if (band.IsEmpty()) continue;
        const zResult result = region.Add(band);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

void CCanvas::InvalidateCoveredRegion(const zCRect& r, int32_t updateNow) {
    if (viewPort) {
        CRegion region;
        // A region failure leaves fewer rectangles; those built are still invalidated.
        (void)BuildCoveredRegion(r, region, 1);
        for (int32_t i = 0; i < region.rects.size; ++i) InvalidateOnView(region.rects.data[i]);
    }
    PresentIfAsked(updateNow);
}

// Marks the page alone, since a change of its picture leaves the shadow as it was.
void CCanvas::Redraw(int32_t updateNow) {
    if (viewPort && !viewRect.IsEmpty()) InvalidateCoveredRegion(viewRect, 0);
    PresentIfAsked(updateNow);
}

void CCanvas::ScrollView(const zCPoint& p) {
    if (!viewPort) return;
    PlaceShadowRect();
    pageAndShadowRect = viewRect | shadow.rect;
    CRegion stale;   // what the page and shadow cover before the move
    CRegion inside;  // what lies wholly inside the page: its pixels can move
    // Both regions are built before the move because they turn about viewRect's present centre. If
    // either fails, the page stays where it is.
    if (BuildCoveredRegion(pageAndShadowRect, stale, 1) == kSuccess &&
        BuildCoveredRegion(viewRect, inside, 0) == kSuccess) {
        const zCPoint before = TopLeft(viewRect);
        MoveTo(viewRect, p);
        ClampViewRect();
        // Measured after clamping, as the page may move less than asked: from 100 towards 130 with
        // a limit of 120 the delta is 20.
        const zCPoint delta = TopLeft(viewRect) - before;
        pageAndShadowRect += delta;
        // Size and rotation are unchanged, so the shadow only shifts and its profiles stay valid.
        shadow.rect += delta;

        viewPort->ScrollRegion(inside, delta);
        // What remains is the page's rim and the shadow, which are not moved as pixels but marked
        // at both the old and the new place.
        if (stale.SubtractRegion(inside) == kSuccess) {
            for (int32_t i = 0; i < stale.rects.size; ++i) {
                InvalidateOnView(stale.rects.data[i]);
                InvalidateOnView(stale.rects.data[i] + delta);
            }
        }
    }
    viewPort->Present();
}
