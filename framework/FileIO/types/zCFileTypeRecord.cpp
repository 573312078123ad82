/*
 * Resolves type ids to records, from a constant table for the built-in types and from three global
 * tables for the codec types. GetFileTypeRecord picks the source by the id's range and uses the
 * distance from the range's base as the index. The string helpers at the end define how extensions
 * are cut and compared, and the type lists rely on them too.
 */
#include "framework/FileIO/types/zCFileTypeRecord.h"

#include <cstring>

// Lookups go by place, but expanding a group reads the stored fileType, so each record's fileType
// has to equal its table's base plus its place.
zCArray<zCFileTypeRecord> gImporterTypes;
zCArray<zCFileTypeRecord> gExporterTypes;
zCArray<zCFileTypeRecord> gReadWriteTypes;

namespace {

struct BuiltInType {
    const char16_t* name;
    const char16_t* extension;
    uint32_t code;
};

// A row's position is its id, so a row inserted in the middle would shift the ids after it away
// from eFileType. Rows that are groups or markers below 22 have an empty extension, which keeps
// them out of the extension search.
const BuiltInType kBuiltInTypes[eNumTypesIndex + 1] = {
    {u"", u"", kUnknownTypeCode},
    {u"All Files (*.*)", u".*", kUnknownTypeCode},
    {u"", u"", 0},
    {u"All Image Files.", u"", zFourCharCode("JPEG")},
    {u"All Image Files.", u"", zFourCharCode("JPEG")},
    {u"All Image Files.", u"", zFourCharCode("JPEG")},
    {u"", u"", 0},
    {u"Image Files Flag.", u"", 0},
    {u"Photoshop PSD (*.psd)", u".psd", zFourCharCode("8BPS")},
    {u"Last Image File Flag.", u"", 0},
    {u"Text Files Flag", u"", 0},
    {u"Text File (*.txt)", u".txt", zFourCharCode("TEXT")},
    {u"Header File (*.h)", u".h", zFourCharCode("TEXT")},
    {u"Last Text File Flag.", u"", 0},
    {u"Zorvik Files Flag.", u"", 0},
    {u"Zorvik Res File (*.zrf)", u".zrf", zFourCharCode("ZRES")},
    {u"Zorvik Res Script (*.txt)", u".txt", zFourCharCode("TEXT")},
    {u"Last Zorvik File Flag.", u"", 0},
    {u"Audio Files Flag", u"", 0},
    {u"WAV Audio (*.wav)", u".wav", zFourCharCode(".WAV")},
    {u"Last Audio File Flag.", u"", 0},
    {u"Unknown File Type.", u"", kUnknownTypeCode},
    {u"Last Type Index.", u"Last Type Index.", 0},
    {u"Num Types Index.", u"Num Types Index.", 0},
};

bool IsBuiltInIndex(int32_t id) { return id >= 0 && id <= eNumTypesIndex; }

// The record at `index` of a registry table into out: 0, or kBadParameter past its end.
zResult TableRecord(const zCArray<zCFileTypeRecord>& table, int64_t index, zCFileTypeRecord& out) {
    if (index < 0 || index >= table.size) return kBadParameter;
    out = table.data[index];
    return kSuccess;
}

// Gives no status: after a bad index out still holds what the caller put there.
void CopyByIndex(const zCArray<zCFileTypeRecord>& table, int32_t index, zCFileTypeRecord& out) {
    if (index >= 0 && index < table.size) out = table.data[index];
}

}  // namespace

const char16_t* BuiltInTypeName(int32_t id) { return IsBuiltInIndex(id) ? kBuiltInTypes[id].name : u""; }

const char16_t* BuiltInTypeExtension(int32_t id) {
    return IsBuiltInIndex(id) ? kBuiltInTypes[id].extension : u"";
}

uint32_t BuiltInTypeCode(int32_t id) { return IsBuiltInIndex(id) ? kBuiltInTypes[id].code : 0; }

zResult GetFileTypeRecord(eFileType id, zCFileTypeRecord& out) {
    const int32_t n = id;
    // Tested from the highest base down, as the ranges have no upper limit: 0x20002 becomes index
    // 2 of the exporter table.
    if (n >= kFirstReadWriteType) return TableRecord(gReadWriteTypes, int64_t(n) - kFirstReadWriteType, out);
    if (n >= kFirstExporterType) return TableRecord(gExporterTypes, n - kFirstExporterType, out);
    if (n >= kFirstImporterType) return TableRecord(gImporterTypes, n - kFirstImporterType, out);
    // Ends at 20, so 21 is refused although the table has a row for it. Group ids such as 7 do get
    // a record, with an empty extension.
    if (n < 1 || n > eLastAudioFile) return kBadParameter;
    // The fields are set one by one and mimeTypes is left alone, so a reused record keeps its
    // earlier MIME text.
    out.fileType = id;
    out.name = kBuiltInTypes[n].name;
    out.extensions = kBuiltInTypes[n].extension;
    out.osType = kBuiltInTypes[n].code;
    out.flag = 1;
    return kSuccess;
}

void GetImporterTypeByIndex(int32_t index, zCFileTypeRecord& out) { CopyByIndex(gImporterTypes, index, out); }
void GetExporterTypeByIndex(int32_t index, zCFileTypeRecord& out) { CopyByIndex(gExporterTypes, index, out); }
void GetReadWriteTypeByIndex(int32_t index, zCFileTypeRecord& out) { CopyByIndex(gReadWriteTypes, index, out); }

// Lists that still hold ids from 0x10000 on find no record for them until the tables are filled
// again.
void ClearFileTypeRegistry() {
    gImporterTypes.RemoveAll();
    gExporterTypes.RemoveAll();
    gReadWriteTypes.RemoveAll();
}

uint32_t GetOSTypeForExtension(const zCString& extension) {
    zCString text(extension);
    // only out of memory fails: the text is then left short
    if (text.Length() == 0 || text[0] != u'.') (void)text.InsertChar(u'.', 0);
    text.MakeUpper();
    // The lowest id wins; ".txt" stands at 11 and 16, both coded 'TEXT'. Given "wav", the text
    // becomes ".WAV" and matches row 19.
    for (int32_t id = 0; id <= eLastAudioFile; ++id) {
        zCString known(kBuiltInTypes[id].extension);
        if (known.Length() == 0) continue;
        known.MakeUpper();
        if (SameUnits(known, text)) return kBuiltInTypes[id].code;
    }
    return kUnknownTypeCode;
}

// Not repeatable: a second call on "a.tar.gz" would go on from "tar.gz" to "gz", so each text is
// cut once.
void CutToExtension(zCString& text) {
    if (text.Length() == 0) return;
    if (text[0] == u'.') {
        text.DeleteLeft(1);
        return;
    }
    for (int32_t i = 0; i < text.Length(); ++i) {
        if (text[i] == u'.') {
            text.DeleteLeft(i + 1);
            return;
        }
    }
}

bool SameUnits(const zCString& a, const zCString& b) {
    // Equal lengths are needed before memcmp, which would otherwise read past the shorter buffer.
    // Case counts, so callers bring both sides to the same case first; two allocated empty strings
    // are equal.
    if (!a.IsAllocated() || !b.IsAllocated() || a.Length() != b.Length()) return false;
    return std::memcmp(a.Data(), b.Data(), size_t(a.Length()) * sizeof(char16_t)) == 0;
}
