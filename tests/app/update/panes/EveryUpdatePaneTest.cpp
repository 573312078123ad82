// Every pane the update library makes (the update dialog in each of its layouts, the
// download pane in each of its modes and the automatic check), opened in English, French
// and German in the 1024 x 768 window and held to PaneTextCheck: each text fits its box,
// its pane and the window, and stands out from what is behind it over the default paper
// and over a dark painting. The panes of each language are kept side by side in
// <build>/screenshots/every-pane-update-<language>.png.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/update/UpdateStatus.h"
#include "app/update/panes/CKV2AutoUpdate.h"
#include "app/update/panes/CKV2Download.h"
#include "app/update/panes/CKV2Update.h"
#include "app/update/panes/UpdatePanes.h"
#include "framework/host/fake/FakeLauncher.h"
#include "tests/app/update/panes/UpdatePaneFixture.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PaneTextCheck.h"

namespace {

class EveryUpdatePaneTest : public ::testing::TestWithParam<PaneHarness::Language> {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        ASSERT_TRUE(check.LayDarkPainting());
        ASSERT_EQ(harness.backdrop->CreateUpdatePanes(), kSuccess);
    }
    // The automatic check's widgets go with the window, before the pane goes.
    void TearDown() override {
        if (autoPane && autoPane->rootWidget && autoPane->rootWidget->parent)
            (void)autoPane->rootWidget->parent->DeleteChild(autoPane->rootWidget, 0);
        if (autoPane) autoPane->rootWidget = nullptr;
    }

    // Sends the message to the main backdrop, as the backbone forwards the manager's.
    void ToRoot(uint32_t id, int64_t param) { (void)harness.backdrop->HandleMessage(id, nullptr, param, 1); }
    // A status line as the transfer manager sends it, in the table's words.
    void StatusLine(uint32_t textNumber, uint32_t colour) {
        const zCString line = UpdatePaneText(textNumber);
        CUpdateStatusCarrier carrier(line);
        (void)harness.backdrop->HandleMessage(kMsgUpdateStatusLine, &carrier, colour, 1);
    }
    CKV2Update* Dialog() { return PaneIn<CKV2Update>(harness.backdrop); }
    CKV2Download* Download() { return PaneIn<CKV2Download>(harness.backdrop); }
    // The dialog shown with the answer, as the automatic check hands it over.
    CBackdropPane* ShowAnswer(const std::vector<std::u16string>& entries) {
        zCArray<zCString> answer;
        for (const std::u16string& entry : entries) EXPECT_EQ(answer.Add(zCString(entry.c_str())), kSuccess);
        EXPECT_EQ(Dialog()->Show(0, 1, reinterpret_cast<intptr_t>(&answer), 0, nullptr), kSuccess);
        return Dialog();
    }
    // The dialog from the menu, then what became of its query.
    CBackdropPane* ShowFailure(int32_t done) {
        EXPECT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
        ToRoot(kMsgUpdateDone, done);
        harness.RunFor(1100);
        return Dialog();
    }
    CBackdropPane* ShowDownload() {
        EXPECT_EQ(Download()->Show(1, 1, 0, 0, nullptr), kSuccess);
        StatusLine(489, 0xFF000000u);
        return Download();
    }

    PaneHarness harness{GetParam()};
    PaneTextCheck check{harness};
    UpdatePaneFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    UpdatePaneBackbone backbone;
    host::FakeLauncher launcher;
    // The automatic check, made as the backdrop makes it at start-up.
    std::unique_ptr<CKV2AutoUpdate> autoPane;
};

// How each pane is opened, with what it shows then.
struct Opening {
    CPaneKind kind;
    const char* name;
    std::function<CBackdropPane*()> open;
};

TEST_P(EveryUpdatePaneTest, EveryTextFitsItsBoxAndItsPaneAndStandsOutFromWhatIsBehindIt) {
    // The news comes from the update server in its own words.
    const std::vector<std::u16string> news = {u"2.5,NO", u"", u"Brushes paint faster on large canvases.",
                                              u"IMPORTANT: please update {https://kelvran.invalid/news}"};
    const std::vector<Opening> openings = {
        {CPaneKind::kAutoUpdate, "automatic check",
         [&]() -> CBackdropPane* {
             std::unique_ptr<CBackdropPane> made(MakeUpdatePane(CPaneKind::kAutoUpdate));
             autoPane.reset(dynamic_cast<CKV2AutoUpdate*>(made.get()));
             if (autoPane) (void)made.release();
             if (!autoPane) return nullptr;
             EXPECT_EQ(autoPane->Create(nullptr, nullptr), kSuccess);
             EXPECT_EQ(autoPane->Show(0, 0, 0, 0, nullptr), kSuccess);
             return autoPane.get();
         }},
        {CPaneKind::kAutoUpdate, "automatic check with its greeting",
         [&]() -> CBackdropPane* {
             if (!autoPane) return nullptr;
             // The greeting shows on about one start in sixteen.
             for (uint32_t id : {kAutoUpdateExtraId, kAutoUpdateExtra2Id})
                 if (CWidget* extra = autoPane->GetRootWidget()->FindById(id)) (void)extra->SetVisible(1, 0);
             EXPECT_EQ(autoPane->Show(0, 0, 0, 0, nullptr), kSuccess);
             return autoPane.get();
         }},
        {CPaneKind::kUpdate, "update dialog asking",
         [&]() -> CBackdropPane* {
             EXPECT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
             return Dialog();
         }},
        {CPaneKind::kUpdate, "update dialog without an answer",
         [&]() { return ShowFailure(0); }},
        {CPaneKind::kUpdate, "update dialog with an untrusted answer",
         [&]() { return ShowFailure(kUpdateDoneUntrusted); }},
        {CPaneKind::kUpdate, "update dialog up to date",
         [&]() { return ShowAnswer({u"2.1,YES", u""}); }},
        {CPaneKind::kUpdate, "update dialog with an update and news",
         [&]() { return ShowAnswer(news); }},
        {CPaneKind::kDownload, "download pane", [&]() { return ShowDownload(); }},
        {CPaneKind::kDownload, "download pane downloading",
         [&]() {
             CBackdropPane* pane = ShowDownload();
             ToRoot(kMsgUpdateDownloadPercent, 40);
             return pane;
         }},
        {CPaneKind::kDownload, "download pane ready to install",
         [&]() {
             CBackdropPane* pane = ShowDownload();
             ToRoot(kMsgUpdateDownloadPercent, 100);
             ToRoot(kMsgUpdatePackageArrived, 0);
             StatusLine(483, 0xFF000000u);
             return pane;
         }},
        {CPaneKind::kDownload, "download pane offering the web page",
         [&]() {
             CBackdropPane* pane = ShowDownload();
             StatusLine(485, 0xFFFF0000u);
             ToRoot(kMsgUpdateOfferWebPage, 0);
             return pane;
         }},
    };

    const std::string language = PaneTextCheck::LanguageCode(GetParam());
    for (int32_t k = 0; k < kPaneKindCount; ++k) {
        const auto kind = static_cast<CPaneKind>(k);
        if (!ProvidesUpdatePane(kind)) continue;
        bool listed = false;
        for (const Opening& opening : openings) {
            if (opening.kind != kind) continue;
            listed = true;
            SCOPED_TRACE(opening.name);
            CBackdropPane* pane = opening.open();
            ASSERT_NE(pane, nullptr) << opening.name;
            harness.RunFor(1500);
            EXPECT_TRUE(pane->IsShown()) << opening.name;
            check.Check(opening.name, PaneTextCheck::ShownRoot(pane));
            if (pane->IsShown()) (void)pane->Hide(0, 1, 0, 0);
            harness.RunFor(500);
        }
        if (!listed) ADD_FAILURE() << "pane kind " << k << " is not opened here";
    }
    EXPECT_FALSE(check.SaveSheet("every-pane-update-" + language).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryUpdatePaneTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace
