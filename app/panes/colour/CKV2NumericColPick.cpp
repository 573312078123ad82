/*
 * Runs a modal pane in which six dials and six number fields edit one colour. Setup wires the
 * callbacks, attaches the controls and lays the widgets out; OnShowing then loads the starting
 * colour. Dial edits arrive in OnMessage, field edits go from OnFieldCommand to ApplyField, and
 * both update picked_ and finish in ShowColour, which rewrites the dials, fields and new swatch
 * together. picked_ holds the colour bytes and the HSL fractions side by side, so each edit must
 * bring the other half in step before ShowColour is called. OnHidden sends the result to the owner
 * when the pane closes through OK.
 */
#include "app/panes/colour/CKV2NumericColPick.h"

#include <algorithm>
#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr int32_t kNumericKeyReturn = 13;
constexpr int32_t kNumericKeyEscape = 27;
constexpr int32_t kNumericKeyTab = 9;
constexpr int32_t kOpenSound = 2;
// Room beside the wider row of dials, and between the swatches and the centre.
constexpr int32_t kRowRoom = 60;
constexpr int32_t kColumnInset = 10;
constexpr int32_t kSwatchGap = 10;
// The labels sit this much lower in the language that needs it.
constexpr int32_t kLowLabelShift = 5;

// Indexed by channel, so it covers red, green and blue only; hue and the channels after it would
// read past its end.
constexpr int32_t kRgbShift[3] = {16, 8, 0};

uint8_t ChannelByte(CPixel colour, int32_t channel) {
    return static_cast<uint8_t>((colour >> kRgbShift[channel]) & 0xFFu);
}
// Clears the channel's byte, then puts the new one in its place: 0xFF80A0FF with channel 1 and
// value 0x10 becomes 0xFF8010FF.
CPixel WithChannelByte(CPixel colour, int32_t channel, uint8_t value) {
    return (colour & ~(0xFFu << kRgbShift[channel])) | (static_cast<CPixel>(value) << kRgbShift[channel]);
}
// The whole number a field shows for a fraction.
int32_t ShownWhole(float fraction) { return static_cast<int32_t>(std::lround(static_cast<double>(fraction) * 255.0)); }

// Returns a reference, so callers can assign through it. Any channel other than hue or lightness
// lands on saturation, so RGB channels must be sorted out beforehand.
float& HslField(CPickedColour& c, int32_t channel) {
    return channel == kChannelHue ? c.hue : channel == kChannelLightness ? c.lightness : c.saturation;
}

}  // namespace

CKV2NumericColPick::CKV2NumericColPick() {
    rootResourceId = kNumericColPickId;
    rootKind = kPaneKindImage;
    modal = 1;
}

CKV2NumericColPick::~CKV2NumericColPick() {
    DeleteControls(controls);
    // newSwatch is not deleted here: it only points at a widget found under the root.
    for (int32_t i = 0; i < fields.size; ++i) delete fields.data[i];
}

// The order of steps matters: dials are attached before the start swatch so that they hold the
// first six places in controls, and the pane's width and the dials' positions are settled before
// anything is centred on them. A missing dial or field container ends the setup with an error,
// while a missing swatch or label is skipped.
zResult CKV2NumericColPick::Setup() {
    // Handed to the static callbacks as their user data, which they cast back to reach the pane.
    const auto self = reinterpret_cast<uintptr_t>(this);
    rootBinding_.Bind<kCallbackKeyDown>(OnReturnOrEscape, self);
    rootBinding_.Bind<kCallbackCommand>(OnFieldCommand, self);
    rootWidget->EnableEvents(kEventKeys, 1);
    CWidget* ok = rootWidget->FindById(kNumericColPickOkId);
    CWidget* cancel = rootWidget->FindById(kNumericColPickCancelId);
    if (const zResult r = SetUpPromptButton(this, ok, okBinding_, OnButtonHeartbeat, OnButtonPressed)) return r;
    if (const zResult r = SetUpPromptButton(this, cancel, cancelBinding_, OnButtonHeartbeat, OnButtonPressed))
        return r;
    if (InterfaceLanguageId() == kLowTextLanguageId) {
        for (uint32_t id : {kNumericColPickLabelId, kNumericColPickLabelId + 1})
            if (CWidget* label = rootWidget->FindById(id)) (void)label->SetY(label->bounds.top + kLowLabelShift, 0);
    }

    // The labels in the interface language, before they are measured and centred.
    for (const uint32_t id : {kNumericColPickLabelId, kNumericColPickLabelId + 1, kNumericColPickSwatchLabelId,
                              kNumericColPickSwatchLabelId + 1, kStringPromptLowOkLabelId,
                              kStringPromptLowCancelLabelId}) {
        // A label that is missing or not a text widget casts to null and is skipped; one for which
        // PaneLabelText returns false keeps the text it has.
        zCString text;
        auto* label = dynamic_cast<CTxWidget*>(rootWidget->FindById(id));
        if (label && PaneLabelText(id, &text)) (void)label->SetText(text, 1, 0);
    }

    CWidget* dials[kChannelCount] = {};
    // Sums of the dial widths in the two rows, red to blue and hue to saturation. The pane only
    // ever grows from them: rows of 240 and 300 ask for 360, and a pane already wider than that
    // keeps its width.
    int32_t upper = 0;
    int32_t lower = 0;
    for (int32_t i = 0; i < kChannelCount; ++i) {
        CWidget* dial = rootWidget->FindById(kNumericColPickDialId + static_cast<uint32_t>(i));
        if (!dial) return kResourceNotFound;
        (void)dial->SetUserValue(0, static_cast<uint32_t>(i));
        // The dial's label is the string of its widget's id.
        uint32_t label = dial->resourceId;
        if (!AttachControl<CKV2RadialControl>(dial, this, controls, &label)) return kCreateObjectError;
        dials[i] = dial;
        (i < kChannelHue ? upper : lower) += dial->GetWidth();
    }
    (void)rootWidget->SetWidth(std::max(std::max(upper, lower) + kRowRoom, rootWidget->GetWidth()), 0);
    // The narrower dial of a column is centred under the wider one: the left column from
    // the pane's inset, the right column where its wider dial stands.
    for (const auto& [a, b] : {std::pair{kChannelRed, kChannelHue}, std::pair{kChannelBlue, kChannelSaturation}}) {
        // With a red dial 80 wide and a hue dial 100 wide, red moves to 10 + (100 - 80) / 2 = 20.
        // Dials of equal width stay where they are, and the middle column is not touched.
        const int32_t wa = dials[a]->GetWidth();
        const int32_t wb = dials[b]->GetWidth();
        if (wa == wb) continue;
        CWidget* narrower = wa < wb ? dials[a] : dials[b];
        CWidget* wider = wa < wb ? dials[b] : dials[a];
        const int32_t from = a == kChannelRed ? kColumnInset : wider->bounds.left;
        (void)narrower->SetX(from + (wider->GetWidth() - narrower->GetWidth()) / 2, 0);
    }

    for (int32_t i = 0; i < kChannelCount; ++i) {
        CWidget* container = rootWidget->FindById(kNumericColPickFieldId + static_cast<uint32_t>(i));
        if (!container) return kResourceNotFound;
        // Attached in channel order because Field(channel) uses the channel as an index into
        // fields.
        auto* field = AttachControl<CKV2TextEdit>(container, this, fields);
        if (!field) return kCreateObjectError;
        if (CTxEdWidget* edit = field->GetEditWidget()) {
            // The pane hands out the focus itself, in OnShown, OnFieldPressed and FocusField.
            edit->SetCanFocus(0);
            editBindings_[i].Attach(edit);
            editBindings_[i].Bind<kCallbackKeyDown>(OnFieldKey, self);
            editBindings_[i].Bind<kCallbackLeftDown>(OnFieldPressed, self);
        }
        field->SetInputFlags(1, 1);
        (void)container->SetUserValue(0, static_cast<uint32_t>(i));
        // Read after the dials were moved, so the field follows its dial: a dial at 20 with width
        // 80 has its centre at 60, and a container 50 wide goes to 35.
        const int32_t centre = dials[i]->bounds.left + dials[i]->GetWidth() / 2;
        (void)container->SetX(centre - container->GetWidth() / 2, 0);
    }

    // Taken from the widened pane. The start swatch ends 10 to the left of this middle and the new
    // one begins 10 to the right.
    const int32_t half = rootWidget->GetWidth() / 2;
    // Only this swatch becomes a button; OnMessage answers its release by restoring the colour it
    // shows.
    CWidget* startSwatch = rootWidget->FindById(kNumericColPickStartSwatchId);
    if (startSwatch) {
        (void)AttachControl<CKV2Button>(startSwatch, this, controls);
        (void)startSwatch->SetX(half - startSwatch->GetWidth() - kSwatchGap, 0);
    }
    CWidget* endSwatch = rootWidget->FindById(kNumericColPickNewSwatchId);
    if (endSwatch) {
        (void)endSwatch->SetX(half + kSwatchGap, 0);
        // Stays null when the child is missing or of another type, and NewColour then falls back
        // to picked_.
        newSwatch = dynamic_cast<CCoWidget*>(endSwatch->FindById(kNumericColPickColourId));
    }
    for (int32_t i = 0; i < 2; ++i) {
        CWidget* swatch = i == 0 ? startSwatch : endSwatch;
        CWidget* label = rootWidget->FindById(kNumericColPickSwatchLabelId + static_cast<uint32_t>(i));
        if (swatch && label)
            (void)label->SetX(swatch->bounds.left + swatch->GetWidth() / 2 - label->GetWidth() / 2, 0);
    }
    // Comes last, when the root has its final width.
    return DrawPromptFace(rootWidget, ok, cancel);
}

// Edits start from this value, so the swatch is the working copy. ShowColour writes the same
// colour to the swatch and to picked_, which keeps the two equal.
CPixel CKV2NumericColPick::NewColour() const {
    return newSwatch ? newSwatch->GetColour() : picked_.colour;
}

// Does not derive the HSL fractions: callers must have run FromColour or FromHSL on picked_ first,
// or the lower dials would show the previous colour. Alpha is forced to 255.
zResult CKV2NumericColPick::ShowColour(CPixel colour, int32_t redraw) {
    picked_.colour = colour | 0xFF000000u;
    if (newSwatch) (void)newSwatch->SetColour(picked_.colour, 0);
    for (int32_t i = 0; i < kChannelCount; ++i) {
        int32_t whole = 0;
        float fraction = 0.0f;
        if (i < kChannelHue) {
            whole = ChannelByte(picked_.colour, i);
            fraction = static_cast<float>(whole) / 255.0f;
        } else {
            // The dial gets the exact fraction while the field gets its rounded form, so 0.5 shows
            // as 128.
            fraction = HslField(picked_, i);
            whole = ShownWhole(fraction);
        }
        // Relies on Setup having attached the dials first, so that index i is the dial of channel
        // i.
        if (i < controls.size) (void)Send(*controls.data[i], kMsgControlSetValue, this, &fraction);
        if (CKV2TextEdit* field = Field(i))
            if (CTxEdWidget* edit = field->GetEditWidget()) (void)edit->SetText(zCString().FromInt(whole), 1, 1);
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

int32_t CKV2NumericColPick::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    auto* control = dynamic_cast<CKV2Control*>(sender);
    if (!control) return 0;
    if (id == kMsgControlReleased.id && control->id == static_cast<int32_t>(kNumericColPickStartSwatchId)) {
        auto* start = control->widget ? dynamic_cast<CCoWidget*>(control->widget->FindById(kNumericColPickColourId))
                                      : nullptr;
        if (!start) return 0;
        picked_.FromColour(start->GetColour());
        return ShowColour(picked_.colour, 1);
    }
    if (id != kMsgControlValueChanged.id) return 0;
    // The ids run on from the first dial: 103024 gives 4, lightness. Controls outside the range,
    // such as the start swatch at 103030, give a number the check below rejects.
    const int32_t channel = control->id - static_cast<int32_t>(kNumericColPickDialId);
    const float* value = kMsgControlValueChanged.Arg(param);
    if (channel < 0 || channel >= kChannelCount || !value) return 0;
    CPixel colour = NewColour();
    if (channel < kChannelHue) {
        // An RGB edit changes the bytes, so all three HSL fractions are worked out again from
        // them.
        picked_.FromColour(WithChannelByte(colour, channel, FractionToByte(*value)));
    } else {
        // An HSL edit goes the other way: one fraction changes, the other two keep their exact
        // values and the bytes follow. Deriving the fractions from the bytes here would lose the
        // hue of a grey.
        picked_.colour = colour;
        HslField(picked_, channel) = *value;
        picked_.FromHSL();
    }
    return ShowColour(picked_.colour, 1);
}

zResult CKV2NumericColPick::OnShowing(int32_t, int32_t, intptr_t record, intptr_t) {
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kOpenSound);
    ResetPromptGlows(rootWidget, rootWidget->FindById(kNumericColPickOkId),
                     rootWidget->FindById(kNumericColPickCancelId));
    // Starts as the last colour held, which stays in use if the query below leaves it unchanged.
    CPixel colour = picked_.colour;
    if (const auto* words = reinterpret_cast<const int32_t*>(record)) {
        int32_t x = words[kNumericColWordX];
        int32_t y = words[kNumericColWordY];
        const int32_t corner = words[kNumericColWordCorner];
        // Corners 1 and 3 are the right-hand ones, 2 and 3 the bottom ones. A pane 300 wide
        // anchored at x = 500 by corner 1 therefore starts at 200.
        if (corner == 1 || corner == 3) x -= rootWidget->GetWidth();
        if (corner == 2 || corner == 3) y -= rootWidget->GetHeight();
        // Opened at a control low or far right in the window, its fields and OK stay within reach.
        (void)rootWidget->SetPosition(InsideParent(rootWidget, zCPoint(x, y)), 0);
        colour = static_cast<CPixel>(words[kNumericColWordColour]);
    } else {
        CWidget* parent = rootWidget->parent;
        const int32_t pw = parent ? parent->GetWidth() : 0;
        const int32_t ph = parent ? parent->GetHeight() : 0;
        (void)rootWidget->SetPosition(pw / 2 - rootWidget->GetWidth() / 2, ph / 2 - rootWidget->GetHeight() / 2, 0);
        (void)Query(MsgTo::kBackbone, kMsgColourQuery, this, &colour);
    }
    // Must come before ShowColour, which reads the HSL fractions from picked_ without refreshing
    // them.
    picked_.FromColour(colour);
    (void)ShowColour(colour, 0);
    if (CWidget* start = rootWidget->FindById(kNumericColPickStartSwatchId))
        if (auto* shown = dynamic_cast<CCoWidget*>(start->FindById(kNumericColPickColourId)))
            (void)shown->SetColour(colour, 0);
    return kSuccess;
}

zResult CKV2NumericColPick::OnShown() {
    if (CKV2TextEdit* red = Field(kChannelRed))
        if (CTxEdWidget* edit = red->GetEditWidget()) edit->RequestFocus(1);
    return kSuccess;
}

zResult CKV2NumericColPick::OnHidden(int32_t reason, int32_t) {
    // The focus leaves the fields before NewColour is read, because a field is applied when it
    // loses the focus; in the other order, a number still being typed would be missing from the
    // colour sent.
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) backdrop->TakeFocus(1);
    if (reason == kNumericColPickOkId && owner) (void)Send(*owner, kMsgColourChosen, this, NewColour());
    return kSuccess;
}

zResult CKV2NumericColPick::ApplyField(int32_t channel) {
    CKV2TextEdit* field = Field(channel);
    CTxEdWidget* edit = field ? field->GetEditWidget() : nullptr;
    if (!edit) return kSuccess;
    // Out-of-range numbers are pulled to the nearest end: 300 counts as 255 and -5 as 0.
    const int32_t value = std::clamp(edit->GetText().ToInt(), 0, 255);
    CPixel colour = NewColour();
    if (channel < kChannelHue) {
        // Stopping here also protects the kept fractions: FromColour would derive them again from
        // the bytes, and a grey would lose its hue just because the focus passed through a red
        // field.
        if (ChannelByte(colour, channel) == value) return kSuccess;
        picked_.FromColour(WithChannelByte(colour, channel, static_cast<uint8_t>(value)));
        return ShowColour(picked_.colour, 1);
    }
    // The field shows its fraction rounded: the focus passing through a field whose
    // number was not changed must not put the rounded value in place of the exact one.
    if (value == ShownWhole(HslField(picked_, channel))) return kSuccess;
    // A typed 128 becomes about 0.50196, not 0.5, which is why an unchanged field must not get
    // this far.
    const float fraction = static_cast<float>(static_cast<double>(value) / 255.0);
    picked_.colour = colour;
    HslField(picked_, channel) = fraction;
    picked_.FromHSL();
    return ShowColour(picked_.colour, 1);
}

// Works from the resource id of the edit's parent, the container: 103043 gives 3, hue. A null
// edit, one without a parent or one in another container gives -1.
int32_t CKV2NumericColPick::ChannelOfEdit(CWidget* edit) const {
    if (!edit || !edit->parent) return -1;
    const uint32_t id = edit->parent->resourceId;
    if (id < kNumericColPickFieldId || id >= kNumericColPickFieldId + kChannelCount) return -1;
    return static_cast<int32_t>(id - kNumericColPickFieldId);
}

void CKV2NumericColPick::FocusField(int32_t channel) {
    CKV2TextEdit* field = Field(channel);
    CTxEdWidget* edit = field ? field->GetEditWidget() : nullptr;
    if (!edit) return;
    // Focus comes first, then the selection, so that typing replaces the whole number.
    edit->TakeFocus(1);
    (void)edit->SelectAll(1);
}

int32_t CKV2NumericColPick::OnFieldCommand(uintptr_t data, CWidget*, uint32_t id, intptr_t p1, intptr_t) {
    auto* pick = reinterpret_cast<CKV2NumericColPick*>(data);
    // p1 carries the edit widget's pointer. Other commands, a null pointer and widgets outside the
    // six fields are ignored.
    if (id != kCmdWidget0001 || !p1) return 0;
    const int32_t channel = pick->ChannelOfEdit(reinterpret_cast<CWidget*>(p1));
    if (channel < 0) return 0;
    (void)pick->ApplyField(channel);
    return 0;
}

int32_t CKV2NumericColPick::OnFieldKey(uintptr_t data, CWidget* edit, zHandledCell* handled, int32_t key) {
    auto* pick = reinterpret_cast<CKV2NumericColPick*>(data);
    if (key == kNumericKeyReturn || key == kNumericKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(edit);
        // Moving the focus to the root ends the edit. The key is marked as handled and goes no
        // further, so it takes a second press to reach the root's own Return and Escape handler.
        pick->rootWidget->TakeFocus(1);
        return 0;
    }
    if (key == kNumericKeyTab) {
        *handled = reinterpret_cast<zHandledCell>(edit);
        const int32_t channel = pick->ChannelOfEdit(edit);
        CWidgetShell* shell = GetWidgetShell();
        const bool back = shell && shell->IsKeyDown(kKeyShift) != 0;
        // Stepping back adds 5 instead of subtracting 1, because -1 % 6 is -1 in C++: from red, (0
        // + 5) % 6 is saturation. Forward from saturation, 6 % 6 is red again.
        if (channel >= 0) pick->FocusField((channel + (back ? kChannelCount - 1 : 1)) % kChannelCount);
    }
    *handled = 0;
    return edit->OnKeyDown(handled, key);
}

int32_t CKV2NumericColPick::OnFieldPressed(uintptr_t, CWidget* edit, zHandledCell* handled, zCPoint* point) {
    CBackdrop* backdrop = BackdropOf(edit);
    // The first press on a field selects its whole text and is not passed on; once the field has
    // the focus, presses go to the edit's own handler. The cast below holds because Setup binds
    // this callback to CTxEdWidget objects only.
    if (backdrop && backdrop->focusedWidget != edit) {
        *handled = reinterpret_cast<zHandledCell>(edit);
        edit->TakeFocus(1);
        (void)static_cast<CTxEdWidget*>(edit)->SelectAll(1);
        return 0;
    }
    *handled = 0;
    return edit->OnLeftDown(handled, point);
}

int32_t CKV2NumericColPick::OnButtonPressed(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    auto* pick = reinterpret_cast<CKV2NumericColPick*>(data);
    return PressPromptButton(pick, pick->life_, button, handled);
}

int32_t CKV2NumericColPick::OnButtonHeartbeat(uintptr_t, CWidget* button) {
    // OK and Cancel share this callback, so the button's id decides which of the two values is
    // passed.
    StepPromptGlow(button, static_cast<int32_t>(button->resourceId) == kNumericColPickOkId ? 1 : 2);
    return 0;
}
