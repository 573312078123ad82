// The new painting pane through the real window: Ctrl+N opens it over the blurred
// window, Return creates the painting and closes it, and the program quits cleanly.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

TEST(KelvranNewPainting, CtrlNThenReturnMakesThePainting) {
    XvfbSession session("kelvran-new-painting");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& geometry = session.WindowGeometry();
    // The window's centre, where the pane's sections lie over the painting.
    const int32_t x = geometry.x + geometry.width / 2;
    const int32_t y = geometry.y + geometry.height / 2;
    uint32_t before = 0;
    const std::string first = session.Screenshot("new-painting-before");
    ASSERT_TRUE(!first.empty() && session.PixelAt(first, x, y, &before)) << session.Log();

    ASSERT_EQ(session.Key("ctrl+n"), 0) << session.Log();
    int shots = 0;
    uint32_t covered = before;
    const bool opened = XvfbSession::WaitFor(
        [&] {
            const std::string png = session.Screenshot("new-painting-pane-" + std::to_string(shots++));
            return !png.empty() && session.PixelAt(png, x, y, &covered) && covered != before;
        },
        5.0);
    EXPECT_TRUE(opened) << std::hex << before << " " << covered << "\n" << session.Log();

    // The width entry has the key focus: Return ends its editing and creates the painting.
    ASSERT_EQ(session.Key("Return"), 0) << session.Log();
    EXPECT_FALSE(session.Screenshot("new-painting-after").empty()) << session.Log();
    EXPECT_TRUE(session.IsRunning()) << session.Log();

    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+q"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
}

}  // namespace
