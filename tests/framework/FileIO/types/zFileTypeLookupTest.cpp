/*
 * Checks the searches that lead from a name, an extension or a MIME text to a registered or
 * built-in file type. Export names are compared in the form NormaliseTypeName gives them, so
 * several spellings reach one type. The searches read global tables, which a FileTypeRegistryScope
 * fills for the test, and the ids they return are places in those tables. Removing a type
 * therefore changes the ids behind it, and an id kept from before the removal may name another
 * type.
 */
#include "framework/FileIO/types/zFileTypeLookup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/StringUnits.h"

namespace {

using fileiotest::Narrow;
using fileiotest::C;

// The name is lowered and cut where the word "image" begins, together with the blank before it:
// "All Image Files." gives "all". "jpg" becomes "jpeg" even after such a cut, but "photoshop"
// becomes "psd" only if nothing was cut, so "Photoshop Image" stays "photoshop". Tabs and line
// ends are dropped, while the blanks around " TIFF " survive.
TEST(FileTypeLookupTest, NormaliseTypeName) {
    const struct {
        std::u16string name, normalised;
    } rows[] = {
        {u"PNG Image", u"png"},
        {u"JPEG Image", u"jpeg"},
        {u"JPG", u"jpeg"},
        {u"jpg Image", u"jpeg"},
        {u"Photoshop Image", u"photoshop"},
        {u"photoshop", u"psd"},
        {u"Photoshop PSD (*.psd)", u"psd"},
        {u"All Image Files.", u"all"},
        {u"image/jpeg", u""},
        {u"Image Files Flag.", u""},
        {u" TIFF ", u" tiff "},
        {u"\tWebP\n image", u"webp"},
        {u"", u""},
    };
    for (const auto& row : rows) {
        zCString text(row.name.c_str());
        NormaliseTypeName(text);
        EXPECT_EQ(UnitsOf(text), row.normalised) << Narrow(row.name);
    }
}

// "JPG" reaches the record "JPEG Image" because both normalise to "jpeg". FindExportTypeIdByName
// must agree with FindExportTypeByName on the id and answers 0 where the other answers
// kBadParameter.
TEST(FileTypeLookupTest, ExportTypeByName) {
    FileTypeRegistryScope registry{
        {C("PNGf"), "PNG", "image/png", "png", C("png "), true, true},
        {C("JPEG"), "JPEG", "image/jpeg", "jpg", C("jpg "), true, true},
    };
    const struct {
        std::u16string name;
        zResult result;
        int32_t id;
        std::u16string recordName;
    } rows[] = {
        {u"PNG", kSuccess, 0x20000, u"PNG Image"},
        {u"png image", kSuccess, 0x20000, u"PNG Image"},
        {u"JPG", kSuccess, 0x20001, u"JPEG Image"},
        {u"PSD", kSuccess, ePhotoshopFile, u"Photoshop PSD (*.psd)"},
        {u"Photoshop", kSuccess, ePhotoshopFile, u"Photoshop PSD (*.psd)"},
        {u"image", kSuccess, eImageFilesGroup, u"Image Files Flag."},
        {u"BMP", kBadParameter, 0, u"kept"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        zCFileTypeRecord record;
        // These marks show what a lookup writes. A failed one leaves the name alone, and a
        // built-in match leaves the MIME text alone, since built-in records have none to give.
        record.name = u"kept";
        record.mimeTypes = u"mime kept";
        EXPECT_EQ(FindExportTypeByName(zCString(row.name.c_str()), record), row.result);
        EXPECT_EQ(FindExportTypeIdByName(zCString(row.name.c_str())), row.id);
        EXPECT_EQ(UnitsOf(record.name), row.recordName);
        if (row.result != kSuccess) continue;
        EXPECT_EQ(record.fileType, row.id);
        EXPECT_EQ(record.flag, 1u);
        if (row.id == ePhotoshopFile) {
            EXPECT_EQ(UnitsOf(record.extensions), u".psd");
            EXPECT_EQ(record.osType, C("8BPS"));
            EXPECT_EQ(UnitsOf(record.mimeTypes), u"mime kept");
        }
    }
}

// Memory failing at each allocation of the lookup in turn: the type is found, or memory
// is told; never "no such type", and never another type.
TEST(FileTypeLookupTest, AnExportTypeNameMemoryCannotMakeIsToldAsMemory) {
    // JPEG stands ahead of PNG, so a comparison that went wrong for lack of memory and took the
    // first exporter would show as 0x20000 and not 0x20001.
    FileTypeRegistryScope registry{
        {C("JPEG"), "JPEG", "image/jpeg", "jpg", C("jpg "), true, true},
        {C("PNGf"), "PNG", "image/png", "png", C("png "), true, true},
    };
    // Made before the failing allocator is in place, so that its own allocation is neither counted
    // nor made to fail.
    const zCString name(u"PNG");
    for (int n = 0;; ++n) {
        zCFileTypeRecord record;
        zResult found = kSuccess;
        int calls = 0;
        {
            // The block ends before the checks, so the failing allocator is gone when gtest needs
            // memory for its messages.
            FailingAlloc failing(n, 1);
            found = FindExportTypeByName(name, record);
            calls = FailingAlloc::Calls();
        }
        if (found == kSuccess)
            EXPECT_EQ(record.fileType, 0x20001) << "failing allocation " << n;
        else
            EXPECT_EQ(found, kOutOfMemory) << "failing allocation " << n;
        // Ends after the first run in which no allocation was left to fail. If the lookup makes
        // three allocations, runs 0, 1 and 2 each lose one, and run 3 completes undisturbed and
        // stops the loop.
        if (n >= calls) break;
    }
}

// Exporters are searched before the built-in types, so a registered "PSD" writer answers 0x20000
// where ePhotoshopFile would otherwise be found.
TEST(FileTypeLookupTest, AnExporterNamedPsdWinsOverTheBuiltInType) {
    FileTypeRegistryScope registry{{C("PSDx"), "PSD", "image/psd", "pdd", C("pdd "), false, true}};
    EXPECT_EQ(FindExportTypeIdByName(zCString(u"psd")), 0x20000);
}

// The name is normalised, so "JPG" removes the JPEG exporter. TIFF moves from 0x20002 to 0x20001,
// and the read-write table shrinks in the same way, while the importers keep all three entries.
TEST(FileTypeLookupTest, RemovingAnExportTypeShiftsTheIdsBehindIt) {
    FileTypeRegistryScope registry{
        {C("PNGf"), "PNG", "image/png", "png", C("png "), true, true},
        {C("JPEG"), "JPEG", "image/jpeg", "jpg", C("jpg "), true, true},
        {C("TIFF"), "TIFF", "image/tiff", "tif", C("tif "), true, true},
    };
    RemoveExportTypeByName(zCString(u"JPG"));
    ASSERT_EQ(gExporterTypes.size, 2);
    ASSERT_EQ(gReadWriteTypes.size, 2);
    EXPECT_EQ(gImporterTypes.size, 3);
    EXPECT_EQ(FindExportTypeIdByName(zCString(u"TIFF")), 0x20001);
    zCFileTypeRecord record;
    ASSERT_EQ(GetFileTypeRecord(static_cast<eFileType>(0x30001), record), kSuccess);
    EXPECT_EQ(UnitsOf(record.name), u"TIFF Image");
    EXPECT_EQ(record.fileType, 0x30001) << "the record's own id follows its place";

    // A name that no exporter has is ignored, and the table keeps its size.
    RemoveExportTypeByName(zCString(u"GIF"));
    EXPECT_EQ(gExporterTypes.size, 2);
}

// Registered types are tried first, then built-in ones, with items compared whole and without
// regard to case. Importer and exporter can differ: "jpeg" is listed by the exporter record alone,
// so the importer search gives 0. ".txt" belongs to built-in types 11 and 16, and the lower id
// wins. The blank inside ".tif; tiff" does no harm, but a blank before the argument, as in " jpg",
// prevents a match.
TEST(FileTypeLookupTest, TypeByExtension) {
    FileTypeRegistryScope registry{
        {C("JPEG"), "JPEG", "image/jpeg", "jpg", C("jpg "), true, false},
        {C("JPGx"), "JPEG", "image/jpeg", nullptr, C("jpg "), false, true},
        {C("TIFF"), "TIFF", "image/tiff", ".tif; tiff", 0, true, false},
    };
    // An exporter record that lists two extensions.
    gExporterTypes.data[0].extensions = u".jpg,jpeg";
    const struct {
        std::u16string extension;
        int32_t exporter, importer;
    } rows[] = {
        {u"JPEG", 0x20000, 0},
        {u"jpg", 0x20000, 0x10000},
        {u".JPG", 0x20000, 0x10000},
        {u"photo.jpeg", 0x20000, 0},
        {u"jpe", 0, 0},
        {u"tiff", 0, 0x10001},
        {u"TIF", 0, 0x10001},
        {u"psd", ePhotoshopFile, ePhotoshopFile},
        {u".PSD", ePhotoshopFile, ePhotoshopFile},
        {u".txt", eTextFile, eTextFile},
        {u".h", eHeaderFile, eHeaderFile},
        {u"zrf", eResFile, eResFile},
        {u".wav", eWavFile, eWavFile},
        {u"*", eAllFiles, eAllFiles},
        {u".*", eAllFiles, eAllFiles},
        {u"", 0, 0},
        {u" jpg", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.extension));
        const zCString extension(row.extension.c_str());
        EXPECT_EQ(FindExporterTypeByExtension(extension), row.exporter);
        EXPECT_EQ(FindImporterTypeByExtension(extension), row.importer);
    }
}

// The whole MIME text is compared without regard to case and without trimming, so "image/png " and
// "image" both fail. PNG is registered third, hence 0x10002; the two codecs before it check that
// an absent or empty MIME text is passed over.
TEST(FileTypeLookupTest, ImporterByMime) {
    zCFileTypeRecord record;
    {
        // This scope ends before the filled registry below is set up, so the two do not overlap.
        FileTypeRegistryScope registry;
        EXPECT_EQ(FindFileTypeByImporterMime(zCString(u"image/png"), record), kBadParameter);
    }
    FileTypeRegistryScope registry{
        {C("NOMI"), "None", nullptr, "non", 0, true, false},
        {C("EMPT"), "Empty", "", "emp", 0, true, false},
        {C("PNGf"), "PNG", "image/png", "png", 0, true, false},
    };
    const struct {
        const char16_t* mime;
        zResult result;
        int32_t id;
    } rows[] = {
        {u"image/PNG", kSuccess, 0x10002},
        {u"image/png", kSuccess, 0x10002},
        {u"image/png ", kBadParameter, 0},
        {u"image", kBadParameter, 0},
        // A missing MIME text, on either side, matches nothing.
        {u"", kBadParameter, 0},
        {nullptr, kBadParameter, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mime ? Narrow(row.mime) : "no buffer");
        zCString mime;
        // For the null row mime is left unassigned, which tests a string without a buffer as
        // distinct from an empty one.
        if (row.mime) mime = row.mime;
        zCFileTypeRecord out;
        out.fileType = eNoFileType;
        EXPECT_EQ(FindFileTypeByImporterMime(mime, out), row.result);
        EXPECT_EQ(out.fileType, row.id);
    }
}

// The codec names "TIFF" and "TIFF image" differ only by the ending, which makes the way of
// comparing visible. If "TIFF image" were compared with whole names regardless of case, "TIFF
// Image" at 0x10000 would match first; with cut names it reaches 0x10001.
TEST(FileTypeLookupTest, ImporterByName) {
    FileTypeRegistryScope registry{
        {C("TIFF"), "TIFF", "image/tiff", "tif", 0, true, false},
        {C("TIFx"), "TIFF image", "image/tiff", "tiff", 0, true, false},
        {C("PNGf"), "PNG", "image/png", "png", 0, true, false},
        {C("JPEG"), "JPEG image", "image/jpeg", "jpg", 0, true, false},
    };
    const struct {
        std::u16string name;
        zResult result;
        int32_t id;
    } rows[] = {
        {u"PNG", kSuccess, 0x10002},
        {u"png", kSuccess, 0x10002},
        {u"PNG Image", kSuccess, 0x10002},
        {u"JPEG Image", kSuccess, 0x10003},
        {u"TIFF image", kSuccess, 0x10001},  // no "Image": compared with cut names
        {u"TIFF", kSuccess, 0x10000},
        {u"GIF", kBadParameter, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        zCFileTypeRecord out;
        EXPECT_EQ(FindImporterTypeByName(zCString(row.name.c_str()), out), row.result);
        // On failure the new record is still at its initial id, so the expected value is 0.
        EXPECT_EQ(out.fileType, row.id);
    }
    ClearFileTypeRegistry();
    zCFileTypeRecord out;
    EXPECT_EQ(FindImporterTypeByName(zCString(u"PNG"), out), kBadParameter);
}

}  // namespace
