#include "framework/text/widgets/CTxImWidget.h"

#include <string_view>

#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/CTextList.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/widgets/image/ImageWidgetSupport.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

const image_widget::Messages kMessages = {
    "ImWidget imag.",
    "ImWidget imls.",
    "ImWidget imlx.",
    "ImWidget imsh.",
    "ImWidget stim.",
    "ImWidget image load.",
    "TxImWidget image load failed!",
    "TxImWidget assign image failed.",
    "TxImWidget image list load failed!",
    "TxImWidget assign image list failed.",
    "TxImWidget change image idx failed.",
};

bool IsWord(const zCString& text, std::u16string_view word) {
    return std::u16string_view(text.Length() ? text.Data() : u"", size_t(text.Length())) == word;
}

}  // namespace

CTxImWidget::CTxImWidget() {
    // A constructor cannot report: a text child that cannot be added leaves the widget
    // showing no text.
    (void)CWidget::AddChild(&text, 1);
    text.GetLayoutSpec()->xCentred = 1;
    text.GetLayoutSpec()->yCentred = 1;
    (void)text.SetVisible(1, 0);
}

CTxImWidget::~CTxImWidget() {
    // The child is a member: it leaves the array without being deleted.
    children.RemoveAll();
}

zResult CTxImWidget::DeleteChildAt(int32_t index, int32_t redraw) {
    if (GetChildAt(index) == &text) return kBadParameter;
    return CImWidget::DeleteChildAt(index, redraw);
}

zResult CTxImWidget::DetachChildAt(int32_t index, int32_t redraw) {
    if (GetChildAt(index) == &text) return kBadParameter;
    return CImWidget::DetachChildAt(index, redraw);
}

void CTxImWidget::DestroyChildren() {
    for (int32_t i = 0; i < children.size; ++i)
        if (children.data[i] != &text) delete children.data[i];
    children.RemoveAll();
    // As in the constructor, a member child that cannot go back leaves no text shown.
    (void)CWidget::AddChild(&text, 0);
}

zResult CTxImWidget::Settle(zResult result, int32_t layout, int32_t redraw) {
    if (result != kSuccess) return result;
    if (layout) return UpdateLayout(redraw);
    return redraw ? Present() : kSuccess;
}

zResult CTxImWidget::SetText(const zCString& value, int32_t layout, int32_t redraw) {
    return Settle(text.SetText(value, layout, 0), layout, redraw);
}

zResult CTxImWidget::SetTextObject(CText* object, int32_t layout, int32_t redraw) {
    return Settle(text.SetTextObject(object, layout, 0), layout, redraw);
}

zResult CTxImWidget::SelectText(int32_t index, int32_t layout, int32_t redraw) {
    return Settle(text.SelectText(index, layout, 0), layout, redraw);
}

zResult CTxImWidget::NextText(int32_t layout, int32_t redraw) {
    if (!text.mask) {
        const zResult result = text.SetSize(4, 4, 0);
        if (result != kSuccess) return result;
    }
    return Settle(text.NextText(layout, 0), layout, redraw);
}

zResult CTxImWidget::SetTextColour(const CPixel& colour, int32_t redraw) {
    // Always 0: the text stores the colour whatever its redraw gives.
    (void)text.SetColour(colour, redraw);
    return kSuccess;
}

zResult CTxImWidget::SetFontName(const char16_t* name, int32_t layout, int32_t redraw) {
    return Settle(text.SetFontName(name, layout, 0), layout, redraw);
}

zResult CTxImWidget::SetPixelSize(int32_t pixels, int32_t layout, int32_t redraw) {
    return Settle(text.SetPixelSize(pixels, layout, 0), layout, redraw);
}

zResult CTxImWidget::SetPointSize(float points, int32_t layout, int32_t redraw) {
    return Settle(text.SetPointSize(points, layout, 0), layout, redraw);
}

zResult CTxImWidget::SetJustification(int32_t mode, int32_t layout, int32_t redraw) {
    return Settle(text.SetJustification(mode, layout, 0), layout, redraw);
}

zResult CTxImWidget::SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t layout, int32_t redraw) {
    // The flags are stored either way; only the layout step's outcome is reported.
    (void)text.SetBold(bold, 1, 1);
    (void)text.SetItalic(italic, 1, 1);
    (void)text.SetUnderline(underline, 1, 1);
    return Settle(kSuccess, layout, redraw);
}

zResult CTxImWidget::SetBold(int32_t flag, int32_t layout, int32_t redraw) {
    // As SetStyle: only the layout step's outcome is reported.
    (void)text.SetBold(flag, 1, 1);
    return Settle(kSuccess, layout, redraw);
}

zResult CTxImWidget::SetItalic(int32_t flag, int32_t layout, int32_t redraw) {
    // As SetStyle: only the layout step's outcome is reported.
    (void)text.SetItalic(flag, 1, 1);
    return Settle(kSuccess, layout, redraw);
}

zResult CTxImWidget::SetUnderline(int32_t flag, int32_t layout, int32_t redraw) {
    // As SetStyle: only the layout step's outcome is reported.
    (void)text.SetUnderline(flag, 1, 1);
    return Settle(kSuccess, layout, redraw);
}

zResult CTxImWidget::SetAdvanceScale(float value, int32_t fit, int32_t redraw) {
    return Rerender(text.renderer.advanceScale, value, fit, redraw);
}

zResult CTxImWidget::SetLineSpacing(float value, int32_t fit, int32_t redraw) {
    return Rerender(text.renderer.lineSpacing, value, fit, redraw);
}

zResult CTxImWidget::SetGlyphWidthScale(float value, int32_t fit, int32_t redraw) {
    return Rerender(text.renderer.glyphWidthScale, value, fit, redraw);
}

// ---- data block ----

zResult CTxImWidget::ParseTextChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* base) {
    auto* self = static_cast<CTxImWidget*>(widget);
    auto* holder = static_cast<CTxImWidgetDataHolder*>(base);
    if (tag == WidgetTag("fjst")) {
        // Places the text child; the text's own justification stays as it was.
        zCString word;
        const zResult result = ReadChunkText(stream, &word);
        if (result != kSuccess) {
            ReportError(kResourceReadError, "TxWidget fjst.");
            return result;
        }
        if (IsWord(word, u"centre"))
            self->text.GetLayoutSpec()->xCentred = 0;
        else
            self->text.GetLayoutSpec()->x = 0;
        return kSuccess;
    }
    // The text widget is not suspended here: each chunk renders the text at once, and the
    // style flags go through this widget's style setters, which fit the text.
    int32_t taken = 0;
    const zResult result =
        ParseCommonTextChunk(&self->text, tag, stream, &holder->textListIndex, &holder->textListName, &taken, 1);
    if (taken) return result;
    return CImWidget::ParseImageChunk(widget, tag, stream, base);
}

zResult CTxImWidget::ReadTextImageData(zCStream* stream, CTxImWidgetDataHolder* holder, ChunkParser parser) {
    zResult result = ReadChunks(stream, holder, parser);
    if (result != kSuccess) return result;
    result = image_widget::LoadNamed<CImage, zCImageList>(static_cast<CImWidget*>(this), *holder, stream, kMessages);
    if (result != kSuccess) return result;
    if (holder->textListName.Length() > 0) {
        CTextList* list = CTextList::CreateFromResByName(holder->textListName, stream, nullptr);
        if (!list) {
            ReportError(kCreateObjectError, "TxImWidget text list failed.");
            return kSuccess;
        }
        // A class that keeps no list (the edit field) leaves it here to be deleted.
        // A list given cannot be refused; the class may still decline to keep it.
        (void)SetTextList(list);
        if (text.textList != list) {
            delete list;
            return kSuccess;
        }
        // An index outside the list leaves the text as a record without one.
        (void)CTxImWidget::SelectText(holder->textListIndex, 0, 0);
    }
    return kSuccess;
}

zResult CTxImWidget::ReadData(zCStream* stream) {
    CTxImWidgetDataHolder holder;
    return ReadTextImageData(stream, &holder, &CTxImWidget::ParseTextChunk);
}

CTxImWidget* CTxImWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTxImWidget>(
        [&](CTxImWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CTxImWidget* CTxImWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTxImWidget>(
        [&](CTxImWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
