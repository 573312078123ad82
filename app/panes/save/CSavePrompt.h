#pragma once
// CSavePrompt: the modal pane that asks whether unsaved changes should be saved before
// an action that would lose them. The main backdrop shows it for kMsgShowSavePrompt with
// the waiting action as `arg` (0 quit, 1 open a painting, 2 new painting, 3 open an
// image as a new painting, 4 quit after telling the download pane):
//
//     prompt->Show(1, 1, action, 0, nullptr);
//
// The user's answer comes back to the root widget as a set with the prompt as sender
// and the action unchanged as parameter: kMsgSavePromptSave (save, then go on; button
// 1031, Return, 'Y', 'y'), kMsgSavePromptDontSave (go on without saving; button 1032, 'N',
// 'n') or kMsgSavePromptCancel (cancel; button 1033, Escape). The keys and the save and
// don't-save buttons close the prompt at once; cancel by the mouse or Escape fades it.
//
// The three answer buttons lie side by side along the bottom edge, equally wide; each
// glows while the pointer is over it through a highlight (root children 1 to 3) whose
// gradient is fenced to its button's rectangle.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"

// Records of the prompt.
constexpr int32_t kSavePromptId = 1000;
constexpr uint32_t kSavePromptQuestionId = 1005;
constexpr uint32_t kSavePromptExplanationId = 1007;
// The answers, which are also the hide reasons.
constexpr int32_t kSavePromptSaveId = 1031;
constexpr int32_t kSavePromptDontSaveId = 1032;
constexpr int32_t kSavePromptCancelId = 1033;
// How far a highlight comes up while the pointer is over its button, and how fast it
// comes and goes (milliseconds per unit).
constexpr float kSavePromptGlowLit = 50.0f;
constexpr float kSavePromptGlowLitInterval = 2.6f;
constexpr float kSavePromptGlowRestInterval = 3.6f;

class CSavePrompt : public CKV2Pane {
public:
    CSavePrompt();
    ~CSavePrompt() override = default;

    zResult Setup() override;
    // Keeps the action, puts the highlights out and plays the opening sound.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t action, intptr_t arg2) override;
    // Sends the answer for the reason; 3 (nothing more to do) unless the answer's
    // receiver failed.
    zResult OnHidden(int32_t reason, int32_t value) override;

    // Every highlight at rest, without redraw.
    void ResetHighlights();

    // ---- widget callbacks (user data: the prompt) ----
    static int32_t OnKeyDown(uintptr_t prompt, CWidget* root, zHandledCell* handled, int32_t key);
    static int32_t OnButtonHover(uintptr_t prompt, CWidget* button);
    static int32_t OnButtonPressed(uintptr_t prompt, CWidget* button, zHandledCell* handled, zCPoint* point);

    // The action waiting for the answer; kept between prompts.
    int32_t pendingAction = -1;

private:
    // The highlight of answer button i (0..2): root child i + 1.
    CWidget* Highlight(int32_t index);

    CWidgetBinding buttonBindings_[3];
};
