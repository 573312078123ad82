/*
 * Keeps a stencil's placement (centre and pivot as offsets in painting pixels, scale, rotation in
 * turns, flips) and turns it into a widget lying over the canvas view. The setters store a change
 * and set dirty where the picture itself must be drawn anew. Rebuild then maps the turned
 * rectangle to view pixels through the manager, sizes and moves the widget, draws it if dirty and
 * invalidates the old and new outlines. SetShape gives an image stencil its pyramid of halved
 * 8-bit levels, from which LevelFor picks one. SetShown also has the manager's masks rebuilt, and
 * OnHeartbeat carries the fades forward.
 */
#include "app/stencils/CFrisketWidget.h"

#include <algorithm>
#include <cmath>

#include "app/paint/canvas/CCanvas.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketMath.h"
#include "app/stencils/StencilMessages.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// Only the constructor advances this; SetId changes a stencil's number without touching it.
uint32_t gNextStencilId = 0;

// Indexed by style 0 to 2. The fourth entry is reached only through FrisketStyle, which sends
// every number above 2 there; SetStyle refuses such numbers. SetShown reads the mask flags to
// decide which of the manager's masks to rebuild.
constexpr CFrisketStyle kStyles[4] = {
    {0xFFFF0909u, 180, 1, 0},
    {0xFFFFFFFFu, 200, 1, 1},
    {0xFF4CADFFu, 180, 0, 1},
    // A style read from a record that names none of the three: in neither mask.
    {0xFFFF0909u, 180, 0, 0},
};

// The angle is in radians. With y growing downwards a positive angle turns clockwise on the
// screen: a quarter turn takes (10, 0) to (0, 10).
zCFPoint Rotate(const zCFPoint& p, double a) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    return zCFPoint(static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c));
}

}  // namespace

const CFrisketStyle& FrisketStyle(uint32_t style) { return kStyles[style < 3 ? style : 3]; }

// ---- the handle ----

zResult CFrisketHandle::Save(zCStream* stream, int32_t withImage) { return stencil->Save(stream, withImage); }
zResult CFrisketHandle::Load(zCStream* stream, int64_t length) { return stencil->Load(stream, length); }
zResult CFrisketHandle::Rebuild(int32_t flags) { return stencil->Rebuild(flags); }
void CFrisketHandle::StartFadeOut() { stencil->StartFadeOut(); }
int32_t CFrisketHandle::IsVisible() { return stencil->IsVisible(); }
// Passes no animation, so the stencil goes straight to its style's opacity instead of fading in.
void CFrisketHandle::SetVisible(int32_t visible, int32_t redraw) { (void)stencil->SetShown(visible, 0, redraw); }
void CFrisketHandle::HideCompanion(int32_t redraw) { stencil->ShowPivotMarker(0, redraw); }
void CFrisketHandle::RemoveWithCompanion() {
    // The destructor takes the marker along and leaves the manager's list.
    if (CWidget* layer = stencil->parent) {
        (void)layer->DeleteChild(stencil, 0);
        // The layer has already destroyed the stencil here, so falling through to the delete below
        // would free it twice.
        return;
    }
    delete stencil;
}
int32_t CFrisketHandle::GetId() { return static_cast<int32_t>(stencil->id); }
void CFrisketHandle::SetId(int32_t value) { stencil->id = static_cast<uint32_t>(value); }
int32_t CFrisketHandle::GetShownOnce() { return static_cast<int32_t>(stencil->shownFlag); }
void CFrisketHandle::SetShownOnce(int32_t value) { stencil->shownFlag = value ? 1u : 0u; }

// ---- construction and shape ----

CFrisketWidget::CFrisketWidget() : id(gNextStencilId++) {
    // SetStyle copies a style's values only when the style changes, so the first look has to be
    // put in here.
    colour = kStyles[0].colour;
    opacity = static_cast<int32_t>(kStyles[0].opacity);
}

CFrisketWidget::~CFrisketWidget() {
    DeleteLevels();
    if (CWidget* marker = markerBinding.Widget()) {
        // The binding lets go before the marker is destroyed. A marker that is still a child is
        // deleted through its parent, so that no dead child stays in the parent's list; a loose
        // one is deleted directly.
        markerBinding.Release();
        if (marker->parent && marker->parent->IndexOfChild(marker) >= 0) {
            (void)marker->parent->DeleteChild(marker, 0);
        } else {
            delete marker;
        }
    }
    pivotMarker = nullptr;
    if (manager) {
        CKV3FrisketManager* owner = manager;
        (void)owner->RemoveStencil(this);
        manager = nullptr;
    }
}

// Null entries are allowed, which SetShape uses to spare an image it doesn't own. The stamp moves
// on at every call, even with no levels present, so a remembered stamp no longer matches
// afterwards.
void CFrisketWidget::DeleteLevels() {
    for (int32_t i = 0; i < levels.size; ++i) delete levels.data[i];
    levels.RemoveAll();
    ++shapeStamp;
    coverage.reset();
}

// Builds the pyramid from a valid 8-bit or 32-bit image. On success an 8-bit source becomes level
// 0 and belongs to the stencil, while a 32-bit one is copied and stays the caller's. The old
// levels go as soon as the arguments pass, so source must not be one of them, and a later failure
// leaves the stencil without a shape.
zResult CFrisketWidget::SetShape(CImageBase* source) {
    if (!source || !source->valid || source->width <= 0 || source->height <= 0) return kBadParameter;
    if (source->bitsPerPixel != 32 && source->bitsPerPixel != 8) return kBadParameter;
    DeleteLevels();
    (void)levels.SetSize(10);
    // The list must be empty before the first Add, because level 0 has to be the full-size image.
    levels.RemoveAll();
    // On failure the pyramid goes; an 8-bit source stays the caller's.
    const auto fail = [&](zResult code) {
        // Nulling the entry makes the delete in DeleteLevels pass over the caller's image.
        if (levels.size > 0 && levels.data[0] == source) levels.data[0] = nullptr;
        DeleteLevels();
        imageRect = zCRect();
        return code;
    };
    CImage8* first = nullptr;
    if (source->bitsPerPixel == 32) {
        first = new CImage8(source->width, source->height);
        if (!first || !first->valid || CopyImage(first, source) != kSuccess) {
            delete first;
            return kOutOfMemory;
        }
    } else {
        first = static_cast<CImage8*>(source);
    }
    if (levels.Add(first) != kSuccess) {
        if (first != source) delete first;
        return kOutOfMemory;
    }
    imageRect = zCRect(0, 0, first->width, first->height);
    for (;;) {
        CImage8* last = levels.data[levels.size - 1];
        const int32_t w = last->width;
        const int32_t h = last->height;
        // Halving ends once the shorter side of the last level is below 8. A 100 by 60 source
        // gives 50 by 30, 25 by 15, 13 by 8 and 7 by 4, five levels in all. Sides round up, so no
        // level gets a zero side.
        if (std::min(w, h) < 8) {
            kind = kStencilImage;
            dirty = 1;
            return kSuccess;
        }
        auto* next = new CImage8((w + 1) / 2, (h + 1) / 2);
        if (!next || !next->valid || levels.Add(next) != kSuccess) {
            delete next;
            return fail(kOutOfMemory);
        }
        CImNav8 from(last, nullptr);
        CImNav8 to(next, nullptr);
        // The new level is already in the list here, so fail frees it with the others.
        if (!from.valid || !from.first || !to.valid || !to.first) return fail(kOutOfMemory);
        for (int32_t y = 0; y < to.height; ++y) {
            const uint8_t* r0 = from.Row(2 * y);
            // With an odd width or height the last column or row has no partner, and the absent
            // pixels count as 0 while the sum is still divided by four. Two full pixels at the
            // right edge give 510 >> 2 = 127, so coverage falls off at such an edge.
            const uint8_t* r1 = 2 * y + 1 < h ? from.Row(2 * y + 1) : nullptr;
            uint8_t* out = to.Row(y);
            for (int32_t x = 0; x < to.width; ++x) {
                const int32_t x0 = 2 * x;
                const bool right = x0 + 1 < w;
                uint32_t sum = r0[x0] + (right ? r0[x0 + 1] : 0u);
                if (r1) sum += r1[x0] + (right ? r1[x0 + 1] : 0u);
                out[x] = static_cast<uint8_t>(sum >> 2);
            }
        }
    }
}

// The image kind is refused because only a successful SetShape may set it, once the levels exist.
// Nothing is drawn until the next Rebuild.
zResult CFrisketWidget::SetKind(int32_t value) {
    if (value != kStencilRuler && value != kStencilShape) return kBadParameter;
    kind = value;
    dirty = 1;
    return kSuccess;
}

// ---- setters ----

float CFrisketWidget::MinimumScale() const {
    const int32_t longer = std::max(imageRect.right - imageRect.left, imageRect.bottom - imageRect.top);
    // Keeps the longer side at 20 painting pixels or more: a 400 by 100 image may shrink to 0.05.
    // With no image rectangle the floor is merely a small positive number, so the scale can't
    // reach zero.
    return longer > 0 ? 20.0f / static_cast<float>(longer) : 0.001f;
}

zResult CFrisketWidget::SetScale(float value, int32_t aboutPivot, int32_t rebuild) {
    const float least = MinimumScale();
    // Written as a negated comparison so that NaN also ends up at the minimum.
    if (!(value >= least)) value = least;
    if (value != scale) {
        if (aboutPivot) {
            // The pivot is an offset from the centre, so it grows with the scale, and the centre
            // moves back by the same amount to hold their sum still. With centre 100, pivot 20 and
            // the scale doubled, the pivot becomes 40 and the centre 80; the sum stays 120.
            const float f = value / scale;
            const zCFPoint moved(pivot.x * f, pivot.y * f);
            centre = zCFPoint(centre.x + pivot.x - moved.x, centre.y + pivot.y - moved.y);
            pivot = moved;
        }
        scale = value;
        dirty = 1;
    }
    return rebuild ? Rebuild(1) : kSuccess;
}

zResult CFrisketWidget::SetRotation(float turns, int32_t aboutPivot, int32_t rebuild) {
    // Keeps only the fraction of a turn: 1.25 becomes 0.25 and -0.25 becomes 0.75. Infinite or NaN
    // input becomes 0.
    float r = std::isfinite(turns) ? turns - std::floor(turns) : 0.0f;
    // A tiny negative value minus its floor can round to exactly 1.0 in float, which is the same
    // as no turn.
    if (r >= 1.0f || r < 0.0f) r = 0.0f;
    if (r != rotation) {
        if (aboutPivot && manager && manager->canvas) {
            const double change = (static_cast<double>(r) - rotation) * kTwoPi;
            const zCFPoint absolute(centre.x + pivot.x, centre.y + pivot.y);
            // The centre turns about the fixed point centre + pivot, and the pivot offset turns by
            // the same angle, so their sum stays where it was.
            const zCFPoint turned = Rotate(zCFPoint(centre.x - absolute.x, centre.y - absolute.y), change);
            centre = zCFPoint(turned.x + absolute.x, turned.y + absolute.y);
            pivot = Rotate(pivot, change);
        }
        rotation = r;
        dirty = 1;
    }
    return rebuild ? Rebuild(1) : kSuccess;
}

// Does not set dirty, since a move leaves the picture as it is; Rebuild still repositions the
// widget and sets dirty itself if the stencil reaches beyond the area around the view.
zResult CFrisketWidget::SetCentre(const zCFPoint& point, int32_t rebuild) {
    centre = point;
    return rebuild ? Rebuild(1) : kSuccess;
}

zResult CFrisketWidget::SetPivot(const zCFPoint& point, int32_t rebuild) {
    // The pivot has no part in the picture, so Rebuild only has to move the marker.
    pivot = point;
    return rebuild ? Rebuild(1) : kSuccess;
}

zResult CFrisketWidget::SetRulerLength(float length, int32_t rebuild) {
    if (length != rulerLength) {
        rulerLength = length;
        dirty = 1;
    }
    return rebuild ? Rebuild(1) : kSuccess;
}

zResult CFrisketWidget::Flip(uint32_t& flag, float& centreAxis, float& pivotAxis, int32_t value, int32_t rebuild) {
    const uint32_t wanted = value ? 1u : 0u;
    if (wanted != flag) {
        // A mirror about the line through the pivot.
        centreAxis += 2.0f * pivotAxis;
        // With centre 100 and pivot 20 the mirror line lies at 120: the centre goes to 140 and the
        // pivot to -20, and their sum is still 120.
        pivotAxis = -pivotAxis;
        // Mirroring reverses the sense of the turn. The result can be negative, 0.25 becoming
        // -0.25, so readers of rotation can't count on the 0 to 1 range that SetRotation gives.
        rotation = -rotation;
        flag = wanted;
        dirty = 1;
    }
    return rebuild ? Rebuild(1) : kSuccess;
}

zResult CFrisketWidget::SetFlippedHorizontally(int32_t flag, int32_t rebuild) {
    return Flip(flippedH, centre.x, pivot.x, flag, rebuild);
}

zResult CFrisketWidget::SetFlippedVertically(int32_t flag, int32_t rebuild) {
    return Flip(flippedV, centre.y, pivot.y, flag, rebuild);
}

zResult CFrisketWidget::SetInverted(int32_t flag, int32_t rebuild) {
    const uint32_t value = flag ? 1u : 0u;
    if (value != inverted) {
        inverted = value;
        dirty = 1;
    }
    (void)Invalidate(0);
    return rebuild ? Rebuild(1) : kSuccess;
}

zResult CFrisketWidget::SetStyle(uint32_t value, int32_t redraw) {
    if (value > 2) return kBadParameter;
    zResult result = kSuccess;
    if (value != style) {
        const CFrisketStyle& look = kStyles[value];
        style = value;
        colour = look.colour;
        // styleOpacity is where StartFadeIn ends, so it must follow the style along with the
        // opacity in use now.
        styleOpacity = look.opacity;
        opacity = static_cast<int32_t>(look.opacity);
        dirty = 1;
        result = Rebuild(0);
    }
    if (redraw) (void)Present();
    return result;
}

zResult CFrisketWidget::SetDragging(int32_t flag, int32_t redraw) {
    dragging = flag ? 1u : 0u;
    zResult result = kSuccess;
    // Starting a drag draws nothing. At its end the picture is drawn again if drawnDragging is
    // set, and that Rebuild sends the redrawn message which is held back while dragging.
    if (!dragging && drawnDragging) {
        dirty = 1;
        result = Rebuild(0);
    }
    if (redraw) (void)Present();
    return result;
}

// ---- view ----

float CFrisketWidget::ViewZoom() const {
    const float z = manager && manager->canvas ? manager->canvas->zoom : 1.0f;
    // Callers divide by the zoom, so zero, negative and non-finite values are replaced by 1.
    return z > 0.0f && std::isfinite(z) ? z : 1.0f;
}

float CFrisketWidget::ViewRotation() const {
    return manager && manager->canvas ? manager->canvas->rotation : 0.0f;
}

zCFPoint CFrisketWidget::CanvasHalfSize() const {
    if (!manager || !manager->canvas) return zCFPoint();
    return zCFPoint(static_cast<float>(manager->canvas->width) / 2.0f,
                    static_cast<float>(manager->canvas->height) / 2.0f);
}

// Offsets count from the middle of the painting: on an 800 by 600 canvas, offset (0, 0) is
// painting point (400, 300). Without a manager the painting point is returned unmapped.
zCFPoint CFrisketWidget::ViewOfOffset(const zCFPoint& offset) const {
    const zCFPoint half = CanvasHalfSize();
    const zCFPoint p(offset.x + half.x, offset.y + half.y);
    return manager ? manager->CanvasToView(p) : p;
}

// ---- geometry ----

zCRect CFrisketWidget::GetCanvasBounds() {
    const double z = ViewZoom();
    const double s = z * scale;
    double w = 0;
    double h = 0;
    if (kind == kStencilImage) {
        w = static_cast<double>(imageRect.right - imageRect.left) * scale;
        h = static_cast<double>(imageRect.bottom - imageRect.top) * scale;
    } else if (kind == kStencilRuler) {
        // The ruler is held to at least 10 by 2 view pixels and then converted back to painting
        // pixels. At zoom 0.05 and scale 1, a length of 100 would show as 5 pixels, so it is taken
        // as 10 / 0.05 = 200.
        w = std::max(10.0, s * rulerLength) / z;
        h = std::max(2.0, s * 65.0) / z;
    }
    const double a = -static_cast<double>(rotation) * kTwoPi;
    const double c = std::cos(a);
    const double sn = std::sin(a);
    const double hx = w / 2;
    const double hy = h / 2;
    // Two neighbouring corners are enough, because the other two are their opposites about the
    // centre. A 100 by 20 rectangle turned a quarter gives half extents of 10 and 50.
    const double ex = std::max(std::fabs(hx * c - hy * sn), std::fabs(-hx * c - hy * sn));
    const double ey = std::max(std::fabs(hx * sn + hy * c), std::fabs(-hx * sn + hy * c));
    const zCFPoint half = CanvasHalfSize();
    const double cx = static_cast<double>(centre.x) + half.x;
    const double cy = static_cast<double>(centre.y) + half.y;
    return zCRect(RoundGeometry(cx - ex - 2), RoundGeometry(cy - ey - 2), RoundGeometry(cx + ex + 2),
                  RoundGeometry(cy + ey + 2));
}

// Gives the size before rotation, in painting pixels. A false return with early set tells Rebuild
// that there is nothing to draw yet.
bool CFrisketWidget::LocalRect(double& w, double& h, int32_t& early) {
    const double z = ViewZoom();
    const double s = z * scale;
    early = 0;
    w = 0;
    h = 0;
    switch (kind) {
        case kStencilRuler:
            w = std::max(10.0, s * rulerLength) / z;
            h = std::max(2.0, s * 65.0) / z;
            return true;
        case kStencilShape:
            w = 300.0 * scale * aspect;
            h = 300.0 * scale;
            return true;
        case kStencilImage:
            // Needs at least two levels, which SetShape makes only when the shorter side of the
            // source is 8 or more.
            if (levels.size >= 2 && manager && manager->canvas) {
                w = static_cast<double>(imageRect.right - imageRect.left) * scale;
                h = static_cast<double>(imageRect.bottom - imageRect.top) * scale;
                return true;
            }
            early = 1;
            return false;
        default:
            return true;
    }
}

// Brings widget, picture and marker in line with the placement. Unless LocalRect gives up, manager
// must be set, as the corners are mapped through it. Any failure returns before dirty is cleared,
// so the next call draws again.
zResult CFrisketWidget::Rebuild(int32_t redraw) {
    const zCRect before = bounds;
    double w = 0;
    double h = 0;
    int32_t early = 0;
    if (!LocalRect(w, h, early)) {
        if (redraw) (void)Present();
        return kSuccess;
    }
    const double z = ViewZoom();
    // The outer outline is wider than the inner one by 0.7 of the difference between outerBounds
    // and bounds on each side, converted to painting pixels. With 40 view pixels of difference at
    // zoom 2 this is 0.7 / 2 * 40 = 14. Both rectangles are still those from before this rebuild.
    const double growX = 0.7 / z * ((outerBounds.right - outerBounds.left) - (bounds.right - bounds.left));
    const double growY = 0.7 / z * ((outerBounds.bottom - outerBounds.top) - (bounds.bottom - bounds.top));
    const double hx = w / 2;
    const double hy = h / 2;
    const zCFPoint inner[4] = {zCFPoint(float(-hx), float(-hy)), zCFPoint(float(hx), float(-hy)),
                               zCFPoint(float(hx), float(hy)), zCFPoint(float(-hx), float(hy))};
    const zCFPoint outer[4] = {zCFPoint(float(-hx - growX), float(-hy - growY)),
                               zCFPoint(float(hx + growX), float(-hy - growY)),
                               zCFPoint(float(hx + growX), float(hy + growY)),
                               zCFPoint(float(-hx - growX), float(hy + growY))};
    const double a = static_cast<double>(rotation) * kTwoPi;
    const zCFPoint half = CanvasHalfSize();
    // The distance between the middles of the two rectangles, so that an outer area lying off
    // centre is invalidated where it really is.
    const zCFPoint shift(static_cast<float>(((outerBounds.left + outerBounds.right) - (bounds.left + bounds.right)) /
                                            2.0 / z),
                         static_cast<float>(((outerBounds.top + outerBounds.bottom) - (bounds.top + bounds.bottom)) /
                                            2.0 / z));
    zCFPoint innerView[4];
    zCFPoint outerView[4];
    for (int32_t i = 0; i < 4; ++i) {
        const zCFPoint p = Rotate(inner[i], a);
        innerView[i] = manager->CanvasToView(zCFPoint(p.x + centre.x + half.x, p.y + centre.y + half.y));
        const zCFPoint q = Rotate(outer[i], a);
        outerView[i] = manager->CanvasToView(
            zCFPoint(q.x + centre.x + half.x + shift.x, q.y + centre.y + half.y + shift.y));
    }
    float minX = innerView[0].x, maxX = innerView[0].x, minY = innerView[0].y, maxY = innerView[0].y;
    for (const zCFPoint& p : innerView) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    zCRect fresh(RoundGeometry(minX) - 2, RoundGeometry(minY) - 2, RoundGeometry(maxX) + 2, RoundGeometry(maxY) + 2);
    if (CWidget* view = manager->CanvasViewWidget()) {
        // Limits the widget to the view plus 200 pixels on each side, so a large stencil at high
        // zoom doesn't need an image of its full size.
        const zCRect area(view->bounds.left - 200, view->bounds.top - 200, view->bounds.right + 200,
                          view->bounds.bottom + 200);
        if (!area.Contains(fresh)) {
            // A cut-off stencil shows a different part after every move, so the old picture can't
            // simply be shifted.
            dirty = 1;
            // A stencil wholly outside still gets a 2 by 2 rectangle, so its image is never empty.
            if (!fresh.Intersect(area) || fresh.IsEmpty())
                fresh = zCRect(area.left, area.top, area.left + 2, area.top + 2);
        }
    }
    // The widget counts as hidden while its size and position are out of step. The old value must
    // be put back before the first return below.
    const int32_t shown = visible;
    visible = 0;
    bool resized = false;
    bool moved = false;
    zResult result = kSuccess;
    if (fresh.right - fresh.left != before.right - before.left ||
        fresh.bottom - fresh.top != before.bottom - before.top || !image) {
        result = CWidget::SetSize(fresh.right - fresh.left, fresh.bottom - fresh.top, 0);
        bool changed = false;
        if (result == kSuccess) result = FitOwnImage(&changed);
        resized = true;
        dirty = 1;
    }
    // Compares with the current bounds rather than the earlier ones, since SetSize has run in
    // between.
    if (result == kSuccess && (fresh.left != bounds.left || fresh.top != bounds.top)) {
        result = SetPosition(fresh.left, fresh.top, 0);
        moved = true;
    }
    visible = shown;
    if (result != kSuccess) return result;
    const uint32_t wasDirty = dirty;
    if (dirty) {
        if (kind == kStencilImage) {
            result = DrawImageStencil();
        } else if (kind == kStencilRuler) {
            result = DrawRuler();
        } else if (image && image->valid) {
            // Nothing is drawn for a shape: its display image stays clear.
            CImNav clear(image, nullptr);
            if (clear.valid && clear.first) clear.Fill(0);
        }
        if (result != kSuccess) return result;
        if (!dragging) {
            // A non-zero answer ends the rebuild here, with dirty still set and the marker and
            // lastQuad unchanged.
            const int32_t answer = SendToBackbone(kMsgStencilRedrawn, this, msg_detail::Pack(this));
            if (answer != 0) return answer;
        }
    }
    // lastQuad still holds the outline of the previous rebuild, so the place the stencil has left
    // is repainted too.
    if (wasDirty || resized || moved) InvalidateQuads(lastQuad, outerView);
    if (CWidget* marker = markerBinding.Widget()) {
        const zCFPoint at = ViewOfOffset(zCFPoint(centre.x + pivot.x, centre.y + pivot.y));
        (void)marker->SetPosition(RoundGeometry(at.x - kPivotMarkerDx), RoundGeometry(at.y - kPivotMarkerDy), 0);
    }
    if (redraw) (void)Present();
    dirty = 0;
    for (int32_t i = 0; i < 4; ++i) lastQuad[i] = outerView[i];
    return kSuccess;
}

// Covers each outline with ten horizontal bands, each only as wide as the outline is there. For a
// long, narrow stencil lying diagonally this repaints far less than one box around it. An outline
// from y 0 to 98.5 is widened to -0.5 to 99.5 and gives bands 10 high.
void CFrisketWidget::InvalidateQuads(const zCFPoint* oldQuad, const zCFPoint* newQuad) {
    CWidget* layer = parent;
    if (!layer) return;
    for (const zCFPoint* quad : {oldQuad, newQuad}) {
        if (!quad) continue;
        double low = quad[0].y;
        double high = quad[0].y;
        for (int32_t i = 1; i < 4; ++i) {
            low = std::min<double>(low, quad[i].y);
            high = std::max<double>(high, quad[i].y);
        }
        low -= 0.5;
        high += 1.0;
        if (!std::isfinite(low) || !std::isfinite(high)) continue;
        const double band = (high - low) / 10.0;
        for (int32_t b = 0; b < 10; ++b) {
            const double y0 = low + band * b;
            // The last band takes high itself, so rounding in the sums can't leave a strip at the
            // bottom.
            const double y1 = b == 9 ? high : low + band * (b + 1);
            double minX = 0;
            double maxX = 0;
            bool any = false;
            const auto take = [&](double x) {
                if (!any) {
                    minX = maxX = x;
                    any = true;
                } else {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            };
            for (int32_t i = 0; i < 4; ++i) {
                const zCFPoint& p = quad[i];
                const zCFPoint& q = quad[(i + 1) & 3];
                // Within a band the outline is widest either at a corner or where an edge crosses
                // a band line, so these points give its full width. A level edge is passed over to
                // avoid dividing by zero; its ends count as corners.
                if (p.y >= y0 && p.y <= y1) take(p.x);
                if (p.y == q.y) continue;
                for (const double yb : {y0, y1}) {
                    const double t = (yb - p.y) / (static_cast<double>(q.y) - p.y);
                    if (t >= 0.0 && t <= 1.0) take(p.x + t * (static_cast<double>(q.x) - p.x));
                }
            }
            if (!any) continue;
            const zCRect r(FloorGeometry(minX - 1), FloorGeometry(y0), RoundGeometry(std::ceil(maxX + 2)),
                           RoundGeometry(std::ceil(y1)));
            if (!r.IsEmpty()) (void)layer->InvalidateRect(r, 0);
        }
    }
}

// Answers 1 for the end on the ruler's own positive x side, 0 for the other and -1 for a miss.
// HitTest gets a copy of the point, so the caller's stays as it was.
int32_t CFrisketWidget::HitRulerEnd(const zCPoint& localPoint) {
    if (kind != kStencilRuler) return -1;
    zCPoint probe = localPoint;
    if (!HitTest(&probe)) return -1;
    const zCFPoint c = ViewOfOffset(centre);
    const zCFPoint rel(static_cast<float>(localPoint.x + bounds.left) - c.x,
                       static_cast<float>(localPoint.y + bounds.top) - c.y);
    // Undoes the turn of the view and of the ruler together, so that the ruler lies along x with
    // its middle at 0.
    const zCFPoint p = Rotate(rel, -(static_cast<double>(ViewRotation()) + rotation) * kTwoPi);
    const double l = std::max(10.0, static_cast<double>(ViewZoom()) * scale * rulerLength);
    // At 200 view pixels long the ends begin 88 from the middle, so x = -95 answers 0. At 24 or
    // less the limit is zero or below, and every point within the 19 pixels counts as an end.
    if (std::fabs(p.y) <= 19.0 && std::fabs(p.x) >= l / 2 - 12.0) return p.x > 0 ? 1 : 0;
    return -1;
}

void CFrisketWidget::DrawThumbnail(CImage* target) {
    if (!target || !target->valid || target->width <= 0 || target->height <= 0) return;
    if (!image || !image->valid || image->width <= 0 || image->height <= 0) return;
    const int64_t bigW = image->width;
    const int64_t bigH = image->height;
    const int64_t w = target->width;
    const int64_t h = target->height;
    // W / w >= H / h, compared without the integer divisions that let the rectangle
    // outgrow the target.
    int64_t tw = w;
    int64_t th = h;
    // Fits the picture inside the target, keeping its proportions. A 400 by 100 image in a 64 by
    // 64 target compares 25600 with 6400, takes the full width and a height of 16, and starts 24
    // down.
    if (bigW * h >= bigH * w) {
        th = w * bigH / bigW;
    } else {
        tw = bigW * h / bigH;
    }
    const int32_t left = static_cast<int32_t>((w - tw) >> 1);
    const int32_t top = static_cast<int32_t>((h - th) >> 1);
    target->Clear();
    // A very long, thin image can round to a zero side; the target then stays clear.
    if (tw <= 0 || th <= 0) return;
    const zCRect rect(left, top, left + static_cast<int32_t>(tw), top + static_cast<int32_t>(th));
    CImNav to(target, &rect);
    CImNav from(image, nullptr);
    if (to.valid && from.valid) (void)ScaleNavAlpha(&to, &from);
}

// ---- visibility ----

zResult CFrisketWidget::SetShown(int32_t show, int32_t animate, int32_t redraw) {
    const int32_t value = show ? 1 : 0;
    if (visible != value && manager) {
        (void)SetVisible(value, 0);
        const CFrisketStyle& look = FrisketStyle(style);
        // The masks are rebuilt after the visibility has changed. The paint mask takes its area in
        // painting pixels, the guide mask takes the widget's bounds in the view.
        if (look.paintMask) {
            const zCRect r = GetCanvasBounds();
            (void)manager->RebuildPaintMask(r, r);
        }
        if (look.guideMask) (void)manager->RebuildGuideMask(bounds, bounds);
    }
    if (value) {
        StartFadeIn(animate);
    } else if (CWidget* marker = markerBinding.Widget()) {
        // Without this the next OnHeartbeat would find a marker opacity above zero and show the
        // marker again.
        markerFade.current = markerFade.target = markerFade.start = 0.0f;
        markerFade.running = 0;
        (void)marker->SetVisible(0, 0);
    }
    const int32_t answer = SendToRoot(kMsgStencilShownOrHidden, this, msg_detail::Pack(this));
    return redraw ? Present() : zResult(answer);
}

void CFrisketWidget::RestartRamp(CTimeStep& ramp, float start, float end, float durationMs, float stepMs) {
    ramp.start = start;
    ramp.current = start;
    ramp.target = end;
    ramp.interval = stepMs;
    // The step is the share of the whole change that falls in one interval: 800 down to 0 in 3500
    // ms at 40 ms is about 9.1 per step. With no duration a single step covers everything.
    ramp.step = durationMs > 0.0f ? std::fabs(stepMs * (end - start) / durationMs) : std::fabs(end - start);
    ramp.running = start != end ? 1 : 0;
    ramp.clock.Start();
}

int32_t CFrisketWidget::RampOpacity(CTimeStep& ramp) {
    const float v = ramp.running ? ramp.StepValue() : ramp.current;
    const int32_t r = RoundGeometry(v);
    // Ramps may start above 255, and clamping turns that excess into a time at full opacity. From
    // 800 over 3500 ms the marker stays opaque for about 2.4 seconds and fades in the rest.
    return r < 0 ? 0 : r > 255 ? 255 : r;
}

void CFrisketWidget::StartFadeOut() { RestartRamp(markerFade, 800.0f, 0.0f, 3500.0f, 40.0f); }

void CFrisketWidget::StartFadeIn(int32_t animate) {
    BringToFront(0);
    if (animate) {
        RestartRamp(markerFade, 800.0f, 0.0f, 3500.0f, 40.0f);
        // Starts above 255, so the stencil first stands out fully opaque and then settles to its
        // style's opacity within a second.
        RestartRamp(opacityRamp, 512.0f, static_cast<float>(styleOpacity), 1000.0f, 40.0f);
    } else {
        const float value = static_cast<float>(styleOpacity);
        opacityRamp.start = opacityRamp.current = opacityRamp.target = value;
        opacityRamp.running = 0;
    }
}

int32_t CFrisketWidget::OnHeartbeat() {
    if (CWidget* marker = markerBinding.Widget()) {
        auto* root = dynamic_cast<CBackdrop*>(GetRoot());
        // Restarting the fade on each beat keeps the marker opaque while the pointer rests on it.
        if (root && root->GetRolloverWidget() == marker) RestartRamp(markerFade, 800.0f, 0.0f, 3500.0f, 40.0f);
        const int32_t value = RampOpacity(markerFade);
        // The marker is made visible or hidden as its value leaves or reaches 0, and opacity is
        // set only when it differs, so a finished ramp causes no more redraws.
        if (value >= 1 && !marker->IsVisible()) (void)marker->SetVisible(1, 0);
        if (value == 0 && marker->IsVisible()) (void)marker->SetVisible(0, 1);
        if (marker->GetOpacity() != value) (void)marker->SetOpacity(value, 1);
    }
    const int32_t own = RampOpacity(opacityRamp);
    if (GetOpacity() != own) (void)SetOpacity(own, 1);
    return 0;
}

void CFrisketWidget::ShowPivotMarker(int32_t show, int32_t redraw) {
    CWidget* marker = markerBinding.Widget();
    if (parent && marker) (void)marker->SetVisible(show ? 1 : 0, 0);
    if (redraw) (void)Present();
}

void CFrisketWidget::AttachPivotMarker(CImWidget* marker) {
    // The other methods reach the marker through the binding and test it for null. The fade starts
    // at once, so a new marker shows and then fades by itself.
    markerBinding.Attach(marker);
    pivotMarker = marker;
    RestartRamp(markerFade, 800.0f, 0.0f, 3500.0f, 40.0f);
}

void CFrisketWidget::BringToFront(int32_t redraw) {
    CWidget* layer = parent;
    if (!layer) return;
    if (CWidget* marker = markerBinding.Widget()) marker->CWidget::BringToFront(0);
    // The class name is needed here: a plain call would call this same method again without end.
    CWidget::BringToFront(0);
    if (redraw) (void)layer->Present();
}

// Picks the level for a drawing scale k. Level n is 1 / 2^n of full size and the logarithm is
// rounded down, so within the pyramid the chosen level is no smaller than the result: 0.3 gives
// level 1, 0.25 gives level 2. Beyond the last level the last is used.
int32_t CFrisketWidget::LevelFor(double k) const {
    if (levels.size <= 0) return 0;
    if (k > 0.5) return 0;
    // Zero, negative and NaN scales have no usable logarithm and take the smallest level.
    if (!(k > 0.0)) return levels.size - 1;
    const int32_t level = FloorGeometry(std::log2(1.0 / k));
    return std::min(levels.size - 1, std::max(0, level));
}
