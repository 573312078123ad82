#pragma once
// CKV2FloatingColour: the small modal pane that pops up over a colour swatch of another
// pane to choose a new colour for it. Five colour fields to pick from, an OK/cancel bar
// (its left half cancels, its right half keeps the colour; each half lights while the
// pointer is over it) and a button that opens the numeric colour picker.
//
// The main backdrop shows it centred on the pressed swatch (moved back inside the window
// where that would run off it) with the swatch's colour and its owner, then calls
// TrackDrag while the button is still down:
// - press and drag: the colour under the pointer, read from the window's picture over
//   the colour fields, goes to the owner as the pointer moves (the starting colour
//   anywhere else); the release ends the choice, or over the numeric button opens the
//   numeric colour picker for the owner;
// - click: a press that moves less than 11 pixels leaves the pane open with its bar; the
//   user picks from the fields and then confirms or cancels.
// Every colour reaches the owner as kMsgColourChosen (sender the pane, param the colour);
// cancelling (the bar's left half, Escape, 'n', 'c') hands the starting colour back.

#include <cstdint>

#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/imaging/pixel/CPixel.h"

class CKV2Button;

constexpr int32_t kFloatingColourId = 100600;
// The five colour fields: the first id and how many.
constexpr uint32_t kFloatingFieldId = 100622;
constexpr int32_t kFloatingFieldCount = 5;
constexpr uint32_t kFloatingBarId = 100630;
constexpr uint32_t kFloatingDropId = 100640;
constexpr int32_t kFloatingNumericId = 100641;
constexpr uint32_t kFloatingCancelLabelId = 100515;
constexpr uint32_t kFloatingOkLabelId = 100517;
// A press becomes a drag once the pointer has moved this far on either axis.
constexpr int32_t kFloatingDragDistance = 11;
// The hide reasons of the bar and the keys.
constexpr int32_t kFloatingReasonOk = 1;
constexpr int32_t kFloatingReasonCancel = 2;
// How bright the bar's halves light, and how fast (milliseconds per unit).
constexpr float kFloatingBarLit = 80.0f;
constexpr float kFloatingBarInterval = 2.0f;
// The labels sit lower in this interface language.
constexpr int32_t kFloatingLowLabelShift = 7;

// The key callback of a yes-or-no pane (user data: the pane): "Y", "y", "O", "o" and
// Return hide it with reason 1, Escape, "N", "n", "C" and "c" with reason 2 (faded);
// other keys are not taken.
int32_t OnYesNoKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);

// An OK/cancel bar's two glows, its front effects 1 and 2 (gradients blended over the
// bar): the first lights the right half (OK), the second the left half (cancel), each
// shut out of the other half. Other panes' confirm bars share it. 22 without either.
zResult FenceConfirmBarHalves(CWidget* bar);

class CKV2FloatingColour : public CKV2Pane, public CFloatingColourRole {
public:
    CKV2FloatingColour();
    // Deletes the numeric button.
    ~CKV2FloatingColour() override;

    // 24 without the frame or memory, 22 without the bar or its two effects.
    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // arg: the colour (0xAARRGGBB).
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t colour, intptr_t arg2) override;
    zResult OnHidden(int32_t reason, int32_t value) override;
    zResult OnShown() override;

    // The press-and-drag loop, right after Show while the button is down. 0.
    zResult TrackDrag() override;

    // ---- widget callbacks (user data: the pane) ----
    static int32_t TrackSwatchPick(uintptr_t pane, CWidget* field, zHandledCell* handled, zCPoint* point);
    static int32_t OnConfirmBarPressed(uintptr_t pane, CWidget* bar, zHandledCell* handled, zCPoint* point);
    static int32_t OnConfirmBarHeartbeat(uintptr_t pane, CWidget* bar);
    // A key callback other panes use too: Return or Escape hide the pane (reason 0).
    static int32_t HideOnReturnOrEscape(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);

    // 1 while the pane waits for a confirmation.
    int32_t clickMode = 0;
    CPixel startColour = 0;
    CPixel colour = 0;
    CKV2Button* numericButton = nullptr;

private:
    // Hands the colour to the owner.
    void SendColour(CPixel value);
    static bool IsField(const CWidget* widget);
    // The pointer in the backdrop's coordinates.
    zCPoint PointerInWindow();
    // The numeric colour picker for the owner, its top-left corner at the widget's centre.
    void OpenNumericPicker(zCCmdTarget* forOwner, CWidget* at);

    CWidgetBinding fieldBindings_[kFloatingFieldCount];
    CWidgetBinding barBinding_;
};
