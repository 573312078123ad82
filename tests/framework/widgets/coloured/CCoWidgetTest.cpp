/*
 * Checks the pixels and hit tests of coloured and image widgets, the colour mixing functions, the
 * backdrop's backgrounds and the factory that attaches effects to widgets. The pixel tests draw
 * straight into small images, without a window, and read single pixels back. The factory tests
 * register a counting effect under one tag, feed CreateWidgetEffect items from a memory file, and
 * then check where the effect was placed or how often it was deleted. The registered maker
 * outlives a test, so the fixture puts the previous one back.
 */
#include <gtest/gtest.h>

#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/imagefiles/gradient/CGradient.h"

namespace {

CPixel PixelAt(CImage& image, int32_t x, int32_t y) {
    CImNav nav(&image, nullptr);
    return nav.At(x, y);
}

// The rows agree with taking the new alpha from the top byte of (colour >> 8) * (opacity + 1),
// while the low 24 bits pass through. For 0x80FF0000 at opacity 127, 0x80FF00 * 128 is 0x407F8000,
// so the alpha becomes 0x40.
TEST(EffectiveColour, TakesTheTopByteOfTheProduct) {
    struct Row {
        CPixel colour;
        int32_t opacity;
        CPixel expected;
    };
    const Row rows[] = {
        {0xFFFFFFFFu, 255, 0xFFFFFFFFu},
        {0x80FF0000u, 255, 0x80FF0000u},
        {0x80FF0000u, 127, 0x40FF0000u},
        {0x00FFFFFFu, 255, 0x00FFFFFFu},  // (0x00FFFF) * 256 stays below 2^24
        {0x01FFFFFFu, 255, 0x01FFFFFFu},
    };
    for (const Row& row : rows) EXPECT_EQ(EffectiveColour(row.colour, row.opacity), row.expected) << std::hex << row.colour;
}

TEST(CCoWidget, DrawsItsColourByOpacityAndOpaqueFlag) {
    CImage target(2, 1);
    CImNav(&target, nullptr).Fill(0x400000FFu);
    CCoWidget widget;
    widget.colour = 0x80FF0000u;
    const zCRect area(0, 0, 1, 1);
    // Opacity 0 has to leave the target untouched and still succeed.
    EXPECT_EQ(widget.Draw(area, &target, 0), kSuccess);
    EXPECT_EQ(PixelAt(target, 0, 0), 0x400000FFu);
    EXPECT_EQ(widget.Draw(area, &target, 255), kSuccess);
    EXPECT_EQ(PixelAt(target, 0, 0) >> 24, 0x40u) << "the target keeps its alpha";
    // Half-transparent red over a target without red gives about half of 0xFF; a lower bound
    // leaves room for rounding.
    EXPECT_GT((PixelAt(target, 0, 0) >> 16) & 0xFF, 0x70u);
    EXPECT_EQ(PixelAt(target, 1, 0), 0x400000FFu) << "outside the area";
    // The opaque flag ignores the colour's own alpha of 0x80 and also overwrites the target's
    // alpha.
    widget.opaque = 1;
    EXPECT_EQ(widget.Draw(area, &target, 255), kSuccess);
    EXPECT_EQ(PixelAt(target, 0, 0), 0xFFFF0000u);
}

TEST(CCoWidget, HitsWhenOpacityReachesThreshold) {
    CCoWidget widget;
    zCPoint p(1000, -5);
    EXPECT_EQ(widget.HitTest(&p), 1);
    // 256 lies above the highest opacity, 255, so no hit is possible. The point is far from the
    // widget in both calls, which shows that position plays no part.
    widget.hitThreshold = 256;
    EXPECT_EQ(widget.HitTest(&p), 0);
}

TEST(CImWidget, HitTestReadsTheImageAlphaAgainstTheThreshold) {
    CImWidget widget;
    auto* image = new CImage(2, 1);
    {
        CImNav nav(image, nullptr);
        // The two alphas sit on either side of the threshold 128: 0x7F is 127 and misses, 0x80 is
        // 128 and hits, so equality counts as a hit.
        nav.At(0, 0) = 0x7F000000u;
        nav.At(1, 0) = 0x80000000u;
    }
    ASSERT_EQ(widget.SetImage(image, 0, 0), kSuccess);
    widget.hitThreshold = 128;
    struct Row {
        int32_t x, y, hit;
    };
    for (const Row& row : {Row{0, 0, 0}, Row{1, 0, 1}, Row{2, 0, 0}, Row{-1, 0, 0}}) {
        zCPoint p(row.x, row.y);
        EXPECT_EQ(widget.HitTest(&p), row.hit) << row.x;
    }
    // Points outside the image missed at threshold 128, but a threshold of 0 accepts them too.
    widget.hitThreshold = 0;
    zCPoint outside(5, 5);
    EXPECT_EQ(widget.HitTest(&outside), 1);
}

TEST(CrossFadePixel, MixesByCoverage) {
    EXPECT_EQ(CrossFadePixel(0x11223344u, 0x55667788u, 0), 0x11223344u);
    EXPECT_EQ(CrossFadePixel(0x11223344u, 0x55667788u, 255), 0x55667788u);
    // Over a transparent a, b's colour with alpha = top byte of alpha(b) * 256 * w.
    const uint32_t w = 257 * 128 + 1;
    EXPECT_EQ(CrossFadePixel(0x00000000u, 0xC8102030u, 128), 0x00102030u | (((200u * 256u * w) >> 24) << 24));
    // Both opaque, halfway: each channel halfway.
    const CPixel mid = CrossFadePixel(0xFF000000u, 0xFFFFFFFFu, 128);
    EXPECT_EQ(mid >> 24, 0xFFu);
    EXPECT_EQ(mid & 0xFF, 0x80u);
}

TEST(BackdropBackground, CircularGradientReachesTheCornerAtTheLastEntry) {
    CBackdrop backdrop;
    backdrop.bounds = zCRect(0, 0, 100, 100);
    backdrop.gradient = new CGradient(0xFF000000u, 0xFFFFFFFFu);
    backdrop.gradientOpacity = 255;
    // The corner (0, 0) is about 70.7 pixels from the centre, while the edges are 50 away.
    // Reaching the last entry only there means the radius runs to the corner.
    backdrop.circular = 1;
    CImage target(100, 100);
    ASSERT_EQ(backdrop.Draw(zCRect(0, 0, 100, 100), &target, 255), kSuccess);
    EXPECT_EQ(PixelAt(target, 50, 50), 0xFF000000u) << "index 0 at the centre";
    EXPECT_EQ(PixelAt(target, 0, 0), 0xFFFFFFFFu) << "index 4095 at the corner";
}

TEST(BackdropBackground, QuarterTurnRunsFromRightToLeft) {
    CBackdrop backdrop;
    backdrop.bounds = zCRect(0, 0, 64, 8);
    backdrop.gradient = new CGradient(0xFF000000u, 0xFFFFFFFFu);
    backdrop.gradientOpacity = 255;
    // A quarter turn puts the first colour at the right. Over 64 columns the shade changes by
    // about 4 per pixel, hence the margin of 8 at both ends.
    backdrop.gradientAngle = 0.25f;
    CImage target(64, 8);
    ASSERT_EQ(backdrop.Draw(zCRect(0, 0, 64, 8), &target, 255), kSuccess);
    EXPECT_LT(PixelAt(target, 63, 4) & 0xFF, 8u);
    EXPECT_GT(PixelAt(target, 0, 4) & 0xFF, 247u);
}

TEST(BackdropBackground, ColourIsOpaqueAndImageTilesFromTheCorner) {
    CBackdrop backdrop;
    backdrop.bounds = zCRect(0, 0, 100, 100);
    backdrop.backgroundColour = 0x10203040u;
    CImage target(100, 100);
    // Neither opacity 0 nor the colour's alpha of 0x10 thins the background: the pixel comes out
    // with alpha 0xFF.
    ASSERT_EQ(backdrop.Draw(zCRect(0, 0, 100, 100), &target, 0), kSuccess);
    EXPECT_EQ(PixelAt(target, 7, 9), 0xFF203040u);
    backdrop.backgroundImage = new CImage(16, 16);
    CImNav(backdrop.backgroundImage, nullptr).At(4, 4) = 0xFFABCDEFu;
    // Tiles are anchored at the backdrop's corner, not at the drawn area's. With a 16-pixel tile,
    // x = 20 falls on image column 4, and y likewise, which is the marked pixel.
    ASSERT_EQ(backdrop.Draw(zCRect(20, 20, 40, 40), &target, 255), kSuccess);
    EXPECT_EQ(PixelAt(target, 20, 20), 0xFFABCDEFu);
}

// An effect whose Apply can be made to fail, counting deletions.
struct CountingEffect : CWidgetEffectBase {
    static inline int deleted = 0;
    static inline zResult applyResult = kSuccess;
    ~CountingEffect() override { ++deleted; }
    zResult Render(const zCRect&, CImage*, int32_t) override { return kSuccess; }
    zResult Apply() override {
        effectRect = zCRect(-4, -2, 14, 12);
        return applyResult;
    }
    zResult ApplyImage(CImage*) override { return Apply(); }
};

class EffectFactory : public ::testing::Test {
protected:
    void SetUp() override {
        CWidgetEffectMaker maker;
        maker.create = [] { return static_cast<CWidgetEffectBase*>(new CountingEffect); };
        ASSERT_EQ(SetWidgetEffectMaker(0x63746F74u, maker, &saved_), kSuccess);  // 'ctot'
        // These counters are static and keep their values between tests.
        CountingEffect::deleted = 0;
        CountingEffect::applyResult = kSuccess;
    }
    void TearDown() override { ASSERT_EQ(SetWidgetEffectMaker(0x63746F74u, saved_), kSuccess); }
    // Writes the items in the order the factory reads them: layer, colour, radius, two further
    // values, opacity 64 and overlay. The rewind makes the factory start at the layer.
    static void Items(zCMemFile& file, int32_t layer, int32_t overlay) {
        EXPECT_EQ(kSuccess, file.WriteI32(layer));
        EXPECT_EQ(kSuccess, file.WriteI32(0x00FF00));
        EXPECT_EQ(kSuccess, file.WriteFloat(1.5f));
        for (int32_t value : {1, 1, 64, overlay}) { EXPECT_EQ(kSuccess, file.WriteI32(value)); }
        EXPECT_EQ(kSuccess, file.Rewind());
    }
    CWidgetEffectMaker saved_;
};

TEST_F(EffectFactory, PlacesByOverlayAndWidensOuterBounds) {
    CCoWidget widget;
    widget.bounds = zCRect(10, 10, 20, 20);
    zCMemFile file;
    Items(file, 2, 7);
    CWidgetEffectBase* effect = CreateWidgetEffect(0x63746F74u, &widget, &file);
    ASSERT_NE(effect, nullptr);
    // The layer selects the place and the overlay selects the set: overlay 7 puts this effect
    // among the over effects.
    EXPECT_EQ(widget.GetOverEffect(2), effect);
    EXPECT_EQ(effect->GetOpacity(), 64);
    // The effect's rectangle is relative to the widget's corner: (-4, -2, 14, 12) shifted by (10,
    // 10) gives (6, 8, 24, 22).
    EXPECT_EQ(widget.outerBounds, zCRect(6, 8, 24, 22));
}

TEST_F(EffectFactory, RefusesALayerOutsideThePlaces) {
    CCoWidget widget;
    zCMemFile file;
    // Places run from 0 to 3, so 4 is the first layer refused. The effect object has been made by
    // then, and the factory must delete it.
    Items(file, 4, 0);
    EXPECT_EQ(CreateWidgetEffect(0x63746F74u, &widget, &file), nullptr);
    EXPECT_EQ(CountingEffect::deleted, 1);
    for (int32_t place = 0; place < 4; ++place) EXPECT_EQ(widget.GetUnderEffect(place), nullptr);
}

TEST_F(EffectFactory, ClearsThePlaceWhenApplyFails) {
    CountingEffect::applyResult = kBadParameter;
    {
        // The widget has its own scope so that its destructor runs before the last count; a
        // pointer left in the place would show up there as a second deletion.
        CCoWidget widget;
        zCMemFile file;
        Items(file, 1, 1);
        EXPECT_EQ(CreateWidgetEffect(0x63746F74u, &widget, &file), nullptr);
        EXPECT_EQ(widget.GetFrontEffect(1), nullptr);
        EXPECT_EQ(CountingEffect::deleted, 1);
    }
    EXPECT_EQ(CountingEffect::deleted, 1) << "the widget must not delete it again";
}

}  // namespace
