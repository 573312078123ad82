#pragma once
// CKV2ToolPicker: the pane in the lower left corner of the main window. One button per
// painting tool, a live preview of a stroke of the current tool (a proxy canvas drawing
// into the preview widget), the tool size as a percent readout and two buttons that
// step the size. A tool button's release asks the backbone for that tool; the pane
// follows every tool, size and setting change by the messages it hears.
//
// The preview takes a drag to the right or left (4 % of size per 2 pixels) and a plain
// click, which opens the text prompt for a size in percent.

#include <cstdint>

#include "app/core/backdrop/CCanvasViewPort.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CKV2Control;
class CProxyCanvas;
class CTxWidget;

// Records of the pane.
constexpr int32_t kToolPickerId = 100700;
constexpr int32_t kToolPickerHandleId = 100703;
constexpr uint32_t kToolPickerFirstButtonId = 100731;
constexpr int32_t kToolPickerButtonCount = 12;
constexpr uint32_t kToolPickerPreviewId = 100770;
constexpr uint32_t kToolPickerStepUpId = 100775;
constexpr uint32_t kToolPickerStepDownId = 100776;
constexpr uint32_t kToolPickerReadoutId = 100779;
// The title of the size prompt.
constexpr uint32_t kToolSizePromptTitleId = 0xB2D05EAF;
// The cursor over the preview.
constexpr int32_t kToolPickerPreviewCursor = 31;

// The size drag: pixels the pointer moves before a drag starts (inclusive), and the
// size each 2 pixels add.
constexpr int32_t kSizeDragSlack = 2;
constexpr float kSizeDragStep = 0.04f;
// The step buttons: the size each step adds, the first repeat's delay, the second's,
// and how much every repeat shortens the next (ms).
constexpr float kSizeStep = 0.01f;
constexpr float kSizeStepFirstDelay = 340.0f;
constexpr float kSizeStepInterval = 260.0f;
constexpr float kSizeStepSpeedUp = 20.0f;
// A typed size in percent is kept to 0..500.
constexpr int32_t kTypedSizeMaxPercent = 500;

// The tool of each tool button (index 0 is widget 100731), and the button of a tool
// (-1 for a tool without one).
uint32_t ToolOfPickerButton(int32_t index);
int32_t PickerButtonOfTool(uint32_t toolId);
// The readout's text for a size: its percent, rounded, never below 1 ("35%").
zCString SizeReadoutText(float size);

// The preview widget shown to the proxy canvas: the image widget's own picture is the
// shape the preview is drawn through.
class CPreviewViewPort : public CCanvasViewPort {
public:
    void SetPreviewWidget(CWidget* widget, CBackdrop* backdrop) {
        preview_ = widget;
        SetWidget(widget, backdrop);
    }
    CImage* OwnImage() override;
    int32_t DrawOwn(const zCRect& area, CImage* target, int32_t flag) override;

private:
    CWidget* preview_ = nullptr;
};

class CKV2ToolPicker : public CKV2Pane {
public:
    CKV2ToolPicker();
    ~CKV2ToolPicker() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Draws the preview stroke again; with present, shows it at once. 22 without the
    // preview.
    zResult RedrawPreview(int32_t present);
    // The readout for the size (-1.0: the current tool's, asked of the backbone).
    zResult ShowSize(float size, int32_t redraw);
    // The readout and the step buttons follow whether the tool has settings.
    zResult UpdateSizeControls();
    // Lights the tool's button and no other.
    zResult SelectToolButton(uint32_t toolId, int32_t redraw);
    // A press on the preview: a drag changes the size, a click asks for it.
    zResult OnPreviewPressed();
    // A step button held down: steps at once, then repeats faster and faster.
    zResult StepSizeWhileHeld(CWidget* button, float direction);

    // The tool buttons (indexes 0-11), then the step buttons.
    zCArray<CKV2Control*> buttons;
    zCArray<CKV2Control*> previewControls;
    CProxyCanvas* previewCanvas = nullptr;
    CWidget* previewWidget = nullptr;
    CTxWidget* sizeReadout = nullptr;

private:
    // The button of the widget id, attached; null (with the reason) when it cannot be.
    CKV2Control* MakeButton(uint32_t widgetId, zResult* result);
    CKV2Control* ButtonWithId(int32_t id);
    // Sends the size to the backbone; its answer.
    int32_t SendSize(float size);

    CPreviewViewPort previewPort_;
};
