// The tracing image: owning and replacing it, and its colour under a point.

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/resample/ImageGrid.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/widgets/widget/CWidget.h"

zResult CCanvas::SetTracingImage(CImage* image) {
    if (tracingImage != image && tracingImage && !tracingImage->held) delete tracingImage;
    tracingImage = image;
    Redraw(1);
    return kSuccess;
}

zResult CCanvas::ClearTracingImage(int32_t updateNow) {
    if (tracingImage && !tracingImage->held) delete tracingImage;
    tracingImage = nullptr;
    Redraw(updateNow);
    return kSuccess;
}

uint32_t CCanvas::GetTracingColourAt(const zCPoint& viewPoint) {
    if (!tracingImage || !tracingColourPick) return 0;
    zCFPoint p(viewPoint);
    ViewToCanvas(p);
    const int64_t step = GrainStep(tracingScale);
    CImNav nav(tracingImage, nullptr);
    if (!nav.valid || !nav.First() || width < 1 || height < 1) return 0;
    const int32_t iw = nav.width;
    const int32_t ih = nav.height;
    CImageGrid grid;
    if (!MakeImageGrid(tracingFitMode, iw, ih, width, height, step, tracingOffset, grid)) return 0;

    const int64_t u = grid.originX + RoundHalfAwayDouble(static_cast<double>(grid.stepX) * p.x);
    const int64_t v = grid.originY + RoundHalfAwayDouble(static_cast<double>(grid.stepY) * p.y);
    const auto fx = static_cast<uint32_t>((u >> 8) & 255);
    const auto fy = static_cast<uint32_t>((v >> 8) & 255);
    auto ix = static_cast<int32_t>(u >> 16);
    auto iy = static_cast<int32_t>(v >> 16);
    int32_t ix1 = ix + 1;
    int32_t iy1 = iy + 1;
    if (tracingFitMode == kPlaceTiled) {
        ix %= iw;
        if (ix < 0) ix += iw;
        iy %= ih;
        if (iy < 0) iy += ih;
        ix1 = ix + 1 == iw ? 0 : ix + 1;
        iy1 = iy + 1 == ih ? 0 : iy + 1;
    } else if (iy < 0 || iy >= ih - 1 || ix < 0 || ix >= iw - 1) {
        return 0;
    }
    return BilinearBlendPixelsAlpha(nav.At(ix, iy), nav.At(ix1, iy), nav.At(ix, iy1), nav.At(ix1, iy1), fx, fy);
}

uint32_t CCanvas::GetTracingColourAtCell(int32_t x, int32_t y) {
    if (!tracingImage || !tracingColourPick) return 0;
    zCFPoint p(static_cast<float>(x), static_cast<float>(y));
    CanvasToView(p);
    // The view point as the view widget's events give it, so the colour is read back
    // under the same cell wherever the widget sits in its window.
    zCPoint origin(0, 0);
    if (viewWidget) viewWidget->PointToWindow(origin);
    return GetTracingColourAt(zCPoint(RoundHalfAway(p.x) + origin.x, RoundHalfAway(p.y) + origin.y));
}
