/*
 * Checks the alphas a soft-shadow widget paints as it fades toward its chosen sides. Setters and
 * resizes mark the fade profiles stale, and the next Draw rebuilds them before painting. The
 * helper Shadow performs that Draw on a target of the widget's size and keeps the result for
 * reading. The tests cover fade length, opposite sides, opacity and colour, sizes of one pixel or
 * none, and areas larger than the widget.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/widgets/shape/CShadWidget.h"

namespace {

// What the widget paints onto a transparent target of its own size, composited over
// it so that the painted alphas show.
struct Shadow {
    // Constructing a Shadow draws the widget, and so also refreshes stale profiles. The global
    // blend function is replaced only until the constructor returns; later reads of the image do
    // not need it.
    Shadow(CShadWidget& widget, int32_t opacity, zResult expected = kSuccess)
        : image(widget.GetWidth(), widget.GetHeight()) {
        zCValueRestore<zBlendPixelFn> over(&gBlendPixel, BlendPixelOver);
        EXPECT_EQ(widget.Draw(widget.LocalBounds(), &image, opacity), expected);
    }
    CPixel At(int32_t x, int32_t y) { return CImNav(&image, nullptr).At(x, y); }
    uint32_t Alpha(int32_t x, int32_t y) { return At(x, y) >> 24; }
    CImage image;
};

// Checks with EXPECT because googletest's ASSERT macros need a function that returns void.
CShadWidget* Sized(CShadWidget* widget, int32_t width, int32_t height) {
    EXPECT_EQ(widget->SetSize(width, height, 0), kSuccess);
    return widget;
}

TEST(CShadWidget, DefaultFadesDownEachColumnOverTheWholeHeight) {
    CShadWidget widget;
    Sized(&widget, 4, 50);
    Shadow shadow(widget, 255);
    struct Row {
        int32_t y;
        uint32_t alpha;
    } rows[] = {{0, 255}, {1, 254}, {24, 59}, {48, 1}, {49, 1}};
    // The default shadow is black, so the whole pixel equals its alpha shifted into the top byte.
    // Comparing whole pixels also shows that no colour leaks in, and the four columns show that
    // the strength varies by row alone.
    for (const Row& row : rows)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(shadow.At(x, row.y), row.alpha << 24) << "row " << row.y;
}

TEST(CShadWidget, RadiusSetsTheFadeLength) {
    struct Row {
        const char* name;
        uint32_t sides;
        float radius;
        int32_t x, y;
        uint32_t alpha;
    } rows[] = {
        {"radius 4: full strength above the fade", kShadowBottom, 4.0f, 0, 35, 255},
        {"radius 4: the fade starts at 1.0", kShadowBottom, 4.0f, 0, 36, 255},
        {"radius 4: one step in", kShadowBottom, 4.0f, 0, 37, 247},
        {"radius 4: four steps in", kShadowBottom, 4.0f, 0, 40, 155},
        {"radius 4: the last row", kShadowBottom, 4.0f, 0, 49, 1},
        {"radius 4 toward the top: last row of the fade", kShadowTop, 4.0f, 0, 0, 1},
        {"radius 4 toward the top: full below", kShadowTop, 4.0f, 0, 14, 255},
        {"radius 0.1 has no fade", kShadowBottom, 0.1f, 0, 49, 255},
        {"radius 0 has no fade", kShadowBottom, 0.0f, 0, 49, 255},
        {"no side: full strength", 0, -1.0f, 0, 49, 255},
        {"both bottom and top, radius 4: middle", kShadowTop | kShadowBottom, 4.0f, 0, 25, 255},
        {"both bottom and top, radius 4: ends", kShadowTop | kShadowBottom, 4.0f, 0, 49, 1},
    };
    for (const Row& row : rows) {
        CShadWidget widget;
        ASSERT_EQ(widget.SetSides(row.sides, 0), kSuccess);
        ASSERT_EQ(widget.SetRadius(row.radius, 0), kSuccess);
        Sized(&widget, 3, 50);
        EXPECT_EQ(Shadow(widget, 255).Alpha(row.x, row.y), row.alpha) << row.name;
    }
}

TEST(CShadWidget, BothSidesMakeABell) {
    CShadWidget widget;
    ASSERT_EQ(widget.SetSides(kShadowLeft | kShadowRight, 0), kSuccess);
    // An odd width has a middle column: 50 lies equally far from columns 0 and 100, so the peak
    // falls on a pixel and its factor is exactly 1.
    Sized(&widget, 101, 2);
    Shadow shadow(widget, 255);
    struct Row {
        int32_t x;
        uint32_t alpha;
    } rows[] = {{0, 1}, {25, 55}, {50, 255}, {75, 55}, {100, 1}};
    for (const Row& row : rows) EXPECT_EQ(shadow.Alpha(row.x, 1), row.alpha) << row.x;
    EXPECT_EQ(widget.horizontal.data[50], 1.0f);

    ASSERT_EQ(widget.SetSize(100, 2, 0), kSuccess);
    // The factors are read straight from the widget without a Draw, so the profile has to be
    // rebuilt by hand after the resize. With 100 columns the peak falls between 49 and 50, and no
    // column reaches 1.
    ASSERT_EQ(widget.RebuildFalloff(), kSuccess);
    for (int32_t x = 0; x < 100; ++x) EXPECT_LT(widget.horizontal.data[x], 1.0f) << "even width, column " << x;
}

TEST(CShadWidget, OpacityAndColour) {
    struct Row {
        const char* name;
        CPixel colour;
        int32_t opacity;
        CPixel top;
    } rows[] = {
        {"opacity 128 at full factors", 0xFF000000u, 128, 0x80000000u},
        {"opacity 0 paints nothing", 0xFF000000u, 0, 0},
        {"a colour of alpha 0 still paints", 0x00336699u, 255, 0xFF336699u},
    };
    for (const Row& row : rows) {
        CShadWidget widget;
        // The alpha byte of the colour plays no part; strength comes from the opacity and the
        // factors. That is why 0x00336699 paints as 0xFF336699 in row 0.
        widget.colour = row.colour;
        Sized(&widget, 2, 50);
        EXPECT_EQ(Shadow(widget, row.opacity).At(1, 0), row.top) << row.name;
    }
    CShadWidget widget;
    Sized(&widget, 2, 50);
    // V[24] is about 0.230, and 128 x 0.230 = 29.4 rounds to 29. Scaling the rounded alpha 59 of
    // the full-opacity case instead would give 128 x 59 / 255 = 29.6, or 30.
    EXPECT_EQ(Shadow(widget, 128).Alpha(0, 24), 29u) << "round(128 x V[24])";
}

TEST(CShadWidget, OneRowLongFadeKeepsFullStrength) {
    // The whole-length fade of a single row would divide by zero.
    struct Row {
        const char* name;
        uint32_t sides;
        int32_t width, height;
    } rows[] = {
        {"bottom, one row", kShadowBottom, 5, 1},
        {"top and bottom, one row", kShadowTop | kShadowBottom, 5, 1},
        {"left, one column", kShadowLeft, 1, 5},
        {"left and right, one column", kShadowLeft | kShadowRight, 1, 5},
    };
    for (const Row& row : rows) {
        CShadWidget widget;
        ASSERT_EQ(widget.SetSides(row.sides, 0), kSuccess);
        // The size is 1 only along the fading axis. The expected result there is full strength,
        // not the faint end of a fade.
        Sized(&widget, row.width, row.height);
        EXPECT_EQ(Shadow(widget, 255).Alpha(0, 0), 255u) << row.name;
    }
}

TEST(CShadWidget, ChangesMarkTheProfilesStale) {
    CShadWidget widget;
    Sized(&widget, 2, 10);
    // The temporary Shadow draws, which builds the profiles and clears the stale flag checked
    // next.
    EXPECT_EQ(Shadow(widget, 255).Alpha(0, 9), 1u);
    EXPECT_EQ(widget.stale, 0);
    ASSERT_EQ(widget.SetSides(kShadowTop, 0), kSuccess);
    EXPECT_EQ(widget.stale, 1);
    EXPECT_EQ(Shadow(widget, 255).Alpha(0, 9), 255u) << "rebuilt for the new side";
    // The resize must mark the profiles stale as well, since the old ones hold factors for 10 rows
    // and the widget now has 20.
    ASSERT_EQ(widget.SetSize(2, 20, 0), kSuccess);
    EXPECT_EQ(widget.stale, 1);
    EXPECT_EQ(Shadow(widget, 255).Alpha(0, 19), 255u);
    EXPECT_EQ(Shadow(widget, 255).Alpha(0, 0), 1u);
}

TEST(CShadWidget, PaintsOnlyWhereItHasFactors) {
    CShadWidget widget;
    // Without sides the factors are full everywhere inside the widget, so its last pixel (2, 1) is
    // solid black, and its neighbours at column 3 and row 2 show any spill.
    ASSERT_EQ(widget.SetSides(0, 0), kSuccess);
    Sized(&widget, 3, 2);
    // An area wider than the widget: the pixels beyond it are left alone.
    CImage target(6, 4);
    zCValueRestore<zBlendPixelFn> over(&gBlendPixel, BlendPixelOver);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 6, 4), &target, 255), kSuccess);
    CImNav nav(&target, nullptr);
    EXPECT_EQ(nav.At(2, 1), 0xFF000000u);
    EXPECT_EQ(nav.At(3, 1), 0u);
    EXPECT_EQ(nav.At(2, 2), 0u);

    // Never given a size, so there is nothing to build or paint, yet Draw still reports success.
    CShadWidget empty;
    CImage small(2, 2);
    EXPECT_EQ(empty.Draw(zCRect(0, 0, 2, 2), &small, 255), kSuccess);
    EXPECT_EQ(empty.stale, 1) << "a widget below 1 x 1 keeps its profiles stale";
    EXPECT_EQ(CImNav(&small, nullptr).At(0, 0), 0u);
}

}  // namespace
