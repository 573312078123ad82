/*
 * Checks how a border effect blends its four sides over an owner widget and how its setters change
 * them. The drawing tests build an owner with the fixture, hand it a new border through
 * SetOverEffect, render into a small white canvas and compare pixels by value. Attaching sizes
 * effectRect, so it comes before Render, while side colours can be set before or after it. The
 * last test reads the stored fields and the rectangle instead of pixels.
 */
#include <gtest/gtest.h>

#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"

namespace {

using namespace effect_test;

TEST(BorderDrawing, DefaultBevelOnWhite) {
    auto owner = Owner(10, 10);
    auto* border = new CWidgetEffectBorder;
    ASSERT_EQ(owner->SetOverEffect(border, 0, 0), kSuccess);
    EXPECT_EQ(border->effectRect, zCRect(0, 0, 10, 10));
    auto target = Canvas(10, 10, 0xFFFFFFFFu);
    ASSERT_EQ(border->Render(zCRect(0, 0, 10, 10), target.get(), 255), kSuccess);
    // Black at alpha 128 takes a white channel from 255 to 0x80, and a second pass takes it to
    // 0x40. The corner (9, 9) lies on both the right and the bottom side, so it is darkened twice;
    // (9, 4) and (4, 9) lie on one side each.
    struct Row {
        const char* name;
        int32_t x, y;
        CPixel expected;
    } rows[] = {
        {"top-left: light on white", 0, 0, 0xFFFFFFFFu},
        {"bottom-right: black at 128 twice", 9, 9, 0xFF404040u},
        {"right column: once", 9, 4, 0xFF808080u},
        {"bottom row: once", 4, 9, 0xFF808080u},
        {"inside", 4, 4, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) EXPECT_EQ(At(*target, row.x, row.y), row.expected) << row.name;
}

TEST(BorderDrawing, OnlySidesTheClipReaches) {
    // The clip limits the drawing but must not move the border to its own edges. The left-edge
    // clip holds rows 3 to 5 of column 0, 3 pixels; the bottom one holds columns 3 to 6 of row 9,
    // 4 pixels. The whole outline is 4 * 10 - 4 = 36, as neighbouring sides share the corners.
    struct Row {
        const char* name;
        zCRect clip;
        int32_t changed;  // pixels of the 10 x 10 target that change
    } rows[] = {
        {"clip inside touches no edge", zCRect(2, 2, 8, 8), 0},
        {"clip on the left edge", zCRect(0, 3, 5, 6), 3},
        {"clip on the bottom edge", zCRect(3, 4, 7, 10), 4},
        {"the whole rectangle", zCRect(0, 0, 10, 10), 36},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(10, 10);
        auto* border = new CWidgetEffectBorder;
        // The mask 15 selects all four sides. Opaque black differs from white however often a
        // pixel is blended, so corners count once.
        ASSERT_EQ(border->SetSideColour(15, 0xFF000000u, 0), kSuccess);
        ASSERT_EQ(owner->SetOverEffect(border, 0, 0), kSuccess);
        auto target = Canvas(10, 10, 0xFFFFFFFFu);
        ASSERT_EQ(border->Render(row.clip, target.get(), 255), kSuccess);
        int32_t changed = 0;
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) changed += At(*target, x, y) != 0xFFFFFFFFu;
        EXPECT_EQ(changed, row.changed);
    }
}

// All four sides fall on the same pixel, so the result shows the order. Opaque blue from the right
// side replaces what left and top drew, then the half transparent black of the bottom halves blue
// from 0xFF to 0x80. With bottom before right the pixel would stay 0xFF0000FF.
TEST(BorderDrawing, OnePixelTakesLeftTopRightBottomInTurn) {
    auto owner = Owner(1, 1);
    auto* border = new CWidgetEffectBorder;
    ASSERT_EQ(border->SetSideColour(kBorderLeft, 0xFFFF0000u, 0), kSuccess);
    ASSERT_EQ(border->SetSideColour(kBorderTop, 0xFF00FF00u, 0), kSuccess);
    ASSERT_EQ(border->SetSideColour(kBorderRight, 0xFF0000FFu, 0), kSuccess);
    ASSERT_EQ(border->SetSideColour(kBorderBottom, 0x80000000u, 0), kSuccess);
    ASSERT_EQ(owner->SetOverEffect(border, 0, 0), kSuccess);
    auto target = Canvas(1, 1, 0xFFFFFFFFu);
    ASSERT_EQ(border->Render(zCRect(0, 0, 1, 1), target.get(), 255), kSuccess);
    EXPECT_EQ(At(*target, 0, 0), 0xFF000080u);
}

TEST(BorderDrawing, OpacityScalesEachSidesAlpha) {
    auto owner = Owner(4, 4);
    auto* border = new CWidgetEffectBorder;
    ASSERT_EQ(border->SetSideColour(15, 0xFF000000u, 0), kSuccess);
    ASSERT_EQ(owner->SetOverEffect(border, 0, 0), kSuccess);
    for (auto [opacity, expected] : {std::pair{0, 0xFFFFFFFFu}, std::pair{127, 0xFF808080u}}) {
        auto target = Canvas(4, 4, 0xFFFFFFFFu);
        ASSERT_EQ(border->Render(zCRect(0, 0, 4, 4), target.get(), opacity), kSuccess);
        // Row 2 of column 0 is no corner, so a single side is blended there and opacity 127 halves
        // white once, to 0x80.
        EXPECT_EQ(At(*target, 0, 2), expected) << "opacity " << opacity;
    }
}

TEST(BorderSetters, SidesByMaskAndReapplied) {
    auto owner = Owner(6, 6);
    auto* border = new CWidgetEffectBorder;
    ASSERT_EQ(owner->SetOverEffect(border, 0, 0), kSuccess);
    ASSERT_EQ(border->SetTopLeftColour(0xFF111111u, 0), kSuccess);
    EXPECT_EQ(border->topColour, 0xFF111111u);
    EXPECT_EQ(border->leftColour, 0xFF111111u);
    EXPECT_EQ(border->bottomColour, 0x80000000u);
    EXPECT_EQ(border->rightColour, 0x80000000u);
    ASSERT_EQ(border->SetBottomRightColour(0xFF222222u, 0), kSuccess);
    EXPECT_EQ(border->bottomColour, 0xFF222222u);
    EXPECT_EQ(border->rightColour, 0xFF222222u);
    EXPECT_EQ(border->topColour, 0xFF111111u);
    ASSERT_EQ(border->SetSideColour(15, 0xFF333333u, 0), kSuccess);
    for (CPixel side : {border->topColour, border->leftColour, border->rightColour, border->bottomColour})
        EXPECT_EQ(side, 0xFF333333u);
    ASSERT_EQ(border->SetEdgePattern(kBorderTop | kBorderRight, 0x55555555u, 0), kSuccess);
    EXPECT_EQ(border->topPattern, 0x55555555u);
    EXPECT_EQ(border->rightPattern, 0x55555555u);
    EXPECT_EQ(border->leftPattern, 0xFFFFFFFFu);
    // Each setter reapplies: the rectangle follows a resized owner.
    owner->bounds = zCRect(0, 0, 9, 7);
    // The bounds were written straight into the field, so it is this call that takes effectRect
    // from 6 x 6 to 9 x 7.
    ASSERT_EQ(border->SetWidth(2.5f, 0), kSuccess);
    EXPECT_EQ(border->GetWidth(), 2.5f);
    EXPECT_EQ(border->effectRect, zCRect(0, 0, 9, 7));
}

}  // namespace
