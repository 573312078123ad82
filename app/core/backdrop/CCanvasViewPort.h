#pragma once
// The canvas's view in the main window: the tree's canvas view widget (id 5) shown to
// the canvas as its port. The widget's drawing and pointer events go to the sink the
// canvas attaches.

#include "app/paint/canvas/CCanvasPort.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class CBackdrop;

class CCanvasViewPort : public CCanvasPort {
public:
    CCanvasViewPort() = default;
    ~CCanvasViewPort() override;
    CCanvasViewPort(const CCanvasViewPort&) = delete;
    CCanvasViewPort& operator=(const CCanvasViewPort&) = delete;

    // Works on the widget inside the backdrop; null detaches it.
    void SetWidget(CWidget* widget, CBackdrop* backdrop);

    zCPoint Size() override;
    bool GetParentSize(zCPoint& size) override;
    zCPoint WindowSize() override;
    void Invalidate() override;
    void InvalidateRect(const zCRect& rect) override;
    // Redraws the area rather than moving pixels.
    void ScrollRegion(const CRegion& area, const zCPoint& delta) override;
    void Present() override;
    int32_t SetPresentHeld(int32_t held) override;
    void ToWindow(zCPoint& point) override;
    // Less the top-left of the current window's content on the screen.
    zCPoint ScreenToWindowOffset() override;
    // The tree's canvas view widget.
    zCCmdTarget* CursorTarget() override;
    void AttachInputSink(CCanvasInputSink* sink) override;
    void DetachInputSink(CCanvasInputSink* sink) override;

    CCanvasInputSink* GetSink() const { return sink_; }

private:
    CWidget* widget_ = nullptr;
    CBackdrop* backdrop_ = nullptr;
    // The view's callbacks lead here; they are taken off the widget when the port
    // goes, which may be before the widget tree (and its popups) is torn down.
    CWidgetBinding binding_;
    CCanvasInputSink* sink_ = nullptr;
};
