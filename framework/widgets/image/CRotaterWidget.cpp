/*
 * Shows the source turned and scaled by working backwards: each pixel of the own image is traced
 * to a position in the source, or in a smaller pyramid level, and sampled there bilinearly. The
 * setters store a value and set the dirty flag; Draw renders when that flag is set, then lets the
 * base class paint the finished image. The pyramid is built from the source's pixels, so
 * RebuildPyramid must follow a change to them. The two point mappers use the same fit and angle as
 * the rendering.
 */
#include "framework/widgets/image/CRotaterWidget.h"

#include <cmath>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/BilinearSample.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/widgets/image/ImageWidgetSupport.h"

CRotaterWidget::~CRotaterWidget() { image_widget::ReleaseHeld(source); }

// A 100-pixel-wide widget image and a 400-pixel-wide source at scale 1 give 0.25. Neither pointer
// is checked here, so callers test both first.
float CRotaterWidget::Fit() const { return float(image->width) / float(source->width) * scale; }

zResult CRotaterWidget::SourceChanged() {
    const zResult result = pyramid.Build(source);
    if (result != kSuccess) return result;
    dirty = 1;
    (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CRotaterWidget::SetSourceImage(CImage* newSource, int32_t redraw) {
    if (!newSource) return kBadParameter;
    // The new source is in place before decoding or building the pyramid can fail, so after such
    // an error the widget still holds it and the old one is already released.
    if (newSource != source) image_widget::ReleaseHeld(source);
    source = newSource;
    if (source->IsCompressed()) {
        const zResult result = source->Decompress();
        if (result != kSuccess) return result;
    }
    if (source->valid) {
        const zResult result = SourceChanged();
        if (result != kSuccess) return result;
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CRotaterWidget::RebuildPyramid(int32_t redraw) {
    if (source && source->valid) {
        const zResult result = SourceChanged();
        if (result != kSuccess) return result;
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

// The rendering waits for the next Draw, so several changes made with redraw 0 cost one rendering.
zResult CRotaterWidget::SetAngle(float radians, int32_t redraw) {
    angle = radians;
    dirty = 1;
    return InvalidateBounds(redraw);
}

zResult CRotaterWidget::SetScale(float factor, int32_t redraw) {
    scale = factor;
    dirty = 1;
    return InvalidateBounds(redraw);
}

zResult CRotaterWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (dirty) {
        const zResult result = RenderContent();
        if (result != kSuccess) return result;
    }
    return CImWidget::Draw(area, target, opacity);
}

zResult CRotaterWidget::RenderContent() {
    // Returning here leaves the dirty flag set, as does a failed rendering, so each later Draw
    // tries again until the image and source can be used.
    if (!image || !image->valid || !source || !source->valid) return kSuccess;
    const zResult result = RenderRotated();
    if (result == kSuccess) dirty = 0;
    return result;
}

namespace {

// Half away from zero, then toward zero.
int32_t RoundPoint(double v) { return fixed_point::Clamp32(fixed_point::Truncate64(v > 0 ? v + 0.5 : v - 0.5)); }

}  // namespace

zResult CRotaterWidget::RenderRotated() {
    if (!source || !source->valid || !image) return kSuccess;
    // Only the box computed below is written, so without this clear the corners of a picture drawn
    // at an earlier angle would stay visible.
    image->Clear();
    const float f = Fit();
    CImage* level = source;
    // sx and sy are the distances in the sampled image for one widget pixel; a fit of 0.25 would
    // mean 4 source pixels.
    float sx = 1.0f / f;
    float sy = sx;
    if (!(f > 0.5f)) {
        level = pyramid.GetLevelForScale(f);
        if (!level) return kSuccess;
        // The step is converted to the level's own pixels: a 400-wide source at fit 0.25 with a
        // 100-wide level gives 100 / 400 / 0.25 = 1. Each axis uses its own ratio, as the level's
        // width and height need not shrink by exactly the same factor.
        sx = float(level->width) / float(source->width) / f;
        sy = float(level->height) / float(source->height) / f;
    }
    const float sn = std::sin(-angle);
    const float cs = std::cos(-angle);
    // The turned box of the scaled source.
    const float hw = float(source->width) * 0.5f * f;
    const float hh = float(source->height) * 0.5f * f;
    // Opposite corners mirror each other about the centre, so two corners give the half extents.
    // With hw 50 and hh 20, a quarter turn gives boxH 50 and boxW 20.
    const float boxH = std::fmax(std::fabs(-hw * sn + cs * hh), std::fabs(hw * sn + cs * hh));
    const float boxW = std::fmax(std::fabs(-hh * sn - cs * hw), std::fabs(cs * hw - hh * sn));
    const float cx = float(image->width) * 0.5f;
    const float cy = float(image->height) * 0.5f;
    // Two extra pixels on each side leave room for the soft bilinear edge and for rounding; the
    // box is then clipped to the image.
    const zCRect box(RoundPoint(std::fmax(0.0f, cx - boxW - 2.0f)), RoundPoint(std::fmax(0.0f, cy - boxH - 2.0f)),
                     RoundPoint(std::fmin(float(image->width), cx + boxW + 2.0f)),
                     RoundPoint(std::fmin(float(image->height), cy + boxH + 2.0f)));
    if (box.left >= box.right || box.top >= box.bottom) return kSuccess;
    {
        CImNav out(image, &box);
        CImNav in(level, nullptr);
        if (!out.valid || !out.first || !in.valid || !in.first) return kOutOfMemory;
        const float dx = cx - float(box.left);
        const float dy = cy - float(box.top);
        // The position in the level that belongs to the box's top-left pixel: the level's centre
        // minus the turned and scaled offset from there to the widget's centre. The centre of 100
        // pixels lies at index 49.5, hence the half.
        const float x0 = (float(level->width) * 0.5f - 0.5f) - (cs * dx - sn * dy) * sx;
        const float y0 = (float(level->height) * 0.5f - 0.5f) - (sn * dx + cs * dy) * sy;
        using fixed_point::Fixed16;
        // Turning is linear, so fixed steps per column and per row replace a full calculation for
        // each pixel. The sums are kept in 64 bits because strong reduction makes the steps large.
        int64_t rowX = Fixed16(x0);
        int64_t rowY = Fixed16(y0);
        const int64_t columnStepX = Fixed16(cs * sx);
        const int64_t columnStepY = Fixed16(sn * sy);
        const int64_t rowStepX = Fixed16(-sn * sx);
        const int64_t rowStepY = Fixed16(cs * sy);
        for (int32_t y = 0; y < out.height; ++y) {
            CPixel* row = out.Row(y);
            int64_t x = rowX;
            int64_t yy = rowY;
            for (int32_t i = 0; i < out.width; ++i) {
                row[i] = SampleBilinear64(in, x, yy);
                x += columnStepX;
                yy += columnStepY;
            }
            rowX += rowStepX;
            rowY += rowStepY;
        }
    }
    // The turned image is made; effects that cannot follow keep their old images.
    (void)RefreshEffects(0);
    return kSuccess;
}

// Undoes the drawing: scales by 1 / Fit and turns by the negative angle, in full source pixels
// even when a pyramid level was drawn. With a 400 x 400 source, a 100 x 100 widget and angle 0,
// (75, 50) gives 299.5 and 199.5, rounded to (300, 200). The result is not clamped and may lie
// outside the source.
zCPoint CRotaterWidget::WidgetToSourcePoint(const zCPoint& p) {
    if (!image || !source || source->width <= 0) return p;
    const double k = 1.0 / double(Fit());
    const double u = (double(p.x) - image->width * 0.5) * k;
    const double v = (double(p.y) - image->height * 0.5) * k;
    const double sn = std::sin(-double(angle));
    const double cs = std::cos(-double(angle));
    return zCPoint(RoundPoint(source->width * 0.5 - 0.5 + (u * cs - v * sn)),
                   RoundPoint(source->height * 0.5 - 0.5 + (u * sn + v * cs)));
}

// Turns the other way and multiplies by the fit. When the picture is reduced, several source
// pixels land on one widget pixel, so a round trip need not return the same point.
zCPoint CRotaterWidget::SourceToWidgetPoint(const zCPoint& q) {
    if (!image || !source || source->width <= 0) return q;
    const double f = Fit();
    const double u = (double(q.x) - source->width * 0.5) * f;
    const double v = (double(q.y) - source->height * 0.5) * f;
    const double sn = std::sin(double(angle));
    const double cs = std::cos(double(angle));
    return zCPoint(RoundPoint(image->width * 0.5 - 0.5 + (u * cs - v * sn)),
                   RoundPoint(image->height * 0.5 - 0.5 + (u * sn + v * cs)));
}
