/*
 * Checks a widget that divides its area into two regions, a frame and an interior, each painted in
 * its own colour. Layout makes everything interior; adding a frame rectangle moves its area to the
 * frame, and removing it gives the area back. The regions must not overlap, since a shared pixel
 * would be painted twice. Most tests compare the drawn widget as text, one letter per pixel.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/shape/CFrameWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"

namespace {

constexpr CPixel kWhite = 0xFFFFFFFFu;
constexpr CPixel kBlack = 0xFF000000u;
constexpr CPixel kGreen = 0xFF00FF00u;
// The order must match the letters "WKg" given to Pixels.
const CPixel kColours[] = {kWhite, kBlack, kGreen};

// The widget drawn over a green target of its size, one letter per pixel.
std::string Drawn(CFrameWidget& widget, int32_t opacity = 255) {
    CImage target(widget.GetWidth(), widget.GetHeight());
    CImNav(&target, nullptr).Fill(kGreen);
    EXPECT_EQ(widget.Draw(widget.LocalBounds(), &target, opacity), kSuccess);
    return widget_test::Pixels(&target, "WKg", kColours);
}

// A 6 x 4 widget after its layout.
void Lay(CFrameWidget& widget) { EXPECT_EQ(widget.SetSize(6, 4, 0), kSuccess); }

TEST(CFrameWidget, LayoutMakesTheWholeWidgetInterior) {
    CFrameWidget widget;
    EXPECT_EQ(Drawn(widget), "") << "nothing before the first layout";
    Lay(widget);
    EXPECT_EQ(Drawn(widget), "WWWWWW\nWWWWWW\nWWWWWW\nWWWWWW\n");
}

TEST(CFrameWidget, FrameRectanglesComeAndGo) {
    // Right and bottom edges are exclusive, and the side pieces cover only rows 1 and 2, so the
    // four pieces form a border without overlapping.
    const zCRect frameRects[] = {zCRect(0, 0, 6, 1), zCRect(0, 3, 6, 4), zCRect(0, 1, 1, 3), zCRect(5, 1, 6, 3)};
    CFrameWidget widget;
    Lay(widget);
    for (const zCRect& r : frameRects) EXPECT_EQ(widget.AddFrameRect(r, 0), kSuccess);
    const std::string framed = "KKKKKK\nKWWWWK\nKWWWWK\nKKKKKK\n";
    EXPECT_EQ(Drawn(widget), framed);
    EXPECT_EQ(widget.AddFrameRect(frameRects[0], 0), kSuccess);
    EXPECT_EQ(Drawn(widget), framed) << "the same rectangle twice";
    CRegion overlap;
    ASSERT_EQ(overlap.AddRegion(widget.frame), kSuccess);
    EXPECT_EQ(kSuccess, overlap.SubtractRegion(widget.interior));
    // Taking the interior away from a copy of the frame must remove nothing, so the bounds stay
    // the same. The copy leaves the widget's own region as it is.
    EXPECT_EQ(overlap.bounds, widget.frame.bounds) << "the regions stay disjoint";

    EXPECT_EQ(widget.RemoveFrameRect(zCRect(0, 0, 6, 1), 0), kSuccess);
    // The whole top row turns white, corners included, because the side pieces start at row 1.
    EXPECT_EQ(Drawn(widget), "WWWWWW\nKWWWWK\nKWWWWK\nKKKKKK\n");
    EXPECT_EQ(widget.ClearFrame(0), kSuccess);
    EXPECT_EQ(Drawn(widget), "WWWWWW\nWWWWWW\nWWWWWW\nWWWWWW\n");
}

TEST(CFrameWidget, ResizeDropsOrKeepsTheFrame) {
    struct Row {
        const char* name;
        int32_t clear;
        const char* expected;
    } rows[] = {
        {"cleared on resize", 1, "WWWWWWW\nWWWWWWW\nWWWWWWW\nWWWWWWW\n"},
        {"kept on resize", 0, "WKWWWWW\nWKWWWWW\nWKWWWWW\nWWWWWWW\n"},
    };
    for (const Row& row : rows) {
        CFrameWidget widget;
        // Chosen before the frame is added, so it is in force when the widget grows from 6 to 7
        // columns. The new column 6 is interior in both cases.
        widget.SetClearOnResize(row.clear);
        Lay(widget);
        ASSERT_EQ(widget.AddFrameRect(zCRect(1, 0, 2, 3), 0), kSuccess);
        ASSERT_EQ(widget.SetSize(7, 4, 0), kSuccess);
        EXPECT_EQ(Drawn(widget), row.expected) << row.name;
    }
}

TEST(CFrameWidget, ColoursFollowOpacityAndTheOpaqueFlag) {
    struct Row {
        const char* name;
        CPixel frameColour;
        int32_t opacity;
        int32_t opaque;
        // Black at alpha 0x80 leaves about half of the green, 0x80, and the target's alpha stays
        // 0xFF. With the opaque flag the same colour is stored as solid black.
        CPixel framePixel;
    } rows[] = {
        {"opaque frame colour", kBlack, 255, 0, kBlack},
        {"half-transparent frame colour is blended", 0x80000000u, 255, 0, 0xFF008000u},
        {"opaque flag stores it opaque", 0x80000000u, 255, 1, kBlack},
        {"opacity 0 paints nothing", kBlack, 0, 0, kGreen},
    };
    for (const Row& row : rows) {
        CFrameWidget widget;
        Lay(widget);
        ASSERT_EQ(widget.SetFrameColour(row.frameColour, 0), kSuccess);
        widget.SetOpaque(row.opaque);
        ASSERT_EQ(widget.AddFrameRect(zCRect(0, 0, 1, 1), 0), kSuccess);
        // A fresh green target for each row, because blending depends on what was there before.
        CImage target(6, 4);
        CImNav(&target, nullptr).Fill(kGreen);
        ASSERT_EQ(widget.Draw(zCRect(0, 0, 6, 4), &target, row.opacity), kSuccess) << row.name;
        EXPECT_EQ(CImNav(&target, nullptr).At(0, 0), row.framePixel) << row.name;
    }
}

}  // namespace
