/*
 * Checks a gradient effect from its table lookup to the blended pixel. TableIndex turns a pixel's
 * place in the owner into an entry of the colour table, Render blends that entry into the target
 * with one of several modes, and ApplyImage stores a ready image that Render then uses until the
 * next apply. Expected colours come from fixed table entries, from a second CGradient, or from
 * Channel, which repeats the blend arithmetic for one channel. Tests set type, angle, blend and
 * points before attaching, except where they show that a late change has no effect.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"

namespace {

using namespace effect_test;

// Entries run from 0 to 4095. Linear: column 99 of 100 is one pixel from the end where the table
// starts, 4095 / 100 = 40.95, cut to 40. Radial: (75, 50) is 25 pixels from the centre and the far
// corner 70.71, so 0.3536 * 4095 = 1447.8 gives 1448. Angular: the turn starts at the top and goes
// clockwise, so right is a quarter, 1024, and up-left seven eighths, 3583. TableIndex gets the
// size as arguments, so no owner is needed.
TEST(GradientPosition, TableEntriesAtChosenPixels) {
    struct Row {
        const char* name;
        int32_t type;
        float angle;
        int32_t w, h, x, y;
        int32_t entry;
    } rows[] = {
        {"linear 0.25, left column", 0, 0.25f, 100, 50, 0, 20, 4094},
        {"linear 0.25, right column", 0, 0.25f, 100, 50, 99, 20, 40},
        {"linear 0.25, same column other row", 0, 0.25f, 100, 50, 99, 0, 40},
        {"linear 0.5 runs bottom to top", 0, 0.5f, 10, 100, 3, 0, 4094},
        {"linear 0.5, last row", 0, 0.5f, 10, 100, 3, 99, 40},
        {"radial centre", 1, 0.0f, 100, 100, 50, 50, 0},
        {"radial far corner", 1, 0.0f, 100, 100, 0, 0, 4095},
        {"radial near corner", 1, 0.0f, 100, 100, 99, 99, 4013},
        {"radial on the axis", 1, 0.0f, 100, 100, 75, 50, 1448},
        {"angular right of the centre", 2, 0.0f, 100, 100, 99, 50, 1024},
        {"angular up-right", 2, 0.0f, 100, 100, 99, 1, 512},
        {"angular left", 2, 0.0f, 100, 100, 1, 50, 3071},
        {"angular up-left", 2, 0.0f, 100, 100, 1, 1, 3583},
        {"angular straight up ends the turn", 2, 0.0f, 100, 100, 50, 1, 4095},
        {"angular 0.25 starts at the right", 2, 0.25f, 100, 100, 50, 99, 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CWidgetEffectGradient effect;
        effect.type = row.type;
        effect.angle = row.angle;
        EXPECT_EQ(effect.TableIndex(row.w, row.h, row.x, row.y), row.entry);
    }
}

TEST(GradientDrawing, DefaultRunsFromBlackAtTheTopTowardWhite) {
    auto owner = Owner(100, 50);
    auto* effect = new CWidgetEffectGradient;
    ASSERT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
    EXPECT_EQ(owner->outerBounds, owner->bounds) << "a gradient never reaches beyond its owner";
    auto target = Canvas(100, 50, 0x80123456u);
    ASSERT_EQ(effect->Render(zCRect(0, 0, 100, 50), target.get(), 255), kSuccess);
    // A separate gradient with the same two ends gives the expected colour of a row, so the test
    // doesn't depend on the effect's own table.
    CGradient reference(0xFF000000u, 0xFFFFFFFFu);
    for (int32_t y : {0, 1, 25, 49}) {
        SCOPED_TRACE(y);
        // The colour is replaced but the target keeps its own alpha of 0x80.
        const CPixel expected = 0x80000000u | (reference.GetColourAt(y, 50) & 0x00FFFFFFu);
        EXPECT_EQ(At(*target, 0, y), expected);
        EXPECT_EQ(At(*target, 77, y), expected);
    }
    EXPECT_EQ(At(*target, 10, 0), 0x80000000u);
}

TEST(GradientDrawing, AngledGradientTakesItsTableEntries) {
    auto owner = Owner(100, 50);
    auto* effect = new CWidgetEffectGradient;
    effect->angle = 0.25f;
    effect->gradient.AddPoint(0xFFFF0000u, 0.5f);
    ASSERT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
    auto target = Canvas(100, 50, 0xFF000000u);
    // Drawn in two clips, as a dirty region would be.
    ASSERT_EQ(effect->Render(zCRect(0, 0, 60, 50), target.get(), 255), kSuccess);
    // The second clip starts at column 60, yet its pixels must take the entries for their place in
    // the whole owner. Counting from the clip's edge would restart the gradient there and leave a
    // seam.
    ASSERT_EQ(effect->Render(zCRect(60, 0, 100, 50), target.get(), 255), kSuccess);
    EXPECT_EQ(At(*target, 0, 7), effect->gradient.table[4094]);
    EXPECT_EQ(At(*target, 99, 7), effect->gradient.table[40]);
    EXPECT_EQ(At(*target, 60, 7), effect->gradient.table[effect->TableIndex(100, 50, 60, 7)]);
}

// The blend table, channel by channel, with a the source alpha after the opacity.
int32_t Channel(int32_t mode, int32_t d, int32_t s, int32_t a) {
    switch (mode) {
        case 0:
            // The two shortcuts matter at the ends: for d = 255, s = 0, a = 255 the general term
            // is (-254 * 255) >> 8 = -254 and would leave 1 instead of 0.
            return a == 0 ? d : a == 255 ? s : d + (((s - d + 1) * a) >> 8);
        // Multiply. The s + 1 makes a white source exact: (256 * d) >> 8 is d.
        case 1: {
            const int32_t m = ((s + 1) * d) >> 8;
            return a == 0 ? d : a >= 255 ? m : d + (((m - d) * a) >> 8);
        }
        // Screen: the same multiply done on the inverted channels, then inverted back.
        case 2: {
            const int32_t di = 255 - d;
            const int32_t m = ((255 - s + 1) * di) >> 8;
            return a == 0 ? d : 255 - (a >= 255 ? m : di + (((m - di) * a) >> 8));
        }
        // Doubled multiply up to 127 and doubled screen above it. The shift by 7 instead of 8 does
        // the doubling: d = 127 with s = 255 gives 254.
        case 3: {
            const int32_t m = d <= 127 ? (d * (s + 1)) >> 7 : 255 - (((256 - s) * (255 - d)) >> 7);
            return a == 0 ? d : a >= 255 ? m : d + (((m - d) * a) >> 8);
        }
        // Adds a share of the room left above d, so it can't pass 255: d = 0, s = 255, a = 255
        // gives 255, and d = 255 stays 255.
        case 4:
            return a == 0 ? d : (d * 65536 + (256 - d) * (s + 1) * a) >> 16;
        // Takes away a share of d. Black at a = 255 leaves d * 256 >> 16, which is 0 for every
        // channel value.
        case 5:
            return a == 0 ? d : (d * 65536 - d * (256 - s) * a) >> 16;
        // Darkens for s below 128 and brightens above it, strongest for middle values of d. With s
        // = 0 and a = 255, d = 128 becomes 64; d = 0 and d = 255 stay as they are. The shift works
        // on negative products too, so it has to round downwards.
        case 6:
            return d - ((((128 - s) * (a + 1) + 1) * (d - ((d * (d + 1)) >> 8))) >> 15);
        default:
            return d;
    }
}

TEST(GradientDrawing, BlendModesFollowTheirFormulas) {
    const CPixel sources[] = {0xFF4080C0u, 0xFFFFFFFFu, 0xFF000000u, 0x80F01002u};
    // The last colour has channels 127, 128 and 129, on both sides of the switch in mode 3.
    const CPixel destinations[] = {0xFF336699u, 0x40FF00FFu, 0xFF7F8081u};
    for (int32_t mode = 0; mode <= 7; ++mode) {
        for (CPixel source : sources) {
            for (int32_t opacity : {255, 127, 0}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " source " << std::hex << source << std::dec
                                                << " opacity " << opacity);
                auto owner = Owner(3, 1);
                auto* effect = new CWidgetEffectGradient;
                effect->blend = mode;
                // The same colour at both ends makes the gradient flat, so the pixel's position
                // plays no part.
                effect->gradient.AddPoint(source, 0.0f);
                effect->gradient.AddPoint(source, 1.0f);
                ASSERT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
                auto target = Canvas(3, 1, 0);
                for (int32_t x = 0; x < 3; ++x) Put(*target, x, 0, destinations[x]);
                ASSERT_EQ(effect->Render(zCRect(0, 0, 3, 1), target.get(), opacity), kSuccess);
                // Scales the source alpha by the opacity: 0x80 at opacity 127 becomes 64. The
                // shift by 8 first keeps the product within 32 bits. Opacity 0 is marked -1, not
                // 0, because mode 6 can still move a channel by one at a = 0: white over 127 gives
                // 128.
                const int32_t a = opacity == 0 ? -1 : int32_t((((source >> 8) * uint32_t(opacity + 1)) >> 24));
                for (int32_t x = 0; x < 3; ++x) {
                    const CPixel d = destinations[x];
                    CPixel expected = d;
                    if (a >= 0) {
                        expected = d & 0xFF000000u;
                        for (int32_t shift : {16, 8, 0})
                            expected |= uint32_t(Channel(mode, int32_t((d >> shift) & 0xFF),
                                                         int32_t((source >> shift) & 0xFF), a))
                                        << shift;
                    }
                    EXPECT_EQ(At(*target, x, 0), expected) << "destination " << std::hex << d;
                }
            }
        }
    }
}

// Multiplying by white gives back each channel, and a type or blend value outside the known ones
// draws nothing. The one odd pixel would show a target that was filled evenly.
TEST(GradientDrawing, WhiteMultiplyAndUnknownTypesLeaveTheTarget) {
    struct Row {
        const char* name;
        int32_t type;
        int32_t blend;
        CPixel colour;
    } rows[] = {
        {"multiply by white", 0, 1, 0xFFFFFFFFu},
        {"blend 7", 0, 7, 0xFF102030u},
        {"type 3", 3, 0, 0xFF102030u},
        {"negative blend", 1, -1, 0xFF102030u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(8, 8);
        auto* effect = new CWidgetEffectGradient;
        effect->type = row.type;
        effect->blend = row.blend;
        effect->gradient.AddPoint(row.colour, 0.0f);
        effect->gradient.AddPoint(row.colour, 1.0f);
        ASSERT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
        auto target = Canvas(8, 8, 0xC0A0B0D0u);
        Put(*target, 3, 4, 0xFF0000FFu);
        ASSERT_EQ(effect->Render(zCRect(0, 0, 8, 8), target.get(), 255), kSuccess);
        EXPECT_EQ(At(*target, 0, 0), 0xC0A0B0D0u);
        EXPECT_EQ(At(*target, 3, 4), 0xFF0000FFu);
    }
}

TEST(GradientCache, ApplyImagePreRendersThroughTheImageAlpha) {
    auto owner = Owner(6, 4);
    auto* effect = new CWidgetEffectGradient;
    effect->gradient.AddPoint(0xFF204060u, 0.0f);
    effect->gradient.AddPoint(0xFF204060u, 1.0f);
    ASSERT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
    // Smaller than its owner: the rest counts as transparent.
    auto image = Canvas(4, 3, 0x80FFFFFFu);
    Put(*image, 0, 0, 0xFF000000u);
    ASSERT_EQ(effect->ApplyImage(image.get()), kSuccess);
    ASSERT_NE(effect->cachedImage, nullptr);
    ASSERT_EQ(effect->cachedImage->width, 6);
    // The cached pixel takes the gradient's colour and the image's alpha; the image's own black or
    // white is ignored. Past the 4 x 3 image the alpha is 0 while the colour stays.
    EXPECT_EQ(At(*effect->cachedImage, 0, 0), 0xFF204060u);
    EXPECT_EQ(At(*effect->cachedImage, 1, 0), 0x80204060u);
    EXPECT_EQ(At(*effect->cachedImage, 5, 3), 0x00204060u);
    EXPECT_EQ(At(*effect->cachedImage, 3, 3), 0x00204060u);

    // Later changes show only after the next apply.
    effect->type = 3;
    auto target = Canvas(6, 4, 0xFFFFFFFFu);
    ASSERT_EQ(effect->Render(zCRect(0, 0, 6, 4), target.get(), 255), kSuccess);
    EXPECT_EQ(At(*target, 0, 0), 0xFF204060u);
    EXPECT_EQ(At(*target, 5, 3), 0xFFFFFFFFu);
    // A plain apply drops the cached image.
    ASSERT_EQ(owner->ApplyEffect(effect, 0), kSuccess);
    EXPECT_EQ(effect->cachedImage, nullptr);
}

}  // namespace
