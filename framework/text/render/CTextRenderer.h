#pragma once
// A text style (face name, size, scales, flags, colour, justification, offsets) that
// measures UTF-16 text and draws it into 8-bit coverage or 32-bit colour images. Every
// operation first resolves the shared font and sets this renderer's size on it.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/text/zCString.h"

namespace host {
class FontFace;
struct FontMetrics;
}
class CImageBase;
class zCFont;

// The two coverage tables: A bends coverage down (dark text), B up (light text).
extern uint8_t gTextGammaDark[256];
extern uint8_t gTextGammaLight[256];
void BuildTextGammaTables(float gamma);

class CTextRenderer : public zCBaseObject {
public:
    CTextRenderer();
    virtual ~CTextRenderer() = default;

    void Assign(const CTextRenderer& other);

    [[nodiscard]] virtual zResult DrawWrappedText(const zCString& text, CImageBase* target, int32_t fit);
    [[nodiscard]] virtual zResult DrawTextInImage(const zCString& text, CImageBase* target);
    [[nodiscard]] virtual zResult DrawText(const zCString& text, CImageBase* target, const zCFPoint& point,
                                           int32_t width);
    // positions: one entry more than the text has characters.
    [[nodiscard]] virtual zResult GetCharPositions(const char16_t* text, int32_t* positions, int32_t width);
    virtual int32_t GetTextWidth(const char16_t* text);
    virtual int32_t GetTextHeight(const char16_t* text, int32_t width);
    virtual int32_t FitLine(const char16_t* text, int32_t width);
    virtual int32_t MeasureHeight(host::FontFace* face, const char16_t* text, int32_t width);
    virtual int32_t MeasureWidth(host::FontFace* face, const char16_t* text, int32_t count);
    [[nodiscard]] virtual zResult MeasurePositions(host::FontFace* face, const char16_t* text, int32_t* positions,
                                                   int32_t width);
    [[nodiscard]] virtual zResult RenderGlyphs(host::FontFace* face, const char16_t* text, CImageBase* target, float x,
                                               float y, int32_t count, int32_t blend, int32_t width);
    [[nodiscard]] virtual zResult GetFace(host::FontFace** face);

    zCString faceName;
    zCFont* font = nullptr;
    int32_t pixelSize = 0;
    float pointSize = 16.0f;
    float glyphWidthScale = 1.0f;
    float advanceScale = 1.0f;
    float lineSpacing = 1.0f;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t wrap = 0;
    int32_t fractionalX = 0;
    int32_t fractionalY = 0;
    uint32_t colour = 0xFF000000;
    int32_t justification = 0;  // 0 left, 1 right, 2 centre, 3 full
    float lineHeight = 0.0f;
    int32_t lightText = 0;
    int32_t letterSpacing = 0;  // 26.6
    float xOffset = 0.0f;
    float yOffset = 0.0f;

private:
    // The pen step between two glyphs: letter spacing and kerning.
    int64_t PairStep(host::FontFace* face, char16_t previous, uint32_t previousGlyph, char16_t c, uint32_t glyph,
                     int32_t useKerning);
    int32_t UsesKerning(host::FontFace* face) const;
    // A glyph's advance (26.6), from the cache when it may be used; 0 on success.
    int32_t Advance(host::FontFace* face, char16_t c, uint32_t glyph, int64_t* advance);
    int32_t UsesCache(host::FontFace* face) const;
    // How far the baseline lies below a line's top (26.6): the face's scaled box, or
    // further when hinting draws a glyph higher.
    double Ascent26(host::FontFace* face, const host::FontMetrics& m) const;
    [[nodiscard]] zResult DrawLines(const char16_t* text, CImageBase* target, int32_t wrapped);
};
