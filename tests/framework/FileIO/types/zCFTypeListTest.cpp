/*
 * Checks zCFTypeList, the list of file types that names, extension matching and file filtering
 * work from. The tests build lists from type ids, where a group id expands to its members, add own
 * records beside them, and then query the result by id, by index, by name or by file. Type ids are
 * resolved against the global registry tables, so the fixture must fill those before a list is
 * built or asked. Tables of rows drive many of the tests, with SCOPED_TRACE naming the row that
 * fails.
 */
#include "framework/FileIO/types/zCFTypeList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FileIO/zCFPath.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/StringUnits.h"

namespace {

using fileiotest::Narrow;
using fileiotest::C;

// Copies list.types alone, so records added with AddRecord do not appear in the result and have to
// be checked separately.
std::vector<int32_t> Ids(const zCFTypeList& list) {
    return std::vector<int32_t>(list.types.data, list.types.data + list.types.size);
}

// Readers and writers of three codecs; JPEG lists two extensions.
class TypeListTest : public ::testing::Test {
protected:
    // The last two flags make a codec a reader and a writer, and an id is a base plus the place in
    // its table. Readers are PNG 0x10000, JPEG 0x10001, TIFF 0x10002 and GIF 0x10003. JPEG and GIF
    // do not write, so TIFF moves up to 0x20001 among the exporters and 0x30001 among the
    // read-write types. Reordering these rows changes the ids expected throughout the tests below.
    FileTypeRegistryScope registry{
        {C("PNGf"), "PNG", "image/png", "png", C("png "), true, true},
        {C("JPEG"), "JPEG", "image/jpeg", ".jpg,jpeg", C("jpg "), true, false},
        {C("TIFF"), "TIFF", "image/tiff", "tiff", C("tiff"), true, true},
        {C("GIFf"), "GIF", "image/gif", "gif", 0, true, false},
    };
};

// The first id of a registry table doubles as the group for that whole table and brings the
// built-in type 8 after it: 0x20000 becomes 0x20000, 0x20001, 8. Any later id, such as 0x10001,
// stands for itself. Reading stops at eLastTypeIndex or at the given count, whichever comes first,
// and a group named twice is expanded twice, because duplicates are kept.
TEST_F(TypeListTest, BuildingFromGroupsAndIds) {
    const struct {
        const char* what;
        std::vector<int32_t> ids;
        std::vector<int32_t> expected;
    } rows[] = {
        {"only the end", {eLastTypeIndex}, {}},
        {"group then id", {7, 11, eLastTypeIndex}, {8, 11}},
        {"ids after the end", {11, eLastTypeIndex, 12}, {11}},
        {"no end marker", {12, 19}, {12, 19}},
        {"text, res and audio groups", {10, 14, 18, eLastTypeIndex}, {11, 12, 15, 16, 19}},
        {"end markers are plain ids", {9, 13, 17, 20, eLastTypeIndex}, {9, 13, 17, 20}},
        {"importers", {kFirstImporterType, eLastTypeIndex}, {0x10000, 0x10001, 0x10002, 0x10003, 8}},
        {"exporters", {kFirstExporterType, eLastTypeIndex}, {0x20000, 0x20001, 8}},
        {"read-write twice", {kFirstReadWriteType, kFirstReadWriteType, eLastTypeIndex},
         {0x30000, 0x30001, 8, 0x30000, 0x30001, 8}},
        {"plain id 5", {5, eLastTypeIndex}, {5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        zCFTypeList list;
        BuildFileTypeListFrom(list, row.ids.data(), int32_t(row.ids.size()));
        EXPECT_EQ(Ids(list), row.expected);
    }
    // The variadic form carries no count, so the closing eLastTypeIndex is what ends the
    // arguments.
    zCFTypeList list;
    BuildFileTypeList(list, eImageFilesGroup, 11, eLastTypeIndex);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{8, 11}));
}

// AddFileTypesToList expands groups and nothing else. For a plain id it answers kBadParameter and
// leaves the list empty, so a caller that wants the id itself has to add it, as the built lists
// above show for id 5.
TEST_F(TypeListTest, GroupsAnswerSuccessPlainIdsBadParameter) {
    for (int32_t id : {7, 10, 14, 18, 0x10000, 0x20000, 0x30000}) {
        zCFTypeList list;
        EXPECT_EQ(AddFileTypesToList(list, static_cast<eFileType>(id)), kSuccess) << id;
    }
    for (int32_t id : {0, 8, 9, 13, 17, 20, 22, 0x10001}) {
        zCFTypeList list;
        EXPECT_EQ(AddFileTypesToList(list, static_cast<eFileType>(id)), kBadParameter) << id;
        EXPECT_EQ(list.types.size, 0) << id;
    }
    // With empty tables the importer group is still a valid group: it succeeds and yields just the
    // built-in type 8.
    ClearFileTypeRegistry();
    zCFTypeList list;
    EXPECT_EQ(AddFileTypesToList(list, kFirstImporterType), kSuccess);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{8}));
}

// Unlike AddFileTypesToList, inserting accepts plain ids too. Every row starts from {8, 11}. A
// group goes in as a block in its own order, so text group 10 at place 1 gives 8, 11, 12, 11, with
// the second 11 kept. An index past the end appends, and a negative one inserts at the front.
TEST_F(TypeListTest, InsertFileTypes) {
    const struct {
        int32_t id, index;
        std::vector<int32_t> expected;
    } rows[] = {
        {18, 0, {19, 8, 11}},  {10, 1, {8, 11, 12, 11}}, {5, 2, {8, 11, 5}},
        {5, 9, {8, 11, 5}},    {5, -3, {5, 8, 11}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " at " << row.index);
        zCFTypeList list;
        BuildFileTypeList(list, 8, 11, eLastTypeIndex);
        EXPECT_EQ(InsertFileTypes(list, static_cast<eFileType>(row.id), row.index), kSuccess);
        EXPECT_EQ(Ids(list), row.expected);
    }
}

// Ids and own records are indexed separately: here two ids and one record, so index 1 is valid for
// GetType but already outside for GetRecordType. Outside indexes answer eNoFileType or empty text.
// The last two checks pin the defaults of a list on which nothing was selected.
TEST_F(TypeListTest, IndexedAccessOutsideGivesNothing) {
    zCFTypeList list;
    BuildFileTypeList(list, 8, 11, eLastTypeIndex);
    list.AddRecord(static_cast<eFileType>(40), zCString(u"Preset"), zCString(u".pre"), C("????"));
    EXPECT_EQ(list.GetType(1), eTextFile);
    EXPECT_EQ(list.GetRecordType(0), 40);
    EXPECT_EQ(UnitsOf(list.GetRecordName(0)), u"Preset");
    EXPECT_EQ(UnitsOf(list.GetRecordExtensions(0)), u".pre");
    for (int32_t index : {-1, 2}) {
        EXPECT_EQ(list.GetType(index), eNoFileType);
    }
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(list.GetRecordType(index), eNoFileType);
        EXPECT_EQ(UnitsOf(list.GetRecordName(index)), u"");
        EXPECT_EQ(UnitsOf(list.GetRecordExtensions(index)), u"");
    }
    EXPECT_EQ(list.selected, eNoFileType);
    EXPECT_EQ(list.allFilesItem, 1);
}

// The queries do not agree on what counts as known. Id 21 has a code and a name, yet GetTypeRecord
// answers kHandledResult. Id 40 exists only as an own record: its code and extensions are found,
// but GetTypeName stays empty and no record is returned. Id 0x20009 lies past the two exporters,
// so it gives nothing.
TEST_F(TypeListTest, TypeQueriesAskRegistryBuiltInsThenOwnRecords) {
    zCFTypeList list;
    list.AddRecord(static_cast<eFileType>(40), zCString(u"Preset"), zCString(u".pre"), C("PRST"));
    const struct {
        int32_t id;
        uint32_t code;
        std::u16string extensions, name;
        zResult record;
    } rows[] = {
        {8, C("8BPS"), u".psd", u"Photoshop PSD (*.psd)", kSuccess},
        {21, C("????"), u"", u"Unknown File Type.", kHandledResult},
        {40, C("PRST"), u".pre", u"", kHandledResult},
        {0x10001, C("JPEG"), u".jpg,jpeg", u"JPEG Image", kSuccess},
        {0x20009, 0, u"", u"", kHandledResult},
        {99, 0, u"", u"", kHandledResult},
        {-4, 0, u"", u"", kHandledResult},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        const auto id = static_cast<eFileType>(row.id);
        EXPECT_EQ(list.GetTypeOSType(id), row.code);
        EXPECT_EQ(UnitsOf(list.GetTypeExtensions(id)), row.extensions);
        EXPECT_EQ(UnitsOf(list.GetTypeName(id)), row.name);
        zCFileTypeRecord record;
        EXPECT_EQ(list.GetTypeRecord(id, record), row.record);
    }
}

// The extension is passed by reference and comes back normalised: the part before the dot is
// dropped, trailing blanks and tabs go, and letters become upper case. This happens even when the
// answer is 0 or the id is unknown, so a caller needing the original text must keep a copy. Items
// are compared whole: "jpe" does not match ".jpg,jpeg".
TEST_F(TypeListTest, TypeHasExtensionRewritesTheArgument) {
    zCFTypeList list;
    const struct {
        int32_t id;
        std::u16string extension;
        int32_t has;
        std::u16string rewritten;
    } rows[] = {
        {8, u"picture.psd", 1, u"PSD"},
        {8, u".Psd", 1, u"PSD"},
        {8, u"psd \t", 1, u"PSD"},
        {8, u"png", 0, u"PNG"},
        {1, u"*", 1, u"*"},
        {0x10001, u"JPG", 1, u"JPG"},
        {0x10001, u"jpeg", 1, u"JPEG"},
        {0x10001, u"jpe", 0, u"JPE"},
        {99, u"x", 0, u"X"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " " << Narrow(row.extension));
        zCString extension(row.extension.c_str());
        EXPECT_EQ(list.TypeHasExtension(static_cast<eFileType>(row.id), extension), row.has);
        EXPECT_EQ(UnitsOf(extension), row.rewritten);
    }
}

// Short names are lower case and drop the "Image" ending, so "PNG Image" gives "png", while type 8
// gives "psd". Own records do take part here: 40 answers "brush preset", although GetTypeName
// leaves it empty. Id 21 is the reverse case, with a name but no short name.
TEST_F(TypeListTest, ShortNamesAndCoreImageTypes) {
    zCFTypeList list;
    list.AddRecord(static_cast<eFileType>(40), zCString(u"Brush Preset"), zCString(u".bpr"), C("????"));
    const struct {
        int32_t id;
        std::u16string shortName;
        int32_t core;
    } rows[] = {
        {0x10000, u"png", 1},  {0x10001, u"jpeg", 0}, {0x20001, u"tiff", 0},  {0x30000, u"png", 1},
        {8, u"psd", 1},        {11, u"text file (*.txt)", 0}, {40, u"brush preset", 0},
        {21, u"", 0},          {0x10009, u"", 0},     {0, u"", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(UnitsOf(list.GetTypeShortName(static_cast<eFileType>(row.id))), row.shortName);
        EXPECT_EQ(list.IsCoreImageType(static_cast<eFileType>(row.id)), row.core);
    }
    // An own record can be a core image type as well. Its ".tif" qualifies, whereas the codec
    // registered above with "tiff" does not.
    zCFTypeList tif;
    tif.AddRecord(static_cast<eFileType>(41), zCString(u"T"), zCString(u".tif"), 0);
    EXPECT_EQ(tif.IsCoreImageType(static_cast<eFileType>(41)), 1);
}

// Importer records are skipped even when the name fits, so "PNG" selects exporter 0x20000 although
// 0x10000 stands earlier in the list. Case and the "Image" ending do not matter, and own records
// are searched too. When no entry fits, the call still answers kSuccess and keeps the old
// selection, so the result code cannot tell whether a type was found.
TEST_F(TypeListTest, SelectTypeByNamePassesOverImporterRecords) {
    const struct {
        const char* what;
        std::vector<int32_t> ids;
        const char16_t* name;
        int32_t selected;
    } rows[] = {
        {"importer then exporter", {0x10000, 0x20000}, u"PNG", 0x20000},
        {"read-write record", {0x30000, 5}, u"png image", 0x30000},
        {"only an importer", {0x10000}, u"PNG", 3},
        {"built-in", {0x20000, 8}, u"Photoshop", 8},
        {"own record", {0x10001}, u"Preset", 40},
        {"nothing", {0x20000}, u"BMP", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        zCFTypeList list;
        BuildFileTypeListFrom(list, row.ids.data(), int32_t(row.ids.size()));
        list.AddRecord(static_cast<eFileType>(40), zCString(u"Preset"), zCString(u".pre"), 0);
        // Type 3 is a marker that none of the searched names leads to, so a selection still at 3
        // shows that nothing was found.
        EXPECT_EQ(kSuccess, list.SetSelectedType(static_cast<eFileType>(3)));
        EXPECT_EQ(list.SelectTypeByName(zCString(row.name)), kSuccess);
        EXPECT_EQ(list.selected, row.selected);
    }
}

// Two numberings meet here. GetEntry calls count the five listed ids first, so the own record is
// entry 5. GetExtensionAt counts own records first: 0 is ".abc" and a listed id sits one place
// later, which puts type 8, entry 4, at 5 with ".psd". An index from one numbering must not be
// passed to the other.
TEST_F(TypeListTest, EntriesAreListedIdsThenOwnRecords) {
    zCFTypeList list;
    BuildFileTypeList(list, 21, 0x10001, 0x20005, 99, 8, eLastTypeIndex);
    list.AddRecord(static_cast<eFileType>(0), zCString(u"Preset"), zCString(u".abc"), C("????"));
    const struct {
        int32_t index;
        zResult result;
        std::u16string name, extensions;
        uint32_t code;
        std::u16string extensionAt, bareAt;
    } rows[] = {
        {-1, kHandledResult, u"", u"", 0, u"", u""},
        {0, kSuccess, u"Unknown File Type.", u"", C("????"), u".abc", u"abc"},
        {1, kSuccess, u"JPEG Image", u".jpg,jpeg", C("JPEG"), u"", u""},
        {2, kHandledResult, u"", u"", 0, u".jpg,jpeg", u"jpg,jpeg"},
        {3, kHandledResult, u"", u"", 0, u"", u""},
        {4, kSuccess, u"Photoshop PSD (*.psd)", u".psd", C("8BPS"), u"", u""},
        {5, kSuccess, u"Preset", u".abc", C("????"), u".psd", u"psd"},
        {6, kHandledResult, u"", u"", 0, u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        zCFileTypeRecord record;
        EXPECT_EQ(list.GetEntryRecord(row.index, record), row.result);
        EXPECT_EQ(UnitsOf(list.GetEntryName(row.index)), row.name);
        EXPECT_EQ(UnitsOf(list.GetEntryExtensions(row.index)), row.extensions);
        EXPECT_EQ(list.GetEntryOSType(row.index), row.code);
        EXPECT_EQ(UnitsOf(list.GetExtensionAt(row.index, false)), row.extensionAt);
        EXPECT_EQ(UnitsOf(list.GetExtensionAt(row.index, true)), row.bareAt);
    }
    // Asked for the bare form, a semicolon list is cut to its first item and lowered, ".Abc;.def"
    // giving "abc". The comma list above stays whole as "jpg,jpeg".
    zCFTypeList semicolons;
    semicolons.AddRecord(eNoFileType, zCString(u"S"), zCString(u".Abc;.def"), 0);
    EXPECT_EQ(UnitsOf(semicolons.GetExtensionAt(0, true)), u"abc");
}

// No ids are listed, so entry numbers equal record numbers and 2 is already outside. The argument
// is trimmed, cut at its dot and compared without regard to case.
TEST_F(TypeListTest, EntryHasExtension) {
    zCFTypeList list;
    list.AddRecord(eNoFileType, zCString(u"J"), zCString(u".jpg,.jpeg"), 0);
    list.AddRecord(eNoFileType, zCString(u"K"), zCString(u" .jpeg; jpeg"), 0);
    const struct {
        int32_t index;
        std::u16string extension;
        int32_t has;
    } rows[] = {
        {0, u"JPEG", 1}, {0, u".jpeg", 1}, {0, u"x.Jpg", 1}, {0, u" jpg ", 1}, {0, u"jpe", 0},
        // Items are not trimmed: " .jpeg" is cut to "JPEG", " jpeg" keeps its blank.
        {1, u"jpeg", 1}, {2, u"", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.index << " " << Narrow(row.extension));
        zCString extension(row.extension.c_str());
        EXPECT_EQ(list.EntryHasExtension(row.index, extension), row.has);
    }
}

TEST_F(TypeListTest, FileMatchers) {
    zCFTypeList list;
    BuildFileTypeList(list, 8, 11, eLastTypeIndex);
    const struct {
        std::u16string path;
        uint32_t code;
        int32_t entry;
    } rows[] = {
        {u"/x/a.PSD", C("TEXT"), 0},
        {u"/x/b.txt", C("8BPS"), 1},
        {u"/x/c", C("TEXT"), 1},
        {u"/x/d", C("????"), -1},
        {u"/x/e.png", C("8BPS"), 0},
        {u"/x/f.png", C("PNGf"), -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.path));
        zCFPath path(zCString(row.path.c_str()), zCBasePath::kPlainPath, row.code);
        EXPECT_EQ(list.FindEntryForFile(&path), row.entry);
        // Starts as the opposite of the expected answer, so a call that succeeds without setting
        // matched fails the row.
        bool matched = !(row.entry >= 0);
        EXPECT_EQ(list.MatchesFile(&path, matched), kSuccess);
        EXPECT_EQ(matched, row.entry >= 0);
    }
    EXPECT_EQ(list.FindEntryForFile(nullptr), -1);

    // An empty list means no restriction: MatchesFile accepts the file, but there is no entry to
    // report, so FindEntryForFile still answers -1.
    zCFTypeList empty;
    zCFPath any(zCString(u"/x/any.bin"));
    bool matched = false;
    EXPECT_EQ(empty.MatchesFile(&any, matched), kSuccess);
    EXPECT_TRUE(matched);
    EXPECT_EQ(empty.FindEntryForFile(&any), -1);
}

TEST_F(TypeListTest, FilterFiles) {
    zCFTypeList list;
    BuildFileTypeList(list, 8, eLastTypeIndex);
    list.AddRecord(eNoFileType, zCString(u"Preset"), zCString(u".pre"), C("PRST"));
    zCArray<zCFPath*> in;
    // The array holds plain pointers and the test owns the files. They are released at the end,
    // the rejected one by FilterFiles and the rest by the loop.
    for (const char16_t* name : {u"/a.psd", u"/b.txt", u"/c.PRE", u"/d"}) { EXPECT_EQ(kSuccess, in.Add(new zCFPath(zCString(name)))); }
    // "/d" has no extension, so this code is its one way through the filter.
    in.data[3]->typeCode = C("PRST");
    EXPECT_EQ(kSuccess, in.Add(nullptr));

    zCArray<zCFPath*> out;
    zCFPath kept(zCString(u"/kept"));
    EXPECT_EQ(kSuccess, out.Add(&kept));
    // Accepted files are appended behind what out already holds, in input order and as the same
    // pointers. "/b.txt" and the null entry are left out.
    ASSERT_EQ(list.FilterFiles(in, out, false), kSuccess);
    ASSERT_EQ(out.size, 4);
    EXPECT_EQ(out.data[0], &kept);
    EXPECT_EQ(out.data[1], in.data[0]);
    EXPECT_EQ(out.data[2], in.data[2]);
    EXPECT_EQ(out.data[3], in.data[3]);

    zCArray<zCFPath*> same;
    EXPECT_EQ(kSuccess, same.Add(&kept));
    ASSERT_EQ(zCFTypeList().FilterFiles(in, same, false), kSuccess);
    ASSERT_EQ(same.size, in.size) << "an empty list passes every file and overwrites out";
    EXPECT_EQ(same.data[1], in.data[1]);

    // Deleting the rejected file (run under the address sanitizer, a double or missing
    // delete shows).
    zCArray<zCFPath*> accepted;
    // From here in.data[1] points to a deleted file and must not be used. The accepted files
    // remain the caller's to delete.
    ASSERT_EQ(list.FilterFiles(in, accepted, true), kSuccess);
    EXPECT_EQ(accepted.size, 3);
    for (int32_t i = 0; i < accepted.size; ++i) delete accepted.data[i];
}

TEST_F(TypeListTest, AssignmentCopiesEverything) {
    zCFTypeList list;
    BuildFileTypeList(list, 8, 11, eLastTypeIndex);
    list.AddRecord(static_cast<eFileType>(40), zCString(u"Preset"), zCString(u".pre"), C("PRST"));
    EXPECT_EQ(kSuccess, list.SetSelectedType(eTextFile));
    list.allFilesItem = 0;

    zCFTypeList copy;
    // The target starts with contents of its own, which shows that assignment replaces ids and
    // records instead of adding to them.
    BuildFileTypeList(copy, 19, eLastTypeIndex);
    copy.AddRecord(static_cast<eFileType>(50), zCString(u"Old"), zCString(u".old"), 0);
    copy = list;
    // Changing the source after the assignment shows that the copy has records of its own.
    list.records.data[0].name = u"changed";
    EXPECT_EQ(Ids(copy), (std::vector<int32_t>{8, 11}));
    ASSERT_EQ(copy.records.size, 1);
    EXPECT_EQ(UnitsOf(copy.records.data[0].name), u"Preset");
    EXPECT_EQ(copy.records.data[0].flag, 1u);
    EXPECT_EQ(copy.selected, eTextFile);
    EXPECT_EQ(copy.allFilesItem, 0);

    // Assigning a list to itself must keep its ids. An assignment that emptied the target before
    // reading the source would lose them here.
    zCFTypeList& same = copy;
    copy = same;
    EXPECT_EQ(Ids(copy), (std::vector<int32_t>{8, 11}));
}

}  // namespace
