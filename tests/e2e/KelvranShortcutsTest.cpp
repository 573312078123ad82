// The backdrop's keyboard shortcuts through the real window: Return hides every pane
// and shows the hidden-panes notice, Return brings them back, '2' picks the pencil's
// neighbour (tool 4901), and Ctrl+Q quits, which keeps that tool in the preferences.
// F1 on a machine whose opener finds no viewer says so.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

bool ShortcutsIsDark(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0xC0 && ((rgb >> 8) & 0xFF) < 0xC0 && (rgb & 0xFF) < 0xC0;
}

TEST(KelvranShortcuts, ReturnHidesThePanesAndCtrlQQuitsKeepingTheTool) {
    XvfbSession session("kelvran-shortcuts");
    std::string why;
    // The window is titled with the new painting's name.
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& geometry = session.WindowGeometry();
    // The hidden-panes notice's box left of its words: centred, 440 wide, 12 pixels
    // down, 28 high.
    const int32_t x = geometry.x + geometry.width / 2 - 214;
    const int32_t y = geometry.y + 26;

    ASSERT_EQ(session.Key("Return"), 0) << session.Log();
    int shots = 0;
    uint32_t rgb = 0xFFFFFF;
    const bool shown = XvfbSession::WaitFor(
        [&] {
            const std::string png = session.Screenshot("notice-" + std::to_string(shots++));
            return !png.empty() && session.PixelAt(png, x, y, &rgb) && ShortcutsIsDark(rgb);
        },
        1.5);
    EXPECT_TRUE(shown) << std::hex << rgb << "\n" << session.Log();

    ASSERT_EQ(session.Key("Return"), 0) << session.Log();
    ASSERT_EQ(session.Key("2"), 0) << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+q"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();

    std::string tool;
    ASSERT_TRUE(session.ReadPreference(0xFF003004, &tool));
    ASSERT_GE(tool.size(), 4u);
    EXPECT_EQ(uint8_t(tool[0]) | uint8_t(tool[1]) << 8 | uint8_t(tool[2]) << 16 | uint32_t(uint8_t(tool[3])) << 24,
              4901u);
}

// The help document is there, but the desktop's opener finds no program to show it
// (a machine without a desktop): F1 says that no program could open it, not that the
// file is missing.
TEST(KelvranShortcuts, F1WithNoViewerSaysNoProgramCouldOpenTheHelp) {
    XvfbSession session("kelvran-shortcuts-help");
    const std::string bin = session.Folder() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho 'xdg-open: x-terminal-emulator: not found' >&2\nexit 3\n";
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    session.AddEnvironment("PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"));
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;

    ASSERT_EQ(session.Key("F1"), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor(
        [&] { return session.Log().find("No program could open the help document.") != std::string::npos; }, 10.0))
        << session.Log();
    EXPECT_EQ(session.Log().find("could not be found"), std::string::npos) << session.Log();
    int status = 0;
    EXPECT_TRUE(session.Terminate(&status)) << session.Log();
}

}  // namespace
