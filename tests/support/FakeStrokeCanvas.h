#pragma once
// A stand-in for the canvas a tool strokes on: a settable zoom, size and stencil state,
// a point list the stencil constraint answers with, and a record of the dirty area,
// the undo areas, the renders and the clears. Header-only.

#include <cstdint>
#include <vector>

#include "app/paint/stroke/CStrokeCanvas.h"

class FakeStrokeCanvas : public CStrokeCanvas {
public:
    float GetZoom() override { return zoom; }
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    int32_t StencilsEnabled() override { return stencils; }
    int32_t IsProxy() override { return proxy; }
    void ConstrainPointToStencil(zCFPoint& point) override {
        if (constrainedStart) point = *constrainedStart;
    }
    zResult ConstrainStrokeToStencil(const zCFPoint& point, zCArray<zCFPoint>& points) override {
        if (constrainFailure != kSuccess) return constrainFailure;
        points.RemoveAll();
        if (stencilPoints.empty()) return points.Add(point);
        for (const zCFPoint& p : stencilPoints) (void)points.Add(p);  // only out of memory fails
        return kSuccess;
    }
    void WidenDirtyArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        widened.push_back(zCRect(left, top, right, bottom));
    }
    void SaveUndoArea(CPaintTarget*, const zCRect& rect) override { undoAreas.push_back(rect); }
    void ClearDirtyRegion() override { ++clears; }
    zResult RenderDirty(zCRect& rect, int32_t) override {
        renders.push_back(rect);
        return renderFailure;
    }

    float zoom = 1.0f;
    int32_t width = 400;
    int32_t height = 400;
    int32_t stencils = 0;
    int32_t proxy = 0;
    const zCFPoint* constrainedStart = nullptr;
    std::vector<zCFPoint> stencilPoints;  // empty: the point alone
    zResult constrainFailure = kSuccess;
    zResult renderFailure = kSuccess;
    std::vector<zCRect> widened;
    std::vector<zCRect> renders;
    std::vector<zCRect> undoAreas;
    int32_t clears = 0;
};
