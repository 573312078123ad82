/*
 * Exercises the stream that keeps its data in a memory block, either its own or one lent by the
 * caller. The checks look at two sizes side by side: the stream's length, and the block's count,
 * which includes spare room for growth. Reads and writes are also followed through the position,
 * which must stay within the length even when the block changes underneath. Allocation failures
 * are forced with FailingAlloc, to show that a failed call leaves data, length and position as
 * they were. One test passes the finished bytes to a disk file to show that both streams share a
 * layout.
 */
#include "framework/core/stream/zCMemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCString.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/StringUnits.h"

namespace {

// Copies up to the stream's length and not up to the block's count, since the rest of the block is
// spare room and no data.
ByteVector Content(zCMemFile& s) {
    const CMemBlock* b = s.GetBlock();
    return ByteVector(b->data, b->data + s.GetSize());
}

// A caller's block holding the bytes.
struct Block {
    // The block is exactly as large as the bytes, with no spare room and no terminator added,
    // which the tests for missing terminators and short reads depend on.
    explicit Block(const ByteVector& bytes) : block(static_cast<uint32_t>(bytes.size())) {
        // An empty vector may give a null pointer, which memcpy does not allow even for a length
        // of 0.
        if (!bytes.empty()) std::memcpy(block.data, bytes.data(), bytes.size());
    }
    CMemBlock block;
};

// Length and capacity are separate: the block already has 2048 bytes, yet the stream is empty and
// a read fails as it does at any end.
TEST(MemFileTest, NewStreamIsEmptyAndWritable) {
    zCMemFile s;
    EXPECT_EQ(s.GetKind(), zCStream::kKindMemory);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetLength64(), 0);
    EXPECT_EQ(s.IsAtEnd(), 1);
    uint8_t b = 0;
    EXPECT_EQ(s.ReadU8(&b), kStreamError);
    ASSERT_NE(s.GetBlock(), nullptr);
    EXPECT_EQ(s.GetBlock()->count, 2048u);
}

// Growth sets the capacity to the needed length plus 2048: 3000 bytes give 5048.
TEST(MemFileTest, GrowsWithTwoKilobytesToSpare) {
    zCMemFile s;
    ByteVector bytes(3000, 0xAA);
    ASSERT_EQ(s.WriteBytes(bytes.data(), 3000), kSuccess);
    EXPECT_EQ(s.GetBlock()->count, 5048u);
    EXPECT_EQ(s.GetBlock()->data[5047], 0) << "the block's last byte";
    EXPECT_EQ(s.GetSize(), 3000);
    EXPECT_EQ(s.Tell(), 3000);
    ASSERT_EQ(s.WriteBytes(bytes.data(), 2000), kSuccess);
    EXPECT_EQ(s.GetBlock()->count, 5048u) << "5000 fits without a resize";
    EXPECT_EQ(s.GetSize(), 5000);
    // 5000 + 48 is exactly 5048. The block grows as soon as the length reaches the capacity, not
    // only when it passes it, so some room is left after every write here.
    ASSERT_EQ(s.WriteBytes(bytes.data(), 48), kSuccess);
    EXPECT_EQ(s.GetBlock()->count, 5048u + 2048u) << "reaching the capacity grows";
}

// Many small writes: the block shows 2048 bytes to spare at every growth, as ever, while
// its storage is copied only a logarithmic number of times.
TEST(MemFileTest, SmallWritesReallocateRarely) {
    zCMemFile s;
    const uint8_t piece[16] = {};
    // The limit is far above what the loop can use, so nothing fails and the object serves only as
    // a counter.
    FailingAlloc counting(1 << 30);
    // The shown count rises once per 2048 bytes, or 128 writes, about 781 times in all. The limit
    // of 40 allocation calls therefore fails if every visible growth allocates anew.
    for (int32_t i = 0; i < 100000; ++i) {
        const uint32_t before = s.GetBlock()->count;
        ASSERT_EQ(s.WriteBytes(piece, 16), kSuccess);
        const uint32_t after = s.GetBlock()->count;
        if (after != before) {
            ASSERT_EQ(after, s.GetSize() + 2048) << "write " << i;
            ASSERT_EQ(s.GetBlock()->data[after - 1], 0) << "write " << i;
        }
    }
    EXPECT_EQ(s.GetSize(), 1600000);
    EXPECT_LE(FailingAlloc::Calls(), 40) << "1.6 MB in 16-byte pieces";
}

// Seeking past the end lengthens the stream at once, without a write.
TEST(MemFileTest, SeekPastTheEndLengthens) {
    zCMemFile s;
    EXPECT_EQ(s.Seek(5000), kSuccess);
    EXPECT_EQ(s.GetSize(), 5000);
    EXPECT_EQ(s.Tell(), 5000);
    // The disk stream answers kStreamError to the same call. Here it is kBadParameter, and the
    // position stays.
    EXPECT_EQ(s.Seek(-1), kBadParameter);
    EXPECT_EQ(s.Tell(), 5000);
    EXPECT_EQ(s.Seek(int64_t{1} << 40), kOutOfMemory) << "beyond what a block can hold";
    EXPECT_EQ(s.GetSize(), 5000);
    EXPECT_EQ(s.Seek(10), kSuccess);
    EXPECT_EQ(s.GetSize(), 5000) << "seeking back does not shorten";
    EXPECT_EQ(s.SeekToEnd(), kSuccess);
    EXPECT_EQ(s.Tell(), 5000);
    EXPECT_EQ(s.Rewind(), kSuccess);
    EXPECT_EQ(s.Tell(), 0);
}

// Text in memory is ended by a zero, not by a line end. "ab" takes 4 bytes, LF CR 4 and the zero
// unit 2, so the second text starts at 10; its one character and zero byte end at 12. The line end
// comes back as part of the text.
TEST(MemFileTest, ZeroTerminatedText) {
    zCMemFile s;
    ASSERT_EQ(s.WriteString(zCString(u"ab"), 1), kSuccess);
    EXPECT_EQ(Content(s), (ByteVector{'a', 0, 'b', 0, 0x0A, 0, 0x0D, 0, 0, 0}));
    ASSERT_EQ(s.WriteCString(zCString(u"\u00E4"), 0), kSuccess);
    ASSERT_EQ(s.Rewind(), kSuccess);
    zCString text;
    ASSERT_EQ(s.ReadString(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"ab\n\r");
    EXPECT_EQ(s.Tell(), 10);
    ASSERT_EQ(s.ReadCString(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"\u00E4");
    EXPECT_EQ(s.Tell(), 12);
}

TEST(MemFileTest, ReadStringTakesUnitsAsTheyAre) {
    // In a disk file the unit U+FFFE would switch byte swapping on. The length of 5 is given
    // explicitly so that the closing zero is part of the data.
    Block b(LittleEndianUnits(std::u16string(u"\uFFFEx\r\n\0", 5)));
    zCMemFile s(&b.block);
    zCString text;
    ASSERT_EQ(s.ReadString(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"\uFFFEx\r\n");
    EXPECT_EQ(s.IsSwappingUTF16(), 0);
}

// Running out of data is an error, but the text read so far is still handed over. The position
// ends on the last byte: 2 of 3 in the first case, 4 of 5 in the second, where the odd byte cannot
// form a unit.
TEST(MemFileTest, TextWithoutTerminatorGives16) {
    {
        Block b({'a', 'b', 'c'});
        zCMemFile s(&b.block);
        zCString text;
        EXPECT_EQ(s.ReadCString(text), kStreamError);
        EXPECT_EQ(TextOf(text), u"abc");
        EXPECT_EQ(s.Tell(), 2);
    }
    {
        Block b({'a', 0, 'b', 0, 'c'});
        zCMemFile s(&b.block);
        zCString text;
        EXPECT_EQ(s.ReadString(text), kStreamError);
        EXPECT_EQ(TextOf(text), u"ab");
        EXPECT_EQ(s.Tell(), 4);
    }
}

// This reader does heed the mark, unlike ReadString on the same kind of stream. Mark, two letters
// and CR end at 8; the second call skips the swapped LF and reads z up to the end.
TEST(MemFileTest, ReadStringToCRSwapsBigEndianText) {
    Block b({0xFE, 0xFF, 0x00, 0xFF, 0x00, 'a', 0x00, 0x0D, 0x00, 0x0A, 0x00, 'z'});
    zCMemFile s(&b.block);
    zCString text;
    ASSERT_EQ(s.ReadStringToCR(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"\u00FFa");
    EXPECT_EQ(s.Tell(), 8);
    ASSERT_EQ(s.ReadStringToCR(text), kSuccess);
    EXPECT_EQ(TextOf(text), u"z");
    EXPECT_EQ(s.IsAtEnd(), 1);
}

TEST(MemFileTest, ShortReadCopiesWhatIsLeft) {
    Block b({1, 2, 3});
    zCMemFile s(&b.block);
    EXPECT_EQ(s.GetSize(), 3) << "the whole block is data";
    // The three bytes replace the low three of 0xAABBCCDD, and the top byte AA stays, giving
    // 0xAA030201.
    uint32_t v = 0xAABBCCDD;
    EXPECT_EQ(s.ReadU32(&v), kSuccess);
    EXPECT_EQ(v, 0xAA030201u);
    EXPECT_EQ(s.ReadU32(&v), kStreamError);
}

TEST(MemFileTest, GrowsTheCallersBlockAndLeavesItAlive) {
    Block b({1, 2});
    {
        // The inner scope destroys the stream before the checks, so they prove that it neither
        // frees the lent block nor takes the new bytes with it.
        zCMemFile s(&b.block);
        ASSERT_EQ(s.SeekToEnd(), kSuccess);
        ASSERT_EQ(s.WriteU16(0x0403), kSuccess);
    }
    // The block starts full, so the write has to grow it. The count is only bounded from below
    // because growth may leave spare room.
    ASSERT_GE(b.block.count, 4u);
    EXPECT_EQ(ByteVector(b.block.data, b.block.data + 4), (ByteVector{1, 2, 3, 4}));
}

// The block can be resized from outside, so the stream must not rely on a remembered length. Both
// length and position drop from 1000 to the new count of 10.
TEST(MemFileTest, LengthFollowsABlockShrunkBehindItsBack) {
    zCMemFile s;
    ASSERT_EQ(s.Seek(1000), kSuccess);
    ASSERT_EQ(s.GetBlock()->Resize(10, 0), 1);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.IsAtEnd(), 1);
}

// A stream given no block refuses data calls with kInvalidFile, but Seek and Extend with
// kBadParameter. GetSize says 0 where GetLength64 says -1, so only the latter tells a missing
// block from an empty one.
TEST(MemFileTest, NoBlockNoData) {
    zCMemFile s(nullptr);
    uint8_t b = 0;
    zCString text;
    int64_t at = 0;
    EXPECT_EQ(s.ReadU8(&b), kInvalidFile);
    EXPECT_EQ(s.WriteU8(1), kInvalidFile);
    EXPECT_EQ(s.ReadString(text), kInvalidFile);
    EXPECT_EQ(s.WriteString(text, 1), kInvalidFile);
    EXPECT_EQ(s.GetPosition64(&at), kInvalidFile);
    EXPECT_EQ(s.Seek(0), kBadParameter);
    EXPECT_EQ(s.Extend(1), kBadParameter);
    EXPECT_EQ(s.IsAtEnd(), 1);
    EXPECT_EQ(s.Tell(), -1);
    EXPECT_EQ(s.GetLength64(), -1);
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(MemFileTest, FailedGrowthChangesNothing) {
    zCMemFile s;
    ASSERT_EQ(s.WriteBytes("abc", 3), kSuccess);
    // From here on no allocation through the hooks succeeds. Each request below exceeds the 2048
    // bytes at hand and so must try to grow.
    FailingAlloc fail(0);
    ByteVector big(4000, 1);
    EXPECT_EQ(s.WriteBytes(big.data(), 4000), kOutOfMemory);
    EXPECT_EQ(s.Seek(9000), kOutOfMemory);
    EXPECT_EQ(s.Extend(5000), kOutOfMemory);
    EXPECT_EQ(s.GetSize(), 3);
    EXPECT_EQ(s.Tell(), 3);
    EXPECT_EQ(s.GetBlock()->count, 2048u);
}

// A stream of its own whose block memory could not give (the block, or its bytes) tells
// memory to every call that needs the data, not a damaged or missing stream.
TEST(MemFileTest, OwnBlockMemoryCouldNotGiveAnswersMemory) {
    // With 0 the block itself cannot be made; with 1 the block exists but its bytes do not.
    for (int successes : {0, 1}) {
        SCOPED_TRACE(successes);
        FailingAlloc fail(successes);
        zCMemFile s;
        uint8_t b = 0;
        EXPECT_EQ(s.WriteU8(1), kOutOfMemory);
        EXPECT_EQ(s.ReadU8(&b), kOutOfMemory);
        EXPECT_EQ(s.Seek(4), kOutOfMemory);
        EXPECT_EQ(s.Extend(1), kOutOfMemory);
        // A bad position is reported as such even when memory is short, so the argument is judged
        // first.
        EXPECT_EQ(s.Seek(-1), kBadParameter);
        EXPECT_EQ(s.GetSize(), 0);
    }
}

// The memory bytes go to disk as they are, with no header, and the disk stream reads them back in
// the same order and widths: 4, 4, 8 and 4 bytes.
TEST(MemFileTest, MemoryImageReadsBackThroughAFile) {
    zCMemFile s;
    ASSERT_EQ(s.WriteI32(-2), kSuccess);
    ASSERT_EQ(s.WriteFloat(0.5f), kSuccess);
    ASSERT_EQ(s.WriteU64(0x0102030405060708ULL), kSuccess);
    ASSERT_EQ(s.WriteBool(1), kSuccess);
    TempFolder folder;
    WriteWholeFile(folder.File("m"), Content(s));
    zCFile f;
    ASSERT_EQ(f.Open(TextPath(folder.File("m")), zCFile::kReadOnly), kSuccess);
    int32_t i = 0, flag = 0;
    float x = 0;
    uint64_t u = 0;
    EXPECT_EQ(f.ReadI32(&i), kSuccess);
    EXPECT_EQ(f.ReadFloat(&x), kSuccess);
    EXPECT_EQ(f.ReadU64(&u), kSuccess);
    EXPECT_EQ(f.ReadBool(&flag), kSuccess);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(u, 0x0102030405060708ULL);
    EXPECT_EQ(flag, 1);
}

TEST(MemFileTest, HeapStreamUsesTheAllocationHooks) {
    zCStream* s = new zCMemFile;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->WriteU8(1), kSuccess);
    // Deletes through the base class pointer, which relies on a virtual destructor in zCStream.
    delete s;
    FailingAlloc fail(0);
    // A failed new gives null here where the standard one would throw, so code that creates these
    // streams on the heap has to test the pointer.
    EXPECT_EQ(new zCMemFile, nullptr);
}

}  // namespace
