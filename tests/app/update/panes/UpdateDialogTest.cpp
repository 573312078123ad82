// The update dialog: the query it starts, the layouts of its answers and failures, the
// titles and news rows, the links it opens, the automatic-check box and the download
// button.

#include <gtest/gtest.h>

#include "app/panes/PaneMessages.h"
#include "app/core/update/UpdateStatus.h"
#include "app/panes/kit/CKV2Checkbox.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "tests/app/update/panes/UpdatePaneFixture.h"

namespace {

// Drives the update dialog on a test window by messages, clicks and simulated time, then reads
// back its widgets, the messages the backbone recorded and the links the launcher was given. There
// are two ways in: ShowUpdatePane opens the dialog with no answer, which starts a query, while
// ShowWith hands it a finished answer and starts none. An answer or failure sent through ToRoot to
// an open dialog is laid out only about a second later, so those tests must run the clock before
// they look at titles or rows. Recorded messages add up over a test unless it clears them.
class UpdateDialogTest : public UpdatePaneFixture {
protected:
    CWidget* Find(uint32_t id) {
        // The news rows share the message's id: the message is the panel's own child.
        if (id == kUpdateMessageId) {
            // This inner call takes the plain FindById path below, so the recursion is one level
            // deep. The panel has to exist, since its children are read straight away.
            CWidget* panel = Find(kUpdatePanelId);
            for (int32_t i = 0; i < panel->children.size; ++i) {
                CWidget* child = panel->children.data[i];
                bool row = false;
                // Rows are told apart from the message by pointer, because their ids are equal.
                for (int32_t r = 0; r < dialog->newsRows.size; ++r) row = row || dialog->newsRows.data[r] == child;
                if (!row && child->resourceId == id) return child;
            }
            return nullptr;
        }
        return dialog->rootWidget->FindById(id);
    }
    std::string Title() { return Text(Find(kUpdateTitleId)); }
    // The array travels as its address in an integer parameter, so it has to be alive when Show
    // runs. The callers hold it in a local for the whole test.
    zResult ShowWith(const zCArray<zCString>& answer) {
        return dialog->Show(0, 1, reinterpret_cast<intptr_t>(&answer), 0, nullptr);
    }
    int32_t TintOpacity() {
        CWidgetEffectBase* tint = Find(kUpdatePanelId)->GetFrontEffect(1);
        // With -1 a missing effect can't pass for the opacity 0 that the checking state expects.
        return tint ? tint->GetOpacity() : -1;
    }
};

TEST_F(UpdateDialogTest, FromTheMenuItAsksOnceAndWithAnAnswerNotAtAll) {
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    ASSERT_TRUE(dialog->IsShown());
    EXPECT_EQ(Count(kMsgSendUpdateQuery), 1u);
    EXPECT_EQ(Title(), UpdatePaneText(kUpdateTextChecking).ToUTF8());
    EXPECT_EQ(dialog->rootWidget->GetWidth(), kUpdateNoAnswerWidth);
    EXPECT_EQ(TintOpacity(), 0);
    ASSERT_EQ(dialog->Hide(0, 0, 0, 0), kSuccess);
    EXPECT_EQ(Count(kMsgStopUpdateQuery), 1u);

    const auto answer = Answer({u"2.1,YES", u""});
    ASSERT_EQ(ShowWith(*answer), kSuccess);
    // Still one, counted from the first opening: the record was not cleared, so a second query
    // would make this 2.
    EXPECT_EQ(Count(kMsgSendUpdateQuery), 1u);
    EXPECT_EQ(Title(), UpdatePaneText(kUpdateTextUpToDate).ToUTF8());
}

TEST_F(UpdateDialogTest, TheFlagDecidesWhetherAnUpdateIsOffered) {
    const struct {
        const char* name;
        std::u16string entry;
        int32_t available;
        const char16_t* version;
    } rows[] = {
        {"yes", u"2.1,YES", 0, u"2.1"},
        {"lower-case yes", u"2.1, yes ", 0, u"2.1"},
        {"no", u"2.5,NO", 1, u"2.5"},
        {"no flag", u"2.5", 1, u"2.5"},
        {"blanks", u" 3.0 ,\tNO", 1, u"3.0"},
    };
    for (const auto& row : rows) {
        zCString version;
        // The result is the reverse of the flag: YES means the program is current and gives 0,
        // anything else, even a missing flag, gives 1. The version is the part before the comma
        // with its blanks trimmed, so " 3.0 ,\tNO" gives "3.0" and 1.
        EXPECT_EQ(ReadUpdateFlag(zCString(row.entry.c_str()), &version), row.available) << row.name;
        EXPECT_EQ(version.ToUTF8(), zCString(row.version).ToUTF8()) << row.name;
    }
}

TEST_F(UpdateDialogTest, TheTitleDoesNotRepeatTheMajorNumber) {
    const struct {
        const char* name;
        const char16_t* appName;
        const char16_t* entry;
        const char* title;
    } rows[] = {
        {"name ends in the major number", u"Kelvran Painter 2", u"2.5,NO", "New: Kelvran Painter 2.5 is out"},
        {"name without a number", u"Kelvran Painter", u"2.5,NO", "New: Kelvran Painter 2.5 is out"},
        {"another major number", u"Kelvran Painter 2", u"3.0,NO", "New: Kelvran Painter 2 3.0 is out"},
    };
    for (const auto& row : rows) {
        zCString version;
        (void)ReadUpdateFlag(zCString(row.entry), &version);
        // A trailing number in the name is dropped only if it equals the version's major number.
        // "Kelvran Painter 2" with 2.5 becomes "Kelvran Painter 2.5", but with 3.0 the name stays
        // whole and the title reads "Kelvran Painter 2 3.0".
        EXPECT_EQ(UpdateAvailableTitle(zCString(u"New: "), zCString(row.appName), zCString(row.entry), version,
                                       zCString(u" is out"))
                      .ToUTF8(),
                  row.title)
            << row.name;
    }
}

TEST_F(UpdateDialogTest, AnAvailableUpdateShowsItsNewsLinksAndMarkers) {
    // Entry 0 holds the version and flag, and the news starts at entry 2, so these six entries
    // make four rows.
    const auto answer = Answer({u"2.5,NO", u"", u"Faster brushes", u"Read more {https://kelvran.invalid/n}",
                                             u"{not a link}", u"important: please update"});
    ASSERT_EQ(ShowWith(*answer), kSuccess);
    EXPECT_EQ(dialog->updateAvailable, 1);
    EXPECT_EQ(TintOpacity(), kUpdateTintOpacity);
    EXPECT_TRUE(Find(kUpdateDownloadButtonId)->IsVisible());
    EXPECT_FALSE(Find(kUpdateMessageId)->IsVisible());
    ASSERT_EQ(dialog->newsRows.size, 4);
    EXPECT_EQ(Text(dialog->newsRows.data[0]), "Faster brushes");
    // The braced address is cut from the text, but the blank before it stays.
    EXPECT_EQ(Text(dialog->newsRows.data[1]), "Read more ");
    // rowLinks runs parallel to newsRows: the same index gives a row and its address, which is
    // empty for a row without a link.
    EXPECT_EQ(dialog->rowLinks[1].ToUTF8(), "https://kelvran.invalid/n");
    // A brace at the start is text.
    EXPECT_EQ(Text(dialog->newsRows.data[2]), "{not a link}");
    EXPECT_EQ(dialog->rowLinks[2].Length(), 0);
    // Rows follow one another ten pixels apart.
    EXPECT_EQ(dialog->newsRows.data[1]->bounds.top, dialog->newsRows.data[0]->bounds.bottom + kUpdateRowGap);
    EXPECT_TRUE(Find(kUpdateMarkerId)->IsVisible());
    EXPECT_TRUE(Find(kUpdateMarker2Id)->IsVisible());
    const int32_t width = dialog->rootWidget->GetWidth();
    EXPECT_GE(width, kUpdateTextWidth + kUpdateWidthRoom);
    // Row 3 is the last of the four, so the dialog's height follows from where the news ends.
    EXPECT_EQ(dialog->rootWidget->GetHeight(), dialog->newsRows.data[3]->bounds.bottom + kUpdateHeightRoom);
    EXPECT_EQ(Find(kUpdatePanelId)->GetWidth(), width - 82);

    // Clicking the link row opens its address; the plain row opens nothing.
    harness.Click(PaneHarness::CentreOf(dialog->newsRows.data[1]));
    // The plain row is clicked second, so a count of exactly one shows that it added nothing.
    harness.Click(PaneHarness::CentreOf(dialog->newsRows.data[0]));
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], "https://kelvran.invalid/n");

    // The next answer replaces the rows.
    ASSERT_EQ(dialog->Hide(0, 0, 0, 0), kSuccess);
    // An answer without news must clear the old rows and bring back the message that the news had
    // hidden.
    const auto plain = Answer({u"2.5,YES", u""});
    ASSERT_EQ(ShowWith(*plain), kSuccess);
    EXPECT_EQ(dialog->newsRows.size, 0);
    EXPECT_TRUE(Find(kUpdateMessageId)->IsVisible());
    EXPECT_EQ(Text(Find(kUpdateMessageId)), UpdatePlainText(kUpdateNoNewsTextId).ToUTF8());
    EXPECT_FALSE(Find(kUpdateMarkerId)->IsVisible());
    EXPECT_FALSE(Find(kUpdateDownloadButtonId)->IsVisible());
}

TEST_F(UpdateDialogTest, ANewsLinkOpensOnlyAsAWebAddress) {
    const auto answer = Answer({u"2.5,NO", u"", u"Run {file:///bin/sh}", u"Mail {mailto:a@b.invalid}"});
    ASSERT_EQ(ShowWith(*answer), kSuccess);
    ASSERT_EQ(dialog->newsRows.size, 2);
    // Both entries still become rows; it is the click that must not reach the launcher for file
    // and mailto addresses.
    for (int32_t i = 0; i < 2; ++i) harness.Click(PaneHarness::CentreOf(dialog->newsRows.data[i]));
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(UpdateDialogTest, AnAnswerWhileShownIsLaidOutASecondLater) {
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    const auto answer = Answer({u"2.5,NO", u"", u"One item"});
    ToRoot(kMsgUpdateResults, nullptr, reinterpret_cast<intptr_t>(answer.get()));
    // The manager's array is gone after its call: the dialog keeps its own copy.
    answer->RemoveAll();
    // The answer is marked as shown on arrival, before any row exists.
    EXPECT_EQ(dialog->answerShown, 1);
    EXPECT_EQ(dialog->newsRows.size, 0);
    harness.RunFor(500);
    EXPECT_EQ(dialog->newsRows.size, 0);
    // 500 and 600 add up to 1100, just past the one-second delay.
    harness.RunFor(600);
    ASSERT_EQ(dialog->newsRows.size, 1);
    EXPECT_EQ(Text(dialog->newsRows.data[0]), "One item");
}

TEST_F(UpdateDialogTest, AFailureShowsOnlyWhileTheDialogIsOpen) {
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    // A parameter of 0 gives the general failure message; kUpdateDoneUntrusted, used in a later
    // test, selects another text under the same title.
    ToRoot(kMsgUpdateDone, nullptr, 0);
    harness.RunFor(1100);
    EXPECT_EQ(Title(), UpdatePaneText(kUpdateTextFailed).ToUTF8());
    EXPECT_EQ(TintOpacity(), kUpdateTintOpacity);
    EXPECT_EQ(Text(Find(kUpdateMessageId)), UpdatePaneText(kUpdateTextFailedMessage).ToUTF8());

    // Closed, then a late failure: nothing changes, also once shown again.
    ASSERT_EQ(dialog->Hide(0, 0, 0, 0), kSuccess);
    // Showing a good answer first puts the up-to-date title in place, so a late failure that got
    // through would be visible as a changed title.
    const auto answer = Answer({u"2.1,YES", u""});
    ASSERT_EQ(ShowWith(*answer), kSuccess);
    ASSERT_EQ(dialog->Hide(0, 0, 0, 0), kSuccess);
    ToRoot(kMsgUpdateDone, nullptr, 0);
    harness.RunFor(1100);
    EXPECT_EQ(dialog->pendingLayout, 0);
    EXPECT_EQ(Title(), UpdatePaneText(kUpdateTextUpToDate).ToUTF8());

    // A failure pending when the dialog closes is dropped.
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    ToRoot(kMsgUpdateDone, nullptr, 0);
    // The clock is not run between the failure and this call, so the layout is still waiting when
    // the dialog closes and Hide itself has to drop it.
    ASSERT_EQ(dialog->Hide(0, 0, 0, 0), kSuccess);
    EXPECT_EQ(dialog->pendingLayout, 0);
}

// An answer refused for its signature is not a server that could not be reached.
TEST_F(UpdateDialogTest, AnUntrustedAnswerIsSaidToBeUntrusted) {
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    ToRoot(kMsgUpdateDone, nullptr, kUpdateDoneUntrusted);
    harness.RunFor(1100);
    EXPECT_EQ(Title(), UpdatePaneText(kUpdateTextFailed).ToUTF8());
    EXPECT_EQ(TintOpacity(), kUpdateTintOpacity);
    const std::string message = Text(Find(kUpdateMessageId));
    EXPECT_EQ(message, UpdatePaneText(kUpdateTextUntrustedMessage).ToUTF8());
    // The comparison above would pass whatever the text table says, so the wording itself is
    // checked too.
    EXPECT_NE(message.find("trusted"), std::string::npos) << message;
    EXPECT_FALSE(harness.SavePaneShot("update-dialog-untrusted").empty());
}

TEST_F(UpdateDialogTest, TheBoxShowsAndSetsTheAutomaticCheck) {
    // The fixture starts with 1 and has already created the panes, so an unchecked box proves that
    // the setting is read after creation.
    backbone.autoCheck = 0;
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    ASSERT_NE(dialog->autoCheckBox, nullptr);
    EXPECT_EQ(dialog->autoCheckBox->IsChecked(), 0);
    harness.Click(PaneHarness::CentreOf(dialog->autoCheckBox->widget));
    EXPECT_EQ(backbone.autoCheck, 1);
    EXPECT_EQ(dialog->autoCheckBox->IsChecked(), 1);
    // The same message from anyone else sets nothing.
    backbone.messages.clear();
    // The sender is null instead of the box, and that alone must make the dialog ignore the
    // message.
    dialog->HandleMessage(kMsgCheckBoxReleased, nullptr, 0, 1);
    EXPECT_EQ(Count(kMsgAutoUpdateCheck), 0u);
    EXPECT_EQ(dialog->autoCheckBox->IsChecked(), 1);
}

TEST_F(UpdateDialogTest, TheDownloadButtonOpensTheDownloadPane) {
    const auto answer = Answer({u"2.5,NO", u""});
    ASSERT_EQ(ShowWith(*answer), kSuccess);
    // One click both closes this dialog and opens the download pane.
    harness.Click(PaneHarness::CentreOf(Find(kUpdateDownloadButtonId)));
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(download->IsShown());
    ASSERT_EQ(harness.SavePaneShot("update-download").empty(), false);
}

TEST_F(UpdateDialogTest, TheCloseButtonAndEscapeCloseTheDialog) {
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    harness.Click(PaneHarness::CentreOf(Find(kUpdateCloseId)));
    EXPECT_FALSE(dialog->IsShown());
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    zHandledCell handled = 0;
    // 27 is the key code of Escape.
    harness.backdrop->DispatchKeyDown(&handled, 27);
    EXPECT_FALSE(dialog->IsShown());
    // One stop for each of the two closings, by button and by key.
    EXPECT_EQ(Count(kMsgStopUpdateQuery), 2u);
}

TEST_F(UpdateDialogTest, TheCloseButtonGlowsUnderThePointer) {
    ASSERT_EQ(harness.backdrop->ShowUpdatePane(), kSuccess);
    // Front effect 2 of the panel is the close button's glow; index 1 is the tint read by
    // TintOpacity.
    CWidgetEffectBase* glow = Find(kUpdatePanelId)->GetFrontEffect(2);
    ASSERT_NE(glow, nullptr);
    harness.MoveTo(PaneHarness::CentreOf(Find(kUpdateCloseId)));
    // The glow fades over time, so the clock runs before each reading: 80 is its full level here,
    // and 0 its level once the pointer has left.
    harness.RunFor(400);
    EXPECT_EQ(glow->GetOpacity(), 80);
    harness.MoveTo(zCPoint(2, 2));
    harness.RunFor(400);
    EXPECT_EQ(glow->GetOpacity(), 0);
}

TEST_F(UpdateDialogTest, ScreenshotsOfTheLayouts) {
    const auto answer = Answer({u"2.5,NO", u"", u"Brushes paint faster on large canvases.", u"IMPORTANT: please update {https://x.invalid/}"});
    ASSERT_EQ(ShowWith(*answer), kSuccess);
    // Only the saving is checked; the picture is not compared with anything.
    EXPECT_FALSE(harness.SavePaneShot("update-dialog-news").empty());
}

}  // namespace
