/*
 * Tests a pyramid of successively halved images, from its integer kernels through a single
 * reduction to building, choosing and locking levels. Reduce filters rows into a 16-bit
 * intermediate and then columns back to 8 bits; Build repeats it, with each level made from the
 * one before. A slow model written from the tap positions supplies the expected pixels and reads
 * its weights from the pyramid under test, so SetKernel must come before both. Lock and Unlock are
 * counted and govern how long the navigators over the levels exist.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/imaging/transform/CGaussianPyramid.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/framework/imaging/ImageFixtures.h"
#include "tests/support/FailingAlloc.h"

namespace {

using imagetest::Fill;
using imagetest::Noise;
using imagetest::Pixels;
using P = CGaussianPyramid;

TEST(CGaussianPyramidTest, KernelsSumToTheirUnits) {
    CGaussianPyramid pyramid;
    EXPECT_FLOAT_EQ(pyramid.kernelParameter, 0.5f);
    // Two scales serve the two passes. Weights summing to 257 take a channel of 255 to 65535, the
    // full 16-bit range; weights summing to 256 and a shift by 16 then bring 65535 back to 255.
    const std::vector<int32_t> k257(pyramid.kernel257, pyramid.kernel257 + P::kKernelSize);
    const std::vector<int32_t> k256(pyramid.kernel256, pyramid.kernel256 + P::kKernelSize);
    // Interior, edge and near-edge, each centre, inner, outer.
    EXPECT_EQ(k257, (std::vector<int32_t>{129, 64, 0, 177, 80, 0, 129, 64, 0}));
    EXPECT_EQ(k256, (std::vector<int32_t>{128, 64, 0, 176, 80, 0, 128, 64, 0}));

    for (float a : {0.0f, 0.3f, 0.5f, 0.9f}) {
        SCOPED_TRACE(a);
        pyramid.SetKernel(a);
        for (const int32_t* k : {pyramid.kernel257, pyramid.kernel256}) {
            const int32_t unit = k == pyramid.kernel257 ? 257 : 256;
            // Taps that occur on both sides of the centre count twice. The sums must be exact in
            // spite of rounding, or flat areas would grow lighter or darker with each level.
            EXPECT_EQ(k[P::kInteriorCentre] + 2 * k[P::kInteriorInner] + 2 * k[P::kInteriorOuter], unit);
            EXPECT_EQ(k[P::kEdgeCentre] + k[P::kEdgeInner] + k[P::kEdgeOuter], unit);
            EXPECT_EQ(k[P::kNearEdgeCentre] + 2 * k[P::kNearEdgeInner] + k[P::kNearEdgeOuter], unit);
        }
    }
    pyramid.SetKernel(0.0f);  // c = 0.25
    // A quarter of 257 is 64.25, stored as 64. The edge taps are larger because fewer taps lie
    // inside the line there: 0.375 * 257 = 96.375 and 0.3125 * 257 = 80.3125.
    EXPECT_EQ(pyramid.kernel257[P::kInteriorOuter], 64);
    EXPECT_EQ(pyramid.kernel257[P::kEdgeInner], 96);  // round(96.375)
    EXPECT_EQ(pyramid.kernel257[P::kEdgeOuter], 96);
    EXPECT_EQ(pyramid.kernel257[P::kNearEdgeOuter], 80);  // round(80.3125)
}

// A plain model of one halving: the taps of result k along a line of n values.
std::vector<std::pair<int32_t, int32_t>> ModelTaps(int32_t n, int32_t k, const int32_t* kernel) {
    const int32_t c = 2 * k;
    // Needs n of at least 3, since position 2 is read here; callers handle one and two values
    // themselves.
    if (k == 0) return {{0, kernel[P::kEdgeCentre]}, {1, kernel[P::kEdgeInner]}, {2, kernel[P::kEdgeOuter]}};
    if (c + 2 <= n - 1) {
        return {{c - 2, kernel[P::kInteriorOuter]}, {c - 1, kernel[P::kInteriorInner]}, {c, kernel[P::kInteriorCentre]},
                {c + 1, kernel[P::kInteriorInner]}, {c + 2, kernel[P::kInteriorOuter]}};
    }
    // Only the last result gets here. With n odd its centre is the last value, so the edge kernel
    // is used mirrored. With n even the centre is n - 2 and just the outer right tap is missing:
    // for n = 4 the taps are 0, 1, 2 and 3 around centre 2.
    if (n % 2) return {{n - 1, kernel[P::kEdgeCentre]}, {n - 2, kernel[P::kEdgeInner]}, {n - 3, kernel[P::kEdgeOuter]}};
    return {{n - 4, kernel[P::kNearEdgeOuter]}, {n - 3, kernel[P::kNearEdgeInner]}, {n - 2, kernel[P::kNearEdgeCentre]},
            {n - 1, kernel[P::kNearEdgeInner]}};
}

int64_t Clamp(int64_t v, int64_t top) { return v < 0 ? 0 : v > top ? top : v; }

std::vector<uint32_t> ModelReduce(const std::vector<uint32_t>& src, int32_t w, int32_t h, const CGaussianPyramid& p) {
    // Halves are rounded up, so a side of 5 gives 3 and a side of 1 stays 1.
    const int32_t dw = (w + 1) / 2;
    const int32_t dh = (h + 1) / 2;
    std::vector<uint32_t> out(size_t(dw) * dh, 0);
    // The four bytes of a pixel are filtered separately and alike; colours are not weighted by
    // alpha.
    for (int ch = 0; ch < 4; ++ch) {
        const int shift = 24 - 8 * ch;
        std::vector<int64_t> mid(size_t(dw) * h);
        for (int32_t y = 0; y < h; ++y) {
            auto at = [&](int32_t x) { return int64_t((src[size_t(y) * w + x] >> shift) & 0xFF); };
            for (int32_t k = 0; k < dw; ++k) {
                int64_t sum = 0;
                if (w == 1) {
                    sum = at(0) * 257;
                } else if (w == 2) {
                    // Two values are too few for the kernels, so they are averaged at the 257
                    // scale. 0 and 255 give 65535 >> 1 = 32767.
                    sum = (at(0) * 257 + at(1) * 257) >> 1;
                } else {
                    for (auto [pos, weight] : ModelTaps(w, k, p.kernel257)) sum += at(pos) * weight;
                }
                // Negative outer taps can push a sum below 0 or above 65535. Clamping between the
                // passes is part of the result: without it the column pass would start from
                // different values.
                mid[size_t(y) * dw + k] = Clamp(sum, 65535);
            }
        }
        for (int32_t x = 0; x < dw; ++x) {
            auto at = [&](int32_t y) { return mid[size_t(y) * dw + x]; };
            for (int32_t j = 0; j < dh; ++j) {
                int64_t v = 0;
                if (h == 1) {
                    v = at(0) >> 8;
                } else if (h == 2) {
                    // Shifting by 9 combines the halving with the step from 16 to 8 bits: 65535
                    // and 0 give 127.
                    v = (at(0) + at(1)) >> 9;
                } else {
                    for (auto [pos, weight] : ModelTaps(h, j, p.kernel256)) v += at(pos) * weight;
                    v >>= 16;
                }
                out[size_t(j) * dw + x] |= uint32_t(Clamp(v, 255)) << shift;
            }
        }
    }
    return out;
}

zResult ReduceInto(CGaussianPyramid& pyramid, const std::vector<uint32_t>& pixels, int32_t w, int32_t h,
                   std::vector<uint32_t>& result) {
    CImage src(w, h);
    Fill(src, pixels);
    CImage dst((w + 1) / 2, (h + 1) / 2);
    // The work image is one larger than the source in both directions. The result is read back
    // even if Reduce fails, so callers check the code first.
    CImage work(w + 1, h + 1);
    const zResult r = pyramid.Reduce(&src, &dst, &work);
    result = Pixels(&dst);
    return r;
}

TEST(CGaussianPyramidTest, ReduceFiltersRowsThenColumns) {
    // Traced for the first case: the red 255 meets the inner edge tap 80 at both ends, and 20400
    // >> 8 is 79, or 0x4F. In the second it meets the near-edge centre 129, and 32895 >> 8 is 128,
    // or 0x80; the first result sees it only through the outer tap, which is 0.
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<uint32_t> pixels, expected;
    } cases[] = {
        {"odd row: edge kernels at both ends", 3, 1, {0xFF000000, 0xFFFF0000, 0xFF000000}, {0xFF4F0000, 0xFF4F0000}},
        {"even row: near-edge kernel last", 4, 1, {0xFF000000, 0xFF000000, 0xFFFF0000, 0xFF000000},
         {0xFF000000, 0xFF800000}},
        {"two rows average", 1, 2, {0xFFFF0000, 0xFF000000}, {0xFF7F0000}},
        {"two columns average", 2, 1, {0x000000FF, 0xFF000000}, {0x7F00007F}},
    };
    CGaussianPyramid pyramid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> got;
        ASSERT_EQ(ReduceInto(pyramid, c.pixels, c.w, c.h, got), kSuccess);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(CGaussianPyramidTest, ReduceMatchesThePlainModelAtEverySmallSize) {
    CGaussianPyramid pyramid;
    uint32_t seed = 3;
    for (float a : {0.5f, 0.2f, 1.0f}) {  // 1.0 gives negative outer taps
        pyramid.SetKernel(a);
        // Sides from 1 to 9 reach the special cases for one and two values as well as odd and even
        // line ends, in each combination of width and height.
        for (int32_t w = 1; w <= 9; ++w) {
            for (int32_t h = 1; h <= 9; ++h) {
                SCOPED_TRACE("a " + std::to_string(a) + " " + std::to_string(w) + "x" + std::to_string(h));
                const std::vector<uint32_t> pixels = Noise(size_t(w) * h, seed++);
                std::vector<uint32_t> got;
                ASSERT_EQ(ReduceInto(pyramid, pixels, w, h, got), kSuccess);
                ASSERT_EQ(got, ModelReduce(pixels, w, h, pyramid));
            }
        }
    }
}

TEST(CGaussianPyramidTest, ReduceRefusesImagesThatDoNotFit) {
    CGaussianPyramid pyramid;
    CImage src(6, 4);
    CImage dst(3, 2);
    CImage work(7, 5);
    CImage wrongDst(2, 2);
    CImage narrowWork(5, 5);
    CImage empty;
    EXPECT_EQ(pyramid.Reduce(&src, &dst, &work), kSuccess);
    // Sizes that do not match give kBadParameter, while a source without pixels or a null work
    // image gives kOutOfMemory.
    EXPECT_EQ(pyramid.Reduce(&src, &wrongDst, &work), kBadParameter);
    EXPECT_EQ(pyramid.Reduce(&src, &dst, &narrowWork), kBadParameter);
    EXPECT_EQ(pyramid.Reduce(&empty, &dst, &work), kOutOfMemory);
    EXPECT_EQ(pyramid.Reduce(&src, &dst, nullptr), kOutOfMemory);
}

std::vector<std::pair<int32_t, int32_t>> LevelSizes(const CGaussianPyramid& pyramid) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t k = 0; k < pyramid.levelCount; ++k) sizes.push_back({pyramid.levels[k]->width, pyramid.levels[k]->height});
    return sizes;
}

TEST(CGaussianPyramidTest, BuildHalvesUntilASideReachesOne) {
    // Halving ends at the first level with a side of 1, judged on the levels and not on the
    // source. That is why 1 x 100 still yields 1 x 50 and then stops, and 5 x 3 ends at 2 x 1.
    struct Case {
        const char* name;
        int32_t w, h;
        zResult result;
        std::vector<std::pair<int32_t, int32_t>> sizes;
    } cases[] = {
        {"1 x 1 builds nothing", 1, 1, kSuccess, {}},
        {"5 x 3", 5, 3, kSuccess, {{3, 2}, {2, 1}}},
        {"1 x 100", 1, 100, kSuccess, {{1, 50}}},
        {"8 x 8", 8, 8, kSuccess, {{4, 4}, {2, 2}, {1, 1}}},
        {"0 x 4", 0, 4, kDamagedObject, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage source(c.w, c.h);
        CGaussianPyramid pyramid;
        EXPECT_EQ(pyramid.Build(&source), c.result);
        EXPECT_EQ(LevelSizes(pyramid), c.sizes);
    }
    CGaussianPyramid pyramid;
    CImage source(4, 4);
    ASSERT_EQ(pyramid.Build(&source), kSuccess);
    // A null source is accepted and clears the levels left by the previous build.
    EXPECT_EQ(pyramid.Build(nullptr), kSuccess);
    EXPECT_EQ(pyramid.levelCount, 0);
    CImage empty;
    EXPECT_EQ(pyramid.Build(&empty), kDamagedObject);
}

TEST(CGaussianPyramidTest, UniformImagesStayUniformAtEveryLevel) {
    CImage source(37, 23);
    // Four different channel values reveal swapped channels. A flat value v becomes v * 257 and
    // then (v * 257 * 256) >> 16, which is v again, so nothing may drift over the five levels.
    Fill(source, std::vector<uint32_t>(37 * 23, 0x80C01F7Eu));
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), kSuccess);
    ASSERT_EQ(pyramid.levelCount, 5);
    for (int32_t k = 0; k < pyramid.levelCount; ++k) {
        SCOPED_TRACE(k);
        for (uint32_t p : Pixels(pyramid.levels[k])) ASSERT_EQ(p, 0x80C01F7Eu);
    }
}

TEST(CGaussianPyramidTest, EachLevelIsTheOneBeforeReduced) {
    CImage source(13, 10);
    const std::vector<uint32_t> pixels = Noise(130, 11);
    Fill(source, pixels);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), kSuccess);
    std::vector<uint32_t> expected = ModelReduce(pixels, 13, 10, pyramid);
    // w and h are the size of the level held in expected: 13 x 10 gives 7 x 5. They have to be
    // halved after the model has used them, not before.
    int32_t w = 7;
    int32_t h = 5;
    for (int32_t k = 0; k < pyramid.levelCount; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(Pixels(pyramid.levels[k]), expected);
        expected = ModelReduce(expected, w, h, pyramid);
        w = (w + 1) / 2;
        h = (h + 1) / 2;
    }
}

TEST(CGaussianPyramidTest, LevelForScaleCountsHalvings) {
    CImage source(64, 64);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), kSuccess);
    ASSERT_EQ(pyramid.levelCount, 6);
    struct Case {
        float scale;
        // Level k has the scale 0.5 to the power k + 1, and the smallest level not below the
        // wanted scale is chosen: 0.3 takes level 0 at 0.5, because level 1 at 0.25 would have to
        // be enlarged. Above 0.5, below the last level, and for zero or negative scales there is
        // none.
        int32_t level;  // -1: none
    } cases[] = {{0.5f, 0}, {0.3f, 0}, {0.25f, 1}, {0.2f, 1}, {1.0f / 64, 5}, {1.0f / 128, -1},
                 {0.6f, -1}, {0.0f, -1}, {-0.25f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(pyramid.GetLevelForScale(c.scale), c.level < 0 ? nullptr : pyramid.levels[c.level]);
    }
}

TEST(CGaussianPyramidTest, NavigatorsLiveWhileLocked) {
    CImage source(16, 8);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), kSuccess);
    ASSERT_EQ(pyramid.Lock(), kSuccess);
    CImNav* first = pyramid.navigators[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 8);
    ASSERT_EQ(pyramid.Lock(), kSuccess);
    // A nested Lock reuses the navigators, so pointers taken earlier stay usable until the
    // matching last Unlock.
    EXPECT_EQ(pyramid.navigators[0], first);
    EXPECT_EQ(pyramid.lockCount, 2);
    pyramid.Unlock();
    EXPECT_NE(pyramid.navigators[0], nullptr);
    pyramid.Unlock();
    EXPECT_EQ(pyramid.navigators[0], nullptr);
    EXPECT_EQ(pyramid.lockCount, 0);

    ASSERT_EQ(pyramid.Lock(), kSuccess);
    pyramid.levels[1]->FreeBits();  // a level that lost its pixels
    EXPECT_EQ(pyramid.Lock(), kDamagedObject);
    pyramid.ReleaseNavigators();
    EXPECT_EQ(pyramid.Lock(), kDamagedObject);
    // Level 0 still has its pixels, yet its navigator must not remain: a Lock that fails on a
    // later level leaves neither navigators nor a count behind.
    EXPECT_EQ(pyramid.navigators[0], nullptr);
    EXPECT_EQ(pyramid.lockCount, 0);
}

TEST(CGaussianPyramidTest, BuildKeepsTheLevelsMadeWhenMemoryRunsOut) {
    CImage source(16, 16);
    // Lets one more allocation succeed in each round, moving the failure through Build until it
    // completes with its four levels of 8, 4, 2 and 1.
    for (int successes = 0; successes < 12; ++successes) {
        SCOPED_TRACE(successes);
        CGaussianPyramid pyramid;
        zResult result;
        {
            // The inner scope limits the failing allocations to Build, so the checks below can
            // allocate normally.
            FailingAlloc failing(successes);
            result = pyramid.Build(&source);
        }
        if (result == kSuccess) {
            EXPECT_EQ(pyramid.levelCount, 4);
            break;
        }
        EXPECT_EQ(result, kOutOfMemory);
        EXPECT_LE(pyramid.levelCount, 4);
        // levelCount may cover only finished levels, so what was built before the failure can
        // still be used.
        for (int32_t k = 0; k < pyramid.levelCount; ++k) EXPECT_TRUE(pyramid.levels[k]->valid);
    }
}

}  // namespace
