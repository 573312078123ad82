/*
 * Feeds lists of codec descriptions to the registry build and compares the importer, exporter and
 * read-write tables with the rows expected. The tables are globals, so each test first declares a
 * FileTypeRegistryScope, built from the codecs in its braces, and then reads them. Importers and
 * exporters are filtered into their own tables, and the third table is made by pairing the two
 * through their MIME texts. Ids start at 0x10000, 0x20000 and 0x30000 and rise by one for each
 * record kept, so a codec that is passed over leaves no gap.
 */
#include "framework/FileIO/types/zFileTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/StringUnits.h"

namespace {

using fileiotest::C;

// An importer gives its extensions as text, which may be null or a comma-separated list; the
// exporter's code stays 0 and only the first of the two flags is set.
host::CodecTypeInfo Importer(uint32_t subtype, const char* description, const char* mime, const char* extensions) {
    return {subtype, description, mime, extensions, 0, true, false};
}

// An exporter has no extension list but a single extension packed into a four-character code,
// padded with blanks when shorter, as in "png ".
host::CodecTypeInfo Exporter(uint32_t subtype, const char* description, const char* mime, uint32_t extension) {
    return {subtype, description, mime, nullptr, extension, false, true};
}

// One expected table row. The flag is 1 in a record that came from an exporter and 0 in one from
// an importer, which lets the read-write tests tell which side supplied it.
struct Expected {
    int32_t fileType;
    std::u16string name, extensions, mime;
    uint32_t osType, flag;
};

void ExpectTable(const zCArray<zCFileTypeRecord>& table, const std::vector<Expected>& rows) {
    // The loop indexes the table by the expected row count, so a shorter table must stop here.
    // ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(table.size, int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const zCFileTypeRecord& record = table.data[i];
        EXPECT_EQ(record.fileType, rows[i].fileType);
        EXPECT_EQ(UnitsOf(record.name), rows[i].name);
        EXPECT_EQ(UnitsOf(record.extensions), rows[i].extensions);
        EXPECT_EQ(UnitsOf(record.mimeTypes), rows[i].mime);
        EXPECT_EQ(record.osType, rows[i].osType);
        EXPECT_EQ(record.flag, rows[i].flag);
    }
}

TEST(FileTypeRegistryTest, NoCodecsLeaveTheTablesEmpty) {
    FileTypeRegistryScope registry{};
    // Having no codecs is a successful build, not a failure.
    EXPECT_EQ(registry.result, kSuccess);
    EXPECT_EQ(gImporterTypes.size + gExporterTypes.size + gReadWriteTypes.size, 0);
}

TEST(FileTypeRegistryTest, ImporterRecords) {
    // An extension text without a leading dot gets one, but only at its start: ".jpg,jpeg" stays
    // as it is and "psd,pdd" becomes ".psd,pdd". The name gets " Image" added unless it already
    // has that word in either case, so "TIFF image" is kept; a null description gives an empty
    // name. The refusal of bare psd ignores case.
    FileTypeRegistryScope registry{
        Importer(C("PNGf"), "PNG", "image/png", "png"),
        Importer(C("TIFF"), "TIFF image", "image/tiff", "tif"),
        Importer(C("JPEG"), "JPEG", "image/jpeg", ".jpg,jpeg"),
        Importer(C("JPEG"), "JPEG again", "image/jpg", "jpe"),   // same codec: its first entry holds
        Importer(C("8BPS"), "Photoshop", "image/psd", "PSD"),     // bare psd is the built-in type's
        Importer(C("8BPS"), "Photoshop", "image/psd", "pdd"),     // ... the codec's next entry counts
        Importer(C("GIFf"), "GIF", "image/gif", nullptr),         // no extension: passed over
        Importer(C("XPSD"), nullptr, "image/x", ".psd"),          // only the bare text is refused
        Importer(C("QTIF"), "Quick", "image/q", "psd,pdd"),
    };
    // Nine descriptions leave six records. The second JPEG, the first 8BPS and GIFf use up no id,
    // so the later 8BPS entry becomes 0x10003.
    ExpectTable(gImporterTypes, {
        {0x10000, u"PNG Image", u".png", u"image/png", C("PNGf"), 0},
        {0x10001, u"TIFF image", u".tif", u"image/tiff", C("TIFF"), 0},
        {0x10002, u"JPEG Image", u".jpg,jpeg", u"image/jpeg", C("JPEG"), 0},
        {0x10003, u"Photoshop Image", u".pdd", u"image/psd", C("8BPS"), 0},
        {0x10004, u"", u".psd", u"image/x", C("XPSD"), 0},
        {0x10005, u"Quick Image", u".psd,pdd", u"image/q", C("QTIF"), 0},
    });
    EXPECT_EQ(gExporterTypes.size + gReadWriteTypes.size, 0);
}

TEST(FileTypeRegistryTest, ExporterRecordsTakeTheDefaultExtension) {
    // The code is trimmed of blanks, tabs and returns before the dot goes on, so "\tb \r" gives
    // ".b", while ".tif" gets no second dot. A code of 0 and the bare PSD produce no record.
    FileTypeRegistryScope registry{
        Exporter(C("PNGf"), "PNG", "image/png", C("png ")),
        Exporter(C("JPEG"), "JPEG", "image/jpeg", C("jpeg")),
        Exporter(C("JPEG"), "JPEG", "image/jpeg", C("jpg ")),   // one record per subtype
        Exporter(C("8BPS"), "Photoshop", "image/psd", C("PSD ")),
        Exporter(C("NONE"), "None", "image/none", 0),
        Exporter(C("TIFF"), "TIFF", "image/tiff", C(".tif")),
        Exporter(C("BLNK"), "Blank", "image/blank", C("\tb \r")),
    };
    ExpectTable(gExporterTypes, {
        {0x20000, u"PNG Image", u".png", u"image/png", C("PNGf"), 1},
        {0x20001, u"JPEG Image", u".jpeg", u"image/jpeg", C("JPEG"), 1},
        {0x20002, u"TIFF Image", u".tif", u"image/tiff", C("TIFF"), 1},
        {0x20003, u"Blank Image", u".b", u"image/blank", C("BLNK"), 1},
    });
    EXPECT_EQ(gReadWriteTypes.size, 0) << "no importer shares a MIME text";
}

TEST(FileTypeRegistryTest, ReadWriteRecordsPairExportersWithImporters) {
    // A pair needs equal MIME texts; equal codec subtypes only decide whose record is copied. BMPf
    // finds no importer, and one exporter can give several rows, as JPEG does with both the JPEG
    // and JFIF importers.
    FileTypeRegistryScope registry{
        Importer(C("JPEG"), "JPEG", "image/jpeg", "jpg"),
        Importer(C("JFIF"), "JFIF", "image/jpeg", "jfif"),
        Importer(C("PNGf"), "PNG", "image/png", "png"),
        Exporter(C("JPEG"), "JPEG", "image/jpeg", C("jpeg")),
        Exporter(C("PNGx"), "PNG", "image/png", C("png ")),
        Exporter(C("BMPf"), "BMP", "image/bmp", C("bmp ")),
        Exporter(C("WEBP"), "WebP", "IMAGE/PNG", C("webp")),   // MIME case counts here
    };
    // Copied records get new ids in the 0x30000 range but keep the source's code, extension and
    // flag. The last row shows PNGf, the importer's code, and not PNGx.
    ExpectTable(gReadWriteTypes, {
        // Same codec on both sides: the exporter's record.
        {0x30000, u"JPEG Image", u".jpeg", u"image/jpeg", C("JPEG"), 1},
        // Another codec reads the same MIME type: the importer's record.
        {0x30001, u"JFIF Image", u".jfif", u"image/jpeg", C("JFIF"), 0},
        {0x30002, u"PNG Image", u".png", u"image/png", C("PNGf"), 0},
    });
}

TEST(FileTypeRegistryTest, ASecondBuildAddsOnlyNewCodecs) {
    FileTypeRegistryScope registry{Importer(C("PNGf"), "PNG", "image/png", "png"),
                                   Exporter(C("PNGf"), "PNG", "image/png", C("png "))};
    // PNGf is already in both tables and is skipped; BMPf is new to both. Each table therefore
    // grows from one record to two.
    const host::CodecTypeInfo more[] = {{C("PNGf"), "PNG", "image/png", "png", C("png "), true, true},
                                        {C("BMPf"), "BMP", "image/bmp", "bmp", C("bmp "), true, true}};
    EXPECT_EQ(BuildFileTypeRegistry(more), kSuccess);
    EXPECT_EQ(gImporterTypes.size, 2);
    EXPECT_EQ(gExporterTypes.size, 2);
    ASSERT_EQ(gReadWriteTypes.size, 2);
    EXPECT_EQ(UnitsOf(gReadWriteTypes.data[1].name), u"BMP Image");
    // Numbering goes on from the records already there, so ids handed out by the first build stay
    // valid.
    EXPECT_EQ(gReadWriteTypes.data[1].fileType, 0x30001);
}

// The codecs this build compiles in: each reads and writes, so each gives one record in
// every table, with the MIME texts the image writer looks for.
TEST(FileTypeRegistryTest, ThisBuildsCodecs) {
    // Nothing is registered yet, so the build without arguments below is what fills the tables.
    FileTypeRegistryScope registry;
    ASSERT_EQ(BuildFileTypeRegistry(), kSuccess);
    // The order matters: row i is compared with record i of the importer and exporter tables, and
    // of the read-write table as well.
    const struct {
        std::u16string name, exportExtension, mime;
    } rows[] = {
        {u"PNG Image", u".png", u"image/png"},     {u"JPEG Image", u".jpg", u"image/jpeg"},
        {u"TIFF Image", u".tif", u"image/tiff"},   {u"JPEG 2000 Image", u".jp2", u"image/jp2"},
        {u"WebP Image", u".webp", u"image/webp"},  {u"BMP Image", u".bmp", u"image/bmp"},
    };
    const int32_t n = int32_t(std::size(rows));
    ASSERT_EQ(gImporterTypes.size, n);
    ASSERT_EQ(gExporterTypes.size, n);
    ASSERT_EQ(gReadWriteTypes.size, n);
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UnitsOf(gImporterTypes.data[i].name), rows[i].name);
        EXPECT_EQ(UnitsOf(gImporterTypes.data[i].mimeTypes), rows[i].mime);
        EXPECT_EQ(UnitsOf(gExporterTypes.data[i].extensions), rows[i].exportExtension);
        EXPECT_EQ(gReadWriteTypes.data[i].flag, 1u) << "paired with its own exporter";
        EXPECT_EQ(gReadWriteTypes.data[i].osType, gImporterTypes.data[i].osType);
        for (const zCFileTypeRecord* r : {&gImporterTypes.data[i], &gExporterTypes.data[i]}) {
            // MakeLower changes the text in place, so it works on a copy. The search finds psd
            // anywhere in the list, since that extension belongs to the built-in type and no codec
            // here may claim it.
            zCString extensions(r->extensions);
            extensions.MakeLower();
            EXPECT_LT(extensions.Find(zCString(u"psd")), 0);
        }
    }
}

}  // namespace
