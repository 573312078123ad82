#pragma once
// Plays the backbone's renderer set-up for a test: the application's renderer, made
// with its default lighting, is installed as the canvas renderer and the layer
// transform preview for the scope; the previous ones are put back and the renderer deleted at the end. The set-up sends a
// refresh to the backbone, so install a recording backbone first.

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/render/CKV3Renderer.h"

class InstalledRenderer {
public:
    InstalledRenderer() { result = SetUpRenderer(renderer); }
    ~InstalledRenderer() { delete renderer; }

    CKV3Renderer* renderer = nullptr;
    zResult result = kSuccess;

private:
    // Declared after the renderer, so the services are put back only once it is deleted.
    zCServiceScope<CCanvasRenderer> keptRenderer_{gCanvasRenderer};
    zCServiceScope<CLayerTransformPreview> keptPreview_{gLayerTransformPreview};
};
