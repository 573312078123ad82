#pragma once
// CKV3SwatchFloater: the floating pane with the painting's colour swatches. The swatches
// live in the backbone's list; the floater keeps none of its own and rebuilds its cells
// from the backbone whenever the list changes. A cell's click makes its colour current,
// the add button keeps the current colour as a new swatch, and the menus delete, rename,
// load and save swatches. Two views: a grid of small cells and a list with names.
//
// The floater floats freely: its first showing puts it over the colour picker's corner,
// its handle moves it with a lifted shadow, a click on the handle's collapse tucks it
// into a free gap of the bottom bar, its two handles change its height, and its list
// scrolls by a thumb, a right-button drag and to a cell being renamed.
//
// Cells are never deleted inside their own callbacks: an Alt-click deletes its swatch and
// the list's broadcast rebuilds the cells, so old cells leave the tree at once and are
// deleted at the first heartbeat when no press holds the mouse.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "app/panes/tools/RetiredControls.h"
#include "framework/core/containers/zCArray.h"

class CImage;
class CImWidget;
class CKV2Control;
class CKV2PopupMenu;

// Records of the pane.
constexpr int32_t kSwatchFloaterId = 51000;
constexpr int32_t kSwatchHandleId = 51008;
constexpr uint32_t kSwatchListId = 51011;
constexpr uint32_t kSwatchRowId = 51015;
constexpr uint32_t kSwatchCellId = 51016;
constexpr uint32_t kSwatchBlankId = 51017;
constexpr uint32_t kSwatchLabelId = 51018;
constexpr uint32_t kSwatchEditorId = 51020;
constexpr uint32_t kSwatchTrackImageId = 51026;
constexpr uint32_t kSwatchThumbId = 51027;
constexpr uint32_t kSwatchThumbImageId = 51028;
constexpr uint32_t kSwatchTrackId = 510125;
constexpr uint32_t kSwatchGridButtonId = 51031;
constexpr uint32_t kSwatchListButtonId = 51032;
constexpr uint32_t kSwatchListPartAId = 51035;
constexpr uint32_t kSwatchListPartBId = 51036;
constexpr uint32_t kSwatchAddId = 51040;
constexpr uint32_t kSwatchAddPartAId = 51041;
constexpr uint32_t kSwatchAddPartBId = 51042;
constexpr uint32_t kSwatchMenuId = 51050;
constexpr uint32_t kSwatchFileMenuId = 51051;
constexpr uint32_t kSwatchFileButtonId = 51052;
constexpr uint32_t kSwatchResizeAId = 51055;
constexpr uint32_t kSwatchResizeBId = 51056;
constexpr uint32_t kSwatchCloseId = 8051;
constexpr uint32_t kSwatchFrameImageId = 4151;
// Menu items and texts.
constexpr uint32_t kSwatchFileTypeNameId = 0xB2D05E04;
constexpr uint32_t kSwatchExtensionId = 0xB2D05E05;
constexpr uint32_t kSwatchFolderNameId = 0xB2D05E39;
constexpr uint32_t kSwatchDeleteAllItem = 0xB2D05EBC;
constexpr uint32_t kSwatchLoadItem = 0xB2D05EBD;
constexpr uint32_t kSwatchSaveItem = 0xB2D05EBE;
constexpr uint32_t kSwatchRebuildErrorId = 0xB2D05EBF;
constexpr uint32_t kSwatchLoadErrorId = 0xB2D05EC0;
constexpr uint32_t kSwatchSaveErrorId = 0xB2D05EC1;
constexpr uint32_t kSwatchUnnamedId = 0xB2D05F70;
constexpr uint32_t kSwatchRenameErrorId = 0xB2D05F71;
constexpr uint32_t kSwatchDeleteItem = 0xB2D05F72;
constexpr uint32_t kSwatchRenameItem = 0xB2D05F73;
// The swatch file's type: its id in the type list and its type code.
constexpr int32_t kSwatchFileType = 24;
constexpr uint32_t kSwatchTypeCode = 0x50475357;  // 'PGSW'

// Layout: cells a grid row holds, their gap, the grid's margins, the room under the
// list, the thumb's ends and shortest length, the floater's lowest height and what a
// move or collapse leaves in view.
constexpr int32_t kSwatchGridColumns = 4;
constexpr int32_t kSwatchCellGap = 10;
constexpr int32_t kSwatchGridLeft = 8;
constexpr int32_t kSwatchGridTop = 5;
constexpr int32_t kSwatchListBottom = 5;
constexpr int32_t kSwatchThumbEnd = 5;
constexpr int32_t kSwatchTrackEnds = 10;
constexpr int32_t kSwatchThumbMin = 20;
constexpr int32_t kSwatchMinHeight = 180;
constexpr int32_t kSwatchKeptInView = 20;
constexpr int32_t kSwatchFirstOverlap = 50;
// Label opacities of a named and an unnamed swatch.
constexpr int32_t kSwatchNamedOpacity = 180;
constexpr int32_t kSwatchUnnamedOpacity = 50;

class CKV3SwatchFloater : public CKV2Pane {
public:
    CKV3SwatchFloater();
    ~CKV3SwatchFloater() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnPlacementChanging(int32_t placement, int32_t animate) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t, int32_t, int32_t, int32_t) override { return kSuccess; }
    zResult OnHideFinished() override { return kSuccess; }
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;
    zResult Restore(int32_t fade, int32_t redraw, intptr_t, intptr_t, zCCmdTarget* newOwner) override {
        return Show(fade, redraw, 1, 0, newOwner);
    }
    zResult StepAside(int32_t fade, int32_t redraw, int32_t, int32_t) override { return Hide(fade, redraw, 1, 0); }

    // ---- cells ----
    zResult SetViewMode(int32_t mode, int32_t redraw);
    zResult ClearCells(int32_t redraw);
    zResult Rebuild(int32_t redraw);
    int32_t OnControlReleased(CKV2Control* control);
    zResult ShowSwatchMenu(CKV2Control* control);
    int32_t OnMenuItem(CKV2PopupMenu* menu, int32_t item);
    zResult StartRename(int32_t index, int32_t redraw);
    zResult FinishRename(int32_t commit, int32_t redraw);
    zResult LoadOrSaveFile(bool load);
    zResult SetGlowArea(CWidget* widget);

    // ---- placement and scrolling ----
    void SetTrackRest(int32_t x, int32_t y);
    zResult OnResizePressed(CKV2Control* control);
    zResult AfterResize(int32_t redraw);
    zResult PaintFrame(int32_t redraw);
    zResult UpdateThumb(int32_t redraw);
    zResult PlaceThumb(int32_t redraw);
    zResult ScrollToCell(int32_t index, CKV2Control* control, int32_t redraw);
    zResult SetListHeight(int32_t height, int32_t redraw);
    // The viewport: the list's parent.
    CWidget* Viewport() const;
    // The colour cell of a swatch control (the cell itself, or a row's cell).
    CImWidget* ColourCell(CKV2Control* control) const;

    // ---- widget callbacks (user data: the floater) ----
    static int32_t OnAddButtonHeartbeat(uintptr_t pane, CWidget* button);
    static int32_t OnFloaterHeartbeat(uintptr_t pane, CWidget* root);
    static int32_t OnHandlePressed(uintptr_t pane, CWidget* handle, zHandledCell* handled, zCPoint* point);
    static int32_t OnThumbPressed(uintptr_t pane, CWidget* thumb, zHandledCell* handled, zCPoint* point);
    static int32_t OnListRightPressed(uintptr_t pane, CWidget* list, zHandledCell* handled, zCPoint* point);
    static int32_t OnEditorKey(uintptr_t pane, CWidget* edit, zHandledCell* handled, int32_t key);
    static int32_t OnEditorCommand(uintptr_t pane, CWidget* edit, uint32_t id, intptr_t p1, intptr_t p2);

    zCArray<CKV2Control*> controls;
    zCArray<CKV2Control*> swatchControls;
    CWidget* listWidget = nullptr;
    CImWidget* thumbWidget = nullptr;
    CImage* thumbImage = nullptr;
    int32_t trackLength = 0;
    int32_t viewMode = -1;
    int32_t renaming = 0;

private:
    // A control on the widget with the id, kept in `controls`; null when it cannot be.
    CKV2Control* AddControl(CWidget* widget, int32_t id, zResult* result);
    CKV2Control* ControlOfWidget(uint32_t widgetId) const;
    // A new cell (grid) or row (list) for swatch k; false when none could be made.
    bool AddCell(int32_t k);
    zResult PaintCell(int32_t index);
    CWidget* Editor() const;
    CWidget* EditWidget() const;
    // The list back between the viewport's bottom and top.
    void KeepListInRange();

    CRetiredControls retired_;
    CWidgetBinding floaterHandle_;
    CWidgetBinding thumbBinding_;
    CWidgetBinding listBinding_;
    CWidgetBinding addBinding_;
    CWidgetBinding editBinding_;
};
