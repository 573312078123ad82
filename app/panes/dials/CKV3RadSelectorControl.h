#pragma once
// CKV3RadSelectorControl: the control of a tool setting that takes one of a few named
// options. A disc cut into one segment per option (CKV3RadWidget), the label above and
// the chosen option's icon below. Pressing or dragging around the disc picks the segment
// under the pointer, dragging the icon up or down steps through the options, and a click
// on the icon opens the options' popup menu. The owner hears kMsgControlValueChanged
// with the option's index as a float.

#include <cstdint>

#include "app/panes/dials/CKV2DialControl.h"
#include "app/panes/dials/DialReach.h"

class CKV3RadWidget;
class CImWidget;
class CTextList;

class CKV3RadSelectorControl : public CKV2DialControl {
public:
    CKV3RadSelectorControl() {
        kind = kControlRadialSelector;
        disabledOpacity = kDialDisabledOpacity;
    }

    // arg: the setting's CToolProperty, whose words are the option count, the menu's
    // description id and the icons' image list id. 6 for null.
    zResult Setup(void* arg) override;
    // kMsgControlSetValue sets the selection (the float rounded) or reads it (2 without
    // a disc); kMsgPopupItemChosen is the menu's answer.
    int32_t OnControlMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // The menu's answer: the entry with the item id is selected and reported, when the
    // answer comes from this control's menu.
    zResult OnMenuChosen(int32_t descriptionId, int32_t itemId);
    // The icon shows the option's picture, when its list has one.
    zResult ShowSegmentIcon(int32_t index, int32_t redraw);

    static int32_t OnWidgetPressed(uintptr_t control, CWidget* target, zHandledCell* handled, zCPoint* point);
    static int32_t OnWidgetHeartbeat(uintptr_t control, CWidget* target);
    static int32_t OnValueAreaPressed(uintptr_t control, CWidget* target, zHandledCell* handled, zCPoint* point);

    CKV3RadWidget* dial = nullptr;
    uint32_t menuDescriptionId = 0;

protected:
    // Opens the options' menu with the checked ids ticked.
    virtual zResult OpenOptionsMenu(const zCPoint& position, const zCArray<uint32_t>& checked) {
        return ShowDialMenu(this, menuDescriptionId, position, checked);
    }

private:
    CKV3RadWidget* Rad() const;
    // The options' text list, or null.
    CTextList* Options() const;
    // Selects the segment (redraw), shows its icon and reports it; false when the owner
    // deleted the control meanwhile.
    bool SelectAndReport(int32_t index);
    // The pointer picks segments until the button goes up.
    void FollowPress(CWidget* target);
};
