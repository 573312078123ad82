#pragma once
// Stand-ins for the canvas's surroundings: a view widget that records what the canvas
// asks of it instead of reaching a backdrop, and a renderer that records each render
// request (installed for its lifetime). Header-only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "framework/imaging/draw/CRegion.h"
#include "framework/widgets/widget/CWidget.h"

class RecordingView : public CWidget {
public:
    zResult InvalidateRect(const zCRect& r, int32_t) override {
        invalidated.push_back(r);
        return kSuccess;
    }
    zResult ScrollRegion(const CRegion& area, const zCPoint& offset) override {
        for (int32_t i = 0; i < area.rects.size; ++i) scrolled.push_back(area.rects.data[i]);
        scrollOffset = offset;
        return kSuccess;
    }
    zResult Present() override {
        ++presents;
        return kSuccess;
    }

    std::vector<zCRect> invalidated;
    std::vector<zCRect> scrolled;
    zCPoint scrollOffset;
    int presents = 0;
};

class RecordingRenderer : public CCanvasRenderer {
public:
    zResult Render(CImage* display, CCanvas*, int32_t full, int32_t layerIndex, CPaintCell*,
                   int32_t withLayersBelow) override {
        calls.push_back({full, layerIndex});
        below.push_back(withLayersBelow);
        lastDisplay = display;
        if (onRender) onRender();
        return answer;
    }

    std::vector<std::pair<int32_t, int32_t>> calls;  // {full, layer index}
    std::vector<int32_t> below;                       // with-layers-below of each call
    CImage* lastDisplay = nullptr;
    zResult answer = kSuccess;
    // Runs inside each render, to see the canvas as the renderer does.
    std::function<void()> onRender;

private:
    zCServiceScope<CCanvasRenderer> installed_{gCanvasRenderer, this};
};
