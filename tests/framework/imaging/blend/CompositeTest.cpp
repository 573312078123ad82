/*
 * Checks seven composite modes, numbered 0 to 6, by comparing the library's entry points with
 * pixels computed here. RefPixel and RefChannel give the expected value; RunForm loads pixel lists
 * into images, calls one of eight entry forms and hands back the destination. One table row per
 * mode holds its function pointers and number, so a test can loop over the table and reach the
 * direct and by-mode forms alike. Further tests cover clipping to the common area, a destination
 * that is also a source, unusable operands, and areas or modes that write nothing.
 */
#include "framework/imaging/blend/Composite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/framework/imaging/pixel/PixelPairSupport.h"
#include "tests/framework/imaging/PixelTestSupport.h"

namespace {

using pairtest::Get;
using pairtest::Put;
using pixeltest::Ch;
using pixeltest::FloorDiv;
using Pixels = std::vector<CPixel>;

// The channel rule of each mode, written straight from the formulas.
int64_t RefChannel(int32_t mode, int64_t t, int64_t c, int64_t a) {
    // t and c are the top and bottom channel, a the top's alpha, all 0 to 255. Alpha 255 over 256
    // falls just short of full weight, so modes 0 to 3 branch on an opaque top: without it, over
    // with t = 0 and c = 255 would end at 1 instead of 0. Modes 4 to 6 have no such branch.
    switch (mode) {
        case 0:
            if (a == 255) return t;
            return c + FloorDiv((t - c + 1) * a, 256);
        case 1: {
            const int64_t m = FloorDiv((t + 1) * c, 256);
            return a == 255 ? m : c + FloorDiv((m - c) * a, 256);
        }
        case 2: {
            if (a == 255) return 255 - FloorDiv((256 - t) * (255 - c), 256);
            // The mix runs on inverted values, so its floor rounds the final channel up. For t =
            // 128, c = 64, a = 128: i = 191, m = 95, the mix gives 191 - 48 = 143 and the result
            // is 112.
            const int64_t i = 255 - c;
            const int64_t m = FloorDiv((256 - t) * i, 256);
            return 255 - (i + FloorDiv((m - i) * a, 256));
        }
        case 3: {
            // The bottom channel picks the half: up to 127 multiplies, above that screens. With t
            // = 200, c = 100 the first gives 20100 / 128 = 157; with t = 100, c = 200 the second
            // gives 255 - 67 = 188.
            const int64_t m = c <= 127 ? FloorDiv(c * (t + 1), 128) : 255 - FloorDiv((256 - t) * (255 - c), 128);
            return a == 255 ? m : c + FloorDiv((m - c) * a, 256);
        }
        // The sum is floored once, at a scale of 65536. For c = 50, t = 100, a = 128 the added
        // part is 206 * 101 * 128 = 2663168, or 40.6 steps, which gives 90.
        case 4: return FloorDiv(c * 65536 + (256 - c) * (t + 1) * a, 65536);
        // Flooring the difference rounds the loss up to a whole step: c = 96 under an opaque white
        // top loses far less than one step and still becomes 95.
        case 5: return FloorDiv(c * 65536 - c * (256 - t) * a, 65536);
        case 6: {
            const int64_t d = c - FloorDiv(c * (c + 1), 256);
            // The weight uses a + 1 and a further 1, so it is not zero at a = 0. With t = 255, c =
            // 128, a = 0: d = 64, w = -126, the quotient floors to -1 and the channel rises to
            // 129.
            const int64_t w = (128 - t) * (a + 1) + 1;
            return c - FloorDiv(w * d, 32768);
        }
    }
    // Lies outside 0 to 255, so the range check in RefPixel reports a mode that has no formula.
    return -1;
}

// Builds the expected pixel from three independent colour channels; the alpha is the bottom's in
// every mode. Channel 0 is alpha and 1 to 3 are the colours.
CPixel RefPixel(int32_t mode, CPixel top, CPixel bottom) {
    const int64_t a = Ch(top, 0);
    // Soft light must go on to its formula here, because it can move a channel by a step even
    // under a transparent top.
    if (a == 0 && mode != 6) return bottom;
    int64_t out[4] = {Ch(bottom, 0), 0, 0, 0};
    for (int i = 1; i < 4; ++i) {
        out[i] = RefChannel(mode, Ch(top, i), Ch(bottom, i), a);
        EXPECT_TRUE(out[i] >= 0 && out[i] <= 255) << "mode " << mode;
    }
    return pixeltest::Make(out[0], out[1], out[2], out[3]);
}

// The pointers share one argument order: destination, top, bottom. In the colour forms a single
// CPixel takes the place of the top or the bottom operand.
struct Mode {
    const char* name;
    int32_t mode;
    zResult (*image)(CImage*, CImage*, CImage*);
    zResult (*nav)(CImNav*, const CImNav*, const CImNav*);
    zResult (*colourTop)(CImNav*, CPixel, const CImNav*);
    zResult (*colourBottom)(CImNav*, const CImNav*, CPixel);
};

// Rows must stay in mode order, because the hand-worked test uses the mode number as an index into
// this table.
const Mode kModes[] = {
    {"over", 0, CompositeOver, CompositeOverNav, CompositeOverNavColourTop, CompositeOverNavColourBottom},
    {"multiply", 1, CompositeMultiply, CompositeMultiplyNav, CompositeMultiplyNavColourTop,
     CompositeMultiplyNavColourBottom},
    {"screen", 2, CompositeScreen, CompositeScreenNav, CompositeScreenNavColourTop, CompositeScreenNavColourBottom},
    {"overlay", 3, CompositeOverlay, CompositeOverlayNav, CompositeOverlayNavColourTop,
     CompositeOverlayNavColourBottom},
    {"screen weighted", 4, CompositeScreenWeighted, CompositeScreenWeightedNav, CompositeScreenWeightedNavColourTop,
     CompositeScreenWeightedNavColourBottom},
    {"multiply weighted", 5, CompositeMultiplyWeighted, CompositeMultiplyWeightedNav,
     CompositeMultiplyWeightedNavColourTop, CompositeMultiplyWeightedNavColourBottom},
    {"soft light", 6, CompositeSoftLight, CompositeSoftLightNav, CompositeSoftLightNavColourTop,
     CompositeSoftLightNavColourBottom},
};

// Runs one form over the pair lists into a fresh destination and returns its pixels.
enum class Form { kImage, kNav, kColourTop, kColourBottom, kImageByMode, kNavByMode, kColourTopByMode, kColourBottomByMode };

// Both lists need the same length, a multiple of width, since the height comes from the size of
// top. The colour forms take element 0 of their list as the constant; the list still sets the
// image size or fills an image that the call does not use.
Pixels RunForm(const Mode& m, Form form, const Pixels& top, const Pixels& bottom, int32_t width) {
    const int32_t height = static_cast<int32_t>(top.size()) / width;
    CImage dst(width, height), t(width, height), b(width, height);
    Put(t, top);
    Put(b, bottom);
    zResult result = kSuccess;
    CImNav dn(&dst, nullptr), tn(&t, nullptr), bn(&b, nullptr);
    switch (form) {
        case Form::kImage: result = m.image(&dst, &t, &b); break;
        case Form::kNav: result = m.nav(&dn, &tn, &bn); break;
        case Form::kColourTop: result = m.colourTop(&dn, top[0], &bn); break;
        case Form::kColourBottom: result = m.colourBottom(&dn, &tn, bottom[0]); break;
        case Form::kImageByMode: result = CompositeByMode(&dst, &t, &b, m.mode); break;
        case Form::kNavByMode: result = CompositeNavByMode(&dn, &tn, &bn, m.mode); break;
        case Form::kColourTopByMode: result = CompositeNavColourTopByMode(&dn, top[0], &bn, m.mode); break;
        case Form::kColourBottomByMode: result = CompositeNavColourBottomByMode(&dn, &tn, bottom[0], m.mode); break;
    }
    // A failed call is recorded without stopping, so the caller's pixel comparison still runs and
    // shows what was written.
    EXPECT_EQ(result, kSuccess);
    return Get<CPixel>(dst);
}

TEST(CompositeTest, EveryFormOfEveryModeFollowsItsFormula) {
    const pairtest::Pairs sweep = pairtest::SweepPairs();
    // Constants of each alpha class for the colour forms.
    const CPixel constants[] = {0x00FF8040, 0x01C0A080, 0x80FF0080, 0xFE103050, 0xFF2080F0, 0xFFFFFFFF, 0xFF000000};
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        Pixels expected;
        for (size_t i = 0; i < sweep.top.size(); ++i) expected.push_back(RefPixel(m.mode, sweep.top[i], sweep.bottom[i]));
        for (Form form : {Form::kImage, Form::kNav, Form::kImageByMode, Form::kNavByMode}) {
            SCOPED_TRACE(static_cast<int>(form));
            EXPECT_EQ(RunForm(m, form, sweep.top, sweep.bottom, 40), expected);
        }
        for (CPixel constant : constants) {
            SCOPED_TRACE(testing::Message() << "constant " << std::hex << constant);
            // The constant is repeated for the whole sweep because RunForm derives its height from
            // the list and expects equally long operands.
            const Pixels same(sweep.top.size(), constant);
            Pixels withTop, withBottom;
            for (size_t i = 0; i < sweep.top.size(); ++i) {
                withTop.push_back(RefPixel(m.mode, constant, sweep.bottom[i]));
                withBottom.push_back(RefPixel(m.mode, sweep.top[i], constant));
            }
            EXPECT_EQ(RunForm(m, Form::kColourTop, same, sweep.bottom, 40), withTop);
            EXPECT_EQ(RunForm(m, Form::kColourTopByMode, same, sweep.bottom, 40), withTop);
            EXPECT_EQ(RunForm(m, Form::kColourBottom, sweep.top, same, 40), withBottom);
            EXPECT_EQ(RunForm(m, Form::kColourBottomByMode, sweep.top, same, 40), withBottom);
        }
    }
}

// Values worked out by hand, so that a misreading shared by the code and the
// reference above still shows.
TEST(CompositeTest, HandWorkedPixels) {
    struct Case {
        const char* name;
        int32_t mode;
        CPixel top, bottom, expected;
    } cases[] = {
        {"over, transparent top", 0, 0x00FFFFFF, 0x80102030, 0x80102030},
        {"over, opaque top keeps the bottom's alpha", 0, 0xFF102030, 0x80405060, 0x80102030},
        {"over, half", 0, 0x80C8C8C8, 0xFF646464, 0xFF969696},
        {"multiply, white opaque gives back the bottom", 1, 0xFFFFFFFF, 0x7F00807F, 0x7F00807F},
        {"multiply, half", 1, 0x80646464, 0xFFC8C8C8, 0xFF8B8B8B},
        {"screen, opaque", 2, 0xFF808080, 0x40404040, 0x40A0A0A0},
        {"screen, half keeps the bottom's alpha", 2, 0x80808080, 0x33404040, 0x33707070},
        {"overlay, light bottom", 3, 0xFF646464, 0xFFC8C8C8, 0xFFBCBCBC},
        {"overlay, dark bottom", 3, 0xFFC8C8C8, 0xFF646464, 0xFF9D9D9D},
        {"screen weighted", 4, 0x80646464, 0xFF323232, 0xFF5A5A5A},
        {"multiply weighted, white opaque is one step down", 5, 0xFFFFFFFF, 0xFF806001, 0xFF7F5F00},
        {"multiply weighted, half", 5, 0x80646464, 0xFFC8C8C8, 0xFF8B8B8B},
        {"soft light, transparent white lifts mid-grey one step", 6, 0x00FFFFFF, 0x80808080, 0x80818181},
        {"soft light, opaque black", 6, 0xFF000000, 0xFF808080, 0xFF404040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single pixel in a 1 by 1 image, through the navigator form only; the sweep test ties
        // the other forms to the same formulas.
        EXPECT_EQ(RunForm(kModes[c.mode], Form::kNav, {c.top}, {c.bottom}, 1), Pixels{c.expected});
    }
}

TEST(CompositeTest, WritesOnlyTheCommonTopLeftArea) {
    // Sources of different sizes and a sub-rectangle as destination; each is read from
    // its own first pixel.
    CImage dst(6, 5), top(4, 6), bottom(5, 3);
    CImNav(&dst, nullptr).Fill(0x11111111);
    CImNav(&top, nullptr).Fill(0xFF0000FF);
    {
        CImNav b(&bottom, nullptr);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) b.At(x, y) = 0x80000000u | uint32_t(y * 16 + x);
    }
    const zCRect area(1, 1, 6, 5);
    const zCRect topArea(1, 0, 4, 6);
    // The usable sizes are 5 by 4 for the destination area, 3 by 6 for the top area and 5 by 3 for
    // the bottom. The smallest width and height leave 3 by 3 pixels, placed at the destination
    // area's corner (1, 1).
    CImNav d(&dst, &area), t(&top, &topArea), b(&bottom, nullptr);
    EXPECT_EQ(CompositeOverNav(&d, &t, &b), kSuccess);
    const Pixels out = Get<CPixel>(dst);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool written = x >= 1 && x < 4 && y >= 1 && y < 4;
            // The opaque top supplies the colour 0x0000FF and the bottom its alpha 0x80. Pixels
            // beyond the common area keep the fill value.
            EXPECT_EQ(out[y * 6 + x], written ? 0x800000FFu : 0x11111111u);
        }
}

TEST(CompositeTest, DestinationMayBeASource) {
    const pairtest::Pairs sweep = pairtest::SweepPairs();
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        // The reference result comes from a run with three separate images, so a difference below
        // can only come from sharing the destination.
        const Pixels expected = RunForm(m, Form::kNav, sweep.top, sweep.bottom, 40);
        CImage top(40, 20), bottom(40, 20);
        Put(top, sweep.top);
        Put(bottom, sweep.bottom);
        EXPECT_EQ(m.image(&bottom, &top, &bottom), kSuccess);
        EXPECT_EQ(Get<CPixel>(bottom), expected);
        // The first call overwrote bottom with the result, so it has to be loaded again; top was
        // only read and is still intact.
        Put(bottom, sweep.bottom);
        EXPECT_EQ(m.image(&top, &top, &bottom), kSuccess);
        EXPECT_EQ(Get<CPixel>(top), expected);
    }
}

// An image that exists but will not lend its pixels.
class LockedImage : public CImage {
public:
    // Has the same size as the good images in the test, so the refused lock is what sets it apart.
    LockedImage() : CImage(2, 2) {}
    using CImage::LockPixels;
    zResult LockPixels(void** out, const zCPoint*) override {
        *out = nullptr;
        return 1;
    }
};

TEST(CompositeTest, MissingOrInvalidOperands) {
    CImage good(2, 2), empty;
    LockedImage locked;
    CImNav goodNav(&good, nullptr), badNav(&empty, nullptr);
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.image(nullptr, &good, &good), kBadParameter);
        EXPECT_EQ(m.image(&good, &empty, &good), kBadParameter);
        EXPECT_EQ(m.image(&good, &good, nullptr), kBadParameter);
        // A lock that fails must be told apart from a missing or empty operand: it gives
        // kOutOfMemory, not kBadParameter. It is tried both as destination and as source.
        EXPECT_EQ(m.image(&locked, &good, &good), kOutOfMemory);
        EXPECT_EQ(m.image(&good, &good, &locked), kOutOfMemory);
        EXPECT_EQ(m.nav(&goodNav, &badNav, &goodNav), kBadParameter);
        EXPECT_EQ(m.nav(&goodNav, &goodNav, nullptr), kBadParameter);
        EXPECT_EQ(m.colourTop(&badNav, 0xFF000000, &goodNav), kBadParameter);
        EXPECT_EQ(m.colourTop(&goodNav, 0xFF000000, nullptr), kBadParameter);
        EXPECT_EQ(m.colourBottom(nullptr, &goodNav, 0xFF000000), kBadParameter);
        EXPECT_EQ(m.colourBottom(&goodNav, &badNav, 0xFF000000), kBadParameter);
        EXPECT_EQ(CompositeByMode(&good, &empty, &good, m.mode), kBadParameter);
    }
}

TEST(CompositeTest, EmptyAreaAndUnknownModesWriteNothing) {
    CImage dst(3, 3), src(3, 3);
    CImNav(&dst, nullptr).Fill(0x12345678);
    CImNav(&src, nullptr).Fill(0xFF000000);
    // Top and bottom edge are both 1, so the area is two pixels wide and has no rows. That counts
    // as nothing to do and gives kSuccess.
    const zCRect none(1, 1, 3, 1);
    CImNav d(&dst, nullptr), flat(&src, &none), s(&src, nullptr);
    EXPECT_EQ(CompositeSoftLightNavColourTop(&d, 0xFF000000, &flat), kSuccess);
    EXPECT_EQ(CompositeOverNav(&d, &s, &flat), kSuccess);
    for (int32_t mode : {7, 8, -1, INT32_MIN}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(CompositeByMode(&dst, &src, &src, mode), kSuccess);
        EXPECT_EQ(CompositeNavByMode(&d, &s, &s, mode), kSuccess);
        EXPECT_EQ(CompositeNavColourTopByMode(&d, 0xFF000000, &s, mode), kSuccess);
        EXPECT_EQ(CompositeNavColourBottomByMode(&d, &s, 0xFF000000, mode), kSuccess);
        // Null operands still succeed with an unknown mode, so the mode has to be looked at before
        // the operands are checked.
        EXPECT_EQ(CompositeNavByMode(nullptr, nullptr, nullptr, mode), kSuccess);
    }
    // One check at the end covers all the calls above, as the destination was filled only once.
    EXPECT_EQ(Get<CPixel>(dst), Pixels(9, 0x12345678));
}

}  // namespace
