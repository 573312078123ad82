// The tracing image: owning, replacing and loading it, and its colour under a point;
// and the painting's export as one flat image.

#include <algorithm>
#include <memory>

#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/resample/ImageGrid.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"

zResult CCanvas::SetTracingImage(CImage* image) {
    if (image && image != tracingImage) {
        // The painting file carries the new picture in place of the old one.
        CPaintingChange change;
        change.replacesTracing = true;
        change.tracingWidth = image->width;
        change.tracingHeight = image->height;
        if (zResult refused = layerManager.AdmitChange(change)) return refused;
    }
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
    // A hidden tracing image lends no colour: the user paints with the colour the
    // picker shows, not with one taken from a picture out of sight.
    if (!tracingImage || !tracingShown || !tracingColourPick) return 0;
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
    if (!tracingImage || !tracingShown || !tracingColourPick) return 0;
    zCFPoint p(static_cast<float>(x), static_cast<float>(y));
    CanvasToView(p);
    // The view point as the view's events give it, so the colour is read back under the
    // same cell wherever the view sits in its window.
    zCPoint point(RoundHalfAway(p.x), RoundHalfAway(p.y));
    if (viewPort) viewPort->ToWindow(point);
    return GetTracingColourAt(point);
}

zResult CCanvas::LoadTracingImage(const zCFRef& file) {
    zCFile stream;
    zCFRef chosen(file);
    if (OpenOrChooseFile(stream, chosen, nullptr, zCFile::kReadOnly) != kSuccess || !stream.IsOpen()) {
        return kStreamError;
    }
    // The door that asked shows the work under way: a progress of its own here would
    // stand over the door's ring and take it away when it ended.
    std::unique_ptr<CImage> image(new CImage());
    if (!image) return kOutOfMemory;
    // A picture beyond what a tracing image holds is refused from its header as too
    // large, apart from one that cannot be read.
    int64_t pictureWidth = 0;
    int64_t pictureHeight = 0;
    const zResult sized = ReadImageSize(&stream, pictureWidth, pictureHeight);
    if (sized == kOutOfRange ||
        (sized == kSuccess &&
         !PictureWithin(pictureWidth, pictureHeight, kTracingLargestSide, TracingPixelsFor(width, height))))
        return kOutOfRange;
    if (zResult loaded = LoadTracingPicture(&stream, image.get())) return loaded;
    {
        CImNav nav(image.get(), nullptr);
        if (!nav.valid || !nav.First() || nav.width < 1 || nav.height < 1) return kStreamError;
    }
    CImage* loaded = image.release();
    const zResult result = Send(MsgTo::kBackbone, kMsgSetTracingImage, this, loaded);
    // A failure somewhere along the chain leaves the image to us unless the canvas took it.
    if (result != kSuccess && tracingImage != loaded) delete loaded;
    return result;
}

int64_t CCanvas::TracingPixelsFor(int32_t width, int32_t height) {
    return std::max(4 * int64_t{width} * height, kTracingPixelsAllowance);
}

zResult CCanvas::LoadTracingPicture(zCStream* stream, CImage* image) const {
    return LoadImageWithin(stream, image, kTracingLargestSide, TracingPixelsFor(width, height));
}

zResult CCanvas::LoadKeptTracingPicture(zCStream* stream, CImage* image) {
    constexpr int32_t kSide = CLayer::kLargestPaintingSide;
    return LoadImageWithin(stream, image, kTracingLargestSide, TracingPixelsFor(kSide, kSide));
}

namespace {

// Lays the image's transparent and half-transparent pixels on opaque white.
void LayOnWhite(CImage& image) {
    CImNav nav(&image, nullptr);
    if (!nav.valid || !nav.First()) return;
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) {
            CPixel white = 0xFFFFFFFFu;
            BlendPixelLerpAlpha(white, row[x] >> 24, row[x]);
            row[x] = white | 0xFF000000u;
        }
    }
}

}  // namespace

zResult CCanvas::ExportImage(zCStream* stream, int32_t fileType) {
    const auto type = static_cast<eFileType>(fileType);
    for (int32_t i = 0; i < layerManager.CountAll(); ++i) {
        CLayerBase* layer = layerManager.GetLayer(i);
        if (layer && layer->GetKind() == kLayerKindPaint && layer->GetVisible() && layer->GetOpacity() == 1.0f &&
            static_cast<CLayer*>(layer)->GetPaperAmount() == 1.0f) {
            // The display already shows an opaque painting: it is written as it is.
            if (!displayImage) return kBadParameter;
            return SaveImageByTypeToStream(stream, *displayImage, type);
        }
    }
    zCFileTypeRecord record;
    if (zResult result = GetFileTypeRecord(type, record)) return result;
    zCString token = record.name;
    NormaliseTypeName(token);
    const bool keepsAlpha = token.Equals("psd") || token.Equals("png");
    zCProgress progress(3, PresetStringField(kExportProgressStringId), 0);
    if (keepsAlpha) {
        if (zResult result = RenderFull(-2, 1)) return result;
    } else {
        const int32_t count = layerManager.CountAll();
        if (count == 0) return kSuccess;
        CLayerBase* bottom = nullptr;
        for (int32_t i = 0; i < count && !bottom; ++i) {
            CLayerBase* layer = layerManager.GetLayer(i);
            if (layer && layer->GetVisible() && layer->GetOpacity() > 0.0f) bottom = layer;
        }
        if (!bottom) bottom = layerManager.GetLayer(count - 1);
        if (!bottom) return kSuccess;
        // The bottom visible layer turns opaque just for this render, so that the file
        // has no transparency.
        CLayer* paint = bottom->GetKind() == kLayerKindPaint ? static_cast<CLayer*>(bottom) : nullptr;
        const int32_t visible = bottom->GetVisible();
        const float opacity = bottom->GetOpacity();
        const float paperAmount = paint ? paint->GetPaperAmount() : 0.0f;
        bottom->SetOpacity(1.0f);
        if (paint) paint->SetPaperAmount(1.0f);
        bottom->SetVisible(1);
        // The render reads visibility and opacity through the group states.
        layerManager.UpdateGroupStates();
        // Without the checkerboard: what stays transparent (no paint layer at the
        // bottom) is laid on white below, as a file without transparency shows it.
        const zResult rendered = RenderFull(-2, 1);
        bottom->SetVisible(visible);
        if (paint) paint->SetPaperAmount(paperAmount);
        bottom->SetOpacity(opacity);
        layerManager.UpdateGroupStates();
        if (rendered != kSuccess) return rendered;
        if (displayImage) LayOnWhite(*displayImage);
    }
    if (!displayImage) return kBadParameter;
    (void)progress.Advance(1);  // the progress display is best effort
    const zResult written = SaveImageByTypeToStream(stream, *displayImage, type);
    (void)progress.Advance(1);
    if (zResult result = RenderFull(-1, 1)) return result;
    (void)progress.Advance(1);
    return written;
}
