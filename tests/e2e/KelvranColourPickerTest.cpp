// The colour picker with real X input: it shows at start in the window's bottom-right
// corner, a drag along the wheel's bottom row to its left end picks a red, a click on
// the strip sets its lightness, and the next stroke on the canvas is painted in it.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

// In the picker: the wheel (128 square) at (16, 16) and the strip (14 wide) at (150, 16).
constexpr int32_t kWheelOffset = 16;
constexpr int32_t kStripOffset = 150;

// Whether the colour is a clear red: its red well above its green and blue.
bool IsRed(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFFu;
    const uint32_t g = (rgb >> 8) & 0xFFu;
    const uint32_t b = rgb & 0xFFu;
    return r > g + 80 && r > b + 80;
}

TEST(KelvranColourPicker, PickingRedOnTheWheelPaintsTheNextStrokeRed) {
    XvfbSession session("kelvran-colour-picker");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    ASSERT_EQ(session.MoveTo(700, 300), 0) << session.Log();
    const KelvranLayout::Point picker = KelvranLayout(session.WindowGeometry()).ColourPicker();
    const int32_t wheelX = picker.x + kWheelOffset;
    const int32_t wheelY = picker.y + kWheelOffset;

    // Down inside the wheel, then along to its bottom row's left end: hue 0, red.
    ASSERT_EQ(session.Drag(wheelX + 60, wheelY + 100, wheelX + 20, wheelY + 126, 8), 0) << session.Log();
    // The strip's middle: lightness near one half, a full red.
    ASSERT_EQ(session.Click(picker.x + kStripOffset + 7, wheelY + 64), 0) << session.Log();

    // A stroke over the middle of the canvas.
    constexpr int32_t kStrokeX = 400;
    constexpr int32_t kStrokeY = 400;
    constexpr int32_t kStrokeLength = 200;
    ASSERT_EQ(session.Drag(kStrokeX, kStrokeY, kStrokeX + kStrokeLength, kStrokeY, 20), 0) << session.Log();
    ASSERT_EQ(session.MoveTo(700, 250), 0) << session.Log();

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
