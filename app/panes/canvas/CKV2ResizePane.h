#pragma once
// CKV2ResizePane: the modal pane in which the user changes the size of the painting,
// its resolution and its unit. In image-size mode (0) the painting is scaled to the new
// size; in canvas-size mode (1) it keeps its pixels and lands in the new canvas where a
// small picture of it lies inside a frame standing for the new canvas (dragged, or put
// by one of nine anchor items). OK sends one resize request to the backbone, or only
// the resolution and unit when the size stays.

#include <cstdint>

#include "app/paint/layer/CLayerBase.h"
#include "app/panes/canvas/CSizeMenu.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CImage;
class CKV2Control;
class CKV2TextEdit;
class CTxEdWidget;

constexpr int32_t kResizePaneId = 102000;
constexpr uint32_t kResizeOkId = 102032;
constexpr uint32_t kResizeCancelId = 102033;
constexpr uint32_t kResizeLowLabelIds[2] = {102034, 102035};
constexpr uint32_t kResizeProportionsId = 102040;
constexpr uint32_t kResizeWidthId = 51600;
constexpr uint32_t kResizeHeightId = 51601;
constexpr uint32_t kResizeWidthPercentId = 51602;
constexpr uint32_t kResizeHeightPercentId = 51603;
constexpr uint32_t kResizeResolutionId = 51604;
constexpr uint32_t kResizeWidthLabelId = 102021;
constexpr uint32_t kResizeHeightLabelId = 102022;
constexpr uint32_t kResizeResolutionLabelId = 51605;
constexpr uint32_t kResizeResolutionUnitId = 51606;
constexpr uint32_t kResizeUnitButtonId = 51620;
constexpr uint32_t kResizeWidthUnitId = 51521;
constexpr uint32_t kResizeHeightUnitId = 51522;
constexpr uint32_t kResizeUnitMarkId = 51523;
constexpr uint32_t kResizeHeightPercentLabelId = 102025;
constexpr uint32_t kResizeWidthPercentLabelId = 102026;
constexpr uint32_t kResizeWindowSizeId = 102015;
constexpr uint32_t kResizeTracingSizeId = 102016;
constexpr uint32_t kResizeSizeMenuButtonId = 51610;
constexpr uint32_t kResizeTitleId = 102020;
constexpr uint32_t kResizeAnchorBandId = 102050;
constexpr uint32_t kResizeAnchorButtonId = 102056;
constexpr uint32_t kResizeAnchorFrameId = 102051;
constexpr uint32_t kResizeAnchorImageId = 102052;
constexpr uint32_t kResizeTooWideId = 102058;
// Menus and lists: units, the size menu the popup shows, the anchor positions.
constexpr uint32_t kResizeUnitMenuId = 51500;
constexpr uint32_t kResizeSizeMenuId = 51611;
constexpr uint32_t kResizeAnchorMenuId = 102055;
constexpr uint32_t kResizeAnchorFirstItem = 0xB2D05EF5;  // top left; row by row to 0xB2D05EFD
// Heights of the pane in the two modes.
constexpr int32_t kResizeImageModeHeight = 186;
constexpr int32_t kResizeCanvasModeHeight = 314;

class CKV2ResizePane : public CKV2Pane {
public:
    CKV2ResizePane();
    ~CKV2ResizePane() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // arg: the mode.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnShown() override;
    // reason: the closing id; 102032 applies.
    zResult OnHidden(int32_t reason, int32_t value) override;

    // pixelMode: size is a pixel size; otherwise a pair of whole percentages.
    zResult UpdateSizeEntries(int32_t pixelMode, const zCPoint& size, int32_t redraw);
    zResult CommitSizeEntry(float value, int32_t widthSide, int32_t redraw);
    zResult CommitPercentEntry(float value, int32_t widthSide, int32_t redraw);
    zResult CommitResolutionEntry(int32_t redraw);
    zResult SetMode(int32_t newMode);
    zResult UpdateAnchorFrame(int32_t redraw);
    // Puts the anchor image by an anchor menu item; false for another item.
    bool PlaceAnchor(uint32_t item, int32_t redraw);
    // The anchor image put where the anchor shares place it in the frame.
    void PlaceAnchorImage();
    // The anchor button's mark put where the anchor shares place the painting.
    void PlaceAnchorMark();
    // The anchor shares taken from where a drag left the anchor image.
    void TakeAnchorFromImage();
    // The anchor menu item the shares stand for, 0 (top left) to 8 (bottom right) row by
    // row; -1 when a drag left them elsewhere.
    int32_t AnchorItem() const;
    // The anchor menu at the point (window coordinates), the current anchor marked.
    zResult ShowAnchorMenu(const zCPoint& at);
    void LayoutEntries();
    zResult LayoutSkin();
    void ResetButtonHighlights();
    zResult BuildSizeMenu();
    zResult ApplyStandardSize(uint32_t item);
    zResult ApplyUserSize(int32_t index);
    zResult SaveSizePreset();
    zResult OnControlReleased(CKV2Control* control);
    zResult OnPopupChosen(int32_t menuId, int32_t item);
    // The request OK sends for the pane's state.
    CResizeInfo BuildRequest();

    // ---- callbacks (user data: the pane) ----
    static int32_t OnKeyDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnFocusLost(uintptr_t pane, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);
    static int32_t OnButtonHeartbeat(uintptr_t pane, CWidget* button);
    static int32_t OnButtonDown(uintptr_t pane, CWidget* button, zHandledCell* handled, zCPoint* point);
    static int32_t OnEntryKeyDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnEntryMouseDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnAnchorFrameRightDown(uintptr_t pane, CWidget* frame, zHandledCell* handled, zCPoint* point);
    static int32_t OnAnchorImageDown(uintptr_t pane, CWidget* image, zHandledCell* handled, zCPoint* point);

    CKV2Control* ControlById(uint32_t id);
    CTxEdWidget* EntryField(uint32_t entryId);
    zCString EntryText(uint32_t entryId);
    zResult SetEntryText(uint32_t entryId, const zCString& text, int32_t redraw);

    CKV2TextEdit* widthEntry = nullptr;
    CKV2TextEdit* heightEntry = nullptr;
    CKV2TextEdit* widthPercentEntry = nullptr;
    CKV2TextEdit* heightPercentEntry = nullptr;
    CKV2TextEdit* resolutionEntry = nullptr;
    zCArray<CKV2Control*> controls;
    int32_t keepProportions = 1;
    CWidget* anchorFrame = nullptr;
    CWidget* anchorImage = nullptr;
    zCPoint oldSize = zCPoint(0, 0);
    zCPoint newSize = zCPoint(0, 0);
    zCPoint percentSize = zCPoint(0, 0);
    // Where the old painting sits in the new canvas, per axis, as a share of the room
    // left over: 0 at the left (top), 0.5 centred, 1 at the right (bottom). The picture
    // in the frame shows it; the offset OK sends comes from it, not from the picture's
    // whole-pixel place, so that the anchor shown is the one kept.
    float anchorShareX = 0.5f;
    float anchorShareY = 0.5f;
    int32_t mode = 0;
    CImage* previewImage = nullptr;
    int32_t unit = 0;
    float resolution = 72.0f;
    // The standard sizes, the size menu's list and the loaded size presets.
    CSizeMenu sizeMenu;

private:
    CWidgetBinding okBinding_;
    CWidgetBinding cancelBinding_;
    CWidgetBinding frameBinding_;
    CWidgetBinding imageBinding_;
    CWidgetBinding entryBindings_[5];
};
