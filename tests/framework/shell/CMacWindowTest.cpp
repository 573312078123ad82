/*
 * Checks how a window computes its place and size, and how these reach its root widget and the
 * platform window. Each test starts from one 400 x 300 window on a fake system and compares the
 * window's bounds, the root's size and the state of the fake window. Events in the other
 * direction, such as resizing and exposure, are sent through the fake window's listener. The later
 * tests also cover drawing before an alert, and who owns a replaced or detached root.
 */
#include "framework/shell/CMacWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "framework/core/base/zError.h"
#include "tests/framework/shell/ShellFixture.h"

namespace {

// Screens of 1280 x 1024; the window made 400 x 300 at the screen's centre.
class WindowPlacementTest : public ShellTest {
protected:
    void SetUp() override {
        window = MakeWindow(400, 300, &root);
        host = HostOf(window);
    }
    zCRect Content() { return window->GetBounds(); }

    LoggedWindow* window = nullptr;
    TestBackdrop* root = nullptr;
    // Shares its name with the namespace. In host::FakeWindow the name before the colons is looked
    // up among namespaces, types and templates only, so the member does not get in the way.
    host::FakeWindow* host = nullptr;
};

TEST_F(WindowPlacementTest, IsMadeCentredWithTheRootsNameAsTitle) {
    EXPECT_EQ(kSuccess, root->name.Assign(u"Kelvran"));
    // Centred on 1280 x 1024: left is (1280 - 400) / 2 = 440 and top is (1024 - 300) / 2 = 362.
    EXPECT_EQ(Content(), zCRect(440, 362, 840, 662));
    EXPECT_TRUE(host->shown);
    EXPECT_FALSE(host->resizable) << "flags 6 leave out the grow box";
    EXPECT_EQ(root->window, window);
    EXPECT_EQ(root->GetWidth(), 400);
    EXPECT_EQ(root->GetHeight(), 300);

    auto* named = new TestBackdrop();
    EXPECT_EQ(kSuccess, named->name.Assign(u"Kelvran \u00e9\u4e2d"));
    // 0x26 adds 0x20 to the flags 6 mentioned above, and this window comes out resizable.
    ASSERT_EQ(app.CreateWindow(named, -1, 0x26, zCFPoint(300.0f, 200.0f), zCFPoint(10.0f, 20.0f), nullptr, 1),
              kSuccess);
    host::FakeWindow* second = HostOf(GetCurrentWindowGlobal());
    EXPECT_EQ(second->title, u"Kelvran \u00e9\u4e2d") << "titles go as Unicode";
    EXPECT_TRUE(second->resizable);
}

TEST_F(WindowPlacementTest, SetContentSizeClampsToTheScreenAndCentres) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        zResult result;
        zCRect content;
        int32_t presentation;
    } cases[] = {
        {"smaller: centred", 640, 480, kSuccess, zCRect(320, 272, 960, 752), 0},
        {"larger than the screen: the screen at (0, 0)", 5000, 5000, kSuccess, zCRect(0, 0, 1280, 1024), 1},
        {"zero side", 0, 480, kBadParameter, zCRect(440, 362, 840, 662), 0},
        {"negative side", 640, -1, kBadParameter, zCRect(440, 362, 840, 662), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The oversized row leaves presentation mode on and the window filling the screen. Both
        // are put back so that the refused sizes can be seen to leave the 400 x 300 window as it
        // was.
        app.SetPresentationMode(0);
        EXPECT_EQ(kSuccess, window->SetContentSize(400, 300, 1));
        EXPECT_EQ(window->SetContentSize(c.width, c.height, 1), c.result);
        EXPECT_EQ(Content(), c.content);
        EXPECT_EQ(app.IsPresentationMode(), c.presentation);
        EXPECT_EQ(root->GetWidth(), c.content.right - c.content.left);
    }
}

TEST_F(WindowPlacementTest, SetSizeLeavesTheRootAloneAtSevenOrLess) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t rootWidth;
        int32_t rootHeight;
    } cases[] = {{7, 500, 400, 300}, {0, 0, 400, 300}, {8, 500, 8, 500}, {640, 480, 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // A width of 7 makes the root ignore the height of 500 as well, while 8 is taken as it is.
        // The order of rows matters: the first two expect the size from SetUp, which the third
        // then replaces.
        window->SetSize(c.width, c.height);
        EXPECT_EQ(root->GetWidth(), c.rootWidth);
        EXPECT_EQ(root->GetHeight(), c.rootHeight);
    }
}

TEST_F(WindowPlacementTest, ComputePlacementFromFlagsSizeAndPosition) {
    struct Case {
        const char* name;
        // 0x10 makes the size a fraction of the screen, and 0x18 the position too: 0.5 x 0.25
        // gives 640 x 256, placed at (640, 512). Size fractions are held to 0 to 1, so 2.0 gives
        // the full 1280 and -0.5 gives 0.
        uint32_t flags;
        // One component at -1.0 or below keeps both stored sides, so (-1.0, 5.0) still gives 400 x
        // 300.
        zCFPoint size;
        zCFPoint position;
        // Size and position are rounded separately before being added: 2.5 becomes 3 and 10.5
        // becomes 11, so the right edge is 14.
        zCRect expected;
        int32_t fullScreenLayout;
    } cases[] = {
        {"a size of -1.0 keeps the stored size", 0, {-1.0f, 5.0f}, {-1.0f, -1.0f}, zCRect(440, 362, 840, 662), 0},
        {"below -1.0 keeps it too", 0, {100.0f, -3.0f}, {0.0f, 0.0f}, zCRect(0, 0, 400, 300), 0},
        {"position -1.0 keeps the place", 0, {200.0f, 100.0f}, {-1.0f, -1.0f}, zCRect(440, 362, 640, 462), 0},
        {"plain position", 0, {200.0f, 100.0f}, {10.0f, 20.0f}, zCRect(10, 20, 210, 120), 0},
        {"negative position other than -1.0 leaves 0", 0, {200.0f, 100.0f}, {-2.0f, -5.0f}, zCRect(0, 0, 200, 100), 0},
        {"fractions of the screen", 0x18, {0.5f, 0.25f}, {0.5f, 0.5f}, zCRect(640, 512, 1280, 768), 0},
        {"size fractions are clamped", 0x10, {2.0f, -0.5f}, {0.0f, 0.0f}, zCRect(0, 0, 1280, 0), 0},
        {"centred", 6, {1024.0f, 768.0f}, {-1.0f, -1.0f}, zCRect(128, 128, 1152, 896), 0},
        {"reaching the screen: full-screen layout", 0, {1280.0f, 1024.0f}, {5.0f, 5.0f}, zCRect(0, 0, 1280, 1024), 1},
        {"full-screen flag", 1, {10.0f, 10.0f}, {5.0f, 5.0f}, zCRect(0, 0, 1280, 1024), 1},
        {"rounded half away from zero", 0, {10.5f, 10.4f}, {2.5f, 0.5f}, zCRect(3, 1, 14, 11), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value the call would not give, so the check for 0 shows that it was written.
        int32_t hide = -1;
        // The rectangle is returned and not applied: later rows that keep the place still get
        // (440, 362). The full-screen layout state does change with the call.
        EXPECT_EQ(window->ComputePlacement(c.flags, c.size, c.position, &hide), c.expected);
        EXPECT_EQ(window->IsFullScreenLayout(), c.fullScreenLayout);
        EXPECT_EQ(hide, 0);
    }
}

TEST_F(WindowPlacementTest, FullScreenLayoutHidesTheSystemUIWhenAsked) {
    window->SetSystemUIHiddenFlag(1);
    int32_t hide = 0;
    EXPECT_EQ(window->ComputePlacement(1, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f), &hide),
              zCRect(0, 0, 1280, 1024));
    EXPECT_EQ(hide, 1);

    window->SetSystemUIHiddenFlag(0);
    ASSERT_EQ(window->SetPlacement(1, zCFPoint(-1.0f, -1.0f), zCFPoint(-1.0f, -1.0f)), kSuccess);
    // The placement only prepares the full-screen layout; the platform window goes full screen
    // with this call, even with the flag for hiding the system UI off.
    window->SetFullScreen(1);
    EXPECT_TRUE(host->fullScreen);
    EXPECT_EQ(Content(), zCRect(0, 0, 1280, 1024));
    window->SetFullScreen(0);
    EXPECT_FALSE(host->fullScreen);
}

TEST_F(WindowPlacementTest, TheScreenIsTheOneMostUnderTheWindowElseThePrimary) {
    system.screens = {host::ScreenRect{0, 0, 1280, 1024}, host::ScreenRect{1280, 0, 3200, 1080}};
    struct Case {
        const char* name;
        // At x = 1100 the window reaches to 1500, with 180 pixels on the first screen and 220 on
        // the second, so the second wins although the left edge lies on the first.
        int32_t x;
        int32_t y;
        zCRect screen;
    } cases[] = {
        {"on the primary", 100, 100, zCRect(0, 0, 1280, 1024)},
        {"mostly on the second", 1100, 100, zCRect(1280, 0, 3200, 1080)},
        {"on none", 5000, 5000, zCRect(0, 0, 1280, 1024)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kSuccess, window->MoveTo(c.x, c.y));
        EXPECT_EQ(window->GetScreenRect(), c.screen);
    }
    // Sizes follow that screen; positions are measured from 0, not its corner.
    EXPECT_EQ(kSuccess, window->MoveTo(1500, 100));
    ASSERT_EQ(window->SetContentSize(1000, 1000, 1), kSuccess);
    // The second screen is 1920 x 1080, so left is (1920 - 1000) / 2 = 460 and top is (1080 -
    // 1000) / 2 = 40.
    EXPECT_EQ(Content(), zCRect(460, 40, 1460, 1040));
}

TEST_F(WindowPlacementTest, MovesFramesAndCentres) {
    EXPECT_EQ(window->MoveTo(zCPoint(30, 40)), kSuccess);
    EXPECT_EQ(window->GetPosition(), zCPoint(30, 40));
    EXPECT_EQ(window->MoveToFraction(0.25f, 0.5f, 1), kSuccess);
    // A quarter of 1280 and half of 1024, setting the top left corner and not the centre.
    EXPECT_EQ(window->GetPosition(), zCPoint(320, 512));
    EXPECT_EQ(window->Centre(1), kSuccess);
    EXPECT_EQ(window->GetPosition(), zCPoint(440, 362));
    // The answer is kNotImplemented although the frame is applied, so callers can't read this
    // result as "nothing happened".
    EXPECT_EQ(window->SetFrame(5, 6, 300, 200, 1), kNotImplemented);
    EXPECT_EQ(Content(), zCRect(5, 6, 305, 206));
    EXPECT_EQ(window->SetContentSizeFraction(0.8f, 0.8f, 1), kSuccess);
    // 0.8 of 1024 is 819.2, taken as 819. The top is (1024 - 819) / 2 = 102.5, taken as 102, which
    // puts the bottom at 921.
    EXPECT_EQ(Content(), zCRect(128, 102, 1152, 921));
}

TEST_F(WindowPlacementTest, ASecondRootWithKeepSizeReplacesAndSizesIt) {
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new TestBackdrop(&firstDeleted);
    // Replaces the root from SetUp, so the fixture's root pointer must not be used after this.
    window->SetRootWidget(first, 1);
    EXPECT_EQ(first->GetWidth(), 400) << "takes the old root's size";
    auto* second = new TestBackdrop(&secondDeleted);
    window->SetRootWidget(second, 1);
    EXPECT_TRUE(firstDeleted);
    window->SetRootWidget(nullptr, 0);
    EXPECT_FALSE(secondDeleted) << "detached, not deleted";
    EXPECT_EQ(second->window, nullptr);
    // Passing null gave the root back to the caller, which now has to delete it.
    delete second;
}

TEST_F(WindowPlacementTest, AnExposedWindowShowsItsWholeRootAgain) {
    // Clears earlier drawing, so that the one entry found below comes from the exposure.
    host->surface.drawn.clear();
    host->listener->OnExposed();
    ASSERT_EQ(host->surface.drawn.size(), 1u);
    EXPECT_EQ(host->surface.drawn[0].width, 400);
    EXPECT_EQ(host->surface.drawn[0].height, 300);
    EXPECT_EQ(host->surface.drawn[0].pixels[0], 0xFF303050u);
}

// Nothing is drawn while an alert waits (the heartbeat is paused), so the window is
// drawn whole first, as its root is now: over what the window system left on it (a
// closed dialog), and while the root's presentation is held as well.
TEST_F(WindowPlacementTest, AnAlertStandsOverTheWholeWindowAsItIs) {
    const struct {
        const char* name;
        bool held;
        CPixel colour;
    } rows[] = {{"nothing changed since it was drawn", false, 0xFF303050u},
                {"changed while its presentation is held", true, 0xFF20A040u}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // An optional lets only the second row hold the presentation; the guard is released at
            // the end of this scope, before the last check of the row.
            std::optional<CBackdropStateGuard> held;
            if (row.held) held.emplace(root);
            (void)root->SetBackgroundColour(row.colour, 1);
            host->surface.drawn.clear();
            std::vector<host::FakeSurface::Drawn> drawnBeforeTheAlert;
            // Copies the drawing record at the moment the alert appears. Looking after ReportError
            // returned could not tell drawing before the alert from drawing after it.
            alerts.onShow = [&] { drawnBeforeTheAlert = host->surface.drawn; };
            ReportError(kStreamError, "The tracing image could not be loaded.");
            ASSERT_EQ(alerts.shown.size(), 1u);
            // Each row expects exactly one alert, so the record is emptied for the next.
            alerts.shown.clear();
            ASSERT_EQ(drawnBeforeTheAlert.size(), 1u);
            const host::FakeSurface::Drawn& drawn = drawnBeforeTheAlert[0];
            EXPECT_EQ(zCRect(drawn.x, drawn.y, drawn.x + drawn.width, drawn.y + drawn.height), zCRect(0, 0, 400, 300));
            // All 120000 pixels must have the row's colour; in the second row that proves the held
            // change was drawn as well.
            EXPECT_EQ(std::count(drawn.pixels.begin(), drawn.pixels.end(), row.colour), 400 * 300);
        }
        EXPECT_EQ(root->IsPresentSuspended(), 0) << "the hold ends as it would have";
    }
}

TEST_F(WindowPlacementTest, AResizedWindowResizesItsRoot) {
    // A resize reported by the platform reaches the root with both sides.
    host->listener->OnResized(500, 200);
    EXPECT_EQ(root->GetWidth(), 500);
    EXPECT_EQ(root->GetHeight(), 200);
}

TEST_F(WindowPlacementTest, ARootThatCannotTakeTheSizeIsReportedAndQuits) {
    root->sizeAnswer = kOutOfMemory;
    app.log.clear();
    window->SetSize(640, 480);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].text.find("Window SetSize failed. Offscreen buffer error."), std::string::npos);
    // The failed resize does not just raise an alert: it quits the application, which closes this
    // window, so the window is not touched afterwards.
    EXPECT_EQ(app.log, (std::vector<std::string>{"quit", "close w1"}));
}

TEST_F(WindowPlacementTest, NoSizeGivenTakesTheRootsLayoutSize) {
    auto* sized = new TestBackdrop();
    // Layout sizes are cut to whole pixels, not rounded as in ComputePlacement: 300.9 gives 300
    // and 200.2 gives 200. The window is then centred, with (1280 - 300) / 2 = 490 and (1024 -
    // 200) / 2 = 412.
    sized->GetLayoutSpec()->width = 300.9f;
    sized->GetLayoutSpec()->height = 200.2f;
    ASSERT_EQ(app.CreateWindow(sized, -1, 0, 0, nullptr, 1), kSuccess);
    CWindowBase* made = GetCurrentWindowGlobal();
    EXPECT_EQ(made->GetBounds(), zCRect(490, 412, 790, 612));
    EXPECT_EQ(sized->GetWidth(), 300);
    EXPECT_EQ(made->IsSystemUIHidden(), 0);

    ASSERT_EQ(app.CreateWindow(new TestBackdrop(), -1, 5000, 5000, nullptr, 0), kSuccess);
    EXPECT_EQ(GetCurrentWindowGlobal()->GetBounds(), zCRect(0, 0, 1280, 1024));
    EXPECT_EQ(GetCurrentWindowGlobal()->IsSystemUIHidden(), 1) << "keep system UI 0 hides it";
}

TEST_F(WindowPlacementTest, MinimisesAndRestoresTheCurrentWindow) {
    // The application acts on its current window, which here is the one made in SetUp.
    EXPECT_EQ(app.MinimizeWindow(), kSuccess);
    EXPECT_TRUE(host->minimised);
    EXPECT_EQ(app.RestoreWindow(), kSuccess);
    EXPECT_FALSE(host->minimised);
}

}  // namespace
