#pragma once
// A canvas view of a fixed size that shows nothing and records nothing, for fuzz targets
// and benchmarks that need a view attached to a canvas. Header-only.

#include "app/paint/canvas/CCanvasPort.h"

class QuietCanvasView : public CCanvasPort {
public:
    QuietCanvasView(int32_t width, int32_t height) : size_(width, height) {}
    zCPoint Size() override { return size_; }
    bool GetParentSize(zCPoint& size) override {
        size = size_;
        return true;
    }
    zCPoint WindowSize() override { return size_; }
    void Invalidate() override {}
    void InvalidateRect(const zCRect&) override {}
    void ScrollRegion(const CRegion&, const zCPoint&) override {}
    // A view that is no widget itself stands for a widget of its own in cursor queries.
    zCCmdTarget* CursorTarget() override {
        zCCmdTarget* self = CCanvasPort::CursorTarget();
        return self ? self : &standIn_;
    }
    void Present() override {}
    int32_t SetPresentHeld(int32_t held) override { return held; }
    void ToWindow(zCPoint&) override {}
    void AttachInputSink(CCanvasInputSink*) override {}
    void DetachInputSink(CCanvasInputSink*) override {}

private:
    zCPoint size_;
    zCCmdTarget standIn_;
};
