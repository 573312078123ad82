#pragma once
// CKV2Reference: a reference image floating over the window beside the painting. The
// pane shows its picture inside a light frame on a rotary image widget (id 100903),
// with the stencils' lifting shadow, a pin at the top edge by which it is picked up and
// a small panel with a zoom handle and a pan handle. The picture can be moved, scaled
// by its corners, turned by its edges, zoomed and panned inside its frame, straightened,
// sampled for colours, used as the tracing image and closed; it travels in the painting
// file as record 0xFF003500.
//
// Two images live while the pane is shown: `sourceImage`, the picture as loaded, and
// the display image at the fitted size, which the rotater holds as its source and into
// which RenderView draws the framed, zoomed and panned view. While the view is zoomed
// or panned by a drag, each move draws a quick view from halvings of the picture made
// at the first such move; the drag's end draws the exact view again.
//
// A closed pane deletes itself once its hiding has finished, but never inside its own
// call chain: the deletion goes to the backdrop, which carries it out at its next
// heartbeat.

#include <cstdint>

#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/kit/CKV2Pane.h"
#include "app/panes/reference/CReferenceLevels.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/imagefiles/EncodedPicture.h"

class CBackdrop;
class CImage;
class CRotaterWidget;
class zCStream;

// Widgets of resource 100900 and the ids the pane gives.
constexpr uint32_t kReferenceRootId = 100900;
constexpr uint32_t kReferencePinId = 100901;
constexpr uint32_t kReferenceImageId = 100903;
constexpr uint32_t kReferenceMenuId = 100905;
constexpr uint32_t kReferencePanelId = 100906;
constexpr uint32_t kReferenceZoomHandleId = 100907;
constexpr uint32_t kReferencePanHandleId = 100908;

// The context menu's items.
constexpr uint32_t kReferenceItemStraighten = 0xB2D05EB8u;
constexpr uint32_t kReferenceItemClose = 0xB2D05EB9u;
constexpr uint32_t kReferenceItemTrace = 0xB2D05EBAu;
constexpr uint32_t kReferenceItemResetView = 0xB2D05EBBu;
// The text shown when the picture cannot become the tracing image.
constexpr uint32_t kReferenceTraceFailedTextId = 0xB2D05E13u;

// The record in the painting file: the container and its fields.
constexpr uint32_t kReferenceRecordTag = 0xFF003500u;
constexpr uint32_t kReferenceImageTag = 0xFF003501u;      // the picture as PNG
constexpr uint32_t kReferenceAngleTag = 0xFF003502u;      // float, radians
constexpr uint32_t kReferenceSizeTag = 0xFF003503u;       // two int32: the image widget's size
constexpr uint32_t kReferenceCentreTag = 0xFF003504u;     // two floats: centre / backdrop size
constexpr uint32_t kReferenceZoomTag = 0xFF003505u;       // float
constexpr uint32_t kReferencePanTag = 0xFF003506u;        // two floats

// Sent to the backbone after a drag or a reset changed the pane or its view, a notice
// nobody acts on: the pane marks the painting changed itself, and only when what the
// file keeps of it changed.
constexpr MsgId<void> kMsgReferencePaneChanged{0xFF001090};
inline constexpr MsgInfo kReferencePaneMessages[] = {
    ZORVIK_MSG_ROW(kMsgReferencePaneChanged, kSet, kToBackbone, "nobody"),
};

// Cursor ids answered for the zones of the picture.
constexpr int32_t kReferenceCursorCornerDown = 32;  // top-left and bottom-right corners
constexpr int32_t kReferenceCursorCornerUp = 33;    // top-right and bottom-left corners
constexpr int32_t kReferenceCursorSample = 34;
constexpr int32_t kReferenceCursorMove = 35;
constexpr int32_t kReferenceCursorTurn = 40;
constexpr int32_t kReferenceCursorSampleAlt = 41;
// The current tool id of the colour sampler.
constexpr int32_t kReferenceSamplerTool = 4909;

// The frame around the picture and the empty area beside a zoomed or panned picture.
constexpr uint32_t kReferenceFrameColour = 0xFFF8F8FFu;
constexpr uint32_t kReferenceEmptyColour = 0xFFF0F0F8u;
// Pixels the root is wider and taller than the image widget.
constexpr int32_t kReferenceRootExtraWidth = 26;
constexpr int32_t kReferenceRootExtraHeight = 32;
// The smallest side a corner drag leaves.
constexpr int32_t kReferenceSmallestSide = 120;
// Pixels a secondary press must move before it drags instead of opening the menu.
constexpr int32_t kReferenceDragThreshold = 7;
// The stored size is kept within this range.
constexpr int32_t kReferenceLargestSide = 32000;
// The largest picture a reference pane takes, weighed from its header before it is
// decoded: no side beyond kReferenceLargestSide and at most this many pixels.
constexpr int64_t kReferenceLargestPicture = int64_t{8192} * 8192;

// The zone of a point of the picture: column and row, each 0 (left, top), 1 (middle)
// or 2 (right, bottom); -1 outside the picture.
struct CReferenceZone {
    int32_t column = -1;
    int32_t row = -1;
    bool Inside() const { return column >= 0 && row >= 0; }
    bool Corner() const { return Inside() && column != 1 && row != 1; }
    bool Edge() const { return Inside() && (column == 1) != (row == 1); }
    bool Centre() const { return column == 1 && row == 1; }
};

// The band width of a dw x dh display image: round(max(dw, dh) x 10 / 300).
int32_t ReferenceBand(int32_t dw, int32_t dh);
// The zone of the display-image point (px, py).
CReferenceZone ReferenceZoneAt(int32_t px, int32_t py, int32_t dw, int32_t dh);
// The fitted size of a w x h image within maxW x maxH (one factor for both axes, no side
// scaled below one pixel).
zCPoint ReferenceFit(int32_t w, int32_t h, int32_t maxW, int32_t maxH);
// The size a corner drag gives: s0 times the ratio, no side below 120, the aspect kept.
zCPoint ReferenceScaledSize(const zCPoint& s0, double ratio);

class CKV2Reference : public CKV2Pane, public CReferenceRole {
public:
    CKV2Reference();
    // Deletes the source picture unless the image pool holds it.
    ~CKV2Reference() override;

    // ---- pane hooks ----
    zResult Setup() override;
    // The show hook: with a file reference (arg, a zCFRef*) loads the picture and gives
    // it a new place, tilt and size; without one shows what LoadImageData read. 12 for a
    // picture whose header names more than a reference holds; the loader's code for one
    // that cannot be read.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnShown() override;
    // Detaches the root and hands the pane's deletion to the backdrop.
    zResult OnHideFinished() override;
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;
    // The popup's chosen item and the cursor query: 2 for a popup item, else 0.
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // ---- the view ----
    // Draws the framed view of src into dst at the current zoom and pan; 5 when an area
    // to resample holds no pixel.
    virtual zResult RenderView(CImage* dst, CImage* src);
    // Sizes the root around the image widget and places the pin and the panel.
    void Layout(int32_t redraw);
    // Upright and square again (squareSize), centred where the pane was.
    void Straighten(int32_t redraw);
    // Moving the pointer right (negative d.x) zooms in, about the view's centre; the
    // zoom stays within 1 and twice the picture's smaller side.
    void ZoomBy(const zCFPoint& d);
    // Pans by d turned by minus the picture's angle, in source pixels.
    void PanBy(const zCFPoint& d);
    // Draws the view as RenderView does, but resamples the shown area of src from the
    // smallest of its halvings that still holds as many pixels as the view shows them
    // at (src itself when none does): the view of every move of a zoom or pan drag,
    // kept within a frame however large the picture. *rough, when given, tells whether
    // a halving was used, so that the view differs from RenderView's.
    zResult RenderQuickView(CImage* dst, CImage* src, bool* rough = nullptr);
    // RenderView into the display image and the rotater's new rendering.
    zResult RedrawView(int32_t present);
    // The same with the quick view while a drag goes on.
    zResult RedrawView(int32_t present, bool quick);
    // Ends a zoom or pan drag: a view left by quick redraws is drawn exactly.
    zResult FinishViewDrag(int32_t present);
    // The halvings of the picture kept for quick views.
    const CReferenceLevels& ViewLevels() const { return levels_; }

    // ---- the record ----
    zResult WriteChunks(zCStream* stream) override;
    // Reads a record of `size` bytes from the stream's position: the record's fields,
    // or the whole container (which is stepped into).
    zResult LoadImageData(zCStream* stream, int64_t size) override;
    zCPoint PictureSize() override;

    // ---- pointer and menu ----
    static int32_t OnImagePress(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnPinPress(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnSecondaryPress(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnViewHandlePress(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t UpdatePanelFade(uintptr_t pane, CWidget* root);
    zResult OnMenuItem(zCCmdTarget* popup, uint32_t item);

    // The zone under a point of the image widget (the widget's coordinates).
    CReferenceZone ZoneAtWidgetPoint(const zCPoint& point);
    // The cursor for the pointer over the image widget; -1 for none.
    int32_t CursorAnswer();
    // The display image (the rotater's source), or null.
    CImage* DisplayImage() const;
    // The backdrop the pane lies on, else the current window's.
    CBackdrop* OwnBackdrop() const;

    CRotaterWidget* rotater = nullptr;
    int32_t squareSize = 300;
    CImage* sourceImage = nullptr;
    // Where sourceImage's PNG bytes already lie in a painting file, for the next save.
    CEncodedPicture encodedPicture;
    CWidget* panel = nullptr;
    float zoom = 1.0f;
    zCFPoint pan{0.0f, 0.0f};
    float pendingRotation = 0.0f;
    zCPoint pendingSize{0, 0};
    zCFPoint pendingCentre{0.0f, 0.0f};
    float pendingZoom = 1.0f;
    zCFPoint pendingPan{0.0f, 0.0f};

    // Drops sourceImage, unless the image pool holds it, and its halvings.
    void DropSourceImage();

private:
    // What the painting file keeps of the pane besides its picture: the angle, the image
    // widget's size, the root's centre (doubled, in pixels), the zoom and the pan.
    struct SavedPlace {
        float angle = 0.0f;
        zCPoint size;
        zCPoint centre;
        float zoom = 1.0f;
        zCFPoint pan;
        bool operator==(const SavedPlace&) const = default;
    };
    SavedPlace Place() const;
    // Marks the painting changed when the pane's saved place is no longer `before`: a
    // drag or menu item that left it as it was changes nothing the file would keep.
    void MarkIfMoved(const SavedPlace& before);

    zResult DrawView(CImage* dst, CImage* src, bool quick, bool* rough);
    // The image drag's parts.
    int32_t SampleColours();
    zResult DragImage(const zCPoint& press);
    // Shows or hides the panel and the pin.
    void ShowChrome(int32_t shown, int32_t redrawPin);
    void SetShadowRaised(int32_t raised);
    // The fitted size of a w x h image in the root's parent.
    zCPoint FitInParent(int32_t w, int32_t h);
    zResult UseAsTracingImage();
    void ResetView();

    CWidget* pin = nullptr;
    CWidgetBinding pinBinding_;
    CWidgetBinding panelBinding_;
    CWidgetBinding zoomBinding_;
    CWidgetBinding panBinding_;
    CWidgetBinding imageBinding_;
    // Set while the root widget carries the pane toward its deletion.
    bool disposing_ = false;
    // The halvings of sourceImage, made by the first quick view.
    CReferenceLevels levels_;
    // Set while the display image shows a quick view drawn from a halving.
    bool roughView_ = false;
};
