// The main backdrop's pane management: hiding every pane and stepping aside, the panes
// under a stroke, the two fading notices, the reference panes, and the window's size.

#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The widget of the swatch floater's cells and its frame: its rectangle is the cells'
// grown on every side.
constexpr uint32_t kFramedPaneId = 7000;
constexpr uint32_t kFramedPaneCellsId = 7001;
constexpr int32_t kFramedPaneMargin = 10;
// The smallest backdrop, and the smallest window the grip leaves.
constexpr int32_t kSmallestSide = 30;
constexpr int32_t kSmallestGripSide = 200;
// The window left full screen for: its size when the screen is wider, the share of
// the screen otherwise, and the smallest.
constexpr int32_t kWindowedWidth = 1024;
constexpr int32_t kWindowedHeight = 768;
constexpr float kWindowedShare = 0.9f;
constexpr int32_t kSmallestWindowedWidth = 640;
constexpr int32_t kSmallestWindowedHeight = 480;

// Sets the fade clock of the notice to run from the value down to 0.
void StartFade(CWidget* notice, float value) {
    auto* clock = notice ? dynamic_cast<CTimeStep*>(notice->GetUserObject(0)) : nullptr;
    if (!clock) return;
    clock->start = value;
    clock->current = value;
    clock->target = 0.0f;
    clock->running = 1;
    clock->clock.Start();
}

template <class T>
bool Holds(const zCArray<T>& list, T item) {
    for (int32_t i = 0; i < list.size; ++i)
        if (list.data[i] == item) return true;
    return false;
}

}  // namespace

zResult CPGXBackdrop::ShowNewFilePane(int32_t force) {
    int32_t modified = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectModified, this, &modified)) return r;
    if (modified && !force) {
        pendingAction = 1;
        return Send(MsgTo::kRoot, kMsgShowSavePrompt, this, 2);
    }
    CBackdropPane* pane = Pane(CPaneKind::kNewFile);
    return pane ? pane->Show(1, 1, 0, 0, nullptr) : kSuccess;
}

zResult CPGXBackdrop::ToggleSwatchFloater() {
    CBackdropPane* pane = Pane(CPaneKind::kSwatchFloater);
    if (!pane) return kSuccess;
    return pane->IsShown() ? pane->Hide(1, 1, -1, -1) : pane->Show(1, 1, 0, 0, nullptr);
}

zResult CPGXBackdrop::HideFloatingColour() {
    CBackdropPane* pane = Pane(CPaneKind::kFloatingColour);
    if (!pane) return kHandledResult;
    return pane->Hide(1, 1, 0, 0);
}

// ---- hiding every pane, and stepping aside ----

zResult CPGXBackdrop::HideAllPanes(int32_t redraw) {
    if (steppedAside.size > 0 || panesHidden) return kSuccess;
    panesHidden = 1;
    const zCArray<CBackdropPane*>& docked = panes_.Docked();
    for (int32_t i = 0; i < docked.size; ++i) {
        CBackdropPane* pane = docked.data[i];
        if (!pane->IsShown()) continue;
        if (CWidget* root = pane->GetRootWidget()) (void)root->SetVisible(0, 0);
        (void)hiddenPanes.Add(pane);
    }
    if (hiddenPanesNotice) {
        (void)hiddenPanesNotice->SetVisible(1, 0);
        (void)hiddenPanesNotice->SetOpacity(255, 0);
        StartFade(hiddenPanesNotice, kHiddenPanesNoticeFade);
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CPGXBackdrop::RestorePanes(int32_t redraw) {
    if (steppedAside.size > 0 || !panesHidden) return kSuccess;
    panesHidden = 0;
    for (int32_t i = 0; i < hiddenPanes.size; ++i) {
        CBackdropPane* pane = hiddenPanes.data[i];
        if (!pane->CanRestore()) continue;
        if (CWidget* root = pane->GetRootWidget()) (void)root->SetVisible(1, 0);
    }
    hiddenPanes.RemoveAll();
    if (hiddenPanesNotice) {
        (void)hiddenPanesNotice->SetVisible(0, 0);
        StartFade(hiddenPanesNotice, 0.0f);
    }
    if (resizeGrip) {
        (void)resizeGrip->SetVisible(1, 0);
        resizeGrip->BringToFront(0);
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CPGXBackdrop::ToggleAllPanes(int32_t redraw) {
    return panesHidden ? RestorePanes(redraw) : HideAllPanes(redraw);
}

zResult CPGXBackdrop::RememberHiddenPane(CBackdropPane* pane) {
    if (panesHidden && pane && !Holds(hiddenPanes, pane)) (void)hiddenPanes.Add(pane);
    return kSuccess;
}

zResult CPGXBackdrop::FadePanes(int32_t restore, int32_t arg, int32_t redraw) {
    if (!restore) {
        const zCArray<CBackdropPane*>& docked = panes_.Docked();
        for (int32_t i = 0; i < docked.size; ++i) {
            CBackdropPane* pane = docked.data[i];
            if (!pane || !pane->IsShown()) continue;
            if (pane->StepAside(arg, 0, 0, 0) == kSuccess) (void)steppedAside.Add(pane);
        }
        if (resizeGrip) (void)resizeGrip->SetVisible(0, 0);
        if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
        return kSuccess;
    }
    // pane layout is best effort: a pane that cannot move keeps its place
    for (int32_t i = 0; i < steppedAside.size; ++i) (void)steppedAside.data[i]->Restore(arg, 0, 0, 0, nullptr);
    steppedAside.RemoveAll();
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    if (resizeGrip) {
        (void)resizeGrip->SetVisible(1, 0);
        resizeGrip->BringToFront(0);
    }
    return kSuccess;
}

// ---- the panes under a stroke ----

zResult CPGXBackdrop::CollectPaneRects() {
    paneRects.RemoveAll();
    const zCArray<CWidget*>& widgets = panes_.DockedWidgets();
    for (int32_t i = 0; i < widgets.size; ++i) {
        CWidget* widget = widgets.data[i];
        zCRect rect(0, 0, 0, 0);
        if (widget) {
            rect = widget->bounds;
            CWidget* cells = widget->resourceId == kFramedPaneId ? widget->FindById(kFramedPaneCellsId) : nullptr;
            if (cells && cells != widget) {
                rect = cells->bounds;
                rect += zCPoint(widget->bounds.left, widget->bounds.top);
                rect = zCRect(rect.left - kFramedPaneMargin, rect.top - kFramedPaneMargin,
                              rect.right + kFramedPaneMargin, rect.bottom + kFramedPaneMargin);
            }
            // The rectangles lie in the parent's coordinates; the view's go through the
            // window to the view's own.
            if (widget->parent) widget->parent->RectToWindow(rect);
            if (canvasView) {
                zCRect view = canvasView->bounds;
                if (canvasView->parent) canvasView->parent->RectToWindow(view);
                rect.Intersect(view);
                canvasView->RectFromWindow(rect);
            }
        }
        (void)paneRects.Add(rect);
    }
    return kSuccess;
}

zResult CPGXBackdrop::HidePanesAtPoint(const zCPoint& point) {
    if (panesHidden) return kSuccess;
    for (int32_t i = paneRects.size - 1; i >= 0; --i)
        // pane layout is best effort: a pane that cannot move keeps its place
        if (paneRects.data[i].Contains(point)) (void)HidePaneWidget(i);
    return kSuccess;
}

zResult CPGXBackdrop::HidePaneWidget(int32_t index) {
    const zCArray<CWidget*>& widgets = panes_.DockedWidgets();
    if (index < 0 || index >= widgets.size) return kSuccess;
    CWidget* widget = widgets.data[index];
    if (!widget || !widget->IsVisible()) return kSuccess;
    (void)widget->SetVisible(0, 0);
    (void)coveredWidgets.Add(widget);
    return kSuccess;
}

zResult CPGXBackdrop::RestoreCoveredWidgets() {
    for (int32_t i = 0; i < coveredWidgets.size; ++i) (void)coveredWidgets.data[i]->SetVisible(1, 0);
    coveredWidgets.RemoveAll();
    (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

// ---- the notices ----

zResult CPGXBackdrop::ShowNoticeOverlay() {
    if (!noticeOverlay || noticeOverlay->IsVisible()) return kSuccess;
    noticeOverlay->BringToFront(0);
    (void)noticeOverlay->SetVisible(1, 0);
    (void)noticeOverlay->SetOpacity(255, 1);
    StartFade(noticeOverlay, kNoticeOverlayFade);
    return kSuccess;
}

int32_t CPGXBackdrop::OnOverlayHeartbeat(uintptr_t, CWidget* widget) {
    auto* clock = widget ? dynamic_cast<CTimeStep*>(widget->GetUserObject(0)) : nullptr;
    if (!clock) return kSuccess;
    const float value = clock->running ? clock->StepValue() : clock->current;
    const int32_t opacity = RoundHalfAway(value);
    if (opacity <= 0) {
        if (widget->IsVisible()) (void)widget->SetVisible(0, 1);
    } else if (opacity < 255 && opacity != widget->GetOpacity()) {
        (void)widget->SetOpacity(opacity, 1);
    }
    return kSuccess;
}

// ---- reference panes ----

zResult CPGXBackdrop::CloseTransientPanes(CBackdropPane* pane, int32_t fade) {
    for (int32_t i = panes_.References().size - 1; i >= 0; --i) {
        if (pane && panes_.References().data[i] != pane) continue;
        Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
        // The pane deletes itself once its hiding has finished.
        CBackdropPane* entry = panes_.ReleaseReference(i);
        (void)entry->Hide(fade, fade, 0, 0);  // pane layout is best effort: a pane that cannot move keeps its place
        if (pane) break;
    }
    return kSuccess;
}

zResult CPGXBackdrop::AddReferencePaneFromData(zCStream* stream, int64_t size) {
    CPaneFactory* factory = gPaneFactory.Get();
    if (!factory || !factory->Provides(CPaneKind::kReference)) return kCreateObjectError;
    CWidget* parent = FindById(kReferencePanesId);
    if (!parent) parent = this;
    std::unique_ptr<CBackdropPane> pane(factory->MakePane(CPaneKind::kReference));
    if (!pane) return kCreateObjectError;
    // A pane given up half-made goes with its widgets: the tree owns its root, which
    // would stay behind hidden. The pane goes first, while the widgets it knows live.
    const auto discard = [&pane](zResult r) {
        CWidget* root = pane->GetRootWidget();
        CWidget* holder = root ? root->parent : nullptr;
        pane.reset();
        // It was never shown: nothing to redraw. A root the parent no longer holds (or
        // never held) is passed over, untouched.
        if (holder) (void)holder->DeleteChild(root, 0);
        return r;
    };
    if (const zResult r = pane->Create(nullptr, parent)) return discard(r);
    CReferenceRole* record = PaneRole<CReferenceRole>(pane.get());
    if (!record) return discard(kBadParameter);
    if (const zResult r = record->LoadImageData(stream, size)) return discard(r);
    if (const zResult r = pane->Show(0, 0, 0, 0, nullptr)) return discard(r);
    // A pane the painting's rule refuses goes; one the list cannot take still shows, it
    // only goes unlisted.
    if (KeepReference(pane) == kHandledResult) return discard(kHandledResult);
    return kSuccess;
}

// ---- the window ----

zResult CPGXBackdrop::SetSize(int32_t width, int32_t height, int32_t redraw) {
    zCPoint previous(GetWidth(), GetHeight());
    zCPoint offset(0, 0);
    CWidget* viewParent = canvasView ? canvasView->parent : nullptr;
    if (viewParent) {
        zCPoint viewPoint(0, 0);
        Query(MsgTo::kBackbone, kMsgMoveView, this, &viewPoint);
        offset = zCPoint(viewParent->GetWidth() / 2, viewParent->GetHeight() / 2) - viewPoint;
    }
    if (width < kSmallestSide + 1) width = kSmallestSide;
    if (height < kSmallestSide + 1) height = kSmallestSide;
    if (const zResult r = CBackdrop::SetSize(width, height, 0)) return r;

    stencilMask.reset();
    auto* mask = new CImage8(GetWidth(), GetHeight());
    if (!mask) return kOutOfMemory;
    stencilMask.reset(mask);
    if (!mask->valid || !mask->pixels) return kOutOfMemory;

    if (viewParent) {
        zCPoint viewPoint = zCPoint(viewParent->GetWidth() / 2, viewParent->GetHeight() / 2) - offset;
        Send(MsgTo::kBackbone, kMsgMoveView, this, &viewPoint);
    }
    const int64_t param = reinterpret_cast<intptr_t>(&previous);
    for (const zCArray<CBackdropPane*>* list : {&panes_.Docked(), &panes_.References()})
        for (int32_t i = 0; i < list->size; ++i) list->data[i]->HandleMessage(kMsgPaneReposition, this, param, 1);
    if (stencilStore) stencilStore->HandleMessage(kMsgPaneReposition, this, param, 1);
    if (CBackdropPane* transform = Pane(CPaneKind::kLayerTransform))
        transform->HandleMessage(kMsgPaneReposition, this, param, 1);
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CPGXBackdrop::ToggleWindowMode() {
    CWindowBase* current = GetCurrentWindow();
    if (!current) return kSuccess;
    if (!current->IsFullScreenLayout())
        return current->SetPlacement(kWindowPlaceFullScreen, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f));
    int32_t width = kWindowedWidth;
    int32_t height = kWindowedHeight;
    if (GetWidth() <= kWindowedWidth) {
        width = std::max(RoundHalfAway(static_cast<float>(GetWidth()) * kWindowedShare), kSmallestWindowedWidth);
        height = std::max(RoundHalfAway(static_cast<float>(GetHeight()) * kWindowedShare), kSmallestWindowedHeight);
    }
    return current->SetPlacement(kWindowPlaceCentreX | kWindowPlaceCentreY,
                                 zCFPoint(static_cast<float>(width), static_cast<float>(height)),
                                 zCFPoint(-1.0f, -1.0f));
}

int32_t CPGXBackdrop::OnResizeGripDown(uintptr_t userData, CWidget* widget, zHandledCell*, zCPoint*) {
    auto* backdrop = reinterpret_cast<CPGXBackdrop*>(userData);
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());
    CWindowBase* current = GetCurrentWindow();
    if (!backdrop || !app || !current) return kSuccess;
    const zCPoint startSize(current->GetWidth(), current->GetHeight());
    const zCPoint startMouse = app->GetMousePosition();
    zCPoint lastMouse = startMouse;
    if (backdrop->PushCapture(widget) != kSuccess) return kSuccess;
    while (app->IsLeftButtonDown()) {
        (void)app->IdlePass();  // a pass reports its failures through its own handlers; the loop goes on
        // The window may have gone while the pass ran.
        if (GetCurrentWindow() != current) break;
        const zCPoint mouse = app->GetMousePosition();
        if (mouse == lastMouse) continue;
        lastMouse = mouse;
        zCPoint size = startSize + (mouse - startMouse);
        if (size.x <= kSmallestGripSide) size.x = kSmallestGripSide;
        if (size.y <= kSmallestGripSide) size.y = kSmallestGripSide;
        if (size.x == current->GetWidth() && size.y == current->GetHeight()) continue;
        const zCPoint topLeft = current->GetPosition();
        // pane layout is best effort: a pane that cannot move keeps its place
        (void)current->SetFrame(topLeft.x, topLeft.y, size.x, size.y, 1);
    }
    backdrop->PopCapture();
    return kSuccess;
}
