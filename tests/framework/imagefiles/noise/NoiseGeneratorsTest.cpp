/*
 * Pins the noise generators to fixed outputs, so that a change in their arithmetic shows up as a
 * changed number. The generators take a point and read shared globals: the seed in gNoiseSeed and
 * the vector table gNoiseGradients, which is filled with draws from gNoiseRandom. The order is
 * therefore reset, fill, set the seed, call. Some tests check exact values, others check landmarks
 * that follow from the geometry, and the rest cover the random step, the crack kernel and the
 * lookup from type number to generator and name.
 */
#include "framework/imagefiles/noise/NoiseGenerators.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/imagefiles/noise/NoiseState.h"

namespace {

// Every test starts from the state at program start, with the vector table filled as
// the first noise object fills it.
class NoiseGeneratorsTest : public ::testing::Test {
protected:
    // The reset has to come before the fill. A filled table is left alone and the fill continues
    // from the current random state, so without the reset the vectors would depend on which tests
    // ran earlier in the process.
    void SetUp() override {
        ResetNoiseStateForTests();
        FillNoiseGradients();
    }
    // Leaves the globals zeroed for tests that do not use this fixture.
    void TearDown() override { ResetNoiseStateForTests(); }
};

TEST(NoiseStateTest, StepAndTableFillFollowTheGenerator) {
    ResetNoiseStateForTests();
    // A local state, so these steps do not disturb gNoiseRandom, which the fill below must find as
    // the reset left it.
    RandomState state{10000, 0};
    const NoiseDraw first = NoiseStep(state);
    EXPECT_EQ(state.w0, 369904013u);  // 36969 x 10000 + 214013
    EXPECT_EQ(state.w1, 0x9E3779B9u);
    // The expected x is the exclusive or of the two words just checked: 0x160C498D ^ 0x9E3779B9 =
    // 0x883B3034.
    EXPECT_EQ(first.x, 0x883B3034u);
    // The low 16 bits of x, 0x3034 = 12340, which the next check scales by 65535 into a fraction.
    EXPECT_EQ(first.r, 0x3034u);
    EXPECT_FLOAT_EQ(first.u, 12340.0f / 65535.0f);
    // Continues from the state the first step left behind, so it also checks that both words carry
    // over.
    EXPECT_EQ(NoiseStep(state).x, 0x9626631Eu);

    FillNoiseGradients();
    const struct {
        int32_t index;
        int32_t gs;
        // The first two entries and the last one. A draw too many or too few anywhere in the fill
        // would shift the later entries, which the last index reveals.
        int32_t gc;
    } entries[] = {{0, 30335, 12388}, {1, 21330, -24874}, {4095, -28306, -16506}};
    for (const auto& row : entries) {
        EXPECT_EQ(gNoiseGradients[row.index].gs, row.gs) << row.index;
        EXPECT_EQ(gNoiseGradients[row.index].gc, row.gc) << row.index;
    }
    // Where the random state stands after a whole fill from zero. Any code that draws after the
    // fill depends on this position, so the number of draws in the fill is part of the contract.
    EXPECT_EQ(gNoiseRandom.w0, 0x1C077A38u);
    EXPECT_EQ(gNoiseRandom.w1, 0xA46FD045u);

    // A filled table is left alone, and so is the random state.
    gNoiseRandom = {1, 2};
    FillNoiseGradients();
    // Had the second call drawn anything, w0 would have moved on from 1.
    EXPECT_EQ(gNoiseRandom.w0, 1u);
    EXPECT_EQ(gNoiseGradients[0].gs, 30335);

    // The reset clears the vectors at both ends of the table as well as the random state and the
    // seed.
    ResetNoiseStateForTests();
    EXPECT_EQ(gNoiseGradients[0].gs, 0);
    EXPECT_EQ(gNoiseGradients[4095].gc, 0);
    EXPECT_EQ(gNoiseRandom.w0, 0u);
    EXPECT_EQ(gNoiseSeed.w1, 0u);
}

// Checks the whole table, where the test above looks at three entries. It also shows that a fill
// after a reset does fill the table again, even when an earlier test had filled it.
TEST(NoiseStateTest, EveryTableEntryIsAScaledUnitVector) {
    ResetNoiseStateForTests();
    FillNoiseGradients();
    for (const NoiseGradientVector& v : gNoiseGradients) {
        // Squared length, in 64 bits so that an entry far out of range cannot overflow and slip
        // past the check. Entry 0 gives 30335 x 30335 + 12388 x 12388 = 1073674769, which is 1520
        // below 32767 x 32767.
        const int64_t length2 = int64_t(v.gs) * v.gs + int64_t(v.gc) * v.gc;
        // Components are whole numbers, so the length is slightly off. A difference of 2 x 32767
        // in the square is about one unit in the length itself. The assertion ends the test at the
        // first bad entry instead of reporting thousands.
        ASSERT_NEAR(static_cast<double>(length2), 32767.0 * 32767.0, 2.0 * 32767.0);
    }
    // There is no fixture here to clean up, so the test clears the globals itself.
    ResetNoiseStateForTests();
}

// Values worked from the formulas, at fixed points and seeds.
TEST_F(NoiseGeneratorsTest, ValuesAtFixedPointsFollowTheFormulas) {
    const struct {
        const char* name;
        NoiseGenerator generator;
        // Goes into gNoiseSeed.w0; 0x3039 is the 12345 used as a seed in other tests.
        uint32_t seed;
        // The points mix signs and magnitudes, so that the handling of negative coordinates is
        // covered too. The long decimals in the last rows are exact float values and lose nothing
        // when parsed: 0.39990234375 is 819 / 2048.
        float x;
        float y;
        // Low 16 bits of the result. For example, the sine wave at x = -2000 gives 32767 x (1 +
        // sin(-40)), about 8352, whatever the y.
        uint32_t expected;
    } rows[] = {
        {"Simple", NoiseSimple, 0x3039u, 1.3f, 2.7f, 43287},
        {"Simple", NoiseSimple, 0x3039u, -57.25f, 113.5f, 17164},
        {"Simple", NoiseSimple, 0xDEADBEEFu, 1234.5f, 987.25f, 32299},
        {"Simple", NoiseSimple, 0x0u, -3000.3f, -2000.7f, 12411},
        {"Cloud", NoiseCloud, 0x3039u, 1.3f, 2.7f, 44522},
        {"Cloud", NoiseCloud, 0x3039u, -57.25f, 113.5f, 37344},
        {"Cloud", NoiseCloud, 0xDEADBEEFu, 1234.5f, 987.25f, 28094},
        {"Cloud", NoiseCloud, 0x0u, -3000.3f, -2000.7f, 24896},
        {"Turbulence", NoiseTurbulence, 0x3039u, 1.3f, 2.7f, 23508},
        {"Turbulence", NoiseTurbulence, 0x3039u, -57.25f, 113.5f, 9152},
        {"Turbulence", NoiseTurbulence, 0xDEADBEEFu, 1234.5f, 987.25f, 9347},
        {"Turbulence", NoiseTurbulence, 0x0u, -3000.3f, -2000.7f, 15743},
        {"Marble", NoiseMarble, 0x3039u, 1.3f, 2.7f, 26139},
        {"Marble", NoiseMarble, 0x3039u, -57.25f, 113.5f, 43046},
        {"Marble", NoiseMarble, 0xDEADBEEFu, 1234.5f, 987.25f, 36319},
        {"Marble", NoiseMarble, 0x0u, -3000.3f, -2000.7f, 32377},
        {"Swirls", NoiseSwirls, 0x3039u, 1.3f, 2.7f, 14755},
        {"Swirls", NoiseSwirls, 0x3039u, -57.25f, 113.5f, 37807},
        {"Swirls", NoiseSwirls, 0xDEADBEEFu, 1234.5f, 987.25f, 38805},
        {"Swirls", NoiseSwirls, 0x0u, -3000.3f, -2000.7f, 36764},
        {"Bunched", NoiseBunched, 0x3039u, 1.3f, 2.7f, 30695},
        {"Bunched", NoiseBunched, 0x3039u, -57.25f, 113.5f, 32697},
        {"Bunched", NoiseBunched, 0xDEADBEEFu, 1234.5f, 987.25f, 58419},
        {"Bunched", NoiseBunched, 0x0u, -3000.3f, -2000.7f, 39972},
        {"Circles", NoiseCircles, 0x3039u, 1.3f, 2.7f, 0},
        {"Circles", NoiseCircles, 0x3039u, -57.25f, 113.5f, 56278},
        {"Circles", NoiseCircles, 0xDEADBEEFu, 1234.5f, 987.25f, 0},
        {"Circles", NoiseCircles, 0x0u, -3000.3f, -2000.7f, 60238},
        {"Balls", NoiseBalls, 0x3039u, 1.3f, 2.7f, 0},
        {"Balls", NoiseBalls, 0x3039u, -57.25f, 113.5f, 30102},
        {"Balls", NoiseBalls, 0xDEADBEEFu, 1234.5f, 987.25f, 0},
        {"Balls", NoiseBalls, 0x0u, -3000.3f, -2000.7f, 229},
        {"Perlin", NoisePerlin, 0x3039u, 1.3f, 2.7f, 33333},
        {"Perlin", NoisePerlin, 0x3039u, -57.25f, 113.5f, 30191},
        {"Perlin", NoisePerlin, 0xDEADBEEFu, 1234.5f, 987.25f, 43789},
        {"Perlin", NoisePerlin, 0x0u, -3000.3f, -2000.7f, 26751},
        {"PerlinClouds", NoisePerlinClouds, 0x3039u, 1.3f, 2.7f, 32974},
        {"PerlinClouds", NoisePerlinClouds, 0x3039u, -57.25f, 113.5f, 32204},
        {"PerlinClouds", NoisePerlinClouds, 0xDEADBEEFu, 1234.5f, 987.25f, 35503},
        {"PerlinClouds", NoisePerlinClouds, 0x0u, -3000.3f, -2000.7f, 30416},
        {"PerlinTurbulence", NoisePerlinTurbulence, 0x3039u, 1.3f, 2.7f, 414},
        {"PerlinTurbulence", NoisePerlinTurbulence, 0x3039u, -57.25f, 113.5f, 1125},
        {"PerlinTurbulence", NoisePerlinTurbulence, 0xDEADBEEFu, 1234.5f, 987.25f, 5471},
        {"PerlinTurbulence", NoisePerlinTurbulence, 0x0u, -3000.3f, -2000.7f, 4702},
        {"PerlinPerlin", NoisePerlinPerlin, 0x3039u, 1.3f, 2.7f, 31053},
        {"PerlinPerlin", NoisePerlinPerlin, 0x3039u, -57.25f, 113.5f, 21301},
        {"PerlinPerlin", NoisePerlinPerlin, 0xDEADBEEFu, 1234.5f, 987.25f, 46832},
        {"PerlinPerlin", NoisePerlinPerlin, 0x0u, -3000.3f, -2000.7f, 34651},
        {"Caustics", NoiseCaustics, 0x3039u, 1.3f, 2.7f, 65352},
        {"Caustics", NoiseCaustics, 0x3039u, -57.25f, 113.5f, 65202},
        {"Caustics", NoiseCaustics, 0xDEADBEEFu, 1234.5f, 987.25f, 58746},
        {"Caustics", NoiseCaustics, 0x0u, -3000.3f, -2000.7f, 60774},
        {"Zebresque", NoiseZebresque, 0x3039u, 1.3f, 2.7f, 22304},
        {"Zebresque", NoiseZebresque, 0x3039u, -57.25f, 113.5f, 6140},
        {"Zebresque", NoiseZebresque, 0xDEADBEEFu, 1234.5f, 987.25f, 7344},
        {"Zebresque", NoiseZebresque, 0x0u, -3000.3f, -2000.7f, 9259},
        {"Weave", NoiseWeave, 0x3039u, 1.3f, 2.7f, 27821},
        {"Weave", NoiseWeave, 0x3039u, -57.25f, 113.5f, 4004},
        {"Weave", NoiseWeave, 0xDEADBEEFu, 1234.5f, 987.25f, 7871},
        {"Weave", NoiseWeave, 0x0u, -3000.3f, -2000.7f, 17822},
        {"Bricks", NoiseBricks, 0x3039u, 1.3f, 2.7f, 20},
        {"Bricks", NoiseBricks, 0x3039u, -57.25f, 113.5f, 8567},
        {"Bricks", NoiseBricks, 0xDEADBEEFu, 1234.5f, 987.25f, 40010},
        {"Bricks", NoiseBricks, 0x0u, -3000.3f, -2000.7f, 38659},
        {"Bubbles", NoiseBubbles, 0x3039u, 1.3f, 2.7f, 43850},
        {"Bubbles", NoiseBubbles, 0x3039u, -57.25f, 113.5f, 57990},
        {"Bubbles", NoiseBubbles, 0xDEADBEEFu, 1234.5f, 987.25f, 63695},
        {"Bubbles", NoiseBubbles, 0x0u, -3000.3f, -2000.7f, 54146},
        {"SparseBubbles", NoiseSparseBubbles, 0x3039u, 1.3f, 2.7f, 22165},
        {"SparseBubbles", NoiseSparseBubbles, 0x3039u, -57.25f, 113.5f, 50444},
        {"SparseBubbles", NoiseSparseBubbles, 0xDEADBEEFu, 1234.5f, 987.25f, 61854},
        {"SparseBubbles", NoiseSparseBubbles, 0x0u, -3000.3f, -2000.7f, 42757},
        {"Dimples", NoiseDimples, 0x3039u, 1.3f, 2.7f, 33093},
        {"Dimples", NoiseDimples, 0x3039u, -57.25f, 113.5f, 13900},
        {"Dimples", NoiseDimples, 0xDEADBEEFu, 1234.5f, 987.25f, 3813},
        {"Dimples", NoiseDimples, 0x0u, -3000.3f, -2000.7f, 19796},
        {"Voronoi", NoiseVoronoi, 0x3039u, 1.3f, 2.7f, 4337},
        {"Voronoi", NoiseVoronoi, 0x3039u, -57.25f, 113.5f, 435},
        {"Voronoi", NoiseVoronoi, 0xDEADBEEFu, 1234.5f, 987.25f, 3790},
        {"Voronoi", NoiseVoronoi, 0x0u, -3000.3f, -2000.7f, 724},
        {"VoronoiPlates", NoiseVoronoiPlates, 0x3039u, 1.3f, 2.7f, 15538},
        {"VoronoiPlates", NoiseVoronoiPlates, 0x3039u, -57.25f, 113.5f, 5300},
        {"VoronoiPlates", NoiseVoronoiPlates, 0xDEADBEEFu, 1234.5f, 987.25f, 38529},
        {"VoronoiPlates", NoiseVoronoiPlates, 0x0u, -3000.3f, -2000.7f, 6009},
        {"Facets", NoiseFacets, 0x3039u, 1.3f, 2.7f, 9913},
        {"Facets", NoiseFacets, 0x3039u, -57.25f, 113.5f, 16462},
        {"Facets", NoiseFacets, 0xDEADBEEFu, 1234.5f, 987.25f, 30987},
        {"Facets", NoiseFacets, 0x0u, -3000.3f, -2000.7f, 31192},
        {"SmoothFacets", NoiseSmoothFacets, 0x3039u, 1.3f, 2.7f, 315},
        {"SmoothFacets", NoiseSmoothFacets, 0x3039u, -57.25f, 113.5f, 2287},
        {"SmoothFacets", NoiseSmoothFacets, 0xDEADBEEFu, 1234.5f, 987.25f, 22827},
        {"SmoothFacets", NoiseSmoothFacets, 0x0u, -3000.3f, -2000.7f, 23323},
        {"SoftObject", NoiseSoftObject, 0x3039u, 1.3f, 2.7f, 21111},
        {"SoftObject", NoiseSoftObject, 0x3039u, -57.25f, 113.5f, 25100},
        {"SoftObject", NoiseSoftObject, 0xDEADBEEFu, 1234.5f, 987.25f, 0},
        {"SoftObject", NoiseSoftObject, 0x0u, -3000.3f, -2000.7f, 31064},
        {"CaramelBomb", NoiseCaramelBomb, 0x3039u, 1.3f, 2.7f, 34862},
        {"CaramelBomb", NoiseCaramelBomb, 0x3039u, -57.25f, 113.5f, 3205},
        {"CaramelBomb", NoiseCaramelBomb, 0xDEADBEEFu, 1234.5f, 987.25f, 291},
        {"CaramelBomb", NoiseCaramelBomb, 0x0u, -3000.3f, -2000.7f, 7880},
        {"TendrilBomb", NoiseTendrilBomb, 0x3039u, 1.3f, 2.7f, 12303},
        {"TendrilBomb", NoiseTendrilBomb, 0x3039u, -57.25f, 113.5f, 9841},
        {"TendrilBomb", NoiseTendrilBomb, 0xDEADBEEFu, 1234.5f, 987.25f, 0},
        {"TendrilBomb", NoiseTendrilBomb, 0x0u, -3000.3f, -2000.7f, 8408},
        {"Corpuscles", NoiseCorpuscles, 0x3039u, 1.3f, 2.7f, 12059},
        {"Corpuscles", NoiseCorpuscles, 0x3039u, -57.25f, 113.5f, 3012},
        {"Corpuscles", NoiseCorpuscles, 0xDEADBEEFu, 1234.5f, 987.25f, 8148},
        {"Corpuscles", NoiseCorpuscles, 0x0u, -3000.3f, -2000.7f, 0},
        {"RainBomb", NoiseRainBomb, 0x3039u, 1.3f, 2.7f, 33933},
        {"RainBomb", NoiseRainBomb, 0x3039u, -57.25f, 113.5f, 32452},
        {"RainBomb", NoiseRainBomb, 0xDEADBEEFu, 1234.5f, 987.25f, 31408},
        {"RainBomb", NoiseRainBomb, 0x0u, -3000.3f, -2000.7f, 32767},
        {"CircularWave", NoiseCircularWave, 0x0u, -2000.0f, 1500.0f, 58912},
        {"SineWave", NoiseSineWave, 0x0u, -2000.0f, 1500.0f, 8352},
        {"PerlinMarbleStripe", NoisePerlinMarbleStripe, 0x0u, -2000.0f, 1500.0f, 13403},
        {"PerlinMarbleStripe", NoisePerlinMarbleStripe, 0x3039u, -2000.0f, 1500.0f, 23598},
        {"Spirals", NoiseSpirals, 0x0u, -2000.0f, 1500.0f, 32859},
        {"Spirals", NoiseSpirals, 0x3039u, -2000.0f, 1500.0f, 33199},
        {"Crackles", NoiseCrackles, 0x0u, -592.39990234375f, 399.60009765625f, 19733},
        {"Crackles", NoiseCrackles, 0x3039u, 2340.10009765625f, -1892.89990234375f, 20635},
        {"Fissures", NoiseFissures, 0xDEADBEEFu, -5.89990234375f, -58.89990234375f, 65535},
    };
    for (const auto& row : rows) {
        // The seed is global and stays set between rows, so it is written before every call. The
        // reset in SetUp has already zeroed w1.
        gNoiseSeed.w0 = row.seed;
        // The generators return 32 bits and the expected values hold 16, so the upper half is
        // masked off before comparing.
        EXPECT_EQ(row.generator(row.x, row.y) & 0xFFFF, row.expected)
            << row.name << " at (" << row.x << ", " << row.y << ") seed " << row.seed;
    }
}

// Points whose value can be worked out by hand. The checkers rows fit squares of 200 units: (250,
// 250) is column 1, row 1, an even sum, so 0. Below zero the column is the truncated quotient
// minus one: -0.5 gives -1, which is odd, while -200 gives -2, which is even, where a plain floor
// would give -1.
TEST_F(NoiseGeneratorsTest, PatternsAtTheirLandmarks) {
    // The wave rows sit at 25 pi. Divided by 50 that is pi / 2, where the sine peaks and 32767 x
    // (1 + 1) = 65534. At the origin the sine is 0 and leaves 32767.
    const float pi = 3.14159265358979f;
    const struct {
        const char* name;
        NoiseGenerator generator;
        float x;
        float y;
        uint32_t expected;
    } rows[] = {
        {"checkers origin square", NoiseCheckers, 150.0f, 199.0f, 0},
        {"checkers next column", NoiseCheckers, 200.0f, 0.0f, 65535},
        {"checkers diagonal", NoiseCheckers, 250.0f, 250.0f, 0},
        {"checkers just left of zero", NoiseCheckers, -0.5f, 0.0f, 65535},
        {"checkers negative whole number drops", NoiseCheckers, -200.0f, 0.0f, 0},
        {"egg carton origin", NoiseEggCarton, 0.0f, 0.0f, 32767},
        {"egg carton crest", NoiseEggCarton, 25.0f * pi, 0.0f, 65534},
        {"sine wave origin", NoiseSineWave, 0.0f, 123.0f, 32767},
        {"sine wave crest", NoiseSineWave, 25.0f * pi, -5.0f, 65534},
        {"circular wave origin", NoiseCircularWave, 0.0f, 0.0f, 65534},
        {"perlin lattice point", NoisePerlin, 0.0f, 0.0f, 32767},
        {"perlin far lattice point", NoisePerlin, 32768.0f * 3 / 204.0f, -32768.0f * 5 / 204.0f, 32767},
        {"circles cell corner", NoiseCircles, 0.0f, 0.0f, 0},
        {"balls cell corner", NoiseBalls, 0.0f, 0.0f, 0},
        {"bricks middle of a brick", NoiseBricks, 128.0f, 64.0f, 65535},
        {"bricks near the mortar", NoiseBricks, 0.5f, 64.0f, 3},
    };
    for (const auto& row : rows) {
        // Any fixed seed serves for the Perlin rows: at a lattice point the offset is zero, so the
        // gradient there adds nothing and the middle value 32767 remains. The far row checks this
        // at 3 and -5, since 32768 x 3 / 204 x 204 / 32768 = 3.
        gNoiseSeed.w0 = 777;
        EXPECT_EQ(row.generator(row.x, row.y) & 0xFFFF, row.expected) << row.name;
    }
}

// Places samples exactly on the centre of a cell or on a feature point, where the distance is zero
// and the pattern must reach its extreme.
TEST_F(NoiseGeneratorsTest, CellLandmarks) {
    gNoiseSeed.w0 = 12345;
    // The random value of cell (0, 0) under this seed. Circles and balls must return it in full at
    // the centre of the cell, while the landmarks above expect 0 at its corner.
    const uint32_t centreValue = NoiseLatticeValue(12345, 0, 0);
    // A cell is 65536 / 480 units wide, about 136.5, so its centre lies near 68.3 on both axes.
    const float centre = 32767.0f / 480.0f;
    EXPECT_EQ(NoiseCircles(centre, centre), centreValue);
    EXPECT_EQ(NoiseBalls(centre, centre), centreValue);

    // The feature point of the sample's own cell (keys 33, 77) for cells of 100 units.
    const auto px = static_cast<float>(NoiseLatticeValue(12345, 33, 77) >> 3);
    // The y offset uses the same two keys in swapped order. Shifting a 16-bit value right by three
    // leaves 0 to 8191, a fraction of 8192.
    const auto py = static_cast<float>(NoiseLatticeValue(12345, 77, 33) >> 3);
    // Turns the offset back into a coordinate inside the first 100-unit cell. An offset of 2048
    // gives 100 x 6144 / 8192 = 75; an offset of 0 gives 100.
    const float x = 100.0f * (8192.0f - px) / 8192.0f;
    const float y = 100.0f * (8192.0f - py) / 8192.0f;
    // With the sample on the feature point the distance is zero, so both bubble patterns are at
    // full brightness and the dimples at their darkest.
    EXPECT_EQ(NoiseBubbles(x, y), 65535u);
    EXPECT_EQ(NoiseSparseBubbles(x, y), 65535u);
    EXPECT_EQ(NoiseDimples(x, y), 0u);
}

// The patterns that use no lattice ignore the seed; every lattice pattern moves with it.
TEST_F(NoiseGeneratorsTest, SeedChangesOnlyLatticePatterns) {
    const float points[][2] = {{1.3f, 2.7f}, {-57.25f, 113.5f}, {1234.5f, 987.25f}, {-3000.3f, -2000.7f},
                               {77.7f, 5.5f}, {400.0f, 333.0f}, {15.5f, -640.25f}, {-88.0f, 2.0f}};
    for (int32_t type = 0; type < kNoiseTypeCount; ++type) {
        // Called below without a null check, so each type number under kNoiseTypeCount needs a
        // generator.
        const NoiseGenerator generator = NoiseGeneratorFor(type);
        // One differing point is enough. A lattice pattern can give the same value under two seeds
        // at a single point; circles, for instance, return 0 at several of the fixed points above,
        // which is why eight points are tried.
        int32_t differing = 0;
        for (const auto& p : points) {
            gNoiseSeed.w0 = 1;
            const uint32_t a = generator(p[0], p[1]) & 0xFFFF;
            gNoiseSeed.w0 = 0xCAFEF00D;
            const uint32_t b = generator(p[0], p[1]) & 0xFFFF;
            if (a != b) ++differing;
        }
        // The names are shifted by one, because index 0 holds the name for type -1.
        const std::string name = kNoiseNames[type + 1];
        // A new pattern that ignores the seed has to be added to this list, or the test will
        // demand that it changes.
        const bool seedless = name == "Checkers" || name == "Egg Carton" || name == "Circular Wave" ||
                              name == "Sine Wave" || name == "Bricks";
        if (seedless) {
            EXPECT_EQ(differing, 0) << name;
        } else {
            EXPECT_GT(differing, 0) << name;
        }
    }
}

// The kernel takes all it needs as arguments, so no reset or table fill comes first. Its result
// runs from 1 for a start that never escapes to 0 for one that is already outside.
TEST(NoiseCrackKernelTest, EscapeTimeOfTheDendrite) {
    const struct {
        const char* name;
        // With a stretch of 4 the start 0.9 becomes 3.6, beyond radius two, although 0.9 itself
        // lies inside.
        float px, py, dir, stretch;
        float expected;
    } rows[] = {
        // z = 0 runs 0, i, -1 + i, -i, -1 + i, ... and never leaves.
        {"bounded orbit", 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {"start outside radius two", 3.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {"stretch pushes the start out", 0.9f, 0.0f, 1.0f, 4.0f, 0.0f},
        // dir 0.5 turns the frame a quarter: p = -px, q = py.
        {"turned frame, outside", 0.0f, 2.5f, 0.5f, 1.0f, 0.0f},
    };
    for (const auto& row : rows) {
        // Exact comparison is fine for these rows, as their results are the end values 0 and 1.
        EXPECT_EQ(JuliaCrackKernel(row.px, row.py, row.dir, row.stretch), row.expected) << row.name;
    }
    // Starts near the dendrite escape late and fall off with log log |z|^2.
    EXPECT_FLOAT_EQ(JuliaCrackKernel(-0.8f, 0.85f, 1.0f, 1.0f), 0.52104914f);
    // Both starts lie strictly between the end values, so they are compared within a few units in
    // the last place.
    EXPECT_FLOAT_EQ(JuliaCrackKernel(-1.0f, 0.8f, 1.0f, 1.0f), 0.10042936f);
}

// Pins the numbering of the types: inserting or moving a generator changes which pattern a number
// selects. The rows include the numbers just outside the range, -1 and 38, which have a name but
// no generator.
TEST(NoiseTableTest, TypesNameTheirGenerators) {
    const struct {
        int32_t type;
        NoiseGenerator generator;
        const char* name;
    } rows[] = {
        {0, NoiseCheckers, "Checkers"},     {4, NoiseTurbulence, "Turbulence"}, {12, NoisePerlin, "Perlin Noise"},
        {22, NoiseVoronoi, "Voronoi"},      {26, NoiseWeave, "Weave"},          {36, NoiseRainBomb, "Rain Bomb"},
        {37, NoiseBalls, "Balls"},          {-1, nullptr, "No Noise"},          {38, nullptr, "Noise Count"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NoiseGeneratorFor(row.type), row.generator) << row.type;
        // Type -1 reads index 0 and type 38 reads index 39, so the name table extends one past the
        // last real pattern. The text is compared, not the pointer.
        EXPECT_STREQ(kNoiseNames[row.type + 1], row.name) << row.type;
    }
}

}  // namespace
