/*
 * Exercises the disk file stream against real files, comparing stored bytes, result codes,
 * positions and decoded text with fixed expectations. The fixture pairs one temporary folder with
 * one stream. Tests either put raw bytes on disk and read them through the stream, or write
 * through the stream, close it and read the raw bytes back, so an error shared by reader and
 * writer cannot cancel out. Many tests reopen the same stream object, so its state carries from
 * one step or table row to the next, and the order of steps matters.
 */
#include "framework/core/stream/zCFile.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "framework/core/text/zCString.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/StringUnits.h"

namespace {

// Shared by the tests below. Members are destroyed in reverse order of declaration, so the stream
// goes before the folder that holds its file.
class FileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // folder path.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    std::string Name(const char* leaf = "f.bin") const { return folder.File(leaf); }

    // Opens a file holding the bytes for reading.
    void OpenWith(const ByteVector& bytes) {
        WriteWholeFile(Name(), bytes);
        // A fatal assertion ends only this helper, not the test that called it. When this one
        // fails, look at it first: the failures after it may merely follow from it.
        ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadOnly), kSuccess);
    }
    // Closes the file and returns what it holds on disk.
    ByteVector Written() {
        // This is EXPECT and not ASSERT because fatal assertions need a function returning void.
        // Closing comes before the read so that the comparison sees the finished file.
        EXPECT_EQ(file.Close(), kSuccess);
        return ReadWholeFile(Name());
    }
    // Truncating lets a table of cases use one file name over and over without bytes of the last
    // case showing up in the next.
    void OpenForWriting() { ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kWriteTruncate), kSuccess); }

    TempFolder folder;
    zCFile file;
};

// Goes through the base class interface, one value per file, so the whole file must equal the
// value's bytes with no tag, length or padding around them.
TEST_F(FileTest, TypedValuesAreLittleEndianOnDisk) {
    struct Row {
        const char* name;
        std::function<zResult(zCStream&)> write;
        ByteVector bytes;
    };
    // The I64 row shows the rule at full width: negating 0x0102030405060708 gives
    // 0xFEFDFCFBFAF9F8F8 in two's complement, stored from its low byte F8 up to its high byte FE.
    // A Bool takes four bytes, and the BOM is the unit U+FEFF, stored as FF FE.
    const Row rows[] = {
        {"I32 -2", [](zCStream& s) { return s.WriteI32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"I8", [](zCStream& s) { return s.WriteI8(-128); }, {0x80}},
        {"I16", [](zCStream& s) { return s.WriteI16(0x1234); }, {0x34, 0x12}},
        {"I64", [](zCStream& s) { return s.WriteI64(-0x0102030405060708LL); },
         {0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}},
        {"U8", [](zCStream& s) { return s.WriteU8(0xAB); }, {0xAB}},
        {"U16", [](zCStream& s) { return s.WriteU16(0xFEFF); }, {0xFF, 0xFE}},
        {"U32", [](zCStream& s) { return s.WriteU32(0xFF102030); }, {0x30, 0x20, 0x10, 0xFF}},
        {"U64", [](zCStream& s) { return s.WriteU64(0x8000000000000001ULL); },
         {0x01, 0, 0, 0, 0, 0, 0, 0x80}},
        {"Float", [](zCStream& s) { return s.WriteFloat(1.0f); }, {0, 0, 0x80, 0x3F}},
        {"Double", [](zCStream& s) { return s.WriteDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"Bool", [](zCStream& s) { return s.WriteBool(1); }, {1, 0, 0, 0}},
        {"BOM", [](zCStream& s) { return s.WriteBOM(); }, {0xFF, 0xFE}},
        {"Bytes", [](zCStream& s) { return s.WriteBytes("xyz", 3); }, {'x', 'y', 'z'}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenForWriting();
        ASSERT_EQ(row.write(file), kSuccess);
        EXPECT_EQ(Written(), row.bytes);
    }
}

// The file holds no type marks, so the reads must follow the order and widths of the writes: 4, 8,
// 8 and 2 bytes. The stream is at its end only after all 22.
TEST_F(FileTest, ReadsTypedValuesBack) {
    OpenForWriting();
    ASSERT_EQ(file.WriteI32(-2), kSuccess);
    ASSERT_EQ(file.WriteI64(INT64_MIN + 5), kSuccess);
    ASSERT_EQ(file.WriteDouble(3.25), kSuccess);
    ASSERT_EQ(file.WriteI16(-3), kSuccess);
    ASSERT_EQ(file.Close(), kSuccess);
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadOnly), kSuccess);
    uint32_t u32 = 0;
    int64_t i64 = 0;
    double d = 0;
    int16_t i16 = 0;
    // The value went out as signed -2. The same four bytes read as unsigned give 2^32 - 2, which
    // is 4294967294.
    EXPECT_EQ(file.ReadU32(&u32), kSuccess);
    EXPECT_EQ(u32, 4294967294u);
    EXPECT_EQ(file.ReadI64(&i64), kSuccess);
    EXPECT_EQ(i64, INT64_MIN + 5);
    EXPECT_EQ(file.ReadDouble(&d), kSuccess);
    EXPECT_EQ(d, 3.25);
    EXPECT_EQ(file.ReadI16(&i16), kSuccess);
    EXPECT_EQ(i16, -3);
    EXPECT_EQ(file.IsAtEnd(), 1);
}

// A read that gets at least one byte counts as a success even when it is short. Only a read that
// starts at the end fails, and it leaves the caller's variable alone.
TEST_F(FileTest, ReadCutShortByTheEndSucceedsOnceThenGives16) {
    OpenWith({0x11, 0x22});
    // The starting value makes untouched bytes visible. In memory it is 88 77 66 55; the two bytes
    // from the file replace the first two, giving 11 22 66 55, or 0x55662211.
    int32_t value = 0x55667788;
    EXPECT_EQ(file.ReadI32(&value), kSuccess);
    EXPECT_EQ(static_cast<uint32_t>(value), 0x55662211u);
    EXPECT_EQ(file.ReadI32(&value), kStreamError);
    EXPECT_EQ(static_cast<uint32_t>(value), 0x55662211u);
    uint8_t byte = 9;
    EXPECT_EQ(file.ReadBytes(&byte, 1), kStreamError);
    EXPECT_EQ(byte, 9);
}

// These calls differ from the typed reads in two ways: a counted read at the end succeeds with a
// count of 0, and a closed stream answers kBadParameter where the typed calls answer kInvalidFile.
TEST_F(FileTest, RawAndCountedReads) {
    OpenWith({1, 2, 3});
    uint8_t buffer[8] = {};
    // Starts at a value no read here can give, so the first check proves that the call stored its
    // count.
    uint32_t done = 99;
    EXPECT_EQ(file.ReadCounted(buffer, 8, &done), kSuccess);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(file.ReadCounted(buffer, 8, &done), kSuccess) << "no end test first";
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(file.ReadRaw(buffer, -1), kBadParameter);
    zCFile closed;
    EXPECT_EQ(closed.ReadRaw(buffer, 1), kBadParameter);
    EXPECT_EQ(closed.WriteRaw(buffer, 1), kBadParameter);
    EXPECT_EQ(closed.ReadCounted(buffer, 1, &done), kBadParameter);
    EXPECT_EQ(done, 0u);
}

// Pins the answer of each call on a stream that was never opened. Closing it is a success, so
// callers may close without asking first.
TEST_F(FileTest, ClosedFileAnswers) {
    zCFile closed;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    zCString text;
    EXPECT_EQ(closed.GetKind(), zCStream::kKindFile);
    EXPECT_EQ(closed.Close(), kSuccess);
    EXPECT_EQ(closed.ReadI32(&i32), kInvalidFile);
    EXPECT_EQ(closed.ReadString(text), kInvalidFile);
    EXPECT_EQ(closed.ReadCString(text), kInvalidFile);
    EXPECT_EQ(closed.ReadStringToCR(text), kInvalidFile);
    EXPECT_EQ(closed.WriteI32(1), kInvalidFile);
    EXPECT_EQ(closed.WriteString(text, 1), kInvalidFile);
    EXPECT_EQ(closed.WriteCString(text, 1), kInvalidFile);
    EXPECT_EQ(closed.Rewind(), kInvalidFile);
    EXPECT_EQ(closed.SeekToEnd(), kInvalidFile);
    EXPECT_EQ(closed.Seek(0), kInvalidFile);
    EXPECT_EQ(closed.GetPosition(&u32), kInvalidFile);
    EXPECT_EQ(closed.GetPosition64(&i64), kInvalidFile);
    // No value that could pass for a real position or length.
    EXPECT_EQ(closed.Tell(), -1);
    EXPECT_EQ(closed.GetLength64(), -1);
    EXPECT_EQ(closed.GetLength(), -1);
    // A closed stream counts as being at its end, so a loop that runs until the end, like
    // ReadLines below, stops at once instead of spinning on errors.
    EXPECT_EQ(closed.IsAtEnd(), 1);
}

// One starting state and mode, with the result expected from Open and what must be on disk
// afterwards.
struct OpenRow {
    const char* name;
    int32_t mode;
    bool exists;
    zResult result;
    bool existsAfter;
    int64_t lengthAfter;  // -1: not checked
};

TEST_F(FileTest, AccessModesCreateAndTruncateAsTheyShould) {
    // A present file holds five bytes, so a length of 5 proves that it was kept and 0 that it was
    // emptied. Modes 1 and 3 need the file to exist; modes 0 and 2 create it.
    const OpenRow rows[] = {
        {"read-write, missing: created", 0, false, kSuccess, true, 0},
        {"read-write, present: kept", 0, true, kSuccess, true, 5},
        {"read, missing: 17", 1, false, kInvalidFile, false, -1},
        {"read, present", 1, true, kSuccess, true, 5},
        {"write-truncate, missing: created", 2, false, kSuccess, true, 0},
        {"write-truncate, present: emptied", 2, true, kSuccess, true, 0},
        {"write-existing, missing: 17", 3, false, kInvalidFile, false, -1},
        {"write-existing, present: kept", 3, true, kSuccess, true, 5},
    };
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row must start from a known state, since an earlier row may have created the file.
        // The result is ignored because there may be nothing to remove.
        std::remove(Name().c_str());
        if (row.exists) WriteWholeFile(Name(), {1, 2, 3, 4, 5});
        zCFile f;
        EXPECT_EQ(f.Open(TextPath(Name()), row.mode), row.result);
        EXPECT_EQ(f.IsOpen(), row.result == kSuccess);
        if (row.result == kSuccess && row.lengthAfter >= 0) {
            EXPECT_EQ(f.GetLength64(), row.lengthAfter);
        }
        // Runs for the refused rows too: closing after a failed Open also succeeds.
        EXPECT_EQ(kSuccess, f.Close());
        struct stat info;
        // For the refused rows this catches an Open that reports failure but still leaves a new,
        // empty file behind.
        EXPECT_EQ(stat(Name().c_str(), &info) == 0, row.existsAfter);
    }
}

TEST_F(FileTest, ReadOnlyAndWriteOnlyAreEnforced) {
    WriteWholeFile(Name(), {1, 2});
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(file.WriteU8(1), kStreamError);
    // Opens without closing first: a stream that is already open accepts another Open, here on the
    // same file in another mode.
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kWriteExisting), kSuccess);
    uint8_t b = 0;
    EXPECT_EQ(file.ReadU8(&b), kStreamError);
    EXPECT_EQ(file.WriteU8(9), kSuccess);
    // The write starts at position 0 and replaces one byte without truncating, so {1, 2} becomes
    // {9, 2}. The refused read before it has not moved the position.
    EXPECT_EQ(Written(), (ByteVector{9, 2}));
}

TEST_F(FileTest, AFailedWriteNotesTheSystemsReasonUntilCleared) {
    // The noted reason is reached through free functions and not through the stream, so a failed
    // write in an earlier test, such as the one above, could still be noted here.
    ClearFileWriteError();
    WriteWholeFile(Name(), {1, 2});
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(LastFileWriteError(), 0);
    EXPECT_EQ(file.WriteU8(1), kStreamError);
    // EBADF is what the system's write gives for a descriptor opened only for reading.
    EXPECT_EQ(LastFileWriteError(), EBADF);
    ClearFileWriteError();
    EXPECT_EQ(LastFileWriteError(), 0);
}

TEST_F(FileTest, OpenFailuresLeaveTheStreamClosed) {
    // Starts with an open stream, so the first failure below also shows that a failed Open does
    // not leave the earlier file attached.
    OpenWith({1});
    host::FakeAlert alert;
    EXPECT_EQ(file.Open(TextPath(folder.File("no-such-folder/x")), zCFile::kReadWrite), kInvalidFile);
    EXPECT_FALSE(file.IsOpen());
    // POSIX lets a folder be opened for reading, so a successful system open alone is not enough
    // to accept a name.
    EXPECT_EQ(file.Open(TextPath(folder.Path()), zCFile::kReadOnly), kInvalidFile) << "a folder";
    EXPECT_EQ(file.Open(TextPath(""), zCFile::kReadOnly), kBadParameter);
    // A missing folder, a folder as the name and an empty path are reported by result code alone.
    // Only the unknown mode below also shows an alert.
    EXPECT_TRUE(alert.shown.empty());
    EXPECT_EQ(file.Open(TextPath(Name()), 7), kBadParameter);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_NE(alert.shown[0].text.find("Unknown Access state passed to zCFile."), std::string::npos);
}

// A name read that is no regular file is refused at once, a FIFO without waiting for a
// program to write into it; a regular file is read as before, its reads waiting as usual.
TEST_F(FileTest, AReadOfWhatIsNoRegularFileIsRefusedWithoutWaiting) {
    FifoWatch fifo(folder.File("trap.png"));
    ASSERT_TRUE(fifo.Made());
    // A plain blocking open of a FIFO for reading does not return until some program opens it for
    // writing, and nothing in this test does so.
    EXPECT_EQ(file.Open(TextPath(folder.File("trap.png")), zCFile::kReadOnly), kInvalidFile);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(fifo.Releases(), 0) << "the open waited on the FIFO";

    OpenWith({1, 2, 3});
    // The descriptor of an accepted file must be left in blocking mode.
    EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    uint8_t b = 0;
    EXPECT_EQ(file.ReadU8(&b), kSuccess);
    EXPECT_EQ(b, 1);
}

// The same mode 7 that is refused with an alert in OpenFailuresLeaveTheStreamClosed is accepted
// here, because the path is built with 1 as its second argument. The file does not exist
// beforehand, so this Open also creates it.
TEST_F(FileTest, UnknownModeOpensAFileReferenceForReadingAndWriting) {
    host::FakeAlert alert;
    ASSERT_EQ(file.Open(TextPath(Name(), 1), 7), kSuccess);
    EXPECT_EQ(file.WriteU8(4), kSuccess);
    EXPECT_EQ(file.Rewind(), kSuccess);
    uint8_t b = 0;
    EXPECT_EQ(file.ReadU8(&b), kSuccess);
    EXPECT_EQ(b, 4);
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(FileTest, PathsReachTheSystemAsUtf8) {
    // The name holds a two-byte and a three-byte UTF-8 sequence, U+00E9 and U+20AC. Calling stat
    // with the same bytes finds the file only if the path came through its conversions unchanged.
    const std::string name = folder.File("caf\xC3\xA9 \xE2\x82\xAC.txt");
    ASSERT_EQ(file.Open(TextPath(name), zCFile::kReadWrite), kSuccess);
    EXPECT_EQ(kSuccess, file.Close());
    struct stat info;
    EXPECT_EQ(stat(name.c_str(), &info), 0);
}

// The position the stream tells is where the system's descriptor stands after every kind
// of move: reads whole and cut short, a read at the end, writes, text lines and seeks, and
// for a descriptor taken over where another reader left it.
TEST_F(FileTest, TheToldPositionIsTheDescriptorsAfterEveryMove) {
    // A seek by 0 from the current place asks the system for the offset without moving it.
    const auto descriptorAt = [](zCFile& f) { return int64_t(::lseek(f.Descriptor(), 0, SEEK_CUR)); };
    WriteWholeFile(Name(), ByteVector{'a', 'b', '\n', 'c', 'd', 'e', 'f', 'g'});
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadWrite), kSuccess);
    char bytes[8] = {};
    zCString line;
    // The moves form one chain, each starting where the last one ended, so rows cannot be
    // reordered or dropped without recomputing the rest. From 5, a read of 8 finds three bytes and
    // stops at 8; writing three more ends at 11. Failed moves repeat the position before them.
    const struct {
        const char* move;
        std::function<zResult()> run;
        zResult result;
        int64_t at;
    } moves[] = {
        {"a line", [&] { return file.ReadCString(line); }, kSuccess, 3},
        {"two bytes", [&] { return file.ReadBytes(bytes, 2); }, kSuccess, 5},
        {"a read cut short by the end", [&] { return file.ReadBytes(bytes, 8); }, kSuccess, 8},
        {"a read at the end", [&] { return file.ReadBytes(bytes, 1); }, kStreamError, 8},
        {"a write at the end", [&] { return file.WriteBytes("xyz", 3); }, kSuccess, 11},
        {"a seek back", [&] { return file.Seek(1); }, kSuccess, 1},
        {"a write inside", [&] { return file.WriteU8('B'); }, kSuccess, 2},
        {"a seek past the end", [&] { return file.Seek(20); }, kSuccess, 20},
        {"a refused seek", [&] { return file.Seek(-1); }, kStreamError, 20},
        {"a rewind", [&] { return file.Rewind(); }, kSuccess, 0},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.move);
        EXPECT_EQ(move.run(), move.result);
        EXPECT_EQ(file.Tell(), move.at);
        // Looking past the line end is allowed only if the descriptor is put back: after the first
        // line it must stand at 3, just behind the LF, and not further on.
        EXPECT_EQ(descriptorAt(file), move.at);
    }
    EXPECT_EQ(file.Close(), kSuccess);

    // The file now holds "aB", LF, "cdefgxyz". Offset 4 is therefore the d, and three bytes from
    // there end at 7.
    const int fd = ::open(Name().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    zCFile adopted;
    ASSERT_EQ(adopted.Adopt(fd), kSuccess);
    EXPECT_EQ(adopted.Tell(), 4);
    ASSERT_EQ(adopted.ReadBytes(bytes, 3), kSuccess);
    EXPECT_EQ(std::string(bytes, 3), "def");
    EXPECT_EQ(adopted.Tell(), 7);
    EXPECT_EQ(descriptorAt(adopted), 7);
}

// Crosses both the 31-bit and the 32-bit limit in one file, to show which calls keep the full
// value, which cut it and which refuse.
TEST_F(FileTest, PositionsAreSixtyFourBit) {
    OpenForWriting();
    ASSERT_EQ(file.WriteBytes("abcdef", 6), kSuccess);
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Seek(2), kSuccess);
    // Overwriting inside the file must not change its length, so the end is still at 6 afterwards.
    EXPECT_EQ(file.WriteU8('X'), kSuccess);
    EXPECT_EQ(file.SeekToEnd(), kSuccess);
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Seek(-1), kStreamError);
    // Beyond 4 GB: the file is sparse, so this costs no disk.
    const int64_t far = (int64_t{5} << 30) + 3;
    ASSERT_EQ(file.Seek(far), kSuccess);
    int64_t at = 0;
    EXPECT_EQ(file.GetPosition64(&at), kSuccess);
    EXPECT_EQ(at, far);
    uint32_t low = 0;
    // The 32-bit call reports success although the value does not fit, and gives the low half:
    // 5368709123 becomes 1073741827. Code that may meet large files needs GetPosition64.
    EXPECT_EQ(file.GetPosition(&low), kSuccess);
    EXPECT_EQ(low, static_cast<uint32_t>(far));
    ASSERT_EQ(file.WriteU8(1), kSuccess);
    // One byte written at offset far makes the file far + 1 bytes long, the gap included.
    EXPECT_EQ(file.GetLength64(), far + 1);
    EXPECT_EQ(file.GetLength(), -1) << "too long for 31 bits";
    EXPECT_EQ(file.IsAtEnd(), 1);
    ASSERT_EQ(file.Seek(3), kSuccess);
    uint8_t gap = 7;
    // The stream was opened for writing only, so it has to be reopened before the gap can be read.
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadOnly), kSuccess);
    // Offset 6 is the first byte after "abcdef", so it lies in the part that was never written.
    ASSERT_EQ(file.Seek(6), kSuccess);
    EXPECT_EQ(file.ReadU8(&gap), kSuccess);
    EXPECT_EQ(gap, 0) << "the gap reads as zero bytes";
    EXPECT_EQ(kSuccess, file.Close());
    std::remove(Name().c_str());
}

// A text and the lines it must be split into, each with the line end the reader is to return.
struct LineRow {
    const char* name;
    std::u16string units;
    std::vector<std::u16string> lines;
};

// Reads lines until the end, returning them.
std::vector<std::u16string> ReadLines(zCStream& s, zResult (zCStream::*read)(zCString&)) {
    std::vector<std::u16string> lines;
    zCString line;
    // The bound ends the test when a reader reports success without moving forward, which would
    // otherwise loop for ever.
    for (int guard = 0; guard < 1000 && !s.IsAtEnd(); ++guard) {
        EXPECT_EQ((s.*read)(line), kSuccess);
        lines.push_back(TextOf(line));
    }
    return lines;
}

// A line end is LF, CR or either pair, and comes back as a single LF; a zero unit ends a line and
// is dropped.
TEST_F(FileTest, Utf16LineEnds) {
    // Pairs are joined only when the two units differ: in "a\r\rb" the second CR is no partner to
    // the first, so it ends an empty line of its own. A CR as the last unit of the file stays a
    // CR.
    const LineRow rows[] = {
        {"LF", u"a\nb", {u"a\n", u"b"}},
        {"CR LF", u"a\r\nb", {u"a\n", u"b"}},
        {"LF CR", u"a\n\rb", {u"a\n", u"b"}},
        {"lone CR becomes LF", u"a\rb", {u"a\n", u"b"}},
        {"CR CR is two lines", u"a\r\rb", {u"a\n", u"\n", u"b"}},
        {"LF LF is two lines", u"a\n\nb", {u"a\n", u"\n", u"b"}},
        {"zero unit", std::u16string(u"a\0b", 3), {u"a", u"b"}},
        {"final lone CR stays", u"a\r", {u"a\r"}},
        {"final LF", u"a\n", {u"a\n"}},
        {"marks removed anywhere", u"\uFEFFa\uFEFFb\n", {u"ab\n"}},
    };
    for (const LineRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The stream is still open from the previous row; the Open inside the helper moves it to
        // the new content.
        OpenWith(LittleEndianUnits(row.units));
        EXPECT_EQ(ReadLines(file, &zCStream::ReadString), row.lines);
    }
}

// U+00FF and U+FF21 are in the text because their bytes tell apart a true swap of each unit from
// merely dropping a zero byte, which would be enough for plain ASCII.
TEST_F(FileTest, BigEndianTextIsSwappedUnitForUnit) {
    // FE FF, then big-endian a, U+00FF, U+FF21, LF; then the little-endian mark
    // switches back.
    OpenWith({0xFE, 0xFF, 0x00, 'a', 0x00, 0xFF, 0xFF, 0x21, 0x00, 0x0A,
              0x00, 'b', 0x00, 0x0A, 0xFF, 0xFE, 'c', 0x00});
    zCString line;
    ASSERT_EQ(file.ReadString(line), kSuccess);
    EXPECT_EQ(TextOf(line), u"a\u00FF\uFF21\n");
    EXPECT_EQ(file.IsSwappingUTF16(), 1);
    ASSERT_EQ(file.ReadString(line), kSuccess);
    EXPECT_EQ(TextOf(line), u"b\n") << "the flag holds for later lines";
    ASSERT_EQ(file.ReadString(line), kSuccess);
    EXPECT_EQ(TextOf(line), u"c");
    // The mark FF FE stands before the c, so the read that returns c has also cleared the flag.
    EXPECT_EQ(file.IsSwappingUTF16(), 0);
}

TEST_F(FileTest, LinesLongerThanABlockComeBackWhole) {
    // With 1023 units before it, the CR is unit 1024 and its LF unit 1025, so a reader working in
    // blocks of 1024 units must join the pair across the boundary. The larger sizes need more than
    // one block for a line.
    for (size_t before : {1023u, 1024u, 1500u, 5000u}) {
        SCOPED_TRACE(before);
        std::u16string text(before, u'x');
        // One odd character in the middle makes a misplaced block visible, which a run of equal
        // letters would hide.
        text[before / 2] = u'\u00E9';
        OpenWith(LittleEndianUnits(text + u"\r\nnext"));
        EXPECT_EQ(ReadLines(file, &zCStream::ReadString),
                  (std::vector<std::u16string>{text + u"\n", u"next"}));

        std::string bytes(before, 'y');
        // The 8-bit case uses LF CR, because its reader returns the first end byte as it is; LF
        // first keeps the expected text the same as above.
        bytes += "\n\rz";
        OpenWith(ByteVector(bytes.begin(), bytes.end()));
        EXPECT_EQ(ReadLines(file, &zCStream::ReadCString),
                  (std::vector<std::u16string>{std::u16string(before, u'y') + u"\n", u"z"}));
    }
}

// Unlike the UTF-16 reader, this one does not turn CR into LF. It returns the first byte of a pair
// and swallows the second, so CR LF comes back as a lone CR.
TEST_F(FileTest, EightBitLinesKeepTheirFirstEndByte) {
    // The bytes are decoded as Mac OS Roman, where 8A is U+00E4 and A5 is the bullet U+2022.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    } rows[] = {
        {"LF", "a\nb", {u"a\n", u"b"}},
        {"CR stays CR", "a\rb", {u"a\r", u"b"}},
        {"CR LF", "a\r\nb", {u"a\r", u"b"}},
        {"LF CR", "a\n\rb", {u"a\n", u"b"}},
        {"zero", std::string("a\0b", 3), {u"a", u"b"}},
        {"Mac OS Roman", "\x8A\xA5\n", {u"\u00E4\u2022\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenWith(ByteVector(row.bytes.begin(), row.bytes.end()));
        EXPECT_EQ(ReadLines(file, &zCStream::ReadCString), row.lines);
    }
}

// With the mode set, the UTF-16 calls WriteString and ReadString themselves work on 8-bit text.
// The mode belongs to the stream object and not to the open file.
TEST_F(FileTest, TextModeEightHandsOverToEightBitText) {
    OpenForWriting();
    file.SetTextMode8(1);
    ASSERT_EQ(file.WriteString(zCString(u"\u00E4b"), 1), kSuccess);
    // Four bytes in all: U+00E4 as 8A, the b, and the line end as LF CR.
    EXPECT_EQ(Written(), (ByteVector{0x8A, 'b', '\n', '\r'}));
    ASSERT_EQ(file.Open(TextPath(Name()), zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(file.IsTextMode8(), 1) << "survives Close and Open";
    zCString line;
    ASSERT_EQ(file.ReadString(line), kSuccess);
    EXPECT_EQ(TextOf(line), u"\u00E4b\n");
}

// This reader ends only at a CR and returns neither the CR nor its LF. An LF that does not follow
// such a CR is ordinary text.
TEST_F(FileTest, ReadStringToCR) {
    OpenWith(LittleEndianUnits(u"\uFEFFab\r\ncd\nx\r\ne"));
    zCString text;
    ASSERT_EQ(file.ReadStringToCR(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"ab");
    // The mark, a, b and the CR take two bytes each, so the position is 8 and the LF is still
    // unread. It is the next call that skips it.
    EXPECT_EQ(file.Tell(), 8);
    ASSERT_EQ(file.ReadStringToCR(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"cd\nx") << "the LF left by the pair is skipped, later ones kept";
    ASSERT_EQ(file.ReadStringToCR(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"e");
    EXPECT_EQ(file.IsAtEnd(), 1);
    EXPECT_EQ(file.ReadStringToCR(text), kStreamError);
}

TEST_F(FileTest, WritesText) {
    // The newline is written as LF and then CR, in that order, in both widths. U+20AC becomes AC
    // 20 in UTF-16, and U+00E9 becomes 8E in Mac OS Roman.
    const struct {
        const char* name;
        std::u16string text;
        int32_t newline;
        int32_t eightBit;
        ByteVector bytes;
    } rows[] = {
        {"empty with newline", u"", 1, 0, {0x0A, 0, 0x0D, 0}},
        {"empty without", u"", 0, 0, {}},
        {"utf-16 line", u"a\u20AC", 1, 0, {'a', 0, 0xAC, 0x20, 0x0A, 0, 0x0D, 0}},
        {"8-bit line", u"\u00E9!", 1, 1, {0x8E, '!', '\n', '\r'}},
        {"8-bit no newline", u"ab", 0, 1, {'a', 'b'}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenForWriting();
        zCString text(row.text.c_str());
        zResult result = row.eightBit ? file.WriteCString(text, row.newline)
                                      : file.WriteString(text, row.newline);
        EXPECT_EQ(result, kSuccess);
        EXPECT_EQ(TextOf(text), row.text) << "the caller's text is untouched";
        EXPECT_EQ(Written(), row.bytes);
    }
}

// An empty file must give an error and not a successful empty line, which is how a caller tells
// the end from a blank line.
TEST_F(FileTest, LineReadsAtTheEndGive16) {
    OpenWith({});
    zCString text;
    EXPECT_EQ(file.ReadString(text), kStreamError);
    EXPECT_EQ(file.ReadCString(text), kStreamError);
    EXPECT_EQ(file.ReadStringToCR(text), kStreamError);
}

}  // namespace
