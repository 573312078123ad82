/*
 * Expands type ids into the ordered entries of a file dialog and matches files against them. An id
 * is answered from the registry tables (from 0x10000 on), the built-in table (the low ids) or the
 * list's own records, and the lookups differ in which of these they consult. Adding goes through
 * AppendGroup, which replaces a group id by its members. File matching first flattens the list
 * into a table of MatchEntry, one per entry, then searches that table by extension and afterwards
 * by type code.
 */
#include "framework/FileIO/types/zCFTypeList.h"

#include <cstring>
#include <initializer_list>

#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCFPath.h"

namespace {

const char16_t* const kBlanks = u"\t \n\r";

// The registry table an id from 0x10000 on points into, and the id's place in it.
const zCArray<zCFileTypeRecord>* RegistryTable(int32_t id, int32_t* index) {
    // The highest base is tested first because each range is open at its upper end: 0x20003 fails
    // this test, passes the next and becomes index 3 of the exporter table. Below 0x10000 the
    // answer is null and *index is not written.
    if (id >= kFirstReadWriteType) {
        *index = id - kFirstReadWriteType;
        return &gReadWriteTypes;
    }
    if (id >= kFirstExporterType) {
        *index = id - kFirstExporterType;
        return &gExporterTypes;
    }
    if (id >= kFirstImporterType) {
        *index = id - kFirstImporterType;
        return &gImporterTypes;
    }
    return nullptr;
}

// The registry record of an id from 0x10000 on, or null.
const zCFileTypeRecord* RegistryRecord(int32_t id) {
    int32_t index = 0;
    const zCArray<zCFileTypeRecord>* table = RegistryTable(id, &index);
    // The index cannot be negative, since the id was at least the base subtracted from it, so the
    // upper bound is enough. The pointer returned goes into the table's own storage and must be
    // used before the table changes.
    if (!table || index >= table->size) return nullptr;
    return &table->data[index];
}

// Covers 1 to 21, so the end markers 22 and 23 stay out although the built-in table has rows for
// them. Id 21 is in, while GetFileTypeRecord refuses it.
bool IsBuiltInType(int32_t id) { return id >= 1 && id <= eUnknownFileType; }

// Appends the group's members; false when the id is no group. *result becomes
// kOutOfMemory when a member could not be appended (it is then missing).
bool AppendGroup(zCArray<eFileType>& types, int32_t id, zResult* result = nullptr) {
    auto add = [&types, result](eFileType member) {
        if (types.Add(member) != kSuccess && result) *result = kOutOfMemory;
    };
    auto table = [&add](const zCArray<zCFileTypeRecord>& records) {
        for (int32_t i = 0; i < records.size; ++i) add(records.data[i].fileType);
    };
    switch (id) {
        case eImageFilesGroup: add(ePhotoshopFile); return true;
        case eTextFilesGroup: add(eTextFile); add(eHeaderFile); return true;
        case eResFilesGroup: add(eResFile); add(eResScriptFile); return true;
        case eAudioFilesGroup: add(eWavFile); return true;
        // A table's base is both the id of its first record and the id of the whole group, so
        // adding 0x10000 brings in all importer types. These cases break instead of returning to
        // reach the shared last member below; with an empty table that member is the whole group.
        case kFirstImporterType: table(gImporterTypes); break;
        case kFirstExporterType: table(gExporterTypes); break;
        case kFirstReadWriteType: table(gReadWriteTypes); break;
        default: return false;
    }
    // Every codec group ends with the Photoshop type, which the framework writes itself.
    add(ePhotoshopFile);
    return true;
}

// The extension-list test shared by TypeHasExtension and EntryHasExtension.
int32_t ListHasExtension(const zCString& list, zCString& extension) {
    // The caller's string is normalised in place and stays so whether or not a match is found.
    // Both sides are cut at their first '.', so "photo.png" and a listed ".png" both become "PNG",
    // while "a.tar.gz" becomes "TAR.GZ" and does not equal "GZ".
    extension.MakeUpper();
    extension.Trim(zCString(kBlanks));
    CutToExtension(extension);
    zCArray<zCString> pieces;
    list.Split(pieces, zCString(u",;"));
    for (int32_t i = 0; i < pieces.size; ++i) {
        zCString& piece = pieces.data[i];
        piece.MakeUpper();
        CutToExtension(piece);
        if (SameUnits(piece, extension)) return 1;
    }
    return 0;
}

// Works on copies, so neither argument changes. Whole texts are compared, dots and separators
// included, without the splitting and cutting that ListHasExtension does.
bool SameTextNoCase(const zCString& a, const zCString& b) {
    zCString x(a);
    zCString y(b);
    x.MakeUpper();
    y.MakeUpper();
    return SameUnits(x, y);
}

// What one entry offers the file matchers: an upper-cased extension text and a type code.
struct MatchEntry {
    zCString extension;
    uint32_t code = 0;
    // Stays false for a listed id that has no record. Such an entry keeps its slot, so a position
    // in the match table is also the entry's index in the list.
    bool usable = false;
};

}  // namespace

// ---- building ----

zResult AddFileTypesToList(zCFTypeList& list, eFileType id) {
    // Success says that the id is a group; no result pointer is passed, so a member lost for want
    // of memory is not reported here.
    return AppendGroup(list.types, id) ? kSuccess : kBadParameter;
}

// Stops at eLastTypeIndex or after count ids, whichever comes first. The ids 7, 12, 22, 1 give the
// types 8 and 12: 7 expands to the Photoshop type, 12 is no group and goes in as itself, and 22
// ends the list before 1 is read.
void BuildFileTypeListFrom(zCFTypeList& list, const int32_t* ids, int32_t count) {
    for (int32_t i = 0; i < count && ids[i] != eLastTypeIndex; ++i) {
        // no memory: the type is left out of the list
        if (!AppendGroup(list.types, ids[i])) (void)list.types.Add(static_cast<eFileType>(ids[i]));
    }
}

zResult InsertFileTypes(zCFTypeList& list, eFileType id, int32_t index) {
    zResult result = kSuccess;
    zCArray<eFileType> added;
    // The ids are collected in a separate array first, so their number is known before the list is
    // touched. When some members of a group could not be collected, the others are still inserted
    // and the final result is kOutOfMemory.
    if (!AppendGroup(added, id, &result) && added.Add(id) != kSuccess) return kOutOfMemory;
    if (added.size == 0) return result;
    zCArray<eFileType>& types = list.types;
    if (index < 0) index = 0;
    if (index > types.size) index = types.size;
    // Has to be taken before SetSize changes the size. Inserting 2 ids at index 2 of a list of 5
    // gives a tail of 3: the list grows to 7, elements 2 to 4 move to 4 to 6, and the new ids fill
    // 2 and 3.
    const int32_t tail = types.size - index;
    // Grown first, so that running out of memory leaves the list as it was.
    if (types.SetSize(types.size + added.size) != kSuccess) return kOutOfMemory;
    // The old and new places of the tail overlap when it is longer than the insertion, which
    // memcpy does not allow. The address is read from types.data again because growing may have
    // moved the buffer.
    std::memmove(types.data + index + added.size, types.data + index, size_t(tail) * sizeof(eFileType));
    std::memcpy(types.data + index, added.data, size_t(added.size) * sizeof(eFileType));
    return result;
}

zCFTypeList& zCFTypeList::operator=(const zCFTypeList& other) {
    // Without this test, assigning a list to itself would empty the source before it is copied.
    if (&other == this) return *this;
    types.RemoveAll();
    records.RemoveAll();
    if (types.SetSize(other.types.size, -1) == kSuccess) {
        for (int32_t i = 0; i < types.size; ++i) types.data[i] = other.types.data[i];
    }
    for (int32_t i = 0; i < other.records.size; ++i) {
        // Stopping at the first failure leaves the records as an unbroken leading part of the
        // source, so those present keep their index.
        if (records.Add(other.records.data[i]) != kSuccess) break;
    }
    selected = other.selected;
    allFilesItem = other.allFilesItem;
    return *this;
}

eFileType zCFTypeList::GetType(int32_t index) const {
    return index >= 0 && index < types.size ? types.data[index] : eNoFileType;
}

eFileType zCFTypeList::GetRecordType(int32_t index) const {
    return index >= 0 && index < records.size ? records.data[index].fileType : eNoFileType;
}

// Duplicate ids are not checked; the lookups by id take the first record that has it. In
// GetTypeOSType and GetTypeExtensions the registry and built-in types come first, so an own record
// with id 8 is hidden there, while one with an id from 22 to 0xFFFF is found.
void zCFTypeList::AddRecord(eFileType id, const zCString& name, const zCString& extensions, uint32_t typeCode) {
    zCFileTypeRecord record;
    record.fileType = id;
    record.name = name;
    record.extensions = extensions;
    record.osType = typeCode;
    record.flag = 1;
    (void)records.Add(record);  // no memory: the record is left out of the list
}

// ---- by type id ----

zCString zCFTypeList::GetRecordName(int32_t index) const {
    return index >= 0 && index < records.size ? zCString(records.data[index].name) : zCString(u"");
}

zCString zCFTypeList::GetRecordExtensions(int32_t index) const {
    return index >= 0 && index < records.size ? zCString(records.data[index].extensions) : zCString(u"");
}

zResult zCFTypeList::GetTypeRecord(eFileType id, zCFileTypeRecord& out) const {
    return GetFileTypeRecord(id, out) == kSuccess ? kSuccess : kHandledResult;
}

uint32_t zCFTypeList::GetTypeOSType(eFileType id) const {
    zCFileTypeRecord record;
    if (GetFileTypeRecord(id, record) == kSuccess) return record.osType;
    if (IsBuiltInType(id)) return BuiltInTypeCode(id);
    for (int32_t i = 0; i < records.size; ++i) {
        if (records.data[i].fileType == id) return records.data[i].osType;
    }
    return 0;
}

zCString zCFTypeList::GetTypeExtensions(eFileType id) const {
    zCFileTypeRecord record;
    if (GetFileTypeRecord(id, record) == kSuccess) return record.extensions;
    if (IsBuiltInType(id)) return zCString(BuiltInTypeExtension(id));
    for (int32_t i = 0; i < records.size; ++i) {
        if (records.data[i].fileType == id) return records.data[i].extensions;
    }
    return zCString(u"");
}

int32_t zCFTypeList::TypeHasExtension(eFileType id, zCString& extension) const {
    return ListHasExtension(GetTypeExtensions(id), extension);
}

zCString zCFTypeList::GetTypeName(eFileType id) const {
    zCFileTypeRecord record;
    if (GetFileTypeRecord(id, record) == kSuccess) return record.name;
    // Id 21 has no record but does have a name in the built-in table, "Unknown File Type.".
    // GetTypeShortName differs: it looks 21 up in the own records.
    return zCString(IsBuiltInType(id) ? BuiltInTypeName(id) : u"");
}

zCString zCFTypeList::GetTypeShortName(eFileType id) const {
    zCString name(u"");
    if (id >= kFirstImporterType) {
        if (const zCFileTypeRecord* record = RegistryRecord(id)) name = record->name;
    } else if (id >= 1 && id <= eLastAudioFile) {
        name = BuiltInTypeName(id);
    } else if (id >= eUnknownFileType) {
        for (int32_t i = 0; i < records.size; ++i) {
            if (records.data[i].fileType == id) {
                name = records.data[i].name;
                break;
            }
        }
    }
    NormaliseTypeName(name);
    return name;
}

int32_t zCFTypeList::IsCoreImageType(eFileType id) const {
    for (const char16_t* core : {u"PNG", u"PSD", u"TIF", u"JP2"}) {
        // Made anew for each candidate because TypeHasExtension rewrites its argument. The
        // comparison is exact after cutting: a type listing ".tif,.tiff" passes, one listing just
        // ".tiff" does not.
        zCString extension(core);
        if (TypeHasExtension(id, extension)) return 1;
    }
    return 0;
}

zResult zCFTypeList::SelectTypeByName(const zCString& name) {
    zCString token(name);
    NormaliseTypeName(token);
    for (int32_t i = 0; i < types.size; ++i) {
        const eFileType id = types.data[i];
        if (!SameUnits(GetTypeShortName(id), token)) continue;
        zCFileTypeRecord record;
        // A matching name with flag 0 does not end the search. If a readable and a writable type
        // share a short name, the readable one is passed over and the writable one selected. Own
        // records, searched afterwards, are taken without looking at their flag.
        if (GetFileTypeRecord(id, record) == kSuccess && record.flag != 0) {
            selected = id;
            return kSuccess;
        }
    }
    for (int32_t i = 0; i < records.size; ++i) {
        zCString own(records.data[i].name);
        NormaliseTypeName(own);
        if (SameUnits(own, token)) {
            selected = records.data[i].fileType;
            return kSuccess;
        }
    }
    return kSuccess;
}

// ---- by entry ----

zResult zCFTypeList::GetEntryRecord(int32_t index, zCFileTypeRecord& out) const {
    if (index >= 0 && index < types.size) {
        const eFileType id = types.data[index];
        // An id listed in types is resolved through the registry or the built-in table alone. An
        // id known just to an own record gives kHandledResult here; that record is reached through
        // its own index further on.
        if (id >= kFirstImporterType) {
            const zCFileTypeRecord* record = RegistryRecord(id);
            if (!record) return kHandledResult;
            out = *record;
            return kSuccess;
        }
        if (!IsBuiltInType(id)) return kHandledResult;
        out.fileType = id;
        out.name = BuiltInTypeName(id);
        out.extensions = BuiltInTypeExtension(id);
        out.osType = BuiltInTypeCode(id);
        out.flag = 1;
        return kSuccess;
    }
    // Own records follow the types: with 3 types and 2 records, index 4 is records[1] and index 5
    // has no entry.
    if (index >= types.size && index < types.size + records.size) {
        out = records.data[index - types.size];
        return kSuccess;
    }
    return kHandledResult;
}

zCString zCFTypeList::GetEntryName(int32_t index) const {
    zCFileTypeRecord record;
    return GetEntryRecord(index, record) == kSuccess ? record.name : zCString(u"");
}

zCString zCFTypeList::GetEntryExtensions(int32_t index) const {
    zCFileTypeRecord record;
    return GetEntryRecord(index, record) == kSuccess ? record.extensions : zCString(u"");
}

uint32_t zCFTypeList::GetEntryOSType(int32_t index) const {
    zCFileTypeRecord record;
    // A 0 does not prove that the entry is absent, because some built-in types, such as id 7, have
    // 0 as their code.
    return GetEntryRecord(index, record) == kSuccess ? record.osType : 0;
}

int32_t zCFTypeList::EntryHasExtension(int32_t index, zCString& extension) const {
    return ListHasExtension(GetEntryExtensions(index), extension);
}

zCString zCFTypeList::GetExtensionAt(int32_t index, bool bare) const {
    zCString text(u"");
    // The numbering is the reverse of GetEntryRecord's: with 3 types and 2 records, 0 and 1 are
    // the own records and 2 to 4 are types[0] to types[2]. The two kinds of index cannot be
    // exchanged.
    if (index >= 0 && index < records.size) {
        text = records.data[index].extensions;
    } else if (index >= records.size && index < records.size + types.size) {
        const eFileType id = types.data[index - records.size];
        if (id >= kFirstImporterType) {
            if (const zCFileTypeRecord* record = RegistryRecord(id)) text = record->extensions;
        } else if (IsBuiltInType(id)) {
            text = BuiltInTypeExtension(id);
        }
    }
    // With bare set, ".JPG;.JPEG" is shortened to ".JPG", lower-cased to ".jpg" and cut to "jpg".
    // The ".*" of eAllFiles becomes "*".
    if (bare && text.Length() > 0) {
        for (int32_t i = 0; i < text.Length(); ++i) {
            if (text[i] == u';') {
                text.MidInPlace(0, i);
                break;
            }
        }
        text.MakeLower();
        CutToExtension(text);
    }
    return text;
}

// ---- against files ----

namespace {

// One match entry per list entry, in entry order. Listed built-in ids answer from the
// built-in table; registry ids from their records; other ids never pass.
zResult BuildMatchTable(const zCFTypeList& list, zCArray<MatchEntry>& table) {
    if (table.SetSize(list.EntryCount()) != kSuccess) return kOutOfMemory;
    for (int32_t i = 0; i < list.types.size; ++i) {
        const eFileType id = list.types.data[i];
        MatchEntry& entry = table.data[i];
        // This range is 0 to 23, wider than IsBuiltInType's, so a listed id with a row in the
        // built-in table always gives a usable entry.
        if (id >= 0 && id <= eNumTypesIndex) {
            entry.extension = BuiltInTypeExtension(id);
            entry.code = BuiltInTypeCode(id);
            entry.usable = true;
        } else if (const zCFileTypeRecord* record = id >= kFirstImporterType ? RegistryRecord(id) : nullptr) {
            entry.extension = record->extensions;
            entry.code = record->osType;
            entry.usable = true;
        }
    }
    for (int32_t i = 0; i < list.records.size; ++i) {
        MatchEntry& entry = table.data[list.types.size + i];
        entry.extension = list.records.data[i].extensions;
        entry.code = list.records.data[i].osType;
        entry.usable = true;
    }
    return kSuccess;
}

// The first entry that passes the extension test, else the first that passes the
// type-code test; -1 when none does.
int32_t MatchingEntry(const zCArray<MatchEntry>& table, const zCFPath& path) {
    const zCString extension = GetPathExtension(path);
    // Two passes let an extension anywhere in the list win over an earlier type code. With ".txt"
    // and ".h" listed, both coded 'TEXT', a file with extension text ".h" and that code gets entry
    // 1; a single pass testing both would stop at 0. The ".*" of eAllFiles is compared as plain
    // text, not as a wildcard.
    for (int32_t i = 0; i < table.size; ++i) {
        if (table.data[i].usable && SameTextNoCase(table.data[i].extension, extension)) return i;
    }
    const uint32_t code = path.typeCode;
    for (int32_t i = 0; i < table.size; ++i) {
        if (table.data[i].usable && table.data[i].code == code) return i;
    }
    return -1;
}

}  // namespace

int32_t zCFTypeList::FindEntryForFile(const zCFPath* path) const {
    if (EntryCount() == 0 || !path) return -1;
    zCArray<MatchEntry> table;
    // Running out of memory gives the same -1 as finding no match; MatchesFile tells the two
    // apart.
    if (BuildMatchTable(*this, table) != kSuccess) return -1;
    return MatchingEntry(table, *path);
}

zResult zCFTypeList::MatchesFile(const zCFPath* path, bool& matched) const {
    matched = false;
    // Tested before the path is looked at, so an empty list accepts a null path too, while a list
    // with entries rejects it.
    if (EntryCount() == 0) {
        matched = true;
        return kSuccess;
    }
    zCArray<MatchEntry> table;
    if (BuildMatchTable(*this, table) != kSuccess) return kOutOfMemory;
    matched = path && MatchingEntry(table, *path) >= 0;
    return kSuccess;
}

zResult zCFTypeList::FilterFiles(const zCArray<zCFPath*>& in, zCArray<zCFPath*>& out, bool deleteRejected) const {
    if (EntryCount() == 0) return out.Copy(in);
    zCArray<MatchEntry> table;
    // Built once for all files and before the loop, so a failure here has neither added nor
    // deleted a file.
    if (BuildMatchTable(*this, table) != kSuccess) return kOutOfMemory;
    for (int32_t i = 0; i < in.size; ++i) {
        zCFPath* file = in.data[i];
        if (!file) continue;
        if (MatchingEntry(table, *file) >= 0) {
            // On this failure the files accepted earlier stay in out, and those rejected earlier
            // are already gone if deletion was asked for.
            if (out.Add(file) != kSuccess) return kOutOfMemory;
        } else if (deleteRejected) {
            // The input array is const and keeps its pointers, so the caller must not use the
            // deleted ones afterwards, and no rejected file may occur in it twice. Accepted files
            // end up in both arrays as the same pointers.
            delete file;
        }
    }
    return kSuccess;
}
