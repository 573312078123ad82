/*
 * Turns a text and its style into the mask that the widget paints its colour through. The setters
 * store a value and end in RenderText, which hands colour, text and mask to the renderer, directly
 * or through RenderTurned for turned text, and then fits and presents the widget if asked.
 * ReadData sets the shared loading flag, under which RenderText does nothing, lets ParseTextChunk
 * feed the same setters, and clears the flag before one layout and one rendering. A text list
 * supplies strings that are copied into the widget's own text object.
 */
#include "framework/text/widgets/CTxWidget.h"

#include <string_view>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/CText.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/image/ImageWidgetSupport.h"
#include "framework/widgets/widget/WidgetData.h"

using image_widget::ReleaseHeld;

// The top byte is ignored and the division is whole: channels 127, 127, 127 give 127 and count as
// light, while 126, 126, 127 sum to 379, give 126 and count as dark.
int32_t IsLightTextColour(CPixel colour) {
    const uint32_t sum = ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF);
    return sum / 3 > 126 ? 1 : 0;
}

CTxWidget::CTxWidget() { colour = 0xFF000000u; }

CTxWidget::~CTxWidget() {
    ReleaseHeld(text);
    ReleaseHeld(textList);
}

zCString CTxWidget::GetText() { return text ? text->text : zCString(); }

zResult CTxWidget::SetText(const zCString& value, int32_t fit, int32_t redraw) {
    // The new object is filled before the old one is released, so running out of memory here
    // leaves the shown text as it was.
    auto* made = new CText;
    if (!made || made->text.Assign(value) != kSuccess) {
        delete made;
        return kOutOfMemory;
    }
    ReleaseHeld(text);
    text = made;
    // RenderText does nothing without a mask, so a first text needs one to be drawn into, however
    // small.
    if (!mask) {
        mask = new CImage8(4, 4);
        if (!mask || !mask->valid) return kOutOfMemory;
    }
    if (loading) return kSuccess;
    return RenderText(fit, redraw);
}

zResult CTxWidget::SetText(const char16_t* value, int32_t fit, int32_t redraw) {
    return SetText(value ? zCString(value) : zCString(), fit, redraw);
}

zResult CTxWidget::SetTextObject(CText* object, int32_t fit, int32_t redraw) {
    // Handing in the object already held must not release it, as it is used again right below.
    if (object != text) ReleaseHeld(text);
    text = object;
    if (!mask) {
        // The widget already holds the object at this point, so a failure here does not give it
        // back to the caller.
        const zResult result = SetSize(4, 4, 0);
        if (result != kSuccess) return result;
    }
    return RenderText(fit, redraw);
}

zResult CTxWidget::SetTextList(CTextList* list) {
    if (!list) return kBadParameter;
    if (list != textList) ReleaseHeld(textList);
    textList = list;
    return kSuccess;
}

// The entry goes through SetText, which builds a new text object from it; changing the widget's
// text later leaves the list's entry alone.
zResult CTxWidget::SelectText(int32_t index, int32_t fit, int32_t redraw) {
    if (!textList || index < 0 || index >= textList->texts.size) return kBadParameter;
    return SetText(textList->GetTextAt(index), fit, redraw);
}

zResult CTxWidget::NextText(int32_t fit, int32_t redraw) {
    if (!textList || textList->texts.size < 2) return kBadParameter;
    // With 3 entries, index 2 gives 3 and wraps to 0; an index of -1 also leads to entry 0.
    int32_t next = textList->currentIndex + 1;
    if (next >= textList->texts.size || next < 0) next = 0;
    return SelectText(next, fit, redraw);
}

int32_t CTxWidget::GetTextIndex() { return textList ? textList->currentIndex : -1; }

zResult CTxWidget::SetFontName(const char16_t* name, int32_t fit, int32_t redraw) {
    (void)renderer.faceName.Assign(name ? name : u"");  // only out of memory fails: the text is then left short
    return RenderText(fit, redraw);
}

zResult CTxWidget::SetPixelSize(int32_t pixels, int32_t fit, int32_t redraw) {
    // Cleared before Restyle, because Restyle renders at once and the renderer would otherwise see
    // both sizes set.
    renderer.pointSize = 0;
    return Restyle(renderer.pixelSize, pixels, fit, redraw);
}

zResult CTxWidget::SetPointSize(float points, int32_t fit, int32_t redraw) {
    renderer.pixelSize = 0;
    return Restyle(renderer.pointSize, points, fit, redraw);
}

zResult CTxWidget::SetJustification(int32_t mode, int32_t fit, int32_t redraw) {
    return Restyle(renderer.justification, mode, fit, redraw);
}

zResult CTxWidget::SetStyle(int32_t bold, int32_t italic, int32_t underline, int32_t fit, int32_t redraw) {
    // Bold and italic are written directly and underline goes through Restyle, so the three
    // changes cost one rendering.
    renderer.bold = bold;
    renderer.italic = italic;
    return Restyle(renderer.underline, underline, fit, redraw);
}

zResult CTxWidget::SetBold(int32_t flag, int32_t fit, int32_t redraw) { return Restyle(renderer.bold, flag, fit, redraw); }

zResult CTxWidget::SetItalic(int32_t flag, int32_t fit, int32_t redraw) {
    return Restyle(renderer.italic, flag, fit, redraw);
}

zResult CTxWidget::SetUnderline(int32_t flag, int32_t fit, int32_t redraw) {
    return Restyle(renderer.underline, flag, fit, redraw);
}

zResult CTxWidget::SetWrap(int32_t flag, int32_t fit, int32_t redraw) { return Restyle(renderer.wrap, flag, fit, redraw); }

// The turn is kept in the widget and not in the renderer, which draws upright text; RenderText
// picks the path from it. A value outside 0 to 3 is stored, but leaves the mask's pixels as they
// were.
zResult CTxWidget::SetRotation(int32_t value, int32_t fit, int32_t redraw) {
    return Restyle(rotation, value, fit, redraw);
}

zResult CTxWidget::SetAdvanceScale(float value, int32_t fit, int32_t redraw) {
    return Restyle(renderer.advanceScale, value, fit, redraw);
}

zResult CTxWidget::SetLineSpacing(float value, int32_t fit, int32_t redraw) {
    return Restyle(renderer.lineSpacing, value, fit, redraw);
}

zResult CTxWidget::SetGlyphWidthScale(float value, int32_t fit, int32_t redraw) {
    return Restyle(renderer.glyphWidthScale, value, fit, redraw);
}

zResult CTxWidget::SetColour(const CPixel& value, int32_t redraw) {
    // Only stores the colour; RenderText draws it.
    (void)CCoWidget::SetColour(value, 0);
    // A new colour needs a new rendering, since both the colour and the light or dark choice made
    // from it are inputs of the renderer.
    return RenderText(1, redraw);
}

// The base call goes first because the text is drawn into the mask it leaves. With auto size on,
// the fit asked for here can then size the widget to the text.
zResult CTxWidget::SizeImageToWidget() {
    const zResult result = CMaskWidget::SizeImageToWidget();
    if (result != kSuccess) return result;
    return RenderText(1, 0);
}

// Draws the text into a temporary image laid the other way and copies it turned into
// the mask.
zResult CTxWidget::RenderTurned() {
    const bool quarter = rotation != 2;
    // For a quarter turn the sides are swapped: a mask 20 wide and 100 high is drawn as an image
    // 100 wide and 20 high, so the lines run along the mask's height.
    CImage8 drawn(quarter ? mask->height : mask->width, quarter ? mask->width : mask->height);
    if (!drawn.valid) return kOutOfMemory;
    zResult result = renderer.DrawWrappedText(text->text, &drawn, autoSize);
    if (result != kSuccess) return result;
    // Read after the drawing, which is given autoSize, so that the mask takes the size the image
    // has in the end and not the one it was made with.
    const int32_t w = quarter ? drawn.height : drawn.width;
    const int32_t h = quarter ? drawn.width : drawn.height;
    // The pixels are written one by one below, which needs an uncompressed mask.
    if (mask->IsCompressed() && (result = mask->Decompress()) != kSuccess) return result;
    if ((result = mask->SetSize(w, h)) != kSuccess) return result;
    // Made after the mask has its final size, as a navigator made earlier would refer to the
    // pixels from before the resize.
    CImNav8 from(&drawn, nullptr);
    CImNav8 to(mask, nullptr);
    if (!from.valid || !from.first || !to.valid || !to.first) return kOutOfMemory;
    for (int32_t y = 0; y < drawn.height; ++y) {
        const uint8_t* row = from.Row(y);
        for (int32_t x = 0; x < drawn.width; ++x) {
            // Take a drawn image 3 wide and 2 high. The half turn has w 3 and h 2 and sends its
            // top left pixel to (2, 1). The quarter turns have w 2 and h 3: rotation 3 sends that
            // pixel to the top right, (1, 0), and rotation 1 to the bottom left, (0, 2).
            if (rotation == 2)
                to.At(w - 1 - x, h - 1 - y) = row[x];
            else if (rotation == 3)
                to.At(w - 1 - y, x) = row[x];
            else
                to.At(y, h - 1 - x) = row[x];
        }
    }
    return kSuccess;
}

// Every setter that changes the look ends here. Having nothing to draw counts as success, so
// setters may be called in any order before a text exists.
zResult CTxWidget::RenderText(int32_t fit, int32_t redraw) {
    if (loading || !text || !mask) return kSuccess;
    // Copied over at each rendering, so the renderer follows the widget's colour even when that
    // was stored without a rendering.
    renderer.colour = colour;
    renderer.lightText = IsLightTextColour(colour);
    zResult result = kSuccess;
    if (rotation == 0) {
        if (mask->IsCompressed() && (result = mask->Decompress()) != kSuccess) return result;
        result = renderer.DrawWrappedText(text->text, mask, autoSize);
    } else if (rotation >= 1 && rotation <= 3) {
        result = RenderTurned();
    }
    if (result != kSuccess) return result;
    if (fit && autoSize) {
        // A mask that already has the widget's size needs no resizing, just fresh effects over the
        // new letters; otherwise the widget takes the mask's size.
        result = mask->width == GetWidth() && mask->height == GetHeight() ? RefreshEffects(redraw)
                                                                          : SizeToImage(redraw);
        if (result != kSuccess) return result;
    }
    if (visible) (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    // Without redraw the area stays marked and is shown by a later presentation.
    return redraw ? Present() : kSuccess;
}

// ---- data block ----

namespace {

// The size values are rounded half away from zero; values beyond the 32-bit range are
// held to it (NaN gives 0).
int32_t RoundHalfAway(float value) { return ClampToInt32(value > 0 ? double(value) + 0.5 : double(value) - 0.5); }

// An empty string is compared through an empty literal, so its Data pointer is not relied on.
bool IsWord(const zCString& text, std::u16string_view word) {
    return std::u16string_view(text.Length() ? text.Data() : u"", size_t(text.Length())) == word;
}

// Letter case counts: "Right" is no word here and gives left.
int32_t JustificationOf(const zCString& word) {
    // The numbers are the modes of SetJustification. No word gives mode 3, full justification.
    if (IsWord(word, u"right")) return 1;
    if (IsWord(word, u"centre") || IsWord(word, u"center")) return 2;
    return 0;
}

// The text a 'tex+' chunk names: the field of the application's string table, or the
// table's error text when there is none.
zCString StringTableText(uint32_t id, int32_t field) {
    // A missing application or table does not fail the chunk: the widget shows the error text
    // instead.
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    return table ? table->GetStringField(id, field) : zCString(u"%%String Table Error");
}

// Reports a failed chunk with 23 and hands its result on.
zResult Failed(zResult result, const char* message) {
    if (result != kSuccess) ReportError(kResourceReadError, message);
    return result;
}

}  // namespace

// The taken flag starts at 1 and is cleared at the very end, so a return from inside a tag's
// branch, a failed one too, tells the caller that the chunk has been used. The setters store
// without drawing while the target is loading; on another target each one renders.
zResult ParseCommonTextChunk(CTxWidget* target, CChunkTag tag, zCMemFile* stream, int32_t* listIndex,
                             zCString* listName, int32_t* taken, int32_t styleFits) {
    *taken = 1;
    zResult result = kSuccess;
    int32_t value = 0;
    float size = 0;
    zCString word;
    if (tag == WidgetTag("font")) {
        if ((result = ReadChunkText(stream, &word)) == kSuccess)
            result = target->SetFontName(word.Length() ? word.Data() : u"", 0, 0);
        return Failed(result, "TxWidget font.");
    }
    // Pixel sizes are whole numbers: 12.5 becomes 13 and 12.4 becomes 12.
    if (tag == WidgetTag("fsiz")) {
        // The size read is checked: a short chunk fails instead of using a stale value.
        if ((result = ReadChunkFloat(stream, &size)) == kSuccess)
            result = target->SetPixelSize(RoundHalfAway(size), 0, 0);
        return Failed(result, "TxWidget fsiz.");
    }
    // Points keep their fraction. When a block holds both size chunks the later one counts, as
    // each setter clears the other size.
    if (tag == WidgetTag("fpsz")) {
        if ((result = ReadChunkFloat(stream, &size)) == kSuccess) result = target->SetPointSize(size, 0, 0);
        return Failed(result, "TxWidget fpsz.");
    }
    if (tag == WidgetTag("fbld") || tag == WidgetTag("fita") || tag == WidgetTag("fudl")) {
        const char* message = tag == WidgetTag("fbld")   ? "TxWidget fbld."
                              : tag == WidgetTag("fita") ? "TxWidget fita."
                                                         : "TxWidget fudl.";
        if ((result = ReadChunkI32(stream, &value)) != kSuccess) return Failed(result, message);
        // Just the value 1 switches a style on; 2 or -1 switches it off, unlike the wrap chunk,
        // where any value but 0 means on.
        const int32_t on = value == 1 ? 1 : 0;
        result = tag == WidgetTag("fbld")   ? target->SetBold(on, styleFits, styleFits)
                 : tag == WidgetTag("fita") ? target->SetItalic(on, styleFits, styleFits)
                                            : target->SetUnderline(on, styleFits, styleFits);
        return styleFits ? kSuccess : Failed(result, message);
    }
    if (tag == WidgetTag("txsz")) {
        if ((result = ReadChunkI32(stream, &value)) != kSuccess) return Failed(result, "TxWidget txsz.");
        target->SetAutoSize(value == 1 ? 1 : 0);
        return kSuccess;
    }
    // The list's index and name are merely handed back. ReadData uses them once the whole block is
    // read, so the two chunks may come in either order.
    if (tag == WidgetTag("txlx")) return Failed(ReadChunkI32(stream, listIndex), "TxWidget txlx.");
    if (tag == WidgetTag("txls")) return Failed(ReadChunkText(stream, listName), "TxWidget txls.");
    if (tag == WidgetTag("text")) {
        if ((result = ReadChunkText(stream, &word)) == kSuccess) result = target->SetText(word, 0, 0);
        return Failed(result, "TxWidget text.");
    }
    if (tag == WidgetTag("tex+")) {
        // The chunk holds the id first and the field second, and the reads must keep that order.
        uint32_t id = 0;
        if ((result = ReadChunkU32(stream, &id)) != kSuccess) return Failed(result, "TxWidget tex+ - ID.");
        if ((result = ReadChunkI32(stream, &value)) != kSuccess) return Failed(result, "TxWidget tex+ - Entry.");
        return Failed(target->SetText(StringTableText(id, value), 0, 0), "TxWidget tex+ - Failed to set text.");
    }
    *taken = 0;
    return kSuccess;
}

// The casts need a CTxWidget and its own data holder, which is what ReadData passes. Tags are
// tried from the narrowest reader to the widest: this one, the common text chunks, then the mask
// widget's.
zResult CTxWidget::ParseTextChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* base) {
    auto* self = static_cast<CTxWidget*>(widget);
    auto* holder = static_cast<CTxWidgetDataHolder*>(base);
    zResult result = kSuccess;
    if (tag == WidgetTag("fjst")) {
        zCString word;
        if ((result = ReadChunkText(stream, &word)) != kSuccess) return Failed(result, "TxWidget fjst.");
        // While loading nothing is laid out or drawn, so the setter only stores.
        (void)self->SetJustification(JustificationOf(word), 0, 0);
        return kSuccess;
    }
    if (tag == WidgetTag("txwr")) {
        // Its read failure has always been reported under the auto-size chunk's name.
        int32_t value = 0;
        if ((result = ReadChunkI32(stream, &value)) != kSuccess) return Failed(result, "TxWidget txsz.");
        // Loading holds the layout back, so the setter only stores.
        (void)self->SetWrap(value != 0 ? 1 : 0, 1, 1);
        return kSuccess;
    }
    int32_t taken = 0;
    result = ParseCommonTextChunk(self, tag, stream, &holder->textListIndex, &holder->textListName, &taken);
    // A chunk taken above has had its bytes read, so it must not be offered to the base parser,
    // even when it failed.
    if (taken) return result;
    return CMaskWidget::ParseImageChunk(widget, tag, stream, base);
}

zResult CTxWidget::ReadData(zCStream* stream) {
    CTxWidgetDataHolder holder;
    // Set before the first chunk, so that the setters called by the parser store their values
    // without a rendering for each.
    loading = 1;
    zResult result = ReadChunks(stream, &holder, &CTxWidget::ParseTextChunk);
    if (result != kSuccess) return result;
    // Done while loading is still set, so choosing the entry draws nothing yet. A valid entry
    // replaces a text that the block gave directly.
    if (holder.textListName.Length() > 0) {
        CTextList* list = CTextList::CreateFromResByName(holder.textListName, stream, nullptr);
        if (!list) {
            // The widget stays suspended, without layout, text or children.
            ReportError(kCreateObjectError, "TxWidget text list failed.");
            return kSuccess;
        }
        // A list given cannot be refused; an index outside it leaves the text as a record without one.
        (void)SetTextList(list);
        (void)SelectText(holder.textListIndex, 0, 0);
    }
    // Must be cleared before the two calls below, as RenderText returns at once while it is set.
    // The children come last, when layout and text have settled the widget's size.
    loading = 0;
    if ((result = UpdateLayout(0)) != kSuccess) return result;
    if ((result = RenderText(1, 0)) != kSuccess) return result;
    if ((result = CreateChildren(&holder, stream)) != kSuccess) {
        ReportError(kCreateObjectError, "Error constructing widget hierarchy.");
        return result;
    }
    return kSuccess;
}

// The two makers differ in the load step they hand to CreateLoadedWith: by id here, by name below.
CTxWidget* CTxWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTxWidget>([&](CTxWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CTxWidget* CTxWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTxWidget>(
        [&](CTxWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
