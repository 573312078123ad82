// The program on a virtual display: its window, what it shows, and its end on SIGTERM.

#include <gtest/gtest.h>

#include "tests/e2e/XvfbSession.h"

namespace {

TEST(KelvranWindow, OpensCentredShowsItsBackdropAndEndsOnSigterm) {
    XvfbSession session("kelvran-window");
    std::string why;
    ASSERT_TRUE(session.Start(&why)) << why;

    std::string window;
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(window = session.FindWindow("Kelvran")).empty(); }, 20.0))
        << "no window \"Kelvran\"\n" << session.Log();
    XvfbSession::Geometry geometry;
    ASSERT_TRUE(session.GetGeometry(window, &geometry)) << session.Log();
    EXPECT_EQ(geometry.x, 128);
    EXPECT_EQ(geometry.y, 128);
    EXPECT_EQ(geometry.width, 1024);
    EXPECT_EQ(geometry.height, 768);

    // The backdrop's colour fills the window once it has been presented.
    struct Point {
        int32_t x;
        int32_t y;
        uint32_t rgb;
    } points[] = {
        {128, 128, 0x303050}, {1151, 128, 0x303050}, {128, 895, 0x303050}, {1151, 895, 0x303050},
        {640, 512, 0x303050}, {127, 127, 0x000000},  {1152, 896, 0x000000},
    };
    std::string shot;
    const bool filled = XvfbSession::WaitFor(
        [&] {
            shot = session.Screenshot("window");
            uint32_t rgb = 0;
            return !shot.empty() && session.PixelAt(shot, 640, 512, &rgb) && rgb == 0x303050;
        },
        20.0);
    ASSERT_TRUE(filled) << session.Log();
    for (const Point& p : points) {
        uint32_t rgb = 0xFFFFFFFF;
        ASSERT_TRUE(session.PixelAt(shot, p.x, p.y, &rgb));
        EXPECT_EQ(rgb, p.rgb) << "at " << p.x << ", " << p.y;
    }

    int status = -1;
    ASSERT_TRUE(session.Terminate(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace
