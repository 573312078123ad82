// Handling stencils by hand: the press callbacks the manager installs on every stencil
// (drag to move, turn or scale; drag a ruler end to turn and stretch it), the stencil's
// messages (cursor query, the rotation prompt's reply, document units) and its context
// menu's commands.

#include <cmath>
#include <cstdlib>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileReports.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/CWidgetEffectFrisketShadow.h"
#include "app/stencils/FrisketMath.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFileDlg.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/app/RunWhileHeld.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/shell/CAppMac.h"
#include "framework/widgets/shell/TrackWhileHeld.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr int32_t kMoveTool = 4910;
// SaveShapeImage looks up both texts: the name of the folder it offers, and the file name proposed
// in it.
constexpr uint32_t kStencilFolderTextId = 0xB2D05F19u;
constexpr uint32_t kStencilShapeNameTextId = 0xB2D05F45u;

constexpr int32_t kRotateTool = 4911;
constexpr int32_t kZoomTool = 4912;

// Without a widget shell every key counts as up.
bool FrisketKeyHeld(int32_t code) {
    CWidgetShell* shell = GetWidgetShell();
    return shell && shell->IsKeyDown(code) != 0;
}

// The mouse in the root widget's (the window's) coordinates.
zCPoint FrisketMouse() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return zCPoint();
    return shell->GetMouseGlobal() - shell->GetWindowContentOrigin(shell->GetCurrentWindow());
}

// The tool stays 0 when nobody answers, which matches none of the three tools above.
int32_t FrisketCurrentTool() {
    int32_t tool = 0;
    (void)QueryBackbone(kMsgCurrentToolId.id, nullptr, msg_detail::Pack(&tool));
    return tool;
}

// Null when the stencil has no manager or the root is no backdrop. The press callbacks then go on
// without a capture.
CBackdrop* FrisketRoot(CFrisketWidget* stencil) {
    return stencil->manager ? dynamic_cast<CBackdrop*>(stencil->manager->root) : nullptr;
}

// Brings the pointer up to date for the canvas view before a stencil takes the mouse.
void FrisketUpdateCanvasCursor(const CKV3FrisketManager* manager) {
    CKV2CursorManager* cursors = GetCursorManager();
    if (cursors && manager->canvas && manager->canvas->viewPort)
        cursors->UpdateViewCursor(manager->canvas->viewPort, nullptr, 0);
}

double RoundTurnSteps(double r) {
    const double steps = r * 24.0;
    return (steps < 0 ? -std::floor(-steps + 0.5) : std::floor(steps + 0.5)) / 24.0;
}

}  // namespace

// The pivot is stored relative to the stencil's centre, so the two are added before the conversion
// to the view.
zCFPoint CFrisketWidget::PivotViewPosition() const {
    return ViewOfOffset(zCFPoint(centre.x + pivot.x, centre.y + pivot.y));
}

void CFrisketWidget::BeginDrag(const zCPoint& press) {
    drag.press = press;
    drag.centre = centre;
    drag.scale = scale;
    drag.rotation = rotation;
    drag.pivot = pivot;
    drag.widget = bounds;
    drag.canvas = GetCanvasBounds();
    const zCFPoint pv = PivotViewPosition();
    // The angle of the line between pointer and pivot at the press. DragRotate takes the same
    // difference in the same order, so that only the change between the two counts.
    drag.angle = std::atan2(static_cast<double>(pv.y) - press.y, static_cast<double>(pv.x) - press.x);
}

// Sends the record message at most once per drag, however many passes change the stencil. A caller
// that sets drag.notified beforehand suppresses it.
void CFrisketWidget::NotifyDragOnce() {
    if (drag.notified) return;
    drag.notified = 1;
    (void)SendToBackbone(kMsgRecordStencils.id, manager, msg_detail::Pack(&handle));
}

// Compares with the snapshot and not with the previous pass, so a stencil brought back exactly to
// its start counts as unchanged.
bool CFrisketWidget::DragChanged() const {
    return centre != drag.centre || scale != drag.scale || rotation != drag.rotation || pivot != drag.pivot ||
           rulerLength != drag.rulerLength;
}

// Turns the pointer's travel in the view into canvas units by dividing by the zoom and undoing the
// view's rotation. At zoom 2 and a quarter turn, 40 pixels to the right become (0, -20). The
// result is added to the centre at the press, so rounding does not build up over the passes.
void CFrisketWidget::DragMove(const zCPoint& c, int32_t rebuild) {
    const double z = ViewZoom() > 0.0f ? ViewZoom() : 1.0;
    const double a = -static_cast<double>(ViewRotation()) * kTwoPi;
    const double dx = (c.x - drag.press.x) / z;
    const double dy = (c.y - drag.press.y) / z;
    double rx = dx * std::cos(a) - dy * std::sin(a);
    double ry = dx * std::sin(a) + dy * std::cos(a);
    // Shift drops the smaller part after the view's rotation is undone, so the move follows the
    // canvas axes and not the screen's. With equal parts the vertical one is dropped.
    if (FrisketKeyHeld(kKeyShift)) (std::fabs(rx) < std::fabs(ry) ? rx : ry) = 0.0;
    (void)SetCentre(zCFPoint(static_cast<float>(drag.centre.x + rx), static_cast<float>(drag.centre.y + ry)), rebuild);
}

// Adds the pointer's change of angle around the pivot, in turns, to the rotation at the press: a
// change of pi/2 adds 0.25. Where atan2 jumps between pi and -pi, the result is off by one whole
// turn, which is the same direction.
void CFrisketWidget::DragRotate(const zCPoint& c, int32_t rebuild) {
    const zCFPoint pv = PivotViewPosition();
    const double angle = std::atan2(static_cast<double>(pv.y) - c.y, static_cast<double>(pv.x) - c.x);
    double r = (angle - drag.angle) / kTwoPi + drag.rotation;
    // The resulting rotation is snapped, not the change, so a stencil that began between steps
    // lands on one.
    if (FrisketKeyHeld(kKeyShift)) r = RoundTurnSteps(r);
    (void)SetRotation(static_cast<float>(r), 1, rebuild);
}

// Only horizontal travel counts, at 0.001 per pixel: 200 pixels to the right take a scale of 1 to
// 1.2, and the same distance to the left takes it to 0.8.
void CFrisketWidget::DragScale(const zCPoint& c, int32_t rebuild) {
    (void)SetScale(drag.scale + static_cast<float>(c.x - drag.press.x) * 0.001f, 1, rebuild);
}

// Turns and stretches in one pass. Option holds the angle and Command holds the length. The parts
// are passed 0 for their rebuild, so the ruler is built once at the end with both changes in it.
void CFrisketWidget::DragRulerEnd(const zCPoint& c, int32_t end) {
    if (!FrisketKeyHeld(kKeyOption)) DragRotate(c, 0);
    if (!FrisketKeyHeld(kKeyCommand)) {
        const double z = ViewZoom() > 0.0f ? ViewZoom() : 1.0;
        // The ruler's length on the canvas before this pass, with its scale included.
        const double l0 = static_cast<double>(rulerLength) * scale;
        const double a = static_cast<double>(rotation) * kTwoPi;
        const double ux = std::cos(a);
        const double uy = std::sin(a);
        // Picks the end that stays put, as a share of the length from the centre along the ruler's
        // direction. Dragging end 1 fixes the one at -0.5.
        const double sigma = end == 1 ? -0.5 : 0.5;
        const zCFPoint fixed(static_cast<float>(centre.x + sigma * l0 * ux),
                             static_cast<float>(centre.y + sigma * l0 * uy));
        const zCFPoint fv = ViewOfOffset(fixed);
        // The new length is the pointer's distance from the fixed end, measured in the view and
        // brought back to canvas units by the zoom.
        const double l1 = std::hypot(c.x - static_cast<double>(fv.x), c.y - static_cast<double>(fv.y)) / z;
        // The stored length excludes the scale, so a scale of zero would divide by zero here.
        if (scale != 0.0f) (void)SetRulerLength(static_cast<float>(l1 / scale), 0);
        // Moves the centre by half the change in length, so the fixed end keeps its place. Going
        // from 100 to 140 with sigma -0.5 gives a shift of 20: the fixed end lay 50 behind the old
        // centre and lies 70 behind the new one, which is the same point.
        const double shift = sigma * (l0 - l1);
        centre = zCFPoint(static_cast<float>(centre.x + shift * ux), static_cast<float>(centre.y + shift * uy));
        // The pivot is relative to the centre, so it takes the opposite shift to stay where it was
        // on the canvas.
        pivot = zCFPoint(static_cast<float>(pivot.x - shift * ux), static_cast<float>(pivot.y - shift * uy));
        // Centre and pivot were written directly and not through a setter, so the change has to be
        // marked before the rebuild.
        dirty = 1;
    }
    (void)Rebuild(1);
}

// Hands over the bounds from the start of the drag, so the masks can be brought up to date for the
// place the stencil left.
void CFrisketWidget::EndDrag() {
    if (!manager) return;
    (void)manager->UpdateMasks(this, drag.canvas, drag.widget);
}

// Takes the press only for one of the stencil tools, a held key, a stencil being placed or a hit
// on a ruler end. Otherwise out stays untouched. The return value is 0 either way, so out is what
// tells the caller.
int32_t OnStencilLeftDown(CKV3FrisketManager* manager, CFrisketWidget* stencil, CWidget** out, const zCPoint& p) {
    if (!manager || !stencil) return 0;
    const int32_t tool = FrisketCurrentTool();
    // Stays -1 for anything but a ruler, so the tracking below can tell an end from the body by
    // its sign.
    const int32_t hitEnd = stencil->kind == kStencilRuler ? stencil->HitRulerEnd(p) : -1;
    const bool handled = tool == kMoveTool || tool == kRotateTool || tool == kZoomTool || manager->placing ||
                         hitEnd == 0 || hitEnd == 1 || FrisketKeyHeld(kKeyOption) || FrisketKeyHeld(kKeyCommand) ||
                         FrisketKeyHeld(kKeySpace);
    if (!handled) return 0;
    if (manager->placing) FrisketUpdateCanvasCursor(manager);
    if (out) *out = stencil;
    CBackdrop* root = FrisketRoot(stencil);
    const bool captured = root && root->PushCaptureModal(stencil) == kSuccess;
    stencil->BeginDrag(FrisketMouse());
    // BeginDrag does not take these two. The length is needed by DragChanged, and a stencil being
    // placed counts as already notified because it is announced as added after the release.
    stencil->drag.rulerLength = stencil->rulerLength;
    stencil->drag.notified = manager->placing ? 1 : 0;
    stencil->StartFadeIn(0);
    stencil->SetRaised(1);
    (void)stencil->SetDragging(1, 0);
    const int32_t end = hitEnd;
    // Messages sent during the tracking may delete the stencil, and this binding is how that is
    // noticed afterwards.
    const CWidgetBinding alive(stencil);
    (void)TrackWhileHeld(stencil, [&](const zCPoint&) -> zResult {
        const zCPoint c = FrisketMouse();
        // Restarted on each pass, so the marker's fade counts from the end of the drag and not
        // from the press.
        stencil->RestartMarkerFade();
        if (end < 0) {
            // Keys are read on each pass and can change the kind of drag midway, while the tool is
            // the one from the press. Space wins over Command, and Command over Option; a held key
            // also wins over a tool further down the chain.
            const bool space = FrisketKeyHeld(kKeySpace);
            if (space || tool == kMoveTool || manager->placing) {
                stencil->DragMove(c, 1);
            } else if (FrisketKeyHeld(kKeyCommand) || tool == kRotateTool) {
                stencil->DragRotate(c, 1);
            } else if (FrisketKeyHeld(kKeyOption) || tool == kZoomTool) {
                stencil->DragScale(c, 1);
            }
        } else {
            stencil->DragRulerEnd(c, end);
        }
        // A press that changes nothing sends no record.
        if (stencil->DragChanged()) stencil->NotifyDragOnce();
        return kSuccess;
    });
    // The stencil is gone, so none of the steps below may touch it.
    if (!alive.Widget()) return 0;
    const bool changed = stencil->DragChanged();
    // The layer's coverage is worked out once, after the release, and only if the stencil really
    // ended up different.
    if (changed) (void)manager->ApplyCoverageToLayer();
    stencil->SetRaised(0);
    (void)stencil->SetDragging(0, 1);
    // Sent after the drag, when the new stencil has reached its first place.
    if (manager->placing) (void)SendToBackbone(kMsgRecordStencilAdded.id, manager, msg_detail::Pack(&stencil->handle));
    stencil->EndDrag();
    if (captured) root->PopCapture();
    return 0;
}

// ---- messages and menu ----

int32_t CFrisketWidget::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    switch (id) {
        case kMsgPopupItemChosen:
            if (!sender || !manager) return 0;
            (void)OnMenuCommand(sender, static_cast<uint32_t>(kMsgPopupItemChosen.Arg(param)));
            return 2;
        case kMsgCursorQuery: {
            // The query concerns the stencil only when it comes from the stencil itself; others
            // are passed by with 0.
            if (sender != this) return 0;
            int32_t* answer = kMsgCursorQuery.Arg(param);
            const int32_t cursor = CursorAnswer();
            if (answer) *answer = cursor;
            if (cursor != 0) RestartMarkerFade();
            return 0;
        }
        case kMsgTextPromptDone.id:
            return ApplyRotationText(reinterpret_cast<const zCString*>(static_cast<intptr_t>(param)));
        case kMsgProjectResolution:
        case kMsgProjectUnits:
            // These two messages matter only when a value is being set, not when it is asked for.
            if (!set) return 0;
            if (id == kMsgProjectUnits) {
                const int32_t* units = kMsgProjectUnits.Arg(param);
                if (!units) return 0;
                // Values 0 and 1 share one ruler setting, 2 and 3 are kept as they are, and any
                // other value leaves the ruler unchanged and skips the rebuild.
                if (*units == 0 || *units == 1) {
                    rulerUnitsB = 1;
                } else if (*units == 2 || *units == 3) {
                    rulerUnitsB = *units;
                } else {
                    return 0;
                }
            }
            // The units are stored for every kind of stencil, but only a ruler has to be built
            // again when they or the resolution change.
            if (kind == kStencilRuler) {
                dirty = 1;
                (void)Rebuild(1);
            }
            return 0;
        default:
            return 0;
    }
}

// Checks in the same order as a left press, so the pointer announces what a press would do: a
// ruler end first, then moving, turning and scaling. 0 means that the stencil has no wish of its
// own.
int32_t CFrisketWidget::CursorAnswer() {
    const int32_t tool = FrisketCurrentTool();
    if (kind == kStencilRuler) {
        const zCPoint mouse = FrisketMouse();
        const zCPoint local(mouse.x - bounds.left, mouse.y - bounds.top);
        if (HitRulerEnd(local) >= 0) return -1;
    }
    if (FrisketKeyHeld(kKeySpace) || tool == kMoveTool) return 35;
    if (FrisketKeyHeld(kKeyCommand) || tool == kRotateTool) return 40;
    if (FrisketKeyHeld(kKeyOption) || tool == kZoomTool) return 42;
    return 0;
}

// Reads whole degrees and passes them to the manager as turns: "90" gives 0.25 and "45.7" gives
// 0.125, since reading stops at the point. Text without a number gives 0.
int32_t CFrisketWidget::ApplyRotationText(const zCString* text) {
    if (!manager) return 0;
    int64_t n = 0;
    if (text) {
        const std::string utf8 = text->ToUTF8();
        const char* s = utf8.c_str();
        while (*s == ' ' || *s == '\t') ++s;
        // A 0x prefix is read as hexadecimal and everything else as decimal, so a leading zero
        // does not mean octal and "010" is ten.
        n = std::strtoll(s, nullptr, (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? 16 : 10);
    }
    // Negative numbers become 0, and 360 or more becomes one full turn. A number too large for the
    // type is held at its limit by strtoll and so ends as a full turn too.
    const double r = n < 360 ? static_cast<double>(std::max<int64_t>(n, 0)) / 360.0 : 1.0;
    CStencilTurnRecord record{this, static_cast<float>(r)};
    return manager->HandleMessage(kMsgStencilRotation.id, this, msg_detail::Pack(&record), 1);
}

// Choices from any menu other than the stencil's own are ignored. Most changes go through the
// manager's messages instead of being written here.
zResult CFrisketWidget::OnMenuCommand(zCCmdTarget* popup, uint32_t item) {
    if (!manager || PopupMenuId(popup) != kStencilMenuId) return kSuccess;
    // Sends the wanted new value and not a request to toggle, then repaints the stencil. The
    // record lives only for the duration of the call.
    const auto flag = [&](uint32_t message, uint32_t value) {
        CStencilFlagRecord record{this, static_cast<int32_t>(value)};
        const int32_t r = manager->HandleMessage(message, this, msg_detail::Pack(&record), 1);
        InvalidateSelf();
        return static_cast<zResult>(r);
    };
    switch (item) {
        case kStencilItemFront:
            return static_cast<zResult>(manager->HandleMessage(kMsgRestackStencils.id, this, msg_detail::Pack(this), 1));
        case kStencilItemStyle0:
        case kStencilItemStyle1:
        case kStencilItemStyle2: {
            const uint32_t value = item == kStencilItemStyle0 ? 0u : (item == kStencilItemStyle1 ? 1u : 2u);
            // Choosing the style already in use sends nothing.
            if (value == style) return kSuccess;
            return flag(kMsgStencilStyle.id, value);
        }
        case kStencilItemFlipH:
            return flag(kMsgStencilFlipHorizontal.id, flippedH ? 0u : 1u);
        case kStencilItemFlipV:
            return flag(kMsgStencilFlipVertical.id, flippedV ? 0u : 1u);
        case kStencilItemInvert:
            return flag(kMsgStencilInvert.id, inverted ? 0u : 1u);
        case kStencilItemSaveImage:
            return SaveShapeImage();
        case kStencilItemShow:
            (void)SendToBackbone(kMsgRecordStencils.id, manager, msg_detail::Pack(&handle));
            // The record message above goes out first, while the stencil still has its old
            // visibility.
            return SetShown(IsVisible() ? 0 : 1, 1, 1);
        case kStencilItemResetPivot:
            return static_cast<zResult>(manager->HandleMessage(kMsgRecentreStencilPivot.id, this, msg_detail::Pack(this), 1));
        case kStencilItemRotationPrompt:
            return ShowRotationPrompt();
        default:
            return kSuccess;
    }
}

void CFrisketWidget::InvalidateSelf() {
    // repainting is best effort: a missed mark is redrawn with the next change
    if (parent) (void)parent->InvalidateRect(bounds, 1);
}

// Only shadow effects know a raised state, so other effects under the stencil are passed over.
void CFrisketWidget::SetRaised(int32_t flag) {
    for (CWidgetEffectBase* effect : underEffects)
        if (auto* shadow = dynamic_cast<CWidgetEffectFrisketShadow*>(effect)) (void)shadow->SetRaised(flag, 0);
}

void CFrisketWidget::RestartMarkerFade() { StartFadeOut(); }

// The description id of the popup menu that sent a choice; 0 for any other sender.
int32_t CFrisketWidget::PopupMenuId(zCCmdTarget* popup) {
    auto* menu = dynamic_cast<CKV2PopupMenu*>(popup);
    return menu ? menu->descriptionId : 0;
}

// Offers a folder of the program's own, then writes in the type chosen in the dialog. A stencil
// without a shape image has nothing to save, which counts as success.
zResult CFrisketWidget::SaveShapeImage() {
    CImage8* shape = GetShapeImage();
    if (!shape) return kSuccess;
    zCFTypeList types;
    BuildFileTypeList(types, kFirstExporterType);
    (void)types.SelectTypeByName(zCString(u"PNG"));
    zCFolderRef folder;
    if (zResult r = MakeAppSupportFolder(folder)) return r;
    if (zResult r = folder.Append(PaneText(kStencilFolderTextId))) return r;
    // The folder is created before the dialog runs, so the proposed path already exists when it is
    // shown.
    if (zResult r = folder.Create()) return r;
    zCString path = folder.GetPath();
    path += PaneText(kStencilShapeNameTextId);
    zCFRef file(path);
    zCFileDlg dialog;
    const zResult asked = dialog.RunSaveDialog(file, &types);
    // The dialog's handled result means that there is nothing to write and nothing to tell.
    if (asked == kHandledResult) return kSuccess;
    if (asked != kSuccess) return asked;
    // Written beside the chosen file and renamed over it: a failed write leaves an
    // existing file as it was, and is told by the file's name and the system's reason.
    zCSaveBeside beside;
    zCFile stream;
    zResult written = beside.Begin(file, stream);
    // Each step runs only if the one before it succeeded, so written keeps the first error for the
    // report below.
    if (written == kSuccess) written = SaveImageByType(&stream, *shape, types.selected);
    if (written == kSuccess) written = beside.Commit(stream);
    if (written == kSuccess) return kSuccess;
    ReportWriteProblem(written, file);
    // The problem has been told here, so the caller gets the handled result instead of the error
    // itself.
    return kHandledResult;
}

namespace {

// The main backdrop the stencil lies on, or null.
CPGXBackdrop* StencilBackdrop(CWidget* stencil) { return dynamic_cast<CPGXBackdrop*>(stencil->GetRoot()); }

zCString RotationText(int32_t degrees) {
    zCString text;
    text.FromInt(degrees);
    return text;
}

}  // namespace

// Passes the stencil as the prompt's receiver. The reply comes back through HandleMessage as
// kMsgTextPromptDone and goes on to ApplyRotationText.
zResult CFrisketWidget::ShowRotationPrompt() {
    CPGXBackdrop* backdrop = StencilBackdrop(this);
    auto* prompt = PaneIn<CStringPrompt>(backdrop);
    if (!prompt) return kBadParameter;
    zCPoint at((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    // The middle was taken from bounds, which lie in the parent's coordinates, so the parent
    // converts it to the window's.
    if (parent) parent->PointToWindow(at);
    // The rotation is kept in turns and shown in whole degrees: 0.125 is offered as 45.
    const int32_t degrees = RoundGeometry(360.0 * static_cast<double>(rotation));
    const CStringPrompt::CStringPromptSetup setup(kRotationPromptTitleId, at, RotationText(degrees), 0, zCString());
    return prompt->Show(1, 1, reinterpret_cast<intptr_t>(&setup), 0, this);
}

zResult CFrisketWidget::ShowContextMenu(const zCPoint* at) {
    CPGXBackdrop* backdrop = StencilBackdrop(this);
    auto* popups = PaneIn<CKV2PopupManager>(backdrop);
    if (!popups) return kBadParameter;
    // Rulers have no image to invert or save.
    const int32_t disabled[] = {static_cast<int32_t>(kStencilItemInvert), static_cast<int32_t>(kStencilItemSaveImage)};
    const int32_t disabledCount = kind == kStencilRuler ? 2 : 0;
    // Two places are enough: the style has one value at a time, so at most one style item joins
    // the show item.
    int32_t checked[2];
    int32_t checkedCount = 0;
    if (!IsVisible()) checked[checkedCount++] = static_cast<int32_t>(kStencilItemShow);
    if (style == 0) checked[checkedCount++] = static_cast<int32_t>(kStencilItemStyle0);
    if (style == 1) checked[checkedCount++] = static_cast<int32_t>(kStencilItemStyle1);
    if (style == 2) checked[checkedCount++] = static_cast<int32_t>(kStencilItemStyle2);
    // A caller may give the place; without one the menu opens at the mouse, or at (0, 0) if there
    // is no application object.
    const zCPoint mouse = at ? *at : (GetShellApp() ? GetShellApp()->GetMousePosition() : zCPoint(0, 0));
    return popups->ShowPopup(this, kStencilMenuId, 0, mouse, 0, disabled, disabledCount, checked, checkedCount);
}

// One press serves two purposes: held and moved it drags the stencil, and released near its start
// it opens the context menu.
int32_t OnStencilRightDown(CKV3FrisketManager* manager, CFrisketWidget* stencil, CWidget** out) {
    // A stroke in progress keeps the mouse.
    if (!manager || !stencil || !manager->canvas || manager->canvas->strokeActive) return 0;
    FrisketUpdateCanvasCursor(manager);
    // The arrow shows while the button is held; the widget cursor stays hidden.
    const CCursorStateGuard cursorsHidden;
    const CSystemCursorGuard arrowShown;
    if (out) *out = stencil;
    CBackdrop* root = FrisketRoot(stencil);
    const bool captured = root && root->PushCapture(stencil) == kSuccess;
    const auto release = [&] {
        if (captured) root->PopCapture();
    };
    stencil->BeginDrag(FrisketMouse());
    stencil->drag.rulerLength = stencil->rulerLength;
    stencil->drag.notified = 0;
    stencil->StartFadeIn(0);
    stencil->SetRaised(1);
    (void)stencil->SetDragging(1, 0);
    const CWidgetBinding alive(stencil);
    bool dragged = false;
    bool broughtToFront = false;
    (void)RunWhileHeld(
        [] {
            // Control with the left button counts as the right button, as is usual on the Mac, and
            // both must stay down for the hold to go on.
            CWidgetShell* shell = GetWidgetShell();
            return shell && (shell->IsRightButtonHeld() != 0 ||
                             (shell->IsKeyDown(kKeyControl) != 0 && shell->IsLeftButtonHeld() != 0));
        },
        [] {
            if (CWidgetShell* shell = GetWidgetShell()) shell->IdlePass();
        },
        [&alive] { return alive.InTree(); },
        [&]() -> zResult {
            const zCPoint c = FrisketMouse();
            stencil->RestartMarkerFade();
            if (!dragged) {
                // Up to 4 pixels on both axes is still a press; 5 on either one begins the drag.
                if (std::abs(c.x - stencil->drag.press.x) < 5 && std::abs(c.y - stencil->drag.press.y) < 5)
                    return kSuccess;
                dragged = true;
                // The snapshot is taken again at the present pointer, so the stencil does not jump
                // by the distance that the threshold used up.
                stencil->BeginDrag(c);
                stencil->NotifyDragOnce();
            }
            if (FrisketKeyHeld(kKeyCommand)) {
                stencil->DragRotate(c, 1);
            } else if (FrisketKeyHeld(kKeyOption)) {
                // Option with Shift is no scaling but a request to bring the stencil to the front.
                // It ends the hold at once, without waiting for the button, and is carried out
                // below.
                if (FrisketKeyHeld(kKeyShift)) {
                    broughtToFront = true;
                    return kCompletedSuccessfully;
                }
                stencil->DragScale(c, 1);
            } else {
                stencil->DragMove(c, 1);
            }
            return kSuccess;
        });
    if (!alive.Widget()) return 0;
    // The notified mark is set exactly when the press became a drag, so a plain press leaves the
    // layer alone.
    if (stencil->drag.notified) (void)manager->ApplyCoverageToLayer();
    // The capture is given back before the menu opens, so the menu does not have to compete with
    // the stencil for the mouse.
    release();
    stencil->SetRaised(0);
    (void)stencil->SetDragging(0, 1);
    if (broughtToFront) {
        (void)manager->HandleMessage(kMsgRestackStencils.id, stencil, msg_detail::Pack(stencil), 1);
        return 0;
    }
    // A press that never passed the threshold goes on to the menu instead.
    if (dragged) {
        stencil->EndDrag();
        return 0;
    }
    (void)stencil->ShowContextMenu();
    return 0;
}

// Drags the marker's widget first and works out the stencil's pivot from its final place after the
// release. The stencil itself does not move.
int32_t OnPivotMarkerLeftDown(CFrisketWidget* stencil, CWidget* marker, CWidget** out) {
    if (!stencil || !marker || !stencil->manager) return 0;
    if (out) *out = marker;
    CBackdrop* root = FrisketRoot(stencil);
    const bool captured = root && root->PushCapture(marker) == kSuccess;
    const zCPoint press = FrisketMouse();
    const zCPoint start(marker->bounds.left, marker->bounds.top);
    stencil->BringToFront(0);
    marker->BringToFront(0);
    (void)marker->SetOpacity(255, 1);
    // All three fade values are made equal and the fade is stopped, so the marker stays fully
    // visible during the drag. StartFadeOut sets it going again afterwards.
    stencil->markerFade.current = stencil->markerFade.start = stencil->markerFade.target = 800.0f;
    stencil->markerFade.running = 0;
    bool notified = false;
    const CWidgetBinding alive(stencil);
    (void)TrackWhileHeld(marker, [&](const zCPoint&) -> zResult {
        const zCPoint c = FrisketMouse();
        int32_t dx = c.x - press.x;
        int32_t dy = c.y - press.y;
        // Shift keeps the larger part of the travel: (12, -5) becomes (12, 0). With equal parts
        // the vertical one is dropped.
        if (FrisketKeyHeld(kKeyShift)) (std::abs(dx) < std::abs(dy) ? dx : dy) = 0;
        const zCPoint to(start.x + dx, start.y + dy);
        // Sent once, before the marker's first real move; a press without movement sends nothing.
        if (!notified && to != start) {
            notified = true;
            (void)SendToBackbone(kMsgRecordStencils.id, stencil->manager, msg_detail::Pack(&stencil->handle));
        }
        (void)marker->SetPosition(to, 1);
        return kSuccess;
    });
    if (captured) root->PopCapture();
    // The marker's bounds and the stencil are both needed below, so nothing more is done once the
    // stencil or its manager is gone.
    if (!alive.Widget() || !stencil->manager) return 0;
    stencil->StartFadeOut();
    // The marker's corner plus a fixed offset is the point it marks, and that point is converted
    // from the view to the canvas.
    const zCFPoint at = stencil->manager->ViewToCanvas(zCFPoint(static_cast<float>(marker->bounds.left + kPivotMarkerDx),
                                                                static_cast<float>(marker->bounds.top + kPivotMarkerDy)));
    const zCFPoint half = stencil->CanvasHalfSize();
    // The centre is measured from the canvas's middle, so half the canvas comes off as well. On a
    // canvas of 1000 by 800 with the centre at (100, -20), a marked point at (650, 430) gives a
    // pivot of (50, 50).
    stencil->pivot = zCFPoint(at.x - stencil->centre.x - half.x, at.y - stencil->centre.y - half.y);
    return 0;
}
