// The document side of the canvas: set-up and size, the dirty spans, render requests,
// layer changes, undo hooks and the unit conversions.

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/undo/CPaintUndo.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/math/zMath.h"
#include "framework/host/memory.h"
#include "framework/host/trace.h"
#include "framework/imaging/draw/CRegion.h"
#include "framework/imaging/image/CImage.h"

// Manages the canvas's size, its four document images and its dirty spans, and passes changes on
// to the renderer, the layer manager, the undo object and message listeners. A new size is first
// built in a separate DocumentImages, and TakeSize and TakeImages swap it in once nothing can fail
// any more, so a refused size leaves the canvas's own images in place. Changed areas are gathered
// by WidenDirtyArea, turned into rendering and view invalidation by RenderDirty, and reset by
// ClearDirtyRegion. The canvas owns the images through raw pointers, so they are freed in
// DeleteDocumentImages, which nulls them as well.
zResult CCanvas::Init() {
    layerManager.canvas = this;
    return defaultGrain.Create(4, 4) == kSuccess && defaultGrain.valid ? kSuccess : kOutOfMemory;
}

// Nulling the pointers makes a second call harmless and lets Draw see that there is no display
// image.
void CCanvas::DeleteDocumentImages() {
    delete displayImage;
    delete stencilMask;
    delete highlightImage;
    delete glowImage;
    displayImage = nullptr;
    stencilMask = nullptr;
    highlightImage = nullptr;
    glowImage = nullptr;
}

namespace {

// An image object can exist without usable pixels, so validity and the pixel pointer are tested
// besides the allocation. After a failure the half-made object still belongs to out and is freed
// with it.
template <typename Image>
bool MakeImage(std::unique_ptr<Image>& out, int32_t w, int32_t h) {
    out.reset(new Image(w, h));
    return out && out->valid && out->pixels;
}

}  // namespace

// Builds everything a new size needs without touching the current images. On failure the images
// made so far stay in the caller's DocumentImages and are freed when it goes out of scope.
zResult CCanvas::MakeImagesAside(int32_t newWidth, int32_t newHeight, DocumentImages& images) {
    // Half size rounded down plus two spare cells: a width of 101 gives 50 + 2 = 52.
    const int32_t halfWidth = newWidth / 2 + 2;
    const int32_t halfHeight = newHeight / 2 + 2;
    if (!MakeImage(images.display, newWidth, newHeight) || !MakeImage(images.stencilMask, newWidth, newHeight) ||
        !MakeImage(images.highlight, halfWidth, halfHeight) || !MakeImage(images.glow, halfWidth, halfHeight)) {
        return kCreateObjectError;
    }
    // Grown only: the rows the canvas has now keep their spans until it takes the size.
    if (newHeight > dirtyFirst.size && dirtyFirst.SetSize(newHeight) != kSuccess) return kOutOfMemory;
    // If this growth fails after the first one succeeded, the two blocks differ in length.
    // DirtyRowCount takes the shorter, so they stay usable.
    if (newHeight > dirtyLast.size && dirtyLast.SetSize(newHeight) != kSuccess) return kOutOfMemory;
    return kSuccess;
}

// Takes ownership of the prepared images. The height member must already hold the new value,
// because it sets the length of the span blocks and the number of rows reset here.
void CCanvas::TakeImages(DocumentImages& images) {
    DeleteDocumentImages();
    displayImage = images.display.release();
    stencilMask = images.stencilMask.release();
    highlightImage = images.highlight.release();
    glowImage = images.glow.release();
    (void)dirtyFirst.SetSize(height);  // the spans hold the rows already: shrinking cannot fail
    (void)dirtyLast.SetSize(height);
    // An empty row has its first column at kNoDirt and its last at -1, so that the min and max in
    // WidenDirtyArea take the first real span as it is.
    for (int32_t y = 0; y < height; ++y) {
        dirtyFirst.data[y] = kNoDirt;
        dirtyLast.data[y] = -1;
    }
    firstDirtyRow = kNoDirt;
    lastDirtyRow = -1;
    firstDirtyColumn = kNoDirt;
    lastDirtyColumn = -1;
}

// The old images are freed before the new ones are made, so both sets never exist together. The
// price is that a failure leaves the canvas with no images at all, unlike SetSize and Resize.
zResult CCanvas::MakeDocumentImages() {
    DeleteDocumentImages();
    DocumentImages images;
    if (zResult result = MakeImagesAside(width, height, images)) return result;
    TakeImages(images);
    return kSuccess;
}

// Puts the canvas in its starting state for a project: page centred in the window at zoom 1
// without rotation, layers reset, images made, then the tracing image loaded or cleared. The first
// error ends the set-up, and steps already done are not rolled back.
zResult CCanvas::SetupDocument(const CProjectInfo& info) {
    UpdateShadow(0);
    viewRect = zCRect(0, 0, info.width, info.height);
    if (CCanvasPort* view = WindowView()) {
        const zCPoint size = view->Size();
        // Moves the page rectangle to the middle of the window: a view 800 wide and a page 300
        // wide give 400 - 150 = 250, so the page spans 250 to 550. A page larger than the window
        // gets a negative left or top.
        viewRect += zCPoint(size.x / 2 - info.width / 2, size.y / 2 - info.height / 2);
    }
    shadow.profilesDirty = 1;
    UpdateShadow(0);
    zoom = 1.0f;
    rotation = 0.0f;
    // Either side below 1 would leave an image without pixels and divide by zero later.
    if (info.width < 1 || info.height < 1) return kBadParameter;
    width = info.width;
    height = info.height;
    // The layers are reset before the images are made, and MakeDocumentImages reads the width and
    // height set just above.
    if (zResult result = layerManager.ResetForDocument(width, height, info.paper)) return result;
    if (zResult result = MakeDocumentImages()) return result;
    // A proxy canvas leaves the tracing image alone. Otherwise a non-empty secondText takes
    // precedence over the project's file, and with neither the tracing image is cleared.
    if (!proxy) {
        tracingFitMode = 1;
        zCFRef source;
        if (info.secondText.Length() > 0)
            (void)source.SetPath(info.secondText);
        else if (info.file.IsValid())
            source = info.file;
        if (source.IsValid()) {
            zCFRef ref(source);
            if (zResult result = Send(MsgTo::kBackbone, kMsgLoadTracingImage, this, &ref)) {
                return result;
            }
            if (zResult result = Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 1)) return result;
        } else if (zResult result = Send(MsgTo::kBackbone, kMsgClearTracingImage, this)) {
            return result;
        }
    }
    return Query(*this, kMsgRefreshCanvas, this, 0);
}

// Changes nothing, so it can be asked before a size is applied. The size is multiplied in 64 bits,
// since the product of two 32-bit sides could overflow before the limit is tested.
zResult CCanvas::CheckDocumentSize(int32_t newWidth, int32_t newHeight) const {
    if (newWidth < 1 || newHeight < 1) return kBadParameter;
    // The display image is the largest block a document makes; its pixels are counted
    // in 32 bits.
    const int64_t pixels = static_cast<int64_t>(newWidth) * newHeight;
    // At four bytes a pixel, a square of 23170 passes with 2,147,395,600 bytes, while 23171 gives
    // 2,147,580,964 and is refused.
    if (pixels * 4 > INT32_MAX) return kOutOfMemory;
    // The document's images (the display image, the stencil mask, the half-size
    // highlight and glow) are weighed against the memory the process may still take,
    // so that a size memory cannot hold is refused while the painting is still whole.
    const int64_t half = (int64_t{newWidth} / 2 + 2) * (int64_t{newHeight} / 2 + 2);
    // Four bytes a pixel for the display image, one for the mask and four for each of the two
    // half-size images. A 1000 by 1000 page needs 4,000,000 + 1,000,000 + 502 * 502 * 8 =
    // 7,016,032 bytes.
    const int64_t bytes = pixels * 4 + pixels + half * 4 * 2;
    return bytes <= host::AvailableMemory() ? kSuccess : kOutOfMemory;
}

// Resizes the canvas's own images and view but neither the layers nor the undo history; Resize
// does those as well. The view port is required because TakeSize uses it without a test.
zResult CCanvas::SetSize(int32_t newWidth, int32_t newHeight) {
    if (!viewPort) return kBadParameter;
    if (newWidth < 1 || newHeight < 1) return kBadParameter;
    DocumentImages images;
    if (zResult result = MakeImagesAside(newWidth, newHeight, images)) return result;
    TakeSize(newWidth, newHeight, images);
    return kSuccess;
}

// The part of a resize that reports no failure. Width and height are set before TakeImages, which
// sizes the spans by the height, and before the fit, which divides by both.
void CCanvas::TakeSize(int32_t newWidth, int32_t newHeight, DocumentImages& images) {
    viewPort->Invalidate();
    width = newWidth;
    height = newHeight;
    TakeImages(images);
    rotation = 0.0f;
    const zCPoint size = viewPort->Size();
    // The page is shrunk to fit the view but not enlarged: a 1600 by 900 page in an 800 by 600
    // view gives 0.5 and 0.667, so the zoom becomes 0.5, while a small page stays at 1.
    const float fit = std::min({static_cast<float>(size.x) / static_cast<float>(width),
                                static_cast<float>(size.y) / static_cast<float>(height), 1.0f});
    SetZoom(fit, 0);
}

// Resizes the layers and canvas together. The order is undo step, images, layers, then the
// canvas's own size, so that each failure can still be answered by withdrawing the step and
// keeping the old canvas. A canvas without layers reports success and keeps its size.
zResult CCanvas::Resize(const CLayerResize& size, int32_t recordUndo) {
    if (layerManager.CountAll() == 0) return kSuccess;
    if (!viewPort) return kBadParameter;
    if (size.width < 1 || size.height < 1) return kBadParameter;
    zCProgress progress(100, zCString(), 0);
    // Stays null when no undo is wanted or none exists, and the resize then goes on without a
    // step.
    CPaintUndo* undo = recordUndo ? GetPaintUndo() : nullptr;
    if (undo) {
        // Recorded while the layers still have their old size and content.
        if (zResult result = undo->RecordCanvasResize(&layerManager, size, &progress)) {
            // A step written in part goes.
            undo->WithdrawLastStep();
            return result;
        }
    }
    // The listeners' answers to the announcements are not failures of the resize.
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
    // The images come first: a size they cannot have leaves the layers untouched, and the
    // canvas keeps its own images, view and picture until every layer took the size.
    DocumentImages images;
    zResult result = MakeImagesAside(size.width, size.height, images);
    if (result == kSuccess) result = layerManager.SetSizeAll(size);
    if (result) {
        // Every layer stayed as it was: the resize leaves no step behind, the stencils are
        // shown again where they were, and the painting is shown as it is.
        if (undo) undo->WithdrawLastStep();
        Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
        viewPort->Invalidate();
        viewPort->Present();
        return result;
    }
    // Copies the old width and height for the listeners; it has to come before TakeSize, which
    // overwrites both.
    const CCanvasResized resized{size, width, height};
    TakeSize(size.width, size.height, images);
    Send(MsgTo::kRoot, kMsgCanvasResized, this, &resized);
    // Closes the bracket opened with 0 above. The failure path sends the same closing message, so
    // listeners do not stay inside an operation.
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 1);
    return kSuccess;
}

// Rows both span blocks hold: after a failed growth they may be shorter than the canvas.
int32_t CCanvas::DirtyRowCount() const { return std::min({height, dirtyFirst.size, dirtyLast.size}); }

// The bounds are inclusive on all sides. Rows are clamped to what the blocks hold, but each row's
// span keeps left and right as given: on a page 100 wide, -5 to 120 is stored so in the rows,
// while the overall columns become 0 to 99.
void CCanvas::WidenDirtyArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, DirtyRowCount() - 1);
    // An area wholly above or below the rows ends here, before it could alter the overall bounds.
    if (top > bottom || left > right) return;
    for (int32_t y = top; y <= bottom; ++y) {
        dirtyFirst.data[y] = std::min(dirtyFirst.data[y], left);
        dirtyLast.data[y] = std::max(dirtyLast.data[y], right);
    }
    firstDirtyRow = std::min(firstDirtyRow, top);
    lastDirtyRow = std::max(lastDirtyRow, bottom);
    firstDirtyColumn = std::min(firstDirtyColumn, std::max(left, 0));
    lastDirtyColumn = std::max(lastDirtyColumn, std::min(right, width - 1));
}

// Resets just the rows between the first and last dirty one, which is enough because
// WidenDirtyArea marks no row outside them. The upper limit also respects the block sizes, which
// may be shorter than the canvas.
void CCanvas::ClearDirtyRegion() {
    const int32_t last = std::min(lastDirtyRow, std::min(dirtyFirst.size, dirtyLast.size) - 1);
    for (int32_t y = std::max(firstDirtyRow, 0); y <= last; ++y) {
        dirtyFirst.data[y] = kNoDirt;
        dirtyLast.data[y] = -1;
    }
    firstDirtyRow = kNoDirt;
    lastDirtyRow = -1;
    firstDirtyColumn = kNoDirt;
    lastDirtyColumn = -1;
}

// Renders the dirty spans, then invalidates the matching part of the view. The caller's rect is
// changed: its right and bottom move out by one, and that larger rect is used for the invalidation
// and the content rect.
zResult CCanvas::RenderDirty(zCRect& rect, int32_t updateNow) {
    CCanvasRenderer* renderer = GetRenderer();
    if (renderer) {
        if (zResult result = renderer->Render(displayImage, this, 0, -1, nullptr, 0)) return result;
    }
    rect.right += 1;
    rect.bottom += 1;
    host::PenTraceMark("render", 'c', rect.left, rect.top, rect.right, rect.bottom);
    // The renderer can alter pixels around the change itself, so its margin is added on all four
    // sides before scaling. Without a renderer the view is still invalidated, with no margin.
    const int32_t margin = renderer ? renderer->DirtyMargin() : 0;
    const zCRect shown(rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin);
    // Outward, so that a fractional zoom still covers every view pixel the change touches.
    const zCRect scaled(static_cast<int32_t>(std::floor(static_cast<float>(shown.left) * zoom)),
                        static_cast<int32_t>(std::floor(static_cast<float>(shown.top) * zoom)),
                        static_cast<int32_t>(std::ceil(static_cast<float>(shown.right) * zoom)),
                        static_cast<int32_t>(std::ceil(static_cast<float>(shown.bottom) * zoom)));
    InvalidateViewRect(scaled, updateNow);
    CLayerBase* current = layerManager.GetLayer(layerManager.currentIndex);
    // The kind is checked before the cast, since ExtendContentRect is called on CLayer and the
    // current layer may be of another kind.
    if (current && current->GetKind() == kLayerKindPaint) static_cast<CLayer*>(current)->ExtendContentRect(rect);
    return kSuccess;
}

// A negative index is handed to the renderer as it is. For a given layer, opacity and visibility
// are forced to full for the render, so a hidden or faint layer is still drawn.
zResult CCanvas::RenderFull(int32_t layerIndex, int32_t withLayersBelow) {
    CCanvasRenderer* renderer = GetRenderer();
    if (!renderer) return kSuccess;
    if (layerIndex < 0) return renderer->Render(displayImage, this, 1, layerIndex, nullptr, 0);
    CLayerBase* layer = layerManager.GetLayer(layerIndex);
    if (!layer) return kBadParameter;
    const float opacity = layer->GetOpacity();
    const int32_t visible = layer->GetVisible();
    layer->SetOpacity(1.0f);
    layer->SetVisible(1);
    const zResult result = renderer->Render(displayImage, this, 1, layerIndex, nullptr, withLayersBelow);
    // Restored before the result is returned, so a failed render does not leave the layer visible
    // or opaque.
    layer->SetOpacity(opacity);
    layer->SetVisible(visible);
    return result;
}

zResult CCanvas::RenderLayerInto(const CLayerRenderRequest& request) {
    const int32_t count = layerManager.CountAll();
    if (count == 0 || !request.destination) return kBadParameter;
    // An index out of range is pulled to the nearest layer: with three layers, -1 becomes 0 and 7
    // becomes 2.
    const int32_t index = std::clamp(request.layerIndex, 0, count - 1);
    CLayerBase* layer = layerManager.GetLayer(index);
    CCanvasRenderer* renderer = GetRenderer();
    if (!layer || !renderer) return kSuccess;
    CLayer* paint = layer->GetKind() == kLayerKindPaint ? static_cast<CLayer*>(layer) : nullptr;
    const int32_t visible = layer->GetVisible();
    const float opacity = layer->GetOpacity();
    // The paper amount is read through CLayer, so for other kinds a zero stands in and is not
    // written back.
    const float paperAmount = paint ? paint->GetPaperAmount() : 0.0f;
    if (paint && request.fullPaper) paint->SetPaperAmount(1.0f);
    layer->SetOpacity(1.0f);
    layer->SetVisible(1);
    const zResult result = renderer->Render(request.destination, this, 1, index, nullptr, 0);
    layer->SetVisible(visible);
    if (paint) paint->SetPaperAmount(paperAmount);
    layer->SetOpacity(opacity);
    return result;
}

// Brings the picture up to date after a layer's content changed. With a paper amount above zero
// the whole canvas is refreshed by message; otherwise just the layer's tile rectangles are
// rendered.
zResult CCanvas::LayerChanged(CLayer* layer) {
    if (!layer) return kBadParameter;
    if (layer->GetPaperAmount() > 0.0f) {
        Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
    } else {
        CRegion region;
        layer->AddTileRegion(region);
        const zCRect bounds(0, 0, width, height);
        for (int32_t i = 0; i < region.rects.size; ++i) {
            zCRect r = region.rects.data[i];
            if (!r.Intersect(bounds)) continue;
            // Cleared for each rectangle, so that a render covers that rectangle alone and not
            // everything gathered before it.
            ClearDirtyRegion();
            // The tile rectangle excludes its right and bottom edge while the dirty area includes
            // them, hence the - 1.
            WidenDirtyArea(r.left, r.top, r.right - 1, r.bottom - 1);
            if (zResult result = RenderDirty(r, 0)) return result;
        }
        Send(MsgTo::kRoot, kMsgRefreshCanvas, this, 0);
    }
    // The whole layer now counts as content. An error in the loop above returns before this.
    layer->ExtendContentRect(zCRect(0, 0, layer->GetWidth(), layer->GetHeight()));
    return kSuccess;
}

void CCanvas::SaveUndoArea(CPaintTarget* target, const zCRect& rect) {
    if (CPaintUndo* undo = GetPaintUndo()) undo->SavePaintRect(rect, target);
}

// Opens a paint step for the current layer; EndUndo closes it. Without an undo object both do
// nothing.
void CCanvas::BeginLayerUndo() {
    if (CPaintUndo* undo = GetPaintUndo()) undo->BeginPaintStep(0, layerManager.currentIndex);
}

void CCanvas::EndUndo() {
    // a stroke is not refused for want of its undo step
    if (CPaintUndo* undo = GetPaintUndo()) (void)undo->EndPaintStep();
}

void CCanvas::RecordLayerStateUndo(int32_t index) { layerManager.RecordSettingsUndo(index); }

// At a resolution of 300, 300 pixels are 1 inch, 25.4 millimetres or 2.54 centimetres. The
// resolution must not be zero for these units, and an unknown unit gives 0.
float CCanvas::ConvertPixelsToUnits(int32_t pixels, float resolution, int32_t unit) {
    const float p = static_cast<float>(pixels);
    switch (unit) {
        case kUnitPixels: return p;
        case kUnitInches: return p / resolution;
        case kUnitMillimetres: return p / resolution * 25.4f;
        case kUnitCentimetres: return p / resolution * 2.54f;
        default: return 0.0f;
    }
}

// The inverse, rounded to whole pixels: 25.4 millimetres at 300 become 2.54 centimetres times
// about 118.11 pixels, which is 300. An unknown unit gives 0.
int32_t CCanvas::ConvertUnitsToPixels(float value, float resolution, int32_t unit) {
    switch (unit) {
        case kUnitPixels: return RoundHalfAway(value);
        case kUnitInches: return RoundHalfAway(value * resolution);
        case kUnitMillimetres: return RoundHalfAway(value / 10.0f * (resolution / 2.54f));
        case kUnitCentimetres: return RoundHalfAway(value * (resolution / 2.54f));
        default: return 0;
    }
}
