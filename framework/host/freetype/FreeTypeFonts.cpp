/*
 * Opens font faces, measures and renders their glyphs with FreeType, and asks fontconfig for the
 * file of a family. Start must succeed before a face can be opened; each open face lives in a
 * holder that callers pass back to the other methods. Sizing a face sets the scale that later
 * advance, extent, kerning and render calls work at. RenderGlyph leaves its pixels in the holder,
 * where the next render or Close on that face frees them. Faces must be closed before Stop,
 * because shutting FreeType down destroys the faces still open and would leave their holders with
 * dangling pointers.
 */
#include "framework/host/freetype/FreeTypeFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_BITMAP_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/host/MemoryShort.h"

namespace host {

namespace {

// Owns the FreeType face and the pixels of its last rendering, but has no destructor that frees
// them: Close must release both before deleting it.
class FreeTypeFace : public FontFace {
public:
    FT_Face face = nullptr;
    FT_Glyph rendered = nullptr;  // the last rendered glyph, kept while its bitmap is read
    FT_Bitmap converted{};        // its 8-bit copy when its pixels came in another form
    bool hasConverted = false;
};

// Drops what the last rendering kept.
void ReleaseRendered(FT_Library library, FreeTypeFace* held) {
    // The pointer and the flag are reset along with the memory, so calling this again frees
    // nothing twice.
    if (held->rendered) FT_Done_Glyph(held->rendered);
    held->rendered = nullptr;
    if (held->hasConverted) FT_Bitmap_Done(library, &held->converted);
    held->hasConverted = false;
}

// The cast is unchecked: the face must be non-null and opened by this backend.
FT_Face Face(FontFace* face) { return static_cast<FreeTypeFace*>(face)->face; }

// The open face in the backend's holder; null, the face closed, when memory cannot hold it.
FontFace* Held(FT_Face face) {
    auto* held = new (std::nothrow) FreeTypeFace;
    if (!held) {
        FT_Done_Face(face);
        return nullptr;
    }
    held->face = face;
    return held;
}

}  // namespace

FreeTypeFonts::~FreeTypeFonts() { Stop(); }

int32_t FreeTypeFonts::Start() {
    // A repeated Start keeps the running library, since the open faces belong to it.
    if (library_) return 0;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    library_ = library;
    return 0;
}

void FreeTypeFonts::Stop() {
    // Comes before the library check because FindFamily can load the configuration without Start
    // having run.
    if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
    config_ = nullptr;
    if (!library_) return;
    FT_Done_FreeType(static_cast<FT_Library>(library_));
    library_ = nullptr;
}

FontFace* FreeTypeFonts::OpenMemory(const uint8_t* data, size_t size) {
    if (!library_ || !data || size == 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(static_cast<FT_Library>(library_), data, FT_Long(size), 0, &face) != 0) return nullptr;
    return Held(face);
}

FontFace* FreeTypeFonts::OpenFile(const std::string& path, int32_t index) {
    if (!library_) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), index, &face) != 0) return nullptr;
    return Held(face);
}

void FreeTypeFonts::Close(FontFace* face) {
    if (!face) return;
    auto* held = static_cast<FreeTypeFace*>(face);
    ReleaseRendered(static_cast<FT_Library>(library_), held);
    FT_Done_Face(held->face);
    delete held;
}

int32_t FreeTypeFonts::SetCharSize(FontFace* face, int64_t width26, int64_t height26, int32_t dpi) {
    // Sizes are points in 1/64 here: a height of 768 (12 points) at 96 dpi makes 16 pixels per em.
    return FT_Set_Char_Size(Face(face), FT_F26Dot6(width26), FT_F26Dot6(height26), FT_UInt(dpi), FT_UInt(dpi)) ? 1 : 0;
}

int32_t FreeTypeFonts::SetPixelSizes(FontFace* face, int32_t width, int32_t height) {
    return FT_Set_Pixel_Sizes(Face(face), FT_UInt(width), FT_UInt(height)) ? 1 : 0;
}

void FreeTypeFonts::SelectFirstCharMap(FontFace* face) {
    FT_Face f = Face(face);
    // FreeType picks a Unicode map itself on opening when there is one. A face left without a map
    // gets its first, as GlyphIndex would otherwise answer 0 for every character.
    if (!f->charmap && f->num_charmaps > 0) FT_Set_Charmap(f, f->charmaps[0]);
}

void FreeTypeFonts::GetMetrics(FontFace* face, FontMetrics* m) {
    FT_Face f = Face(face);
    m->unitsPerEm = f->units_per_EM;
    m->xMin = int32_t(f->bbox.xMin);
    m->yMin = int32_t(f->bbox.yMin);
    m->xMax = int32_t(f->bbox.xMax);
    m->yMax = int32_t(f->bbox.yMax);
    m->xPixelsPerEm = f->size ? f->size->metrics.x_ppem : 0;
    m->yPixelsPerEm = f->size ? f->size->metrics.y_ppem : 0;
    // These belong to the current size and must be read again after resizing. At 16 pixels per em
    // and 2048 units the scale is 32768, so MulFix(2048, 32768) gives 1024, which is 16 pixels in
    // 26.6.
    m->xScale = f->size ? f->size->metrics.x_scale : 0;
    m->yScale = f->size ? f->size->metrics.y_scale : 0;
    m->lineHeight = f->size ? f->size->metrics.height : 0;
    m->underlinePosition = f->underline_position;
    m->underlineThickness = f->underline_thickness;
    m->hasKerning = FT_HAS_KERNING(f) ? 1 : 0;
    m->hasCharMap = f->charmap ? 1 : 0;
}

uint32_t FreeTypeFonts::GlyphIndex(FontFace* face, uint32_t code) { return FT_Get_Char_Index(Face(face), code); }

int32_t FreeTypeFonts::GlyphAdvance(FontFace* face, uint32_t glyph, int64_t* advance26) {
    FT_Face f = Face(face);
    // Loading overwrites the face's one glyph slot, but a bitmap from RenderGlyph survives it
    // because that works on a copy.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_DEFAULT) != 0) return 1;
    *advance26 = f->glyph->advance.x;
    return 0;
}

int32_t FreeTypeFonts::GlyphExtent(FontFace* face, uint32_t glyph, int64_t* above26, int64_t* below26) {
    FT_Face f = Face(face);
    // A height of 768 with a bearing of 640 gives 10 pixels above the baseline and 2 below. A mark
    // floating above the baseline makes below26 negative: height 192 with bearing 640 gives -448.
    if (FT_Load_Glyph(f, glyph, FT_LOAD_DEFAULT) != 0) return 1;
    // Hinted metrics are grid-fitted: they are the rows the glyph's bitmap takes.
    *above26 = f->glyph->metrics.horiBearingY;
    *below26 = f->glyph->metrics.height - f->glyph->metrics.horiBearingY;
    return 0;
}

int64_t FreeTypeFonts::Kerning(FontFace* face, uint32_t left, uint32_t right, int32_t unfitted) {
    FT_Vector delta{0, 0};
    // The pair is given as glyph indices, not characters. A failed lookup answers 0, just like a
    // pair without kerning.
    if (FT_Get_Kerning(Face(face), left, right, unfitted ? FT_KERNING_UNFITTED : FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return delta.x;
}

int32_t FreeTypeFonts::RenderGlyph(FontFace* face, uint32_t glyph, int64_t x26, int64_t y26, GlyphBitmap* bitmap) {
    auto* held = static_cast<FreeTypeFace*>(face);
    auto library = static_cast<FT_Library>(library_);
    // Done before anything can fail, so even a failed render invalidates the bitmap handed out
    // earlier.
    ReleaseRendered(library, held);
    if (FT_Load_Glyph(held->face, glyph, FT_LOAD_DEFAULT) != 0) return 1;
    FT_Glyph copy = nullptr;
    if (FT_Get_Glyph(held->face->glyph, &copy) != 0) return 1;
    // The outline is shifted before it is rasterised, so an x26 of 32 moves it half a pixel and
    // changes the coverage values.
    FT_Vector origin{FT_Pos(x26), FT_Pos(y26)};
    // The final 1 lets FreeType free the glyph it replaces; on failure copy is still ours to free.
    if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, &origin, 1) != 0 || copy->format != FT_GLYPH_FORMAT_BITMAP) {
        FT_Done_Glyph(copy);
        return 1;
    }
    // The holder owns the glyph from here on, so the returns below need not free it.
    held->rendered = copy;
    auto* b = reinterpret_cast<FT_BitmapGlyph>(copy);
    const FT_Bitmap* pixels = &b->bitmap;
    *bitmap = GlyphBitmap{};
    bitmap->left = b->left;
    bitmap->top = b->top;
    // A damaged face may name pixels it does not have: such a glyph draws nothing.
    if (pixels->width == 0 || pixels->rows == 0 || !pixels->buffer) return 0;
    const bool plain = pixels->pixel_mode == FT_PIXEL_MODE_MONO ||
                       (pixels->pixel_mode == FT_PIXEL_MODE_GRAY && pixels->num_grays == 256);
    if (!plain) {
        // Bitmap faces may hold 2- or 4-bit grey (or colour): made 8-bit coverage here, so
        // that callers read one byte per pixel.
        FT_Bitmap_Init(&held->converted);
        // Set before converting, so that a conversion that fails halfway is still released later.
        held->hasConverted = true;
        if (FT_Bitmap_Convert(library, pixels, &held->converted, 1) != 0 || !held->converted.buffer) return 1;
        // Conversion widens pixels to bytes but keeps their range: 2-bit grey arrives as 0 to 3
        // with num_grays 4, so levels is 3 and a value of 2 becomes 170.
        const uint32_t levels = held->converted.num_grays > 1 ? held->converted.num_grays - 1 : 1;
        // The sign of the pitch tells only the row direction, so the size takes its magnitude.
        const size_t bytes = size_t(held->converted.rows) * size_t(std::abs(held->converted.pitch));
        for (size_t i = 0; i < bytes; ++i)
            held->converted.buffer[i] = uint8_t(std::min<uint32_t>(255, held->converted.buffer[i] * 255u / levels));
        pixels = &held->converted;
    }
    bitmap->width = int32_t(pixels->width);
    bitmap->rows = int32_t(pixels->rows);
    // The pitch keeps its sign, so adding it to the buffer steps one row down in either layout.
    // With 3 rows and a pitch of -4, the top row starts at byte 8 and the next at byte 4.
    bitmap->pitch = pixels->pitch;
    bitmap->grey = pixels->pixel_mode == FT_PIXEL_MODE_MONO ? 0 : 1;
    // Rows flowing upwards start with the bottom row: point at the top one.
    bitmap->buffer = pixels->pitch >= 0 ? pixels->buffer
                                        : pixels->buffer + ptrdiff_t(pixels->rows - 1) * -pixels->pitch;
    return 0;
}

int32_t FreeTypeFonts::FindFamily(const std::string& family, std::string* path, int32_t* index) {
    if (family.empty()) return 1;
    // A configuration of our own, so that stopping releases everything fontconfig loaded.
    if (!config_) config_ = FcInitLoadConfigAndFonts();
    auto* config = static_cast<FcConfig*>(config_);
    // A failed load leaves config_ null, so the next lookup tries again.
    if (!config) return 1;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return 1;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects both substitutions to have run on the pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return 1;
    // fontconfig always substitutes something; only an exact family counts as found.
    int32_t found = 1;
    // Both strings point into match, so it must outlive the comparison and the copy of the path.
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    // Only the first family name of the match is compared, ignoring case.
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // Without an index in the match, faceIndex stays 0, the first face of the file.
        FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
        // A path memory cannot hold is a family not found.
        found = IfMemoryShort(1, [&] {
            *path = reinterpret_cast<const char*>(file);
            return 0;
        });
        if (found == 0) *index = faceIndex;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace host
