/*
 * Freezes the content behind the widget by taking part in a drawing pass. RenderBehind sets the
 * capturing flag and has the root draw its tree off screen; when that pass reaches this widget,
 * Draw copies the target's pixels into the own image instead of painting. Once the pass succeeds,
 * later draws show that image through the base class.
 */
#include "framework/widgets/image/CStaticWidget.h"

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"

zResult CStaticWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (captured) return CImWidget::Draw(area, target, opacity);
    if (!capturing || !image) return kSuccess;
    zCRect overlap = area;
    if (!overlap.Intersect(zCRect(0, 0, image->width, image->height))) return kSuccess;
    CImNav from(target, &overlap);
    if (!from.valid || !from.first) return kOutOfMemory;
    if (from.width <= 0 || from.height <= 0) return kSuccess;
    // The target's first pixel of the overlap, in widget coordinates.
    const int32_t left = from.rect.left - target->originX;
    const int32_t top = from.rect.top - target->originY;
    // Built from the rectangle the target accessor reports rather than from the requested overlap,
    // so both sides of the copy start at the same pixel.
    const zCRect into(left, top, left + from.width, top + from.height);
    CImNav to(image, &into);
    if (!to.valid || !to.first) return kOutOfMemory;
    for (int32_t y = 0; y < to.height; ++y) {
        const CPixel* src = from.Row(y);
        CPixel* dst = to.Row(y);
        for (int32_t x = 0; x < to.width; ++x) dst[x] = src[x];
    }
    return kSuccess;
}

zResult CStaticWidget::RenderBehind() {
    capturing = 1;
    auto* root = dynamic_cast<CBackdrop*>(GetRoot());
    if (!parent || !root || !root->offscreen) {
        capturing = 0;
        return kSuccess;
    }
    zCRect area = bounds;
    parent->RectToWindow(area);
    zResult result = root->PrepareArea(area, root->offscreen, 255);
    // Drawing back to front, this widget's turn copies everything already behind it; a
    // drawing that fails leaves no snapshot to show.
    if (result == kSuccess) result = root->RenderTreeArea(area);
    if (result != kSuccess) {
        // Each exit clears the capturing flag, since an ordinary Draw would otherwise copy into
        // the image.
        capturing = 0;
        return result;
    }
    SetOpaque(1);
    captured = 1;
    capturing = 0;
    return kSuccess;
}
