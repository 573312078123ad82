// The layer stack through the real window as a new user meets it: in a painting whose
// groups nest to the limit a new group goes no deeper, whatever layer is current, and
// the painting saved afterwards opens again; a merge taken back with Ctrl+Z shows every
// row as it was before the merge, its name and all.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

// The painting of the corpus whose 100 groups nest around one red paint layer, with
// the header this program writes.
void WriteGroupsAtTheLimit(const std::string& path) {
    std::ifstream in(std::string(ZORVIK_FUZZ_CORPUS_DIR) + "/painting_file/current_groups_at_depth_limit.paint",
                     std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string testLine = "Zorvik test painting";
    const size_t at = bytes.find(testLine);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, testLine.size(), "Kelvran Painter");
    std::ofstream(path, std::ios::binary) << bytes;
}

// The painting's red as the lit canvas shows it.
bool IsRed(uint32_t rgb) { return (rgb >> 16) > 0xA0 && (rgb >> 8 & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }

// Starts the program on the painting and waits for its red layer in the middle of the
// canvas; the window in *window.
void OpenRedPainting(XvfbSession& session, const std::string& title, std::string* window) {
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow(title, window, &why)) << why;
    ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", *window}), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    const auto red = [&](const std::string& png) {
        uint32_t rgb = 0;
        return session.PixelAt(png, 640, 512, &rgb) && IsRed(rgb);
    };
    std::string shot;
    ASSERT_TRUE(session.ShotUntil("opened", red, &shot)) << session.Log();
}

class KelvranLayers : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvran-layers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
};

// The layer stack's menu, at the stack's top-left corner, then its New Group.
void NewGroupFromTheStacksMenu(XvfbSession& session) {
    ASSERT_EQ(session.Click(1037, 138), 0) << session.Log();
    ASSERT_EQ(session.Click(955, 186), 0) << session.Log();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// With the paint layer current a new group would nest 101 deep: refused with an alert.
// Ctrl+Down steps to the end markers below it; New Group there makes an empty group
// right above the marker, shallower than the limit, and Ctrl+Z takes only that group
// away: the red layer stays, and what Ctrl+S saved opens again.
TEST_F(KelvranLayers, NewGroupWithAGroupMarkerCurrentNestsNoDeeperThanAPaintingOpens) {
    const std::string path = folder_ + "/deep.paint";
    ASSERT_NO_FATAL_FAILURE(WriteGroupsAtTheLimit(path));
    const std::string refused = "The groups could not be nested deeper.";
    {
        XvfbSession session("kelvran-layers-new-group", {path});
        std::string window;
        ASSERT_NO_FATAL_FAILURE(OpenRedPainting(session, "deep", &window));
        ASSERT_NO_FATAL_FAILURE(NewGroupFromTheStacksMenu(session));
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return Count(session.Log(), refused) == 1; }, 20.0))
            << session.Log();
        for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(session.KeyIn(window, "ctrl+Down"), 0);
        ASSERT_NO_FATAL_FAILURE(NewGroupFromTheStacksMenu(session));
        ASSERT_EQ(session.KeyIn(window, "ctrl+s"), 0);
        ASSERT_EQ(session.KeyIn(window, "ctrl+z"), 0);
        ASSERT_EQ(session.MoveAway(), 0);
        uint32_t rgb = 0;
        ASSERT_TRUE(session.PixelAt(session.Screenshot("undone"), 640, 512, &rgb));
        EXPECT_TRUE(IsRed(rgb)) << std::hex << rgb << ": the undo took the paint layer away";
        EXPECT_EQ(Count(session.Log(), refused), 1u) << session.Log();
        int status = 0;
        EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    }
    XvfbSession again("kelvran-layers-new-group-reopened", {path});
    std::string window;
    ASSERT_NO_FATAL_FAILURE(OpenRedPainting(again, "deep", &window));
    EXPECT_EQ(again.Log().find("could not be opened"), std::string::npos) << again.Log();
    int status = 0;
    EXPECT_TRUE(again.TerminateDiscarding(&status)) << again.Log();
}

// A stroke, a new layer named through its information pane, Merge Down there, then
// Ctrl+Z: with the named layer current again the layer stack looks as before the merge.
// The merge gave the kept layer the lower one's name (none); undo gives it its own back.
TEST_F(KelvranLayers, AMergeTakenBackShowsEveryRowAsBefore) {
    XvfbSession session("kelvran-layers-merge-undo");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string window = session.Window();
    ASSERT_EQ(session.KeyIn(window, "1"), 0);
    ASSERT_EQ(session.Drag(500, 450, 800, 480), 0) << session.Log();
    ASSERT_EQ(session.KeyIn(window, "ctrl+l"), 0);
    // The new top row's information button; the name field takes what is typed.
    ASSERT_EQ(session.MoveTo(1134, 530), 0);
    ASSERT_EQ(session.Click(1134, 530), 0);
    ASSERT_EQ(session.Run({"xdotool", "type", "--delay", "15", "top"}), 0);
    ASSERT_EQ(session.Key("Return"), 0);
    ASSERT_EQ(session.MoveAway(), 0);

    // The rows of the stack, below its menu button and above its new-layer button.
    const XvfbSession::Geometry rows{1000, 500, 150, 155};
    const std::string named = folder_ + "/named.png";
    std::string shot;
    ASSERT_TRUE(session.ShotUntil("named", [&](const std::string& png) {
        // Settled: two shots in a row alike.
        const bool same = std::filesystem::exists(named) && session.DifferingPixels(named, png, rows) == 0;
        std::filesystem::copy_file(png, named, std::filesystem::copy_options::overwrite_existing);
        return same;
    }, &shot));

    // The named row grew by its label: its information button stands higher.
    ASSERT_EQ(session.Click(1134, 518), 0);
    ASSERT_EQ(session.Click(960, 622), 0) << "Merge Down";
    ASSERT_EQ(session.MoveAway(), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+z"), 0);
    // The named layer's thumbnail, clicked, makes it current again.
    ASSERT_EQ(session.Click(1078, 538), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    EXPECT_TRUE(session.ShotUntil(
        "undone", [&](const std::string& png) { return session.DifferingPixels(named, png, rows) == 0; }, &shot))
        << "the rows differ from before the merge";
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace
