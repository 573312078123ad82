// Every door that adds a picture to the painting, through the real window: with two
// references of 8192 x 8191 the painting's pictures are a few grains short of their
// budget, and then a grain chosen in the paper pane, a stencil made from a layer, an
// image pasted as a layer, layers or a grain brought back by redo or by undo either are
// refused with one alert, changing nothing, or Ctrl+S saves a painting that opens again
// whole.
// An image stencil of 6000 x 4000 added through the stencil picker is either refused
// or kept when the painting is opened again. A picture of 5000 x 7000 chosen as the
// tracing image or the new painting's source is read under the busy ring, the window
// drawn again without the dialog.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

constexpr char kConvert[] = "/usr/bin/convert-im6.q16";
// The title of the alert that refuses a picture past the painting's budget, and of the
// one that refuses a layer for the grain it would save.
constexpr char kBudgetTitle[] = "The picture could not be added.";
constexpr char kLayerBudgetTitle[] = "The layer could not be added.";
// What opening a painting past the budget says.
constexpr char kTooLargeToOpen[] = "too large to open together";

std::string DoorBytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The painting file's chunks of the tag, at its top level and inside stencil records:
// the bytes of the tag, little-endian, counted wherever they stand.
size_t TagsIn(const std::string& bytes, uint32_t tag) {
    const char pattern[4] = {static_cast<char>(tag & 0xFF), static_cast<char>(tag >> 8 & 0xFF),
                             static_cast<char>(tag >> 16 & 0xFF), static_cast<char>(tag >> 24 & 0xFF)};
    return Occurrences(bytes, std::string(pattern, 4));
}

// Places on the screen: the information button of the top row of a stack of four
// layers and its Delete; that of a painting's only layer, and its Make a Stencil and
// Paper Settings....
struct Point {
    int32_t x, y;
};
constexpr Point kTopOfFourInfo{1134, 386};
constexpr Point kTopOfFourDelete{943, 498};
constexpr Point kOnlyLayerInfo{1134, 602};
constexpr Point kOnlyLayerMakeStencil{965, 806};
constexpr Point kOnlyLayerPaper{971, 766};
// The paper pane: its Grain swatch, the grain chooser's Other Grain..., and OK.
constexpr Point kPaperGrain{521, 650};
constexpr Point kOtherGrain{562, 778};
constexpr Point kPaperOk{738, 765};
// The stencil picker's "Add a stencil image..." entry in an empty collection, from the picker's top-left.
constexpr Point kAddStencilImage{210, 71};
// The user's own collection, the last in the picker's list.
constexpr Point kOwnCollection{85, 135};
// The entry a picture added there takes: the first of the grid.
constexpr Point kNewEntry{210, 71};
// An image stencil's shape inside its record.
constexpr uint32_t kTagStencilShape = 0xFF00380D;

class KelvranPictureDoors : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvran-doors-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A white 1-bit PNG of that size, a few kilobytes however large.
    bool OneBitPicture(XvfbSession& session, const std::string& path, int32_t width, int32_t height) {
        const std::string script =
            "import struct, sys, zlib\n"
            "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
            "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
            "data = zlib.compress((b'\\0' + b'\\xff' * ((w + 7) // 8)) * h, 9)\n"
            "head = struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0)\n"
            "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', head)"
            " + chunk(b'IDAT', data) + chunk(b'IEND', b''))\n";
        return session.Run({"python3", "-c", script, path, std::to_string(width), std::to_string(height)}) == 0;
    }
    // A picture of gradients of that size.
    static bool Gradient(XvfbSession& session, const std::string& path, int32_t width, int32_t height) {
        return session.Run({kConvert, "-size", std::to_string(width) + "x" + std::to_string(height),
                            "gradient:#E01010-#1010E0", path}) == 0;
    }
    // Starts the program and opens two references of 8192 x 8191 with Ctrl+R: the
    // painting's pictures are then a few default grains short of the budget.
    void StartWithTwoLargeReferences(XvfbSession& session) {
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        ASSERT_NO_FATAL_FAILURE(OpenTwoLargeReferences(session));
    }
    void OpenTwoLargeReferences(XvfbSession& session) {
        const std::string big = folder_ + "/big.png";
        ASSERT_TRUE(OneBitPicture(session, big, 8192, 8191));
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+r", XvfbSession::KeyBrings::kDialog), 0);
            ASSERT_TRUE(session.AnswerFileDialog("Open", big)) << session.Log();
        }
        ASSERT_EQ(session.Log().find(kBudgetTitle), std::string::npos) << "both references taken\n" << session.Log();
    }
    // Ctrl+S into a new file, then Ctrl+O of it: it opens, and the window takes its name.
    // The log from the save on in *after.
    void SaveAndOpenAgain(XvfbSession& session, const std::string& name, std::string* after = nullptr) {
        const size_t from = session.Log().size();
        ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Save As", folder_ + "/" + name + ".kvp")) << session.Log();
        std::string window;
        ASSERT_TRUE(
            XvfbSession::WaitFor([&] { return !(window = session.FindWindow(name)).empty(); }, kStuckAfterSeconds))
            << session.Log();
        ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/" + name + ".kvp")) << session.Log();
        const std::string log = session.Log().substr(from);
        EXPECT_EQ(log.find(kTooLargeToOpen), std::string::npos) << "the saved painting opens again\n" << log;
        EXPECT_FALSE(session.FindWindow(name).empty()) << log;
        if (after) *after = log;
    }
    // The paper pane of the only layer: Grain, Other Grain..., the picture, OK.
    void ChooseGrain(XvfbSession& session, const std::string& grain, const std::string& shot) {
        ASSERT_EQ(session.Click(kOnlyLayerInfo.x, kOnlyLayerInfo.y), 0);
        ASSERT_EQ(session.Click(kOnlyLayerPaper.x, kOnlyLayerPaper.y), 0);
        ASSERT_EQ(session.Click(kPaperGrain.x, kPaperGrain.y), 0);
        ASSERT_EQ(session.Run({"xdotool", "mousemove", std::to_string(kOtherGrain.x), std::to_string(kOtherGrain.y),
                               "click", "1"}),
                  0);
        ASSERT_TRUE(session.AnswerFileDialog("Open", grain)) << session.Log();
        ASSERT_EQ(session.MoveAway(), 0);
        (void)session.Screenshot(shot + "-chosen");
        // The grain chooser closes with the choice; then the paper pane's OK.
        ASSERT_EQ(session.Click(kPaperOk.x, kPaperOk.y), 0);
        ASSERT_EQ(session.MoveAway(), 0);
        (void)session.Screenshot(shot + "-applied");
    }
    // How often the budget's alerts were told since the log had `from` bytes.
    static size_t BudgetAlertsSince(XvfbSession& session, size_t from) {
        const std::string log = session.Log().substr(from);
        return Occurrences(log, kBudgetTitle) + Occurrences(log, kLayerBudgetTitle);
    }

    std::string folder_;
};

// Ctrl+L three times, Ctrl+Z three times, a small reference, then Shift+Ctrl+Z three
// times: a redo that would take the painting past the budget is refused, or what is
// saved opens again.
TEST_F(KelvranPictureDoors, RedoThatAddsLayersBackKeepsThePaintingOpenable) {
    XvfbSession session("kelvran-doors-redo");
    ASSERT_NO_FATAL_FAILURE(StartWithTwoLargeReferences(session));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+l"), 0) << session.Log();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+z"), 0) << session.Log();
    const std::string small = folder_ + "/small.png";
    ASSERT_TRUE(Gradient(session, small, 110, 110));
    ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+r", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", small)) << session.Log();
    for (int i = 0; i < 3; ++i) {
        const size_t from = session.Log().size();
        ASSERT_EQ(session.KeyIn(session.Window(), "shift+ctrl+z"), 0) << session.Log();
        EXPECT_LE(BudgetAlertsSince(session, from), 1u) << "a refused redo is told once\n" << session.Log();
    }
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "redone"));
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// Ctrl+L three times, the top layer deleted from its information pane, a small
// reference, then Ctrl+Z: an undo that would bring the layer back past the budget is
// refused, or what is saved opens again.
TEST_F(KelvranPictureDoors, UndoThatAddsADeletedLayerBackKeepsThePaintingOpenable) {
    XvfbSession session("kelvran-doors-undo");
    ASSERT_NO_FATAL_FAILURE(StartWithTwoLargeReferences(session));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+l"), 0) << session.Log();
    ASSERT_EQ(session.Click(kTopOfFourInfo.x, kTopOfFourInfo.y), 0);
    ASSERT_EQ(session.Click(kTopOfFourDelete.x, kTopOfFourDelete.y), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    const std::string small = folder_ + "/small.png";
    ASSERT_TRUE(Gradient(session, small, 60, 60));
    ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+r", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", small)) << session.Log();
    const size_t from = session.Log().size();
    ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+z"), 0) << session.Log();
    EXPECT_LE(BudgetAlertsSince(session, from), 1u) << "a refused undo is told once\n" << session.Log();
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "undone"));
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// A stroke, then Make a Stencil from the layer's information pane: the stencil's shape is
// refused past the budget, or what is saved opens again.
TEST_F(KelvranPictureDoors, AStencilMadeFromALayerKeepsThePaintingOpenable) {
    XvfbSession session("kelvran-doors-make-stencil");
    ASSERT_NO_FATAL_FAILURE(StartWithTwoLargeReferences(session));
    ASSERT_EQ(session.KeyIn(session.Window(), "1"), 0);
    // Across the canvas beside the references: the stencil's shape covers the stroke's
    // bounds, far more than the few grains the references leave room for.
    ASSERT_EQ(session.Drag(560, 300, 900, 800), 0) << session.Log();
    ASSERT_EQ(session.Click(kOnlyLayerInfo.x, kOnlyLayerInfo.y), 0);
    const size_t from = session.Log().size();
    ASSERT_EQ(session.Click(kOnlyLayerMakeStencil.x, kOnlyLayerMakeStencil.y), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    (void)session.Screenshot("made");
    EXPECT_LE(BudgetAlertsSince(session, from), 1u) << session.Log();
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "stencilled"));
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// Ctrl+L four times (the fourth refused), then Ctrl+V of a small picture and Return: the
// pasted layer, which takes the paper's grain, is refused past the budget, or what is
// saved opens again.
TEST_F(KelvranPictureDoors, AnImagePastedAsALayerKeepsThePaintingOpenable) {
    XvfbSession session("kelvran-doors-paste");
    ASSERT_NO_FATAL_FAILURE(StartWithTwoLargeReferences(session));
    for (int i = 0; i < 4; ++i) ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+l"), 0) << session.Log();
    EXPECT_EQ(Occurrences(session.Log(), kLayerBudgetTitle), 1u) << "the fourth layer is refused\n" << session.Log();
    const std::string picture = folder_ + "/picture.png";
    ASSERT_TRUE(Gradient(session, picture, 60, 40));
    ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", picture}), 0);
    const size_t from = session.Log().size();
    ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+v"), 0);
    // The transform panel's Return keeps the layer, when one was made.
    ASSERT_EQ(session.KeyIn(session.Window(), "Return"), 0);
    ASSERT_EQ(session.MoveAway(), 0);
    EXPECT_LE(BudgetAlertsSince(session, from), 1u) << session.Log();
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "pasted"));
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// The paper pane of the only layer: Grain, Other Grain..., a picture of 1024 x 1024, OK.
// The grain is refused past the budget, or what is saved opens again.
TEST_F(KelvranPictureDoors, AnOtherGrainChosenInThePaperPaneKeepsThePaintingOpenable) {
    XvfbSession session("kelvran-doors-grain");
    ASSERT_NO_FATAL_FAILURE(StartWithTwoLargeReferences(session));
    const std::string grain = folder_ + "/grain.png";
    ASSERT_TRUE(Gradient(session, grain, 1024, 1024));
    const size_t from = session.Log().size();
    ASSERT_NO_FATAL_FAILURE(ChooseGrain(session, grain, "grain"));
    EXPECT_LE(BudgetAlertsSince(session, from), 1u) << session.Log();
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "grained"));
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// The paper pane gives the only layer a grain of 1024 x 1024, then one of 60 x 60; two
// references of 8192 x 8191 leave room for the smaller grain only; Ctrl+Z, which would
// bring the larger grain back, is refused with one alert, and what is saved opens again.
TEST_F(KelvranPictureDoors, UndoThatBringsALargerGrainBackIsRefusedOnce) {
    XvfbSession session("kelvran-doors-undo-grain");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string larger = folder_ + "/larger.png";
    const std::string smaller = folder_ + "/smaller.png";
    ASSERT_TRUE(Gradient(session, larger, 1024, 1024));
    ASSERT_TRUE(Gradient(session, smaller, 60, 60));
    ASSERT_NO_FATAL_FAILURE(ChooseGrain(session, larger, "larger"));
    ASSERT_NO_FATAL_FAILURE(ChooseGrain(session, smaller, "smaller"));
    ASSERT_NO_FATAL_FAILURE(OpenTwoLargeReferences(session));
    const size_t from = session.Log().size();
    ASSERT_EQ(session.KeyIn(session.Window(), "ctrl+z"), 0) << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    (void)session.Screenshot("undone");
    EXPECT_EQ(BudgetAlertsSince(session, from), 1u) << "the larger grain is refused, told once\n" << session.Log();
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "ungrained"));
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// F, the picker's own collection, "Add a stencil image..." with a picture of 6000 x 4000,
// and the new entry dragged onto the canvas: the stencil is refused, or it is there again
// when the painting saved is opened again, and the next save writes it.
TEST_F(KelvranPictureDoors, ALargeImageStencilIsKeptWhenThePaintingOpensAgain) {
    XvfbSession session("kelvran-doors-large-stencil");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string shape = folder_ + "/shape.png";
    ASSERT_TRUE(OneBitPicture(session, shape, 6000, 4000));
    ASSERT_EQ(session.Key("f"), 0) << session.Log();
    const auto [left, top] = KelvranLayout(session.WindowGeometry()).StencilPicker();
    // The user's own collection, in the session's home: what is added to it stays there.
    ASSERT_EQ(session.Click(left + kOwnCollection.x, top + kOwnCollection.y), 0) << session.Log();
    const std::string own = session.Screenshot("own");
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(session.Run({"xdotool", "mousemove", std::to_string(left + kAddStencilImage.x),
                           std::to_string(top + kAddStencilImage.y), "click", "1"}),
              0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", shape)) << session.Log();
    // The picture joins the collection after its ruler, in place of the entry that adds
    // one; dragged out once drawn there, it lies on the canvas as a stencil of the
    // painting.
    const int32_t fromX = left + kNewEntry.x;
    const int32_t fromY = top + kNewEntry.y;
    const XvfbSession::Geometry entry{fromX - 20, fromY - 20, 40, 40};
    std::string shot;
    ASSERT_TRUE(session.ShotUntil(
        "entry", [&](const std::string& png) { return session.DifferingPixels(own, png, entry) > 40; }, &shot))
        << "no entry drawn for the picture added: " << shot << "\n"
        << session.Log();
    const XvfbSession::Geometry& g = session.WindowGeometry();
    const auto at = [](int32_t v) { return std::to_string(v); };
    const int32_t toX = g.x + 200;
    const int32_t toY = g.y + g.height - 200;
    ASSERT_EQ(session.Act({"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1", "sleep", "0.3", "mousemove",
                           at(fromX - 10), at(fromY + 10), "sleep", "0.3", "mousemove", at((fromX + toX) / 2),
                           at((fromY + toY) / 2), "sleep", "0.3", "mousemove", at(toX), at(toY), "sleep", "0.5",
                           "mouseup", "1"},
                          "release"),
              0)
        << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    (void)session.Screenshot("placed");
    const bool refused = session.Log().find(kBudgetTitle) != std::string::npos;
    ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(session, "shaped"));
    const size_t shapes = TagsIn(DoorBytesOf(folder_ + "/shaped.kvp"), kTagStencilShape);
    EXPECT_EQ(shapes, refused ? 0u : 1u) << "the stencil's shape is saved";
    // A new layer, and Ctrl+S writes the painting opened over its file: the shape is
    // still there.
    const std::string first = DoorBytesOf(folder_ + "/shaped.kvp");
    ASSERT_EQ(session.KeyIn(session.FindWindow("shaped"), "ctrl+l"), 0) << session.Log();
    ASSERT_EQ(session.KeyIn(session.FindWindow("shaped"), "ctrl+s"), 0) << session.Log();
    ASSERT_TRUE(
        XvfbSession::WaitFor([&] { return DoorBytesOf(folder_ + "/shaped.kvp") != first; }, kStuckAfterSeconds))
        << session.Log();
    EXPECT_EQ(TagsIn(DoorBytesOf(folder_ + "/shaped.kvp"), kTagStencilShape), shapes)
        << "the stencil opened again is saved again";
    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

// Ctrl+T, and the new painting pane's Source Image..., with a picture of 5000 x 7000: while
// the picture is read the busy ring stands at the window's middle, over the window as it
// was before the dialog, with nothing of the closed dialog left around it.
TEST_F(KelvranPictureDoors, ALargePictureIsReadUnderTheRingOnceItsDialogHasGone) {
    // The new painting pane's Source Image... button, from the window's top-left.
    constexpr Point kSourceImage{452, 164};
    const auto none = [](XvfbSession&) { return 0; };
    const struct {
        const char* name;
        std::function<int(XvfbSession&)> before;  // what the dialog opens over
        std::function<int(XvfbSession&)> dialog;
    } rows[] = {
        {"tracing", none,
         [](XvfbSession& s) { return s.KeyIn(s.Window(), "ctrl+t", XvfbSession::KeyBrings::kDialog); }},
        {"source", [](XvfbSession& s) { return s.Key("ctrl+n"); },
         [&](XvfbSession& s) {
             const XvfbSession::Geometry& g = s.WindowGeometry();
             return s.Run({"xdotool", "mousemove", std::to_string(g.x + kSourceImage.x),
                           std::to_string(g.y + kSourceImage.y), "click", "1"});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        XvfbSession session(std::string("kelvran-doors-wait-") + row.name);
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        const std::string picture = folder_ + "/large.png";
        ASSERT_TRUE(OneBitPicture(session, picture, 5000, 7000));
        ASSERT_EQ(row.before(session), 0) << session.Log();
        ASSERT_EQ(session.MoveAway(), 0);
        const std::string before = session.Screenshot("before");
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(row.dialog(session), 0) << session.Log();
        XvfbSession::Geometry dialog;
        ASSERT_TRUE(session.AnswerFileDialog("Open", picture, XvfbSession::AnswerWaits::kForDialog, &dialog))
            << session.Log();
        // The ring's band across the window's middle, and bands of the dialog's place
        // above and below it, which show the window as it was before.
        const XvfbSession::Geometry& g = session.WindowGeometry();
        const int32_t middle = g.y + g.height / 2;
        const XvfbSession::Geometry ring{g.x + g.width / 2 - 60, middle - 20, 120, 40};
        const XvfbSession::Geometry above{dialog.x, middle - 160, dialog.width, 120};
        const XvfbSession::Geometry below{dialog.x, middle + 40, dialog.width, 120};
        ASSERT_TRUE(dialog.y <= above.y && dialog.y + dialog.height >= below.y + below.height)
            << dialog.y << " " << dialog.height;
        const auto clear = [&](const std::string& shot, const XvfbSession::Geometry& area) {
            return session.DifferingPixels(before, shot, area) <= area.width * area.height / 100;
        };
        std::string shot;
        EXPECT_TRUE(session.ShotUntil(
            "reading",
            [&](const std::string& png) {
                return session.DifferingPixels(before, png, ring) > 200 && clear(png, above) && clear(png, below);
            },
            &shot, 120.0))
            << "no screenshot shows the ring over the window without the dialog: " << shot << "\n"
            << session.Log();
        ASSERT_EQ(session.AwaitWork(), 0) << session.Log();
        EXPECT_EQ(session.Log().find("could not"), std::string::npos) << session.Log();
        // The keyboard went with the dialog: the save prompt's answer goes to the window.
        ASSERT_EQ(session.Run({"xdotool", "windowfocus", "--sync", session.Window()}), 0);
        int status = 0;
        EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    }
}

}  // namespace
