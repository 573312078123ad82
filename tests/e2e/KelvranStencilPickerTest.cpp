// The stencil picker in the real program on a virtual display: F opens it, a press on the
// default collection lists its shapes, and a shape dragged out onto the canvas lies there
// as a stencil once the button is up; the wheel scrolls its grid and Escape closes it. A
// FIFO among the user's shapes holds nothing up.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/XvfbSession.h"
#include "tests/support/FifoWatch.h"

namespace {

// The places of the picker's parts (its resource's layout).
constexpr int32_t kFirstCollectionY = 92 + 14;
constexpr int32_t kListX = 10 + 75;
constexpr int32_t kGridX = 180 + 3;
constexpr int32_t kGridY = 30 + 4;
constexpr int32_t kEntrySize = 96;

// How many pixels of the 120 x 120 square around the point differ between two shots.
int32_t PickerDifferences(XvfbSession& session, const std::string& before, const std::string& after, int32_t cx,
                          int32_t cy) {
    return session.DifferingPixels(before, after, XvfbSession::Geometry{cx - 60, cy - 60, 120, 120});
}

TEST(KelvranStencilPicker, AShapeDraggedOutOfTheDefaultCollectionLiesOnTheCanvas) {
    XvfbSession session("kelvran-stencil-picker");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& g = session.WindowGeometry();
    const auto [left, top] = KelvranLayout(g).StencilPicker();

    ASSERT_EQ(session.Key("f"), 0) << session.Log();
    ASSERT_FALSE(session.Screenshot("open").empty());
    // The default collection is the first in the list.
    ASSERT_EQ(session.Click(left + kListX, top + kFirstCollectionY), 0) << session.Log();
    const std::string before = session.Screenshot("collection");
    ASSERT_FALSE(before.empty());

    // The second entry (the first is the ruler) dragged to the canvas's lower left.
    const int32_t fromX = left + kGridX + kEntrySize + kEntrySize / 2;
    const int32_t fromY = top + kGridY + kEntrySize / 2;
    const int32_t toX = g.x + 200;
    const int32_t toY = g.y + g.height - 200;
    // Out of the grid, then in two jumps with pauses, as a hand carries it.
    const auto at = [](int32_t v) { return std::to_string(v); };
    ASSERT_EQ(session.Act({"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1", "sleep", "0.3", "mousemove",
                           at(fromX - 10), at(fromY + 10), "sleep", "0.3", "mousemove", at((fromX + toX) / 2),
                           at((fromY + toY) / 2), "sleep", "0.3", "mousemove", at(toX), at(toY), "sleep", "0.5",
                           "mouseup", "1"},
                          "release"),
              0)
        << session.Log();
    const std::string after = session.Screenshot("placed");
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(session.IsRunning()) << session.Log();
    // The stencil and its shadow changed the canvas around the drop point.
    EXPECT_GT(PickerDifferences(session, before, after, toX, toY), 1000) << after << "\n" << session.Log();

    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

// In each language: the wheel turned over the default collection's grid shows the
// entries below, and Escape closes the picker as it closes other panes.
TEST(KelvranStencilPicker, TheWheelScrollsTheGridAndEscapeClosesThePicker) {
    for (const KelvranLanguage& language : kKelvranLanguages) {
        SCOPED_TRACE(language.name);
        XvfbSession session(std::string("kelvran-stencil-picker-keys-") + language.name);
        ASSERT_TRUE(session.UseLanguage(language.name));
        std::string why;
        ASSERT_TRUE(session.Open(&why, 20.0, language.untitled)) << why;
        const auto [left, top] = KelvranLayout(session.WindowGeometry()).StencilPicker();
        const std::string closed = session.Screenshot("closed");
        ASSERT_FALSE(closed.empty());
        ASSERT_EQ(session.Key("f"), 0) << session.Log();
        ASSERT_EQ(session.Click(left + kListX, top + kFirstCollectionY), 0) << session.Log();
        // The grid's second row of entries, the pointer over the grid.
        const int32_t gridX = left + kGridX + kEntrySize;
        const int32_t gridY = top + kGridY + kEntrySize + kEntrySize / 2;
        ASSERT_EQ(session.MoveTo(gridX, gridY), 0) << session.Log();
        const std::string before = session.Screenshot("grid");
        ASSERT_FALSE(before.empty());
        ASSERT_GT(PickerDifferences(session, closed, before, gridX, gridY), 1000) << "no picker\n" << session.Log();
        // Two notches towards the user.
        ASSERT_EQ(session.Run({"xdotool", "click", "5", "click", "5"}), 0) << session.Log();
        std::string scrolled;
        EXPECT_TRUE(session.ShotUntil(
            "scrolled", [&](const std::string& png) { return PickerDifferences(session, before, png, gridX, gridY) > 1000; },
            &scrolled, 10.0))
            << "the grid did not scroll\n" << scrolled << "\n" << session.Log();
        ASSERT_EQ(session.Key("Escape"), 0) << session.Log();
        // The tool's outline, drawn at the pointer over the painting, out of the picture.
        ASSERT_EQ(session.MoveAway(), 0) << session.Log();
        std::string gone;
        EXPECT_TRUE(session.ShotUntil(
            "escaped", [&](const std::string& png) { return PickerDifferences(session, closed, png, gridX, gridY) < 100; },
            &gone, 10.0))
            << "the picker is still open\n" << gone << "\n" << session.Log();
        int status = -1;
        ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    }
}

// A FIFO named like a picture among the user's Basic Shapes, into which no program
// writes, is passed over without waiting on it: F opens the picker on the default
// collection, and Ctrl+Q then quits.
TEST(KelvranStencilPicker, AFifoAmongTheUsersShapesHoldsNothingUp) {
    XvfbSession session("kelvran-stencil-picker-fifo");
    const std::string shapes = session.Folder() + "/data/Kelvran Painter/Resources/Stencils/Basic Shapes";
    std::error_code made;
    ASSERT_TRUE(std::filesystem::create_directories(shapes, made)) << made.message();
    FifoWatch fifo(shapes + "/trap.png");
    ASSERT_TRUE(fifo.Made());
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const auto [left, top] = KelvranLayout(session.WindowGeometry()).StencilPicker();
    const std::string closed = session.Screenshot("fifo-closed");
    ASSERT_FALSE(closed.empty());
    ASSERT_EQ(session.Key("f"), 0) << session.Log();
    const std::string open = session.Screenshot("fifo-open");
    ASSERT_FALSE(open.empty());
    // The picker's collection list and grid stand where the canvas was.
    EXPECT_GT(session.DifferingPixels(closed, open, XvfbSession::Geometry{left, top, 300, 200}), 1000) << open;
    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+q"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
    EXPECT_EQ(fifo.Releases(), 0) << "the program waited on the FIFO\n" << session.Log();
}

}  // namespace
