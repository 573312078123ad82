/*
 * Gathers the wordings one string id has in the loaded table and in the shipped table files, and
 * answers whether a text equals one of them or begins with one. Both free questions go through
 * TextsOf, which prefers the set the application keeps and otherwise reads a fresh one into the
 * caller's scratch object. Read has to run before Holds or PrefixOf, because both look only at the
 * first `count` texts.
 */
#include "app/core/app/FormatTexts.h"

#include "app/core/app/CPGXApp.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"

namespace {

// A table without the id gives "%%String Table Error"; one that memory ran short for may
// give nothing at all.
bool GivesNoText(const zCString& text) {
    return text.Length() == 0 || (text.Length() >= 2 && text[0] == u'%' && text[1] == u'%');
}

bool BeginsWith(const zCString& text, const zCString& prefix) {
    if (text.Length() < prefix.Length()) return false;
    for (int32_t i = 0; i < prefix.Length(); ++i)
        if (text[i] != prefix[i]) return false;
    return true;
}

// The application's kept texts of the id, else those read now into `scratch`.
const CFormatTexts& TextsOf(uint32_t id, CFormatTexts& scratch) {
    if (CPGXApp* app = GetPGXApp())
        if (const CFormatTexts* kept = app->FormatTextsOf(id)) return *kept;
    scratch.Read(id);
    return scratch;
}

}  // namespace

void CFormatTexts::Read(uint32_t readId) {
    id = readId;
    count = 0;
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    // Keep stands before the && so that the loaded text is stored even without an application;
    // `whole` is then false.
    whole = Keep(table ? table->GetStringField(id, 0) : StringTableErrorText()) && gApplication;
    for (const char16_t* name : kShippedStringTables) {
        zCFile file;
        if (!gApplication || gApplication->OpenRelativeFile(file, zCString(name), zCFile::kReadOnly, 0) != kSuccess) {
            whole = false;
            continue;
        }
        const zCString text = zCStringTable::GetStringFieldFromFile(&file, id, 0);
        (void)file.Close();  // read only: the text is already in hand
        if (GivesNoText(text) || !Keep(text)) whole = false;
    }
}

bool CFormatTexts::Keep(const zCString& text) {
    for (int32_t i = 0; i < count; ++i)
        if (SameText(texts[i], text)) return true;
    // The loaded text and three shipped ones need at most four slots. A failed Assign leaves
    // `count` alone, so that slot stays outside the searches.
    if (count == kShippedTableCount + 1 || texts[count].Assign(text) != kSuccess) return false;
    ++count;
    return true;
}

bool CFormatTexts::Holds(const zCString& text) const {
    for (int32_t i = 0; i < count; ++i)
        if (SameText(text, texts[i])) return true;
    return false;
}

int32_t CFormatTexts::PrefixOf(const zCString& text) const {
    int32_t longest = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = texts[i].Length();
        // An entry equal to the whole text does not count: with "Ab" and "Abc" kept, "Abcd" gives
        // 3 but "Abc" gives 2.
        if (length > longest && text.Length() > length && BeginsWith(text, texts[i])) longest = length;
    }
    return longest;
}

bool IsFormatText(uint32_t id, const zCString& text) {
    CFormatTexts scratch;
    return TextsOf(id, scratch).Holds(text);
}

int32_t FormatTextPrefix(uint32_t id, const zCString& text) {
    CFormatTexts scratch;
    return TextsOf(id, scratch).PrefixOf(text);
}
