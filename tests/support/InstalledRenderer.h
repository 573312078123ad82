#pragma once
// Plays the backbone's renderer set-up for a test: the application's renderer, made
// with its default lighting, is installed as the canvas renderer and the layer
// transform preview for the scope; the previous ones are put back and the renderer deleted at the end. The set-up sends a
// refresh to the backbone, so install a recording backbone first.

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/render/CKV3Renderer.h"

class InstalledRenderer {
public:
    InstalledRenderer() : previous_(GetCanvasRenderer()), previousPreview_(GetLayerTransformPreview()) {
        result = SetUpRenderer(renderer);
    }
    ~InstalledRenderer() {
        SetCanvasRenderer(previous_);
        SetLayerTransformPreview(previousPreview_);
        delete renderer;
    }
    InstalledRenderer(const InstalledRenderer&) = delete;
    InstalledRenderer& operator=(const InstalledRenderer&) = delete;

    CKV3Renderer* renderer = nullptr;
    zResult result = kSuccess;

private:
    CCanvasRenderer* previous_;
    CLayerTransformPreview* previousPreview_;
};
