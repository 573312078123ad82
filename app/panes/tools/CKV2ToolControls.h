#pragma once
// CKV2ToolControls: the pane at the left edge of the main window with one control per
// setting of the current tool: a dial for a value, a toggle for an on/off setting, a
// push button (the reset) and a selector for a choice. It builds them anew whenever
// another tool is picked or the tool is reset, and writes every change straight back to
// the tool through the backbone. The pane is dragged up and down by its handle and
// slides out to the left, showing only its rightmost 12 pixels, when the handle is
// clicked; it always keeps above the tool picker.
//
// Controls are never deleted inside their own callbacks: the reset button's release
// and a tool picked during a dial's drag rebuild the pane, so the old controls are
// taken out of the tree at once and deleted at the first heartbeat when no press holds
// the mouse.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "app/panes/tools/RetiredControls.h"
#include "app/tools/base/CToolProperty.h"
#include "framework/core/containers/zCArray.h"

class CImage;
class CKV2Control;

// Records of the pane.
constexpr int32_t kToolControlsId = 100800;
constexpr int32_t kToolControlsHandleId = 100805;
constexpr uint32_t kToolControlsTopCapId = 100801;
constexpr uint32_t kToolControlsBottomCapId = 100802;
constexpr uint32_t kToolButtonRecordId = 4120;
constexpr uint32_t kToolDialRecordId = 4140;
constexpr uint32_t kToolToggleRecordId = 4160;
// The reset button's property.
constexpr uint32_t kToolResetPropertyId = 0xB2D05EA8;
// Reported with a failed removal or property query.
constexpr uint32_t kToolControlsErrorId = 0xB2D05E45;

// Layout: the first control's top, the gap under each, the push button's extra drop,
// the right insets, the room right of the widest control, the pane's minimum size and
// the part a collapsed pane shows.
constexpr int32_t kToolControlsTop = 4;
constexpr int32_t kToolControlsGap = 5;
constexpr int32_t kToolButtonDrop = 5;
constexpr float kToolControlInset = 19.0f;
constexpr float kToolButtonInset = 24.0f;
constexpr int32_t kToolButtonNarrower = 10;
constexpr int32_t kToolControlsRightRoom = 25;
constexpr int32_t kToolControlsBottomRoom = 8;
constexpr int32_t kToolControlsMinWidth = 82;
constexpr int32_t kToolControlsMinHeight = 92;
constexpr int32_t kToolControlsCollapsedShows = 12;
// Pixels the pointer moves up or down before the handle starts a drag (inclusive).
constexpr int32_t kToolControlsDragSlack = 4;

class CKV2ToolControls : public CKV2Pane {
public:
    CKV2ToolControls();
    ~CKV2ToolControls() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // 1 while the pane holds a control: a pane without controls stays hidden when the
    // hidden panes come back.
    int32_t CanRestore() override { return controls.size > 0 ? 1 : 0; }
    // Keeps the pane's centre at the same share of the window's height.
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;

    // The current tool's controls in place of the old ones; PaintBackground's result.
    zResult Rebuild();
    // The tool chosen again: when it lists the properties the pane shows, in that
    // order, the controls stay and take the tool's values (true); otherwise false.
    bool KeepControls();
    // Takes every control out (see above); the first failing removal's code.
    zResult RemoveControls();
    // The control widget for one property, added to the pane; null when none is made.
    CWidget* CreatePropertyControl(const CToolProperty& property);
    // Every control of the property shows the value.
    void SyncControl(uint32_t propertyId, float value);
    // Sizes the pane to its controls and keeps it above the tool picker.
    void FitToControls();
    // The pane's face from the two caps, anchored at the right edge.
    zResult PaintBackground();
    // The handle's press: a click slides the pane in or out, a drag moves it up or down.
    static int32_t OnHandlePressed(uintptr_t pane, CWidget* handle, zHandledCell* handled, zCPoint* point);
    // The root's heartbeat: the retired controls once no press holds the mouse, then the
    // slide.
    static int32_t OnControlsHeartbeat(uintptr_t pane, CWidget* root);

    CImage* topCap = nullptr;
    CImage* bottomCap = nullptr;
    zCArray<CKV2Control*> controls;

private:
    // The height of the main backdrop's tool picker; 0 without one.
    static int32_t ToolPickerHeight();
    CRetiredControls retired_;
    CWidgetBinding controlsHandle_;
    // The tool whose controls the pane shows; -1 before the first.
    int32_t shownTool_ = -1;
};
