// The window's keys on a virtual display: the painting's backdrop takes F8 and F7, so
// the window's own sizing keys do not run; mouse, wheel and typing reach the program
// without harm; the Return that confirms a file dialog stays the dialog's.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

TEST(KelvranWindowKeys, ThePaintingTakesF8AndF7SoTheWindowKeepsItsSize) {
    XvfbSession session("kelvran-window-keys");
    std::string why;
    // Without a window manager the keyboard goes where it is put: Open puts it in the window.
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry before = session.WindowGeometry();

    // The window's own sizing keys run only for keys the backdrop leaves, and the
    // backdrop takes these two.
    for (const char* key : {"F8", "F7"}) {
        SCOPED_TRACE(key);
        // Once the program has answered the key, a resize it asked for is under way.
        ASSERT_EQ(session.Key(key), 0) << session.Log();
        XvfbSession::Geometry geometry;
        const bool moved = XvfbSession::WaitFor(
            [&] {
                return session.GetGeometry(session.Window(), &geometry) &&
                       (geometry.x != before.x || geometry.y != before.y || geometry.width != before.width ||
                        geometry.height != before.height);
            },
            0.2);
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

// The Return that confirms a file dialog is the dialog's alone: the window shows at once
// what lay under the dialog, with the chosen tracing image, so that nothing invites a
// second Return, and the panes stay (Return on the painting hides them).
TEST(KelvranWindowKeys, TheReturnThatConfirmsAFileDialogLeavesThePaintingAsTheDialogLeftIt) {
    XvfbSession session("kelvran-dialog-return");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& g = session.WindowGeometry();
    const std::string before = session.Screenshot("before");
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+t"}), 0) << session.Log();
    std::string dialog;
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow("Open")).empty(); }, 20.0))
        << session.Log();
    XvfbSession::Geometry area;
    ASSERT_TRUE(session.GetGeometry(dialog, &area)) << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", dialog, "sleep", "0.5", "type", "Still Life.png"}), 0)
        << session.Log();
    // The picture of the open dialog is taken once the dialog is drawn over the painting,
    // however long a loaded machine takes to draw it.
    std::string open;
    ASSERT_TRUE(XvfbSession::WaitFor(
        [&] {
            open = session.Screenshot("dialog");
            return !open.empty() && session.DifferingPixels(before, open, area) > area.width * area.height / 2;
        },
        20.0))
        << "the dialog was never drawn: " << open << "\n"
        << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "Return"}), 0) << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return session.FindWindow("Open").empty(); }, 60.0)) << session.Log();

    // Where the dialog was, the painting shows again.
    std::string after;
    int32_t changed = 0;
    const bool redrawn = XvfbSession::WaitFor(
        [&] {
            after = session.Screenshot("after");
            changed = after.empty() ? 0 : session.DifferingPixels(open, after, area);
            return changed > area.width * area.height / 2;
        },
        60.0);
    EXPECT_TRUE(redrawn) << changed << " of " << area.width * area.height << " pixels changed: " << after << "\n"
                         << session.Log();
    // The panes are where they were: the toolbox in the lower left corner.
    const XvfbSession::Geometry toolbox{g.x, g.y + g.height - 170, 160, 170};
    EXPECT_LT(session.DifferingPixels(before, after, toolbox), toolbox.width * toolbox.height / 10) << after;

    EXPECT_TRUE(session.IsRunning()) << session.Log();
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace
