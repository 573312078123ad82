#pragma once
// CKV2Pane: the base of every pane. A pane loads a tree of widgets from the resource
// file (its root widget), hangs it into the window and adds to it: showing and hiding,
// through a timed fade when the main backdrop's fades are on; modal panes, which hold
// the mouse and keep the menus disabled while shown; two placements, expanded and
// collapsed, between which a docked pane slides when its handle is clicked; and the
// window-size message. Subclasses change the defaults in their constructor and take
// part through the hooks.
//
// Hook results: 0 goes on; 2 means the subclass has done the work itself, the caller
// stops and answers 0; anything else is an error the caller returns unchanged.

#include <cstdint>

#include "app/core/backdrop/CBackdropPane.h"
#include "app/panes/kit/CLifeToken.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class CBackdrop;
class CTransitionWidget;

// Root widget kinds.
constexpr uint32_t kPaneKindWidget = 0x77646774;      // 'wdgt'
constexpr uint32_t kPaneKindColour = 0x636F7767;      // 'cowg'
constexpr uint32_t kPaneKindImage = 0x696D7767;       // 'imwg'
constexpr uint32_t kPaneKindRoundRect = 0x72727767;   // 'rrwg'

// Hide reasons of a pane's OK and Cancel (Return and Escape).
constexpr int32_t kPaneReasonOk = 103010;
constexpr int32_t kPaneReasonCancel = 103011;

// Pixels a transition reaches beyond the pane on every side.
constexpr int32_t kPaneTransitionMargin = 30;
// Pixels the handle's bounds grow by when its release is judged.
constexpr int32_t kPaneHandleSlack = 4;
// Pixels a pressed pane moves toward its other placement.
constexpr float kPanePressedShift = 3.0f;

class CKV2Pane : public zCCmdTarget, public CBackdropPane {
public:
    CKV2Pane() = default;
    // Nothing of its own: the root widget, the handle and the tracks belong to the tree.
    ~CKV2Pane() override = default;
    CKV2Pane(const CKV2Pane&) = delete;
    CKV2Pane& operator=(const CKV2Pane&) = delete;

    // OnMessage first (a non-zero answer ends it), then the window-size message.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Loads the root widget by id and kind, adds it to the parent (null: the current
    // window's root), wires the handle and the slide tracks, then Setup.
    // A failure leaves no half-made pane: a root widget already added is taken out
    // and deleted again.
    zResult Create(CWidget* owner, CWidget* parent) override;

    // ---- hooks and steps, in order ----
    virtual zResult Setup() { return kSuccess; }
    virtual int32_t OnMessage(uint32_t /*id*/, zCCmdTarget* /*sender*/, int64_t /*param*/, int32_t /*set*/) {
        return 0;
    }
    // The pressed look on the handle (3 pixels toward the other placement), and back.
    virtual void SetPressedPosition();
    virtual void SetRestingPosition();
    virtual zResult OnPlacementChanging(int32_t /*placement*/, int32_t /*animate*/) { return kSuccess; }
    virtual zResult OnPlacementChanged(int32_t /*placement*/) { return kSuccess; }
    virtual zResult OnSlideFinished() { return kSuccess; }
    int32_t CanRestore() override { return 1; }
    zResult Show(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2, zCCmdTarget* newOwner) override;
    zResult Hide(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    virtual zResult OnShowing(int32_t /*fade*/, int32_t /*redraw*/, intptr_t /*arg*/, intptr_t /*arg2*/) {
        return kSuccess;
    }
    virtual zResult OnHiding(int32_t /*fade*/, int32_t /*redraw*/, int32_t /*reason*/, int32_t /*value*/) {
        return kSuccess;
    }
    // 3 after an unfaded hide: done, OnHideFinished is not called.
    virtual zResult OnHidden(int32_t /*reason*/, int32_t /*value*/) { return kSuccess; }
    virtual zResult OnHideFinished() { return kSuccess; }
    virtual zResult OnShown() { return kSuccess; }
    virtual zResult OnWindowResized(const zCPoint& /*previousSize*/, int32_t /*redraw*/) { return kSuccess; }
    // A wheel turn over the pane (delta: what the window reported, 120 a notch); a pane
    // that scrolls moves its content.
    virtual zResult OnWheelTurned(const zCPoint& /*delta*/) { return kSuccess; }
    // The backdrop's calls that put a pane out of the way and back.
    zResult Restore(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2, zCCmdTarget* newOwner) override {
        return Show(fade, redraw, arg, arg2, newOwner);
    }
    zResult StepAside(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override {
        return Hide(fade, redraw, reason, value);
    }

    // Expands (0) or collapses (1) the pane, sliding when animate is set.
    zResult SetPlacement(int32_t placement, int32_t animate) override;
    int32_t GetPlacement() override { return placement; }
    // 1 while the root widget exists and is visible.
    int32_t IsShown() override;
    CWidget* GetRootWidget() override { return rootWidget; }

    // ---- widget callbacks (user data: the pane) ----
    // The handle's press: tracks the button and toggles the placement when released on
    // the handle or within 4 pixels of it.
    static int32_t OnHandlePressed(uintptr_t pane, CWidget* handle, zHandledCell* handled, zCPoint* point);
    // A key-down callback a pane may put on its root widget: Return hides it as OK,
    // Escape as Cancel; every key is taken.
    static int32_t OnReturnOrEscape(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    // A key while the pane fades in or out ends the fade at once (as its time running out
    // would) and then goes where it would have gone after it: to the pane shown, or past
    // the pane hidden. A key is never lost to a fade.
    static int32_t OnFadeKeyDown(uintptr_t pane, CWidget* transition, zHandledCell* handled, int32_t key);
    static int32_t OnRootHeartbeat(uintptr_t pane, CWidget* root);
    // A wheel turn over the pane is the pane's, like a click there: it never reaches the
    // canvas below.
    static int32_t OnRootWheel(uintptr_t pane, CWidget* root, zHandledCell* handled, zCPoint* point, zCPoint* delta);
    static int32_t OnSlideHeartbeat(uintptr_t pane, CWidget* root);
    static int32_t OnFadeHeartbeat(uintptr_t pane, CWidget* transition);

    // ---- set by the constructors of the panes ----
    int32_t rootResourceId = -1;
    int32_t handleId = -1;
    uint32_t rootKind = kPaneKindWidget;
    CWidget* rootWidget = nullptr;
    CWidget* handle = nullptr;
    zCCmdTarget* owner = nullptr;
    int32_t placement = 0;
    zCFPoint expandedPosition = zCFPoint(-1.0f, -1.0f);
    zCFPoint collapsedPosition = zCFPoint(-1.0f, -1.0f);
    int32_t modal = 0;
    float showFadeTime = 0.4f;
    float hideFadeTime = 0.25f;
    // 0 opens, 1 spins; any other value keeps the transition's own renderer.
    int32_t fadeStyle = 0;

protected:
    // Ends a fade that still runs: its transition is taken out at once.
    void DropTransition();
    // Runs the fade over the transition made for it: its clock, the capture of a modal
    // pane, the heartbeat that moves it and the key that ends it.
    void RunFade(CBackdrop* backdrop, CTransitionWidget* transition, bool showing);
    // The fade's end: the transition taken out, the root shown (and a modal one
    // captured) or hidden, and the hook of that end; the hook's result.
    int32_t EndFade(CTransitionWidget* transition);
    // The transition for a fade over the root widget, added to the backdrop, sized and
    // holding the root's picture; null (nothing left behind) when it cannot be made.
    CTransitionWidget* MakeTransition(CBackdrop* backdrop, bool showing);
    // The root becomes visible; a modal pane captures the mouse with it.
    void RevealRoot(CBackdrop* backdrop, int32_t redraw);
    // Pops the capture stack down to the root widget's entry.
    void ReleaseCapture(CBackdrop* backdrop);
    // The placement's position, and whether the root has a slide track on the axis.
    zCFPoint PlacementPosition(int32_t which) const { return which == 1 ? collapsedPosition : expandedPosition; }
    // Writes the point into the root's position spec and lays it out.
    void PlaceRoot(float x, float y, int32_t redraw);
    // Takes the root widget out of its parent and deletes it.
    void DiscardRoot();

    // The callbacks the pane puts on widgets, taken off again when the pane goes.
    CWidgetBinding rootBinding_;
    CWidgetBinding handleBinding_;
    CWidgetBinding fadeBinding_;
    // Asked by the nested loops whether the pane still lives.
    CLifeToken life_;
};
