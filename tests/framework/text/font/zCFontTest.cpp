/*
 * Checks how fonts are found, pooled, loaded from records or files, sized and kerned, using the
 * real font engine. RecordingFonts can stand in front of that engine to note the sizes requested
 * or to fix the scale. Lookups go through FindOrLoad, which hands back the pooled object when a
 * name is asked for again. A font needs a face before it can be sized, and a size before its
 * advances mean anything.
 */
#include "framework/text/font/zCFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/base/zCValueRestore.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fonts.h"
#include "framework/text/font/zGlyphCache.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/support/BytesFile.h"
#include "tests/support/RecordBytes.h"

namespace {

// Passes everything to the engine in use, recording the sizes asked for and, when set,
// answering a fixed x scale.
class RecordingFonts : public host::Fonts {
public:
    // The engine in use is fetched before this object takes its place. Tests declare this object
    // before ShippedFonts, so it is destroyed after it and the old engine comes back last.
    RecordingFonts() : inner_(host::GetFonts()), previous_(host::SetFonts(this)) {}
    ~RecordingFonts() override { host::SetFonts(previous_); }
    int32_t Start() override { return inner_.Start(); }
    void Stop() override { inner_.Stop(); }
    host::FontFace* OpenMemory(const uint8_t* data, size_t size) override { return inner_.OpenMemory(data, size); }
    host::FontFace* OpenFile(const std::string& path, int32_t index) override { return inner_.OpenFile(path, index); }
    void Close(host::FontFace* face) override { inner_.Close(face); }
    int32_t SetCharSize(host::FontFace* face, int64_t w, int64_t h, int32_t dpi) override {
        // Noted before the call is passed on, so a size the engine refuses is listed too.
        charSizes.push_back({w, h, dpi});
        return inner_.SetCharSize(face, w, h, dpi);
    }
    int32_t SetPixelSizes(host::FontFace* face, int32_t w, int32_t h) override { return inner_.SetPixelSizes(face, w, h); }
    void SelectFirstCharMap(host::FontFace* face) override { inner_.SelectFirstCharMap(face); }
    void GetMetrics(host::FontFace* face, host::FontMetrics* m) override {
        inner_.GetMetrics(face, m);
        // Replaces the scale only after the engine has filled in the metrics; 0 leaves the
        // engine's own value.
        if (xScale) m->xScale = xScale;
    }
    uint32_t GlyphIndex(host::FontFace* face, uint32_t code) override { return inner_.GlyphIndex(face, code); }
    int32_t GlyphAdvance(host::FontFace* face, uint32_t glyph, int64_t* advance) override {
        return inner_.GlyphAdvance(face, glyph, advance);
    }
    int64_t Kerning(host::FontFace* face, uint32_t l, uint32_t r, int32_t unfitted) override {
        return inner_.Kerning(face, l, r, unfitted);
    }
    int32_t RenderGlyph(host::FontFace* face, uint32_t glyph, int64_t x26, int64_t y26,
                        host::GlyphBitmap* bitmap) override {
        return inner_.RenderGlyph(face, glyph, x26, y26, bitmap);
    }
    int32_t FindFamily(const std::string& family, std::string* path, int32_t* index) override {
        return inner_.FindFamily(family, path, index);
    }
    struct Size {
        int64_t w, h;
        int32_t dpi;
    };
    std::vector<Size> charSizes;
    int64_t xScale = 0;

private:
    // Members are initialised in the order they are declared, so this must stay above previous_.
    // The other way round, GetFonts would return this very object and each call would pass itself
    // on without end.
    host::Fonts& inner_;
    host::Fonts* previous_;
};

// The font must have a face and a size already. The value is in the engine's own units, so it
// serves to compare two fonts set to the same size.
int64_t Advance(zCFont* font, char16_t c) {
    host::Fonts& fonts = host::GetFonts();
    int64_t advance = -1;
    fonts.GlyphAdvance(*font->face, fonts.GlyphIndex(*font->face, c), &advance);
    return advance;
}

TEST(zCFontLookup, ShippedRecordsComeFirstAndArePooled) {
    RecordingFonts engine;
    ShippedFonts shipped;
    zCFont* plain = nullptr;
    zCFont* bold = nullptr;
    ASSERT_EQ(zCFont::FindOrLoad(&plain, zCString(u"Helvetica")), kSuccess);
    ASSERT_EQ(zCFont::FindOrLoad(&bold, zCString(u"Helvetica Bold")), kSuccess);
    EXPECT_EQ(plain->resourceId, 1000u);
    EXPECT_EQ(bold->resourceId, 1001u);
    EXPECT_GT(plain->fontData.count, 0u);
    zCFont* again = nullptr;
    ASSERT_EQ(zCFont::FindOrLoad(&again, zCString(u"Helvetica")), kSuccess);
    EXPECT_EQ(again, plain);
    // Three lookups, two names: the second request for Helvetica must add no entry.
    EXPECT_EQ(shipped.app.pools[kFontPoolKind].entries.size, 2);
    // Both get the same size, so a different width of 'm' can come only from a different face.
    ASSERT_EQ(plain->SetPixelSizes(20, 1.0f), kSuccess);
    ASSERT_EQ(bold->SetPixelSizes(20, 1.0f), kSuccess);
    EXPECT_NE(Advance(plain, u'm'), Advance(bold, u'm'));
}

// An unknown family gives a font object of its own, pooled under the name asked for, but with
// Helvetica's glyphs. The equal advances of 'W' at the same size show the shared design, and the
// differing pointers show that the entry is not just an alias.
TEST(zCFontLookup, MissingFamilyGetsHelveticaUnderItsOwnName) {
    ShippedFonts shipped;
    zCFont* missing = nullptr;
    zCFont* helvetica = nullptr;
    ASSERT_EQ(zCFont::FindOrLoad(&missing, zCString(u"No Such Family Zq")), kSuccess);
    ASSERT_EQ(zCFont::FindOrLoad(&helvetica, zCString(u"Helvetica")), kSuccess);
    EXPECT_EQ(missing->name.ToUTF8(), "No Such Family Zq");
    EXPECT_NE(missing, helvetica);
    ASSERT_EQ(missing->SetCharSize(16.0f, 1.0f), kSuccess);
    ASSERT_EQ(helvetica->SetCharSize(16.0f, 1.0f), kSuccess);
    EXPECT_EQ(Advance(missing, u'W'), Advance(helvetica, u'W'));
    zCFont* again = nullptr;
    ASSERT_EQ(zCFont::FindOrLoad(&again, zCString(u"No Such Family Zq")), kSuccess);
    EXPECT_EQ(again, missing);
    EXPECT_EQ(zCFont::GetSystemFontName(zCString(u"No Such Family Zq")).ToUTF8(), "Helvetica");
}

TEST(zCFontLookup, WithoutTheEngineNothingLoads) {
    // App services alone, without ShippedFonts, leave no started engine. Loading must then fail
    // with an error code, and the name lookup must give an empty string.
    FakeAppServices app;
    zCFont* font = nullptr;
    EXPECT_EQ(zCFont::FindOrLoad(&font, zCString(u"Helvetica")), kCreateObjectError);
    EXPECT_EQ(zCFont::CreateFromSystem(zCString(u"Helvetica"), 0), kCreateObjectError);
    EXPECT_EQ(zCFont::GetSystemFontName(zCString(u"Helvetica")).Length(), 0);
}

// Name and id are the caller's and are not read from the file. The font file has to be installed
// at this path on the machine that runs the test.
TEST(zCFontLookup, FontFileOpensUnderTheGivenName) {
    ShippedFonts shipped;
    zCFont* font = nullptr;
    ASSERT_EQ(zCFont::CreateFromFile(zCString(u"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"),
                                     zCString(u"Sans From File"), 7, &font),
              kSuccess);
    EXPECT_EQ(font->resourceId, 7u);
    EXPECT_EQ(font->name.ToUTF8(), "Sans From File");
    EXPECT_EQ(zCFont::CreateFromFile(zCString(u"/no/such/font.ttf"), zCString(u"X"), 8), kCreateObjectError);
}

// A record holds a byte count and then that many bytes of font data. A count that is missing,
// negative or larger than what follows (1000 with only 4 bytes left) is a read error. In the last
// case the count of 8 matches two 32-bit values, so reading succeeds and the failure comes from
// opening the face, with another code and report.
TEST(zCFontRecord, DamagedRecordsAreRefusedWithTheirReport) {
    struct Case {
        const char* what;
        RecordBytes data;
        zResult code;
        const char* report;
    };
    const Case cases[] = {
        {"count missing", RecordBytes(), kResourceReadError, "Font load size failed."},
        {"count past the record", RecordBytes().I32(1000).I32(0), kResourceReadError, "Font load size failed."},
        {"negative count", RecordBytes().I32(-4), kResourceReadError, "Font load size failed."},
        {"not a font", RecordBytes().I32(8).I32(1).I32(2), kCreateObjectError,
         "Font failed to create from loaded resources."},
    };
    ShippedFonts shipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so exactly one alert per damaged record can be checked.
        host::FakeAlert alerts;
        BytesFile file(RecordBytes().Version(1).Record("font", 5, u"Damaged\n\r", c.data).bytes());
        zCFont font;
        EXPECT_EQ(font.LoadFromRes(5, &file.file, nullptr), c.code);
        // A refused record must leave the font without a face, which the sizing calls then answer
        // with an error.
        EXPECT_EQ(font.face, nullptr);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_NE(alerts.shown[0].text.find(c.report), std::string::npos);
    }
}

TEST(zCFontSize, CharSizeAt72DpiAndCacheDroppedOnlyOnChange) {
    RecordingFonts engine;
    ShippedFonts shipped;
    zCFont* font = nullptr;
    ASSERT_EQ(zCFont::FindOrLoad(&font, zCString(u"Helvetica")), kSuccess);
    ASSERT_EQ(font->SetCharSize(12.0f, 1.5f), kSuccess);
    ASSERT_EQ(engine.charSizes.size(), 1u);
    // Sizes go to the engine in 1/64 points: 12 x 64 = 768 for the height, and 12 x 1.5 x 64 =
    // 1152 for the width with its stretch. At 72 dpi a point is one pixel.
    EXPECT_EQ(engine.charSizes[0].w, 1152);
    EXPECT_EQ(engine.charSizes[0].h, 768);
    EXPECT_EQ(engine.charSizes[0].dpi, 72);

    // Hung on the face by hand, so its pointer shows when the cache is dropped. Asking for the
    // size already set must neither drop it nor reach the engine again, as glyphs would be
    // rendered anew for nothing.
    auto* cache = new zGlyphCache;
    (*font->face)->clientData = cache;
    ASSERT_EQ(font->SetCharSize(12.0f, 1.5f), kSuccess);
    EXPECT_EQ((*font->face)->clientData, cache);
    EXPECT_EQ(engine.charSizes.size(), 1u);
    // The numbers are the same, but pixels instead of points count as a change, so the cache goes.
    // The two kinds of size exclude each other: setting one puts the other to -1, which also makes
    // the next SetCharSize take effect.
    ASSERT_EQ(font->SetPixelSizes(12, 1.5f), kSuccess);
    EXPECT_EQ((*font->face)->clientData, nullptr);
    EXPECT_EQ(font->pointSize, -1.0f);
    EXPECT_EQ(font->SetCharSize(12.0f, 1.5f), kSuccess);
    EXPECT_EQ(font->pixelSize, -1);

    zCFont faceless;
    EXPECT_EQ(faceless.SetCharSize(12.0f, 1.0f), kCreateObjectError);
    EXPECT_EQ(faceless.SetPixelSizes(12, 1.0f), kCreateObjectError);
}

TEST(zCFontKerning, PairsRoundToWholePixels) {
    RecordingFonts engine;
    // Set before the font is loaded, so the scale is in place whenever the metrics are read.
    engine.xScale = 0x10000;  // font units are 26.6 as they stand
    ShippedFonts shipped;
    zCFont* font = nullptr;
    ASSERT_EQ(zCFont::FindOrLoad(&font, zCString(u"Helvetica")), kSuccess);
    int32_t value = 99;
    // No pair has been added yet, and GetKerning says so with 1; the same answer is expected at
    // the end for a pair that exists only in the opposite order.
    EXPECT_EQ(font->GetKerning(u'A', u'V', &value), 1);
    // Adds 32 and rounds down to a multiple of 64, so halves go up: 31 gives 0, 32 gives 64, -32
    // gives 0, -33 gives -64 and 100 gives 128. The result is a whole number of pixels, still in
    // 1/64 units.
    const struct {
        int32_t units, pixels26;
    } cases[] = {{31, 0}, {32, 64}, {-32, 0}, {-33, -64}, {100, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_EQ(font->AddKerning(u'A', u'V', c.units), kSuccess);
        ASSERT_EQ(font->GetKerning(u'A', u'V', &value), kSuccess);
        EXPECT_EQ(value, c.pixels26);
    }
    // Five calls for the same pair leave one entry, so adding a pair again replaces its value.
    EXPECT_EQ(font->kerning.size, 1);
    ASSERT_EQ(font->AddKerning(u'V', u'A', 64), kSuccess);
    ASSERT_EQ(font->AddKerning(u'A', u'W', 128), kSuccess);
    EXPECT_EQ(font->GetKerning(u'A', u'W', &value), kSuccess);
    EXPECT_EQ(value, 128);
    // Order matters in a pair: A before W is known, W before A is not.
    EXPECT_EQ(font->GetKerning(u'W', u'A', &value), 1);
}

}  // namespace
