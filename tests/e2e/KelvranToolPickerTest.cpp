// The tool picker with real X input: a click on the pencil's button picks and lights it,
// and a drag to the right on the preview grows the size in the readout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

// The window opens at (128, 128); the picker's left edge lies 3 pixels left of the
// window's and its bottom 3 below it, 176 pixels high.
constexpr int32_t kWindowX = 128;
constexpr int32_t kWindowY = 128;
constexpr int32_t kPickerLeft = kWindowX - 3;
constexpr int32_t kPickerTop = kWindowY + 768 + 3 - 176;

struct Area {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
// In the picker: the oil brush's and the pencil's buttons, the preview, the readout.
constexpr Area kOilButton{10, 8, 26, 26};
constexpr Area kPencilButton{41, 8, 26, 26};
constexpr Area kPreview{8, 102, 156, 44};
constexpr Area kReadout{12, 152, 60, 16};

// A signature of the area of a screenshot; empty when it cannot be read.
std::string Signature(XvfbSession& session, const std::string& shot, const Area& a) {
    std::string out;
    const std::string crop = std::to_string(a.width) + "x" + std::to_string(a.height) + "+" +
                             std::to_string(kPickerLeft + a.x) + "+" + std::to_string(kPickerTop + a.y);
    if (session.Run({"convert", shot, "-crop", crop, "+repage", "-format", "%#", "info:"}, &out) != 0) return "";
    return out;
}

std::string Centre(int32_t origin, int32_t offset, int32_t size) { return std::to_string(origin + offset + size / 2); }

TEST(KelvranToolPicker, ClickingThePencilAndDraggingOnThePreviewWithRealInput) {
    XvfbSession session("kelvran-tool-picker");
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Untitled", &window, &why)) << why;
    // Away from the picker, so that no button glows under the pointer.
    ASSERT_EQ(session.Run({"xdotool", "mousemove", "700", "400", "sleep", "1"}), 0) << session.Log();
    const std::string before = session.Screenshot("before");
    ASSERT_FALSE(before.empty());

    const std::string pencilX = Centre(kPickerLeft, kPencilButton.x, kPencilButton.width);
    const std::string pencilY = Centre(kPickerTop, kPencilButton.y, kPencilButton.height);
    ASSERT_EQ(session.Run({"xdotool", "mousemove", pencilX, pencilY, "sleep", "0.3", "click", "1", "sleep", "0.5"}), 0)
        << session.Log();
    // The drag: down on the preview, 40 pixels to the right in steps, up.
    const int32_t px = kPickerLeft + kPreview.x + 40;
    const int32_t py = kPickerTop + kPreview.y + kPreview.height / 2;
    std::vector<std::string> drag = {"xdotool", "mousemove", std::to_string(px), std::to_string(py), "sleep", "0.3",
                                     "mousedown", "1", "sleep", "0.3"};
    for (int32_t i = 1; i <= 10; ++i)
        for (const std::string& word : {std::string("sleep"), std::string("0.05"), std::string("mousemove"),
                                        std::to_string(px + i * 4), std::to_string(py)})
            drag.push_back(word);
    drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "1", "sleep", "0.3", "mousemove", "700", "400", "sleep", "1"});
    ASSERT_EQ(session.Run(drag, nullptr, 30.0), 0) << session.Log();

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
