#pragma once
// The clickable controls of the kit that light up under the pointer.
//
// CKV2Button: a push button whose widget rests below full opacity and fades up to its
// lit opacity while the pointer is over it (a widget at 255 has no hover). It reports
// left and right presses and releases, and the pointer coming and going.
//
// CKV2FreeButton: a wide labelled button drawn from two three-part images (normal and
// lit) stretched to the widget's width, cross-faded by the hover. CKV2FreeRound: its
// round twin, whose two images are copied unscaled.

#include <cstdint>

#include "app/panes/kit/CKV2Control.h"

class CImWidget;

// The pictures of the free buttons.
constexpr uint32_t kFreeButtonNormalImageId = 4121;
constexpr uint32_t kFreeButtonLitImageId = 4122;
constexpr uint32_t kFreeButtonLabelId = 4123;
constexpr uint32_t kFreeRoundNormalImageId = 4166;
constexpr uint32_t kFreeRoundLitImageId = 4167;
// A disabled free button's opacity.
constexpr int32_t kFreeButtonDimmedOpacity = 128;
// Room a free button keeps beside its label.
constexpr int32_t kFreeButtonLabelRoom = 20;

class CKV2Button : public CKV2Control {
public:
    CKV2Button() { kind = kControlButton; }

    // Presses by the widget's event mask; the hover when the widget rests below 255.
    zResult Setup(void* arg) override;
    zResult ResetLook() override;
    // Fixes the look lit (on) or unlit; apply shows it now.
    zResult SetHighlighted(int32_t on, int32_t apply, int32_t redraw) override;
    zResult ClearHighlight() override;
    zResult SetEnabled(int32_t enable, int32_t arg, int32_t redraw) override;
    int32_t IsEnabled() override;

    // Press tracking with the left (right) press and release messages (user data: the
    // control, any kind).
    static int32_t OnLeftPressed(uintptr_t control, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnRightPressed(uintptr_t control, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnHeartbeat(uintptr_t button, CWidget* widget);

    float restingOpacity = 255.0f;
    float litOpacity = 240.0f;
    // Milliseconds per opacity step.
    float hoverInterval = 1.0f;
    int32_t hoverFlag = 1;
};

class CKV2FreeButton : public CKV2Control {
public:
    CKV2FreeButton() { kind = kControlFreeButton; }

    // arg: null, or the two image ids (normal, lit).
    zResult Setup(void* arg) override;
    // The two cells at the widget's size.
    zResult Layout(int32_t redraw) override;
    zResult Relayout(int32_t redraw) override { return Layout(redraw); }
    zResult ResetLook() override;
    zResult SetHighlighted(int32_t on, int32_t apply, int32_t redraw) override;
    zResult ClearHighlight() override;
    zResult SetEnabled(int32_t enable, int32_t arg, int32_t redraw) override;
    int32_t IsEnabled() override;

    // The label 4123; the button widens to the label's width + 20 when narrower.
    zResult SetLabel(const zCString& text, int32_t redraw);

    static int32_t OnHeartbeat(uintptr_t button, CWidget* widget);

    float restingAmount = 0.0f;
    float litAmount = 1.0f;
    // Milliseconds per step of 0.1.
    float hoverInterval = 25.0f;
    uint32_t normalImageId = kFreeButtonNormalImageId;
    uint32_t litImageId = kFreeButtonLitImageId;

protected:
    // The hover time step and the list; shared with the round twin.
    zResult SetUpHover();
    // Shows the blend of the two cells when it differs from the last one shown.
    void ShowAmount(float amount, int32_t redraw);
    // Draws one source picture into a cell of the widget's size.
    virtual zResult DrawCell(CImage* cell, CImage* source);
    CImWidget* ImageWidget();
};

class CKV2FreeRound : public CKV2FreeButton {
public:
    CKV2FreeRound() {
        normalImageId = kFreeRoundNormalImageId;
        litImageId = kFreeRoundLitImageId;
    }
    // No argument and no label: the pictures are always 4166 and 4167.
    zResult Setup(void* arg) override;

protected:
    zResult DrawCell(CImage* cell, CImage* source) override;
};
