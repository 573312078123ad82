// The canvas's message handler: view state, tracing image, document setup, refreshes
// and image requests; everything it does not answer goes on to the layer manager.

#include <algorithm>
#include <memory>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"

namespace {

// Reads (set) or writes (query) the value at the parameter's address; false for none.
template <typename T>
bool Exchange(MsgId<T*> msg, int64_t param, int32_t set, T& field) {
    T* value = msg.Arg(param);
    if (!value) return false;
    if (set) {
        field = *value;
    } else {
        *value = field;
    }
    return true;
}

bool HasPixels(CImage* image) {
    if (!image) return false;
    CImNav nav(image, nullptr);
    return nav.valid && nav.First() != nullptr;
}

}  // namespace

void TellPasteFailed(zResult code) { TellCommandFailed(code, kPasteFailedStringId); }

void TellCommandFailed(zResult code, uint32_t textId) {
    // A handled result was told where it was handled.
    if (code == kHandledResult || code == kSuccess) return;
    const int32_t titled = code > kSuccess && code <= kLastResultCode ? code : kGenericFailure;
    ReportProblem(PresetStringField(kResultTitleBaseId + static_cast<uint32_t>(titled)), PresetStringField(textId));
}

int32_t CCanvas::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    int32_t answered = 0;
    const int32_t tracing = HandleTracingMessage(id, param, set, answered);
    if (answered) return tracing;

    switch (id) {
        case kMsgDocumentSetup: {
            const int32_t result = HandleDocumentSetup(param, answered);
            if (answered) return result;
            break;
        }
        case kMsgZoomOut:
        case kMsgZoomIn:
            // The step's outcome is the zoom message's own; the message goes on down the chain.
            (void)NextZoom(id == kMsgZoomIn ? 1 : 0);
            break;
        case kMsgToolChanged: {
            int32_t toolId = 0;
            Query(MsgTo::kBackbone, kMsgCurrentToolId, this, &toolId);
            // The tool changes whether or not the pending transform could be baked in.
            if (toolId < kFirstTransformToolId || toolId > kLastTransformToolId)
                (void)layerManager.ApplyLayerTransform();
            CCanvasHost* host = GetCanvasHost();
            currentTool = host ? host->CurrentTool() : nullptr;
            break;
        }
        case kMsgNoTool:
            currentTool = nullptr;
            break;
        case kMsgRefreshCanvas: {
            CCanvasRenderer* renderer = GetRenderer();
            if (displayImage && viewPort && renderer) {
                if (zResult result = renderer->Render(displayImage, this, 1, -1, nullptr, 0)) return result;
                Redraw(1);
            }
            break;
        }
        case kMsgRenderLayerImage:
            if (auto* request = kMsgRenderLayerImage.Arg(param)) {
                if (zResult result = HandleLayerImageRequest(request)) return result;
            }
            break;
        case kMsgExportLayerMaps:
            if (auto* request = kMsgExportLayerMaps.Arg(param)) {
                if (zResult result = layerManager.ExportLayerMaps(*request)) return result;
            }
            break;
        case kMsgPasteAsTransform:
            // The pasted layer marks the painting once its transform is committed: a paste
            // refused, failed or cancelled leaves the mark as it was.
            if (zResult result = OpenPastedLayerTransform(kMsgPasteAsTransform.Arg(param))) return result;
            break;
        case kMsgScaleDisplayInto: {
            auto* image = kMsgScaleDisplayInto.Arg(param);
            if (HasPixels(image) && displayImage) {
                if (zResult result = ScaleImage(image, displayImage, 1)) return result;
            }
            break;
        }
        case kMsgTrackPointer:
            if (CCanvasHost* host = GetCanvasHost(); host && viewPort) host->TrackPointer(*this);
            break;
        default:
            HandleViewMessage(id, param, set);
            break;
    }
    return layerManager.HandleMessage(id, sender, param, set);
}

int32_t CCanvas::HandleTracingMessage(uint32_t id, int64_t param, int32_t set, int32_t& answered) {
    const bool withImageAndView = tracingImage && viewPort;
    switch (id) {
        case kMsgLoadTracingImage: {
            answered = 1;
            const zCFRef* file = kMsgLoadTracingImage.Arg(param);
            return LoadTracingImage(file ? *file : zCFRef());
        }
        case kMsgSetTracingImage:
            answered = 1;
            return SetTracingImage(kMsgSetTracingImage.Arg(param));
        case kMsgClearTracingImage:
            answered = 1;
            return SetTracingImage(nullptr);
        case kMsgShowTracingImage:
            if (!set) {
                if (auto* value = kMsgShowTracingImage.QueryArg(param)) *value = tracingShown != 0;
                return 0;
            }
            if (param == 2) {
                // The toggle goes round the backbone so that the panes hear the new state.
                answered = 1;
                return Send(MsgTo::kBackbone, kMsgShowTracingImage, this, tracingShown ? 0 : 1);
            }
            if ((param == 1 && !tracingShown) || (param == 0 && tracingShown)) {
                tracingShown = param == 1 ? 1 : 0;
                if (withImageAndView) Redraw(1);
            }
            return 0;
        case kMsgTracingColourPick:
            Exchange(kMsgTracingColourPick, param, set, tracingColourPick);
            return 0;
        case kMsgTracingImage:
            if (set) {
                answered = 1;
                return 0;
            }
            if (auto* image = kMsgTracingImage.Arg(param)) *image = tracingImage;
            return 0;
        case kMsgTracingFitMode:
            if (set && param) Send(MsgTo::kBackbone, kMsgSetModified, this);
            if (Exchange(kMsgTracingFitMode, param, set, tracingFitMode) && set && withImageAndView) Redraw(1);
            return 0;
        case kMsgTracingOpacity:
        case kMsgTracingScale:
        case kMsgTracingValue:
        case kMsgTracingOffset: {
            if (!param) return 0;
            // The scale is stored before the document is marked modified, the others after.
            if (id == kMsgTracingScale) Exchange(kMsgTracingScale, param, set, tracingScale);
            if (set) Send(MsgTo::kBackbone, kMsgSetModified, this);
            if (id == kMsgTracingOpacity) Exchange(kMsgTracingOpacity, param, set, tracingOpacity);
            if (id == kMsgTracingValue) Exchange(kMsgTracingValue, param, set, tracingValue);
            if (id == kMsgTracingOffset) Exchange(kMsgTracingOffset, param, set, tracingOffset);
            if (set && withImageAndView && tracingShown) Redraw(1);
            return 0;
        }
        case kMsgTracingToLayer:
            if (set && tracingImage) {
                const zResult result =
                    layerManager.ApplyTracingImage(tracingImage, tracingFitMode, tracingScale, tracingOffset);
                // One refused (a group marker current, memory short) painted nothing.
                if (result != kSuccess) {
                    answered = 1;
                    return result;
                }
                Send(MsgTo::kBackbone, kMsgSetModified, this);
                Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
            }
            return 0;
        default:
            return 0;
    }
}

void CCanvas::HandleViewMessage(uint32_t id, int64_t param, int32_t set) {
    switch (id) {
        case kMsgSetZoom:
            if (auto* value = kMsgSetZoom.Arg(param)) {
                if (set) {
                    SetZoom(*value, 0);
                } else {
                    *value = zoom;
                }
            }
            return;
        case kMsgRotation:
            if (auto* value = kMsgRotation.Arg(param)) {
                if (set) {
                    UpdateShadow(0);
                    SetRotation(*value, 0);
                } else {
                    *value = rotation;
                }
            }
            return;
        case kMsgViewToCanvas:
            if (auto* point = kMsgViewToCanvas.Arg(param)) ViewToCanvas(*point);
            return;
        case kMsgMirrorHorizontal:
            if (Exchange(kMsgMirrorHorizontal, param, set, horizontalMirror) && set) Redraw(1);
            return;
        case kMsgMirrorVertical:
            if (Exchange(kMsgMirrorVertical, param, set, verticalMirror) && set) Redraw(1);
            return;
        case kMsgHalfTurn: {
            if (!set) return;
            float turned = rotation + 0.5f;
            if (turned >= 1.0f) turned -= 1.0f;
            Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            UpdateShadow(0);
            SetRotation(turned, 1);
            Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
            return;
        }
        case kMsgFitPage:
            if (set) FitPage();
            return;
        case kMsgMoveView:
            if (auto* point = kMsgMoveView.Arg(param)) {
                if (!set) {
                    *point = zCPoint(viewRect.left, viewRect.top);
                    return;
                }
                UpdateShadow(0);
                viewRect += zCPoint(point->x - viewRect.left, point->y - viewRect.top);
                ClampView(0);
            }
            return;
        default:
            return;
    }
}

int32_t CCanvas::HandleDocumentSetup(int64_t param, int32_t& answered) {
    CProjectInfo* info = kMsgDocumentSetup.Arg(param);
    if (!info) return 0;
    const zResult result = SetupDocument(*info);
    if (result != kSuccess) {
        answered = 1;
        if (setupToldByOpen) return result;
        ReportError(result, PresetStringField(kDocumentSetupFailedStringId).ToSystemCString());
        // A painting too large for memory is tried once more at a size that fits.
        if ((result == kOutOfMemory || result == kCreateObjectError) && (info->width > 800 || info->height > 600)) {
            info->width = 800;
            info->height = 600;
            return Send(MsgTo::kBackbone, kMsgDocumentSetup, this, info);
        }
        return result;
    }
    if (zResult viewResult = SetView(nullptr)) {
        answered = 1;
        return viewResult;
    }
    return 0;
}

zResult CCanvas::HandleLayerImageRequest(CLayerRenderRequest* request) {
    auto* image = new CImage(width, height);
    request->destination = image;
    const zResult result = HasPixels(image) ? RenderLayerInto(*request) : kOutOfMemory;
    if (result == kSuccess) {
        if (displayImage) WidenDirtyArea(0, 0, displayImage->width - 1, displayImage->height - 1);
        return kSuccess;
    }
    delete image;
    request->destination = nullptr;
    return result;
}

zResult CCanvas::OpenPastedLayerTransform(CImage* image) {
    if (!image) return kBadParameter;
    const int32_t previous = layerManager.currentIndex;
    const int32_t count = layerManager.CountAll();
    // The layer has the picture's size and holds it whole until the transform is baked
    // into the canvas's size: a picture larger than the canvas can be shrunk into it.
    zResult result = layerManager.AddLayerFromImage(image);
    if (result == kSuccess) result = ShowPendingLayer(layerManager.currentIndex);
    if (result) {
        // A layer the user cannot see would be committed with the next transform.
        if (layerManager.CountAll() > count) layerManager.RemoveLayerAt(layerManager.currentIndex);
        layerManager.currentIndex = previous;
        if (CLayerTransformPreview* preview = GetLayerTransformPreview()) preview->ResetTransform();
        Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 1);
        return result;
    }
    if (CCanvasHost* host = GetCanvasHost()) host->ShowLayerTransformPanel(layerManager.currentIndex);
    layerManager.currentIndex = previous;
    return kSuccess;
}

zResult CCanvas::ShowPendingLayer(int32_t index) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (preview && displayImage) {
        // Records the layer as the transform's target (made here, so that a cancel
        // removes it).
        zCRect whole(0, 0, displayImage->width, displayImage->height);
        if (zResult result = preview->RenderLayers(displayImage, this, whole, index, 1)) return result;
    }
    // The preview is flat; the full render shows the layer where the untransformed
    // preview draws it, with the relief and light of the paint below. A layer of another
    // size than the canvas is rendered as the bake will place it, centred.
    CCanvasRenderer* renderer = GetRenderer();
    if (renderer && displayImage) {
        CPlacedLayerCells placed;
        if (zResult result = placed.Place(dynamic_cast<CLayer*>(layerManager.GetLayer(index)), zCPoint(width, height)))
            return result;
        if (zResult result = renderer->Render(displayImage, this, 1, -1, nullptr, 0)) return result;
    }
    InvalidateViewRect(zCRect(0, 0, width, height) * zoom, 1);
    return kSuccess;
}

void CCanvas::FitPage() {
    zCPoint parent;
    if (!viewPort || !viewPort->GetParentSize(parent) || width < 1 || height < 1) return;
    // The window shows the fitted page at once, not the steps on the way.
    const int32_t held = viewPort->SetPresentHeld(1);
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
    UpdateShadow(0);
    const zCPoint size = viewPort->Size();
    float fit = std::min(static_cast<float>(size.x) / static_cast<float>(width),
                         static_cast<float>(size.y) / static_cast<float>(height));
    fit = std::min(fit, 1.0f);
    SetRotation(0.0f, 0);
    const zCPoint centre(parent.x >> 1, parent.y >> 1);
    zCPoint origin(centre.x - RoundHalfAway(static_cast<float>(width) * fit * 0.5f),
                   centre.y - RoundHalfAway(static_cast<float>(height) * fit * 0.5f));
    Send(MsgTo::kBackbone, kMsgSetZoom, this, &fit);
    Send(MsgTo::kBackbone, kMsgMoveView, this, &origin);
    horizontalMirror = 0;
    verticalMirror = 0;
    viewPort->SetPresentHeld(held);
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    viewPort->Present();
}
