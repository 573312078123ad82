/*
 * Checks the bytes that the chunk writers leave on a stream: a 4-byte tag, an 8-byte size, both
 * low byte first, then the payload the size counts. The tests write into memory files or temporary
 * disk files, and the expected bytes are put together with Header and Cat. ChunkTestImage and
 * SaveImage let WriteImageChunk's size patching and its failures be driven without a real encoder.
 * The last test walks several chunks as a reader would, relying on tag and size alone.
 */
#include "framework/core/stream/zChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCFRect.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

// A stand-in image and its saver, found by WriteImageChunk beside the image's type.
struct ChunkTestImage {
    // Goes to the stream unchanged, so its length is the payload size the chunk has to record.
    ByteVector encoded;
    // Returned once the bytes are out, which imitates an encoder that fails with part of its
    // output already on the stream.
    zResult failWith = kSuccess;
};

// Found by argument-dependent lookup, because it shares the global namespace with ChunkTestImage;
// moving just one of the two into another namespace would break the call inside WriteImageChunk.
zResult SaveImage(zCStream* stream, const ChunkTestImage& image, const zCString& type) {
    // The null check comes first, since a u16string can't be built from a null pointer. A refused
    // type fails before any image byte is written.
    if (!type.Data() || std::u16string(type.Data()) != u"PNG") return kBadParameter;
    zResult result = stream->WriteBytes(image.encoded.data(), static_cast<int32_t>(image.encoded.size()));
    // A failed write takes precedence over failWith.
    return result ? result : image.failWith;
}

namespace {

// The length comes from the file's size and not from its block. The file must have a block, so
// this can't be used on one made from nullptr.
ByteVector Content(zCMemFile& s) {
    return ByteVector(s.GetBlock()->data, s.GetBlock()->data + s.GetSize());
}

// Shifts the bytes out low end first, so the result doesn't depend on the machine's byte order.
// Header(7, 4) gives 7, 0, 0, 0, then 4 and seven zeros.
ByteVector Header(uint32_t tag, int64_t size) {
    ByteVector b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i)));
    return b;
}

// The first part is taken by value and extended, so calls can be nested to join more than two
// parts.
ByteVector Cat(ByteVector a, const ByteVector& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first row spells out all its bytes, so the layout is also checked without the Header helper.
// Points go out x then y, but rectangles put the vertical value first: zCRect(1, 2, 3, 4) becomes
// 2, 1, 4, 3. The frect row does the same with each of its two points and keeps the second as
// given, 0 then 0.5.
TEST(ChunkTest, ValueChunksLayOutTagSizeAndPayload) {
    // These values have exact binary forms, so comparing bytes involves no rounding.
    const float three[3] = {1.0f, -2.0f, 0.5f};
    const struct {
        const char* name;
        std::function<zResult(zCStream*)> write;
        ByteVector bytes;
    } rows[] = {
        {"u32", [](zCStream* s) { return WriteU32Chunk(s, 0xFF003003, 0xFF102030); },
         {0x03, 0x30, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 0x30, 0x20, 0x10, 0xFF}},
        {"i32", [](zCStream* s) { return WriteI32Chunk(s, 7, -2); },
         Cat(Header(7, 4), {0xFE, 0xFF, 0xFF, 0xFF})},
        {"u64", [](zCStream* s) { return WriteU64Chunk(s, 7, 0x0807060504030201ULL); },
         Cat(Header(7, 8), {1, 2, 3, 4, 5, 6, 7, 8})},
        {"i64", [](zCStream* s) { return WriteI64Chunk(s, 7, -1); },
         Cat(Header(7, 8), ByteVector(8, 0xFF))},
        {"i8", [](zCStream* s) { return WriteI8Chunk(s, 7, -1); }, Cat(Header(7, 1), {0xFF})},
        {"u8", [](zCStream* s) { return WriteU8Chunk(s, 7, 0x42); }, Cat(Header(7, 1), {0x42})},
        {"float", [](zCStream* s) { return WriteFloatChunk(s, 7, 1.0f); },
         Cat(Header(7, 4), {0, 0, 0x80, 0x3F})},
        {"double", [](zCStream* s) { return WriteDoubleChunk(s, 7, 2.0); },
         Cat(Header(7, 8), {0, 0, 0, 0, 0, 0, 0, 0x40})},
        {"point x then y", [](zCStream* s) { return WritePointChunk(s, 7, zCPoint(1, -1)); },
         Cat(Header(7, 8), {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"fpoint", [](zCStream* s) { return WriteFPointChunk(s, 7, zCFPoint(1.0f, 2.0f)); },
         Cat(Header(7, 8), {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40})},
        {"float3", [&](zCStream* s) { return WriteFloat3Chunk(s, 7, three); },
         Cat(Header(7, 12), {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F})},
        {"rect top, left, bottom, right", [](zCStream* s) { return WriteRectChunk(s, 7, zCRect(1, 2, 3, 4)); },
         Cat(Header(7, 16), {2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0})},
        {"frect", [](zCStream* s) { return WriteFRectChunk(s, 7, zCFRect(zCFPoint(1.0f, 2.0f), zCFPoint(0.5f, 0.0f))); },
         Cat(Header(7, 16), {0, 0, 0, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x3F})},
        {"data", [](zCStream* s) { return WriteDataChunk(s, 7, "xyz", 3); }, Cat(Header(7, 3), {'x', 'y', 'z'})},
        {"data of 0 bytes", [](zCStream* s) { return WriteDataChunk(s, 7, "", 0); }, Header(7, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zCMemFile s;
        ASSERT_EQ(row.write(&s), kSuccess);
        EXPECT_EQ(Content(s), row.bytes);
        // The position must end up behind the payload, or the next chunk would overwrite this one.
        EXPECT_EQ(s.Tell(), static_cast<int64_t>(row.bytes.size()));
    }
}

// A null data pointer is refused even with length 0, whereas the table above shows "" with length
// 0 writing a bare header. The size check at the end proves that no refused call left a header
// behind.
TEST(ChunkTest, NullArgumentsWriteNothing) {
    zCMemFile s;
    EXPECT_EQ(WriteU32Chunk(nullptr, 1, 2), kBadParameter);
    EXPECT_EQ(WriteStringChunk(nullptr, 1, zCString(u"a")), kBadParameter);
    EXPECT_EQ(WriteDataChunk(&s, 1, nullptr, 0), kBadParameter);
    EXPECT_EQ(WriteDataChunk(&s, 1, "a", -1), kBadParameter);
    EXPECT_EQ(WriteImageChunk(static_cast<zCStream*>(nullptr), 1, ChunkTestImage{}, zCString(u"PNG")),
              kBadParameter);
    EXPECT_EQ(s.GetSize(), 0);
}

// A memory file made from nullptr can't be written to, and each kind of writer hands its
// kInvalidFile back unchanged.
TEST(ChunkTest, FailuresAreReturned) {
    zCMemFile none(nullptr);
    EXPECT_EQ(WriteU32Chunk(&none, 1, 2), kInvalidFile);
    EXPECT_EQ(WriteStringChunk(&none, 1, zCString(u"a")), kInvalidFile);
    EXPECT_EQ(WriteImageChunk(&none, 1, ChunkTestImage{{1}}, zCString(u"PNG")), kInvalidFile);
}

// The payload is the text, then 0x0A and 0x0D, and in a memory file also a terminating zero. "ab"
// thus takes (2 + 2) * 2 = 8 bytes on disk and 10 in memory, or 4 and 5 in 8-bit mode.
TEST(ChunkTest, StringChunkOnEachKindOfStream) {
    TempFolder folder;
    const std::string name = folder.File("s");
    const zCString ab(u"ab");
    {
        zCFile f;
        ASSERT_EQ(f.Open(TextPath(name), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(WriteStringChunk(&f, 9, ab), kSuccess);
        EXPECT_EQ(kSuccess, f.Close());
        EXPECT_EQ(ReadWholeFile(name), Cat(Header(9, 8), {'a', 0, 'b', 0, 0x0A, 0, 0x0D, 0}));
    }
    {
        zCFile f;
        ASSERT_EQ(f.Open(TextPath(name), zCFile::kWriteTruncate), kSuccess);
        f.SetTextMode8(1);
        ASSERT_EQ(WriteStringChunk(&f, 9, ab), kSuccess);
        // The character is two UTF-16 units but converts to a single '?', so the size is 1 + 2 =
        // 3. A size taken from the unit count would be 4 and send a reader one byte too far.
        ASSERT_EQ(WriteStringChunk(&f, 9, zCString(u"\U0001F600")), kSuccess);
        EXPECT_EQ(kSuccess, f.Close());
        EXPECT_EQ(ReadWholeFile(name),
                  Cat(Cat(Header(9, 4), {'a', 'b', 0x0A, 0x0D}), Cat(Header(9, 3), {'?', 0x0A, 0x0D})))
            << "the size counts the converted bytes";
    }
    {
        zCMemFile m;
        ASSERT_EQ(WriteStringChunk(&m, 9, ab), kSuccess);
        EXPECT_EQ(Content(m), Cat(Header(9, 10), {'a', 0, 'b', 0, 0x0A, 0, 0x0D, 0, 0, 0}));
        m.SetTextMode8(1);
        // The second chunk overwrites the first, which took 22 bytes, so the position and not the
        // whole content tells how much was written this time.
        ASSERT_EQ(m.Rewind(), kSuccess);
        ASSERT_EQ(WriteStringChunk(&m, 9, ab), kSuccess);
        EXPECT_EQ(m.Tell(), 12 + 5);
    }
}

TEST(ChunkTest, StringChunkReadsBackAsALine) {
    TempFolder folder;
    zCFile f;
    ASSERT_EQ(f.Open(TextPath(folder.File("s")), zCFile::kReadWrite), kSuccess);
    ASSERT_EQ(WriteStringChunk(&f, 9, zCString(u"hello")), kSuccess);
    // Just behind the header the payload reads as an ordinary line: the line feed stays in the
    // text and the 0x0D after it is consumed, which is why the file is then at its end.
    ASSERT_EQ(f.Seek(kChunkHeaderSize), kSuccess);
    zCString line;
    ASSERT_EQ(f.ReadString(line), kSuccess);
    EXPECT_EQ(std::u16string(line.Data()), u"hello\n");
    EXPECT_EQ(f.IsAtEnd(), 1);
}

// The size is known only after the saver has run, so it is filled in afterwards. The byte in front
// catches a patch that seeks from the start of the stream instead of the start of the chunk.
TEST(ChunkTest, ImageChunkPatchesItsSize) {
    zCMemFile s;
    ASSERT_EQ(s.WriteU8(0xEE), kSuccess);  // the chunk need not start at 0
    ChunkTestImage image{ByteVector(3000, 0x5A)};
    ASSERT_EQ(WriteImageChunk(&s, 0xFF003010, image, zCString(u"PNG")), kSuccess);
    EXPECT_EQ(s.Tell(), 1 + 12 + 3000);
    ByteVector bytes = Content(s);
    EXPECT_EQ(ByteVector(bytes.begin() + 1, bytes.begin() + 13), Header(0xFF003010, 3000));
    EXPECT_EQ(bytes.size(), 1u + 12 + 3000);
}

// Nothing is rolled back when the saver fails: the header keeps size 0 and the bytes already
// written stay behind it. Such a stream can't be walked any more, since a reader would take 1, 2,
// 3 for the start of the next header.
TEST(ChunkTest, FailedImageLeavesSizeZero) {
    zCMemFile s;
    ChunkTestImage image{{1, 2, 3}, kStreamError};
    EXPECT_EQ(WriteImageChunk(&s, 5, image, zCString(u"PNG")), kStreamError);
    EXPECT_EQ(Content(s), Cat(Header(5, 0), {1, 2, 3}));
    // The header is out before the saver sees the type, so even a refused type leaves 12 bytes.
    zCMemFile t;
    EXPECT_EQ(WriteImageChunk(&t, 5, image, zCString(u"BMPX")), kBadParameter);
    EXPECT_EQ(Content(t), Header(5, 0));
}

// The 17-byte image shows that chunks follow one another without padding. One wrong size would
// make the next tag come from the wrong place and spoil the list of tags.
TEST(ChunkTest, ReadersSkipChunksBySize) {
    zCMemFile s;
    ASSERT_EQ(WriteStringChunk(&s, 1, zCString(u"skip me")), kSuccess);
    ASSERT_EQ(WriteImageChunk(&s, 2, ChunkTestImage{ByteVector(17, 1)}, zCString(u"PNG")), kSuccess);
    ASSERT_EQ(WriteU32Chunk(&s, 3, 0xCAFE), kSuccess);
    ASSERT_EQ(s.Rewind(), kSuccess);
    std::vector<uint32_t> tags;
    uint32_t last = 0;
    while (!s.IsAtEnd()) {
        uint32_t tag = 0;
        int64_t size = 0;
        ASSERT_EQ(s.ReadU32(&tag), kSuccess);
        ASSERT_EQ(s.ReadI64(&size), kSuccess);
        tags.push_back(tag);
        if (tag == 3) {
            ASSERT_EQ(s.ReadU32(&last), kSuccess);
        } else {
            // The size excludes the 12 header bytes, so it is added to the position reached after
            // reading them.
            ASSERT_EQ(s.Seek(s.Tell() + size), kSuccess);
        }
    }
    EXPECT_EQ(tags, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(last, 0xCAFEu);
}

}  // namespace
