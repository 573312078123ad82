#pragma once
// CCanvas: the painting's document-and-view object. This file holds the view state with
// which the painting (the page) is shown in the canvas view: the zoom, the
// rotation in turns, the two mirror flags, the page's unrotated rectangle in the
// view, its drop shadow, and the mapping of points between the view and the
// painting. The document side (layers, dirty spans, render requests, undo) joins the
// same class. The view is reached only through its port.
//
// Canvas coordinates are pixels of the painting, (0, 0) top-left, y down; view
// coordinates are pixels of the view.

#include <cstdint>
#include <memory>

#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvasPort.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/stroke/CStrokeCanvas.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImage8.h"

class CCanvas;
class CImage;
class CLayer;
class CProjectInfo;
class CRegion;
class CToolBase;
class zCFRef;
struct CVector3;
class zCStream;
struct CPaintCell;
struct CPaintTarget;

// Tools that keep a pending layer transform while they are current (move, rotate, zoom).
constexpr int32_t kFirstTransformToolId = 4910;
constexpr int32_t kLastTransformToolId = 4912;
// Shown with the failure when a new document cannot be made.
constexpr uint32_t kDocumentSetupFailedStringId = 3000000305u;
// A paste that could not be shown: nothing of it stays.
constexpr uint32_t kPasteFailedStringId = 0xB2D06202;
// The alert titles, one for each result code from this id on ("There is not enough
// memory.", "The program could not make what it needed.").
constexpr uint32_t kResultTitleBaseId = 110000;
// Tells that a paste failed for the code (memory, an object that could not be made):
// the code's title over kPasteFailedStringId's text; nothing for a handled result.
void TellPasteFailed(zResult code);
// The same for another command: the code's title over the text `textId`.
void TellCommandFailed(zResult code, uint32_t textId);
// The title of the export's progress.
constexpr uint32_t kExportProgressStringId = 3000000262u;

// Units of the size conversions.
enum : int32_t { kUnitPixels = 0, kUnitInches = 1, kUnitMillimetres = 2, kUnitCentimetres = 3 };

// RenderLayerInto's request: one layer alone, in full, into `destination`.
struct CLayerRenderRequest {
    int32_t layerIndex = 0;
    CImage* destination = nullptr;
    int32_t fullPaper = 0;  // non-zero: a paint layer's paper shows at full amount
};

// What the canvas needs of the renderer that composites its layers into the display
// image. The backbone owns the one renderer; the canvas reaches it through
// GetCanvasRenderer, which answers null before there is one.
class CCanvasRenderer {
public:
    virtual ~CCanvasRenderer() = default;
    // full non-zero renders the whole canvas, else its dirty area; layerIndex -1 over
    // the checkerboard, -2 without it, 0..count-1 that layer alone.
    [[nodiscard]] virtual zResult Render(CImage* display, CCanvas* canvas, int32_t full, int32_t layerIndex,
                                         CPaintCell* outCell, int32_t withLayersBelow) = 0;
    // The cells around the dirty area whose display a dirty render redraws as well
    // (a lit pixel's normal reads its neighbours); 0 when only the area changes.
    virtual int32_t DirtyMargin() { return 0; }
    // The cell under a canvas point as the painting shows it (every layer, or the
    // current one only; lit or not). The empty cell when it cannot be read.
    virtual CPaintCell SampleCell(CImage* display, CCanvas* canvas, const zCFPoint& point, int32_t currentLayerOnly,
                                  int32_t withLighting) = 0;
    // The colour lit as a glossy surface with the normal, for the tool outline; the
    // colour itself when the renderer has no lights.
    virtual CPixel ShadeOutlinePixel(const CVector3& n, CPixel c) {
        (void)n;
        return c;
    }
};

extern zCServiceSlot<CCanvasRenderer> gCanvasRenderer;
inline CCanvasRenderer* GetCanvasRenderer() { return gCanvasRenderer.Get(); }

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

class CCanvas : public zCCmdTarget, public CStrokeCanvas, public CLayerCanvas, public CCanvasInputSink {
public:
    // Zoom steps of NextZoom, smallest first; gestures keep the zoom within the ends.
    static constexpr float kZoomLevels[] = {0.05f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f,
                                            3.0f,  4.0f, 5.0f,  6.0f, 7.0f,  8.0f};
    static constexpr float kMinZoom = 0.05f;
    static constexpr float kMaxZoom = 8.0f;

    CCanvas() = default;
    // Deletes the owned images (the tracing image unless something else holds it) and
    // leaves the view.
    ~CCanvas() override;
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    // The view, tracing, document and image messages (ids below); most take the address
    // of a value (set reads it, query writes it). Every message not answered by an early
    // return then goes on to the layer manager, whose result is returned.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // ---- document ----
    // Gives the layer manager its canvas and sizes the default grain; 0.
    [[nodiscard]] virtual zResult Init();
    virtual void SetEraserTool(CToolBase* tool) { eraserTool = tool; }
    // The renderer the backbone keeps, or null.
    virtual CCanvasRenderer* GetRenderer();
    // A new painting of the description's size: page placed in the view, one empty layer,
    // new images and dirty spans, the tracing image loaded or cleared, a full refresh.
    // kBadParameter for a width or a height below 1 (nothing allocated),
    // kCreateObjectError when an image cannot be made, kOutOfMemory when the spans cannot
    // grow, else the first failure.
    [[nodiscard]] virtual zResult SetupDocument(const CProjectInfo& info);
    // Takes the size with the view fitted to it and new images and spans; the layers are
    // not touched. Needs the view (kBadParameter without). kBadParameter for a width or a
    // height below 1, kCreateObjectError or kOutOfMemory as SetupDocument; a canvas whose
    // images cannot be made keeps its size, its images and its view.
    [[nodiscard]] zResult SetSize(int32_t newWidth, int32_t newHeight);
    // 0 when a document of this size can be made now: 6 for a side below 1, 5 when its
    // images pass 2 GiB or the memory the process may still take (host::AvailableMemory).
    // Weighed, not tried: changes nothing and allocates nothing.
    [[nodiscard]] zResult CheckDocumentSize(int32_t newWidth, int32_t newHeight) const;
    // Resizes the canvas and every layer, recording the undo step when asked; 0 at once
    // without layers. Once the whole painting took the size, kMsgCanvasResized tells the
    // root. A resize that fails, or cannot record its step, leaves the canvas (its images
    // and view), its layers, the history and what the listeners keep as they were, and
    // shows the painting again; the first failure.
    [[nodiscard]] zResult Resize(const CLayerResize& size, int32_t recordUndo);

    // ---- dirty area and rendering ----
    // Rows top..bottom each widen to columns left..right; the dirty rows and columns
    // widen to include them (columns kept inside the canvas). Rows outside the canvas
    // are skipped.
    void WidenDirtyArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ClearDirtyRegion() override;
    // The renderer redraws the dirty area; rect (a canvas rectangle) grows by one at its
    // right and bottom and is invalidated in the view, widened by the renderer's dirty
    // margin; the current paint layer's content rectangle grows by it. The renderer's
    // failure, else 0.
    [[nodiscard]] zResult RenderDirty(zCRect& rect, int32_t updateNow) override;
    // layerIndex < 0: all layers in full (-1 over the checkerboard, -2 without); else
    // that layer, made visible and opaque for the render, with or without those below.
    [[nodiscard]] virtual zResult RenderFull(int32_t layerIndex, int32_t withLayersBelow);
    // The request's layer (clamped) alone, in full, into its destination; kBadParameter
    // without layers or destination.
    [[nodiscard]] virtual zResult RenderLayerInto(const CLayerRenderRequest& request);
    // After a layer's paint changed: with paper showing a refresh through the backbone,
    // else a render of each of its tiles; then its content rectangle covers it.
    [[nodiscard]] zResult LayerChanged(CLayer* layer) override;

    // ---- undo ----
    // Saves the blocks under rect of the target's layer into the open paint step.
    void SaveUndoArea(CPaintTarget* target, const zCRect& rect) override;
    // Opens a paint step for the current layer.
    virtual void BeginLayerUndo();
    virtual void EndUndo();
    // The settings of the layer at the index (clamped) as an undo step; nothing
    // without layers.
    virtual void RecordLayerStateUndo(int32_t index);

    int32_t IsProxy() override { return proxy; }
    virtual void SetProxy(int32_t value) { proxy = value; }

    // ---- what strokes and the layer manager read ----
    float GetZoom() override { return zoom; }
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    int32_t StencilsEnabled() override { return stencilsEnabled; }
    CImage8* GetStencilMask() override { return stencilMask; }
    CImage8* GetCanvasGrain() override { return &defaultGrain; }

    // ---- sizes for the new-painting and resize panes ----
    // Unit 0 pixels, 1 inches, 2 millimetres, 3 centimetres; any other unit gives 0.
    static float ConvertPixelsToUnits(int32_t pixels, float resolution, int32_t unit);
    // Rounded half away from zero; any other unit gives 0.
    static int32_t ConvertUnitsToPixels(float value, float resolution, int32_t unit);

    // ---- view ----
    // Attaches the view (null: the main window's canvas view; kBadParameter when there is
    // none), takes its events and renders; with a view already attached, fits the page
    // into it instead.
    [[nodiscard]] virtual zResult SetView(CCanvasPort* port);
    // The next zoom step up (non-zero) or down, through the backbone; 0 when none.
    [[nodiscard]] zResult NextZoom(int32_t up);
    void SetZoom(float newZoom, int32_t updateNow);
    void SetRotation(float turns, int32_t updateNow);
    void MoveView(int32_t x, int32_t y, int32_t updateNow);
    void ClampView(int32_t updateNow);
    void UpdateShadow(int32_t updateNow);
    // Window coordinates of the view to canvas coordinates, and canvas coordinates to
    // view coordinates (no window origin); each the other's inverse for a view at the
    // window's origin.
    void ViewToCanvas(zCFPoint& p) const;
    void CanvasToView(zCFPoint& p) const;
    // r: a canvas rectangle multiplied by the zoom.
    void InvalidateViewRect(const zCRect& r, int32_t updateNow);
    // The part of the view rectangle r that the rotated page covers, as bands: covering
    // (all of it, for invalidation) or inscribed (only what lies inside, for scrolling).
    [[nodiscard]] zResult BuildCoveredRegion(const zCRect& r, CRegion& region, int32_t covering) const;
    void InvalidateCoveredRegion(const zCRect& r, int32_t updateNow);
    void Redraw(int32_t updateNow);
    // Moves the page to the top-left p (clamped), moving the pixels already shown.
    void ScrollView(const zCPoint& p);

    // ---- what the view hands on (SetView attaches the canvas); 0 leaves an event to
    // the view ----
    int32_t OnLeftMouseDown(intptr_t* handled, zCPoint* point) override;
    int32_t OnRightMouseDown(intptr_t* handled, zCPoint* point) override;
    int32_t OnMouseMove(intptr_t* handled, zCPoint* point) override;
    int32_t OnWheel(intptr_t* handled, zCPoint* point, zCPoint* delta) override;
    // Paints the view's area of target: background and page shadow, the page at the
    // view's zoom, rotation and mirroring, the tracing veil, then the tool outline.
    // Nothing without a display image; 0.
    int32_t Draw(const zCRect& area, CImage* target, int32_t flag) override;
    // The two ways of drawing the page: an unrotated copy, box filter or smooth bilinear
    // scaling, and the inverse map of a turned page with an anti-aliased edge. 0, or 5
    // when the destination, display or tracing image offers no pixels (what was drawn
    // stays).
    [[nodiscard]] zResult DrawUnrotated(const zCRect& clip, CImage* destination);
    [[nodiscard]] zResult DrawRotated(const zCRect& clip, CImage* destination);
    // Forgets the view when it is the attached one.
    void OnViewGone(CCanvasPort* port) override;

    // ---- image requests ----
    // Adds the image as a new layer above the current one, shows it under the layer
    // transform preview and opens the transform panel; the current layer stays current.
    // A layer that cannot be added or shown leaves nothing behind: its code, told by
    // the one that brought the image (a paste, an import) in its own words; a refusal
    // the painting's rule told is kHandledResult. kBadParameter without an image.
    [[nodiscard]] zResult OpenPastedLayerTransform(CImage* image);
    // Makes the pasted layer at the index the pending transform's target and shows the
    // painting with it by a full render.
    [[nodiscard]] zResult ShowPendingLayer(int32_t index);
    // Fits the page into the view unrotated and unmirrored (through the backbone); only
    // with a view that has a parent.
    void FitPage();
    // The painting as one flat image file of the type: with transparency for types that
    // keep alpha, else with the bottom visible layer made opaque for the moment.
    [[nodiscard]] zResult ExportImage(zCStream* stream, int32_t fileType);

    // ---- tracing image ----
    // Replaces the tracing image (null clears it), deleting the previous one unless
    // something else holds it, and redraws at once; 0. A new image is first put to the
    // painting's rule: refused, it is told, the caller keeps the image and the answer
    // is kHandledResult.
    [[nodiscard]] zResult SetTracingImage(CImage* image);
    // Deletes the tracing image (unless held), stores none and redraws; 0.
    [[nodiscard]] zResult ClearTracingImage(int32_t updateNow);
    // The tracing image's colour under a view point, or 0 (transparent) without an
    // image, with colour picking off, or where the placement puts no image.
    uint32_t GetTracingColourAt(const zCPoint& viewPoint);
    // The same under a canvas cell: its place in the view, rounded.
    uint32_t GetTracingColourAtCell(int32_t x, int32_t y) override;
    // Reads the image file (an empty reference lets the user choose) and makes it the
    // tracing image through the backbone. kStreamError when no file opens or it holds no
    // image, kOutOfRange for a picture larger than a tracing image holds, weighed from
    // its header (the previous image stays), kOutOfMemory out of memory, else the
    // loader's or the backbone's answer.
    [[nodiscard]] zResult LoadTracingImage(const zCFRef& file);
    // Decodes a tracing picture from the stream, weighed from its header first: no side
    // beyond the largest painting's, and no more pixels than four times the painting's
    // or kTracingPixelsAllowance. LoadImageWithin's result (17 for one too large).
    [[nodiscard]] zResult LoadTracingPicture(zCStream* stream, CImage* image) const;
    // The same for a tracing image read back from a painting: what the largest painting
    // takes. It was taken while the painting was of some size, and Image Size may have
    // made it smaller since; the pictures' budget weighs it.
    [[nodiscard]] static zResult LoadKeptTracingPicture(zCStream* stream, CImage* image);
    // The most pixels a tracing image of a painting of width x height may have.
    static int64_t TracingPixelsFor(int32_t width, int32_t height);
    static constexpr int64_t kTracingLargestSide = 32000;
    static constexpr int64_t kTracingPixelsAllowance = int64_t{8192} * 8192;

    // ---- stencils ----
    // Moves a point on a protected stencil pixel to the nearest free one, while stencils
    // are enabled and a view exists.
    void ConstrainPointToStencil(zCFPoint& p) override;
    // Fills points with the stroke points that avoid protected areas; without stencils
    // just p. kOutOfMemory when the array cannot grow.
    [[nodiscard]] zResult ConstrainStrokeToStencil(const zCFPoint& p, zCArray<zCFPoint>& points) override;

    // The page shadow as UpdateShadow left it; the drawing takes each shadow pixel's
    // alpha from the two profiles.
    const CPageShadow& Shadow() const { return shadow; }

    // ---- fields ----
    int32_t proxy = 0;
    CCanvasPort* viewPort = nullptr;  // not owned
    CToolBase* currentTool = nullptr;  // not owned
    CToolBase* eraserTool = nullptr;   // not owned
    float lastPressure = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    float zoom = 1.0f;
    float rotation = 0.0f;
    CImage* displayImage = nullptr;    // width x height
    CImage* highlightImage = nullptr;  // (width / 2 + 2) x (height / 2 + 2), for the renderer
    CImage* glowImage = nullptr;       // as the highlight image
    CImage8* stencilMask = nullptr;    // width x height, 255 fully protected
    int32_t strokeActive = 0;
    // Set while an open holds the painting it replaces aside: a document that cannot be
    // set up is then told by the open, which puts the painting back, so the setup neither
    // reports nor tries a smaller size.
    bool setupToldByOpen = false;
    // Dirty area: per row the first and last dirty column (kNoDirt and -1 when clean),
    // the dirty rows and the dirty columns over all rows (the same when none).
    static constexpr int32_t kNoDirt = 0x7FFFFFFF;
    zCArray<int32_t> dirtyFirst;
    zCArray<int32_t> dirtyLast;
    int32_t firstDirtyRow = kNoDirt;
    int32_t lastDirtyRow = -1;
    int32_t firstDirtyColumn = kNoDirt;
    int32_t lastDirtyColumn = -1;
    // Tracing image: owned unless its held flag says something else keeps it.
    CImage* tracingImage = nullptr;
    int32_t tracingShown = 0;
    int32_t tracingColourPick = 1;
    int32_t tracingFitMode = 1;
    float tracingOpacity = 0.4f;
    float tracingValue = 0.0f;
    float tracingScale = 0.5f;
    zCPoint tracingOffset;
    int32_t pointerInteraction = 1;
    zCRect viewRect;
    zCRect pageAndShadowRect;
    int32_t viewDrag = 0;
    int32_t horizontalMirror = 0;
    int32_t verticalMirror = 0;
    CPageShadow shadow;
    CImage8 defaultGrain;  // sized by Init
    int32_t stencilMaskPresent = 0;
    int32_t stencilsEnabled = 0;
    CLayerManager layerManager;

protected:
    // The update-now rule: the view's window presents its invalid area.
    void PresentIfAsked(int32_t updateNow);
    // The main window's canvas view as the canvas host offers it, or null.
    static CCanvasPort* WindowView();

private:
    // The rows of HandleMessage for the tracing image; `answered` set when the row
    // returns without going on to the layer manager.
    int32_t HandleTracingMessage(uint32_t id, int64_t param, int32_t set, int32_t& answered);
    // The rows for the view state.
    void HandleViewMessage(uint32_t id, int64_t param, int32_t set);
    // Document setup with the one retry at 800 x 600; `answered` as above.
    int32_t HandleDocumentSetup(int64_t param, int32_t& answered);
    // The layer's image in the request's destination: 0, or why none could be made.
    zResult HandleLayerImageRequest(CLayerRenderRequest* request);

    // The display, stencil, highlight and glow images of a size, made before the canvas
    // gives up its own.
    struct DocumentImages {
        std::unique_ptr<CImage> display;
        std::unique_ptr<CImage8> stencilMask;
        std::unique_ptr<CImage> highlight;
        std::unique_ptr<CImage> glow;
    };
    // Makes the images of the size aside and grows the spans to hold its rows; the canvas
    // keeps its images, size and view (kCreateObjectError when an image cannot be made,
    // kOutOfMemory when the spans cannot grow).
    [[nodiscard]] zResult MakeImagesAside(int32_t newWidth, int32_t newHeight, DocumentImages& images);
    // Takes the size, the images made for it and clean spans, and fits the view to it.
    void TakeSize(int32_t newWidth, int32_t newHeight, DocumentImages& images);
    // Takes the images made for the current size and clean spans.
    void TakeImages(DocumentImages& images);
    // Deletes the display, highlight, glow and stencil images, then makes them for the
    // current size (kCreateObjectError when one cannot be made), then the spans
    // (kOutOfMemory).
    [[nodiscard]] zResult MakeDocumentImages();
    void DeleteDocumentImages();
    int32_t DirtyRowCount() const;
    // Places the shadow rectangle: the view rectangle moved by the shadow offset turned
    // against the view. Done before the profiles are built.
    void PlaceShadowRect();
    // Builds the shadow's fade profiles for the placed rectangle; false when they cannot
    // be made (no invalidation follows).
    bool BuildShadowProfiles();
    // The clamping rule against the view's parent; moves viewRect.
    void ClampViewRect();
    [[nodiscard]] zResult FitView();
    void InvalidateOnView(const zCRect& r);
};

// What the canvas needs of the stencil manager, which the main window embeds and
// installs while it exists.
class CStencilService {
public:
    virtual ~CStencilService() = default;
    // Moves a point on a covered stencil pixel to the nearest uncovered pixel.
    virtual void ConstrainPoint(zCFPoint& p) = 0;
    // Fills points with the stroke points that avoid covered areas; a result code.
    [[nodiscard]] virtual zResult ConstrainStroke(const zCFPoint& p, zCArray<zCFPoint>& points) = 0;
};

// The stencil manager in use, or null.
extern zCServiceSlot<CStencilService> gStencilService;
inline CStencilService* GetStencilService() { return gStencilService.Get(); }
