#include "framework/imaging/transform/ScaleRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/ImageScale.h"
#include "tests/support/SimdLevels.h"

namespace {

// Alpha 0, 255 or anything between, in equal shares; random colour.
CPixel RandomPixel(std::mt19937& random) {
    const uint32_t bits = random();
    switch (random() % 3) {
        case 0: return bits & 0x00FFFFFFu;
        case 1: return bits | 0xFF000000u;
        default: return bits;
    }
}

CPixel Lerp(CPixel a, CPixel b, uint32_t f) {
    CPixel out;
    LerpPixels(out, a, b, f);
    return out;
}

// Every row form against LerpPixels; the source rows are exactly as long as the last
// position needs, so that a read past them shows under the address checker.
TEST(ScaleRowsTest, RowFormsGiveLerpPixelsResults) {
    std::mt19937 random(104);
    const struct {
        int32_t first, step, count;
    } cases[] = {
        {0, 0x10000, 37},     // one to one
        {0x8000, 0x8000, 41}, // enlarging by 2
        {0x4321, 0x5555, 1},  // a single pixel
        {0x1234, 0x15D86, 29},// reducing by 1.37: columns spread past one step's width
        {0, 0x2F000, 23},     // reducing by almost 3: every step gathers
        {0x70000, 0x0C000, 8},
        {0x3, 0x1FFFF, 17},
    };
    for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
        const ScaleRowFns* fns = FindScaleRows(level);
        ASSERT_NE(fns, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << SimdLevelName(level) << " first " << c.first << " step " << c.step);
            const int32_t length = ((c.first + (c.count - 1) * c.step) >> 16) + 2;
            std::vector<CPixel> row(length);
            for (CPixel& p : row) p = RandomPixel(random);
            std::vector<CPixel> out(c.count + 1, 0xDEADBEEFu);
            fns->lerpAcross(out.data(), row.data(), c.first, c.step, c.count);
            for (int32_t k = 0; k < c.count; ++k) {
                const int32_t p = c.first + k * c.step;
                EXPECT_EQ(out[k], Lerp(row[p >> 16], row[(p >> 16) + 1], uint32_t(p >> 8) & 255)) << k;
            }
            EXPECT_EQ(out[c.count], 0xDEADBEEFu);

            std::vector<CPixel> a(c.count), b(c.count);
            for (int32_t k = 0; k < c.count; ++k) {
                a[k] = RandomPixel(random);
                b[k] = RandomPixel(random);
            }
            for (uint32_t f : {0u, 1u, 128u, 255u}) {
                std::fill(out.begin(), out.end(), 0xDEADBEEFu);
                fns->lerp(out.data(), a.data(), b.data(), f, c.count);
                for (int32_t k = 0; k < c.count; ++k) EXPECT_EQ(out[k], Lerp(a[k], b[k], f)) << k << " f " << f;
                EXPECT_EQ(out[c.count], 0xDEADBEEFu);
            }
        }
    }
    EXPECT_EQ(FindScaleRows(SimdLevel::kScalar), nullptr);
}

// The scalings at each vector level write what the scalar loops write, on navigators
// over inner rectangles of odd-sized images.
TEST(ScaleRowsTest, ScalingsAgreeAtEveryLevel) {
    const struct {
        int32_t sw, sh, dw, dh;
    } sizes[] = {
        {61, 37, 203, 91},   // enlarging
        {203, 91, 149, 67},  // reducing by less than 2
        {203, 91, 67, 29},   // reducing by 3
        {257, 70, 16, 4},    // boxes of 16 by 17 (272 pixels): past the packed sums
        {255, 69, 17, 5},    // boxes of 15 by 13 or 14, some of them 16 wide
        {203, 91, 200, 3},   // one axis reducing only
    };
    std::mt19937 random(105);
    for (const auto& s : sizes) {
        CImage src(s.sw + 3, s.sh + 2), dst(s.dw + 2, s.dh + 1);
        CImNav all(&src, nullptr);
        for (int32_t y = 0; y < all.height; ++y)
            for (int32_t x = 0; x < all.width; ++x) all.At(x, y) = RandomPixel(random);
        const zCRect from(2, 1, 2 + s.sw, 1 + s.sh), to(1, 1, 1 + s.dw, 1 + s.dh);
        const auto run = [&](SimdLevel level, int32_t form) {
            zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
            CImNav d(&dst, nullptr);
            d.Fill(0x80402010u);
            CImNav in(&src, &from), out(&dst, &to);
            EXPECT_EQ(form == 0 ? ScaleNav(&out, &in, 0) : form == 1 ? ScaleNav(&out, &in, 1) : ScaleNavBox(&out, &in),
                      kSuccess);
            std::vector<CPixel> pixels;
            for (int32_t y = 0; y < d.height; ++y)
                for (int32_t x = 0; x < d.width; ++x) pixels.push_back(d.At(x, y));
            return pixels;
        };
        for (int32_t form : {0, 1, 2}) {
            const std::vector<CPixel> expected = run(SimdLevel::kScalar, form);
            for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
                SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh << " form "
                                                << form << " at " << SimdLevelName(level));
                EXPECT_TRUE(run(level, form) == expected);
            }
        }
    }
}

}  // namespace
