#pragma once
// What the canvas needs of the view that shows it. The engine draws no window: the
// application's canvas view implements the port, and hands its pointer events and
// draw requests to the sink the canvas attaches. View coordinates are the view's own
// pixels, (0, 0) top-left; window coordinates those of the window's content.

#include <cstdint>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"

class CCanvasPort;
class CImage;
class CRegion;

// What a view hands to the canvas attached to it. Each pointer event carries the point
// as the view received it and answers non-zero when the canvas took the event, 0 to
// leave it to the view.
class CCanvasInputSink {
public:
    virtual ~CCanvasInputSink() = default;
    virtual int32_t OnLeftMouseDown(intptr_t* handled, zCPoint* point) = 0;
    virtual int32_t OnRightMouseDown(intptr_t* handled, zCPoint* point) = 0;
    virtual int32_t OnMouseMove(intptr_t* handled, zCPoint* point) = 0;
    virtual int32_t OnWheel(intptr_t* handled, zCPoint* point, zCPoint* delta) = 0;
    // Draws the view's `area` into `target`; 0 lets the view draw itself.
    virtual int32_t Draw(const zCRect& area, CImage* target, int32_t flag) = 0;
    // The view is going away: the sink stops reaching it.
    virtual void OnViewGone(CCanvasPort* view) = 0;
};

class CCanvasPort {
public:
    virtual ~CCanvasPort() = default;

    // The view's width and height.
    virtual zCPoint Size() = 0;
    // The width and height of what the view is placed in; false when it has no parent.
    virtual bool GetParentSize(zCPoint& size) = 0;
    // The width and height of the view's window content.
    virtual zCPoint WindowSize() = 0;

    // Marks the whole view for redraw.
    virtual void Invalidate() = 0;
    // Marks a rectangle of the view for redraw.
    virtual void InvalidateRect(const zCRect& rect) = 0;
    // Moves the pixels already shown in the area (view coordinates) by `delta`; what
    // the move uncovers is left for the caller to invalidate.
    virtual void ScrollRegion(const CRegion& area, const zCPoint& delta) = 0;
    // Brings the window's invalid area to the screen at once, unless presenting is held.
    virtual void Present() = 0;
    // Holds (non-zero) or releases presenting of the view's window; returns the hold it
    // replaces, so that a nested hold puts it back.
    virtual int32_t SetPresentHeld(int32_t held) = 0;

    // A view point in place to the same point in window coordinates.
    virtual void ToWindow(zCPoint& point) = 0;
    // Where the view's top-left corner lies in its window.
    zCPoint WindowOrigin() {
        zCPoint origin(0, 0);
        ToWindow(origin);
        return origin;
    }

    // What turns a point on the screen into the window's coordinates: added to a mouse
    // sample, which the pen input state keeps as a screen point (a pen's samples are in
    // window coordinates already). (0, 0) for a view that is not on a screen.
    virtual zCPoint ScreenToWindowOffset() { return zCPoint(0, 0); }

    // Makes `sink` the receiver of the view's events and draw requests, shows the view
    // without redrawing it and lets it take left-button presses; replaces any sink
    // attached before.
    virtual void AttachInputSink(CCanvasInputSink* sink) = 0;
    // Detaches `sink` when it is the one attached; nothing otherwise.
    virtual void DetachInputSink(CCanvasInputSink* sink) = 0;

    // The widget the view is, as the cursor query names it when the pointer lies over
    // the view: by default the view itself when it is a command target, else null.
    virtual zCCmdTarget* CursorTarget() { return dynamic_cast<zCCmdTarget*>(this); }

    // An image view's own image (a preview's shape mask), or null for a view without one.
    virtual CImage* OwnImage() { return nullptr; }
    // Draws the view's area into target as the view draws itself without a sink; 0.
    virtual int32_t DrawOwn(const zCRect& area, CImage* target, int32_t flag) {
        (void)area;
        (void)target;
        (void)flag;
        return 0;
    }
};
