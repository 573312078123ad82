#pragma once
// Texts under 32-bit string ids and optional keys, read from string-table files: a
// header-less run of records
//   u32 id, 4 ignored bytes, UTF-16 key line, UTF-16 text line.
// A text may hold several '|'-separated fields. Lookups never fail: a missing text or
// field reads as "%%String Table Error". Lookups are linear scans in table order and
// the first match wins.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zResult.h"

class zCStream;

class zCStringTable : public zCBaseObject {
public:
    zCStringTable() = default;
    virtual ~zCStringTable() = default;
    zCStringTable(const zCStringTable&) = delete;
    zCStringTable& operator=(const zCStringTable&) = delete;

    // A new table loaded from the stream, keeping keys when asked; null on failure.
    static zCStringTable* Create(zCStream* stream, int32_t keepKeys);

    // Opens a file of the application's resources folder read-only and loads it; the
    // open's or the load's result, else the close's. Until the open succeeds the table
    // is left as it was.
    zResult LoadFromFile(const zCString& path);
    // Parses a file's records into the table without emptying it; with replace on a
    // record overrides an entry with its id (or key), with replace off it is dropped.
    zResult MergeFromFile(const zCString& path, int32_t replace);
    // Empties the table and parses every record with replace on.
    zResult LoadFromStream(zCStream* stream);
    zResult Clear();

    zCString GetString(uint32_t id) const;
    zCString GetStringByKey(const zCString& key) const;
    // Field n (from 0) of the '|'-separated text.
    zCString GetStringField(uint32_t id, int32_t n) const;
    zCString GetStringFieldByKey(const zCString& key, int32_t n) const;
    // As above, storing the entry's id on a match.
    zCString GetStringFieldByKey(const zCString& key, int32_t n, uint32_t* id) const;
    // Field n of the first record with the id (or key) of an open string-table file,
    // read from its start without loading it.
    static zCString GetStringFieldFromFile(zCStream* stream, uint32_t id, int32_t n);
    static zCString GetStringFieldFromFileByKey(zCStream* stream, const zCString& key, int32_t n);

    // 6 when absent (or, by key, when keys are not kept).
    zResult SetString(uint32_t id, const zCString& text);
    zResult SetStringByKey(const zCString& key, const zCString& text);
    // 2 when the id is present already; 5 when the table cannot grow (it is unchanged).
    zResult AddString(uint32_t id, const zCString& text, const zCString& key);
    // Removes the first entry with the id (or key); 6 when absent.
    zResult RemoveString(uint32_t id);
    zResult RemoveStringByKey(const zCString& key);

    // Index of the first entry with the id (or key); -1 when absent. Keys match only
    // when kept.
    int32_t IndexOfId(uint32_t id) const;
    int32_t IndexOfKey(const zCString& key) const;
    // The first entry whose id equals the id or whose kept key equals the key.
    int32_t IndexOfRecord(uint32_t id, const zCString& key) const;
    // Appends one entry whole, or nothing (5).
    zResult Append(uint32_t id, const zCString& text, const zCString& key);
    void RemoveAt(int32_t index);

    // Same count, matching by index; keys only while kept.
    zCArray<uint32_t> ids;
    zCArray<zCString> texts;
    zCArray<zCString> keys;
    int32_t keepKeys = 0;
};

// Reads every record of the stream from its start into the table (see MergeFromFile for
// replace). 6 for a null or closed stream, 5 when the table cannot grow, the stream's
// error (16) for a file cut short; the records before a failure stay.
zResult ParseStringTable(zCStringTable* table, zCStream* stream, int32_t replace);

// The text that stands in for a missing text or field.
zCString StringTableErrorText();

// Field n of a '|'-separated text: n = 0 runs to the first '|'; a negative n, an empty
// text, fewer than n bars or a bar as the last unit give false.
bool GetTextField(const zCString& text, int32_t n, zCString* field);
