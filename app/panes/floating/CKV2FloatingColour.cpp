#include "app/panes/floating/CKV2FloatingColour.h"

#include <cmath>
#include <cstdlib>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/shell/CAppMac.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr uint32_t kImageWidgetTag = 0x696D7767;   // 'imwg'
constexpr uint32_t kColourWidgetTag = 0x6D6B7767;  // 'mkwg'

CTimeStep* BarStep(CWidget* bar, uint32_t index) {
    return bar ? dynamic_cast<CTimeStep*>(bar->GetUserObject(index)) : nullptr;
}

// The step aims at the target: a new segment from where it stands.
void Aim(CTimeStep* step, float target) {
    if (step->target == target) return;
    step->start = step->current;
    step->target = target;
    step->clock.Start();
    step->running = 1;
}

bool LeftButtonDownWithoutControl() {
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());
    return app && app->IsLeftButtonDown() && !app->IsControlDown();
}

}  // namespace

int32_t OnYesNoKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2Pane*>(data);
    switch (key) {
        case 'Y':
        case 'y':
        case 'O':
        case 'o':
        case kKeyReturn: return pane->Hide(1, 1, kFloatingReasonOk, 0);
        case kKeyEscape:
        case 'N':
        case 'n':
        case 'C':
        case 'c': return pane->Hide(1, 1, kFloatingReasonCancel, 0);
        default: return 0;
    }
}

CKV2FloatingColour::CKV2FloatingColour() {
    rootResourceId = kFloatingColourId;
    rootKind = kPaneKindWidget;
    modal = 1;
}

CKV2FloatingColour::~CKV2FloatingColour() { delete numericButton; }

bool CKV2FloatingColour::IsField(const CWidget* widget) {
    return widget && widget->resourceId >= kFloatingFieldId &&
           widget->resourceId < kFloatingFieldId + static_cast<uint32_t>(kFloatingFieldCount);
}

zResult FenceConfirmBarHalves(CWidget* bar) {
    auto* okGlow = dynamic_cast<CWidgetEffectGradient*>(bar ? bar->GetFrontEffect(1) : nullptr);
    auto* cancelGlow = dynamic_cast<CWidgetEffectGradient*>(bar ? bar->GetFrontEffect(2) : nullptr);
    if (!okGlow || !cancelGlow) return kResourceNotFound;
    const int32_t w = bar->GetWidth();
    const int32_t h = bar->GetHeight();
    okGlow->blend = 1;
    cancelGlow->blend = 1;
    // Each effect is fenced off the other half: the first lights the OK half, the
    // second the cancel half.
    (void)okGlow->AddArea(zCRect(0, 0, w / 2, h), 0);
    (void)cancelGlow->AddArea(zCRect(w / 2, 0, w, h), 0);
    return kSuccess;
}

zResult CKV2FloatingColour::Setup() {
    CImage* frame = CImage::FindOrCreateFromRes(kPromptFrameImageId, nullptr, nullptr);
    if (!frame) return kCreateObjectError;
    rootBinding_.Bind<kCallbackKeyDown>(OnYesNoKey, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
    for (int32_t i = 0; i < kFloatingFieldCount; ++i) {
        CWidget* field = rootWidget->FindById(kFloatingFieldId + static_cast<uint32_t>(i));
        if (!field) continue;
        fieldBindings_[i].Attach(field);
        fieldBindings_[i].Bind<kCallbackLeftDown>(TrackSwatchPick, reinterpret_cast<uintptr_t>(this));
        field->EnableEvents(kEventLeftButton, 1);
    }

    auto* bar = dynamic_cast<CImWidget*>(rootWidget->FindById(kFloatingBarId));
    if (!bar) return kResourceNotFound;
    if (const zResult result = bar->SizeImageToWidget()) return result;
    if (!bar->GetImage()) return kCreateObjectError;
    if (const zResult result = StretchImageNinePart(bar->GetImage(), frame, 1)) return result;
    (void)bar->GetImage()->Compress();
    (void)bar->RefreshEffects(0);
    barBinding_.Attach(bar);
    barBinding_.Bind<kCallbackHeartbeat>(OnConfirmBarHeartbeat, reinterpret_cast<uintptr_t>(this));
    barBinding_.Bind<kCallbackLeftDown>(OnConfirmBarPressed, reinterpret_cast<uintptr_t>(this));
    bar->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    for (uint32_t i = 0; i < 2; ++i) {
        auto* step = new CTimeStep(0.0f, 0.0f, kFloatingBarInterval, 1.0f, 0);
        if (!step) return kCreateObjectError;
        zCCmdTarget* previous = bar->GetUserObject(i);
        bar->SetUserObject(i, step);
        delete previous;
    }

    if (InterfaceLanguageId() == kLowTextLanguageId) {
        for (uint32_t id : {kFloatingCancelLabelId, kFloatingOkLabelId})
            if (CWidget* label = rootWidget->FindById(id)) (void)label->SetY(label->bounds.top + kFloatingLowLabelShift, 0);
    }

    if (const zResult result = FenceConfirmBarHalves(bar)) return result;

    if (CWidget* numeric = rootWidget->FindById(static_cast<uint32_t>(kFloatingNumericId))) {
        numericButton = new CKV2Button();
        if (!numericButton) return kCreateObjectError;
        return numericButton->Attach(numeric, this, nullptr, kFloatingNumericId);
    }
    return kSuccess;
}

zResult CKV2FloatingColour::OnShowing(int32_t, int32_t, intptr_t value, intptr_t) {
    CWidget* bar = rootWidget->FindById(kFloatingBarId);
    for (uint32_t i = 0; i < 2; ++i) {
        if (CTimeStep* step = BarStep(bar, i)) {
            step->start = step->current = step->target = 0.0f;
            step->clock.Start();
            step->running = 0;
        }
        if (CWidgetEffectBase* effect = bar ? bar->GetFrontEffect(static_cast<int32_t>(i) + 1) : nullptr)
            (void)effect->SetOpacity(0, 0);
    }
    if (numericButton) (void)numericButton->ResetLook();
    startColour = colour = static_cast<CPixel>(static_cast<uint32_t>(value));
    // Centred on a swatch near the window's edge, it still opens whole.
    KeepInsideParent(rootWidget);
    return kSuccess;
}

zResult CKV2FloatingColour::OnShown() {
    if (!LeftButtonDownWithoutControl()) clickMode = 1;
    if (clickMode)
        if (CWidget* bar = rootWidget->FindById(kFloatingBarId)) (void)bar->SetVisible(1, 1);
    return kSuccess;
}

zResult CKV2FloatingColour::OnHidden(int32_t reason, int32_t value) {
    if (reason == kFloatingReasonCancel && value == 0) {
        CBackdropStateGuard hold(BackdropOf(rootWidget));
        SendColour(startColour);
    }
    clickMode = 0;
    if (CWidget* bar = rootWidget->FindById(kFloatingBarId)) (void)bar->SetVisible(0, 0);
    return kSuccess;
}

void CKV2FloatingColour::SendColour(CPixel value) {
    if (owner) (void)Send(*owner, kMsgColourChosen, this, static_cast<uint32_t>(value));
}

zCPoint CKV2FloatingColour::PointerInWindow() {
    zCPoint point = PaneMouseGlobal();
    if (CBackdrop* window = BackdropOf(rootWidget)) window->PointFromGlobal(point);
    return point;
}

void CKV2FloatingColour::OpenNumericPicker(zCCmdTarget* forOwner, CWidget* at) {
    CPGXBackdrop* main = MainBackdrop();
    if (!main || !at) return;
    zCPoint centre(at->GetWidth() / 2, at->GetHeight() / 2);
    at->PointToWindow(centre);
    (void)main->ShowNumericColourPicker(forOwner, centre, 0, static_cast<uint32_t>(colour));
}

zResult CKV2FloatingColour::TrackDrag() {
    CBackdrop* window = BackdropOf(rootWidget);
    if (!window) return kSuccess;
    const zCPoint start = PointerInWindow();
    zCPoint last = start;
    bool dragging = false;
    bool dragged = false;
    const HeldPressEnd end = FollowHeldPress(
        rootWidget, life_,
        [&] {
            zCPoint point = PointerInWindow();
            if (!dragging) {
                if (std::abs(point.x - start.x) >= kFloatingDragDistance ||
                    std::abs(point.y - start.y) >= kFloatingDragDistance)
                    dragging = dragged = true;
                return true;
            }
            if (point.x == last.x && point.y == last.y) return true;
            last = point;
            zCPoint probe = point;
            CWidget* under = window->WidgetAt(&probe);
            if (!under) return true;
            if (IsField(under)) {
                CPixel pixel = 0;
                window->GetPixelAt(pixel, point);
                colour = pixel | 0xFF000000u;
            } else {
                colour = startColour;
            }
            SendColour(colour);
            return true;
        },
        kWaitForRelease);
    if (end == HeldPressEnd::kGone) return kSuccess;
    CWidget* drop = rootWidget->FindById(kFloatingDropId);
    CWidget* over = window->GetRolloverWidget();
    if (drop && owner && over && (over == drop || over == drop->GetChildAt(0))) {
        zCCmdTarget* forOwner = owner;
        (void)Hide(0, 0, 0, 0);
        OpenNumericPicker(forOwner, drop);
        return kSuccess;
    }
    clickMode = dragged ? 0 : 1;
    if (dragged) {
        (void)Hide(1, 1, 0, 0);
        return kSuccess;
    }
    if (CWidget* bar = rootWidget->FindById(kFloatingBarId))
        if (!bar->IsVisible()) (void)bar->SetVisible(1, 1);
    return kSuccess;
}

int32_t CKV2FloatingColour::TrackSwatchPick(uintptr_t data, CWidget* field, zHandledCell* handled, zCPoint* point) {
    *handled = reinterpret_cast<zHandledCell>(field);
    auto* pane = reinterpret_cast<CKV2FloatingColour*>(data);
    if (!pane->owner) return 0;
    const uint32_t tag = field->GetClassTag();
    if (tag == kColourWidgetTag || tag == kCoWidgetClassTag) {
        if (auto* coloured = dynamic_cast<CCoWidget*>(field)) pane->colour = coloured->GetColour();
    } else if (tag == kImageWidgetTag) {
        auto* image = dynamic_cast<CImWidget*>(field);
        CImage* picture = image ? image->GetImage() : nullptr;
        if (picture && point) {
            zCPoint at = *point;
            CImNav nav(picture, nullptr);
            if (nav.valid && nav.first && at.x >= 0 && at.y >= 0 && at.x < picture->width && at.y < picture->height)
                pane->colour = nav.At(at.x, at.y) | 0xFF000000u;
        }
    }
    pane->SendColour(pane->colour);

    CBackdrop* window = BackdropOf(field);
    if (!window) return 0;
    zCPoint last = pane->PointerInWindow();
    (void)FollowHeldPress(
        field, pane->life_,
        [&] {
            const zCPoint now = pane->PointerInWindow();
            if (now.x == last.x && now.y == last.y) return true;
            last = now;
            CWidget* under = window->GetRolloverWidget();
            if (!under) return true;
            if (IsField(under)) {
                CPixel pixel = 0;
                window->GetPixelAt(pixel, now);
                pane->colour = pixel;
            } else {
                pane->colour = pane->startColour;
            }
            pane->SendColour(pane->colour);
            return true;
        },
        kWaitForRelease);
    return 0;
}

int32_t CKV2FloatingColour::OnConfirmBarPressed(uintptr_t data, CWidget* bar, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(bar);
    auto* pane = reinterpret_cast<CKV2FloatingColour*>(data);
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, bar, pane->life_) || !lives.Alive()) return 0;
    zCPoint at = pane->PointerInWindow();
    bar->PointFromWindow(at);
    return pane->Hide(1, 1, at.x > bar->GetWidth() / 2 ? kFloatingReasonOk : kFloatingReasonCancel, 0);
}

int32_t CKV2FloatingColour::OnConfirmBarHeartbeat(uintptr_t data, CWidget* bar) {
    auto* pane = reinterpret_cast<CKV2FloatingColour*>(data);
    CTimeStep* okStep = BarStep(bar, 0);
    CTimeStep* cancelStep = BarStep(bar, 1);
    if (!okStep || !cancelStep) return 0;
    CBackdrop* window = BackdropOf(bar);
    if (!window || window->GetRolloverWidget() != bar) {
        Aim(okStep, 0.0f);
        Aim(cancelStep, 0.0f);
    } else {
        zCPoint at = pane->PointerInWindow();
        bar->PointFromWindow(at);
        const bool okHalf = at.x > bar->GetWidth() / 2;
        Aim(okStep, okHalf ? kFloatingBarLit : 0.0f);
        Aim(cancelStep, okHalf ? 0.0f : kFloatingBarLit);
    }
    bool changed = false;
    const struct {
        CTimeStep* step;
        int32_t place;
    } halves[] = {{okStep, 1}, {cancelStep, 2}};
    for (const auto& half : halves) {
        CWidgetEffectBase* effect = bar->GetFrontEffect(half.place);
        if (!effect) continue;
        const float now = half.step->running ? half.step->StepValue() : half.step->current;
        const auto opacity = static_cast<int32_t>(std::lround(now));
        if (opacity == effect->GetOpacity()) continue;
        (void)effect->SetOpacity(opacity, 0);
        changed = true;
    }
    if (changed) (void)bar->Present();
    return 0;
}

int32_t CKV2FloatingColour::HideOnReturnOrEscape(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    if (key != kKeyReturn && key != kKeyEscape) return 0;
    return reinterpret_cast<CKV2Pane*>(data)->Hide(1, 1, 0, 0);
}

int32_t CKV2FloatingColour::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    if (id == kMsgControlReleased && sender == numericButton && numericButton) {
        OpenNumericPicker(this, numericButton->widget);
        return 0;
    }
    if (id == kMsgColourChosen && sender != this) {
        colour = static_cast<CPixel>(static_cast<uint32_t>(param));
        if (owner) (void)owner->HandleMessage(kMsgColourChosen, this, param, set);
    }
    return 0;
}
