#pragma once
// What the canvas asks of the application parts built with the windows: the
// backbone's current tool object, the stroke input's pointer tracking, the main
// backdrop's layer transform panel, view background and tool outline, and the main
// window's canvas view. The application installs it; while none is installed the
// canvas has no current tool and no window view, the background is opaque black and the
// other calls do nothing.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/pixel/CPixel.h"

class CCanvas;
class CCanvasPort;
class CImage;
class CToolBase;

// What lies behind the page in the canvas view: a colour, and an image tiled from the
// view's origin and tinted by the colour when there is one.
struct CViewBackground {
    CPixel colour = 0xFF000000;
    CImage* image = nullptr;  // not owned
};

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
    // The main backdrop's view background.
    virtual CViewBackground GetViewBackground() = 0;
    // The cursor manager draws the current tool's outline into the view's area of target.
    virtual void DrawToolOutline(const zCRect& area, CImage* target) = 0;
};

// The host in use, or null.
extern zCServiceSlot<CCanvasHost> gCanvasHost;
inline CCanvasHost* GetCanvasHost() { return gCanvasHost.Get(); }
