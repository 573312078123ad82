// The drawn menu bar in the running program: the strip at the top of the window, and
// the menu titles at its top-left corner, whose menus open as drawn popups and run the
// chosen command.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

// Paper: light, nearly white, whatever its grain.
bool IsPaperColour(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) >= 0xE8 && (rgb >> 8 & 0xFF) >= 0xE8 && (rgb & 0xFF) >= 0xE0;
}

class MenuBarSession {
public:
    explicit MenuBarSession(const std::string& name) : session(name) {}

    bool Start(std::string* why) {
        if (!session.Open(why)) return false;
        geometry = session.WindowGeometry();
        return XvfbSession::WaitFor([&] { return IsPaperAt("start", 640, 400); }, 20.0);
    }
    bool IsPaperAt(const std::string& shot, int32_t x, int32_t y) {
        const std::string png = session.Screenshot(shot);
        uint32_t rgb = 0;
        return !png.empty() && session.PixelAt(png, geometry.x + x, geometry.y + y, &rgb) && IsPaperColour(rgb);
    }
    // A click at the window point.
    bool ClickAt(int32_t x, int32_t y) { return session.Click(geometry.x + x, geometry.y + y) == 0; }

    XvfbSession session;
    XvfbSession::Geometry geometry;
};

TEST(KelvranMenuBar, TheFileTitleOpensItsMenuAndNewClosesIt) {
    MenuBarSession run("kelvran-menubar-file");
    std::string why;
    ASSERT_TRUE(run.Start(&why)) << why << run.session.Log();
    // The strip hangs at the top, centred: its face is not paper.
    EXPECT_FALSE(run.IsPaperAt("strip", run.geometry.width / 2 + 40, 10));
    ASSERT_TRUE(run.IsPaperAt("before", 60, 60));

    ASSERT_TRUE(run.ClickAt(20, 10));
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !run.IsPaperAt("file-menu", 60, 60); }, 10.0))
        << "the File menu shows under its title\n" << run.session.Log();
    // New is the first item.
    ASSERT_TRUE(run.ClickAt(40, 45));
    ASSERT_EQ(run.session.Run({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return run.IsPaperAt("file-chosen", 200, 60); }, 10.0))
        << run.session.Log();
    EXPECT_TRUE(run.session.IsRunning()) << run.session.Log();
    int status = -1;
    ASSERT_TRUE(run.session.Terminate(&status)) << run.session.Log();
    EXPECT_EQ(status, 0) << run.session.Log();
}

TEST(KelvranMenuBar, TheEditMenuRunsTheImageSizeCommand) {
    MenuBarSession run("kelvran-menubar-edit");
    std::string why;
    ASSERT_TRUE(run.Start(&why)) << why << run.session.Log();
    ASSERT_TRUE(run.ClickAt(60, 10));
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !run.IsPaperAt("edit-menu", 90, 60); }, 10.0))
        << "the Edit menu shows under its title\n" << run.session.Log();
    // Undo, redo, a separator, then the image size.
    ASSERT_TRUE(run.ClickAt(90, 94));
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return run.IsPaperAt("edit-chosen", 90, 60); }, 10.0))
        << run.session.Log();
    // The resize pane covers the middle of the window; Escape in its width entry closes
    // it unchanged.
    const int32_t cx = run.geometry.width / 2;
    const int32_t cy = run.geometry.height / 2;
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !run.IsPaperAt("resize-pane", cx, cy); }, 10.0))
        << run.session.Log();
    ASSERT_EQ(run.session.Key("Escape"), 0) << run.session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return run.IsPaperAt("resize-closed", cx, cy); }, 10.0))
        << run.session.Log();
    EXPECT_TRUE(run.session.IsRunning()) << run.session.Log();
    int status = -1;
    ASSERT_TRUE(run.session.Terminate(&status)) << run.session.Log();
    EXPECT_EQ(status, 0) << run.session.Log();
}

TEST(KelvranMenuBar, OneClickOnAnotherTitleOpensItsMenu) {
    MenuBarSession run("kelvran-menubar-title-to-title");
    std::string why;
    ASSERT_TRUE(run.Start(&why)) << why << run.session.Log();
    ASSERT_TRUE(run.ClickAt(20, 10));
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return !run.IsPaperAt("file-open", 30, 60); }, 10.0))
        << "the File menu shows under its title\n" << run.session.Log();
    // One click on Edit: File's menu goes, Edit's (which starts right of File's left
    // edge) comes.
    ASSERT_TRUE(run.ClickAt(60, 10));
    EXPECT_TRUE(XvfbSession::WaitFor(
        [&] { return run.IsPaperAt("edit-open", 30, 60) && !run.IsPaperAt("edit-open", 90, 60); }, 10.0))
        << "the Edit menu shows after one click\n" << run.session.Log();
    int status = -1;
    ASSERT_TRUE(run.session.Terminate(&status)) << run.session.Log();
    EXPECT_EQ(status, 0) << run.session.Log();
}

// The strip's zoom entry holds the window while it is open: a drag across the canvas only
// closes it, painting nothing; digits typed into it and Return set the zoom.
TEST(KelvranMenuBar, TheZoomEntryHoldsTheWindowAndTakesATypedZoom) {
    MenuBarSession run("kelvran-menubar-zoom-entry");
    std::string why;
    ASSERT_TRUE(run.Start(&why)) << why << run.session.Log();
    const int32_t left = run.geometry.x;
    const int32_t top = run.geometry.y;
    // A short stroke right of the middle of the canvas.
    ASSERT_EQ(run.session.KeyIn(run.session.Window(), "1"), 0);
    ASSERT_EQ(run.session.Drag(left + 462, top + 384, left + 562, top + 384, 10), 0) << run.session.Log();
    ASSERT_EQ(run.session.MoveAway(), 0);
    ASSERT_FALSE(run.IsPaperAt("painted", 540, 384));
    ASSERT_TRUE(run.IsPaperAt("painted", 350, 384));

    // The percentage in the strip opens the entry.
    ASSERT_TRUE(run.ClickAt(460, 11));
    ASSERT_EQ(run.session.Drag(left + 300, top + 600, left + 700, top + 600, 10), 0) << run.session.Log();
    ASSERT_EQ(run.session.MoveAway(), 0);
    EXPECT_TRUE(run.IsPaperAt("dragged", 500, 600)) << "the drag painted while the entry was open";

    // 400 %, about the middle: the stroke reaches far left.
    ASSERT_TRUE(run.ClickAt(460, 11));
    for (const char* key : {"4", "0", "0", "Return"}) ASSERT_EQ(run.session.Key(key), 0) << key;
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !run.IsPaperAt("zoomed", 350, 384); }, 10.0))
        << "the typed zoom was not taken\n" << run.session.Log();
    EXPECT_TRUE(run.IsPaperAt("zoomed", 500, 600));
    int status = -1;
    ASSERT_TRUE(run.session.TerminateDiscarding(&status)) << run.session.Log();
}

}  // namespace
