// An image another program put on the clipboard, pasted into a painting with paint on it:
// what the window shows after the paste, after hiding and showing the pasted layer, after
// fitting the page and after saving and opening the painting again is what a fresh full
// render gives. The references are the window's own full renders: the painting before the
// paste (the pasted layer hidden must look exactly like it, the paint around the picture
// keeps its lit relief) and the painting as opened anew, whose thumbnails are drawn from
// the layers as read.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

const std::string kPasteConvert = "/usr/bin/convert-im6.q16";

std::string PasteTrim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// A rectangle of the screen as ImageMagick's crop geometry.
struct Area {
    int32_t x, y, w, h;
    std::string Crop() const {
        return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
    }
};

// The canvas right of the tool panes, below the menu bar's strip, above the toolbox and
// left of the layer stack.
const Area kCanvas{368, 168, 560, 660};
// The pasted picture's place, (560, 452) to (720, 572), and the canvas around it.
const Area kAroundPicture[] = {
    {368, 168, 187, 660}, {725, 168, 203, 660}, {555, 168, 170, 279}, {555, 577, 170, 251},
};
// The docked layer stack grows upwards: the row of a layer added above the bottom one
// comes above it.
const Area kBottomThumbnail{1036, 595, 74, 53};
const Area kTopRow{994, 515, 140, 60};
struct Point {
    int32_t x, y;
};
const Point kTopEye{1016, 530};
// The layer transform panel's OK button, on the panel along the window's bottom.
const Point kPanelOk{475, 852};

class KelvranPaste : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvran-paste-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The largest difference (0 .. 1) between an area of two screenshots; 2 when it
    // cannot be measured.
    static double Difference(XvfbSession& session, const std::string& a, const std::string& b, const Area& area) {
        std::string text;
        if (session.Run({kPasteConvert, a, b, "-crop", area.Crop(), "+repage", "-compose", "difference", "-composite",
                         "-format", "%[fx:maxima]", "info:"},
                        &text) != 0)
            return 2.0;
        text = PasteTrim(text);
        return text.empty() ? 2.0 : std::atof(text.c_str());
    }

    // Screenshots until two in a row agree over the area: the window has settled. The
    // last one.
    std::string Settled(XvfbSession& session, const std::string& name, const Area& area) {
        std::string previous;
        std::string shot;
        const bool steady = XvfbSession::WaitFor(
            [&] {
                shot = session.Screenshot(name);
                if (shot.empty()) return false;
                const bool same = !previous.empty() && Difference(session, shot, previous, area) == 0.0;
                previous = folder_ + "/" + name + "-previous.png";
                std::filesystem::copy_file(shot, previous, std::filesystem::copy_options::overwrite_existing);
                return same;
            },
            20.0);
        EXPECT_TRUE(steady) << name;
        return shot;
    }

    // A click, and the pointer off the window again.
    int Click(XvfbSession& session, int32_t x, int32_t y) {
        const int clicked = session.Click(x, y);
        return clicked != 0 ? clicked : session.MoveAway();
    }

    std::string folder_;
};

TEST_F(KelvranPaste, APastedImageHiddenShownAndReopenedShowsAsAFreshRender) {
    const std::string picture = folder_ + "/picture.png";
    const std::string saved = folder_ + "/pasted.kvp";
    std::string painted;
    const std::string pastedCopy = folder_ + "/pasted.png";
    {
        XvfbSession session("kelvran-paste");
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        const std::string& window = session.Window();

        // Oil paint across the middle, where the picture will land: relief under the lights.
        ASSERT_EQ(session.KeyIn(window, "1"), 0);
        for (const int32_t y : {440, 480, 520, 560})
            ASSERT_EQ(session.Drag(420, y, 860, y + 30), 0) << session.Log();
        // The tool's outline follows the pointer: the pictures compared are of the painting alone.
        ASSERT_EQ(session.MoveAway(), 0);
        painted = folder_ + "/painted.png";
        std::filesystem::copy_file(Settled(session, "paste-painted", kCanvas), painted);

        // A 160 x 120 picture lands centred: the canvas's centre is the window's.
        ASSERT_EQ(session.Run({kPasteConvert, "-size", "160x120", "gradient:#E01010-#1010E0", picture}), 0);
        ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", picture}), 0);
        ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
        std::string shot;
        EXPECT_TRUE(session.ShotUntil("paste-pasted", [&](const std::string& p) {
            return Difference(session, p, painted, Area{630, 502, 20, 20}) > 0.2;
        }, &shot)) << session.Log();
        // The layer transform panel opened on the pasted layer: OK keeps the picture
        // where it landed.
        ASSERT_EQ(Click(session, kPanelOk.x, kPanelOk.y), 0);
        // The new row shows at once above the bottom one, whose place stays.
        EXPECT_TRUE(session.ShotUntil("paste-pasted", [&](const std::string& p) {
            return Difference(session, p, painted, kTopRow) > 0.2;
        }, &shot, 3.0)) << "no row for the pasted layer";
        const std::string pasted = Settled(session, "paste-pasted", kCanvas);
        // The paint around the picture keeps its relief and light: as before the paste.
        for (const Area& around : kAroundPicture)
            EXPECT_EQ(Difference(session, pasted, painted, around), 0.0) << "after the paste at " << around.Crop();
        std::filesystem::copy_file(pasted, pastedCopy);

        // Hidden, fitted, shown: each time what the painting shows afresh.
        struct Step {
            const char* name;
            const char* key;  // or a click on the top row's eye
            const std::string* expected;
        } steps[] = {
            {"paste-hidden", nullptr, &painted},
            {"paste-fitted", "d", &painted},
            {"paste-shown", nullptr, &pastedCopy},
            {"paste-hidden-again", nullptr, &painted},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.key)
                ASSERT_EQ(session.KeyIn(window, step.key), 0);
            else
                ASSERT_EQ(Click(session, kTopEye.x, kTopEye.y), 0);
            std::string now;
            EXPECT_TRUE(session.ShotUntil(step.name, [&](const std::string& p) {
                return Difference(session, p, *step.expected, kCanvas) == 0.0;
            }, &now, 10.0)) << Difference(session, now, *step.expected, kCanvas);
            EXPECT_EQ(Difference(session, now, pastedCopy, kBottomThumbnail), 0.0) << "bottom thumbnail";
        }

        // The dialog takes the keyboard before the keys come up.
        ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", window}), 0);
        ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+s"}), 0);
        std::string dialog;
        ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow("Save As")).empty(); }, 20.0))
            << session.Log();
        ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", dialog}), 0);
        ASSERT_EQ(session.Run({"xdotool", "key", "alt+n", "ctrl+a"}), 0);
        ASSERT_EQ(session.Run({"xdotool", "type", "--delay", "15", saved}, nullptr, 30.0), 0);
        ASSERT_EQ(session.Run({"xdotool", "key", "Return"}), 0);
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.FindWindow("pasted").empty(); }, 30.0))
            << session.Log();
        int status = -1;
        ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    }

    // Opened again: the canvas and the bottom layer's thumbnail as before the paste.
    XvfbSession session("kelvran-paste-reopened", {saved});
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("pasted", &window, &why)) << why;
    ASSERT_EQ(session.Run({"xdotool", "mousemove", "5", "5"}), 0);
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("paste-reopened", [&](const std::string& p) {
        return Difference(session, p, painted, kCanvas) == 0.0;
    }, &shot)) << Difference(session, shot, painted, kCanvas);
    // Drawn afresh from the layer as read: as in the window that saved it, paint and all.
    EXPECT_EQ(Difference(session, shot, pastedCopy, kBottomThumbnail), 0.0) << "bottom thumbnail after reopening";
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

TEST_F(KelvranPaste, APastedImageOpensTheTransformPanelAndUndoAfterOkTakesItAway) {
    XvfbSession session("kelvran-paste-panel");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string& window = session.Window();
    ASSERT_EQ(session.KeyIn(window, "1"), 0);
    ASSERT_EQ(session.Drag(420, 440, 860, 470), 0) << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    const std::string painted = folder_ + "/painted.png";
    std::filesystem::copy_file(Settled(session, "paste-panel-painted", kCanvas), painted);

    const std::string picture = folder_ + "/picture.png";
    ASSERT_EQ(session.Run({kPasteConvert, "-size", "160x120", "gradient:#E01010-#1010E0", picture}), 0);
    ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", picture}), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
    // The panel's buttons stand along the window's bottom, left of the middle, where the
    // tool picker and the paper were.
    const Area panelButtons{250, 845, 200, 15};
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("paste-panel-open", [&](const std::string& p) {
        return Difference(session, p, painted, panelButtons) > 0.2;
    }, &shot, 10.0)) << "no layer transform panel after the paste\n" << session.Log();

    // OK keeps the layer; Undo then takes it away: the painting as before.
    ASSERT_EQ(Click(session, kPanelOk.x, kPanelOk.y), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+z"), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    EXPECT_TRUE(session.ShotUntil("paste-panel-undone", [&](const std::string& p) {
        return Difference(session, p, painted, kCanvas) == 0.0;
    }, &shot, 20.0)) << Difference(session, shot, painted, kCanvas);
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace
