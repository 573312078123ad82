#pragma once
// CNumericEntry: the small modal pane that asks for a value with a dial. The main
// backdrop makes one and every caller shares it: the caller shows it with a set-up
// record of six 32-bit words and itself as owner, and hears kMsgNumericEntryValue with the
// value (percent / 100): when the user closes it with OK (the button or Return), while
// the dial turns when the record asks for live reports, and, closed otherwise after
// the value changed, once with the start value so that a live-updated setting goes
// back to where it was.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"

class CKV2RadialControl;

// Records of the entry.
constexpr int32_t kNumericEntryId = 105000;
constexpr int32_t kNumericEntryOkId = 105010;
constexpr int32_t kNumericEntryCancelId = 105011;
constexpr uint32_t kNumericEntryDialId = 105020;
// The dial's label until a record names one.
constexpr uint32_t kNumericEntryLabelId = 100753;
// The entry is never narrower.
constexpr int32_t kNumericEntryMinWidth = 70;

// The set-up record's words.
enum : int32_t {
    kNumericWordLabel = 1,   // label string id; -1 none
    kNumericWordX = 2,       // -1 in x or y keeps the place
    kNumericWordY = 3,
    kNumericWordStart = 4,   // start value in percent
    kNumericWordLive = 5,    // 1 reports every change while the dial turns
    kNumericWordCount = 6,
};

class CNumericEntry : public CKV2Pane {
public:
    CNumericEntry();
    ~CNumericEntry() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // record: the six words, or null.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t record, intptr_t arg2) override;
    zResult OnHidden(int32_t reason, int32_t value) override;
    zResult OnShown() override { return kSuccess; }

    static int32_t OnKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnButtonPressed(uintptr_t pane, CWidget* button, zHandledCell* handled, zCPoint* point);
    static int32_t OnButtonHeartbeat(uintptr_t pane, CWidget* button);

    // The dial's value now; the start value / 100 without a dial.
    float DialValue();

    CKV2RadialControl* dial = nullptr;
    int32_t liveFlag = 0;
    int32_t startValue = 0;

private:
    uint32_t labelId_ = kNumericEntryLabelId;
    CWidgetBinding okBinding_;
    CWidgetBinding cancelBinding_;
};
