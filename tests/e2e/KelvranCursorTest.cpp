// The pointer's shape as the user sees it: the real pointer moved over the canvas, a
// stencil, a reference image and the tool picker's preview, and the cursor the X server
// shows there read back and held against the picture the build ships for it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/host/input.h"
#include "tests/e2e/XvfbSession.h"

namespace {

// In the tool picker: a point of the preview, at (8, 102) 156 x 44, and the pencil's
// button, at (41, 8) 26 x 26.
constexpr int32_t kPreviewX = 6 + 40;
constexpr int32_t kPreviewY = 8 + 69;
constexpr int32_t kPencilX = 115 + 13;
constexpr int32_t kPencilY = 36 + 13;

// A cursor: premultiplied 0xAARRGGBB words, as the server keeps them, and its hot spot.
using Cursor = host::CursorPicture;

// The cursor the X server shows now; false when the probe fails.
bool ShownCursor(XvfbSession& session, Cursor* cursor) {
    std::string out;
    if (session.Run({KELVRAN_CURSOR_PROBE}, &out) != 0) return false;
    std::istringstream in(out);
    if (!(in >> cursor->width >> cursor->height >> cursor->hotX >> cursor->hotY)) return false;
    cursor->pixels.assign(size_t(cursor->width) * size_t(cursor->height), 0);
    for (uint32_t& p : cursor->pixels)
        if (!(in >> std::hex >> p)) return false;
    return true;
}

// The shipped picture of cursor `id`, premultiplied as the server keeps it, with the hot
// spot its record gives; false when it cannot be read.
bool ShippedCursor(XvfbSession& session, int32_t id, int32_t hotX, int32_t hotY, Cursor* cursor) {
    const std::string file = std::string(ZORVIK_SKIN_FOLDER) + "/cursor-" + std::to_string(id) + ".png";
    std::string out;
    if (session.Run({"convert", file, "-depth", "8", "txt:-"}, &out) != 0) return false;
    const std::regex row(R"(^(\d+),(\d+): .*#([0-9A-Fa-f]{8}))");
    cursor->width = 24;
    cursor->height = 24;
    cursor->hotX = hotX;
    cursor->hotY = hotY;
    cursor->pixels.assign(24 * 24, 0);
    std::istringstream in(out);
    std::string line;
    int32_t read = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        const int32_t x = std::stoi(m[1]);
        const int32_t y = std::stoi(m[2]);
        if (x >= 24 || y >= 24) return false;
        const uint32_t rgba = static_cast<uint32_t>(std::stoul(m[3], nullptr, 16));
        const uint32_t a = rgba & 0xFF;
        const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        cursor->pixels[size_t(y) * 24 + size_t(x)] =
            a << 24 | pre(rgba >> 24) << 16 | pre(rgba >> 16 & 0xFF) << 8 | pre(rgba >> 8 & 0xFF);
        ++read;
    }
    return read == 24 * 24;
}

// Whether two cursors are the same picture at the same hot spot, each channel within 3.
bool SameCursor(const Cursor& a, const Cursor& b) {
    if (a.width != b.width || a.height != b.height || a.hotX != b.hotX || a.hotY != b.hotY) return false;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int32_t(a.pixels[i] >> shift & 0xFF) - int32_t(b.pixels[i] >> shift & 0xFF)) > 3)
                return false;
    return true;
}

std::string Describe(const Cursor& c) {
    int32_t opaque = 0;
    for (uint32_t p : c.pixels) opaque += (p >> 24) > 128;
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " hot (" + std::to_string(c.hotX) + ", " +
           std::to_string(c.hotY) + "), " + std::to_string(opaque) + " opaque pixels";
}

class KelvranCursor : public ::testing::Test {
protected:
    // The hot spots of the cursor records, by id.
    static void HotSpot(int32_t id, int32_t* x, int32_t* y) {
        *x = 12;
        *y = 12;
        if (id == 34) *x = 3, *y = 2;
        if (id == 38) *x = 10, *y = 10;
    }

    // Moves the pointer to (x, y) of the screen and waits until the server shows cursor
    // `id`; false (with what it showed last) when it never does.
    bool ShowsAt(XvfbSession& session, int32_t x, int32_t y, int32_t id, std::string* last) {
        if (session.Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}) != 0) return false;
        int32_t hx = 0;
        int32_t hy = 0;
        HotSpot(id, &hx, &hy);
        Cursor want;
        if (!ShippedCursor(session, id, hx, hy, &want)) {
            *last = "cannot read the shipped picture";
            return false;
        }
        return XvfbSession::WaitFor(
            [&] {
                Cursor shown;
                if (!ShownCursor(session, &shown)) return false;
                *last = Describe(shown) + ", wanted " + Describe(want);
                return SameCursor(shown, want);
            },
            5.0);
    }

    // Moves the pointer and waits until the server shows none of the shipped pictures.
    bool ShowsNoPictureAt(XvfbSession& session, int32_t x, int32_t y, std::string* last) {
        if (session.MoveTo(x, y) != 0) return false;
        return XvfbSession::WaitFor(
            [&] {
                Cursor shown;
                if (!ShownCursor(session, &shown)) return false;
                *last = Describe(shown);
                for (int32_t id = 30; id <= 42; ++id) {
                    int32_t hx = 0;
                    int32_t hy = 0;
                    HotSpot(id, &hx, &hy);
                    Cursor picture;
                    if (ShippedCursor(session, id, hx, hy, &picture) && SameCursor(shown, picture)) return false;
                }
                return true;
            },
            5.0);
    }

    bool Key(XvfbSession& session, const std::string& key) { return session.Key(key) == 0; }

    // The bounding box of the pixels of this colour in the left 800 columns of a
    // screenshot, away from the colour picker's wheel.
    static bool ColourBox(XvfbSession& session, const std::string& shot, const std::string& colour, int32_t* x,
                          int32_t* y, int32_t* w, int32_t* h) {
        std::string out;
        if (session.Run({"convert", shot, "-crop", "800x1024+0+0", "+repage", "-fuzz", "4%", "-fill", "white",
                         "+opaque", colour, "-format", "%@", "info:"},
                        &out) != 0)
            return false;
        return std::sscanf(out.c_str(), "%dx%d+%d+%d", w, h, x, y) == 4 && *w > 20 && *h > 20;
    }
};

TEST_F(KelvranCursor, EachPlaceShowsItsShippedCursor) {
    XvfbSession session("kelvran-cursor");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& g = session.WindowGeometry();
    const KelvranLayout layout(g);
    std::string last;

    // The tool picker's preview.
    EXPECT_TRUE(ShowsAt(session, layout.ToolPicker().x + kPreviewX, layout.ToolPicker().y + kPreviewY, 31, &last))
        << "preview: " << last;

    // The canvas with the move, rotate and zoom tools.
    const int32_t canvasX = g.x + g.width / 2;
    const int32_t canvasY = g.y + g.height / 2 - 100;
    const struct {
        const char* key;
        int32_t id;
    } tools[] = {{"m", 36}, {"r", 37}, {"z", 38}};
    for (const auto& t : tools) {
        ASSERT_TRUE(Key(session, t.key));
        EXPECT_TRUE(ShowsAt(session, canvasX, canvasY, t.id, &last)) << "canvas, key " << t.key << ": " << last;
    }

    // A stencil dragged out of the stencil picker (as KelvranStencilPicker does): over it
    // the move, rotate and zoom tools show the stencil's own cursors; beside it, past its
    // edge, the canvas's.
    {
        const auto [left, top] = layout.StencilPicker();
        const auto at = [](int32_t v) { return std::to_string(v); };
        ASSERT_TRUE(Key(session, "f"));
        ASSERT_EQ(session.Click(left + 85, top + 92 + 14), 0);
        const int32_t fromX = left + 183 + 96 + 48;
        const int32_t fromY = top + 34 + 48;
        const int32_t toX = g.x + 260;
        const int32_t toY = g.y + g.height - 260;
        // Out of the grid, then in two jumps with pauses to the drop point, as the stencil
        // picker test drags it. The pause after the release stays: without it the picker's
        // key below found the picker in another state than it does by hand (a cause not
        // yet found in the program's account).
        ASSERT_EQ(session.Act({"xdotool", "mousemove", at(fromX), at(fromY), "mousedown", "1", "sleep", "0.3",
                               "mousemove", at(fromX - 10), at(fromY + 10), "sleep", "0.3", "mousemove",
                               at((fromX + toX) / 2), at((fromY + toY) / 2), "sleep", "0.3", "mousemove", at(toX),
                               at(toY), "sleep", "0.5", "mouseup", "1", "sleep", "1.5"},
                              "release"),
                  0);
        // The picker closes with its key once the pointer is off it.
        ASSERT_EQ(session.MoveTo(canvasX, canvasY), 0);
        ASSERT_TRUE(Key(session, "f"));
        const struct {
            const char* key;
            int32_t over;
            int32_t beside;
        } stencilTools[] = {{"m", 35, 36}, {"r", 40, 37}, {"z", 42, 38}};
        for (const auto& t : stencilTools) {
            ASSERT_TRUE(Key(session, t.key));
            // Below and left of the pivot, whose marker stands above it.
            EXPECT_TRUE(ShowsAt(session, toX - 20, toY + 30, t.over, &last))
                << "stencil, key " << t.key << ": " << last;
            EXPECT_TRUE(ShowsAt(session, toX + 250, toY, t.beside, &last))
                << "beside the stencil, key " << t.key << ": " << last;
        }
        (void)session.Screenshot("stencil");
    }

    // A reference image: its corners scale, its edges turn, its centre moves it, and with
    // the sampler it samples.
    {
        const std::string picture = session.Folder() + "/reference.png";
        ASSERT_EQ(session.Run({"convert", "-size", "300x240", "xc:#D02090", picture}), 0);
        // The dialog takes the keyboard before the keys come up.
        ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+r"}), 0);
        // The picture is read, and its pane comes in animated.
        ASSERT_TRUE(session.AnswerFileDialog("Open", picture)) << session.Log();
        // Its place is the one two shots in a row agree on.
        int32_t x = 0, y = 0, w = 0, h = 0;
        std::string box;
        const auto settle = [&] {
            box.clear();
            return XvfbSession::WaitFor(
                [&] {
                    const std::string shot = session.Screenshot("reference");
                    if (shot.empty() || !ColourBox(session, shot, "#D02090", &x, &y, &w, &h)) return false;
                    const std::string now = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) +
                                            "," + std::to_string(h);
                    const bool steady = now == box;
                    box = now;
                    return steady;
                },
                20.0);
        };
        ASSERT_TRUE(settle()) << session.Log();
        ASSERT_TRUE(Key(session, "1"));  // a painting tool: the pane's own cursors
        // Dragged by its centre away from the window's left side, where the tool controls
        // slide in under the pointer.
        const int32_t cx = x + w / 2;
        const int32_t cy = y + h / 2;
        ASSERT_EQ(session.Drag(cx, cy, cx + 300, cy, 10), 0);
        ASSERT_TRUE(settle()) << session.Log();
        ASSERT_GT(x, 400) << box;
        const struct {
            const char* name;
            int32_t px;
            int32_t py;
            int32_t id;
        } places[] = {
            // The frame around the picture belongs to the image's bands.
            {"top-left corner", x - 5, y - 5, 32},
            {"bottom-right corner", x + w + 4, y + h + 4, 32},
            {"top-right corner", x + w + 4, y - 5, 33},
            {"bottom-left corner", x - 5, y + h + 4, 33},
            {"top edge", x + w / 3, y - 5, 40},
            {"right edge", x + w + 4, y + h / 2, 40},
            {"bottom edge", x + 2 * w / 3, y + h + 4, 40},
            {"left edge", x - 5, y + h / 2, 40},
            {"centre", x + w / 2, y + h / 2, 35},
        };
        for (const auto& p : places)
            EXPECT_TRUE(ShowsAt(session, p.px, p.py, p.id, &last))
                << "reference " << p.name << " at " << p.px << "," << p.py << " in " << box << ": " << last;
        ASSERT_TRUE(Key(session, "9"));  // the colour sampler
        EXPECT_TRUE(ShowsAt(session, x + w / 2, y + h / 2, 34, &last)) << "reference, sampling: " << last;
    }

    // Where nothing answers, the system's own arrow comes back: no shipped picture. The
    // pencil's button in the tool picker.
    EXPECT_TRUE(ShowsNoPictureAt(session, layout.ToolPicker().x + kPencilX, layout.ToolPicker().y + kPencilY, &last))
        << "tool picker button: " << last;

    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
}

}  // namespace
