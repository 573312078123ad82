// The shell on the toolkit's own backends, on its off-screen display.

#include <gtest/gtest.h>

#include "framework/host/events.h"
#include "framework/host/window.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CMacWindow.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"

namespace {

// Places a square child under root with the redraw argument at 0 in each setter, so nothing is
// asked to draw until the caller invalidates root. A later test step can then control which
// present shows the blocks.
CCoWidget* Block(CBackdrop* root, int32_t x, int32_t y, int32_t size, CPixel colour) {
    auto* block = new CCoWidget();
    EXPECT_EQ(root->AddChild(block, 0), kSuccess);
    EXPECT_EQ(block->SetSize(size, size, 0), kSuccess);
    EXPECT_EQ(block->SetPosition(x, y, 0), kSuccess);
    EXPECT_EQ(block->SetColour(colour, 0), kSuccess);
    EXPECT_EQ(block->SetVisible(1, 0), kSuccess);
    return block;
}

TEST(QtShell, PresentedPixelsEqualTheOffScreenImage) {
    ASSERT_TRUE(host::GetEventLoop().Start()) << host::GetEventLoop().GetStartError();
    CApp app;
    auto* root = new CBackdrop();
    ASSERT_EQ(app.CreateWindow(root, -1, 6, zCFPoint(320.0f, 240.0f), zCFPoint(-1.0f, -1.0f), nullptr, 1), kSuccess);
    auto* window = static_cast<CMacWindow*>(GetCurrentWindow());
    ASSERT_NE(window, nullptr);
    host::GetEventLoop().ProcessPending();

    Block(root, 10, 20, 50, 0xFFC02020u);
    // Covers x 200 to 263 and y 100 to 163 until it moves to 150,150. The two places overlap in a
    // small corner, so the partial present has to restore the old area and draw the new one.
    CCoWidget* moving = Block(root, 200, 100, 64, 0xFF20A040u);
    EXPECT_EQ(kSuccess, root->InvalidateBounds(1));
    host::GetEventLoop().ProcessPending();
    // A second, partial present: only the moved block's areas are drawn again.
    ASSERT_EQ(moving->SetPosition(150, 150, 1), kSuccess);
    host::GetEventLoop().ProcessPending();

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(window->GetHostWindow()->ReadShownPixels(width, height, shown));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 240);
    int32_t differing = 0;
    {
        CImNav image(root->offscreen, nullptr);
        ASSERT_TRUE(image.valid);
        for (int32_t y = 0; y < height; ++y) {
            // Rows follow each other without padding, and each unequal pixel adds 1 to the count.
            for (int32_t x = 0; x < width; ++x) differing += shown[size_t(y) * size_t(width) + size_t(x)] != image.At(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
    // Point 160,160 lies inside the moved block, which now spans 150 to 213 both ways.
    EXPECT_EQ(shown[size_t(160) * 320 + 160], 0xFF20A040u);
    EXPECT_EQ(shown[size_t(40) * 320 + 30], 0xFFC02020u);
    // Point 210,110 was inside the old square but lies above the new one, so it must show the
    // backdrop's colour again.
    EXPECT_EQ(shown[size_t(110) * 320 + 210], 0xFF303050u) << "where the block was";
    app.Quit();
}

}  // namespace
