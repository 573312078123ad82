/*
 * Turns the movement of a dial, and the way the pane closes, into value messages for the owner.
 * Setup wires the keys, the two buttons and the dial; OnShowing then loads one record, OnMessage
 * passes on changes, and OnHidden settles the outcome. Keys and buttons both end in Hide, where
 * the OK button's id as the reason means acceptance. The record counts in whole percent, the
 * messages in fractions.
 */
#include "app/panes/prompt/CNumericEntry.h"

#include <algorithm>

#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kOpenSound = 2;

}  // namespace

CNumericEntry::CNumericEntry() {
    rootResourceId = kNumericEntryId;
    rootKind = kPaneKindImage;
    modal = 1;
}

CNumericEntry::~CNumericEntry() { delete dial; }

zResult CNumericEntry::Setup() {
    rootBinding_.Bind<kCallbackKeyDown>(OnKey, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
    if (const zResult result = SetUpPromptButton(this, rootWidget->FindById(kNumericEntryOkId), okBinding_,
                                                 OnButtonHeartbeat, OnButtonPressed))
        return result;
    if (const zResult result = SetUpPromptButton(this, rootWidget->FindById(kNumericEntryCancelId), cancelBinding_,
                                                 OnButtonHeartbeat, OnButtonPressed))
        return result;
    // The dial is stored in the member at once, so the destructor frees it whichever later step
    // fails.
    dial = new CKV2RadialControl();
    if (!dial) return kCreateObjectError;
    CWidget* widget = rootWidget->FindById(kNumericEntryDialId);
    if (!widget) return kResourceNotFound;
    if (const zResult result = dial->Attach(widget, this, &labelId_, -1)) return result;
    dial->liveUpdate = 0;
    return kSuccess;
}

int32_t CNumericEntry::OnKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* entry = reinterpret_cast<CNumericEntry*>(data);
    // Return closes with the OK button's id and Escape with 0; other keys stay unmarked and change
    // nothing here.
    if (key != kKeyReturn && key != kKeyEscape) return 0;
    *handled = reinterpret_cast<zHandledCell>(widget);
    (void)entry->Hide(1, 1, key == kKeyReturn ? kNumericEntryOkId : 0, 0);
    return 0;
}

int32_t CNumericEntry::OnButtonPressed(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    auto* entry = reinterpret_cast<CNumericEntry*>(data);
    // The life token goes along because the pane can be destroyed while the press is being
    // followed.
    return PressPromptButton(entry, entry->life_, button, handled);
}

int32_t CNumericEntry::OnButtonHeartbeat(uintptr_t, CWidget* button) {
    // Front effect 1 belongs to OK and 2 to cancel, the same places that DrawPromptFace uses.
    StepPromptGlow(button, static_cast<int32_t>(button->resourceId) == kNumericEntryOkId ? 1 : 2);
    return 0;
}

float CNumericEntry::DialValue() {
    // The start value is filled in first, so it remains the answer if the dial leaves the query
    // unanswered. The message id that sets the dial when sent reads it when queried.
    float value = static_cast<float>(startValue) / 100.0f;
    if (dial) (void)Query(*dial, kMsgControlSetValue, this, &value);
    return value;
}

int32_t CNumericEntry::OnMessage(uint32_t id, zCCmdTarget*, int64_t, int32_t) {
    // A non-zero liveFlag lets reports through, while the dial's own liveUpdate is switched on
    // only by a 1 in the record.
    if (id == kMsgControlValueChanged && liveFlag && owner) {
        const float value = DialValue();
        (void)Send(*owner, kMsgNumericEntryValue, this, &value);
    }
    return 0;
}

zResult CNumericEntry::OnShowing(int32_t, int32_t, intptr_t data, intptr_t) {
    const auto* words = reinterpret_cast<const int32_t*>(data);
    CWidget* ok = rootWidget->FindById(kNumericEntryOkId);
    CWidget* cancel = rootWidget->FindById(kNumericEntryCancelId);
    ResetPromptGlows(rootWidget, ok, cancel);
    if (!dial || !dial->widget) return kCreateObjectError;

    zCString label(u"");
    // A label of -1, a failed lookup or a null record leaves the label empty, which also clears
    // the one from the previous showing.
    if (words && words[kNumericWordLabel] != -1) {
        zCString text;
        if (PaneLabelText(static_cast<uint32_t>(words[kNumericWordLabel]), &text)) label = text;
    }
    if (const zResult result = dial->SetLabel(label, 0)) return result;
    // With a null record the live setting, the place and the start value stay as the last showing
    // left them.
    if (words) {
        liveFlag = words[kNumericWordLive];
        dial->liveUpdate = words[kNumericWordLive] == 1 ? 1 : 0;
        if (words[kNumericWordX] != -1 && words[kNumericWordY] != -1)
            (void)rootWidget->SetPosition(words[kNumericWordX], words[kNumericWordY], 0);
    }
    // The label is set before this, so the width read here is that of the dial with its new label:
    // 58 is raised to 70, 96 stays 96.
    if (const zResult result =
            rootWidget->SetWidth(std::max(dial->widget->GetWidth(), kNumericEntryMinWidth), 0))
        return result;
    if (const zResult result = rootWidget->UpdateLayout(0)) return result;
    // The face is drawn after the layout because it uses the final size and the buttons' places;
    // only then is the pane moved inside its parent.
    if (const zResult result = DrawPromptFace(rootWidget, ok, cancel)) return result;
    KeepInsideParent(rootWidget);
    if (words) {
        // A start word of 150 sets the dial to 1.5.
        float value = static_cast<float>(words[kNumericWordStart]) / 100.0f;
        (void)Send(*dial, kMsgControlSetValue, this, &value);
        startValue = words[kNumericWordStart];
    }
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kOpenSound);
    return kSuccess;
}

zResult CNumericEntry::OnHidden(int32_t reason, int32_t) {
    if (!owner) return kSuccess;
    const float value = DialValue();
    if (reason == kNumericEntryOkId) {
        (void)Send(*owner, kMsgNumericEntryValue, this, &value);
        return kSuccess;
    }
    const float start = static_cast<float>(startValue) / 100.0f;
    // With a start of 150 and the dial left at 1.2, the owner gets 1.5; a dial still at 1.5 sends
    // nothing. Live reports need not have been on.
    if (start != value) (void)Send(*owner, kMsgNumericEntryValue, this, &start);
    return kSuccess;
}
