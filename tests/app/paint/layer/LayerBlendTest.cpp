/*
 * Pins the exact pixels that layer blending yields by comparing whole 32-bit results with worked
 * values. A mode and an over-base number go into SelectLayerBlend, and the selection it returns
 * carries a blend function that takes destination, source, gamma tables and seed. The mode rules
 * are checked first on opaque pixels, where the rule's value comes through bare, then on
 * translucent ones, where fading and the over-base join in. Later tests cover dissolve noise,
 * selections built on an earlier one, two selections used in turn, and the arithmetic for alpha
 * and height.
 */
#include "app/paint/layer/LayerBlend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Pixels are compared as text so that a failing check prints 0xFF800000 rather than a decimal
// number. The width is fixed at eight digits, so equal text means equal pixels; with its
// terminator the text takes 11 of the 16 bytes.
std::string Hex(CPixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", p);
    return text;
}

// The multiplication copies v into all three colour bytes: 100 is 0x64 and gives 0x646464. v must
// stay within 255, or its upper bits would carry into the next channel.
CPixel Grey(uint32_t alpha, uint32_t v) { return (alpha << 24) | (v * 0x010101u); }

// One pixel through a selection.
CPixel Apply(const LayerBlendSelection& selection, CPixel d, CPixel s, uint32_t seed = 0) {
    // The result starts as a recognisable wrong value, so a blend function that leaves r unwritten
    // fails its check instead of passing on leftover memory.
    CPixel r = 0x12345678;
    selection.blend(r, d, s, PaintGammaTables(), seed);
    return r;
}

class LayerBlend : public ::testing::Test {
protected:
    static CPixel Blend(int32_t mode, int32_t overBase, CPixel d, CPixel s, uint32_t seed = 0) {
        return Apply(SelectLayerBlend(mode, overBase), d, s, seed);
    }
};

// Opaque grey source over opaque grey destination: the rule's value in every channel.
TEST_F(LayerBlend, ChannelRulesOfEveryModeOnOpaquePixels) {
    // The rows pin rounding as well as the rule. Mode 7 matches s * d / 256 rounded down, so 255
    // with 255 gives 65025 / 256 = 254. Mode 18 adds and stops at 255: 100 + 250 gives 255, 100 +
    // 60 gives 160. Mode 22 is a threshold on the sum: 1 + 254 = 255 gives 255, while 128 + 126 =
    // 254 gives 0.
    struct Row {
        int32_t mode;
        uint32_t s, d, expected;
    } rows[] = {
        {1, 0, 255, 0}, {1, 255, 0, 0}, {1, 100, 250, 100}, {1, 255, 255, 255},
        {2, 0, 0, 0}, {2, 0, 255, 255}, {2, 200, 60, 200},
        {7, 255, 255, 254}, {7, 100, 250, 97}, {7, 0, 255, 0},
        {8, 0, 0, 1}, {8, 128, 127, 192}, {8, 255, 0, 255},
        {10, 0, 255, 255}, {10, 255, 0, 0}, {10, 200, 60, 94}, {10, 128, 127, 127}, {10, 127, 128, 128},
        {11, 0, 255, 1}, {11, 255, 0, 254}, {11, 200, 60, 170}, {11, 1, 254, 3},
        {12, 0, 255, 255}, {12, 200, 60, 86}, {12, 255, 128, 192}, {12, 128, 127, 127},
        {13, 100, 250, 150}, {13, 255, 255, 0}, {13, 1, 254, 253},
        {14, 255, 255, 2}, {14, 200, 60, 167}, {14, 0, 255, 255},
        {15, 255, 0, 255}, {15, 0, 0, 0}, {15, 0, 255, 255}, {15, 100, 60, 99},
        {16, 0, 255, 0}, {16, 100, 250, 243}, {16, 200, 60, 6}, {16, 255, 255, 255},
        {17, 100, 250, 95}, {17, 200, 60, 5}, {17, 0, 255, 0}, {17, 255, 255, 255},
        {18, 100, 250, 255}, {18, 100, 60, 160}, {18, 0, 0, 0},
        {19, 0, 255, 0}, {19, 255, 0, 255}, {19, 1, 254, 127}, {19, 200, 60, 139}, {19, 100, 250, 249},
        {20, 100, 250, 195}, {20, 200, 60, 205}, {20, 0, 255, 0}, {20, 255, 0, 255},
        {21, 255, 0, 255}, {21, 100, 250, 200}, {21, 200, 60, 145}, {21, 1, 254, 2},
        {22, 100, 250, 255}, {22, 1, 254, 255}, {22, 0, 254, 0}, {22, 128, 126, 0},
    };
    for (const Row& row : rows) {
        // Rows list the source before the destination, but Blend takes the destination first.
        // Swapping them would break modes that are not symmetric: in mode 10, s 0 on d 255 gives
        // 255 and s 255 on d 0 gives 0.
        EXPECT_EQ(Hex(Blend(row.mode, kOverBaseFull, Grey(255, row.d), Grey(255, row.s))),
                  Hex(Grey(255, row.expected)))
            << "mode " << row.mode << " s " << row.s << " d " << row.d;
    }
}

TEST_F(LayerBlend, ChannelsAreBlendedSeparately) {
    // The three channels differ in both pixels, so a value leaking from one into another would
    // show. In blue, multiply gives 0x80 * 0x40 / 256 = 0x20, screen gives 255 - 127 * 191 / 256 =
    // 0xA1, and difference gives 0x80 - 0x40 = 0x40.
    const CPixel s = 0xFF00FF80;
    const CPixel d = 0xFFFF0040;
    EXPECT_EQ(Hex(Blend(kLayerBlendMultiply, kOverBaseFull, d, s)), Hex(0xFF000020));
    EXPECT_EQ(Hex(Blend(kLayerBlendScreen, kOverBaseFull, d, s)), Hex(0xFFFFFFA1));
    EXPECT_EQ(Hex(Blend(kLayerBlendDifference, kOverBaseFull, d, s)), Hex(0xFFFFFF40));
}

// Partly transparent pixels: the rule's colour fades toward the source where the
// destination is translucent, then the over-base lays it on in linear light.
TEST_F(LayerBlend, TranslucentPixelsGoThroughTheOverBase) {
    // In the first row multiply gives about 0x7F, and the half-transparent destination fades that
    // half way to the white source, hence 0xBF. Half black on white gives 0xA9 rather than a
    // middle grey because the mix is done in linear light. For two alphas of 0x80 the full
    // over-base yields 0xC0, the opaque one 0xFF, and the copy one keeps the source's 0x80.
    struct Row {
        const char* name;
        int32_t mode, overBase;
        CPixel d, s, expected;
    } rows[] = {
        {"multiply white onto half-transparent grey", 7, kOverBaseFull, 0x80808080, 0xFFFFFFFF, 0xFFBFBFBF},
        {"half black darkens white in linear light", 1, kOverBaseFull, 0xFFFFFFFF, 0x80000000, 0xFFA9A9A9},
        {"opaque over-base on an opaque destination", 1, kOverBaseOpaque, 0xFFFFFFFF, 0x80000000, 0xFFA9A9A9},
        {"both half transparent, full over", 2, kOverBaseFull, 0x800000FF, 0x80FF0000, 0xC0C900B1},
        {"both half transparent, opaque over", 2, kOverBaseOpaque, 0x800000FF, 0x80FF0000, 0xFFAA00C6},
        {"copy over-base keeps the faded blend", 2, kOverBaseCopy, 0x800000FF, 0x80FF0000, 0x80FF007F},
        {"multiply of two translucent colours", 7, kOverBaseFull, 0x40C08020, 0xC0204080, 0xD0363F60},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Hex(Blend(row.mode, row.overBase, row.d, row.s)), Hex(row.expected)) << row.name;
    }
}

TEST_F(LayerBlend, TransparentEndsShortCutEveryMode) {
    // The colour bytes under a zero alpha are deliberately not black, so any use of them would
    // alter the result.
    const CPixel d = 0xC0336699;
    const CPixel s = 0x00FFEEDD;
    for (int32_t mode = 0; mode <= 27; ++mode) {
        EXPECT_EQ(Hex(Blend(mode, kOverBaseFull, d, s)), Hex(d)) << "transparent source, mode " << mode;
        // Dissolve never passes on a partial alpha: it writes the source as opaque or drops it, so
        // the source cannot come back with its 0x9A.
        if (mode == kLayerBlendDissolve) continue;
        const CPixel source = 0x9A123456;
        EXPECT_EQ(Hex(Blend(mode, kOverBaseFull, 0x00FFFFFF, source)), Hex(source))
            << "transparent destination, mode " << mode;
    }
}

TEST_F(LayerBlend, AliasModesAndPlainOverComputeAlike) {
    const CPixel pixels[] = {0xFF808080, 0x80FF2040, 0xC0102030, 0xFFFFFFFF, 0x40000000, 0xFF00FF00};
    struct Pair {
        // The first number is the alias and the second the mode it must equal. Both sides run
        // through the same code path, so no expected pixels have to be written out.
        int32_t mode, same;
    } pairs[] = {{23, 8}, {24, 17}, {25, 7}};
    for (CPixel d : pixels) {
        for (CPixel s : pixels) {
            for (const Pair& p : pairs) {
                EXPECT_EQ(Blend(p.mode, kOverBaseFull, d, s), Blend(p.same, kOverBaseFull, d, s))
                    << "mode " << p.mode << " d " << Hex(d) << " s " << Hex(s);
            }
            // Plain over, called directly, is the reference. Besides mode 0 the loop below takes
            // 26, 40 and -1, so numbers outside the known modes must also end in plain over.
            CPixel over;
            GammaBlendPixelOverTo(over, d, s, PaintGammaTables());
            for (int32_t mode : {0, 26, 40, -1}) {
                EXPECT_EQ(Hex(Blend(mode, kOverBaseFull, d, s)), Hex(over))
                    << "mode " << mode << " d " << Hex(d) << " s " << Hex(s);
            }
            EXPECT_EQ(Blend(kLayerBlendNormal, kOverBaseCopy, d, s), s);
        }
    }
}

TEST_F(LayerBlend, HslAndYuvModes) {
    // Each expected colour follows from which part is taken from the source. Red's hue with dark
    // green's saturation and lightness is 0x800000. Taking a grey's saturation turns pure red into
    // the grey of its lightness, half of 255 rounded to 0x80.
    struct Row {
        const char* name;
        int32_t mode;
        CPixel d, s, expected;
    } rows[] = {
        {"hue of red onto dark green", 3, 0xFF008000, 0xFFFF0000, 0xFF800000},
        {"hue of a grey source keeps the destination", 3, 0xFF123456, 0xFF808080, 0xFF123456},
        {"saturation onto a grey destination keeps it", 4, 0xFF808080, 0xFFFF0000, 0xFF808080},
        {"saturation of grey greys the destination", 4, 0xFFFF0000, 0xFF404040, 0xFF808080},
        {"colour of grey keeps the lightness", 5, 0xFF808080, 0xFF808080, 0xFF808080},
        {"luminosity of black onto grey", 6, 0xFF808080, 0xFF000000, 0xFF000000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Hex(Blend(row.mode, kOverBaseFull, row.d, row.s)), Hex(row.expected)) << row.name;
    }
}

TEST_F(LayerBlend, DissolveKeepsOrDropsBySeed) {
    // n = noise(seed); kept when n + alpha > 255.
    struct Row {
        uint32_t seed, noise;
    } rows[] = {{0, 51}, {1, 220}, {2, 49}, {3, 112}, {0xFFFFFFFF, 117}, {12345, 199}};
    for (const Row& row : rows) {
        EXPECT_EQ(DissolveNoise(row.seed), row.noise) << row.seed;
        // 204 and 205 sit on either side of the limit for seed 0, whose noise is 51: 51 + 204 =
        // 255 is dropped, 51 + 205 = 256 is kept.
        for (uint32_t alpha : {1u, 100u, 204u, 205u, 254u}) {
            const CPixel s = (alpha << 24) | 0x102030;
            const bool kept = row.noise + alpha > 255;
            // A kept pixel turns opaque whatever its alpha was. A dropped one leaves the
            // destination under the full over-base, but clears the result to 0 under the copy one
            // below.
            EXPECT_EQ(Hex(Blend(kLayerBlendDissolve, kOverBaseFull, 0x80FFFFFF, s, row.seed)),
                      Hex(kept ? 0xFF102030 : 0x80FFFFFF))
                << "seed " << row.seed << " alpha " << alpha;
            EXPECT_EQ(Hex(Blend(kLayerBlendDissolve, kOverBaseCopy, 0x80FFFFFF, s, row.seed)),
                      Hex(kept ? 0xFF102030 : 0))
                << "copy, seed " << row.seed << " alpha " << alpha;
        }
    }
    EXPECT_EQ(Blend(kLayerBlendDissolve, kOverBaseCopy, 0xFFFFFFFF, 0x00102030, 7), 0u);
    EXPECT_EQ(Blend(kLayerBlendDissolve, kOverBaseFull, 0x00FFFFFF, 0xFF102030, 7), 0xFF102030u);
    // The expected value equals 100 * 3 + 2 * 0x9E3779B9 cut to 32 bits, so the arithmetic has to
    // wrap as unsigned.
    EXPECT_EQ(DissolveSeedRow(100, 3, 2), 0x3C6EF49Eu);
}

TEST_F(LayerBlend, UnknownOverBaseKeepsTheCurrentOne) {
    const LayerBlendSelection multiplyCopy = SelectLayerBlend(kLayerBlendMultiply, kOverBaseCopy);
    // The third argument is the selection to fall back on. 7 is no known over-base, so darken
    // inherits the copy over-base from multiplyCopy while its own rule still takes effect.
    const LayerBlendSelection darken = SelectLayerBlend(kLayerBlendDarken, 7, multiplyCopy);
    EXPECT_EQ(darken.overBaseNumber, kOverBaseCopy);
    // Darken with the copy over-base: the blended pixel replaces the destination.
    EXPECT_EQ(Hex(Apply(darken, 0xFFFFFFFF, 0x80000000)), Hex(0x80000000));
    // Normal with an unknown over-base leaves the blend function as it was.
    const LayerBlendSelection normal = SelectLayerBlend(kLayerBlendNormal, 9, darken);
    EXPECT_EQ(Hex(Apply(normal, 0xFFFFFFFF, 0x80000000)), Hex(0x80000000));
    // The named functions lay their rule on with the full over-base.
    CPixel r;
    BlendDarken(r, 0xFFFFFFFF, 0x80000000, PaintGammaTables(), 0);
    EXPECT_EQ(Hex(r), Hex(0xFFA9A9A9));
}

// Columns first..last - 1 of src blended onto dst through a selection, as a row loop
// does: the seed of column x is seedRow + x.
void BlendColumns(const LayerBlendSelection& selection, std::vector<CPixel>& dst, const std::vector<CPixel>& src,
                  uint32_t seedRow, size_t first, size_t last) {
    // dst[x] is both the result and the destination, so the row is blended in place and each
    // column must be visited just once. Both vectors need at least `last` elements.
    for (size_t x = first; x < last; ++x)
        selection.blend(dst[x], dst[x], src[x], PaintGammaTables(), seedRow + static_cast<uint32_t>(x));
}

// A thumbnail drawn in the middle of a canvas row: the canvas's selection and seeds
// carry on after it as if it had never run, and the thumbnail's rows are its own.
TEST_F(LayerBlend, InterleavedSelectionsGiveTheRowsOfEachAlone) {
    // Each row holds a fully transparent pixel, in column 6 below and column 9 above, so the
    // shortcuts for transparent ends are taken within the rows too.
    const std::vector<CPixel> below = {0xFF808080, 0x80FF2040, 0xC0102030, 0xFFFFFFFF, 0x40000000, 0xFF00FF00,
                                       0x00FFFFFF, 0xFF336699, 0x80808080, 0xE0A0B0C0, 0xFF000000, 0x20FFEEDD};
    const std::vector<CPixel> above = {0x80FF0000, 0xFF204080, 0x40FFFFFF, 0xC0000000, 0xFF808080, 0x10203040,
                                       0xFFFFFFFF, 0x7F00FF00, 0xCC123456, 0x00FFFFFF, 0xB0F0E0D0, 0xFF0000FF};
    struct Side {
        int32_t mode, overBase;
        uint32_t seedRow;
    };
    struct Row {
        const char* name;
        Side canvas, thumbnail;
    } rows[] = {
        {"multiply under a dissolve copy", {kLayerBlendMultiply, kOverBaseFull, 0}, {kLayerBlendDissolve, kOverBaseCopy, 7}},
        {"dissolve under dissolve", {kLayerBlendDissolve, kOverBaseFull, 100}, {kLayerBlendDissolve, kOverBaseCopy, 5}},
        {"normal under a darken copy", {kLayerBlendNormal, kOverBaseFull, 0}, {kLayerBlendDarken, kOverBaseCopy, 0}},
        {"hue under normal", {kLayerBlendHue, kOverBaseFull, 0}, {kLayerBlendNormal, kOverBaseCopy, 0}},
    };
    const size_t n = below.size();
    for (const Row& row : rows) {
        const LayerBlendSelection canvas = SelectLayerBlend(row.canvas.mode, row.canvas.overBase);
        std::vector<CPixel> canvasAlone = below;
        BlendColumns(canvas, canvasAlone, above, row.canvas.seedRow, 0, n);
        const LayerBlendSelection thumbnail = SelectLayerBlend(row.thumbnail.mode, row.thumbnail.overBase);
        // The thumbnail swaps the two rows, starting from `above` and blending `below` onto it, so
        // its expected row cannot be mistaken for the canvas's.
        std::vector<CPixel> thumbnailAlone = above;
        BlendColumns(thumbnail, thumbnailAlone, below, row.thumbnail.seedRow, 0, n);

        std::vector<CPixel> canvasRow = below;
        std::vector<CPixel> thumbnailRow = above;
        BlendColumns(canvas, canvasRow, above, row.canvas.seedRow, 0, n / 2);
        // Selecting between the two halves is the point of the test. If a selection were kept in
        // shared state, columns 6 to 11 of the canvas would be blended with the thumbnail's mode.
        const LayerBlendSelection inner = SelectLayerBlend(row.thumbnail.mode, row.thumbnail.overBase);
        BlendColumns(inner, thumbnailRow, below, row.thumbnail.seedRow, 0, n);
        BlendColumns(canvas, canvasRow, above, row.canvas.seedRow, n / 2, n);
        EXPECT_EQ(canvasRow, canvasAlone) << row.name;
        EXPECT_EQ(thumbnailRow, thumbnailAlone) << row.name;
    }
}

TEST_F(LayerBlend, AlphaScaling) {
    // The scale is opacity * multiplier * 256 with the fraction dropped: 0.25 * 0.5 gives 32, and
    // 0.001 gives 0. Applying it touches the alpha byte alone: 255 * 32 / 256 rounds down to 0x1F.
    struct Row {
        float opacity, multiplier;
        int32_t op;
        CPixel in, out;
    } rows[] = {
        {1.0f, 1.0f, 256, 0xFF102030, 0xFF102030},
        {0.5f, 1.0f, 128, 0xFF102030, 0x7F102030},
        {1.0f, 0.5f, 128, 0x80102030, 0x40102030},
        {0.001f, 1.0f, 0, 0xFF102030, 0x00102030},
        {0.25f, 0.5f, 32, 0xFFFFFFFF, 0x1FFFFFFF},
        {-0.5f, 1.0f, -128, 0x00000000, 0x00000000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LayerAlphaScale(row.opacity, row.multiplier), row.op) << row.opacity << " x " << row.multiplier;
        EXPECT_EQ(Hex(ScalePixelAlpha(row.in, row.op)), Hex(row.out)) << row.opacity << " x " << row.multiplier;
    }
}

TEST(LayerHeightCombine, SelectedFunction) {
    // Mode 0 takes the larger height, and the unknown mode 7 does the same. Mode 1 moves from base
    // towards value by the weight, so 128 lands half way, at 150. Mode 2 adds and stops at 65535:
    // 65000 + 534 still fits, and 65535 + 65535 is capped.
    struct Row {
        int32_t mode, base, value, weight, expected;
    } rows[] = {
        {0, 100, 200, 0, 200}, {0, 300, -5, 0, 300}, {7, 10, 20, 0, 20},
        {1, 100, 200, 128, 150}, {1, 200, 100, 128, 150}, {1, 100, 200, 0, 100}, {1, 100, 200, 256, 201},
        {2, 100, 200, 0, 300}, {2, 65535, 65535, 0, 65535}, {2, 65000, 535, 0, 65535}, {2, 65000, 534, 0, 65534},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SelectHeightCombine(row.mode)(row.base, row.value, row.weight), row.expected)
            << "mode " << row.mode << " base " << row.base << " value " << row.value;
    }
}

}  // namespace
