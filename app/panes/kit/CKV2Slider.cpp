/*
 * Keeps the slider's value nowhere but in the knob's horizontal position: reading divides that
 * position by the travel, setting multiplies by it. Setup wires the press callbacks, builds the
 * knob inside the track and leaves the sizing to ArrangeTrack. A drag or a track click turns mouse
 * pixels into a fraction from 0 to 1 and reports it to the owner, which may delete the slider
 * during the report, so both paths check for that before going on. The knob's heartbeat separately
 * fades its picture as the pointer comes and goes.
 */
#include "app/panes/kit/CKV2Slider.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/panes/PaneMessages.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CSubPixImWidget.h"

namespace {

constexpr float kKnobHoverInterval = 2.0f;
constexpr float kKnobHoverStep = 0.05f;
constexpr float kAmountScale = 65000.0f;
constexpr uint32_t kShownAmountSlot = 7;

}  // namespace

CWidget* CKV2Slider::Track() { return widget ? widget->FindById(kSliderTrackId) : nullptr; }

// The knob's left edge moves over the track's width less the knob's own 20 pixels, so a 220 pixel
// track gives 200. The floor of 1 keeps divisions by this value valid when the track is missing or
// no wider than the knob.
float CKV2Slider::Travel() {
    CWidget* track = Track();
    return track ? std::max(1.0f, static_cast<float>(track->GetWidth() - kSliderKnobWidth)) : 1.0f;
}

zResult CKV2Slider::Setup(void* arg) {
    if (arg) margin = *static_cast<const int32_t*>(arg);
    CWidget* track = Track();
    if (!track) return kResourceNotFound;
    trackBinding_.Attach(track);
    trackBinding_.Bind<kCallbackLeftDown>(OnTrackPressed, reinterpret_cast<uintptr_t>(this));
    track->EnableEvents(kEventLeftButton, 1);
    // The label gets its text before ArrangeTrack runs, because an empty text hides the label and
    // a filled one takes width from the track.
    if (const zResult result = SetLabelFromTable(kSliderLabelId, widget->resourceId, 0)) return result;
    zCImageList* cells = zCImageList::FindOrCreateFromRes(kSliderKnobListId, nullptr, nullptr);
    if (!cells) return kResourceNotFound;
    knob = new CSubPixImWidget();
    if (!knob) return kCreateObjectError;
    if (track->AddChild(knob, 0) != kSuccess) {
        // The track did not take the knob, so it is deleted here; with the pointer null, SetValue
        // does nothing and GetValue answers 0.
        delete knob;
        knob = nullptr;
        return kCreateObjectError;
    }
    knobBinding_.Attach(knob);
    knobBinding_.Bind<kCallbackLeftDown>(OnKnobPressed, reinterpret_cast<uintptr_t>(this));
    (void)knob->SetVisible(1, 0);
    (void)knob->SetPositionF(0.0f, 1.0f, 0);
    (void)knob->SetSize(kSliderKnobWidth, kSliderKnobHeight, 0);
    (void)knob->SetImageList(cells);
    (void)knob->CrossFadeCells(0, 1, 0.0f, 0, 0);
    knob->SetUserObject(0, new CTimeStep(0.0f, 0.0f, kKnobHoverInterval, kKnobHoverStep, 1));
    knobBinding_.Bind<kCallbackHeartbeat>(OnKnobHeartbeat, reinterpret_cast<uintptr_t>(this));
    knob->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    return ArrangeTrack(0);
}

zResult CKV2Slider::ArrangeTrack(int32_t redraw) {
    CImage* picture = CImage::FindOrCreateFromRes(kSliderTrackImageId, nullptr, nullptr);
    CWidget* track = Track();
    auto* label = widget ? widget->FindById(kSliderLabelId) : nullptr;
    if (!picture || !track || !label) return kResourceNotFound;
    const int32_t width = widget->GetWidth();
    const int32_t height = picture->height;
    auto* text = dynamic_cast<CTxWidget*>(label);
    // The track ends at the right margin. In a control 200 wide with margin 4 and a label ending
    // at 60, it is 200 - 8 - 60 = 132 wide and starts at 64; with an empty label it is 192 wide
    // and starts at 4.
    int32_t trackWidth = width - 2 * margin;
    if (text && text->GetText().Length() == 0) {
        (void)label->SetVisible(0, 0);
    } else {
        trackWidth -= label->bounds.right;
    }
    trackWidth = std::max(trackWidth, 1);
    if (const zResult result = track->SetSize(trackWidth, height, 0)) return result;
    if (const zResult result = track->SetPosition(width - margin - trackWidth, (widget->GetHeight() - height) / 2, 0))
        return result;
    if (auto* strip = dynamic_cast<CImWidget*>(track); strip && strip->GetImage()) {
        (void)StretchImageThreePart(strip->GetImage(), picture, 1, 0);
        return strip->RefreshEffects(redraw);
    }
    if (redraw) (void)widget->Present();
    return kSuccess;
}

zResult CKV2Slider::SetValue(float fraction, int32_t redraw) {
    if (!Track() || !knob) return kSuccess;
    (void)knob->SetXF(Travel() * fraction, 0);
    if (redraw) (void)knob->Present();
    return kSuccess;
}

float CKV2Slider::GetValue() { return knob ? knob->GetXF() / Travel() : 0.0f; }

int32_t CKV2Slider::OnControlMessage(uint32_t message, zCCmdTarget*, int64_t param, int32_t set) {
    if (message != kMsgControlSetValue) return 0;
    float* value = kMsgControlSetValue.Arg(param);
    if (!value) return 0;
    if (set) {
        (void)SetValue(*value, 0);
    } else {
        *value = GetValue();
    }
    return 0;
}

bool CKV2Slider::ReportValue(float value) {
    // The watch is taken before Tell, since life_ itself may be gone afterwards. The message
    // carries the address of the local value, which is valid only during the call.
    const CLifeToken::Watch lives(life_);
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(widget)) hold.emplace(backdrop);
    Tell(kMsgControlValueChanged, reinterpret_cast<intptr_t>(&value));
    return lives.Alive();
}

int32_t CKV2Slider::OnKnobPressed(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(target);
    auto* slider = reinterpret_cast<CKV2Slider*>(data);
    const float startValue = slider->GetValue();
    const int32_t startX = PaneMouseGlobal().x;
    int32_t lastX = startX;
    float value = startValue;
    CCursorStateGuard cursor;
    const HeldPressEnd end = FollowHeldPress(target, slider->life_, [&] {
        const int32_t x = PaneMouseGlobal().x;
        if (x == lastX) return true;
        lastX = x;
        // The doubled travel gives the half speed: with a travel of 200, 40 mouse pixels change
        // the value by 40 / 400 = 0.1, and the knob moves 20.
        value = std::clamp(static_cast<float>(x - startX) / (2.0f * slider->Travel()) + startValue, 0.0f, 1.0f);
        // A report that deleted the slider ends the loop before the slider is touched.
        if (slider->liveUpdate && !slider->ReportValue(value)) return true;
        (void)slider->SetValue(value, 1);
        return true;
    });
    if (end == HeldPressEnd::kGone) return 0;
    // Without live updates the owner hears once, after the release, even when the knob never
    // moved.
    if (!slider->liveUpdate) {
        if (!slider->ReportValue(value)) return 0;
        (void)target->Present();
    }
    return 0;
}

int32_t CKV2Slider::OnTrackPressed(uintptr_t data, CWidget* track, zHandledCell* handled, zCPoint* point) {
    auto* slider = reinterpret_cast<CKV2Slider*>(data);
    zCPoint released;
    if (!slider->TrackPress(track, handled, point, 0, 0, &released)) return 0;
    // The click is divided by the full track width, not the travel: at 110 in a 220 pixel track it
    // gives 0.5, which puts the knob's left edge at 100 and its centre under the click.
    const float value = std::clamp(static_cast<float>(released.x) / static_cast<float>(std::max(1, track->GetWidth())),
                                   0.0f, 1.0f);
    if (!slider->ReportValue(value)) return 0;
    return slider->SetValue(value, 1);
}

int32_t CKV2Slider::OnKnobHeartbeat(uintptr_t data, CWidget* target) {
    auto* slider = reinterpret_cast<CKV2Slider*>(data);
    auto* step = dynamic_cast<CTimeStep*>(target->GetUserObject(0));
    if (!step || !slider->knob) return 0;
    const float wanted = slider->IsUnderPointer(target) ? 1.0f : 0.0f;
    if (step->target != wanted) RetargetStep(step, wanted);
    const float amount = step->running ? step->StepValue() : step->current;
    // The rounded amount is remembered on the knob as a whole number, so 0.5 is kept as 32500 and
    // the cells are blended again only when it changes.
    const auto shown = static_cast<uint32_t>(std::lround(amount * kAmountScale));
    if (shown != target->GetUserValue(kShownAmountSlot)) {
        (void)slider->knob->CrossFadeCells(0, 1, amount, 0, 1);
        target->SetUserValue(kShownAmountSlot, shown);
    }
    return 0;
}
