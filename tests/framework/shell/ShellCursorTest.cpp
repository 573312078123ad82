// The application's cursors, presentation mode, process queries, guards and language.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/imaging/image/CImage.h"
#include "framework/platform/CPenInputState.h"
#include "framework/shell/CAppWidgetShell.h"
#include "framework/shell/InterfaceLanguage.h"
#include "framework/shell/ShellAlerts.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/core/base/zError.h"
#include "tests/framework/shell/ShellFixture.h"

// A window whose root draws a software cursor.
class CursorShellTest : public ShellTest {
protected:
    // The cursor is a plain widget without an image, so the host gets no picture for it and the
    // root's IsCursorVisible tells whether it shows. Callers get the root because the tests
    // compare its state with the host's arrow.
    TestBackdrop* WindowWithSoftwareCursor() {
        TestBackdrop* root = nullptr;
        MakeWindow(400, 300, &root);
        auto* cursor = new CWidget();
        EXPECT_EQ(cursor->SetSize(8, 8, 0), kSuccess);
        root->SetCursorWidget(cursor, zCPoint(0, 0));
        return root;
    }
};

// The application keeps its own shown state and passes a hide to the host when that state changes.
// Two hides therefore make one host change, and a single show is enough to bring the arrow back.
TEST_F(CursorShellTest, TheSystemCursorIsNeverHiddenTwice) {
    app.HideSystemCursor();
    app.HideSystemCursor();
    EXPECT_FALSE(input.cursorVisible);
    EXPECT_EQ(input.cursorChanges, 1);
    app.ShowSystemCursor();
    EXPECT_TRUE(input.cursorVisible);
    EXPECT_EQ(app.IsSystemCursorShown(), 1);
}

// No window means no root to draw a cursor. Hiding the arrow anyway would leave the user with no
// pointer at all, so the request has no effect.
TEST_F(CursorShellTest, WithoutAWindowTheSoftwareCursorIsNotShownAndTheArrowStays) {
    app.ShowWidgetCursor();
    EXPECT_TRUE(input.cursorVisible);
    EXPECT_EQ(app.IsSystemCursorShown(), 1);
    EXPECT_EQ(app.IsWidgetCursorShown(), 0);
}

// Showing one cursor hides the other, and HideAllCursors is the state in which both are off. Each
// step checks the root and the host, since the two cursors live in different places.
TEST_F(CursorShellTest, AtMostOneCursorShows) {
    TestBackdrop* root = WindowWithSoftwareCursor();
    app.ShowWidgetCursor();
    EXPECT_EQ(app.IsWidgetCursorShown(), 1);
    EXPECT_FALSE(input.cursorVisible);
    app.ShowSystemCursor();
    EXPECT_EQ(root->IsCursorVisible(), 0);
    EXPECT_TRUE(input.cursorVisible);
    EXPECT_EQ(app.IsWidgetCursorShown(), 0);
    app.HideAllCursors();
    EXPECT_EQ(root->IsCursorVisible(), 0);
    EXPECT_FALSE(input.cursorVisible);
}

TEST_F(CursorShellTest, AnImageCursorIsTheHostsPointerWhileItShows) {
    TestBackdrop* root = nullptr;
    MakeWindow(400, 300, &root);
    auto* cursor = new CImWidget();
    // The widget is visible before it becomes the cursor, so SetCursorWidget hands its picture to
    // the host at once, with no call to ShowWidgetCursor.
    cursor->visible = 1;
    ASSERT_EQ(cursor->SetImage(new CImage(4, 3, true), 1, 0), kSuccess);
    root->SetCursorWidget(cursor, zCPoint(1, 2));
    EXPECT_EQ(input.cursorPicture.width, 4);
    EXPECT_EQ(input.cursorPicture.hotY, 2);
    EXPECT_FALSE(input.cursorVisible);
    // Going back to the arrow empties the host's picture, while the root keeps its cursor widget.
    // That is why ShowWidgetCursor below can supply the 4 by 3 image again, as 12 pixels.
    app.ShowSystemCursor();
    EXPECT_TRUE(input.cursorPicture.pixels.empty());
    EXPECT_TRUE(input.cursorVisible);
    app.ShowWidgetCursor();
    EXPECT_EQ(input.cursorPicture.pixels.size(), 12u);
    EXPECT_FALSE(input.cursorVisible);
    // Taking the widget away while its picture is the pointer must bring the arrow back, or no
    // pointer would be left.
    root->SetCursorWidget(nullptr, zCPoint(0, 0));
    EXPECT_TRUE(input.cursorPicture.pixels.empty());
    EXPECT_TRUE(input.cursorVisible);
}

TEST_F(CursorShellTest, SuspendShowsTheArrowAndResumeBringsBackTheSoftwareCursor) {
    TestBackdrop* root = WindowWithSoftwareCursor();
    app.ShowWidgetCursor();
    app.OnSuspend();
    EXPECT_TRUE(input.cursorVisible);
    EXPECT_EQ(root->IsCursorVisible(), 0);
    // A second suspend keeps what the first one saved.
    app.OnSuspend();
    // By the second suspend the software cursor was already hidden. Had that state been saved over
    // the first, this resume would have left the arrow showing.
    app.OnResume();
    EXPECT_EQ(root->IsCursorVisible(), 1);
    EXPECT_FALSE(input.cursorVisible);
    // A resume with no suspend before it changes nothing.
    app.OnResume();
    EXPECT_EQ(root->IsCursorVisible(), 1);
}

// An alert needs a pointer the user can see and must not have heartbeats running beneath it. Both
// heartbeat settings are tried because the alert has to put back the setting it found, not simply
// switch the heartbeat on.
TEST_F(CursorShellTest, AnAlertShowsTheArrowPausesTheHeartbeatAndPutsBothBack) {
    struct Case {
        const char* name;
        bool heartbeat;
    } cases[] = {{"heartbeat on", true}, {"heartbeat off", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBackdrop* root = WindowWithSoftwareCursor();
        app.ShowWidgetCursor();
        if (c.heartbeat)
            app.HeartbeatOn();
        else
            app.HeartbeatOff();
        bool arrowDuring = false;
        int32_t heartbeatDuring = -1;
        // The callback runs while the alert is up, which is the one moment at which the temporary
        // state can be seen. It refers to locals of this round, so it is cleared straight after
        // the report.
        alerts.onShow = [&] {
            arrowDuring = input.cursorVisible;
            heartbeatDuring = app.IsHeartbeatEnabled();
        };
        ReportError(kGenericFailure, "trouble");
        alerts.onShow = nullptr;
        EXPECT_TRUE(arrowDuring);
        EXPECT_EQ(heartbeatDuring, 0);
        EXPECT_EQ(root->IsCursorVisible(), 1);
        EXPECT_FALSE(input.cursorVisible);
        EXPECT_EQ(app.IsHeartbeatEnabled(), c.heartbeat ? 1 : 0);
        // Each round makes its own window, and closing it here keeps the next round from starting
        // with two.
        EXPECT_EQ(kSuccess, GetCurrentWindowGlobal()->Close());
    }
}

// The hider puts back the state it found instead of just showing the arrow. An arrow that was
// hidden before the scope is still hidden after it, as the second half checks.
TEST_F(CursorShellTest, TheHiderHidesTheArrowForItsScope) {
    {
        CSystemCursorHider hider;
        EXPECT_FALSE(input.cursorVisible);
    }
    EXPECT_TRUE(input.cursorVisible);
    app.HideSystemCursor();
    { CSystemCursorHider hider; }
    EXPECT_FALSE(input.cursorVisible);
}

TEST_F(CursorShellTest, APlainAlertShowsTheMessageAboveTheExplanation) {
    // The explanation is the first argument and the message the second, yet the message becomes
    // the alert's title. Swapping them would still compile, as both are strings.
    EXPECT_EQ(ShowPlainAlert(zCString(u"Why it matters."), zCString(u"It went wrong.")), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "It went wrong.");
    EXPECT_EQ(alerts.shown[0].text, "Why it matters.");
}

// The saver notes the current window when it is made and makes it current again when it goes. A
// window closed in between is no longer there to return to, so the one that is current then stays.
TEST_F(CursorShellTest, ThePortSaverRestoresTheCurrentWindowWhileItExists) {
    CWindowBase* first = MakeWindow();
    {
        CPortSaver saver;
        MakeWindow();
    }
    EXPECT_EQ(GetCurrentWindowGlobal(), first);
    CWindowBase* second = nullptr;
    {
        CPortSaver saver;
        second = MakeWindow();
        // The saved window goes while the saver still remembers it. The saver's end must not make
        // a closed window current.
        EXPECT_EQ(kSuccess, first->Close());
    }
    EXPECT_EQ(GetCurrentWindowGlobal(), second);
}

// Two toggles cancel out. The menu bar depends on the window being full screen, so it is checked
// with presentation mode already off.
TEST_F(CursorShellTest, PresentationModeTogglesAndTheMenuBarFollowsFullScreen) {
    MakeWindow();
    app.TogglePresentationMode();
    EXPECT_EQ(app.IsPresentationMode(), 1);
    app.TogglePresentationMode();
    EXPECT_EQ(app.IsPresentationMode(), 0);
    EXPECT_EQ(app.GetSecondPresentationFlag(), 0);

    EXPECT_EQ(app.IsMenuBarVisible(), 1);
    GetCurrentWindowGlobal()->SetFullScreen(1);
    EXPECT_EQ(app.IsMenuBarVisible(), 0);
    // Leaving works on the window's full-screen state even though the mode flag is 0 here. It
    // answers 1, restores the menu bar and takes the host window out of full screen.
    EXPECT_EQ(app.LeavePresentationMode(), 1);
    EXPECT_EQ(app.IsMenuBarVisible(), 1);
    EXPECT_FALSE(HostOf(GetCurrentWindowGlobal())->fullScreen);
}

TEST_F(CursorShellTest, TheWindowAndProcessQueriesReadTheHost) {
    CWindowBase* window = MakeWindow();
    EXPECT_EQ(app.MinimizeWindow(), kSuccess);
    EXPECT_TRUE(HostOf(window)->minimised);
    EXPECT_EQ(app.RestoreWindow(), kSuccess);
    EXPECT_FALSE(HostOf(window)->minimised);

    loop.active = false;
    EXPECT_EQ(app.IsFrontProcess(), 0);
    loop.active = true;
    EXPECT_EQ(app.IsFrontProcess(), 1);

    const zCPoint origin = window->GetPosition();
    // The pointer is set in screen coordinates, and GetMousePosition takes the window's position
    // away: origin.x + 15 gives 15. WarpMouse does no such conversion, so 3,4 reaches the host
    // unchanged.
    input.pointerX = origin.x + 15;
    input.pointerY = origin.y + 25;
    EXPECT_EQ(app.GetMousePosition(), zCPoint(15, 25));
    EXPECT_EQ(app.WarpMouse(zCPoint(3, 4)), kSuccess);
    EXPECT_EQ(input.pointerX, 3);
    EXPECT_EQ(input.pointerY, 4);
}

TEST_F(CursorShellTest, AFocusedFieldTakesTheKeyboardFromThePen) {
    // The fixture does not create the pen state, so it has to exist before the shell can change
    // its keyboard flag.
    ASSERT_EQ(app.CreatePenInputState(), kSuccess);
    CWidgetShell* shell = GetWidgetShell();
    ASSERT_NE(shell, nullptr);
    shell->SetNumericFieldFocused(1);
    EXPECT_EQ(app.GetPenInputState()->GetKeyboardFree(), 0);
    shell->SetNumericFieldFocused(0);
    EXPECT_EQ(app.GetPenInputState()->GetKeyboardFree(), 1);
}

// Country, encoding and modifier are dropped and letter case is ignored, so "DE" and "de_DE@euro"
// both give 2. For Chinese the script tag decides and the region does not: "zh-Hant_TW" gives 8,
// but "zh_TW" gives 7. A name with no known language in front gives -1, as do the empty name and
// "_GB".
TEST(InterfaceLanguage, LocaleNamesGiveTheirLanguage) {
    struct Case {
        const char* locale;
        int32_t index;
    } cases[] = {
        {"en_GB", 0},      {"en_GB.UTF-8", 0}, {"fr", 1},         {"de_CH", 2},     {"DE", 2},
        {"de_DE@euro", 2}, {"it_IT", 3},       {"es", 4},         {"nl_NL", 5},     {"ru_RU.KOI8-R", 6},
        {"zh-Hans", 7},    {"zh-Hant", 8},     {"zh-Hant_TW", 8}, {"zh_Hant_TW", 8}, {"zh_TW", 7},
        {"ja_JP", 9},      {"pt_BR", -1},      {"C", -1},         {"POSIX", -1},    {"C.UTF-8", -1},
        {"", -1},          {"_GB", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageIndexOfLocale(c.locale), c.index);
    }
}

// The variables are asked in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and the first with a
// value wins. An empty LANGUAGE counts as unset, as the third row shows, and of "de_CH:fr" just
// the part before the colon is used.
TEST(InterfaceLanguage, TheFirstLanguageListedDecidesThenTheLocaleVariables) {
    struct Case {
        const char* name;
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* locale;
    } cases[] = {
        {"LANGUAGE's first entry", "de_CH:fr", "en_GB", "en_GB", "en_GB", "de_CH"},
        {"LC_ALL", nullptr, "fr_FR", "de_DE", "en_GB", "fr_FR"},
        {"LC_MESSAGES", "", nullptr, "de_DE", "en_GB", "de_DE"},
        {"LANG", nullptr, nullptr, nullptr, "en_GB", "en_GB"},
        {"nothing", nullptr, nullptr, nullptr, nullptr, ""},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[4];
    // Unset and empty are different states of a variable, so a flag is kept beside the saved text.
    bool had[4];
    for (int i = 0; i < 4; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order must match that of names, since one index picks from both.
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        for (int i = 0; i < 4; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(PreferredLocale(), c.locale);
    }
    // The environment belongs to the whole process and would otherwise change later tests. The
    // loop above uses EXPECT, so a mismatch there still reaches this restoring step.
    for (int i = 0; i < 4; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
