#pragma once
// The application's window with its colour picker shown and expanded, for the picker's
// tests.

#include <gtest/gtest.h>

#include "app/panes/PaneKinds.h"
#include "app/panes/colour/CColPick.h"
#include "tests/support/PaneHarness.h"

class ColourPickerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        pick = PaneIn<CColPick>(harness.backdrop);
        ASSERT_NE(pick, nullptr);
        ASSERT_NE(pick->wheel, nullptr);
        if (!pick->IsShown()) {
            ASSERT_EQ(pick->Show(0, 0, 0, 0, nullptr), kSuccess);
        }
        (void)pick->SetPlacement(0, 0);
    }
    // A window point of the widget's local point.
    static zCPoint At(CWidget* widget, int32_t x, int32_t y) {
        zCPoint p(x, y);
        widget->PointToWindow(p);
        return p;
    }

    PaneHarness harness;
    CColPick* pick = nullptr;
};
