#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasHost.h"

#include "framework/imaging/image/CImage.h"
#include "framework/widgets/widget/CWidget.h"

namespace {

// A canvas hooks its view widget's callbacks with a slot number, not its own address:
// each canvas that hooks a widget takes a slot here and passes slot + 1, and its
// destructor empties the slot, so a widget that outlives its canvas calls nothing.
zCArray<CCanvas*> gCanvasSlots;

CCanvas* CanvasFromHandle(uintptr_t handle) {
    if (handle == 0 || handle > static_cast<uintptr_t>(gCanvasSlots.size)) return nullptr;
    return gCanvasSlots.data[handle - 1];
}

int32_t LeftDownThunk(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    CCanvas* canvas = CanvasFromHandle(userData);
    return canvas ? canvas->OnLeftMouseDown(widget, handled, point) : 0;
}

int32_t RightDownThunk(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    CCanvas* canvas = CanvasFromHandle(userData);
    return canvas ? canvas->OnRightMouseDown(widget, handled, point) : 0;
}

int32_t MouseMoveThunk(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    CCanvas* canvas = CanvasFromHandle(userData);
    return canvas ? canvas->OnMouseMove(widget, handled, point) : 0;
}

int32_t WheelThunk(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point, zCPoint* delta) {
    CCanvas* canvas = CanvasFromHandle(userData);
    return canvas ? canvas->OnWheel(widget, handled, point, delta) : 0;
}

int32_t DrawThunk(uintptr_t userData, CWidget* widget, const zCRect& area, CImage* target, int32_t flag) {
    CCanvas* canvas = CanvasFromHandle(userData);
    return canvas ? canvas->Draw(widget, area, target, flag) : 0;
}

}  // namespace

constinit zCServiceSlot<CCanvasRenderer> gCanvasRenderer;
constinit zCServiceSlot<CCanvasHost> gCanvasHost;
constinit zCServiceSlot<CStencilService> gStencilService;

CCanvas::~CCanvas() {
    if (handle_ != 0) gCanvasSlots.data[handle_ - 1] = nullptr;
    DeleteDocumentImages();
    if (tracingImage && !tracingImage->held) delete tracingImage;
    tracingImage = nullptr;
}

CCanvasRenderer* CCanvas::GetRenderer() { return GetCanvasRenderer(); }

uint32_t CCanvas::CallbackHandle() {
    if (handle_ != 0) return handle_;
    // Slots are never reused: a widget still holding a gone canvas's handle reaches
    // nothing rather than another canvas.
    if (gCanvasSlots.Add(this) != kSuccess) return 0;
    return handle_ = static_cast<uint32_t>(gCanvasSlots.size);
}

zResult CCanvas::AttachView(CWidget* widget) {
    const uint32_t handle = CallbackHandle();
    if (handle == 0) return kOutOfMemory;
    viewWidget = widget;
    widget->SetLeftDownCallback(LeftDownThunk, handle);
    widget->EnableEvents(kEventLeftButton, 0);
    widget->SetMouseMoveCallback(MouseMoveThunk, handle);
    widget->SetRightDownCallback(RightDownThunk, handle);
    widget->SetRenderCallback(DrawThunk, handle);
    widget->SetWheelCallback(WheelThunk, handle);
    widget->SetVisible(1, 0);
    return kSuccess;
}

// Pointer input and drawing belong to the stroke-input and drawing code of the canvas;
// until a subclass answers, events stay with the widget.
int32_t CCanvas::OnLeftMouseDown(CWidget*, intptr_t*, zCPoint*) { return 0; }
int32_t CCanvas::OnRightMouseDown(CWidget*, intptr_t*, zCPoint*) { return 0; }
int32_t CCanvas::OnMouseMove(CWidget*, intptr_t*, zCPoint*) { return 0; }
int32_t CCanvas::OnWheel(CWidget*, intptr_t*, zCPoint*, zCPoint*) { return 0; }
int32_t CCanvas::Draw(CWidget*, const zCRect&, CImage*, int32_t) { return 0; }

void CCanvas::ConstrainPointToStencil(zCFPoint& p) {
    CStencilService* stencils = GetStencilService();
    if (stencilsEnabled && viewWidget && stencils) stencils->ConstrainPoint(p);
}

zResult CCanvas::ConstrainStrokeToStencil(const zCFPoint& p, zCArray<zCFPoint>& points) {
    CStencilService* stencils = GetStencilService();
    if (stencilsEnabled && viewWidget && stencils) return stencils->ConstrainStroke(p, points);
    points.RemoveAll();
    return points.Add(p);
}
