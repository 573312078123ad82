/*
 * Loads text lists and single texts from resource records built in the test, and compares the
 * texts, ids, results and alerts with what the bytes should give. TextListTest supplies the
 * application whose stream and directory GetFromRes uses when it is passed null: UseSystemFile
 * installs the records there, and loops empty the directory before installing the next ones. The
 * version known to the directory decides how list entries are read. The plain TEST cases edit
 * lists in memory and need no application.
 */
#include "framework/core/text/CTextList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/text/CText.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StringUnits.h"

namespace {

// The text an entry gets when the string table doesn't hold its id.
const std::u16string kError = u"%%String Table Error";

// An expected text with its id. Entries read from a form that stores no id have 0xFFFFFFFF.
struct Entry {
    std::u16string text;
    uint32_t id;
};

// Texts and ids are parallel arrays, so their sizes are compared first; the loop then can't index
// past either one. A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectEntries(const CTextList& list, const std::vector<Entry>& expected) {
    ASSERT_EQ(list.texts.size, list.ids.size);
    ASSERT_EQ(list.texts.size, int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TextOf(list.texts.data[i]), expected[i].text);
        EXPECT_EQ(list.ids.data[i], expected[i].id);
    }
}

// Type data of a text list: exclusivity, count, entries.
RecordBytes ListData(int32_t count, const RecordBytes& entries = RecordBytes()) {
    // The count is given apart from the entries, so that a test can make the two disagree, as
    // ListData(-5) does.
    return RecordBytes().I32(1).I32(count).Append(entries);
}

// The application with a system resource file of the given version holding the record,
// and its directory built.
class TextListTest : public ::testing::Test {
protected:
    // Replacing the file destroys the one before it, so a test that calls this repeatedly must
    // delete the directory's entries in between.
    void UseSystemFile(const RecordBytes& records) {
        file = std::make_unique<BytesFile>(records.bytes());
        app.systemStream = &file->file;
        ASSERT_EQ(app.directory.Build(&file->file), kSuccess);
    }

    FakeAppServices app;
    // Collects what loading shows to the user, so that tests can also prove that nothing was
    // shown.
    host::FakeAlert alerts;
    // Must live as long as the test, because app.systemStream points into it.
    std::unique_ptr<BytesFile> file;
};

// Version 1 stores lines only. Version 2 puts a 4-byte id after each line, so -3 reads back as
// 0xFFFFFFFD. Version 3 stores no text but a string table id and a flag: for "Short|Long", flag 1
// picks the part after the bar and 0 the part before it. An unknown version or a count of zero or
// less loads nothing and still succeeds.
TEST_F(TextListTest, EntryFormsFollowTheFileVersion) {
    // The id is above INT32_MAX, so treating it as signed on the way would show. Id 12 is left out
    // of the table on purpose, for the row that expects kError.
    ASSERT_EQ(app.stringTable.AddString(3000000005u, zCString(u"Short|Long"), zCString()), kSuccess);
    struct Row {
        const char* name;
        uint32_t version;
        RecordBytes data;
        std::vector<Entry> expected;
    };
    const Row rows[] = {
        {"version 1", 1, ListData(3, RecordBytes().Line(u"One").Line(u"Two").Units(u"Three\n")),
         {{u"One", 0xFFFFFFFF}, {u"Two", 0xFFFFFFFF}, {u"Three", 0xFFFFFFFF}}},
        {"version 2", 2, ListData(2, RecordBytes().Units(u"Word\n").I32(7).Units(u"\n").I32(-3)),
         {{u"Word", 7}, {u"", 0xFFFFFFFD}}},
        {"version 3", 3, ListData(3, RecordBytes().U32(3000000005u).I32(1).U32(3000000005u).I32(0).U32(12).I32(0)),
         {{u"Long", 3000000005u}, {u"Short", 3000000005u}, {kError, 12}}},
        {"unknown version", 4, ListData(2, RecordBytes().Line(u"One").Line(u"Two")), {}},
        {"no entries", 1, ListData(0, RecordBytes().Line(u"One")), {}},
        {"negative count", 2, ListData(-5), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseSystemFile(RecordBytes().Version(row.version).Record("txlt", 40, u"List\n\r", row.data));
        CTextList byId;
        ASSERT_EQ(byId.GetFromRes(40, nullptr, nullptr), kSuccess);
        ExpectEntries(byId, row.expected);
        EXPECT_EQ(byId.resourceId, 40u);
        EXPECT_EQ(TextOf(byId.name), u"List");
        CTextList byName;
        // The stream is passed here, but it is the system one, so the application's directory
        // still supplies the version. Otherwise the rows of versions 2 and 3 would be read in the
        // first form.
        ASSERT_EQ(byName.GetFromRes(zCString(u"List"), &file->file, nullptr), kSuccess);
        ExpectEntries(byName, row.expected);
        EXPECT_EQ(byName.resourceId, 40u);
        // The entries describe this row's file, which the next row replaces.
        app.directory.DeleteEntries();
    }
    // An unknown string id, an unknown version and a negative count all pass without an alert.
    EXPECT_TRUE(alerts.shown.empty());
}

// The file says version 2, but that counts only through a directory. Without one, the entry is
// read as a bare line and gets no id.
TEST_F(TextListTest, WithoutADirectoryEntriesHaveTheFirstForm) {
    const RecordBytes records =
        RecordBytes().Version(2).Record("txlt", 40, u"List\n\r", ListData(1, RecordBytes().Line(u"One")));
    BytesFile other(records.bytes());
    CTextList list;
    ASSERT_EQ(list.GetFromRes(40, &other.file, nullptr), kSuccess);
    ExpectEntries(list, {{u"One", 0xFFFFFFFF}});

    // The system file's directory counts only when it holds entries.
    UseSystemFile(records);
    // The system stream stays set, so the record is still found, though its entry falls back to
    // the first form.
    app.directory.DeleteEntries();
    CTextList system;
    ASSERT_EQ(system.GetFromRes(40, nullptr, nullptr), kSuccess);
    ExpectEntries(system, {{u"One", 0xFFFFFFFF}});
}

// The image record has the same id and comes first, so the lookup must match type and id together.
// Reading id 8 shows that the version came from the directory passed in.
TEST_F(TextListTest, TheDirectoryGivenWithAnotherStreamIsUsed) {
    const RecordBytes records = RecordBytes()
                                    .Version(2)
                                    .Record("imag", 40, u"Icon\n\r", RecordBytes().I32(0))
                                    .Record("txlt", 40, u"List\n\r", ListData(1, RecordBytes().Line(u"A").I32(8)));
    BytesFile other(records.bytes());
    zCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&other.file), kSuccess);
    CTextList list;
    ASSERT_EQ(list.GetFromRes(40, &other.file, &directory), kSuccess);
    ExpectEntries(list, {{u"A", 8}});
}

// GetFromRes doesn't clear the list, so a caller that wants only the loaded entries has to empty
// it first. This file states no version and is read in the first form.
TEST_F(TextListTest, LoadingAppendsToTheEntriesThere) {
    UseSystemFile(RecordBytes().Record("txlt", 1, u"L\n\r", ListData(1, RecordBytes().Line(u"Loaded"))));
    CTextList list;
    ASSERT_EQ(list.Add(zCString(u"Mine"), 5), kSuccess);
    ASSERT_EQ(list.GetFromRes(1, nullptr, nullptr), kSuccess);
    ExpectEntries(list, {{u"Mine", 5}, {u"Loaded", 0xFFFFFFFF}});
}

// A missing exclusivity or count is reported with an alert, while a failure among the entries
// returns the same error silently. Entries read whole before the failure stay: with a count of 3
// and one entry present, that one is kept. A text whose id is cut short isn't added, so both
// arrays stay equally long.
TEST_F(TextListTest, FailuresAndTheirMessages) {
    struct Row {
        const char* name;
        RecordBytes data;
        zResult result;
        std::vector<Entry> expected;
        std::string message;
    };
    const Row rows[] = {
        {"no exclusivity", RecordBytes(), kResourceReadError, {}, "Error reading exclusivity"},
        {"no count", RecordBytes().I32(0), kResourceReadError, {}, "Error reading number of entries"},
        {"count beyond the entries", ListData(3, RecordBytes().Units(u"A\n").I32(1)), kResourceReadError,
         {{u"A", 1}}, ""},
        {"id cut short", ListData(1, RecordBytes().Units(u"A\n").Bytes({1, 0})), kResourceReadError, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        alerts.shown.clear();
        // A record after the list, so that the list's data cannot run into the end.
        UseSystemFile(RecordBytes()
                          .Version(2)
                          .Record("txlt", 1, u"L\n\r", row.data)
                          .Record("txlt", 2, u"Next\n\r", ListData(0)));
        CTextList list;
        EXPECT_EQ(list.GetFromRes(1, nullptr, nullptr), row.result);
        ExpectEntries(list, row.expected);
        // An empty message in a row means that no alert may appear.
        if (row.message.empty()) {
            EXPECT_TRUE(alerts.shown.empty());
        } else {
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown[0].text, "An error occurred reading data from a binary resource file.\n" + row.message);
        }
        app.directory.DeleteEntries();
    }
}

// The record has the right id and name but type "text", so it isn't found as a list. A null stream
// with no system stream, and a file that was never opened, give different errors, and none of
// these cases shows an alert.
TEST_F(TextListTest, MissingRecordsAndStreams) {
    UseSystemFile(RecordBytes().Record("text", 1, u"L\n\r", ListData(0)));
    CTextList list;
    EXPECT_EQ(list.GetFromRes(1, nullptr, nullptr), kResourceNotFound);
    EXPECT_EQ(list.GetFromRes(zCString(u"L"), nullptr, nullptr), kResourceNotFound);
    app.systemStream = nullptr;
    EXPECT_EQ(list.GetFromRes(1, nullptr, nullptr), kBadParameter);
    zCFile closed;
    EXPECT_EQ(list.GetFromRes(1, &closed, nullptr), kInvalidFile);
    EXPECT_EQ(CTextList::CreateFromRes(1, nullptr, nullptr), nullptr);
    EXPECT_TRUE(alerts.shown.empty());
}

// The first call loads the list and puts it in the pool; later calls by id or by name return the
// same object, and the pool doesn't grow. A failed load adds nothing.
TEST_F(TextListTest, FindOrCreateSharesTheListThroughThePool) {
    UseSystemFile(RecordBytes().Record("txlt", 1, u"Tools\n\r", ListData(1, RecordBytes().Line(u"Pen"))));
    CTextList* first = CTextList::FindOrCreateFromRes(1, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->held, 1);
    EXPECT_EQ(CTextList::FindOrCreateFromRes(1, nullptr, nullptr), first);
    EXPECT_EQ(CTextList::FindOrCreateFromResByName(zCString(u"Tools"), nullptr, nullptr), first);
    EXPECT_EQ(app.pools[0].entries.size, 1);
    EXPECT_EQ(CTextList::FindOrCreateFromRes(2, nullptr, nullptr), nullptr);
    EXPECT_EQ(app.pools[0].entries.size, 1);

    // Another kind of list under the same id is not handed out as a text list.
    class OtherList : public zCResourceObject {};
    // The pool mixes kinds of resource objects, so a matching id isn't enough: handing this one
    // out as a CTextList would be a bad cast. The file has no record 7 either, so the answer is
    // null and not a freshly loaded list.
    OtherList* other = new OtherList;
    other->resourceId = 7;
    ASSERT_EQ(app.pools[0].Add(other), kSuccess);
    EXPECT_EQ(CTextList::FindOrCreateFromRes(7, nullptr, nullptr), nullptr);
}

// Looking up a repeated id finds the last entry that has it, and a successful lookup by id or by
// position also makes that entry the current one. A failed lookup gives an empty text and leaves
// the current index alone.
TEST(TextList, EditingKeepsTextsAndIdsTogether) {
    CTextList list;
    // The number is the list's size before the entry is added, which gives T0, T1 and T2.
    for (uint32_t id : {5u, 9u, 5u}) ASSERT_EQ(list.Add(zCString(u"T").AppendInt(int32_t(list.texts.size)), id), kSuccess);
    EXPECT_EQ(TextOf(list.GetTextById(5)), u"T2");
    EXPECT_EQ(list.currentIndex, 2);
    EXPECT_EQ(TextOf(list.GetTextById(4)), u"");
    EXPECT_EQ(list.currentIndex, 2);
    EXPECT_EQ(TextOf(list.GetTextAt(-1)), u"");
    EXPECT_EQ(TextOf(list.GetTextAt(3)), u"");
    EXPECT_EQ(list.currentIndex, 2);
    EXPECT_EQ(TextOf(list.GetTextAt(1)), u"T1");
    EXPECT_EQ(TextOf(list.GetCurrentText()), u"T1");
    EXPECT_EQ(list.GetIdAt(1), 9u);
    // Outside the list the id is 0xFFFFFFFF, the same value that entries without an id carry.
    EXPECT_EQ(list.GetIdAt(3), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetIdAt(-1), 0xFFFFFFFFu);

    // Removes every entry with the id, T0 as well as T2, and not just the one a lookup would find.
    EXPECT_EQ(list.RemoveById(5), kSuccess);
    ExpectEntries(list, {{u"T1", 9}});
    // Removal leaves the current index where it was, outside the list now.
    EXPECT_EQ(TextOf(list.GetCurrentText()), u"");
}

// Inserting at 5 in a list of 2 fills positions 2 to 4 with empty texts and the id 0xFFFFFFFF, so
// the new entry really lands at 5. Inserting inside the list moves the later entries up, texts and
// ids alike. A negative index is refused and changes nothing.
TEST(TextList, InsertBeyondTheEndGrowsTheList) {
    CTextList list;
    ASSERT_EQ(list.Add(zCString(u"A"), 1), kSuccess);
    ASSERT_EQ(list.Add(zCString(u"B"), 2), kSuccess);
    ASSERT_EQ(list.InsertAt(5, zCString(u"F"), 6), kSuccess);
    ExpectEntries(list, {{u"A", 1}, {u"B", 2}, {u"", 0xFFFFFFFF}, {u"", 0xFFFFFFFF}, {u"", 0xFFFFFFFF}, {u"F", 6}});
    ASSERT_EQ(list.InsertAt(1, zCString(u"a"), 10), kSuccess);
    EXPECT_EQ(TextOf(list.texts.data[1]), u"a");
    EXPECT_EQ(list.GetIdAt(2), 2u);
    EXPECT_EQ(list.InsertAt(-1, zCString(u"x"), 0), kBadParameter);
    EXPECT_EQ(list.texts.size, 7);
}

// With one entry, index 1 is already outside for the setters and for RemoveAt, although InsertAt
// takes an index beyond the end. The row that succeeds comes last; both of its calls hit entry 0,
// which ends as "C" with id 3.
TEST(TextList, IndexChecks) {
    CTextList list;
    ASSERT_EQ(list.Add(zCString(u"A"), 1), kSuccess);
    struct Row {
        int32_t index;
        zResult result;
    };
    for (Row row : {Row{-1, kBadParameter}, Row{1, kBadParameter}, Row{0, kSuccess}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(list.SetTextAt(row.index, zCString(u"B")), row.result);
        EXPECT_EQ(list.SetTextAndIdAt(row.index, zCString(u"C"), 3), row.result);
    }
    ExpectEntries(list, {{u"C", 3}});
    EXPECT_EQ(list.RemoveAt(1), kBadParameter);
    ASSERT_EQ(list.Add(zCString(u"D"), 4), kSuccess);
    EXPECT_EQ(list.RemoveAll(), kSuccess);
    ExpectEntries(list, {});
}

// The same fixture under another name, so that the tests of CText are grouped apart from those of
// the list.
class TextTest : public TextListTest {};

// Unlike a list entry, a CText keeps its line feed; only a carriage return after it is dropped. A
// text without a line end is accepted here because its record is the last thing in the file.
TEST_F(TextTest, TheTextKeepsItsWholeLine) {
    struct Row {
        const char* name;
        std::u16string units;
        std::u16string expected;
    };
    const Row rows[] = {
        {"LF", u"Hello\n", u"Hello\n"},
        {"LF CR", u"Hello\n\r", u"Hello\n"},
        {"no line end at the end of the file", u"Hello", u"Hello"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseSystemFile(RecordBytes().Record("text", 3, u"Greeting\n\r", RecordBytes().Units(row.units)));
        // The caller owns the object that CreateFromRes returns.
        CText* text = CText::CreateFromRes(3, nullptr, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(TextOf(text->text), row.expected);
        EXPECT_EQ(TextOf(text->name), u"Greeting");
        delete text;
        CText byName;
        ASSERT_EQ(byName.GetFromRes(zCString(u"Greeting"), nullptr, nullptr), kSuccess);
        EXPECT_EQ(TextOf(byName.text), row.expected);
        app.directory.DeleteEntries();
    }
    EXPECT_TRUE(alerts.shown.empty());
}

// Record 3 has no data at all. Record 4 has no line end, and another record follows it, so its
// line would run on into bytes that aren't its own. Both are reported, and the text set before the
// call survives.
TEST_F(TextTest, AnUnreadableLineIsReportedAndKeepsTheOldText) {
    UseSystemFile(RecordBytes()
                      .Record("text", 3, u"Empty\n\r")
                      .Record("text", 4, u"Overrun\n\r", RecordBytes().Units(u"ab"))
                      .Record("txlt", 5, u"X\n\r", RecordBytes().Units(u"cd\n")));
    for (uint32_t id : {3u, 4u}) {
        SCOPED_TRACE(id);
        alerts.shown.clear();
        CText text;
        text.text = u"old";
        EXPECT_EQ(text.GetFromRes(id, nullptr, nullptr), kResourceReadError);
        EXPECT_EQ(TextOf(text.text), u"old");
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].text,
                  "An error occurred reading data from a binary resource file.\nError reading CText string.");
    }
    EXPECT_EQ(CText::CreateFromResByName(zCString(u"Nothing"), nullptr, nullptr), nullptr);
}

}  // namespace
