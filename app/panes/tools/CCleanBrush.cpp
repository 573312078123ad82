/*
 * Runs a small pane whose picture of a brush slides in and out at the bottom edge of the window.
 * Messages from the backbone only set flags; the heartbeat reads those flags, picks a target and
 * moves the root toward it through a time step kept as a user object of the root. A press that
 * ends over the pane has the colour handed to the tool again, then reads the current colour and
 * repaints the picture. The repaint tints one image, multiplies it with the picture into the
 * widget's own image and remembers the colour for the next mix.
 */
#include "app/panes/tools/CCleanBrush.h"

#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/sound/CPGXSound.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/blend/Composite.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"

CCleanBrush::CCleanBrush() {
    rootResourceId = kCleanBrushId;
    rootKind = kPaneKindImage;
}

// The results are ignored on purpose: both locals start at 0, so a query that writes nothing gives
// brushTool 0, and the heartbeat then keeps the pane hidden.
void CCleanBrush::AskTool() {
    int32_t brush = 0;
    int32_t flag = 0;
    (void)Query(MsgTo::kBackbone, kMsgToolHasOptionFlag, this, &brush);
    (void)Query(MsgTo::kBackbone, kMsgToolOptionFlag, this, &flag);
    brushTool = brush;
    flagClear = flag == 0 ? 1 : 0;
}

zResult CCleanBrush::Setup() {
    int32_t flag = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgToolOptionFlag, this, &flag)) return r;
    flagClear = flag == 0 ? 1 : 0;
    float start = kCleanBrushStartHiddenY;
    if (flagClear) {
        (void)rootWidget->SetY(kCleanBrushStartY, 0);
        start = kCleanBrushShownY;
    }
    // Start and target are equal, so nothing slides until the heartbeat sees a different target
    // and retargets the step.
    auto* step = new CTimeStep(start, start, 1.0f, 1.0f, 1);
    if (!step) return kCreateObjectError;
    rootWidget->SetUserObject(kCleanBrushStepSlot, step);
    rootBinding_.Bind<kCallbackHeartbeat>(OnBrushHeartbeat, reinterpret_cast<uintptr_t>(this));
    rootBinding_.Bind<kCallbackLeftDown>(OnBrushPressed, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    brushWidget = dynamic_cast<CImWidget*>(rootWidget->FindById(kCleanBrushWidgetId));
    if (!brushWidget) return kResourceNotFound;
    brushPicture = CImage::FindOrCreateFromRes(kCleanBrushPictureId, nullptr, nullptr);
    brushTint = CImage::FindOrCreateFromRes(kCleanBrushTintId, nullptr, nullptr);
    if (!brushPicture || !brushTint) return kCreateObjectError;
    const CPixel first = kCleanBrushFirstColour;
    return SetBrushColour(&first, 0);
}

zResult CCleanBrush::SetBrushColour(const CPixel* colour, int32_t redraw) {
    if (!brushWidget || !brushTint || !brushPicture || !colour) return kResourceNotFound;
    CPixel shown = *colour;
    // Zero means no colour has been shown yet, so the first one is taken unmixed. Setup uses that
    // case up with its own colour, and later calls mix.
    if (brushColour != 0) {
        // Part of the way from the colour shown toward the new one.
        CPixel mixed = brushColour;
        // The new colour weighs 0x50 of 255, about 31 percent: a channel at 135 moving toward 255
        // lands near 173. Repeated clicks therefore approach the current colour step by step.
        BlendPixelOverAlpha(mixed, kCleanBrushMixAlpha, (*colour & 0x00FFFFFFu) | (kCleanBrushMixAlpha << 24));
        shown = mixed | 0xFF000000u;
    }
    if (brushTint->IsCompressed() && brushTint->Decompress() != kSuccess) return kBadParameter;
    {
        CImNav tint(brushTint, nullptr);
        if (!tint.valid || !tint.First()) return kBadParameter;
        for (int32_t y = 0; y < brushTint->height; ++y) {
            CPixel* row = tint.Row(y);
            // Only the colour bits change. The alpha byte holds the tint's shape and must survive,
            // because the same image is recoloured on each call.
            for (int32_t x = 0; x < brushTint->width; ++x) row[x] = (row[x] & 0xFF000000u) | (shown & 0x00FFFFFFu);
        }
    }
    CImage* target = brushWidget->GetImage();
    if (!target || target->width != brushPicture->width || target->height != brushPicture->height) {
        auto* made = new CImage(brushPicture->width, brushPicture->height);
        if (!made || !made->valid) {
            delete made;
            return kOutOfMemory;
        }
        // Until SetImage succeeds the new image belongs to this method and is deleted on failure.
        // Afterwards the target is read back from the widget instead of using the local pointer.
        if (const zResult r = brushWidget->SetImage(made, 0, 0)) {
            delete made;
            return r;
        }
        target = brushWidget->GetImage();
    }
    if (const zResult r = CompositeMultiply(target, brushTint, brushPicture)) return r;
    (void)brushWidget->RefreshEffects(0);
    (void)brushWidget->InvalidateBounds(redraw);
    // Stored last, so a failure above leaves the earlier colour as the base of the next mix.
    brushColour = shown;
    return kSuccess;
}

int32_t CCleanBrush::OnBrushPressed(uintptr_t data, CWidget* root, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(root);
    auto* pane = reinterpret_cast<CCleanBrush*>(data);
    // The pane can be destroyed while the press is held. Neither the pane nor the root may be
    // touched after kGone.
    if (FollowHeldPress(root, pane->life_, [] { return true; }) == HeldPressEnd::kGone) return 0;
    CBackdrop* backdrop = BackdropOf(root);
    // The click counts only when released over the pane.
    if (!backdrop || backdrop->GetRolloverWidget() != root) return 0;
    (void)Send(MsgTo::kBackbone, kMsgToolReloadsColour, pane);
    (void)Send(MsgTo::kRoot, kMsgPlaySound, pane, kCleanBrushSound);
    uint32_t current = 0;
    if (Query(MsgTo::kBackbone, kMsgColourQuery, pane, &current) != 0) return 0;
    const CPixel colour = current;
    (void)pane->SetBrushColour(&colour, 1);
    return 0;
}

int32_t CCleanBrush::OnBrushHeartbeat(uintptr_t data, CWidget* root) {
    auto* pane = reinterpret_cast<CCleanBrush*>(data);
    CBackdrop* backdrop = BackdropOf(root);
    // Still while the pointer is away from the window.
    if (!backdrop || !backdrop->GetRolloverWidget()) return 0;
    auto* step = dynamic_cast<CTimeStep*>(root->GetUserObject(kCleanBrushStepSlot));
    if (!step) return 0;
    const bool shown = !pane->collapsed && pane->brushTool && pane->flagClear;
    const float target = shown ? kCleanBrushShownY : kCleanBrushHiddenY;
    // Retargeting only on a change lets a running slide go on; doing it on each beat would restart
    // it.
    if (step->target != target) RetargetStep(step, target);
    const float value = step->running ? step->StepValue() : step->current;
    const auto y = static_cast<int32_t>(std::lround(value));
    CWidget* parent = root->parent;
    // The step counts from the bottom edge, so the position is compared in the same terms: a
    // parent 800 high and a root ending at 795 give 5, the shown position.
    const int32_t fromBottom = parent ? parent->GetHeight() - root->bounds.bottom : 0;
    if (y != fromBottom) (void)root->SetY(y, 1);
    return 0;
}

zResult CCleanBrush::OnPlacementChanging(int32_t newPlacement, int32_t) {
    // Nothing moves here; the next heartbeat reads collapsed and chooses the target.
    collapsed = newPlacement;
    placement = newPlacement;
    return kHandledResult;
}

int32_t CCleanBrush::OnMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) {
    switch (id) {
        case kMsgToolChanged:
        case kMsgToolReset:
            AskTool();
            return 0;
        case kMsgToolOptionFlag: {
            const int32_t* flag = kMsgToolOptionFlag.Arg(param);
            if (flag) flagClear = *flag == 0 ? 1 : 0;
            return 0;
        }
        case kMsgToolProperty: {
            const CToolPropertyValue* change = kMsgToolProperty.Arg(param);
            // Exactly 1.0 counts as on, and other values count as off. brushTool stays as it is,
            // since a setting does not change the tool.
            if (change && change->stringId == kCleanBrushSettingId) flagClear = change->value != 1.0f ? 1 : 0;
            return 0;
        }
        default: return 0;
    }
}
