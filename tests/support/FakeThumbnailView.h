#pragma once
// A stand-in thumbnail widget of the layer panes: it owns the image a layer copies its
// preview into and records the rectangles it is asked to redraw. Header-only, so that
// only paint-engine tests link the engine.

#include <cstdint>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImage.h"

class FakeThumbnailView : public CLayerThumbnailView {
public:
    FakeThumbnailView(int32_t width, int32_t height) : image(width, height) {}

    CImage* ThumbnailImage() override { return withImage ? &image : nullptr; }
    void InvalidateThumbnail(const zCRect& rect) override { invalidated.push_back(rect); }

    CImage image;
    int32_t withImage = 1;
    std::vector<zCRect> invalidated;
};
