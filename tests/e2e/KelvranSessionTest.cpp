// A painting session as an artist has it, on a virtual display and through real X input
// only: tools picked by their keys, strokes painted with the mouse, undo and redo, the
// painting saved under a new name through the save dialog, PNG and layered Photoshop
// exports through the export dialog's type popup, an image another program put on the
// clipboard pasted and left unsaved at quitting; then a second start with the saved file
// on the command line shows the same canvas, and a layered Photoshop file ImageMagick
// wrote opens through the open dialog. Every step waits for what it should bring, within a bounded time.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

// Compared right of the tool panes along the left edge (the tool controls, the tool
// picker and the clean brush, which rests where the pointer last left it) and below the
// menu bar's strip, whose undo and redo buttons follow each session's own history, and
// above the toolbox along the bottom edge, whose buttons light and lift with the tool and
// the pointer.
// Left of the docked layer stack, whose thumbnails are drawn afresh from the reopened layers.
const XvfbSession::Geometry kSessionCanvas{368, 168, 620, 660};

// ImageMagick's own programs: the names on PATH may belong to other packages.
const std::string kSessionConvert = "/usr/bin/convert-im6.q16";
const std::string kSessionIdentify = "/usr/bin/identify-im6.q16";

std::string SessionTrim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// The darkest grey (0 black .. 1 white) of a rectangle of a screenshot; 2 when it
// cannot be read.
double SessionDarkest(XvfbSession& session, const std::string& png, int32_t x, int32_t y, int32_t w, int32_t h) {
    std::string text;
    const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                             std::to_string(y);
    if (session.Run({kSessionConvert, png, "-crop", crop, "+repage", "-colorspace", "gray", "-format",
                     "%[fx:minima]", "info:"},
                    &text) != 0)
        return 2.0;
    text = SessionTrim(text);
    return text.empty() ? 2.0 : std::atof(text.c_str());
}

// Paint shows where the darkest grey of the rectangle is well below the paper's.
bool SessionHasPaint(XvfbSession& session, const std::string& png, int32_t x, int32_t y, int32_t w, int32_t h) {
    return SessionDarkest(session, png, x, y, w, h) < 0.8;
}

bool SessionIsBare(XvfbSession& session, const std::string& png, int32_t x, int32_t y, int32_t w, int32_t h) {
    const double darkest = SessionDarkest(session, png, x, y, w, h);
    return darkest > 0.9 && darkest <= 1.0;
}

// The largest difference (0 .. 1) between the canvases of two screenshots; 2 when it
// cannot be measured.
double SessionCanvasDifference(XvfbSession& session, const std::string& a, const std::string& b) {
    return session.LargestDifference(a, b, kSessionCanvas);
}

bool SessionNear(uint32_t rgb, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int32_t(rgb >> shift & 0xFF) - int32_t(want >> shift & 0xFF)) > 12) return false;
    }
    return true;
}

class KelvranSession : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvran-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Keeps the program's log beside the screenshots when a step failed.
    void KeepLog(XvfbSession& session, const std::string& name) {
        if (!HasFailure()) return;
        std::ofstream(std::string(ZORVIK_SCREENSHOTS_DIR) + "/" + name + ".log") << session.Log();
    }

    // A screenshot taken until the condition holds on it, at most `seconds`; the last
    // one in *shot.

    // A press, a drag in `steps` moves and a release, paced like a hand.

    // Ctrl+Q; when the save prompt asks about unsaved work, "n" answers "don't save".
    void QuitWithoutSaving(XvfbSession& session, const std::string& window) {
        ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", window}), 0);
        session.SkipState();
        ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+q"}), 0);
        // Either the program ends, or it goes idle with the prompt up.
        if (!session.AwaitState("key up", 2) && !session.IsRunning()) return;
        (void)session.KeyIn(window, "n");
    }

    // Waits for the dialog with this title and puts the keyboard in it; its window.
    std::string Dialog(XvfbSession& session, const std::string& title) {
        std::string dialog;
        if (!XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow(title)).empty(); }, 20.0)) return "";
        if (session.Run({"xdotool", "windowfocus", "--sync", dialog}) != 0) return "";
        return dialog;
    }

    // Picks the item of the dialog's file type popup whose text starts with `prefix`:
    // a click opens the popup, typing finds the item, Return takes it.
    bool PickType(XvfbSession& session, const std::string& dialog, const std::string& prefix) {
        XvfbSession::Geometry geometry;
        if (!session.GetGeometry(dialog, &geometry)) return false;
        const int32_t x = geometry.x + geometry.width / 2;
        const int32_t y = geometry.y + geometry.height - 22;
        return session.Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1", "sleep",
                            "0.5", "type", "--delay", "40", prefix}) == 0 &&
               session.Run({"xdotool", "key", "Return"}) == 0;
    }

    // Types the path into the dialog's name field and accepts it.
    bool Answer(XvfbSession& session, const std::string& path) {
        return session.Run({"xdotool", "key", "alt+n", "ctrl+a"}) == 0 &&
               session.Run({"xdotool", "type", "--delay", "15", path}, nullptr, 30.0) == 0 &&
               session.Run({"xdotool", "key", "Return"}) == 0;
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    std::string folder_;
};

TEST_F(KelvranSession, PaintUndoSaveExportPasteThenReopenAndOpenAPhotoshopFile) {
    const std::string saved = folder_ + "/Study One.kvp";
    const std::string png = folder_ + "/study.png";
    const std::string psd = folder_ + "/study.psd";
    const std::string pasted = folder_ + "/pasted.png";
    const std::string theirs = folder_ + "/theirs.psd";
    std::string canvasShot;
    {
        XvfbSession session("kelvran-session");
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        std::string window = session.Window();
        std::string shot;
        ASSERT_TRUE(session.ShotUntil("session-paper",
            [&](const std::string& s) { return SessionIsBare(session, s, 600, 480, 80, 60); }, &shot))
            << session.Log();

        // Three tools by their keys, a stroke each: the oil brush, the pencil and chalk.
        struct ToolStroke {
            const char* key;
            int32_t x0, y0, x1, y1;
        } strokes[] = {
            {"1", 300, 300, 780, 480},
            {"2", 300, 600, 780, 510},
            {"5", 300, 800, 780, 760},
        };
        int n = 0;
        for (const ToolStroke& s : strokes) {
            SCOPED_TRACE(s.key);
            ASSERT_EQ(session.KeyIn(window, s.key), 0) << session.Log();
            ASSERT_EQ(session.Drag(s.x0, s.y0, s.x1, s.y1), 0) << session.Log();
            const int32_t mx = (s.x0 + s.x1) / 2;
            const int32_t my = (s.y0 + s.y1) / 2;
            EXPECT_TRUE(session.ShotUntil("session-stroke-" + std::to_string(++n),
                [&](const std::string& p) { return SessionHasPaint(session, p, mx - 3, my - 8, 7, 17); }, &shot))
                << session.Log();
        }
        // The tool's outline follows the pointer over the canvas; the pictures compared
        // below are of the painting alone, so the pointer leaves the window first.
        ASSERT_EQ(session.MoveAway(), 0);
        // The last stroke may still be reaching the screen: the picture to come back to is
        // the steady one.
        std::string settled;
        EXPECT_TRUE(session.ShotUntil("session-painted",
            [&](const std::string& p) {
                const bool steady = !settled.empty() && SessionCanvasDifference(session, p, settled) == 0.0;
                if (!steady) {
                    settled = folder_ + "/settled.png";
                    std::filesystem::copy_file(p, settled, std::filesystem::copy_options::overwrite_existing);
                }
                return steady;
            },
            &shot))
            << session.Log();
        const std::string painted = shot;

        // Undo takes the last stroke away, redo brings it back exactly.
        ASSERT_EQ(session.KeyIn(window, "ctrl+z"), 0);
        EXPECT_TRUE(session.ShotUntil("session-undone",
            [&](const std::string& p) { return SessionIsBare(session, p, 520, 760, 40, 40); }, &shot))
            << session.Log();
        EXPECT_TRUE(SessionHasPaint(session, shot, 537, 547, 7, 17)) << "the earlier strokes stay";
        ASSERT_EQ(session.KeyIn(window, "ctrl+shift+z"), 0);
        EXPECT_TRUE(session.ShotUntil("session-redone",
            [&](const std::string& p) { return SessionCanvasDifference(session, p, painted) == 0.0; }, &shot))
            << session.Log();

        // Save under a new name: the dialog of the untitled painting.
        ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Save As", saved)) << session.Log();
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.FindWindow("Study One").empty(); }, 30.0))
            << session.Log();
        EXPECT_TRUE(Exists(saved));
        // The pointer off the window, so that no tool outline is on the canvas.
        ASSERT_EQ(session.MoveAway(), 0);
        std::string previous;
        EXPECT_TRUE(session.ShotUntil("session-saved",
            [&](const std::string& p) {
                const bool steady = !previous.empty() && SessionCanvasDifference(session, p, previous) == 0.0;
                if (!steady) {
                    previous = folder_ + "/previous.png";
                    std::filesystem::copy_file(p, previous, std::filesystem::copy_options::overwrite_existing);
                }
                return steady;
            },
            &canvasShot))
            << session.Log();

        // Exports: PNG, then a layered Photoshop file, each picked in the type popup.
        struct Export {
            const char* type;
            const std::string& path;
        } exports[] = {{"PNG", png}, {"Photo", psd}};
        for (const Export& e : exports) {
            SCOPED_TRACE(e.type);
            ASSERT_EQ(session.KeyIn(window, "ctrl+e", XvfbSession::KeyBrings::kDialog), 0);
            const std::string dialog = Dialog(session, "Save As");
            ASSERT_FALSE(dialog.empty()) << session.Log();
            ASSERT_TRUE(PickType(session, dialog, e.type));
            ASSERT_TRUE(Answer(session, e.path));
            EXPECT_TRUE(XvfbSession::WaitFor([&] { return Exists(e.path) && session.FindWindow("Save As").empty(); },
                                             30.0))
                << session.Log();
            // The export has ended before the next key, which the program would not take
            // while it writes.
            ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
        }
        std::string listing;
        EXPECT_EQ(session.Run({kSessionIdentify, "-format", "%m %w %h\\n", png}, &listing), 0);
        EXPECT_EQ(listing, "PNG 1024 768\n");
        // The merged image and the painting's one layer.
        EXPECT_EQ(session.Run({kSessionIdentify, "-format", "%m %w %h\\n", psd}, &listing), 0);
        EXPECT_EQ(listing.rfind("PSD 1024 768\nPSD ", 0), 0u) << listing;
        // The exported picture is the canvas on the screen.
        std::string exportedShot;
        EXPECT_EQ(session.Run({kSessionConvert, png, "-crop", "16x16+412+262", "+repage", "-colorspace", "gray",
                               "-format", "%[fx:minima]", "info:"},
                              &exportedShot),
                  0);
        EXPECT_LT(std::atof(exportedShot.c_str()), 0.8) << "the first stroke in the PNG";

        // Another program's picture on the clipboard, pasted: a new layer, centred.
        ASSERT_EQ(session.Run({kSessionConvert, "-size", "160x120", "xc:#E01010", pasted}), 0);
        ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", pasted}), 0);
        ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
        uint32_t rgb = 0;
        EXPECT_TRUE(session.ShotUntil("session-pasted",
            [&](const std::string& p) { return session.PixelAt(p, 640, 512, &rgb) && SessionNear(rgb, 0xE01010); },
            &shot))
            << std::hex << rgb << "\n" << session.Log();
        // The paste opened the layer transform panel, which holds the keys until it is
        // closed: Return applies it, and the quit key reaches the window after it.
        ASSERT_EQ(session.KeyIn(window, "Return"), 0);

        QuitWithoutSaving(session, window);
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 30.0)) << session.Log();
        EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
        KeepLog(session, "kelvran-session");
    }

    // The saved painting named on the command line: the same canvas, pixel for pixel.
    XvfbSession session("kelvran-session-reopened", {saved});
    std::string window;
    std::string why;
    ASSERT_TRUE(session.StartAndWaitForWindow("Study One", &window, &why)) << why;
    ASSERT_EQ(session.Run({"xdotool", "mousemove", "5", "5"}), 0);
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("session-reopened",
        [&](const std::string& p) { return SessionCanvasDifference(session, p, canvasShot) == 0.0; }, &shot))
        << SessionCanvasDifference(session, shot, canvasShot) << "\n" << session.Log();

    // A layered file ImageMagick wrote: green paper and a blue square at (60, 60).
    ASSERT_EQ(session.Run({kSessionConvert, "-size", "320x240", "xc:#20A040", "(", "-size", "320x240", "xc:#20A040",
                           "-set", "label", "paper", ")", "(", "-size", "100x100", "xc:#2040E0", "-set", "label",
                           "square", "-repage", "+60+60", ")", "-depth", "8", "-compress", "RLE", theirs}),
              0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
    // The window was not placed by Open: what the open shows is awaited below.
    ASSERT_TRUE(session.AnswerFileDialog("Open", theirs, XvfbSession::AnswerWaits::kForDialog)) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.FindWindow("theirs").empty(); }, 30.0)) << session.Log();
    // Centred in the window: the canvas from (480, 392).
    uint32_t square = 0;
    uint32_t paper = 0;
    EXPECT_TRUE(session.ShotUntil("session-theirs",
        [&](const std::string& p) {
            return session.PixelAt(p, 590, 502, &square) && session.PixelAt(p, 750, 600, &paper) &&
                   SessionNear(square, 0x2040E0) && SessionNear(paper, 0x20A040);
        },
        &shot))
        << std::hex << square << " " << paper << "\n" << session.Log();

    QuitWithoutSaving(session, window);
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 30.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();
    KeepLog(session, "kelvran-session-reopened");
}

}  // namespace
