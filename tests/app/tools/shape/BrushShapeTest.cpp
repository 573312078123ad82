/*
 * Checks the numeric helpers behind brush shapes: curve sampling, the falloff table, value noise
 * and the random seed. Expected values come from formulas written out here or from short tables of
 * numbers, so a change in rounding, clamping or hash order shows at once. The curve tests share a
 * curve of squares, and the noise tests share a hash rebuilt beside the code under test.
 */
#include "app/tools/shape/BrushShape.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// curve[i] = i^2: not linear, so wrong weights or indices show.
struct SquareCurve {
    float c[kCurvePoints];
    SquareCurve() {
        for (int32_t i = 0; i < kCurvePoints; ++i) c[i] = static_cast<float>(i * i);
    }
    // Even the sum over all points, 0 to 119, is 568820, which a float holds exactly, so the
    // expected values lose nothing here.
    float Sum(int32_t from, int32_t to) const {  // from..to inclusive
        float s = 0;
        for (int32_t i = from; i <= to; ++i) s += c[i];
        return s;
    }
};

TEST(SampleCurve, InterpolatesOnWideBrushesAndAveragesUnderNarrowOnes) {
    const SquareCurve q;
    const float* c = q.c;
    // With w = 120 / width, the rows put the sample at 119x. Wide brushes read at 119x - 0.5: x =
    // 0.25 gives 29.25, so a fraction of 64/255 between points 29 and 30. Narrow ones average from
    // 119x - w/2 to 119x + w/2: x = 0.5 and w = 10 give 54.5 to 64.5, hence the half ends. The sum
    // is divided by w even where the window is clipped.
    struct Row {
        const char* name;
        float x, width, expected;
    } rows[] = {
        {"w 1, x 0: clamped to the first point", 0.0f, 120, c[0]},
        {"w 1, x 1: between the last two points", 1.0f, 120, c[118] + (128.0f / 255) * (c[119] - c[118])},
        {"w 0.5, x 0.5", 0.5f, 240, c[59] + (0.0f / 255) * (c[60] - c[59])},
        {"w 1.5 still interpolates", 0.25f, 80, c[29] + (64.0f / 255) * (c[30] - c[29])},
        {"w 10, x 0.5: half ends, whole middle", 0.5f, 12, (c[54] * 0.5f + q.Sum(55, 63) + c[64] * 0.5f) / 10},
        {"w 120, x 0.5: last point weighs half", 0.5f, 1, (c[0] + q.Sum(1, 118) + 0.5f * c[119]) / 120},
        {"w 120, x 1: last point counted twice", 1.0f, 1, (c[59] + c[119] + q.Sum(60, 119)) / 120},
        {"w 10, x 0: window clipped at the first point", 0.0f, 12, (c[0] + c[5] * 0.0f + q.Sum(1, 4)) / 10},
        {"w 10, window wholly before the first point", -0.3f, 12, 0},
        {"w 10, window wholly past the last point", 1.3f, 12, 0},
    };
    for (const Row& r : rows) {
        // The tolerance grows with the expected value, as the squares reach 14161, and stays at
        // 0.001 where the result is 0.
        EXPECT_NEAR(SampleCurve(c, r.x, r.width), r.expected, 1e-3f * (1 + r.expected)) << r.name;
    }
}

TEST(SampleCurve, PairReadsInterleavedCurvesAndAddsToWhatTheOutputsHold) {
    float pairs[kCurvePoints * 2];
    for (int32_t i = 0; i < kCurvePoints; ++i) {
        pairs[i * 2] = static_cast<float>(i * i);
        pairs[i * 2 + 1] = static_cast<float>(3 * i);
    }
    const SquareCurve q;
    float lines[kCurvePoints];
    for (int32_t i = 0; i < kCurvePoints; ++i) lines[i] = static_cast<float>(3 * i);
    // Width 120 takes the interpolating path, 12 and 1 the averaging one. The outputs start at 0,
    // so adding to them must equal the single-curve result.
    for (float width : {120.0f, 12.0f, 1.0f}) {
        float a = 0, b = 0;
        SampleCurvePair(pairs, pairs + 1, 2, a, b, 0.3f, width);
        EXPECT_FLOAT_EQ(a, SampleCurve(q.c, 0.3f, width)) << width;
        EXPECT_FLOAT_EQ(b, SampleCurve(lines, 0.3f, width)) << width;
    }
    // Narrow: the entry value joins the sum before the division.
    float a = 10, b = 0;
    SampleCurvePair(pairs, pairs + 1, 2, a, b, 0.5f, 12);
    EXPECT_NEAR(a, (10 + q.c[54] * 0.5f + q.Sum(55, 63) + q.c[64] * 0.5f) / 10, 1e-2f);
}

TEST(Falloff, TableFollowsTheShiftedGaussian) {
    EXPECT_NEAR(GaussianFalloff(120, 99.995f), 0.0142208f, 1e-6f);
    EXPECT_NEAR(GaussianFalloff(10, 0), 1.0f, 0);
    // Entry i belongs to distance sqrt(i), so the table is indexed by squared distance. Each value
    // is the Gaussian less its value at 99.995, rescaled to start at 1: entry 2500 is distance 50,
    // (0.34529 - 0.01422) / 0.98578 = 0.33585, and entry 9999 comes out at 0.
    struct Row {
        int32_t i;
        float value;
    } rows[] = {{0, 1.0f}, {100, 0.957756f}, {2500, 0.335846f}, {5000, 0.106520f}, {7500, 0.027335f}, {9999, 0.0f}};
    for (const Row& r : rows) EXPECT_NEAR(FalloffTable()[r.i], r.value, 2e-6f) << r.i;
    for (int32_t i = 1; i < kFalloffEntries; ++i) ASSERT_LE(FalloffTable()[i], FalloffTable()[i - 1]) << i;
}

// The column hash and its fold, written out from the rule.
uint32_t ColumnValue(uint32_t seed, uint32_t i) {
    const uint32_t h = ((seed + 214013u * i) * 0xD5B132B9u + 1103501489u) * (i - 1640531527u);
    // The high half is folded into the low one: 0x12345678 gives 0x1234 ^ 0x5678 = 0x444C.
    return (h ^ (h >> 16)) & 0xFFFF;
}

TEST(ValueNoise, OneDimensionalMeetsItsLatticeAndBlendsSmoothly) {
    for (uint32_t seed : {0u, 7u, 0xDEADBEEFu}) {
        NoiseSeed s;
        s.w0 = seed;
        s.w1 = 12345;  // never read
        // Coordinates are 16.16 fixed point, so 5 << 16 is exactly column 5 and no blending takes
        // part. Negative columns wrap to unsigned before hashing.
        EXPECT_EQ(ValueNoise1D(&s.w0, 5 << 16), ColumnValue(seed, 5)) << seed;
        EXPECT_EQ(ValueNoise1D(&s.w0, -3 << 16), ColumnValue(seed, static_cast<uint32_t>(-3))) << seed;
        const double mean = (ColumnValue(seed, 5) + ColumnValue(seed, 6)) / 2.0;
        EXPECT_NEAR(ValueNoise1D(&s.w0, (5 << 16) + 0x8000), mean, 1.0) << seed;
        EXPECT_EQ(ValueNoise1D(s, 0x12345), ValueNoise1D(&s.w0, 0x12345)) << "the record reads its first word";
    }
}

TEST(ValueNoise, SmoothLerpFollowsTheSmoothStep) {
    struct Row {
        // The weight is 3t^2 - 2t^3 and the result is cut, not rounded: t = 0x4000 is a quarter,
        // weight 0.15625, so 100 to 200 gives 115.
        uint32_t a, b, t, expected;
    } rows[] = {
        {0, 65535, 0, 0},
        {0, 65535, 0x8000, 32767},
        {100, 200, 0x4000, 115},
        {1000, 0, 0xFFFF, 0},  // b - a wraps; the mask brings it back
        {500, 400, 0x8000, 450},
    };
    for (const Row& r : rows) EXPECT_EQ(NoiseSmoothLerp(r.a, r.b, r.t), r.expected) << r.a << " " << r.b << " " << r.t;
}

TEST(ValueNoise, TwoDimensionalBlendsRowsThenColumns) {
    NoiseSeed s;
    s.w0 = 99;
    // At a lattice point the noise is the cell's folded hash.
    const uint32_t hx = ((99u + 214013u * 2u) * 0xD5B132B9u + 1103501489u) * (2u - 1640531527u);
    const uint32_t cell = (hx * (214013u * 3u - 1640531527u) * (3u - 1640531527u)) ^ hx;
    EXPECT_EQ(ValueNoise2D(&s.w0, 2 << 16, 3 << 16), (cell ^ (cell >> 16)) & 0xFFFF);
}

TEST(RandomState, TakesThreeDrawsAndClearsTheSecondWord) {
    std::srand(42);
    // Three separate statements fix the order of the draws. Seeding again with 42 lets
    // InitRandomState see the same three numbers; shifts of 0, 11 and 22 spread them over the 32
    // bits, since one draw may fill only 15.
    const auto r1 = static_cast<uint32_t>(std::rand());
    const auto r2 = static_cast<uint32_t>(std::rand());
    const auto r3 = static_cast<uint32_t>(std::rand());
    std::srand(42);
    NoiseSeed s;
    // A value other than 0 is put here so that the clearing can be seen.
    s.w1 = 77;
    InitRandomState(s);
    EXPECT_EQ(s.w0, r1 ^ (r2 << 11) ^ (r3 << 22));
    EXPECT_EQ(s.w1, 0u);
}

}  // namespace
