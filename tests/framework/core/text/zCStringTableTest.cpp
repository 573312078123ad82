/*
 * Checks a table that finds texts by id and, when asked to keep them, by key: loading, merging,
 * editing and picking out single fields. RecordBytes builds the bytes of a file, BytesFile offers
 * them as a stream, and ExpectEntries compares the table entry by entry. The order of entries
 * matters throughout, because a record that replaces another goes to the end. Loads and edits
 * answer with a result code, while lookups that find nothing answer with an error text.
 */
#include "framework/core/text/zCStringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/StringUnits.h"

namespace {

// What a lookup gives in place of a text when the id, key or field does not exist. Lookups have no
// result code, so this text is the only sign of a miss.
const std::u16string kError = u"%%String Table Error";

struct Entry {
    uint32_t id;
    std::u16string text;
};

// An entry is spread over parallel arrays and held together by its index, so the sizes must agree.
// EXPECT_EQ is used as ASSERT_EQ cannot stand in a function that returns a value.
std::vector<Entry> EntriesOf(const zCStringTable& table) {
    std::vector<Entry> entries;
    EXPECT_EQ(table.ids.size, table.texts.size);
    for (int32_t i = 0; i < table.ids.size; ++i) entries.push_back({table.ids.data[i], TextOf(table.texts.data[i])});
    return entries;
}

// Compares by position, so an entry in the wrong place fails too. The sizes are asserted first to
// keep the loop from reading past the end of the shorter list.
void ExpectEntries(const zCStringTable& table, const std::vector<Entry>& expected) {
    std::vector<Entry> actual = EntriesOf(table);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].id, expected[i].id);
        EXPECT_EQ(actual[i].text, expected[i].text);
    }
}

// The stream ends with this call, so a table must have taken all it needs from it by then.
zResult Load(zCStringTable& table, const RecordBytes& file) {
    BytesFile bytes(file.bytes());
    return table.LoadFromStream(&bytes.file);
}

TEST(StringTable, FieldsAreSeparatedByBars) {
    struct Row {
        std::u16string text;
        int32_t n;
        std::u16string expected;
    };
    // Fields count from 0. An empty field before or between bars is a real one, so "|A" has an
    // empty field 0. A bar at the very end opens no further field: "A|" has field 0 but no field
    // 1.
    const Row rows[] = {
        {u"A|Bb|C", 0, u"A"},    {u"A|Bb|C", 1, u"Bb"}, {u"A|Bb|C", 2, u"C"}, {u"A|Bb|C", 3, kError},
        {u"A||C", 1, u""},       {u"A||C", 2, u"C"},    {u"A|", 0, u"A"},     {u"A|", 1, kError},
        {u"|A", 0, u""},         {u"|A", 1, u"A"},      {u"Plain", 0, u"Plain"}, {u"Plain", 1, kError},
        {u"A|B", -1, kError},
    };
    zCStringTable table;
    uint32_t id = 100;
    for (const Row& row : rows) {
        // Copying units into chars one by one is enough for the label, since the row texts are
        // plain ASCII.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()) + " field " + std::to_string(row.n));
        // Every row gets an id of its own, from 101 up, because adding an id twice does not return
        // kSuccess.
        ASSERT_EQ(table.AddString(++id, zCString(row.text.c_str()), zCString()), kSuccess);
        EXPECT_EQ(TextOf(table.GetStringField(id, row.n)), row.expected);
    }
}

TEST(StringTable, MissingTextsReadAsTheErrorText) {
    zCStringTable table;
    ASSERT_EQ(Load(table, RecordBytes().StringRecord(1, u"", u"").StringRecord(2, u"", u"Two")), kSuccess);
    // An empty text is a text of its own, but it has no field.
    EXPECT_EQ(TextOf(table.GetString(1)), u"");
    EXPECT_EQ(TextOf(table.GetStringField(1, 0)), kError);
    EXPECT_EQ(TextOf(table.GetString(3)), kError);
    EXPECT_EQ(TextOf(table.GetStringField(3, 0)), kError);
    EXPECT_EQ(TextOf(table.GetString(2)), u"Two");
}

TEST(StringTable, LoadingKeepsTheLastRecordOfAnIdAtTheEnd) {
    zCStringTable table;
    ASSERT_EQ(table.AddString(9, zCString(u"gone"), zCString()), kSuccess);
    ASSERT_EQ(Load(table, RecordBytes().StringRecord(5, u"", u"x").StringRecord(6, u"", u"six").StringRecord(
                              5, u"", u"y")),
              kSuccess);
    // Loading first drops what the table held, so 9 is gone. The second record with id 5 removes
    // the first and is appended, which puts 5 behind 6.
    ExpectEntries(table, {{6, u"six"}, {5, u"y"}});
}

TEST(StringTable, LinesLoseOnlyTheirLineEnd) {
    struct Row {
        const char* name;
        RecordBytes file;
        std::u16string expected;
    };
    // The rows spell out a record, id, number, key line and text line, so that the line ends can
    // vary. LF and CR next to each other end one line in either order; two LFs end two, which
    // leaves the text empty. In the last row FE FF stands before the text: the units after it have
    // the high byte first, 00 54 for T, and the mark itself is not part of the text.
    const Row rows[] = {
        {"LF CR", RecordBytes().U32(1).I32(0).Units(u"k\n\rText\n\r"), u"Text"},
        {"CR LF", RecordBytes().U32(1).I32(0).Units(u"k\r\nText\r\n"), u"Text"},
        {"lone LF", RecordBytes().U32(1).I32(0).Units(u"k\nText\n"), u"Text"},
        {"single LF", RecordBytes().U32(1).I32(0).Units(u"k\n\n"), u""},
        {"last line without line end", RecordBytes().U32(1).I32(0).Units(u"k\nText"), u"Text"},
        {"big-endian mark", RecordBytes().U32(1).I32(0).Units(u"k\n").Bytes({0xFE, 0xFF, 0, 'T', 0, '\n'}), u"T"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCStringTable table;
        ASSERT_EQ(Load(table, row.file), kSuccess);
        ExpectEntries(table, {{1, row.expected}});
    }
}

TEST(StringTable, AFileCutShortKeepsTheRecordsBeforeIt) {
    const RecordBytes good = RecordBytes().StringRecord(1, u"", u"One");
    struct Row {
        const char* name;
        RecordBytes tail;
    };
    // Each tail breaks off one step further into the second record, from two of the four id bytes
    // up to a key line with nothing behind it.
    const Row rows[] = {
        {"half an id", RecordBytes().Bytes({2, 0})},
        {"id without value", RecordBytes().U32(2)},
        {"no key line", RecordBytes().U32(2).I32(0)},
        {"no text line", RecordBytes().U32(2).I32(0).Line(u"key")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCStringTable table;
        // The unfinished record is dropped, the code tells of it, and the record read before
        // stays. A text that merely lacks its line end is accepted; here there is no text at all.
        EXPECT_EQ(Load(table, RecordBytes(good).Append(row.tail)), kStreamError);
        ExpectEntries(table, {{1, u"One"}});
    }
}

TEST(StringTable, ParsingNeedsAnOpenStream) {
    zCStringTable table;
    zCFile closed;
    EXPECT_EQ(ParseStringTable(&table, nullptr, 1), kBadParameter);
    EXPECT_EQ(ParseStringTable(&table, &closed, 1), kBadParameter);
    // Create has no result code to give, so a closed stream shows as a null pointer.
    EXPECT_EQ(zCStringTable::Create(&closed, 0), nullptr);
}

TEST(StringTable, ReplaceDecidesWhichRecordWins) {
    const RecordBytes merged = RecordBytes().StringRecord(5, u"", u"new").StringRecord(7, u"", u"seven");
    struct Row {
        int32_t replace;
        std::vector<Entry> expected;
    };
    // With 0 the entry already there wins and keeps its place in front. With 1 it is removed and
    // the new one appended, so 5 moves behind 6. Id 7 is new and is added either way.
    const Row rows[] = {
        {0, {{5, u"z"}, {6, u"six"}, {7, u"seven"}}},
        {1, {{6, u"six"}, {5, u"new"}, {7, u"seven"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.replace);
        zCStringTable table;
        ASSERT_EQ(table.AddString(5, zCString(u"z"), zCString()), kSuccess);
        ASSERT_EQ(table.AddString(6, zCString(u"six"), zCString()), kSuccess);
        BytesFile bytes(merged.bytes());
        ASSERT_EQ(ParseStringTable(&table, &bytes.file, row.replace), kSuccess);
        ExpectEntries(table, row.expected);
    }
}

TEST(StringTable, KeysAreKeptOnlyWhenAsked) {
    const RecordBytes file =
        RecordBytes().StringRecord(1, u"open", u"Open|Open...").StringRecord(2, u"", u"Two").StringRecord(3, u"open",
                                                                                                       u"Opened");
    BytesFile bytes(file.bytes());
    // The 1 asks for keys to be kept. The caller owns the table and deletes it below.
    zCStringTable* keyed = zCStringTable::Create(&bytes.file, 1);
    ASSERT_NE(keyed, nullptr);
    // The third record has the first one's key: it replaces it.
    ExpectEntries(*keyed, {{2, u"Two"}, {3, u"Opened"}});
    EXPECT_EQ(TextOf(keyed->GetStringByKey(zCString(u"open"))), u"Opened");
    uint32_t id = 0;
    // "Opened" has no bar, so field 0 is the whole text. The entry's id comes back through the
    // pointer.
    EXPECT_EQ(TextOf(keyed->GetStringFieldByKey(zCString(u"open"), 0, &id)), u"Opened");
    EXPECT_EQ(id, 3u);
    // Keys are compared with regard to case.
    EXPECT_EQ(TextOf(keyed->GetStringByKey(zCString(u"Open"))), kError);
    // An empty key matches nothing, not even the entry without a key.
    EXPECT_EQ(TextOf(keyed->GetStringByKey(zCString(u""))), kError);
    // Only the text changes; the entry keeps its id 3, as the next lookup shows.
    EXPECT_EQ(keyed->SetStringByKey(zCString(u"open"), zCString(u"Shut")), kSuccess);
    EXPECT_EQ(TextOf(keyed->GetString(3)), u"Shut");
    EXPECT_EQ(keyed->RemoveStringByKey(zCString(u"open")), kSuccess);
    ExpectEntries(*keyed, {{2, u"Two"}});
    // The entry left has an empty key, but still its slot in keys, which keeps the three arrays in
    // step.
    EXPECT_EQ(keyed->keys.size, 1);
    delete keyed;

    zCStringTable plain;
    // The stream was already read by Create, and yet all three records are found, so loading does
    // not depend on where an earlier read stopped.
    ASSERT_EQ(plain.LoadFromStream(&bytes.file), kSuccess);
    // Without keys the first and third records do not clash, as their ids differ.
    ExpectEntries(plain, {{1, u"Open|Open..."}, {2, u"Two"}, {3, u"Opened"}});
    EXPECT_EQ(plain.keys.size, 0);
    // The keyed lookup above left 3 here, which would hide what a miss does.
    id = 0;
    EXPECT_EQ(TextOf(plain.GetStringFieldByKey(zCString(u"open"), 0, &id)), kError);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(plain.SetStringByKey(zCString(u"open"), zCString(u"x")), kBadParameter);
    EXPECT_EQ(plain.RemoveStringByKey(zCString(u"open")), kBadParameter);
}

TEST(StringTable, EditingResults) {
    zCStringTable table;
    // Setting a text never adds an entry; an unknown id is refused and the table stays empty.
    EXPECT_EQ(table.SetString(5, zCString(u"x")), kBadParameter);
    EXPECT_EQ(table.ids.size, 0);
    EXPECT_EQ(table.RemoveString(5), kBadParameter);
    EXPECT_EQ(table.AddString(5, zCString(), zCString()), kSuccess);
    // An unallocated text is stored as an allocated empty one.
    EXPECT_TRUE(table.texts.data[0].IsAllocated());
    // A known id gets no second entry, and a code of its own tells so.
    EXPECT_EQ(table.AddString(5, zCString(u"again"), zCString()), kHandledResult);
    EXPECT_EQ(table.AddString(6, zCString(u"six"), zCString()), kSuccess);
    EXPECT_EQ(table.SetString(5, zCString(u"five")), kSuccess);
    ExpectEntries(table, {{5, u"five"}, {6, u"six"}});
    EXPECT_EQ(table.RemoveString(5), kSuccess);
    ExpectEntries(table, {{6, u"six"}});
    EXPECT_EQ(table.Clear(), kSuccess);
    ExpectEntries(table, {});
}

TEST(StringTable, AddingWithoutMemoryLeavesTheTableMatching) {
    // Each round lets one more allocation succeed, so the failure strikes at a later step of the
    // same add.
    for (int successes = 0; successes < 4; ++successes) {
        SCOPED_TRACE(successes);
        zCStringTable table;
        // With keys kept, the add has three arrays to fill and so more places where it can fail.
        table.keepKeys = 1;
        zResult result;
        {
            FailingAlloc fail(successes);
            result = table.AddString(1, zCString(u"text"), zCString(u"key"));
        }
        if (result == kSuccess) continue;
        EXPECT_EQ(result, kOutOfMemory);
        // An entry left in one array alone would shift every later index against the others, so a
        // failed add has to undo what it already did.
        EXPECT_EQ(table.ids.size, 0);
        EXPECT_EQ(table.texts.size, 0);
        EXPECT_EQ(table.keys.size, 0);
    }
}

TEST(StringTable, FieldsStraightFromAFile) {
    BytesFile bytes(RecordBytes()
                        .StringRecord(1, u"a", u"One|Uno")
                        .StringRecord(2, u"b", u"Two")
                        .StringRecord(1, u"c", u"Later")
                        .Bytes({9, 9})
                        .bytes());
    // Reading straight from a file takes the first record with the id, unlike loading, where the
    // last one wins. "Later" would have no field 1.
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFile(&bytes.file, 1, 1)), u"Uno");
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFile(&bytes.file, 2, 0)), u"Two");
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFile(&bytes.file, 2, 1)), kError);
    // The damaged tail is met only when looking beyond the last record.
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFile(&bytes.file, 7, 0)), kError);
    // The key leads to the second record with id 1. It is found although the lookup for 7 ran to
    // the end, so each lookup starts from the beginning.
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFileByKey(&bytes.file, zCString(u"c"), 0)), u"Later");
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFileByKey(&bytes.file, zCString(u""), 0)), kError);
    zCFile closed;
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFile(&closed, 1, 0)), kError);
    EXPECT_EQ(TextOf(zCStringTable::GetStringFieldFromFile(nullptr, 1, 0)), kError);
}

TEST(StringTable, FilesComeFromTheResourcesFolder) {
    FakeAppServices app;
    TempFolder folder;
    // The names given to the table below carry no folder and are looked up here.
    app.resourcesFolder = folder.Path();
    WriteWholeFile(folder.File("system.zsf"), RecordBytes().StringRecord(1, u"", u"One").bytes());
    WriteWholeFile(folder.File("version.zsf"), RecordBytes().StringRecord(1, u"", u"Uno").StringRecord(2, u"", u"Dos").bytes());

    zCStringTable table;
    ASSERT_EQ(table.AddString(9, zCString(u"old"), zCString()), kSuccess);
    EXPECT_EQ(table.LoadFromFile(zCString(u"missing.zsf")), kInvalidFile);
    // A file that cannot be opened must not cost the table its old entries.
    ExpectEntries(table, {{9, u"old"}});
    EXPECT_EQ(table.LoadFromFile(zCString(u"")), kBadParameter);

    ASSERT_EQ(table.LoadFromFile(zCString(u"system.zsf")), kSuccess);
    ExpectEntries(table, {{1, u"One"}});
    // With 0 the table's own text for id 1 stays, and only id 2 is taken from the file.
    ASSERT_EQ(table.MergeFromFile(zCString(u"version.zsf"), 0), kSuccess);
    ExpectEntries(table, {{1, u"One"}, {2, u"Dos"}});
    // With 1 the entry for 1 goes to the end, behind 2, and then 2 goes behind it, so the order
    // comes out as before.
    ASSERT_EQ(table.MergeFromFile(zCString(u"version.zsf"), 1), kSuccess);
    ExpectEntries(table, {{1, u"Uno"}, {2, u"Dos"}});
    EXPECT_EQ(table.MergeFromFile(zCString(u"missing.zsf"), 1), kInvalidFile);
    ExpectEntries(table, {{1, u"Uno"}, {2, u"Dos"}});
}

}  // namespace
