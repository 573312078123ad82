#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasHost.h"

#include "framework/imaging/image/CImage.h"

constinit zCServiceSlot<CCanvasRenderer> gCanvasRenderer;
constinit zCServiceSlot<CCanvasHost> gCanvasHost;
constinit zCServiceSlot<CStencilService> gStencilService;

CCanvas::~CCanvas() {
    // A view that outlives its canvas hands nothing more to it.
    if (viewPort) viewPort->DetachInputSink(this);
    DeleteDocumentImages();
    if (tracingImage && !tracingImage->held) delete tracingImage;
    tracingImage = nullptr;
}

CCanvasRenderer* CCanvas::GetRenderer() { return GetCanvasRenderer(); }

void CCanvas::OnViewGone(CCanvasPort* port) {
    if (viewPort == port) viewPort = nullptr;
}

// Pointer input belongs to the stroke-input code above the canvas;
// until a subclass answers, events stay with the view.
int32_t CCanvas::OnLeftMouseDown(intptr_t*, zCPoint*) { return 0; }
int32_t CCanvas::OnRightMouseDown(intptr_t*, zCPoint*) { return 0; }
int32_t CCanvas::OnMouseMove(intptr_t*, zCPoint*) { return 0; }
int32_t CCanvas::OnWheel(intptr_t*, zCPoint*, zCPoint*) { return 0; }

void CCanvas::ConstrainPointToStencil(zCFPoint& p) {
    CStencilService* stencils = GetStencilService();
    if (stencilsEnabled && viewPort && stencils) stencils->ConstrainPoint(p);
}

zResult CCanvas::ConstrainStrokeToStencil(const zCFPoint& p, zCArray<zCFPoint>& points) {
    CStencilService* stencils = GetStencilService();
    if (stencilsEnabled && viewPort && stencils) return stencils->ConstrainStroke(p, points);
    points.RemoveAll();
    return points.Add(p);
}
