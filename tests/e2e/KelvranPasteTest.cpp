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
        return session.LargestDifference(a, b, {area.x, area.y, area.w, area.h});
    }

    // Screenshots until two in a row agree over the area: the window has settled. The
    // last one.
    static std::string Settled(XvfbSession& session, const std::string& name, const Area& area) {
        const std::string shot = session.Settled(name, {area.x, area.y, area.w, area.h}, 2, 60.0);
        EXPECT_FALSE(shot.empty()) << name << " did not settle";
        return shot.empty() ? session.Screenshot(name) : shot;
    }

    // One oil stroke across the middle, where the picture will land; the settled canvas
    // afterwards is copied to `painted`.
    void PaintStroke(XvfbSession& session, const std::string& shot, const std::string& painted) {
        ASSERT_EQ(session.KeyIn(session.Window(), "1"), 0);
        ASSERT_EQ(session.Drag(420, 440, 860, 470), 0) << session.Log();
        // The tool's outline follows the pointer: the pictures compared are of the painting alone.
        ASSERT_EQ(session.MoveAway(), 0);
        std::filesystem::copy_file(Settled(session, shot, kCanvas), painted);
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
            // The canvas is shown before the layer stack's rows are: both are awaited.
            std::string now;
            EXPECT_TRUE(session.ShotUntil(step.name, [&](const std::string& p) {
                return Difference(session, p, *step.expected, kCanvas) == 0.0 &&
                       Difference(session, p, pastedCopy, kBottomThumbnail) == 0.0;
            }, &now, 10.0)) << "canvas " << Difference(session, now, *step.expected, kCanvas) << ", bottom thumbnail "
                            << Difference(session, now, pastedCopy, kBottomThumbnail);
        }

        ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Save As", saved)) << session.Log();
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
    // The canvas as before the paste, and the bottom layer's thumbnail drawn afresh from
    // the layer as read: as in the window that saved it, paint and all. The canvas is
    // shown before the layer stack's rows are, so both are awaited.
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("paste-reopened", [&](const std::string& p) {
        return Difference(session, p, painted, kCanvas) == 0.0 &&
               Difference(session, p, pastedCopy, kBottomThumbnail) == 0.0;
    }, &shot)) << "canvas " << Difference(session, shot, painted, kCanvas) << ", bottom thumbnail after reopening "
               << Difference(session, shot, pastedCopy, kBottomThumbnail);
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

TEST_F(KelvranPaste, APastedImageOpensTheTransformPanelAndUndoAfterOkTakesItAway) {
    XvfbSession session("kelvran-paste-panel");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string& window = session.Window();
    const std::string painted = folder_ + "/painted.png";
    ASSERT_NO_FATAL_FAILURE(PaintStroke(session, "paste-panel-painted", painted));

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

// The number of times `text` stands in `log`.
size_t Count(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
}

// A picture of 5000 x 7000 16-bit pixels offered as image/png, its PNG stored without
// compression (200 MB through the clipboard), pasted with the program's address space held
// 100 or 300 MB above what it maps: wherever memory runs out first, on the window system's
// bytes or on the program's copy of them, the paste is told once, in the words for memory,
// and the program goes on to quit when asked. Closer to the limit a sanitizer's own
// allocator cannot run.
TEST_F(KelvranPaste, APasteShortOfMemoryIsToldOnceAsMemoryAndTheProgramGoesOn) {
    const std::string picture = folder_ + "/large.png";
    {
        XvfbSession maker("kelvran-paste-short-picture");
        const std::string script =
            "import struct, sys, zlib\n"
            "w, h = 5000, 7000\n"
            "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
            "data = zlib.compress((b'\\0' + bytes(w * 6)) * h, 0)\n"
            "head = struct.pack('>IIBBBBB', w, h, 16, 2, 0, 0, 0)\n"
            "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', head)"
            " + chunk(b'IDAT', data) + chunk(b'IEND', b''))\n";
        ASSERT_EQ(maker.Run({"python3", "-c", script, picture}, nullptr, 120.0), 0);
    }
    for (const int headroomMb : {100, 300}) {
        SCOPED_TRACE(std::to_string(headroomMb) + " MB to spare");
        XvfbSession session("kelvran-paste-short-" + std::to_string(headroomMb));
        // A sanitizer's allocator answers memory running out as the system's does.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        session.AddEnvironment(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                               ":allocator_may_return_null=1");
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        const std::string& window = session.Window();
        ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", picture}), 0);
        std::string pid;
        ASSERT_EQ(session.Run({"xdotool", "getwindowpid", window}, &pid), 0);
        pid = pid.substr(0, pid.find('\n'));
        std::string mapped;
        ASSERT_EQ(session.Run({"awk", "/^VmSize:/ { print $2 }", "/proc/" + pid + "/status"}, &mapped), 0);
        const long long limit = (std::stoll(mapped) + headroomMb * 1024LL) * 1024LL;
        ASSERT_EQ(session.Run({"prlimit", "--pid", pid, "--as=" + std::to_string(limit) + ":unlimited"}), 0);
        ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return Count(session.Log(), "not enough memory") > 0; }, 60.0))
            << session.Log();
        ASSERT_EQ(session.Run({"prlimit", "--pid", pid, "--as=unlimited:unlimited"}), 0);
        // The program goes on: it answers a key, and quits when asked.
        ASSERT_EQ(session.KeyIn(window, "ctrl+0"), 0) << session.Log();
        const std::string log = session.Log();
        EXPECT_EQ(Count(log, "There is not enough memory."), 1u) << log;
        EXPECT_EQ(Count(log, "The picture could not be pasted."), 1u) << log;
        EXPECT_EQ(Count(log, "not supported"), 0u) << log;
        // The toolkit's reader keeps what it held when its allocation failed (its code
        // has no unwinding cleanups), which a leak checker tells at the end: the exit
        // status is not this test's.
        int status = -1;
        ASSERT_TRUE(session.Terminate(&status)) << session.Log();
    }
}

// The layer transform panel that a paste or an import opens holds the window's mouse and
// keys for as long as it is open, as it does opened from the Edit menu, although both open
// it while their progress pane covers the window: Escape discards the new layer, Ctrl+Z
// steps the panel's own history and leaves the stroke below, 'h' mirrors, a drag lights
// the step-back button, Ctrl+N does nothing, Return applies; then the painting's own undo
// and redo walk back over the paste and the stroke and forward again.
enum class PanelOpening { kPaste, kImport };

class KelvranTransformPanel : public KelvranPaste, public ::testing::WithParamInterface<PanelOpening> {
protected:
    // Opens the panel on a 160 x 120 picture, blue left half, red right half, and waits
    // until the picture has been read and the panel has faded in: keys and clicks that
    // come sooner are the fade's.
    void OpenPanel(XvfbSession& session, const std::string& picture) {
        ASSERT_NO_FATAL_FAILURE(StartPanel(session, picture));
        ASSERT_EQ(session.AwaitWork(), 0) << "the panel never finished opening\n" << session.Log();
    }
    void StartPanel(XvfbSession& session, const std::string& picture) {
        const std::string& window = session.Window();
        if (GetParam() == PanelOpening::kPaste) {
            ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", picture}), 0);
            ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
            return;
        }
        // File, then its item "Import Image as Layer…", then the open dialog.
        ASSERT_EQ(Click(session, kFileTitle.x, kFileTitle.y), 0);
        // The dialog takes the program before it answers the click.
        ASSERT_EQ(session.Run({"xdotool", "mousemove", std::to_string(kImportItem.x), std::to_string(kImportItem.y),
                               "click", "1"}),
                  0);
        ASSERT_TRUE(session.AnswerFileDialog("Open", picture, XvfbSession::AnswerWaits::kForDialog)) << session.Log();
    }
    // Whether the panel's buttons stand along the window's bottom, where the toolbox was.
    static bool PanelShown(XvfbSession& session, const std::string& shot, const std::string& painted) {
        return Difference(session, shot, painted, kPanelButtons) > 0.2;
    }
    // Whether the picture's left half shows its red (mirrored) rather than its blue.
    static bool LeftHalfRed(XvfbSession& session, const std::string& shot) {
        uint32_t rgb = 0;
        return session.PixelAt(shot, kPictureLeftHalf.x, kPictureLeftHalf.y, &rgb) && (rgb >> 16 & 0xFF) > (rgb & 0xFF);
    }

    // Window places (the window at (128, 128)).
    static constexpr Point kFileTitle{148, 138};
    static constexpr Point kImportItem{218, 331};
    static constexpr Point kPictureLeftHalf{600, 540};
    static constexpr Area kPanelButtons{250, 845, 200, 15};
    // The panel's step-back button.
    static constexpr Area kStepBack{240, 845, 60, 16};
    // The stroke left of the picture.
    static constexpr Area kStrokeBeside{420, 436, 120, 40};
    static constexpr Area kWindow{128, 128, 1024, 768};
};

TEST_P(KelvranTransformPanel, HoldsTheWindowUntilClosedAndLeavesTheHistorySound) {
    const std::string name = GetParam() == PanelOpening::kPaste ? "panel-paste" : "panel-import";
    XvfbSession session("kelvran-" + name);
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string& window = session.Window();
    ASSERT_EQ(session.MoveAway(), 0);
    const std::string fresh = folder_ + "/fresh.png";
    std::filesystem::copy_file(Settled(session, "fresh", kCanvas), fresh);
    const std::string painted = folder_ + "/painted.png";
    ASSERT_NO_FATAL_FAILURE(PaintStroke(session, "painted", painted));
    const std::string picture = folder_ + "/picture.png";
    ASSERT_EQ(session.Run({kPasteConvert, "-size", "160x120", "xc:#E01010", "-fill", "#1010E0", "-draw",
                           "rectangle 0,0 79,119", picture}),
              0);

    // Escape: the panel goes and the new layer with it.
    ASSERT_NO_FATAL_FAILURE(OpenPanel(session, picture));
    std::string shot;
    ASSERT_TRUE(session.ShotUntil("open", [&](const std::string& p) { return PanelShown(session, p, painted); },
                                  &shot))
        << session.Log();
    ASSERT_EQ(session.KeyIn(window, "Escape"), 0);
    EXPECT_TRUE(session.ShotUntil("discarded", [&](const std::string& p) {
        return Difference(session, p, painted, kCanvas) == 0.0 && Difference(session, p, painted, kTopRow) == 0.0;
    }, &shot)) << "Escape left the panel or the layer: " << Difference(session, shot, painted, kCanvas);

    ASSERT_NO_FATAL_FAILURE(OpenPanel(session, picture));
    ASSERT_TRUE(session.ShotUntil("reopened", [&](const std::string& p) { return PanelShown(session, p, painted); },
                                  &shot))
        << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    const std::string opened = folder_ + "/opened.png";
    std::filesystem::copy_file(Settled(session, "opened", kWindow), opened);
    ASSERT_FALSE(LeftHalfRed(session, opened));
    std::string before = opened;

    // Each step while the panel is open, and what the window then shows.
    struct Step {
        const char* name;
        const char* key;  // or a drag across the picture
        int32_t mirrored;  // -1: the picture has moved off the point looked at
        bool stepBackLit;
    } steps[] = {
        {"ctrl-z-at-the-start", "ctrl+z", 0, false},
        {"h", "h", 1, true},
        {"ctrl-z-after-h", "ctrl+z", 0, false},
        {"drag", nullptr, -1, true},
        {"ctrl-n", "ctrl+n", -1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key) {
            ASSERT_EQ(session.KeyIn(window, step.key), 0);
        } else {
            ASSERT_EQ(session.Drag(600, 500, 650, 530, 12), 0);
            ASSERT_EQ(session.MoveAway(), 0);
        }
        const std::string now = folder_ + "/" + step.name + ".png";
        std::filesystem::copy_file(Settled(session, step.name, kWindow), now);
        EXPECT_TRUE(PanelShown(session, now, painted)) << "the panel closed";
        // The panel draws the layers flat: the stroke's relief may change, the stroke stays.
        EXPECT_GT(Difference(session, now, fresh, kStrokeBeside), 0.3) << "the stroke went";
        if (step.mirrored >= 0) {
            EXPECT_EQ(LeftHalfRed(session, now), step.mirrored == 1);
        }
        EXPECT_EQ(Difference(session, now, opened, kStepBack) > 0.1, step.stepBackLit)
            << Difference(session, now, opened, kStepBack);
        // Ctrl+N brings neither the save prompt nor a new painting.
        if (std::string(step.name) == "ctrl-n") {
            EXPECT_EQ(Difference(session, now, before, kWindow), 0.0);
        }
        before = now;
    }

    // Return keeps the moved layer; undo takes back the paste, then the stroke; redo both.
    ASSERT_EQ(session.KeyIn(window, "Return"), 0);
    EXPECT_TRUE(session.ShotUntil("applied", [&](const std::string& p) {
        return !PanelShown(session, p, painted) && Difference(session, p, painted, kTopRow) > 0.2;
    }, &shot)) << "no new layer after Return";
    ASSERT_EQ(session.MoveAway(), 0);
    const std::string applied = folder_ + "/applied.png";
    std::filesystem::copy_file(Settled(session, "applied", kCanvas), applied);
    EXPECT_GT(Difference(session, applied, painted, kCanvas), 0.2);
    const struct {
        const char* key;
        const std::string* expected;
    } history[] = {{"ctrl+z", &painted}, {"ctrl+z", &fresh}, {"ctrl+y", &painted}, {"ctrl+y", &applied}};
    int32_t turn = 0;
    for (const auto& h : history) {
        SCOPED_TRACE(std::string(h.key) + " #" + std::to_string(++turn));
        ASSERT_EQ(session.KeyIn(window, h.key), 0);
        EXPECT_TRUE(session.ShotUntil("history", [&](const std::string& p) {
            return Difference(session, p, *h.expected, kCanvas) == 0.0;
        }, &shot, 10.0)) << Difference(session, shot, *h.expected, kCanvas);
    }
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

INSTANTIATE_TEST_SUITE_P(Openings, KelvranTransformPanel,
                         ::testing::Values(PanelOpening::kPaste, PanelOpening::kImport),
                         [](const ::testing::TestParamInfo<PanelOpening>& info) {
                             return info.param == PanelOpening::kPaste ? "CtrlV" : "FileImport";
                         });

}  // namespace
