/*
 * Checks the layer blend modes in their 8-bit, 64-bit and mono forms. Results are compared with
 * hand-computed values, with a plain reference implementation over many pixel pairs, and with
 * properties such as Under being Over with its arguments swapped. Dissolve draws from the global
 * gDissolveRandom, so tests that involve it must set that state before they compare. The last test
 * ties the three function tables to GetBlendFunction and WithLayerMixMode.
 */
#include "framework/imaging/blend/CLayerMix.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/framework/imaging/blend/LayerMixReference.h"

namespace {

using namespace pixeltest;

std::string Hex64(const CPixel64& p) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(p.Value()));
    return text;
}

// Indexed by mode number and used only in failure messages, so the order has to follow the mode
// tables.
const char* const kModeNames[kLayerMixModeCount] = {
    "Over",          "Under",       "Into",           "Replace",    "Dissolve",      "Multiply",
    "MultiplyNorm",  "Screen",      "ScreenNorm",     "Lighten",    "Darken",        "Dodge",
    "Burn",          "SoftLight",   "HardLight",      "Procedural", "ProceduralInv", "Extrapolate",
    "ExtrapolateInv", "Overlay",    "Difference",     "DifferenceInv", "Similarity", "SimilarityInv",
    "Hue",           "Saturation",  "Brightness",     "Colour",
};

// Keeps the reference's Dissolve state in step with the library's.
void SyncDissolve(const LayerMixReference& ref) {
    // Must run before ref.Blend, which moves the reference's state on. The library function then
    // starts from the state the reference had, and both make the same draw. Called after Blend, it
    // would leave the library one draw ahead.
    gDissolveRandom.w0 = ref.s;
    gDissolveRandom.w1 = ref.t;
}

// Every mode, 8-bit form, on three pairs: translucent over translucent, opaque over
// opaque, and a transparent source. Values worked out from the formulas separately.
TEST(LayerMix, HandComputedRows) {
    const CPixel pairs[3][2] = {
        {0x80C04020, 0xC0206080}, {0xFFC04020, 0xFF206080}, {0x00C04020, 0x7F206080}};
    // Mode 4, Dissolve, is left out because its result depends on the random state. As an example,
    // Multiply on the opaque pair gives red 0xC0 * 0x20 / 256 = 24, or 0x18. With the transparent
    // source the destination comes back unchanged, except for Replace, which returns the source,
    // and mode 13, whose red moves by one.
    struct Row { int mode; std::array<CPixel, 3> expected; } rows[] = {
        {0, {0xE07C4D49, 0xFFC04020, 0x7F206080}},  {1, {0xE0365B72, 0xFF206080, 0x7F206080}},
        {2, {0xD8685155, 0xFFC04020, 0x7F206080}},  {3, {0x80C04020, 0xFFC04020, 0x00C04020}},
        {5, {0xC01C3C48, 0xFF181810, 0x7F206080}},  {6, {0xC0284850, 0xFF303020, 0x7F206080}},
        {7, {0xC0747488, 0xFFC98991, 0x7F206080}},  {8, {0xC0593951, 0xFF921323, 0x7F206080}},
        {9, {0xC0706080, 0xFFC06080, 0x7F206080}},  {10, {0xC0205050, 0xFF204020, 0x7F206080}},
        {11, {0xFF517089, 0xFF828092, 0x7F206080}}, {12, {0xFF103040, 0xFF000000, 0x7F206080}},
        {13, {0xC0285168, 0xFF2E4250, 0x7F216080}}, {14, {0xC0584850, 0xFF903021, 0x7F206080}},
        {15, {0xC0284851, 0xFF303022, 0x7F206080}}, {16, {0xC0594850, 0xFF923020, 0x7F206080}},
        {17, {0xC00070B0, 0xFF0080E0, 0x7F206080}}, {18, {0xC0C04020, 0xFFFF2000, 0x7F206080}},
        {19, {0xC0284850, 0xFF303021, 0x7F206080}}, {20, {0xC0604070, 0xFFA02060, 0x7F206080}},
        {21, {0xC03F9F8F, 0xFF5FDF9F, 0x7F206080}}, {22, {0xC01F5F6F, 0xFF1F5F5F, 0x7F206080}},
        {23, {0xC0808090, 0xFFE0A0A0, 0x7F206080}}, {24, {0xFF504A50, 0xFF803420, 0x7F206080}},
        {25, {0xFF105580, 0xFF004B80, 0x7F206080}}, {26, {0xFF4080A0, 0xFF60A0C0, 0x7F206080}},
        {27, {0xFF503030, 0xFF800000, 0x7F206080}},
    };
    for (const Row& row : rows) {
        const LayerMixFn fn = GetBlendFunction(row.mode);
        ASSERT_NE(fn, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Hex(fn(pairs[i][0], pairs[i][1])), Hex(row.expected[i]))
                << kModeNames[row.mode] << " pair " << i;
        }
    }
}

// Six alphas times nine colours plus 60 generated pixels make 114, so each mode is tried on 114 *
// 114 = 12996 pairs. The fixed seed keeps failures repeatable.
std::vector<CPixel> Pixels8() {
    const int64_t alphas[] = {0, 1, 127, 128, 254, 255};
    const CPixel colours[] = {0x000000, 0xFFFFFF, 0x808080, 0x7F7F7F, 0xFF0000,
                              0x00FF80, 0x123456, 0xC8FE01, 0x40A0E0};
    std::vector<CPixel> out;
    for (int64_t a : alphas) {
        for (CPixel c : colours) out.push_back(Make(a, 0, 0, 0) | c);
    }
    Pixels gen(21);
    for (int i = 0; i < 60; ++i) out.push_back(gen.Next());
    return out;
}

std::vector<CPixel64> Pixels64() {
    const uint16_t alphas[] = {0, 1, 257, 32767, 32768, 65279, 65534, 65535};
    const std::array<uint16_t, 3> colours[] = {
        {0, 0, 0},          {65535, 65535, 65535}, {32768, 32768, 32768}, {32767, 32767, 32767},
        {65535, 0, 0},      {0, 65535, 32896},     {4660, 13398, 22136},  {51400, 65278, 1},
        {16384, 40000, 57000}, {1, 65534, 32769}};
    std::vector<CPixel64> out;
    for (uint16_t a : alphas) {
        for (const auto& c : colours) out.emplace_back(a, c[0], c[1], c[2]);
    }
    Pixels gen(22);
    for (int i = 0; i < 40; ++i) {
        // The two draws are separate declarators, so x is drawn before y. Inside one expression
        // the order would be open and the samples could differ between compilers.
        const uint32_t x = gen.Next(), y = gen.Next();
        out.push_back(CPixel64::FromValue((uint64_t{x} << 32) | y));
    }
    return out;
}

std::vector<uint32_t> PixelsMono() {
    const uint32_t alphas[] = {0, 1, 257, 32767, 32768, 65279, 65534, 65535};
    const uint32_t levels[] = {0, 1, 16383, 16384, 32767, 32768, 32769, 50000, 65534, 65535};
    std::vector<uint32_t> out;
    for (uint32_t a : alphas) {
        // A mono pixel keeps its alpha in the high 16 bits and its level in the low 16.
        for (uint32_t l : levels) out.push_back((a << 16) | l);
    }
    Pixels gen(23);
    for (int i = 0; i < 40; ++i) out.push_back(gen.Next());
    return out;
}

// Each form against the plain reference for every pair of sample pixels: transparent,
// barely visible, half, nearly opaque and opaque alphas on both sides, and the channel
// values where the formulas branch or clamp.
TEST(LayerMix, EveryModeMatchesTheFormulasIn8Bit) {
    const std::vector<CPixel> pixels = Pixels8();
    LayerMixReference ref(Form::k8);
    for (int mode = 0; mode < kLayerMixModeCount; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        // Reads the table directly; the ModeTable test shows that GetBlendFunction returns the
        // same entries.
        const LayerMixFn fn = kLayerMixFunctions[mode];
        for (CPixel a : pixels) {
            for (CPixel b : pixels) {
                SyncDissolve(ref);
                const Px expected = ref.Blend(mode, FromPixel(a), FromPixel(b));
                // Checks the reference before it is packed into a pixel, where a value out of
                // range could spill into the next channel and blur the cause of a failure.
                for (int64_t c : expected.c) ASSERT_TRUE(c >= 0 && c <= 255) << Hex(a) << " " << Hex(b);
                ASSERT_EQ(Hex(fn(a, b)), Hex(ToPixel(expected))) << Hex(a) << " onto " << Hex(b);
            }
        }
    }
}

TEST(LayerMix, EveryModeMatchesTheFormulasIn64Bit) {
    const std::vector<CPixel64> pixels = Pixels64();
    LayerMixReference ref(Form::k64);
    for (int mode = 0; mode < kLayerMixModeCount; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        const LayerMix64Fn fn = kLayerMix64Functions[mode];
        for (const CPixel64& a : pixels) {
            for (const CPixel64& b : pixels) {
                SyncDissolve(ref);
                const Px expected = ref.Blend(mode, From64(a), From64(b));
                for (int64_t c : expected.c) ASSERT_TRUE(c >= 0 && c <= 65535) << Hex64(a) << " " << Hex64(b);
                ASSERT_EQ(Hex64(fn(a, b)), Hex64(To64(expected))) << Hex64(a) << " onto " << Hex64(b);
            }
        }
    }
}

TEST(LayerMix, EveryModeMatchesTheFormulasInMono) {
    const std::vector<uint32_t> pixels = PixelsMono();
    LayerMixReference ref(Form::kMono);
    for (int mode = 0; mode < kLayerMixModeCount; ++mode) {
        SCOPED_TRACE(kModeNames[mode]);
        const LayerMixMonoFn fn = kLayerMixMonoFunctions[mode];
        for (uint32_t a : pixels) {
            for (uint32_t b : pixels) {
                SyncDissolve(ref);
                const Px expected = ref.Blend(mode, FromMono(a), FromMono(b));
                // There is one level per mono pixel, so only the first entry is checked.
                ASSERT_TRUE(expected.c[0] >= 0 && expected.c[0] <= 65535) << Hex(a) << " " << Hex(b);
                ASSERT_EQ(Hex(fn(a, b)), Hex(ToMono(expected))) << Hex(a) << " onto " << Hex(b);
            }
        }
    }
}

// Goes through all 65536 alpha pairs. White over white has to stay exactly white, which shows
// rounding losses in the weights, and the result's alpha may not fall below either input.
TEST(LayerMix, OverKeepsItsPromises) {
    for (int64_t a = 0; a < 256; ++a) {
        for (int64_t d = 0; d < 256; ++d) {
            const CPixel out = CLayerMix::Over(Make(a, 255, 255, 255), Make(d, 255, 255, 255));
            ASSERT_EQ(out & 0xFFFFFF, 0xFFFFFFu) << a << "," << d;
            ASSERT_GE(Ch(out, 0), std::max(a, d)) << a << "," << d;
            ASSERT_EQ(CLayerMix::Under(Make(a, 10, 200, 30), Make(d, 250, 5, 99)),
                      CLayerMix::Over(Make(d, 250, 5, 99), Make(a, 10, 200, 30)));
        }
    }
    EXPECT_EQ(Hex(CLayerMix::Over(0xFF123456, 0x80ABCDEF)), Hex(0xFF123456));
    // Over a fully transparent destination even a barely visible source keeps its exact colour, so
    // nothing of the hidden colour ABCDEF shows through.
    EXPECT_EQ(Hex(CLayerMix::Over(0x01123456, 0x00ABCDEF)), Hex(0x01123456));
    EXPECT_EQ(Hex(CLayerMix::Over(0x01123456, 0xFFABCDEF) & 0xFF000000), Hex(0xFF000000));
    EXPECT_EQ(Hex(CLayerMix::Into(0xFF123456, 0x00ABCDEF)), Hex(0x00ABCDEF));
    EXPECT_EQ(Hex(CLayerMix::Into(0x80123456, 0xFFABCDEF)),
              Hex(CLayerMix::Over(0x80123456, 0xFFABCDEF)));
    // In the 16-bit forms the two weights may sum to one less than the output alpha, so
    // white can come out one step short; the mono weights may overshoot and are limited.
    const CPixel64 white64(40000, 65535, 65535, 65535);
    EXPECT_EQ(CLayerMix::Over64(CPixel64(20000, 65535, 65535, 65535), white64).red, 65534);
    // 0x4E20 and 0x9C40 are 20000 and 40000, the alphas of the 64-bit check above, yet here white
    // stays at 0xFFFF.
    EXPECT_EQ(CLayerMix::OverMono(0x4E20FFFF, 0x9C40FFFF) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(CLayerMix::OverMono((998u << 16) | 0xFFFF, (27749u << 16) | 0xFFFF) & 0xFFFF, 0xFFFFu);
}

// Each row pins a result that a tidier formula would change. Multiplying by white lowers each
// channel by one, so 0x01 becomes 0x00. The Brightness row fits a shift by the difference of the
// largest channels, 0x20 - 0x80: blue lands on 0x20 and the two 0x40 channels stop at 0.
TEST(LayerMix, EdgeCasesOfTheChannelModes) {
    struct Row { const char* name; LayerMixFn fn; CPixel a, b, expected; } rows[] = {
        {"white multiply takes one step", CLayerMix::Multiply, 0xFFFFFFFF, 0x80FF8001, 0x80FE7F00},
        {"mid-grey MultiplyNorm is neutral", CLayerMix::MultiplyNorm, 0xFF808080, 0x40FF8001, 0x40FF8001},
        {"ScreenNorm stops 1/128 short", CLayerMix::ScreenNorm, 0xFFFFFFFF, 0xFF000000, 0xFFFEFEFE},
        {"ScreenNorm black on black", CLayerMix::ScreenNorm, 0xFF000000, 0xFF000000, 0xFF000000},
        {"Dodge opaque on translucent", CLayerMix::Dodge, 0xFF808080, 0x40404040, 0xFF818181},
        {"Dodge transparent source", CLayerMix::Dodge, 0x00FFFFFF, 0x40404040, 0x40404040},
        {"Burn opaque on translucent", CLayerMix::Burn, 0xFF808080, 0x40C0C0C0, 0xFF818181},
        {"Burn transparent source", CLayerMix::Burn, 0x00000000, 0x40C0C0C0, 0x40C0C0C0},
        {"SoftLight acts at alpha 0", CLayerMix::SoftLight, 0x00FFFFFF, 0x80808080, 0x80818181},
        {"Hue grey source", CLayerMix::Hue, 0xFF808080, 0x40123456, 0x40123456},
        {"Saturation grey destination", CLayerMix::Saturation, 0xFFFF0000, 0x40777777, 0x40777777},
        {"Brightness opaque", CLayerMix::Brightness, 0xFF200000, 0x40404080, 0xFF000020},
        {"Colour transparent source", CLayerMix::Colour, 0x00FF0000, 0x40404080, 0x40404080},
        {"Replace", CLayerMix::Replace, 0x00ABCDEF, 0xFF000000, 0x00ABCDEF},
    };
    for (const Row& row : rows) EXPECT_EQ(Hex(row.fn(row.a, row.b)), Hex(row.expected)) << row.name;

    // The 16-bit Dodge and Burn and the mono Dodge, Burn and Brightness keep the alpha.
    const CPixel64 dst(16384, 30000, 40000, 50000);
    const CPixel64 src(65535, 40000, 20000, 1000);
    // The source is opaque, so blending the alphas would give 65535, just as the 8-bit Dodge row
    // above turns 0x40 into 0xFF.
    for (LayerMix64Fn fn : {CLayerMix::Dodge64, CLayerMix::Burn64, CLayerMix::Hue64,
                            CLayerMix::Saturation64, CLayerMix::Brightness64, CLayerMix::Colour64}) {
        EXPECT_EQ(fn(src, dst).alpha, 16384);
    }
    for (LayerMixMonoFn fn : {CLayerMix::DodgeMono, CLayerMix::BurnMono, CLayerMix::BrightnessMono}) {
        EXPECT_EQ(fn(0xFFFF8000, 0x40001234) >> 16, 0x4000u);
    }
    // With an opaque source the level is simply the source's 0x8000, under the destination's
    // alpha.
    EXPECT_EQ(CLayerMix::BrightnessMono(0xFFFF8000, 0x40001234), 0x40008000u);
}

// The source wins when its alpha is at least the drawn r. With r = 68, alpha 0x44 (68) wins and
// gives the source's colour with the destination's alpha 0x80, while 0x43 (67) leaves the
// destination as it was. The state is reset in between so that both calls see the same draw.
TEST(LayerMix, DissolveDrawsFromOneSharedState) {
    gDissolveRandom = RandomState{};
    // First draw: s = 214013, t = 0x9E3779B9, r = 68.
    EXPECT_EQ(Hex(CLayerMix::Dissolve(0x44FF0000, 0x800000FF)), Hex(0x80FF0000));
    EXPECT_EQ(gDissolveRandom.w0, 214013u);
    EXPECT_EQ(gDissolveRandom.w1, 0x9E3779B9u);
    gDissolveRandom = RandomState{};
    EXPECT_EQ(Hex(CLayerMix::Dissolve(0x43FF0000, 0x800000FF)), Hex(0x800000FF));

    // Every form advances the same state once per call, whatever the outcome.
    gDissolveRandom = RandomState{};
    LayerMixReference ref(Form::k8);
    // The reference draws 100 times and the three library forms 50 + 30 + 20 = 100 times. Equal
    // states afterwards show that no call skips its draw, even with a fully transparent source.
    for (int i = 0; i < 100; ++i) ref.Blend(4, Px{}, Px{});
    for (int i = 0; i < 50; ++i) CLayerMix::Dissolve(0, 0);
    for (int i = 0; i < 30; ++i) CLayerMix::Dissolve64(CPixel64(), CPixel64());
    for (int i = 0; i < 20; ++i) CLayerMix::DissolveMono(0, 0);
    EXPECT_EQ(gDissolveRandom.w0, ref.s);
    EXPECT_EQ(gDissolveRandom.w1, ref.t);

    // An opaque source always wins and keeps the destination's alpha.
    for (int i = 0; i < 1000; ++i) {
        // The state is not reset, so this covers 1000 successive draws.
        ASSERT_EQ(Hex(CLayerMix::Dissolve(0xFF123456, 0x40ABCDEF)), Hex(0x40123456));
    }
}

// Numbers outside 0 to 27 have to give a null function, so a caller can test the result instead of
// checking the mode first.
TEST(LayerMix, ModeTable) {
    struct Row { int32_t mode; LayerMixFn expected; } rows[] = {
        {-1, nullptr}, {28, nullptr}, {INT32_MIN, nullptr}, {1000, nullptr},
        {0, CLayerMix::Over}, {5, CLayerMix::Multiply}, {27, CLayerMix::Colour},
    };
    for (const Row& row : rows) EXPECT_EQ(GetBlendFunction(row.mode), row.expected) << row.mode;

    for (int32_t mode = 0; mode < kLayerMixModeCount; ++mode) {
        LayerMixFn pixel = nullptr;
        LayerMix64Fn pixel64 = nullptr;
        LayerMixMonoFn mono = nullptr;
        // WithLayerMixMode turns a run-time number into a type: the lambda receives an object
        // whose type carries the mode and its three functions as static members. They are copied
        // out here because that type is known only inside the lambda.
        EXPECT_TRUE(WithLayerMixMode(mode, [&](auto m) {
            EXPECT_EQ(decltype(m)::kMode, mode);
            pixel = decltype(m)::Pixel;
            pixel64 = decltype(m)::Pixel64;
            mono = decltype(m)::PixelMono;
        }));
        EXPECT_EQ(pixel, GetBlendFunction(mode)) << kModeNames[mode];
        EXPECT_EQ(pixel64, kLayerMix64Functions[mode]) << kModeNames[mode];
        EXPECT_EQ(mono, kLayerMixMonoFunctions[mode]) << kModeNames[mode];
    }
    bool called = false;
    // A mode out of range is reported by the return value alone, and the callback must not run.
    EXPECT_FALSE(WithLayerMixMode(28, [&](auto) { called = true; }));
    EXPECT_FALSE(WithLayerMixMode(-1, [&](auto) { called = true; }));
    EXPECT_FALSE(called);
}

}  // namespace
