// The download pane: its status rows and their links, the progress bar, the two-part
// button (request, install, close), the installation with and without unsaved changes,
// and the pane shown again after a download.

#include <gtest/gtest.h>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "framework/text/table/CMLTableWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "tests/app/update/panes/UpdatePaneFixture.h"

namespace {

// Drives the pane from both sides: ToRoot and StatusLine deliver messages through the backdrop,
// while harness.Click presses the strip. Results are read from the pane's own fields, from the
// messages the backbone recorded and from the addresses the launcher was given.
class DownloadPaneTest : public UpdatePaneFixture {
protected:
    void ShowPane() { ASSERT_EQ(download->Show(0, 1, 0, 0, nullptr), kSuccess); }
    // The row's first cell holds a pointer to UTF-16 text; a null one reads as an empty string.
    // The row is not range-checked here, so callers keep it below Rows().
    std::string RowText(int32_t row) {
        auto* cell = static_cast<const char16_t*>(download->statusList->rows.data[row]->cells.data[0]);
        return cell ? zCString(cell).ToUTF8() : std::string();
    }
    int32_t Rows() { return download->statusList->GetRowCount(); }
    // A point of the strip: its action part or its close part.
    zCPoint StripPoint(bool action) {
        // The action part covers the first kDownloadActionWidth pixels and the close part follows
        // it, so each point lies 40 pixels inside its part. PointToWindow then converts the point
        // in place, since clicks are given in window coordinates.
        zCPoint at(action ? 40 : kDownloadActionWidth + 40, download->actionStrip->GetHeight() / 2);
        download->actionStrip->PointToWindow(at);
        return at;
    }
    // The fill's part the accent leaves out.
    zCRect Uncovered() {
        // Without an accent the result is a rectangle of -1s, which equals neither of the
        // rectangles expected at 0 and 50 percent.
        CWidgetEffectBase* accent = download->progressFill->GetFrontEffect(0);
        return accent ? accent->excludedArea.bounds : zCRect(-1, -1, -1, -1);
    }
    // The arrival message alone brings the pane to its install mode; no progress has to come
    // first.
    void CompleteDownload() { ToRoot(kMsgUpdatePackageArrived, nullptr, 0); }
};

TEST_F(DownloadPaneTest, ShowingCoversTheWindowAndClearsTheList) {
    ShowPane();
    EXPECT_TRUE(download->IsShown());
    EXPECT_EQ(download->rootWidget->GetWidth(), harness.backdrop->GetWidth());
    EXPECT_EQ(download->rootWidget->GetHeight(), harness.backdrop->GetHeight());
    // Showing leaves exactly one row, the "cleared" text, so later status lines start at row 1.
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(RowText(0), UpdatePaneText(kDownloadTextCleared).ToUTF8());
    // No number stands before the sign until the first progress message.
    EXPECT_EQ(Text(download->percentText), "%");
    EXPECT_EQ(download->actionEnabled, 1);
    EXPECT_FALSE(harness.SavePaneShot("download-pane").empty());
}

TEST_F(DownloadPaneTest, StatusLinesSplitIntoTextAndLink) {
    ShowPane();
    const struct {
        const char* name;
        const char16_t* line;
        const char* shown;
        const char* link;  // null: none
    } rows[] = {
        {"plain", u"Connecting", "Connecting", nullptr},
        {"with a link", u"Mail us|https://kelvran.invalid/mail", "Mail us", "https://kelvran.invalid/mail"},
        {"blanks trimmed", u"  Done \t| https://a.invalid/ ", "Done", "https://a.invalid/"},
        {"a bar alone", u"|", "", nullptr},
        {"second bar is link text", u"a|b|c", "a", "b|c"},
    };
    // A line is cut at its first bar only, so "a|b|c" gives the text "a" and the link "b|c".
    // Blanks and tabs are trimmed from both parts, and an empty link part stores no link at all,
    // which GetEntry answers with null.
    for (const auto& row : rows) {
        StatusLine(kMsgUpdateStatusLine, row.line, 0xFF000000);
        const int32_t index = Rows() - 1;
        EXPECT_EQ(RowText(index), row.shown) << row.name;
        const zCString* link = download->GetEntry(index, 0);
        if (row.link) {
            ASSERT_NE(link, nullptr) << row.name;
            EXPECT_EQ(link->ToUTF8(), row.link) << row.name;
        } else {
            EXPECT_EQ(link, nullptr) << row.name;
        }
    }
    // Clearing the list frees every link with its row.
    ASSERT_EQ(download->ClearStatus(0), kSuccess);
    EXPECT_EQ(Rows(), 1);
    // Row 1 is now past the end of the list, and asking for its link still answers null.
    EXPECT_EQ(download->GetEntry(1, 0), nullptr);
}

TEST_F(DownloadPaneTest, ClickedRowsOpenOnlyWebLinks) {
    ShowPane();
    StatusLine(kMsgUpdateStatusLine, u"No link", 0xFF000000);
    StatusLine(kMsgUpdateStatusLine, u"Web|https://kelvran.invalid/w", 0xFF000000);
    StatusLine(kMsgUpdateStatusLine, u"File|file:///etc/passwd", 0xFF000000);
    const int32_t count = Rows();
    const struct {
        int32_t row;
        int32_t answer;
    } clicks[] = {{1, kHandledResult}, {2, kHandledResult}, {3, kHandledResult}, {count, 0}, {count + 1, kHandledResult}};
    // The point's second number is the row. With the cleared text in row 0 and three lines after
    // it, count is 4: rows 1 to 3 are handled whether or not they open something, row 4, just past
    // the last, answers 0, and row 5 is handled again.
    for (const auto& click : clicks) EXPECT_EQ(download->OnRowClick(zCPoint(0, click.row)), click.answer) << click.row;
    // The file link's click was handled too, but only the https one reached the launcher.
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], "https://kelvran.invalid/w");
}

TEST_F(DownloadPaneTest, StatusLinesWhileHidden) {
    StatusLine(kMsgUpdateStatusLine, u"dropped", 0xFF000000);
    StatusLine(kMsgUpdateFailureClosingLine, u"kept", 0xFFFF0000);
    ASSERT_GE(Rows(), 1);
    // A failure's closing line is added even while the pane is hidden, so the reason is there when
    // it is next read.
    EXPECT_EQ(RowText(Rows() - 1), "kept");
}

TEST_F(DownloadPaneTest, ProgressShowsThePercentAndCoversWhatIsLeft) {
    ShowPane();
    const int32_t width = download->progressFill->GetWidth();
    const int32_t height = download->progressFill->GetHeight();
    const struct {
        int32_t percent;
        const char* text;
        // The filled width, rounded up at half: a bar 301 wide is filled to 151 at 50 percent.
        int32_t doneWidth;
    } rows[] = {
        {0, "0%", 0},
        {50, "50%", (width + 1) / 2},
        {100, "100%", width},
    };
    for (const auto& row : rows) {
        ToRoot(kMsgUpdateDownloadPercent, nullptr, row.percent);
        EXPECT_EQ(Text(download->percentText), row.text) << row.percent;
        // The accent marks what is done, so the area it leaves out runs from the filled width to
        // the right edge. At 100 percent nothing is left, and only emptiness is checked, not the
        // rectangle's corners.
        const zCRect left = Uncovered();
        if (row.doneWidth == width) {
            EXPECT_TRUE(left.IsEmpty()) << row.percent;
        } else {
            EXPECT_EQ(left, zCRect(row.doneWidth, 0, width, height)) << row.percent;
        }
    }
}

TEST_F(DownloadPaneTest, TheActionPartRequestsAndTheClosePartCancels) {
    ShowPane();
    harness.Click(StripPoint(true));
    EXPECT_EQ(Count(kMsgRequestUpdateInfo), 1u);
    // The action goes off with the first request, which keeps a second click from sending another.
    EXPECT_EQ(download->actionEnabled, 0);
    EXPECT_EQ(RowText(Rows() - 1), UpdatePaneText(kDownloadTextRequested).ToUTF8());
    // Disabled, the action part does nothing.
    harness.Click(StripPoint(true));
    EXPECT_EQ(Count(kMsgRequestUpdateInfo), 1u);
    // A refusal of type 2 leaves the action off; another type turns it on.
    ToRoot(kMsgUpdateServerFailure, nullptr, 2);
    EXPECT_EQ(download->actionEnabled, 0);
    ToRoot(kMsgUpdateServerFailure, nullptr, 1);
    EXPECT_EQ(download->actionEnabled, 1);
    // The close part hides the pane, which cancels the transfer.
    harness.Click(StripPoint(false));
    EXPECT_FALSE(download->IsShown());
    EXPECT_EQ(Count(kMsgUpdateCancel), 1u);
}

TEST_F(DownloadPaneTest, AQuietPaneRequestsNothing) {
    // The third argument is 1 here and 0 in ShowPane; with it the action part sends no request.
    ASSERT_EQ(download->Show(0, 1, 1, 0, nullptr), kSuccess);
    harness.Click(StripPoint(true));
    EXPECT_EQ(Count(kMsgRequestUpdateInfo), 0u);
}

TEST_F(DownloadPaneTest, InstallWithoutUnsavedChangesQuitsAfterTheScript) {
    ShowPane();
    CompleteDownload();
    EXPECT_EQ(download->actionMode, CKV2Download::kModeInstall);
    EXPECT_EQ(Text(download->actionLabel), UpdatePaneText(kDownloadTextInstall).ToUTF8());
    EXPECT_EQ(RowText(Rows() - 1), UpdatePaneText(kDownloadTextComplete).ToUTF8());
    EXPECT_FALSE(download->percentText->IsVisible());
    harness.Click(StripPoint(true));
    const auto runs = backbone.With(kMsgRunUpdateScript);
    ASSERT_EQ(runs.size(), 1u);
    // 1 lets the script step quit the program. The installation that waits for the save prompt
    // passes 0.
    EXPECT_EQ(runs[0].param, 1);
    EXPECT_EQ(runs[0].sender, download);
}

TEST_F(DownloadPaneTest, InstallWithUnsavedChangesWaitsForTheSavePrompt) {
    // Stands for a document with unsaved changes, which makes the install click hold the script
    // back.
    backbone.modified = 1;
    ShowPane();
    CompleteDownload();
    harness.Click(StripPoint(true));
    EXPECT_EQ(Count(kMsgRunUpdateScript), 0u);
    // The flag remembers the click until the quit notice arrives; the script runs only then.
    EXPECT_EQ(download->installPending, 1);
    // Without a save prompt to ask, the user hears that the changes could not be kept.
    if (!harness.backdrop->Pane(CPaneKind::kSavePrompt)) {
        EXPECT_FALSE(harness.alerts.shown.empty());
    }
    // The prompt's answer continues the installation without quitting from the script:
    // the backdrop quits itself afterwards.
    ToRoot(kMsgQuittingAfterDownload, harness.backdrop, 0);
    const auto runs = backbone.With(kMsgRunUpdateScript);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].param, 0);
}

// The same notice as after the save prompt, but install was never clicked, so installPending is
// not set and no script may run.
TEST_F(DownloadPaneTest, TheQuitNoticeWithoutAnInstallRunsNothing) {
    ShowPane();
    ToRoot(kMsgQuittingAfterDownload, harness.backdrop, 0);
    EXPECT_EQ(Count(kMsgRunUpdateScript), 0u);
}

TEST_F(DownloadPaneTest, ShownAgainAfterADownloadItStillInstalls) {
    ShowPane();
    CompleteDownload();
    ASSERT_EQ(download->Hide(0, 0, 0, 0), kSuccess);
    ShowPane();
    // The install mode outlives hiding and showing, while the list starts over with its single
    // row.
    EXPECT_EQ(download->actionMode, CKV2Download::kModeInstall);
    EXPECT_EQ(download->actionEnabled, 1);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(DownloadPaneTest, TheWebPageOfferSwitchesTheAction) {
    ShowPane();
    ToRoot(kMsgUpdateOfferWebPage, nullptr, 0);
    EXPECT_EQ(download->actionMode, CKV2Download::kModeOpenPage);
    EXPECT_EQ(Text(download->actionLabel), UpdatePaneText(kDownloadTextOpenPage).ToUTF8());
    // The pane itself reports that the page was offered, once per offer.
    EXPECT_EQ(Count(kMsgUpdateWebPageOffered), 1u);
    harness.Click(StripPoint(true));
    ASSERT_EQ(launcher.opened.size(), 1u);
    // Index 1 picks the address out of the notice text, and that is what the launcher must get.
    EXPECT_EQ(launcher.opened[0], UpdatePaneText(kDownloadTextWebNotice, 1).ToUTF8());
}

TEST_F(DownloadPaneTest, TheThumbShowsOnlyWhenTheListOverflows) {
    ShowPane();
    EXPECT_FALSE(download->scrollThumb->IsVisible());
    for (int i = 0; i < 40; ++i) StatusLine(kMsgUpdateStatusLine, u"A status line that takes a row", 0xFF000000);
    EXPECT_TRUE(download->scrollThumb->IsVisible());
    // The track keeps 5 pixels free at each end: one 200 high leaves 190 for the thumb, whose
    // bottom then stops at 195.
    const int32_t travel = download->scrollThumb->parent->GetHeight() - 10;
    EXPECT_LT(download->scrollThumb->GetHeight(), travel);
    // However long the list grows, the thumb keeps at least 10 pixels of height.
    EXPECT_GE(download->scrollThumb->GetHeight(), 10);
    // The last row is in view: the thumb sits at the end of its track.
    EXPECT_EQ(download->scrollThumb->bounds.bottom, 5 + travel);
}

}  // namespace
