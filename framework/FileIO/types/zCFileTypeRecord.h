#pragma once
// File types: every kind of file the system can name has an id (eFileType) and a record
// with its display name, extension text, MIME type and four-character type code. Ids 1
// to 20 are built in; the image types come from the codecs at start-up and live in
// three tables (readable, writable, both), where a record's id is its table's base plus
// its place in the table, so an id holds while no record before it is removed.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

// A four-character code, first character in the most significant byte.
constexpr uint32_t zFourCharCode(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

constexpr uint32_t kUnknownTypeCode = zFourCharCode("????");

enum eFileType : int32_t {
    eNoFileType = 0,
    eAllFiles = 1,
    eImageFilesGroup = 7,
    ePhotoshopFile = 8,
    eLastImageFile = 9,
    eTextFilesGroup = 10,
    eTextFile = 11,
    eHeaderFile = 12,
    eLastTextFile = 13,
    eResFilesGroup = 14,
    eResFile = 15,
    eResScriptFile = 16,
    eLastResFile = 17,
    eAudioFilesGroup = 18,
    eWavFile = 19,
    eLastAudioFile = 20,
    eUnknownFileType = 21,
    // Ends every list of ids given to the type-list builder.
    eLastTypeIndex = 22,
    // The number of entries of each built-in table.
    eNumTypesIndex = 23,
    kFirstImporterType = 0x10000,
    kFirstExporterType = 0x20000,
    kFirstReadWriteType = 0x30000,
};

// One file type. Copies are whole copies (each string gets its own buffer).
struct zCFileTypeRecord {
    eFileType fileType = eNoFileType;
    // Display name, "Photoshop PSD (*.psd)".
    zCString name;
    // Extension text with its '.', ".psd"; a codec's record may list several, separated
    // by ',' or ';'.
    zCString extensions;
    // MIME type of a codec's record; built-in records carry none.
    zCString mimeTypes;
    uint32_t osType = 0;
    // Non-zero: the type may be offered for writing (built-in, exporter and caller's own
    // records); 0 for records taken from an importer.
    uint32_t flag = 0;
};

extern zCArray<zCFileTypeRecord> gImporterTypes;
extern zCArray<zCFileTypeRecord> gExporterTypes;
extern zCArray<zCFileTypeRecord> gReadWriteTypes;

// The built-in tables, by id 0..23: name, extension text ("" when none) and type code.
// Ids outside give "" and 0.
const char16_t* BuiltInTypeName(int32_t id);
const char16_t* BuiltInTypeExtension(int32_t id);
uint32_t BuiltInTypeCode(int32_t id);

// 0 with the id's record in out; kBadParameter (out untouched) for an id without one:
// 0, negative ids, 21 to 0xFFFF and registry ids past their table's end.
zResult GetFileTypeRecord(eFileType id, zCFileTypeRecord& out);
// Copy record index of the table into out; nothing for an index outside it.
void GetImporterTypeByIndex(int32_t index, zCFileTypeRecord& out);
void GetExporterTypeByIndex(int32_t index, zCFileTypeRecord& out);
void GetReadWriteTypeByIndex(int32_t index, zCFileTypeRecord& out);
// Empties the importer, exporter and read-write tables; the built-in ids stay.
void ClearFileTypeRegistry();
// The built-in type code of an extension, given with or without its '.' and in any
// case; '????' when no built-in type has it (codec extensions are not searched).
uint32_t GetOSTypeForExtension(const zCString& extension);

// Cuts a text to its extension in place: a leading '.' is dropped, else everything up
// to and including the first '.', else nothing (".PNG" -> "PNG", "a.tar.gz" -> "tar.gz").
void CutToExtension(zCString& text);
// Both strings have a buffer and hold the same units; a string without a buffer (one
// whose copy could not be made) equals nothing.
bool SameUnits(const zCString& a, const zCString& b);
