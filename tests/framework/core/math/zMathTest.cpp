/*
 * Checks the free functions of the math module: fixed-point value noise, the random state, line
 * helpers, the sine table, the quicksort family, easing curves and float to integer conversion.
 * The tests compare against worked constants, against neighbouring functions that must agree, or
 * against a reference implementation. Sorting tests pack a key and a position into one word, so
 * the order of equal keys is compared as well. The comparators report back through the context
 * argument, which carries a pointer or a sign.
 */
#include "framework/core/math/zMath.h"

#include <gtest/gtest.h>

#include <limits>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "framework/host/fake/FakeClock.h"
#include "tests/support/KeyedSort.h"

namespace {

// Values worked out independently from the noise formulas.
TEST(ValueNoise, MatchesWorkedValues) {
    // Coordinates are fixed point with 16 fraction bits: 98304 is 1.5 and 147456 is 2.25. The rows
    // include negative coordinates and both ends of the int32 range, where stepping to a
    // neighbouring cell must wrap instead of failing.
    struct Row {
        uint32_t seed;
        int32_t x, y;
        uint32_t single, fractal, curve, linear;
    } rows[] = {
        {0x0u, 0, 0, 17236u, 17740u, 32733u, 17740u},
        {0x1u, 98304, 147456, 32225u, 39043u, 29527u, 38539u},
        {0x3039u, -191948, 2147422772, 38481u, 22961u, 31102u, 27955u},
        {0xDEADBEEFu, 305419896, -305419896, 41243u, 20909u, 30924u, 18068u},
        {0x7u, -1, -1, 48631u, 50055u, 9007u, 29555u},
        {0x80000000u, 2147483647, INT32_MIN, 43430u, 25522u, 32665u, 34968u},
        {0x63u, 327680, 589824, 1873u, 40830u, 29690u, 39534u},
        {0x2Au, -266804, 240589, 48202u, 12141u, 43374u, 43141u},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "seed " << r.seed << " at (" << r.x << ", " << r.y << ")");
        EXPECT_EQ(ValueNoise2D(&r.seed, r.x, r.y), r.single);
        EXPECT_EQ(FractalValueNoise(&r.seed, r.x, r.y), r.fractal);
        EXPECT_EQ(FractalValueNoiseCurve(&r.seed, r.x, r.y), r.curve);
        EXPECT_EQ(FractalValueNoiseLinear(&r.seed, r.x, r.y), r.linear);
    }
}

TEST(ValueNoise, LatticePointsGiveTheLatticeValue) {
    const uint32_t seed = 7;
    // The same lattice point appears in the table above as seed 0x63 at (327680, 589824), which is
    // 99 at (5, 9), with the same 1873.
    EXPECT_EQ(NoiseLatticeValue(99, 5, 9), 1873u);
    // Cells are passed unsigned, so -3 arrives as 0xFFFFFFFD.
    EXPECT_EQ(NoiseLatticeValue(7, static_cast<uint32_t>(-3), 4), 44115u);
    // With a zero fraction the neighbouring cells have no weight, so the noise must equal the
    // lattice value exactly, on both sides of zero.
    for (int32_t i = -3; i <= 3; ++i) {
        for (int32_t j = -3; j <= 3; ++j) {
            EXPECT_EQ(ValueNoise2D(&seed, i * 65536, j * 65536),
                      NoiseLatticeValue(seed, static_cast<uint32_t>(i), static_cast<uint32_t>(j)));
        }
    }
}

TEST(ValueNoise, SmoothWeightSpansTheFraction) {
    // The ends and the middle map to themselves. The largest fraction gives 0xFFFF and not
    // 0x10000, so the weight stays within 16 bits.
    EXPECT_EQ(NoiseSmoothWeight(0), 0u);
    EXPECT_EQ(NoiseSmoothWeight(0x8000), 0x8000u);
    EXPECT_EQ(NoiseSmoothWeight(0xFFFF), 0xFFFFu);
}

TEST(ValueNoise, FractalStaysInItsRanges) {
    // A fixed seed repeats the same 20000 samples on each run, and the casts turn half the
    // generator's range into negative coordinates.
    std::mt19937 gen(5);
    for (int n = 0; n < 20000; ++n) {
        const uint32_t seed = gen();
        const auto x = static_cast<int32_t>(gen());
        const auto y = static_cast<int32_t>(gen());
        // The bound lies above 65535, so callers must not store this result in 16 bits; the curve
        // form below does fit.
        ASSERT_LE(FractalValueNoise(&seed, x, y), 67454u);
        ASSERT_LE(FractalValueNoiseLinear(&seed, x, y), 67454u);
        ASSERT_LE(FractalValueNoiseCurve(&seed, x, y), 65280u);
    }
}

TEST(ValueNoise, LinearFormSharesTheLatticeOnlyForPositiveCoordinates) {
    const uint32_t seed = 1234;
    // Multiples of 16.0 put every octave on a lattice point, where the weights do not matter.
    for (int32_t k = 1; k < 20; ++k) {
        // Both coordinates stay positive for k from 1 to 19, as 20 - k runs from 19 down to 1.
        const int32_t x = k * 16 * 65536, y = (20 - k) * 16 * 65536;
        EXPECT_EQ(FractalValueNoiseLinear(&seed, x, y), FractalValueNoise(&seed, x, y));
    }
    // Differences are counted rather than demanded for each k, since two different lattice points
    // may happen to hold equal values.
    int differing = 0;
    for (int32_t k = 1; k < 20; ++k) {
        const int32_t x = -k * 16 * 65536, y = -k * 32 * 65536;
        differing += FractalValueNoiseLinear(&seed, x, y) != FractalValueNoise(&seed, x, y);
    }
    EXPECT_GT(differing, 0);
}

TEST(RandomState, SeedsFromTheCalendarAndDraws) {
    // Must exist before the seeding call, which reads the time; fixing the time fixes the seed and
    // with it the draws.
    host::FakeClock clock(0, 1700000000);
    RandomState r;
    SeedRandomFromTime(&r);
    EXPECT_EQ(r.w0, 0x8903u);
    EXPECT_EQ(r.w1, 0xFBE9u);
    // The three draws form a sequence: each one advances the state, so neither their order nor
    // their number can change.
    EXPECT_EQ(DrawRandom(r), 0xAE2ACEB1u);
    EXPECT_EQ(DrawRandom(r), 0xCB84C3B2u);
    EXPECT_EQ(DrawRandom(r), 0xAB99D06Eu);
}

TEST(LineHelpers, SegmentXAtY) {
    const zCFPoint p0(0, 0), p1(10, 20);
    const zCFPoint h0(0, 5), h1(10, 5);
    // x is interpolated along y: for y = 5 the result is 10 * 5 / 20 = 2.5, whichever end comes
    // first. Heights outside the segment give kNoCoordinate, and so does a horizontal segment even
    // at its own height, as no single x answers the question.
    struct Row {
        const char* name;
        const zCFPoint *a, *b;
        float y;
        float expected;
    } rows[] = {
        {"start", &p0, &p1, 0, 0},
        {"end", &p0, &p1, 20, 10},
        {"middle", &p0, &p1, 10, 5},
        {"reversed", &p1, &p0, 5, 2.5f},
        {"above", &p0, &p1, 20.5f, kNoCoordinate},
        {"below", &p0, &p1, -0.5f, kNoCoordinate},
        {"horizontal at its height", &h0, &h1, 5, kNoCoordinate},
        {"horizontal elsewhere", &h0, &h1, 6, kNoCoordinate},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SegmentXAtY(r.a, r.b, r.y), r.expected);
    }
    // Unlike the segment form, the line goes on past its ends: 10 * 30 / 20 = 15, and -5 for y =
    // -10.
    EXPECT_EQ(LineXAtY(&p0, &p1, 30), 15.0f);
    EXPECT_EQ(LineXAtY(&p0, &p1, -10), -5.0f);
    EXPECT_EQ(LineXAtY(&h0, &h1, 5), kNoCoordinate);
}

TEST(LineHelpers, IntersectSegments) {
    const zCFPoint none(kNoCoordinate, kNoCoordinate);
    // Touching ends count as a crossing, while parallel and collinear segments give none, even
    // when they overlap. In "lines cross beyond a" the lines meet at (6, 6), but a stops at (4,
    // 4); in "lines cross beyond b" they meet at (5, 5), but b stops at (4, 6).
    struct Row {
        const char* name;
        zCFPoint a1, a2, b1, b2;
        zCFPoint expected;
    } rows[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},
        {"crossing reversed", {10, 10}, {0, 0}, {10, 0}, {0, 10}, {5, 5}},
        {"off centre", {0, 0}, {8, 0}, {2, -4}, {2, 4}, {2, 0}},
        {"common end", {0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 0}},
        {"touching in the middle", {0, 0}, {10, 0}, {4, 0}, {4, 7}, {4, 0}},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, none},
        {"collinear overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, none},
        {"ranges apart", {0, 0}, {1, 1}, {5, 0}, {6, -1}, none},
        {"lines cross beyond a", {0, 0}, {4, 4}, {6, 0}, {6, 10}, none},
        {"lines cross beyond b", {0, 0}, {10, 10}, {0, 10}, {4, 6}, none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const zCFPoint p = IntersectSegments(&r.a1, &r.a2, &r.b1, &r.b2);
        EXPECT_FLOAT_EQ(p.x, r.expected.x);
        EXPECT_FLOAT_EQ(p.y, r.expected.y);
    }
}

// No start-up call comes first: the first reader finds the table filled.
TEST(SinCosTable, IsFilledForItsFirstReader) {
    EXPECT_EQ(SinCosTable()[0].cos, 1.0f);
    // 7999 / 4 is the integer 1999, three quarters of a step short of the quarter turn. The sine
    // there is below 1 by about 2e-7, well inside the tolerance.
    EXPECT_NEAR(SinCosTable()[7999 / 4].sin, 1.0f, 1e-6f);
    EXPECT_NE(SinCosTable()[8000].sin, 0.0f);
}

TEST(SinCosTable, EntriesAndLookup) {
    EXPECT_EQ(SinCosTable()[0].sin, 0.0f);
    EXPECT_EQ(SinCosTable()[0].cos, 1.0f);
    // A full turn has 7999 steps, so entry 7999 is back at the angle of entry 0 and entry 8000
    // lies one step further.
    const float step = 6.2831855f / 7999.0f;
    EXPECT_NEAR(SinCosTable()[7999].sin, 0.0f, 1e-6f);
    EXPECT_NEAR(SinCosTable()[8000].sin, std::sin(step), 1e-6f);
    // Multiplies before it divides. The exact comparisons below depend on this order, since index
    // times step could round to a neighbouring float.
    const float angle = 5000.0f * 6.2831855f / 7999.0f;
    EXPECT_EQ(SinCosTable()[5000].sin, std::sin(angle));
    EXPECT_EQ(SinCosTable()[5000].cos, std::cos(angle));

    for (float a : {0.0f, 0.3f, 1.0f, 2.5f, 4.0f, 6.0f, 6.2831855f}) {
        SCOPED_TRACE(a);
        float s, c;
        LookupSinCos(a, s, c);
        // The tolerance is far smaller than the table step of about 7.9e-4, so returning the
        // nearest entry would fail; the lookup has to interpolate.
        EXPECT_NEAR(s, std::sin(a), 2e-6f);
        EXPECT_NEAR(c, std::cos(a), 2e-6f);
    }
}

// The random key sits in the upper 16 bits and the position in the lower 16, e.g. key 2 at index 5
// is 0x00020005. The values are therefore distinct even when keys repeat. The count must not
// exceed 65536, or the position would run into the key.
std::vector<uint32_t> KeyedValues(int count, int keys, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint32_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v[i] = (static_cast<uint32_t>(gen() % keys) << 16) | static_cast<uint32_t>(i);
    return v;
}

TEST(QuickSort, SortsWithTheComparatorAndKeepsItsOrder) {
    for (int keys : {3, 50, 5000}) {
        SCOPED_TRACE(keys);
        // Three keys in 1000 values make long runs of equals, 5000 keys make few.
        std::vector<uint32_t> v = KeyedValues(1000, keys, static_cast<uint32_t>(keys));
        std::vector<uint32_t> expected = v;
        // The upper bound is inclusive, hence size - 1.
        ReferenceSort(expected, 0, static_cast<int32_t>(expected.size()) - 1);
        int calls = 0;
        // The context carries the address of calls, through which the comparator counts; calls
        // must outlive the sort.
        QuickSort(v.data(), static_cast<int32_t>(v.size()), ByKeyDescending, reinterpret_cast<uintptr_t>(&calls));
        EXPECT_GT(calls, 0);
        // Compares whole values, so the order of equal keys must match the reference too. Changing
        // the pivot choice or the partitioning can fail here although the keys are still sorted.
        EXPECT_EQ(v, expected);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](uint32_t a, uint32_t b) { return (a >> 16) > (b >> 16); }));
    }
}

TEST(QuickSort, CountsOfZeroAndOneDoNothing) {
    uint32_t one[1] = {42};
    int calls = 0;
    QuickSort(one, 0, ByKeyDescending, reinterpret_cast<uintptr_t>(&calls));
    QuickSort(one, 1, ByKeyDescending, reinterpret_cast<uintptr_t>(&calls));
    // A null array is accepted as long as the count is 0.
    QuickSort(nullptr, 0, ByKeyDescending, reinterpret_cast<uintptr_t>(&calls));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(one[0], 42u);
}

TEST(QuickSort, RangeSortsOnlyItsRange) {
    std::vector<uint32_t> v = {5u << 16, 1u << 16, 2u << 16 | 1, 9u << 16, 3u << 16, 0};
    int calls = 0;
    // Both bounds are inclusive: indices 1 to 4 hold keys 1, 2, 9, 3 and become 9, 3, 2, 1. The
    // outer keys 5 and 0 stay, though 0 at the end would also suit a full sort and 5 at the front
    // would not.
    QuickSortRange(v.data(), 1, 4, ByKeyDescending, reinterpret_cast<uintptr_t>(&calls));
    EXPECT_EQ(v, (std::vector<uint32_t>{5u << 16, 9u << 16, 3u << 16, 2u << 16 | 1, 1u << 16, 0}));
}

// Carries the data through the single void pointer a thread entry takes. The creator keeps
// ownership and must not let it go before the join.
struct DeepSortJob {
    std::vector<uint32_t> values;
};

void* RunDeepSort(void* arg) {
    auto* job = static_cast<DeepSortJob*>(arg);
    int calls = 0;
    QuickSort(job->values.data(), static_cast<int32_t>(job->values.size()), ByKeyDescending,
              reinterpret_cast<uintptr_t>(&calls));
    return nullptr;
}

// All keys equal put every element but one into each left part; the sort must not
// recurse once per element, so it has to finish on a small stack.
TEST(QuickSort, EqualKeysDoNotRecursePerElement) {
    // A single key makes each remainder 0, so the values are just the positions 0 to 7999.
    DeepSortJob job{KeyedValues(8000, 1, 1)};
    std::vector<uint32_t> expected = job.values;
    ReferenceSort(expected, 0, static_cast<int32_t>(expected.size()) - 1);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The size has to be set before the thread is created. 131072 bytes over 8000 elements is
    // about 16 bytes each, less than a stack frame, so recursion per element would overflow.
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunDeepSort, &job), 0);
    // The join must come before the comparison, which reads what the thread wrote.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.values, expected);
}

struct Record {
    uint16_t key;
    uint8_t tag[4];
};
// Six bytes is not a multiple of four, so swapping in whole words alone would leave part of an
// element behind.
static_assert(sizeof(Record) == 6);

int32_t RecordsAscending(const void* element, const void* pivot, uintptr_t context) {
    // Compares addresses, not contents: the sort must not hand the comparator the pivot as its own
    // partner.
    EXPECT_NE(element, pivot);
    Record a, b;
    // Copying out of the void pointers makes no demand on their alignment.
    std::memcpy(&a, element, sizeof a);
    std::memcpy(&b, pivot, sizeof b);
    // Two 16-bit keys differ by at most 65535, so neither the difference nor its product with 1 or
    // -1 overflows. The context narrows back to that sign.
    return (static_cast<int32_t>(a.key) - static_cast<int32_t>(b.key)) * static_cast<int32_t>(context);
}

int32_t ValuesAscending(uint32_t element, uint32_t pivot, uintptr_t) {
    // Compares instead of subtracting, because 0xFFFFFFFF - 0 read as signed is -1 and would sort
    // the largest value first.
    return element < pivot ? -1 : element > pivot ? 1 : 0;
}

TEST(QuickSortElements, SwapsWholeElementsOfAnySize) {
    std::vector<Record> records;
    for (uint16_t k : {7, 3, 9, 1, 5, 3, 8})
        records.push_back({k, {static_cast<uint8_t>(k), static_cast<uint8_t>(k + 1), 0xEE, static_cast<uint8_t>(~k)}});
    // The comparator is passed in a common type and the element size decides how it is called: by
    // pointer for these 6-byte records, by value for 4-byte elements. A comparator of the wrong
    // kind for the size would receive the wrong arguments.
    QuickSortSized(records.data(), static_cast<int32_t>(records.size()), sizeof(Record),
                   reinterpret_cast<QuickSortAnyCompare>(&RecordsAscending), 1);
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (i > 0) {
            EXPECT_LE(records[i - 1].key, r.key);
        }
        // The tag bytes were derived from the key, e.g. 7 goes with 7, 8 and 0xF8, so a swap that
        // moved part of a record would break the match.
        EXPECT_EQ(r.tag[0], static_cast<uint8_t>(r.key));
        EXPECT_EQ(r.tag[1], static_cast<uint8_t>(r.key + 1));
        EXPECT_EQ(r.tag[3], static_cast<uint8_t>(~r.key));
    }
    // The context reaches the comparator: -1 sorts descending.
    QuickSortElements(records.data(), 0, static_cast<int32_t>(records.size()) - 1, RecordsAscending, sizeof(Record),
                      static_cast<uintptr_t>(-1));
    EXPECT_EQ(records.front().key, 9);
    EXPECT_EQ(records.back().key, 1);
}

TEST(QuickSortElements, FourByteElementsAreSortedByValue) {
    uint32_t v[] = {30, 10, 20, 0xFFFFFFFF, 0};
    QuickSortSized(v, 5, 4, reinterpret_cast<QuickSortAnyCompare>(&ValuesAscending), 0);
    EXPECT_EQ(std::vector<uint32_t>(v, v + 5), (std::vector<uint32_t>{0, 10, 20, 30, 0xFFFFFFFF}));
}

TEST(EaseOvershoot, PassesItsMarks) {
    // The marks move with the amount: 2.0 gives 1.2 at 0.8 and 0.9 at 0.92. At 0.4, half way up
    // the first rise, the value is half the peak, 0.6.
    for (float amount : {0.0f, 0.75f, 2.0f}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(EaseOvershoot(0.0f, amount), 0.0f);
        EXPECT_FLOAT_EQ(EaseOvershoot(0.8f, amount), 1.0f + 0.1f * amount);
        EXPECT_FLOAT_EQ(EaseOvershoot(0.92f, amount), 1.0f - 0.05f * amount);
        EXPECT_FLOAT_EQ(EaseOvershoot(1.0f, amount), 1.0f);
        EXPECT_FLOAT_EQ(EaseOvershoot(0.4f, amount), 0.5f * (1.0f + 0.1f * amount));
    }
    // Without an amount it is a smoothstep that stays flat from 0.8 on.
    EXPECT_EQ(EaseOvershoot(0.85f, 0.0f), 1.0f);
    EXPECT_EQ(EaseOvershoot(0.95f, 0.0f), 1.0f);
    // With one it peaks at 0.8 and dips at 0.92.
    EXPECT_LT(EaseOvershoot(0.85f, 1.0f), EaseOvershoot(0.8f, 1.0f));
    EXPECT_GT(EaseOvershoot(0.85f, 1.0f), EaseOvershoot(0.92f, 1.0f));
}

// Smoothstep at 0.25 is 0.0625 * (3 - 0.5) = 0.15625. Bias returns its parameter at t = 0.5. Gain
// at 0.25 is half the bias at 0.5, 0.75 / 2 = 0.375, and the second half mirrors it: 1 - 0.375 =
// 0.625. Unknown numbers fall back to linear.
TEST(ApplyEasing, Curves) {
    struct Row {
        const char* name;
        int32_t easing;
        float parameter, t, expected;
    } rows[] = {
        {"linear", kEaseLinear, 0.75f, 0.3f, 0.3f},
        {"unknown is linear", 9, 0.75f, 0.3f, 0.3f},
        {"smoothstep", kEaseSmoothstep, 0.75f, 0.25f, 0.15625f},
        {"overshoot", kEaseOvershoot, 0.5f, 0.8f, 1.05f},
        {"bias", kEaseBias, 0.75f, 0.5f, 0.75f},
        {"bias of one half is linear", kEaseBias, 0.5f, 0.3f, 0.3f},
        {"gain, first half", kEaseGain, 0.75f, 0.25f, 0.375f},
        {"gain, second half", kEaseGain, 0.75f, 0.75f, 0.625f},
        {"gain, ends", kEaseGain, 0.75f, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FLOAT_EQ(ApplyEasing(r.easing, r.parameter, r.t), r.expected);
    }
}

}  // namespace

TEST(FloatToInt, OutOfRangeGivesTheHardwareValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values that do not fit give INT32_MIN, which is also a legal result, so a caller cannot tell
    // the two apart. 2147483647.5 still truncates to the largest integer, but adding the half
    // gives 2147483648, which no longer fits.
    const struct {
        const char* name;
        double value;
        int32_t trunc;
        int32_t roundDouble;
    } rows[] = {
        {"zero", 0.0, 0, 0},
        {"half", 2.5, 2, 3},
        {"negative half", -2.5, -2, -3},
        {"just below half", 0.49999999999, 0, 0},
        {"largest", 2147483647.0, 2147483647, 2147483647},
        {"largest after rounding", 2147483647.5, 2147483647, INT32_MIN},
        {"smallest", -2147483648.0, INT32_MIN, INT32_MIN},
        {"just past the smallest", -2147483648.75, INT32_MIN, INT32_MIN},
        {"too large", 3e9, INT32_MIN, INT32_MIN},
        {"too small", -3e9, INT32_MIN, INT32_MIN},
        {"infinite", std::numeric_limits<double>::infinity(), INT32_MIN, INT32_MIN},
        {"not a number", static_cast<double>(nan), INT32_MIN, INT32_MIN},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TruncToInt32(row.value), row.trunc) << row.name;
        EXPECT_EQ(RoundHalfAwayDouble(row.value), row.roundDouble) << row.name;
    }
    // The single-precision form adds its half in single precision: 0.49999997f + 0.5f
    // rounds up to 1.
    EXPECT_EQ(RoundHalfAway(0.49999997f), 1);
    // In double precision the sum stays at 0.99999997 and truncates to 0.
    EXPECT_EQ(RoundHalfAwayDouble(0.49999997), 0);
    EXPECT_EQ(RoundHalfAway(-1.5f), -2);
    EXPECT_EQ(RoundHalfAway(3e9f), INT32_MIN);
    EXPECT_EQ(RoundHalfAway(nan), INT32_MIN);
}

TEST(ValueNoise, OneDimensionalBlendsNeighbouringCells) {
    const uint32_t seed = 12345;
    // 0x8000 lies half way between cells 0 and 1, 0x18000 between cells 1 and 2, and -0x8000
    // between cells -1 and 0. The last row is the largest coordinate, in cell 32767, whose right
    // neighbour is 32768.
    const struct {
        int32_t x;
        uint32_t expected;
    } rows[] = {{0, 20421}, {0x8000, 20803}, {0x18000, 26556}, {-0x8000, 30083}, {0x7FFFFFFF, 38444}};
    for (const auto& row : rows) EXPECT_EQ(ValueNoise1D(&seed, row.x), row.expected) << std::hex << row.x;
    // A cell's own value is the fold of its column hash.
    EXPECT_EQ(ValueNoise1D(&seed, 0x10000), NoiseLatticeValue1(seed, 1));
}
