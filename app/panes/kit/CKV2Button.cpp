/*
 * Drives the kit's push buttons: Setup registers the press callbacks and keeps a hover time step
 * as user object 0, and the heartbeat then moves that step towards a lit or a resting value.
 * CKV2Button shows the step as the widget's opacity, while the free buttons show it as a blend of
 * two image cells that Layout must have built first. The highlight field decides whether the
 * heartbeat retargets the step by the pointer or just shows where the step stands.
 */
#include "app/panes/kit/CKV2Button.h"

#include <algorithm>
#include <cmath>

#include "app/panes/PaneMessages.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// The free buttons keep the amount shown, times this and rounded, in user value 7.
constexpr float kAmountScale = 65000.0f;
constexpr uint32_t kShownAmountSlot = 7;

// Asks a running step to work out its value and reads a stopped one from its stored field, so the
// heartbeats can call this in either state.
float StepNow(CTimeStep* step) { return step->running ? step->StepValue() : step->current; }

}  // namespace

// ---- CKV2Button ----

zResult CKV2Button::Setup(void*) {
    // Only the mouse buttons already in the widget's event mask get a press callback, so a widget
    // that does not take right presses reports none.
    const uint32_t mask = widget->GetEventMask();
    if (mask & kEventLeftButton) Listen<kCallbackLeftDown>(OnLeftPressed, kEventLeftButton);
    if (mask & kEventRightButton) Listen<kCallbackRightDown>(OnRightPressed, kEventRightButton);
    // A fully opaque widget returns before the step and heartbeat exist. HoverStep users therefore
    // have to cope with null.
    if (widget->GetOpacity() >= 255) return kSuccess;
    restingOpacity = static_cast<float>(widget->GetOpacity());
    // Value and target both start at the resting opacity, so nothing moves until a heartbeat
    // retargets the step. From a rest of 200 to the lit 240 is 40 steps, about 40 ms at the
    // default interval.
    auto* step = new CTimeStep(restingOpacity, restingOpacity, hoverInterval, 1.0f, 1);
    if (!step) return kCreateObjectError;
    PutUserObject(0, step);
    Listen<kCallbackHeartbeat>(OnHeartbeat, kEventHeartbeat);
    return kSuccess;
}

// The user data is cast to the base CKV2Control because CKV2FreeButton, which is not a CKV2Button,
// registers this same callback.
int32_t CKV2Button::OnLeftPressed(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    return TrackButton(reinterpret_cast<CKV2Control*>(data), widget, handled, point, kMsgControlPressed,
                       kMsgControlReleased);
}

int32_t CKV2Button::OnRightPressed(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    return TrackButton(reinterpret_cast<CKV2Control*>(data), widget, handled, point, kMsgControlRightPressed, kMsgControlRightReleased);
}

// Retargets only when the target differs from the wanted end, so the owner hears of the pointer
// once per arrival or departure and not on every beat. Clearing hoverFlag stops the button from
// lighting, but one already lit still fades back when the pointer leaves.
int32_t CKV2Button::OnHeartbeat(uintptr_t data, CWidget* widget) {
    auto* button = reinterpret_cast<CKV2Button*>(data);
    CTimeStep* step = button->HoverStep();
    if (!step) return 0;
    if (button->highlight == kHighlightHover) {
        const CLifeToken::Watch lives(button->life_);
        const bool over = button->IsUnderPointer() != 0;
        if (button->hoverFlag && over && step->target != button->litOpacity) {
            RetargetStep(step, button->litOpacity);
            button->Tell(kMsgPointerOverControl, 0);
        } else if (!over && step->target != button->restingOpacity) {
            RetargetStep(step, button->restingOpacity);
            button->Tell(kMsgPointerLeftControl, 0);
        }
        // The owner may delete the button while handling Tell, and the step would go with it, so
        // nothing of either is touched until the watch confirms the button is alive.
        if (!lives.Alive()) return 0;
    }
    // The step moves in floats while the widget takes whole opacities; comparing after rounding
    // avoids a redraw on beats that change nothing visible.
    const int32_t opacity = static_cast<int32_t>(std::lround(StepNow(step)));
    if (opacity != widget->GetOpacity()) (void)widget->SetOpacity(opacity, 1);
    return 0;
}

// Without a hover step this succeeds and changes no opacity. With apply 0 the widget keeps its
// present opacity until the next heartbeat shows the step.
zResult CKV2Button::SetHighlighted(int32_t on, int32_t apply, int32_t redraw) {
    CTimeStep* step = FixHighlight(on, litOpacity, restingOpacity);
    if (step && apply) return widget->SetOpacity(static_cast<int32_t>(std::lround(step->current)), redraw);
    return kSuccess;
}

zResult CKV2Button::ClearHighlight() { return FollowPointer(); }

// Hover mode is restored even when there is no step. The step has to jump along with the opacity,
// or the next heartbeat would bring the old value back.
zResult CKV2Button::ResetLook() {
    highlight = kHighlightHover;
    CTimeStep* step = HoverStep();
    if (!step) return kSuccess;
    JumpStepTo(step, restingOpacity);
    return widget->SetOpacity(static_cast<int32_t>(std::lround(restingOpacity)), 0);
}

int32_t CKV2Button::IsEnabled() { return widget && widget->IsActive() ? 1 : 0; }

zResult CKV2Button::SetEnabled(int32_t enable, int32_t arg, int32_t redraw) {
    return SwitchEnabled(enable, arg, redraw, -1);
}

// ---- CKV2FreeButton ----

CImWidget* CKV2FreeButton::ImageWidget() { return dynamic_cast<CImWidget*>(widget); }

// Unlike CKV2Button::Setup this ignores the event mask and listens for left presses only. The step
// runs from 0 to 1 in tenths, so a full fade takes 10 steps of 25 ms, about 250 ms.
zResult CKV2FreeButton::SetUpHover() {
    Listen<kCallbackLeftDown>(CKV2Button::OnLeftPressed, kEventLeftButton);
    restingAmount = 0.0f;
    auto* step = new CTimeStep(0.0f, 0.0f, hoverInterval, 0.1f, 1);
    if (!step) return kCreateObjectError;
    PutUserObject(0, step);
    Listen<kCallbackHeartbeat>(OnHeartbeat, kEventHeartbeat);
    return kSuccess;
}

zResult CKV2FreeButton::Setup(void* arg) {
    if (arg) {
        const auto* ids = static_cast<const uint32_t*>(arg);
        normalImageId = ids[0];
        litImageId = ids[1];
    }
    if (const zResult result = SetUpHover()) return result;
    if (auto* label = dynamic_cast<CTxWidget*>(widget->FindById(kFreeButtonLabelId))) {
        if (const zResult result = SetLabelFromTable(kFreeButtonLabelId, widget->resourceId, 0)) return result;
        // The width is settled before Layout because the cells are made at the widget's size. A
        // label 90 wide asks for 110: a button of 100 grows to that, one of 140 stays as it is.
        const int32_t wanted = label->GetWidth() + kFreeButtonLabelRoom;
        if (widget->GetWidth() < wanted)
            if (const zResult result = widget->SetWidth(wanted, 0)) return result;
    }
    return Layout(0);
}

zResult CKV2FreeButton::DrawCell(CImage* cell, CImage* source) { return StretchImageThreePart(cell, source, 1, 1); }

// Builds the normal picture as cell 0 and the lit one as cell 1, the order the cross-fade calls
// rely on. Has to run again after a width change, since the cells do not follow the widget by
// themselves.
zResult CKV2FreeButton::Layout(int32_t redraw) {
    CImWidget* target = ImageWidget();
    if (!target) return kResourceNotFound;
    CImage* normal = CImage::FindOrCreateFromRes(normalImageId, nullptr, nullptr);
    CImage* lit = CImage::FindOrCreateFromRes(litImageId, nullptr, nullptr);
    if (!normal || !lit) return kResourceNotFound;
    auto* list = new zCImageList(1);
    if (!list) return kCreateObjectError;
    for (CImage* source : {normal, lit}) {
        // A widget with no width or height still gets a cell of at least one pixel.
        auto* cell = new CImage(std::max(1, target->GetWidth()), std::max(1, target->GetHeight()));
        zResult result = cell && cell->valid ? DrawCell(cell, source) : kCreateObjectError;
        if (result == kSuccess && list->Add(cell) != kSuccess) result = kCreateObjectError;
        // A cell that failed to be drawn or added is not in the list yet, so it is deleted
        // separately from the list.
        if (result != kSuccess) {
            delete cell;
            delete list;
            return result;
        }
    }
    if (const zResult result = target->SetImageList(list)) {
        delete list;
        return result;
    }
    // The new list starts at the normal picture, so the remembered amount goes back to 0 with it.
    // If a lit button kept 65000 here, ShowAmount would take the lit blend as already shown and
    // skip it.
    target->SetUserValue(kShownAmountSlot, 0);
    (void)target->CrossFadeCells(0, 1, 0.0f, 0, 0);
    if (redraw) (void)target->Present();
    return kSuccess;
}

void CKV2FreeButton::ShowAmount(float amount, int32_t redraw) {
    CImWidget* target = ImageWidget();
    if (!target) return;
    // An amount of 0.1 is remembered as 6500; comparing whole numbers lets beats with an unchanged
    // blend return without drawing.
    const auto shown = static_cast<uint32_t>(std::lround(amount * kAmountScale));
    if (shown == target->GetUserValue(kShownAmountSlot)) return;
    (void)target->CrossFadeCells(0, 1, amount, 0, redraw);
    target->SetUserValue(kShownAmountSlot, shown);
}

// With a fixed highlight the step is shown as it stands and the pointer is not consulted. In hover
// mode the owner is told when the pointer arrives, but not when it leaves.
int32_t CKV2FreeButton::OnHeartbeat(uintptr_t data, CWidget*) {
    auto* button = reinterpret_cast<CKV2FreeButton*>(data);
    CTimeStep* step = button->HoverStep();
    if (!step) return 0;
    if (button->highlight != kHighlightHover) {
        button->ShowAmount(StepNow(step), 0);
        return 0;
    }
    const CLifeToken::Watch lives(button->life_);
    const bool over = button->IsUnderPointer() != 0;
    if (over && step->target != button->litAmount) {
        RetargetStep(step, button->litAmount);
        button->Tell(kMsgPointerOverControl, 0);
        if (!lives.Alive()) return 0;
    } else if (!over && step->target != button->restingAmount) {
        RetargetStep(step, button->restingAmount);
    }
    button->ShowAmount(StepNow(step), 1);
    return 0;
}

zResult CKV2FreeButton::SetHighlighted(int32_t on, int32_t apply, int32_t) {
    CTimeStep* step = FixHighlight(on, litAmount, restingAmount);
    if (step && apply) ShowAmount(step->current, 0);
    return kSuccess;
}

zResult CKV2FreeButton::ClearHighlight() { return FollowPointer(); }

zResult CKV2FreeButton::ResetLook() {
    highlight = kHighlightHover;
    if (CTimeStep* step = HoverStep()) JumpStepTo(step, restingAmount);
    ShowAmount(0.0f, 0);
    return kSuccess;
}

int32_t CKV2FreeButton::IsEnabled() { return widget && widget->IsActive() ? 1 : 0; }

zResult CKV2FreeButton::SetEnabled(int32_t enable, int32_t arg, int32_t redraw) {
    return SwitchEnabled(enable, arg, redraw, kFreeButtonDimmedOpacity);
}

// Widens the button for a longer text but does not narrow it for a shorter one. The cells are
// rebuilt only when the width changed, and the drawing waits for the single Present at the end.
zResult CKV2FreeButton::SetLabel(const zCString& text, int32_t redraw) {
    if (!widget) return kBadParameter;
    auto* label = dynamic_cast<CTxWidget*>(widget->FindById(kFreeButtonLabelId));
    if (!label) return kResourceNotFound;
    if (const zResult result = label->SetText(text, 1, 0)) return result;
    const int32_t wanted = std::max(widget->GetWidth(), label->GetWidth() + kFreeButtonLabelRoom);
    if (wanted != widget->GetWidth()) {
        if (const zResult result = widget->SetWidth(wanted, 0)) return result;
        if (const zResult result = Layout(0)) return result;
    }
    if (redraw) (void)widget->Present();
    return kSuccess;
}

// ---- CKV2FreeRound ----

zResult CKV2FreeRound::Setup(void*) {
    // Sets the image ids again, overriding any assigned since construction, and leaves out the
    // label handling of the base Setup.
    normalImageId = kFreeRoundNormalImageId;
    litImageId = kFreeRoundLitImageId;
    if (const zResult result = SetUpHover()) return result;
    return Layout(0);
}

zResult CKV2FreeRound::DrawCell(CImage* cell, CImage* source) { return CopyImage(cell, source); }
