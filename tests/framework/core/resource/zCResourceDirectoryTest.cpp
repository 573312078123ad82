/*
 * Checks two ways of finding a record in a resource stream: a directory built once that maps ids
 * and names to offsets, and direct scans that fill an object and leave the stream at the record's
 * data. Records are a tag, a size, an id, a name and data, so both readers must trust the size to
 * step forward and must stop when it is wrong. Streams are assembled in memory by RecordBytes, and
 * the expected offsets follow from the record sizes. Directory lookups ignore the type; scans
 * require it.
 */
#include "framework/core/resource/zCResourceDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/resource/zResourceFile.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StringUnits.h"

namespace {

// A copy of one directory entry by value, so expected lists can be written inline and compared
// after the directory has changed.
struct Entry {
    uint32_t id;
    uint32_t offset;
    std::u16string name;
};

std::vector<Entry> EntriesOf(const zCResourceDirectory& directory) {
    std::vector<Entry> entries;
    for (int32_t i = 0; i < directory.entries.size; ++i) {
        // The array holds pointers; the fields are copied out so that nothing here depends on the
        // lifetime of the entries.
        const zCResourceEntry* entry = directory.entries.data[i];
        entries.push_back({entry->id, entry->offset, TextOf(entry->name)});
    }
    return entries;
}

void ExpectEntries(const zCResourceDirectory& directory, const std::vector<Entry>& expected) {
    std::vector<Entry> actual = EntriesOf(directory);
    // Stops this helper on a size mismatch, before the loop could index past the shorter list. The
    // calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].offset, expected[i].offset);
        EXPECT_EQ(actual[i].name, expected[i].name);
    }
}

// Record sizes of the fixtures below: 8 bytes of tag and size, then id and name.
// 'vers' at 0 (12 bytes), 'txlt' 7 "Menu" at 12 (4 + 12 + 4 data = 20 bytes after the
// size), 'imag' 7 "Icon" at 40, 'txlt' 9 "menu" at 68.
RecordBytes ThreeRecords() {
    // Each name is six units, so a record takes 8 + 4 + 12 + 4 = 28 bytes. The records start at
    // 12, 40 and 68, and the stream ends at 96, a position the scan tests use as a start.
    return RecordBytes()
        .Version(2)
        .Record("txlt", 7, u"Menu\n\r", RecordBytes().I32(11))
        .Record("imag", 7, u"Icon\n\r", RecordBytes().I32(22))
        .Record("txlt", 9, u"menu\n\r", RecordBytes().I32(33));
}

// Adds nothing; it just gives the scans a concrete object to fill.
class ResourceObject : public zCResourceObject {};

TEST(ResourceDirectory, BuildIndexesEveryRecordButTheVersion) {
    BytesFile bytes(RecordBytes().Version(2).Record("txlt", 7, u"Menu\n\r").bytes());
    zCResourceDirectory directory;
    // A directory starts at version 1 and keeps it unless the stream holds a version record.
    EXPECT_EQ(directory.version, 1u);
    ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
    EXPECT_EQ(directory.version, 2u);
    // The version record takes the first 12 bytes and gets no entry, so the first indexed record
    // is at 12.
    ExpectEntries(directory, {{7, 12, u"Menu"}});
}

TEST(ResourceDirectory, NamesLoseOnlyTheirLineEnd) {
    // Either order of the two line end units, one alone, or a zero unit ends a name, and none of
    // them becomes part of it. An empty line still gives an entry, with an empty name.
    struct Row {
        const char* name;
        std::u16string units;
        std::u16string expected;
    };
    const Row rows[] = {
        {"LF CR", u"Menu\n\r", u"Menu"},
        {"CR LF", u"Menu\r\n", u"Menu"},
        {"lone CR", u"Menu\r", u"Menu"},
        {"empty line", u"\n", u""},
        {"zero unit", std::u16string(u"Menu") + char16_t(0), u"Menu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The data word behind the name makes sure that the name ends at its terminator and not at
        // the end of the stream. Without a version record the entry is at offset 0.
        BytesFile bytes(RecordBytes().Record("txlt", 1, row.units, RecordBytes().I32(0)).bytes());
        zCResourceDirectory directory;
        ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
        ExpectEntries(directory, {{1, 0, row.expected}});
    }
}

TEST(ResourceDirectory, TheLastNameOfAFileWithoutLineEndKeepsEveryUnit) {
    // No terminator and no data follow, so the end of the stream itself ends the name and the last
    // unit must not be cut off as if it were a line end.
    BytesFile bytes(RecordBytes().Record("txlt", 1, u"Menu").bytes());
    zCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
    ExpectEntries(directory, {{1, 0, u"Menu"}});
}

TEST(ResourceDirectory, LookupsTakeTheFirstEntryInFileOrder) {
    BytesFile bytes(ThreeRecords().bytes());
    zCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
    ExpectEntries(directory, {{7, 12, u"Menu"}, {7, 40, u"Icon"}, {9, 68, u"menu"}});

    // Two records carry id 7 with different types. The lookup does not look at the type and
    // returns the earlier offset, 12.
    EXPECT_EQ(directory.FindOffsetById(7), 12);
    EXPECT_EQ(directory.FindOffsetById(9), 68);
    EXPECT_EQ(directory.FindOffsetById(8), -1);
    EXPECT_EQ(directory.FindOffsetByName(zCString(u"Icon")), 40);
    EXPECT_EQ(directory.FindOffsetByName(zCString(u"menu")), 68);
    // Names must agree in case and in length; a prefix does not match either.
    EXPECT_EQ(directory.FindOffsetByName(zCString(u"MENU")), -1);
    EXPECT_EQ(directory.FindOffsetByName(zCString(u"Men")), -1);
}

TEST(ResourceDirectory, AnEmptyNameMatchesNoEntry) {
    BytesFile bytes(RecordBytes().Record("txlt", 1, u"\n\r").bytes());
    zCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
    // Confirms that the nameless record was indexed, so the misses below come from the search and
    // not from an empty directory.
    ASSERT_EQ(directory.entries.size, 1);
    EXPECT_EQ(directory.FindOffsetByName(zCString(u"")), -1);
    EXPECT_EQ(directory.FindOffsetByName(zCString()), -1);
}

TEST(ResourceDirectory, EmptyDirectoryAndStreamsWithoutData) {
    zCResourceDirectory directory;
    EXPECT_EQ(directory.FindOffsetById(0), -1);
    EXPECT_EQ(directory.Build(nullptr), kBadParameter);
    zCFile closed;
    // A file object that was not opened is refused just like a null pointer.
    EXPECT_EQ(directory.Build(&closed), kBadParameter);
    BytesFile empty({});
    // An open stream of zero bytes is valid: it gives no entries and leaves the version at 1.
    EXPECT_EQ(directory.Build(&empty.file), kSuccess);
    EXPECT_EQ(directory.entries.size, 0);
    EXPECT_EQ(directory.version, 1u);
}

TEST(ResourceDirectory, ASecondBuildAppendsAndDeleteEntriesEmpties) {
    BytesFile bytes(RecordBytes().Record("txlt", 1, u"A\n\r").bytes());
    zCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
    // The stream is not rewound here, yet the second build reads the record at offset 0 again.
    // Entries are appended without a check for duplicates, so a caller that wants a fresh index
    // has to call DeleteEntries first.
    ASSERT_EQ(directory.Build(&bytes.file), kSuccess);
    ExpectEntries(directory, {{1, 0, u"A"}, {1, 0, u"A"}});
    directory.DeleteEntries();
    EXPECT_EQ(directory.entries.size, 0);
    EXPECT_EQ(directory.FindOffsetById(1), -1);
}

TEST(ResourceDirectory, OutOfMemoryKeepsTheEntriesReadSoFar) {
    BytesFile bytes(RecordBytes().Record("txlt", 1, u"A\n\r").Record("txlt", 2, u"B\n\r").bytes());
    zCResourceDirectory directory;
    // Declared outside the block so that the checks run after allocations work again.
    zResult result;
    {
        // The first entry, its name and the array; the second entry fails.
        FailingAlloc fail(3);
        result = directory.Build(&bytes.file);
    }
    EXPECT_EQ(result, kOutOfMemory);
    // The half-built second entry must not appear in the array.
    ExpectEntries(directory, {{1, 0, u"A"}});
}

// Damaged framing ends the build with 23 and keeps the entries before it.
TEST(ResourceDirectory, DamagedRecordsEndTheBuildWith23) {
    // One sound record of 18 bytes comes first, so the damage starts at offset 18 and there is an
    // entry to keep.
    const RecordBytes good = RecordBytes().Record("txlt", 1, u"A\n\r");
    struct Row {
        const char* name;
        RecordBytes damaged;
    };
    // The size counts the bytes after the tag and size. A size of -8 would lead back to the same
    // record, start + 8 - 8, and never end. A size of 4 holds the id alone, and 6 leaves room for
    // one unit of a longer name. The largest value would overflow a 32-bit sum of offset and size.
    const Row rows[] = {
        {"size pointing back at the record", RecordBytes().RecordWithSize("txlt", -8, 2, u"B\n\r")},
        {"size below the id", RecordBytes().RecordWithSize("txlt", 2, 2, u"B\n\r")},
        {"size beyond the end", RecordBytes().RecordWithSize("txlt", 1000, 2, u"B\n\r")},
        {"size at the largest value", RecordBytes().RecordWithSize("txlt", 0x7FFFFFFF, 2, u"B\n\r")},
        {"name running past its record", RecordBytes().RecordWithSize("txlt", 6, 2, u"Bcd\n\r")},
        {"record of an id and no name", RecordBytes().RecordWithSize("txlt", 4, 2, u"")},
        {"version record too short", RecordBytes().Tag("vers").I32(0)},
        {"three stray bytes", RecordBytes().Bytes({1, 2, 3})},
        {"tag and half a size", RecordBytes().Tag("txlt").Bytes({4, 0})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Works on a copy of the sound record, so no row sees the damage of the one before.
        BytesFile bytes(RecordBytes(good).Append(row.damaged).bytes());
        zCResourceDirectory directory;
        EXPECT_EQ(directory.Build(&bytes.file), kResourceReadError);
        ExpectEntries(directory, {{1, 0, u"A"}});
    }
}

// Holds one stream and one target object for the scans. Both keep their state between calls within
// a test, so the helpers position the stream explicitly before each scan.
class ResourceScan : public ::testing::Test {
protected:
    // The stream positioned at `position`, then scanned for the record.
    zResult ById(const char* tag, uint32_t id, int64_t position = 0) {
        EXPECT_EQ(bytes.file.Seek(position), kSuccess);
        return FindResourceByID(&object, FourCC(tag), id, &bytes.file);
    }
    zResult ByName(const char* tag, const char16_t* name, int64_t position = 0) {
        EXPECT_EQ(bytes.file.Seek(position), kSuccess);
        return FindResourceByName(&object, FourCC(tag), zCString(name), &bytes.file);
    }
    // The type data word where the scan left the stream.
    int32_t Data() {
        // Preset to a value that no record holds, so a read that fails cannot pass for data.
        int32_t value = -1;
        EXPECT_EQ(bytes.file.ReadI32(&value), kSuccess);
        return value;
    }

    BytesFile bytes{ThreeRecords().bytes()};
    ResourceObject object;
};

TEST_F(ResourceScan, FindsTheRecordOfTheTypeAndLeavesTheStreamAtItsData) {
    struct Row {
        const char* tag;
        uint32_t id;
        int64_t start;
        std::u16string name;
        int32_t data;
    };
    const Row rows[] = {
        {"txlt", 7, 0, u"Menu", 11},
        // The directory puts the stream on the first record with id 7; the scan goes on
        // to the one of the asked type.
        {"imag", 7, 12, u"Icon", 22},
        {"txlt", 9, 0, u"menu", 33},
        // Started in the middle, the scan wraps to the start for a record before it.
        {"txlt", 7, 68, u"Menu", 11},
        // A stream at the end starts from offset 0.
        {"imag", 7, 96, u"Icon", 22},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + " " + std::to_string(row.id) + " from " + std::to_string(row.start));
        // Must succeed before the data is read, because only a successful scan leaves the stream
        // at the data word.
        ASSERT_EQ(ById(row.tag, row.id, row.start), kSuccess);
        EXPECT_EQ(object.resourceId, row.id);
        EXPECT_EQ(TextOf(object.name), row.name);
        EXPECT_EQ(Data(), row.data);
    }
}

TEST_F(ResourceScan, AMissingRecordGives22AfterOneFullRound) {
    struct Row {
        const char* tag;
        uint32_t id;
        int64_t start;
    };
    // Ids that exist under another type count as missing: 9 belongs to a 'txlt' record, not an
    // 'imag'. The starts cover the beginning, the middle, the last record and the end of the
    // stream.
    const Row rows[] = {{"txlt", 8, 0}, {"imag", 9, 40}, {"imag", 9, 68}, {"text", 7, 96}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(ById(row.tag, row.id, row.start), kResourceNotFound);
        // Back where it started: every record was read once.
        EXPECT_EQ(bytes.file.Tell(), row.start);
    }
    // The misses did not touch the object: its name was not even allocated.
    EXPECT_EQ(object.name.IsAllocated(), false);
}

TEST_F(ResourceScan, ByNameMatchesUnitForUnit) {
    // Starting at 40, the scan passes the 'imag' record and reaches "menu" at 68. The next search
    // starts at 68 and has to wrap round to find "Menu" at 12.
    ASSERT_EQ(ByName("txlt", u"menu", 40), kSuccess);
    EXPECT_EQ(object.resourceId, 9u);
    EXPECT_EQ(TextOf(object.name), u"menu");
    EXPECT_EQ(Data(), 33);
    ASSERT_EQ(ByName("txlt", u"Menu", 68), kSuccess);
    EXPECT_EQ(object.resourceId, 7u);
    EXPECT_EQ(ByName("imag", u"icon"), kResourceNotFound);
    EXPECT_EQ(ByName("txlt", u""), kResourceNotFound);
}

TEST_F(ResourceScan, StreamsWithoutDataGive17) {
    // A closed stream gives kInvalidFile here, whereas Build answers kBadParameter for the same
    // stream.
    zCFile closed;
    EXPECT_EQ(FindResourceByID(&object, FourCC("txlt"), 7, &closed), kInvalidFile);
    // Without an application a null stream has nothing to stand for.
    EXPECT_EQ(FindResourceByID(&object, FourCC("txlt"), 7, nullptr), kInvalidFile);
    EXPECT_EQ(FindResourceByName(&object, FourCC("txlt"), zCString(u"Menu"), nullptr), kInvalidFile);
}

TEST_F(ResourceScan, ANullStreamIsTheSystemResourceStream) {
    FakeAppServices app;
    // A null stream argument now stands for this one. The scan reads from its current position and
    // moves it, as with a stream passed directly.
    app.systemStream = &bytes.file;
    ASSERT_EQ(FindResourceByID(&object, FourCC("imag"), 7, nullptr), kSuccess);
    EXPECT_EQ(Data(), 22);
    // The read above ended at 68, the start of the "menu" record, so this search goes on from
    // there.
    ASSERT_EQ(FindResourceByName(&object, FourCC("txlt"), zCString(u"menu"), nullptr), kSuccess);
    EXPECT_EQ(Data(), 33);
}

TEST(ResourceScanDamage, DamagedFramingEndsTheScanWith23) {
    struct Row {
        const char* name;
        RecordBytes file;
    };
    // The 'imag' rows do not match the wanted type, so the scan has to step over them by their
    // size and must notice that it cannot. In the last row a sound record of 18 bytes is followed
    // by five bytes, too few for a tag and a size.
    const Row rows[] = {
        {"size pointing back at the record", RecordBytes().RecordWithSize("txlt", -8, 1, u"A\n\r")},
        {"zero size", RecordBytes().RecordWithSize("imag", 0, 1, u"A\n\r")},
        {"size beyond the end", RecordBytes().RecordWithSize("imag", 100, 1, u"A\n\r")},
        {"name running past its record", RecordBytes().RecordWithSize("txlt", 6, 1, u"ABC\n\r").I32(0)},
        {"stray bytes after a record", RecordBytes().Record("imag", 1, u"A\n\r").Bytes({1, 2, 3, 4, 5})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BytesFile bytes(row.file.bytes());
        ResourceObject object;
        EXPECT_EQ(FindResourceByID(&object, FourCC("txlt"), 1, &bytes.file), kResourceReadError);
    }
}

TEST(ResourceScanDamage, AStartBeyondTheEndStillEnds) {
    BytesFile bytes(ThreeRecords().bytes());
    // Seeking past the end succeeds. Position 500 is not reached again after wrapping in a stream
    // of 96 bytes, so returning to the start cannot be the scan's sole reason to stop.
    ASSERT_EQ(bytes.file.Seek(500), kSuccess);
    ResourceObject object;
    EXPECT_EQ(FindResourceByID(&object, FourCC("txlt"), 1, &bytes.file), kResourceNotFound);
}

TEST(ResourceScanDamage, MemoryStreamsReadZeroTerminatedNames) {
    zCMemFile stream;
    // The zero unit is appended separately, because a literal converted to a string would end at
    // it. The record is 8 + 4 + 8 + 4 = 24 bytes.
    const RecordBytes file = RecordBytes().Record("txlt", 4, std::u16string(u"Pad") + char16_t(0), RecordBytes().I32(5));
    ASSERT_EQ(stream.WriteBytes(file.bytes().data(), file.size()), kSuccess);
    // Writing left the position behind the record, so the stream is set back before it is read.
    ASSERT_EQ(stream.Rewind(), kSuccess);
    zCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&stream), kSuccess);
    ExpectEntries(directory, {{4, 0, u"Pad"}});
    ResourceObject object;
    // The stream is not rewound after Build; the scan finds the record from wherever Build left it
    // and stops at the data word.
    ASSERT_EQ(FindResourceByName(&object, FourCC("txlt"), zCString(u"Pad"), &stream), kSuccess);
    int32_t data = 0;
    ASSERT_EQ(stream.ReadI32(&data), kSuccess);
    EXPECT_EQ(data, 5);
}

}  // namespace
