#pragma once
// CKV2NumericColPick: the modal pane that takes a colour by numbers. Six channels (red,
// green, blue, hue, lightness, saturation), each a dial over a whole-number field from
// 0 to 255; a swatch of the colour it opened with (a click goes back to it) beside a
// swatch of the new colour; OK and Cancel, which glow under the pointer.
//
// The main backdrop makes it on first use and shows it (CPGXBackdrop::
// ShowNumericColourPicker) with a set-up record of 32-bit words: the anchor point x and
// y (window coordinates), the anchor corner (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right: that corner of the pane lands on the point, the pane moved back inside
// the window where it would run off) and the colour 0xAARRGGBB. OK (the button, or
// Return once no field is being edited) sends kMsgColourChosen with the new colour
// straight to the owner; Cancel and Escape send nothing.
//
// A field is applied when it loses the keyboard focus; Tab and Shift-Tab walk the
// fields round. Hue, lightness and saturation are kept as fractions beside the colour,
// so a grey keeps the hue typed into it.

#include <cstdint>

#include "app/panes/colour/ColourPickMath.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"

class CCoWidget;
class CKV2Control;
class CKV2TextEdit;

constexpr int32_t kNumericColPickId = 103000;
constexpr int32_t kNumericColPickOkId = 103010;
constexpr int32_t kNumericColPickCancelId = 103011;
constexpr uint32_t kNumericColPickLabelId = 103012;     // and + 1
constexpr uint32_t kNumericColPickDialId = 103020;      // + channel
constexpr uint32_t kNumericColPickFieldId = 103040;     // + channel
constexpr uint32_t kNumericColPickStartSwatchId = 103030;
constexpr uint32_t kNumericColPickNewSwatchId = 103031;
constexpr uint32_t kNumericColPickSwatchLabelId = 103032;  // and + 1
// The colour child of either swatch.
constexpr uint32_t kNumericColPickColourId = 4171;
// The channels, in dial and field order.
enum : int32_t {
    kChannelRed = 0,
    kChannelGreen,
    kChannelBlue,
    kChannelHue,
    kChannelLightness,
    kChannelSaturation,
    kChannelCount
};
// The set-up record's words.
enum : int32_t { kNumericColWordX = 0, kNumericColWordY, kNumericColWordCorner, kNumericColWordColour };

class CKV2NumericColPick : public CKV2Pane {
public:
    CKV2NumericColPick();
    // Deletes the dials, the swatch button and the fields.
    ~CKV2NumericColPick() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // record: the set-up words, or null (centred, the backbone's colour).
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t record, intptr_t arg2) override;
    zResult OnHidden(int32_t reason, int32_t value) override;
    zResult OnShown() override;

    // Shows the colour (with the kept HSL values) in every dial and field and in the new
    // colour swatch.
    zResult ShowColour(CPixel colour, int32_t redraw);
    // Applies the field's text (whole number, clamped to 0..255) to its channel; nothing
    // when the field still shows what the channel holds.
    zResult ApplyField(int32_t channel);

    // ---- widget callbacks (user data: the pane) ----
    static int32_t OnFieldCommand(uintptr_t pane, CWidget* root, uint32_t id, intptr_t p1, intptr_t p2);
    static int32_t OnFieldKey(uintptr_t pane, CWidget* edit, zHandledCell* handled, int32_t key);
    static int32_t OnFieldPressed(uintptr_t pane, CWidget* edit, zHandledCell* handled, zCPoint* point);
    static int32_t OnButtonPressed(uintptr_t pane, CWidget* button, zHandledCell* handled, zCPoint* point);
    static int32_t OnButtonHeartbeat(uintptr_t pane, CWidget* button);

    // The new colour as the swatch holds it, and the kept HSL values.
    CPixel NewColour() const;
    const CPickedColour& Picked() const { return picked_; }
    CKV2TextEdit* Field(int32_t channel) const {
        return channel >= 0 && channel < fields.size ? fields.data[channel] : nullptr;
    }

    zCArray<CKV2Control*> controls;
    zCArray<CKV2TextEdit*> fields;
    CCoWidget* newSwatch = nullptr;

private:
    // The channel of a field's edit widget (its container's user value 0); -1 for none.
    int32_t ChannelOfEdit(CWidget* edit) const;
    // Gives the field's edit widget the focus and selects its text.
    void FocusField(int32_t channel);

    CPickedColour picked_;
    CWidgetBinding okBinding_;
    CWidgetBinding cancelBinding_;
    CWidgetBinding editBindings_[kChannelCount];
};
