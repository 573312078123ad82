/*
 * Turns one or two widgets into pictures and draws a mixture of them, chosen by a phase t from 0
 * (start) to 1 (end), into the widget's own image. SetEndImage takes the pictures and their
 * offsets and has to come first, because SetPhase calls the transition function only when there is
 * a picture. That function draws into the image SetPhase has sized and reports the rectangle it
 * used to InvalidateFrame. The rectangle is kept in lastFrame, which spin and zoom clear before
 * they draw the next phase.
 */
#include "framework/widgets/transition/CTransitionWidget.h"

#include <cmath>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage16.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/DrawRotatedImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/widgets/transition/TransitionPixels.h"

using namespace transition;

// The widget owns both pictures and the noise map; SetEndImage likewise deletes the picture it
// replaces.
CTransitionWidget::~CTransitionWidget() {
    delete startImage;
    delete endImage;
    delete noiseMap;
}

// A non-zero end selects the end picture, zero the start picture. The old one is gone in every
// case: a null source just empties that side, and a failed allocation leaves it empty too.
zResult CTransitionWidget::SetEndImage(CWidget* source, int32_t end) {
    CImage*& picture = end ? endImage : startImage;
    delete picture;
    picture = nullptr;
    if (!source) return kSuccess;

    // Both origins are taken while the source still has its parent, since its place in the window
    // depends on it.
    zCPoint sourceOrigin(0, 0);
    source->PointToWindow(sourceOrigin);
    zCPoint ownOrigin(0, 0);
    PointToWindow(ownOrigin);

    // Detached, the source is the root of what is drawn: nothing of its parent or
    // siblings gets into the picture.
    CWidget* const oldParent = source->parent;
    source->SetParent(nullptr);

    const zCRect r = source->outerBounds;
    auto* made = new CImage(r.right - r.left, r.bottom - r.top);
    if (!made || !made->valid) {
        delete made;
        source->SetParent(oldParent);
        return kOutOfMemory;
    }
    picture = made;
    // The offset places the picture's corner, which is that of the outer bounds, in this widget. A
    // source at x = 120 in the window, this widget at 100 and outer bounds starting 5 left of the
    // bounds give 20 - 5 = 15.
    const zCPoint offset(sourceOrigin.x - ownOrigin.x + (r.left - source->bounds.left),
                         sourceOrigin.y - ownOrigin.y + (r.top - source->bounds.top));
    (end ? endOffset : startOffset) = offset;

    const int32_t wasVisible = source->IsVisible();
    // Shown only for the picture, which is drawn below whatever showing it gave.
    (void)source->SetVisible(1, 1);
    // The origin moves the corner of r to pixel (0, 0) while drawing: r.left = 30 needs -30. It
    // goes back to 0 below, as the transitions address the picture from its own corner.
    made->originX = -r.left;
    made->originY = -r.top;
    {
        // The picture starts transparent and must keep the alpha of what is drawn.
        zCValueRestore<zBlendPixelFn> over(&gBlendPixel, static_cast<zBlendPixelFn>(&BlendPixelOver));
        zCValueRestore<zBlendPixelAlphaFn> overAlpha(&gBlendPixelAlpha,
                                                     static_cast<zBlendPixelAlphaFn>(&BlendPixelOverAlpha));
        // A picture drawn only in part still makes a transition; the source is never harmed.
        (void)RenderAreaInto(r, source, made);
    }
    made->originX = 0;
    made->originY = 0;
    if (!wasVisible) (void)source->SetVisible(0, 0);
    source->SetParent(oldParent);
    // The stored phase belonged to the old pictures; -1 lies outside the range from 0 to 1.
    phase = -1.0f;
    return kSuccess;
}

// The image is created on first use and follows the widget's size. A failure returns before phase
// is stored and before anything is presented. Without a picture or a transition function the image
// keeps its pixels, but the phase is still stored.
zResult CTransitionWidget::SetPhase(float t, int32_t redraw) {
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    if (!image) {
        auto* made = new CImage(width, height);
        if (!made || !made->valid) {
            delete made;
            return kOutOfMemory;
        }
        image = made;
    } else if (image->width != width || image->height != height) {
        const zResult result = image->SetSize(width, height);
        if (result != kSuccess) return result;
    }
    if ((startImage || endImage) && transition) {
        const zResult result = transition(userData, this, t);
        if (result != kSuccess) return result;
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    phase = t;
    return kSuccess;
}

// Where the picture was has to be repainted as well as where it is now: going from columns 0 to 50
// to columns 40 to 90 marks 0 to 90. Nothing is shown here; SetPhase presents afterwards.
void CTransitionWidget::InvalidateFrame(const zCRect& rect) {
    // An empty frame adds nothing to the previous one.
    if (!lastFrame.IsEmpty())
        // repainting is best effort: a missed mark is redrawn with the next change
        (void)InvalidateRectInBounds(UnionOfPlaced(lastFrame, rect), 0);
    else
        (void)InvalidateRectInBounds(rect, 0);
    lastFrame = rect;
}

namespace {

// Pictures that move or shrink would otherwise leave their old pixels behind. An empty lastFrame,
// as before the first frame, clears nothing.
void ClearLastFrame(CTransitionWidget* widget) {
    CImNav nav(widget->image, &widget->lastFrame);
    if (nav.valid && nav.first && nav.width > 0 && nav.height > 0) nav.Fill(0);
}

// A picture at a scale of 0 covers no pixel: nothing is drawn.
zResult DrawSpun(CImage* dst, CImage* src, float angle, float scale, float cx, float cy, zCRect& touched,
                 int32_t over) {
    // Emptied first, so that a picture at scale 0 adds no area of its own to the caller's frame.
    touched.Set(0, 0, 0, 0);
    if (scale == 0.0f) return kSuccess;
    return DrawRotatedImage(dst, src, angle, scale, cx, cy, touched, over);
}

// The picture's rectangle about its centre, scaled, each corner rounded.
zCRect ScaledAboutCentre(int32_t w, int32_t h, float scale) {
    // The right and bottom parts take the odd pixel, so no size is lost: 5 × 4 at scale 1 gives
    // (-2, -2, 3, 2).
    return zCRect(Round(float(-(w / 2)) * scale), Round(float(-(h / 2)) * scale), Round(float(w - w / 2) * scale),
                  Round(float(h - h / 2) * scale));
}

// Only the size of the scaled rectangle counts. (-2, -2, 3, 2) about (10, 10) becomes (8, 8, 13,
// 12).
zCRect Recentred(const zCRect& scaled, int32_t cx, int32_t cy) {
    const int32_t sw = scaled.right - scaled.left;
    const int32_t sh = scaled.bottom - scaled.top;
    const int32_t left = cx - (sw >> 1);
    const int32_t top = cy - (sh >> 1);
    return zCRect(left, top, left + sw, top + sh);
}

// A null from means the whole source. The zoom passes over = false for the first picture, which
// lands on cleared pixels, and true for the second, which must leave the first visible through its
// transparent parts.
zResult ScaleInto(CImage* dst, const zCRect& to, CImage* src, const zCRect* from, bool over) {
    CImNav d(dst, &to);
    CImNav s(src, from);
    if (d.width <= 0 || d.height <= 0) return kSuccess;
    return over ? ScaleNavOver(&d, &s) : ScaleNavAlpha(&d, &s);
}

}  // namespace

// With two pictures, both circle the image centre on opposite sides, one and a half turns in all,
// while each spins twice about itself; the stored offsets play no part. The start picture begins
// upright at full size and the end picture finishes so. The smaller one is drawn first: at t =
// 0.25 the end picture has scale 0.25 and lies below the start picture at 0.75.
zResult TransitionSpin(uintptr_t, CTransitionWidget* widget, float t) {
    CImage* image = widget->image;
    ClearLastFrame(widget);
    zCRect frame;
    constexpr double kPi = 3.14159265358979323846;
    if (widget->startImage && widget->endImage) {
        const double s = double(DriftAt(t));
        const double theta = 3.0 * kPi * double(t);
        const float startX = float(0.5 - 0.25 * s * std::cos(theta));
        const float startY = float(0.5 - 0.25 * s * std::sin(theta));
        const float endX = float(0.5 + 0.25 * s * std::cos(theta));
        const float endY = float(0.5 + 0.25 * s * std::sin(theta));
        const float startAngle = float(4.0 * kPi * double(t));
        const float endAngle = float(4.0 * kPi * (1.0 - double(t)));
        zCRect a;
        zCRect b;
        zResult result = kSuccess;
        if (t < 0.5f) {
            result = DrawSpun(image, widget->endImage, endAngle, t, endX, endY, a, 1);
            if (result == kSuccess)
                result = DrawSpun(image, widget->startImage, startAngle, 1.0f - t, startX, startY, b, 1);
        } else {
            result = DrawSpun(image, widget->startImage, startAngle, 1.0f - t, startX, startY, a, 1);
            if (result == kSuccess) result = DrawSpun(image, widget->endImage, endAngle, t, endX, endY, b, 1);
        }
        if (result != kSuccess) return result;
        frame = UnionOfPlaced(a, b);
    } else {
        const bool isEnd = widget->endImage != nullptr;
        // v is how far the lone picture is from upright and full size. An end picture at t = 0.75
        // has v = 0.25, so half a turn and scale 0.75.
        const float v = isEnd ? 1.0f - t : t;
        const float angle = float(4.0 * kPi * double(v));
        const zResult result = DrawSpun(image, isEnd ? widget->endImage : widget->startImage, angle, 1.0f - v,
                                        0.5f, 0.5f, frame, 0);
        if (result != kSuccess) return result;
    }
    widget->InvalidateFrame(frame);
    return kSuccess;
}

zResult TransitionZoom(uintptr_t, CTransitionWidget* widget, float t) {
    CImage* image = widget->image;
    ClearLastFrame(widget);
    const zCRect whole(0, 0, image->width, image->height);
    if (widget->startImage && widget->endImage) {
        CImage* start = widget->startImage;
        CImage* end = widget->endImage;
        const float s = DriftAt(t);
        // The centre is the offset plus half the width, rounded down: offset 10 and width 5 give
        // 25 >> 1 = 12.
        int32_t startX = (2 * widget->startOffset.x + start->width) >> 1;
        const int32_t startY = (2 * widget->startOffset.y + start->height) >> 1;
        int32_t endX = (2 * widget->endOffset.x + end->width) >> 1;
        const int32_t endY = (2 * widget->endOffset.y + end->height) >> 1;
        // The start picture drifts left and the end picture right, by up to a quarter of their
        // width for s up to 1: width 200 and s = 0.5 give 25 pixels.
        startX -= Round(float(start->width) * s * 0.25f);
        endX += Round(float(end->width) * s * 0.25f);
        const zCRect startRect = Recentred(ScaledAboutCentre(start->width, start->height, 1.0f - t), startX, startY);
        const zCRect endRect = Recentred(ScaledAboutCentre(end->width, end->height, t), endX, endY);
        zCRect frame = UnionOfPlaced(startRect, endRect);
        if (!frame.Intersect(whole)) return kSuccess;
        // From the halfway point the end picture is the larger in scale, so it is drawn last and
        // lies on top.
        const bool startFirst = t >= 0.5f;
        zResult result = startFirst ? ScaleInto(image, startRect, start, nullptr, false)
                                    : ScaleInto(image, endRect, end, nullptr, false);
        if (result != kSuccess) return result;
        result = startFirst ? ScaleInto(image, endRect, end, nullptr, true)
                            : ScaleInto(image, startRect, start, nullptr, true);
        if (result != kSuccess) return result;
        widget->InvalidateFrame(frame);
        return kSuccess;
    }
    const LonePicture lone = PlaceLonePicture(widget);
    const float v = lone.isEnd ? t : 1.0f - t;
    const zCRect scaled = Recentred(ScaledAboutCentre(lone.picture->width, lone.picture->height, v),
                                    (lone.placed.left + lone.placed.right) >> 1,
                                    (lone.placed.top + lone.placed.bottom) >> 1);
    zCRect source(0, 0, lone.picture->width, lone.picture->height);
    if (scaled.left < 0) source.left -= scaled.left;
    if (scaled.top < 0) source.top -= scaled.top;
    zCRect clipped = scaled;
    if (!clipped.Intersect(whole)) return kSuccess;
    // Below 3 pixels either way the picture is left out, as with 100 × 100 at v = 0.02, which
    // comes to 2 × 2. The frame is still reported, so the cleared pixels get repainted.
    if (clipped.right - clipped.left >= 3 && clipped.bottom - clipped.top >= 3 && !source.IsEmpty()) {
        const zResult result = ScaleInto(image, clipped, lone.picture, &source, false);
        if (result != kSuccess) return result;
    }
    widget->InvalidateFrame(clipped);
    return kSuccess;
}

// The pictures keep their places, so lastFrame is not cleared: with two pictures every pixel of
// their common area is overwritten, with 0 where neither has one.
zResult TransitionCrossFade(uintptr_t, CTransitionWidget* widget, float t) {
    CImage* image = widget->image;
    CImNav target(image, nullptr);
    const zCRect whole(0, 0, image->width, image->height);
    if (widget->startImage && widget->endImage) {
        const PictureReader start(widget->startImage, widget->startOffset);
        const PictureReader end(widget->endImage, widget->endOffset);
        zCRect area = UnionOfPlaced(start.Placed(), end.Placed());
        if (!area.Intersect(whole)) return kSuccess;
        if (target.valid && target.first) {
            // k is the start picture's weight. At t = 0.25 it is 191: where both pictures have a
            // pixel Mix gets 64, and where only one has, the start alpha is scaled by 192 and the
            // end alpha by 65.
            const int32_t k = Round((1.0f - t) * 255.0f);
            for (int32_t y = area.top; y < area.bottom; ++y) {
                CPixel* row = target.Row(y);
                for (int32_t x = area.left; x < area.right; ++x) {
                    CPixel s = 0;
                    CPixel e = 0;
                    const bool hasS = start.At(x, y, s);
                    const bool hasE = end.At(x, y, e);
                    row[x] = hasS && hasE ? Mix(s, e, 255 - k)
                             : hasS       ? ScaleAlpha(s, uint32_t(k + 1))
                             : hasE       ? ScaleAlpha(e, uint32_t(256 - k))
                                          : 0;
                }
            }
        }
        widget->InvalidateFrame(area);
        return kSuccess;
    }
    const LonePicture lone = PlaceLonePicture(widget);
    if (lone.clipped.IsEmpty()) return kSuccess;
    const PictureReader picture(lone.picture, lone.offset);
    if (target.valid && target.first && picture.Usable()) {
        // The same weights as with two pictures: at t = 0.25 a lone end picture gets k = 64 and so
        // the factor 65, a lone start picture 192.
        const int32_t k = lone.isEnd ? Round(t * 255.0f) : Round((1.0f - t) * 255.0f);
        for (int32_t y = lone.clipped.top; y < lone.clipped.bottom; ++y) {
            CPixel* row = target.Row(y);
            for (int32_t x = lone.clipped.left; x < lone.clipped.right; ++x) {
                CPixel p = 0;
                picture.At(x, y, p);
                row[x] = ScaleAlpha(p, uint32_t(k + 1));
            }
        }
    }
    widget->InvalidateFrame(lone.clipped);
    return kSuccess;
}
