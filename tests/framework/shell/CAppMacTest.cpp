/*
 * Drives the application object through command routing, quitting, window registration, failed
 * window creation and the heartbeat. Most tests use the shared fixture: they act on its
 * application and windows, then compare the log in which these note their steps, in order, with
 * what the fake loop, alerts and system recorded. Table-driven tests that make windows in a loop
 * clear up after each row themselves. The last test stands apart and creates a bare application to
 * see the text layer come and go with it.
 */
#include "framework/shell/CAppMac.h"

#include <gtest/gtest.h>

#include "framework/shell/ShellEntry.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tests/framework/shell/ShellFixture.h"

namespace {

// Takes a single command id and answers 22. The application answers 11 and the root 33, so the
// number returned tells which target took the command.
class Hub : public zCCmdTarget {
public:
    int32_t OnCommand(uint32_t id, intptr_t, intptr_t) override { return id == takes ? 22 : 0; }
    uint32_t takes = 0;
};

TEST_F(ShellTest, RoutesToTheApplicationTheHubThenTheCurrentWindowsRoot) {
    Hub hub;
    ASSERT_EQ(app.AddCommandTarget(&hub), kSuccess);
    app.appTakes = 1;
    hub.takes = 2;
    struct Case {
        const char* name;
        bool window;
        uint32_t id;
        int32_t answer;
        // Commands the root should see for one routing call; it stays 0 when a target before it
        // answers.
        size_t rootCommands;
    } cases[] = {
        {"application takes it", true, 1, 11, 0},
        {"hub takes it", true, 2, 22, 0},
        {"root takes it", true, 3, 33, 1},
        {"no window: hub alone decides", false, 2, 22, 0},
        {"no window, nobody answers", false, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBackdrop* root = nullptr;
        if (c.window) {
            MakeWindow(400, 300, &root);
            root->commandAnswer = 33;
        }
        EXPECT_EQ(app.RouteMessage(c.id, 0, 0), c.answer);
        EXPECT_EQ(RouteMessage(c.id, 0, 0), c.answer) << "through the widget shell";
        if (root) {
            // Each row routes its command twice, through the application and through the free
            // function, so a root that is reached logs two.
            EXPECT_EQ(root->commands.size(), 2 * c.rootCommands);
        }
        // The last two rows need no current window, so the one made by an earlier row must be
        // gone. The test framework calls TearDown again after the test, so it has to bear repeated
        // calls.
        TearDown();
    }
    // The hub is a local of this test while the application belongs to the fixture, so it is taken
    // off before it goes out of scope.
    app.RemoveCommandTarget(&hub);
}

TEST_F(ShellTest, QuitClosesEveryWindowNewestFirstThenEndsTheLoop) {
    MakeWindow();
    MakeWindow();
    MakeWindow();
    // Drops what making the windows may have logged, so the comparison covers the quit alone.
    app.log.clear();
    app.Quit();
    EXPECT_EQ(app.log, (std::vector<std::string>{"quit", "close w3", "close w2", "close w1"}));
    EXPECT_EQ(GetWindowList().size, 0);
    EXPECT_EQ(loop.quits, 1);
    EXPECT_EQ(app.IsQuitting(), 1);
    EXPECT_EQ(GetCurrentWindow(), nullptr);
}

TEST_F(ShellTest, AQuitInsideAWindowsEventLeavesTheWindowsToTheLoopsEnd) {
    MakeWindow();
    MakeWindow();
    app.log.clear();
    // A click whose action quits: the window handling it must outlive the click.
    app.EnterEventHandler();
    app.Quit();
    EXPECT_EQ(app.IsQuitting(), 1);
    // The loop is told to end at once, even though both windows are still listed.
    EXPECT_EQ(loop.quits, 1);
    EXPECT_EQ(GetWindowList().size, 2);
    // Leaving the handler does not close the windows either; that waits for the next Quit.
    app.LeaveEventHandler();
    EXPECT_EQ(GetWindowList().size, 2);
    // The quit after the loop.
    app.Quit();
    // The second call must still do its work although IsQuitting is already 1: it logs "quit"
    // again and then closes the windows, newest first.
    EXPECT_EQ(app.log, (std::vector<std::string>{"quit", "quit", "close w2", "close w1"}));
    EXPECT_EQ(GetWindowList().size, 0);
}

TEST_F(ShellTest, AWindowListedTwiceLeavesTheListWhole) {
    LoggedWindow* first = MakeWindow();
    LoggedWindow* second = MakeWindow();
    // Making the window has already listed it, so this adds a second entry for it, three in all.
    ASSERT_EQ(RegisterWindow(first, 1), kSuccess);
    ASSERT_EQ(GetWindowList().size, 3);
    // Taking a window off removes both of its entries, from three down to one, and leaves the
    // other window in place.
    EXPECT_EQ(RegisterWindow(first, 0), kSuccess);
    ASSERT_EQ(GetWindowList().size, 1);
    EXPECT_EQ(GetWindowList().data[0], second);
    // Off the list, it is closed by hand.
    EXPECT_EQ(kSuccess, first->Close());
}

TEST_F(ShellTest, AFailedWindowHandsItsRootBackUndeleted) {
    struct Case {
        const char* name;
        bool platformRefuses;
        int32_t width;
        zResult setUp;
        zResult expected;
        size_t alertsShown;
    } cases[] = {
        {"root set-up fails", false, 400, kCreateObjectError, kCreateObjectError, 0},
        {"platform window refused", true, 400, kSuccess, kGenericFailure, 1},
        {"no size: the content size is refused", false, 0, kSuccess, kGenericFailure, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        system.canMake = !c.platformRefuses;
        bool deleted = false;
        // The root sets the flag when it is deleted, which lets the test see who frees it.
        auto* root = new TestBackdrop(&deleted);
        root->setUpAnswer = c.setUp;
        // A width of 0 goes with a height of 0, the call that takes the size from the root's
        // layout; no layout size is set here.
        EXPECT_EQ(app.CreateWindow(root, -1, c.width, c.width ? 300 : 0, nullptr, 1), c.expected);
        CWindowBase* window = GetCurrentWindowGlobal();
        ASSERT_NE(window, nullptr) << "left current for the caller to close";
        EXPECT_EQ(window->GetRootWidget(), nullptr);
        EXPECT_EQ(root->window, nullptr);
        ASSERT_EQ(alerts.shown.size(), c.alertsShown);
        if (c.alertsShown) {
            EXPECT_NE(alerts.shown[0].text.find("CMacWindow MakeWindow failed."), std::string::npos);
        }
        // Ownership of the root is back with the caller after a failure. Closing the window must
        // leave the root alone, and the test deletes it itself; a window that still owned it would
        // free it twice.
        EXPECT_EQ(kSuccess, window->Close());
        EXPECT_FALSE(deleted);
        delete root;
        EXPECT_TRUE(deleted);
    }
}

TEST_F(ShellTest, HeartbeatRunsItsStepsByState) {
    struct Case {
        const char* name;
        bool enabled;
        bool quitting;
        zResult tickAnswer;
        zResult firstWindowAnswer;
        zResult expected;
        std::vector<std::string> log;
    } cases[] = {
        {"enabled: work, then every window", true, false, kSuccess, kSuccess, kSuccess,
         {"tick work", "beat w1", "beat w2"}},
        {"not enabled", false, false, kSuccess, kSuccess, kHandledResult, {}},
        {"per-tick work fails", true, false, kStreamError, kSuccess, kStreamError, {"tick work"}},
        {"a window fails: the next waits", true, false, kSuccess, kInvalidFile, kInvalidFile, {"tick work", "beat w1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Window names come from this count, so resetting it makes each row start again at w1, as
        // the expected logs require.
        app.windowsMade = 0;
        LoggedWindow* first = MakeWindow();
        MakeWindow();
        first->heartbeatAnswer = c.firstWindowAnswer;
        app.tickAnswer = c.tickAnswer;
        c.enabled ? app.HeartbeatOn() : app.HeartbeatOff();
        app.log.clear();
        // The count carries on from row to row, so each row compares with its own starting value.
        const uint32_t ticks = app.GetHeartbeatTicks();
        EXPECT_EQ(app.Heartbeat(0), c.expected);
        EXPECT_EQ(app.log, c.log);
        EXPECT_EQ(app.GetHeartbeatTicks(), ticks + 1) << "the tick counts in every state";
        TearDown();
    }
}

TEST_F(ShellTest, HeartbeatAfterQuitDoesNothingMore) {
    app.HeartbeatOn();
    app.Quit();
    app.log.clear();
    // The heartbeat is still switched on, but after a quit it answers success without doing its
    // work or reaching a window.
    EXPECT_EQ(app.Heartbeat(0), kSuccess);
    EXPECT_TRUE(app.log.empty());
}

TEST_F(ShellTest, IdlePassReadsADisabledHeartbeatAsSuccess) {
    app.HeartbeatOff();
    // Heartbeat itself answers kHandledResult when switched off; the idle pass turns that into
    // success and passes real errors on.
    EXPECT_EQ(app.IdlePass(), kSuccess);
    app.HeartbeatOn();
    app.tickAnswer = kStreamError;
    EXPECT_EQ(app.IdlePass(), kStreamError);
}

TEST_F(ShellTest, ATickWhileAHeartbeatRunsIsDropped) {
    app.HeartbeatOn();
    const uint32_t ticks = app.GetHeartbeatTicks();
    app.SetHeartbeatRunning(1);
    // With the running flag set, the timer returns before the tick is counted. This differs from a
    // disabled heartbeat, which still counts its ticks.
    HeartbeatTimerProc(&app);
    EXPECT_EQ(app.GetHeartbeatTicks(), ticks);
    app.SetHeartbeatRunning(0);
    HeartbeatTimerProc(&app);
    EXPECT_EQ(app.GetHeartbeatTicks(), ticks + 1);
    EXPECT_EQ(app.IsHeartbeatRunning(), 0);
}

TEST_F(ShellTest, AWindowsHeartbeatTracksTheRolloverOnlyWithThePointerOver) {
    TestBackdrop* root = nullptr;
    LoggedWindow* window = MakeWindow(400, 300, &root);
    root->SetWidgetRollover(1);
    const host::ScreenRect content = HostOf(window)->content;
    // The pointer is given in screen coordinates, 10 pixels inside the content's corner. It stays
    // there for both heartbeats, so the window's pointerOver flag alone makes the difference.
    input.pointerX = content.left + 10;
    input.pointerY = content.top + 10;

    HostOf(window)->pointerOver = true;
    EXPECT_EQ(window->Heartbeat(), kSuccess);
    EXPECT_EQ(root->GetRolloverWidget(), root);
    HostOf(window)->pointerOver = false;
    EXPECT_EQ(window->Heartbeat(), kSuccess);
    EXPECT_EQ(root->GetRolloverWidget(), nullptr);
}

TEST_F(ShellTest, ClosingAWindowQuits) {
    LoggedWindow* window = MakeWindow();
    app.log.clear();
    // The request comes in the way the platform window reports it, through its listener, and ends
    // in a full quit and not just one closed window.
    HostOf(window)->listener->OnCloseRequest();
    EXPECT_EQ(app.log, (std::vector<std::string>{"on quit", "quit", "close w1"}));
    EXPECT_EQ(GetWindowList().size, 0);
}

}  // namespace

namespace {

// The text layer starts with the application object itself, whatever else is installed.
TEST(CApp, StartsAndStopsTheTextLayerWithItself) {
    // The shell is reached through globals, so this test needs to start with no application layer
    // installed.
    ASSERT_EQ(gAppLayerHooks.Get(), nullptr);
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("txwg")), 0);
    {
        CApp app;
        EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("txwg")), 1);
        EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("tewg")), 1);
        EXPECT_EQ(GetWidgetShell()->GetCurrentWindow(), nullptr);
    }
    // Once the application is destroyed its widget types can no longer be created and the global
    // shell pointer is null again.
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("txwg")), 0);
    EXPECT_EQ(GetWidgetShell(), nullptr);
}

}  // namespace
