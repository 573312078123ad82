/*
 * Drives the backbone's swatch list by sending it messages, then checks the answer, the list, the
 * project's modified flag and the messages that reached the recording root. The fixture holds an
 * installed backbone and a single swatch record, which its set and get helpers overwrite before
 * each send and the tests read afterwards. FillThree appends a known list and then clears the flag
 * and the recorded messages, so later checks see just what the test itself caused. Because it
 * appends, a loop that reuses the backbone has to clear the list first. The file tests pass a
 * memory stream through the write and read messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/swatch/CSwatchInfo.h"
#include "app/core/swatch/SwatchFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "tests/app/core/backbone/BackboneFixture.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/StringUnits.h"

namespace backboneswatchtest {

using backbonetest::Address;
using backbonetest::Installed;

struct Swatch {
    uint32_t colour;
    std::u16string name;
};
// Lets EXPECT_EQ compare whole lists. The name counts as well, so equal colours under different
// names are different swatches.
bool operator==(const Swatch& a, const Swatch& b) { return a.colour == b.colour && a.name == b.name; }

struct BackboneSwatches : ::testing::Test {
    // Runs before each test body, so both texts are in the string table before a swatch list is
    // written or read.
    void SetUp() override {
        EXPECT_EQ(kSuccess, t.app.stringTable.AddString(kSwatchVersionStringId, zCString(u"Zorvik swatches v"), zCString()));
        EXPECT_EQ(kSuccess, t.app.stringTable.AddString(kSwatchFileHeaderStringId, zCString(u"Zorvik swatch list"), zCString()));
    }

    // Sets the swatch at the index as the swatch pane does; the answer.
    int32_t Set(int32_t index, uint32_t colour, const char16_t* name) {
        // An index of -1 appends. The record goes by address and the backbone writes the index it
        // used back into it, so callers find the new swatch's place in record.index.
        record.index = index;
        record.colour = colour;
        EXPECT_EQ(kSuccess, record.name.Assign(name));
        return Send(MsgTo::kBackbone, kMsgSwatch, nullptr, &record);
    }
    int32_t Get(int32_t index) {
        // The colour and name are set to values that no stored swatch has, so a refused query
        // shows as a record left untouched.
        record.index = index;
        record.colour = 0x12345678;
        EXPECT_EQ(kSuccess, record.name.Assign(u"unread"));
        return Query(MsgTo::kBackbone, kMsgSwatch, nullptr, &record);
    }
    std::vector<Swatch> Contents() {
        // The swatches are copied out, so a list taken before a clear or a load can still be
        // compared after it.
        std::vector<Swatch> out;
        const CSwatchList& list = t.backbone.GetSwatches();
        for (int32_t i = 0; i < list.Count(); ++i) out.push_back({list.At(i)->colour, UnitsOf(list.At(i)->name)});
        return out;
    }
    int32_t CountQuery(MsgId<int32_t*> msg) {
        // No count can be -7, so a query that answers 0 without writing its result is caught.
        int32_t count = -7;
        EXPECT_EQ(Query(MsgTo::kBackbone, msg, nullptr, &count), 0);
        return count;
    }
    // The middle swatch is an empty one, colour 0x00FFFFFF and name "%%", which lets tests tell a
    // stored empty swatch from a missing one. The appends mark the project and reach the root, so
    // both traces are wiped at the end.
    void FillThree() {
        ASSERT_EQ(Set(-1, 0xFF102030, u"one"), 0);
        ASSERT_EQ(Set(-1, 0x00FFFFFF, u"%%"), 0);
        ASSERT_EQ(Set(-1, 0x80405060, u"three"), 0);
        t.backbone.GetProject().modified = 0;
        t.root.messages.clear();
    }

    Installed t;
    // Set and Get share this record: read what one call wrote into it before making the next.
    CSwatchInfo record;
};

TEST_F(BackboneSwatches, AppendWritesBackTheIndex) {
    EXPECT_EQ(Set(-1, 0xFF102030, u"one"), 0);
    EXPECT_EQ(record.index, 0);
    EXPECT_EQ(Set(-1, 0x80405060, u"two"), 0);
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(Contents(), (std::vector<Swatch>{{0xFF102030, u"one"}, {0x80405060, u"two"}}));
    EXPECT_EQ(t.backbone.GetProject().modified, 1);
    EXPECT_TRUE(t.RootGot(kMsgSwatch)) << "a set reaches the panes";
}

TEST_F(BackboneSwatches, SetPastTheEndGrowsWithEmptySwatches) {
    FillThree();
    // The list holds indices 0 to 2, so setting 10 first fills 3 to 9 with seven empty swatches
    // and ends with a count of 11.
    EXPECT_EQ(Set(10, 0xFFABCDEF, u"ten"), 0);
    std::vector<Swatch> expected = {{0xFF102030, u"one"}, {0x00FFFFFF, u"%%"}, {0x80405060, u"three"}};
    for (int i = 3; i < 10; ++i) expected.push_back({0x00FFFFFF, u"%%"});
    expected.push_back({0xFFABCDEF, u"ten"});
    EXPECT_EQ(Contents(), expected);
    EXPECT_EQ(record.index, 10);
}

TEST_F(BackboneSwatches, SetAtAnIndexReplacesThatSwatch) {
    FillThree();
    EXPECT_EQ(Set(1, 0x01020304, u"two"), 0);
    EXPECT_EQ(Contents(), (std::vector<Swatch>{{0xFF102030, u"one"}, {0x01020304, u"two"}, {0x80405060, u"three"}}));
    EXPECT_EQ(t.backbone.GetProject().modified, 1);
}

TEST_F(BackboneSwatches, QueryFillsTheRecord) {
    FillThree();
    struct Row {
        int32_t index;
        int32_t answer;
        uint32_t colour;
        std::u16string name;
    };
    // Index -1 is a valid question here and answers with the empty swatch, while for a set it
    // means append. Index 3 equals the count and is refused, and a refusal leaves the record
    // alone.
    const Row rows[] = {
        {2, 0, 0x80405060, u"three"},
        {0, 0, 0xFF102030, u"one"},
        {-1, 0, 0x00FFFFFF, u"%%"},  // no swatch
        {3, kBadParameter, 0x12345678, u"unread"},
        {-2, kBadParameter, 0x12345678, u"unread"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Get(row.index), row.answer);
        EXPECT_EQ(record.colour, row.colour);
        EXPECT_EQ(UnitsOf(record.name), row.name);
    }
    EXPECT_EQ(t.backbone.GetProject().modified, 0);
    EXPECT_FALSE(t.RootGot(kMsgSwatch)) << "a query never reaches the panes";
}

TEST_F(BackboneSwatches, NegativeSetIndexIsRefused) {
    FillThree();
    // Only -1 has a meaning below zero; -2 must not be taken for an append, so neither the count
    // nor the modified flag moves.
    EXPECT_EQ(Set(-2, 0xFF000000, u"bad"), kBadParameter);
    EXPECT_EQ(t.backbone.GetSwatches().Count(), 3);
    EXPECT_EQ(t.backbone.GetProject().modified, 0);
}

TEST_F(BackboneSwatches, CountsAllAndNotEmpty) {
    EXPECT_EQ(CountQuery(kMsgSwatchCount), 0);
    EXPECT_EQ(CountQuery(kMsgHasSwatches), 0);
    FillThree();
    // Index 3 is filled with an empty swatch on the way to 4, giving a count of 5. Two of those
    // are empty, indices 1 and 3, which leaves 3 for the second query.
    EXPECT_EQ(Set(4, 0xFFFFFFFF, u"opaque white"), 0);
    EXPECT_EQ(CountQuery(kMsgSwatchCount), 5);
    // 0x00FFFFFF is an empty swatch; opaque white is a colour.
    EXPECT_EQ(CountQuery(kMsgHasSwatches), 3);
}

TEST_F(BackboneSwatches, Remove) {
    struct Row {
        const char* name;
        int64_t param;
        int32_t answer;
        std::vector<uint32_t> colours;
    };
    // A parameter of -1 removes the whole list. In the last row 1 << 32 would become 0 if cut to
    // 32 bits and would delete the first swatch, so the range has to be checked on the full 64-bit
    // value.
    const Row rows[] = {
        {"middle", 1, 0, {0xFF102030, 0x80405060}},
        {"last", 2, 0, {0xFF102030, 0x00FFFFFF}},
        {"all", -1, 0, {}},
        {"at the count", 3, kBadParameter, {0xFF102030, 0x00FFFFFF, 0x80405060}},
        {"negative", -2, kBadParameter, {0xFF102030, 0x00FFFFFF, 0x80405060}},
        {"beyond 32 bits", int64_t(1) << 32, kBadParameter, {0xFF102030, 0x00FFFFFF, 0x80405060}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // FillThree appends, so what the previous row left behind must go first.
        t.backbone.GetSwatches().Clear();
        FillThree();
        EXPECT_EQ(Send(MsgTo::kBackbone, kMsgDeleteSwatch, nullptr, row.param), row.answer);
        std::vector<uint32_t> colours;
        for (const Swatch& s : Contents()) colours.push_back(s.colour);
        EXPECT_EQ(colours, row.colours);
        // A refused delete neither marks the project nor reaches the panes.
        EXPECT_EQ(t.backbone.GetProject().modified, row.answer == 0 ? 1 : 0);
        EXPECT_EQ(t.RootGot(kMsgDeleteSwatch), row.answer == 0);
    }
}

TEST_F(BackboneSwatches, FailedCreationIs24) {
    FillThree();
    {
        // Set also assigns the name while allocations fail and expects that to succeed. "five" is
        // shorter than the "three" the record already holds; a longer name could fail there
        // instead of in the backbone.
        FailingAlloc failing(0);
        EXPECT_EQ(Set(5, 0xFF000000, u"five"), kCreateObjectError);
    }
    EXPECT_EQ(t.backbone.GetSwatches().Count(), 3);
}

TEST_F(BackboneSwatches, FileSaveAndLoad) {
    FillThree();
    zCMemFile stream;
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgWriteSwatches, nullptr, &stream), 0);
    EXPECT_GT(stream.GetSize(), 0);
    EXPECT_FALSE(t.RootGot(kMsgWriteSwatches));

    const std::vector<Swatch> saved = Contents();
    // With the list emptied, whatever is compared below can have come only from the stream.
    t.backbone.GetSwatches().Clear();
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgReadSwatches, nullptr, &stream), 0);
    EXPECT_EQ(Contents(), saved);
    // The recorded messages were last cleared in FillThree, so this one message is all that the
    // write, the clear and the read sent to the root. The read message itself is not passed on.
    EXPECT_EQ(t.RootIds(), std::vector<uint32_t>{kMsgSwatchesReplaced});
}

TEST_F(BackboneSwatches, LoadAnswersWithThePanesAnswer) {
    FillThree();
    zCMemFile stream;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgWriteSwatches, nullptr, &stream), 0);
    // The root answers 9 to the message it gets after the load, and the read returns that in place
    // of its own success.
    t.root.onMessage = [](uint32_t, int64_t) { return 9; };
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgReadSwatches, nullptr, &stream), 9);
}

// The swatches are saved with the painting: a load that changes them marks it, one
// refused or bringing the same swatches leaves the mark as it was.
TEST_F(BackboneSwatches, ALoadMarksThePaintingOnlyWhenItChangedTheSwatches) {
    FillThree();
    zCMemFile three;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgWriteSwatches, nullptr, &three), 0);
    // The file's bytes are copied once, so each row can build a fresh stream from them, whole or
    // cut.
    const std::vector<uint8_t> whole(three.GetBlock()->data, three.GetBlock()->data + three.GetSize());
    struct Row {
        const char* name;
        bool otherHeld;  // the painting's swatches differ from the file's
        size_t cut;      // bytes cut from the file's end
        bool marked;
    };
    const Row rows[] = {
        {"other swatches", true, 0, true},
        {"the same swatches", false, 0, false},
        {"other swatches, the file cut short", true, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        t.backbone.GetSwatches().Clear();
        FillThree();
        // Deleting the first swatch leaves two against the file's three. The delete marks the
        // project, which is why the flag is reset below, just before the load.
        if (row.otherHeld) ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteSwatch, nullptr, int64_t{0}), 0);
        const std::vector<Swatch> before = Contents();
        t.backbone.GetProject().modified = 0;
        ChunkBytes bytes;
        // Adding the cut to i, not subtracting it from the size, avoids unsigned wrap-around. A
        // cut of 3 drops the last three bytes.
        for (size_t i = 0; i + row.cut < whole.size(); ++i) bytes.Fill(whole[i], 1);
        zCMemFile stream;
        bytes.LoadInto(stream);
        const int32_t answer = Send(MsgTo::kBackbone, kMsgReadSwatches, nullptr, &stream);
        EXPECT_EQ(answer == 0, row.cut == 0);
        EXPECT_EQ(t.backbone.GetProject().modified, row.marked ? 1 : 0);
        // A load that fails part-way must not leave a half-read list: the swatches held before it
        // are still there.
        if (answer != 0) EXPECT_EQ(Contents(), before);
    }
}

TEST_F(BackboneSwatches, BadFileIsRefusedAndThePanesHearNothing) {
    FillThree();
    zCMemFile stream;
    ChunkBytes().Units(u"Nuancier\n\r").Fill(0, 2).Chunk(kTag308F, ChunkBytes().U32(1).U32(5)).LoadInto(stream);
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgReadSwatches, nullptr, &stream), kInvalidFile);
    // The three swatches from before the read survive it.
    EXPECT_EQ(t.backbone.GetSwatches().Count(), 3);
    EXPECT_TRUE(t.root.messages.empty());
}

}  // namespace backboneswatchtest
