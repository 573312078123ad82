/*
 * Measures, wraps and draws short texts with the shipped fonts and compares the results with
 * FreeType's advances, with positions and widths the renderer gives for related texts, or with
 * pixels read back from the target image. The fixture builds the gamma tables for 1.3 and sets the
 * pixel size to 20, and the tests then set fields such as wrap or lightText directly on the
 * renderer. Each test gets a new renderer, so such a setting does not reach the next one. The
 * gamma tables are global, and the one test without the fixture builds them itself.
 */
#include "framework/text/render/CTextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/host/fonts.h"
#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/font/zGlyphCache.h"
#include "tests/framework/text/ShippedFonts.h"

namespace {

struct TextFixture : ::testing::Test {
    TextFixture() {
        BuildTextGammaTables(1.3f);
        renderer.pixelSize = 20;
    }
    host::FontFace* Face() {
        host::FontFace* face = nullptr;
        EXPECT_EQ(renderer.GetFace(&face), kSuccess);
        return face;
    }
    int64_t FreeTypeAdvance(char16_t c) {
        host::FontFace* face = Face();
        int64_t advance = 0;
        host::GetFonts().GlyphAdvance(face, host::GetFonts().GlyphIndex(face, c), &advance);
        return advance;
    }
    std::vector<int32_t> Positions(const std::u16string& text) {
        // Holds one entry for the start of each character and one for the end of the text; the
        // fill of -999 makes an entry left unwritten stand out.
        std::vector<int32_t> positions(text.size() + 1, -999);
        EXPECT_EQ(renderer.GetCharPositions(text.c_str(), positions.data(), 0), kSuccess);
        return positions;
    }
    // Declared before the renderer, so the fonts exist when it is built and are destroyed only
    // after it.
    ShippedFonts shipped;
    CTextRenderer renderer;
};

TEST(TextGamma, TablesBendCoverage) {
    BuildTextGammaTables(1.3f);
    // Dark entries follow 255 * (i / 255)^1.3 and light ones use the exponent 1 / 1.3, so 64 gives
    // 42 and 88 while 0 and 255 stay fixed.
    const struct {
        int i, dark, light;
    } cases[] = {{0, 0, 0}, {64, 42, 88}, {128, 104, 150}, {192, 176, 205}, {255, 255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(gTextGammaDark[c.i], c.dark);
        EXPECT_EQ(gTextGammaLight[c.i], c.light);
    }
    // The exact value is about 3.6, so 4 shows that entries are rounded, not cut.
    EXPECT_EQ(gTextGammaLight[1], 4);
}

TEST_F(TextFixture, PositionsFollowFreeTypeAdvancesRounded) {
    const std::u16string text = u"Hello";
    const std::vector<int32_t> positions = Positions(text);
    int64_t pen = 0;
    EXPECT_EQ(positions[0], 0);
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        pen += FreeTypeAdvance(text[i]);
        // The pen adds up in 1/64 pixel and is rounded only for the result, so rounding errors do
        // not accumulate. A pen of 700 becomes 731, is masked to 704, and 800 >> 6 gives 12: the
        // nearest pixel, 11, plus one.
        EXPECT_EQ(positions[i + 1], int32_t((((pen + 31) & ~int64_t(63)) + 96) >> 6));
    }
}

TEST_F(TextFixture, CharacterWithoutGlyphTakesNoRoom) {
    const std::vector<int32_t> with = Positions(u"a\uE000b");
    const std::vector<int32_t> without = Positions(u"ab");
    EXPECT_EQ(with[2], with[1]);
    EXPECT_EQ(with[3], without[2]);
    EXPECT_EQ(renderer.GetTextWidth(u"a\uE000b"), renderer.GetTextWidth(u"ab"));
}

TEST_F(TextFixture, WidthIsWidestTrimmedLine) {
    EXPECT_EQ(renderer.GetTextWidth(u""), 0);
    // The carriage return separates two lines, and blanks and tabs at either end of a line do not
    // count.
    EXPECT_EQ(renderer.GetTextWidth(u"  abc \rabcdef\t"), renderer.GetTextWidth(u"abcdef"));
    EXPECT_EQ(renderer.GetTextWidth(u"ab"), Positions(u"ab")[2]);
}

TEST_F(TextFixture, FitLineBreaksAfterBreakCharacters) {
    const int32_t afterSpace = Positions(u"abcde ")[6];
    const int32_t withF = Positions(u"abcde f")[7];
    // Halfway between the two ends, the space still fits and the f does not.
    const int32_t between = (afterSpace + withF) / 2 + 2;  // usable width is 2 less
    const struct {
        const char16_t* text;
        int32_t width;
        int32_t fits;
    } cases[] = {
        {u"abcde fghij", between, 6},
        {u"abcde-fghij", Positions(u"abcde-")[6] + 3, 6},
        {u"abcde1fghij", Positions(u"abcde1")[6] + 3, 6},  // a digit breaks inside the word
        {u"abcdefghij", Positions(u"abcd")[4] + 3, 4},
        {u"abc\ndef", 1000, 3},
        {u"abc", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(renderer.FitLine(c.text, c.width), c.fits);
    }
}

TEST_F(TextFixture, FitLineCarriesAcrossChunks) {
    std::u16string text;
    for (int i = 0; i < 20; ++i) text += u"abc ";  // 80 characters
    // The usable width ends exactly at character 70, inside the eighteenth "abc ", so the line
    // goes back to the last space: 17 * 4 = 68.
    const int32_t upTo70 = Positions(text.substr(0, 70))[70];
    EXPECT_EQ(renderer.FitLine(text.c_str(), upTo70 + 2), 68);
}

TEST_F(TextFixture, WrappedHeights) {
    Face();
    const float line = renderer.lineHeight;
    ASSERT_GT(line, 0.0f);
    // Without wrap the newlines add no height, and the text counts as one line.
    EXPECT_EQ(renderer.GetTextHeight(u"a\n\nb", 1000), int32_t(std::lround(line + 0.5)));
    renderer.wrap = 1;
    // With wrap, an empty line and the one after a final newline both count. At width 0 each line
    // still takes one character, so "ab" needs two lines and the measuring ends.
    const struct {
        const char16_t* text;
        int32_t width;
        int lines;
    } cases[] = {
        {u"a\n\nb", 1000, 3}, {u"a\n", 1000, 2}, {u"abcde fghij", 1000, 1}, {u"ab", 0, 2},  // nothing fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(renderer.GetTextHeight(c.text, c.width), int32_t(std::lround(line * c.lines + 1.5)));
    }
    const int32_t narrow = Positions(u"abcde ")[6] + 4;
    EXPECT_EQ(renderer.GetTextHeight(u"abcde fghij", narrow), int32_t(std::lround(line * 2 + 1.5)));
}

// Steps by rowBytes, since a row in memory may be longer than the image is wide.
int32_t Sum(CImage8& image) {
    CImNavBase nav(&image, nullptr);
    int32_t sum = 0;
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) sum += static_cast<uint8_t*>(nav.first)[y * nav.rowBytes + x];
    return sum;
}

TEST_F(TextFixture, WrappedDrawingEndsWithoutLineSpacing) {
    renderer.wrap = 1;
    // With no spacing the lines do not move down, so the drawing loop cannot rely on reaching the
    // bottom of the image to stop.
    renderer.lineSpacing = 0.0f;
    CImage8 image(4, 30);
    EXPECT_EQ(renderer.DrawWrappedText(zCString(u"\vabc def\v\vghi"), &image, 0), kSuccess);
    renderer.lineSpacing = 1.0f;
    // The last argument 1 fits the image to the text, so the height of 1 is replaced by the
    // measured one.
    CImage8 fitted(100, 1);
    EXPECT_EQ(renderer.DrawWrappedText(zCString(u"abc def"), &fitted, 1), kSuccess);
    EXPECT_EQ(fitted.height, renderer.GetTextHeight(u"abc def", 100));
    EXPECT_GT(Sum(fitted), 0);
}

TEST_F(TextFixture, UnwrappedFitTakesTrimmedLines) {
    CImage8 image(1, 1);
    ASSERT_EQ(renderer.DrawWrappedText(zCString(u"  ab  \n abcd \n\n"), &image, 1), kSuccess);
    EXPECT_EQ(image.width, renderer.GetTextWidth(u"abcd"));
    // Two lines count, as the empty ones at the end are dropped. The 1.5 is added for each line
    // here, while the wrapped height adds it once.
    EXPECT_EQ(image.height, int32_t(std::lround((renderer.lineHeight + 1.5) * 2)));
}

TEST_F(TextFixture, GlyphCacheKeepsFirstCoverage) {
    CImage8 light(40, 30), dark(40, 30);
    light.Clear();
    dark.Clear();
    // The light drawing must come first: it fills the cache, and the dark drawing then reuses that
    // coverage, which makes the two sums equal.
    renderer.lightText = 1;
    ASSERT_EQ(renderer.DrawTextInImage(zCString(u"A"), &light), kSuccess);
    host::FontFace* face = Face();
    auto* cache = static_cast<zGlyphCache*>(face->clientData);
    ASSERT_NE(cache, nullptr);
    CImage8* first = cache->data[u'A'].image;
    ASSERT_NE(first, nullptr);
    renderer.lightText = 0;
    ASSERT_EQ(renderer.DrawTextInImage(zCString(u"A"), &dark), kSuccess);
    EXPECT_EQ(face->clientData, cache);
    EXPECT_EQ(cache->data[u'A'].image, first);
    EXPECT_EQ(Sum(dark), Sum(light));
    EXPECT_GT(Sum(dark), 0);

    renderer.fractionalX = 1;  // bypasses the cache: dark coverage this time
    CImage8 direct(40, 30);
    direct.Clear();
    ASSERT_EQ(renderer.DrawTextInImage(zCString(u"A"), &direct), kSuccess);
    // Dark coverage lies below light coverage between the ends of the tables, as with 42 against
    // 88 for 64, so the sum drops once the glyph is rendered anew.
    EXPECT_LT(Sum(direct), Sum(light));
}

TEST_F(TextFixture, DrawTextWithWrapDrawsNothing) {
    renderer.wrap = 1;
    CImage8 image(40, 30);
    // Cleared first, so that a sum of 0 proves nothing was drawn although the call succeeds.
    image.Clear();
    EXPECT_EQ(renderer.DrawText(zCString(u"A"), &image, zCFPoint{0, 0}, 0), kSuccess);
    EXPECT_EQ(Sum(image), 0);
}

TEST_F(TextFixture, BoldItalicTakesItsShippedFace) {
    renderer.faceName = zCString(u"Helvetica");
    renderer.bold = 1;
    renderer.italic = 1;
    host::FontFace* face = Face();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(renderer.font->name.ToUTF8(), "Helvetica Bold Italic");
}

TEST_F(TextFixture, BlendKeepsOpaqueAlpha) {
    CImage image(40, 30);
    CImNavBase nav(&image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.first) + y * nav.rowBytes)[x] = 0xFFFFFFFF;
    renderer.colour = 0xFF0000FF;
    ASSERT_EQ(renderer.DrawText(zCString(u"AW"), &image, zCFPoint{2, 2}, 0), kSuccess);
    // Guards the alpha check, which would also pass if no text had been drawn.
    bool changed = false;
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) {
            const uint32_t p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(nav.first) + y * nav.rowBytes)[x];
            EXPECT_EQ(p >> 24, 0xFFu);
            changed |= p != 0xFFFFFFFF;
        }
    EXPECT_TRUE(changed);
}

TEST_F(TextFixture, UnderlineStartsAtThePen) {
    renderer.underline = 1;
    CImage8 image(100, 30);
    image.Clear();
    ASSERT_EQ(renderer.DrawText(zCString(u"a b"), &image, zCFPoint{40, 0}, 0), kSuccess);
    CImNavBase nav(&image, nullptr);
    int32_t row = -1;
    for (int32_t y = 0; y < nav.height && row < 0; ++y) {
        const uint8_t* line = static_cast<uint8_t*>(nav.first) + y * nav.rowBytes;
        // Three fully covered pixels from the pen onwards identify the underline's row; the search
        // stops at the first such row.
        if (line[40] == 255 && line[41] == 255 && line[45] == 255) row = y;
    }
    ASSERT_GE(row, 0);
    const uint8_t* line = static_cast<uint8_t*>(nav.first) + row * nav.rowBytes;
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(line[x], 0) << x;
    int32_t last = 40;
    while (last + 1 < 100 && line[last + 1] == 255) ++last;
    // The unbroken run reaches the end of the text, so the blank between the letters is underlined
    // too.
    EXPECT_NEAR(last, 40 + renderer.GetTextWidth(u"a b") - 1, 2);
}

}  // namespace
