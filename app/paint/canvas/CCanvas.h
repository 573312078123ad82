#pragma once
// CCanvas: the painting's document-and-view object. This file holds the view state with
// which the painting (the page) is shown in the canvas view widget: the zoom, the
// rotation in turns, the two mirror flags, the page's unrotated rectangle in the
// widget, its drop shadow, and the mapping of points between the widget and the
// painting. The document side (layers, dirty spans, render requests, undo) joins the
// same class.
//
// Canvas coordinates are pixels of the painting, (0, 0) top-left, y down; view
// coordinates are pixels of the view widget.

#include <cstdint>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"

class CCanvas;
class CImage;
class CRegion;
class CWidget;
struct CPaintCell;

// Messages the view sends to the backbone.
constexpr uint32_t kMsgViewChangeBracket = 0xFF001079;  // 0 before a view change, 1 after
constexpr uint32_t kMsgSetZoom = 0xFF001048;            // parameter: float* zoom
constexpr uint32_t kMsgMoveView = 0xFF003023;           // parameter: zCPoint* top-left

// The id of the canvas view widget among the main window's root widget's children.
constexpr uint32_t kCanvasViewWidgetId = 5;

// What the canvas needs of the renderer that composites its layers into the display
// image. The backbone owns the one renderer; the canvas reaches it through
// GetCanvasRenderer, which answers null before there is one.
class CCanvasRenderer {
public:
    virtual ~CCanvasRenderer() = default;
    // full non-zero renders the whole canvas, else its dirty area; layerIndex -1 over
    // the checkerboard, -2 without it, 0..count-1 that layer alone.
    virtual zResult Render(CImage* display, CCanvas* canvas, int32_t full, int32_t layerIndex, CPaintCell* outCell,
                           int32_t withLayersBelow) = 0;
};

CCanvasRenderer* GetCanvasRenderer();
// Installs the renderer (null removes it); returns the one replaced.
CCanvasRenderer* SetCanvasRenderer(CCanvasRenderer* renderer);

// The page's drop shadow: profiles of 16.16 weights across and along the page from
// which the drawing takes each shadow pixel's alpha.
struct CPageShadow {
    uint32_t colour = 0x60000000;
    float size = 4.0f;
    zCPoint offset{2, 2};
    zCArray<uint32_t> horizontal;
    zCArray<uint32_t> vertical;
    int32_t profilesDirty = 1;
    zCRect rect;
};

class CCanvas : public zCCmdTarget {
public:
    // Zoom steps of NextZoom, smallest first; gestures keep the zoom within the ends.
    static constexpr float kZoomLevels[] = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f,
                                            3.0f,  4.0f, 5.0f,  6.0f, 7.0f,  8.0f};
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 8.0f;

    CCanvas() = default;
    ~CCanvas() override;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    virtual int32_t IsProxy() { return proxy; }
    virtual void SetProxy(int32_t value) { proxy = value; }

    // The renderer the backbone keeps, or null.
    virtual CCanvasRenderer* GetRenderer();

    // ---- view ----
    // Attaches the view widget (null: the main window's child 5; 6 when there is none),
    // hooks its callbacks and renders; with a widget already attached, fits the page
    // into it instead.
    virtual zResult SetView(CWidget* widget);
    // The next zoom step up (non-zero) or down, through the backbone; 0 when none.
    zResult NextZoom(int32_t up);
    void SetZoom(float newZoom, int32_t updateNow);
    void SetRotation(float turns, int32_t updateNow);
    void MoveView(int32_t x, int32_t y, int32_t updateNow);
    void ClampView(int32_t updateNow);
    void UpdateShadow(int32_t updateNow);
    // Window coordinates of the view to canvas coordinates, and canvas coordinates to
    // view-widget coordinates (no window origin); each the other's inverse for a widget
    // at the window's origin.
    void ViewToCanvas(zCFPoint& p) const;
    void CanvasToView(zCFPoint& p) const;
    // r: a canvas rectangle multiplied by the zoom.
    void InvalidateViewRect(const zCRect& r, int32_t updateNow);
    // The part of the view rectangle r that the rotated page covers, as bands: covering
    // (all of it, for invalidation) or inscribed (only what lies inside, for scrolling).
    zResult BuildCoveredRegion(const zCRect& r, CRegion& region, int32_t covering) const;
    void InvalidateCoveredRegion(const zCRect& r, int32_t updateNow);
    void Redraw(int32_t updateNow);
    // Moves the page to the top-left p (clamped), moving the pixels already shown.
    void ScrollView(const zCPoint& p);

    // ---- view widget events (the callbacks SetView registers); 0 leaves an event to
    // the widget ----
    virtual int32_t OnLeftMouseDown(CWidget* widget, intptr_t* handled, zCPoint* point);
    virtual int32_t OnRightMouseDown(CWidget* widget, intptr_t* handled, zCPoint* point);
    virtual int32_t OnMouseMove(CWidget* widget, intptr_t* handled, zCPoint* point);
    virtual int32_t OnWheel(CWidget* widget, intptr_t* handled, zCPoint* point, zCPoint* delta);
    // The view widget's draw callback; 0 lets the widget draw itself.
    virtual int32_t Draw(CWidget* widget, const zCRect& area, CImage* target, int32_t flag);
    // The 32-bit user data with which the view widget's callbacks find this canvas.
    uint32_t CallbackHandle();

    // ---- stencils ----
    // Moves a point on a protected stencil pixel to the nearest free one, while stencils
    // are enabled and a view exists.
    void ConstrainPointToStencil(zCFPoint& p);
    // Fills points with the stroke points that avoid protected areas; without stencils
    // just p. 5 when the array cannot grow.
    zResult ConstrainStrokeToStencil(const zCFPoint& p, zCArray<zCFPoint>& points);

    // The page shadow as UpdateShadow left it; the drawing takes each shadow pixel's
    // alpha from the two profiles.
    const CPageShadow& Shadow() const { return shadow; }

    // ---- fields ----
    int32_t proxy = 0;
    CWidget* viewWidget = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    float zoom = 1.0f;
    float rotation = 0.0f;
    CImage* displayImage = nullptr;
    zCRect viewRect;
    zCRect pageAndShadowRect;
    int32_t viewDrag = 0;
    int32_t horizontalMirror = 0;
    int32_t verticalMirror = 0;
    CPageShadow shadow;
    int32_t stencilMaskPresent = 0;
    int32_t stencilsEnabled = 0;

protected:
    // The update-now rule: the window's root widget presents its invalid area.
    static void PresentIfAsked(int32_t updateNow);
    // The main window's root widget, or null.
    static CWidget* WindowRoot();

private:
    // Shadow step 1: the shadow rectangle from the view rectangle, the offset turned
    // against the view.
    void PlaceShadowRect();
    // Shadow step 2; false when the profiles cannot be made (no invalidation follows).
    bool BuildShadowProfiles();
    // The clamping rule against the view widget's parent; moves viewRect.
    void ClampViewRect();
    zResult FitView();
    zResult AttachView(CWidget* widget);
    void InvalidateOnView(const zCRect& r);

    uint32_t handle_ = 0;
};

// What the canvas needs of the stencil manager, which the main window embeds and
// installs while it exists.
class CStencilService {
public:
    virtual ~CStencilService() = default;
    // Moves a point on a covered stencil pixel to the nearest uncovered pixel.
    virtual void ConstrainPoint(zCFPoint& p) = 0;
    // Fills points with the stroke points that avoid covered areas; a result code.
    virtual zResult ConstrainStroke(const zCFPoint& p, zCArray<zCFPoint>& points) = 0;
};

CStencilService* GetStencilService();
// Installs the stencil manager (null removes it); returns the one replaced.
CStencilService* SetStencilService(CStencilService* service);
