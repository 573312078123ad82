#pragma once
// What the canvas asks of the application parts built with the windows: the
// backbone's current tool object, the stroke input's pointer tracking, the main
// backdrop's layer transform panel and the main window's canvas view. The application
// installs it; while none is installed the canvas has no current tool, no window view,
// and the other two do nothing.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"

class CCanvas;
class CCanvasPort;
class CToolBase;

// The id of the canvas view widget among the main window's root widget's children,
// by which the application finds the view it offers as WindowView.
constexpr uint32_t kCanvasViewWidgetId = 5;

class CCanvasHost {
public:
    virtual ~CCanvasHost() = default;
    // The backbone's current tool, or null.
    virtual CToolBase* CurrentTool() = 0;
    // With a pen input state: the current tool tracks the pointer once more at the
    // current mouse position, as after a mouse move over the canvas.
    virtual void TrackPointer(CCanvas& canvas) = 0;
    // Opens the layer transform panel for the layer at the index.
    virtual void ShowLayerTransformPanel(int32_t layerIndex) = 0;
    // The main window's canvas view, or null while the window has none.
    virtual CCanvasPort* WindowView() = 0;
};

// The host in use, or null.
extern zCServiceSlot<CCanvasHost> gCanvasHost;
inline CCanvasHost* GetCanvasHost() { return gCanvasHost.Get(); }
