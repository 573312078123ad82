// The backbone's tool host answers the sampler's questions about the main window: is
// the canvas view the widget under a point, and which pixel does the window show there.

#include <gtest/gtest.h>

#include "app/paint/canvas/CCanvasHost.h"
#include "app/tools/base/ToolHost.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/app/core/backbone/BackboneFixture.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

CWidget* AddViewQueryWidget(CWidget* parent, uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* widget = new CWidget;
    widget->resourceId = id;
    *widget->GetLayoutSpec() = {.x = float(x), .y = float(y), .width = float(w), .height = float(h)};
    widget->visible = 1;
    widget->hitThreshold = 1;  // takes points
    EXPECT_EQ(parent->AddChild(widget, 0), kSuccess);
    return widget;
}

// A 40 x 30 main window: the canvas view fills it, a pane covers its top right corner.
struct ViewQueryWindow {
    backbonetest::Installed installed;
    FakeWidgetShell shell;
    CBackdrop root;

    ViewQueryWindow() {
        root.window = shell.TheWindow();
        shell.root = &root;
        AddViewQueryWidget(&root, kCanvasViewWidgetId, 0, 0, 40, 30);
        AddViewQueryWidget(&root, 77, 20, 0, 20, 10);
        EXPECT_EQ(root.SetSize(40, 30, 0), kSuccess);
    }
};

}  // namespace

TEST(BackboneViewQueryTest, TheCanvasViewIsFoundOnlyWhereNothingCoversIt) {
    ViewQueryWindow w;
    CToolHost* host = GetToolHost();
    ASSERT_NE(host, nullptr);
    const struct {
        const char* name;
        zCPoint at;
        int32_t view;
    } cases[] = {
        {"the open view", zCPoint(5, 20), 1},
        {"under the pane", zCPoint(30, 5), 0},
        {"beside the pane", zCPoint(15, 5), 1},
        {"outside the window", zCPoint(60, 5), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(host->IsViewAt(c.at), c.view) << c.name;

    // Without a window there is nothing under any point.
    w.shell.root = nullptr;
    EXPECT_EQ(host->IsViewAt(zCPoint(5, 20)), 0);
}

TEST(BackboneViewQueryTest, TheShownPixelIsTheWindowsOwnAndOpaque) {
    ViewQueryWindow w;
    ASSERT_NE(w.root.offscreen, nullptr);
    CImNav nav(w.root.offscreen, nullptr);
    ASSERT_TRUE(nav.valid);
    nav.Fill(0xFF808080u);
    nav.Row(12)[7] = 0x00336699u;
    CToolHost* host = GetToolHost();
    EXPECT_EQ(host->ShownPixelAt(zCPoint(7, 12)), 0xFF336699u);
    EXPECT_EQ(host->ShownPixelAt(zCPoint(30, 5)), 0xFF808080u);
    EXPECT_EQ(host->ShownPixelAt(zCPoint(60, 5)), 0u);
}

TEST(BackboneViewQueryTest, TheViewBackgroundIsTheWindowBackdrops) {
    ViewQueryWindow w;
    CCanvasHost* host = GetCanvasHost();
    ASSERT_NE(host, nullptr);
    CImage tile(4, 4);
    ASSERT_EQ(w.root.SetBackgroundColour(0xFF405060u, 0), kSuccess);
    w.root.backgroundImage = &tile;
    CViewBackground shown = host->GetViewBackground();
    EXPECT_EQ(shown.colour, 0xFF405060u);
    EXPECT_EQ(shown.image, &tile);
    w.root.backgroundImage = nullptr;

    // Without a window the view shows the plain default.
    w.shell.root = nullptr;
    shown = host->GetViewBackground();
    EXPECT_EQ(shown.colour, CViewBackground{}.colour);
    EXPECT_EQ(shown.image, nullptr);
}
