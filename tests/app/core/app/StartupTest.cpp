// The application's start: the backdrop's set-up in its order, the first painting, the
// weekly update check, and closing and quitting around unsaved changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/CoreMessages.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/platform/sound/CSound.h"
#include "tests/support/BackdropProbe.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/RecordingUpdateService.h"
#include "tests/support/ScopedTableText.h"

namespace startupflow {

using namespace startuptest;

// The fifteen start-up panes of the table, in their order.
const CPaneKind kStartupOrder[] = {
    CPaneKind::kCleanBrush,    CPaneKind::kNewFile,       CPaneKind::kBusy,         CPaneKind::kProgress,
    CPaneKind::kSavePrompt,    CPaneKind::kColourPicker,  CPaneKind::kToolPicker,   CPaneKind::kToolControls,
    CPaneKind::kLayerStack,    CPaneKind::kTraceControls, CPaneKind::kPaperControls, CPaneKind::kMenuBar,
    CPaneKind::kStringPrompt,  CPaneKind::kNumericEntry,  CPaneKind::kGrainPicker,  CPaneKind::kPopupManager,
    CPaneKind::kSwatchFloater, CPaneKind::kToolbox,
};

// Gives the clock's target when the widget's user object 0 is a CTimeStep that runs and whose
// current value equals that target. A null widget, a missing or different object, a stopped clock
// and one still on its way all give -1, so one comparison with a positive number checks all of
// these together.
float FadeOf(CWidget* widget) {
    auto* clock = widget ? dynamic_cast<CTimeStep*>(widget->GetUserObject(0)) : nullptr;
    return clock && clock->running && clock->current == clock->target ? clock->target : -1.0f;
}

// A backdrop whose clock the test sets, loaded from the program's tree.
class ClockedBackdrop : public CPGXBackdrop {
public:
    std::time_t CurrentTime() override { return now; }
    // This stays below the int32_t limit of 2147483647, so the casts to the type of
    // lastUpdateCheck lose nothing. The row that lies three days ahead gives 1800259200, which
    // still fits.
    std::time_t now = 1800000000;
};

// An update server that could exist: the built-in one is a placeholder, which the weekly
// check leaves alone.
const char16_t kReachableServer[] = u"127.0.0.1:9|/KVU/news_v5.php?";

// Starts as the fixture's Start does, the string table naming a server that could exist.
zResult StartWithAServer(StartupApp& app) {
    // The order matters: the resources come first, so that the table is loaded before its text is
    // replaced, and the window last, because its set-up runs the weekly check. The replacement
    // lives until the function returns and so covers that whole set-up. A result other than zero
    // ends the start and goes back to the caller.
    if (const zResult r = app.LoadSystemResources()) return r;
    const ScopedTableText server(app.GetStringTable(), kUpdateServerStringId, zCString(kReachableServer));
    if (const zResult r = app.CreatePenInputState()) return r;
    return app.CreateMainWindow(zCString(u""));
}

}  // namespace startupflow

using startupflow::ClockedBackdrop;
using startupflow::StartWithAServer;
using startupflow::FadeOf;
using startuptest::StartupTest;

TEST_F(StartupTest, TheMainWindowHoldsTheBackdropTheBackboneAndANewPainting) {
    // The first alert's text is added to a failure, with a guard for the case that none was shown.
    ASSERT_EQ(StartWithAServer(app), kSuccess) << (alerts.shown.empty() ? "" : alerts.shown[0].text);
    CPGXBackdrop* backdrop = Backdrop();
    ASSERT_NE(backdrop, nullptr);
    ASSERT_NE(GetCurrentWindowGlobal(), nullptr);
    EXPECT_EQ(GetCurrentWindowGlobal()->GetRootWidget(), backdrop);
    EXPECT_EQ(backdrop->GetWidth(), 1024);
    EXPECT_EQ(backdrop->GetHeight(), 768);

    CPGXBackbone* backbone = app.GetBackbone();
    ASSERT_NE(backbone, nullptr);
    EXPECT_EQ(gBackbone.Get(), backbone);
    ASSERT_NE(backbone->GetCanvas(), nullptr);
    EXPECT_EQ(backbone->GetProject().width, 1024);
    EXPECT_EQ(backbone->GetProject().height, 768);
    EXPECT_EQ(backbone->GetTools().size(), 15u);
    ASSERT_NE(backbone->GetCurrentTool(), nullptr);
    EXPECT_EQ(backbone->GetCurrentTool()->GetToolId(), 4900);
    EXPECT_EQ(app.IsHeartbeatEnabled(), 1);
    EXPECT_EQ(app.languageId, kFirstLanguageId);

    // The start-up panes in their order, the popup manager initialised instead of made.
    // The automatic update pane comes last.
    ASSERT_EQ(factory.made.size(), std::size(startupflow::kStartupOrder) + 1);
    // The size was asserted just before, so the last element exists and the loop below cannot read
    // past the end of the list.
    EXPECT_EQ(factory.made.back(), CPaneKind::kAutoUpdate);
    for (size_t i = 0; i < std::size(startupflow::kStartupOrder); ++i) EXPECT_EQ(factory.made[i], startupflow::kStartupOrder[i]) << i;
    // The number in a log entry matches the pane's place in kStartupOrder counted from 0, which
    // makes pane15 the popup manager and pane4 the save prompt.
    EXPECT_NE(std::find(factory.log.begin(), factory.log.end(), "pane15 init"), factory.log.end());
    EXPECT_EQ(std::find(factory.log.begin(), factory.log.end(), "pane15 create"), factory.log.end());
    EXPECT_EQ(backdrop->Panes().Docked().size, 8);
    EXPECT_EQ(backdrop->Panes().DockedWidgets().size, 8);

    // FadeOf gives -1 for anything but a running clock at its target, so these two lines also
    // prove that both widgets exist and carry a clock.
    EXPECT_FLOAT_EQ(FadeOf(BackdropProbe(backdrop).hiddenPanesNotice), 2255.0f);
    EXPECT_FLOAT_EQ(FadeOf(BackdropProbe(backdrop).noticeOverlay), 1755.0f);
    ASSERT_NE(BackdropProbe(backdrop).resizeGrip, nullptr);
    EXPECT_EQ(BackdropProbe(backdrop).resizeGrip->IsVisible(), 1);
    EXPECT_EQ(BackdropProbe(backdrop).paintingType.fileType, 23);
    EXPECT_EQ(BackdropProbe(backdrop).paintingType.osType, 0x5047504Au);
    EXPECT_EQ(BackdropProbe(backdrop).paintingType.name.ToUTF8(), "Kelvran Painting");
    EXPECT_EQ(backdrop->sound.sounds.size, 5);
    // Every cursor from 30 to 42 is in the resources.
    EXPECT_EQ(backdrop->cursorList.size, 13);
    // No check recorded yet: the automatic update pane is made and shown.
    ASSERT_NE(backdrop->Pane(CPaneKind::kAutoUpdate), nullptr);
    // The time is set here because the pane could be made; where the pane fails or the server is
    // the placeholder, the tests below expect it to stay 0.
    EXPECT_NE(backdrop->lastUpdateCheck, 0);
}

TEST_F(StartupTest, AStartUpPaneThatCannotBeMadeEndsTheSetUp) {
    // The fixture's factory has three ways to withhold a pane: a failing kind ends the set-up with
    // an error, a missing one is passed over, and a refusing one is used below for an update pane
    // that does not come up.
    factory.failing = {CPaneKind::kToolPicker};
    ASSERT_EQ(app.LoadSystemResources(), kSuccess);
    EXPECT_EQ(app.CreateMainWindow(zCString(u"")), kCreateObjectError);
    // The panes before it were made; none after it.
    EXPECT_EQ(factory.made.back(), CPaneKind::kToolPicker);
    // The tool picker stands seventh in kStartupOrder, and the factory records a kind even when
    // making it fails, so the count is 7 and not 6.
    EXPECT_EQ(factory.made.size(), 7u);
}

TEST_F(StartupTest, APaneKindNotProvidedIsSkipped) {
    factory.missing = {CPaneKind::kLayerStack, CPaneKind::kAutoUpdate};
    ASSERT_EQ(Start(), kSuccess);
    // One is taken off for the layer stack alone. The automatic update pane is not part of
    // kStartupOrder, so its absence does not change this number.
    EXPECT_EQ(factory.made.size(), std::size(startupflow::kStartupOrder) - 1);
    EXPECT_EQ(Backdrop()->Pane(CPaneKind::kLayerStack), nullptr);
}

TEST_F(StartupTest, HoldingTheSpaceBarSkipsThePreferences) {
    // An output stream does not create folders. Without this the file would not open, the writes
    // would be lost without a word, and the test would pass for the wrong reason.
    std::filesystem::create_directories(AppFolder());
    {
        // Sounds off, tool 4903.
        std::ofstream out(PreferencesFile(), std::ios::binary);
        const uint8_t bytes[] = {0x13, 0x30, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0x04, 0x30, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0x27, 0x13, 0, 0};
        // The stream closes at the end of this block, which puts the bytes on disk before the
        // start could read them.
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    app.spaceHeld = 1;
    ASSERT_EQ(Start(), kSuccess);
    // The test below writes the same bytes without the space bar and gets 0 and 4903. The values 1
    // and 4900 here therefore show that the file was passed over, not that it was unreadable.
    EXPECT_EQ(Backdrop()->soundsEnabled, 1);
    EXPECT_EQ(app.GetBackbone()->GetCurrentTool()->GetToolId(), 4900);
}

TEST_F(StartupTest, ThePreferencesChooseTheToolAtStart) {
    std::filesystem::create_directories(AppFolder());
    {
        std::ofstream out(PreferencesFile(), std::ios::binary);
        const uint8_t bytes[] = {0x13, 0x30, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0x04, 0x30, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0x27, 0x13, 0, 0};
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    ASSERT_EQ(Start(), kSuccess);
    EXPECT_EQ(Backdrop()->soundsEnabled, 0);
    EXPECT_EQ(app.GetBackbone()->GetCurrentTool()->GetToolId(), 4903);
}

TEST_F(StartupTest, TheWeeklyCheckRunsFromTheSeventhDay) {
    ASSERT_EQ(Start(), kSuccess);
    // Start ran with the placeholder server, against which no check is made. The backdrops below
    // use this same backbone, so it needs a server that could exist before the rows mean anything.
    app.GetBackbone()->SetUpdateServer(zCString(startupflow::kReachableServer));
    struct Row {
        double daysAgo;
        // The limit lies between 6.4 days (about 552960 seconds) and 6.5 days (561600 seconds). A
        // value of 0.0 stands for no check recorded, not for one made just now, and -3.0 puts the
        // last check in the future, which also counts as due.
        bool shown;
    } rows[] = {{6.4, false}, {6.5, true}, {0.0, true}, {-3.0, true}, {30.0, true}};
    for (const Row& row : rows) {
        factory.made.clear();
        // A new backdrop for each row keeps a pane made for an earlier row from being taken for
        // this one's.
        ClockedBackdrop backdrop;
        ASSERT_EQ(backdrop.LoadFromResByName(zCString(u"Kelvran"), nullptr, nullptr), kSuccess);
        // Set after the tree is loaded and before OnTreeLoaded, which makes the decision. For 6.5
        // days this gives 1800000000 - 561600 = 1799438400.
        backdrop.lastUpdateCheck =
            row.daysAgo == 0.0 ? 0 : static_cast<int32_t>(backdrop.now - static_cast<std::time_t>(row.daysAgo * 86400));
        // With the space bar held the preferences are skipped, so the check works from the row's
        // own time.
        app.spaceHeld = 1;
        ASSERT_EQ(backdrop.OnTreeLoaded(), kSuccess);
        EXPECT_EQ(backdrop.Pane(CPaneKind::kAutoUpdate) != nullptr, row.shown) << row.daysAgo;
        if (row.shown) {
            EXPECT_EQ(backdrop.lastUpdateCheck, static_cast<int32_t>(backdrop.now)) << row.daysAgo;
        }
    }
}

TEST_F(StartupTest, AnUpdatePaneThatFailsLeavesNoCheckTime) {
    // A server that could exist is needed here too: with the placeholder the pane would not be
    // asked for, and no alert would appear.
    factory.refusing = {CPaneKind::kAutoUpdate};
    ASSERT_EQ(StartWithAServer(app), kSuccess);
    EXPECT_EQ(Backdrop()->Pane(CPaneKind::kAutoUpdate), nullptr);
    EXPECT_EQ(Backdrop()->lastUpdateCheck, 0);
    EXPECT_FALSE(alerts.shown.empty());
}

// While the update server is the built-in placeholder, which cannot exist, the weekly
// check asks nothing: no pane, no message, and no time kept, so a real server is asked
// at the next start.
TEST_F(StartupTest, AgainstThePlaceholderServerTheWeeklyCheckStaysSilent) {
    testing::internal::CaptureStderr();
    // The result is kept and asserted only after the capture has ended. A failing ASSERT returns
    // at once and would leave the error output captured for the tests that follow.
    const zResult started = Start();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(started, kSuccess);
    EXPECT_EQ(Backdrop()->Pane(CPaneKind::kAutoUpdate), nullptr);
    EXPECT_EQ(Backdrop()->lastUpdateCheck, 0);
    EXPECT_TRUE(alerts.shown.empty());
    // The log names the host it did not ask.
    EXPECT_NE(log.find("the update server \"updates.kelvran.invalid\" is a placeholder"), std::string::npos) << log;
}

TEST_F(StartupTest, WithTheAutomaticCheckOffNoUpdatePaneIsMade) {
    ASSERT_EQ(app.LoadSystemResources(), kSuccess);
    ClockedBackdrop backdrop;
    ASSERT_EQ(backdrop.LoadFromResByName(zCString(u"Kelvran"), nullptr, nullptr), kSuccess);
    CPGXBackbone backbone;
    // Messages to the backbone go to the one installed here. The scope is declared after the
    // backbone, so it ends first and gBackbone does not outlast the object it names.
    zCServiceScope<zCCmdTarget> installed{gBackbone, &backbone};
    int32_t off = 0;
    // Sent before OnTreeLoaded, since that call decides whether the pane is made.
    Send(MsgTo::kBackbone, kMsgAutoUpdateCheck, nullptr, &off);
    ASSERT_EQ(backdrop.OnTreeLoaded(), kSuccess);
    EXPECT_EQ(backdrop.Pane(CPaneKind::kAutoUpdate), nullptr);
}

TEST_F(StartupTest, ATreeWithoutItsCanvasViewIsRefused) {
    ASSERT_EQ(app.LoadSystemResources(), kSuccess);
    CPGXBackdrop backdrop;
    CPGXBackbone backbone;
    zCServiceScope<zCCmdTarget> installed{gBackbone, &backbone};
    // This backdrop was not loaded from the resources, so it has no canvas view. The empty factory
    // list below shows that the refusal comes before the first pane is asked for.
    EXPECT_EQ(backdrop.OnTreeLoaded(), kResourceNotFound);
    EXPECT_TRUE(factory.made.empty());
}

TEST_F(StartupTest, QuitWritesThePreferencesAndClosesTheWindow) {
    ASSERT_EQ(Start(), kSuccess);
    app.Quit();
    EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
    EXPECT_EQ(GetWindowList().size, 0);
    EXPECT_EQ(app.IsQuitting(), 1);
}

TEST_F(StartupTest, QuitWithUnsavedChangesLetsTheSavePromptDecide) {
    ASSERT_EQ(Start(), kSuccess);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    app.Quit();
    // The prompt was shown for the quit (param 0); nothing was written, nothing closed.
    EXPECT_EQ(factory.log.back(), "pane4 show 11 0");
    EXPECT_FALSE(std::filesystem::exists(PreferencesFile()));
    EXPECT_EQ(GetWindowList().size, 1);
    EXPECT_EQ(app.IsQuitting(), 0);
}

TEST_F(StartupTest, QuitWithUnsavedChangesAndNoPromptWarnsAndQuits) {
    factory.missing = {CPaneKind::kSavePrompt};
    ASSERT_EQ(Start(), kSuccess);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    // The alerts are counted from here, so any shown during the start do not matter.
    const size_t before = alerts.shown.size();
    app.Quit();
    ASSERT_EQ(alerts.shown.size(), before + 1);
    EXPECT_NE(alerts.shown.back().text.find("save window did not open"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
    EXPECT_EQ(app.IsQuitting(), 1);
}

TEST_F(StartupTest, CloseRequestAsksOnlyWithUnsavedChanges) {
    ASSERT_EQ(Start(), kSuccess);
    // The two results tell the cases apart: kHandledResult when nothing is unsaved, kSuccess when
    // the save prompt was shown instead.
    EXPECT_EQ(app.CloseRequest(), kHandledResult);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    EXPECT_EQ(app.CloseRequest(), kSuccess);
    EXPECT_EQ(factory.log.back(), "pane4 show 11 0");
}

TEST_F(StartupTest, PlaySoundPlaysOnlyTheFiveSoundsAndOnlyWhileSoundsAreOn) {
    ASSERT_EQ(Start(), kSuccess);
    CPGXBackdrop* backdrop = Backdrop();
    for (int32_t i = 0; i < 5; ++i) ASSERT_NE(backdrop->sound.sounds.data[i], nullptr) << i;
    struct Row {
        int64_t index;
        int32_t soundsOn;
        size_t playbacks;
    } rows[] = {{0, 1, 1}, {4, 1, 1}, {5, 1, 0}, {-1, 1, 0}, {2, 0, 0}};
    for (const Row& row : rows) {
        const size_t before = audio.channels.size();
        backdrop->soundsEnabled = row.soundsOn;
        EXPECT_EQ(SendToRoot(kMsgPlaySound, nullptr, row.index), 0);
        EXPECT_EQ(audio.channels.size() - before, row.playbacks) << row.index << " " << row.soundsOn;
    }
    // Two quick requests overlap.
    const size_t before = audio.channels.size();
    backdrop->soundsEnabled = 1;
    SendToRoot(kMsgPlaySound, nullptr, 1);
    SendToRoot(kMsgPlaySound, nullptr, 1);
    EXPECT_EQ(audio.channels.size() - before, 2u);
}

TEST_F(StartupTest, ASoundThatDidNotLoadPlaysNothingAndTheOthersStillPlay) {
    ASSERT_EQ(Start(), kSuccess);
    CPGXSound& sound = Backdrop()->sound;
    delete sound.sounds.data[2];
    // The slot is emptied but stays in the list, so index 3 still means the same sound. Without
    // the null the request would reach a deleted object.
    sound.sounds.data[2] = nullptr;
    const size_t before = audio.channels.size();
    SendToRoot(kMsgPlaySound, nullptr, 2);
    EXPECT_EQ(audio.channels.size(), before);
    SendToRoot(kMsgPlaySound, nullptr, 3);
    EXPECT_EQ(audio.channels.size(), before + 1);
}

TEST_F(StartupTest, TheTickRunsTheUpdateTransferOnlyWhileOneRuns) {
    RecordingUpdateService update;
    ASSERT_EQ(Start(), kSuccess);
    // Drops whatever the start itself called, so that the list holds the calls of the ticks alone.
    update.calls.clear();
    EXPECT_EQ(app.PerTickWork(), kSuccess);
    EXPECT_TRUE(update.calls.empty());
    app.GetBackbone()->SetUpdateRunning(1);
    EXPECT_EQ(app.PerTickWork(), kSuccess);
    // The whole list is compared, so one tick must make exactly one call.
    EXPECT_EQ(update.calls, std::vector<std::string>{"Idle"});
}
