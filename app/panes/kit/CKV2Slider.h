#pragma once
// CKV2Slider: a horizontal slider. The control's widget holds a track (4111) and a
// label (4113); the slider adds the knob, a 20 x 8 picture that slides along the track
// and lights under the pointer. Dragging the knob moves it at half the mouse's speed;
// a click on the track puts it there. The value runs from 0 to 1.

#include <cstdint>

#include "app/panes/kit/CKV2Control.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class CSubPixImWidget;

constexpr uint32_t kSliderTrackId = 4111;
constexpr uint32_t kSliderTrackImageId = 4112;
constexpr uint32_t kSliderLabelId = 4113;
constexpr uint32_t kSliderKnobListId = 4114;
constexpr int32_t kSliderKnobWidth = 20;
constexpr int32_t kSliderKnobHeight = 8;

class CKV2Slider : public CKV2Control {
public:
    CKV2Slider() = default;

    // arg: null, or a pointer to the margin (int32_t).
    zResult Setup(void* arg) override;
    // Sizes and places the track beside the label (across the control without one) and
    // draws its picture; 22 without the track picture, the track or the label.
    virtual zResult ArrangeTrack(int32_t redraw);
    // 0xFF00102E: sets (without redraw) or reads the value.
    int32_t OnControlMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    zResult SetValue(float fraction, int32_t redraw);
    float GetValue();

    static int32_t OnKnobPressed(uintptr_t slider, CWidget* knob, zHandledCell* handled, zCPoint* point);
    static int32_t OnTrackPressed(uintptr_t slider, CWidget* track, zHandledCell* handled, zCPoint* point);
    static int32_t OnKnobHeartbeat(uintptr_t slider, CWidget* knob);

    // Pixels kept free at either end.
    int32_t margin = 4;
    // Reports every step of a drag, else only the value at its end.
    int32_t liveUpdate = 1;
    CSubPixImWidget* knob = nullptr;

private:
    CWidget* Track();
    // The knob's travel along the track, at least 1.
    float Travel();
    // Reports the value to the owner with the window's presenting held; false when the
    // owner deleted the slider meanwhile.
    bool ReportValue(float value);

    CWidgetBinding trackBinding_;
    CWidgetBinding knobBinding_;
};
