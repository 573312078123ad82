/*
 * Keeps a list of texts in step with a list of 32-bit ids, the two arrays matching by index, and
 * fills it from resource records. Both GetFromRes methods locate a record and hand it to
 * ReadEntries, which reads a short header and then appends entries through Add in the form the
 * file's version calls for. Add and InsertAt take the text back out when its id finds no memory,
 * so the arrays stay matched. Lookups and removals by id search from the end through GetIdAt, and
 * GetTextAt moves the current index that GetCurrentText reads later.
 */
#include "framework/core/text/CTextList.h"

#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/resource/zResourceFile.h"

namespace {

// The header's -1 as an unsigned value. GetIdAt also answers it for an entry beyond the end of
// ids, so a search or removal by this id matches entries that have none.
constexpr uint32_t kNoId = 0xFFFFFFFF;

// Field n of a text of the application's string table, as version-3 entries name it.
zCString StringTableField(uint32_t id, int32_t n) {
    // A missing application and a missing table both end in the error text, so the entry is still
    // listed, with its id.
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    return table ? table->GetStringField(id, n) : StringTableErrorText();
}

// One entry's line; 23 when it runs past the record.
zResult ReadEntryLine(zCStream* stream, const zResourceRecord& record, zCString* text) {
    // Checked before reading, so a count larger than the record really holds stops at the record's
    // end and does not go on into the data behind it.
    if (stream->Tell() >= record.end) return kResourceReadError;
    zResult result = stream->ReadString(*text);
    if (result != kSuccess) return result;
    // ReadString is not told where the record ends, so the position is checked afterwards. With an
    // end of 100, a line that stops at 100 is accepted and one that stops at 104 is refused.
    if (stream->Tell() > record.end) return kResourceReadError;
    RemoveLineEnd(*text);
    return kSuccess;
}

}  // namespace

zResult CTextList::GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, kTextListTag, id, stream, directory, &source, &record);
    // Without a directory the version counts as 1, the form in which an entry is just its line of
    // text.
    return result == kSuccess ? ReadEntries(source.stream, record, source.directory ? source.directory->version : 1) : result;
}

zResult CTextList::GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, kTextListTag, name, stream, directory, &source, &record);
    return result == kSuccess ? ReadEntries(source.stream, record, source.directory ? source.directory->version : 1) : result;
}

zResult CTextList::ReadEntries(zCStream* stream, const zResourceRecord& record, uint32_t version) {
    // This value stands in front of the entry count, so it has to be read to bring the stream to
    // the count.
    int32_t exclusivity = 0;
    zResult result = ReadRecordI32(stream, record, &exclusivity);
    if (result != kSuccess) {
        // The report names kResourceReadError whatever went wrong, while the caller gets the
        // reader's own result.
        ReportError(kResourceReadError, "Error reading exclusivity");
        return result;
    }
    int32_t count = 0;
    if ((result = ReadRecordI32(stream, record, &count)) != kSuccess) {
        ReportError(kResourceReadError, "Error reading number of entries");
        return result;
    }
    // Versions without an entry form of their own give an empty list.
    if (version < 1 || version > 3) return kSuccess;
    // A zero or negative count adds nothing. When an entry fails to read, the ones added before it
    // stay in the list.
    for (int32_t i = 0; i < count; ++i) {
        zCString text;
        uint32_t id = kNoId;
        // A version-3 entry is two numbers and no text: the string's id and the field within it.
        // The string id also becomes the entry's id.
        if (version == 3) {
            int32_t stringId = 0;
            int32_t field = 0;
            result = ReadRecordI32(stream, record, &stringId);
            if (result == kSuccess) result = ReadRecordI32(stream, record, &field);
            if (result != kSuccess) return result;
            id = static_cast<uint32_t>(stringId);
            text = StringTableField(id, field);
        } else {
            if ((result = ReadEntryLine(stream, record, &text)) != kSuccess) return result;
            // Version 2 puts the id behind the line of text; a version-1 entry has none and keeps
            // kNoId.
            if (version == 2) {
                int32_t entryId = 0;
                if ((result = ReadRecordI32(stream, record, &entryId)) != kSuccess) return result;
                id = static_cast<uint32_t>(entryId);
            }
        }
        // An entry that finds no memory is left out; the rest still load.
        (void)Add(text, id);
    }
    return kSuccess;
}

zResult CTextList::Add(const zCString& text, uint32_t id) {
    const int32_t count = texts.size;
    zResult result = texts.SetSize(count + 1);
    // Assign is used because it reports a lack of memory, which the assignment operator cannot do;
    // the new slot is then taken away again below.
    if (result == kSuccess) result = texts.data[count].Assign(text);
    if (result == kSuccess) result = ids.Add(id);
    if (result != kSuccess) (void)texts.SetSize(count);  // shrinking cannot fail
    return result;
}

zResult CTextList::InsertAt(int32_t index, const zCString& text, uint32_t id) {
    if (index < 0) return kBadParameter;
    const int32_t count = texts.size;
    zResult result = texts.InsertAt(index, text);
    if (result != kSuccess) return result;
    // From here the text is already in place, so a failure has to undo it before returning.
    if ((result = ids.InsertAt(index, id)) != kSuccess) {
        // Below the old count the insertion moved later texts up, and RemoveAt closes that gap.
        // Otherwise the list grew: with 3 entries and index 5 it reached 6, and cutting it back to
        // 3 also drops the empty entries in between.
        if (index < count)
            texts.RemoveAt(index, 1);
        else
            (void)texts.SetSize(count);  // shrinking cannot fail
        return result;
    }
    // Entries made in between have no id of their own.
    for (int32_t i = count; i < index; ++i) ids.data[i] = kNoId;
    return kSuccess;
}

zResult CTextList::RemoveAt(int32_t index) {
    if (index < 0 || index >= texts.size) return kBadParameter;
    texts.RemoveAt(index, 1);
    // Both arrays are public and ids may be the shorter one, so its own size is checked before the
    // matching id goes.
    if (index < ids.size) ids.RemoveAt(index, 1);
    return kSuccess;
}

zResult CTextList::RemoveAll() {
    zResult first = kSuccess;
    // Taking the last entry each time means no other entry has to move. The loop goes on after a
    // failure and the first one is returned.
    for (int32_t i = texts.size - 1; i >= 0; --i) {
        zResult result = RemoveAt(i);
        if (first == kSuccess) first = result;
    }
    return first;
}

zResult CTextList::RemoveById(uint32_t id) {
    // Runs from the end because a removal moves the later entries down, and those have been
    // checked already. Going forward over the ids 7, 7, 3 would remove index 0 and then step past
    // the second 7. Finding no match is also a success.
    for (int32_t i = texts.size - 1; i >= 0; --i) {
        if (GetIdAt(i) == id) (void)RemoveAt(i);  // the index is in range
    }
    return kSuccess;
}

zCString CTextList::GetTextAt(int32_t index) {
    if (index < 0 || index >= texts.size) return zCString(u"");
    currentIndex = index;
    return texts.data[index];
}

zCString CTextList::GetCurrentText() const {
    // Removals do not adjust currentIndex, so it is checked at each use: with index 4 current and
    // 3 entries left, the answer is empty.
    if (currentIndex < 0 || currentIndex >= texts.size) return zCString(u"");
    return texts.data[currentIndex];
}

zCString CTextList::GetTextById(uint32_t id) {
    for (int32_t i = texts.size - 1; i >= 0; --i) {
        // Goes through GetTextAt so that the entry found becomes current. An entry whose text is
        // empty gives the same answer as no match, but only the match moves the current index.
        if (GetIdAt(i) == id) return GetTextAt(i);
    }
    return zCString(u"");
}

uint32_t CTextList::GetIdAt(int32_t index) const {
    if (index < 0 || index >= texts.size || index >= ids.size) return kNoId;
    return ids.data[index];
}

zResult CTextList::SetTextAt(int32_t index, const zCString& text) {
    if (index < 0 || index >= texts.size) return kBadParameter;
    return texts.data[index].Assign(text);
}

zResult CTextList::SetTextAndIdAt(int32_t index, const zCString& text, uint32_t id) {
    // Unlike SetTextAt, this also needs an existing slot in ids, so it refuses an entry that has a
    // text but no place for an id.
    if (index < 0 || index >= texts.size || index >= ids.size) return kBadParameter;
    ids.data[index] = id;
    return texts.data[index].Assign(text);
}

CTextList* CTextList::CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CTextList>(id, stream, directory);
}

CTextList* CTextList::CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
    return CreateLoadedResource<CTextList>(name, stream, directory);
}

CTextList* CTextList::FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
    // The 0 is the pool kind. Callers asking for the same id share one list, so a change made by
    // one of them is seen by the others.
    return FindOrCreatePooledResource<CTextList>(0, id, stream, directory);
}

CTextList* CTextList::FindOrCreateFromResByName(const zCString& name, zCStream* stream,
                                                zCResourceDirectory* directory) {
    return FindOrCreatePooledResource<CTextList>(0, name, stream, directory);
}
