#pragma once
// The file types one open or save dialog offers, in order, with the preselected type.
// Entries are the listed ids (`types`) followed by the caller's own records
// (`records`), which the registry does not know. Group ids expand into their members
// when added.

#include <type_traits>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/core/base/zCBaseObject.h"

class zCFPath;

class zCFTypeList : public zCBaseObject {
public:
    zCFTypeList() = default;
    virtual ~zCFTypeList() = default;
    zCFTypeList(const zCFTypeList&) = delete;
    // A copy of both arrays, `selected` and `allFilesItem`. When memory runs out `types`
    // may stay empty and `records` short; `selected` and `allFilesItem` are copied.
    zCFTypeList& operator=(const zCFTypeList& other);

    zResult SetSelectedType(eFileType id) {
        selected = id;
        return kSuccess;
    }
    // types[index]; 0 outside the list.
    eFileType GetType(int32_t index) const;
    // records[index].fileType; 0 outside the own records.
    eFileType GetRecordType(int32_t index) const;

    // ---- by type id and own-record index ----
    // The name / extensions of records[index]; empty outside the own records.
    zCString GetRecordName(int32_t index) const;
    zCString GetRecordExtensions(int32_t index) const;
    // GetFileTypeRecord, answering kHandledResult for an id without a record; the own
    // records are not searched.
    zResult GetTypeRecord(eFileType id, zCFileTypeRecord& out) const;
    // The id's type code / extension text from the registry, the built-in table (id 21)
    // or the first own record of that id; 0 / empty when nothing knows the id.
    uint32_t GetTypeOSType(eFileType id) const;
    zCString GetTypeExtensions(eFileType id) const;
    // 1 when one of the id's extensions (split at ',' and ';', upper-cased, cut to the
    // extension) equals the given one; the argument is upper-cased, trimmed and cut to
    // its extension in place.
    int32_t TypeHasExtension(eFileType id, zCString& extension) const;
    // The type's display name from the registry or the built-in table; the own records
    // are not read. Empty when unknown.
    zCString GetTypeName(eFileType id) const;
    // NormaliseTypeName of the type's display name; ids 21 to 0xFFFF are looked up in
    // the own records. Empty when unknown.
    zCString GetTypeShortName(eFileType id) const;
    // 1 when the type has one of the extensions PNG, PSD, TIF or JP2.
    int32_t IsCoreImageType(eFileType id) const;
    // Selects the first listed writable type (record flag non-zero), else the first own
    // record, whose short name is the name's; `selected` stays when none is. Always 0.
    zResult SelectTypeByName(const zCString& name);
    // Appends an own record {id, name, extensions, no MIME, type code, flag 1}.
    void AddRecord(eFileType id, const zCString& name, const zCString& extensions, uint32_t typeCode);

    // ---- by entry ----
    // The entry's record: 0, or kHandledResult when the index or its id has none. Listed
    // built-in ids 1 to 21 answer from the built-in table (out.mimeTypes untouched).
    zResult GetEntryRecord(int32_t index, zCFileTypeRecord& out) const;
    zCString GetEntryName(int32_t index) const;
    zCString GetEntryExtensions(int32_t index) const;
    uint32_t GetEntryOSType(int32_t index) const;
    // TypeHasExtension's rule on the entry's extension list.
    int32_t EntryHasExtension(int32_t index, zCString& extension) const;
    // An extension text, numbering the own records first. With `bare`: only what comes
    // before the first ';', lower-cased and cut to its extension.
    zCString GetExtensionAt(int32_t index, bool bare) const;

    // ---- against files ----
    // The first entry whose extension text equals the file's (case ignored), else the
    // first whose type code is the file's; -1 when none does or the list is empty.
    int32_t FindEntryForFile(const zCFPath* path) const;
    // matched: the file passes some entry's extension or type-code test; an empty list
    // matches every file. 0, or kOutOfMemory.
    zResult MatchesFile(const zCFPath* path, bool& matched) const;
    // Appends the files of `in` that match to `out`; rejected files are deleted when
    // `deleteRejected` is set (null elements are skipped). An empty list makes `out` a
    // copy of `in`. 0, or kOutOfMemory.
    zResult FilterFiles(const zCArray<zCFPath*>& in, zCArray<zCFPath*>& out, bool deleteRejected) const;

    int32_t EntryCount() const { return types.size + records.size; }

    zCArray<eFileType> types;
    zCArray<zCFileTypeRecord> records;
    eFileType selected = eNoFileType;
    int32_t allFilesItem = 1;
};

// Appends a group's members (see the group table in the source) and answers 0; answers
// kBadParameter and appends nothing for an id that is no group.
zResult AddFileTypesToList(zCFTypeList& list, eFileType id);
// For each id up to eLastTypeIndex: its group members, or the id itself.
void BuildFileTypeListFrom(zCFTypeList& list, const int32_t* ids, int32_t count);
template <class... Ids>
    requires(sizeof...(Ids) > 0 && ((std::is_integral_v<Ids> || std::is_enum_v<Ids>) && ...))
void BuildFileTypeList(zCFTypeList& list, Ids... ids) {
    const int32_t all[] = {static_cast<int32_t>(ids)...};
    BuildFileTypeListFrom(list, all, int32_t(sizeof...(ids)));
}
// One step of BuildFileTypeList whose ids go in at index (at or past the end appends;
// a negative index counts as 0). 0, or kOutOfMemory.
zResult InsertFileTypes(zCFTypeList& list, eFileType id, int32_t index);
