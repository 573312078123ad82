/*
 * Declares a fonts backend whose two libraries load separately: opening faces needs a successful
 * Start, while fontconfig loads at the first FindFamily, with or without Start. Stop releases
 * both, and the backend can then be started again.
 */
#pragma once
// Fonts on FreeType 2, with fontconfig to find installed families.

#include "framework/host/fonts.h"

namespace host {

class FreeTypeFonts : public Fonts {
public:
    // Also stops the backend, so faces must be closed before it is destroyed.
    ~FreeTypeFonts() override;
    int32_t Start() override;
    void Stop() override;
    FontFace* OpenMemory(const uint8_t* data, size_t size) override;
    FontFace* OpenFile(const std::string& path, int32_t index) override;
    void Close(FontFace* face) override;
    int32_t SetCharSize(FontFace* face, int64_t width26, int64_t height26, int32_t dpi) override;
    int32_t SetPixelSizes(FontFace* face, int32_t width, int32_t height) override;
    void SelectFirstCharMap(FontFace* face) override;
    void GetMetrics(FontFace* face, FontMetrics* metrics) override;
    uint32_t GlyphIndex(FontFace* face, uint32_t code) override;
    int32_t GlyphAdvance(FontFace* face, uint32_t glyph, int64_t* advance26) override;
    int32_t GlyphExtent(FontFace* face, uint32_t glyph, int64_t* above26, int64_t* below26) override;
    int64_t Kerning(FontFace* face, uint32_t left, uint32_t right, int32_t unfitted) override;
    int32_t RenderGlyph(FontFace* face, uint32_t glyph, int64_t x26, int64_t y26, GlyphBitmap* bitmap) override;
    int32_t FindFamily(const std::string& family, std::string* path, int32_t* index) override;

private:
    // Untyped, so that this header pulls in neither library's headers; null before a successful
    // Start and after Stop.
    void* library_ = nullptr;  // FT_Library
    void* config_ = nullptr;   // FcConfig, made on the first family lookup
};

}  // namespace host
