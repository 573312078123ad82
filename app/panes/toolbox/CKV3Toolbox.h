#pragma once
// CKV3Toolbox: the bar at the bottom edge of the main window between the tool picker and
// the colour picker. It holds the buttons of the three view tools (move, zoom, rotate)
// and, each under a caption, the buttons that show the stencil picker, choose or manage
// the tracing image and open a reference image. The lower buttons rise 10 pixels while
// the pointer rests on them. A click on the handle slides the bar down out of sight and
// back; a drag moves it sideways between its two neighbours.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"

class CKV2Control;

// Records of the pane.
constexpr int32_t kToolboxId = 51700;
constexpr int32_t kToolboxHandleId = 51701;
constexpr uint32_t kToolboxFirstFrameId = 51720;
constexpr uint32_t kToolboxFirstViewButtonId = 51726;
constexpr uint32_t kToolboxMoveButtonId = 51726;
constexpr uint32_t kToolboxZoomButtonId = 51727;
constexpr uint32_t kToolboxRotateButtonId = 51728;
constexpr uint32_t kToolboxSeparatorId = 51740;
constexpr uint32_t kToolboxCaptionId = 51751;
constexpr uint32_t kToolboxFirstGroupId = 51770;
constexpr uint32_t kToolboxStencilButtonId = 51773;
constexpr uint32_t kToolboxTracingButtonId = 51774;
constexpr uint32_t kToolboxReferenceButtonId = 51775;
constexpr uint32_t kToolboxLeftCapId = 51710;
constexpr uint32_t kToolboxRightCapId = 51711;
constexpr uint32_t kToolboxMiddleId = 51712;
constexpr int32_t kToolboxTracingMenuId = 51790;
// The tracing menu's items, and the error of the tracing controls.
constexpr uint32_t kTracingChooseItem = 0xB2D05E8B;
constexpr uint32_t kTracingClearItem = 0xB2D05E8C;
constexpr uint32_t kTracingShowItem = 0xB2D05E8D;
constexpr uint32_t kTracingColourPickItem = 0xB2D05E8E;
constexpr uint32_t kTracingControlsItem = 0xB2D05EFF;
constexpr uint32_t kTracingToLayerItem = 0xB2D05F01;
constexpr uint32_t kTracingControlsErrorId = 0xB2D05E43;

// Layout: the gaps around the view buttons, the room under them, the lower group's
// extra gap, the narrowest group and a caption's room beside its text.
constexpr int32_t kToolboxGap = 5;
constexpr int32_t kToolboxButtonBottom = 8;
constexpr int32_t kToolboxGroupGap = 4;
constexpr int32_t kToolboxMinGroupWidth = 60;
constexpr int32_t kToolboxCaptionRoom = 10;
// The caption in the language whose texts sit lower: its size, and how far it rises.
constexpr float kToolboxLowCaptionSize = 12.0f;
constexpr int32_t kToolboxLowCaptionY = -6;
// How far a lower button rises, and its step.
constexpr int32_t kToolboxLift = 10;
constexpr float kToolboxLiftInterval = 10.0f;
// How far the bar may overlap each neighbour while dragged, and the drag's slack.
constexpr int32_t kToolboxOverlap = 15;
constexpr int32_t kToolboxDragSlack = 4;

class CKV3Toolbox : public CKV2Pane {
public:
    CKV3Toolbox();
    ~CKV3Toolbox() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // Keeps the bar's centre at the same share of the window's width, between the
    // neighbours.
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;

    // The bar's picture: the caps at the ends, the middle repeated between them, all
    // along the bottom; the room above stays clear. 22 without a picture.
    zResult PaintBackground();
    // Lights the view tool's button and no other (none for another tool).
    zResult SelectToolButton(uint32_t toolId, int32_t redraw);
    // The tracing menu at the pressed button's centre.
    zResult ShowTracingMenu(CWidget* button);
    // One item of the tracing menu: 2, or the backbone's error.
    int32_t OnTracingItem(uint32_t item);

    // A lower button's heartbeat: it rises while the pointer is over it.
    static int32_t OnButtonHeartbeat(uintptr_t pane, CWidget* button);
    // The handle's press: a click slides the bar, a drag moves it sideways.
    static int32_t OnHandlePressed(uintptr_t pane, CWidget* handle, zHandledCell* handled, zCPoint* point);

    // The view tool buttons, then the lower buttons.
    zCArray<CKV2Control*> buttons;

private:
    // The button on the widget, added to the array; false when it could not be made.
    bool AddButton(CWidget* widget);
    // The widths of the main backdrop's tool picker and colour picker; 0 without one.
    static int32_t NeighbourWidth(int32_t kind);
    void KeepPositionsAtLeft();

    CWidgetBinding toolboxHandle_;
    zCArray<CWidgetBinding*> liftBindings_;
};
