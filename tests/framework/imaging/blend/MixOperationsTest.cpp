/*
 * Runs the image blending operations and checks them against the per-pixel mode functions they are
 * built on. Form32, Form64 and FormMono give three pixel layouts the same set of static names, so
 * one body per typed test covers them. A test writes known pixels with Put, runs an operation
 * through the form, and compares what Get reads back with a vector worked out by Apply. Dissolve's
 * generator, gDissolveRandom, is global state shared by both sides, so it has to be rewound
 * between working out the expected pixels and running the operation.
 */
#include "framework/imaging/blend/MixOperations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/imaging/image/CImage16.h"
#include "framework/imaging/blend/CLayerMix.h"
#include "tests/framework/imaging/pixel/PixelPairSupport.h"

namespace {

using pairtest::Get;
using pairtest::Put;

constexpr int32_t kWidth = 40;  // the sweep's 800 pairs as 40 x 20

// A 64-bit image: CImageBase sized for CPixel64 pixels.
struct Image64 : CImageBase {
    // bitsPerPixel has to be set before Create, which sizes the pixel memory. The result is
    // checked with EXPECT because gtest's ASSERT macros return from the function and can't be used
    // in a constructor.
    Image64(int32_t width, int32_t height) : CImageBase(false) {
        bitsPerPixel = 64;
        EXPECT_EQ(kSuccess, Create(width, height));
    }
};

// The pixel forms side by side: how to make an image, a pair sweep, the per-pixel
// function of a mode, and the four operations.
struct Form32 {
    using P = CPixel;
    using Image = CImage;
    using Nav = CImNav;
    static constexpr const char* kName = "CPixel";
    static std::vector<P> Tops() { return pairtest::SweepPairs().top; }
    static std::vector<P> Bottoms() { return pairtest::SweepPairs().bottom; }
    // Indexes the table without a range check, so mode must be from 0 to kLayerMixModeCount - 1.
    // Bad modes are tried through the operations instead.
    static P Apply(int32_t mode, P t, P b) { return kLayerMixFunctions[mode](t, b); }
    static zResult Images(Image* d, Image* t, Image* b, int32_t m) { return MixImages(d, t, b, m); }
    static zResult Navs(Nav* d, Nav* t, Nav* b, int32_t m) { return MixNav(d, t, b, m); }
    static zResult ConstTop(Nav* d, P t, Nav* b, int32_t m) { return MixNavColourTop(d, t, b, m); }
    static zResult ConstBottom(Nav* d, Nav* t, P b, int32_t m) { return MixNavColourBottom(d, t, b, m); }
};

// 16-bit channels that are not all multiples of 257.
CPixel64 Widen(CPixel p, uint32_t salt) {
    CPixel64 w(p);
    const auto nudge = [salt](uint16_t v, int k) {
        // Picks a byte for each channel from the multiplied salt. Salt 1 gives 0x9E3779B1, so
        // alpha takes 0xB1, red 0x9B, green 0x79 and blue 0x77. Salt 0 gives 0 and leaves the
        // pixel as it was.
        const uint32_t step = (salt * 2654435761u >> (k * 4)) & 0xFF;
        // The XOR touches the low byte alone: 0x8080 with step 0xB1 becomes 0x8031. Channels at 0
        // and 65535 are left alone so that wholly clear and wholly full values stay in the sweep.
        return static_cast<uint16_t>(v == 0 || v == 65535 ? v : v ^ step);
    };
    return CPixel64(nudge(w.alpha, 0), nudge(w.red, 1), nudge(w.green, 2), nudge(w.blue, 3));
}

// The 64-bit form reuses the 32-bit sweep. The index is the salt on both sides, so the top and
// bottom of a pair get the same steps and channels that were equal stay equal.
struct Form64 {
    using P = CPixel64;
    using Image = Image64;
    using Nav = CImNav64;
    static constexpr const char* kName = "CPixel64";
    static std::vector<P> Widened(const std::vector<CPixel>& from) {
        std::vector<P> out;
        for (size_t i = 0; i < from.size(); ++i) out.push_back(Widen(from[i], uint32_t(i)));
        return out;
    }
    static std::vector<P> Tops() { return Widened(pairtest::SweepPairs().top); }
    static std::vector<P> Bottoms() { return Widened(pairtest::SweepPairs().bottom); }
    static P Apply(int32_t mode, const P& t, const P& b) { return kLayerMix64Functions[mode](t, b); }
    static zResult Images(Image* d, Image* t, Image* b, int32_t m) { return MixImages64(d, t, b, m); }
    static zResult Navs(Nav* d, Nav* t, Nav* b, int32_t m) { return MixNav64(d, t, b, m); }
    static zResult ConstTop(Nav* d, const P& t, Nav* b, int32_t m) { return MixNav64ColourTop(d, t, b, m); }
    static zResult ConstBottom(Nav* d, Nav* t, const P& b, int32_t m) { return MixNav64ColourBottom(d, t, b, m); }
};

// Mono words from the sweep: the high half (alpha) runs through 0 and 65535 too.
struct FormMono {
    using P = uint32_t;
    using Image = CImage;
    using Nav = CImNav;
    static constexpr const char* kName = "mono";
    static std::vector<P> Tops() { return pairtest::SweepPairs().top; }
    static std::vector<P> Bottoms() {
        std::vector<P> out = pairtest::SweepPairs().bottom;
        // Indexes 0, 7, 14 and so on get a high half of 65535, and 3, 10, 17 and so on get 0. The
        // two sets never meet, and the low half is kept in both.
        for (size_t i = 0; i < out.size(); i += 7) out[i] |= 0xFFFF0000u;
        for (size_t i = 3; i < out.size(); i += 7) out[i] &= 0x0000FFFFu;
        return out;
    }
    static P Apply(int32_t mode, P t, P b) { return kLayerMixMonoFunctions[mode](t, b); }
    static zResult Images(Image* d, Image* t, Image* b, int32_t m) { return MixImagesMono(d, t, b, m); }
    static zResult Navs(Nav* d, Nav* t, Nav* b, int32_t m) { return MixNavMono(d, t, b, m); }
    static zResult ConstTop(Nav* d, P t, Nav* b, int32_t m) { return MixNavMonoLevelTop(d, t, b, m); }
    static zResult ConstBottom(Nav* d, Nav* t, P b, int32_t m) { return MixNavMonoLevelBottom(d, t, b, m); }
};

// Holds no state; what differs between the forms comes from the type parameter. A form added to
// the list must supply P, Image, Nav, kName, Tops, Bottoms, Apply and the four operations, with
// Images, Navs, ConstTop and ConstBottom taking their arguments in the same order.
template <class F>
class MixOperationsTest : public ::testing::Test {};
using Forms = ::testing::Types<Form32, Form64, FormMono>;
TYPED_TEST_SUITE(MixOperationsTest, Forms);

// Each form writes exactly what the mode's function gives for every pair, in row order
// (Dissolve draws once per pixel, left to right and top to bottom).
TYPED_TEST(MixOperationsTest, EveryFormWritesTheModeFunctionOfEachPair) {
    using F = TypeParam;
    using P = typename F::P;
    const std::vector<P> tops = F::Tops(), bottoms = F::Bottoms();
    // The 800 pairs give 20 rows. The division drops a remainder, so the sweep's length has to
    // stay a multiple of kWidth for the images to hold every pair.
    const int32_t height = static_cast<int32_t>(tops.size()) / kWidth;
    const P constTop = tops[5 * 100 + 37], constBottom = bottoms[2 * 100 + 11];
    for (int32_t mode = 0; mode < kLayerMixModeCount; ++mode) {
        SCOPED_TRACE(testing::Message() << F::kName << " mode " << mode);
        typename F::Image dst(kWidth, height), top(kWidth, height), bottom(kWidth, height);
        Put(top, tops);
        Put(bottom, bottoms);

        // Works out the expected pixels for one operation, then runs it. The flags say which side
        // is replaced by its constant, and must agree with the operation that run calls.
        const auto expect = [&](const char* form, bool topConst, bool bottomConst, auto run) {
            SCOPED_TRACE(form);
            const RandomState start = gDissolveRandom;
            std::vector<P> expected;
            // Index order is row order, so Dissolve's draws fall on the same pixels here as in an
            // operation that goes left to right and top to bottom.
            for (size_t i = 0; i < tops.size(); ++i)
                expected.push_back(F::Apply(mode, topConst ? constTop : tops[i], bottomConst ? constBottom : bottoms[i]));
            const RandomState after = gDissolveRandom;
            // Rewinds the generator so the operation starts from the state the expected pixels
            // started from. Without this Dissolve would draw other numbers and differ.
            gDissolveRandom = start;
            EXPECT_EQ(run(), kSuccess);
            EXPECT_TRUE(Get<P>(dst) == expected);
            // Equal end states show that the operation drew as many numbers as the per-pixel loop.
            // For modes that draw nothing, both sides are simply the starting state.
            EXPECT_EQ(gDissolveRandom.w0, after.w0);
            EXPECT_EQ(gDissolveRandom.w1, after.w1);
        };
        expect("images", false, false, [&] { return F::Images(&dst, &top, &bottom, mode); });
        typename F::Nav d(&dst, nullptr), t(&top, nullptr), b(&bottom, nullptr);
        expect("navigators", false, false, [&] { return F::Navs(&d, &t, &b, mode); });
        expect("constant top", true, false, [&] { return F::ConstTop(&d, constTop, &b, mode); });
        expect("constant bottom", false, true, [&] { return F::ConstBottom(&d, &t, constBottom, mode); });
    }
}

TYPED_TEST(MixOperationsTest, DestinationMayBeASource) {
    using F = TypeParam;
    using P = typename F::P;
    const std::vector<P> tops = F::Tops(), bottoms = F::Bottoms();
    const int32_t height = static_cast<int32_t>(tops.size()) / kWidth;
    // Expected pixels come from the vectors, not from images that get overwritten. Dissolve, mode
    // 4, is left out, since this test doesn't rewind the generator.
    for (int32_t mode : {0, 5, 13, 24}) {
        SCOPED_TRACE(mode);
        std::vector<P> expected;
        for (size_t i = 0; i < tops.size(); ++i) expected.push_back(F::Apply(mode, tops[i], bottoms[i]));
        typename F::Image top(kWidth, height), bottom(kWidth, height);
        Put(top, tops);
        Put(bottom, bottoms);
        EXPECT_EQ(F::Images(&bottom, &top, &bottom, mode), kSuccess);
        EXPECT_TRUE(Get<P>(bottom) == expected);
        // The first run replaced the bottom image with results, so its pixels must be put back
        // before it serves as a source again. The top image was only read.
        Put(bottom, bottoms);
        EXPECT_EQ(F::Images(&top, &top, &bottom, mode), kSuccess);
        EXPECT_TRUE(Get<P>(top) == expected);
    }
}

TYPED_TEST(MixOperationsTest, WritesOnlyTheCommonTopLeftArea) {
    using F = TypeParam;
    using P = typename F::P;
    const P mark = F::Tops()[3], source = F::Tops()[799], under = F::Bottoms()[401];
    typename F::Image dst(6, 5), top(4, 6), bottom(5, 3);
    Put(dst, std::vector<P>(30, mark));
    Put(top, std::vector<P>(24, source));
    Put(bottom, std::vector<P>(15, under));
    // The destination area is 5 x 4, the top area 3 x 6 and the whole bottom image 5 x 3, so the
    // common size is 3 x 3. Placed at the destination area's corner (1, 1), it covers columns 1 to
    // 3 and rows 1 to 3.
    const zCRect area(1, 1, 6, 5), topArea(1, 0, 4, 6);
    typename F::Nav d(&dst, &area), t(&top, &topArea), b(&bottom, nullptr);
    ASSERT_EQ(F::Navs(&d, &t, &b, 3), kSuccess);  // Replace: the top pixel itself
    const std::vector<P> out = Get<P>(dst);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const bool written = x >= 1 && x < 4 && y >= 1 && y < 4;
            EXPECT_TRUE(out[y * 6 + x] == (written ? source : mark));
        }

    // A constant side counts for neither size: the navigators alone set the area.
    const zCRect flat(0, 2, 5, 2);
    typename F::Nav none(&bottom, &flat);
    EXPECT_EQ(F::ConstTop(&d, source, &none, 3), kSuccess);
    EXPECT_EQ(F::ConstBottom(&d, &none, source, 3), kSuccess);
    EXPECT_TRUE(Get<P>(dst) == out);
}

// An image that exists but will not lend its pixels.
template <class Image>
struct LockedImage : Image {
    // Has a real size, so it gets past the validity check and fails only when a navigator asks for
    // its pixels.
    LockedImage() : Image(2, 2) {}
    using Image::LockPixels;
    // Reports failure through both the null pointer and the nonzero result. The using line above
    // keeps the base's other LockPixels overloads visible, which this override would otherwise
    // hide.
    zResult LockPixels(void** out, const zCPoint*) override {
        *out = nullptr;
        return 1;
    }
};

TYPED_TEST(MixOperationsTest, RefusesBadOperandsAndModesWithoutWriting) {
    using F = TypeParam;
    using P = typename F::P;
    const P mark = F::Tops()[3], any = F::Tops()[700];
    typename F::Image dst(2, 2), src(2, 2), empty(0, 0);
    // Leaves an object that exists but has no pixels, to tell an invalid image from a missing one.
    empty.FreeBits();
    LockedImage<typename F::Image> locked;
    // 16 bits a pixel matches none of the three forms, so this image is valid yet unusable for
    // each of them.
    CImage16 otherDepth(2, 2);
    Put(dst, std::vector<P>(4, mark));
    Put(src, std::vector<P>(4, any));
    typename F::Nav d(&dst, nullptr), s(&src, nullptr), bad(&empty, nullptr), wrongSize(&otherDepth, nullptr);

    // The calls are stored and run later, inside the loop, so each gets its own trace and its own
    // look at the destination. The lambdas hold references to the locals above and must not
    // outlive this test.
    struct Case {
        const char* name;
        zResult result;
        std::function<zResult()> run;
    } cases[] = {
        {"image missing", kBadParameter, [&] { return F::Images(nullptr, &src, &src, 0); }},
        {"image not valid", kBadParameter, [&] { return F::Images(&dst, &src, &empty, 0); }},
        {"navigator cannot open (destination)", kOutOfMemory, [&] { return F::Images(&locked, &src, &src, 0); }},
        {"navigator cannot open (top)", kOutOfMemory, [&] { return F::Images(&dst, &locked, &src, 0); }},
        {"navigator missing", kBadParameter, [&] { return F::Navs(&d, nullptr, &s, 0); }},
        {"navigator not valid", kBadParameter, [&] { return F::Navs(&d, &s, &bad, 0); }},
        {"destination not valid", kBadParameter, [&] { return F::ConstTop(&bad, any, &s, 0); }},
        {"constant form, navigator missing", kBadParameter, [&] { return F::ConstBottom(&d, nullptr, any, 0); }},
        {"navigator of another pixel size", kBadParameter, [&] { return F::Navs(&d, &wrongSize, &s, 3); }},
        {"mode 28", kBadParameter, [&] { return F::Navs(&d, &s, &s, 28); }},
        {"mode -1", kBadParameter, [&] { return F::ConstTop(&d, any, &s, -1); }},
        {"mode far out, images", kBadParameter, [&] { return F::Images(&dst, &src, &src, INT32_MIN); }},
    };
    // The destination is compared after every case, so a write made before a refusal is caught at
    // the case that caused it. The literal mode 28 in the table has to change if that number ever
    // becomes a valid mode.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.result);
        EXPECT_TRUE(Get<P>(dst) == std::vector<P>(4, mark));
    }
}

}  // namespace
