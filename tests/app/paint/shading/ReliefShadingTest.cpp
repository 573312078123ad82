/*
 * Checks the relief shading of a paint canvas from single normals up to whole spans and the glow
 * pass, mostly against hand-worked colours or a slower calculation written out in the tests. A
 * height gradient becomes a normal, the normal selects light and light-map contributions in
 * ShadePixel, and ShadeSpan has to give the same pixels when it does this for a row. The per-pixel
 * results are pinned first, so the span tests can use NormalFromGradient and ShadePixel as their
 * own reference. Highlights go to a second, half-width row, and the blur and glow tests use small
 * images of such levels. The fixtures at the top build lights, maps and grey images for the tests
 * below them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/paint/shading/LightMap.h"
#include "app/paint/shading/ReliefShading.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"

namespace {

// Channel sums carry 16 fraction bits, so this is the largest sum whose top part still fits a
// byte: 0xFFFFFF >> 16 is 255.
constexpr int64_t M = 0xFFFFFF;

// Colours are compared as text so that a failure prints eight hex digits, alpha first, and not a
// decimal number. The text takes 11 characters with its terminator, within the 16.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// A light shining straight at the page: diffuse and highlight both peak on a flat spot.
CLightSetup FrontLight(uint32_t colour, int32_t strengthInt, float strength, float shininess = 8.0f) {
    // The two strengths are passed separately because the shading treats them differently: the
    // integer one switches the highlight on or off and the float one scales it. The top byte of
    // the colour sets the diffuse share, so 0x00FFFFFF gives a light with a highlight alone.
    CLightSetup light;
    light.SetDirection(0, 0, 1);
    light.colour = colour;
    light.setting1 = static_cast<int32_t>(shininess);
    light.k = shininess;
    light.setting2 = strengthInt;
    light.strength = strength;
    return light;
}

// A light list of one light.
struct OneLight {
    // EXPECT is used because a gtest ASSERT returns from the function with a void expression,
    // which a constructor doesn't allow.
    explicit OneLight(const CLightSetup& light) { EXPECT_EQ(kSuccess, lights.Add(light)); }
    zCArray<CLightSetup> lights;
};

// A zero gradient gives (0, 0, -1). The z of a normal is negative where a light's z is positive,
// which is why the formulas below subtract the z product.
CVector3 Flat() { return NormalFromGradient(0, 0); }

// A failed ASSERT here leaves only this helper; the calling test carries on, with the failure
// recorded.
void FillImage8(CImage8& image, int32_t w, int32_t h, uint8_t value) {
    ASSERT_EQ(image.SetSize(w, h), kSuccess);
    CImNav8 nav(&image, nullptr);
    nav.Fill(value);
}

// The expected normals are (dx, dy, -kReliefDepth) scaled to length 1. A gradient of kReliefDepth
// therefore leans 45 degrees, and 3 and 4 times that depth give (3, 4, -1) divided by the square
// root of 26.
TEST(ReliefShading, NormalFromGradient) {
    const float h = static_cast<float>(1 / std::sqrt(2.0));
    const float t = static_cast<float>(1 / std::sqrt(26.0));
    struct Case {
        double dx, dy;
        float x, y, z;
    } cases[] = {
        {0, 0, 0, 0, -1},
        {kReliefDepth, 0, h, 0, -h},
        {0, -kReliefDepth, 0, -h, -h},
        {3 * kReliefDepth, 4 * kReliefDepth, 3 * t, 4 * t, -t},
    };
    for (const Case& c : cases) {
        const CVector3 n = NormalFromGradient(c.dx, c.dy);
        EXPECT_NEAR(n.x, c.x, 1e-6) << c.dx << "," << c.dy;
        EXPECT_NEAR(n.y, c.y, 1e-6) << c.dx << "," << c.dy;
        EXPECT_NEAR(n.z, c.z, 1e-6) << c.dx << "," << c.dy;
    }
}

// Half of an excess goes to each other channel, and a channel pushed over its limit spills in
// turn. In the green case 100 over gives red and blue 50 each; red is then 40 over, and since
// green is full that 40 ends up in blue: 50 + 40 = 90. Halving drops an odd unit, so an excess of
// 101 adds only 100 to the one channel with room.
TEST(ReliefShading, OverflowSpillsHalfTheExcessIntoTheOtherChannels) {
    struct Case {
        const char* name;
        int64_t in[3], out[3];
    } cases[] = {
        {"in range", {1, 2, 3}, {1, 2, 3}},
        {"red over", {M + 200, 0, 0}, {M, 100, 100}},
        {"green over pushes red over", {M - 10, M + 100, 0}, {M, M, 90}},
        {"blue over", {0, 0, M + 100}, {50, 50, M}},
        {"blue over with red full", {M, 10, M + 101}, {M, 110, M}},
        {"all over becomes white", {M + 10, M + 10, M + 10}, {M, M, M}},
    };
    for (const Case& c : cases) {
        int64_t r = c.in[0], g = c.in[1], b = c.in[2];
        SpreadOverflow(r, g, b, M);
        EXPECT_EQ(r, c.out[0]) << c.name;
        EXPECT_EQ(g, c.out[1]) << c.name;
        EXPECT_EQ(b, c.out[2]) << c.name;
    }
}

// Each case isolates one contribution: an empty light list leaves the map alone, a null map leaves
// the lights alone, and weight shifts between them, with 256 taking all from the map and 1 nearly
// all from the diffuse light.
TEST(ReliefShading, ShadePixelWorkedCases) {
    CImage8 grey, bright, tiny;
    FillImage8(grey, 4, 4, 128);
    FillImage8(bright, 4, 4, 255);
    FillImage8(tiny, 1, 1, 255);
    CImNav8 greyMap(&grey, nullptr), brightMap(&bright, nullptr), tinyMap(&tiny, nullptr);
    const zCArray<CLightSetup> none;
    // Diffuse only: the top byte 0x80 gives 128, and weight 1 scales it by 255 to 32640. Red 200 x
    // 32640 >> 16 is 99 (0x63) and green 100 gives 49 (0x31).
    const OneLight diffuseLight(FrontLight(0x80FFFFFF, 0, 0));
    // Highlight only, because the top byte of the colour is 0. On a flat spot the falloff is 1, so
    // gloss 127 gives 10 x 128 = 1280. Red is (200 + 768) x 1280 >> 16 = 18 (0x12), and blue 0
    // still gets 768 x 1280 >> 16 = 15 (0x0F).
    const OneLight shinyLight(FrontLight(0x00FFFFFF, 1, 10.0f));
    // The float strength stays at 10 so that only the integer 0 can be what removes the highlight.
    const OneLight dullLight(FrontLight(0x00FFFFFF, 0, 10.0f));
    // At full gloss this gives 1000 x 256 = 256000, and 768 times that is far above M even for a
    // black channel, so all three channels clip to white while the alpha 0x80 is kept.
    const OneLight glareLight(FrontLight(0x00FFFFFF, 1, 1000.0f));
    const zCArray<CLightSetup>& diffuse = diffuseLight.lights;
    const zCArray<CLightSetup>& shiny = shinyLight.lights;
    const zCArray<CLightSetup>& dull = dullLight.lights;
    const zCArray<CLightSetup>& glare = glareLight.lights;
    const uint32_t colour = 0xFFC86400;  // 200, 100, 0
    struct Case {
        const char* name;
        const zCArray<CLightSetup>* lights;
        const CImNav8* map;
        uint32_t c, gloss, weight, expected;
    } cases[] = {
        {"transparent is 0 whatever the lights", &diffuse, &brightMap, 0x00FFFFFF, 255, 128, 0},
        {"map 128 squares the channels", &none, &greyMap, colour, 0, 256, 0xFF9C2700},
        {"map 255 keeps about the colour", &none, &brightMap, colour, 0, 256, 0xFFCA6400},
        {"weight 1 takes nothing from the map", &none, &brightMap, colour, 0, 1, 0xFF000000},
        {"a map too small to interpolate counts as none", &none, &tinyMap, colour, 0, 256, 0xFF000000},
        {"diffuse at weight 1", &diffuse, nullptr, colour, 0, 1, 0xFF633100},
        {"weight 256 takes no diffuse", &diffuse, nullptr, colour, 0, 256, 0xFF000000},
        {"highlight scaled by gloss", &shiny, nullptr, colour, 127, 1, 0xFF12100F},
        {"gloss 0 gives no highlight", &shiny, nullptr, colour, 0, 1, 0xFF000000},
        {"integer strength 0 switches the highlight off", &dull, nullptr, colour, 255, 1, 0xFF000000},
        {"an over-bright highlight turns white", &glare, nullptr, 0x80402010, 255, 1, 0x80FFFFFF},
    };
    for (const Case& c : cases) {
        const uint32_t got = ShadePixel(*c.lights, Flat(), c.c, c.map, c.gloss, c.weight, nullptr);
        EXPECT_EQ(Hex(got), Hex(c.expected)) << c.name;
    }
}

// A 2 x 2 map from four levels (top-left, top-right, bottom-left, bottom-right).
void Map2x2(CImage8& image, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    ASSERT_EQ(image.SetSize(2, 2), kSuccess);
    CImNav8 nav(&image, nullptr);
    nav.At(0, 0) = a;
    nav.At(1, 0) = b;
    nav.At(0, 1) = c;
    nav.At(1, 1) = d;
}

// A normal component from -1 to 1 spans the map from one edge to the other. Flat paint reads the
// middle, and an x of 0.5 reads (0.5 + 1) / 2 = 0.75 of the way across, a level of about 191. The
// first two cases use the same levels turned by a quarter, so each axis is tested by itself.
TEST(ReliefShading, LightMapIsReadBilinearlyByTheNormal) {
    const zCArray<CLightSetup> none;
    CVector3 leaning;
    leaning.Set(0.5f, 0, -0.8660254f);
    struct Case {
        const char* name;
        uint8_t levels[4];
        CVector3 n;
        uint32_t expected;
    } cases[] = {
        {"across: half way between 0 and 255", {0, 255, 0, 255}, Flat(), 0xFF9B2600},
        {"down: half way between 0 and 255", {0, 0, 255, 255}, Flat(), 0xFF9B2600},
        {"a leaning normal reads three quarters across", {0, 255, 0, 255}, leaning, 0xFFB24500},
    };
    for (const Case& c : cases) {
        CImage8 image;
        Map2x2(image, c.levels[0], c.levels[1], c.levels[2], c.levels[3]);
        CImNav8 map(&image, nullptr);
        EXPECT_EQ(Hex(ShadePixel(none, c.n, 0xFFC86400, &map, 0, 256, nullptr)), Hex(c.expected)) << c.name;
    }
}

// The Part's formulas in double precision, for normals that no hand calculation reaches.
uint32_t ReferenceShade(const zCArray<CLightSetup>& lights, const CVector3& n, uint32_t c, uint32_t gloss,
                        uint32_t weight) {
    // A fully transparent pixel becomes 0 altogether; its colour bits are dropped too.
    if ((c >> 24) == 0) return 0;
    const double ch[3] = {double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)};
    double acc[3] = {0, 0, 0};
    for (int32_t i = 0; i < lights.size; ++i) {
        const CLightSetup& l = lights.data[i];
        // The y and z products are subtracted because a normal's y and z run opposite to those of
        // the light vectors.
        const double e = l.half.x * n.x - l.half.y * n.y - l.half.z * n.z;
        // The curve is 1 at e = 1 and falls faster the larger l.k is: with l.k = 8, e = 0.5 gives
        // 0.5 / (8 - 4 + 0.5), about 0.11. Spots facing away are cut to 0 first.
        const double highlight = e <= 0 ? 0 : e / (l.k - e * l.k + e) * l.strength;
        // Using gloss + 1 makes full gloss a factor of exactly 256. Gloss 0 needs its own test, as
        // it would otherwise still leave a factor of 1.
        const double k = gloss && l.setting2 ? std::round(highlight * (gloss + 1)) : 0;
        const double d = std::max(0.0, (l.direction.x * n.x - l.direction.y * n.y - l.direction.z * n.z) *
                                           double(l.colour >> 24));
        // Weight runs from 1 to 256, so this factor goes from 255 down to 0, where no diffuse
        // light remains.
        const double k2 = std::round(d * (256.0 - weight));
        // Adding 768, three times 256, to the channel pulls the highlight strongly towards white,
        // so dark paint shines as well. Lights add up here without a limit; the excess is dealt
        // with once, after the last light.
        for (int j = 0; j < 3; ++j) acc[j] += (k >= 1 ? (ch[j] + 768) * k : 0) + ch[j] * k2;
    }
    // The sums are cut to whole numbers, not rounded, and kept in 64 bits because several strong
    // lights can go far beyond M before the overflow is spread.
    int64_t r = int64_t(acc[0]), g = int64_t(acc[1]), b = int64_t(acc[2]);
    SpreadOverflow(r, g, b, M);
    return (c & 0xFF000000u) | uint32_t(r >> 16) << 16 | uint32_t(g >> 16) << 8 | uint32_t(b >> 16);
}

// One level of difference per colour channel is allowed because the reference works in double
// precision; alpha is passed through and must match exactly. No light map is used, since
// ReferenceShade has no term for one.
TEST(ReliefShading, ShadePixelFollowsTheLightsForTiltedNormals) {
    zCArray<CLightSetup> lights;
    ASSERT_EQ(SetDefaultLights(lights), kSuccess);
    const double slopes[][2] = {{0, 0}, {30000, 0}, {-30000, 20000}, {0, -90000}, {150000, 150000}};
    const uint32_t colours[] = {0xFF808080, 0xFFC86432, 0x40102030};
    const uint32_t glosses[] = {0, 64, 255};
    const uint32_t weights[] = {1, 100, 256};
    for (const auto& s : slopes) {
        const CVector3 n = NormalFromGradient(s[0], s[1]);
        for (uint32_t c : colours)
            for (uint32_t gloss : glosses)
                for (uint32_t weight : weights) {
                    const uint32_t got = ShadePixel(lights, n, c, nullptr, gloss, weight, nullptr);
                    const uint32_t want = ReferenceShade(lights, n, c, gloss, weight);
                    for (int shift : {16, 8, 0})
                        EXPECT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), 1)
                            << "slope " << s[0] << "," << s[1] << " colour " << Hex(c) << " gloss " << gloss
                            << " weight " << weight << " got " << Hex(got) << " want " << Hex(want);
                    EXPECT_EQ(got >> 24, c >> 24);
                }
    }
}

TEST(ReliefShading, DefaultLights) {
    zCArray<CLightSetup> lights;
    // The list starts with an unrelated light, so the size of 2 below shows that the defaults
    // replace the contents and aren't appended.
    EXPECT_EQ(kSuccess, lights.Add(CLightSetup()));
    ASSERT_EQ(SetDefaultLights(lights), kSuccess);
    ASSERT_EQ(lights.size, 2);
    const CLightSetup& key = lights.data[0];
    const CLightSetup& fill = lights.data[1];
    EXPECT_EQ(key.colour, 0xFFFFFFFFu);
    EXPECT_EQ(fill.colour, 0xB0FFFFFFu);
    EXPECT_EQ(key.setting1, 208);
    EXPECT_EQ(key.setting2, 144);
    // The float values follow from the integer settings: strength is a quarter of setting2, 144 /
    // 4 = 36 here and 88 / 4 = 22 for the fill light.
    EXPECT_EQ(key.k, 208.0f);
    EXPECT_EQ(key.strength, 36.0f);
    EXPECT_EQ(fill.setting1, 255);
    EXPECT_EQ(fill.setting2, 88);
    EXPECT_EQ(fill.k, 255.0f);
    EXPECT_EQ(fill.strength, 22.0f);
    // Directions are stored at length 1. This length is about 96.05, so the x of the key light is
    // about -0.52.
    const double l = std::sqrt(50.0 * 50 + 50 * 50 + 65 * 65);
    EXPECT_NEAR(key.direction.x, -50 / l, 1e-6);
    EXPECT_NEAR(key.direction.z, 65 / l, 1e-6);
    EXPECT_NEAR(fill.direction.x, 40 / std::sqrt(2000.0), 1e-6);
}

// A sparkle needs gloss 255 and weight 256 together, and a positive amount. Strength 1 gives k =
// 256, and (256 x 256 x 3) >> 16 = 3 is below the 256 subtracted, so nothing is drawn. Amount 100
// moves black about 100/255 of the way to the full sparkle colour: red 209 (0xD1) becomes 82
// (0x52).
TEST(ReliefShading, SparklesMoveTheHighlightPixelAndStrongOnesCopyTheColour) {
    // k = strength x 256 for a flat normal under a front light with full gloss.
    struct Case {
        const char* name;
        float strength;
        uint32_t gloss, weight;
        uint32_t expected;
    } cases[] = {
        // k = 2789: amount ((k x k x 3) >> 16) - 256 = 100.
        {"amount 100 moves part way", 2789.0f / 256.0f, 255, 256, 0xFF522A03},
        // k = 9216: amount 3632, far beyond an 8-bit weight: the sparkle colour is copied.
        {"amounts above 255 copy the sparkle colour", 36.0f, 255, 256, 0xFFD16D09},
        {"no sparkle below full gloss", 36.0f, 254, 256, 0xFF000000},
        {"no sparkle below full sheen", 36.0f, 255, 255, 0xFF000000},
        {"weak highlights leave it", 1.0f, 255, 256, 0xFF000000},
    };
    for (const Case& c : cases) {
        const OneLight light(FrontLight(0x00FFFFFF, 1, c.strength));
        CPixel highlight = 0xFF000000;
        // The shaded colour is ignored; the result under test is what is written through the last
        // argument.
        ShadePixel(light.lights, Flat(), 0xFFC86400, nullptr, c.gloss, c.weight, &highlight);
        EXPECT_EQ(Hex(highlight), Hex(c.expected)) << c.name;
    }
    // Bright colours sparkle darker than white: (r, g, b) x (768 - bright) / 512.
    const OneLight light(FrontLight(0x00FFFFFF, 1, 36.0f));
    CPixel highlight = 0xFF000000;
    ShadePixel(light.lights, Flat(), 0xFFFFFFC0, nullptr, 255, 256, &highlight);
    // bright = 2 x 702 / 3 = 468: 255 x 300 / 512 = 149, 192 x 300 / 512 = 112.
    EXPECT_EQ(Hex(highlight), Hex(0xFF959570));
}

// Inner pixels take the difference between the neighbours on both sides. The first and last
// columns use themselves and their one neighbour, and the first and last rows put the middle row
// in place of the absent one, so no height outside the canvas is read.
TEST(ReliefShading, ShadeSpanTakesDifferencesWithEdgeRules) {
    // A 4 x 3 canvas with a height step; one light so that slopes show in the result.
    zCArray<CLightSetup> lights;
    ASSERT_EQ(SetDefaultLights(lights), kSuccess);
    CShadingSetup setup;
    setup.canvasWidth = 4;
    setup.canvasHeight = 3;
    setup.displayWidth = 4;
    // The setup keeps a pointer to the list, so the list has to outlive every ShadeSpan call made
    // with it.
    setup.lights = &lights;
    SetCanvasTilt(setup, false);
    EXPECT_EQ(setup.tiltX, 0.0);
    const int32_t prev[4] = {0, 0, 0, 0};
    const int32_t mid[4] = {0, 5000, 20000, 20000};
    const int32_t next[4] = {9000, 9000, 9000, 9000};
    const int32_t grain[4] = {0, 0, 0, 0};
    const uint32_t sheen[4] = {0, 0, 0, 0};
    for (int32_t y : {0, 1, 2}) {
        // The span is shaded in place, so each row needs fresh colours; otherwise row 1 would
        // shade the output of row 0.
        CPixel display[4] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
        CShadingRow row{prev, mid, next, grain, grain, grain, sheen, display, nullptr};
        ShadeSpan(setup, row, y, 0, 3);
        const int32_t* p = y > 0 ? prev : mid;
        const int32_t* n = y < 2 ? next : mid;
        for (int32_t x = 0; x < 4; ++x) {
            // For column 1 this gives mid[0] - mid[2] = -20000, while column 3 gives mid[2] -
            // mid[3] = 0, a flat spot across.
            const int32_t l = x == 0 ? 0 : (x == 3 ? 2 : x - 1);
            const int32_t r = x == 0 ? 1 : (x == 3 ? 3 : x + 1);
            const CVector3 normal = NormalFromGradient(mid[l] - mid[r], p[x] - n[x]);
            EXPECT_EQ(Hex(display[x]), Hex(ShadePixel(lights, normal, 0xFF808080, nullptr, 0, 1, nullptr)))
                << "row " << y << " column " << x;
        }
    }
}

// A span is shaded many pixels at a time; every pixel must come out as NormalFromGradient
// and ShadePixel give it, over steep and gentle slopes, flat spots, every gloss and
// sheen, with and without tilt and light map, and for light lists short and long.
TEST(ReliefShading, ShadeSpanMatchesPixelByPixelShading) {
    constexpr int32_t kWidth = 301;  // not a multiple of any batch
    uint32_t seed = 12345;
    auto next = [&] {
        // The fixed seed makes each run repeat the same data. High bits are folded into the low
        // ones because the low bits of such a generator repeat after a short period, and the code
        // below takes many remainders by small numbers.
        seed = seed * 1664525u + 1013904223u;
        return seed ^ (seed >> 15);
    };
    // Heights spanning flat, gentle and steep ground; one in eight equals its
    // neighbours so that some gradients are exactly zero.
    auto heights = [&](std::vector<int32_t>& row) {
        row.resize(kWidth);
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t r = next();
            // The range varies from 1 to 2^24, so a height can be anything from exactly 0 to about
            // 8 million either way. Sums of two height differences still fit 32 bits.
            const int32_t scale = 1 << (r % 25);
            row[x] = (r >> 8) % 8 == 0 ? 1000 : static_cast<int32_t>(next() % static_cast<uint32_t>(scale)) - scale / 2;
        }
    };
    CImage8 lightMapImage;
    ASSERT_EQ(FillLightMap(&lightMapImage, 64), kSuccess);
    CImNav8 lightMap(&lightMapImage, nullptr);

    struct Case {
        const char* name;
        int32_t lights;  // 0: the default pair
        bool withLightMap;
    } cases[] = {
        {"default lights", 0, false},
        {"default lights, light map and tilt", 0, true},
        {"one light", 1, false},
        {"four lights", 4, true},
        {"six lights", 6, false},
    };
    for (const Case& c : cases) {
        zCArray<CLightSetup> lights;
        if (c.lights == 0) {
            ASSERT_EQ(SetDefaultLights(lights), kSuccess);
        } else {
            for (int32_t i = 0; i < c.lights; ++i) {
                // The top byte rises by 0x20 per light, from 0x40 to 0xE0 for the sixth, so the
                // sum doesn't overflow and the lights differ in diffuse share, falloff and
                // strength.
                CLightSetup light = FrontLight(0x40FFFFFF + 0x20000000u * static_cast<uint32_t>(i), 30 + i,
                                               10.0f + static_cast<float>(i) * 7.5f, 4.0f + static_cast<float>(i) * 50);
                light.SetDirection(static_cast<float>(i * 20 - 50), static_cast<float>(40 - i * 15), 60);
                EXPECT_EQ(kSuccess, lights.Add(light));
            }
            // Its float strength stays above zero, so a batch that looked only at the strength
            // would add a highlight that ShadePixel leaves out.
            lights.data[0].setting2 = 0;  // a light without highlights
        }
        CShadingSetup setup;
        setup.canvasWidth = kWidth;
        setup.canvasHeight = 40;
        setup.displayWidth = kWidth;
        setup.lights = &lights;
        setup.lightMap = c.withLightMap ? &lightMap : nullptr;
        SetCanvasTilt(setup, c.withLightMap);
        // Steps of 3 from 0 end at 39, so both the top and bottom rows of the canvas, with their
        // own edge rule, are among those tested.
        for (int32_t y = 0; y < setup.canvasHeight; y += 3) {
            std::vector<int32_t> hp, hm, hn, gp, gm, gn;
            heights(hp), heights(hm), heights(hn), heights(gp), heights(gm), heights(gn);
            std::vector<uint32_t> sheen(kWidth);
            // One highlight pixel serves two display pixels: 301 columns need indices 0 to 150,
            // hence the extra entry.
            std::vector<CPixel> display(kWidth), highlight(kWidth / 2 + 1);
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t r = next();
                // Full gloss and sheen often, so that sparkles reach the highlight row.
                const uint32_t gloss = r % 4 == 0 ? 255 : (r >> 2) & 255;
                const uint32_t sheenLevel = r % 3 == 0 ? 255 : (r >> 10) & 255;
                // Gloss sits from bit 16 up and sheen in the low byte. The reference unpacks them
                // the same way and adds 1 to sheen to get a weight of 1 to 256.
                sheen[x] = (gloss << 16) | sheenLevel;
                // About one pixel in sixteen is fully transparent; the others have an alpha bit
                // forced on, so both paths occur within one batch.
                display[x] = (r >> 20) % 16 == 0 ? next() & 0x00FFFFFF : next() | 0x10000000u;
            }
            for (size_t i = 0; i < highlight.size(); ++i) highlight[i] = 0xFF000000u | (next() & 0xFFFFFF);
            // The copies must be taken before ShadeSpan runs, as it overwrites both rows and the
            // reference has to start from the same colours.
            std::vector<CPixel> wantDisplay = display, wantHighlight = highlight;

            // The span begins at column 0 to 4 and ends at 296 to 300, so it sometimes includes
            // the canvas edges and sometimes leaves columns outside it.
            const int32_t first = static_cast<int32_t>(next() % 5);
            const int32_t last = kWidth - 1 - static_cast<int32_t>(next() % 5);
            const CShadingRow row{hp.data(), hm.data(), hn.data(), gp.data(),       gm.data(),
                                  gn.data(), sheen.data(), display.data(), highlight.data()};
            ShadeSpan(setup, row, y, first, last);

            const int32_t* p = y > 0 ? hp.data() : hm.data();
            const int32_t* pg = y > 0 ? gp.data() : gm.data();
            const int32_t* n = y < setup.canvasHeight - 1 ? hn.data() : hm.data();
            const int32_t* ng = y < setup.canvasHeight - 1 ? gn.data() : gm.data();
            for (int32_t x = first; x <= last; ++x) {
                const int32_t l = x == 0 ? 0 : (x == kWidth - 1 ? kWidth - 2 : x - 1);
                const int32_t r = x == 0 ? 1 : (x == kWidth - 1 ? kWidth - 1 : x + 1);
                const int32_t hx = (hm[l] - hm[r]) + (gm[l] - gm[r]);
                const int32_t hy = (p[x] - n[x]) + (pg[x] - ng[x]);
                // Tilt grows with the distance from the centre column, found by integer division:
                // 301 / 2 = 150, so column 150 gets none.
                const double dx = hx - static_cast<double>(x - kWidth / 2) * setup.tiltX;
                const double dy = hy - static_cast<double>(y - setup.canvasHeight / 2) * setup.tiltY;
                // Columns 2i and 2i + 1 both change highlight i, the second starting from what the
                // first left. The loop must run left to right for the result to match.
                wantDisplay[x] = ShadePixel(lights, NormalFromGradient(dx, dy), wantDisplay[x], setup.lightMap,
                                            sheen[x] >> 16, (sheen[x] & 255) + 1, &wantHighlight[x >> 1]);
            }
            // All columns are compared, not just the span, so a batch that writes past either end
            // is caught.
            for (int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(Hex(display[x]), Hex(wantDisplay[x])) << c.name << ", row " << y << ", column " << x;
            for (size_t i = 0; i < highlight.size(); ++i)
                ASSERT_EQ(Hex(highlight[i]), Hex(wantHighlight[i])) << c.name << ", row " << y << ", highlight " << i;
        }
    }
}

TEST(ReliefShading, CanvasTiltLeansNormalsOnlyWithALightMap) {
    CShadingSetup setup;
    setup.canvasWidth = 1000;
    setup.canvasHeight = 1;
    SetCanvasTilt(setup, true);
    // The tilt is -240000 divided by half the width and then by 87: -240000 / 500 / 87 is about
    // -5.52 per column.
    EXPECT_NEAR(setup.tiltX, -240000.0 / 500 / 87, 1e-3);
    EXPECT_EQ(setup.tiltY, 0.0) << "a canvas one pixel high has no half height to divide by";
    SetCanvasTilt(setup, false);
    EXPECT_EQ(setup.tiltX, 0.0);
}

// A 32-bit image of w x h filled from a list of grey levels (row by row), opaque.
void GreyImage(CImage& image, int32_t w, int32_t h, const std::vector<uint32_t>& levels) {
    // The list must hold at least w x h levels. Multiplying by 0x010101 copies a level into all
    // three colour channels.
    ASSERT_EQ(image.SetSize(w, h), kSuccess);
    CImNav nav(&image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) nav.At(x, y) = 0xFF000000u | levels[y * w + x] * 0x010101u;
}

std::vector<uint32_t> Levels(const CImage& image) {
    // The navigator takes a non-const image; the cast is only for that, and the pixels are just
    // read.
    CImNav nav(const_cast<CImage*>(&image), nullptr);
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) out.push_back(nav.At(x, y) & 0xFF);
    return out;
}

// The blur weighs a pixel and its two neighbours 1, 2, 1 over 4, first across and then down,
// cutting fractions. The 255 becomes 63, 127, 63 across, and going down 127 gives 31, 63, 31 and
// 63 gives 15, 31, 15.
TEST(ReliefShading, BlurGlowSpreadsBrightPixelsAndGatesTheRest) {
    CImage src, dst;
    GreyImage(src, 3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0});
    GreyImage(dst, 3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 9});
    {
        CImNav s(&src, nullptr), d(&dst, nullptr);
        EXPECT_EQ(BlurGlow(d, s, 0), 1);
    }
    EXPECT_EQ(Levels(dst), (std::vector<uint32_t>{15, 31, 15, 31, 63, 31, 15, 31, 15}));
    {
        // Gated: only the bright pixel's neighbours blur across (the pixel itself is not
        // tested); their 63 is not bright enough (189) to pass the gate downwards.
        CImNav s(&src, nullptr), d(&dst, nullptr);
        EXPECT_EQ(BlurGlow(d, s, 1), 1);
    }
    // The previous result is replaced by zeros, so a gated pixel is cleared and not left as it
    // was.
    EXPECT_EQ(Levels(dst), (std::vector<uint32_t>(9, 0)));
    {
        CImage dark;
        GreyImage(dark, 3, 3, {60, 60, 60, 60, 63, 60, 60, 60, 60});
        CImNav s(&dark, nullptr), d(&dst, nullptr);
        EXPECT_EQ(BlurGlow(d, s, 1), 0) << "nothing above 191";
    }
    {
        // In place, every neighbour is read before the pass changed it.
        GreyImage(dst, 3, 1, {0, 200, 100});
        CImNav d(&dst, nullptr);
        EXPECT_EQ(BlurGlow(d, d, 0), 1);
        // An edge pixel stands in for its absent neighbour: the last is (200 + 2 x 100 + 100) / 4
        // = 125. The middle is (0 + 2 x 200 + 100) / 4 = 125; had it read the 50 already written
        // on its left, it would be 137.
        EXPECT_EQ(Levels(dst), (std::vector<uint32_t>{50, 125, 125}));
    }
}

TEST(ReliefShading, GlowIsAddedInsideTheSpansOnly) {
    // Display 8 x 4; highlight and glow images (8 / 2 + 2) x (4 / 2 + 2).
    CImage display, highlights, glow;
    ASSERT_EQ(display.SetSize(8, 4), kSuccess);
    GreyImage(highlights, 6, 4, std::vector<uint32_t>(24, 0));
    GreyImage(glow, 6, 4, std::vector<uint32_t>(24, 0));
    auto fillDisplay = [&] {
        CImNav nav(&display, nullptr);
        nav.Fill(0x80102030);
        // One pixel is already opaque white, to show that adding glow to a full channel doesn't
        // wrap round and that its alpha stays.
        nav.At(3, 0) = 0xFFFFFFFF;
    };
    fillDisplay();
    const zCRect rect(0, 0, 6, 4);
    // Row 1 has an empty span, written as a first column beyond any last. Rows 2 and 3 have full
    // spans but lie outside the rows 0 to 1 passed to ApplyGlow, so they must stay unchanged as
    // well.
    const int32_t first[4] = {2, 0x7FFFFFFF, 0, 0};
    const int32_t last[4] = {4, -1, 7, 7};
    ASSERT_EQ(ApplyGlow(&display, &highlights, &glow, rect, 0, 1, first, last), kSuccess);
    {
        CImNav nav(&display, nullptr);
        EXPECT_EQ(nav.At(2, 0), 0x80102030u) << "no bright highlight: the display is not changed";
    }

    GreyImage(highlights, 6, 4, std::vector<uint32_t>(24, 255));
    // The display isn't refilled, which works because the first call left it untouched.
    ASSERT_EQ(ApplyGlow(&display, &highlights, &glow, rect, 0, 1, first, last), kSuccess);
    CImNav nav(&display, nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Column 3 is within the span but is left out here because its starting colour, and so
            // its alpha, differs from the others.
            const bool inSpan = y == 0 && x >= 2 && x <= 4 && x != 3;
            const uint32_t expected = (y == 0 && x == 3) ? 0xFFFFFFFF : (inSpan ? 0x80FFFFFF : 0x80102030);
            EXPECT_EQ(Hex(nav.At(x, y)), Hex(expected)) << x << "," << y;
        }
}

TEST(LightMap, LevelsFollowTheSurfaceOrientation) {
    const int32_t n = kLightMapSize;
    // The middle of the map is the level that flat paint reads, so it serves as the baseline for
    // the slopes compared with it.
    const int32_t centre = LightMapLevel(n / 2, n / 2, n);
    // Facing the key light (upper left in the image) is brighter than facing away.
    EXPECT_GT(LightMapLevel(n / 4, n / 4, n), centre);
    EXPECT_LT(LightMapLevel(3 * n / 4, 3 * n / 4, n), centre);
    // Flat paint keeps most of its colour; nothing goes black.
    EXPECT_GT(centre, 200);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) ASSERT_GE(LightMapLevel(x, y, n), 80) << x << "," << y;

    CImage8 map;
    ASSERT_EQ(FillLightMap(&map, n), kSuccess);
    CImNav8 nav(&map, nullptr);
    ASSERT_EQ(nav.width, n);
    EXPECT_EQ(nav.At(5, 9), LightMapLevel(5, 9, n));
    // A map of size 1 has no second level to interpolate towards, and the call refuses it with an
    // error.
    EXPECT_EQ(FillLightMap(&map, 1), kBadParameter);
}

}  // namespace
