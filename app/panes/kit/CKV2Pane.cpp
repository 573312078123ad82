/*
 * Loads a pane's root widget, puts it under a parent and drives its showing, its hiding and its
 * slide between two placements. Create has to succeed first: it binds the callbacks and makes a
 * slide track for each axis on which the two positions differ. Show and Hide ask a hook, then
 * either switch the root at once or start a fade, whose heartbeat leads to EndFade for the closing
 * steps. With animation, SetPlacement only aims the tracks, and OnSlideHeartbeat moves the root.
 * The fade keeps its clock and direction on the transition widget, the slide its tracks in the
 * root's user objects 0 and 1.
 */
#include "app/panes/kit/CKV2Pane.h"

#include <cmath>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/paint/PaintMessages.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/core/time/CTimeTrack.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shape/CRoRectWidget.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/transition/CTransitionWidget.h"

namespace {

// Slide tracks: one unit per 1.5 ms.
constexpr float kSlideInterval = 1.5f;
constexpr float kSlideStep = 1.0f;
constexpr int32_t kReturnKey = 13;
constexpr int32_t kEscapeKey = 27;

// A kind outside the four gives null, which Create reports as kResourceNotFound, just like a
// resource that fails to load.
CWidget* LoadRoot(uint32_t kind, uint32_t id) {
    switch (kind) {
        case kPaneKindWidget:
            return CWidget::CreateFromRes(id, nullptr, nullptr);
        case kPaneKindColour:
            return CCoWidget::CreateFromRes(id, nullptr, nullptr);
        case kPaneKindImage:
            return CImWidget::CreateFromRes(id, nullptr, nullptr);
        case kPaneKindRoundRect:
            return CRoRectWidget::CreateFromRes(id, nullptr, nullptr);
        default:
            return nullptr;
    }
}

// Coordinates that are not numbers never count as equal.
bool SameCoordinate(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

// The axis number is also the user object slot: 0 for x, 1 for y. Null means that the pane does
// not slide along that axis, or that there is no root.
CTimeStep* SlideTrack(CWidget* root, int32_t axis) {
    return root ? dynamic_cast<CTimeStep*>(root->GetUserObject(static_cast<uint32_t>(axis))) : nullptr;
}

// Returns a reference, so the callers that assign to it write straight into the layout spec.
float& SpecAxis(CWidgetLayoutSpec* spec, int32_t axis) { return axis == 0 ? spec->x : spec->y; }
float PointAxis(const zCFPoint& p, int32_t axis) { return axis == 0 ? p.x : p.y; }

}  // namespace

int32_t CKV2Pane::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    // A nonzero answer from OnMessage ends the message here, so a pane can keep kMsgPaneReposition
    // from reaching the layout code below.
    if (const int32_t result = OnMessage(id, sender, param, set)) return result;
    if (id == kMsgPaneReposition) {
        const zCPoint* size = kMsgPaneReposition.Arg(param);
        if (size) {
            const zCPoint previous = *size;
            (void)OnWindowResized(previous, 0);  // pane layout is best effort: a pane that cannot move keeps its place
        }
    }
    return 0;
}

zResult CKV2Pane::Create(CWidget* newOwner, CWidget* parent) {
    owner = newOwner;
    if (!parent) {
        CWidgetShell* shell = GetWidgetShell();
        parent = shell ? shell->GetWindowRoot(shell->GetCurrentWindow()) : nullptr;
    }
    if (rootResourceId == -1 || !parent) return kResourceNotFound;
    CWidget* root = LoadRoot(rootKind, static_cast<uint32_t>(rootResourceId));
    if (!root) return kResourceNotFound;
    // Until AddChild succeeds the root belongs to this method and is deleted directly. From then
    // on the parent holds it, and later failures go through DiscardRoot.
    if (const zResult added = parent->AddChild(root, 0)) {
        delete root;
        return added;
    }
    rootWidget = root;
    if (handleId != -1) {
        handle = rootWidget->FindById(static_cast<uint32_t>(handleId));
        if (!handle) {
            DiscardRoot();
            return kResourceNotFound;
        }
        handleBinding_.Attach(handle);
        handleBinding_.Bind<kCallbackLeftDown>(OnHandlePressed, reinterpret_cast<uintptr_t>(this));
        handle->EnableEvents(kEventLeftButton, 1);
    }
    rootBinding_.Attach(rootWidget);
    rootBinding_.Bind<kCallbackHeartbeat>(OnRootHeartbeat, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventHeartbeat, 1);
    rootBinding_.Bind<kCallbackWheel>(OnRootWheel, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventWheel, 1);

    // Expanded (0, 100) and collapsed (0, -200) differ only in y, so the loop skips axis 0 and
    // stores one track in slot 1. Two equal positions leave the pane without tracks, and
    // SetPlacement then moves nothing.
    const bool differ = !SameCoordinate(expandedPosition.x, collapsedPosition.x) ||
                        !SameCoordinate(expandedPosition.y, collapsedPosition.y);
    if (differ) {
        const zCFPoint at = PlacementPosition(placement);
        for (int32_t axis = 0; axis < 2; ++axis) {
            if (SameCoordinate(PointAxis(expandedPosition, axis), PointAxis(collapsedPosition, axis))) continue;
            const float value = PointAxis(at, axis);
            // Start and target are the same value, so the new track stands still at the current
            // placement until SetPlacement aims it elsewhere.
            auto* track = new CTimeStep(value, value, kSlideInterval, kSlideStep, 0);
            if (!track) {
                DiscardRoot();
                return kCreateObjectError;
            }
            rootWidget->SetUserObject(static_cast<uint32_t>(axis), track);
        }
        // Takes the heartbeat over from OnRootHeartbeat, which OnSlideHeartbeat calls first so
        // that the cursor work goes on.
        rootBinding_.Bind<kCallbackHeartbeat>(OnSlideHeartbeat, reinterpret_cast<uintptr_t>(this));
    }
    // Runs last, when the root, the handle, the callbacks and the tracks are all in place. A
    // failure takes the whole tree down again.
    const zResult setup = Setup();
    if (setup != kSuccess) DiscardRoot();
    return setup;
}

// The bindings are released while their widgets still exist, and the members are cleared before
// the root is deleted, so code that runs during the deletion finds no root. A second call does
// nothing.
void CKV2Pane::DiscardRoot() {
    if (!rootWidget) return;
    handleBinding_.Release();
    rootBinding_.Release();
    CWidget* root = rootWidget;
    rootWidget = nullptr;
    handle = nullptr;
    if (root->parent) {
        (void)root->parent->DeleteChild(root, 0);
    } else {
        delete root;
    }
}

int32_t CKV2Pane::IsShown() { return rootWidget && rootWidget->IsVisible() ? 1 : 0; }

// ---- showing and hiding ----

zResult CKV2Pane::Show(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2, zCCmdTarget* newOwner) {
    if (!rootWidget) return kHandledResult;
    if (rootWidget->IsVisible()) return kSuccess;
    if (newOwner) owner = newOwner;
    CPGXBackdrop* main = MainBackdrop();
    // Without a main backdrop, or with pane animation switched off, a requested fade becomes an
    // immediate show.
    if (!main || !main->paneAnimationEnabled) fade = 0;
    if (modal) ModalPaneOpened(main);
    const zResult hook = OnShowing(0, redraw, arg, arg2);
    // The hook can end the showing with success: the root is not revealed here, and what
    // ModalPaneOpened did for a modal pane stays in force.
    if (hook == kHandledResult) return kSuccess;
    if (hook != kSuccess) {
        // The pane stays hidden: the counter and the menus go back as they were.
        if (modal) ModalPaneClosed(main);
        return hook;
    }
    rootWidget->BringToFront(0);
    CBackdrop* backdrop = BackdropOf(rootWidget);
    if (fade && backdrop) {
        CBackdropStateGuard hold(backdrop);
        if (CTransitionWidget* transition = MakeTransition(backdrop, true)) {
            // OnShown is not called yet on this path; EndFade calls it when the fade is over. If
            // no transition could be made, control falls through and the root appears at once.
            RunFade(backdrop, transition, true);
            return kSuccess;
        }
    }
    RevealRoot(backdrop, redraw);
    return OnShown();
}

zResult CKV2Pane::Hide(int32_t fade, int32_t redraw, int32_t reason, int32_t value) {
    if (!rootWidget) return kHandledResult;
    if (!rootWidget->IsVisible()) return kSuccess;
    CPGXBackdrop* main = MainBackdrop();
    if (!main || !main->paneAnimationEnabled) fade = 0;
    if (modal) ModalPaneClosed(main);
    Send(MsgTo::kBackbone, kMsgTrackPointer, this);
    const zResult hook = OnHiding(fade, redraw, reason, value);
    if (hook == kHandledResult) return kSuccess;
    if (hook != kSuccess) {
        // The pane stays shown: so do its hold on the counter and the menus.
        if (modal) ModalPaneOpened(main);
        return hook;
    }
    CBackdrop* backdrop = BackdropOf(rootWidget);
    // Done before the root is hidden, so a modal pane no longer holds the capture while it fades
    // out.
    if (modal && backdrop) ReleaseCapture(backdrop);
    if (!fade || !backdrop) {
        (void)rootWidget->SetVisible(0, redraw);
        const zResult hidden = OnHidden(reason, value);
        // OnHideFinished follows only a plain kSuccess. kCompletedSuccessfully skips it and is
        // still reported to the caller as success.
        if (hidden == kSuccess) return OnHideFinished();
        return hidden == kCompletedSuccessfully ? kSuccess : hidden;
    }
    // Made while the root is still visible, since the transition takes its image from the root.
    CTransitionWidget* transition = MakeTransition(backdrop, false);
    if (!transition) {
        (void)rootWidget->SetVisible(0, redraw);
        return kSuccess;
    }
    RunFade(backdrop, transition, false);
    (void)rootWidget->SetVisible(0, 0);
    // On this path OnHidden runs as the fade starts, while OnHideFinished waits for EndFade.
    const zResult hidden = OnHidden(reason, value);
    return hidden == kSuccess || hidden == kCompletedSuccessfully ? kSuccess : hidden;
}

void CKV2Pane::RunFade(CBackdrop* backdrop, CTransitionWidget* transition, bool showing) {
    // Showing runs the phase from 1 down to 0, hiding from 0 up to 1, so `1.0f - from` is the end
    // in both cases. The fade times are in seconds and the track gets them times 1000: 0.25
    // becomes 250.
    const float from = showing ? 1.0f : 0.0f;
    const float seconds = showing ? showFadeTime : hideFadeTime;
    (void)transition->SetPhase(from, 0);
    (void)transition->SetVisible(1, 0);
    // The direction is kept on the transition itself, where OnFadeHeartbeat and EndFade read it
    // back.
    transition->SetUserValue(0, showing ? 1 : 0);
    transition->SetUserObject(0, new CTimeTrack(from, 1.0f - from, seconds * 1000.0f, 0.0f, CTimeTrack::kOnce, 1));
    // A pane whose root holds the capture itself (its showing hook took it) is held through
    // the fade as a modal one is: the hidden root would leave every key to the window.
    const zCArray<CWidget*>& stack = backdrop->captureStack;
    const bool rootHolds = stack.size > 0 && stack.data[stack.size - 1] == rootWidget;
    if (modal || rootHolds) (void)backdrop->PushCaptureModal(transition);
    fadeBinding_.Attach(transition);
    fadeBinding_.Bind<kCallbackHeartbeat>(OnFadeHeartbeat, reinterpret_cast<uintptr_t>(this));
    transition->EnableEvents(kEventHeartbeat, 1);
    fadeBinding_.Bind<kCallbackKeyDown>(OnFadeKeyDown, reinterpret_cast<uintptr_t>(this));
}

void CKV2Pane::DropTransition() {
    // Read before Release, which ends the binding this pointer comes from.
    CWidget* running = fadeBinding_.Widget();
    fadeBinding_.Release();
    if (!running) return;
    if (CBackdrop* backdrop = BackdropOf(running)) {
        // The capture is popped only when the transition is on top; otherwise the pop would take
        // it from another widget.
        if (backdrop->captureStack.size > 0 && backdrop->captureStack.data[backdrop->captureStack.size - 1] == running)
            backdrop->PopCapture();
        // This can run inside the transition's own heartbeat or key callback, by way of EndFade,
        // so the deletion waits until the dispatch is over.
        if (running->parent == backdrop) (void)backdrop->DeleteChildAfterDispatch(running, 0);
    }
}

CTransitionWidget* CKV2Pane::MakeTransition(CBackdrop* backdrop, bool showing) {
    // A fade still running is dropped first, because fadeBinding_ follows a single transition.
    DropTransition();
    auto* transition = new CTransitionWidget();
    if (!transition) return nullptr;
    if (backdrop->AddChild(transition, 0) != kSuccess) {
        delete transition;
        return nullptr;
    }
    // The root's rectangle on the window, with room around it for what the fade draws.
    zCRect area = rootWidget->LocalBounds();
    rootWidget->RectToWindow(area);
    // With a margin of 10, a root from 100 to 300 gives an area from 90 to 310, and the transition
    // becomes 220 wide.
    area.left -= kPaneTransitionMargin;
    area.top -= kPaneTransitionMargin;
    area.right += kPaneTransitionMargin;
    area.bottom += kPaneTransitionMargin;
    // `result` keeps the first failure: each later step runs only after success, and the check
    // below then removes the transition from the backdrop.
    zResult result = transition->SetSize(area.right - area.left, area.bottom - area.top, 0);
    if (result == kSuccess) result = transition->SetPosition(area.left, area.top, 0);
    if (showing) {
        // A fade style other than 0 or 1 keeps the transition's own default. Hiding ignores the
        // style and cross-fades.
        if (fadeStyle == 0) transition->transition = TransitionZoom;
        if (fadeStyle == 1) transition->transition = TransitionSpin;
    } else {
        transition->transition = TransitionCrossFade;
    }
    transition->userData = 0;
    transition->phase = -1.0f;
    if (result == kSuccess) result = transition->SetEndImage(rootWidget, 0);
    if (result != kSuccess) {
        (void)backdrop->DeleteChild(transition, 0);
        return nullptr;
    }
    return transition;
}

void CKV2Pane::RevealRoot(CBackdrop* backdrop, int32_t redraw) {
    (void)rootWidget->SetVisible(1, redraw);
    if (modal && backdrop) (void)backdrop->PushCapture(rootWidget);
}

// Pops down to and including the root's entry, so captures taken above the pane go with it: from
// A, root, B it pops B and root and leaves A. A null entry stops the loop and stays. If the root
// is not on the stack, the loop goes on until it meets a null entry or the stack is empty.
void CKV2Pane::ReleaseCapture(CBackdrop* backdrop) {
    while (backdrop->captureStack.size > 0) {
        CWidget* top = backdrop->captureStack.data[backdrop->captureStack.size - 1];
        if (!top) break;
        backdrop->PopCapture();
        if (top == rootWidget) break;
    }
}

int32_t CKV2Pane::OnFadeHeartbeat(uintptr_t data, CWidget* widget) {
    auto* transition = static_cast<CTransitionWidget*>(widget);
    auto* clock = dynamic_cast<CTimeTrack*>(transition->GetUserObject(0));
    if (!clock) return 0;
    // A clock that has stopped gives its end value, so the test below is sure to see the fade as
    // finished.
    const float phase = clock->running ? clock->GetValue() : clock->to;
    (void)transition->SetPhase(phase, 1);
    const bool showing = transition->GetUserValue(0) != 0;
    if (showing ? phase > 0.0f : phase < 1.0f) return 0;
    return reinterpret_cast<CKV2Pane*>(data)->EndFade(transition);
}

int32_t CKV2Pane::EndFade(CTransitionWidget* transition) {
    // Read before DropTransition, after which the transition must not be used.
    const bool showing = transition->GetUserValue(0) != 0;
    transition->transition = nullptr;
    transition->userData = 0;
    transition->phase = -1.0f;
    DropTransition();
    CWidget* root = rootWidget;
    // The root may have been discarded while the fade ran; then there is nothing left to show or
    // hide.
    if (!root) return 0;
    if (!showing) {
        (void)root->SetVisible(0, 0);
        return OnHideFinished();
    }
    (void)root->SetVisible(1, 0);
    // The transition's own capture was popped in DropTransition, so the root's goes on in its
    // place and not above it.
    if (modal)
        if (CBackdrop* backdrop = BackdropOf(root)) (void)backdrop->PushCapture(root);
    return OnShown();
}

int32_t CKV2Pane::OnFadeKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    // Looked up first, because EndFade removes the transition through which the backdrop is found.
    CBackdrop* backdrop = BackdropOf(widget);
    if (const int32_t ended = reinterpret_cast<CKV2Pane*>(data)->EndFade(static_cast<CTransitionWidget*>(widget)))
        return ended;
    if (!backdrop) return 0;
    // The fade's last frame was never drawn: what it leaves shows now.
    (void)backdrop->Present();  // repainting is best effort: a missed mark is redrawn with the next change
    // The fade is out of the way: the key goes where it would have gone after it. It stays
    // taken here either way, so that it is never dispatched twice nor left to the window.
    zHandledCell taken = 0;
    // A separate cell collects the answer. If nobody takes the key, `*handled` keeps the
    // transition set at the top.
    const int32_t result = backdrop->DispatchKeyDown(&taken, key);
    if (taken) *handled = taken;
    return result;
}

// Return and Escape both hide the pane with a fade and differ only in the reason passed on. Other
// keys do nothing here but are still marked as handled, so they go no further.
int32_t CKV2Pane::OnReturnOrEscape(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2Pane*>(data);
    if (key == kReturnKey) return pane->Hide(1, 1, kPaneReasonOk, 0);
    if (key == kEscapeKey) return pane->Hide(1, 1, kPaneReasonCancel, 0);
    return 0;
}

// The turn is marked as handled even when no delta comes with it, and OnWheelTurned's answer is
// ignored.
int32_t CKV2Pane::OnRootWheel(uintptr_t data, CWidget* root, zHandledCell* handled, zCPoint*, zCPoint* delta) {
    *handled = reinterpret_cast<zHandledCell>(root);
    if (delta) (void)reinterpret_cast<CKV2Pane*>(data)->OnWheelTurned(*delta);
    return 0;
}

int32_t CKV2Pane::OnRootHeartbeat(uintptr_t data, CWidget* root) {
    auto* pane = reinterpret_cast<CKV2Pane*>(data);
    // The cursor is refreshed only for a modal pane that is visible while there is a current
    // window.
    if (!pane->modal || !GetCurrentWindow() || !root->IsVisible()) return 0;
    if (CPGXBackdrop* main = MainBackdrop()) main->cursorManager.UpdateCursor(nullptr, nullptr, 0);
    return 0;
}

// ---- placements ----

zResult CKV2Pane::SetPlacement(int32_t newPlacement, int32_t animate) {
    // Stored before the hook is asked, so the new placement stays recorded even when the hook ends
    // the change.
    placement = newPlacement;
    const zResult hook = OnPlacementChanging(newPlacement, animate);
    if (hook == kHandledResult) return kSuccess;
    if (hook != kSuccess) return hook;
    CTimeStep* tracks[2] = {SlideTrack(rootWidget, 0), SlideTrack(rootWidget, 1)};
    // Also the way out without a root, since both lookups then give null; the code below can rely
    // on rootWidget.
    if (!tracks[0] && !tracks[1]) return kSuccess;
    (void)OnPlacementChanged(newPlacement);
    const zCFPoint target = PlacementPosition(newPlacement == 1 ? 1 : 0);
    CWidgetLayoutSpec* spec = rootWidget->GetLayoutSpec();
    for (int32_t axis = 0; axis < 2; ++axis) {
        CTimeStep* track = tracks[axis];
        if (!track) continue;
        track->target = PointAxis(target, axis);
        // An animated slide starts from where the layout has the root now, including the shift of
        // a pressed handle or a slide cut short. Without animation start, current and target are
        // equal, and PlaceRoot below moves the root at once.
        track->start = track->current = animate ? SpecAxis(spec, axis) : track->target;
        track->clock.Start();
        track->running = 1;
    }
    if (!animate) PlaceRoot(target.x, target.y, 0);
    return kSuccess;
}

void CKV2Pane::PlaceRoot(float x, float y, int32_t redraw) {
    CWidgetLayoutSpec* spec = rootWidget->GetLayoutSpec();
    spec->x = x;
    spec->y = y;
    (void)rootWidget->UpdateLayout(redraw);
}

// Nudges the root while its handle is held, on sliding axes only. With a shift of 4, a collapsed y
// of 40 becomes 36 and an expanded y of 100 becomes 104.
void CKV2Pane::SetPressedPosition() {
    if (!rootWidget) return;
    CWidgetLayoutSpec* spec = rootWidget->GetLayoutSpec();
    for (int32_t axis = 0; axis < 2; ++axis) {
        if (!SlideTrack(rootWidget, axis)) continue;
        SpecAxis(spec, axis) = placement == 1 ? PointAxis(collapsedPosition, axis) - kPanePressedShift
                                              : PointAxis(expandedPosition, axis) + kPanePressedShift;
    }
    (void)rootWidget->UpdateLayout(1);
}

// Undoes the shift of SetPressedPosition when the press ends without a change of placement.
void CKV2Pane::SetRestingPosition() {
    if (!rootWidget) return;
    CWidgetLayoutSpec* spec = rootWidget->GetLayoutSpec();
    for (int32_t axis = 0; axis < 2; ++axis) {
        if (!SlideTrack(rootWidget, axis)) continue;
        SpecAxis(spec, axis) = PointAxis(PlacementPosition(placement == 1 ? 1 : 0), axis);
    }
    (void)rootWidget->UpdateLayout(1);
}

int32_t CKV2Pane::OnSlideHeartbeat(uintptr_t data, CWidget* root) {
    if (const int32_t result = OnRootHeartbeat(data, root)) return result;
    auto* pane = reinterpret_cast<CKV2Pane*>(data);
    CWidgetLayoutSpec* spec = root->GetLayoutSpec();
    float coordinates[2] = {spec->x, spec->y};
    // An axis without a track counts as arrived from the start, so a pane that slides along one
    // axis can still finish.
    bool arrived[2] = {true, true};
    bool changed = false;
    for (int32_t axis = 0; axis < 2; ++axis) {
        CTimeStep* track = SlideTrack(root, axis);
        if (!track) continue;
        const float value = track->running ? track->StepValue() : track->current;
        if (SameCoordinate(value, coordinates[axis])) {
            arrived[axis] = false;
            continue;
        }
        coordinates[axis] = value;
        changed = true;
        arrived[axis] = value == track->target;
    }
    // A root at rest leaves here on each beat, so it is not laid out again and OnSlideFinished is
    // not repeated.
    if (!changed) return 0;
    spec->x = coordinates[0];
    spec->y = coordinates[1];
    if (arrived[0] && arrived[1]) (void)pane->OnSlideFinished();
    (void)root->UpdateLayout(1);
    return 0;
}

int32_t CKV2Pane::OnHandlePressed(uintptr_t data, CWidget* handle, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(handle);
    auto* pane = reinterpret_cast<CKV2Pane*>(data);
    pane->SetPressedPosition();
    // A pass that deleted the handle or the pane ends the press with nothing more.
    if (FollowHeldPress(handle, pane->life_, [] { return true; }) == HeldPressEnd::kGone) return 0;
    zCPoint mouse = PaneMouseGlobal();
    // The handle's bounds are in its parent's coordinates, so the mouse position is converted to
    // those before the comparison.
    if (handle->parent) handle->parent->PointFromGlobal(mouse);
    const zCRect& b = handle->bounds;
    // The edges count as inside. With a slack of 5, a handle from 20 to 60 accepts 15 to 65.
    const bool inside = mouse.x >= b.left - kPaneHandleSlack && mouse.x <= b.right + kPaneHandleSlack &&
                        mouse.y >= b.top - kPaneHandleSlack && mouse.y <= b.bottom + kPaneHandleSlack;
    // Placement 1 goes to 0 and any other value to 1. The slide starts from the pressed position,
    // so the shift needs no undoing first.
    if (inside) return pane->SetPlacement(pane->placement == 1 ? 0 : 1, 1);
    pane->SetRestingPosition();
    return 0;
}
