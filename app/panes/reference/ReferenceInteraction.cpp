// Handling a reference pane with the pointer: sampling colours from the screen, scaling
// by the corners, turning by the edges, moving by the centre or the pin, zooming and
// panning the picture in its frame, the secondary drag and the context menu, the view
// handles, the panel's fade and the cursor answer.
//
// Keys: Option samples, Command zooms and Shift pans a centre drag. A drag is a loop in
// the press callback that runs one idle pass per turn and acts when the pointer moved.

#include <cmath>
#include <cstdlib>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/stencil/CFrisketShadowMaker.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/kit/PaneCapture.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/reference/CKV2Reference.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/core/app/RunWhileHeld.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/shell/CAppMac.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "framework/widgets/shell/TrackWhileHeld.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The panel fades toward 400 under the pointer and shows at most 200.
constexpr float kPanelLitTarget = 400.0f;
constexpr int32_t kPanelLitMost = 200;

// Without a shell a key counts as released, so callers need no check of their own.
bool KeyHeld(int32_t code) {
    CWidgetShell* shell = GetWidgetShell();
    return shell && shell->IsKeyDown(code) != 0;
}

// The pointer in window coordinates.
zCPoint WindowMouse() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return zCPoint();
    // Screen position less the content's origin: a pointer at (500, 400) over content starting at
    // (100, 50) gives (400, 350).
    return shell->GetMouseGlobal() - shell->GetWindowContentOrigin(shell->GetCurrentWindow());
}

// The message carries the address of `tool`, into which the answer is written; it keeps 0 when
// nobody writes one.
int32_t CurrentTool() {
    int32_t tool = 0;
    (void)QueryBackbone(kMsgCurrentToolId.id, nullptr, msg_detail::Pack(&tool));
    return tool;
}

// Asked both by the press and by the cursor answer, so the cursor shown agrees with what a press
// will do.
bool Sampling() { return KeyHeld(kKeyOption) || CurrentTool() == kReferenceSamplerTool; }

// Callers pass the previous point first and the new one second, so a move from (100, 50) to (110,
// 50) gives (-10, 0), the sign ZoomBy and PanBy expect.
zCFPoint Difference(const zCPoint& a, const zCPoint& b) {
    return zCFPoint(static_cast<float>(a.x - b.x), static_cast<float>(a.y - b.y));
}

void Handled(zHandledCell* handled, CWidget* widget) {
    if (handled) *handled = reinterpret_cast<zHandledCell>(widget);
}

}  // namespace

// Either widget may be missing. The redraw flag reaches the pin alone; the panel is switched with
// 0.
void CKV2Reference::ShowChrome(int32_t shown, int32_t redrawPin) {
    if (panel) (void)panel->SetVisible(shown, 0);
    if (pin) (void)pin->SetVisible(shown, redrawPin);
}

// The shadow is the first under-effect of the image widget; without the widget, the effect or the
// maker nothing happens.
void CKV2Reference::SetShadowRaised(int32_t raised) {
    CFrisketShadowMaker* maker = GetFrisketShadowMaker();
    CWidgetEffectBase* shadow = rotater ? rotater->GetUnderEffect(0) : nullptr;
    if (maker && shadow) (void)maker->SetRaised(shadow, raised, 0);
}

// A snapshot to compare before and after a change. Fields whose widget is missing keep their
// defaults, so they compare equal in both snapshots.
CKV2Reference::SavedPlace CKV2Reference::Place() const {
    SavedPlace place;
    place.zoom = zoom;
    place.pan = pan;
    if (rotater) {
        place.angle = rotater->GetAngle();
        place.size = zCPoint(rotater->GetWidth(), rotater->GetHeight());
    }
    if (rootWidget) {
        const zCRect& b = rootWidget->bounds;
        // The sum is kept undivided so that no half pixel is lost: edges 10 and 35 give 45, and a
        // move by one pixel gives 47.
        place.centre = zCPoint(b.left + b.right, b.top + b.bottom);
    }
    return place;
}

// Call it after the change is complete, with a snapshot taken before it began. A drag that ends
// exactly where it started leaves the painting unmarked.
void CKV2Reference::MarkIfMoved(const SavedPlace& before) {
    if (Place() == before) return;
    (void)Send(MsgTo::kBackbone, kMsgSetModified, this);
}

CReferenceZone CKV2Reference::ZoneAtWidgetPoint(const zCPoint& point) {
    CImage* display = DisplayImage();
    if (!display) return CReferenceZone();
    // Zones are judged on the display image rather than the widget, so corners and edges stay with
    // the picture when it is turned. A display image comes from the rotater, so the check above
    // covers that pointer too.
    const zCPoint p = rotater->WidgetToSourcePoint(point);
    return ReferenceZoneAt(p.x, p.y, display->width, display->height);
}

// ---- the image ----

int32_t CKV2Reference::OnImagePress(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    auto* pane = reinterpret_cast<CKV2Reference*>(data);
    Handled(handled, widget);
    if (!pane || !widget) return 0;
    // Sampling comes before the zone is looked at, so it works anywhere on the image widget, and a
    // sampling press never moves the pane.
    if (Sampling()) return pane->SampleColours();
    // DragImage and its tracking loops use these pointers unchecked; this is where they are
    // established.
    if (!pane->rootWidget || !pane->pin || !pane->rotater || !pane->DisplayImage() || !point) return 0;
    return pane->DragImage(*point);
}

int32_t CKV2Reference::SampleColours() {
    if (CAppMac* app = GetShellApp())
        if (CPenInputState* pen = app->GetPenInputState()) pen->SetTrackingPress(1);
    CBackdrop* backdrop = BackdropOf(rotater);
    const PaneCapture capture(rotater);
    // Starting from (0, 0) instead of the press lets the first turn sample the pressed point
    // without waiting for a move, unless that point is itself (0, 0).
    zCPoint last(0, 0);
    (void)RunWhileHeld(
        [] {
            CWidgetShell* shell = GetWidgetShell();
            return shell && shell->IsLeftButtonHeld() != 0;
        },
        [] {
            if (CWidgetShell* shell = GetWidgetShell()) shell->IdlePass();
        },
        [] { return true; },
        [&]() -> zResult {
            zCPoint at = WindowMouse();
            // GetPixelAt is asked in the backdrop's coordinates, so the window point is converted
            // first; `last` is kept in the same coordinates.
            if (backdrop) backdrop->PointFromWindow(at);
            if (at == last) return kSuccess;
            CPixel colour = 0;
            if (backdrop) backdrop->GetPixelAt(colour, at);
            (void)Send(MsgTo::kBackbone, kMsgCurrentColour, this, static_cast<uint32_t>(colour));
            last = at;
            return kSuccess;
        });
    return 0;
}

zResult CKV2Reference::DragImage(const zCPoint& press) {
    // The zone is fixed at the press and decides the kind of drag until release, even when the
    // pointer crosses into another zone.
    const CReferenceZone zone = ZoneAtWidgetPoint(press);
    if (!zone.Inside()) return kSuccess;
    CWidget* root = rootWidget;
    CRotaterWidget* image = rotater;
    // The tracking loop runs idle passes, during which the pane or its root can go away. One watch
    // covers the widget, the other the pane object, and both are asked before anything is touched
    // after the loop.
    const CWidgetBinding alive(root);
    const CLifeToken::Watch life(life_);
    // Taken before anything is changed, so that MarkIfMoved compares against the state at the
    // press.
    const SavedPlace before = Place();
    zResult result = kSuccess;
    {
        const PaneCapture capture(image);
        zCPoint last = WindowMouse();
        root->BringToFront(0);
        SetShadowRaised(1);
        ShowChrome(0, 1);

        if (zone.Corner()) {
            const CCursorStateGuard hidden;
            // The root's centre at the press stays fixed for the whole drag, so the picture grows
            // and shrinks evenly about it.
            const zCPoint c((root->bounds.left + root->bounds.right) / 2, (root->bounds.top + root->bounds.bottom) / 2);
            // Size and pointer offset are both kept from the press, and each move is worked out
            // from them rather than from the previous move, so rounding does not build up.
            const zCPoint s0(image->GetWidth(), image->GetHeight());
            zCPoint pressInRoot = press;
            image->PointToParent(pressInRoot);
            // The vector from the root's centre to the pressed point; its length is the measure
            // that the pointer's distance is compared with.
            const zCFPoint u0(static_cast<float>(pressInRoot.x - root->GetWidth() / 2),
                              static_cast<float>(pressInRoot.y - root->GetHeight() / 2));
            zCPoint q0 = press;
            image->PointToWindow(q0);
            const double length0 = std::hypot(static_cast<double>(u0.x), static_cast<double>(u0.y));
            result = TrackWhileHeld(image, [&](const zCPoint&) -> zResult {
                const zCPoint q = WindowMouse();
                // A press exactly on the centre has length 0 and would divide by zero below, so it
                // scales nothing.
                if (q == last || length0 <= 0.0) return kSuccess;
                last = q;
                const double ux = u0.x + (q.x - q0.x);
                const double uy = u0.y + (q.y - q0.y);
                // With u0 = (90, 120) the starting length is 150. Moving the pointer by (30, 40)
                // gives (120, 160), length 200, so the ratio is 4/3 and a 300 x 300 picture
                // becomes 400 x 400.
                const zCPoint size = ReferenceScaledSize(s0, std::hypot(ux, uy) / length0);
                (void)image->SetSize(size, 0);
                // Layout must come before the root is placed: it sizes the root around the resized
                // image, and the position is computed from that new size.
                Layout(0);
                (void)root->SetPosition(c.x - root->GetWidth() / 2, c.y - root->GetHeight() / 2, 0);
                (void)root->InvalidateBounds(1);
                return kSuccess;
            });
        } else if (zone.Edge()) {
            const float a0 = image->GetAngle();
            // Asked afresh at every move, because turning and laying out can change the widget's
            // size and place in the window.
            const auto centre = [&] {
                zCPoint c(image->GetWidth() / 2, image->GetHeight() / 2);
                image->PointToWindow(c);
                return c;
            };
            // The direction from the pointer to the centre, with y growing downward. For a centre
            // at (200, 200), a pointer at (200, 100) gives pi/2 and one at (300, 200) gives pi, so
            // a quarter turn clockwise on screen adds pi/2 to the angle.
            const auto angleOf = [&](const zCPoint& p) {
                const zCPoint c = centre();
                return std::atan2(static_cast<double>(c.y - p.y), static_cast<double>(c.x - p.x));
            };
            // Only the difference from this starting direction is added to a0, so the picture does
            // not jump to the pointer at the first move.
            const double b0 = angleOf(last);
            result = TrackWhileHeld(image, [&](const zCPoint&) -> zResult {
                const zCPoint q = WindowMouse();
                if (q == last) return kSuccess;
                (void)image->SetAngle(static_cast<float>(angleOf(q) - b0 + a0), 0);
                (void)image->RenderContent();
                last = q;
                Layout(1);
                return kSuccess;
            });
        } else {
            result = TrackWhileHeld(image, [&](const zCPoint&) -> zResult {
                const zCPoint q = WindowMouse();
                if (q == last) return kSuccess;
                const zCFPoint d = Difference(last, q);
                zResult r = kSuccess;
                // The keys are read at every move, so a drag can change between moving, panning
                // and zooming midway; Shift wins when both are held. Without a source picture the
                // pane just moves.
                if (KeyHeld(kKeyShift) && sourceImage) {
                    PanBy(d);
                    r = RedrawView(1, true);
                } else if (KeyHeld(kKeyCommand) && sourceImage) {
                    ZoomBy(d);
                    r = RedrawView(1, true);
                } else {
                    (void)root->MoveBy(q - last, 1);
                }
                // Advanced in all three modes, so changing keys during the drag never replays
                // movement already used.
                last = q;
                return r;
            });
        }
        // The pane may no longer exist here: only the local result is returned and no member is
        // read.
        if (!life.Alive() || !alive.Widget()) return result;
        // Run after all kinds of drag; it matters where quick views were drawn. It is called with
        // 0 because the root is invalidated just below.
        const zResult finished = FinishViewDrag(0);
        // The drag's own error takes precedence over one from the final drawing.
        if (result == kSuccess) result = finished;
        SetShadowRaised(0);
        (void)root->InvalidateBounds(1);
        (void)Send(MsgTo::kBackbone, kMsgReferencePaneChanged, this);
        MarkIfMoved(before);
        ShowChrome(1, 1);
    }
    return result;
}

// ---- the pin and the secondary button ----

int32_t CKV2Reference::OnPinPress(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV2Reference*>(data);
    Handled(handled, widget);
    if (!pane || !pane->rootWidget || !pane->rotater) return 0;
    CWidget* root = pane->rootWidget;
    // The same double watch as in the image drag, since the loop can outlive the pane or its root.
    const CWidgetBinding alive(root);
    const CLifeToken::Watch life(pane->life_);
    const SavedPlace before = pane->Place();
    {
        const PaneCapture capture(widget);
        zCPoint last = WindowMouse();
        const CCursorStateGuard hidden;
        root->BringToFront(0);
        pane->SetShadowRaised(1);
        pane->ShowChrome(0, 1);
        (void)TrackWhileHeld(widget, [&](const zCPoint&) -> zResult {
            const zCPoint q = WindowMouse();
            if (q == last) return kSuccess;
            (void)root->MoveBy(q - last, 1);
            last = q;
            return kSuccess;
        });
        if (!life.Alive() || !alive.Widget()) return 0;
        pane->SetShadowRaised(0);
        (void)root->InvalidateBounds(1);
        // A press on the pin that ends without movement leaves the painting unmarked.
        pane->MarkIfMoved(before);
        pane->ShowChrome(1, 1);
    }
    return 0;
}

int32_t CKV2Reference::OnSecondaryPress(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    auto* pane = reinterpret_cast<CKV2Reference*>(data);
    Handled(handled, widget);
    CWidgetShell* shell = GetWidgetShell();
    if (!pane || !shell || !widget) return 0;
    // A held left button counts as a secondary press only together with Control; otherwise the
    // press is left alone.
    if (shell->IsLeftButtonHeld() && !shell->IsKeyDown(kKeyControl)) return 0;
    CWidget* root = pane->rootWidget;
    if (!root || !pane->pin) return 0;
    const zCPoint start = WindowMouse();
    zCPoint pressAt = point ? *point : zCPoint();
    // The menu is placed by window coordinates, converted now because the pane may move before the
    // popup is shown.
    widget->PointToWindow(pressAt);
    root->BringToFront(0);
    const CWidgetBinding alive(root);
    const CLifeToken::Watch life(pane->life_);
    const SavedPlace before = pane->Place();
    bool dragging = false;
    zCPoint last = start;
    (void)RunWhileHeld(
        [] {
            CWidgetShell* current = GetWidgetShell();
            return current && (current->IsRightButtonHeld() != 0 ||
                               (current->IsKeyDown(kKeyControl) != 0 && current->IsLeftButtonHeld() != 0));
        },
        [] {
            if (CWidgetShell* current = GetWidgetShell()) current->IdlePass();
        },
        [&] { return life.Alive() && alive.InTree(); },
        [&]() -> zResult {
            const zCPoint q = WindowMouse();
            if (!dragging) {
                // The threshold applies to each axis separately: a move of (6, 6) still leads to
                // the menu, while (7, 0) starts a drag.
                if (std::abs(q.x - start.x) < kReferenceDragThreshold && std::abs(q.y - start.y) < kReferenceDragThreshold)
                    return kSuccess;
                dragging = true;
                // The drag counts from the point where the threshold was passed, so the pane does
                // not leap by those first pixels.
                last = q;
                return kSuccess;
            }
            if (q == last) return kSuccess;
            // The pin and panel are hidden only once the pane really moves, so a plain press that
            // opens the menu does not make them flicker.
            pane->ShowChrome(0, 0);
            (void)root->MoveBy(q - last, 1);
            last = q;
            return kSuccess;
        });
    if (!life.Alive() || !alive.Widget()) return 0;
    pane->ShowChrome(1, 0);
    // Once a drag has begun the menu stays away, even if the pointer came back to where it
    // started.
    if (dragging) {
        (void)root->InvalidateBounds(1);
        pane->MarkIfMoved(before);
        return 0;
    }
    // The pane is handed over with the popup request; the chosen item arrives later in OnMessage.
    auto* popups = MainPopupManager();
    if (popups)
        (void)popups->ShowPopup(pane, static_cast<int32_t>(kReferenceMenuId), 0, pressAt, 0, nullptr, 0, nullptr, 0);
    return 0;
}

// ---- the view handles and the panel ----

int32_t CKV2Reference::OnViewHandlePress(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV2Reference*>(data);
    Handled(handled, widget);
    if (!pane || !widget || !pane->rootWidget) return 0;
    // Both handles share this callback; a widget other than the zoom handle pans.
    const bool zooming = widget->resourceId == kReferenceZoomHandleId;
    const CWidgetBinding alive(pane->rootWidget);
    const CLifeToken::Watch life(pane->life_);
    const SavedPlace before = pane->Place();
    zResult result = kSuccess;
    {
        const PaneCapture capture(widget);
        if (pane->pin) (void)pane->pin->SetVisible(0, 0);
        if (pane->panel) (void)pane->panel->SetVisible(0, 1);
        const CCursorStateGuard hidden;
        zCPoint last = WindowMouse();
        // Tracking goes through the root, since the panel with the handles has just been hidden.
        result = TrackWhileHeld(pane->rootWidget, [&](const zCPoint&) -> zResult {
            const zCPoint q = WindowMouse();
            const zCFPoint d = Difference(last, q);
            if (zooming) {
                // Zoom follows horizontal movement alone, so a purely vertical move costs no
                // redraw.
                if (q.x == last.x) return kSuccess;
                pane->ZoomBy(d);
            } else {
                if (q == last) return kSuccess;
                pane->PanBy(d);
            }
            const zResult r = pane->RedrawView(1, true);
            last = q;
            return r;
        });
        if (!life.Alive() || !alive.Widget()) return result;
        // Called with 1, unlike after the image drag, because no invalidation of the root follows
        // here.
        const zResult finished = pane->FinishViewDrag(1);
        if (result == kSuccess) result = finished;
        if (pane->pin) (void)pane->pin->SetVisible(1, 0);
        (void)Send(MsgTo::kBackbone, kMsgReferencePaneChanged, pane);
        pane->MarkIfMoved(before);
        if (pane->panel) (void)pane->panel->SetVisible(1, 1);
    }
    return result;
}

int32_t CKV2Reference::UpdatePanelFade(uintptr_t data, CWidget* root) {
    auto* pane = reinterpret_cast<CKV2Reference*>(data);
    if (!pane || !pane->panel || !root) return 0;
    CBackdrop* backdrop = BackdropOf(root);
    CWidget* under = backdrop ? backdrop->GetRolloverWidget() : nullptr;
    const uint32_t id = under ? under->resourceId : 0;
    // The ids are constants shared by all reference panes, so the ancestor test is what ties the
    // widget under the pointer to this pane.
    const bool over = under && under->HasAncestor(root) &&
                      (id == kReferenceImageId || id == kReferenceZoomHandleId || id == kReferencePanHandleId);
    auto* step = dynamic_cast<CTimeStep*>(pane->panel->GetUserObject(0));
    // With no time step attached to the panel there is no fade: the opacity is set straight to 200
    // or 0.
    if (!step) {
        const int32_t wanted = over ? kPanelLitMost : 0;
        if (pane->panel->GetOpacity() != wanted) (void)pane->panel->SetOpacity(wanted, 0);
        return 0;
    }
    // Retargeted only when the target really changes, so repeated calls do not restart a fade
    // already under way.
    if (over && step->target != kPanelLitTarget) RetargetStep(step, kPanelLitTarget);
    if (!over && step->target != 0.0f) RetargetStep(step, 0.0f);
    const int32_t v = RoundHalfAway(step->running ? step->StepValue() : step->current);
    // Values above 200 leave the opacity as it is. A fade out from 400 therefore keeps the panel
    // lit until the value falls to 200, and one at 150 is then shown as 150. An unchanged value is
    // skipped to avoid a needless redraw.
    if (v > kPanelLitMost || v == pane->panel->GetOpacity()) return 0;
    (void)pane->panel->SetOpacity(v, 1);
    return 0;
}

// ---- messages and the menu ----

int32_t CKV2Reference::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    if (id == kMsgPopupItemChosen.id) {
        if (!sender) return 0;
        (void)OnMenuItem(sender, static_cast<uint32_t>(kMsgPopupItemChosen.Arg(param)));
        // The item may have closed the pane, so nothing but a constant is used after the call.
        return kHandledResult;
    }
    if (id == kMsgCursorQuery) {
        auto* widget = dynamic_cast<CWidget*>(sender);
        // The query is answered only for this pane's own image widget; a sender that is no widget
        // fails the cast and is turned away too.
        if (!rotater || widget != rotater) return 0;
        auto* answer = reinterpret_cast<int32_t*>(static_cast<intptr_t>(param));
        const int32_t cursor = CursorAnswer();
        // With no cursor to offer, the caller's value is left as it was. The return value is 0
        // either way; the answer travels only through the pointer.
        if (answer && cursor >= 0) *answer = cursor;
        return 0;
    }
    return 0;
}

int32_t CKV2Reference::CursorAnswer() {
    if (Sampling()) {
        CPGXBackdrop* backdrop = MainBackdrop();
        return backdrop && backdrop->cursorManager.altCursor ? kReferenceCursorSampleAlt : kReferenceCursorSample;
    }
    if (!rotater) return -1;
    zCPoint at = WindowMouse();
    rotater->PointFromWindow(at);
    const CReferenceZone zone = ZoneAtWidgetPoint(at);
    if (!zone.Inside()) return -1;
    if (zone.Centre()) return kReferenceCursorMove;
    if (zone.Edge()) return kReferenceCursorTurn;
    // At a corner column and row are each 0 or 2: equal values are top-left or bottom-right,
    // unequal ones the other two.
    return zone.column == zone.row ? kReferenceCursorCornerDown : kReferenceCursorCornerUp;
}

zResult CKV2Reference::OnMenuItem(zCCmdTarget* popup, uint32_t item) {
    auto* menu = dynamic_cast<CKV2PopupMenu*>(popup);
    // Items from any other popup are ignored, whatever their id.
    if (!menu || static_cast<uint32_t>(menu->descriptionId) != kReferenceMenuId) return kSuccess;
    switch (item) {
        case kReferenceItemStraighten: {
            const SavedPlace before = Place();
            Straighten(1);
            MarkIfMoved(before);
            return kSuccess;
        }
        case kReferenceItemClose:
            // The pane may be gone once this returns: nothing of it is touched after.
            if (CPGXBackdrop* backdrop = MainBackdrop()) return backdrop->CloseTransientPanes(this, 1);
            return kSuccess;
        case kReferenceItemTrace: return UseAsTracingImage();
        case kReferenceItemResetView: ResetView(); return kSuccess;
        default: return kSuccess;
    }
}

zResult CKV2Reference::UseAsTracingImage() {
    if (!sourceImage) return kSuccess;
    // The painting file carries the picture twice then: as this reference and as the
    // tracing image.
    if (CPGXBackdrop* main = MainBackdrop())
        if (main->RefusesPicture(PaintingPicture::kTracing, sourceImage->width, sourceImage->height)) return kSuccess;
    CBackdrop* backdrop = BackdropOf(rootWidget);
    CBackdropStateGuard guard(backdrop);
    zResult r = kSuccess;
    // The tracing image shares this same picture, so it goes into the image pool first; once the
    // pool holds it, the pane no longer deletes it. A missing pool is treated as a failure.
    if (!sourceImage->held) {
        CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kImagePoolKind) : nullptr;
        r = pool ? pool->Add(sourceImage) : kOutOfMemory;
    }
    if (r == kSuccess) r = static_cast<zResult>(Send(MsgTo::kBackbone, kMsgSetTracingImage, this, sourceImage));
    guard.Restore();
    // The failure is reported to the user here, so the menu handler still gets kSuccess.
    if (r != kSuccess) {
        ReportAppError(r, kReferenceTraceFailedTextId);
        return kSuccess;
    }
    (void)Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 1);
    return kSuccess;
}

void CKV2Reference::ResetView() {
    const SavedPlace before = Place();
    zoom = 1.0f;
    pan = zCFPoint(0.0f, 0.0f);
    // Zoom and pan are back at their defaults by now; without a widget or picture there is no view
    // to redraw.
    if (!rotater || !sourceImage) return;
    (void)RedrawView(0);
    (void)Send(MsgTo::kBackbone, kMsgReferencePaneChanged, this);
    // Resetting a view already at zoom 1 and no pan changes nothing in the snapshot, so the
    // painting is not marked.
    MarkIfMoved(before);
    (void)rotater->InvalidateBounds(1);
}
