// The tool picker with real X input: a click on the pencil's button picks and lights it,
// and a drag to the right on the preview grows the size in the readout.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

using Area = XvfbSession::Geometry;
// In the picker: the oil brush's and the pencil's buttons, the preview, the readout.
constexpr Area kOilButton{86, 36, 26, 26};
constexpr Area kPencilButton{113, 36, 26, 26};
constexpr Area kPreview{6, 8, 80, 138};
constexpr Area kReadout{12, 152, 60, 16};

// A signature of the area of the picker in a screenshot; empty when it cannot be read.
std::string Signature(XvfbSession& session, const std::string& shot, const Area& a) {
    const KelvranLayout::Point picker = KelvranLayout(session.WindowGeometry()).ToolPicker();
    std::string out;
    const std::string crop = std::to_string(a.width) + "x" + std::to_string(a.height) + "+" +
                             std::to_string(picker.x + a.x) + "+" + std::to_string(picker.y + a.y);
    if (session.Run({"convert", shot, "-crop", crop, "+repage", "-format", "%#", "info:"}, &out) != 0) return "";
    return out;
}

TEST(KelvranToolPicker, ClickingThePencilAndDraggingOnThePreviewWithRealInput) {
    XvfbSession session("kelvran-tool-picker");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const KelvranLayout::Point picker = KelvranLayout(session.WindowGeometry()).ToolPicker();
    // Away from the picker, so that no button glows under the pointer.
    ASSERT_EQ(session.MoveTo(700, 400), 0) << session.Log();
    const std::string before = session.Screenshot("before");
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(session.Click(picker.x + kPencilButton.x + kPencilButton.width / 2,
                            picker.y + kPencilButton.y + kPencilButton.height / 2),
              0)
        << session.Log();
    // The drag: down on the preview, 40 pixels to the right in steps, up.
    const int32_t px = picker.x + kPreview.x + 20;
    const int32_t py = picker.y + kPreview.y + kPreview.height / 2;
    ASSERT_EQ(session.Drag(px, py, px + 40, py, 10), 0) << session.Log();
    ASSERT_EQ(session.MoveTo(700, 400), 0) << session.Log();

    std::string after;
    const bool changed = XvfbSession::WaitFor(
        [&] {
            after = session.Screenshot("after");
            return !after.empty() && Signature(session, after, kReadout) != Signature(session, before, kReadout);
        },
        10.0);
    EXPECT_TRUE(changed) << "the readout did not change\n" << session.Log();
    // The pencil's button is lit now, the oil brush's no longer.
    EXPECT_NE(Signature(session, after, kPencilButton), Signature(session, before, kPencilButton));
    EXPECT_NE(Signature(session, after, kOilButton), Signature(session, before, kOilButton));
    int status = -1;
    ASSERT_TRUE(session.Terminate(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace

namespace {

// The tool controls beside the left edge of the window, down to the tool picker.
Area ToolControlsArea(XvfbSession& session) {
    const XvfbSession::Geometry& window = session.WindowGeometry();
    const KelvranLayout::Point picker = KelvranLayout(window).ToolPicker();
    return Area{window.x, window.y + 40, 220, picker.y - window.y - 40};
}

// The screen once the program is idle after the key, a second later.
std::string ShotAfterKey(XvfbSession& session, const std::string& key, const std::string& shot) {
    if (session.Key(key) != 0 || session.MoveAway() != 0) return "";
    (void)XvfbSession::WaitFor([] { return false; }, 1.0);
    return session.Screenshot(shot);
}

}  // namespace

// The key of the tool already chosen, pressed again, leaves the tool's controls as they
// stand, their last switch and the Reset button included.
TEST(KelvranToolPicker, TheKeyOfTheCurrentToolLeavesItsControlsAsTheyStand) {
    XvfbSession session("kelvran-tool-again");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    for (const char* key : {"1", "0", "4", "2"}) {
        ASSERT_FALSE(ShotAfterKey(session, "9", std::string("other-") + key).empty());
        const std::string chosen = ShotAfterKey(session, key, std::string("chosen-") + key);
        const std::string again = ShotAfterKey(session, key, std::string("again-") + key);
        ASSERT_FALSE(chosen.empty());
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(session.DifferingPixels(chosen, again, ToolControlsArea(session)), 0) << "key " << key;
    }
    int status = -1;
    EXPECT_TRUE(session.Terminate(&status)) << session.Log();
}
