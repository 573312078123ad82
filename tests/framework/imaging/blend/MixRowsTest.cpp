#include "framework/imaging/blend/MixRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/blend/CLayerMix.h"
#include "framework/imaging/blend/Composite.h"
#include "framework/imaging/blend/MixOperations.h"
#include "tests/framework/imaging/pixel/PixelPairSupport.h"
#include "tests/support/SimdLevels.h"

namespace {

using pairtest::Get;
using pairtest::Put;

// Alpha 0, 255 or anything between, in equal shares; random colour.
CPixel RandomPixel(std::mt19937& random) {
    const uint32_t bits = random();
    switch (random() % 3) {
        case 0: return bits & 0x00FFFFFFu;
        case 1: return bits | 0xFF000000u;
        default: return bits;
    }
}

std::vector<CPixel> RandomPixels(std::mt19937& random, size_t n) {
    std::vector<CPixel> pixels(n);
    for (CPixel& p : pixels) p = RandomPixel(random);
    return pixels;
}

// Every pair of alphas (top, bottom), with colours that vary along the row, followed by
// random pixels, then runs where one side is all opaque or all clear (which some modes
// take whole steps at a time); the count leaves a partial step at the end for every
// lane width.
struct RowCase {
    std::vector<CPixel> top, bottom;
};

RowCase AlphaPairsAndRandom() {
    std::mt19937 random(31);
    RowCase c;
    for (uint32_t ta = 0; ta < 256; ++ta)
        for (uint32_t ba = 0; ba < 256; ++ba) {
            c.top.push_back((ta << 24) | (random() & 0x00FFFFFFu));
            c.bottom.push_back((ba << 24) | (random() & 0x00FFFFFFu));
        }
    for (int32_t i = 0; i < 4099; ++i) {
        c.top.push_back(RandomPixel(random));
        c.bottom.push_back(RandomPixel(random));
    }
    for (uint32_t alpha : {0x00000000u, 0xFF000000u}) {
        for (int32_t i = 0; i < 64; ++i) {
            c.top.push_back(RandomPixel(random));
            c.bottom.push_back(alpha | (random() & 0x00FFFFFFu));
        }
        for (int32_t i = 0; i < 64; ++i) {
            c.top.push_back(alpha | (random() & 0x00FFFFFFu));
            c.bottom.push_back(RandomPixel(random));
        }
    }
    return c;
}

// Checks row forms against the per-pixel functions over the whole case and over short
// rows of every length up to two steps of the widest lanes.
template <class PixelFn>
void ExpectRowMatches(PixelRowFn row, PixelFn pixel, const RowCase& c) {
    const int32_t n = static_cast<int32_t>(c.top.size());
    std::vector<CPixel> out(c.top.size());
    row(out.data(), c.top.data(), c.bottom.data(), n);
    int32_t wrong = 0;
    for (int32_t i = 0; i < n && wrong < 5; ++i) {
        const CPixel expected = pixel(c.top[i], c.bottom[i]);
        if (out[i] != expected) {
            ++wrong;
            ADD_FAILURE() << std::hex << "top " << c.top[i] << " bottom " << c.bottom[i] << ": " << out[i]
                          << " instead of " << expected;
        }
    }
    for (int32_t count = 0; count <= 17; ++count) {
        const int32_t from = 65536 + 3 * count;
        std::vector<CPixel> part(count + 1, 0xDEADBEEFu);
        row(part.data(), c.top.data() + from, c.bottom.data() + from, count);
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(part[i], pixel(c.top[from + i], c.bottom[from + i])) << count;
        EXPECT_EQ(part[count], 0xDEADBEEFu) << "written past the row of " << count;
    }
}

TEST(MixRowsTest, LayerMixRowsGiveThePixelFunctionsResults) {
    const RowCase c = AlphaPairsAndRandom();
    for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
        for (int32_t mode = 0; mode < kLayerMixModeCount; ++mode) {
            SCOPED_TRACE(testing::Message() << SimdLevelName(level) << " mode " << mode);
            const PixelRowFn row = FindLayerMixRow(mode, level);
            // Dissolve and the value modes stay per pixel.
            const bool expected = mode != 4 && mode < 24;
            ASSERT_EQ(row != nullptr, expected);
            if (row) ExpectRowMatches(row, kLayerMixFunctions[mode], c);
        }
    }
}

TEST(MixRowsTest, CompositeRowsGiveThePixelStepsResults) {
    const RowCase c = AlphaPairsAndRandom();
    const struct {
        CompositeMode mode;
        LayerMixFn pixel;
    } modes[] = {
        {kCompositeOver, CompositeOverPixel::Pixel},
        {kCompositeMultiply, CompositeMultiplyPixel::Pixel},
        {kCompositeScreen, CompositeScreenPixel::Pixel},
        {kCompositeOverlay, CompositeOverlayPixel::Pixel},
        {kCompositeScreenWeighted, CompositeScreenWeightedPixel::Pixel},
        {kCompositeMultiplyWeighted, CompositeMultiplyWeightedPixel::Pixel},
        {kCompositeSoftLight, CompositeSoftLightPixel::Pixel},
    };
    for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
        for (const auto& m : modes) {
            SCOPED_TRACE(testing::Message() << SimdLevelName(level) << " composite mode " << m.mode);
            const PixelRowFn row = FindCompositeRow(m.mode, level);
            ASSERT_NE(row, nullptr);
            ExpectRowMatches(row, m.pixel, c);
        }
    }
}

TEST(MixRowsTest, NoRowFormsAtTheScalarLevelOrOutsideTheModes) {
    EXPECT_EQ(FindLayerMixRow(0, SimdLevel::kScalar), nullptr);
    EXPECT_EQ(FindCompositeRow(0, SimdLevel::kScalar), nullptr);
    for (int32_t mode : {-1, kLayerMixModeCount}) EXPECT_EQ(FindLayerMixRow(mode, SimdLevel::kSse2), nullptr);
    for (int32_t mode : {-1, kCompositeModeCount}) EXPECT_EQ(FindCompositeRow(mode, SimdLevel::kSse2), nullptr);
}

// The image operations at each level write what the scalar loops write: images of odd
// sizes, navigators on inner rectangles (so rows start off the image's first column and
// strides differ from widths), constant sides, and a destination that is a source.
struct ImageSet {
    CImage dst{37, 23}, top{41, 26}, bottom{39, 25};
    std::vector<CPixel> topPixels, bottomPixels;

    ImageSet() {
        std::mt19937 random(7);
        topPixels = RandomPixels(random, 41 * 26);
        bottomPixels = RandomPixels(random, 39 * 25);
    }
    void Reset() {
        Put(dst, std::vector<CPixel>(37 * 23, 0x12345678u));
        Put(top, topPixels);
        Put(bottom, bottomPixels);
    }
};

// Runs op on fresh images and returns all three afterwards.
template <class Op>
std::vector<CPixel> RunAt(SimdLevel level, ImageSet& s, Op op) {
    zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
    s.Reset();
    EXPECT_EQ(op(), kSuccess);
    std::vector<CPixel> all = Get<CPixel>(s.dst);
    for (CPixel p : Get<CPixel>(s.top)) all.push_back(p);
    for (CPixel p : Get<CPixel>(s.bottom)) all.push_back(p);
    return all;
}

TEST(MixRowsTest, ImageOperationsAgreeAtEveryLevel) {
    ImageSet s;
    const zCRect dstArea(1, 2, 36, 23), topArea(3, 1, 40, 26), bottomArea(2, 0, 39, 25);
    const CPixel colours[] = {0x00808080u, 0xFF3060C0u, 0x7FC02040u};
    // The destination on the top image itself, at the same pixels as the top's area.
    const auto forms = [&](int32_t mode, bool composite) {
        std::vector<std::function<zResult()>> runs;
        const auto nav = [&](CImage& image, const zCRect& area) { return std::make_shared<CImNav>(&image, &area); };
        auto d = nav(s.dst, dstArea), t = nav(s.top, topArea), b = nav(s.bottom, bottomArea);
        if (composite) {
            runs.push_back([=, &s] { return CompositeByMode(&s.dst, &s.top, &s.bottom, mode); });
            runs.push_back([=] { return CompositeNavByMode(d.get(), t.get(), b.get(), mode); });
            runs.push_back([=] { return CompositeNavByMode(t.get(), t.get(), b.get(), mode); });
            for (CPixel c : colours) {
                runs.push_back([=] { return CompositeNavColourTopByMode(d.get(), c, b.get(), mode); });
                runs.push_back([=] { return CompositeNavColourBottomByMode(d.get(), t.get(), c, mode); });
            }
        } else {
            runs.push_back([=, &s] { return MixImages(&s.dst, &s.top, &s.bottom, mode); });
            runs.push_back([=] { return MixNav(d.get(), t.get(), b.get(), mode); });
            runs.push_back([=] { return MixNav(b.get(), t.get(), b.get(), mode); });
            for (CPixel c : colours) {
                runs.push_back([=] { return MixNavColourTop(d.get(), c, b.get(), mode); });
                runs.push_back([=] { return MixNavColourBottom(d.get(), t.get(), c, mode); });
            }
        }
        return runs;
    };
    for (bool composite : {false, true}) {
        const int32_t modes = composite ? kCompositeModeCount : kLayerMixModeCount;
        for (int32_t mode = 0; mode < modes; ++mode) {
            if (!composite && mode == 4) continue;  // Dissolve draws random numbers: never vectorised
            const auto runs = forms(mode, composite);
            for (size_t form = 0; form < runs.size(); ++form) {
                const std::vector<CPixel> expected = RunAt(SimdLevel::kScalar, s, runs[form]);
                for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
                    SCOPED_TRACE(testing::Message() << (composite ? "composite" : "mix") << " mode " << mode
                                                    << " form " << form << " at " << SimdLevelName(level));
                    EXPECT_TRUE(RunAt(level, s, runs[form]) == expected);
                }
            }
        }
    }
}

// A destination that overlaps a source a few pixels along shows the pixel order: each
// result is read again as a later top. The vector levels keep that order.
TEST(MixRowsTest, StaggeredOverlapKeepsThePixelOrder) {
    ImageSet s;
    const zCRect from(0, 0, 30, 20), along(3, 0, 33, 20);
    for (int32_t mode : {0, 5, 13}) {
        const auto run = [&] {
            CImNav t(&s.top, &from), d(&s.top, &along), b(&s.bottom, nullptr);
            return MixNav(&d, &t, &b, mode);
        };
        const std::vector<CPixel> expected = RunAt(SimdLevel::kScalar, s, run);
        for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << SimdLevelName(level));
            EXPECT_TRUE(RunAt(level, s, run) == expected);
        }
    }
}

}  // namespace
