#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/paint/canvas/CCanvas.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FakeAppServices.h"

namespace {

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// An opaque image whose pixel (x, y) carries x in red and y in green, times `unit`.
CImage* PositionImage(int32_t w, int32_t h, uint32_t unit = 1) {
    auto* image = new CImage(w, h);
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) nav.At(x, y) = 0xFF000000u | ((x * unit) & 255) << 16 | ((y * unit) & 255) << 8;
    return image;
}

uint32_t PixelAt(int32_t x, int32_t y, uint32_t unit = 1) {
    return 0xFF000000u | ((x * unit) & 255) << 16 | ((y * unit) & 255) << 8;
}

// A canvas of w x h without a view widget: view points are canvas points at zoom 1.
// Its tracing image, once given, is shown.
class TracingColourTest : public ::testing::Test {
protected:
    void Page(int32_t w, int32_t h) {
        canvas.width = w;
        canvas.height = h;
        canvas.viewRect = zCRect(0, 0, w, h);
        canvas.tracingShown = 1;
    }
    FakeAppServices app;
    CCanvas canvas;
};

TEST_F(TracingColourTest, PlacementModesMapCanvasPointsIntoTheImage) {
    struct Case {
        const char* name;
        int32_t mode;
        float scale;
        zCPoint offset;
        zCPoint at;
        uint32_t expected;
    };
    // A 100 x 50 image on a 200 x 200 page.
    const Case cases[] = {
        {"stretch halves both axes", 0, 0.5f, {0, 0}, {100, 100}, PixelAt(50, 25)},
        {"stretch origin", 0, 0.5f, {0, 0}, {0, 0}, PixelAt(0, 0)},
        {"stretch rejects the last column", 0, 0.5f, {0, 0}, {198, 10}, 0},
        {"fit centres vertically", 1, 0.5f, {0, 0}, {100, 100}, PixelAt(50, 25)},
        {"fit leaves the band above empty", 1, 0.5f, {0, 0}, {100, 30}, 0},
        {"fit top row of the image", 1, 0.5f, {0, 0}, {0, 50}, PixelAt(0, 0)},
        {"fill crops the sides", 2, 0.5f, {0, 0}, {0, 0}, PixelAt(25, 0)},
        {"fill centre", 2, 0.5f, {0, 0}, {100, 100}, PixelAt(50, 25)},
        {"scaled 1:1 centred", 3, 0.5f, {0, 0}, {100, 100}, PixelAt(50, 25)},
        {"scaled moved by the offset", 3, 0.5f, {10, 5}, {100, 100}, PixelAt(40, 20)},
        {"scaled outside the image", 3, 0.5f, {0, 0}, {10, 10}, 0},
        {"scaled at half size", 3, 0.0f, {0, 0}, {100, 100}, PixelAt(50, 25)},
        {"scaled at half size steps two pixels", 3, 0.0f, {0, 0}, {110, 100}, PixelAt(70, 25)},
        {"tiled wraps to the left", 4, 0.5f, {0, 0}, {0, 0}, PixelAt(50, 25)},
        {"tiled wraps upward and to the right", 4, 0.5f, {0, 0}, {160, 10}, PixelAt(10, 35)},
    };
    CImage* image = PositionImage(100, 50);
    canvas.tracingImage = image;
    Page(200, 200);
    for (const Case& c : cases) {
        canvas.tracingFitMode = c.mode;
        canvas.tracingScale = c.scale;
        canvas.tracingOffset = c.offset;
        EXPECT_EQ(Hex(canvas.GetTracingColourAt(c.at)), Hex(c.expected)) << c.name;
    }
}

TEST_F(TracingColourTest, LastColumnIsRejectedWhenPlacedAndMixedWithTheNextTileWhenTiled) {
    // Scale 1 gives four canvas pixels per image pixel; on a 16 x 16 page the 4 x 4
    // image fills it exactly, and canvas x 14 lies half-way past image column 3.
    canvas.tracingImage = PositionImage(4, 4, 0x40);
    Page(16, 16);
    canvas.tracingScale = 1.0f;
    canvas.tracingFitMode = 3;
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(14, 2))), Hex(0));
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(2, 14))), Hex(0));
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(2, 2))), Hex(0xFF202000));
    canvas.tracingFitMode = 4;
    // Column 3 (red 0xC0) mixed half and half with column 0 (red 0).
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(14, 0))), Hex(0xFF600000));
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(0, 14))), Hex(0xFF006000));
}

TEST_F(TracingColourTest, AnswersTransparentWithoutAnImageWithPickingOffOrWhileHidden) {
    Page(10, 10);
    EXPECT_EQ(canvas.GetTracingColourAt(zCPoint(2, 2)), 0u);
    canvas.tracingImage = PositionImage(10, 10);
    canvas.tracingFitMode = 0;
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(2, 3))), Hex(PixelAt(2, 3)));
    canvas.tracingColourPick = 0;
    EXPECT_EQ(canvas.GetTracingColourAt(zCPoint(2, 3)), 0u);
    canvas.tracingColourPick = 1;
    // Hidden, it lends no colour: strokes keep the colour the picker shows.
    canvas.tracingShown = 0;
    EXPECT_EQ(canvas.GetTracingColourAt(zCPoint(2, 3)), 0u);
    EXPECT_EQ(canvas.GetTracingColourAtCell(2, 3), 0u);
    canvas.tracingShown = 1;
    EXPECT_EQ(Hex(canvas.GetTracingColourAtCell(2, 3)), Hex(PixelAt(2, 3)));
    canvas.tracingFitMode = 7;
    EXPECT_EQ(canvas.GetTracingColourAt(zCPoint(2, 3)), 0u);
}

TEST_F(TracingColourTest, ViewPointsGoThroughTheViewMapping) {
    canvas.tracingImage = PositionImage(100, 100);
    canvas.tracingFitMode = 0;
    Page(100, 100);
    canvas.zoom = 2.0f;
    canvas.viewRect = zCRect(10, 20, 210, 220);
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(10 + 2 * 30, 20 + 2 * 40))), Hex(PixelAt(30, 40)));
    canvas.horizontalMirror = 1;
    EXPECT_EQ(Hex(canvas.GetTracingColourAt(zCPoint(10 + 2 * 30, 20 + 2 * 40))), Hex(PixelAt(70, 40)));
}

TEST_F(TracingColourTest, ReplacingOrClearingDeletesOnlyAnImageNothingElseHolds) {
    CImage held(2, 2);
    held.held = 1;
    canvas.tracingImage = PositionImage(2, 2);
    EXPECT_EQ(canvas.SetTracingImage(&held), kSuccess);  // the owned one is deleted (ASan sees a leak otherwise)
    EXPECT_EQ(canvas.tracingImage, &held);
    EXPECT_EQ(canvas.ClearTracingImage(0), kSuccess);  // the held one survives
    EXPECT_EQ(canvas.tracingImage, nullptr);
    EXPECT_EQ(held.width, 2);
}

}  // namespace
