#pragma once
// CKV2Checkbox: a check mark (an image widget whose cell 1 shows it checked) with a
// label. A click asks the owner for the other state with kMsgCheckBoxReleased; the box changes
// only when the owner sets it.
//
// CKV2ToggleControl: an on/off switch: a label over a free button that shows "Off" or
// "On" from a text list. A click flips it and reports the new value (0.0 or 1.0) with
// kMsgControlValueChanged; the owner sets or reads it with kMsgControlSetValue.

#include <cstdint>

#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2Control.h"

constexpr uint32_t kCheckMarkId = 4101;
constexpr uint32_t kCheckLabelId = 4105;
constexpr uint32_t kToggleLabelId = 4161;
constexpr uint32_t kToggleAreaId = 4162;
constexpr uint32_t kToggleTextsId = 4163;
// The narrowest toggle, and the room beside its label and its button.
constexpr int32_t kToggleMinimumWidth = 54;
constexpr int32_t kToggleRoom = 10;

class CKV2Checkbox : public CKV2Control {
public:
    CKV2Checkbox() { kind = kControlCheckbox; }

    zResult Setup(void* arg) override;
    // 1 when the mark shows cell 1.
    int32_t IsChecked();
    // 22 without the mark; nothing when it already shows the state.
    zResult SetChecked(int32_t checked, int32_t redraw);
    // The control's width becomes the label's right edge, at least 10.
    zResult FitWidth(int32_t redraw);

    static int32_t OnClick(uintptr_t box, CWidget* widget, zHandledCell* handled, zCPoint* point);
};

class CKV2ToggleControl : public CKV2Control {
public:
    CKV2ToggleControl() { kind = kControlToggle; }
    // Deletes the inner button.
    ~CKV2ToggleControl() override;

    // arg: null, or a pointer to the string id of the label.
    zResult Setup(void* arg) override;
    zResult ResetLook() override { return kSuccess; }
    zResult Relayout(int32_t redraw) override;
    zResult SetEnabled(int32_t enable, int32_t arg, int32_t redraw) override;
    int32_t IsEnabled() override;
    // The inner button's click, and the value's set and read.
    int32_t OnControlMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    CKV2FreeButton* inner = nullptr;

private:
    // The entry the inner label shows: 0 off, 1 on.
    int32_t ShownEntry();
};
