/*
 * Passes drawing and pointer events from the canvas view widget to the sink the canvas attached,
 * and lets the canvas measure, redraw and present that widget. The widget's callbacks carry the
 * port's address and look up the sink on each call, so a replaced or detached sink takes effect at
 * once. SetWidget has to come before AttachInputSink, which without a widget stores the sink but
 * binds nothing.
 */
#include "app/core/backdrop/CCanvasViewPort.h"

#include "framework/imaging/draw/CRegion.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

CCanvasInputSink* SinkOf(uintptr_t userData) { return reinterpret_cast<CCanvasViewPort*>(userData)->GetSink(); }

int32_t RenderThroughSink(uintptr_t userData, CWidget*, const zCRect& area, CImage* target, int32_t opacity) {
    CCanvasInputSink* sink = SinkOf(userData);
    return sink ? sink->Draw(area, target, opacity) : 0;
}

int32_t LeftDown(uintptr_t userData, CWidget*, zHandledCell* handled, zCPoint* point) {
    CCanvasInputSink* sink = SinkOf(userData);
    return sink ? sink->OnLeftMouseDown(handled, point) : 0;
}

int32_t RightDown(uintptr_t userData, CWidget*, zHandledCell* handled, zCPoint* point) {
    CCanvasInputSink* sink = SinkOf(userData);
    return sink ? sink->OnRightMouseDown(handled, point) : 0;
}

int32_t MouseMove(uintptr_t userData, CWidget*, zHandledCell* handled, zCPoint* point) {
    CCanvasInputSink* sink = SinkOf(userData);
    return sink ? sink->OnMouseMove(handled, point) : 0;
}

int32_t Wheel(uintptr_t userData, CWidget*, zHandledCell* handled, zCPoint* point, zCPoint* delta) {
    CCanvasInputSink* sink = SinkOf(userData);
    return sink ? sink->OnWheel(handled, point, delta) : 0;
}

}  // namespace

CCanvasViewPort::~CCanvasViewPort() {
    // The sink hears of the end while the port's members still exist, because they are destroyed
    // after this body.
    if (sink_) sink_->OnViewGone(this);
}

void CCanvasViewPort::SetWidget(CWidget* widget, CBackdrop* backdrop) {
    // The old widget's callbacks must come off before its pointer is replaced. Setting the same
    // widget again keeps them, while a different one gets its own at the next AttachInputSink.
    if (widget != widget_) binding_.Release();
    widget_ = widget;
    backdrop_ = backdrop;
}

zCPoint CCanvasViewPort::Size() { return widget_ ? zCPoint(widget_->GetWidth(), widget_->GetHeight()) : zCPoint(0, 0); }

bool CCanvasViewPort::GetParentSize(zCPoint& size) {
    CWidget* parent = widget_ ? widget_->parent : nullptr;
    // On false the caller's size is left unchanged.
    if (!parent) return false;
    size = zCPoint(parent->GetWidth(), parent->GetHeight());
    return true;
}

zCPoint CCanvasViewPort::WindowSize() {
    return backdrop_ ? zCPoint(backdrop_->GetWidth(), backdrop_->GetHeight()) : Size();
}

void CCanvasViewPort::Invalidate() {
    if (widget_) (void)widget_->Invalidate(0);
}

void CCanvasViewPort::InvalidateRect(const zCRect& rect) {
    if (widget_) (void)widget_->InvalidateRect(rect, 0);
}

void CCanvasViewPort::ScrollRegion(const CRegion& area, const zCPoint&) {
    if (!widget_) return;
    for (int32_t i = 0; i < area.rects.size; ++i) (void)widget_->InvalidateRect(area.rects.data[i], 0);
}

void CCanvasViewPort::Present() {
    if (widget_) (void)widget_->Present();
}

int32_t CCanvasViewPort::SetPresentHeld(int32_t held) {
    if (!backdrop_) return 0;
    // The earlier state is returned so that a caller can put it back and leave an outer hold in
    // place.
    const int32_t previous = backdrop_->IsPresentSuspended();
    backdrop_->SetPresentSuspended(held);
    return previous;
}

void CCanvasViewPort::ToWindow(zCPoint& point) {
    if (widget_) widget_->PointToWindow(point);
}

zCCmdTarget* CCanvasViewPort::CursorTarget() { return widget_; }

zCPoint CCanvasViewPort::ScreenToWindowOffset() {
    CWidgetShell* shell = gWidgetShell.Get();
    if (!shell) return zCPoint(0, 0);
    const zCPoint origin = shell->GetWindowContentOrigin(shell->GetCurrentWindow());
    // Meant to be added to a screen point: with the content origin at (200, 120) the offset is
    // (-200, -120), and the screen point (250, 150) becomes (50, 30).
    return zCPoint(-origin.x, -origin.y);
}

void CCanvasViewPort::AttachInputSink(CCanvasInputSink* sink) {
    sink_ = sink;
    if (!widget_) return;
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    if (binding_.Widget() != widget_) binding_.Attach(widget_);
    binding_.Bind<kCallbackRender>(RenderThroughSink, self);
    binding_.Bind<kCallbackLeftDown>(LeftDown, self);
    binding_.Bind<kCallbackRightDown>(RightDown, self);
    binding_.Bind<kCallbackMouseMove>(MouseMove, self);
    binding_.Bind<kCallbackWheel>(Wheel, self);
    (void)widget_->SetVisible(1, 0);
}

void CCanvasViewPort::DetachInputSink(CCanvasInputSink* sink) {
    // A sink that was already replaced cannot remove its successor. The callbacks stay bound and
    // return 0 until a sink is attached again.
    if (sink == sink_) sink_ = nullptr;
}
