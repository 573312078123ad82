// What the user does in the layer stack: clicks on the rows and buttons, the menus,
// dragging a layer or a group to a new place, scrolling, the handle and the new-layer
// button's glow. Every drag is a loop inside its press callback that runs one idle
// pass a turn with the mouse captured, until the button goes up.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/core/CoreMessages.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/core/time/CTimer.h"
#include "framework/host/alert.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// A drag starts after the pointer moved more than this vertically.
constexpr int32_t kDragThreshold = 4;
// What one notch of a mouse wheel reports.
constexpr int32_t kWheelNotch = 120;
// Auto-scroll: at most one scroll in this many milliseconds.
constexpr uint64_t kAutoScrollMs = 20;
// The option key's framework code.
constexpr int32_t kOptionKey = 131;
// The glow of the new-layer button.
constexpr float kNewLayerGlow = 80.0f;
// Goes into the glow step's interval just before the step is retargeted to full glow; the way back
// to 0 uses its own, larger interval.
constexpr float kGlowRiseInterval = 2.6f;
constexpr float kGlowFallInterval = 3.6f;
// The menus open with their corner on this side of the point.
constexpr int32_t kMenuSide = 1;

// Reads the pointer as it is now, not as it was at the press, so the drag loops can call it each
// turn. Without a widget the point stays in global coordinates.
zCPoint PointerIn(CWidget* widget) {
    zCPoint p = PaneMouseGlobal();
    if (widget) widget->PointFromGlobal(p);
    return p;
}

// False when there is no widget shell to ask, so callers then behave as if the key were up.
bool OptionDown() {
    CWidgetShell* shell = GetWidgetShell();
    return shell && shell->IsKeyDown(kOptionKey);
}

// A failure is told with the text, under memory's title when memory ran out; a refusal
// (kHandledResult) was told by what refused.
void ReportFailure(zResult result, uint32_t stringId) {
    // Past this check, out-of-memory keeps its own code; every other failure is shown under the
    // one create-object code, with the text telling what was attempted.
    if (result == kHandledResult) return;
    ::ReportError(result == kOutOfMemory ? result : zResult(kCreateObjectError), PresetStringField(stringId).ToSystemCString());
}

}  // namespace

// The pane keeps the binding in thumbnailBindings_ and passes itself as the callbacks' data. If
// the array cannot take the binding it is deleted here, because nothing else would hold it; the
// thumbnail then exists without its press handling.
void CKV2LayerStack::BindThumbnail(CWidget* thumbnail) {
    auto* binding = new CWidgetBinding(thumbnail);
    if (!binding) return;
    binding->Bind<kCallbackLeftDown>(OnThumbnailDown, reinterpret_cast<uintptr_t>(this));
    binding->Bind<kCallbackRightDown>(OnThumbnailRightDown, reinterpret_cast<uintptr_t>(this));
    if (thumbnailBindings_.Add(binding) != kSuccess) delete binding;
}

// Returns success even when the selection fails: the failure is told by the alert, not by the
// result. It is reached from a row button's release and from DragLayer when a press on the
// thumbnail never became a drag.
zResult CKV2LayerStack::SelectLayer(int32_t index, int32_t redraw) {
    CPGXBackdrop* backdrop = MainBackdrop();
    if (!backdrop || backdrop->SelectLayer(index, 0) != kSuccess)
        host::GetAlert().Show(host::AlertKind::kWarning, "Message", PresetStringField(kSelectFailedTextId).ToUTF8());
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Asks for the layer's present value and sends the same record back changed: 1 becomes 0, anything
// else becomes 1. With the option key down a change to 0 is sent as -1 instead; a change to 1
// ignores the key. So 1 with option gives -1, and the next toggle of that layer gives 1. A failing
// query ends it with nothing sent.
zResult CKV2LayerStack::ToggleVisibility(int32_t index) {
    CLayerValue value;
    value.index = index;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgLayerVisibility, this, &value)) return r;
    value.f = value.f == 1.0f ? 0.0f : 1.0f;
    if (OptionDown() && value.f == 0.0f) value.f = -1.0f;
    return Send(MsgTo::kBackbone, kMsgLayerVisibility, this, &value);
}

// The first parameter has no effect here; button and menu send the same message. The inner block
// ends the backdrop guard before Present, so the guard spans the message alone.
zResult CKV2LayerStack::NewLayer(int32_t, int32_t redraw) {
    zResult result = kSuccess;
    {
        const CBackdropStateGuard guard(BackdropOf(rootWidget));
        result = Send(MsgTo::kBackbone, kMsgNewLayer, this, 0);
    }
    if (redraw) (void)rootWidget->Present();
    return result;
}

// Uses the same message as a new paint layer; the closed-group kind in the parameter, where
// NewLayer sends 0, is what makes it a group.
zResult CKV2LayerStack::NewGroup(int32_t, int32_t redraw) {
    const zResult result = Send(MsgTo::kBackbone, kMsgNewLayer, this, kLayerKindGroupClosed);
    if (redraw) (void)rootWidget->Present();
    return result;
}

zCPoint CKV2LayerStack::InfoPoint(CWidget* widget) {
    zCPoint p(0, widget->GetHeight() / 2);
    widget->PointToWindow(p);
    return p;
}

// Only a group bar is handled here; other controls get 0. DragGroup also gives 0 for a press that
// never became a drag, and a plain click's effect, opening or closing the group, is in
// OnControlReleased.
int32_t CKV2LayerStack::OnControlPressed(CKV2Control* control, int64_t param) {
    if (!control || !control->widget || control->widget->resourceId != kGroupBarId) return 0;
    const zCPoint* at = kMsgControlPressed.Arg(param);
    return DragGroup(control->widget, at ? *at : zCPoint(0, 0));
}

// Paint-row controls carry their layer index as the control's id. The group parts read it from
// user value 7 of their widget instead, so both must be renumbered when layers shift.
zResult CKV2LayerStack::OnControlReleased(CKV2Control* control) {
    if (!control || !control->widget) return kSuccess;
    CWidget* widget = control->widget;
    const int32_t i = control->id;
    CPGXBackdrop* backdrop = MainBackdrop();
    switch (widget->resourceId) {
        case kPaintRowId: return SelectLayer(i, 1);
        case kRowEyeId: return ToggleVisibility(i);
        case kRowInfoId:
            if (backdrop) (void)backdrop->ShowLayerInfo(i, this, InfoPoint(widget));
            return kSuccess;
        case kGroupInfoId:
            if (backdrop)
                (void)backdrop->ShowSecondLayerInfo(static_cast<int32_t>(widget->GetUserValue(7)), this,
                                                    InfoPoint(widget));
            return kSuccess;
        case kGroupBarId:
        case kGroupEndButtonId: {
            // For the bar, user value 7 is already the group's start. For the end button it is the
            // end marker's own index, which AskRecord replaces with the start of the group it
            // closes, since the open state is asked and set by the start's index.
            int32_t group = static_cast<int32_t>(widget->GetUserValue(7));
            if (widget->resourceId == kGroupEndButtonId && !AskRecord(group, nullptr, &group, nullptr)) return kSuccess;
            CLayerValue state;
            state.index = group;
            if (Query(MsgTo::kBackbone, kMsgGroupOpenState, this, &state) != kSuccess) return kSuccess;
            // State 2 turns into 1 and any other state into 2, so repeated clicks swap between the
            // two.
            state.i = state.i == 2 ? 1 : 2;
            return Send(MsgTo::kBackbone, kMsgGroupOpenState, this, &state);
        }
        // The bottom layer, index 0, gets no blend menu.
        case kRowBadgeId: return i != 0 ? OpenBlendMenu(widget, i) : kSuccess;
        case kLayerStackMenuButtonId: return OpenStackMenu(widget);
        case kLayerStackNewLayerId: return NewLayer(1, 1);
        default: return kSuccess;
    }
}

// The index travels as the menu's value and comes back in OnPopupChosen through GetMenuBarIndex.
// Ticks are packed: if the blend query fails and the combine query succeeds, the combine value
// lands in slot 0 and count is 1, so the menu never reads an unfilled entry.
zResult CKV2LayerStack::OpenBlendMenu(CWidget* badge, int32_t index) {
    CKV2PopupManager* manager = MainPopupManager();
    if (!manager) return kResourceNotFound;
    CLayerValue blend;
    blend.index = index;
    CLayerValue combine;
    combine.index = index;
    int32_t ticked[2] = {};
    int32_t count = 0;
    if (Query(MsgTo::kBackbone, kMsgLayerBlendMode, this, &blend) == kSuccess) ticked[count++] = blend.i;
    if (Query(MsgTo::kBackbone, kMsgLayerHeightCombine, this, &combine) == kSuccess) ticked[count++] = combine.i;
    zCPoint at(0, 0);
    badge->PointToWindow(at);
    at.x -= 7;
    return manager->ShowPopup(this, kBlendMenuId, index, at, kMenuSide, nullptr, 0, ticked, count);
}

zResult CKV2LayerStack::OpenStackMenu(CWidget* button) {
    CKV2PopupManager* manager = MainPopupManager();
    if (!manager) return kResourceNotFound;
    int32_t count = 0;
    (void)AskCount(&count);
    // The list has its one entry in any case; the count passed below decides whether it applies.
    // With fewer than two layers Flatten is disabled, and a failing AskCount leaves 0 and so
    // disables it too.
    const int32_t disabled[1] = {static_cast<int32_t>(kItemFlatten)};
    zCPoint at(button->GetWidth(), button->GetHeight());
    button->PointToWindow(at);
    return manager->ShowPopup(this, kStackMenuId, static_cast<int32_t>(kLayerStackMenuHolderId), at, kMenuSide,
                              disabled, count < 2 ? 1 : 0, nullptr, 0);
}

// Here v is the value the menu was opened with, and its meaning depends on the menu: a layer index
// for the blend and layer menus, a widget id for the pane's menu. That is why the pane's menu is
// dealt with completely before the layer commands. An item of -1 means that nothing was chosen.
zResult CKV2LayerStack::OnPopupChosen(int32_t menuId, int32_t item) {
    CKV2PopupManager* manager = MainPopupManager();
    const int32_t v = manager ? manager->GetMenuBarIndex() : -1;
    CPGXBackdrop* backdrop = MainBackdrop();
    if (item == -1) return kSuccess;
    if (menuId == kBlendMenuId || menuId == kBlendMenu2Id || menuId == kCombineMenuId) {
        CLayerValue value;
        value.index = v;
        value.i = item;
        return Send(MsgTo::kBackbone, menuId == kCombineMenuId ? kMsgLayerHeightCombine : kMsgLayerBlendMode, this,
                    &value);
    }
    const auto id = static_cast<uint32_t>(item);
    if (menuId == kStackMenuId) {
        if (id == kItemNewGroup) return NewGroup(1, 1);
        if (id == kItemShowCurrent) {
            int32_t current = -1;
            // A failing query simply leaves the list where it is.
            return AskCurrent(&current) ? ScrollToLayer(current, 1) : kSuccess;
        }
        if (id == kItemNewLayerOnTop) return NewLayer(0, 1);
        if (id == kItemFlatten) {
            (void)Send(MsgTo::kBackbone, kMsgFlatten, this);
            (void)rootWidget->Present();
        }
        // The pane's menu carries its holder's id as value, never a layer index.
        return kSuccess;
    }
    // From here on v is used as a layer index. Cases that break go on to the Present at the end;
    // those that return have either nothing to redraw here or a redraw of their own.
    CLayerIndexPair pair;
    switch (id) {
        case kItemFlatten: (void)Send(MsgTo::kBackbone, kMsgFlatten, this); break;
        case kItemDelete: (void)Send(MsgTo::kBackbone, kMsgDeleteLayer, this, v); break;
        case kItemDuplicate:
            // The pair names the layer and the index directly above it: duplicating layer 3 sends
            // {3, 4}.
            pair = {v, v + 1};
            (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, this, &pair);
            break;
        case kItemMergeDown:
            // The bottom layer has nothing beneath it to merge into; without this test the pair
            // would be {0, -1}.
            if (v == 0) return kSuccess;
            pair = {v, v - 1};
            (void)Send(MsgTo::kBackbone, kMsgMergeLayers, this, &pair);
            break;
        case kItemPaper: {
            CBackdropPane* paper = backdrop ? backdrop->Pane(CPaneKind::kPaperControls) : nullptr;
            // A missing paper pane and one that fails to show are told the same way.
            if (!paper || paper->Show(1, 1, v, 0, this) != kSuccess) ReportFailure(kCreateObjectError, kPaperFailedTextId);
            return kSuccess;
        }
        case kItemNewLayer:
            // A nonzero result skips the canvas refresh and is reported, except for a refusal,
            // about which ReportFailure stays silent.
            if (const zResult added = Send(MsgTo::kBackbone, kMsgNewLayer, this, 0)) {
                ReportFailure(added, kNewLayerFailedTextId);
                return kSuccess;
            }
            (void)Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
            break;
        case kItemClear:
            (void)Send(MsgTo::kBackbone, kMsgClearLayer, this, v);
            // Clearing changes the layer's picture but not the structure, so a fresh thumbnail is
            // enough and no row is rebuilt.
            return RefreshThumbnails(v, 1);
        case kItemExportPng:
            if (backdrop) (void)backdrop->ExportPNG(v);
            return kSuccess;
        case kItemToStencil:
            if (backdrop) (void)backdrop->LayerToStencil(v);
            return kSuccess;
        default: return kSuccess;
    }
    (void)rootWidget->Present();
    return kSuccess;
}

// ---- dropping ----

int32_t CKV2LayerStack::DropTarget(int32_t y, CWidget* dragged, CWidget** found) {
    if (found) *found = nullptr;
    if (!list) return 0;
    zCPoint probe(0, y);
    if (dragged && dragged->bounds.top == 0) probe = zCPoint(0, 0);
    else if (dragged && dragged->parent && dragged->bounds.bottom == dragged->parent->GetHeight())
        probe = zCPoint(0, dragged->bounds.bottom);
    int32_t count = 0;
    (void)AskCount(&count);
    // These are y values, which grow downward: highest is the bottom edge of the visible rows and
    // lowest is their top edge. If no visible row is found highest stays -1, and the function then
    // answers 0 instead of the layer count.
    int32_t highest = -1;
    int32_t lowest = 0x7FFFFFFF;
    for (int32_t i = 0; i < list->children.size; ++i) {
        CWidget* row = list->children.data[i];
        // The drop marker is itself a child of the list and must not be taken for a row. Rows
        // hidden in closed groups are passed over as well.
        if (!row->IsVisible() || row->resourceId == kLayerStackMarkerId) continue;
        highest = std::max(highest, row->bounds.bottom);
        lowest = std::min(lowest, row->bounds.top);
        const zCRect& b = row->bounds;
        // Both edges count as inside, so a probe on the line shared by two rows goes to the one
        // that comes first among the list's children.
        if (probe.y < b.top || probe.y > b.bottom || probe.x < b.left || probe.x > b.right) continue;
        if (found) *found = row;
        const int32_t index = static_cast<int32_t>(row->GetUserValue(7));
        // Indexes grow upward while y grows downward, so the upper half means the place above the
        // row. For row 3 at 120..180 the middle is 150: a probe at 140 gives 4, one at 170 gives
        // 3.
        return probe.y <= (b.top + b.bottom) / 2 ? index + 1 : index;
    }
    // Outside every row: above the list inserts at the top, below it at the bottom.
    if (highest >= 0 && probe.y < lowest) return count;
    return 0;
}

// Works out the same target as the final drop, so the line shows where a release would put the
// layer. For a group drag hi is the start marker's index and lo the end marker's; layer drags pass
// 0 for both, which keeps the marker shown.
zResult CKV2LayerStack::UpdateDropMarker(CWidget* marker, CWidget* dragged, int32_t redraw, int32_t hi, int32_t lo) {
    if (!marker || !dragged || !list) return kSuccess;
    CWidget* row = nullptr;
    const int32_t centre = (dragged->bounds.top + dragged->bounds.bottom) / 2;
    // The proxy lies in the viewport but DropTarget wants list coordinates. A scrolled list has a
    // negative top, so its amount is added: a centre of 90 with the list at -120 probes 210.
    const int32_t t = DropTarget(centre + std::abs(list->bounds.top), dragged, &row);
    // Targets from lo to hi lie within the dragged group itself, where a drop changes nothing, so
    // the line is hidden. For a group from 7 down to 4, targets 4 to 7 hide it and 8 shows it.
    const bool shown = hi == lo || t < lo || t > hi;
    (void)marker->SetVisible(shown ? 1 : 0, 0);
    int32_t count = 0;
    (void)AskCount(&count);
    // Starts from the marker's present centre, so a target without a row, other than the top of
    // the stack, leaves the line where it is.
    int32_t y = marker->bounds.top + marker->GetHeight() / 2;
    if (t == count) {
        y = 0;
    } else if (row) {
        // A target other than the row's own index is the place above it, at its top edge; the
        // index itself is the place below. For row 3, target 4 draws at the top and 3 at the
        // bottom.
        y = t != static_cast<int32_t>(row->GetUserValue(7)) ? row->bounds.top : row->bounds.bottom;
    }
    const int32_t top = y - marker->GetHeight() / 2;
    if (top != marker->bounds.top) (void)marker->SetY(top, redraw);
    return kSuccess;
}

// Runs a loop of its own inside the drag's turn and returns once the pointer's computed position
// is back within the viewport or the press ends. The pane may be gone by then, so callers check
// their life watch before using a member or a widget.
void CKV2LayerStack::AutoScroll(CWidget* proxy, CWidget* marker, int32_t pressY, int32_t hi, int32_t lo) {
    CWidget* viewport = list ? list->parent : nullptr;
    if (!viewport || list->GetHeight() <= viewport->GetHeight()) return;
    CTimer clock;
    clock.Start();
    int32_t scrolls = 0;
    // Both tests compute the proxy's place from the pointer and the press offset instead of
    // reading its bounds, because the proxy is not moved while this loop runs.
    const auto above = [&] { return PointerIn(viewport).y - pressY < 0; };
    const auto below = [&] {
        return PointerIn(viewport).y - pressY + proxy->GetHeight() > viewport->GetHeight();
    };
    // Nested in a drag that already holds the mouse: this loop only scrolls while the
    // pointer stays beyond the edge.
    for (const bool up : {true, false}) {
        const auto beyond = [&] { return up ? above() : below(); };
        if (!beyond()) continue;
        const HeldPressEnd end = FollowHeldPress(
            viewport, life_,
            [&] {
                // Turns that come too early only check whether the pointer is still beyond the
                // edge. The clock starts on entry, so the first scroll also waits 20 milliseconds.
                if (clock.ElapsedMs() < kAutoScrollMs) return beyond();
                clock.Start();
                const int32_t step = AutoScrollStep(scrolls++);
                // Moving the list down uncovers the rows above, and its top stops at 0; the other
                // way it stops where its bottom meets the viewport's. With a viewport of 300 and a
                // list of 500 the top stays within -200..0.
                const int32_t top = up ? std::min(list->bounds.top + step, 0)
                                       : std::max(list->bounds.top - step, viewport->GetHeight() - list->GetHeight());
                (void)list->SetY(top, 0);
                (void)UpdateDropMarker(marker, proxy, 0, hi, lo);
                (void)UpdateThumbPosition(1);
                return beyond();
            },
            kWaitForRelease);
        // Gone means that the pane's members must not be touched again, so the second edge is not
        // tried.
        if (end == HeldPressEnd::kGone) return;
    }
}

// Takes over the proxy in every case, including a null one from a maker that failed. The outputs
// are written only on success, so the caller's pointers stay null otherwise.
bool CKV2LayerStack::PlaceDragPieces(CWidget* source, CImWidget* made, int32_t top, CImWidget** proxy,
                                     CWidget** marker) {
    CWidget* viewport = rootWidget->FindById(kLayerStackViewportId);
    CWidget* line = viewport && list ? CMaskWidget::CreateFromRes(kLayerStackMarkerId, nullptr, nullptr) : nullptr;
    // Until AddChild succeeds the marker belongs to this function and is deleted directly;
    // afterwards the list holds it and it has to be removed through DeleteChild, as the next
    // failure path does.
    if (!line || list->AddChild(line, 0) != kSuccess) {
        delete line;
        delete made;
        return false;
    }
    if (!made || viewport->AddChild(made, 0) != kSuccess) {
        delete made;
        (void)list->DeleteChild(line, 0);
        return false;
    }
    // The source's corner goes through window coordinates into the viewport's. Only x is taken
    // from it; the top comes from the caller, which has already allowed for where the pointer
    // holds the piece.
    zCPoint origin(0, 0);
    source->PointToWindow(origin);
    viewport->PointFromWindow(origin);
    (void)made->SetPosition(origin.x, top, 0);
    *proxy = made;
    *marker = line;
    return true;
}

// Tells a click from a drag: the loop runs until release, and the thumbnail is replaced by a proxy
// only once the pointer has moved far enough. The layer itself is moved by one message after the
// release. The result is 0 on every path.
int32_t CKV2LayerStack::DragLayer(CWidget* thumbnail, const zCPoint&) {
    // Where the pointer took the thumbnail, in its own coordinates.
    const zCPoint press = PointerIn(thumbnail);
    // A thumbnail keeps its layer index in user value 0, unlike the rows, which keep it in 7.
    const int32_t i = static_cast<int32_t>(thumbnail->GetUserValue(0));
    CWidget* row = thumbnail->parent;
    CWidget* viewport = rootWidget->FindById(kLayerStackViewportId);
    if (!row || !viewport || !list) return 0;
    // Messages and nested loops below can end the pane while this function is still running. The
    // watch is a local, so it can be asked after that without touching the pane.
    const CLifeToken::Watch lives(life_);
    RandomState random;
    SeedRandomFromTime(&random);
    CWidget* picture = row->FindById(kRowPictureId);
    CWidget* badge = row->FindById(kRowBadgeId);
    int32_t count = 0;
    (void)AskCount(&count);
    CImWidget* proxy = nullptr;
    CWidget* marker = nullptr;
    bool hidBadge = false;
    bool dragging = false;
    // Before the drag starts this is the point the threshold is measured from; afterwards it is
    // the pointer's previous place.
    zCPoint last = PointerIn(viewport);
    const HeldPressEnd end = FollowHeldPress(
        thumbnail, life_,
        [&] {
            const zCPoint now = PointerIn(viewport);
            // A single layer has nowhere to go, so the loop just waits for the release, which then
            // counts as a click. A failed count leaves 0 and has the same effect.
            if (count < 2) return true;
            if (!dragging) {
                // Only vertical travel counts: 4 pixels are still a click, 5 begin the drag.
                if (std::abs(now.y - last.y) <= kDragThreshold) return true;
                if (!PlaceDragPieces(thumbnail, MakeThumbnailProxy(thumbnail), now.y - press.y, &proxy, &marker))
                    return false;
                (void)DrawRandom(random);
                // The picture part is shown only when the low four bits come to 10, one value in
                // sixteen; otherwise it is hidden for the drag.
                if (picture) (void)picture->SetVisible(((random.w0 ^ random.w1) & 15) == 10 ? 1 : 0, 0);
                (void)thumbnail->SetVisible(0, 0);
                // Remembers that a visible badge was hidden here, so that restore does not reveal
                // one that was already hidden.
                if (badge && badge->IsVisible()) {
                    (void)badge->SetVisible(0, 0);
                    hidBadge = true;
                }
                (void)marker->SetVisible(1, 0);
                dragging = true;
                last = now;
                return true;
            }
            if (now.y == last.y) return true;
            last = now;
            (void)proxy->SetY(now.y - press.y, 1);
            AutoScroll(proxy, marker, press.y, 0, 0);
            // AutoScroll may have outlived the pane; the marker and the proxy must not be used
            // then.
            if (!lives.Alive()) return true;
            (void)UpdateDropMarker(marker, proxy, 1, 0, 0);
            return true;
        },
        {.watchWidget = false});
    // The row, proxy and marker may have gone with the pane, so nothing is put back.
    if (end == HeldPressEnd::kGone) return 0;
    if (!dragging) {
        (void)SelectLayer(i, 1);
        return 0;
    }
    // The target needs the proxy's bounds, so it is worked out before the drag's pieces are
    // deleted.
    const int32_t centre = (proxy->bounds.top + proxy->bounds.bottom) / 2;
    const int32_t t = DropTarget(centre + std::abs(list->bounds.top), proxy, nullptr);
    (void)viewport->DeleteChild(proxy, 0);
    (void)list->DeleteChild(marker, 0);
    const auto restore = [&] {
        if (hidBadge) (void)badge->SetVisible(1, 0);
        (void)thumbnail->SetVisible(1, 1);
    };
    // Places i and i + 1 are the gaps directly below and above the layer itself, so dropping there
    // changes nothing.
    if (t == i || t == i + 1) {
        restore();
        return 0;
    }
    // The target counts places with the layer still in the stack. Taking it out lowers everything
    // above it by one, so an upward move loses one: layer 2 dropped at 5 ends at 4, while layer 5
    // dropped at 2 ends at 2.
    CLayerIndexPair pair{i, i < t ? t - 1 : t};
    zResult moved = kSuccess;
    {
        const CBackdropStateGuard guard(BackdropOf(rootWidget));
        moved = Send(MsgTo::kBackbone, kMsgMoveLayer, this, &pair);
    }
    if (!lives.Alive()) return 0;
    // A refused move leaves the old rows in place, so their hidden parts must come back. After a
    // successful one the rows are made anew, and the old thumbnail and badge are not touched
    // again.
    if (moved != kSuccess) {
        restore();
        return 0;
    }
    const int32_t to = i < t ? t - 1 : t;
    if (CPGXBackdrop* backdrop = MainBackdrop()) (void)backdrop->SelectLayer(to, 0);
    (void)RebuildRows(0);
    (void)ScrollToLayer(to, 0);
    (void)rootWidget->Present();
    return 0;
}

// The caller owns the result, which is null when the widget or its image cannot be made. A
// thumbnail without an image still gives a proxy, only without a copied picture.
CImWidget* CKV2LayerStack::MakeThumbnailProxy(CWidget* thumbnail) {
    auto* source = dynamic_cast<CImWidget*>(thumbnail);
    auto* proxy = new CImWidget();
    if (!proxy) return nullptr;
    if (proxy->SetSize(thumbnail->GetWidth(), thumbnail->GetHeight(), 0) != kSuccess ||
        proxy->SizeImageToWidget() != kSuccess || !proxy->GetImage()) {
        delete proxy;
        return nullptr;
    }
    if (source && source->GetImage()) (void)ScaleImageNearest(proxy->GetImage(), source->GetImage());
    (void)proxy->SetVisible(1, 0);
    // The shadow is optional. Once SetUnderEffect succeeds the proxy holds it; if that fails it is
    // deleted here and the proxy is used without one.
    if (auto* shadow = new CWidgetEffectShadow()) {
        shadow->radius = 5.0f;
        shadow->opacity = 170;
        if (proxy->SetUnderEffect(shadow, 0, 0) != kSuccess) delete shadow;
        else (void)shadow->SetOffset(zCPoint(2, 2), 0);
    }
    return proxy;
}

// Follows the same course as DragLayer, but moves a whole run of layers and reports whether a drag
// took place: 0 lets the press count as a click on the bar, kHandledResult says it was used up.
int32_t CKV2LayerStack::DragGroup(CWidget* bar, const zCPoint&) {
    const zCPoint press = PointerIn(bar);
    CWidget* viewport = rootWidget->FindById(kLayerStackViewportId);
    if (!viewport || !list) return 0;
    const CLifeToken::Watch lives(life_);
    int32_t s = -1;
    int32_t e = -1;
    CImWidget* proxy = nullptr;
    CWidget* marker = nullptr;
    bool dragging = false;
    zCPoint last = PointerIn(viewport);
    const HeldPressEnd end = FollowHeldPress(
        bar, life_,
        [&] {
            const zCPoint now = PointerIn(viewport);
            if (!dragging) {
                if (std::abs(now.y - last.y) <= kDragThreshold) return true;
                s = static_cast<int32_t>(bar->GetUserValue(7));
                // The group's extent is looked up only when a drag really starts. s is the start
                // marker, the upper end with the larger index, and e the end marker below it;
                // without an end there is no drag.
                e = FindGroupEnd(s);
                if (e < 0) return false;
                if (!PlaceDragPieces(bar, MakeGroupProxy(bar), now.y - press.y, &proxy, &marker)) return false;
                (void)marker->SetVisible(1, 0);
                dragging = true;
                last = now;
                return true;
            }
            if (now.y == last.y) return true;
            last = now;
            (void)proxy->SetY(now.y - press.y, 1);
            AutoScroll(proxy, marker, press.y, s, e);
            if (!lives.Alive()) return true;
            (void)UpdateDropMarker(marker, proxy, 1, s, e);
            return true;
        },
        {.watchWidget = false});
    if (end == HeldPressEnd::kGone) return 0;
    if (!dragging) return 0;
    const int32_t centre = (proxy->bounds.top + proxy->bounds.bottom) / 2;
    int32_t t = DropTarget(centre + std::abs(list->bounds.top), proxy, nullptr);
    (void)viewport->DeleteChild(proxy, 0);
    (void)list->DeleteChild(marker, 0);
    // Any place from the end marker to the start marker is within or at the edge of the group, so
    // it is folded into s, which the next line treats as no move.
    if (t >= e && t <= s) t = s;
    if (t == s || t == s + 1) return kHandledResult;
    // The move is given by the start marker's final index. For a group from 7 down to 4 dropped at
    // 2, t becomes 5 and the group fills 2..5. Dropped at 10, t stays and the start ends at 9,
    // filling 6..9.
    if (t < s) t += s - e;
    const int32_t to = s < t ? t - 1 : t;
    CLayerIndexPair pair{s, to};
    zResult moved = kSuccess;
    {
        const CBackdropStateGuard guard(BackdropOf(rootWidget));
        moved = Send(MsgTo::kBackbone, kMsgMoveLayer, this, &pair);
    }
    if (!lives.Alive()) return kHandledResult;
    if (moved == kSuccess) {
        (void)RebuildRows(0);
        (void)ScrollToLayer(to, 0);
        (void)rootWidget->Present();
    } else {
        (void)bar->SetVisible(1, 1);
    }
    return kHandledResult;
}

// An end marker lies below its start, so only smaller indexes are searched. Matching the recorded
// group start, not just the kind, passes over the ends of groups nested inside.
int32_t CKV2LayerStack::FindGroupEnd(int32_t start) {
    for (int32_t i = 0; i < start; ++i) {
        int32_t kind = -1;
        int32_t group = -1;
        if (!AskRecord(i, &kind, &group, nullptr)) return -1;
        if (kind == kLayerKindGroupEnd && group == start) return i;
    }
    return -1;
}

CImWidget* CKV2LayerStack::MakeGroupProxy(CWidget* bar) {
    auto* proxy = CImWidget::CreateFromRes(kGroupProxyId, nullptr, nullptr);
    CImage* picture = CImage::FindOrCreateFromRes(kGroupProxyImageId, nullptr, nullptr);
    if (!proxy || !picture) {
        delete proxy;
        return nullptr;
    }
    // As wide as the bar but as high as the picture, which is stretched in three parts to fill
    // that width. Any failing step deletes the proxy and gives null, which PlaceDragPieces
    // accepts.
    if (proxy->SetSize(bar->GetWidth(), picture->height, 0) != kSuccess || proxy->SizeImageToWidget() != kSuccess ||
        !proxy->GetImage() || StretchImageThreePart(proxy->GetImage(), picture, 1, 1) != kSuccess) {
        delete proxy;
        return nullptr;
    }
    (void)proxy->SetVisible(1, 0);
    auto* label = dynamic_cast<CTxWidget*>(proxy->FindById(kGroupNameId));
    // The name is a sibling of the bar, so it is looked up from the bar's parent.
    auto* name = bar->parent ? dynamic_cast<CTxWidget*>(bar->parent->FindById(kGroupNameId)) : nullptr;
    if (label && name) (void)label->SetText(name->GetText(), 1, 0);
    return proxy;
}

// ---- the callbacks ----

int32_t CKV2LayerStack::OnThumbnailDown(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    return reinterpret_cast<CKV2LayerStack*>(data)->DragLayer(widget, point ? *point : zCPoint(0, 0));
}

int32_t CKV2LayerStack::OnThumbnailRightDown(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2LayerStack*>(data);
    // Waits for the release before anything opens. The information pane appears only if the
    // pointer is still over the same thumbnail then, so sliding off it cancels.
    if (FollowHeldPress(widget, pane->life_, [] { return true; }) == HeldPressEnd::kGone) return 0;
    CBackdrop* backdrop = BackdropOf(widget);
    if (!backdrop || backdrop->GetRolloverWidget() != widget) return 0;
    zCPoint centre(widget->GetWidth() / 2, widget->GetHeight() / 2);
    widget->PointToWindow(centre);
    if (CPGXBackdrop* main = MainBackdrop())
        (void)main->ShowLayerInfo(static_cast<int32_t>(widget->GetUserValue(0)), pane, centre);
    return 0;
}

int32_t CKV2LayerStack::OnThumbDown(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2LayerStack*>(data);
    CWidget* track = widget->parent;
    CWidget* viewport = pane->list ? pane->list->parent : nullptr;
    if (!track || !viewport) return 0;
    const zCPoint press = point ? *point : zCPoint(0, 0);
    // The thumb keeps 5 pixels from either end of the track. With a track of 300 and a thumb of
    // 100 its top runs from 5 to 195, and the free length given to ListTopForThumb is 190.
    const int32_t limit = track->GetHeight() - widget->GetHeight() - 5;
    int32_t lastY = PointerIn(track).y;
    (void)FollowHeldPress(
        widget, pane->life_,
        [&] {
            const int32_t y = PointerIn(track).y;
            if (y == lastY) return true;
            lastY = y;
            // Subtracting the press offset keeps the thumb under the point where it was taken.
            const int32_t top = std::min(std::max(y - press.y, 5), limit);
            if (top == widget->bounds.top) return true;
            (void)widget->SetY(top, 0);
            (void)pane->list->SetY(ListTopForThumb(top, limit - 5, viewport->GetHeight(), pane->list->GetHeight()),
                                   1);
            return true;
        },
        {.watchWidget = false});
    return 0;
}

// Drags the list itself with the right button, the scroll thumb following. A list that fits its
// viewport does not move.
int32_t CKV2LayerStack::OnListRightDown(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2LayerStack*>(data);
    CWidget* viewport = widget->parent;
    if (!viewport || widget->GetHeight() <= viewport->GetHeight()) return 0;
    const int32_t pressY = PointerIn(viewport).y;
    const int32_t startTop = widget->bounds.top;
    int32_t lastY = pressY;
    (void)FollowHeldPress(
        widget, pane->life_,
        [&] {
            const int32_t y = PointerIn(viewport).y;
            if (y == lastY) return true;
            lastY = y;
            // Computed from the starting top and the whole travel, not from single steps, so a
            // pointer that overshot the end must come back the same distance before the list moves
            // again.
            const int32_t top =
                std::min(std::max(startTop + y - pressY, viewport->GetHeight() - widget->GetHeight()), 0);
            if (top == widget->bounds.top) return true;
            (void)widget->SetY(top, 0);
            (void)pane->UpdateThumbPosition(1);
            return true;
        },
        {.watchWidget = false, .right = true});
    return 0;
}

zResult CKV2LayerStack::OnWheelTurned(const zCPoint& delta) {
    CWidget* viewport = list ? list->parent : nullptr;
    if (!viewport || list->GetHeight() <= viewport->GetHeight()) return kSuccess;
    // A notch of the wheel (120) moves the list by a thumbnail's height; turned away from
    // the user it shows the rows above.
    const int32_t step = delta.y * kThumbnailHeight / kWheelNotch;
    const int32_t top = std::min(std::max(list->bounds.top + step, viewport->GetHeight() - list->GetHeight()), 0);
    if (top == list->bounds.top) return kSuccess;
    (void)list->SetY(top, 1);
    return UpdateThumbPosition(1);
}

// One press does two things: past the threshold it slides the pane up and down within its parent,
// while a click released on the handle switches the pane's placement.
int32_t CKV2LayerStack::OnStackHandleDown(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2LayerStack*>(data);
    CWidget* root = pane->rootWidget;
    CWidget* parent = root ? root->parent : nullptr;
    if (!parent) return 0;
    pane->SetPressedPosition();
    bool moved = false;
    const int32_t pressY = PointerIn(parent).y;
    int32_t lastY = pressY;
    const HeldPressEnd end = FollowHeldPress(
        widget, pane->life_,
        [&] {
            const int32_t y = PointerIn(parent).y;
            // Until the threshold is passed lastY stays at the press, so the first step includes
            // the whole distance and the pane does not lag behind the pointer.
            if (!moved && std::abs(y - pressY) <= kDragThreshold) return true;
            if (!moved) lastY = pressY;
            moved = true;
            const int32_t dy = y - lastY;
            lastY = y;
            if (dy == 0) return true;
            int32_t top = root->bounds.top + dy;
            // An upward step is limited only by the parent's top, so a pane standing below the
            // bottom limit is not pulled up to it by a small move. A downward step keeps the
            // pane's foot at the limit, but its top never goes above 0.
            if (dy < 0) top = std::max(top, 0);
            else top = std::max(std::min(top, pane->BottomLimit() - root->GetHeight()), 0);
            (void)root->SetY(top, 1);
            return true;
        },
        {.watchWidget = false});
    if (end == HeldPressEnd::kGone) return 0;
    // Widened by the slack on all sides, so a click that slips slightly off the handle still
    // counts. The area is in the coordinates of the handle's parent, as is the release point.
    zCRect area = widget->bounds;
    area.left -= kPaneHandleSlack;
    area.top -= kPaneHandleSlack;
    area.right += kPaneHandleSlack;
    area.bottom += kPaneHandleSlack;
    const zCPoint release = widget->parent ? PointerIn(widget->parent) : zCPoint(-1, -1);
    const bool inside = release.x >= area.left && release.x < area.right && release.y >= area.top &&
                        release.y < area.bottom;
    if (!moved && inside) {
        (void)pane->SetPlacement(pane->placement == 0 ? 1 : 0, 1);
    } else {
        // Reached after a drag, and also when the button went up away from the handle without a
        // drag.
        pane->SetRestingPosition();
    }
    return 0;
}

void CKV2LayerStack::RestRowsOutOfView() {
    CWidget* viewport = list ? list->parent : nullptr;
    if (!viewport) return;
    // Called on every tick, so it ends here unless the list's bounds, its number of children or
    // the viewport's height changed since the last pass.
    if (list->bounds == restedList_ && list->children.size == restedRows_ && viewport->GetHeight() == restedView_)
        return;
    restedList_ = list->bounds;
    restedRows_ = list->children.size;
    restedView_ = viewport->GetHeight();
    for (int32_t i = 0; i < list->children.size; ++i) {
        CWidget* row = list->children.data[i];
        // Row bounds are relative to the list; adding the list's top gives viewport coordinates.
        // With the list at -120, a row at 60..120 ends exactly at 0 and rests, while the next one
        // at 120..180 is in view and keeps its heartbeat.
        const int32_t top = list->bounds.top + row->bounds.top;
        const int32_t bottom = list->bounds.top + row->bounds.bottom;
        if (bottom > 0 && top < restedView_)
            row->EnableEvents(kEventHeartbeat, 0);
        else
            row->DisableEvents(kEventHeartbeat);
    }
}

// Carries the pane's periodic work as well as the glow. Owed rows are made first, so that the pass
// after it can already put those out of view to rest in the same tick.
int32_t CKV2LayerStack::OnNewLayerHeartbeat(uintptr_t data, CWidget* widget) {
    auto* pane = reinterpret_cast<CKV2LayerStack*>(data);
    // The button's heartbeat comes every tick the pane is shown.
    pane->MakeOwedRows();
    pane->RestRowsOutOfView();
    auto* step = dynamic_cast<CTimeStep*>(widget->GetUserObject(0));
    CWidgetEffectBase* glow = pane->rootWidget ? pane->rootWidget->GetFrontEffect(1) : nullptr;
    if (!step || !glow) return 0;
    CBackdrop* backdrop = BackdropOf(widget);
    const bool over = backdrop && backdrop->GetRolloverWidget() == widget;
    // The target is compared first so that the step is restarted only when the pointer enters or
    // leaves; retargeting it on every tick would keep beginning the change again.
    if (over && step->target != kNewLayerGlow) {
        step->interval = kGlowRiseInterval;
        RetargetStep(step, kNewLayerGlow);
    } else if (!over && step->target != 0.0f) {
        step->interval = kGlowFallInterval;
        RetargetStep(step, 0.0f);
    }
    const float now = step->running ? step->StepValue() : step->current;
    // The step yields fractions but the effect takes whole opacities; comparing after rounding
    // avoids a redraw on ticks that would look the same.
    const auto opacity = static_cast<int32_t>(std::lround(now));
    if (opacity != glow->GetOpacity()) (void)glow->SetOpacity(opacity, 1);
    return 0;
}
