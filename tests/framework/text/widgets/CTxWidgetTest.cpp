/*
 * Checks a text widget that renders its string into an 8-bit mask and can take its own size from
 * that mask. Direct tests change text, rotation, colour or list position and compare the mask and
 * bounds with the widget's own renderer, so no pixel widths are written down. Data tests load a
 * record built from chunks and look at the resulting settings, result code and messages. The last
 * part measures glyphs one by one through the font face and compares their ink with the rows found
 * in the mask.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/text/CText.h"
#include "framework/core/text/CTextList.h"
#include "framework/host/fonts.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/framework/text/TextRecordFile.h"
#include "tests/support/WidgetRecords.h"

namespace {

using widget_test::Chunks;
using widget_test::WidgetRecord;

// A 9-pixel Helvetica widget, visible, whose text sizes it.
struct TextWidget : ShippedFonts {
    // The fonts are a base class, so they are ready before the widget member is constructed and
    // outlive it.
    TextWidget() {
        widget.visible = 1;
        EXPECT_EQ(widget.SetPixelSize(9, 0, 0), kSuccess);
    }
    // Copies the mask row by row, so pixel (x, y) is at y * width + x. The mask must exist, which
    // means a text has to be set first.
    std::vector<uint8_t> MaskBytes() {
        std::vector<uint8_t> bytes;
        CImNav8 nav(widget.mask, nullptr);
        for (int32_t y = 0; y < widget.mask->height; ++y)
            for (int32_t x = 0; x < widget.mask->width; ++x) bytes.push_back(nav.At(x, y));
        return bytes;
    }
    CTxWidget widget;
};

// Makes a new list with the texts in the given order. Callers pass it straight to SetTextList and
// keep no pointer to it.
CTextList* ListOf(std::initializer_list<const char16_t*> texts) {
    auto* list = new CTextList;
    for (const char16_t* text : texts) { EXPECT_EQ(kSuccess, list->Add(zCString(text), 0)); }
    return list;
}

TEST(CTxWidget, AutoSizeFollowsTheText) {
    TextWidget f;
    ASSERT_EQ(f.widget.SetText(u"Hello", 1, 0), kSuccess);
    const int32_t width = f.widget.renderer.GetTextWidth(u"Hello");
    // Guards the comparisons below: a renderer without usable fonts could report 0, and a mask of
    // width 0 would then match.
    ASSERT_GT(width, 10);
    EXPECT_EQ(f.widget.mask->width, width);
    // Adding 0.5 before the cast rounds lineHeight + 1.5 to the nearest whole row: a line height
    // of 10.8 gives 12.8, which is cut to 12.
    EXPECT_EQ(f.widget.mask->height, int32_t(f.widget.renderer.lineHeight + 1.5f + 0.5f)) << "one line";
    EXPECT_EQ(f.widget.GetWidth(), f.widget.mask->width) << "the widget takes the mask's size";
    EXPECT_EQ(f.widget.GetHeight(), f.widget.mask->height);
    uint32_t ink = 0;
    for (uint8_t value : f.MaskBytes()) ink += value;
    EXPECT_GT(ink, 0u) << "the mask holds the glyphs";

    // A second, longer text shows that the size is worked out again and not kept from the first.
    ASSERT_EQ(f.widget.SetText(u"Hello there", 1, 0), kSuccess);
    EXPECT_EQ(f.widget.GetWidth(), f.widget.renderer.GetTextWidth(u"Hello there"));
}

TEST(CTxWidget, WithoutFitTheWidgetKeepsItsSize) {
    TextWidget f;
    // The second argument asks the widget to fit itself to the text. With 0 only the mask changes
    // and the bounds stay at width 0.
    ASSERT_EQ(f.widget.SetText(u"Hello", 0, 0), kSuccess);
    EXPECT_EQ(f.widget.GetWidth(), 0);
    EXPECT_EQ(f.widget.mask->width, f.widget.renderer.GetTextWidth(u"Hello")) << "the mask still follows the text";
}

// Each turned mask against the unturned one: where the unturned pixel (x, y) lands.
TEST(CTxWidget, RotationTurnsTheMask) {
    TextWidget plain;
    ASSERT_EQ(plain.widget.SetText(u"Tg", 1, 0), kSuccess);
    const int32_t w = plain.widget.mask->width;
    const int32_t h = plain.widget.mask->height;
    const std::vector<uint8_t> unturned = plain.MaskBytes();
    struct Row {
        const char* name;
        int32_t rotation;
        bool swapped;
        // Where the unturned pixel (x, y) lands in the turned mask of size tw x th.
        int32_t (*x)(int32_t x, int32_t y, int32_t tw, int32_t th);
        int32_t (*y)(int32_t x, int32_t y, int32_t tw, int32_t th);
    };
    // For an unturned mask 10 wide and 12 high, rotation 1 gives a mask 12 wide and 10 high: pixel
    // (0, 0) lands at (0, 9) and the top right pixel (9, 0) at (0, 0). Rotation 3 sends (0, 0) to
    // (11, 0).
    const Row rows[] = {
        {"quarter anticlockwise", 1, true, [](int32_t, int32_t y, int32_t, int32_t) { return y; },
         [](int32_t x, int32_t, int32_t, int32_t th) { return th - 1 - x; }},
        {"half", 2, false, [](int32_t x, int32_t, int32_t tw, int32_t) { return tw - 1 - x; },
         [](int32_t, int32_t y, int32_t, int32_t th) { return th - 1 - y; }},
        {"quarter clockwise", 3, true, [](int32_t, int32_t y, int32_t tw, int32_t) { return tw - 1 - y; },
         [](int32_t x, int32_t, int32_t, int32_t) { return x; }},
    };
    for (const Row& row : rows) {
        CTxWidget turned;
        turned.visible = 1;
        ASSERT_EQ(turned.SetPixelSize(9, 0, 0), kSuccess);
        // The rotation is set without fitting or presenting, before there is a text; the SetText
        // below then renders the turned mask and fits the widget to it.
        ASSERT_EQ(turned.SetRotation(row.rotation, 0, 0), kSuccess);
        ASSERT_EQ(turned.SetText(u"Tg", 1, 0), kSuccess) << row.name;
        const int32_t tw = turned.mask->width;
        const int32_t th = turned.mask->height;
        // A quarter turn exchanges width and height, a half turn keeps them. This also keeps the
        // mapped positions below inside the mask.
        EXPECT_EQ(tw, row.swapped ? h : w) << row.name;
        EXPECT_EQ(th, row.swapped ? w : h) << row.name;
        EXPECT_EQ(turned.GetWidth(), tw) << row.name;
        EXPECT_EQ(turned.GetHeight(), th) << row.name;
        CImNav8 nav(turned.mask, nullptr);
        // Mismatches are counted so that a wrong turn gives one failure per row of the table and
        // not one per pixel.
        int32_t wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (nav.At(row.x(x, y, tw, th), row.y(x, y, tw, th)) != unturned[size_t(y * w + x)]) ++wrong;
        EXPECT_EQ(wrong, 0) << row.name;
    }
}

TEST(CTxWidget, TextListSteps) {
    TextWidget f;
    EXPECT_EQ(f.widget.GetTextIndex(), -1);
    EXPECT_EQ(f.widget.NextText(0, 0), kBadParameter) << "no list";
    EXPECT_EQ(f.widget.SetTextList(nullptr), kBadParameter);
    ASSERT_EQ(f.widget.SetTextList(ListOf({u"a", u"bb", u"ccc"})), kSuccess);
    // With three entries the valid positions are 0 to 2, so 3 and -1 test both sides of the range.
    EXPECT_EQ(f.widget.SelectText(3, 0, 0), kBadParameter);
    EXPECT_EQ(f.widget.SelectText(-1, 0, 0), kBadParameter);
    ASSERT_EQ(f.widget.SelectText(2, 0, 0), kSuccess);
    EXPECT_EQ(f.widget.GetText().ToUTF8(), "ccc");
    // The step starts from position 2, the last entry, so it goes to 0.
    ASSERT_EQ(f.widget.NextText(0, 0), kSuccess);
    EXPECT_EQ(f.widget.GetTextIndex(), 0) << "past the end wraps to the first";
    EXPECT_EQ(f.widget.GetText().ToUTF8(), "a");

    // With a single entry there is nothing to step to, and NextText refuses. The text is still "a"
    // from the old list, so replacing the list does not change the text by itself either.
    ASSERT_EQ(f.widget.SetTextList(ListOf({u"only"})), kSuccess);
    EXPECT_EQ(f.widget.NextText(0, 0), kBadParameter);
    EXPECT_EQ(f.widget.GetText().ToUTF8(), "a") << "nothing changes";
}

TEST(CTxWidget, SetImageLeavesTheTextMask) {
    TextWidget f;
    ASSERT_EQ(f.widget.SetText(u"Hi", 1, 0), kSuccess);
    // The pointer is kept to show that the mask object itself stays in place, although SetImage
    // reports success for the other image.
    CImage8* text = f.widget.mask;
    CImage8 other(3, 3);
    EXPECT_EQ(f.widget.SetImage(&other, 1, 0), kSuccess);
    EXPECT_EQ(f.widget.mask, text);
}

TEST(CTxWidget, ColourChoosesTheCoverageTable) {
    TextWidget f;
    struct Row {
        CPixel colour;
        int32_t light;
    };
    // The two greys mark the limit: 0x7E still counts as dark and 0x7F as light. The last colour
    // has zero alpha and is light all the same, so transparency does not make a text dark.
    for (const Row& row : {Row{0xFFFFFFFFu, 1}, Row{0xFF7E7E7Eu, 0}, Row{0xFF7F7F7Fu, 1}, Row{0xFF000000u, 0},
                           Row{0x00FF00FFu, 1}}) {
        // The text is set before the colour, so the colour change reaches a widget that already
        // has a mask.
        ASSERT_EQ(f.widget.SetText(u"x", 0, 0), kSuccess);
        ASSERT_EQ(f.widget.SetColour(row.colour, 0), kSuccess);
        EXPECT_EQ(f.widget.renderer.lightText, row.light) << std::hex << row.colour;
        EXPECT_EQ(f.widget.renderer.colour, row.colour);
    }
}

TEST(CTxWidget, SetTextObjectWithoutMaskSizesTheWidget) {
    TextWidget f;
    auto* object = new CText;
    // The string is put into the object before the widget gets it, so SetTextObject alone has to
    // create the mask and fit the widget.
    EXPECT_EQ(kSuccess, object->text.Assign(u"Hey"));
    ASSERT_EQ(f.widget.SetTextObject(object, 1, 0), kSuccess);
    // The widget holds the very object passed in, not a copy.
    EXPECT_EQ(f.widget.GetTextObject(), object);
    ASSERT_NE(f.widget.mask, nullptr);
    EXPECT_EQ(f.widget.GetWidth(), f.widget.renderer.GetTextWidth(u"Hey"));
}

// ---- the data block ----

// A text widget read from its record.
struct TextRecords : TextRecordFile {
    // Hides the base Load and fixes the record tag and the target, so the tests below only supply
    // chunks.
    zResult Load(const Chunks& chunks) { return TextRecordFile::Load(widget, "txwg", chunks); }
    CTxWidget widget;
};

TEST(CTxWidgetData, SizeChunksRoundAndClearTheOtherSize) {
    struct Row {
        const char* name;
        Chunks chunks;
        int32_t pixels;
        float points;
    };
    // Halves round away from zero, so 11.5 becomes 12 and -2.5 becomes -3, while a value too large
    // for 32 bits stops at the highest int32_t. In the last row the point size is read second and
    // sets the pixel size back to 0.
    const Row rows[] = {
        {"11.5 rounds up", Chunks().Float("fsiz", 11.5f), 12, 0},
        {"11.49 rounds down", Chunks().Float("fsiz", 11.49f), 11, 0},
        {"-2.5 away from zero", Chunks().Float("fsiz", -2.5f), -3, 0},
        {"beyond the range is held to it", Chunks().Float("fsiz", 7.9e31f), 2147483647, 0},
        {"points clear pixels", Chunks().Float("fsiz", 9).Float("fpsz", 10.5f), 0, 10.5f},
    };
    for (const Row& row : rows) {
        TextRecords f;
        ASSERT_EQ(f.Load(row.chunks), kSuccess) << row.name;
        EXPECT_EQ(f.widget.GetPixelSize(), row.pixels) << row.name;
        EXPECT_EQ(f.widget.GetPointSize(), row.points) << row.name;
    }
}

TEST(CTxWidgetData, StyleChunks) {
    struct Row {
        const char* name;
        Chunks chunks;
        int32_t justification;
        int32_t bold;
        int32_t autoSize;
    };
    // Justification is 0 for left, 1 for right and 2 for centre, in either spelling. The words are
    // case-sensitive, so "Right" falls back to 0. Auto size is on unless a chunk turns it off,
    // which is why the rows without that chunk expect 1.
    const Row rows[] = {
        {"right", Chunks().Text("fjst", u"right"), 1, 0, 1},
        {"center", Chunks().Text("fjst", u"center"), 2, 0, 1},
        {"centre", Chunks().Text("fjst", u"centre"), 2, 0, 1},
        {"capital letter is left", Chunks().Text("fjst", u"Right"), 0, 0, 1},
        {"bold only when exactly 1", Chunks().Int("fbld", 2), 0, 0, 1},
        {"bold", Chunks().Int("fbld", 1), 0, 1, 1},
        {"auto size off", Chunks().Int("txsz", 0), 0, 0, 0},
    };
    for (const Row& row : rows) {
        TextRecords f;
        ASSERT_EQ(f.Load(row.chunks), kSuccess) << row.name;
        EXPECT_EQ(f.widget.GetJustification(), row.justification) << row.name;
        EXPECT_EQ(f.widget.GetBold(), row.bold) << row.name;
        EXPECT_EQ(f.widget.GetAutoSize(), row.autoSize) << row.name;
    }
}

TEST(CTxWidgetData, TextIsRenderedOnceReadingEnds) {
    TextRecords f;
    // The text comes before its size here. If it were rendered for good as soon as it was read,
    // the width would not match the 9-pixel size that follows.
    ASSERT_EQ(f.Load(Chunks().Text("text", u"Hi").Float("fsiz", 9).Flag("vsbl", 1)), kSuccess);
    EXPECT_EQ(f.widget.loading, 0);
    EXPECT_EQ(f.widget.GetText().ToUTF8(), "Hi");
    EXPECT_EQ(f.widget.GetWidth(), f.widget.renderer.GetTextWidth(u"Hi")) << "sized with the size read after it";
}

TEST(CTxWidgetData, StringTableText) {
    struct Row {
        uint32_t id;
        int32_t field;
        const char* text;
    };
    // Fields are split at the bar and counted from 0, so field 1 of "Open|Close" is "Close". An
    // unknown id (41) and a field past the end (5) both give the error text, and the load still
    // succeeds.
    for (const Row& row : {Row{40, 1, "Close"}, Row{41, 0, "%%String Table Error"}, Row{40, 5, "%%String Table Error"}}) {
        TextRecords f;
        // The table has to be filled before the load, because the chunk holds only an id and a
        // field number and its text is looked up there.
        EXPECT_EQ(kSuccess, f.app.stringTable.AddString(40, zCString(u"Open|Close"), zCString()));
        ASSERT_EQ(f.Load(Chunks().Raw(RecordBytes().Tag("tex+").U32(row.id).I32(row.field))), kSuccess);
        EXPECT_EQ(f.widget.GetText().ToUTF8(), row.text) << row.id << " " << row.field;
    }
}

TEST(CTxWidgetData, ShortChunksFailWithTheirName) {
    struct Row {
        const char* name;
        Chunks chunks;
        const char* message;
    };
    // Each chunk ends before its value is complete. In the string-table row the four bytes of the
    // id are there and only the field number is cut short, so the message names the entry.
    const Row rows[] = {
        {"pixel size", Chunks().Raw(RecordBytes().Tag("fsiz").Bytes({1, 2})), "TxWidget fsiz."},
        {"point size", Chunks().Raw(RecordBytes().Tag("fpsz").Bytes({1})), "TxWidget fpsz."},
        {"wrap names the auto-size chunk", Chunks().Raw(RecordBytes().Tag("txwr").Bytes({1})), "TxWidget txsz."},
        {"string-table field", Chunks().Raw(RecordBytes().Tag("tex+").I32(3).Bytes({1})), "TxWidget tex+ - Entry."},
        {"text", Chunks().Raw(RecordBytes().Tag("text").Bytes({'a', 0})), "TxWidget text."},
    };
    for (const Row& row : rows) {
        TextRecords f;
        EXPECT_EQ(f.Load(row.chunks), kStreamError) << row.name;
        // Only the first message is compared, because further ones may be logged as the failure is
        // passed up.
        const std::vector<std::string> messages = f.Messages();
        ASSERT_FALSE(messages.empty()) << row.name;
        EXPECT_EQ(messages.front(), row.message) << row.name;
    }
}

TEST(CTxWidgetData, MissingTextListLeavesTheWidgetSuspended) {
    TextRecords f;
    // No list named "Nowhere" is in the file. The load itself still returns success; the failure
    // shows in the last message and in the loading flag, which stays at 1 where a completed read
    // leaves 0.
    ASSERT_EQ(f.Load(Chunks().Text("text", u"Hi").Text("txls", u"Nowhere")), kSuccess);
    EXPECT_EQ(f.widget.loading, 1);
    ASSERT_FALSE(f.Messages().empty());
    EXPECT_EQ(f.Messages().back(), "TxWidget text list failed.");
}

}  // namespace

// Accented capitals reach higher than the face's box once hinted, descenders lower: a
// text sized to itself shows every row of every glyph.
namespace {

// Rows of ink above the baseline and at or below it.
struct InkRows {
    // The two counts add up to the height of the ink. The lower one is negative when all ink
    // floats above the baseline.
    int32_t above = 0;
    int32_t below = 0;
};

// How far the ink of the text's glyphs, as the face draws them one by one, reaches above
// and below the baseline.
InkRows GlyphInk(CTextRenderer& renderer, const char16_t* text) {
    host::FontFace* face = nullptr;
    EXPECT_EQ(renderer.GetFace(&face), kSuccess);
    // The start values lie far below any real count, so the first inked row replaces them.
    // Starting at 0 would be wrong for a dash: one row with its top 5 above the baseline gives 5
    // above and -4 below, which adds up to 1.
    InkRows ink{-1000, -1000};
    host::Fonts& fonts = host::GetFonts();
    // Takes one UTF-16 unit at a time, which is enough for the texts used here, as none of them
    // needs a surrogate pair.
    for (const char16_t* c = text; *c; ++c) {
        const uint32_t glyph = fonts.GlyphIndex(face, *c);
        host::GlyphBitmap b;
        // A character the face lacks, or one that cannot be rendered, adds nothing to the
        // measurement.
        if (!glyph || fonts.RenderGlyph(face, glyph, 0, 0, &b) != 0) continue;
        for (int32_t r = 0; r < b.rows; ++r) {
            bool any = false;
            // A grey bitmap has one byte per pixel, otherwise eight pixels share a byte with the
            // leftmost in the highest bit: x = 10 is in byte 1, shifted right by 5.
            for (int32_t x = 0; x < b.width; ++x)
                any = any || (b.grey ? b.buffer[r * b.pitch + x] != 0 : ((b.buffer[r * b.pitch + x / 8] >> (7 - x % 8)) & 1));
            if (!any) continue;
            // For a bitmap with top 9 and 12 rows, all inked, row 0 gives 9 above and row 11 gives
            // 11 - 9 + 1 = 3 below, together the 12 rows.
            ink.above = std::max(ink.above, b.top - r);
            ink.below = std::max(ink.below, r - b.top + 1);
        }
    }
    return ink;
}

}  // namespace

TEST(CTxWidget, EveryGlyphIsDrawnWhole) {
    struct Case {
        const char16_t* face;
        int32_t pixels;
        const char16_t* text;
    };
    // The texts mix accented capitals with descenders, in several faces and sizes, so that ink
    // reaches both the upper and the lower edge of the mask.
    const Case cases[] = {
        {u"Helvetica", 12, u"Édition"},
        {u"Helvetica", 12, u"À propos…"},
        {u"Helvetica", 12, u"Äpfel Öl Über"},
        {u"Helvetica", 9, u"Ůg Édition"},
        {u"Helvetica Bold", 14, u"Ça À Éjp"},
        {u"KV2_Kabel", 11, u"ÉÀÖ gjy"},
    };
    for (const Case& c : cases) {
        TextWidget f;
        // Replaces the face and the 9-pixel size from the fixture before the text is set, so the
        // fit uses the final font.
        ASSERT_EQ(f.widget.SetFontName(c.face, 0, 0), kSuccess);
        ASSERT_EQ(f.widget.SetPixelSize(c.pixels, 0, 0), kSuccess);
        ASSERT_EQ(f.widget.SetText(zCString(c.text), 1, 0), kSuccess);
        const std::vector<uint8_t> bytes = f.MaskBytes();
        const int32_t width = f.widget.mask->width;
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t y = 0; y < f.widget.mask->height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (bytes[static_cast<size_t>(y * width + x)]) {
                    // Rows are visited from top to bottom, so the first hit fixes the upper edge
                    // and each later hit moves the lower one.
                    if (first < 0) first = y;
                    last = y;
                }
        // Measures with the widget's own renderer, so face and size are the same as in the mask.
        const InkRows ink = GlyphInk(f.widget.renderer, c.text);
        const std::string name = zCString(c.text).ToUTF8() + " at " + std::to_string(c.pixels);
        // Has to come before the height check: with no ink both marks stay at -1 and the formula
        // would still give a height of 1.
        ASSERT_GE(first, 0) << name;
        // Compares the height of the ink and not its position, so a row cut off at the top or
        // bottom makes the left side smaller.
        EXPECT_EQ(last - first + 1, ink.above + ink.below) << name << ": every row of the glyphs shows";
    }
}
