/*
 * Checks the in-place blurs bit for bit against a model over many sizes, radii and directions.
 * ForEachCase feeds noise to a test body, which blurs an image of it, splits the same words into
 * planes with Field, has ModelPlane blur each plane, and packs the results together for
 * comparison. The BlurPlan tests fix the step distances and weights that a radius leads to, and
 * the remaining ones cover rounding, constant images, area limits, failures and half copies. Blurs
 * answer 1 for success and 0 for failure, while the half copies answer a zResult.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/filter/BlurPlan.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/framework/imaging/ImageFixtures.h"
#include "tests/support/BlurModel.h"
#include "tests/support/FailingAlloc.h"

namespace {

using imagetest::Fill;
using imagetest::Noise;
using imagetest::Pixels;
using blurmodel::Plane;

using blurmodel::Direction;
using blurmodel::Kind;
using blurmodel::kBoth;
using blurmodel::kH;
using blurmodel::kV;
using blurmodel::ModelPlane;

// Takes one bit field out of each word: shift 16 with mask 0xFFFF turns 0x12345678 into 0x1234.
Plane Field(const std::vector<uint32_t>& words, int shift, uint32_t mask) {
    Plane plane;
    for (uint32_t w : words) plane.push_back((w >> shift) & mask);
    return plane;
}

struct Size {
    int32_t width, height;
};
// Lines of one element, widths that leave columns over after the groups that vertical
// passes walk together, lines shorter than the top step, rows too long to copy.
const Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {5, 4}, {77, 21}, {20, 70}, {100, 3}, {4099, 2}};
// 0.5 needs a single pass at distance 1, 1.0 has a first pass that changes nothing, and 40 asks
// for a first distance of 64, which many of these lines are too short for.
const float kRadii[] = {0.3f, 0.5f, 1.0f, 1.7f, 4.0f, 40.0f};
// Indexed by Direction, so the order must follow the values of kH, kV and kBoth.
const char* kDirectionNames[] = {"H", "V", "both"};

// Runs body for 8 sizes, 6 radii and 3 directions, 144 cases. An ASSERT inside body returns from
// that one call only, so the remaining cases still run and the trace names the one that failed.
template <class Body>
void ForEachCase(Body body) {
    uint32_t seed = 1;
    for (const Size& size : kSizes) {
        for (float radius : kRadii) {
            for (Direction d : {kH, kV, kBoth}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " radius " +
                             std::to_string(radius) + " " + kDirectionNames[d]);
                // The seed rises with each case and starts at 1 again in each test, so a given
                // case gets the same seed in each of them.
                body(size, radius, d, Noise(size_t(size.width) * size.height, seed++));
            }
        }
    }
}

TEST(BlurPlanTest, StepsAndWeightsFollowTheRadius) {
    struct Case {
        const char* name;
        float radius;
        int32_t active;
        // top is the distance of the first pass, and weight says how strongly that pass blends; at
        // 0 it leaves the line as it is.
        int64_t top;
        uint32_t weight;
    } cases[] = {
        {"radius 40", 40.0f, 1, 64, 5274},
        {"radius 1: identity first pass", 1.0f, 1, 2, 0},
        {"radius 0.5: one pass at distance 1", 0.5f, 1, 1, 9584},
        {"smallest radius that counts", 0.000001f, 1, 1, 0},
        {"below the smallest", 0.0000009f, 0, 0, 0},
        {"zero", 0.0f, 0, 0, 0},
        {"negative", -3.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlurPlan plan = BlurPlan::FromRadius(c.radius);
        EXPECT_EQ(plan.active, c.active);
        // The other fields of an inactive plan are not checked; the zeros in those rows only fill
        // the table.
        if (!c.active) continue;
        EXPECT_EQ(plan.top, c.top);
        EXPECT_EQ(plan.weight, c.weight);
    }
}

// A line of n elements takes a first step of at most n: for n = 10 the distance goes 64, 32, 16,
// 8, while n = 64 keeps 64. The weight worked out from the radius belongs to the full top step, so
// a shortened step runs at 16384 instead of 5274.
TEST(BlurPlanTest, FirstStepHalvesUntilTheLineHoldsIt) {
    const BlurPlan plan = BlurPlan::FromRadius(40.0f);
    struct Case {
        int32_t n, step;
        uint32_t weight;
    } cases[] = {{100, 64, 5274}, {64, 64, 5274}, {63, 32, 16384}, {10, 8, 16384}, {1, 1, 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        uint32_t w = 0;
        float wf = 0;
        EXPECT_EQ(plan.FirstStep(c.n, w, wf), c.step);
        EXPECT_EQ(w, c.weight);
    }
}

TEST(BlurTest, PairBlursBothHalvesAsSeparateLines) {
    ForEachCase([](Size size, float radius, Direction d, std::vector<uint32_t> words) {
        CImage image(size.width, size.height);
        Fill(image, words);
        const auto blur = d == kH ? BlurPairH : d == kV ? BlurPairV : BlurPair;
        ASSERT_EQ(blur(&image, radius), 1);
        // The halves are modelled as separate planes, so a carry from the low half into the high
        // one would show up as a wrong pixel.
        const Plane hi = ModelPlane(Field(words, 16, 0xFFFF), size.width, size.height, radius, d, Kind::kInteger);
        const Plane lo = ModelPlane(Field(words, 0, 0xFFFF), size.width, size.height, radius, d, Kind::kInteger);
        const std::vector<uint32_t> got = Pixels(&image);
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], uint32_t(hi[i] << 16 | lo[i])) << "pixel " << i;
    });
}

TEST(BlurTest, HalfBlursOneHalfAndKeepsTheOther) {
    for (bool high : {false, true}) {
        SCOPED_TRACE(high ? "high half" : "low half");
        ForEachCase([high](Size size, float radius, Direction d, std::vector<uint32_t> words) {
            CImage image(size.width, size.height);
            Fill(image, words);
            const auto blur = d == kH ? BlurHalfH : d == kV ? BlurHalfV : BlurHalf;
            ASSERT_EQ(blur(&image, radius, high), 1);
            const int shift = high ? 16 : 0;
            const Plane half = ModelPlane(Field(words, shift, 0xFFFF), size.width, size.height, radius, d, Kind::kInteger);
            const std::vector<uint32_t> got = Pixels(&image);
            for (size_t i = 0; i < got.size(); ++i) {
                // The half that is not blurred comes from the original words: when the high half
                // is blurred, 0x12345678 keeps 0x5678.
                const uint32_t kept = words[i] & (high ? 0x0000FFFFu : 0xFFFF0000u);
                ASSERT_EQ(got[i], kept | uint32_t(half[i] << shift)) << "pixel " << i;
            }
        });
    }
}

// Channels travel as value × 257 and come back as the high byte.
Plane Channel(const std::vector<uint32_t>& pixels, int shift, int32_t width, int32_t height, float radius,
              Direction d) {
    Plane plane = Field(pixels, shift, 0xFF);
    // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 255 becomes
    // 65535. The low byte holds the fraction between passes, and the shift at the end drops it
    // without rounding; an unblurred value comes back exactly.
    for (int64_t& v : plane) v *= 257;
    plane = ModelPlane(plane, width, height, radius, d, Kind::kInteger);
    for (int64_t& v : plane) v >>= 8;
    return plane;
}

TEST(BlurTest, ColourAndArgbBlurEachChannelOnItsOwn) {
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha ? "ARGB" : "colour");
        ForEachCase([withAlpha](Size size, float radius, Direction d, std::vector<uint32_t> pixels) {
            CImage image(size.width, size.height);
            Fill(image, pixels);
            const auto blur = withAlpha ? (d == kH ? BlurArgbH : d == kV ? BlurArgbV : BlurArgb)
                                        : (d == kH ? BlurColourH : d == kV ? BlurColourV : BlurColour);
            ASSERT_EQ(blur(&image, radius, nullptr), 1);
            Plane expected[4];
            // c from 0 to 3 gives the shifts 24, 16, 8 and 0, so the alpha plane comes first.
            for (int c = 0; c < 4; ++c) expected[c] = Channel(pixels, 24 - 8 * c, size.width, size.height, radius, d);
            // The colour blur must hand alpha back untouched, so the modelled plane gives way to
            // the original top byte.
            if (!withAlpha) expected[0] = Field(pixels, 24, 0xFF);
            const std::vector<uint32_t> got = Pixels(&image);
            for (size_t i = 0; i < got.size(); ++i) {
                const uint32_t want = uint32_t(expected[0][i] << 24 | expected[1][i] << 16 | expected[2][i] << 8 |
                                               expected[3][i]);
                ASSERT_EQ(got[i], want) << "pixel " << i;
            }
        });
    }
}

TEST(BlurTest, WordsTakeAFloatFirstPass) {
    ForEachCase([](Size size, float radius, Direction d, std::vector<uint32_t> words) {
        // Thirty-bit values leave room for a (1, 2, 1) sum: 4 * 0x3FFFFFFF is 0xFFFFFFFC, which
        // still fits in 32 bits.
        for (uint32_t& w : words) w &= 0x3FFFFFFF;
        CImage image(size.width, size.height);
        Fill(image, words);
        const auto blur = d == kH ? BlurWordsH : d == kV ? BlurWordsV : BlurWords;
        ASSERT_EQ(blur(&image, radius), 1);
        const Plane expected = ModelPlane(Field(words, 0, 0xFFFFFFFF), size.width, size.height, radius, d, Kind::kFloat);
        const std::vector<uint32_t> got = Pixels(&image);
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], uint32_t(expected[i])) << "pixel " << i;
    });
}

// The middle value sums to 0 + 2 * 1 + 0 = 2. Adding 2 before dividing by 4 gives 1, while plain
// division gives 0, so the same three values tell the two directions apart.
TEST(BlurTest, HorizontalPassesRoundAndVerticalOnesTruncate) {
    // At radius 1 the first pass is an identity and one (1, 2, 1) pass follows.
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t (*blur)(CImage*, float, bool);
        std::vector<uint32_t> expected;
    } cases[] = {
        {"across", 3, 1, BlurHalfH, {0, 1, 0}},
        {"down", 1, 3, BlurHalfV, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image(c.width, c.height);
        Fill(image, {0, 1, 0});
        ASSERT_EQ(c.blur(&image, 1.0f, false), 1);
        EXPECT_EQ(Pixels(&image), c.expected);
    }
}

// The weights of a pass must add up to exactly one and the line ends must not draw in foreign
// values, or repeated passes would drift. The two halves and the four bytes of 0xFEDCBA98 differ
// from each other, so mixing them up would show too. Radius 1000 is far longer than either side of
// the image.
TEST(BlurTest, ConstantAreasStayConstant) {
    const std::vector<std::function<int32_t(CImage*, float)>> members = {
        BlurPair, [](CImage* i, float r) { return BlurHalf(i, r, false); },
        [](CImage* i, float r) { return BlurHalf(i, r, true); },
        [](CImage* i, float r) { return BlurColour(i, r, nullptr); },
        [](CImage* i, float r) { return BlurArgb(i, r, nullptr); }};
    for (size_t m = 0; m < members.size(); ++m) {
        for (float radius : {0.2f, 0.5f, 3.3f, 40.0f, 1000.0f}) {
            SCOPED_TRACE("member " + std::to_string(m) + " radius " + std::to_string(radius));
            CImage image(23, 17);
            const std::vector<uint32_t> words(23 * 17, 0xFEDCBA98u);
            Fill(image, words);
            ASSERT_EQ(members[m](&image, radius), 1);
            EXPECT_EQ(Pixels(&image), words);
        }
    }
}

// The area is 7 by 6 pixels. Its borders must act like image borders: pixels just outside are not
// mixed in, and they must keep their own values.
TEST(BlurTest, RectangleLimitsTheColourBlur) {
    const int32_t width = 12;
    const int32_t height = 9;
    const zCRect area(3, 2, 10, 8);
    const std::vector<uint32_t> pixels = Noise(width * height, 77);
    CImage image(width, height);
    Fill(image, pixels);
    ASSERT_EQ(BlurArgb(&image, 2.5f, &area), 1);

    // The area alone, blurred as a whole image, gives the same pixels inside it.
    const int32_t aw = area.right - area.left;
    const int32_t ah = area.bottom - area.top;
    std::vector<uint32_t> inner;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) inner.push_back(pixels[y * width + x]);
    }
    CImage alone(aw, ah);
    Fill(alone, inner);
    ASSERT_EQ(BlurArgb(&alone, 2.5f, nullptr), 1);
    const std::vector<uint32_t> blurredInner = Pixels(&alone);

    const std::vector<uint32_t> got = Pixels(&image);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            // Inside the area, coordinates move to the small image: (3,2) is its index 0 and (4,3)
            // is 1 * 7 + 1 = 8.
            const uint32_t want = inside ? blurredInner[(y - area.top) * aw + (x - area.left)] : pixels[y * width + x];
            ASSERT_EQ(got[y * width + x], want) << x << "," << y;
        }
    }
}

TEST(BlurTest, VerticalColourBlurKeepsColumnsApartAndAlphaAsItWas) {
    // Alternating columns: nothing may leak sideways.
    CImage image(4, 6);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 6; ++y) {
        // Even columns hold alpha 0x80 and a value in bits 8 to 15 that grows by 40 a row, up to
        // 200. Odd columns are the same from top to bottom, so a vertical blur must leave them as
        // they are.
        for (int32_t x = 0; x < 4; ++x) pixels.push_back(x % 2 ? 0x10FFFFFFu : uint32_t(0x80000000u | (y * 40) << 8));
    }
    Fill(image, pixels);
    ASSERT_EQ(BlurColourV(&image, 40.0f, nullptr), 1);
    const std::vector<uint32_t> got = Pixels(&image);
    for (size_t i = 0; i < got.size(); ++i) {
        if ((i % 4) % 2) {
            EXPECT_EQ(got[i], 0x10FFFFFFu);
        } else {
            // Only bits 8 to 15 may change here. A leak from the neighbouring columns would set
            // bits in the two zero channels, and alpha must still be 0x80.
            EXPECT_EQ(got[i] & 0xFFFF00FFu, 0x80000000u);
        }
    }
}

TEST(BlurTest, FailuresAnswerZeroAndChangeNothing) {
    CImage image(6, 5);
    const std::vector<uint32_t> pixels = Noise(30, 5);
    Fill(image, pixels);

    // An image without pixels is a failure, like a null pointer, whereas an area without columns
    // further down is a success.
    CImage empty;
    EXPECT_EQ(BlurPair(&empty, 3.0f), 0);
    EXPECT_EQ(BlurPair(nullptr, 3.0f), 0);
    EXPECT_EQ(BlurColourNav(nullptr, 3.0f), 0);
    EXPECT_EQ(BlurWords(nullptr, 3.0f), 0);
    {
        // With allocation failing at once, the blurs must give up without having changed a pixel,
        // which the comparison after the block confirms.
        FailingAlloc failing(0);
        EXPECT_EQ(BlurColour(&image, 3.0f, nullptr), 0);
        EXPECT_EQ(BlurArgbV(&image, 3.0f, nullptr), 0);
    }
    EXPECT_EQ(Pixels(&image), pixels);

    // A radius too small to count changes nothing and succeeds; the navigator forms and
    // the word blurs test it before anything else.
    EXPECT_EQ(BlurPair(&image, 0.0000001f), 1);
    EXPECT_EQ(BlurColour(&image, -1.0f, nullptr), 1);
    EXPECT_EQ(BlurPairNav(nullptr, 0.0000001f), 1);
    // The same null image answered 0 at radius 3 above; here the radius is tested first and the
    // pointer does not matter.
    EXPECT_EQ(BlurWords(nullptr, 0.0f), 1);
    EXPECT_EQ(Pixels(&image), pixels);

    // An area with no columns is left alone.
    const zCRect none(2, 1, 2, 4);
    EXPECT_EQ(BlurColour(&image, 3.0f, &none), 1);
    EXPECT_EQ(Pixels(&image), pixels);
}

TEST(BlurTest, HalfCopiesMoveOneHalfOntoTheOther) {
    const std::vector<uint32_t> words = {0x12345678u, 0xFFFF0000u, 0x0000FFFFu, 0};
    struct Case {
        const char* name;
        zResult (*copy)(CImage*);
        std::vector<uint32_t> expected;
    } cases[] = {
        {"high to low", CopyHighHalfToLow, {0x12341234u, 0xFFFFFFFFu, 0, 0}},
        {"low to high", CopyLowHalfToHigh, {0x56785678u, 0, 0xFFFFFFFFu, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image(2, 2);
        Fill(image, words);
        EXPECT_EQ(c.copy(&image), kSuccess);
        EXPECT_EQ(Pixels(&image), c.expected);
        CImage empty;
        // kOutOfMemory is also the answer for empty, null and run-length coded images, so a caller
        // cannot tell the cause from the code.
        EXPECT_EQ(c.copy(&empty), kOutOfMemory);
        EXPECT_EQ(c.copy(nullptr), kOutOfMemory);
    }

    // Pixels held run-length coded are not touched.
    CImage coded(16, 16);
    Fill(coded, std::vector<uint32_t>(256, 0x12345678u));
    ASSERT_EQ(coded.Compress(), kSuccess);
    ASSERT_TRUE(coded.IsCompressed());
    EXPECT_EQ(CopyHighHalfToLow(&coded), kOutOfMemory);
    EXPECT_EQ(CopyLowHalfToHigh(&coded), kOutOfMemory);
    EXPECT_EQ(BlurPair(&coded, 3.0f), 0);
    ASSERT_EQ(coded.Decompress(), kSuccess);
    // The coded data must come through the refused calls intact, so decoding gives back the
    // original words.
    EXPECT_EQ(Pixels(&coded), std::vector<uint32_t>(256, 0x12345678u));

    // The navigator forms stay inside their area.
    CImage image(2, 2);
    Fill(image, words);
    const zCRect firstColumn(0, 0, 1, 2);
    CImNav nav(&image, &firstColumn);
    EXPECT_EQ(CopyHighHalfToLowNav(&nav), kSuccess);
    // The first column is indices 0 and 2. If the area were ignored, 0xFFFF0000 at index 1 would
    // have become 0xFFFFFFFF.
    EXPECT_EQ(Pixels(&image), (std::vector<uint32_t>{0x12341234u, 0xFFFF0000u, 0, 0}));
    EXPECT_EQ(CopyLowHalfToHighNav(&nav), kSuccess);
    // Both halves in the column are equal by now, so the copy back changes nothing there; index 1
    // would turn to 0 if it were touched.
    EXPECT_EQ(Pixels(&image), (std::vector<uint32_t>{0x12341234u, 0xFFFF0000u, 0, 0}));
}

}  // namespace
