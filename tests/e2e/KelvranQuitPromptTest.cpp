// Quitting with unsaved work through the real window: a stroke painted with the mouse,
// the about pane shown over it and closed, then Ctrl+Q brings up the save prompt (its
// bare face is seen on the screen) and "n" answers "don't save", which ends the program
// with status 0. And quitting with a menu or the transform panel still open, whatever
// the prompt is answered, ends as cleanly.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// After Ctrl+Q: the save prompt shows over the window centred at (cx, cy), the program
// running, and "n" answers "don't save", which ends it with status 0. The prompt (480 x
// 150) is centred; below its texts and above its buttons lies a band of the panel's bare
// face, light grey where the canvas was white.
void ExpectPromptThenDontSave(XvfbSession& session, int32_t cx, int32_t cy) {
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
    EXPECT_TRUE(shown) << "the save prompt, " << shot << "\n" << session.Log();
    EXPECT_TRUE(session.IsRunning()) << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "n"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
}

TEST(KelvranQuitPrompt, CtrlQAsksAboutAPaintedStrokeAndNQuits) {
    XvfbSession session("kelvran-quit-prompt");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& geometry = session.WindowGeometry();
    const int32_t cx = geometry.x + geometry.width / 2;
    const int32_t cy = geometry.y + geometry.height / 2;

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
    ExpectPromptThenDontSave(session, cx, cy);
}

// Keys pressed as the save question fades are never lost, nor left to the window: Escape
// closes the question Ctrl+N brought up and F11 pressed at once (the window's own key that
// pauses the heartbeat, which the painting takes as doing nothing) ends the fade, so the
// question goes; Ctrl+Q is answered (it asks, F11 at once showing the question whole),
// and "n" quits.
TEST(KelvranQuitPrompt, EscapeAndF11AsTheQuestionGoesLeaveCtrlQAnswered) {
    XvfbSession session("kelvran-quit-after-f11");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& geometry = session.WindowGeometry();
    const int32_t cx = geometry.x + geometry.width / 2;
    const int32_t cy = geometry.y + geometry.height / 2;
    // The question's bare face, in the band between its texts and its buttons, over white
    // canvas (the stroke lies above it).
    const auto questionShows = [&](const std::string& png) {
        const double face = QuitMeanGrey(session, png, cx - 200, cy - 10, 400, 30);
        return face > 0.8 && face < 0.93;
    };
    constexpr double kAnswered = 60.0;
    ASSERT_EQ(session.Drag(cx - 200, cy - 40, cx + 200, cy - 40, 20), 0) << session.Log();

    ASSERT_EQ(session.Act({"xdotool", "key", "ctrl+n"}, "key up", 2, kAnswered), 0) << session.Log();
    std::string shot;
    ASSERT_TRUE(session.ShotUntil("f11-question", questionShows, &shot, 20.0)) << shot << "\n" << session.Log();
    // One xdotool run: F11 comes while the question fades out.
    ASSERT_EQ(session.Act({"xdotool", "key", "Escape", "F11"}, "key up", 2, kAnswered), 0) << session.Log();
    EXPECT_TRUE(session.ShotUntil(
        "f11-question-gone", [&](const std::string& png) { return !questionShows(png); }, &shot, 20.0))
        << "the question stayed: " << shot << "\n" << session.Log();

    // F11 as the question appears ends its fade: the question shows whole at once.
    ASSERT_EQ(session.Act({"xdotool", "key", "ctrl+q", "F11"}, "key up", 3, kAnswered), 0) << session.Log();
    EXPECT_TRUE(session.ShotUntil("f11-quit-question", questionShows, &shot, 20.0))
        << "Ctrl+Q did not ask: " << shot << "\n" << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "n"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 30.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
}

// Quitting with something still open over the painting ends cleanly, whatever the save
// prompt is answered: an exit status of 0 and no report of the address sanitizer the
// program runs under. A menu open over the tool picker's preview (the window made low
// enough that the Edit menu reaches it) is drawn over while the panes go one by one.
TEST(KelvranQuitWithSomethingOpen, EndsCleanlyWhateverThePromptIsAnswered) {
    enum class Open { kEditMenu, kTransformPanel };
    struct Case {
        const char* name;
        int32_t windowHeight;  // 0: as it opens
        Open open;
        std::function<void(XvfbSession&, const std::string& saveAs)> quit;
        bool saves;
    };
    const auto dontSave = [](XvfbSession& session, const std::string&) {
        ASSERT_TRUE(session.RequestQuit()) << session.Log();
        ASSERT_EQ(session.Run({"xdotool", "key", "n"}), 0);
    };
    // Ctrl+Q is the menu's while it is open; then the prompt's Cancel keeps the program.
    const auto cancelFirst = [](XvfbSession& session, const std::string&) {
        ASSERT_EQ(session.Key("ctrl+q"), 0) << session.Log();
        ASSERT_TRUE(session.IsRunning()) << session.Log();
        ASSERT_EQ(session.Key("Escape"), 0) << session.Log();
        ASSERT_EQ(session.Key("ctrl+q"), 0) << session.Log();
        ASSERT_EQ(session.Key("Escape"), 0) << session.Log();
        ASSERT_TRUE(session.IsRunning()) << "Cancel keeps the program\n" << session.Log();
        ASSERT_EQ(session.Key("ctrl+q"), 0) << session.Log();
        ASSERT_EQ(session.Run({"xdotool", "key", "n"}), 0);
    };
    const auto save = [](XvfbSession& session, const std::string& saveAs) {
        ASSERT_TRUE(session.RequestQuit()) << session.Log();
        ASSERT_EQ(session.Run({"xdotool", "key", "y"}), 0);
        std::string dialog;
        ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow("Save As")).empty(); }, 20.0))
            << session.Log();
        ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", dialog, "sleep", "0.3", "key", "alt+n", "ctrl+a"}),
                  0);
        ASSERT_EQ(session.Run({"xdotool", "type", "--delay", "15", saveAs}, nullptr, 30.0), 0);
        ASSERT_EQ(session.Run({"xdotool", "key", "Return"}), 0);
    };
    const Case cases[] = {
        {"a menu over the tool picker, Don't Save", 440, Open::kEditMenu, dontSave, false},
        {"a menu, Ctrl+Q, Cancel, Don't Save", 0, Open::kEditMenu, cancelFirst, false},
        {"the transform panel, Don't Save", 0, Open::kTransformPanel, dontSave, false},
        {"the transform panel, Save", 0, Open::kTransformPanel, save, true},
    };
    int32_t run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XvfbSession session("kelvran-quit-open-" + std::to_string(run++));
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        XvfbSession::Geometry g = session.WindowGeometry();
        if (c.windowHeight > 0) {
            ASSERT_EQ(session.Run({"xdotool", "windowsize", "--sync", session.Window(), std::to_string(g.width),
                                   std::to_string(c.windowHeight)}),
                      0);
            ASSERT_TRUE(XvfbSession::WaitFor(
                [&] { return session.GetGeometry(session.Window(), &g) && g.height == c.windowHeight; }, 10.0));
        }
        // A stroke, so that quitting asks about the changes.
        ASSERT_EQ(session.Drag(g.x + 300, g.y + 150, g.x + 500, g.y + 170, 5), 0) << session.Log();
        // The Edit menu, and from it the transform panel.
        ASSERT_EQ(session.Click(g.x + 60, g.y + 10), 0) << session.Log();
        if (c.open == Open::kTransformPanel) {
            ASSERT_EQ(session.Click(g.x + 93, g.y + 212), 0) << session.Log();
        }
        const std::string saveAs = session.Folder() + "/home/kept.kvp";
        c.quit(session, saveAs);
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 30.0)) << session.Log();
        EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
        EXPECT_EQ(session.Log().find("Sanitizer"), std::string::npos) << session.Log();
        if (c.saves) {
            EXPECT_TRUE(std::filesystem::exists(saveAs)) << "Save keeps the painting\n" << session.Log();
        }
    }
}

}  // namespace

// A reference image moved on a painting just saved with it: what the file keeps of the
// reference changed, so Ctrl+Q asks before the move is lost.
TEST(KelvranQuitReference, CtrlQAsksAboutAMovedReference) {
    XvfbSession session("kelvran-quit-reference");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& geometry = session.WindowGeometry();
    const int32_t cx = geometry.x + geometry.width / 2;
    const int32_t cy = geometry.y + geometry.height / 2;
    // Types the path into the file dialog of the title once it shows.
    const auto choose = [&](const std::string& title, const std::string& path) {
        std::string dialog;
        ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow(title)).empty(); }, 20.0))
            << title << "\n" << session.Log();
        ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", dialog, "sleep", "0.3", "key", "alt+n", "ctrl+a"}),
                  0);
        ASSERT_EQ(session.Run({"xdotool", "type", "--delay", "15", path}, nullptr, 30.0), 0);
        ASSERT_EQ(session.Run({"xdotool", "key", "Return"}), 0);
    };
    // The reference's box once two screenshots in a row agree on it (it comes in animated).
    int32_t x = 0, y = 0, w = 0, h = 0;
    const auto settle = [&] {
        std::string box;
        return XvfbSession::WaitFor(
            [&] {
                const std::string shot = session.Screenshot("reference");
                std::string out;
                // The left part only: the colour wheel holds the colour too.
                if (shot.empty() || session.Run({kQuitConvert, shot, "-crop", "800x1024+0+0", "+repage", "-fuzz", "4%",
                                                 "-fill", "white", "+opaque", "#D02090", "-format", "%@", "info:"},
                                                &out) != 0)
                    return false;
                if (std::sscanf(out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w < 20 || h < 20) return false;
                const bool steady = out == box;
                box = out;
                return steady;
            },
            20.0);
    };

    const std::string picture = session.Folder() + "/reference.png";
    ASSERT_EQ(session.Run({kQuitConvert, "-size", "300x240", "xc:#D02090", picture}), 0);
    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+r"}), 0);
    choose("Open", picture);
    ASSERT_TRUE(settle()) << session.Log();
    // Saved with the reference: nothing is left to ask about.
    const std::string painting = session.Folder() + "/with-reference";
    // The dialog takes the keyboard before the keys come up.
    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+s"}), 0) << session.Log();
    choose("Save As", painting);
    EXPECT_TRUE(XvfbSession::WaitFor(
        [&] { return access((painting + ".kvp").c_str(), R_OK) == 0 && session.FindWindow("Save As").empty(); },
        20.0))
        << session.Log();

    // Moved up by its centre, clear of the prompt's face below.
    const int32_t x0 = x;
    ASSERT_EQ(session.Run({"xdotool", "key", "1"}), 0);  // a painting tool: the pane's own drag
    ASSERT_EQ(session.Drag(x + w / 2, y + h / 2, x + w / 2 + 60, y + h / 2 - 50, 10), 0) << session.Log();
    ASSERT_TRUE(settle()) << session.Log();
    ASSERT_EQ(x, x0 + 60) << session.Log();

    ASSERT_EQ(session.Key("ctrl+q"), 0) << session.Log();
    ExpectPromptThenDontSave(session, cx, cy);
}
