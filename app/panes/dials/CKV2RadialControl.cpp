/*
 * Keeps one value in the disc and lets the user change it by turning the disc, dragging the
 * percentage or typing a number. These three ways meet in ShowAndReport, which updates the disc,
 * then the text, then tells the owner. A value set by the owner's message updates the same two
 * displays but is not reported back. Setup creates the disc, and until then the handlers find no
 * Pie() and mostly do nothing.
 */
#include "app/panes/dials/CKV2RadialControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV2PieWidget.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/text/widgets/CTxWidget.h"

namespace {

// The quarter of the range the value lies in, 0..3.
int32_t QuarterOf(float value, float minimum, float maximum) {
    if (value >= maximum) return 3;
    if (value <= minimum) return 0;
    // The factor stays just under 4 so the result fits an array of four: on a 0 to 1 range 0.3
    // gives 1.19997, quarter 1, and 0.99 gives 3.96, quarter 3.
    return static_cast<int32_t>((value - minimum) / (maximum - minimum) * 3.9999f);
}

}  // namespace

// The raw pointer is trusted only while the binding still finds the disc in the tree.
CKV2PieWidget* CKV2RadialControl::Pie() const { return Disc() ? dial : nullptr; }

zResult CKV2RadialControl::Setup(void* arg) {
    auto* pie = new CKV2PieWidget();
    if (!pie) return kCreateObjectError;
    dial = pie;
    const zResult adopted = AdoptDisc(pie, OnPiePressed, OnPieHeartbeat);
    // AdoptDisc deletes the disc only when it could not be added; once added it is held
    // even when a later step fails.
    if (!Disc()) dial = nullptr;
    if (adopted != kSuccess) return adopted;
    (void)ListenToValueArea(OnValueTextPressed);
    const uint32_t stringId = arg ? *static_cast<const uint32_t*>(arg) : 0;
    if (stringId == 0) return kSuccess;
    // Kept because the text prompt later uses the same string in its message.
    labelStringId = stringId;
    return TakeLabel(stringId);
}

zResult CKV2RadialControl::SetBipolar(int32_t on, int32_t redraw) {
    CKV2PieWidget* pie = Pie();
    if (!pie) return kSuccess;
    bipolar = on ? 1 : 0;
    if (bipolar) return pie->SetRange(-1.0f, 1.0f, redraw);
    // Read before the range changes, because SetRange would clamp -0.4 to 0 and the magnitude 0.4
    // would be lost.
    const float magnitude = std::fabs(pie->value);
    if (const zResult result = pie->SetRange(0.0f, 1.0f, redraw); result != kSuccess) return result;
    return pie->SetValue(magnitude, redraw);
}

zResult CKV2RadialControl::ShowValueText(float value, int32_t redraw) {
    auto* text = widget ? dynamic_cast<CTxWidget*>(widget->FindById(kDialValueTextId)) : nullptr;
    if (!text) return kSuccess;
    zCString shown;
    shown.AppendInt(static_cast<int32_t>(std::lround(value * 100.0f)));
    shown += PercentSign();
    return text->SetText(shown, 1, redraw);
}

// The value goes to the text and the owner as given, so callers bring it into range first.
// Reporting comes last because the control may be gone afterwards; on false the caller must not
// touch it again.
bool CKV2RadialControl::ShowAndReport(float value, bool report) {
    if (CKV2PieWidget* pie = Pie()) (void)pie->SetValue(value, 1);
    (void)ShowValueText(value, 1);
    return !report || ReportValue(value);
}

zResult CKV2RadialControl::TakeTypedValue(const zCString& text) {
    if (!text.IsInteger()) return kSuccess;
    const int32_t lowest = bipolar ? -100 : 0;
    // "250" becomes 100 and is reported as 1.0; "-30" becomes 0 on a unipolar dial and -0.3 on a
    // bipolar one.
    const int32_t percent = std::clamp(text.ToInt(), lowest, 100);
    (void)ShowAndReport(static_cast<float>(percent) / 100.0f, true);
    return kSuccess;
}

int32_t CKV2RadialControl::OnControlMessage(uint32_t message, zCCmdTarget*, int64_t param, int32_t set) {
    if (message == kMsgControlSetValue) {
        float* value = kMsgControlSetValue.Arg(param);
        CKV2PieWidget* pie = Pie();
        if (!value) return 0;
        if (set) {
            if (pie) (void)pie->SetValue(*value, 0);
            (void)ShowValueText(*value, 0);
            return 0;
        }
        if (!pie) return kHandledResult;
        *value = pie->value;
        return 0;
    }
    if (message == kMsgTextPromptDone) {
        if (const zCString* text = kMsgTextPromptDone.Arg(param)) (void)TakeTypedValue(*text);
        return 0;
    }
    return 0;
}

int32_t CKV2RadialControl::OnPieHeartbeat(uintptr_t data, CWidget* target) {
    auto* control = reinterpret_cast<CKV2RadialControl*>(data);
    CKV2PieWidget* pie = control->Pie();
    if (!pie) return 0;
    const float amount = control->StepHover(control->IsUnderPointer(target) != 0);
    CPixel fill = 0;
    LerpPixels(fill, kDialRestColour, kDialHoverColour, static_cast<uint32_t>(std::lround(amount)));
    // The colour is set only when it differs, so a disc at rest is not drawn again on every
    // heartbeat.
    if (fill != pie->fillColour) (void)pie->SetFillColour(&fill, 1);
    return 0;
}

// The press is marked handled before the drag starts, since the owner may delete the control
// during it.
int32_t CKV2RadialControl::OnPiePressed(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(target);
    reinterpret_cast<CKV2RadialControl*>(data)->TurnDial(target);
    return 0;
}

void CKV2RadialControl::TurnDial(CWidget* target) {
    CKV2PieWidget* pie = Pie();
    float value = pie ? pie->value : 0.0f;
    // The pass on which the pointer was last in each quarter of the range.
    uint64_t pass = 0;
    uint64_t lastIn[4] = {0, 0, 0, 0};
    bool moved = false;
    // No real pointer position equals this, so the first pass takes the value under the press even
    // if the pointer never moves.
    zCPoint last(INT32_MIN, INT32_MIN);
    const HeldPressEnd end = FollowHeldPress(target, life_, [&] {
        // Fetched again on each pass, as a report may have led the owner to remove the disc.
        pie = Pie();
        if (!pie) return true;
        const zCPoint at = PointerIn(pie);
        if (at == last) return true;
        last = at;
        value = pie->ValueFromPoint(at);
        int32_t quarter = QuarterOf(value, pie->minimum, pie->maximum);
        // Past either end the dial holds there rather than jump across the gap.
        if (moved && quarter == 3 && lastIn[0] > lastIn[2]) {
            // Example: the pointer goes from quarter 1 (pass 1) to 0 (pass 2) and over the top
            // into 3. Quarter 0 was visited later than 2, so it came across the gap and the value
            // stays at the minimum. Entering quarter 2 ends the hold.
            value = pie->minimum;
            quarter = 0;
        } else if (moved && quarter == 0 && lastIn[3] > lastIn[1]) {
            value = pie->maximum;
            quarter = 3;
        }
        // Stamps the quarter the dial is held in, not the one under the pointer, so the hold lasts
        // while the pointer stays beyond the end.
        lastIn[quarter] = ++pass;
        moved = true;
        return ShowAndReport(value, liveUpdate != 0);
    });
    // Without live updates the passes only changed the display, so the owner hears the final value
    // once, here.
    if (end == HeldPressEnd::kReleased && !liveUpdate) (void)ReportValue(value);
}

int32_t CKV2RadialControl::OnValueTextPressed(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(target);
    auto* control = reinterpret_cast<CKV2RadialControl*>(data);
    CKV2PieWidget* pie = control->Pie();
    // The value at the press stays the base of the whole drag: from 0.30 a rise of 25 pixels gives
    // 0.55. This drag reports as it goes, whatever liveUpdate says.
    const float startValue = pie ? pie->value : 0.0f;
    const float lowest = control->bipolar ? -1.0f : 0.0f;
    const HeldDrag press = FollowVerticalDrag(target, control->life_, kDialDragSlack, false, [&](int32_t rise) {
        return control->ShowAndReport(std::clamp(startValue + static_cast<float>(rise) * kDialDragStep, lowest, 1.0f),
                                      true);
    });
    if (press.end != HeldPressEnd::kReleased || press.dragged) return 0;
    // A click: the value is typed in the text prompt, over the value text.
    DialPromptRequest request;
    request.position = zCPoint(target->GetWidth() / 2, target->GetHeight() / 2);
    target->PointToWindow(request.position);
    pie = control->Pie();
    // The number goes in without a percent sign, because TakeTypedValue accepts whole numbers
    // only; the sign is shown in the message instead.
    request.text.AppendInt(static_cast<int32_t>(std::lround(100.0f * (pie ? pie->value : startValue))));
    zCString label;
    if (control->labelStringId != 0) (void)PaneLabelText(control->labelStringId, &label);
    zCString percent;
    if (!PaneLabelText(kPercentSignStringId, &percent)) percent = PercentSign();
    request.message = label;
    request.message += u" ";
    request.message += percent;
    (void)control->OpenValuePrompt(request);
    return 0;
}
