/*
 * Binds a control to one widget and turns what the pointer does there into messages for the owner.
 * Attach stores the widget, owner and id before it calls Setup, so a derived control can use them
 * there. A clickable part runs TrackPress, which sends the press message, follows the held button,
 * checks where the pointer ended and sends the release message. The hover glow lives in a
 * CTimeStep kept as a user object of the widget; the step functions aim and restart it, and the
 * highlight methods fix it or let it follow the pointer again.
 */
#include "app/panes/kit/CKV2Control.h"

#include <cmath>

#include "app/panes/PaneMessages.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidgetBinding.h"

int32_t CKV2Control::HandleMessage(uint32_t message, zCCmdTarget* sender, int64_t param, int32_t set) {
    const int32_t result = OnControlMessage(message, sender, param, set);
    return result == kHandledResult ? 0 : result;
}

zResult CKV2Control::Attach(CWidget* target, zCCmdTarget* newOwner, void* arg, int32_t newId) {
    if (!target || !newOwner) return kResourceNotFound;
    widget = target;
    owner = newOwner;
    id = newId == -1 ? static_cast<int32_t>(target->resourceId) : newId;
    binding_.Attach(target);
    return Setup(arg);
}

zResult CKV2Control::Disable() {
    if (!widget) return kSuccess;
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) widget->GetChildAt(i)->SetActive(0);
    (void)widget->SetOpacity(disabledOpacity, 0);
    widget->SetHitThreshold(1);
    Listen<kCallbackLeftDown>(OnDisabledClick, kEventLeftButton);
    // With the heartbeat callback cleared, a handler bound there can no longer change the look
    // after the widget is dimmed.
    widget->SetHeartbeatCallback(nullptr, 0);
    widget->DisableEvents(kEventHeartbeat);
    enabled = 0;
    return kSuccess;
}

int32_t CKV2Control::OnDisabledClick(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(target);
    auto* control = reinterpret_cast<CKV2Control*>(data);
    // A disabled control does not hold the mouse: it only waits for the release.
    if (FollowHeldPress(target, control->life_, [] { return true; }, {.capture = false}) == HeldPressEnd::kGone)
        return 0;
    // Goes to the root, not through Tell to the owner, and only when the button came up over the
    // control's own widget.
    if (control->IsUnderPointer()) Send(MsgTo::kRoot, kMsgDisabledControlClicked, control);
    return 0;
}

int32_t CKV2Control::TrackButton(CKV2Control* control, CWidget* target, zHandledCell* handled, zCPoint* point,
                                 uint32_t press, uint32_t release) {
    (void)control->TrackPress(target, handled, point, press, release, nullptr);
    return 0;
}

int32_t CKV2Control::Tell(uint32_t message, int64_t param) {
    return owner ? owner->HandleMessage(message, this, param, 1) : 0;
}

int32_t CKV2Control::IsUnderPointer(CWidget* target) {
    if (!target) target = widget;
    CBackdrop* backdrop = BackdropOf(target);
    return target && backdrop && backdrop->GetRolloverWidget() == target ? 1 : 0;
}

bool CKV2Control::TrackPress(CWidget* target, zHandledCell* handled, zCPoint* point, uint32_t press,
                             uint32_t release, zCPoint* released) {
    *handled = reinterpret_cast<zHandledCell>(target);
    // The watch is taken before the press message goes out, since the owner may delete the control
    // while it answers. It is a local, so asking it afterwards reads no member of the control.
    const CLifeToken::Watch lives(life_);
    if (press) {
        zCPoint at = point ? *point : zCPoint(0, 0);
        if (Tell(press, reinterpret_cast<intptr_t>(&at)) == kHandledResult) return false;
        // The owner may have rebuilt its controls while it heard the press.
        if (!lives.Alive()) return false;
    }
    // The control can survive the press message while its target leaves the tree, so the target is
    // checked on its own.
    if (!CWidgetBinding(target).InTree()) return false;
    if (FollowHeldPress(target, life_, [] { return true; }) == HeldPressEnd::kGone) return false;
    if (!IsUnderPointer(target)) return false;
    zCPoint at = PaneMouseGlobal();
    target->PointFromGlobal(at);
    if (released) *released = at;
    // `released` is filled before this message goes out. If the owner deletes the control on
    // hearing it, the return still reads no member.
    if (release) Tell(release, reinterpret_cast<intptr_t>(&at));
    return true;
}

zResult CKV2Control::SetLabelFromTable(uint32_t childId, uint32_t stringId, int32_t redraw) {
    auto* label = widget ? dynamic_cast<CTxWidget*>(widget->FindById(childId)) : nullptr;
    if (!label) return kSuccess;
    zCString text;
    if (!PaneLabelText(stringId, &text)) return kSuccess;
    return label->SetText(text, 1, redraw);
}

// The slot gets the new object before the old one is deleted, so it never points at a dead one.
// The control needs a widget here, and `object` must not be the one already in the slot, or it
// would be deleted while still stored.
void CKV2Control::PutUserObject(uint32_t slot, zCCmdTarget* object) {
    zCCmdTarget* previous = widget->GetUserObject(slot);
    widget->SetUserObject(slot, object);
    delete previous;
}

CTimeStep* CKV2Control::HoverStep() { return GlowStep(widget); }

void JumpStepTo(CTimeStep* step, float value) {
    step->start = step->current = step->target = value;
    step->clock.Start();
    step->running = 1;
}

void RetargetStep(CTimeStep* step, float target) {
    step->start = step->current;
    step->target = target;
    step->clock.Start();
    step->running = 1;
}

CTimeStep* GlowStep(CWidget* widget, uint32_t slot) {
    return widget ? dynamic_cast<CTimeStep*>(widget->GetUserObject(slot)) : nullptr;
}

// With `lit` 200, the pass that first finds the pointer over the widget moves the aim from 0 to
// 200; later passes see 200 and just step on. If the pointer leaves at 120, the aim becomes 0 and
// the glow falls from 120, without a jump, at the rest interval. A value of 119.6 is returned as
// 120.
int32_t StepGlow(CTimeStep* step, bool over, float lit, float litInterval, float restInterval) {
    const float target = over ? lit : 0.0f;
    if (step->target != target) {
        step->interval = over ? litInterval : restInterval;
        RetargetStep(step, target);
    }
    const float now = step->running ? step->StepValue() : step->current;
    return static_cast<int32_t>(std::lround(now));
}

CTimeStep* CKV2Control::FixHighlight(int32_t on, float lit, float resting) {
    CTimeStep* step = HoverStep();
    if (!step) return nullptr;
    highlight = on ? kHighlightLit : kHighlightUnlit;
    JumpStepTo(step, on ? lit : resting);
    return step;
}

zResult CKV2Control::FollowPointer() {
    if (HoverStep()) highlight = kHighlightHover;
    return kSuccess;
}

zResult CKV2Control::SwitchEnabled(int32_t enable, int32_t arg, int32_t redraw, int32_t dimmed) {
    // `enable` is reduced to 0 or 1 for the comparison, so 5 counts as enabled. Leaving early also
    // keeps a repeated enable from clearing a highlight that was fixed in the meantime.
    if (!widget || IsEnabled() == (enable ? 1 : 0)) return kSuccess;
    widget->SetActive(enable ? 1 : 0);
    if (dimmed != -1) (void)widget->SetOpacity(enable ? 255 : dimmed, 0);
    if (enable) {
        (void)ClearHighlight();
    } else {
        (void)SetHighlighted(0, arg, 0);
    }
    // The opacity and the unlit highlight are set without a redraw, so one Present shows them
    // together.
    if (redraw) (void)widget->Present();
    return kSuccess;
}

// The first match wins. Entries must not be null.
CKV2Control* FindControlById(const zCArray<CKV2Control*>& controls, uint32_t id) {
    for (int32_t i = 0; i < controls.size; ++i)
        if (static_cast<uint32_t>(controls.data[i]->id) == id) return controls.data[i];
    return nullptr;
}

CKV2Control* FindControlByWidgetId(const zCArray<CKV2Control*>& controls, uint32_t resourceId) {
    for (int32_t i = 0; i < controls.size; ++i)
        if (controls.data[i]->widget && controls.data[i]->widget->resourceId == resourceId) return controls.data[i];
    return nullptr;
}

// Until RemoveAll runs, the array still holds pointers to controls already deleted, so a control's
// destructor must not search it.
void DeleteControls(zCArray<CKV2Control*>& controls) {
    for (int32_t i = 0; i < controls.size; ++i) delete controls.data[i];
    controls.RemoveAll();
}
