/*
 * These tests compare a real host window on Qt's off-screen platform with what its owner asked
 * for. One draws, blends and moves pixels on the surface while repeating each step on a plain
 * array, then compares that array with the pixels shown. The other checks title, geometry and
 * closing. Both begin by pumping the event loop until the window has been exposed.
 */
#include "framework/host/window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <vector>

#include "framework/host/events.h"

namespace {

class Listener final : public host::WindowListener {
public:
    void OnCloseRequest() override { ++closeRequests; }
    // Only the latest size is kept, so the tests see the final one however many steps led to it.
    void OnResized(int32_t w, int32_t h) override {
        width = w;
        height = h;
    }
    void OnExposed() override { ++exposures; }
    int closeRequests = 0;
    int32_t width = 0;
    int32_t height = 0;
    int exposures = 0;
};

// A shown window on the off-screen display, once it can be drawn to.
std::unique_ptr<host::Window> ShownWindow(int32_t width, int32_t height, Listener& listener) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!host::GetEventLoop().Start()) return nullptr;
    std::unique_ptr<host::Window> window = host::GetWindowSystem().MakeWindow(width, height);
    if (!window) return nullptr;
    // The listener is set before the window is shown, so the first exposure is not missed.
    window->SetListener(&listener);
    window->Show(true);
    // Gives up after 100 passes and returns the window all the same, so a caller that draws has to
    // check the exposures itself.
    for (int pass = 0; pass < 100 && listener.exposures == 0; ++pass) host::GetEventLoop().ProcessPending();
    return window;
}

// Width x height words, each its own index plus the given alpha, as a pattern to follow.
std::vector<uint32_t> Pattern(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // The multiplication scatters neighbouring indices, so a pixel moved to the wrong place is
    // noticed. Index 1 gives 2654435761 = 0x9E3779B1, shifted to 0x9E3779, so the pixel is
    // 0xFF9E3779. Index 0 gives opaque black.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return pixels;
}

TEST(QtWindow, ShowsWhatIsDrawnAndMovedOnItsSurface) {
    Listener listener;
    std::unique_ptr<host::Window> window = ShownWindow(64, 48, listener);
    ASSERT_TRUE(window);
    ASSERT_GT(listener.exposures, 0);
    host::Surface& surface = window->GetSurface();

    std::vector<uint32_t> model = Pattern(64, 48);
    ASSERT_TRUE(surface.BeginDrawing());
    surface.DrawPixels(0, 0, 64, 48, model.data(), 64);
    // Half-transparent red over the pattern's first pixel: straight alpha composited.
    const uint32_t red = 0x80FF0000u;
    surface.DrawPixels(0, 0, 1, 1, &red, 1);
    surface.EndDrawing();
    const uint32_t under = model[0];
    // Alpha 0x80 weighs the new colour by 128 and the old by 127 of 255, and the added 127 rounds
    // to nearest. Over the black first pixel, red becomes (255 * 128 + 127) / 255 = 128.
    auto mix = [](uint32_t over, uint32_t back, int shift) {
        return ((over >> shift & 0xFF) * 128 + (back >> shift & 0xFF) * 127 + 127) / 255;
    };
    model[0] = 0xFF000000u | mix(red, under, 16) << 16 | mix(red, under, 8) << 8 | mix(red, under, 0);

    // Overlapping moves both ways, as a plain copy; what leaves the surface is dropped.
    struct Move {
        // The first move goes down and right, the second up and left. The third would land at row
        // 50 or below on a surface of 48 rows, so it must change nothing.
        int32_t x, y, w, h, dx, dy;
    } moves[] = {{4, 4, 30, 20, 5, 3}, {10, 10, 30, 20, -6, -4}, {50, 40, 20, 20, 10, 10}};
    ASSERT_TRUE(surface.BeginDrawing());
    for (const Move& m : moves) {
        surface.CopyPixels(m.x, m.y, m.w, m.h, m.dx, m.dy);
        // Reading from a snapshot keeps overlapping moves right: no pixel is read after it was
        // overwritten.
        const std::vector<uint32_t> before = model;
        for (int32_t y = m.y; y < m.y + m.h; ++y) {
            for (int32_t x = m.x; x < m.x + m.w; ++x) {
                const int32_t tx = x + m.dx;
                const int32_t ty = y + m.dy;
                if (x < 64 && y < 48 && tx >= 0 && tx < 64 && ty >= 0 && ty < 48)
                    model[size_t(ty) * 64 + size_t(tx)] = before[size_t(y) * 64 + size_t(x)];
            }
        }
    }
    surface.EndDrawing();

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(window->ReadShownPixels(width, height, shown));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    int differing = 0;
    // Pixel 0 is left out because it was blended and has its own tolerance below. The moves
    // neither read nor write it. Alpha is masked off on both sides.
    for (size_t i = 1; i < shown.size(); ++i) differing += (shown[i] & 0xFFFFFF) != (model[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    // The blended pixel within 1 of the exact blend in each channel.
    for (int shift : {16, 8, 0}) EXPECT_NEAR(double(shown[0] >> shift & 0xFF), double(model[0] >> shift & 0xFF), 1.0);
}

TEST(QtWindow, KeepsTitlePlaceAndSizeAndLeavesClosingToItsOwner) {
    Listener listener;
    std::unique_ptr<host::Window> window = ShownWindow(120, 80, listener);
    ASSERT_TRUE(window);
    // The last character lies beyond U+FFFF and takes two UTF-16 units, so the title must survive
    // with its surrogate pair intact.
    const std::u16string title = u"Kelvran \u00e9\u4e2d\U0001F58C";
    EXPECT_TRUE(window->SetTitle(title));
    EXPECT_EQ(window->GetTitle(), title);

    window->MoveTo(30, 40);
    window->Resize(200, 150);
    // Geometry changes can arrive as events, so the loop runs before the results are read.
    for (int pass = 0; pass < 20; ++pass) host::GetEventLoop().ProcessPending();
    const host::ScreenRect content = window->GetContentRect();
    EXPECT_EQ(content.left, 30);
    EXPECT_EQ(content.top, 40);
    // The right and bottom edges are exclusive: 30 + 200 = 230 and 40 + 150 = 190.
    EXPECT_EQ(content.right, 230);
    EXPECT_EQ(content.bottom, 190);
    EXPECT_EQ(listener.width, 200);
    EXPECT_EQ(listener.height, 150);

    const host::ScreenRect primary = host::GetWindowSystem().GetPrimaryScreen();
    const host::ScreenRect screen = window->GetScreen();
    EXPECT_EQ(screen.right - screen.left, primary.right - primary.left);
    EXPECT_GT(primary.right - primary.left, 0);

    QWindow* shown = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->title() == QString::fromUtf16(title.data(), qsizetype(title.size()))) shown = w;
    ASSERT_NE(shown, nullptr);
    // This asks for closing as the window system would: the listener hears it once and the window
    // must stay visible.
    shown->close();
    EXPECT_EQ(listener.closeRequests, 1);
    EXPECT_TRUE(shown->isVisible()) << "closing is the owner's decision";
}

}  // namespace
