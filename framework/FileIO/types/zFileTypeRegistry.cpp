#include "framework/FileIO/types/zFileTypeRegistry.h"

namespace {

// A codec text; null leaves the string without a buffer, as an unreadable text does.
zCString CodecText(const char* text) {
    zCString s;
    if (text) (void)s.Assign(text);  // only out of memory fails: the text is then left short
    return s;
}

// The description, with " Image" appended unless it already names an image.
zCString DisplayName(const char* description) {
    zCString name = CodecText(description);
    if (!name.IsAllocated()) return name;
    zCString upper(name);
    upper.MakeUpper();
    if (upper.Find(zCString(u"IMAGE")) < 0) name += u" Image";
    return name;
}

// The writer's four-character extension code as text, trimmed of blanks; no buffer
// for the code 0 (no extension).
zCString ExtensionFromCode(uint32_t code) {
    zCString text;
    if (code == 0) return text;
    const char16_t units[5] = {char16_t(code >> 24 & 0xFF), char16_t(code >> 16 & 0xFF),
                               char16_t(code >> 8 & 0xFF), char16_t(code & 0xFF), 0};
    (void)text.Assign(units);  // only out of memory fails: the text is then left short
    text.Trim(zCString(u"\t \n\r"));
    return text;
}

// "." followed by the text without its own leading '.'.
zCString DottedExtension(const zCString& text) {
    zCString dotted(u".");
    if (text.Length() > 0 && text[0] == u'.') {
        dotted += text.Mid(1);
    } else {
        dotted += text;
    }
    return dotted;
}

bool HasSubtype(const zCArray<zCFileTypeRecord>& table, uint32_t subtype) {
    for (int32_t i = 0; i < table.size; ++i) {
        if (table.data[i].osType == subtype) return true;
    }
    return false;
}

// The Photoshop test: true for "psd" in any case, and, by CompareNoCase's rule for a
// string without a buffer, for an extension that could not be had at all.
bool IsPhotoshopOrMissing(const zCString& extension) {
    return extension.CompareNoCase(zCString(u"psd")) == 0;
}

zCFileTypeRecord MakeRecord(int32_t id, const host::CodecTypeInfo& codec, const zCString& extension, uint32_t flag) {
    zCFileTypeRecord record;
    record.fileType = static_cast<eFileType>(id);
    record.name = DisplayName(codec.description);
    record.extensions = DottedExtension(extension);
    record.mimeTypes = CodecText(codec.mimeType);
    record.osType = codec.subtype;
    record.flag = flag;
    return record;
}

// Read-write records for a new exporter record: one per importer of the same MIME text,
// a copy of the exporter record when the importer is the same codec, else of the
// importer's record.
void AddReadWriteRecords(const zCFileTypeRecord& exporter) {
    for (int32_t i = 0; i < gImporterTypes.size; ++i) {
        const zCFileTypeRecord& importer = gImporterTypes.data[i];
        if (!SameUnits(importer.mimeTypes, exporter.mimeTypes)) continue;
        zCFileTypeRecord both = importer.osType == exporter.osType ? exporter : importer;
        both.fileType = static_cast<eFileType>(kFirstReadWriteType + gReadWriteTypes.size);
        (void)gReadWriteTypes.Add(both);  // no memory: this pair is left out
    }
}

}  // namespace

zResult BuildFileTypeRegistry() { return BuildFileTypeRegistry(host::CodecTypes()); }

zResult BuildFileTypeRegistry(std::span<const host::CodecTypeInfo> codecs) {
    for (const host::CodecTypeInfo& codec : codecs) {
        if (!codec.reads) continue;
        const zCString extension = CodecText(codec.extensions);
        if (IsPhotoshopOrMissing(extension)) continue;
        if (HasSubtype(gImporterTypes, codec.subtype)) continue;
        // no memory: this type is left out
        (void)gImporterTypes.Add(MakeRecord(kFirstImporterType + gImporterTypes.size, codec, extension, 0));
    }
    for (const host::CodecTypeInfo& codec : codecs) {
        if (!codec.writes) continue;
        const zCString extension = ExtensionFromCode(codec.defaultExtension);
        if (IsPhotoshopOrMissing(extension)) continue;
        if (HasSubtype(gExporterTypes, codec.subtype)) continue;
        const zCFileTypeRecord record = MakeRecord(kFirstExporterType + gExporterTypes.size, codec, extension, 1);
        if (gExporterTypes.Add(record) != kSuccess) return kOutOfMemory;
        AddReadWriteRecords(record);
    }
    return kSuccess;
}
