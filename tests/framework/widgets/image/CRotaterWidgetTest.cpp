/*
 * Checks how a turned and scaled source image is drawn into the widget's own image. The tests set
 * a size, source, angle and scale, call RenderContent or Draw, and then read single pixels of the
 * result. The setters only mark the widget dirty, so a pixel read before the next rendering would
 * still show the old picture. The point mappings between widget and source are tested separately
 * and need no rendering.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CRotaterWidget.h"

namespace {

constexpr CPixel kRed = 0xFFFF0000u;
constexpr CPixel kBlue = 0xFF0000FFu;
constexpr CPixel kGreen = 0xFF00FF00u;
// The nearest float to a quarter turn, whose cosine is about -4e-8 instead of 0, so points on a
// rounding edge may land one pixel off.
constexpr float kQuarterTurn = 1.5707963f;

// A source whose left half is blue and right half red.
CImage* HalvesSource(int32_t width, int32_t height) {
    // The image comes from the heap and is handed to SetSourceImage; the tests do not delete it.
    auto* image = new CImage(width, height);
    CImNav nav(image, nullptr);
    // At width 8, columns 0 to 3 are blue and 4 to 7 red; an odd width would give the middle
    // column to red.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) nav.At(x, y) = x < width / 2 ? kBlue : kRed;
    return image;
}

CImage* FilledSource(int32_t width, int32_t height, CPixel colour) {
    auto* image = new CImage(width, height);
    CImNav(image, nullptr).Fill(colour);
    return image;
}

// A widget of that size showing the source, rendered.
void Show(CRotaterWidget& widget, int32_t width, int32_t height, CImage* source, float angle = 0.0f,
          float scale = 1.0f) {
    // A failing ASSERT leaves only this helper, and the calling test then runs on with a
    // half-prepared widget.
    ASSERT_EQ(widget.SetSize(width, height, 0), kSuccess);
    ASSERT_EQ(widget.SetSourceImage(source, 0), kSuccess);
    ASSERT_EQ(widget.SetAngle(angle), kSuccess);
    ASSERT_EQ(widget.SetScale(scale), kSuccess);
    ASSERT_EQ(widget.RenderContent(), kSuccess);
    EXPECT_EQ(widget.dirty, 0);
}

// Reads the widget's rendered image, not its source, so RenderContent must have run since the last
// change.
CPixel At(CRotaterWidget& widget, int32_t x, int32_t y) { return CImNav(widget.GetImage(), nullptr).At(x, y); }

TEST(CRotaterWidget, UnturnedSamplesHalfAPixelUpAndLeft) {
    // Each pixel is the mean of the four source pixels around (x - 0.5, y - 0.5);
    // outside the source is transparent.
    CRotaterWidget widget;
    Show(widget, 4, 4, FilledSource(4, 4, kRed));
    struct Row {
        const char* name;
        int32_t x, y;
        // One covered pixel of four gives 255 / 4, about 64, and two give about 128. At (0, 0) the
        // four are columns and rows -1 and 0, of which only (0, 0) exists.
        int32_t alpha;
    } rows[] = {
        {"top-left: one of four", 0, 0, 64},
        {"left column: two of four", 0, 2, 128},
        {"top row: two of four", 3, 0, 128},
        {"inside", 2, 2, 255},
        {"right column: all four inside", 3, 3, 255},
    };
    for (const Row& row : rows) {
        const CPixel p = At(widget, row.x, row.y);
        EXPECT_NEAR(int32_t(p >> 24), row.alpha, 1) << row.name;
        // Transparent pixels outside the source lower the alpha only; averaging their colour in as
        // well would darken the red edge.
        EXPECT_EQ(p & 0x00FFFFFFu, kRed & 0x00FFFFFFu) << row.name << ": the colour is kept";
    }
}

TEST(CRotaterWidget, QuarterTurnIsClockwiseOnScreen) {
    CRotaterWidget widget;
    Show(widget, 8, 8, HalvesSource(8, 8), kQuarterTurn);
    // The source's right half (red) now lies below the centre, its left half above.
    for (int32_t x = 2; x < 6; ++x) {
        // With the turn, the row picks the source column: row 2 samples columns 1 and 2 (blue),
        // row 6 samples columns 5 and 6 (red). Row 4 would mix columns 3 and 4, so the test keeps
        // away from it.
        EXPECT_EQ(At(widget, x, 2), kBlue) << x;
        EXPECT_EQ(At(widget, x, 6), kRed) << x;
    }
    // The angle is absolute and the source is kept unturned, so 0 brings back the first
    // orientation instead of adding to the quarter turn.
    ASSERT_EQ(widget.SetAngle(0.0f), kSuccess);
    ASSERT_EQ(widget.RenderContent(), kSuccess);
    EXPECT_EQ(At(widget, 2, 4), kBlue);
    EXPECT_EQ(At(widget, 6, 4), kRed);
}

TEST(CRotaterWidget, HalfSizeOrLessSamplesThePyramid) {
    // The pyramid's first level is painted green so that the samples tell where they
    // came from; the source is red.
    struct Row {
        const char* name;
        // The scale multiplies the fit of 8 / 16 = 0.5: 1.0 leaves it at 0.5, and 1.02 gives 0.51,
        // just above the limit for using the pyramid.
        float scale;
        CPixel centre;
    } rows[] = {
        {"fit 0.5 samples level 1", 1.0f, kGreen},
        {"fit 0.51 samples the source", 1.02f, kRed},
    };
    for (const Row& row : rows) {
        CRotaterWidget widget;
        ASSERT_EQ(widget.SetSize(8, 8, 0), kSuccess);
        ASSERT_EQ(widget.SetSourceImage(FilledSource(16, 16, kRed), 0), kSuccess);
        ASSERT_NE(widget.pyramid.levels[0], nullptr);
        // This has to come after SetSourceImage, which makes the level. The green centre of the
        // first row also shows that SetScale and RenderContent do not rebuild it.
        CImNav(widget.pyramid.levels[0], nullptr).Fill(kGreen);
        ASSERT_EQ(widget.SetScale(row.scale), kSuccess);
        ASSERT_EQ(widget.RenderContent(), kSuccess);
        EXPECT_EQ(At(widget, 4, 4), row.centre) << row.name;
    }
}

TEST(CRotaterWidget, PixelsOutsideTheTurnedBoxAreCleared) {
    // A 4 x 4 source at fit 1 in a 20 x 20 widget: the box reaches 2 + 2 pixels around
    // the centre (10, 10).
    CRotaterWidget widget;
    ASSERT_EQ(widget.SetSize(20, 20, 0), kSuccess);
    // Green is neither the source colour nor 0, so a pixel that rendering failed to clear would be
    // noticed.
    CImNav(widget.GetImage(), nullptr).Fill(kGreen);
    ASSERT_EQ(widget.SetSourceImage(FilledSource(4, 4, kRed), 0), kSuccess);
    // The source fits the widget 20 / 4 = 5 times, and 5 * 0.2 gives the fit of 1.
    ASSERT_EQ(widget.SetScale(0.2f), kSuccess);
    ASSERT_EQ(widget.RenderContent(), kSuccess);
    struct Row {
        int32_t x, y;
        bool cleared;
    } rows[] = {{0, 0, true}, {5, 10, true}, {14, 10, true}, {10, 19, true}, {10, 10, false}, {9, 9, false}};
    for (const Row& row : rows) {
        const CPixel p = At(widget, row.x, row.y);
        if (row.cleared)
            EXPECT_EQ(p, 0u) << row.x << "," << row.y;
        else
            EXPECT_EQ(p, kRed) << row.x << "," << row.y;
    }
}

TEST(CRotaterWidget, MapsPointsBetweenWidgetAndSource) {
    CRotaterWidget widget;
    Show(widget, 20, 20, FilledSource(10, 10, kRed));  // fit 2
    // Results that fall on a half pixel may round either way once the turn is not exact.
    struct Row {
        const char* name;
        float angle;
        // At fit 2, source (7, 5) lies 2 right of the centre (5, 5), so 4 right of (10, 10): (14,
        // 10). A clockwise quarter turn moves that offset from (4, 0) to (0, 4), giving (10, 14).
        zCPoint source, widgetPoint;
        int32_t slack;
    } rows[] = {
        {"centre", 0.0f, zCPoint(5, 5), zCPoint(10, 10), 0},
        {"right of centre, unturned", 0.0f, zCPoint(7, 5), zCPoint(14, 10), 0},
        {"right of centre turns below", kQuarterTurn, zCPoint(7, 5), zCPoint(10, 14), 1},
        {"above centre turns right", kQuarterTurn, zCPoint(5, 3), zCPoint(14, 10), 1},
        {"a half turn", 3.1415927f, zCPoint(7, 5), zCPoint(6, 10), 1},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(widget.SetAngle(row.angle), kSuccess);
        const zCPoint p = widget.SourceToWidgetPoint(row.source);
        EXPECT_LE(std::abs(p.x - row.widgetPoint.x), row.slack) << row.name << ": x " << p.x;
        EXPECT_LE(std::abs(p.y - row.widgetPoint.y), row.slack) << row.name << ": y " << p.y;
    }
    for (float angle : {0.0f, 0.3f, kQuarterTurn, 2.5f, -1.0f}) {
        ASSERT_EQ(widget.SetAngle(angle), kSuccess);
        // Source (0, 0) at angle 0.3 maps to a y of about -2.5, above the widget, so the mapping
        // must not clip to the bounds if the way back is to work.
        for (const zCPoint& q : {zCPoint(0, 0), zCPoint(9, 2), zCPoint(4, 7)}) {
            const zCPoint back = widget.WidgetToSourcePoint(widget.SourceToWidgetPoint(q));
            EXPECT_LE(std::abs(back.x - q.x), 1) << angle;
            EXPECT_LE(std::abs(back.y - q.y), 1) << angle;
        }
    }
    CRotaterWidget empty;
    // Without a source there is no fit to divide by, and the point comes back unchanged.
    EXPECT_EQ(empty.WidgetToSourcePoint(zCPoint(3, 4)), zCPoint(3, 4)) << "without a source";
}

TEST(CRotaterWidget, ChangesWaitForTheNextDrawing) {
    CRotaterWidget widget;
    ASSERT_EQ(widget.SetSize(4, 4, 0), kSuccess);
    EXPECT_EQ(widget.dirty, 1) << "nothing to render yet";
    ASSERT_EQ(widget.SetSourceImage(FilledSource(4, 4, kRed), 0), kSuccess);
    EXPECT_EQ(widget.dirty, 1);
    CImage target(4, 4);
    // Draw renders a dirty widget first, so no RenderContent call is needed here.
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 4, 4), &target, 255), kSuccess);
    EXPECT_EQ(widget.dirty, 0);
    EXPECT_EQ(CImNav(&target, nullptr).At(2, 2), kRed);
    ASSERT_EQ(widget.SetAngle(1.0f), kSuccess);
    EXPECT_EQ(widget.dirty, 1);
    EXPECT_EQ(widget.SetSourceImage(nullptr, 0), kBadParameter);
}

}  // namespace
