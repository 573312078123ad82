#pragma once
// CKV3LayerTransformPanel: the bar shown while the user moves, rotates, scales or
// mirrors one layer. The renderer transforms the layer live while the move, rotate or
// zoom tool acts on it (the tool property names the layer); the panel keeps the
// renderer's transform states since it opened so the user can step back and forth.
// OK (or Return) applies the transform, Cancel (or Escape) discards it; both give back
// the tool that was current before. While open it holds the backdrop's modal capture,
// the menus are disabled and the other panes stand aside.

#include <cstdint>

#include "app/paint/resample/PaintCellResample.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"

class CKV2Control;

// Records and widgets.
constexpr int32_t kTransformPanelId = 53200;
constexpr uint32_t kTransformHandleId = 53210;
constexpr uint32_t kTransformToolBackId = 51720;
constexpr uint32_t kTransformToolButtonId = 51726;
constexpr uint32_t kTransformSeparatorId = 53220;
constexpr uint32_t kTransformTextButtonId = 53231;
constexpr uint32_t kTransformButtonsListId = 53230;
constexpr uint32_t kTransformViewButtonId = 53250;
constexpr int32_t kTransformViewMenuId = 53252;
// The text buttons.
constexpr uint32_t kTransformOkId = 0xB2D05E0A;
constexpr uint32_t kTransformCancelId = 0xB2D05E09;
constexpr uint32_t kTransformBackId = 0xB2D05E64;
constexpr uint32_t kTransformForwardId = 0xB2D05E65;
// The view menu's items.
constexpr uint32_t kViewZoomIn = 0xB2D05E80;
constexpr uint32_t kViewZoomOut = 0xB2D05E81;
constexpr uint32_t kViewActualSize = 0xB2D05E82;
constexpr uint32_t kViewFlipHorizontal = 0xB2D05E83;
constexpr uint32_t kViewFlipVertical = 0xB2D05E84;

class CKV3LayerTransformPanel : public CKV2Pane {
public:
    CKV3LayerTransformPanel();
    ~CKV3LayerTransformPanel() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;

    zResult UpdateToolButtons(int32_t tool, int32_t redraw);
    zResult UpdateHistoryButtons(int32_t redraw);
    zResult PushState(int32_t redraw);
    zResult StepHistory(int32_t backwards);
    zResult Flip(int32_t horizontal, int32_t redraw);
    zResult ResetPanel();
    zResult OnControlReleased(CKV2Control* control);
    zResult OnPopupChosen(int32_t menuId, int32_t item);
    // Selects the tool.
    zResult SelectTool(int32_t tool);

    static int32_t OnKeyDown(uintptr_t panel, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnCanvasCommand(uintptr_t panel, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);
    static int32_t OnHeartbeat(uintptr_t panel, CWidget* widget);
    static int32_t OnTransformHandleDown(uintptr_t panel, CWidget* widget, zHandledCell* handled, zCPoint* point);

    zCArray<CKV2Control*> controls;
    CKV2Control* viewMenuButton = nullptr;
    int32_t savedToolId = 0;
    int32_t layerIndex = -1;
    // The transforms the back and forward buttons step through; historyPos is the shown one.
    zCArray<CLayerTransform> history;
    int32_t historyPos = -1;

private:
    // Draws the layers with the live transform over the whole display and shows them.
    zResult RenderTransformed(int32_t updateNow);
    // Tells the tools which layer they transform (-2: none).
    void SetTransformTarget(float value);

    zCRect glowArea_;
    bool captured_ = false;
    CWidgetBinding transformHandleBinding_;
};
