#pragma once
// CStringPrompt: the small modal pane that asks for one line of text. The main backdrop
// makes one and every caller shares it: the caller fills a CStringPromptSetup, shows
// the pane with itself as owner, and hears kMsgTextPromptDone with the text when the user
// closes it with OK (the button, Return or Enter). Cancel and Escape send nothing.
//
// The prompt sizes itself to its message: 240 x 96 for a short one, as wide as the
// message up to min(window width - 20, 400), and past that the message wraps and the
// prompt grows downward. The OK and Cancel buttons glow while the pointer is over them
// (front effects 1 and 2 of the pane's root).

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CKV2TextEdit;
class CTimeStep;

// Records of the prompt.
constexpr int32_t kStringPromptId = 101000;
constexpr uint32_t kStringPromptMessageId = 101005;
constexpr uint32_t kStringPromptEditId = 101006;
constexpr int32_t kStringPromptOkId = 101015;
constexpr int32_t kStringPromptCancelId = 101016;
constexpr uint32_t kStringPromptLowOkLabelId = 100517;
constexpr uint32_t kStringPromptLowCancelLabelId = 100518;
// The frame both prompts draw over their root.
constexpr uint32_t kPromptFrameImageId = 4151;

// The sizes of the text prompt.
constexpr int32_t kStringPromptMinWidth = 240;
constexpr int32_t kStringPromptHeight = 96;
constexpr int32_t kStringPromptMaxWidth = 400;
// Room beside the message, and below it for the field and the buttons.
constexpr int32_t kStringPromptMargin = 20;
constexpr int32_t kStringPromptBelowMessage = 76;
// Pixels the labels sit lower in the language that needs it.
constexpr int32_t kStringPromptLowLabelShift = 7;

// The glow of a prompt's OK and Cancel buttons, shared by both prompts: the button's
// hover step (user object 0) aims at 80 while the pointer is over it and at 0
// otherwise; the front effect 1 (OK) or 2 (Cancel) of the root follows it.
constexpr float kPromptGlowLit = 80.0f;
constexpr float kPromptGlowLitInterval = 2.6f;
constexpr float kPromptGlowRestInterval = 3.6f;
// Gives the button its hover step and its heartbeat and press callbacks (user data:
// the pane). 22 without the button, 24 without memory.
// The binding (the pane's) takes the callbacks off again when the pane goes.
zResult SetUpPromptButton(CKV2Pane* pane, CWidget* button, CWidgetBinding& binding, WidgetHeartbeatCallback heartbeat,
                          WidgetPointCallback pressed);
// Both steps and both glows back to 0, without redraw.
void ResetPromptGlows(CWidget* root, CWidget* ok, CWidget* cancel);
// The heartbeat of a glowing button.
void StepPromptGlow(CWidget* button, int32_t effectPlace);
// The frame over the root's image and the two glows' areas; 24 without the frame.
zResult DrawPromptFace(CWidget* root, CWidget* ok, CWidget* cancel);
// The press of a prompt button: tracks it until the button goes up; true when it went
// up over the button (the click counts). False too when the pane went.
bool TrackPromptButton(CKV2Pane* pane, CWidget* button, const CLifeToken& life);
// A prompt button's press callback: when the click counts, the click sound and the pane
// hides with the button's id as reason.
int32_t PressPromptButton(CKV2Pane* pane, const CLifeToken& life, CWidget* button, zHandledCell* handled);

class CStringPrompt : public CKV2Pane {
public:
    class CStringPromptSetup : public zCBaseObject {
    public:
        CStringPromptSetup(uint32_t messageId, const zCPoint& position, const zCString& text, uint32_t editMode,
                           const zCString& messageText)
            : messageId(messageId), position(position), text(text), editMode(editMode), messageText(messageText) {}
        ~CStringPromptSetup() = default;

        // -1: no message.
        uint32_t messageId = static_cast<uint32_t>(-1);
        // -1 in either coordinate keeps the prompt where it is.
        zCPoint position;
        zCString text;
        // 0 any text; 1 whole numbers.
        uint32_t editMode = 0;
        // Shown instead of the message id's text when not empty.
        zCString messageText;
    };

    CStringPrompt();
    ~CStringPrompt() override;

    zResult Setup() override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t record, intptr_t arg2) override;
    zResult OnHidden(int32_t reason, int32_t value) override;
    zResult OnShown() override;

    static int32_t OnKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnEditKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnButtonPressed(uintptr_t pane, CWidget* button, zHandledCell* handled, zCPoint* point);
    static int32_t OnButtonHeartbeat(uintptr_t pane, CWidget* button);

    CKV2TextEdit* editControl = nullptr;

private:
    CWidgetBinding okBinding_;
    CWidgetBinding cancelBinding_;
    CWidgetBinding editBinding_;
};
