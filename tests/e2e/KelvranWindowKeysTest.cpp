// The window's own keys on a virtual display: F8 and F7 size the window on its screen;
// mouse, wheel and typing reach the program without harm.

#include <gtest/gtest.h>

#include "tests/e2e/XvfbSession.h"

namespace {

TEST(KelvranWindowKeys, F8SizesTheWindowTo80PercentAndF7FillsTheScreen) {
    XvfbSession session("kelvran-window-keys");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Kelvran", &window, &why)) << why;
    // Without a window manager the keyboard goes where it is put.
    ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", window}), 0) << session.Log();

    struct Step {
        const char* key;
        XvfbSession::Geometry expected;
    } steps[] = {
        {"F8", {128, 102, 1024, 819}},
        {"F7", {0, 0, 1280, 1024}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_EQ(session.Run({"xdotool", "key", step.key}), 0) << session.Log();
        XvfbSession::Geometry geometry;
        const bool placed = XvfbSession::WaitFor(
            [&] {
                return session.GetGeometry(window, &geometry) && geometry.x == step.expected.x &&
                       geometry.y == step.expected.y && geometry.width == step.expected.width &&
                       geometry.height == step.expected.height;
            },
            10.0);
        EXPECT_TRUE(placed) << geometry.x << ", " << geometry.y << " " << geometry.width << " x " << geometry.height
                            << "\n" << session.Log();
    }

    // A drag, a right click, the wheel and some typing go through the real event path.
    ASSERT_EQ(session.Run({"xdotool", "mousemove", "200", "200", "mousedown", "1", "mousemove", "300", "320",
                           "mouseup", "1", "click", "3", "click", "4", "click", "5", "type", "ab"}),
              0)
        << session.Log();
    EXPECT_TRUE(session.IsRunning()) << session.Log();

    int status = -1;
    ASSERT_TRUE(session.Terminate(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace
