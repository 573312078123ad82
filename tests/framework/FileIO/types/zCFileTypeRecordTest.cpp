/*
 * Checks how a type id becomes a zCFileTypeRecord. Built-in ids have fixed records, while ids from
 * 0x10000, 0x20000 and 0x30000 are places in the importer, exporter and read-write tables. The
 * tables are global, so a FileTypeRegistryScope sets them up before the lookups of a test. The
 * remaining tests cover access by index, the type code for an extension, and the cutting of a file
 * name down to its extension.
 */
#include "framework/FileIO/types/zCFileTypeRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/StringUnits.h"

namespace {

using fileiotest::Narrow;

// Code of the "All Files" record, and also the answer of GetOSTypeForExtension when no built-in
// type has the extension.
const uint32_t kAnyCode = zFourCharCode("????");

// Three importers of distinct codecs, each also an exporter.
const host::CodecTypeInfo kThree[] = {
    {zFourCharCode("PNGf"), "PNG", "image/png", "png", zFourCharCode("png "), true, true},
    {zFourCharCode("JPEG"), "JPEG", "image/jpeg", "jpg", zFourCharCode("jpg "), true, true},
    {zFourCharCode("TIFF"), "TIFF", "image/tiff", "tif", zFourCharCode("tif "), true, true},
};

// The registry is left empty because built-in records do not depend on it. Group and end marker
// ids such as 7 and 17 have records as well, with a name but neither extension nor code. Id 2
// succeeds with empty texts, so an empty name does not mean that the lookup failed.
TEST(FileTypeRecordTest, BuiltInRecords) {
    FileTypeRegistryScope registry;
    const struct {
        int32_t id;
        std::u16string name, extension;
        uint32_t code;
    } rows[] = {
        {1, u"All Files (*.*)", u".*", kAnyCode},
        {2, u"", u"", 0},
        {3, u"All Image Files.", u"", zFourCharCode("JPEG")},
        {5, u"All Image Files.", u"", zFourCharCode("JPEG")},
        {7, u"Image Files Flag.", u"", 0},
        {8, u"Photoshop PSD (*.psd)", u".psd", 0x38425053},
        {10, u"Text Files Flag", u"", 0},
        {11, u"Text File (*.txt)", u".txt", zFourCharCode("TEXT")},
        {12, u"Header File (*.h)", u".h", zFourCharCode("TEXT")},
        {14, u"Zorvik Files Flag.", u"", 0},
        {15, u"Zorvik Res File (*.zrf)", u".zrf", zFourCharCode("ZRES")},
        {16, u"Zorvik Res Script (*.txt)", u".txt", zFourCharCode("TEXT")},
        {17, u"Last Zorvik File Flag.", u"", 0},
        {18, u"Audio Files Flag", u"", 0},
        {19, u"WAV Audio (*.wav)", u".wav", zFourCharCode(".WAV")},
        {20, u"Last Audio File Flag.", u"", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        zCFileTypeRecord record;
        ASSERT_EQ(GetFileTypeRecord(static_cast<eFileType>(row.id), record), kSuccess);
        EXPECT_EQ(record.fileType, row.id);
        EXPECT_EQ(UnitsOf(record.name), row.name);
        EXPECT_EQ(UnitsOf(record.extensions), row.extension);
        EXPECT_EQ(record.osType, row.code);
        EXPECT_EQ(record.flag, 1u);
        EXPECT_EQ(UnitsOf(record.mimeTypes), kUnallocated) << "a built-in record leaves the MIME text alone";
    }
}

// On kBadParameter the record keeps what it held, so callers must look at the result before using
// it. The ids include both ends of the int32_t range and the first id of each registry table,
// which has no record while the tables are empty.
TEST(FileTypeRecordTest, IdsWithoutRecordLeaveOutUntouched) {
    FileTypeRegistryScope registry;
    for (int32_t id : {0, -1, 21, 22, 23, 0xFFFF, 0x10000, 0x20000, 0x30000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(id);
        zCFileTypeRecord record;
        record.fileType = static_cast<eFileType>(77);
        record.name = u"kept";
        EXPECT_EQ(GetFileTypeRecord(static_cast<eFileType>(id), record), kBadParameter);
        EXPECT_EQ(record.fileType, 77);
        EXPECT_EQ(UnitsOf(record.name), u"kept");
    }
}

// The place is the id minus the table's base: 0x10002 is the third importer, TIFF, and 0x10003 is
// one past the end of three. The record found carries the id that was asked for.
TEST(FileTypeRecordTest, RegistryIdsArePlacesInTheirTables) {
    FileTypeRegistryScope registry{kThree[0], kThree[1], kThree[2]};
    const struct {
        int32_t id;
        zResult result;
        std::u16string name;
    } rows[] = {
        {0x10000, kSuccess, u"PNG Image"},   {0x10002, kSuccess, u"TIFF Image"},
        {0x10003, kBadParameter, u"-"},      {0x20001, kSuccess, u"JPEG Image"},
        {0x20003, kBadParameter, u"-"},      {0x30002, kSuccess, u"TIFF Image"},
        {0x30003, kBadParameter, u"-"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        zCFileTypeRecord record;
        record.name = u"-";
        EXPECT_EQ(GetFileTypeRecord(static_cast<eFileType>(row.id), record), row.result);
        EXPECT_EQ(UnitsOf(record.name), row.name);
        if (row.result == kSuccess) {
            EXPECT_EQ(record.fileType, row.id);
        }
    }

    // Emptying the registry invalidates its ids at once, even the first of a table, while built-in
    // types can still be looked up.
    ClearFileTypeRegistry();
    zCFileTypeRecord record;
    EXPECT_EQ(GetFileTypeRecord(static_cast<eFileType>(0x10000), record), kBadParameter);
    EXPECT_EQ(GetFileTypeRecord(static_cast<eFileType>(0x30000), record), kBadParameter);
    EXPECT_EQ(GetFileTypeRecord(ePhotoshopFile, record), kSuccess);
}

// These accessors return void, so an untouched record is the sole sign of a bad index. The preset
// id 5 makes that visible: with two codecs registered, -1 and 2 both leave it in place.
TEST(FileTypeRecordTest, IndexAccessorsCopyOnlyInsideTheirTable) {
    FileTypeRegistryScope registry{kThree[0], kThree[1]};
    using Accessor = void (*)(int32_t, zCFileTypeRecord&);
    const struct {
        const char* what;
        Accessor get;
        int32_t firstId;
    } tables[] = {
        {"importer", GetImporterTypeByIndex, 0x10000},
        {"exporter", GetExporterTypeByIndex, 0x20000},
        {"read-write", GetReadWriteTypeByIndex, 0x30000},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.what);
        for (int32_t index : {-1, 2}) {
            zCFileTypeRecord record;
            record.fileType = static_cast<eFileType>(5);
            table.get(index, record);
            EXPECT_EQ(record.fileType, 5) << index;
        }
        zCFileTypeRecord record;
        table.get(1, record);
        EXPECT_EQ(record.fileType, table.firstId + 1);
        EXPECT_EQ(UnitsOf(record.mimeTypes), u"image/jpeg");
    }
}

TEST(FileTypeRecordTest, OSTypeForExtension) {
    const struct {
        std::u16string extension;
        uint32_t code;
    } rows[] = {
        {u"psd", 0x38425053},
        {u".PSD", 0x38425053},
        {u".txt", zFourCharCode("TEXT")},
        {u"TXT", zFourCharCode("TEXT")},
        {u".h", zFourCharCode("TEXT")},
        {u"zrf", zFourCharCode("ZRES")},
        {u".wav", zFourCharCode(".WAV")},
        {u".*", kAnyCode},
        {u"", kAnyCode},
        {u".", kAnyCode},
        {u".png", kAnyCode},
        {u"a.psd", kAnyCode},
    };
    FileTypeRegistryScope registry{kThree[0]};
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.extension));
        EXPECT_EQ(GetOSTypeForExtension(zCString(row.extension.c_str())), row.code);
    }
}

// The cut is made after the first dot, not the last, so "photo.tar.gz" gives "tar.gz". Text
// without a dot is kept whole, a trailing dot leaves nothing, and letter case is unchanged.
TEST(FileTypeRecordTest, CutToExtension) {
    const struct {
        std::u16string text, cut;
    } rows[] = {
        {u".PNG", u"PNG"}, {u"photo.tar.gz", u"tar.gz"}, {u"png", u"png"}, {u"", u""}, {u".", u""}, {u"a.", u""},
    };
    for (const auto& row : rows) {
        zCString text(row.text.c_str());
        CutToExtension(text);
        EXPECT_EQ(UnitsOf(text), row.cut) << Narrow(row.text);
    }
}

}  // namespace
