// Quitting with unsaved work through the real window: a stroke painted with the mouse,
// the about pane shown over it and closed, then Ctrl+Q brings up the save prompt (its
// bare face is seen on the screen) and "n" answers "don't save", which ends the program
// with status 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

const std::string kQuitConvert = "/usr/bin/convert-im6.q16";

// The mean grey (0 black .. 1 white) of a rectangle of a screenshot; -1 when it cannot be
// read.
double QuitMeanGrey(XvfbSession& session, const std::string& png, int32_t x, int32_t y, int32_t w, int32_t h) {
    std::string text;
    const std::string crop =
        std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
    if (session.Run({kQuitConvert, png, "-crop", crop, "+repage", "-colorspace", "gray", "-format", "%[fx:mean]",
                     "info:"},
                    &text) != 0)
        return -1.0;
    return text.empty() ? -1.0 : std::atof(text.c_str());
}

TEST(KelvranQuitPrompt, CtrlQAsksAboutAPaintedStrokeAndNQuits) {
    XvfbSession session("kelvran-quit-prompt");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& geometry = session.WindowGeometry();
    const int32_t cx = geometry.x + geometry.width / 2;
    const int32_t cy = geometry.y + geometry.height / 2;
    // The prompt (480 x 150) is centred; below its texts and above its buttons lies a
    // band of the panel's bare face, light grey where the canvas was white.

    ASSERT_EQ(session.Drag(cx - 200, cy - 40, cx + 200, cy - 40, 20), 0) << session.Log();

    // The about pane over the painted window, and Escape closes it.
    ASSERT_EQ(session.Key("ctrl+1"), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor(
        [&] {
            const std::string about = session.Screenshot("about");
            return !about.empty() && QuitMeanGrey(session, about, cx + 60, cy - 5, 300, 10) < 0.95;
        },
        10.0))
        << session.Log();
    ASSERT_EQ(session.Key("Escape"), 0) << session.Log();
    ASSERT_EQ(session.Key("ctrl+q"), 0) << session.Log();
    // The prompt keeps the program running and shows over the canvas.
    int shots = 0;
    std::string shot;
    const bool shown = XvfbSession::WaitFor(
        [&] {
            shot = session.Screenshot("prompt-" + std::to_string(shots++));
            if (shot.empty()) return false;
            const double face = QuitMeanGrey(session, shot, cx - 200, cy - 10, 400, 30);
            return face > 0.8 && face < 0.93;
        },
        10.0);
    EXPECT_TRUE(shown) << shot << "\n" << session.Log();
    EXPECT_TRUE(session.IsRunning()) << session.Log();

    ASSERT_EQ(session.Run({"xdotool", "key", "n"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
}

}  // namespace
