/*
 * Loads records of id, key and text into parallel arrays and answers lookups by scanning them.
 * ReadRecord decodes one record, ParseStringTable decides whether it replaces an entry, joins the
 * table or is dropped, and Append and RemoveAt change the arrays together so that an index means
 * the same entry in each. Getters and setters first turn an id or key into an index. The from-file
 * getters bypass the arrays and share FieldFromFile. keepKeys has to be set before records are
 * loaded, since Append stores keys only while it is on.
 */
#include "framework/core/text/zCStringTable.h"

#include "framework/core/app/zCAppServices.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/resource/zReadSupport.h"

namespace {

// One record as it stands in the file.
struct Record {
    uint32_t id = 0;
    zCString key;
    zCString text;
};

// The reads follow the order of the record in the file and stop at the first failure, whose code
// is returned. A failed record may be left half filled, so callers discard it.
zResult ReadRecord(zCStream* stream, Record* record) {
    int32_t ignored = 0;
    zResult result = stream->ReadU32(&record->id);
    if (result == kSuccess) result = stream->ReadI32(&ignored);
    if (result == kSuccess) result = stream->ReadString(record->key);
    if (result == kSuccess) result = stream->ReadString(record->text);
    if (result != kSuccess) return result;
    RemoveLineEnd(record->key);
    RemoveLineEnd(record->text);
    return kSuccess;
}

// Reads records from the start up to the first one that `match` accepts.
template <class Match>
zCString FieldFromFile(zCStream* stream, int32_t n, Match match) {
    zCString field;
    if (!IsStreamOpen(stream) || stream->Rewind() != kSuccess) return StringTableErrorText();
    while (!stream->IsAtEnd()) {
        Record record;
        if (ReadRecord(stream, &record) != kSuccess) break;
        // The first match ends the scan even when it lacks field n. With the same id twice in a
        // file this answers from the first record, while a table loaded from that file keeps the
        // last.
        if (match(record)) {
            if (GetTextField(record.text, n, &field)) return field;
            break;
        }
    }
    return StringTableErrorText();
}

// An argument with no text is stored as an empty string.
zResult StoreText(zCString& to, const zCString& from) { return to.Assign(from.IsAllocated() ? from.Data() : u""); }

}  // namespace

zCString StringTableErrorText() { return zCString("%%String Table Error"); }

bool GetTextField(const zCString& text, int32_t n, zCString* field) {
    const int32_t length = text.Length();
    if (n < 0 || length == 0) return false;
    // start steps past a bar in the same pass that counts it. For "a|b|c" and n = 1 it stops at 2,
    // just behind the first bar, and end stops at 3, giving "b". Two bars in a row enclose an
    // empty field, which counts as found. field is written only on success.
    int32_t start = 0;
    for (int32_t bars = 0; bars < n; ++start) {
        if (start == length) return false;
        if (text[start] == u'|') ++bars;
    }
    // A bar as the last unit leaves no field after it.
    if (n > 0 && start == length) return false;
    int32_t end = start;
    while (end < length && text[end] != u'|') ++end;
    *field = text.Mid(start, end - start);
    return true;
}

zCStringTable* zCStringTable::Create(zCStream* stream, int32_t keepKeys) {
    zCStringTable* table = new zCStringTable;
    if (!table) return nullptr;
    // Set before the load because Append consults it for each record; switched on later, keys
    // would lack the entries already loaded.
    table->keepKeys = keepKeys;
    if (table->LoadFromStream(stream) != kSuccess) {
        delete table;
        return nullptr;
    }
    return table;
}

zResult zCStringTable::LoadFromFile(const zCString& path) {
    if (!gApplication) return kBadParameter;
    zCFile file;
    zResult result = gApplication->OpenRelativeFile(file, path, zCFile::kReadOnly, 0);
    if (result != kSuccess) return result;
    if ((result = LoadFromStream(&file)) != kSuccess) return result;
    return file.Close();
}

zResult zCStringTable::MergeFromFile(const zCString& path, int32_t replace) {
    if (!gApplication) return kBadParameter;
    zCFile file;
    zResult result = gApplication->OpenRelativeFile(file, path, zCFile::kReadOnly, 0);
    if (result != kSuccess) return result;
    return ParseStringTable(this, &file, replace);
}

// The table is emptied before the stream is checked, so a null or closed stream leaves it empty
// and returns kBadParameter.
zResult zCStringTable::LoadFromStream(zCStream* stream) {
    (void)Clear();  // emptying cannot fail
    return ParseStringTable(this, stream, 1);
}

zResult zCStringTable::Clear() {
    keys.RemoveAll();
    texts.RemoveAll();
    ids.RemoveAll();
    return kSuccess;
}

int32_t zCStringTable::IndexOfId(uint32_t id) const {
    for (int32_t i = 0; i < ids.size; ++i) {
        if (ids.data[i] == id) return i;
    }
    return -1;
}

int32_t zCStringTable::IndexOfKey(const zCString& key) const {
    if (!keepKeys) return -1;
    for (int32_t i = 0; i < keys.size; ++i) {
        if (SameText(keys.data[i], key)) return i;
    }
    return -1;
}

zCString zCStringTable::GetString(uint32_t id) const {
    int32_t index = IndexOfId(id);
    return index >= 0 ? texts.data[index] : StringTableErrorText();
}

zCString zCStringTable::GetStringByKey(const zCString& key) const {
    int32_t index = IndexOfKey(key);
    return index >= 0 ? texts.data[index] : StringTableErrorText();
}

zCString zCStringTable::GetStringField(uint32_t id, int32_t n) const {
    int32_t index = IndexOfId(id);
    zCString field;
    if (index >= 0 && GetTextField(texts.data[index], n, &field)) return field;
    return StringTableErrorText();
}

zCString zCStringTable::GetStringFieldByKey(const zCString& key, int32_t n) const {
    uint32_t ignored = 0;
    return GetStringFieldByKey(key, n, &ignored);
}

zCString zCStringTable::GetStringFieldByKey(const zCString& key, int32_t n, uint32_t* id) const {
    int32_t index = IndexOfKey(key);
    if (index < 0) return StringTableErrorText();
    // The id is stored as soon as the key matches, so it is set even when field n is missing and
    // the error text comes back. An unknown key leaves it untouched.
    if (id) *id = ids.data[index];
    zCString field;
    if (GetTextField(texts.data[index], n, &field)) return field;
    return StringTableErrorText();
}

zCString zCStringTable::GetStringFieldFromFile(zCStream* stream, uint32_t id, int32_t n) {
    return FieldFromFile(stream, n, [id](const Record& record) { return record.id == id; });
}

zCString zCStringTable::GetStringFieldFromFileByKey(zCStream* stream, const zCString& key, int32_t n) {
    return FieldFromFile(stream, n, [&key](const Record& record) { return SameText(record.key, key); });
}

zResult zCStringTable::SetString(uint32_t id, const zCString& text) {
    int32_t index = IndexOfId(id);
    return index >= 0 ? StoreText(texts.data[index], text) : kBadParameter;
}

zResult zCStringTable::SetStringByKey(const zCString& key, const zCString& text) {
    int32_t index = IndexOfKey(key);
    return index >= 0 ? StoreText(texts.data[index], text) : kBadParameter;
}

zResult zCStringTable::AddString(uint32_t id, const zCString& text, const zCString& key) {
    if (IndexOfId(id) >= 0) return kHandledResult;
    return Append(id, text, key);
}

zResult zCStringTable::RemoveString(uint32_t id) {
    int32_t index = IndexOfId(id);
    if (index < 0) return kBadParameter;
    RemoveAt(index);
    return kSuccess;
}

zResult zCStringTable::RemoveStringByKey(const zCString& key) {
    int32_t index = IndexOfKey(key);
    if (index < 0) return kBadParameter;
    RemoveAt(index);
    return kSuccess;
}

zResult zCStringTable::Append(uint32_t id, const zCString& text, const zCString& key) {
    // The new entry's index is count, taken before ids grows. Each later step runs only if the one
    // before succeeded, and a failure cuts the arrays back to count.
    const int32_t count = ids.size;
    zResult result = ids.Add(id);
    if (result == kSuccess && (result = texts.SetSize(count + 1)) == kSuccess)
        result = StoreText(texts.data[count], text);
    if (result == kSuccess && keepKeys && (result = keys.SetSize(count + 1)) == kSuccess)
        result = StoreText(keys.data[count], key);
    if (result != kSuccess) {
        // Leave the arrays matching by index (shrinking cannot fail).
        (void)ids.SetSize(count);
        (void)texts.SetSize(count);
        if (keepKeys) (void)keys.SetSize(count);
    }
    return result;
}

// One pass tests id and key together, so position decides, not the kind of match. With keys kept
// and entries (5, "B") and (7, "A"), id 7 with key "B" gives index 0.
int32_t zCStringTable::IndexOfRecord(uint32_t id, const zCString& key) const {
    for (int32_t i = 0; i < ids.size; ++i) {
        if (ids.data[i] == id || (keepKeys && i < keys.size && SameText(keys.data[i], key))) return i;
    }
    return -1;
}

// index must name an existing entry. Later entries move down by one, so indexes found earlier go
// stale.
void zCStringTable::RemoveAt(int32_t index) {
    ids.RemoveAt(index, 1);
    texts.RemoveAt(index, 1);
    if (keepKeys && index < keys.size) keys.RemoveAt(index, 1);
}

zResult ParseStringTable(zCStringTable* table, zCStream* stream, int32_t replace) {
    if (!table || !IsStreamOpen(stream)) return kBadParameter;
    zResult result = stream->Rewind();
    if (result != kSuccess) return result;
    while (!stream->IsAtEnd()) {
        Record record;
        if ((result = ReadRecord(stream, &record)) != kSuccess) return result;
        int32_t match = table->IndexOfRecord(record.id, record.key);
        if (match >= 0) {
            // Duplicates inside one file are settled here too. Given id 5 as "a" and then as "b",
            // replace on leaves "b"; with replace off the second record is skipped and "a" stays.
            if (!replace) continue;
            // The later record wins and moves to the end of the table.
            table->RemoveAt(match);
        }
        if ((result = table->Append(record.id, record.text, record.key)) != kSuccess) return result;
    }
    return kSuccess;
}
