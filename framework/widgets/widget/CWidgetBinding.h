#pragma once
// CWidgetBinding: a listener's lifetime-safe hold on one widget. Whatever callbacks the
// listener stores through the binding are taken off the widget again when the binding
// goes (so a widget never calls a listener that is gone), and when the widget is
// deleted first the binding lets go of it without touching it (so the listener never
// calls a widget that is gone). A listener that outlives nothing needs no binding: a
// widget's callbacks into its own ancestors die with them.
//
// With no callbacks bound it is a plain watch: drag loops ask it whether the widget
// still lives and is still in the tree it was in.
//
// A binding knows its widget by address and the widget knows its bindings, so a
// binding can be neither copied nor moved: keep it as a member of the listener.

#include <cstdint>

#include "framework/widgets/widget/CWidget.h"

// The callback type and setter of each slot, so that binding a callback to the wrong
// slot does not compile.
template <int32_t Slot>
struct CWidgetSlot;

#define ZORVIK_WIDGET_SLOT(SlotIndex, FnType, Setter)                                  \
    template <>                                                                        \
    struct CWidgetSlot<SlotIndex> {                                                    \
        using Fn = FnType;                                                             \
        static constexpr void (CWidget::*set)(FnType, uintptr_t) = &CWidget::Setter;   \
    };

ZORVIK_WIDGET_SLOT(kCallbackKeyDown, WidgetKeyCallback, SetKeyDownCallback)
ZORVIK_WIDGET_SLOT(kCallbackKeyUp, WidgetKeyCallback, SetKeyUpCallback)
ZORVIK_WIDGET_SLOT(kCallbackTimer, WidgetTimerCallback, SetTimerCallback)
ZORVIK_WIDGET_SLOT(kCallbackHeartbeat, WidgetHeartbeatCallback, SetHeartbeatCallback)
ZORVIK_WIDGET_SLOT(kCallbackMouseMove, WidgetPointCallback, SetMouseMoveCallback)
ZORVIK_WIDGET_SLOT(kCallbackLeftDown, WidgetPointCallback, SetLeftDownCallback)
ZORVIK_WIDGET_SLOT(kCallbackLeftUp, WidgetPointCallback, SetLeftUpCallback)
ZORVIK_WIDGET_SLOT(kCallbackMiddleDown, WidgetPointCallback, SetMiddleDownCallback)
ZORVIK_WIDGET_SLOT(kCallbackMiddleUp, WidgetPointCallback, SetMiddleUpCallback)
ZORVIK_WIDGET_SLOT(kCallbackRightDown, WidgetPointCallback, SetRightDownCallback)
ZORVIK_WIDGET_SLOT(kCallbackRightUp, WidgetPointCallback, SetRightUpCallback)
ZORVIK_WIDGET_SLOT(kCallbackCommand, WidgetCommandCallback, SetCommandCallback)
ZORVIK_WIDGET_SLOT(kCallbackRender, WidgetRenderCallback, SetRenderCallback)
ZORVIK_WIDGET_SLOT(kCallbackWheel, WidgetWheelCallback, SetWheelCallback)

#undef ZORVIK_WIDGET_SLOT

class CWidgetBinding {
public:
    CWidgetBinding() = default;
    explicit CWidgetBinding(CWidget* widget) { Attach(widget); }
    // Unbinds.
    ~CWidgetBinding() { Release(); }
    CWidgetBinding(const CWidgetBinding&) = delete;
    CWidgetBinding& operator=(const CWidgetBinding&) = delete;

    // Holds the widget (null holds nothing), after releasing the one held before.
    void Attach(CWidget* widget);
    // Takes the callbacks this binding stored off the widget, where the slot still
    // holds them (a callback stored over them since is left alone; the event mask is
    // not changed), and lets go of the widget.
    void Release();

    // Stores the callback through the slot's setter, as a direct call would (the kind's
    // mask bit is enabled), and remembers it for Release. Nothing without a widget.
    template <int32_t Slot>
    void Bind(typename CWidgetSlot<Slot>::Fn fn, uintptr_t userData) {
        if (!widget_) return;
        (widget_->*CWidgetSlot<Slot>::set)(fn, userData);
        bound_[Slot] = widget_->callbacks[Slot];
    }

    // The widget while it lives; null once it was deleted, or after Release.
    CWidget* Widget() const { return widget_; }
    // True while the widget lives and has not been taken out of the tree it was in
    // when attached (by itself or with an ancestor).
    bool InTree() const { return widget_ && !leftTree_; }

    // Called by CWidget: the widget is being deleted; every binding lets go of it.
    static void WidgetDeleted(CWidget* widget);
    // Called by CWidget: the subtree under `top` has been taken out of its tree.
    static void SubtreeLeftTree(CWidget* top);

private:
    void Unlink();

    CWidget* widget_ = nullptr;
    bool leftTree_ = false;
    CWidget::CallbackPair bound_[kCallbackCount];
    // The widget's list of bindings.
    CWidgetBinding* previous_ = nullptr;
    CWidgetBinding* next_ = nullptr;
};
