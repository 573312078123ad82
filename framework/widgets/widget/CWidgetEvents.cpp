// Callbacks, the event mask, dispatch through the tree, hit testing and the focus path.
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/CWidget.h"

namespace {

// Lets callbacks of different signatures share one slot type. A null pointer stays null through
// the cast, so the tests on pair.fn still work.
template <class Fn>
WidgetCallback Erase(Fn fn) {
    return reinterpret_cast<WidgetCallback>(fn);
}

// Undoes Erase. Fn must be exactly the type the setter of that slot took, because calling a
// function through a different type is undefined.
template <class Fn>
Fn Typed(WidgetCallback fn) {
    return reinterpret_cast<Fn>(fn);
}

}  // namespace

// ---- class handlers ----

int32_t CWidget::OnKeyDown(zHandledCell*, int32_t) { return 0; }
// These defaults return 0 and leave the handled cell alone, so an event that meets no callback and
// no handler of its own passes on to the next widget in the dispatch order.
int32_t CWidget::OnKeyUp(zHandledCell*, int32_t) { return 0; }
int32_t CWidget::OnTimer(zHandledCell*, int32_t) { return 0; }
int32_t CWidget::OnHeartbeat() { return 0; }
int32_t CWidget::OnMouseMove(zHandledCell*, zCPoint*) { return 0; }
int32_t CWidget::OnLeftDown(zHandledCell*, zCPoint*) { return 0; }
int32_t CWidget::OnLeftUp(zHandledCell*, zCPoint*) { return 0; }
int32_t CWidget::OnMiddleDown(zHandledCell*, zCPoint*) { return 0; }
int32_t CWidget::OnMiddleUp(zHandledCell*, zCPoint*) { return 0; }
int32_t CWidget::OnWheel(zHandledCell*, zCPoint*, zCPoint*) { return 0; }
int32_t CWidget::OnRightDown(zHandledCell*, zCPoint*) { return 0; }
int32_t CWidget::OnRightUp(zHandledCell*, zCPoint*) { return 0; }

// ---- callbacks and the mask ----

void CWidget::StoreCallback(int32_t slot, WidgetCallback fn, uintptr_t userData, uint32_t bit) {
    // Function and user data are replaced together, so a callback is never called with the data of
    // the one before it.
    callbacks[slot].fn = fn;
    callbacks[slot].userData = userData;
    // The bit is set on this widget alone. Dispatch starts at the top and turns back at a widget
    // without the bit, so the ancestors need it too before an event gets this far. A null callback
    // also sets the bit, and the class handler then answers.
    if (bit) EnableEvents(bit, 0);
}

// Key down and key up share one mask bit, so setting either callback lets both kinds of event in;
// the one without a callback goes to its class handler. The button pairs below work the same way.
void CWidget::SetKeyDownCallback(WidgetKeyCallback fn, uintptr_t u) {
    StoreCallback(kCallbackKeyDown, Erase(fn), u, kEventKeys);
}
void CWidget::SetKeyUpCallback(WidgetKeyCallback fn, uintptr_t u) {
    StoreCallback(kCallbackKeyUp, Erase(fn), u, kEventKeys);
}
void CWidget::SetTimerCallback(WidgetTimerCallback fn, uintptr_t u) {
    StoreCallback(kCallbackTimer, Erase(fn), u, kEventTimer);
}
void CWidget::SetHeartbeatCallback(WidgetHeartbeatCallback fn, uintptr_t u) {
    StoreCallback(kCallbackHeartbeat, Erase(fn), u, kEventHeartbeat);
}
void CWidget::SetMouseMoveCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackMouseMove, Erase(fn), u, kEventMouseMove);
}
void CWidget::SetLeftDownCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackLeftDown, Erase(fn), u, kEventLeftButton);
}
void CWidget::SetLeftUpCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackLeftUp, Erase(fn), u, kEventLeftButton);
}
void CWidget::SetMiddleDownCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackMiddleDown, Erase(fn), u, kEventMiddleButton);
}
void CWidget::SetMiddleUpCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackMiddleUp, Erase(fn), u, kEventMiddleButton);
}
void CWidget::SetRightDownCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackRightDown, Erase(fn), u, kEventRightButton);
}
void CWidget::SetRightUpCallback(WidgetPointCallback fn, uintptr_t u) {
    StoreCallback(kCallbackRightUp, Erase(fn), u, kEventRightButton);
}
void CWidget::SetCommandCallback(WidgetCommandCallback fn, uintptr_t u) {
    StoreCallback(kCallbackCommand, Erase(fn), u, kEventCommands);
}
// No bit is passed, because Render looks at the slot directly and drawing does not consult the
// event mask.
void CWidget::SetRenderCallback(WidgetRenderCallback fn, uintptr_t u) {
    StoreCallback(kCallbackRender, Erase(fn), u, 0);
}
void CWidget::SetWheelCallback(WidgetWheelCallback fn, uintptr_t u) {
    StoreCallback(kCallbackWheel, Erase(fn), u, kEventWheel);
}

// An index outside the table and an empty slot both give null. The pointer returned has the erased
// type and must be cast back to the slot's own type before it is called.
WidgetCallback CWidget::GetCallback(int32_t index) {
    if (index < 0 || index >= kCallbackCount) return nullptr;
    return callbacks[index].fn;
}

namespace {

// The walk of the subtree setters: a widget without the bit ends it below itself.
template <class Fn>
void SetTree(CWidget* w, uint32_t bit, void (CWidget::*setter)(Fn, uintptr_t),
             void (CWidget::*tree)(Fn, uintptr_t, int32_t), Fn fn, uintptr_t userData, int32_t skipSelf) {
    // The bit is tested even when the widget itself is to be skipped, so a top widget without it
    // leaves the whole subtree unchanged.
    if (!(w->GetEventMask() & bit)) return;
    if (!skipSelf) (w->*setter)(fn, userData);
    // skipSelf spares only the widget the call began with: the children get 0 and store the
    // callback themselves. Going through the tree setter repeats the mask test at each level.
    for (int32_t i = 0; i < w->GetChildCount(); ++i) (w->GetChildAt(i)->*tree)(fn, userData, 0);
}

}  // namespace

// Makes one subtree setter out of the single setter of the same kind. Bit must be the one that
// single setter enables, or the walk would stop at the wrong widgets.
#define ZORVIK_TREE_SETTER(Kind, FnType, Bit)                                                                      \
    void CWidget::SetTree##Kind##Callback(FnType fn, uintptr_t userData, int32_t skipSelf) {                        \
        SetTree<FnType>(this, Bit, &CWidget::Set##Kind##Callback, &CWidget::SetTree##Kind##Callback, fn, userData, \
                        skipSelf);                                                                                 \
    }

// There is no entry for the render callback, which has no mask bit for the walk to test.
ZORVIK_TREE_SETTER(KeyDown, WidgetKeyCallback, kEventKeys)
ZORVIK_TREE_SETTER(KeyUp, WidgetKeyCallback, kEventKeys)
ZORVIK_TREE_SETTER(Timer, WidgetTimerCallback, kEventTimer)
ZORVIK_TREE_SETTER(Heartbeat, WidgetHeartbeatCallback, kEventHeartbeat)
ZORVIK_TREE_SETTER(MouseMove, WidgetPointCallback, kEventMouseMove)
ZORVIK_TREE_SETTER(LeftDown, WidgetPointCallback, kEventLeftButton)
ZORVIK_TREE_SETTER(LeftUp, WidgetPointCallback, kEventLeftButton)
ZORVIK_TREE_SETTER(MiddleDown, WidgetPointCallback, kEventMiddleButton)
ZORVIK_TREE_SETTER(MiddleUp, WidgetPointCallback, kEventMiddleButton)
ZORVIK_TREE_SETTER(RightDown, WidgetPointCallback, kEventRightButton)
ZORVIK_TREE_SETTER(RightUp, WidgetPointCallback, kEventRightButton)
ZORVIK_TREE_SETTER(Command, WidgetCommandCallback, kEventCommands)
ZORVIK_TREE_SETTER(Wheel, WidgetWheelCallback, kEventWheel)

#undef ZORVIK_TREE_SETTER

void CWidget::EnableEvents(uint32_t bits, int32_t propagate) {
    eventMask |= bits;
    // The climb goes on to the root even where a bit was already set, since an ancestor further up
    // may still lack it.
    if (propagate && parent) parent->EnableEvents(bits, propagate);
}

// Ancestors keep their bits. The children keep theirs too, but tree dispatch no longer gets to
// them through this widget.
void CWidget::DisableEvents(uint32_t bits) { eventMask &= ~bits; }

// ---- dispatch ----

int32_t CWidget::DispatchKey(bool down, zHandledCell* handled, int32_t key) {
    // A widget that is hidden, inactive or without the bit closes off its whole subtree. Two
    // things end a dispatch: a nonzero result, which is handed up unchanged, and a nonzero handled
    // cell, for which 0 is returned.
    if (!visible || !active || !(eventMask & kEventKeys)) return 0;
    // Only a current child is followed, so a stale pointer never leads out of the tree.
    if (focusPath && focusPath != this && IndexOfChild(focusPath) >= 0) {
        // The end of the focus path is asked first and the key then comes back up. If a focused
        // field leaves the key alone, the panel around it is next, then the root. A path pointing
        // to the widget itself marks the end and is not followed.
        int32_t result = down ? focusPath->DispatchKeyDown(handled, key) : focusPath->DispatchKeyUp(handled, key);
        if (result != 0) return result;
        if (*handled) return 0;
    }
    const CallbackPair& pair = callbacks[down ? kCallbackKeyDown : kCallbackKeyUp];
    if (pair.fn) return Typed<WidgetKeyCallback>(pair.fn)(pair.userData, this, handled, key);
    return down ? OnKeyDown(handled, key) : OnKeyUp(handled, key);
}

int32_t CWidget::DispatchKeyDown(zHandledCell* handled, int32_t key) { return DispatchKey(true, handled, key); }

int32_t CWidget::DispatchKeyUp(zHandledCell* handled, int32_t key) { return DispatchKey(false, handled, key); }

int32_t CWidget::DispatchTimer(zHandledCell* handled, int32_t value) {
    if (!visible || !active || !(eventMask & kEventTimer)) return 0;
    // Children come before the widget itself, and the first one to fill the handled cell keeps the
    // event from the rest.
    for (int32_t i = 0; i < children.size; ++i) {
        int32_t result = children.data[i]->DispatchTimer(handled, value);
        if (result != 0) return result;
        if (*handled) return 0;
    }
    const CallbackPair& pair = callbacks[kCallbackTimer];
    if (pair.fn) return Typed<WidgetTimerCallback>(pair.fn)(pair.userData, this, handled, value);
    return OnTimer(handled, value);
}

int32_t CWidget::DispatchHeartbeat() {
    if (!visible || !active || !(eventMask & kEventHeartbeat)) return 0;
    // There is no handled cell here, so every child gets its turn unless a result is nonzero or
    // the window is gone. Counting down means that a child taking itself out of the list does not
    // shift those still to come.
    for (int32_t i = children.size - 1; i >= 0; --i) {
        int32_t result = children.data[i]->DispatchHeartbeat();
        if (result != 0) return result;
        // A heartbeat may close the window, and this tree with it.
        if (!GetCurrentWindow()) return 0;
    }
    const CallbackPair& pair = callbacks[kCallbackHeartbeat];
    if (pair.fn) return Typed<WidgetHeartbeatCallback>(pair.fn)(pair.userData, this);
    return OnHeartbeat();
}

int32_t CWidget::DispatchPointer(PointerKind kind, zHandledCell* handled, zCPoint* point, zCPoint* delta) {
    // Both tables are indexed by the value of PointerKind, so their entries must stay in its
    // order. Down and up share a bit but have separate slots.
    static constexpr uint32_t kBits[] = {kEventMouseMove,    kEventLeftButton,  kEventLeftButton,  kEventMiddleButton,
                                         kEventMiddleButton, kEventRightButton, kEventRightButton, kEventWheel};
    static constexpr int32_t kSlots[] = {kCallbackMouseMove, kCallbackLeftDown,  kCallbackLeftUp,  kCallbackMiddleDown,
                                         kCallbackMiddleUp,  kCallbackRightDown, kCallbackRightUp, kCallbackWheel};
    const int k = int(kind);
    if (!visible || !active || !(eventMask & kBits[k])) return 0;
    // The point arrives in the parent's coordinates and is tested against bounds, so effects drawn
    // in the outer margin do not catch the pointer.
    if (!bounds.Contains(*point)) return 0;
    zCPoint local = *point - TopLeft();

    // Child 0 is drawn on top and is therefore asked first; a widget gets the event only after all
    // its children let it pass.
    for (int32_t i = 0; i < children.size; ++i) {
        CWidget* child = children.data[i];
        // Each child gets a fresh copy, so a change made through the pointer cannot reach its
        // siblings.
        zCPoint childPoint = local;
        int32_t result = 0;
        switch (kind) {
            case PointerKind::MouseMove:
                result = child->DispatchMouseMove(handled, &childPoint);
                break;
            case PointerKind::LeftDown:
                result = child->DispatchLeftDown(handled, &childPoint);
                break;
            case PointerKind::LeftUp:
                result = child->DispatchLeftUp(handled, &childPoint);
                break;
            case PointerKind::MiddleDown:
                result = child->DispatchMiddleDown(handled, &childPoint);
                break;
            case PointerKind::MiddleUp:
                result = child->DispatchMiddleUp(handled, &childPoint);
                break;
            case PointerKind::RightDown:
                result = child->DispatchRightDown(handled, &childPoint);
                break;
            case PointerKind::RightUp:
                result = child->DispatchRightUp(handled, &childPoint);
                break;
            case PointerKind::Wheel: {
                zCPoint childDelta = *delta;
                // DispatchWheel takes the movement before the point, the reverse of
                // DispatchPointer.
                result = child->DispatchWheel(handled, &childDelta, &childPoint);
                break;
            }
        }
        if (result != 0) return result;
        if (*handled) return 0;
    }

    // The test comes after the children, so a widget that fails it is transparent itself while its
    // children can still be hit. Returning 0 with the cell empty lets the parent try the next
    // sibling behind.
    if (!HitTest(&local)) return 0;
    const bool focused = kind == PointerKind::LeftDown && canFocus;
    // Focus moves before the handler runs, so a handler that gives it to another widget has the
    // last word.
    if (focused) TakeFocus(1);

    const CallbackPair& pair = callbacks[kSlots[k]];
    int32_t result = 0;
    if (pair.fn) {
        // The wheel callback takes the point first and then the movement, while OnWheel below
        // takes them the other way round.
        result = kind == PointerKind::Wheel
                     ? Typed<WidgetWheelCallback>(pair.fn)(pair.userData, this, handled, &local, delta)
                     : Typed<WidgetPointCallback>(pair.fn)(pair.userData, this, handled, &local);
    } else {
        switch (kind) {
            case PointerKind::MouseMove:
                result = OnMouseMove(handled, &local);
                break;
            case PointerKind::LeftDown:
                result = OnLeftDown(handled, &local);
                break;
            case PointerKind::LeftUp:
                result = OnLeftUp(handled, &local);
                break;
            case PointerKind::MiddleDown:
                result = OnMiddleDown(handled, &local);
                break;
            case PointerKind::MiddleUp:
                result = OnMiddleUp(handled, &local);
                break;
            case PointerKind::RightDown:
                result = OnRightDown(handled, &local);
                break;
            case PointerKind::RightUp:
                result = OnRightUp(handled, &local);
                break;
            case PointerKind::Wheel:
                result = OnWheel(handled, delta, &local);
                break;
        }
    }
    if (result != 0) return result;
    // A focusable widget always keeps the left press that reached it.
    if (focused && *handled == 0) *handled = reinterpret_cast<zHandledCell>(this);
    return 0;
}

int32_t CWidget::DispatchMouseMove(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::MouseMove, h, p, nullptr);
}
int32_t CWidget::DispatchLeftDown(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::LeftDown, h, p, nullptr);
}
int32_t CWidget::DispatchLeftUp(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::LeftUp, h, p, nullptr);
}
int32_t CWidget::DispatchMiddleDown(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::MiddleDown, h, p, nullptr);
}
int32_t CWidget::DispatchMiddleUp(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::MiddleUp, h, p, nullptr);
}
int32_t CWidget::DispatchRightDown(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::RightDown, h, p, nullptr);
}
int32_t CWidget::DispatchRightUp(zHandledCell* h, zCPoint* p) {
    return DispatchPointer(PointerKind::RightUp, h, p, nullptr);
}
int32_t CWidget::DispatchWheel(zHandledCell* h, zCPoint* delta, zCPoint* p) {
    return DispatchPointer(PointerKind::Wheel, h, p, delta);
}

// Commands run the other way from the rest: the widget is asked first and its children after it.
// With no handled cell, only a nonzero result stops the walk.
int32_t CWidget::DispatchCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    if (!visible || !active || !(eventMask & kEventCommands)) return 0;
    const CallbackPair& pair = callbacks[kCallbackCommand];
    int32_t result =
        pair.fn ? Typed<WidgetCommandCallback>(pair.fn)(pair.userData, this, id, p1, p2) : OnCommand(id, p1, p2);
    if (result != 0) return result;
    for (int32_t i = 0; i < children.size; ++i) {
        result = children.data[i]->DispatchCommand(id, p1, p2);
        if (result != 0) return result;
    }
    return 0;
}

void CWidget::FindRolloverWidget(CWidget** cell, zCPoint* point) {
    // The cell must hold null on entry, or nothing is searched. The event mask plays no part, so a
    // widget that takes no mouse events can be found as well.
    if (!visible || !active || !bounds.Contains(*point)) return;
    zCPoint local = *point - TopLeft();
    for (int32_t i = 0; i < children.size && !*cell; ++i) {
        zCPoint childPoint = local;
        children.data[i]->FindRolloverWidget(cell, &childPoint);
    }
    // Reached with an empty cell only if no child claimed the point, so the deepest and frontmost
    // hit wins.
    if (!*cell && HitTest(&local)) *cell = this;
}

// The point is ignored here: with a nonzero threshold the whole rectangle counts as hit, with zero
// none of it.
int32_t CWidget::HitTest(zCPoint*) { return hitThreshold != 0; }

CWidget* CWidget::WidgetAt(zCPoint* point) {
    if (!visible || !active) return nullptr;
    // The point is in this widget's own coordinates, unlike in FindRolloverWidget, so it is
    // compared with the size and not with bounds.
    if (point->x < 0 || point->x > GetWidth() || point->y < 0 || point->y > GetHeight()) return nullptr;
    for (int32_t i = 0; i < children.size; ++i) {
        CWidget* child = children.data[i];
        // For a child at (10,10) the point (15,12) becomes (5,2).
        zCPoint childPoint = *point - child->TopLeft();
        if (CWidget* found = child->WidgetAt(&childPoint)) return found;
    }
    return HitTest(point) ? this : nullptr;
}

// ---- focus ----

void CWidget::TakeFocus(int32_t announce) {
    // Passing itself as the child makes its own focusPath point to itself, which marks the end of
    // the path.
    if (visible && active) SetFocusPath(this, this, announce);
}

void CWidget::RequestFocus(int32_t announce) { TakeFocus(announce); }

void CWidget::SetFocusPath(CWidget* child, CWidget* target, int32_t announce) {
    if (!visible || !active) return;
    // Each level remembers the child that leads to the focus. For a button in a panel, the button
    // points to itself, the panel to the button and the root to the panel. A hidden or inactive
    // ancestor stops the climb, and the levels above it keep their old path. Target and announce
    // are only handed on.
    focusPath = child;
    if (parent) parent->SetFocusPath(this, target, announce);
}

int32_t CWidget::HasFocus() {
    // The answer comes from the root down, because a widget's own focusPath may be left over from
    // an earlier focus that has since moved elsewhere.
    CWidget* root = GetRoot();
    CWidget* at = root->focusPath;
    if (at == this) return 1;
    // The pointer is looked up among the current children before it is followed, so a widget
    // already removed is compared but never read.
    if (at == root || !at || root->IndexOfChild(at) < 0) return 0;
    for (;;) {
        // A widget anywhere along the path below the root answers 1, so the panel around a focused
        // button does too.
        if (at == this) return 1;
        CWidget* next = at->focusPath;
        // The path ends at a widget that holds the focus itself, at a gap, or at a
        // pointer that no longer leads to a child.
        if (!next || next == at || at->IndexOfChild(next) < 0) return 0;
        at = next;
    }
}
