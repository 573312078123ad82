/*
 * Checks the mask a cutout effect builds from its owner's shape or from an image, and the colour
 * drawn through it. A mask byte is high where the moved, blurred copy of the shape leaves the
 * shape uncovered, and 0 where the copy covers it. The mask is built on attaching or by
 * ApplyImage, and Render then uses its bytes as coverage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"

namespace {

using namespace effect_test;

// An owner with its cutout attached. The offset is set before SetOverEffect, so the mask built by
// attaching already uses it. The effect is handed to the owner and is not deleted here.
struct Cutout {
    std::unique_ptr<CWidget> owner;
    CWidgetEffectCutout* effect = new CWidgetEffectCutout;

    Cutout(int32_t w, int32_t h, zCPoint offset) : owner(Owner(w, h)) {
        EXPECT_EQ(effect->SetOffset(offset, 0), kSuccess);
        EXPECT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
    }
    int32_t At(int32_t x, int32_t y) {
        // Next reads from the current position and moves on, so each lookup seeks first.
        effect->cutoutMask->Seek(x, y);
        return effect->cutoutMask->Next();
    }
};

TEST(CutoutMask, DefaultRimFacesTheLight) {
    Cutout c(20, 10, zCPoint(1, 1));
    ASSERT_NE(c.effect->cutoutMask, nullptr);
    EXPECT_EQ(c.effect->effectRect, zCRect(0, 0, 20, 10));
    EXPECT_EQ(c.owner->outerBounds, c.owner->bounds);
    EXPECT_EQ(c.At(10, 5), 0) << "deep inside the blurred copy covers the shape";
    EXPECT_GT(c.At(0, 5), c.At(19, 5)) << "left edge over right edge";
    EXPECT_GT(c.At(10, 0), c.At(10, 9)) << "top edge over bottom edge";
    EXPECT_GT(c.At(0, 0), 100);
}

TEST(CutoutMask, NoOffsetGivesAnEvenRim) {
    Cutout c(20, 10, zCPoint(0, 0));
    EXPECT_GT(c.At(0, 5), 0);
    EXPECT_EQ(c.At(0, 5), c.At(19, 5));
    EXPECT_EQ(c.At(10, 0), c.At(10, 9));
    EXPECT_EQ(c.At(10, 5), 0);
}

// With an offset of 5 a pixel x samples the blurred copy at x - 5. Columns 0 to 2 read -5 to -3,
// past the blur, and stay fully uncovered at 255; column 5 reads 0, right on the soft edge.
TEST(CutoutMask, SamplesBeyondTheMarginAreUncovered) {
    Cutout c(20, 10, zCPoint(5, 0));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(c.At(x, y), 255) << x << "," << y;
    EXPECT_LT(c.At(5, 5), 255) << "the sample falls on the blurred edge";
}

TEST(CutoutMask, AnImageShapeKeepsTheOwnersSize) {
    auto owner = Owner(12, 8);
    auto* effect = new CWidgetEffectCutout;
    ASSERT_EQ(owner->SetOverEffect(effect, 0, 0), kSuccess);
    // Smaller than the owner: beyond it the shape is empty, so nothing is cut there.
    auto image = Canvas(5, 4, 0xFF000000u);
    ASSERT_EQ(effect->ApplyImage(image.get()), kSuccess);
    ASSERT_NE(effect->cutoutMask, nullptr);
    EXPECT_EQ(effect->cutoutMask->width, 12);
    EXPECT_EQ(effect->cutoutMask->height, 8);
    // One point right of the 5 x 4 image, the owner's last corner, and one point below the image.
    for (auto [x, y] : {std::pair{6, 2}, std::pair{11, 7}, std::pair{2, 5}}) {
        effect->cutoutMask->Seek(x, y);
        EXPECT_EQ(effect->cutoutMask->Next(), 0) << x << "," << y;
    }
    effect->cutoutMask->Seek(0, 0);
    EXPECT_GT(effect->cutoutMask->Next(), 0);
}

TEST(CutoutDrawing, CoverageIsTheMaskByteAtTheOpacity) {
    Cutout c(20, 10, zCPoint(5, 0));
    // The colour plays no part in the mask, so it can change after attaching without another
    // apply.
    c.effect->colour = 0xFF102030u;
    struct Row {
        const char* name;
        int32_t opacity;
        CPixel left;  // the pixel at (1, 1), where the mask byte is 255
    } rows[] = {
        {"full opacity replaces the pixel", 255, 0xFF102030u},
        {"opacity 0 draws nothing", 0, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto target = Canvas(20, 10, 0xFFFFFFFFu);
        ASSERT_EQ(c.effect->Render(zCRect(0, 0, 20, 10), target.get(), row.opacity), kSuccess);
        EXPECT_EQ(At(*target, 1, 1), row.left);
        EXPECT_EQ(At(*target, 10, 5), 0xFFFFFFFFu) << "mask byte 0";
    }
}

}  // namespace
