#pragma once
// What a painting tool needs of the canvas while it strokes. The canvas implements it;
// the tools see nothing else of it, so they build and test without the canvas.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCRect.h"

struct CPaintTarget;

class CStrokeCanvas {
public:
    virtual ~CStrokeCanvas() = default;

    // View pixels per canvas cell.
    virtual float GetZoom() = 0;
    // The painting's size in cells.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // Non-zero while strokes are kept off the areas the stencils cover.
    virtual int32_t StencilsEnabled() = 0;
    // Non-zero for a preview canvas, which shows no tool outline.
    virtual int32_t IsProxy() = 0;
    // Moves a point that lies on a covered cell to the nearest uncovered one.
    virtual void ConstrainPointToStencil(zCFPoint& point) = 0;
    // Fills `points` with the points of the move to `point` that avoid covered areas;
    // without stencils, the point alone. 0, or the first failure.
    [[nodiscard]] virtual zResult ConstrainStrokeToStencil(const zCFPoint& point, zCArray<zCFPoint>& points) = 0;
    // Widens the dirty area: rows top..bottom each to include columns left..right, the
    // dirty rows and columns to include them (all inclusive, already inside the canvas).
    virtual void WidenDirtyArea(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Called before the cells under `rect` change, so the open undo step can save them
    // first. A canvas that keeps no undo (a preview) does nothing.
    virtual void SaveUndoArea(CPaintTarget* target, const zCRect& rect) = 0;
    // Forgets the dirty area.
    virtual void ClearDirtyRegion() = 0;
    // Redraws the dirty area and shows `rect` (which it may widen). 0, or the
    // renderer's failure.
    [[nodiscard]] virtual zResult RenderDirty(zCRect& rect, int32_t updateNow) = 0;
    // The tracing image's colour (0xAARRGGBB) shown under a canvas cell while its
    // colour picking is on; 0 (transparent) otherwise, and for a canvas without one.
    virtual uint32_t GetTracingColourAtCell(int32_t x, int32_t y) {
        (void)x;
        (void)y;
        return 0;
    }
};
