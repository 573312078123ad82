#include "app/paint/layer/CLayerServices.h"

namespace {

CLayerClipboard* gLayerClipboard = nullptr;
CLayerTransformPreview* gLayerTransformPreview = nullptr;

}  // namespace

CLayerClipboard* GetLayerClipboard() { return gLayerClipboard; }

CLayerClipboard* SetLayerClipboard(CLayerClipboard* clipboard) {
    CLayerClipboard* previous = gLayerClipboard;
    gLayerClipboard = clipboard;
    return previous;
}

CLayerTransformPreview* GetLayerTransformPreview() { return gLayerTransformPreview; }

CLayerTransformPreview* SetLayerTransformPreview(CLayerTransformPreview* preview) {
    CLayerTransformPreview* previous = gLayerTransformPreview;
    gLayerTransformPreview = preview;
    return previous;
}
