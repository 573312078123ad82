#pragma once
// CKV2RadialControl: the dial of the tool settings. A disc (CKV2PieWidget) whose filled
// sector is the value, its label above and the value in percent below. Dragging around
// the disc turns it (without wrapping past either end), dragging the percentage up or
// down moves it by a hundredth a pixel, and a click on the percentage opens the text
// prompt to type it. The owner hears kMsgControlValueChanged with the new value.

#include <cstdint>

#include "app/panes/dials/CKV2DialControl.h"
#include "app/panes/dials/DialReach.h"

class CKV2PieWidget;

class CKV2RadialControl : public CKV2DialControl {
public:
    CKV2RadialControl() {
        kind = kControlRadial;
        disabledOpacity = kDialDisabledOpacity;
    }

    // arg: null, or a pointer to the label's string id (uint32_t; 0 for none).
    zResult Setup(void* arg) override;
    // kMsgControlSetValue sets (without redraw) or reads the value (2 without a disc);
    // kMsgTextPromptDone takes a typed value.
    int32_t OnControlMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Bipolar dials run from -1 to 1; back to unipolar the value becomes its magnitude.
    // 0 without a disc.
    virtual zResult SetBipolar(int32_t on, int32_t redraw);
    // The value text: the rounded percentage and the language's percent sign.
    zResult ShowValueText(float value, int32_t redraw);
    // A typed text: a whole number of percent (kept to the range) sets the value and is
    // reported; any other text changes nothing.
    zResult TakeTypedValue(const zCString& text);

    static int32_t OnPiePressed(uintptr_t control, CWidget* target, zHandledCell* handled, zCPoint* point);
    static int32_t OnPieHeartbeat(uintptr_t control, CWidget* target);
    static int32_t OnValueTextPressed(uintptr_t control, CWidget* target, zHandledCell* handled, zCPoint* point);

    CKV2PieWidget* dial = nullptr;
    int32_t bipolar = 0;

protected:
    // Opens the text prompt for a value typed over the dial.
    virtual zResult OpenValuePrompt(const DialPromptRequest& request) { return ShowDialPrompt(this, request); }

private:
    // The disc while it lives.
    CKV2PieWidget* Pie() const;
    // Sets the disc and the text (with redraw) and reports the value when `report`;
    // false when the owner deleted the control meanwhile.
    bool ShowAndReport(float value, bool report);
    // The dial drag of OnPiePressed, once the press is taken.
    void TurnDial(CWidget* target);
};
