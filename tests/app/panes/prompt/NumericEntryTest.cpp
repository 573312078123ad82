// The numeric entry on the application's window: the start value on the dial, the keys
// and buttons that close it, and what its owner hears for OK, for a cancel after the
// dial turned, and while it turns with live reports.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/prompt/CNumericEntry.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

// The tests open a numeric entry on a real backdrop and check which number its owner receives.
// SetUp finds the entry and hooks the owner, whose handler copies each reported value into values.
// Show fills a record with a start in percent and a live flag; keys go through the backdrop, and
// clicks go to the entry's own buttons. Percent goes in and a fraction comes out, so a start of 35
// is expected back as 0.35. Where one test opens the entry more than once, values is cleared
// between the runs.
class NumericEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        // IsShown is read straight after a key or click, with no idle time run in between, so the
        // panes must not animate.
        harness.backdrop->paneAnimationEnabled = 0;
        entry = PaneIn<CNumericEntry>(harness.backdrop);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->dial, nullptr);
        owner.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgNumericEntryValue) values.push_back(*kMsgNumericEntryValue.Arg(param));
            return 0;
        };
    }

    zResult Show(int32_t start, int32_t live) {
        // The address of this member is passed as an integer. Words 2 and 3 are the window
        // position, 4 the start in percent and 5 the live flag.
        record = {0, -1, 300, 200, start, live};
        return entry->Show(0, 0, reinterpret_cast<intptr_t>(record.data()), 0, &owner);
    }
    void EntryKey(int32_t key) {
        zHandledCell handled = 0;
        (void)harness.backdrop->DispatchKeyDown(&handled, key);
    }
    CWidget* EntryButton(int32_t id) { return entry->rootWidget->FindById(static_cast<uint32_t>(id)); }

    PaneHarness harness;
    CNumericEntry* entry = nullptr;
    RecordingTarget owner;
    std::array<int32_t, kNumericWordCount> record{};
    std::vector<float> values;
};

TEST_F(NumericEntryTest, StartValueInPercentShowsOnTheDial) {
    ASSERT_EQ(Show(35, 0), kSuccess);
    EXPECT_FLOAT_EQ(entry->DialValue(), 0.35f);
    auto* text = dynamic_cast<CTxWidget*>(entry->dial->widget->FindById(4144));
    ASSERT_NE(text, nullptr);
    const zCString shown = text->GetText();
    EXPECT_EQ(std::u16string(shown.Data(), shown.Length()), u"35%");
    EXPECT_GE(entry->rootWidget->GetWidth(), kNumericEntryMinWidth);
    EXPECT_GE(entry->rootWidget->GetWidth(), entry->dial->widget->GetWidth());
    // The root's own origin, mapped to the window, must land on the 300, 200 given in the record.
    zCPoint corner(0, 0);
    entry->rootWidget->PointToWindow(corner);
    EXPECT_EQ(corner.x, 300);
    EXPECT_EQ(corner.y, 200);
}

TEST_F(NumericEntryTest, ReturnIsOkEnterIsNothingEscapeCancels) {
    ASSERT_EQ(Show(35, 0), kSuccess);
    EntryKey(3);
    EXPECT_TRUE(entry->IsShown());
    EntryKey(13);
    EXPECT_FALSE(entry->IsShown());
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values[0], 0.35f);
    // Cancelled without a change: nothing.
    values.clear();
    ASSERT_EQ(Show(35, 0), kSuccess);
    EntryKey(27);
    EXPECT_FALSE(entry->IsShown());
    EXPECT_TRUE(values.empty());
}

TEST_F(NumericEntryTest, CancelAfterTurningSendsTheStartValueOnce) {
    struct LiveCase {
        int32_t live;
        size_t reportsWhileTurning;
    };
    for (const LiveCase c : {LiveCase{1, 1}, LiveCase{0, 0}}) {
        values.clear();
        ASSERT_EQ(Show(35, c.live), kSuccess);
        ASSERT_EQ(entry->dial->TakeTypedValue(zCString(u"60")), kSuccess);
        EXPECT_EQ(values.size(), c.reportsWhileTurning) << c.live;
        EntryKey(27);
        // Escape adds one report of the start value in both cases. With live reports the list is
        // 0.6, 0.35; without them it is 0.35 alone.
        ASSERT_EQ(values.size(), c.reportsWhileTurning + 1) << c.live;
        EXPECT_FLOAT_EQ(values.back(), 0.35f) << c.live;
        if (c.live) {
            EXPECT_FLOAT_EQ(values.front(), 0.6f);
        }
    }
}

TEST_F(NumericEntryTest, ButtonsCloseWithTheirReason) {
    // Start and dial differ, so the value tells which way the entry closed: 0.45 for OK, 0.2 for
    // Cancel.
    ASSERT_EQ(Show(20, 0), kSuccess);
    (void)entry->dial->TakeTypedValue(zCString(u"45"));
    (void)harness.Click(PaneHarness::CentreOf(EntryButton(kNumericEntryOkId)));
    EXPECT_FALSE(entry->IsShown());
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values[0], 0.45f);
    values.clear();
    ASSERT_EQ(Show(20, 0), kSuccess);
    (void)entry->dial->TakeTypedValue(zCString(u"45"));
    (void)harness.Click(PaneHarness::CentreOf(EntryButton(kNumericEntryCancelId)));
    EXPECT_FALSE(entry->IsShown());
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values[0], 0.2f);
}

TEST_F(NumericEntryTest, EntryPicture) {
    ASSERT_EQ(Show(35, 0), kSuccess);
    harness.MoveTo(PaneHarness::CentreOf(EntryButton(kNumericEntryCancelId)));
    harness.RunFor(400);
    // This asserts that a picture was saved; no pixels are compared.
    ASSERT_FALSE(harness.SavePaneShot("numeric-entry").empty());
    EntryKey(27);
}

}  // namespace
