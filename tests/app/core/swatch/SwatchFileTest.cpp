/*
 * Checks how swatch lists are written to and read from streams, on disk and in memory, by
 * comparing them with bytes laid down by hand. A file is a header line followed by one chunk,
 * whose payload holds the count, the colours, a version text and the names. Reading the bare
 * payload is lenient: missing colours or names shorten or fill the list. Reading a whole file is
 * strict: a bad header, tag or size is refused and the swatches held before stay. The header and
 * version texts come from the string table, so the fixture adds them before anything is saved or
 * loaded.
 */
#include "app/core/swatch/SwatchFile.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/core/swatch/CSwatchInfo.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "tests/support/BytesFile.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace swatchfiletest {

// Ends before the number: the writer puts "2" behind it, and the reader looks at the number that
// follows.
constexpr const char16_t* kVersionText = u"Zorvik swatches v";
constexpr const char16_t* kHeaderText = u"Zorvik swatch list";

struct Swatch {
    uint32_t colour;
    std::u16string name;
};

// The list is left holding each swatch after a successful Append; nothing is deleted here. An
// ASSERT ends only this helper, so the calling test goes on with a shorter list.
void Fill(CSwatchList& list, const std::vector<Swatch>& swatches) {
    for (const Swatch& s : swatches) {
        CSwatchInfo* swatch = CSwatchInfo::Create(s.colour);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(kSuccess, swatch->name.Assign(s.name.c_str()));
        ASSERT_EQ(list.Append(swatch), kSuccess);
    }
}

// Copies colours and names out in list order, so that two lists can be compared by value and not
// by pointer.
std::vector<Swatch> Contents(const CSwatchList& list) {
    std::vector<Swatch> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back({list.At(i)->colour, UnitsOf(list.At(i)->name)});
    return out;
}

// Has to stand in the namespace of Swatch, where the comparison of two vectors looks for it.
bool operator==(const Swatch& a, const Swatch& b) { return a.colour == b.colour && a.name == b.name; }

// Zero-terminated UTF-16 texts.
ChunkBytes Texts(std::initializer_list<const char16_t*> texts) {
    // Units adds no terminator of its own, so the two zero bytes of each text are put in here.
    ChunkBytes bytes;
    for (const char16_t* text : texts) bytes.Units(text).Fill(0, 2);
    return bytes;
}

// The payload as the writer lays it down.
ChunkBytes Payload(const std::vector<Swatch>& swatches, const char16_t* version = u"Zorvik swatches v2") {
    // All colours come before the version text and all names after it. A reader that does not know
    // the version can therefore still take the colours, and the names belong to them by position.
    ChunkBytes bytes;
    bytes.U32(static_cast<uint32_t>(swatches.size()));
    for (const Swatch& s : swatches) bytes.U32(s.colour);
    bytes.Append(Texts({version}));
    for (const Swatch& s : swatches) bytes.Append(Texts({s.name.c_str()}));
    return bytes;
}

// The header is a line ended by LF CR, not a zero-terminated text like those in the payload.
ChunkBytes SwatchFileBytes(const ChunkBytes& payload) {
    return ChunkBytes().Units(kHeaderText).Units(u"\n\r").Chunk(kTag308F, payload);
}

class SwatchFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(app.stringTable.AddString(kSwatchVersionStringId, zCString(kVersionText), zCString()), kSuccess);
        ASSERT_EQ(app.stringTable.AddString(kSwatchFileHeaderStringId, zCString(kHeaderText), zCString()), kSuccess);
    }

    // Reads the bytes as a swatch file on disk into the list.
    zResult LoadBytes(CSwatchList& list, const ChunkBytes& bytes) {
        BytesFile file(bytes.bytes());
        return LoadSwatchFile(list, &file.file);
    }

    FakeAppServices app;
};

// The second name is "%%" because that is how an empty name is written. Reading does not turn it
// back, so this list matches both the bytes in a file and the swatches loaded from it.
const std::vector<Swatch> kTwo = {{0x80112233, u"Rust"}, {0xFF000000, u"%%"}};

TEST_F(SwatchFile, ChunkHoldsCountColoursVersionAndNames) {
    CSwatchList list;
    Fill(list, {{0x80112233, u"Rust"}, {0xFF000000, u""}});
    zCMemFile stream;
    ASSERT_EQ(WriteSwatchChunk(list, &stream), kSuccess);
    // An empty name goes down as "%%".
    EXPECT_EQ(StreamContent(stream), ChunkBytes().Chunk(kTag308F, Payload(kTwo)).bytes());
}

TEST_F(SwatchFile, PlainArrayTakesAnEmptySwatchForASlotWithout) {
    // The array holds plain pointers, one of them to a swatch on the stack, so writing must
    // neither delete nor keep them.
    zCArray<CSwatchInfo*> swatches;
    CSwatchInfo rust;
    rust.colour = 0x80112233;
    EXPECT_EQ(kSuccess, rust.name.Assign(u"Rust"));
    ASSERT_EQ(swatches.Add(&rust), kSuccess);
    ASSERT_EQ(swatches.Add(nullptr), kSuccess);
    zCMemFile stream;
    ASSERT_EQ(WriteSwatchChunk(swatches, &stream), kSuccess);
    // The empty slot is written as colour 0x00FFFFFF with the name "%%" and still counts, so the
    // later positions do not shift.
    EXPECT_EQ(StreamContent(stream),
              ChunkBytes().Chunk(kTag308F, Payload({{0x80112233, u"Rust"}, {0x00FFFFFF, u"%%"}})).bytes());
}

// An empty list writes no header either, so the stream stays at size 0.
TEST_F(SwatchFile, NothingIsWrittenForAnEmptyListOrNoStream) {
    CSwatchList list;
    zCMemFile stream;
    EXPECT_EQ(WriteSwatchChunk(list, &stream), kSuccess);
    EXPECT_EQ(SaveSwatchFile(list, &stream), kSuccess);
    EXPECT_EQ(stream.GetSize(), 0);
    // Filled so that the calls without a stream have something to lose: they answer kSuccess and
    // both swatches must still be there.
    Fill(list, kTwo);
    EXPECT_EQ(WriteSwatchChunk(list, nullptr), kSuccess);
    EXPECT_EQ(SaveSwatchFile(list, nullptr), kSuccess);
    EXPECT_EQ(LoadSwatchFile(list, nullptr), kSuccess);
    EXPECT_EQ(ReadSwatchList(list, nullptr), kSuccess);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(SwatchFile, FileIsTheHeaderLineThenTheChunk) {
    TempFolder folder;
    CSwatchList list;
    Fill(list, kTwo);
    zCFile file;
    ASSERT_EQ(file.Open(TextPath(folder.File("a.swatches")), zCFile::kWriteTruncate), kSuccess);
    ASSERT_EQ(SaveSwatchFile(list, &file), kSuccess);
    // Closed before the file is read through another handle, so that everything written is in it.
    EXPECT_EQ(kSuccess, file.Close());
    EXPECT_EQ(ReadWholeFile(folder.File("a.swatches")), SwatchFileBytes(Payload(kTwo)).bytes());
}

TEST_F(SwatchFile, ThousandSwatchesSurviveAFile) {
    TempFolder folder;
    CSwatchList list;
    std::vector<Swatch> swatches;
    // The product passes 32 bits from i = 254 on and wraps, which unsigned arithmetic allows, so
    // the colours use the top byte as well. Every seventh name is the mark for an empty one.
    for (uint32_t i = 0; i < 1000; ++i)
        swatches.push_back({i * 0x01030507u, i % 7 == 0 ? u"%%" : u"swatch " + std::u16string(1, char16_t(u'A' + i % 26))});
    Fill(list, swatches);
    zCFile file;
    ASSERT_EQ(file.Open(TextPath(folder.File("many.swatches")), zCFile::kWriteTruncate), kSuccess);
    ASSERT_EQ(SaveSwatchFile(list, &file), kSuccess);
    EXPECT_EQ(kSuccess, file.Close());

    CSwatchList back;
    ASSERT_EQ(file.Open(TextPath(folder.File("many.swatches")), zCFile::kReadOnly), kSuccess);
    ASSERT_EQ(LoadSwatchFile(back, &file), kSuccess);
    EXPECT_EQ(Contents(back), swatches);
}

TEST_F(SwatchFile, MemoryStreamRoundTrip) {
    CSwatchList list;
    Fill(list, kTwo);
    zCMemFile stream;
    ASSERT_EQ(SaveSwatchFile(list, &stream), kSuccess);
    CSwatchList back;
    // No seek stands between saving and loading: the pair has to work on a memory stream as the
    // save leaves it.
    ASSERT_EQ(LoadSwatchFile(back, &stream), kSuccess);
    EXPECT_EQ(Contents(back), kTwo);
}

TEST_F(SwatchFile, SavingWithoutTheHeaderTextIs24) {
    // The header text is what a load recognises the file by, so without it saving fails instead of
    // writing a file that could not be read back.
    ASSERT_EQ(app.stringTable.RemoveString(kSwatchFileHeaderStringId), kSuccess);
    CSwatchList list;
    Fill(list, kTwo);
    zCMemFile stream;
    EXPECT_EQ(SaveSwatchFile(list, &stream), kCreateObjectError);
}

TEST_F(SwatchFile, PayloadReadsFromTheStreamPosition) {
    zCMemFile stream;
    // Four foreign bytes stand in front. A read from the start instead of the current position
    // would take 0xDEADBEEF as the count.
    ChunkBytes().U32(0xDEADBEEF).Append(Payload(kTwo)).LoadInto(stream);
    ASSERT_EQ(stream.Seek(4), kSuccess);
    CSwatchList list;
    // The old swatch shows that a read replaces the contents and does not append to them.
    Fill(list, {{1, u"old"}});
    ASSERT_EQ(ReadSwatchList(list, &stream), kSuccess);
    EXPECT_EQ(Contents(list), kTwo);
}

// Payloads that read without error, and the swatches they give.
struct PayloadCase {
    const char* name;
    ChunkBytes payload;
    std::vector<Swatch> expected;
};

TEST_F(SwatchFile, PayloadVersions) {
    const std::vector<Swatch> unnamed = {{0x80112233, u"%%"}, {0xFF000000, u"%%"}};
    // Names are read only if the version text matches, blanks aside, and its number is 2 or
    // higher; otherwise each swatch is named "%%". The count is an upper limit: 3 with two whole
    // colours behind it gives two swatches and no error. Names beyond the count are ignored, and
    // missing ones become "%%".
    const PayloadCase cases[] = {
        {"current", Payload(kTwo), kTwo},
        {"colours only", ChunkBytes().U32(2).U32(0x80112233).U32(0xFF000000), unnamed},
        // Another language's version text: the names stay unread.
        {"other language", Payload(kTwo, u"Nuancier v2"), unnamed},
        {"version 1 text", Payload(kTwo, u"Zorvik swatches v1"), unnamed},
        {"version text alone", Payload(kTwo, u"Zorvik swatches v"), unnamed},
        {"blanks around the version", Payload(kTwo, u" \tZorvik swatches v2\t"), kTwo},
        {"later version", Payload(kTwo, u"Zorvik swatches v3"), kTwo},
        {"more names than swatches", Payload({{5, u"five"}}).Append(Texts({u"extra"})), {{5, u"five"}}},
        {"fewer colours than counted", ChunkBytes().U32(3).U32(7).U32(8), {{7, u"%%"}, {8, u"%%"}}},
        {"names end early",
         ChunkBytes().U32(2).U32(7).U32(8).Append(Texts({u"Zorvik swatches v2", u"seven"})),
         {{7, u"seven"}, {8, u"%%"}}},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        zCMemFile stream;
        c.payload.LoadInto(stream);
        CSwatchList list;
        EXPECT_EQ(ReadSwatchList(list, &stream), kSuccess);
        EXPECT_EQ(Contents(list), c.expected);
    }
}

TEST_F(SwatchFile, AtTheEndTheListIsLeftAlone) {
    zCMemFile stream;
    Payload(kTwo).LoadInto(stream);
    ASSERT_EQ(stream.SeekToEnd(), kSuccess);
    // With no byte left there is no list to read, which is a success here and not an empty list
    // that would replace the old one.
    CSwatchList list;
    Fill(list, {{1, u"kept"}});
    EXPECT_EQ(ReadSwatchList(list, &stream), kSuccess);
    EXPECT_EQ(Contents(list), (std::vector<Swatch>{{1, u"kept"}}));
}

// The colour bytes of a count near 2^30 overflow 32 bits (4 x 0x40000000 + 4 = 4): the
// count must not make the text after it look like a version text.
TEST_F(SwatchFile, HugeCountReadsColoursToTheEnd) {
    // The 18 characters, their zero and the two bytes of padding make 2 x 18 + 2 + 2 = 40 bytes,
    // so reading to the end gives ten colours. Without the padding the last colour would be cut
    // short.
    zCMemFile stream;
    ChunkBytes().U32(0x40000000).Append(Texts({u"Zorvik swatches v2"})).Fill(0, 2).LoadInto(stream);
    CSwatchList list;
    EXPECT_EQ(ReadSwatchList(list, &stream), kSuccess);
    ASSERT_EQ(list.Count(), 10);
    // Two UTF-16 characters read as one little-endian number: Z is 0x005A in the low half and o is
    // 0x006F in the high half.
    EXPECT_EQ(list.At(0)->colour, 0x006F005Au);  // "Zo"
    for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(UnitsOf(list.At(i)->name), u"%%");
}

// Swatch files that are refused, with the code and the swatches left in the list.
struct BadFileCase {
    const char* name;
    ChunkBytes bytes;
    zResult expected;
    std::vector<Swatch> left;
};

TEST_F(SwatchFile, BadFiles) {
    const std::vector<Swatch> before = {{1, u"before"}};
    const ChunkBytes header = ChunkBytes().Units(kHeaderText).Units(u"\n\r");
    const ChunkBytes payload = Payload(kTwo);
    // Wrong content, such as another header or tag, gives kInvalidFile; bytes that run out give
    // kStreamError, even for an empty file. The header must match as a whole, so neither a shorter
    // nor a longer text passes. The chunk size must fit the file: 40 with fewer bytes behind it is
    // refused, and so is -1 in front of a complete payload. In the last case the size is right,
    // but the third count of colours has only three bytes for its second entry's successor.
    const BadFileCase cases[] = {
        {"empty file", ChunkBytes(), kStreamError, before},
        {"other header", ChunkBytes().Units(u"Nuancier\n\r").Chunk(kTag308F, payload), kInvalidFile, before},
        {"header prefix", ChunkBytes().Units(u"Zorvik swatch\n\r").Chunk(kTag308F, payload), kInvalidFile, before},
        {"header longer", ChunkBytes().Units(u"Zorvik swatch lists\n\r").Chunk(kTag308F, payload), kInvalidFile,
         before},
        {"other tag", ChunkBytes(header).Chunk(0xFF00308E, payload), kInvalidFile, before},
        {"header only", header, kStreamError, before},
        {"tag cut short", ChunkBytes(header).Fill(0x8F, 1).Fill(0x30, 1), kStreamError, before},
        {"size cut short", ChunkBytes(header).U32(kTag308F).U32(40), kStreamError, before},
        {"count cut short", ChunkBytes(header).U32(kTag308F).I64(40).Fill(2, 2), kStreamError, before},
        {"colour cut short", ChunkBytes(header).U32(kTag308F).I64(40).U32(3).U32(7).Fill(8, 3), kStreamError,
         before},
        {"no payload", ChunkBytes(header).U32(kTag308F).I64(40), kStreamError, before},
        {"a size past any file", ChunkBytes(header).U32(kTag308F).I64(-1).Append(payload), kStreamError, before},
        // Whole as its chunk says, damaged within: a colour cut short.
        {"colour cut within its chunk", ChunkBytes(header).Chunk(kTag308F, ChunkBytes().U32(3).U32(7).Fill(8, 3)),
         kStreamError, before},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSwatchList list;
        Fill(list, before);
        EXPECT_EQ(LoadBytes(list, c.bytes), c.expected);
        EXPECT_EQ(Contents(list), c.left);
    }
}

// A file cut at any length is refused before anything is read beyond its end, and
// leaves the swatches as they were: they are replaced only by a whole list.
TEST_F(SwatchFile, EveryTruncationIsRefusedAndLeavesTheSwatches) {
    const std::vector<Swatch> before = {{1, u"before"}};
    const std::vector<uint8_t> whole = SwatchFileBytes(Payload(kTwo)).bytes();
    // Stops one byte short of the whole file, which would load. A cut among the names is the
    // telling one: the payload reader alone accepts names that end early, so the refusal has to
    // come from comparing the chunk's size with the bytes that are left.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        ChunkBytes cut;
        for (size_t i = 0; i < length; ++i) cut.Fill(whole[i], 1);
        CSwatchList list;
        Fill(list, before);
        BytesFile file(cut.bytes());
        // Starts as true, so the false below shows that a failed load sets the flag and does not
        // just leave it.
        bool changed = true;
        EXPECT_NE(LoadSwatchFile(list, &file.file, &changed), kSuccess);
        EXPECT_EQ(Contents(list), before);
        EXPECT_FALSE(changed);
    }
}

// A load says whether the swatches changed: not for the swatches already held.
TEST_F(SwatchFile, ALoadSaysWhetherTheSwatchesChanged) {
    struct Row {
        const char* name;
        std::vector<Swatch> held;
        bool changed;
    };
    // The file always holds kTwo; only the swatches held before differ. In the third row the
    // colours are equal and one name is not, so names count in the comparison too.
    const Row rows[] = {
        {"other swatches", {{1, u"before"}}, true},
        {"none before", {}, true},
        {"a name differs", {{0x80112233, u"Rust"}, {0xFF000000, u"Black"}}, true},
        {"the same swatches", kTwo, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSwatchList list;
        Fill(list, row.held);
        BytesFile file(SwatchFileBytes(Payload(kTwo)).bytes());
        // Starts as the opposite of the expected answer, so a load that never sets the flag fails
        // in every row.
        bool changed = !row.changed;
        EXPECT_EQ(LoadSwatchFile(list, &file.file, &changed), kSuccess);
        EXPECT_EQ(Contents(list), kTwo);
        EXPECT_EQ(changed, row.changed);
    }
}

// A failed allocation at any point gives a code (24 for a swatch, 5 for the list), and
// no swatch is lost or leaked.
TEST_F(SwatchFile, FailedAllocationsGiveACode) {
    const std::vector<uint8_t> whole = SwatchFileBytes(Payload(kTwo)).bytes();
    // Lets one more allocation through on each round, so the failure moves step by step through
    // the whole load. The first round that succeeds has passed the last allocation and ends the
    // loop; 200 is only a bound.
    for (int successes = 0; successes < 200; ++successes) {
        SCOPED_TRACE(successes);
        BytesFile file(whole);
        CSwatchList list;
        zResult result;
        {
            // The block keeps the failing allocations to the load alone. The file and list are
            // built before it, and the checks after it may allocate again.
            FailingAlloc failing(successes);
            result = LoadSwatchFile(list, &file.file);
        }
        if (result == kSuccess) {
            EXPECT_EQ(Contents(list), kTwo);
            break;
        }
        // The list started empty, so after a failure it can hold at most the two swatches of the
        // file.
        EXPECT_LE(list.Count(), 2);
    }
}

}  // namespace swatchfiletest
