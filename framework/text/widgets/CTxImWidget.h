#pragma once
// An image widget with a text on top: it holds a text widget as a member and makes it
// its one and only child, centred, sized to its text and visible. The text operations
// are offered again here and forwarded to the text widget; this widget then lays itself
// out or presents as the caller asks. No other child can be added, and the text child
// can be neither deleted nor detached (kBadParameter).
//
// Setters written (..., layout, redraw): the text widget's setter with fit = layout and
// no redraw, then UpdateLayout(redraw) when layout is set, else Present when redraw is.

#include <cstdint>

#include "framework/core/text/zCString.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"

class CText;
class CTextList;

// 'tiwg'
constexpr uint32_t kTxImWidgetClassTag = 0x74697767;

class CTxImWidget : public CImWidget {
public:
    struct CTxImWidgetDataHolder : CImWidgetDataHolder {
        int32_t textListIndex = 0;
        zCString textListName;
    };

    CTxImWidget();
    ~CTxImWidget() override;

    uint32_t GetClassTag() override { return kTxImWidgetClassTag; }
    // Adds nothing: the text is the only child.
    [[nodiscard]] zResult AddChild(CWidget*, int32_t) override { return kSuccess; }
    // kBadParameter for the text child; others as CWidget (there are none).
    [[nodiscard]] zResult DeleteChildAt(int32_t index, int32_t redraw) override;
    [[nodiscard]] zResult DetachChildAt(int32_t index, int32_t redraw) override;
    void DestroyChildren() override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    virtual CText* GetTextObject() { return text.GetTextObject(); }
    virtual zCString GetText() { return text.GetText(); }
    [[nodiscard]] virtual zResult SetText(const zCString& value, int32_t layout, int32_t redraw);
    [[nodiscard]] virtual zResult SetTextObject(CText* object, int32_t layout, int32_t redraw);
    virtual void SetAutoSize(int32_t flag) { text.SetAutoSize(flag); }
    virtual int32_t GetAutoSize() { return text.GetAutoSize(); }
    [[nodiscard]] virtual zResult SetTextList(CTextList* list) { return text.SetTextList(list); }
    [[nodiscard]] virtual zResult SelectText(int32_t index, int32_t layout, int32_t redraw);
    // Sizes a text widget that never rendered to 4 x 4 first.
    [[nodiscard]] virtual zResult NextText(int32_t layout, int32_t redraw);
    virtual CPixel GetTextColour() { return text.GetColour(); }
    // Always 0.
    [[nodiscard]] virtual zResult SetTextColour(const CPixel& colour, int32_t redraw);
    virtual zCString GetFontName() { return text.GetFontName(); }
    [[nodiscard]] virtual zResult SetFontName(const char16_t* name, int32_t layout, int32_t redraw);
    virtual int32_t GetPixelSize() { return text.GetPixelSize(); }
    [[nodiscard]] virtual zResult SetPixelSize(int32_t pixels, int32_t layout, int32_t redraw);
    [[nodiscard]] virtual zResult SetPointSize(float points, int32_t layout, int32_t redraw);
    virtual int32_t GetJustification() { return text.GetJustification(); }
    [[nodiscard]] virtual zResult SetJustification(int32_t mode, int32_t layout, int32_t redraw);
    // The text widget's flags are set with fit and redraw on, their results ignored.
    [[nodiscard]] virtual zResult SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t layout,
                                           int32_t redraw);
    [[nodiscard]] virtual zResult SetBold(int32_t flag, int32_t layout, int32_t redraw);
    [[nodiscard]] virtual zResult SetItalic(int32_t flag, int32_t layout, int32_t redraw);
    [[nodiscard]] virtual zResult SetUnderline(int32_t flag, int32_t layout, int32_t redraw);
    // These three store into the text widget's renderer and re-render it (fit, redraw).
    virtual float GetAdvanceScale() { return text.GetAdvanceScale(); }
    [[nodiscard]] virtual zResult SetAdvanceScale(float value, int32_t fit, int32_t redraw);
    virtual float GetLineSpacing() { return text.GetLineSpacing(); }
    [[nodiscard]] virtual zResult SetLineSpacing(float value, int32_t fit, int32_t redraw);
    virtual float GetGlyphWidthScale() { return text.GetGlyphWidthScale(); }
    [[nodiscard]] virtual zResult SetGlyphWidthScale(float value, int32_t fit, int32_t redraw);

    [[nodiscard]] static zResult ParseTextChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                                CWidgetDataHolder* holder);
    static CTxImWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CTxImWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    CTxWidget text;

protected:
    // After the text widget's setter: the layout step or the present the caller asked for.
    [[nodiscard]] zResult Settle(zResult result, int32_t layout, int32_t redraw);
    // Stores a renderer value and renders the text widget again.
    [[nodiscard]] zResult Rerender(float& field, float value, int32_t fit, int32_t redraw) {
        field = value;
        return text.RenderText(fit, redraw);
    }
    // The chunk loop and what follows it, with the holder and parser of the class.
    [[nodiscard]] zResult ReadTextImageData(zCStream* stream, CTxImWidgetDataHolder* holder, ChunkParser parser);
};
