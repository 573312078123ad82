#pragma once
// Stand-ins for the canvas's surroundings: a view that records what the canvas asks of
// it instead of reaching a window, the main window around it, and a renderer that
// records each render request (installed for its lifetime). Header-only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/cell/CPaintCell.h"
#include "framework/imaging/draw/CRegion.h"
#include "tests/support/RecordingLayerServices.h"

// By default a 400 x 300 view filling a window of its size, at the window's origin.
class RecordingView : public CCanvasPort {
public:
    RecordingView() = default;
    // Tells the attached canvas, as a view going away does.
    ~RecordingView() override {
        if (sink) sink->OnViewGone(this);
    }
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    zCPoint Size() override { return size; }
    bool GetParentSize(zCPoint& out) override {
        if (!withParent) return false;
        out = parentSize;
        return true;
    }
    zCPoint WindowSize() override { return windowSize; }
    void Invalidate() override { ++wholeInvalidations; }
    void InvalidateRect(const zCRect& r) override { invalidated.push_back(r); }
    void ScrollRegion(const CRegion& area, const zCPoint& offset) override {
        for (int32_t i = 0; i < area.rects.size; ++i) scrolled.push_back(area.rects.data[i]);
        scrollOffset = offset;
    }
    // A view that is no widget itself stands for a widget of its own in cursor queries.
    zCCmdTarget* CursorTarget() override {
        zCCmdTarget* self = CCanvasPort::CursorTarget();
        return self ? self : &standIn_;
    }
    void Present() override { ++presents; }
    int32_t SetPresentHeld(int32_t value) override {
        holds.push_back(value);
        const int32_t previous = held;
        held = value;
        return previous;
    }
    void ToWindow(zCPoint& point) override { point += origin; }
    void AttachInputSink(CCanvasInputSink* attached) override { sink = attached; }
    void DetachInputSink(CCanvasInputSink* leaving) override {
        if (sink == leaving) sink = nullptr;
    }
    CImage* OwnImage() override { return ownImage; }
    int32_t DrawOwn(const zCRect& area, CImage*, int32_t) override {
        ownDraws.push_back(area);
        return 0;
    }

    zCPoint size{400, 300};
    zCPoint parentSize{400, 300};
    int32_t withParent = 1;
    zCPoint windowSize{400, 300};
    zCPoint origin;  // the view's top-left in its window
    CCanvasInputSink* sink = nullptr;
    CImage* ownImage = nullptr;  // not owned
    std::vector<zCRect> ownDraws;

    int wholeInvalidations = 0;
    std::vector<zCRect> invalidated;
    std::vector<zCRect> scrolled;
    zCPoint scrollOffset;
    int presents = 0;
    int32_t held = 0;
    std::vector<int32_t> holds;  // each SetPresentHeld value, in order

private:
    zCCmdTarget standIn_;
};

// The main window as the canvas finds it: the recording view, offered as the window's
// canvas view by a canvas host installed for the window's lifetime. Declare it before
// the canvas, so that the canvas leaves the view first.
struct CanvasWindow {
    CanvasWindow() { host.view = &view; }

    RecordingView view;
    RecordingCanvasHost host;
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
    int32_t DirtyMargin() override { return margin; }
    // Answers `sampled` and records where it was asked.
    CPaintCell SampleCell(CImage*, CCanvas*, const zCFPoint& point, int32_t currentLayerOnly,
                          int32_t withLighting) override {
        samples.push_back({point, currentLayerOnly, withLighting});
        return sampled;
    }

    struct Sample {
        zCFPoint point;
        int32_t currentLayerOnly;
        int32_t withLighting;
    };
    std::vector<Sample> samples;
    CPaintCell sampled{};
    std::vector<std::pair<int32_t, int32_t>> calls;  // {full, layer index}
    std::vector<int32_t> below;                       // with-layers-below of each call
    CImage* lastDisplay = nullptr;
    zResult answer = kSuccess;
    int32_t margin = 0;
    // Runs inside each render, to see the canvas as the renderer does.
    std::function<void()> onRender;

private:
    zCServiceScope<CCanvasRenderer> installed_{gCanvasRenderer, this};
};
