#pragma once
// The widget that shows a text: a mask widget whose mask is the rendered text, so the
// widget's colour paints through the glyph coverage and its effects follow the letters.
// It embeds the text style, owns its text (and optionally a list of texts, showing one
// at a time), can size itself to the text, wrap, and turn the text by quarter turns.
//
// Setters written (..., fit, redraw): fit asks that the widget be sized to the rendered
// text (when auto size is on), redraw that the change be presented at once. Every
// change re-renders at once, except while the data block is being read.

#include <cstdint>

#include "framework/core/text/zCString.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/widgets/mask/CMaskWidget.h"

class CText;
class CTextList;

// 'txwg'
constexpr uint32_t kTxWidgetClassTag = 0x74787767;

class CTxWidget : public CMaskWidget {
public:
    struct CTxWidgetDataHolder : CMaskWidgetDataHolder {
        int32_t textListIndex = 0;
        zCString textListName;
    };

    CTxWidget();
    ~CTxWidget() override;

    uint32_t GetClassTag() override { return kTxWidgetClassTag; }

    // The mask is always the rendered text: these do nothing.
    [[nodiscard]] zResult SetImage(CImage8*, int32_t, int32_t) override { return kSuccess; }
    [[nodiscard]] zResult SetImageList(zCImageList8*) override { return kSuccess; }
    [[nodiscard]] zResult SetImageIndex(int32_t, int32_t, int32_t) override { return kSuccess; }
    [[nodiscard]] zResult NextImage(int32_t, int32_t) override { return kSuccess; }

    [[nodiscard]] zResult SizeImageToWidget() override;
    [[nodiscard]] zResult SetColour(const CPixel& colour, int32_t redraw) override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    virtual CText* GetTextObject() { return text; }
    // A copy of the text; empty without a text object.
    virtual zCString GetText();
    // Takes a copy (empty for null); kOutOfMemory when it cannot be held. Makes a 4 x 4
    // mask when the widget has none yet.
    [[nodiscard]] virtual zResult SetText(const char16_t* text, int32_t fit, int32_t redraw);
    [[nodiscard]] virtual zResult SetText(const zCString& text, int32_t fit, int32_t redraw);
    // Takes the object over (it is deleted with the widget unless shared).
    [[nodiscard]] virtual zResult SetTextObject(CText* object, int32_t fit, int32_t redraw);
    // Stored only: takes effect at the next rendering.
    virtual void SetAutoSize(int32_t flag) { autoSize = flag; }
    virtual int32_t GetAutoSize() { return autoSize; }
    // A caller that changes the renderer directly calls RenderText afterwards.
    virtual CTextRenderer* GetRenderer() { return &renderer; }
    // kBadParameter for null; nothing is rendered.
    [[nodiscard]] virtual zResult SetTextList(CTextList* list);
    // kBadParameter without a list or outside it.
    [[nodiscard]] virtual zResult SelectText(int32_t index, int32_t fit, int32_t redraw);
    // The next entry, wrapping to 0; kBadParameter without a list or with fewer than 2
    // entries.
    [[nodiscard]] virtual zResult NextText(int32_t fit, int32_t redraw);
    // The list's current index, -1 without a list.
    virtual int32_t GetTextIndex();
    virtual zCString GetFontName() { return renderer.faceName; }
    [[nodiscard]] virtual zResult SetFontName(const char16_t* name, int32_t fit, int32_t redraw);
    virtual int32_t GetPixelSize() { return renderer.pixelSize; }
    // Pixel and point sizes exclude each other: setting one clears the other.
    [[nodiscard]] virtual zResult SetPixelSize(int32_t pixels, int32_t fit, int32_t redraw);
    virtual float GetPointSize() { return renderer.pointSize; }
    [[nodiscard]] virtual zResult SetPointSize(float points, int32_t fit, int32_t redraw);
    // 0 left, 1 right, 2 centre, 3 full.
    virtual int32_t GetJustification() { return renderer.justification; }
    [[nodiscard]] virtual zResult SetJustification(int32_t mode, int32_t fit, int32_t redraw);
    [[nodiscard]] virtual zResult SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t fit,
                                           int32_t redraw);
    [[nodiscard]] virtual zResult SetBold(int32_t flag, int32_t fit, int32_t redraw);
    [[nodiscard]] virtual zResult SetItalic(int32_t flag, int32_t fit, int32_t redraw);
    [[nodiscard]] virtual zResult SetUnderline(int32_t flag, int32_t fit, int32_t redraw);
    virtual int32_t GetBold() { return renderer.bold; }
    virtual int32_t GetItalic() { return renderer.italic; }
    virtual int32_t GetUnderline() { return renderer.underline; }
    [[nodiscard]] virtual zResult SetWrap(int32_t flag, int32_t fit, int32_t redraw);
    virtual int32_t GetWrap() { return renderer.wrap; }
    // 0 none, 1 a quarter turn anticlockwise, 2 a half turn, 3 a quarter turn clockwise.
    [[nodiscard]] virtual zResult SetRotation(int32_t value, int32_t fit, int32_t redraw);
    virtual int32_t GetRotation() { return rotation; }
    virtual float GetAdvanceScale() { return renderer.advanceScale; }
    [[nodiscard]] virtual zResult SetAdvanceScale(float value, int32_t fit, int32_t redraw);
    virtual float GetLineSpacing() { return renderer.lineSpacing; }
    [[nodiscard]] virtual zResult SetLineSpacing(float value, int32_t fit, int32_t redraw);
    virtual float GetGlyphWidthScale() { return renderer.glyphWidthScale; }
    [[nodiscard]] virtual zResult SetGlyphWidthScale(float value, int32_t fit, int32_t redraw);
    // Redraws the mask from the text (nothing while loading, without a text or a mask).
    [[nodiscard]] virtual zResult RenderText(int32_t fit, int32_t redraw);

    [[nodiscard]] static zResult ParseTextChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                                CWidgetDataHolder* holder);
    static CTxWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CTxWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    CTextRenderer renderer;
    CText* text = nullptr;
    CTextList* textList = nullptr;
    int32_t autoSize = 1;
    int32_t rotation = 0;
    int32_t loading = 0;

private:
    [[nodiscard]] zResult RenderTurned();
    // Stores a style value and renders again.
    template <class T>
    [[nodiscard]] zResult Restyle(T& field, T value, int32_t fit, int32_t redraw) {
        field = value;
        return RenderText(fit, redraw);
    }
};

// The data-block chunks every text widget reads the same way (font, sizes, style flags,
// auto size, text list, text), applied to the text widget with fit and redraw off.
// With styleFits the style flags are set as the text-image widget's own style setters
// set them: fit and redraw on, their results ignored.
// taken is 0 for any other tag (nothing read); a failed chunk is reported with 23.
[[nodiscard]] zResult ParseCommonTextChunk(CTxWidget* target, CChunkTag tag, zCMemFile* stream, int32_t* listIndex,
                                           zCString* listName, int32_t* taken, int32_t styleFits = 0);

// The light-text choice of a colour: its channel average above 126.
int32_t IsLightTextColour(CPixel colour);
