/*
 * Lets the user move, zoom, rotate and mirror one paint layer from a row of buttons, with a
 * history of transforms to step through. Setup builds the row once; OnShowing then remembers the
 * current tool, tells the tools which layer to work on and records the starting transform. The
 * renderer holds the live transform, and PushState copies it into the history after a flip or a
 * left press on the canvas, while StepHistory copies an entry back and redraws. Buttons arrive
 * through OnMessage, keys and canvas presses through the root widget's callbacks. OnHiding reports
 * whether the transform is accepted and puts back what OnShowing changed in tool, layer target and
 * capture.
 */
#include "app/panes/layers/CKV3LayerTransformPanel.h"

#include <algorithm>
#include <cmath>

#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/view/CViewTools.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
// Control with a letter arrives as the ASCII control code, the letter's code less 64: Y is 89, so
// 25, and Z is 90, so 26.
constexpr int32_t kKeyControlY = 0x19;
constexpr int32_t kKeyControlZ = 0x1A;
constexpr int32_t kCommandKey = 133;
constexpr int32_t kToolsFirstX = 16;
constexpr int32_t kToolsGap = 5;
constexpr int32_t kTextButtonRoom = 10;
constexpr int32_t kTextButtonMinWidth = 60;
constexpr int32_t kBottomGap = 20;
// The panel frame's shadow and edge line, and a pixel of face, at the panel's right end.
constexpr int32_t kFrameRightRoom = 8;
constexpr float kTextButtonLit = 128.0f;
constexpr float kGlowLit = 128.0f;
// Label opacities of Back and Forward: bright while there is a step to take, dim at that end of
// the history.
constexpr int32_t kStepBright = 150;
constexpr int32_t kStepDim = 75;
constexpr uint32_t kPanelFrameImageId = 4151;
constexpr uint32_t kGlowColour = 0xFFDEFF00;
// The tool of each tool button, in button order.
constexpr int32_t kButtonTools[3] = {kToolMove, kToolZoom, kToolRotate};
// The tools' layer property value when no layer is under transform.
constexpr float kNoTransformTarget = -2.0f;

// Gives null when the app, its backbone or the canvas is absent, so callers test the result before
// drawing.
CCanvas* CurrentCanvas() {
    CPGXApp* app = GetPGXApp();
    CPGXBackbone* backbone = app ? app->GetBackbone() : nullptr;
    return backbone ? backbone->GetCanvas() : nullptr;
}

bool CommandDown() {
    CWidgetShell* shell = GetWidgetShell();
    return shell && shell->IsKeyDown(kCommandKey);
}

}  // namespace

// The modal flag stays 0 although the panel does act modally: OnShowing itself pushes the root as
// the capture modal and OnHiding releases it.
CKV3LayerTransformPanel::CKV3LayerTransformPanel() {
    rootResourceId = kTransformPanelId;
    rootKind = kPaneKindImage;
    handleId = static_cast<int32_t>(kTransformHandleId);
    modal = 0;
}

CKV3LayerTransformPanel::~CKV3LayerTransformPanel() {
    DeleteControls(controls);
    history.RemoveAll();
}

// Lays the row out from left to right with x as the running edge, so the order of the blocks is
// the order on screen. Width, frame image and effects come last because they depend on the final
// x.
zResult CKV3LayerTransformPanel::Setup() {
    const auto data = reinterpret_cast<uintptr_t>(this);
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, data);
    rootBinding_.Bind<kCallbackCommand>(OnCanvasCommand, data);
    rootBinding_.Bind<kCallbackHeartbeat>(OnHeartbeat, data);
    rootWidget->EnableEvents(kEventKeys | kEventCommands | kEventHeartbeat, 1);
    if (handle) {
        transformHandleBinding_.Attach(handle);
        transformHandleBinding_.Bind<kCallbackLeftDown>(OnTransformHandleDown, data);
    }
    // With x starting at 16, a 30 pixel wide first button puts the second one at 16 + 30 + 5 = 51.
    int32_t x = kToolsFirstX;
    for (uint32_t k = 0; k < 3; ++k) {
        CWidget* back = rootWidget->FindById(kTransformToolBackId + k);
        CWidget* button = rootWidget->FindById(kTransformToolButtonId + k);
        // A missing pair is skipped without moving x, so the remaining buttons close up.
        if (!back || !button) continue;
        // Centred on the face, clear of the frame's edges.
        const int32_t y = (rootWidget->GetHeight() - back->GetHeight()) / 2;
        (void)back->SetPosition(x, y, 0);
        (void)button->SetPosition(x, y, 0);
        (void)AttachControl<CKV2Button>(button, this, controls);
        x += back->GetWidth() + kToolsGap;
    }
    // Adds a dividing line at x and moves x past it. A line the root refuses has no parent to own
    // it, so it is deleted here and x stays put.
    const auto separator = [this, &x] {
        CWidget* line = CCoWidget::CreateFromRes(kTransformSeparatorId, nullptr, nullptr);
        if (!line) return;
        if (rootWidget->AddChild(line, 0) != kSuccess) {
            delete line;
            return;
        }
        (void)line->SetX(x, 0);
        x += line->GetWidth();
    };
    separator();
    if (CTextList* list = CTextList::CreateFromRes(kTransformButtonsListId, nullptr, nullptr)) {
        for (int32_t i = 0; i < list->texts.size; ++i) {
            CWidget* widget = CCoWidget::CreateFromRes(kTransformTextButtonId, nullptr, nullptr);
            if (!widget) continue;
            if (rootWidget->AddChild(widget, 0) != kSuccess) {
                delete widget;
                continue;
            }
            // What follows a tilde in the list text is cut off, so "Abc~d" shows as "Abc"; a text
            // without a tilde is used whole.
            zCString text = list->texts.data[i];
            const int32_t tilde = text.FindFrom(0, zCString(u"~"));
            if (tilde >= 0) text = text.Left(tilde);
            // The widget takes the list entry's id before its control is attached;
            // OnControlReleased and UpdateHistoryButtons tell the buttons apart by control id.
            widget->resourceId = list->ids.data[i];
            // The button is as wide as its label plus 10, but at least 60: a 45 pixel label gives
            // 60, an 80 pixel one gives 90. Without a label it is 60 wide. The text is therefore
            // set before the width is taken.
            auto* label = dynamic_cast<CTxWidget*>(widget->GetChildAt(0));
            if (label) (void)label->SetText(text, 1, 0);
            (void)widget->SetWidth(std::max((label ? label->GetWidth() : 0) + kTextButtonRoom, kTextButtonMinWidth), 0);
            if (label) (void)label->UpdateLayout(0);
            (void)widget->SetX(x, 0);
            // Read after width and position are set, so the separator starts exactly at the
            // button's right edge.
            x = widget->bounds.right;
            if (auto* button = AttachControl<CKV2Button>(widget, this, controls)) button->litOpacity = kTextButtonLit;
            separator();
        }
        delete list;
    }
    if (CWidget* view = rootWidget->FindById(kTransformViewButtonId)) {
        if (auto* button = AttachControl<CKV2Button>(view, this, controls)) {
            // Unlike the text buttons with their fixed 128, this one takes its lit opacity from
            // the widget's own opacity at this moment.
            button->litOpacity = static_cast<float>(view->GetOpacity());
            viewMenuButton = button;
            (void)view->SetX(x, 0);
            // Taken before x moves past the view button, so the glow covers the row to its left
            // and not the button itself.
            glowArea_ = zCRect(0, 0, x, rootWidget->GetHeight());
            x = view->bounds.right;
            // The animation value behind the glow lives in user object slot 5 of the root, where
            // ResetPanel and OnHeartbeat look it up. Change the slot in all three places together.
            auto* step = new CTimeStep(0.0f, 0.0f, 0.5f, 1.0f, 1);
            if (step) {
                zCCmdTarget* previous = rootWidget->GetUserObject(5);
                rootWidget->SetUserObject(5, step);
                // A replaced object is deleted here, after the slot already points to the new one.
                if (previous != step) delete previous;
            }
        } else {
            (void)view->SetVisible(0, 0);
        }
    }
    (void)rootWidget->SetWidth(x + kFrameRightRoom, 0);
    // Places the panel 20 pixels above the parent's bottom: a parent 800 high and a panel 60 high
    // give y = 720.
    if (rootWidget->parent)
        (void)rootWidget->SetY(rootWidget->parent->GetHeight() - rootWidget->GetHeight() - kBottomGap, 0);
    // The face image can be sized only now that the width is final; the nine-part stretch then
    // fits the frame to that size.
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    CImage* frame = CImage::FindOrCreateFromRes(kPanelFrameImageId, nullptr, nullptr);
    // Without the frame image Setup fails here, before the shade and glow effects are made.
    if (!frame) return kResourceNotFound;
    if (face && face->SizeImageToWidget() == kSuccess && face->GetImage())
        (void)StretchImageNinePart(face->GetImage(), frame, 1);
    // A faint white to black gradient over the whole face, in over-effect slot 0. As with the glow
    // below, an effect the root refuses is deleted here.
    if (auto* shade = dynamic_cast<CWidgetEffectGradient*>(CWidgetEffectGradient::Create())) {
        (void)shade->gradient.AddPoint(CPixel(0xFFFFFFFFu), 0.0f);
        (void)shade->gradient.AddPoint(CPixel(0xFF000000u), 1.0f);
        shade->angle = 90.0f;
        shade->opacity = 25;
        if (rootWidget->SetOverEffect(shade, 0, 0) != kSuccess) delete shade;
    }
    // Both ends have the same colour, so this is a flat tint. It starts invisible in over-effect
    // slot 1, and OnHeartbeat drives its opacity.
    if (auto* glow = dynamic_cast<CWidgetEffectGradient*>(CWidgetEffectGradient::Create())) {
        (void)glow->gradient.AddPoint(CPixel(kGlowColour), 0.0f);
        (void)glow->gradient.AddPoint(CPixel(kGlowColour), 1.0f);
        glow->opacity = 0;
        if (rootWidget->SetOverEffect(glow, 1, 0) != kSuccess) {
            delete glow;
        } else {
            // Drawn only over the glow area: everything right of it is left out.
            (void)glow->AddArea(zCRect(glowArea_.right, 0, std::max(rootWidget->GetWidth(), glowArea_.right),
                                       rootWidget->GetHeight()),
                                0);
        }
    }
    return kSuccess;
}

// ---- opening and closing ----

void CKV3LayerTransformPanel::SetTransformTarget(float value) {
    // Layer indexes travel as floats in this property. OnShowing sends the layer's index; OnHiding
    // and a refused opening send -2.
    CToolPropertyValue property{kLayerUnderTransformProperty, value};
    (void)Send(MsgTo::kBackbone, kMsgToolProperty, this, &property);
}

// Only asks for the change. The buttons are lit by UpdateToolButtons when kMsgToolChanged reaches
// OnMessage.
zResult CKV3LayerTransformPanel::SelectTool(int32_t tool) { return Send(MsgTo::kBackbone, kMsgToolChanged, this, tool); }

// Jumps the glow to 0 rather than easing it, so nothing of an earlier showing fades out on the
// next one. The step and the effect are both cleared; with one left behind, the next heartbeat
// would bring the glow back or redraw it.
zResult CKV3LayerTransformPanel::ResetPanel() {
    if (auto* step = dynamic_cast<CTimeStep*>(rootWidget->GetUserObject(5))) JumpStepTo(step, 0.0f);
    if (CWidgetEffectBase* glow = rootWidget->GetOverEffect(1)) (void)glow->SetOpacity(0, 0);
    for (int32_t i = 0; i < controls.size; ++i) (void)controls.data[i]->ClearHighlight();
    return kSuccess;
}

// The arg is the index of the layer to transform. A nonzero return means the panel did not open.
zResult CKV3LayerTransformPanel::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t) {
    (void)ResetPanel();
    // Cleared first, so that a query that fails leaves tool 0 to go back to and not the tool of an
    // earlier showing.
    savedToolId = 0;
    (void)Query(MsgTo::kBackbone, kMsgCurrentToolId, this, &savedToolId);
    layerIndex = static_cast<int32_t>(arg);
    // A hidden layer is made visible, since its transform could not be seen otherwise. If the
    // query fails the visibility is left alone.
    CLayerValue visibility;
    visibility.index = layerIndex;
    if (Query(MsgTo::kBackbone, kMsgLayerVisibility, this, &visibility) == kSuccess && visibility.f == 0.0f) {
        visibility.f = 1.0f;
        (void)Send(MsgTo::kBackbone, kMsgLayerVisibility, this, &visibility);
    }
    (void)SelectTool(kToolMove);
    SetTransformTarget(static_cast<float>(layerIndex));
    // Entry 0 is the transform at opening, so Back can return to it but not past it. From position
    // -1, PushState computes index 0 and appends.
    history.RemoveAll();
    historyPos = -1;
    (void)PushState(0);
    // Zero asks the other panes to step aside; OnHiding sends 1 to bring them back.
    const int32_t aside = 0;
    if (const int32_t r = Send(MsgTo::kRoot, kMsgStepPanesAside, this, &aside)) {
        // The panel does not open: the tool and the layer go back to how they were.
        history.RemoveAll();
        historyPos = -1;
        SetTransformTarget(kNoTransformTarget);
        (void)SelectTool(savedToolId);
        return r;
    }
    CPGXBackdrop* backdrop = MainBackdrop();
    if (backdrop) {
        // Remembers whether the push worked, because OnHiding may release only a capture that was
        // taken. ModalPaneOpened is called either way and is matched by ModalPaneClosed there.
        captured_ = backdrop->PushCaptureModal(rootWidget) == kSuccess;
        ModalPaneOpened(backdrop);
    }
    return kSuccess;
}

// Ends the transform and undoes the steps of OnShowing. The reason is the value given to Hide:
// kTransformOkId accepts the transform, and other values send 0.
zResult CKV3LayerTransformPanel::OnHiding(int32_t, int32_t, int32_t reason, int32_t) {
    history.RemoveAll();
    historyPos = -1;
    CPGXBackdrop* backdrop = MainBackdrop();
    if (backdrop) {
        if (captured_) ReleaseCapture(backdrop);
        captured_ = false;
        ModalPaneClosed(backdrop);
    }
    (void)Send(MsgTo::kBackbone, kMsgFinishTransform, this,
               static_cast<uint32_t>(reason) == kTransformOkId ? 1 : 0);
    // Cleared after the finish message, so the tools still have their target while the transform
    // is being finished.
    SetTransformTarget(kNoTransformTarget);
    (void)SelectTool(savedToolId);
    const int32_t back = 1;
    return Send(MsgTo::kRoot, kMsgStepPanesAside, this, &back);
}

// ---- the history ----

zResult CKV3LayerTransformPanel::PushState(int32_t redraw) {
    // Records what the renderer holds now, so a caller must have set the new transform first.
    CKV3Renderer* renderer = GetInstalledRenderer();
    if (!renderer) return kSuccess;
    // The state takes the first forward entry's place, the later ones going, or is
    // appended; an append that memory refuses leaves the history as it was.
    const CLayerTransform state = renderer->GetTransform();
    // With five states and position 2, next is 3: entry 3 is overwritten, the size shrinks to 4
    // and the old entry 4 is gone, so Forward has nothing left.
    const int32_t next = historyPos + 1;
    if (next < history.size) {
        history.data[next] = state;
        (void)history.SetSize(next + 1);  // shrinking cannot fail
    } else if (const zResult r = history.Add(state)) {
        return r;
    }
    // Moved only once the entry is stored, so the position stays a valid index after a refused
    // append.
    historyPos = next;
    return UpdateHistoryButtons(redraw);
}

// Renders the layers again into the whole display image with the renderer's present transform.
// With no renderer, canvas or image there is nothing to draw and that counts as success; a failed
// render returns before the view is invalidated.
zResult CKV3LayerTransformPanel::RenderTransformed(int32_t updateNow) {
    CKV3Renderer* renderer = GetInstalledRenderer();
    CCanvas* canvas = CurrentCanvas();
    if (!renderer || !canvas || !canvas->displayImage) return kSuccess;
    zCRect area(0, 0, canvas->displayImage->width, canvas->displayImage->height);
    if (const zResult r =
            renderer->RenderLayers(canvas->displayImage, canvas, area, layerIndex, renderer->GetTransformTargetFlag()))
        return r;
    canvas->InvalidateViewRect(area, updateNow);
    return kSuccess;
}

// Moves one entry back or forward and applies it. It does not call PushState, which would drop the
// forward entries.
zResult CKV3LayerTransformPanel::StepHistory(int32_t backwards) {
    CKV3Renderer* renderer = GetInstalledRenderer();
    // Tested before the position moves, so the history cannot run ahead of a transform that was
    // not applied.
    if (!renderer || !CurrentCanvas()) return kSuccess;
    if (backwards) {
        // At position 0, or -1 for an empty history, there is nothing earlier. Likewise the last
        // entry has nothing later.
        if (historyPos < 1) return kSuccess;
        --historyPos;
    } else {
        if (historyPos >= history.size - 1) return kSuccess;
        ++historyPos;
    }
    (void)UpdateHistoryButtons(0);
    renderer->SetTransform(history.data[historyPos]);
    return RenderTransformed(1);
}

zResult CKV3LayerTransformPanel::Flip(int32_t horizontal, int32_t redraw) {
    CKV3Renderer* renderer = GetInstalledRenderer();
    if (!renderer || !CurrentCanvas()) return kSuccess;
    // Works on a copy, which must go back into the renderer before PushState, since that reads the
    // renderer and not this copy.
    CLayerTransform transform = renderer->GetTransform();
    int32_t& flag = horizontal ? transform.mirrorH : transform.mirrorV;
    // Each flip is a history entry of its own: flipping twice restores the flag but adds two
    // states.
    flag = flag ? 0 : 1;
    renderer->SetTransform(transform);
    (void)PushState(0);
    return RenderTransformed(redraw);
}

zResult CKV3LayerTransformPanel::UpdateHistoryButtons(int32_t redraw) {
    // With three states, position 1 lights both buttons, 0 only Forward and 2 only Back. An empty
    // history has last and position both -1, so both are dim.
    const int32_t last = history.size - 1;
    for (int32_t i = 0; i < controls.size; ++i) {
        CKV2Control* control = controls.data[i];
        const auto id = static_cast<uint32_t>(control->id);
        if (id != kTransformBackId && id != kTransformForwardId) continue;
        const bool enabled = id == kTransformBackId ? historyPos > 0 : historyPos < last;
        // Only the label's look changes. A dim button can still send its release, and the range
        // tests in StepHistory make that a no-op.
        if (CWidget* label = control->widget ? control->widget->GetChildAt(0) : nullptr)
            (void)label->SetOpacity(enabled ? kStepBright : kStepDim, 0);
        (void)control->ClearHighlight();
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Lights the button whose place in kButtonTools holds the tool and clears the highlight of all
// other controls. A tool outside that table leaves none lit.
zResult CKV3LayerTransformPanel::UpdateToolButtons(int32_t tool, int32_t redraw) {
    for (int32_t i = 0; i < controls.size; ++i) {
        CKV2Control* control = controls.data[i];
        bool pressed = false;
        for (uint32_t k = 0; k < 3; ++k)
            if (static_cast<uint32_t>(control->id) == kTransformToolButtonId + k && kButtonTools[k] == tool)
                pressed = true;
        if (pressed) (void)control->SetHighlighted(1, redraw ? 0 : 1, redraw);
        else (void)control->ClearHighlight();
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// ---- messages ----

int32_t CKV3LayerTransformPanel::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    switch (id) {
        // A sender of another type casts to null, which OnControlReleased accepts and ignores.
        case kMsgControlReleased.id: (void)OnControlReleased(dynamic_cast<CKV2Control*>(sender)); return 0;
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            if (!menu) return 0;
            const zResult r = OnPopupChosen(menu->descriptionId, kMsgPopupItemChosen.Arg(param));
            // Success is turned into kHandledResult to tell the sender the choice was taken; an
            // error passes through unchanged.
            return r == kSuccess ? kHandledResult : r;
        }
        case kMsgToolChanged.id: (void)UpdateToolButtons(kMsgToolChanged.Arg(param), 1); return 0;
        default: return 0;
    }
}

zResult CKV3LayerTransformPanel::OnControlReleased(CKV2Control* control) {
    if (!control) return kSuccess;
    const auto id = static_cast<uint32_t>(control->id);
    switch (id) {
        // The id given as the reason comes back in OnHiding, which compares it with kTransformOkId
        // to accept or drop the transform.
        case kTransformOkId: return Hide(1, 1, static_cast<int32_t>(kTransformOkId), 0);
        case kTransformCancelId: return Hide(1, 1, static_cast<int32_t>(kTransformCancelId), 0);
        case kTransformBackId: return StepHistory(1);
        case kTransformForwardId: return StepHistory(0);
        case kTransformToolButtonId: return SelectTool(kToolMove);
        case kTransformToolButtonId + 1: return SelectTool(kToolZoom);
        case kTransformToolButtonId + 2: return SelectTool(kToolRotate);
        case kTransformViewButtonId: {
            CKV2PopupManager* manager = MainPopupManager();
            if (!manager || !control->widget) return kSuccess;
            // The menu opens at the button's lower right corner: its size is that corner in its
            // own coordinates, which is converted to window coordinates and then moved 5 pixels
            // right.
            zCPoint at(control->widget->GetWidth(), control->widget->GetHeight());
            control->widget->PointToWindow(at);
            at.x += 5;
            return manager->ShowPopup(this, kTransformViewMenuId, static_cast<int32_t>(kTransformViewButtonId), at, 2,
                                      nullptr, 0, nullptr, 0);
        }
        default: return kSuccess;
    }
}

zResult CKV3LayerTransformPanel::OnPopupChosen(int32_t menuId, int32_t item) {
    // Ignores other menus, and -1, which stands for no item.
    if (menuId != kTransformViewMenuId || item == -1) return kSuccess;
    switch (static_cast<uint32_t>(item)) {
        case kViewZoomIn: return Send(MsgTo::kBackbone, kMsgZoomIn, this);
        case kViewZoomOut: return Send(MsgTo::kBackbone, kMsgZoomOut, this);
        // The zoom change to 1.0 sits between bracket messages 0 and 1. The closing one is sent
        // even if the zoom fails, and the zoom's own result is returned.
        case kViewActualSize: {
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            float zoom = 1.0f;
            const zResult r = Send(MsgTo::kBackbone, kMsgSetZoom, this, &zoom);
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
            return r;
        }
        case kViewFlipHorizontal: return Flip(1, 1);
        case kViewFlipVertical: return Flip(0, 1);
        default: return kSuccess;
    }
}

// ---- callbacks ----

int32_t CKV3LayerTransformPanel::OnKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    // The key is marked as handled before the switch, so keys without a case here are claimed as
    // well.
    auto* panel = reinterpret_cast<CKV3LayerTransformPanel*>(data);
    *handled = reinterpret_cast<zHandledCell>(widget);
    switch (key) {
        case kKeyReturn: (void)panel->Hide(1, 1, static_cast<int32_t>(kTransformOkId), 0); break;
        // Reason 0 is not the OK id, so Escape ends the transform the way Cancel does.
        case kKeyEscape: (void)panel->Hide(1, 1, 0, 0); break;
        case kKeyControlY: (void)panel->StepHistory(0); break;
        // Y and Z step the history in two forms: as a control code, or as a letter with the
        // command key down. Without that key Y does nothing and Z picks the zoom tool.
        case 'Y':
        case 'y':
            if (CommandDown()) (void)panel->StepHistory(0);
            break;
        case kKeyControlZ: (void)panel->StepHistory(1); break;
        case 'Z':
        case 'z':
            if (CommandDown()) (void)panel->StepHistory(1);
            else (void)panel->SelectTool(kToolZoom);
            break;
        case '+': (void)Send(MsgTo::kBackbone, kMsgZoomIn, panel); break;
        case '-': (void)Send(MsgTo::kBackbone, kMsgZoomOut, panel); break;
        case 'H':
        case 'h': (void)panel->Flip(1, 1); break;
        case 'V':
        case 'v': (void)panel->Flip(0, 1); break;
        case 'M':
        case 'm': (void)panel->SelectTool(kToolMove); break;
        case 'R':
        case 'r': (void)panel->SelectTool(kToolRotate); break;
        default: break;
    }
    return 0;
}

// Passes presses on the modal panel's root on to the canvas below, so the tools keep working while
// the panel holds the capture.
int32_t CKV3LayerTransformPanel::OnCanvasCommand(uintptr_t data, CWidget*, uint32_t id, intptr_t, intptr_t p2) {
    auto* panel = reinterpret_cast<CKV3LayerTransformPanel*>(data);
    if (id != kCmdWidget0005 && id != kCmdWidget0007) return 0;
    CCanvas* canvas = CurrentCanvas();
    CPGXBackdrop* backdrop = MainBackdrop();
    CWidget* view = backdrop ? backdrop->CanvasView() : nullptr;
    if (!canvas || !view || !panel->rootWidget) return 0;
    // Set up before the canvas call, because the panel may be destroyed while the press is
    // handled; PushState must not run then.
    const CLifeToken::Watch lives(panel->life_);
    zCPoint at = p2 ? *reinterpret_cast<const zCPoint*>(p2) : zCPoint(0, 0);
    // The point is taken as relative to the root's parent, and goes through window coordinates
    // into those of the canvas view.
    if (panel->rootWidget->parent) panel->rootWidget->parent->PointToWindow(at);
    view->PointFromWindow(at);
    intptr_t handled = 0;
    if (id == kCmdWidget0005) {
        (void)canvas->OnLeftMouseDown(&handled, &at);
        // Recorded after the press returns, so one press gives one history entry, even if it left
        // the transform as it was. A right press records nothing.
        if (lives.Alive()) (void)panel->PushState(1);
    } else {
        (void)canvas->OnRightMouseDown(&handled, &at);
    }
    return 0;
}

// Fades the glow in while the mouse is over the view button and out when it leaves.
int32_t CKV3LayerTransformPanel::OnHeartbeat(uintptr_t data, CWidget* root) {
    auto* panel = reinterpret_cast<CKV3LayerTransformPanel*>(data);
    auto* step = dynamic_cast<CTimeStep*>(root->GetUserObject(5));
    CWidgetEffectBase* glow = root->GetOverEffect(1);
    CWidget* view = panel->viewMenuButton ? panel->viewMenuButton->widget : nullptr;
    if (!step || !glow || !view) return 0;
    CBackdrop* backdrop = BackdropOf(root);
    const bool over = backdrop && backdrop->GetRolloverWidget() == view;
    // Retargets only when the target differs; doing so on every beat would keep restarting the
    // fade.
    if (over && step->target != kGlowLit) RetargetStep(step, kGlowLit);
    else if (!over && step->target != 0.0f) RetargetStep(step, 0.0f);
    const float now = step->running ? step->StepValue() : step->current;
    const auto opacity = static_cast<int32_t>(std::lround(now));
    // Steps that round to the opacity already shown cause no redraw.
    if (opacity != glow->GetOpacity()) (void)glow->SetOpacity(opacity, 1);
    return 0;
}

// Drags the panel by its handle until the press ends. The shadow grows from 5 to 8 and its offset
// from 3 to 5 meanwhile, so the panel seems lifted.
int32_t CKV3LayerTransformPanel::OnTransformHandleDown(uintptr_t data, CWidget* widget, zHandledCell* handled,
                                                       zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* panel = reinterpret_cast<CKV3LayerTransformPanel*>(data);
    CWidget* root = panel->rootWidget;
    CWidget* parent = root ? root->parent : nullptr;
    if (!parent) return 0;
    root->BringToFront(1);
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(root->GetUnderEffect(0));
    if (shadow) {
        shadow->radius = 8.0f;
        (void)shadow->SetOffset(zCPoint(5, 5), 1);
    }
    // Positions are worked out from the start of the press and not added up, so clamping leaves no
    // drift. A panel at 100 pressed at 400 stands at 150 when the mouse is at 450.
    zCPoint press = PaneMouseGlobal();
    const zCPoint start(root->bounds.left, root->bounds.top);
    zCPoint last = press;
    const HeldPressEnd end = FollowHeldPress(
        widget, panel->life_,
        [&] {
            const zCPoint now = PaneMouseGlobal();
            if (now.x == last.x && now.y == last.y) return true;
            last = now;
            // Only the handle's width has to fit on the right, so the rest of the panel may run
            // past the edge. With a parent 800 wide and a handle of 20, x ends at 777. If the
            // parent is too small the limit is negative, and the later max with 0 wins.
            const int32_t x = std::min(std::max(start.x + now.x - press.x, 0),
                                       parent->GetWidth() - widget->GetWidth() - 3);
            const int32_t y =
                std::min(std::max(start.y + now.y - press.y, 0), parent->GetHeight() - root->GetHeight());
            (void)root->SetPosition(std::max(x, 0), std::max(y, 0), 1);
            return true;
        },
        {.watchWidget = false});
    // When the panel is gone, root and shadow may be too, so neither is touched.
    if (end == HeldPressEnd::kGone) return 0;
    (void)root->Invalidate(1);
    if (shadow) {
        shadow->radius = 5.0f;
        (void)shadow->SetOffset(zCPoint(3, 3), 1);
    }
    return 0;
}

zResult CKV3LayerTransformPanel::OnWindowResized(const zCPoint&, int32_t redraw) {
    CWidget* parent = rootWidget ? rootWidget->parent : nullptr;
    if (!parent) return kSuccess;
    int32_t x = rootWidget->bounds.left;
    int32_t y = rootWidget->bounds.top;
    const int32_t handleWidth = handle ? handle->GetWidth() : 0;
    if (y < 0) y = 0;
    if (y + rootWidget->GetHeight() > parent->GetHeight()) y = parent->GetHeight() - rootWidget->GetHeight();
    // The same right limit as in the drag: if the parent shrinks to 600 with a handle of 20, a
    // panel at 700 moves to 577. The test against 0 comes after it, so a very narrow parent gives
    // 0 and not a negative x.
    if (x > parent->GetWidth() - handleWidth - 3) x = parent->GetWidth() - handleWidth - 3;
    if (x < 0) x = 0;
    // A panel that still fits is left where the user put it, without a redraw.
    if (x == rootWidget->bounds.left && y == rootWidget->bounds.top) return kSuccess;
    return rootWidget->SetPosition(x, y, redraw);
}
