/*
 * Measures text and draws it into 8- or 32-bit images, with wrapping, justification, kerning and
 * underline. The public calls begin with GetFace, which finds the font, sets the size on the
 * shared face and computes lineHeight; the measuring and drawing steps after it rely on that
 * state. Wrapped text is cut by FitLine, and both MeasureHeight and DrawLines use its cuts, so
 * that a measured height suits what is drawn. RenderGlyphs then walks one line with a pen in 1/64
 * pixels and passes coverage through Blit to Mix. Advances and images of low character codes are
 * kept in a cache on the face, filled by Advance and RenderGlyphs.
 */
#include "framework/text/render/CTextRenderer.h"

#include <cmath>
#include <cstring>

#include "framework/host/fonts.h"
#include "framework/imaging/image/CImNavBase.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/CImageBase.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/font/zGlyphCache.h"

// Zero at the start, so grey glyphs leave no mark until BuildTextGammaTables has run.
uint8_t gTextGammaDark[256];
uint8_t gTextGammaLight[256];

// Needs a gamma above zero. The ends stay at 0 and 255; with gamma 2 the middle entry 128 becomes
// 64 in the dark table and 181 in the light one.
void BuildTextGammaTables(float gamma) {
    for (int32_t i = 0; i < 256; ++i) {
        const float t = float(i) / 255.0f;
        gTextGammaDark[i] = uint8_t(std::lround(255.0 * std::pow(double(t), double(gamma))));
        gTextGammaLight[i] = uint8_t(std::lround(255.0 * std::pow(double(t), 1.0 / double(gamma))));
    }
}

namespace {

// How many characters FitLine measures at a time.
constexpr int32_t kChunk = 64;

bool IsWhite(char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// A line may be split after one of these characters. Letters are sorted out first as the common
// case; digits, tabs and characters outside the list do not break a line.
bool IsBreak(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return false;
    static const char16_t kBreaks[] = u" .,:;()_-+={[}]`~!@#$%^&*|\\<>/?";
    for (const char16_t* b = kBreaks; *b; ++b) {
        if (*b == c) return true;
    }
    return false;
}

int32_t Length(const char16_t* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Stops at the terminating zero even when count reaches beyond it.
int32_t Spaces(const char16_t* text, int32_t count) {
    int32_t n = 0;
    for (int32_t i = 0; i < count && text[i]; ++i) n += text[i] == u' ';
    return n;
}

int64_t Round(double v) { return std::llround(v); }

// Scales the colour's top byte, its alpha, by coverage. Multiplying by v + 1 keeps full coverage
// exact: alpha 255 gives 255 at v = 255 and 127 at v = 127. The shift by 8 beforehand keeps the
// product within 32 bits.
uint32_t AlphaOf(uint32_t colour, int32_t v) { return (((colour >> 8) * uint32_t(v + 1)) >> 24) & 0xFF; }

// Mixes coverage v into one pixel of an 8- or 32-bit target.
void Mix(uint8_t* pixel, int32_t bytesPerPixel, int32_t v, uint32_t colour, int32_t blend) {
    if (bytesPerPixel == 1) {
        // An 8-bit target holds coverage without colour. Keeping the larger value stops
        // overlapping glyphs from erasing each other.
        if (v > *pixel) *pixel = uint8_t(v);
        return;
    }
    uint32_t d;
    std::memcpy(&d, pixel, 4);
    const uint32_t a = AlphaOf(colour, v);
    if (!blend) {
        // Without blending the pixel takes the text colour and a scaled alpha, but just where the
        // coverage exceeds the alpha already there, so the faint edge of one glyph does not
        // overwrite the body of its neighbour.
        if ((d >> 24) < uint32_t(v)) d = (colour & 0x00FFFFFF) | (a << 24);
    } else if (a == 255) {
        d = (colour & 0x00FFFFFF) | 0xFF000000;
    } else if (a != 0) {
        // Blending keeps the target's own alpha and moves the three colour channels towards the
        // text colour: from 100 towards 200 at alpha 128 gives 100 + (101 * 128 >> 8) = 150.
        uint32_t out = d & 0xFF000000;
        for (int32_t shift = 0; shift < 24; shift += 8) {
            const int32_t c = int32_t((colour >> shift) & 0xFF);
            const int32_t dc = int32_t((d >> shift) & 0xFF);
            out |= uint32_t((dc + (((c - dc + 1) * int32_t(a)) >> 8)) & 0xFF) << shift;
        }
        d = out;
    }
    std::memcpy(pixel, &d, 4);
}

// A plain view of the target's pixels with row 0 at the top. At does no range check, so Blit and
// the underline clip before they call it.
struct Target {
    uint8_t* first = nullptr;
    int32_t width = 0, height = 0, rowBytes = 0, bytesPerPixel = 0;
    uint8_t* At(int32_t x, int32_t y) const { return first + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * bytesPerPixel; }
};

// One-bit rows hold the leftmost pixel in the highest bit: column 10 is bit 5 of byte 1. Grey
// values pass through the gamma table that `light` selects; one-bit values give 0 or 255 directly.
int32_t Coverage(const host::GlyphBitmap& b, int32_t col, int32_t row, int32_t light) {
    const uint8_t* line = b.buffer + ptrdiff_t(row) * b.pitch;
    if (!b.grey) return (line[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0;
    return light ? gTextGammaLight[line[col]] : gTextGammaDark[line[col]];
}

// Draws coverage given per source pixel with its top-left at (left, top); false when
// the glyph starts at or right of the target's right edge.
template <class Source>
bool Blit(const Target& t, int32_t left, int32_t top, int32_t width, int32_t rows, Source source, uint32_t colour,
          int32_t blend) {
    // False tells RenderGlyphs to stop, as the text has passed the right edge.
    if (left >= t.width) return false;
    int32_t drawn = std::min(width, t.width - left);
    int32_t skip = 0;
    // Cuts off the columns left of the target. A glyph 10 wide at -3 on a target 5 wide has 8
    // columns before the right edge; 3 are skipped and 5 are drawn from column 0.
    if (left < 0) {
        skip = -left;
        drawn -= skip;
        left = 0;
    }
    // A glyph wholly left of the target still returns true, because later ones may reach into it.
    if (drawn < 0) return true;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = top + r;
        if (y < 0) continue;
        if (y >= t.height) break;
        for (int32_t c = 0; c < drawn; ++c) {
            const int32_t v = source(skip + c, r);
            if (v) Mix(t.At(left + c, y), t.bytesPerPixel, v, colour, blend);
        }
    }
    return true;
}

}  // namespace

CTextRenderer::CTextRenderer() : faceName(u"Helvetica") {}

// Copies the font choice, the style and the offsets. The spacings, the fractional flags, lightText
// and lineHeight keep this renderer's values; GetFace computes lineHeight anew.
void CTextRenderer::Assign(const CTextRenderer& o) {
    faceName = o.faceName;
    font = o.font;
    pixelSize = o.pixelSize;
    pointSize = o.pointSize;
    glyphWidthScale = o.glyphWidthScale;
    advanceScale = o.advanceScale;
    colour = o.colour;
    justification = o.justification;
    bold = o.bold;
    italic = o.italic;
    underline = o.underline;
    wrap = o.wrap;
    xOffset = o.xOffset;
    yOffset = o.yOffset;
}

// Must run before measuring or drawing, as fonts are shared and another renderer may have set a
// different size on the same face. Styles are part of the name looked for, such as "Helvetica Bold
// Italic".
zResult CTextRenderer::GetFace(host::FontFace** face) {
    zCString name = faceName;
    if (bold) name += u" Bold";
    if (italic) name += u" Italic";
    zResult result = zCFont::FindOrLoad(&font, name);
    // FindOrLoad already lets Helvetica stand in for a missing styled name; the plain face is
    // tried when that has failed as well.
    if (result != kSuccess && (bold || italic)) result = zCFont::FindOrLoad(&font, faceName);
    if (result != kSuccess) return result;
    // A pixel size other than 0 takes precedence over the point size.
    result = pixelSize ? font->SetPixelSizes(pixelSize, glyphWidthScale) : font->SetCharSize(pointSize, glyphWidthScale);
    if (result != kSuccess) return result;
    *face = *font->face;
    host::Fonts& fonts = host::GetFonts();
    fonts.SelectFirstCharMap(*face);
    host::FontMetrics m;
    fonts.GetMetrics(*face, &m);
    // The height of the face's box in pixels: 1200 units at 20 pixels per em and 1000 units per em
    // give 24. The larger of this and the face's own line height, which comes in 1/64 pixels, is
    // used.
    const double box = m.unitsPerEm ? double(m.yMax - m.yMin) * m.yPixelsPerEm / m.unitsPerEm : 0.0;
    lineHeight = float(std::max(box, double(m.lineHeight) / 64.0));
    if (!fractionalY) lineHeight = std::trunc(lineHeight);
    // Hinting may draw accented capitals and descenders past the face's box: a line's
    // box, its height and the two rows a text's height adds, holds every glyph whole.
    int32_t above = 0;
    int32_t below = 0;
    font->GetDrawnRows(&above, &below);
    lineHeight = std::max(lineHeight, float(above + below - 2));
    return kSuccess;
}

// The reach above the baseline in 1/64 pixels: yMax 900 of 1000 units at 20 pixels per em gives
// 1152. If the drawn glyphs rise to 19 rows, 1216 is used instead, so that tall capitals are not
// cut off at the top.
double CTextRenderer::Ascent26(host::FontFace* face, const host::FontMetrics& m) const {
    const double s = m.unitsPerEm ? double(m.yPixelsPerEm) / m.unitsPerEm : 0.0;
    double ascent = double(Round(m.yMax * s * 64.0));
    // The drawn rows describe this renderer's own font, so they count just when that is the face
    // asked about.
    if (font && font->face && *font->face == face) {
        int32_t above = 0;
        int32_t below = 0;
        font->GetDrawnRows(&above, &below);
        ascent = std::max(ascent, double(above) * 64.0);
    }
    return ascent;
}

int32_t CTextRenderer::UsesCache(host::FontFace* face) const {
    // At fractional positions a glyph's image depends on where it falls, so one stored image
    // cannot serve them.
    if (fractionalX || fractionalY) return 0;
    host::FontMetrics m;
    host::GetFonts().GetMetrics(face, &m);
    if (!m.unitsPerEm) return 0;
    const double s = double(m.yPixelsPerEm) / m.unitsPerEm;
    // Limits the memory for cached images by the area of the face's box in pixels. A box of 1200
    // by 1200 units at 1000 per em covers 576 pixels at size 20 and is cached; at size 100 it
    // covers 14400 and is not.
    const double area = double(m.xMax - m.xMin) * double(m.yMax - m.yMin) * s * s;
    return !std::isnan(area) && area < 10000.0;
}

// Needs both kerning in the face and at least one pair in the font's own table. A true result also
// guarantees that `font` is set, which PairStep relies on.
int32_t CTextRenderer::UsesKerning(host::FontFace* face) const {
    host::FontMetrics m;
    host::GetFonts().GetMetrics(face, &m);
    return m.hasKerning && font && font->kerning.size > 0;
}

// What is added to the pen between two glyphs, in 1/64 pixels. The font's table comes first; the
// face's own kerning serves the pairs it lacks.
int64_t CTextRenderer::PairStep(host::FontFace* face, char16_t previous, uint32_t previousGlyph, char16_t c,
                                uint32_t glyph, int32_t useKerning) {
    int32_t kern = 0;
    if (useKerning && font->GetKerning(face, previous, c, &kern) != kSuccess)
        kern = int32_t(host::GetFonts().Kerning(face, previousGlyph, glyph, fractionalX));
    return letterSpacing + kern;
}

// Returns 0 on success and 1 when the face cannot give the advance. Codes below kGlyphCacheSize
// are measured once per size, since a size change deletes the cache.
int32_t CTextRenderer::Advance(host::FontFace* face, char16_t c, uint32_t glyph, int64_t* advance) {
    zGlyphCache* cache = nullptr;
    if (c < kGlyphCacheSize && UsesCache(face)) {
        cache = static_cast<zGlyphCache*>(face->clientData);
        if (!cache) {
            cache = new zGlyphCache;
            if (cache && cache->SetSize(kGlyphCacheSize) == kSuccess) {
                // Resets the entries, so that an advance of -1 marks a character as not measured
                // yet.
                for (int32_t i = 0; i < kGlyphCacheSize; ++i) cache->data[i] = zGlyphCacheEntry();
                face->clientData = cache;
            } else {
                // Without memory for the cache the advance is still measured, just not kept.
                delete cache;
                cache = nullptr;
            }
        }
        if (cache && cache->data[c].advance >= 0) {
            *advance = cache->data[c].advance;
            return 0;
        }
    }
    if (host::GetFonts().GlyphAdvance(face, glyph, advance) != 0) return 1;
    if (cache) cache->data[c].advance = int32_t(*advance);
    return 0;
}

// positions needs one entry more than the text has characters: entry 0 is 0 and entry i + 1 is the
// right edge of character i. Empty text writes nothing.
zResult CTextRenderer::MeasurePositions(host::FontFace* face, const char16_t* text, int32_t* positions, int32_t width) {
    if (!text || !text[0]) return kSuccess;
    positions[0] = 0;
    double extraPerSpace = 0.0;
    if (justification == 3) {
        const int32_t spaces = Spaces(text, Length(text));
        // Shares the spare width among the spaces: a text 180 wide in a width of 200 with 4 spaces
        // gets 5 pixels at each.
        if (spaces) extraPerSpace = double(width - GetTextWidth(text)) / spaces;
    }
    const int32_t useKerning = UsesKerning(face);
    host::Fonts& fonts = host::GetFonts();
    int64_t pen = 0;
    double extra = 0.0;
    uint32_t previousGlyph = 0;
    for (int32_t i = 0; text[i]; ++i) {
        const char16_t c = text[i];
        const uint32_t glyph = fonts.GlyphIndex(face, c);
        int64_t advance = 0;
        // A character without a glyph (or whose glyph cannot be loaded) takes no room.
        if (glyph && Advance(face, c, glyph, &advance) == 0) {
            if (previousGlyph) pen += PairStep(face, text[i - 1], previousGlyph, c, glyph, useKerning);
            pen += advance;
        }
        // Snaps to the nearest whole pixel, with an exact half going down: 32 becomes 0 and 33
        // becomes 64.
        const int64_t p = fractionalX ? pen : (pen + 31) & ~int64_t(63);
        // Added one character early, so the edge in front of a space already includes the
        // widening.
        if (justification == 3 && text[i + 1] == u' ') extra += extraPerSpace;
        // Adding 96 rounds by half a pixel and puts one pixel on top: a pen of 640, ten pixels,
        // gives 11. MeasureWidth rounds the same way.
        positions[i + 1] = int32_t(((Round(double(p) * advanceScale) + 96) >> 6) + Round(extra + xOffset));
        previousGlyph = glyph;
    }
    return kSuccess;
}

// Gives the widest line in pixels. Lines end at a carriage return here, and white space at both
// ends of a line is left out.
int32_t CTextRenderer::MeasureWidth(host::FontFace* face, const char16_t* text, int32_t count) {
    if (!text || !text[0]) return 0;
    host::Fonts& fonts = host::GetFonts();
    const int32_t useKerning = UsesKerning(face);
    int32_t widest = 0;
    // A count of 0 or less measures the whole text: the counter then starts at -1 and runs away
    // from 0. Otherwise it goes down for measured characters, not for the white space trimmed off.
    int32_t left = count > 0 ? count : -1;
    int32_t start = 0;
    while (text[start] && left != 0) {
        int32_t end = start;
        while (text[end] && text[end] != u'\r') ++end;
        int32_t a = start, b = end;
        while (a < b && IsWhite(text[a])) ++a;
        while (b > a && IsWhite(text[b - 1])) --b;
        int64_t pen = 0;
        uint32_t previousGlyph = 0;
        for (int32_t i = a; i < b && left != 0; ++i, --left) {
            const uint32_t glyph = fonts.GlyphIndex(face, text[i]);
            int64_t advance = 0;
            if (glyph && Advance(face, text[i], glyph, &advance) == 0) {
                if (previousGlyph) pen += PairStep(face, text[i - 1], previousGlyph, text[i], glyph, useKerning);
                pen += advance;
            }
            previousGlyph = glyph;
        }
        if (b > a) widest = std::max(widest, int32_t((Round(double(pen) * advanceScale) + 96) >> 6));
        // Steps over the carriage return; at the end of the text it stays there, which ends the
        // loop.
        start = text[end] ? end + 1 : end;
    }
    return widest;
}

int32_t CTextRenderer::GetTextWidth(const char16_t* text) {
    host::FontFace* face = nullptr;
    if (GetFace(&face) != kSuccess) return 0;
    return MeasureWidth(face, text, 0);
}

// MeasureHeight uses lineHeight, so GetFace comes first. If there is no face the height is 0.
int32_t CTextRenderer::GetTextHeight(const char16_t* text, int32_t width) {
    host::FontFace* face = nullptr;
    if (GetFace(&face) != kSuccess) return 0;
    return MeasureHeight(face, text, width);
}

zResult CTextRenderer::GetCharPositions(const char16_t* text, int32_t* positions, int32_t width) {
    host::FontFace* face = nullptr;
    const zResult result = GetFace(&face);
    if (result != kSuccess) return result;
    return MeasurePositions(face, text, positions, width);
}

// Returns how many characters go on the first line. The text is measured in chunks, with `base`
// holding the width of those that fitted, so a long paragraph is not measured to its end for one
// line. The result is 0 at a line end, when the face fails or when not even one character fits;
// callers have to move on by themselves.
int32_t CTextRenderer::FitLine(const char16_t* text, int32_t width) {
    // One entry more than the chunk has characters, as MeasurePositions writes both edges.
    static int32_t positions[kChunk + 1];
    // Together with the strict comparisons below this keeps a margin: at width 100 a line may
    // measure 97 at most.
    const int32_t usable = width - 2;
    int32_t start = 0;
    int32_t lastBreak = -1;
    int32_t base = 0;
    for (;;) {
        char16_t chunk[kChunk + 1];
        int32_t n = 0;
        int32_t chunkBreak = -1;
        bool ending = false;
        while (n < kChunk) {
            const char16_t c = text[start + n];
            if (c == 0 || IsLineEnd(c)) {
                ending = true;
                break;
            }
            chunk[n] = c;
            // Points behind the break character, which thus stays on the line it ends.
            if (IsBreak(c)) chunkBreak = start + n + 1;
            ++n;
        }
        // Text that ends exactly with the chunk counts as ending here, which saves a further
        // round.
        if (!ending && !text[start + n]) ending = true;
        chunk[n] = 0;
        if (n == 0) return start;
        if (GetCharPositions(chunk, positions, 0) != kSuccess) return 0;
        if (base + positions[n] < usable) {
            if (ending) return start + n;
            // Remembered across chunks, because the next one may overflow before it has a break of
            // its own.
            if (chunkBreak >= 0) lastBreak = chunkBreak;
            base += positions[n];
            start += n;
            continue;
        }
        int32_t k = 0;
        int32_t localBreak = -1;
        // Finds the first character that does not fit. If "one two three" overflows within
        // "three", the last break lies behind the second space and the result is 8.
        while (k < n && base + positions[k + 1] < usable) {
            if (IsBreak(chunk[k])) localBreak = start + k + 1;
            ++k;
        }
        // Prefers the latest break that fits, then one from an earlier chunk, and splits a word
        // just when the line has neither.
        if (localBreak >= 0) return localBreak;
        if (lastBreak >= 0) return lastBreak;
        return start + k;
    }
}

int32_t CTextRenderer::MeasureHeight(host::FontFace*, const char16_t* text, int32_t width) {
    // Without wrapping the height is that of a single line, whatever line ends the text holds.
    if (!wrap || !text || !text[0]) return int32_t(Round(double(lineHeight) + 0.5));
    int32_t lines = 1;
    int32_t i = 0;
    for (;;) {
        if (!text[i]) break;
        bool atEnd = false;
        for (;;) {
            if (!IsLineEnd(text[i])) {
                // A line that not even one character fits still consumes one.
                i += std::max(1, FitLine(text + i, width));
                if (!text[i]) {
                    atEnd = true;
                    break;
                }
            }
            // A new line starts after a soft wrap as well as after a line end. "ab\rcd" in a wide
            // space makes 2 lines, and so does "ab\r", whose last line is empty; "\r\n" counts as
            // two line ends.
            ++lines;
            if (!IsLineEnd(text[i])) break;
            ++i;
            if (!text[i]) {
                atEnd = true;
                break;
            }
        }
        if (atEnd) break;
    }
    // The extra 1.5 leaves room around the text: 3 lines of height 20 at spacing 1 give 61.5,
    // rounded to 62.
    return int32_t(Round(double(lineHeight) * lineSpacing * lines + 1.5));
}

// Draws a single line at a point, blending into what the target holds. Wrapping text is not drawn
// here and returns success.
zResult CTextRenderer::DrawText(const zCString& text, CImageBase* target, const zCFPoint& point, int32_t width) {
    host::FontFace* face = nullptr;
    const zResult result = GetFace(&face);
    if (result != kSuccess) return result;
    if (!target || text.Length() == 0 || wrap) return kSuccess;
    float x = xOffset + point.x;
    const float y = yOffset + point.y;
    int32_t handOn = 0;
    // The point marks the right edge of the text for 1, its middle for 2 and 3, and its left edge
    // otherwise. For 3 the width goes on to RenderGlyphs, which widens the spaces.
    if (justification == 1) {
        x -= float(MeasureWidth(face, text.Data(), 0));
    } else if (justification == 2 || justification == 3) {
        x -= float(MeasureWidth(face, text.Data(), 0) / 2);
        if (justification == 3) handOn = width;
    }
    return RenderGlyphs(face, text.Data(), target, x, y, 0, 1, handOn);
}

// Places the text within the target's own width and writes without blending. Wrapping text goes to
// DrawLines.
zResult CTextRenderer::DrawTextInImage(const zCString& text, CImageBase* target) {
    host::FontFace* face = nullptr;
    const zResult result = GetFace(&face);
    if (result != kSuccess) return result;
    if (!target || text.Length() == 0) return kSuccess;
    if (wrap) return DrawLines(text.Data(), target, 1);
    float x = xOffset;
    // Negative for text wider than the target; it then starts left of the edge, and Blit cuts off
    // what lies outside.
    const int32_t spare = target->width - MeasureWidth(face, text.Data(), 0);
    if (justification == 1) x += float(spare);
    if (justification == 2 || justification == 3) x += float(spare) * 0.5f;
    return RenderGlyphs(face, text.Data(), target, x, yOffset, 0, 0, 0);
}

// Replaces the content of the target, whether or not the text wraps. With `fit` the image is first
// resized to the text: wrapped text keeps the width and changes the height, while unwrapped text
// sets both.
zResult CTextRenderer::DrawWrappedText(const zCString& text, CImageBase* target, int32_t fit) {
    host::FontFace* face = nullptr;
    zResult result = GetFace(&face);
    if (result != kSuccess) return result;
    if (!target) return kSuccess;
    const char16_t* units = text.Length() ? text.Data() : u"";
    if (!units[0]) {
        target->Clear();
        return kSuccess;
    }
    if (!fit) {
        target->Clear();
    } else if (wrap) {
        result = target->SetSize(target->width, MeasureHeight(face, units, target->width));
        if (result != kSuccess) return result;
        target->Clear();
    } else {
        int32_t widest = 0;
        int32_t lines = 0;
        int32_t count = 0;
        for (int32_t start = 0;;) {
            int32_t end = start;
            while (units[end] && units[end] != u'\n') ++end;
            int32_t a = start, b = end;
            while (a < b && IsWhite(units[a])) ++a;
            while (b > a && IsWhite(units[b - 1])) --b;
            ++count;
            // Blank lines count towards the height just when a line with text follows: "a\n\nb\n"
            // gives 3 lines.
            if (b > a) {
                widest = std::max(widest, MeasureWidth(face, units + a, b - a));
                lines = count;
            }
            if (!units[end]) break;
            start = end + 1;
        }
        // Height 20 and 3 lines give 21.5 * 3 = 64.5, rounded to 65.
        result = target->SetSize(widest, int32_t(Round((double(lineHeight) + 1.5) * lines)));
        if (result != kSuccess) return result;
        target->Clear();
    }
    return DrawLines(units, target, wrap);
}

// Relies on a GetFace call just before, for the face and lineHeight. Lines wholly above the target
// are passed over and the loop stops below it, so long text costs little outside the visible part.
zResult CTextRenderer::DrawLines(const char16_t* text, CImageBase* target, int32_t wrapped) {
    host::FontFace* face = *font->face;
    const float step = lineHeight * lineSpacing;
    const int32_t targetWidth = target->width;
    const float height = float(target->height);
    // The left edge of a line of the given width: flush right for 1, centred for 2 and 3, and
    // otherwise just the offset.
    auto lineX = [&](int32_t lineWidth) {
        if (justification == 1) return xOffset + float(targetWidth - lineWidth);
        if (justification == 2 || justification == 3) return xOffset + float(targetWidth - lineWidth) * 0.5f;
        return xOffset;
    };
    float y = yOffset;
    if (!wrapped) {
        for (int32_t start = 0;;) {
            int32_t end = start;
            while (text[end] && text[end] != u'\n') ++end;
            int32_t a = start, b = end;
            while (a < b && IsWhite(text[a])) ++a;
            while (b > a && IsWhite(text[b - 1])) --b;
            const float y2 = y + step;
            if (b > a && y2 >= 0) {
                const zResult result = RenderGlyphs(face, text + a, target, lineX(MeasureWidth(face, text + a, b - a)),
                                                    y, b - a, 0, 0);
                if (result != kSuccess) return result;
            }
            // `y2` is the top of the next line; once it is past the target's bottom nothing
            // further can show.
            if (y2 > height || !text[end]) break;
            y = y2;
            start = end + 1;
        }
        return kSuccess;
    }
    int32_t i = 0;
    while (text[i]) {
        int32_t n = 0;
        // A carriage return at this point is an empty line. It moves y but is not consumed here;
        // the check at the loop's end steps over it.
        if (text[i] == u'\r' || text[i] == u'\v') {
            y += step;
            // A vertical tab is consumed like a line break, so the loop always moves on.
            if (text[i] == u'\v') n = 1;
        } else {
            // FitLine stops in front of a line end, so the drawn part does not contain one.
            n = FitLine(text + i, targetWidth);
            if (n > 0) {
                const float y2 = y + step;
                if (y2 >= 0) {
                    const zResult result = RenderGlyphs(face, text + i, target,
                                                        lineX(MeasureWidth(face, text + i, n)), y, n, 0, 0);
                    if (result != kSuccess) return result;
                }
                y = y2;
            } else {
                y += step;
                // Not even one character fits: it is passed over so the loop ends.
                n = IsLineEnd(text[i]) ? 0 : 1;
            }
        }
        i += n;
        if (y > height) break;
        // Takes the line end that closes the line just handled, so it is not counted again. In
        // "a\r\rb" the first return closes "a", the second makes an empty line and "b" lands on
        // the third.
        if (IsLineEnd(text[i])) ++i;
    }
    return kSuccess;
}

// Draws one line with its top at y. A count of 0 or less means the whole text; `width` matters for
// justification 3, where it is the width to fill.
zResult CTextRenderer::RenderGlyphs(host::FontFace* face, const char16_t* text, CImageBase* target, float x, float y,
                                    int32_t count, int32_t blend, int32_t width) {
    host::Fonts& fonts = host::GetFonts();
    host::FontMetrics m;
    fonts.GetMetrics(face, &m);
    const int32_t targetHeight = target ? target->height : 0;
    // The baseline lies the tallest glyph's reach below the line's top.
    int64_t baseline = Round((double(targetHeight - 1) - y) * 64.0) - int64_t(Ascent26(face, m));
    // Heights run upwards from the target's bottom row: on a target 40 high, with y at 0 and an
    // ascent of 18 pixels, the baseline is (39 - 18) * 64 = 1344. Rows are turned back to count
    // from the top when blitting.
    if (!fractionalY) baseline = (baseline + 32) & ~int64_t(63);
    if (!text || !text[0] || !target) return kSuccess;

    int32_t useCache = UsesCache(face);
    zGlyphCache* cache = nullptr;
    if (useCache) {
        int64_t ignored = 0;
        Advance(face, text[0], fonts.GlyphIndex(face, text[0]), &ignored);  // makes the cache
        // Advance makes a cache just for codes below kGlyphCacheSize. If the text begins with a
        // higher one and the face has no cache yet, this line is drawn without it.
        cache = static_cast<zGlyphCache*>(face->clientData);
        useCache = cache != nullptr;
    }
    double extraPerSpace = 0.0;
    if (justification == 3) {
        const int32_t spaces = Spaces(text, count > 0 ? count : Length(text));
        if (spaces) extraPerSpace = double(width - GetTextWidth(text)) / spaces;
    }
    const int32_t useKerning = UsesKerning(face);

    int64_t underlineTop = 0, underlineBottom = 0;
    if (underline) {
        int64_t at = baseline + host::MulFix(m.underlinePosition, m.yScale);
        if (!fractionalY) at = (at + 32) & ~int64_t(63);
        // Turned round to count down from the target's top, as the rows of the underline are.
        underlineTop = int64_t(targetHeight - 1) * 64 - at;
        int64_t thickness = host::MulFix(m.underlineThickness, m.yScale);
        // A thickness other than 0 becomes at least one whole pixel: 20/64 would round to nothing
        // and is raised to 64.
        if (!fractionalY && thickness) thickness = std::max<int64_t>(64, (thickness + 32) & ~int64_t(63));
        underlineBottom = underlineTop + thickness;
    }

    CImNavBase nav(target, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    Target t;
    t.first = static_cast<uint8_t*>(nav.first);
    t.width = nav.width;
    t.height = nav.height;
    t.rowBytes = nav.rowBytes;
    t.bytesPerPixel = nav.bytesPerPixel;
    // With other pixel sizes the pen still runs, but nothing is written.
    const bool drawable = t.bytesPerPixel == 1 || t.bytesPerPixel == 4;

    int64_t pen = 0;
    double extra = 0.0;
    uint32_t previousGlyph = 0;
    for (int32_t i = 0; text[i] && (count <= 0 || i < count); ++i) {
        const char16_t c = text[i];
        const uint32_t glyph = fonts.GlyphIndex(face, c);
        // Kerning applies between two characters that both have glyphs; previousGlyph is 0 at the
        // start and after a character without one.
        if (glyph && previousGlyph) pen += PairStep(face, text[i - 1], previousGlyph, c, glyph, useKerning);
        if (justification == 3 && c == u' ' && i > 0) extra += extraPerSpace;
        previousGlyph = glyph;
        if (!glyph) continue;
        // The pen and the widening, which is kept in pixels, are scaled, but the line's start is
        // not: pen 640, extra 2, scale 1 and x 5 give 640 + 128 + 320 = 1088, pixel 17.
        int64_t x26 = Round((double(pen) + extra * 64.0) * advanceScale + double(x) * 64.0);
        const int64_t y26 = baseline;
        bool drawn = true;
        if (useCache && c < kGlyphCacheSize) {
            zGlyphCacheEntry& entry = cache->data[c];
            // Advance may have filled in the advance before, so a missing image, not a missing
            // advance, decides whether to render.
            if (!entry.image) {
                host::GlyphBitmap b;
                int64_t advance = 0;
                if (fonts.RenderGlyph(face, glyph, x26, y26, &b) != 0 ||
                    fonts.GlyphAdvance(face, glyph, &advance) != 0)
                    continue;
                // At least one pixel each way, so a glyph with an empty bitmap still gets an image
                // and is not rendered anew each time.
                auto* image = new CImage8(std::max(1, b.width), std::max(1, b.rows));
                if (!image || image->width == 0) {
                    delete image;
                    continue;
                }
                // The image must be cleared, as an empty bitmap writes no coverage into it. The
                // coverage stored below has already been through the gamma table.
                image->Clear();
                CImNavBase in(image, nullptr);
                for (int32_t r = 0; r < b.rows && in.first; ++r)
                    for (int32_t col = 0; col < b.width; ++col)
                        static_cast<uint8_t*>(in.first)[ptrdiff_t(r) * in.rowBytes + col] =
                            uint8_t(Coverage(b, col, r, lightText));
                entry.image = image;
                // The bitmap's place is stored relative to the pen and the baseline, so that it
                // can be reused elsewhere: drawn at column 10 with its left at 12 gives 2, and at
                // pen column 50 it starts at 52.
                entry.top = b.top - int32_t((y26 + 31) >> 6);
                entry.left = b.left - int32_t((x26 + 31) >> 6);
                entry.advance = int32_t(advance);
            }
            pen += entry.advance;
            if (c != u' ' && drawable) {
                CImNavBase in(entry.image, nullptr);
                const auto* source = static_cast<const uint8_t*>(in.first);
                const int32_t rowBytes = in.rowBytes;
                drawn = Blit(t, int32_t((x26 + 31) >> 6) + entry.left,
                             targetHeight - int32_t((y26 + 31) >> 6) - entry.top - 1, in.width, in.height,
                             [&](int32_t col, int32_t r) { return source[ptrdiff_t(r) * rowBytes + col]; }, colour,
                             blend);
            }
        } else {
            int64_t advance = 0;
            if (fonts.GlyphAdvance(face, glyph, &advance) != 0) continue;
            pen += advance;
            // Snaps to whole pixels just as the cached path does, so both kinds of glyph line up
            // in one text.
            if (!fractionalX) x26 = (x26 + 31) & ~int64_t(63);
            host::GlyphBitmap b;
            if (c != u' ' && drawable && fonts.RenderGlyph(face, glyph, x26, y26, &b) == 0) {
                const int32_t light = lightText;
                drawn = Blit(t, b.left, targetHeight - b.top - 1, b.width, b.rows,
                             [&](int32_t col, int32_t r) { return Coverage(b, col, r, light); }, colour, blend);
            }
        }
        // The glyph began beyond the right edge, so the rest of the line is given up.
        if (!drawn) return kSuccess;
        if (underline && drawable) {
            // The underline is drawn piece by piece, from this glyph's position to the pen after
            // it, so spaces are underlined too.
            const int64_t start = std::max<int64_t>(0, x26 >> 6);
            int64_t end = Round((double(pen) + extra * 64.0) * advanceScale + double(x) * 64.0) >> 6;
            end = std::min<int64_t>(end, t.width - 1);
            // Skips pieces that lie outside the target or are empty after clipping.
            if (end >= 0 && start < t.width && start < end) {
                const int64_t rowEnd = fractionalY ? (underlineBottom + 63) >> 6 : underlineBottom >> 6;
                for (int64_t row = underlineTop >> 6; row < rowEnd; ++row) {
                    if (row < 0 || row >= t.height) continue;
                    int32_t v = 255;
                    // The first row is fainter the further down in it the line begins: a quarter
                    // of a pixel, 16/64, gives 255 - 64 = 191.
                    if (fractionalY && row == (underlineTop >> 6)) v = 255 - 4 * int32_t(underlineTop & 63);
                    if (fractionalY && row == rowEnd - 1)
                        v = (4 * int32_t((underlineBottom - underlineTop) & 63) * (v + 1)) >> 8;
                    for (int64_t col = start; col < end; ++col)
                        Mix(t.At(int32_t(col), int32_t(row)), t.bytesPerPixel, v, colour, blend);
                }
            }
        }
    }
    return kSuccess;
}
