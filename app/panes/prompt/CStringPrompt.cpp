/*
 * Provides the button glow, face drawing and press handling that both prompts use, and the prompt
 * that asks for a line of text. A button carries its fade as user object 0, and the heartbeat
 * copies the fade's value to a front effect of the root, place 1 for OK and 2 for cancel. In the
 * text prompt, Setup wires the parts once, OnShowing fills and sizes them for one record, OnShown
 * gives the field the focus, and OnHidden sends the text if OK closed it.
 */
#include "app/panes/prompt/CStringPrompt.h"

#include <algorithm>
#include <cmath>

#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// Window key codes the prompts answer.
constexpr int32_t kKeyEnter = 3;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
// Interface sounds: opening, a button's click.
constexpr int32_t kOpenSound = 2;
constexpr int32_t kClickSound = 0;

// A string without data becomes an empty literal, so the renderer is not handed a null pointer.
const char16_t* Units(const zCString& text) { return text.Data() ? text.Data() : u""; }

}  // namespace

// ---- shared by both prompts ----

zResult SetUpPromptButton(CKV2Pane* pane, CWidget* button, CWidgetBinding& binding, WidgetHeartbeatCallback heartbeat,
                          WidgetPointCallback pressed) {
    if (!button) return kResourceNotFound;
    auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
    if (!step) return kCreateObjectError;
    // The old user object is deleted after the new one is in place, so the button at no time
    // points to a freed object.
    zCCmdTarget* previous = button->GetUserObject(0);
    button->SetUserObject(0, step);
    delete previous;
    binding.Attach(button);
    binding.Bind<kCallbackHeartbeat>(heartbeat, reinterpret_cast<uintptr_t>(pane));
    binding.Bind<kCallbackLeftDown>(pressed, reinterpret_cast<uintptr_t>(pane));
    // Events are switched on last, when both callbacks are bound.
    button->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    return kSuccess;
}

void ResetPromptGlows(CWidget* root, CWidget* ok, CWidget* cancel) {
    // Both halves are put back: the step, so that the next fade begins at 0, and the effect, so
    // that a glow left from the last showing is not seen when the pane appears.
    for (CWidget* button : {ok, cancel})
        if (CTimeStep* step = GlowStep(button)) JumpStepTo(step, 0.0f);
    for (int32_t place : {1, 2})
        if (CWidgetEffectBase* effect = root ? root->GetFrontEffect(place) : nullptr) (void)effect->SetOpacity(0, 0);
}

// Runs on each heartbeat of a button. The button has to be a direct child of the root, since the
// effects are looked up on its parent.
void StepPromptGlow(CWidget* button, int32_t effectPlace) {
    CWidget* root = button ? button->parent : nullptr;
    CWidgetEffectBase* effect = root ? root->GetFrontEffect(effectPlace) : nullptr;
    CTimeStep* step = GlowStep(button);
    if (!effect || !step) return;
    CBackdrop* backdrop = BackdropOf(button);
    // The glow is lit only while the rollover widget is this very button; a widget above it or a
    // missing backdrop lets it fade.
    const bool over = backdrop && backdrop->GetRolloverWidget() == button;
    const float target = over ? kPromptGlowLit : 0.0f;
    // The step is retargeted only when the goal changes; doing it on every heartbeat would keep
    // restarting the fade. The interval is set first because lighting up and fading use different
    // ones.
    if (step->target != target) {
        step->interval = over ? kPromptGlowLitInterval : kPromptGlowRestInterval;
        RetargetStep(step, target);
    }
    // A running step is advanced by this call, while a resting one just gives the value it stopped
    // at.
    const float now = step->running ? step->StepValue() : step->current;
    const auto opacity = static_cast<int32_t>(std::lround(now));
    // The effect is redrawn only for a new whole number: 41.3 and 41.4 both round to 41.
    if (opacity != effect->GetOpacity()) (void)effect->SetOpacity(opacity, 1);
}

// Call this after the root's size and layout are final: the image takes the root's size, and the
// glow areas are worked out from the buttons' bounds.
zResult DrawPromptFace(CWidget* root, CWidget* ok, CWidget* cancel) {
    auto* face = dynamic_cast<CImWidget*>(root);
    CImage* frame = CImage::FindOrCreateFromRes(kPromptFrameImageId, nullptr, nullptr);
    if (!face || !frame) return kCreateObjectError;
    if (const zResult result = face->SizeImageToWidget()) return result;
    if (!face->GetImage()) return kCreateObjectError;
    if (const zResult result = StretchImageNinePart(face->GetImage(), frame, 1)) return result;
    if (const zResult result = face->RefreshEffects(0)) return result;
    const int32_t width = root->GetWidth();
    const int32_t height = root->GetHeight();
    const struct {
        int32_t place;
        CWidget* button;
    } glows[] = {{1, ok}, {2, cancel}};
    for (const auto& glow : glows) {
        CWidgetEffectBase* effect = root->GetFrontEffect(glow.place);
        // A missing effect or button costs only its glow; the face is still drawn.
        if (!effect || !glow.button) continue;
        const zCRect& b = glow.button->bounds;
        (void)root->ApplyEffect(effect, 0);
        // The areas of the previous size are dropped first, or they would add up from showing to
        // showing.
        effect->ClearArea(0);
        (void)effect->AddArea(zCRect(0, 0, width, b.top), 0);
        // The two areas leave out the corner with the button. In a root of 200 by 120 with OK at
        // left 130 and top 90, they are 0,0 to 200,90 and 0,90 to 130,120, which leaves 130,90 to
        // 200,120. For a cancel button with its right edge at 70 and the same top, the second area
        // is 70,90 to 200,120, which leaves 0,90 to 70,120.
        if (glow.place == 1) {
            (void)effect->AddArea(zCRect(0, b.top, b.left, height), 0);
        } else {
            (void)effect->AddArea(zCRect(b.right, b.top, width, height), 0);
        }
    }
    return kSuccess;
}

bool TrackPromptButton(CKV2Pane* pane, CWidget* button, const CLifeToken& life) {
    (void)pane;
    // The backdrop is fetched before the press is followed, because the button may no longer exist
    // afterwards; when it is gone, neither pointer is used again.
    CBackdrop* backdrop = BackdropOf(button);
    if (FollowHeldPress(button, life, [] { return true; }) == HeldPressEnd::kGone) return false;
    // The press counts only if the mouse is still over the button when it ends, so dragging off it
    // cancels the click.
    return backdrop && backdrop->GetRolloverWidget() == button;
}

int32_t PressPromptButton(CKV2Pane* pane, const CLifeToken& life, CWidget* button, zHandledCell* handled) {
    *handled = reinterpret_cast<zHandledCell>(button);
    // The watch starts before the tracking, so that the pane's end during the press is noticed and
    // neither the sound nor Hide touches a destroyed pane.
    const CLifeToken::Watch lives(life);
    if (!TrackPromptButton(pane, button, life) || !lives.Alive()) return 0;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, pane, kClickSound);
    (void)pane->Hide(1, 1, static_cast<int32_t>(button->resourceId), 0);
    return 0;
}

// ---- the text prompt ----

CStringPrompt::CStringPrompt() {
    rootResourceId = kStringPromptId;
    rootKind = kPaneKindImage;
    modal = 1;
}

CStringPrompt::~CStringPrompt() { delete editControl; }

zResult CStringPrompt::Setup() {
    rootBinding_.Bind<kCallbackKeyDown>(OnKey, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
    if (const zResult result = SetUpPromptButton(this, rootWidget->FindById(kStringPromptOkId), okBinding_,
                                                 OnButtonHeartbeat, OnButtonPressed))
        return result;
    if (const zResult result = SetUpPromptButton(this, rootWidget->FindById(kStringPromptCancelId), cancelBinding_,
                                                 OnButtonHeartbeat, OnButtonPressed))
        return result;
    // The shift is relative, so it belongs in Setup, which runs ahead of the showings; in
    // OnShowing the labels would move further each time.
    if (InterfaceLanguageId() == kLowTextLanguageId) {
        for (uint32_t id : {kStringPromptLowOkLabelId, kStringPromptLowCancelLabelId})
            if (CWidget* label = rootWidget->FindById(id)) (void)label->MoveBy(0, kStringPromptLowLabelShift, 0);
    }
    editControl = new CKV2TextEdit();
    if (!editControl) return kCreateObjectError;
    CWidget* field = rootWidget->FindById(kStringPromptEditId);
    if (!field) return kResourceNotFound;
    if (const zResult result = editControl->Attach(field, this, nullptr, -1)) return result;
    CTxEdWidget* edit = editControl->GetEditWidget();
    if (!edit) return kResourceNotFound;
    // The field gets a key callback of its own, so that Return, Enter and Escape close the prompt
    // while the user types in it.
    editBinding_.Attach(edit);
    editBinding_.Bind<kCallbackKeyDown>(OnEditKey, reinterpret_cast<uintptr_t>(this));
    edit->EnableEvents(kEventKeys, 1);
    return kSuccess;
}

int32_t CStringPrompt::OnKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* prompt = reinterpret_cast<CStringPrompt*>(data);
    if (key == kKeyReturn || key == kKeyEnter || key == kKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)prompt->Hide(1, 1, key == kKeyEscape ? 0 : kStringPromptOkId, 0);
    }
    return 0;
}

int32_t CStringPrompt::OnEditKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    // The closing keys go the same way as the root's. Other keys start as not handled and are
    // passed to the field's own OnKeyDown, which sets the result.
    if (key == kKeyReturn || key == kKeyEnter || key == kKeyEscape) return OnKey(data, widget, handled, key);
    *handled = 0;
    return widget->OnKeyDown(handled, key);
}

int32_t CStringPrompt::OnButtonPressed(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    auto* prompt = reinterpret_cast<CStringPrompt*>(data);
    return PressPromptButton(prompt, prompt->life_, button, handled);
}

int32_t CStringPrompt::OnButtonHeartbeat(uintptr_t, CWidget* button) {
    StepPromptGlow(button, static_cast<int32_t>(button->resourceId) == kStringPromptOkId ? 1 : 2);
    return 0;
}

zResult CStringPrompt::OnShowing(int32_t, int32_t, intptr_t data, intptr_t) {
    auto* message = dynamic_cast<CTxWidget*>(rootWidget->FindById(kStringPromptMessageId));
    if (!message) return kResourceNotFound;
    const auto* record = reinterpret_cast<const CStringPromptSetup*>(data);
    // A record is required here, unlike in the numeric entry, where null is accepted.
    if (!record) return kBadParameter;
    CWidget* ok = rootWidget->FindById(kStringPromptOkId);
    CWidget* cancel = rootWidget->FindById(kStringPromptCancelId);
    ResetPromptGlows(rootWidget, ok, cancel);
    // The buttons' labels in the interface language.
    for (uint32_t id : {kStringPromptLowOkLabelId, kStringPromptLowCancelLabelId}) {
        zCString label;
        auto* labelWidget = dynamic_cast<CTxWidget*>(rootWidget->FindById(id));
        if (labelWidget && PaneLabelText(id, &label)) (void)labelWidget->SetText(label, 1, 0);
    }

    zCString text(u"");
    // Text given directly wins over a string id. An id of -1 or a string that cannot be found
    // leaves the message empty.
    if (record->messageText.Length() > 0) {
        text = record->messageText;
    } else if (record->messageId != static_cast<uint32_t>(-1)) {
        const zCString field = PaneText(record->messageId);
        if (!IsMissingText(field)) text = field;
    }
    if (record->position.x != -1 && record->position.y != -1)
        (void)rootWidget->SetPosition(record->position, 0);

    // The size for the message.
    CTextRenderer* renderer = message->GetRenderer();
    CWidget* window = rootWidget->parent;
    const int32_t wanted = renderer->GetTextWidth(Units(text)) + kStringPromptMargin;
    // Without a parent, the margin is added and taken off again, so the result is exactly the
    // maximum width; a parent narrower than that lowers the limit.
    const int32_t widest = std::min((window ? window->GetWidth() : kStringPromptMaxWidth + kStringPromptMargin) -
                                        kStringPromptMargin,
                                    kStringPromptMaxWidth);
    int32_t width = kStringPromptMinWidth;
    int32_t height = kStringPromptHeight;
    int32_t messageWidth = kStringPromptMinWidth - kStringPromptMargin;
    int32_t messageHeight = 0;
    (void)message->SetWrap(1, 0, 0);
    // With wrapping on and automatic sizing off, the message keeps the size worked out below.
    message->SetAutoSize(0);
    // Three cases by the wanted width, which is the text's width plus the margin. Supposing a
    // minimum of 200, a margin of 20 and a limit of 400, a text of 150 wants 170 and gets 200; one
    // of 300 gets a pane of 320; one of 600 wants 620, gets 400 and is wrapped at 380.
    if (wanted <= kStringPromptMinWidth) {
        messageHeight = renderer->GetTextHeight(Units(text), messageWidth);
    } else if (wanted <= widest) {
        width = wanted;
        messageWidth = wanted;
        messageHeight = renderer->GetTextHeight(Units(text), messageWidth);
    } else {
        width = widest;
        messageWidth = widest - kStringPromptMargin;
        messageHeight = renderer->GetTextHeight(Units(text), messageWidth);
        // Only this case makes the pane's height follow the text; the other two keep the standard
        // height.
        height = messageHeight + message->bounds.top + kStringPromptBelowMessage;
    }
    if (const zResult result = rootWidget->SetSize(width, height, 0)) return result;
    // An empty message can measure 0, so the height is raised to at least 1.
    if (const zResult result = message->SetSize(messageWidth, std::max(1, messageHeight), 0)) return result;
    if (const zResult result = message->SetText(text, 0, 0)) return result;
    // The layout comes after the new sizes and before the face, because the face reads where the
    // buttons have ended up.
    if (const zResult result = rootWidget->UpdateLayout(0)) return result;
    if (const zResult result = DrawPromptFace(rootWidget, ok, cancel)) return result;
    KeepInsideParent(rootWidget);

    CTxEdWidget* edit = editControl ? editControl->GetEditWidget() : nullptr;
    if (!edit) return kCreateObjectError;
    // The two flags are opposites: edit mode 0 passes 0 and 1, any other mode 1 and 0.
    edit->SetNumeric(record->editMode == 0 ? 0 : 1, record->editMode == 0 ? 1 : 0);
    // The field follows the pane's new width and is laid out again before it receives its text.
    if (const zResult result = editControl->widget->SetWidth(width - kStringPromptMargin, 0)) return result;
    if (const zResult result = editControl->Layout(0)) return result;
    if (const zResult result = edit->SetText(record->text, 1, 1)) return result;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kOpenSound);
    return kSuccess;
}

zResult CStringPrompt::OnShown() {
    // The focus is taken here and not in OnShowing, which still prepares the pane.
    if (CTxEdWidget* edit = editControl ? editControl->GetEditWidget() : nullptr) edit->TakeFocus(1);
    return kSuccess;
}

zResult CStringPrompt::OnHidden(int32_t reason, int32_t) {
    CTxEdWidget* edit = editControl ? editControl->GetEditWidget() : nullptr;
    // Closing with any reason but OK sends nothing, so the owner hears of a refusal only by the
    // message's absence.
    if (!edit || reason != kStringPromptOkId || !owner) return kSuccess;
    // The message carries the address of this local string, so the owner has to copy the text
    // while it handles the message.
    zCString text = edit->GetText();
    (void)Send(*owner, kMsgTextPromptDone, this, &text);
    return kSuccess;
}
