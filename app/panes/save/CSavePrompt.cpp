/*
 * Asks a three-way question and hands the answer, together with the action that was waiting for
 * it, to the root widget. Setup fits the texts to the interface language, binds the keys and
 * buttons, and limits each highlight's gradient to one button. Showing stores the action; a key or
 * a completed button press then calls Hide with the answer's id as reason, and OnHidden turns that
 * reason into a message. The ids, the button order and the highlight order must agree, because all
 * three are reached through the same index 0 to 2.
 */
#include "app/panes/save/CSavePrompt.h"

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/sound/CPGXSound.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
// Interface sounds: a button's click, the prompt opening, the prompt closing.
constexpr int32_t kClickSound = 0;
constexpr int32_t kOpenSound = 2;
constexpr int32_t kCloseSound = 3;

// Passes a null highlight through as a null effect, so callers can chain it with Highlight and
// test only the result.
CWidgetEffectBase* HighlightEffect(CWidget* highlight) {
    return highlight ? highlight->FindEffect(kEffectTypeGradient) : nullptr;
}

// A text's size and place; nothing for a widget that is not a text.
void SetText(CWidget* widget, int32_t size, const zCPoint* at) {
    auto* text = dynamic_cast<CTxWidget*>(widget);
    if (!text) return;
    (void)text->SetPixelSize(size, 1, 0);
    if (at) (void)text->SetPosition(*at, 0);
}

void SetTextAtY(CWidget* widget, int32_t size, int32_t y) {
    auto* text = dynamic_cast<CTxWidget*>(widget);
    if (!text) return;
    (void)text->SetPixelSize(size, 1, 0);
    (void)text->SetY(y, 0);
}

}  // namespace

CSavePrompt::CSavePrompt() {
    rootResourceId = kSavePromptId;
    rootKind = kPaneKindImage;
    modal = 1;
}

// Depends on the order of the root's children: a child inserted ahead of the highlights would
// shift each glow to the wrong widget.
CWidget* CSavePrompt::Highlight(int32_t index) { return rootWidget ? rootWidget->GetChildAt(index + 1) : nullptr; }

// Needs rootWidget to exist already. A failure in drawing the face or setting up a button ends the
// setup, while a highlight without a gradient only loses its fencing.
zResult CSavePrompt::Setup() {
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);

    // The frame over the face; the prompt's glows are its own (no OK or Cancel glow).
    if (const zResult result = DrawPromptFace(rootWidget, nullptr, nullptr)) return result;

    const uint32_t language = InterfaceLanguageId();
    // Languages in neither branch keep the question and explanation as they were laid out.
    if (language == kLanguageFrench || language == kLanguageJapanese) {
        // The longer sentences a size smaller, so that they keep the margin the other
        // languages keep from the frame on both sides.
        const zCPoint question(15, 18);
        const zCPoint explanation(15, 44);
        SetText(rootWidget->FindById(kSavePromptQuestionId), 15, &question);
        SetText(rootWidget->FindById(kSavePromptExplanationId), 15, &explanation);
    } else if (language == kLanguageGerman || language == kLanguageRussian) {
        const zCPoint question(15, 15);
        const zCPoint explanation(15, 43);
        SetText(rootWidget->FindById(kSavePromptQuestionId), 18, &question);
        SetText(rootWidget->FindById(kSavePromptExplanationId), 18, &explanation);
    }

    const int32_t rw = rootWidget->GetWidth();
    const int32_t rh = rootWidget->GetHeight();
    for (int32_t i = 0; i < 3; ++i) {
        // The ids are consecutive, so i = 2 gives 1033, the cancel button. The fencing below also
        // takes i as the position from left to right.
        CWidget* button = rootWidget->FindById(static_cast<uint32_t>(kSavePromptSaveId + i));
        if (const zResult result = SetUpPromptButton(this, button, buttonBindings_[i], OnButtonHover, OnButtonPressed))
            return result;
        // Dutch changes only the button captions and French only the sentences, so the two
        // language tests differ on purpose.
        if (language == kLanguageGerman || language == kLanguageDutch || language == kLanguageRussian)
            SetTextAtY(button->GetChildAt(0), 30, 3);
        else if (language == kLanguageJapanese)
            SetTextAtY(button->GetChildAt(0), 22, 7);

        // The highlight covers the root; its gradient is fenced off everywhere but over
        // its button.
        CWidget* highlight = Highlight(i);
        CWidgetEffectBase* effect = HighlightEffect(highlight);
        if (!effect) continue;
        (void)highlight->ApplyEffect(effect, 0);
        effect->ClearArea(0);
        const int32_t bw = button->GetWidth();
        const int32_t bh = button->GetHeight();
        // With a root of 300 by 200 and buttons of 100 by 40, the middle button fences off (0, 0,
        // 100, 200), (200, 0, 300, 200) and (100, 0, 200, 160), which leaves (100, 160, 200, 200).
        // This works only while the buttons are equally wide and sit on the bottom edge.
        if (i == 0) {
            (void)effect->AddArea(zCRect(0, 0, bw, rh - bh), 1);
            (void)effect->AddArea(zCRect(bw, 0, rw, rh), 1);
        } else if (i == 1) {
            (void)effect->AddArea(zCRect(0, 0, bw, rh), 1);
            (void)effect->AddArea(zCRect(rw - bw, 0, rw, rh), 1);
            (void)effect->AddArea(zCRect(bw, 0, rw - bw, rh - bh), 1);
        } else {
            (void)effect->AddArea(zCRect(rw - bw, 0, rw, rh - bh), 1);
            (void)effect->AddArea(zCRect(0, 0, rw - bw, rh), 1);
        }
    }
    ResetHighlights();
    return kSuccess;
}

// The glow is held twice, as the button's step and as the effect's opacity. Both go to zero, since
// OnButtonHover would otherwise bring back an opacity from the old step.
void CSavePrompt::ResetHighlights() {
    if (!rootWidget) return;
    for (int32_t i = 0; i < 3; ++i) {
        if (CTimeStep* step = GlowStep(rootWidget->FindById(static_cast<uint32_t>(kSavePromptSaveId + i)))) {
            step->start = step->current = step->target = 0.0f;
            step->clock.Start();
            step->running = 0;
        }
        if (CWidgetEffectBase* effect = HighlightEffect(Highlight(i))) (void)effect->SetOpacity(0, 0);
    }
}

zResult CSavePrompt::OnShowing(int32_t, int32_t, intptr_t action, intptr_t) {
    pendingAction = static_cast<int32_t>(action);
    ResetHighlights();
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kOpenSound);
    return kSuccess;
}

zResult CSavePrompt::OnHidden(int32_t reason, int32_t value) {
    const MsgId<int32_t>* answer = nullptr;
    // A nonzero value or an unknown reason leaves no answer: the closing sound still plays, but
    // the root hears nothing about the action.
    if (value == 0) {
        if (reason == kSavePromptSaveId) answer = &kMsgSavePromptSave;
        if (reason == kSavePromptDontSaveId) answer = &kMsgSavePromptDontSave;
        if (reason == kSavePromptCancelId) answer = &kMsgSavePromptCancel;
    }
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kCloseSound);
    if (!answer) return kCompletedSuccessfully;
    // No member is read after this send, as the receiver may carry out the waiting action, even a
    // quit, before it returns.
    const int32_t result = Send(MsgTo::kRoot, *answer, this, pendingAction);
    return result == kSuccess || result == kCompletedSuccessfully ? kCompletedSuccessfully : result;
}

// Marks every key as handled by the root, including those that answer nothing.
int32_t CSavePrompt::OnKeyDown(uintptr_t data, CWidget* root, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(root);
    auto* prompt = reinterpret_cast<CSavePrompt*>(data);
    switch (key) {
        case kKeyReturn:
        case 'Y':
        case 'y': return prompt->Hide(0, 1, kSavePromptSaveId, 0);
        case 'N':
        case 'n': return prompt->Hide(0, 1, kSavePromptDontSaveId, 0);
        case kKeyEscape: return prompt->Hide(1, 1, kSavePromptCancelId, 0);
        default: return 0;
    }
}

int32_t CSavePrompt::OnButtonHover(uintptr_t data, CWidget* button) {
    auto* prompt = reinterpret_cast<CSavePrompt*>(data);
    CTimeStep* step = GlowStep(button);
    if (!step) return 0;
    CBackdrop* backdrop = BackdropOf(button);
    // Without a backdrop the button counts as not pointed at, so its glow goes towards rest.
    const int32_t value = StepGlow(step, backdrop && backdrop->GetRolloverWidget() == button, kSavePromptGlowLit,
                                   kSavePromptGlowLitInterval, kSavePromptGlowRestInterval);
    // Button 1032 gives index 1, whose highlight is root child 2.
    const int32_t index = static_cast<int32_t>(button->resourceId) - kSavePromptSaveId;
    CWidgetEffectBase* effect = HighlightEffect(prompt->Highlight(index));
    // Sets the opacity only when it differs, which spares a redraw when the glow has not changed.
    if (effect && effect->GetOpacity() != value) (void)effect->SetOpacity(value, 1);
    return 0;
}

int32_t CSavePrompt::OnButtonPressed(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(button);
    auto* prompt = reinterpret_cast<CSavePrompt*>(data);
    // The watch is taken before tracking because the prompt may be gone when tracking returns;
    // prompt must not be touched until Alive has confirmed it.
    const CLifeToken::Watch lives(prompt->life_);
    if (!TrackPromptButton(prompt, button, prompt->life_) || !lives.Alive()) return 0;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, prompt, kClickSound);
    const auto answer = static_cast<int32_t>(button->resourceId);
    return prompt->Hide(answer == kSavePromptCancelId ? 1 : 0, 1, answer, 0);
}
