// Edit > Image Size in the running program with a size memory cannot hold: the alert says
// so, and the painting, its undo and its redo are as they were.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

// Paper: light, nearly white, whatever its grain.
bool IsPaper(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 0xE8 && (rgb >> 8 & 0xFF) >= 0xE8 && (rgb & 0xFF) >= 0xE0; }

// Points of the screen on the stroke drawn below, above where the resize pane opens.
const int32_t kStrokeY = 300;
const int32_t kStrokeXs[] = {480, 640, 800};

// Whether every point on the stroke shows paint (or, with `paint` false, paper).
bool StrokeShows(XvfbSession& session, const std::string& shot, bool paint) {
    const std::string png = session.Screenshot(shot);
    if (png.empty()) return false;
    for (const int32_t x : kStrokeXs) {
        uint32_t rgb = 0;
        if (!session.PixelAt(png, x, kStrokeY, &rgb) || IsPaper(rgb) == paint) return false;
    }
    return true;
}

TEST(KelvranImageSize, ASizeMemoryCannotHoldLeavesNothingToRedoAndTheStrokeToUndo) {
    XvfbSession session("kelvran-image-size-too-large");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string& window = session.Window();
    const XvfbSession::Geometry& frame = session.WindowGeometry();
    ASSERT_EQ(session.KeyIn(window, "1"), 0);
    ASSERT_EQ(session.Drag(420, kStrokeY, 860, kStrokeY), 0) << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return StrokeShows(session, "image-size-stroke", true); }, 20.0))
        << session.Log();

    // Edit > Image Size: undo, redo, a separator, then the image size. The width entry
    // has the keys; proportions are kept, so 32000 wide is 32000 x 24000.
    ASSERT_EQ(session.Click(frame.x + 60, frame.y + 10), 0);
    ASSERT_EQ(session.Click(frame.x + 90, frame.y + 94), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    const auto paneShows = [&] {
        const std::string png = session.Screenshot("image-size-pane");
        uint32_t rgb = 0;
        return !png.empty() && session.PixelAt(png, frame.x + frame.width / 2, frame.y + frame.height / 2, &rgb) &&
               !IsPaper(rgb);
    };
    ASSERT_TRUE(XvfbSession::WaitFor(paneShows, 10.0)) << "no resize pane\n" << session.Log();
    for (const char* key : {"ctrl+a", "BackSpace", "3", "2", "0", "0", "0"})
        ASSERT_EQ(session.KeyIn(window, key), 0) << key << "\n" << session.Log();
    (void)session.Screenshot("image-size-typed");  // for the record; a picture that cannot be taken is no failure
    // Return commits the entry and is the pane's OK.
    ASSERT_EQ(session.KeyIn(window, "Return"), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor(
        [&] { return session.Log().find("32000 × 24000 pixels: there is not enough memory") != std::string::npos; },
        20.0))
        << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return StrokeShows(session, "image-size-refused", true); }, 20.0))
        << "the painting as it was\n" << session.Log();

    // Redo has nothing to bring back; undo still takes the stroke away.
    ASSERT_EQ(session.KeyIn(window, "ctrl+y"), 0) << session.Log();
    EXPECT_TRUE(StrokeShows(session, "image-size-redo", true)) << session.Log();
    ASSERT_EQ(session.KeyIn(window, "ctrl+z"), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return StrokeShows(session, "image-size-undo", false); }, 20.0))
        << session.Log();
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace
