#pragma once
// Font faces: opening font files (from memory or from a path), sizing them, reading
// glyph advances, kerning and metrics, rasterising glyphs, and finding the file of an
// installed family by name. Sizes and positions are 26.6 fixed point (1/64 pixel),
// scales 16.16, y measured upwards as font outlines count it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// An open face; made and closed only by the Fonts backend that opened it.
class FontFace {
public:
    virtual ~FontFace() = default;
    // A slot for the caller's own data (the glyph cache); never touched by the backend.
    void* clientData = nullptr;
};

struct FontMetrics {
    int32_t unitsPerEm = 0;
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // largest glyph box, font units
    int32_t xPixelsPerEm = 0, yPixelsPerEm = 0;       // of the current size
    int64_t xScale = 0, yScale = 0;                   // font units to 26.6 of the size, 16.16
    int64_t lineHeight = 0;                           // of the size, 26.6
    int32_t underlinePosition = 0, underlineThickness = 0;  // font units
    int32_t hasKerning = 0;                           // the face carries kerning data
    int32_t hasCharMap = 0;                           // a character map is selected
};

// A rendered glyph; the buffer stays valid until the next render on the same face.
struct GlyphBitmap {
    int32_t left = 0;  // column of the leftmost pixel
    int32_t top = 0;   // row of the top pixel, counted upwards
    int32_t width = 0, rows = 0, pitch = 0;
    int32_t grey = 1;  // 1: one coverage byte per pixel; 0: one bit per pixel, MSB first
    const uint8_t* buffer = nullptr;
};

class Fonts {
public:
    virtual ~Fonts() = default;
    // Starts and stops the engine; Start answers 0 on success.
    virtual int32_t Start() = 0;
    virtual void Stop() = 0;
    // Face 0 of font data the caller keeps alive as long as the face; null on failure.
    virtual FontFace* OpenMemory(const uint8_t* data, size_t size) = 0;
    // Face `index` of a font file; null on failure.
    virtual FontFace* OpenFile(const std::string& path, int32_t index) = 0;
    virtual void Close(FontFace* face) = 0;
    // 0 on success.
    virtual int32_t SetCharSize(FontFace* face, int64_t width26, int64_t height26, int32_t dpi) = 0;
    virtual int32_t SetPixelSizes(FontFace* face, int32_t width, int32_t height) = 0;
    virtual void SelectFirstCharMap(FontFace* face) = 0;
    virtual void GetMetrics(FontFace* face, FontMetrics* metrics) = 0;
    // 0 when the face has no glyph for the character.
    virtual uint32_t GlyphIndex(FontFace* face, uint32_t code) = 0;
    // Loads a glyph at the current size: 0 and its horizontal advance (26.6).
    virtual int32_t GlyphAdvance(FontFace* face, uint32_t glyph, int64_t* advance26) = 0;
    // Loads a glyph at the current size: 0 and how far its drawn pixels reach above and
    // below the baseline (26.6, grid-fitted as drawn). A backend that cannot tell answers 1.
    virtual int32_t GlyphExtent(FontFace* face, uint32_t glyph, int64_t* above26, int64_t* below26);
    // Horizontal kerning of a glyph pair (26.6), grid-fitted unless `unfitted`.
    virtual int64_t Kerning(FontFace* face, uint32_t left, uint32_t right, int32_t unfitted) = 0;
    // Loads and renders a glyph anti-aliased with its origin moved to (x26, y26); 0 on
    // success.
    virtual int32_t RenderGlyph(FontFace* face, uint32_t glyph, int64_t x26, int64_t y26, GlyphBitmap* bitmap) = 0;
    // The file and face index of an installed family whose name matches exactly; 0
    // when found.
    virtual int32_t FindFamily(const std::string& family, std::string* path, int32_t* index) = 0;
};

// The fonts backend in use: the one last installed, else FreeType with fontconfig.
Fonts& GetFonts();
// Installs a backend and returns the one it replaces (null for the default).
Fonts* SetFonts(Fonts* fonts);

// (a × b) / 65536 rounded to nearest, as fixed-point scaling does.
int64_t MulFix(int64_t a, int64_t b);

}  // namespace host
