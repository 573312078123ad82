// The window's keys on a virtual display: the painting's backdrop takes F8 and F7, so
// the window's own sizing keys do not run; mouse, wheel and typing reach the program
// without harm.

#include <gtest/gtest.h>

#include "tests/e2e/XvfbSession.h"

namespace {

TEST(KelvranWindowKeys, ThePaintingTakesF8AndF7SoTheWindowKeepsItsSize) {
    XvfbSession session("kelvran-window-keys");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    // Without a window manager the keyboard goes where it is put.
    ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", window}), 0) << session.Log();
    XvfbSession::Geometry before;
    ASSERT_TRUE(session.GetGeometry(window, &before)) << session.Log();

    // The window's own sizing keys run only for keys the backdrop leaves, and the
    // backdrop takes these two.
    for (const char* key : {"F8", "F7"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(session.Run({"xdotool", "key", key}), 0) << session.Log();
        XvfbSession::Geometry geometry;
        const bool moved = XvfbSession::WaitFor(
            [&] {
                return session.GetGeometry(window, &geometry) &&
                       (geometry.x != before.x || geometry.y != before.y || geometry.width != before.width ||
                        geometry.height != before.height);
            },
            1.0);
        EXPECT_FALSE(moved) << geometry.x << ", " << geometry.y << " " << geometry.width << " x " << geometry.height
                            << "\n" << session.Log();
    }

    // A drag, a right click, the wheel and some typing go through the real event path.
    ASSERT_EQ(session.Run({"xdotool", "mousemove", "200", "200", "mousedown", "1", "mousemove", "300", "320",
                           "mouseup", "1", "click", "3", "click", "4", "click", "5", "type", "ab"}),
              0)
        << session.Log();
    EXPECT_TRUE(session.IsRunning()) << session.Log();

    // The drag painted a stroke the whole way, which the program may still be
    // finishing under the sanitizers when the signal comes.
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace
