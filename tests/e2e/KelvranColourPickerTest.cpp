// The colour picker with real X input: it shows at start in the window's bottom-right
// corner, a drag along the wheel's bottom row to its left end picks a red, a click on
// the strip sets its lightness, and the next stroke on the canvas is painted in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

// The window opens at (128, 128), 1024 x 768; the picker's right and bottom edges lie
// 3 pixels beyond the window's, 176 pixels square, the wheel (128 square) at (16, 16)
// in it and the strip (14 wide) at (150, 16).
constexpr int32_t kWindowX = 128;
constexpr int32_t kWindowY = 128;
constexpr int32_t kPickerLeft = kWindowX + 1024 + 3 - 176;
constexpr int32_t kPickerTop = kWindowY + 768 + 3 - 176;
constexpr int32_t kWheelX = kPickerLeft + 16;
constexpr int32_t kWheelY = kPickerTop + 16;
constexpr int32_t kStripX = kPickerLeft + 150;

std::string Text(int32_t v) { return std::to_string(v); }

// xdotool words that move the pointer from one point to another in steps, so that a
// held button drags through every one of them.
void AddSteps(std::vector<std::string>& words, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t steps) {
    for (int32_t i = 1; i <= steps; ++i) {
        words.insert(words.end(), {"mousemove", Text(x0 + (x1 - x0) * i / steps), Text(y0 + (y1 - y0) * i / steps),
                                   "sleep", "0.04"});
    }
}

// Whether the colour is a clear red: its red well above its green and blue.
bool IsRed(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFFu;
    const uint32_t g = (rgb >> 8) & 0xFFu;
    const uint32_t b = rgb & 0xFFu;
    return r > g + 80 && r > b + 80;
}

TEST(KelvranColourPicker, PickingRedOnTheWheelPaintsTheNextStrokeRed) {
    XvfbSession session("kelvran-colour-picker");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    ASSERT_EQ(session.Run({"xdotool", "mousemove", "700", "300", "sleep", "1"}), 0) << session.Log();

    // Down inside the wheel, then along to its bottom row's left end: hue 0, red.
    const int32_t fromX = kWheelX + 60;
    const int32_t fromY = kWheelY + 100;
    const int32_t toX = kWheelX + 20;
    const int32_t toY = kWheelY + 126;
    std::vector<std::string> pick = {"xdotool", "mousemove", Text(fromX), Text(fromY), "sleep", "0.3",
                                     "mousedown", "1", "sleep", "0.2"};
    AddSteps(pick, fromX, fromY, toX, toY, 8);
    pick.insert(pick.end(), {"sleep", "0.2", "mouseup", "1", "sleep", "0.3"});
    // The strip's middle: lightness near one half, a full red.
    pick.insert(pick.end(), {"mousemove", Text(kStripX + 7), Text(kWheelY + 64), "sleep", "0.3", "click", "1",
                             "sleep", "0.5"});
    ASSERT_EQ(session.Run(pick, nullptr, 30.0), 0) << session.Log();

    // A stroke over the middle of the canvas.
    constexpr int32_t kStrokeX = 400;
    constexpr int32_t kStrokeY = 400;
    constexpr int32_t kStrokeLength = 200;
    std::vector<std::string> stroke = {"xdotool", "mousemove", Text(kStrokeX), Text(kStrokeY), "sleep", "0.3",
                                       "mousedown", "1", "sleep", "0.2"};
    AddSteps(stroke, kStrokeX, kStrokeY, kStrokeX + kStrokeLength, kStrokeY, 20);
    stroke.insert(stroke.end(), {"sleep", "0.2", "mouseup", "1", "sleep", "0.5", "mousemove", "700", "250", "sleep",
                                 "1"});
    ASSERT_EQ(session.Run(stroke, nullptr, 30.0), 0) << session.Log();

    bool red = false;
    (void)XvfbSession::WaitFor(
        [&] {
            const std::string shot = session.Screenshot("stroke");
            if (shot.empty()) return false;
            for (int32_t x = kStrokeX + 20; x <= kStrokeX + kStrokeLength - 20 && !red; x += 20) {
                uint32_t rgb = 0;
                red = session.PixelAt(shot, x, kStrokeY, &rgb) && IsRed(rgb);
            }
            return red;
        },
        10.0);
    EXPECT_TRUE(red) << "the stroke is not red\n" << session.Log();

    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace
