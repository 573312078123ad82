/*
 * Checks drop shadows and their glow variant: size, placement, drawing, stored masks and failure
 * without memory. For a plain rectangle, applying builds one falloff profile per axis and Render
 * multiplies the two; ApplyImage instead blurs an image's alpha into shadowMask, which Render uses
 * until the next plain apply. Radius, clipping and offset are set before attaching, because
 * attaching does the first apply and works out effectRect and the owner's outerBounds. effectRect
 * is in the owner's coordinates, outerBounds in those of the owner's parent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "tests/framework/widgets/effects/EffectFixtures.h"
#include "tests/support/FailingAlloc.h"

namespace {

using namespace effect_test;

// Rectangles are compared as text so that a failed check prints all four edges.
std::string Text(const zCRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The mask's bytes row by row.
std::vector<uint8_t> Bytes(CRLE8& mask) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < mask.height; ++y) {
        // Each row needs its own Seek; within a row Next walks the columns in order.
        mask.Seek(0, y);
        for (int32_t x = 0; x < mask.width; ++x) out.push_back(mask.Next());
    }
    return out;
}

// An image of w x h whose pixels inside `opaque` are opaque black, the rest clear.
std::unique_ptr<CImage> Shape(int32_t w, int32_t h, const zCRect& opaque) {
    auto image = Canvas(w, h, 0);
    CImNav nav(image.get(), &opaque);
    nav.Fill(0xFF000000u);
    return image;
}

// A profile is as long as the owner plus the margin on both sides: 100 + 2 * 15 = 130. It rises
// over the falloff, stays at 1 and falls again in mirror image.
TEST(ShadowProfile, LengthsFalloffAndPlateau) {
    struct Row {
        const char* name;
        float radius;
        int32_t w, h;
        int32_t margin, columns, rows, falloff;
    } rows[] = {
        {"radius 7 on 100 x 40", 7.0f, 100, 40, 15, 130, 70, 25},
        {"radius 0.1: a hard edge", 0.1f, 10, 6, 0, 10, 6, 0},
        {"small owner, large radius: no plateau", 10.0f, 4, 2, 22, 48, 46, 35},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(row.w, row.h);
        auto* shadow = new CWidgetEffectShadow;
        shadow->radius = row.radius;
        EXPECT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
        EXPECT_EQ(ShadowMargin(row.radius), row.margin);
        ASSERT_EQ(int32_t(shadow->horizontalProfile.count), row.columns);
        ASSERT_EQ(int32_t(shadow->verticalProfile.count), row.rows);
        // The falloff is a Gaussian whose deviation is the radius. Below the limit (0.1 * 3.5 =
        // 0.35) there is no falloff at all, so the other step value isn't used by the rows here.
        const double step = row.radius * 3.5 > 0.5 ? 1.0 / row.radius : 7.0;
        for (const CMemBlockT<float>* profile : {&shadow->horizontalProfile, &shadow->verticalProfile}) {
            const int32_t length = int32_t(profile->count);
            // The two falloffs may not overlap. For 4 x 2 with radius 10 the falloff of 35 is cut
            // to 24 of the 48 columns and 23 of the 46 rows, which leaves no plateau.
            const int32_t n = std::min(row.falloff, (length + 1) / 2);
            for (int32_t i = 0; i < length; ++i) {
                // Distance from the inner end of the falloff at either edge.
                const int32_t from = i < n ? n - 1 - i : i >= length - n ? i - (length - n) : -1;
                // For radius 7 and 130 columns, index 0 has from = 24 and a value near 0.003,
                // index 15 (the owner's edge) has from = 9 and about 0.44, and indexes 24 to 105
                // are 1.
                const double expected = from < 0 ? 1.0 : std::exp(-0.5 * (from * step) * (from * step));
                EXPECT_NEAR(profile->data[i], expected, 1e-6) << "index " << i;
            }
        }
        EXPECT_EQ(shadow->horizontalProfile.data[0] < 1.0f, row.falloff > 1);
    }
}

// The rectangle is the owner grown by the margin and moved by the offset: -15 + 8 = -7 and 100 +
// 15 + 8 = 123. outerBounds joins it, moved to the owner's position, with the owner's bounds. The
// last row shows why the join matters: the shadow ends at 99, but the right edge stays at the
// owner's 110.
TEST(ShadowPlacement, EffectRectangleAndOuterBounds) {
    struct Row {
        const char* name;
        float radius;
        zCPoint offset;
        int32_t clip;
        const char* rect;
        const char* outer;  // the owner sits at (10, 20), 100 x 40
    } rows[] = {
        {"grown by 15 and moved", 7.0f, {8, 8}, 0, "-7,-7,123,63", "3,13,133,83"},
        {"no offset", 7.0f, {0, 0}, 0, "-15,-15,115,55", "-5,5,125,75"},
        {"clipped to the widget", 0.4f, {8, 8}, 1, "8,8,100,40", "10,20,110,60"},
        {"clipped, large radius", 7.0f, {8, 8}, 1, "0,0,100,40", "10,20,110,60"},
        {"negative offset", 1.0f, {-3, 4}, 0, "-5,2,99,46", "5,20,110,66"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(100, 40, 10, 20);
        auto* shadow = new CWidgetEffectShadow;
        shadow->radius = row.radius;
        shadow->clipToWidget = row.clip;
        ASSERT_EQ(shadow->SetOffset(row.offset, 0), kSuccess);
        EXPECT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
        EXPECT_EQ(Text(shadow->effectRect), row.rect);
        EXPECT_EQ(Text(owner->outerBounds), row.outer);
    }
}

// The owner's bottom is already INT32_MAX, and the margin of 2 plus the offset of 8 would wrap it
// round to a negative value; it has to stop at the maximum. The right edge has room and moves by
// the full 10.
TEST(ShadowPlacement, OuterBoundsSaturateAtTheEndsOfTheRange) {
    auto owner = Owner(40, 20, INT32_MIN, INT32_MAX - 20);
    auto* shadow = new CWidgetEffectShadow;
    shadow->radius = 1.0f;
    ASSERT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
    EXPECT_EQ(owner->outerBounds, zCRect(INT32_MIN, INT32_MAX - 20, INT32_MIN + 50, INT32_MAX));
}

TEST(ShadowPlacement, SetOffsetMovesTheRectangleByTheChange) {
    auto owner = Owner(20, 10);
    auto* shadow = new CWidgetEffectShadow;
    shadow->radius = 1.0f;
    ASSERT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
    EXPECT_EQ(Text(shadow->effectRect), "6,6,30,20");
    // Only the difference from the old offset is applied: (8, 8) to (2, -1) moves the rectangle by
    // (-6, -9), with no new apply.
    ASSERT_EQ(shadow->SetOffset(zCPoint(2, -1), 0), kSuccess);
    EXPECT_EQ(Text(shadow->effectRect), "0,-3,24,11");
    EXPECT_EQ(Text(owner->outerBounds), "0,0,30,20") << "outer bounds follow only the next apply";
}

TEST(ShadowDrawing, ProfileAlphaIsTheProductOfTheTwoProfiles) {
    const CompositingBlends blends;
    auto owner = Owner(40, 30);
    auto* shadow = new CWidgetEffectShadow;
    shadow->radius = 2.0f;
    shadow->colour = 0xFF102030u;
    ASSERT_EQ(shadow->SetOffset(zCPoint(0, 0), 0), kSuccess);
    ASSERT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
    const int32_t m = 4;
    // The canvas starts clear and covers exactly the effect's rectangle, so the alpha drawn can be
    // read straight from a pixel.
    auto target = Canvas(40 + 2 * m, 30 + 2 * m, 0, -m, -m);
    ASSERT_EQ(shadow->Render(shadow->effectRect, target.get(), 255), kSuccess);
    for (auto [x, y] : {std::pair{20, 15}, std::pair{-4, 15}, std::pair{-2, -3}, std::pair{43, 33}, std::pair{0, 0}}) {
        // Profiles start a margin before the owner, so a pixel x has index x + m; -4 is the first
        // entry and 43 the last of 48.
        const float v = 256.0f * shadow->verticalProfile.data[y + m] * shadow->horizontalProfile.data[x + m];
        // Two full profiles give 256, one more than a byte holds, hence the limit of 255.
        const uint32_t alpha = std::min(255u, uint32_t(v + 0.5f));
        // Where the product rounds to 0 the pixel must stay fully clear, without the shadow's
        // colour in it.
        EXPECT_EQ(At(*target, x, y), alpha ? alpha << 24 | 0x102030u : 0u) << x << "," << y;
    }
    EXPECT_EQ(At(*target, 20, 15), 0xFF102030u) << "full alpha where both profiles are 1";
}

// Knocking out has to keep the owner's area free for both effects and both sources. The one
// exception is a shadow with a stored mask: behind a half transparent image it still shows, on all
// 12 * 8 = 96 pixels.
TEST(ShadowDrawing, KnockOutLeavesTheOwnerUntouched) {
    for (bool glow : {false, true})
    for (bool image : {false, true}) {
        SCOPED_TRACE(std::string(glow ? "glow " : "shadow ") + (image ? "of an image" : "of the rectangle"));
        auto owner = Owner(12, 8);
        CWidgetEffectShadow* shadow = glow ? new CWidgetEffectGlow : new CWidgetEffectShadow;
        shadow->radius = 2.0f;
        shadow->knockOut = 1;
        ASSERT_EQ(shadow->SetOffset(zCPoint(0, 0), 0), kSuccess);
        EXPECT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
        // Half transparent: a stored mask alone would not keep the glow off the owner.
        auto shape = Shape(12, 8, zCRect(0, 0, 12, 8));
        CImNav(shape.get(), nullptr).Fill(0x80000000u);
        if (image) {
            ASSERT_EQ(shadow->ApplyImage(shape.get()), kSuccess);
        }
        // A glow adds light and would not show on white, so it gets a black ground.
        const CPixel ground = glow ? 0xFF000000u : 0xFFFFFFFFu;
        auto target = Canvas(20, 16, ground, -4, -4);
        ASSERT_EQ(shadow->Render(shadow->effectRect, target.get(), 255), kSuccess);
        int32_t touched = 0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x) touched += At(*target, x, y) != ground;
        EXPECT_EQ(touched, image && !glow ? 96 : 0) << "a shadow's stored mask keeps what its alpha lets through";
        EXPECT_NE(At(*target, -1, 4), ground) << "the effect still shows around the owner";
    }
}

// Radius 1 gives a margin of 2, so the 10 x 6 shape has a 14 x 10 mask. Index 5 * 14 + 7 is the
// mask's pixel (7, 5), which is (5, 3) in the owner.
TEST(ShadowImage, BuildsAStoredMaskOfTheBlurredAlpha) {
    auto owner = Owner(10, 6);
    auto* shadow = new CWidgetEffectShadow;
    shadow->radius = 1.0f;
    ASSERT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
    auto shape = Shape(10, 6, zCRect(0, 0, 10, 6));
    ASSERT_EQ(shadow->ApplyImage(shape.get()), kSuccess);
    ASSERT_NE(shadow->shadowMask, nullptr);
    EXPECT_EQ(shadow->shadowMask->width, 14);
    EXPECT_EQ(shadow->shadowMask->height, 10);
    EXPECT_EQ(Text(shadow->effectRect), "6,6,20,16");
    std::vector<uint8_t> bytes = Bytes(*shadow->shadowMask);
    EXPECT_GT(bytes[size_t(5 * 14 + 7)], 200) << "inside the shape";
    EXPECT_EQ(bytes[0], 0) << "the far corner";
    // Drawn at full opacity the mask byte is the coverage of the colour.
    const CompositingBlends blends;
    auto target = Canvas(30, 30, 0);
    ASSERT_EQ(shadow->Render(shadow->effectRect, target.get(), 255), kSuccess);
    // From mask to target: take off the margin of 2 and add the default offset of 8, giving (13,
    // 11).
    EXPECT_EQ(At(*target, 7 - 2 + 8, 5 - 2 + 8) >> 24, bytes[size_t(5 * 14 + 7)]);

    // A plain Apply goes back to the profiles.
    ASSERT_EQ(shadow->Apply(), kSuccess);
    EXPECT_EQ(shadow->shadowMask, nullptr);
}

TEST(ShadowImage, AnImageSmallerThanTheOwnerIsTransparentBeyondIt) {
    auto shadowOf = [](CImage* image) {
        auto owner = Owner(20, 16);
        auto* shadow = new CWidgetEffectShadow;
        shadow->radius = 1.5f;
        shadow->knockOut = 1;
        EXPECT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
        EXPECT_EQ(shadow->ApplyImage(image), kSuccess);
        // A missing mask comes back as an empty vector.
        return shadow->shadowMask ? Bytes(*shadow->shadowMask) : std::vector<uint8_t>{};
    };
    auto small = Shape(5, 4, zCRect(0, 0, 5, 4));
    auto full = Shape(20, 16, zCRect(0, 0, 5, 4));
    const std::vector<uint8_t> expected = shadowOf(full.get());
    // Without this check two missing masks would compare as equal and the test would pass for
    // nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(shadowOf(small.get()), expected);
    auto empty = std::make_unique<CImage>();
    // An image with no pixels still gives a mask of the full size, filled with 0, and not a
    // missing one.
    EXPECT_EQ(shadowOf(empty.get()), std::vector<uint8_t>(expected.size(), 0));
}

// An opaque owner covers its whole rectangle, so the image's 3 x 3 shape is ignored: no mask is
// stored and the profiles are used, 10 + 2 * 15 = 40 columns long.
TEST(ShadowImage, AnOpaqueOwnerGetsTheRectangleShadow) {
    CCoWidget owner;
    owner.bounds = zCRect(0, 0, 10, 10);
    owner.opaque = 1;
    auto* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(owner.SetUnderEffect(shadow, 0, 0), kSuccess);
    auto shape = Shape(10, 10, zCRect(0, 0, 3, 3));
    ASSERT_EQ(shadow->ApplyImage(shape.get()), kSuccess);
    EXPECT_EQ(shadow->shadowMask, nullptr);
    EXPECT_EQ(int32_t(shadow->horizontalProfile.count), 10 + 2 * 15);
}

TEST(ShadowDrawing, NothingIsDrawnWhileTrackingShapesOrWaitingForAFrame) {
    struct Row {
        const char* name;
        int32_t tracking;
        bool ancestor;
        int32_t opacity;
    } rows[] = {
        {"shape tracking", 1, false, 255},
        {"a mask ancestor and no stamped frame", 0, true, 255},
        {"opacity 0", 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto owner = Owner(10, 10);
        auto* shadow = new CWidgetEffectShadow;
        shadow->shapeTracking = row.tracking;
        EXPECT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
        if (row.ancestor) {
            ASSERT_EQ(shadow->AddMaskAncestor(7, 0), kSuccess);
        }
        // The canvas covers -25 to 35 and the default effect rectangle -7 to 33, so a stray pixel
        // anywhere in the effect would be counted.
        auto target = Canvas(60, 60, 0xFFFFFFFFu, -25, -25);
        ASSERT_EQ(shadow->Render(shadow->effectRect, target.get(), row.opacity), kSuccess);
        CImNav nav(target.get(), nullptr);
        int32_t changed = 0;
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) changed += nav.At(x, y) != 0xFFFFFFFFu;
        EXPECT_EQ(changed, 0);
    }
}

// An id can be listed more than once, and removing it takes out all its entries in one call.
TEST(ShadowAncestors, AddAndRemoveEveryOccurrence) {
    CWidgetEffectShadow shadow;
    for (uint32_t id : {4u, 9u, 4u}) ASSERT_EQ(shadow.AddMaskAncestor(id, 0), kSuccess);
    ASSERT_EQ(shadow.GetMaskAncestorCount(), 3);
    EXPECT_EQ(shadow.GetMaskAncestor(1), 9u);
    ASSERT_EQ(shadow.RemoveMaskAncestor(4, 0), kSuccess);
    ASSERT_EQ(shadow.GetMaskAncestorCount(), 1);
    EXPECT_EQ(shadow.GetMaskAncestor(0), 9u);
}

// The shape mask exists only while an ancestor is listed, and it changes at the next ApplyEffect
// after the list does. For a plain 6 x 4 owner it is 24 bytes of 255.
TEST(ShadowAncestors, ListingAnAncestorKeepsTheShapeMask) {
    auto owner = Owner(6, 4);
    auto* shadow = new CWidgetEffectShadow;
    ASSERT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
    EXPECT_EQ(shadow->GetShapeMask(), nullptr);
    ASSERT_EQ(shadow->AddMaskAncestor(3, 0), kSuccess);
    ASSERT_EQ(owner->ApplyEffect(shadow, 0), kSuccess);
    ASSERT_NE(shadow->GetShapeMask(), nullptr);
    EXPECT_EQ(Bytes(*shadow->GetShapeMask()), std::vector<uint8_t>(24, 255));
    ASSERT_EQ(shadow->RemoveMaskAncestor(3, 0), kSuccess);
    ASSERT_EQ(owner->ApplyEffect(shadow, 0), kSuccess);
    EXPECT_EQ(shadow->shapeMask, nullptr);
}

TEST(ShadowImage, WithoutMemoryTheMasksReportItAndKeepNothingHalfMade) {
    // Every allocation from the n-th on fails, for each n until both builds complete.
    bool completed = false;
    // Starting from 0 allowed allocations, each pass lets one more succeed, so every allocation of
    // the two builds gets its turn as the first to fail. The limit of 200 ends the loop if the
    // builds never complete.
    for (int successes = 0; successes < 200 && !completed; ++successes) {
        SCOPED_TRACE(successes);
        auto owner = Owner(6, 4);
        auto* shadow = new CWidgetEffectShadow;
        ASSERT_EQ(owner->SetUnderEffect(shadow, 0, 0), kSuccess);
        ASSERT_EQ(shadow->AddMaskAncestor(3, 0), kSuccess);
        auto shape = Shape(6, 4, zCRect(0, 0, 6, 4));
        zResult shaped = kSuccess;
        zResult imaged = kSuccess;
        {
            // The block confines the failures to the two builds; the setup before it and the
            // checks after it can allocate as usual.
            FailingAlloc failing(successes);
            shaped = owner->ApplyEffect(shadow, 0);
            imaged = shadow->ApplyImage(shape.get());
            // True once the builds needed no more allocations than were allowed, so none of them
            // failed.
            completed = FailingAlloc::Calls() <= successes;
        }
        EXPECT_TRUE(shaped == kSuccess || shaped == kOutOfMemory) << shaped;
        EXPECT_TRUE(imaged == kSuccess || imaged == kOutOfMemory) << imaged;
        // Success must mean that a mask is there; a failure has to be reported in the result.
        EXPECT_TRUE(imaged != kSuccess || shadow->shadowMask != nullptr);
    }
    EXPECT_TRUE(completed);
}

// An amount of 256 counts as one: half transparent red at 256 gives 0x7F, and opaque colour at 64
// gives 0x3F. What passes 255 in a channel is shared between the other two, 0x7E each for red at
// 512. If the spill overflows a second channel, the rest goes on to the third: red 0xF0 + 0x7E is
// 111 over, and blue's own 126 plus 111 is 0xED. The destination's alpha is kept.
TEST(Glow, AddPixelSpillsTheExcessOfEachChannel) {
    struct Row {
        const char* name;
        CPixel destination;
        CPixel colour;
        int32_t amount;
        CPixel expected;
    } rows[] = {
        {"default glow on black", 0xFF000000u, 0xFFFFFF00u, 512, 0xFFFFFFFFu},
        {"a little default glow on black", 0xFF000000u, 0xFFFFFF00u, 64, 0xFF3F3F00u},
        {"white stays, alpha too", 0x80FFFFFFu, 0xFFFFFF00u, 512, 0x80FFFFFFu},
        {"amount 0", 0x40102030u, 0xFFFFFF00u, 0, 0x40102030u},
        {"transparent colour", 0x40102030u, 0x00FFFF00u, 512, 0x40102030u},
        {"red spills into green and blue", 0xFF000000u, 0xFFFF0000u, 512, 0xFFFF7E7Eu},
        {"green spills into red and blue", 0xFF000000u, 0xFF00FF00u, 512, 0xFF7EFF7Eu},
        {"green's spill overflows red into blue", 0xFFF00000u, 0xFF00FF00u, 512, 0xFFFFFFEDu},
        {"blue spills into red and green", 0xFF000000u, 0xFF0000FFu, 512, 0xFF7E7EFFu},
        {"blue's spill overflows green into red", 0xFF00F000u, 0xFF0000FFu, 512, 0xFFEDFFFFu},
        {"half alpha colour, translucent destination", 0x20000000u, 0x80FF0000u, 256, 0xFF7F0000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPixel pixel = row.destination;
        GlowAddPixel(pixel, row.colour, row.amount);
        EXPECT_EQ(pixel, row.expected);
    }
}

// A glow has no default offset, so its margin of 22 lies evenly round the 30 x 20 owner and the
// canvas is 74 x 64.
TEST(Glow, DrawsByAddingLight) {
    auto owner = Owner(30, 20);
    auto* glow = new CWidgetEffectGlow;
    ASSERT_EQ(owner->SetUnderEffect(glow, 0, 0), kSuccess);
    EXPECT_EQ(glow->GetOpacity(), 100);
    EXPECT_EQ(Text(glow->effectRect), "-22,-22,52,42");
    auto target = Canvas(74, 64, 0xFF000000u, -22, -22);
    Put(*target, 15, 10, 0xFFFFFFFFu);
    ASSERT_EQ(glow->Render(glow->effectRect, target.get(), 255), kSuccess);
    EXPECT_EQ(At(*target, 15, 10), 0xFFFFFFFFu);
    EXPECT_EQ(At(*target, 14, 10), 0xFFFFFFFFu) << "amount 512 of the default colour makes black white";
    // The profiles are multiplied as for a shadow, but the peak is 512, twice the shadow's 256.
    // Column 0 of the profile is the target's x = -22, and row 10 + 22 is y = 10.
    const int32_t amount = int32_t(512.0f * glow->verticalProfile.data[10 + 22] * glow->horizontalProfile.data[0] + 0.5f);
    CPixel expected = 0xFF000000u;
    GlowAddPixel(expected, 0xFFFFFF00u, amount);
    EXPECT_EQ(At(*target, -22, 10), expected);
}

}  // namespace
