#pragma once
// CKV2TraceControls: the modal pane that sets up the tracing image the canvas shows
// under the paint. A small preview shows how the image lies on the painting; beside it
// the placement menu, the browse button, the opacity dial and the move and scale tools.
// While the pane is shown and the placement is one of the two free ones (3 placed, 4
// tiled), a press on the painting outside the pane drags the image's offset or scale.
// Every setting lives in the canvas: the pane asks and sets them by message.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"

class CKV2Control;

// Records and widgets.
constexpr int32_t kTraceControlsId = 10000;
constexpr uint32_t kTraceBackgroundId = 10001;
constexpr uint32_t kTraceCloseId = 10002;
constexpr uint32_t kTraceCloseLabelId = 10003;
constexpr uint32_t kTracePreviewFrameId = 10010;
constexpr uint32_t kTracePreviewImageId = 10015;
constexpr uint32_t kTracePlacementButtonId = 100330;
constexpr uint32_t kTraceBrowseButtonId = 100331;
constexpr uint32_t kTraceOpacityDialId = 100335;
constexpr uint32_t kTraceSpacerId = 100336;
constexpr uint32_t kTraceMoveToolId = 100340;
constexpr uint32_t kTraceScaleToolId = 100341;
constexpr uint32_t kTraceFrameImageId = 4151;
constexpr uint32_t kTraceDialLabelId = 100753;
// Menus: the tracing image commands and the placement.
constexpr int32_t kTraceCommandsMenuId = 100320;
constexpr int32_t kTracePlacementMenuId = 100321;
constexpr uint32_t kTraceItemChooseFile = 0xB2D05E8B;
constexpr uint32_t kTraceItemRemove = 0xB2D05E8C;
constexpr uint32_t kTraceItemToggleShown = 0xB2D05E8D;
constexpr uint32_t kTraceItemColourSource = 0xB2D05E8E;
constexpr uint32_t kTraceItemFirstPlacement = 0xB2D05E90;  // + mode, modes 0..4
constexpr uint32_t kTraceItemReset = 0xB2D05E95;
// The cursors over the painting for the two drag tools.
constexpr int32_t kTraceMoveCursor = 36;
constexpr int32_t kTraceScaleCursor = 38;

// The size of one tracing image pixel in painting pixels for the scale value s.
float TraceScaleOf(float s);

class CKV2TraceControls : public CKV2Pane {
public:
    CKV2TraceControls();
    ~CKV2TraceControls() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;

    zResult RenderPreview(int32_t redraw);
    // mode -1 asks the canvas.
    zResult UpdateToolButtons(int32_t mode);
    void ResetControls();
    zResult ChooseImageFile();
    zResult OnMenuItem(int32_t menuId, int32_t item);
    zResult OnControlReleased(CKV2Control* control);
    zResult DragOffset();
    zResult DragScale();

    static int32_t OnRootMessage(uintptr_t pane, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);
    static int32_t OnPreviewPress(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnClosePress(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t UpdateCloseHover(uintptr_t pane, CWidget* widget);
    static int32_t OnRootKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);

    zCArray<CKV2Control*> controls;
    int32_t controlsWidth = 0;
    // 0 none chosen yet, 1 move, 2 scale.
    int32_t dragTool = 0;

private:
    CKV2Control* ControlById(uint32_t id);
    // The cursor over the painting, 0 for none.
    zResult CursorAnswer(int32_t* answer);

    CWidgetBinding previewBinding_;
    CWidgetBinding closeBinding_;
};
