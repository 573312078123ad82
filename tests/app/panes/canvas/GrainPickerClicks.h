#pragma once
// The grain picker as a hand works it: a click on a pane's grain swatch opens it, a click
// on a slot picks that slot's built-in grain.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CKV2GrainPicker.h"
#include "tests/support/PaneHarness.h"

// Opens the picker with a click on the swatch and checks that it lies whole inside the
// window, its close strip in view. Null when it did not open.
inline CKV2GrainPicker* OpenGrainPickerByClick(PaneHarness& harness, CWidget* swatch) {
    (void)harness.Click(PaneHarness::CentreOf(swatch));
    harness.RunFor(500);
    auto* picker = dynamic_cast<CKV2GrainPicker*>(harness.backdrop->Pane(CPaneKind::kGrainPicker));
    if (!picker || !picker->IsShown()) return nullptr;
    zCPoint corner(picker->rootWidget->GetWidth(), picker->rootWidget->GetHeight());
    picker->rootWidget->PointToWindow(corner);
    EXPECT_LE(corner.x, harness.backdrop->GetWidth());
    EXPECT_LE(corner.y, harness.backdrop->GetHeight());
    return picker;
}

// A click on the slot's card in the open picker; the picker closes with the choice.
inline void ClickGrainSlot(PaneHarness& harness, CKV2GrainPicker* picker, uint32_t slotId) {
    CWidget* slot = picker->rootWidget->FindById(slotId);
    ASSERT_NE(slot, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(slot->FindById(kGrainButtonId)));
    harness.RunFor(500);
    EXPECT_FALSE(picker->IsShown());
    if (picker->IsShown()) (void)picker->Hide(0, 1, 0, 0);
}
