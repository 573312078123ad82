/*
 * Follows a mouse press in a nested loop: while the button is held, idle passes run and a callback
 * looks at the pointer after each one. FollowHeldPress is the loop itself; the vertical drag and
 * the handle press build on it with callbacks that tell a click from a drag. Because a pass may
 * delete the objects involved, the loop's result says whether they may still be touched. A
 * separate helper copies a clipped rectangle of pixels between images.
 */
#include "app/panes/kit/HeldPress.h"

#include <algorithm>
#include <cstdlib>

#include "app/panes/kit/CKV2Pane.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"
#include "framework/widgets/widget/CWidgetBinding.h"

HeldPressEnd FollowHeldPress(CWidget* widget, const CLifeToken& owner, const std::function<bool()>& each,
                             HeldPressOptions options) {
    const CLifeToken::Watch ownerLives(owner);
    const CWidgetBinding watch(widget);
    CBackdrop* backdrop = options.capture ? BackdropOf(widget) : nullptr;
    // Here kBadParameter only marks that nothing was pushed. The loop runs whether or not the
    // capture succeeded; captured decides if there is anything to pop.
    const zResult pushed = !backdrop        ? kBadParameter
                         : options.modal ? backdrop->PushCaptureModal(widget)
                                         : backdrop->PushCapture(widget);
    const bool captured = pushed == kSuccess;
    const auto gone = [&] { return (options.watchWidget && !watch.InTree()) || !ownerLives.Alive(); };
    // The widget's deletion already took it off the capture stack; a widget that
    // outlived its owner still holds the mouse and gives it back here.
    const auto leave = [&] {
        if (captured && watch.InTree() && backdrop->captureStack.size > 0 &&
            backdrop->captureStack.data[backdrop->captureStack.size - 1] == widget)
            backdrop->PopCapture();
        return HeldPressEnd::kGone;
    };
    const auto held = [&] {
        if (!options.right) return IsPaneButtonDown() != 0;
        CWidgetShell* shell = GetWidgetShell();
        return shell && shell->IsRightButtonHeld() != 0;
    };
    HeldPressEnd end = HeldPressEnd::kReleased;
    while (held()) {
        // Both the pass and the callback may delete the owner or the widget, so the check follows
        // each of them. If the button is already up on entry, neither runs and the end is
        // kReleased.
        RunPaneIdlePass();
        if (gone()) return leave();
        const bool more = each();
        if (gone()) return leave();
        if (!more) {
            end = HeldPressEnd::kStopped;
            break;
        }
    }
    if (captured) backdrop->PopCapture();
    return end;
}

HeldDrag FollowVerticalDrag(CWidget* widget, const CLifeToken& owner, int32_t slack, bool modal,
                            const std::function<bool(int32_t rise)>& drag) {
    const zCPoint start = PaneMouseGlobal();
    zCPoint last = start;
    HeldDrag out;
    out.end = FollowHeldPress(
        widget, owner,
        [&] {
            const zCPoint at = PaneMouseGlobal();
            if (at == last) return true;
            last = at;
            // With a start at y 100 and a slack of 4, y 104 is still a click, while y 105 begins
            // the drag and hands over -5. Once begun, positions back inside the slack are reported
            // too.
            if (!out.dragged && std::abs(at.y - start.y) <= slack) return true;
            out.dragged = true;
            return drag(start.y - at.y);
        },
        {.modal = modal});
    return out;
}

int32_t DragOrToggleHandle(CKV2Pane* pane, CWidget* handle, const CLifeToken& life, bool horizontal, int32_t slack,
                           const std::function<void(int32_t delta)>& move) {
    const auto along = [horizontal](const zCPoint& p) { return horizontal ? p.x : p.y; };
    pane->SetPressedPosition();
    const int32_t start = along(PaneMouseGlobal());
    int32_t reference = start;
    bool dragging = false;
    const HeldPressEnd end = FollowHeldPress(handle, life, [&] {
        const int32_t at = along(PaneMouseGlobal());
        if (!dragging) {
            if (std::abs(at - start) <= slack) return true;
            dragging = true;
            // Measuring restarts where the slack was left, so the pane does not jump by it: from
            // 100 with a slack of 3, reaching 104 moves nothing, and going on to 106 calls move
            // with 2.
            reference = at;
            return true;
        }
        if (at == reference) return true;
        move(at - reference);
        reference = at;
        return true;
    });
    if (end == HeldPressEnd::kGone) return 0;
    if (dragging) {
        pane->SetRestingPosition();
        return 0;
    }
    zCPoint mouse = PaneMouseGlobal();
    handle->PointFromGlobal(mouse);
    const zCRect b(0, 0, handle->GetWidth(), handle->GetHeight());
    const bool inside = mouse.x >= b.left - kPaneHandleSlack && mouse.x <= b.right + kPaneHandleSlack &&
                        mouse.y >= b.top - kPaneHandleSlack && mouse.y <= b.bottom + kPaneHandleSlack;
    if (inside) return pane->SetPlacement(pane->placement == 1 ? 0 : 1, 1);
    pane->SetRestingPosition();
    return 0;
}

bool CopyPanePixels(CImage* to, int32_t x, int32_t y, CImage* from, const zCRect& source) {
    const zCRect target(x, y, x + source.right - source.left, y + source.bottom - source.top);
    const zCRect inside = target & zCRect(0, 0, to->width, to->height);
    if (inside.IsEmpty()) return true;
    // The cut made in the target is carried back to the source. Copying a 20 x 10 source at (0, 0)
    // to x -5 leaves columns 0 to 15 of the target, read from columns 5 to 20.
    const zCRect read = inside - zCPoint(x - source.left, y - source.top);
    CImNav out(to, &inside);
    CImNav in(from, &read);
    if (!out.valid || !in.valid || !out.First() || !in.First()) return false;
    for (int32_t row = 0; row < inside.bottom - inside.top; ++row)
        std::copy_n(in.Row(row), inside.right - inside.left, out.Row(row));
    return true;
}
