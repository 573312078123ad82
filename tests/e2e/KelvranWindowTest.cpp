// The program on a virtual display: its window, the new painting it shows, and its end
// on SIGTERM, which writes the preferences.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

// Paper: light, nearly white, whatever its grain.
bool IsPaper(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 0xE8 && (rgb >> 8 & 0xFF) >= 0xE8 && (rgb & 0xFF) >= 0xE0; }

// Screenshots until the point shows paper, at most 20 s; the last one in *shot.
bool WaitForPaper(XvfbSession& session, const std::string& name, int32_t x, int32_t y, std::string* shot) {
    return XvfbSession::WaitFor(
        [&] {
            *shot = session.Screenshot(name);
            uint32_t rgb = 0;
            return !shot->empty() && session.PixelAt(*shot, x, y, &rgb) && IsPaper(rgb);
        },
        20.0);
}

TEST(KelvranWindow, OpensCentredShowsTheNewPaintingAndWritesItsPreferencesOnSigterm) {
    XvfbSession session("kelvran-window");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    XvfbSession::Geometry geometry;
    ASSERT_TRUE(session.GetGeometry(window, &geometry)) << session.Log();
    EXPECT_EQ(geometry.x, 128);
    EXPECT_EQ(geometry.y, 128);
    EXPECT_EQ(geometry.width, 1024);
    EXPECT_EQ(geometry.height, 768);

    // The new painting is the window's size: its paper fills the canvas area.
    struct Point {
        int32_t x;
        int32_t y;
        bool paper;
    } points[] = {
        // The bottom-left corner holds the tool picker, the bottom-right the colour
        // picker, whose wheel is no paper.
        {130, 130, true}, {1140, 130, true}, {420, 880, true}, {1140, 700, true},
        {640, 512, true}, {127, 127, false}, {1152, 896, false}, {1100, 830, false},
    };
    std::string shot;
    const bool shown = WaitForPaper(session, "window", 640, 512, &shot);
    ASSERT_TRUE(shown) << session.Log();
    for (const Point& p : points) {
        uint32_t rgb = 0xFFFFFFFF;
        ASSERT_TRUE(session.PixelAt(shot, p.x, p.y, &rgb));
        EXPECT_EQ(IsPaper(rgb), p.paper) << "at " << p.x << ", " << p.y << ": " << std::hex << rgb;
    }

    int status = -1;
    ASSERT_TRUE(session.Terminate(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
    // The program kept its preferences: the current tool among them.
    EXPECT_TRUE(session.ReadPreference(0xFF003004, nullptr)) << session.Log();
}

// The canvas takes the pointer: a drag over the paper paints with the first tool, the oil
// brush, in the starting colour; paper away from the stroke stays paper.
TEST(KelvranWindow, ADragOverThePaperPaints) {
    XvfbSession session("kelvran-drag");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    std::string shot;
    ASSERT_TRUE(WaitForPaper(session, "drag-before", 540, 390, &shot)) << session.Log();

    ASSERT_EQ(session.Drag(300, 300, 300 + 30 * 16, 300 + 30 * 6, 30), 0) << session.Log();

    uint32_t onStroke = 0;
    const bool painted = XvfbSession::WaitFor(
        [&] {
            shot = session.Screenshot("drag-after");
            return !shot.empty() && session.PixelAt(shot, 540, 390, &onStroke) && !IsPaper(onStroke);
        },
        20.0);
    EXPECT_TRUE(painted) << std::hex << onStroke << "\n" << session.Log();
    // The starting colour is a blue: blue leads the other channels on the stroke.
    EXPECT_GT(onStroke & 0xFF, (onStroke >> 16 & 0xFF) + 0x40) << std::hex << onStroke;
    uint32_t away = 0;
    ASSERT_TRUE(session.PixelAt(shot, 900, 300, &away));
    EXPECT_TRUE(IsPaper(away)) << std::hex << away;

    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// A drag that reaches the program as one jump (the press, one far move, the release,
// with nothing between) paints the whole segment, not only a dab where it began.
TEST(KelvranWindow, ADragInOneJumpPaintsTheWholeSegment) {
    XvfbSession session("kelvran-jump");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    std::string shot;
    ASSERT_TRUE(WaitForPaper(session, "jump-before", 640, 500, &shot)) << session.Log();
    // From right of the tool panes along the window's left edge.
    ASSERT_EQ(session.Act({"xdotool", "mousemove", "420", "500", "mousedown", "1", "mousemove", "980", "500", "mouseup",
                           "1"},
                          "release"),
              0)
        << session.Log();
    // Along the segment: a quarter, half and nine tenths of the way.
    for (const int32_t x : {560, 700, 924}) {
        uint32_t rgb = 0;
        const bool painted = XvfbSession::WaitFor(
            [&] {
                shot = session.Screenshot("jump-after");
                if (shot.empty()) return false;
                for (const int32_t dy : {-2, 0, 2})
                    if (session.PixelAt(shot, x, 500 + dy, &rgb) && !IsPaper(rgb)) return true;
                return false;
            },
            20.0);
        EXPECT_TRUE(painted) << "at " << x << ": " << std::hex << rgb << "\n" << session.Log();
    }
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace
