// Panes made on first use: made once, opened every time, and their failures reported
// with their own texts while the backdrop stays usable.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/StartupFixture.h"

namespace firstuse {

using startuptest::StartupTest;

// Drives the show and toggle calls of a started backdrop against a pane factory that logs what it
// makes and shows, and that can be told to fail chosen kinds. The tests then look at that log, at
// the panes the backdrop holds and at the alerts raised. The fixture starts the application and
// then empties the log, so a test counts only the entries its own calls caused.
size_t Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
}

// Matches a fragment of the text, not the title, in any alert shown so far, so a caller has to
// clear the list first to tie a match to one call.
bool AlertSays(const host::FakeAlert& alerts, const char* text) {
    for (const auto& shown : alerts.shown)
        if (shown.text.find(text) != std::string::npos) return true;
    return false;
}

class FirstUseTest : public StartupTest {
protected:
    void SetUp() override {
        factory.missing = {CPaneKind::kAutoUpdate};
        // A fatal failure here ends SetUp and the test body is not run, so the tests can use the
        // backdrop pointer unchecked.
        ASSERT_EQ(Start(), kSuccess);
        backdrop = Backdrop();
        factory.log.clear();
    }
    CPGXBackdrop* backdrop = nullptr;
};

}  // namespace firstuse

using firstuse::FirstUseTest;

TEST_F(FirstUseTest, APaneIsMadeOnceAndOpenedEveryTime) {
    ASSERT_EQ(backdrop->ShowAboutPane(), kSuccess);
    ASSERT_EQ(backdrop->ShowAboutPane(), kSuccess);
    EXPECT_EQ(firstuse::Count(factory.log, "pane19 create"), 1u);
    // Two showings against one creation prove that the second call found the pane made by the
    // first.
    EXPECT_EQ(firstuse::Count(factory.log, "pane19 show 11 0"), 2u);
    ASSERT_EQ(backdrop->ShowResizePane(7), kSuccess);
    EXPECT_EQ(factory.log.back(), "pane27 show 11 1");
}

TEST_F(FirstUseTest, FailuresAreReportedWithTheirOwnTextAndLeaveNoPane) {
    struct Row {
        const char* name;
        CPaneKind kind;
        bool allocation;
        // Lambdas without captures convert to a plain function pointer, which lets calls with
        // different arguments share one table.
        zResult (*show)(CPGXBackdrop&);
        // The text depends on the kind and on the way it failed: the two layer transform rows
        // expect different ones.
        const char* text;
    } rows[] = {
        {"about, allocation", CPaneKind::kAbout, true, [](CPGXBackdrop& b) { return b.ShowAboutPane(); },
         "about window"},
        {"about, create", CPaneKind::kAbout, false, [](CPGXBackdrop& b) { return b.ShowAboutPane(); }, "about window"},
        {"custom colour", CPaneKind::kCustomColour, false,
         [](CPGXBackdrop& b) { return b.ShowCustomColourPane(); }, "custom colour window"},
        {"stencil picker", CPaneKind::kStencilPicker, true,
         [](CPGXBackdrop& b) { return b.ToggleStencilPicker(); }, "stencil window"},
        {"layer transform, allocation", CPaneKind::kLayerTransform, true,
         [](CPGXBackdrop& b) { return b.ShowLayerTransformPanel(0); }, "not enough memory for the layer transform"},
        {"layer transform, create", CPaneKind::kLayerTransform, false,
         [](CPGXBackdrop& b) { return b.ShowLayerTransformPanel(0); }, "stencil window"},
        {"layer information", CPaneKind::kLayerInfo, false,
         [](CPGXBackdrop& b) { return b.ShowLayerInfo(1, nullptr, zCPoint(3, 4)); }, "layer window"},
        {"numeric colour", CPaneKind::kNumericColourPicker, true,
         [](CPGXBackdrop& b) { return b.ShowNumericColourPicker(nullptr, zCPoint(1, 2), 3, 0xFF00FF00u); },
         "colour numbers window"},
    };
    // All rows share one backdrop. A kind that appears twice reaches the factory again only
    // because the failed row before it left no pane behind.
    for (const Row& row : rows) {
        // Both sets are emptied because a row fills just one of them, and a kind left in the other
        // would fail in the wrong way.
        factory.failing.clear();
        factory.refusing.clear();
        (row.allocation ? factory.failing : factory.refusing).insert(row.kind);
        alerts.shown.clear();
        // The call still returns success: the user learns of the failure from the alert, not the
        // caller from the result.
        EXPECT_EQ(row.show(*backdrop), kSuccess) << row.name;
        EXPECT_EQ(backdrop->Pane(row.kind), nullptr) << row.name;
        EXPECT_TRUE(firstuse::AlertSays(alerts, row.text)) << row.name;
        // A pane that could not be had is memory that ran out, and its alert says so.
        if (row.allocation) {
            // Stops before back() is called on an empty list, which is undefined.
            ASSERT_FALSE(alerts.shown.empty()) << row.name;
            EXPECT_EQ(alerts.shown.back().title, "There is not enough memory.") << row.name;
        }
    }
}

TEST_F(FirstUseTest, TheStencilPickerJoinsTheDockedPanesAndToggles) {
    const int32_t docked = backdrop->Panes().Docked().size;
    ASSERT_EQ(backdrop->ToggleStencilPicker(), kSuccess);
    ASSERT_NE(backdrop->Pane(CPaneKind::kStencilPicker), nullptr);
    EXPECT_EQ(backdrop->Panes().Docked().size, docked + 1);
    EXPECT_EQ(backdrop->Panes().DockedWidgets().size, docked + 1);
    EXPECT_EQ(backdrop->Pane(CPaneKind::kStencilPicker)->IsShown(), 1);
    ASSERT_EQ(backdrop->ToggleStencilPicker(), kSuccess);
    EXPECT_EQ(backdrop->Pane(CPaneKind::kStencilPicker)->IsShown(), 0);
    // Toggling off only hides the pane. It stays docked, so the count keeps its one extra.
    EXPECT_EQ(backdrop->Panes().Docked().size, docked + 1);
}

TEST_F(FirstUseTest, TheUpdatePanesComeTogetherAndOnlyOnce) {
    ASSERT_EQ(backdrop->ShowUpdatePane(), kSuccess);
    EXPECT_NE(backdrop->Pane(CPaneKind::kUpdate), nullptr);
    EXPECT_NE(backdrop->Pane(CPaneKind::kDownload), nullptr);
    EXPECT_EQ(factory.log.back(), "pane20 show 11 0");
    const size_t made = factory.made.size();
    ASSERT_EQ(backdrop->CreateUpdatePanes(), kSuccess);
    EXPECT_EQ(factory.made.size(), made);
    // A failed Create returns 24 after its report.
    factory.refusing = {CPaneKind::kUpdate};
    // A fresh backdrop is needed: the first one already has its update panes and would return
    // without asking the factory.
    CPGXBackdrop other;
    EXPECT_EQ(other.CreateUpdatePanes(), kCreateObjectError);
    EXPECT_EQ(other.Pane(CPaneKind::kUpdate), nullptr);
}

TEST_F(FirstUseTest, TheSecondLayerInformationPaneIsInModeOneAndPlacedBeforeItShows) {
    ASSERT_EQ(backdrop->ShowSecondLayerInfo(5, nullptr, zCPoint(10, 20)), kSuccess);
    ASSERT_NE(backdrop->Panes().SecondLayerInfo(), nullptr);
    // The second pane is kept apart from the ordinary one, whose place stays empty.
    EXPECT_EQ(backdrop->Pane(CPaneKind::kLayerInfo), nullptr);
    EXPECT_EQ(factory.log.back(), "pane24 show 01 5");
}

TEST_F(FirstUseTest, TheFloatingColourShowsTheColourAndAFailedCreateIsReturned) {
    const uint32_t colour = 0xFF102030u;
    ASSERT_EQ(backdrop->ShowFloatingColour(nullptr, &colour, nullptr), kSuccess);
    // The colour goes in by address and is logged in decimal: 0xFF102030 becomes 4279246896.
    EXPECT_EQ(factory.log.back(), "pane18 show 11 " + std::to_string(colour));
    CPGXBackdrop other;
    factory.refusing = {CPaneKind::kFloatingColour};
    alerts.shown.clear();
    EXPECT_EQ(other.ShowFloatingColour(nullptr, &colour, nullptr), kCreateObjectError);
    // Unlike the panes in the failure table, this one raises no alert and leaves the report to its
    // caller.
    EXPECT_TRUE(alerts.shown.empty());
}
