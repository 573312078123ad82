// The backdrop's keyboard shortcuts through the real window: Return hides every pane
// and shows the hidden-panes notice, Return brings them back, '2' picks the pencil's
// neighbour (tool 4901), and Ctrl+Q quits, which keeps that tool in the preferences.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

// The u32 payload of the first chunk with the tag in a preferences file; false when
// there is none.
bool ShortcutsPreferenceWord(const std::string& path, uint32_t tag, uint32_t* value) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    const auto read = [&](size_t offset, int count) {
        uint64_t v = 0;
        for (int i = count - 1; i >= 0; --i) v = (v << 8) | bytes[offset + static_cast<size_t>(i)];
        return v;
    };
    while (at + 12 <= bytes.size()) {
        const uint32_t chunkTag = static_cast<uint32_t>(read(at, 4));
        const uint64_t size = read(at + 4, 8);
        if (size > bytes.size() - at - 12) return false;
        if (chunkTag == tag && size >= 4) {
            *value = static_cast<uint32_t>(read(at + 12, 4));
            return true;
        }
        at += 12 + static_cast<size_t>(size);
    }
    return false;
}

bool ShortcutsIsDark(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0xC0 && ((rgb >> 8) & 0xFF) < 0xC0 && (rgb & 0xFF) < 0xC0;
}

TEST(KelvranShortcuts, ReturnHidesThePanesAndCtrlQQuitsKeepingTheTool) {
    XvfbSession session("kelvran-shortcuts");
    std::string window;
    std::string why;
    // The window is titled with the new painting's name.
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", window}), 0) << session.Log();
    XvfbSession::Geometry geometry;
    ASSERT_TRUE(session.GetGeometry(window, &geometry)) << session.Log();
    // The middle of the hidden-panes notice: centred, 12 pixels down, 24 high.
    const int32_t x = geometry.x + geometry.width / 2;
    const int32_t y = geometry.y + 24;

    ASSERT_EQ(session.Run({"xdotool", "key", "Return"}), 0) << session.Log();
    int shots = 0;
    uint32_t rgb = 0xFFFFFF;
    const bool shown = XvfbSession::WaitFor(
        [&] {
            const std::string png = session.Screenshot("notice-" + std::to_string(shots++));
            return !png.empty() && session.PixelAt(png, x, y, &rgb) && ShortcutsIsDark(rgb);
        },
        1.5);
    EXPECT_TRUE(shown) << std::hex << rgb << "\n" << session.Log();

    ASSERT_EQ(session.Run({"xdotool", "key", "Return"}), 0) << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "2"}), 0) << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+q"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();

    uint32_t tool = 0;
    EXPECT_TRUE(ShortcutsPreferenceWord(session.Folder() + "/config/Tessivar/Kelvran Painter/Kelvran.prs",
                                        0xFF003004, &tool));
    EXPECT_EQ(tool, 4901u);
}

}  // namespace
