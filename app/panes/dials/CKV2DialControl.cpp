/*
 * Carries the parts both disc controls share: it takes over a disc built by the derived class,
 * lights it under the pointer, fits the control's width to the label and passes values to the
 * owner. AdoptDisc has to run first, since the hover step that StepHover drives lives in the
 * disc's user slot 0. Widgets are looked up again by binding or id on each use, so a missing disc,
 * label or value area turns most calls into a quiet success.
 */
#include "app/panes/dials/CKV2DialControl.h"

#include <algorithm>
#include <optional>

#include "app/panes/PaneMessages.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr float kHoverInterval = 1.0f;
constexpr float kHoverStep = 1.0f;
constexpr float kShadowBlur = 2.0f;
constexpr int32_t kShadowOpacity = 128;

}  // namespace

zCString PercentSign() {
    zCString field;
    if (PaneLabelText(kPercentSignStringId, &field) && field.Length() > 0) return field.Left(1);
    return zCString(u"%");
}

// Takes ownership of the disc. A failure after AddChild leaves the disc in the tree and bound, so
// the caller has to ask Disc(), not the result, whether its own pointer is still good.
zResult CKV2DialControl::AdoptDisc(CImWidget* disc, WidgetPointCallback pressed, WidgetHeartbeatCallback heartbeat) {
    (void)disc->SetSize(kDialSize, kDialSize, 0);
    disc->GetLayoutSpec()->xCentred = 1;
    (void)disc->SetVisible(1, 0);
    if (const zResult result = widget->AddChild(disc, 0); result != kSuccess) {
        delete disc;
        return result;
    }
    (void)disc->SetY(kDialTop, 0);
    disc->SendToBack(0);
    (void)disc->SizeImageToWidget();
    discBinding_.Attach(disc);
    // The handlers get this base pointer as a plain number and cast it straight to the derived
    // control, which works only while CKV2DialControl sits at the start of the derived object.
    discBinding_.Bind<kCallbackLeftDown>(pressed, reinterpret_cast<uintptr_t>(this));
    discBinding_.Bind<kCallbackHeartbeat>(heartbeat, reinterpret_cast<uintptr_t>(this));
    disc->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    auto* step = new CTimeStep(0.0f, 0.0f, kHoverInterval, kHoverStep, 0);
    if (!step) return kOutOfMemory;
    step->easing = kEaseLinear;
    disc->SetUserObject(0, step);
    auto* shadow = new CWidgetEffectCutout;
    if (!shadow) return kCreateObjectError;
    shadow->colour = 0xFF000000u;
    shadow->offset = zCPoint(1, 1);
    shadow->radius = kShadowBlur;
    (void)shadow->SetOpacity(kShadowOpacity, 0);
    return disc->SetFrontEffect(shadow, 0, 0);
}

bool CKV2DialControl::ListenToValueArea(WidgetPointCallback pressed) {
    CWidget* area = ValueArea();
    if (!area) return false;
    areaBinding_.Attach(area);
    areaBinding_.Bind<kCallbackLeftDown>(pressed, reinterpret_cast<uintptr_t>(this));
    area->EnableEvents(kEventLeftButton, 1);
    return true;
}

zResult CKV2DialControl::TakeLabel(uint32_t stringId) {
    if (const zResult result = SetLabelFromTable(kDialLabelId, stringId, 0); result != kSuccess) return result;
    return WidenToLabel(0);
}

// A control without the label counts as done. The text is set without redraw, so the new text and
// the new width appear together when WidenToLabel presents the control.
zResult CKV2DialControl::SetLabel(const zCString& text, int32_t redraw) {
    auto* label = widget ? dynamic_cast<CTxWidget*>(widget->FindById(kDialLabelId)) : nullptr;
    if (!label) return kSuccess;
    if (const zResult result = label->SetText(text, 1, 0); result != kSuccess) return result;
    return WidenToLabel(redraw);
}

zResult CKV2DialControl::WidenToLabel(int32_t redraw) {
    CWidget* label = widget ? widget->FindById(kDialLabelId) : nullptr;
    if (!label) return kSuccess;
    // A label 80 wide gives a control of 80, one 30 wide gives 54, which still holds the 50 wide
    // disc. The label needs its new text before this is read.
    const int32_t width = std::max(label->GetWidth(), kDialNarrowest);
    if (const zResult result = widget->SetWidth(width, 0); result != kSuccess) return result;
    if (redraw) (void)widget->Present();
    return kSuccess;
}

zResult CKV2DialControl::SetEnabled(int32_t enable, int32_t, int32_t redraw) {
    if (!widget) return kSuccess;
    // Any nonzero argument becomes 1, so the comparison with the stored flag holds and SetActive
    // runs only on a real change.
    const int32_t flag = enable ? 1 : 0;
    if (widget->active != flag) widget->SetActive(flag);
    if (redraw) (void)widget->Present();
    return kSuccess;
}

int32_t CKV2DialControl::IsEnabled() { return widget && widget->active ? 1 : 0; }

zResult CKV2DialControl::Disable() {
    if (!widget) return kSuccess;
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) {
        CWidget* child = widget->GetChildAt(i);
        child->SetActive(0);
        if (child->resourceId != kDialValueAreaId) (void)child->SetOpacity(disabledOpacity, 0);
    }
    // The loop leaves the value area undimmed, so its text is dimmed here by id. The selector has
    // deleted that text and normally finds nothing.
    if (CWidget* text = widget->FindById(kDialValueTextId)) (void)text->SetOpacity(disabledOpacity, 0);
    widget->SetHitThreshold(1);
    Listen<kCallbackLeftDown>(OnDisabledClick, kEventLeftButton);
    enabled = 0;
    return kSuccess;
}

CTimeStep* CKV2DialControl::DiscStep() {
    CWidget* disc = Disc();
    return disc ? dynamic_cast<CTimeStep*>(disc->GetUserObject(0)) : nullptr;
}

float CKV2DialControl::StepHover(bool lit) {
    CTimeStep* step = DiscStep();
    if (!step) return 0.0f;
    const float wanted = lit ? 255.0f : 0.0f;
    // Heartbeats call this again and again; retargeting only on a change lets a running fade go on
    // instead of starting over.
    if (step->target != wanted) RetargetStep(step, wanted);
    return step->running ? step->StepValue() : step->current;
}

bool CKV2DialControl::ReportValue(float value) {
    // The owner may delete this control while it handles the message, so the watch is taken first
    // and no member is touched after Tell. The message carries the address of the local value,
    // good only until this method returns.
    const CLifeToken::Watch lives(life_);
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(widget)) hold.emplace(backdrop);
    Tell(kMsgControlValueChanged, reinterpret_cast<intptr_t>(&value));
    return lives.Alive();
}

zCPoint CKV2DialControl::PointerIn(CWidget* target) {
    zCPoint at = PaneMouseGlobal();
    target->PointFromGlobal(at);
    return at;
}
