// The backdrop's keyboard shortcuts through the real window: Return hides every pane
// and shows the hidden-panes notice, Return brings them back, '2' picks the pencil's
// neighbour (tool 4901), and Ctrl+Q quits, which keeps that tool in the preferences.

#include <gtest/gtest.h>

#include <cstdint>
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
    // The middle of the hidden-panes notice: centred, 12 pixels down, 24 high.
    const int32_t x = geometry.x + geometry.width / 2;
    const int32_t y = geometry.y + 24;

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

}  // namespace
