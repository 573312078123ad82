#pragma once
// CFrisketWidget: one stencil, an image widget on the stencil layer over the canvas
// view. It has a shape (an 8-bit image kept as a pyramid of halving levels, a ruler, or
// an image-less shape), a placement in canvas pixels (centre as an offset from the
// canvas centre, scale, rotation in turns, pivot, two flips), an inversion flag and a
// style: 0 keeps paint off what it covers, 2 guides the pointer, 1 does both. Its
// widget bounds and its display image (the widget's image) follow the view's zoom and
// rotation, so that it always lies over the same canvas pixels; the display image's
// alpha is its coverage as seen in the view.
//
// The stencil manager constructs a stencil, gives it its shape, then installs it; the
// application core reaches it through its handle (CStencilHandle).

#include <cstdint>
#include <memory>

#include "app/core/stencil/CStencilHandle.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imagefiles/EncodedPicture.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class CKV3FrisketManager;
class zCCmdTarget;
class zCString;
class CWidget;
class zCStream;
class CFrisketWidget;

enum : int32_t { kStencilNone = -1, kStencilImage = 0, kStencilRuler = 1, kStencilShape = 2 };

// The context menu and its items, by string id.
constexpr int32_t kStencilMenuId = 51200;
// The rotation prompt's title.
constexpr uint32_t kRotationPromptTitleId = 0xB2D05FAAu;
enum : uint32_t {
    kStencilItemFront = 0xB2D05F4Au,
    kStencilItemStyle1 = 0xB2D05F4Bu,
    kStencilItemStyle0 = 0xB2D05F4Cu,
    kStencilItemStyle2 = 0xB2D05F4Du,
    kStencilItemFlipH = 0xB2D05F4Eu,
    kStencilItemFlipV = 0xB2D05F4Fu,
    kStencilItemInvert = 0xB2D05F50u,
    kStencilItemSaveImage = 0xB2D05F51u,
    kStencilItemShow = 0xB2D05F58u,
    kStencilItemResetPivot = 0xB2D05FA8u,
    kStencilItemRotationPrompt = 0xB2D05FA9u,
};

// The press callback the manager installs on every stencil: a press that handles the
// stencil (a move, rotate or zoom tool, placing, a ruler end or a modifier) drags it
// until the release; any other press goes to the canvas (0 without doing anything).
int32_t OnStencilLeftDown(CKV3FrisketManager* manager, CFrisketWidget* stencil, CWidget** out, const zCPoint& p);

// The secondary-button callback: a click shows the context menu; a drag of 5 pixels
// or more moves (Command turns, Option scales, Option with Shift brings the stencil to
// the front and ends the drag). 0.
int32_t OnStencilRightDown(CKV3FrisketManager* manager, CFrisketWidget* stencil, CWidget** out);
// The pivot marker's press callback: dragging the marker moves the stencil's pivot. 0.
int32_t OnPivotMarkerLeftDown(CFrisketWidget* stencil, CWidget* marker, CWidget** out);

// The widget colour and opacity of each style.
struct CFrisketStyle {
    uint32_t colour;
    uint32_t opacity;
    int32_t paintMask;
    int32_t guideMask;
};
const CFrisketStyle& FrisketStyle(uint32_t style);

// The stencil as the application core sees it. A separate object because the widget's
// own visibility operations have other results than the core's.
class CFrisketHandle : public CStencilHandle {
public:
    explicit CFrisketHandle(CFrisketWidget* owner) : stencil(owner) {}
    // The stencil record (CFrisketWidget::Save and Load).
    zResult Save(zCStream* stream, int32_t withImage) override;
    zResult Load(zCStream* stream, int64_t length) override;
    zResult Rebuild(int32_t flags) override;
    void StartFadeOut() override;
    int32_t IsVisible() override;
    void SetVisible(int32_t visible, int32_t redraw) override;
    void HideCompanion(int32_t redraw) override;
    void RemoveWithCompanion() override;
    int32_t GetId() override;
    void SetId(int32_t id) override;
    int32_t GetShownOnce() override;
    void SetShownOnce(int32_t value) override;

    CFrisketWidget* stencil;
};

class CFrisketWidget : public CImWidget {
public:
    CFrisketWidget();
    // Deletes the levels and the pivot marker, and leaves the manager's list.
    ~CFrisketWidget() override;
    CFrisketWidget(const CFrisketWidget&) = delete;
    CFrisketWidget& operator=(const CFrisketWidget&) = delete;

    int32_t OnHeartbeat() override;

    // ---- shape ----
    // The pyramid of the image (a 32-bit image is copied into a new 8-bit level 0; an
    // 8-bit image becomes level 0, owned); kind 0. 5 when a level cannot be made (the
    // levels made so far stay); 6 for a null or empty image.
    [[nodiscard]] zResult SetShape(CImageBase* image);
    // 1 ruler or 2 shape; 6 for any other kind (an image stencil gets its kind from
    // SetShape).
    [[nodiscard]] zResult SetKind(int32_t value);
    CImage8* GetShapeImage() { return levels.size > 0 ? levels.data[0] : nullptr; }

    // ---- setters; each ending with a rebuild (with redraw) when its flag is set ----
    zResult SetScale(float value, int32_t aboutPivot, int32_t rebuild);
    zResult SetRotation(float turns, int32_t aboutPivot, int32_t rebuild);
    zResult SetCentre(const zCFPoint& point, int32_t rebuild);
    zResult SetPivot(const zCFPoint& point, int32_t rebuild);
    zResult SetRulerLength(float length, int32_t rebuild);
    zResult SetFlippedHorizontally(int32_t flag, int32_t rebuild);
    zResult SetFlippedVertically(int32_t flag, int32_t rebuild);
    zResult SetInverted(int32_t flag, int32_t rebuild);
    zResult SetStyle(uint32_t value, int32_t redraw);
    zResult SetDragging(int32_t flag, int32_t redraw);
    // The smallest scale: 20 over the longer side of the image, 0.001 without one.
    float MinimumScale() const;

    // ---- geometry and display ----
    // The bounding rectangle in canvas pixels.
    zCRect GetCanvasBounds();
    // Recomputes the widget bounds and, when dirty, the display image.
    [[nodiscard]] zResult Rebuild(int32_t redraw);
    // Invalidates the staircase around both quadrilaterals in the stencil layer.
    void InvalidateQuads(const zCFPoint* oldQuad, const zCFPoint* newQuad);
    // 0 the left end of a ruler, 1 the right end, -1 elsewhere (a stencil-local point).
    int32_t HitRulerEnd(const zCPoint& localPoint);
    // The display image scaled to fit the given image, centred.
    void DrawThumbnail(CImage* target);

    // ---- the stencil record (FrisketRecord.cpp) ----
    // Writes the record: chunk 0xFF003800 holding one chunk per field and, when asked,
    // for a stencil that is not a ruler and has a shape, its level 0 as PNG.
    [[nodiscard]] zResult Save(zCStream* stream, int32_t withImage);
    // Reads a record's chunks, up to limit bytes from the stream's position (which may
    // stand at the outer chunk's header or after it), into the fields. 17 for a chunk
    // of no size, one running past the limit or the stream, a field chunk shorter than
    // its value or a float that is not finite; a read error's code.
    [[nodiscard]] zResult Load(zCStream* stream, int64_t limit);

    // ---- handling by hand (FrisketInteraction.cpp) ----
    // The cursor query (kMsgCursorQuery) when sent by this stencil, the context menu's
    // chosen item, the rotation prompt's reply and the document units.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // A command of the context menu (menu 51200), by its item's string id.
    zResult OnMenuCommand(zCCmdTarget* popup, uint32_t item);
    // -1 over a ruler end, 35 move, 40 rotate, 42 scale, 0 none.
    int32_t CursorAnswer();
    // The rotation prompt's text in degrees: 0..359 as a fraction of a turn, more a whole turn.
    int32_t ApplyRotationText(const zCString* text);
    // The menu a popup shows; 0 for a sender that is no popup of the pane kit.
    static int32_t PopupMenuId(zCCmdTarget* popup);
    // The shape image written to a file the user chooses; a failed write is told by the
    // file's name and why, and answers 2.
    zResult SaveShapeImage();
    // The rotation prompt over the stencil.
    zResult ShowRotationPrompt();
    // The context menu at the point (window coordinates; null: the mouse), with its
    // disabled and ticked items.
    zResult ShowContextMenu(const zCPoint* at = nullptr);
    // The shadow raised (1) while the stencil is dragged.
    void SetRaised(int32_t flag);
    void RestartMarkerFade();
    zCFPoint PivotViewPosition() const;
    void BeginDrag(const zCPoint& press);
    void NotifyDragOnce();
    bool DragChanged() const;
    void DragMove(const zCPoint& c, int32_t rebuild);
    void DragRotate(const zCPoint& c, int32_t rebuild);
    void DragScale(const zCPoint& c, int32_t rebuild);
    void DragRulerEnd(const zCPoint& c, int32_t end);
    void EndDrag();
    void InvalidateSelf();

    // What a drag started from (root coordinates for the press).
    struct DragStart {
        zCPoint press;
        zCFPoint centre;
        float scale = 1.0f;
        float rotation = 0.0f;
        float rulerLength = 0.0f;
        zCFPoint pivot;
        zCRect widget;
        zCRect canvas;
        double angle = 0.0;
        int32_t notified = 0;
    };
    DragStart drag;

    // ---- visibility ----
    zResult SetShown(int32_t show, int32_t animate, int32_t redraw);
    void StartFadeIn(int32_t animate);
    void StartFadeOut();
    void ShowPivotMarker(int32_t show, int32_t redraw);
    void AttachPivotMarker(CImWidget* marker);
    void BringToFront(int32_t redraw);

    // ---- drawing (FrisketRender.cpp) ----
    [[nodiscard]] zResult DrawImageStencil();
    [[nodiscard]] zResult DrawRuler();
    // Raises the mask bytes inside the rectangle (canvas pixels) to the coverage.
    [[nodiscard]] zResult DrawPaintCoverage(CImage8* mask, const zCRect& rect);
    // The pyramid level for the scale factor k.
    int32_t LevelFor(double k) const;

    // ---- what the drawing and the manager read ----
    float ViewZoom() const;
    float ViewRotation() const;
    zCFPoint CanvasHalfSize() const;
    // The view position of a canvas point given as an offset from the canvas centre.
    zCFPoint ViewOfOffset(const zCFPoint& offset) const;

    CFrisketHandle handle{this};
    CKV3FrisketManager* manager = nullptr;
    zCArray<CImage8*> levels;
    // Where level 0's PNG bytes already lie in a painting file, for the next save.
    CEncodedPicture encodedShape;
    // Shape pictures of the records read that could not be decoded or taken.
    int32_t unreadShapes = 0;
    zCRect imageRect;
    uint32_t dirty = 1;
    float scale = 1.0f;
    float rotation = 0.0f;
    zCFPoint pivot;
    zCFPoint centre;
    uint32_t flippedH = 0;
    uint32_t flippedV = 0;
    uint32_t inverted = 0;
    CImWidget* pivotMarker = nullptr;
    // Holds the marker weakly: it may be deleted with the stencil layer first.
    CWidgetBinding markerBinding;
    CTimeStep markerFade{0.0f, 1.0f, 40.0f, 0.1f, 1};
    CTimeStep opacityRamp{0.0f, 1.0f, 40.0f, 0.1f, 1};
    uint32_t dragging = 0;
    uint32_t drawnDragging = 1;
    uint32_t styleOpacity = 180;
    int32_t kind = kStencilNone;
    uint32_t style = 0;
    float rulerLength = 350.0f;
    int32_t rulerUnitsA = 0;
    int32_t rulerUnitsB = 1;
    float aspect = 1.0f;
    uint32_t id;
    zCFPoint lastQuad[4];
    uint32_t shownFlag = 1;
    // Counts the shapes given, so that what was drawn from an earlier one is not reused.
    uint32_t shapeStamp = 0;
    // The kept coverage (see RaiseFromCoverage) and the part of the stencil's bounding box
    // it holds, in box coordinates.
    std::unique_ptr<CImage8> coverage;
    zCRect coverageHeld;

private:
    // The coverage of an image stencil in canvas pixels is kept for the mask rebuilds of
    // a drag and of view changes: it depends on the placement only through the sampling
    // map relative to the stencil's bounding box, so a move by whole canvas pixels (or
    // none) reuses it where it now lies. The key is what it was sampled with.
    struct CoverageKey {
        uint32_t shape = 0;
        int32_t level = -1;
        uint32_t inverted = 0;
        int32_t u0 = 0, v0 = 0, dux = 0, dvx = 0, duy = 0, dvy = 0;
        int32_t width = 0, height = 0;
        bool operator==(const CoverageKey&) const = default;
    };
    // Raises the mask over area (inside box) to the coverage kept for the key, making it
    // over box and the mask first when it is missing, stale or does not hold the area.
    // False when it cannot be made (the caller samples directly then).
    bool RaiseFromCoverage(CImage8* mask, const zCRect& box, const zCRect& area, const CoverageKey& key);
    CoverageKey coverageKey_;

    void DeleteLevels();
    // The record's PNG chunk of size bytes as the shape; passed over when it cannot be
    // read or decoded, kOutOfMemory when memory cannot hold it.
    [[nodiscard]] zResult ReadShapeChunk(zCStream* stream, int64_t size);
    // Mirrors along one axis when the flag changes.
    zResult Flip(uint32_t& flag, float& centreAxis, float& pivotAxis, int32_t value, int32_t rebuild);
    // The ramp's value now, rounded and held to 0..255.
    static int32_t RampOpacity(CTimeStep& ramp);
    // Restarts a ramp from start to end over the duration in steps of stepMs.
    static void RestartRamp(CTimeStep& ramp, float start, float end, float durationMs, float stepMs);
    // The local rectangle of step 2 of the rebuild; false when the stencil cannot be laid out.
    bool LocalRect(double& w, double& h, int32_t& early);
};
