#pragma once
// CKV2LayerStack: the docked pane at the right edge of the main window that lists the
// painting's layers, the top of the stack at the top. A paint layer's row shows its
// thumbnail, name, visibility eye, information button, blend badge and, for the
// current layer, a highlight; a group's start marker shows a bar with the group's name
// and an open/closed arrow, its end marker a closing bar. Rows inside a closed group
// are hidden. The list scrolls with a thumb when it is taller than the pane.
//
// The pane never touches a layer: it asks and changes them through the layer
// manager's messages to the backbone, and follows changes through the broadcasts of
// the root widget. The rows are rebuilt only when the structure changes; every other
// change updates one part of one row.
//
// What the user does with the rows (clicks, menus, drags, the handle) lives in
// CKV2LayerStackInput.cpp.

#include <cstdint>
#include <vector>

#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/kit/CKV2Pane.h"
#include "app/panes/layers/LayerPaneMessages.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CImage;
class CImWidget;
class CKV2Control;
class CWidget;

// Records and widgets of the layer stack.
constexpr int32_t kLayerStackId = 9000;
constexpr uint32_t kLayerStackViewportId = 9010;
constexpr uint32_t kLayerStackListId = 9011;
constexpr uint32_t kLayerStackMarkerId = 9012;
constexpr uint32_t kLayerStackTrackId = 9040;
constexpr uint32_t kLayerStackThumbId = 9042;
constexpr uint32_t kLayerStackMenuHolderId = 9051;
constexpr uint32_t kLayerStackMenuButtonId = 9052;
constexpr uint32_t kLayerStackHandleId = 53010;
constexpr uint32_t kLayerStackNewLayerId = 53030;
// Rows: a paint layer, a group's start, a group's end, and the group drag's proxy.
constexpr uint32_t kPaintRowId = 9015;
constexpr uint32_t kGroupRowId = 53040;
constexpr uint32_t kGroupEndRowId = 53042;
constexpr uint32_t kGroupProxyId = 53100;
// Parts of a paint layer's row.
constexpr uint32_t kRowThumbnailId = 9016;
constexpr uint32_t kRowFrameId = 9017;
constexpr uint32_t kRowPictureId = 9019;
constexpr uint32_t kRowNameId = 53090;
constexpr uint32_t kRowEyeId = 53112;
constexpr uint32_t kRowInfoId = 53113;
constexpr uint32_t kRowHighlightId = 53120;
constexpr uint32_t kRowBadgeId = 50200;
// Parts of the group rows.
constexpr uint32_t kGroupBarId = 53041;
constexpr uint32_t kGroupNameId = 53047;
constexpr uint32_t kGroupArrowId = 53050;
constexpr uint32_t kGroupInfoId = 53058;
constexpr uint32_t kGroupEndBarId = 53043;
constexpr uint32_t kGroupEndButtonId = 53055;
// Pictures.
constexpr uint32_t kStackTopImageId = 53000;
constexpr uint32_t kStackBottomImageId = 53001;
constexpr uint32_t kStackTrackImageId = 9041;
constexpr uint32_t kStackThumbImageId = 9043;
constexpr uint32_t kGroupBarImageId = 53044;
constexpr uint32_t kGroupEndImageId = 53045;
constexpr uint32_t kGroupProxyImageId = 53101;
// Menus: the blend menu of a badge (its submenus report under their own ids) and the
// pane's menu.
constexpr int32_t kBlendMenuId = 9037;
constexpr int32_t kBlendMenu2Id = 9038;
constexpr int32_t kCombineMenuId = 9039;
constexpr int32_t kStackMenuId = 9054;
// Items of the pane's menu and the layer commands (string ids).
constexpr uint32_t kItemNewGroup = 0xB2D05F7D;
constexpr uint32_t kItemShowCurrent = 0xB2D05F7E;
constexpr uint32_t kItemNewLayerOnTop = 53031;
constexpr uint32_t kItemDelete = 0xB2D05EC2;
constexpr uint32_t kItemDuplicate = 0xB2D05EC3;
constexpr uint32_t kItemMergeDown = 0xB2D05EC4;
constexpr uint32_t kItemFlatten = 0xB2D05EC5;
constexpr uint32_t kItemPaper = 0xB2D05EC7;
constexpr uint32_t kItemNewLayer = 0xB2D05EC8;
constexpr uint32_t kItemClear = 0xB2D05EC9;
constexpr uint32_t kItemExportPng = 0xB2D05ECA;
constexpr uint32_t kItemToStencil = 0xB2D05F3C;
// Texts the pane reports with.
constexpr uint32_t kSelectFailedTextId = 0xB2D05E3F;
constexpr uint32_t kNewLayerFailedTextId = 0xB2D05E40;
constexpr uint32_t kPaperFailedTextId = 0xB2D05E44;
// Rows that memory could not make: "There is not enough memory to show every layer in
// the layer list. ...".
constexpr uint32_t kRowsMissingTextId = 0xB2D06463;
// Blend names that show a badge picture of their own.
constexpr uint32_t kFirstBlendNameId = 0xB2D05ECC;
constexpr uint32_t kBadgeBlendIds[3] = {0xB2D05EE3, 0xB2D05EE4, 0xB2D05EE5};

// Thumbnail height, and the width's limits.
constexpr int32_t kThumbnailHeight = 60;
constexpr int32_t kThumbnailMinWidth = 60;
constexpr int32_t kThumbnailMaxWidth = 400;

// The thumbnail size of a painting of w x h pixels: (t, 60) with t = w / (h / 60)
// rounded, kept within 60..400 (a painting without height gives the minimum).
zCPoint LayerThumbnailSize(int32_t width, int32_t height);
// The list top for a thumb at `thumbTop`: the free track `space` (already less its
// 10-pixel margins) maps to the list's overhang; 0 when the list fits or the track
// has no free length.
int32_t ListTopForThumb(int32_t thumbTop, int32_t space, int32_t viewportHeight, int32_t listHeight);
// The step of auto-scroll number `scrolls` (from 0): 4 pixels, 2 more from every fifth
// scroll on (4, 4, 4, 4, 6, ...), at most 40.
int32_t AutoScrollStep(int32_t scrolls);

class CKV2LayerStack : public CKV2Pane, public CLayerStackRole {
public:
    CKV2LayerStack();
    ~CKV2LayerStack() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;
    // The wheel over the pane scrolls the list when it is taller than the pane.
    zResult OnWheelTurned(const zCPoint& delta) override;
    zResult SetTop(int32_t bottom) override;
    // The docked pane opens with the first painting: there are no layers to list before
    // it. Later paintings rebuild the rows of the open pane.
    zResult OpenDocked();

    // ---- the rows ----
    // The child of the list whose user value 7 is the index; null for none.
    CWidget* FindRowWidget(int32_t index);
    // Every row made anew. A row that cannot be made (memory short) leaves the others
    // made; the pane tells it once, in its own words, and makes the rows again from its
    // heartbeat until they are all there. The result is that of the layer manager's
    // queries.
    zResult RebuildRows(int32_t redraw);
    // After a change of the layer structure: a paint layer added among layers that
    // otherwise stayed as they were gets its one row, the rows above it renumbered;
    // any other change rebuilds every row.
    zResult SyncRows(int32_t redraw);
    zResult ClearRows();
    // Stacks the visible rows from the index down (outside the list: from the top).
    zResult LayoutRows(int32_t index, int32_t redraw);
    // Sizes the pane, its scroll bar and places the list.
    zResult Relayout(int32_t redraw);
    zResult ComposeBackground();
    zResult UpdateThumbSize(int32_t redraw);
    zResult UpdateThumbPosition(int32_t redraw);
    // Opens the groups around the layer and scrolls its row into view.
    zResult ScrollToLayer(int32_t index, int32_t redraw);
    // A kept paint row shows its layer as it is now: thumbnail, name, eye and badge.
    void RefreshRow(int32_t index);
    zResult SetRowName(int32_t index, const zCString& name, int32_t redraw, CWidget* row);
    zResult UpdateBlendBadge(int32_t index, int32_t redraw, CWidget* badge);
    // -1: every row.
    zResult UpdateEyes(int32_t index, int32_t redraw);
    zResult UpdateHighlight(int32_t current);
    // -1: the current layer.
    zResult RefreshPreview(int32_t index, int32_t redraw);
    // -1: every layer.
    zResult RefreshThumbnails(int32_t index, int32_t redraw);
    // Limits the glow of the new-layer button to the area above it.
    zResult ConfineEffect(CWidget* button);

    // ---- what the user does (CKV2LayerStackInput.cpp) ----
    zResult SelectLayer(int32_t index, int32_t redraw);
    zResult ToggleVisibility(int32_t index);
    // A new paint layer (0: above the current one; 1: the same, from the button) or a
    // new group, then the list shows it.
    zResult NewLayer(int32_t fromButton, int32_t redraw);
    zResult NewGroup(int32_t fromButton, int32_t redraw);
    // A row's thumbnail takes the left and right presses.
    void BindThumbnail(CWidget* thumbnail);
    // A group bar's press may start a group drag: 2 when it did.
    int32_t OnControlPressed(CKV2Control* control, int64_t param);
    zResult OnControlReleased(CKV2Control* control);
    zResult OnPopupChosen(int32_t menuId, int32_t item);
    // The insertion index a probe at y (list coordinates) names: above every row the
    // layer count, below every row 0; the row found, or null.
    int32_t DropTarget(int32_t y, CWidget* dragged, CWidget** row);
    zResult UpdateDropMarker(CWidget* marker, CWidget* dragged, int32_t redraw, int32_t hi, int32_t lo);
    // While the proxy's computed top (pointer y - press y, viewport coordinates) stays
    // above the viewport, or its bottom below it, the list scrolls in steps.
    void AutoScroll(CWidget* proxy, CWidget* marker, int32_t pressY, int32_t hi, int32_t lo);
    // The drags.
    int32_t DragLayer(CWidget* thumbnail, const zCPoint& press);
    int32_t DragGroup(CWidget* bar, const zCPoint& press);

    static int32_t OnThumbnailDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnThumbnailRightDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnThumbDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnListRightDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnStackHandleDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnNewLayerHeartbeat(uintptr_t pane, CWidget* widget);

    CImage* topImage = nullptr;
    CImage* bottomImage = nullptr;
    // One button per paint-layer row, its id the layer index.
    zCArray<CKV2Control*> rowButtons;
    // The other controls of the rows.
    zCArray<CKV2Control*> rowControls;
    // The menu button and the new-layer button.
    zCArray<CKV2Control*> paneButtons;
    CWidget* list = nullptr;
    CWidget* thumb = nullptr;
    CImage* thumbImage = nullptr;
    int32_t trackLength = 0;
    zCPoint thumbnailSize = zCPoint(-1, -1);

private:
    // The layer manager's answers; each false when the query fails.
    bool AskCount(int32_t* count);
    bool AskCurrent(int32_t* current);
    // The layer record's kind, enclosing group and shown flag (null: not wanted).
    bool AskRecord(int32_t index, int32_t* kind, int32_t* groupStart, int32_t* listed);
    // Backdrop height less the colour picker's root height; the backdrop's height
    // without a colour picker.
    int32_t BottomLimit();
    // Opens the blend menu of a row's badge, or the pane's menu.
    zResult OpenBlendMenu(CWidget* badge, int32_t index);
    zResult OpenStackMenu(CWidget* button);
    // Where the row's information pane opens: the widget's left edge at its centre.
    zCPoint InfoPoint(CWidget* widget);
    // The drags' pieces: the end marker of the group starting at `start` (-1 for none or
    // a failing query) and the two proxies.
    int32_t FindGroupEnd(int32_t start);
    CImWidget* MakeThumbnailProxy(CWidget* thumbnail);
    CImWidget* MakeGroupProxy(CWidget* bar);
    // A drag's start: the drop marker into the list and the proxy `made` over the viewport
    // where `source` lies, its top at `top`; false, with nothing left behind (the proxy
    // deleted), when either cannot be placed.
    bool PlaceDragPieces(CWidget* source, CImWidget* made, int32_t top, CImWidget** proxy, CWidget** marker);

    // What each layer index showed at the last rebuild or addition: the layer's kind and
    // its preview image, which names a paint layer as long as it lives (null for markers).
    struct ShownLayer {
        int32_t kind = -1;
        const void* identity = nullptr;
    };
    // The layers as they are now; false when a query fails.
    bool AskShownLayers(std::vector<ShownLayer>* layers);
    // The index of the one paint layer `now` holds more than `before`, all else in the same
    // order; -1 when the change is not that.
    static int32_t AddedPaintLayer(const std::vector<ShownLayer>& before, const std::vector<ShownLayer>& now);
    // Every row, control and thumbnail of a layer index from `from` up names the index above.
    void ShiftRowsUp(int32_t from);
    std::vector<ShownLayer> shownLayers_;
    // After a rebuild: whether every row was made. Rows missing are told once, until a
    // rebuild makes them all, and made again from the heartbeat (MakeOwedRows) at most
    // every kOwedRowsInterval microseconds.
    void RowsMade(bool whole);
    void MakeOwedRows();
    static constexpr uint64_t kOwedRowsInterval = 500'000;
    bool rowsOwed_ = false;
    bool rowsToldMissing_ = false;
    uint64_t rowsTriedAt_ = 0;
    // Rows outside the viewport take no heartbeats, so that a tick costs what the pane
    // shows; done again whenever the list moved, grew or got new rows.
    void RestRowsOutOfView();
    zCRect restedList_;
    int32_t restedRows_ = -1;
    int32_t restedView_ = -1;
    bool opened_ = false;
    CWidgetBinding listBinding_;
    CWidgetBinding thumbBinding_;
    CWidgetBinding stackHandleBinding_;
    CWidgetBinding newLayerBinding_;
    zCArray<CWidgetBinding*> thumbnailBindings_;
};
