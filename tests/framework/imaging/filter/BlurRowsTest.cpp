/*
 * Checks that the vector versions of the blur arithmetic give the same bits as the scalar code.
 * The first test takes row functions from FindBlurRow and compares them, value by value, with the
 * steps of PairValues and HalfValues. The second runs whole blurs through a navigator, once with
 * gSimdLimit set to scalar as the reference and then at the levels from MachineLevelsFrom.
 */
#include "framework/imaging/filter/BlurRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/filter/BlurPlan.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/SimdLevels.h"

namespace {

using blur_detail::HalfValues;
using blur_detail::PairValues;

// Each form against the per-value steps, with runs whose length leaves a partial step.
template <class Values>
void ExpectFormsMatch(int32_t kind, SimdLevel level) {
    std::mt19937 random(uint32_t(kind) + 2);
    // With four 32-bit words to an SSE2 register, 13 is three full steps and one word over, 67 is
    // sixteen and three, and 1 and 3 never fill a step.
    for (int32_t count : {1, 3, 4, 8, 13, 67}) {
        std::vector<uint32_t> p(count), v(count), q(count);
        for (int32_t i = 0; i < count; ++i) {
            p[i] = random();
            v[i] = random();
            q[i] = random();
        }
        for (uint32_t w : {0u, 1u, 9000u, 16384u}) {
            for (bool first : {true, false}) {
                SCOPED_TRACE(testing::Message() << SimdLevelName(level) << " kind " << kind << " count " << count << " w " << w
                                                << (first ? " first" : " binomial"));
                Values values;
                values.w = w;
                const uint32_t r = w & 2;  // 0 or 2, as down columns and across rows
                // The extra word at the end keeps its marker only if the row function stops at
                // count.
                std::vector<uint32_t> out(count + 1, 0xDEADBEEFu);
                FindBlurRow(kind, first, level)(out.data(), p.data(), v.data(), q.data(), count, w, r);
                for (int32_t i = 0; i < count; ++i) {
                    // First is called on the object that carries w, while Binomial is static and
                    // gets no weight.
                    const uint32_t want = first ? values.First(p[i], v[i], q[i]) : Values::Binomial(p[i], v[i], q[i], r);
                    EXPECT_EQ(out[i], want) << i;
                }
                EXPECT_EQ(out[count], 0xDEADBEEFu);
                // In place, as the column passes run them.
                std::vector<uint32_t> inPlace = v;
                // Output and v are the same memory here, so a step must load its v words before it
                // stores over them.
                FindBlurRow(kind, first, level)(inPlace.data(), p.data(), inPlace.data(), q.data(), count, w, r);
                for (int32_t i = 0; i < count; ++i) EXPECT_EQ(inPlace[i], out[i]) << i;
            }
        }
    }
}

TEST(BlurRowsTest, FormsGiveTheValueStepsResults) {
    for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
        ExpectFormsMatch<PairValues>(kBlurRowPairs, level);
        ExpectFormsMatch<HalfValues<false>>(kBlurRowLowHalves, level);
        ExpectFormsMatch<HalfValues<true>>(kBlurRowHighHalves, level);
    }
    // The scalar level has no row function, and neither do kinds -1 and 3, so a caller must test
    // for nullptr before calling.
    EXPECT_EQ(FindBlurRow(kBlurRowPairs, true, SimdLevel::kScalar), nullptr);
    EXPECT_EQ(FindBlurRow(-1, true, SimdLevel::kSse2), nullptr);
    EXPECT_EQ(FindBlurRow(3, false, SimdLevel::kSse2), nullptr);
}

// The blurs at each vector level give what the scalar passes give, on a navigator over
// an inner rectangle (odd width, stride past the width), wider than one run of columns.
TEST(BlurRowsTest, BlursAgreeAtEveryLevel) {
    using Blur = std::function<int32_t(CImNav*, float)>;
    const struct {
        const char* name;
        Blur blur;
    } blurs[] = {
        {"pairs", BlurPairNav},
        {"pairs across", BlurPairHNav},
        {"pairs down", BlurPairVNav},
        {"low halves", [](CImNav* n, float r) { return BlurHalfNav(n, r, false); }},
        {"high halves", [](CImNav* n, float r) { return BlurHalfNav(n, r, true); }},
        {"colour", BlurColourNav},
        {"argb", BlurArgbNav},
    };
    std::mt19937 random(105);
    CImage image(531, 23);
    std::vector<uint32_t> start(size_t(531) * 23);
    for (uint32_t& w : start) w = random();
    const zCRect area(2, 1, 529, 22);  // 527 x 21
    for (const auto& b : blurs) {
        for (float radius : {0.3f, 1.0f, 2.7f, 13.0f, 40.0f}) {
            const auto run = [&](SimdLevel level) {
                // gSimdLimit is shared by the whole program; the guard puts the old limit back
                // when the lambda returns.
                zCValueRestore<SimdLevel> limit(&gSimdLimit, level);
                CImNav all(&image, nullptr);
                // The blur works in place, so each run first refills the whole image with the same
                // starting words.
                for (int32_t y = 0; y < all.height; ++y)
                    for (int32_t x = 0; x < all.width; ++x) all.At(x, y) = start[size_t(y) * all.width + x];
                CImNav nav(&image, &area);
                EXPECT_EQ(b.blur(&nav, radius), 1);
                std::vector<uint32_t> words;
                // Reads the whole image and not just the area, so a vector store that runs past
                // the 527 columns into the border is seen as well.
                for (int32_t y = 0; y < all.height; ++y)
                    for (int32_t x = 0; x < all.width; ++x) words.push_back(all.At(x, y));
                return words;
            };
            const std::vector<uint32_t> expected = run(SimdLevel::kScalar);
            for (SimdLevel level : MachineLevelsFrom(SimdLevel::kSse2)) {
                SCOPED_TRACE(testing::Message() << b.name << " radius " << radius << " at " << SimdLevelName(level));
                EXPECT_TRUE(run(level) == expected);
            }
        }
    }
}

}  // namespace
