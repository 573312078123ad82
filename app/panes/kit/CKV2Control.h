#pragma once
// CKV2Control: the behaviour given to one widget of a pane's tree. The pane finds the
// widget by id and attaches a control to it; the control reports what the user did to
// its owner (the pane, or a control made of controls) with the messages of
// PaneMessages.h, and the owner sets or reads its value with kMsgControlSetValue.
// Deleting a control never deletes its widget.
//
// Press tracking, shared by every clickable control: the press message (an owner that
// answers 2 takes the press), then the widget holds the mouse while heartbeat passes
// run until the button goes up; the release counts only when the pointer is then over
// the widget. A pass that deletes the control or its widget ends the press, and nothing
// is touched after it.

#include <cstdint>

#include "app/panes/kit/CLifeToken.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/CWidgetBinding.h"

// The kinds of control.
enum : int32_t {
    kControlCheckbox = 0,
    kControlButton = 1,
    kControlFreeButton = 3,
    kControlTextEdit = 4,
    kControlRadial = 5,
    kControlToggle = 6,
    kControlRadialSelector = 8,
};

// Highlight states: following the pointer, fixed lit, fixed unlit.
enum : int32_t { kHighlightHover = 0, kHighlightLit = 1, kHighlightUnlit = 2 };

class CTimeStep;

// The step stands at the value: nothing left to run.
void JumpStepTo(CTimeStep* step, float value);
// The step runs from where it is toward the new target.
void RetargetStep(CTimeStep* step, float target);
// A hover glow's step: aims at `lit` (at `litInterval` milliseconds a unit) while the
// pointer is over its widget and back at 0 (at `restInterval`) otherwise, restarting
// only when the aim changes; the glow's opacity now, rounded.
int32_t StepGlow(CTimeStep* step, bool over, float lit, float litInterval, float restInterval);
// The hover glow's step a widget keeps as its user object `slot` (a button's is 0); null
// without one.
CTimeStep* GlowStep(CWidget* widget, uint32_t slot = 0);

class CKV2Control : public zCResourceObject {
public:
    CKV2Control() = default;
    ~CKV2Control() override = default;
    CKV2Control(const CKV2Control&) = delete;
    CKV2Control& operator=(const CKV2Control&) = delete;

    // OnControlMessage's answer, with 2 read as 0.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Binds the control to the widget and the owner; the id is the widget's own when -1
    // is given. 22 without a widget or an owner; else Setup's answer.
    zResult Attach(CWidget* widget, zCCmdTarget* owner, void* arg, int32_t id);

    virtual zResult Setup(void* /*arg*/) { return kSuccess; }
    // Rebuilds the look for the widget's size.
    virtual zResult Layout(int32_t /*redraw*/) { return kSuccess; }
    virtual zResult ResetLook() { return kSuccess; }
    virtual zResult Relayout(int32_t /*redraw*/) { return kSuccess; }
    virtual zResult SetHighlighted(int32_t /*on*/, int32_t /*apply*/, int32_t /*redraw*/) { return kSuccess; }
    virtual zResult ClearHighlight() { return kSuccess; }
    virtual zResult SetEnabled(int32_t /*enabled*/, int32_t /*arg*/, int32_t /*redraw*/) { return kSuccess; }
    virtual int32_t IsEnabled() { return 1; }
    // Dims the widget, makes its children deaf and turns its clicks into kMsgDisabledControlClicked.
    virtual zResult Disable();
    virtual int32_t OnControlMessage(uint32_t /*id*/, zCCmdTarget* /*sender*/, int64_t /*param*/, int32_t /*set*/) {
        return 0;
    }

    // Press tracking of a button's press and release messages on the widget; 0.
    static int32_t TrackButton(CKV2Control* control, CWidget* target, zHandledCell* handled, zCPoint* point,
                               uint32_t press, uint32_t release);
    // The left-button-down callback of a disabled control (user data: the control).
    static int32_t OnDisabledClick(uintptr_t control, CWidget* widget, zHandledCell* handled, zCPoint* point);

    int32_t kind = 0;
    int32_t id = -1;
    zCCmdTarget* owner = nullptr;
    CWidget* widget = nullptr;
    int32_t disabledOpacity = 80;
    int32_t enabled = 1;
    int32_t highlight = kHighlightHover;

protected:
    // Press tracking on `target` (the control's widget or one of its parts): sends
    // `press` (0: none) with the point, holds the mouse while the button is down and
    // sends `release` (0: none) when it goes up over the target. True when the release
    // counted (and `released` holds its point in the target's coordinates); false also
    // when a pass deleted the control or the target.
    bool TrackPress(CWidget* target, zHandledCell* handled, zCPoint* point, uint32_t press, uint32_t release,
                    zCPoint* released);
    // A message to the owner, sender the control; 0 without an owner.
    int32_t Tell(uint32_t message, int64_t param);
    // 1 when the widget (the control's own when null) is the pointer's widget on its
    // backdrop.
    int32_t IsUnderPointer(CWidget* target = nullptr);
    // Sets the text child with the label of the string table's entry for `stringId`;
    // nothing when the child is missing or the table has no entry.
    zResult SetLabelFromTable(uint32_t childId, uint32_t stringId, int32_t redraw);
    // Replaces (deleting) the user object in the widget's slot.
    void PutUserObject(uint32_t slot, zCCmdTarget* object);

    // Stores a callback on the widget (user data: the control) and subscribes the
    // widget and its ancestors to the event kind. The callbacks go with the control.
    template <int32_t Slot>
    void Listen(typename CWidgetSlot<Slot>::Fn fn, uint32_t eventBit) {
        binding_.Bind<Slot>(fn, reinterpret_cast<uintptr_t>(this));
        if (widget) widget->EnableEvents(eventBit, 1);
    }
    // The time step kept as the widget's user object 0, or null.
    CTimeStep* HoverStep();
    // The fixed states of the controls with a hover: lit (on) or unlit, the hover step
    // standing at the lit or the resting value. The step; null (nothing changed) without
    // one.
    CTimeStep* FixHighlight(int32_t on, float lit, float resting);
    // Back to following the pointer; only a control with a hover step changes.
    zResult FollowPointer();
    // The enabled switch of the buttons: the widget's active flag, the highlight fixed
    // unlit while disabled (applied when arg is set) and, unless `dimmed` is -1, the
    // opacity 255 or `dimmed`. Nothing when the state is already so.
    zResult SwitchEnabled(int32_t enable, int32_t arg, int32_t redraw, int32_t dimmed);

    CWidgetBinding binding_;
    CLifeToken life_;
};

// The controls a pane owns: the one whose id is `id` (null for none), the one attached to
// the widget of resource `resourceId`, and every control deleted with the array emptied.
CKV2Control* FindControlById(const zCArray<CKV2Control*>& controls, uint32_t id);
CKV2Control* FindControlByWidgetId(const zCArray<CKV2Control*>& controls, uint32_t resourceId);
void DeleteControls(zCArray<CKV2Control*>& controls);
