// Cut, copy and paste with the clipboard, the Edit menu's messages, text insertion and
// the data block.

#include <string>

#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/CText.h"
#include "framework/core/text/CTextList.h"
#include "framework/host/clipboard.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

std::u16string Units(const zCString& text) {
    return text.Length() ? std::u16string(text.Data(), size_t(text.Length())) : std::u16string();
}

}  // namespace

int32_t CTxEdWidget::HandleMessage(uint32_t id, zCCmdTarget*, int64_t, int32_t) {
    switch (id) {
        case kCmdWidget000A: return Cut();
        case kCmdWidget000B: return Copy();
        case kCmdWidget000C: return Paste();
        default: return 0;
    }
}

zCString CTxEdWidget::GetSelectedText(int32_t whole) {
    if (!GetTextObject()) return zCString();
    const zCString& value = GetTextObject()->text;
    if (caret == anchor) return whole ? value : zCString();
    const int32_t start = caret < anchor ? caret : anchor;
    const int32_t count = caret < anchor ? anchor - caret : caret - anchor;
    if (start >= value.Length()) return zCString(u"");
    return value.Mid(start, start + count > value.Length() ? value.Length() - start : count);
}

zResult CTxEdWidget::CopyOut(const char* failure) {
    const zCString selected = GetSelectedText(0);
    if (selected.Length() == 0) return kSuccess;
    const int32_t result = host::GetClipboard().SetText(Units(selected));
    if (result != kSuccess) {
        ReportError(result, failure);
        return result;
    }
    return kSuccess;
}

zResult CTxEdWidget::Copy() { return CopyOut("Failed to copy the requested text."); }

zResult CTxEdWidget::Cut() {
    if (GetSelectedText(0).Length() == 0) return kSuccess;
    const zResult result = CopyOut("Failed to cut the requested text.");
    if (result != kSuccess) return result;
    // The text is on the clipboard; a selection that cannot be deleted stays, as after a copy.
    (void)DeleteSelection(1);
    return kSuccess;
}

zResult CTxEdWidget::Paste() {
    std::u16string units;
    const int32_t result = host::GetClipboard().GetText(&units);
    if (result == kHandledResult) return kSuccess;
    if (result != kSuccess) {
        ReportError(result, "Failed to paste clipboard text.");
        return result;
    }
    zCString clip;
    // An empty clipboard passes a null text, which deletes the selection.
    if (!units.empty()) (void)clip.Assign(units.c_str());  // only out of memory fails: the text is then left short
    // Only the pasted text is tested, not the text it makes.
    if (numeric && !PassesNumeric(clip)) return kSuccess;
    if (maxLength != -1) {
        const int32_t selected = caret > anchor ? caret - anchor : anchor - caret;
        if (TextLength() + clip.Length() - selected > maxLength) return kSuccess;
    }
    // A paste that cannot be inserted leaves the text as it was.
    (void)InsertText(clip, 1);
    return kSuccess;
}

zResult CTxEdWidget::InsertText(const zCString& inserted, int32_t redraw) {
    if (inserted.Length() == 0) return DeleteSelection(redraw);
    zResult result = kSuccess;
    if (GetTextObject()) {
        zCString value = CurrentText();
        if (caret != anchor) {
            const int32_t start = caret < anchor ? caret : anchor;
            value.Delete(start, caret > anchor ? caret - anchor : anchor - caret);
            caret = anchor = start;
        }
        if ((result = value.Insert(inserted, caret)) != kSuccess) return result;
        if ((result = CTxImWidget::SetText(value, 1, redraw)) != kSuccess) return result;
        caret += inserted.Length();
    } else {
        if ((result = CTxImWidget::SetText(inserted, 1, redraw)) != kSuccess) return result;
        caret = inserted.Length();
    }
    anchor = caret;
    if ((result = RebuildCharPositions()) != kSuccess) return result;
    // The text is in; scrolling the caret into view only moves the view.
    (void)ScrollToChar(caret);
    return kSuccess;
}

zResult CTxEdWidget::DeleteSelection(int32_t redraw) {
    if (!GetTextObject()) return redraw ? Present() : kSuccess;
    zCString value = CurrentText();
    if (caret != anchor) {
        const int32_t start = caret < anchor ? caret : anchor;
        value.Delete(start, caret > anchor ? caret - anchor : anchor - caret);
        caret = anchor = start;
    } else {
        caret = anchor = 0;
    }
    const zResult result = CTxImWidget::SetText(value, 1, redraw);
    if (result != kSuccess) return result;
    return RebuildCharPositions();
}

// ---- data block ----

zResult CTxEdWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* base) {
    if (tag != WidgetTag("txcl")) return CTxImWidget::ParseTextChunk(widget, tag, stream, base);
    const zResult result = ReadChunkU32(stream, &static_cast<CTxEdWidgetDataHolder*>(base)->textColour);
    if (result != kSuccess) ReportError(kResourceReadError, "TxEdWidget txcl.");
    return result;
}

zResult CTxEdWidget::ReadData(zCStream* stream) {
    CTxEdWidgetDataHolder holder;
    const zResult result = ReadTextImageData(stream, &holder, &CTxEdWidget::ParseChunk);
    if (result != kSuccess) return result;
    // The colour is stored; its drawing is redone with the text.
    (void)text.SetColour(holder.textColour, 1);
    return kSuccess;
}

CTxEdWidget* CTxEdWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTxEdWidget>(
        [&](CTxEdWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CTxEdWidget* CTxEdWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTxEdWidget>(
        [&](CTxEdWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
