/*
 * Checks that a PNG can be written into the middle of a stream and read back through
 * StreamByteSink and StreamByteSource, and that codec failures become zResult codes. Pixels go
 * from kPixels through the encoder into a zCMemFile, then through the decoder into the words of a
 * WordTarget.
 */
#include "framework/imagefiles/StreamCodecIO.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"

namespace {

class WordTarget final : public host::PixelTarget {
public:
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        width = w;
        height = h;
        // Rows are packed, 12 bytes for a width of 3, so words can be compared directly with
        // kPixels.
        words.assign(static_cast<size_t>(w) * h, 0);
        *rowBytes = w * 4;
        return words.data();
    }
    int32_t width = 0, height = 0;
    std::vector<uint32_t> words;
};

// The exact comparison would fail if colour under zero alpha (0x0000FF00) were dropped or colours
// were scaled by their alpha.
const std::vector<uint32_t> kPixels = {0xFF000000, 0x80FF0000, 0x0000FF00, 0xFF0000FF,
                                       0x12345678, 0xFFFFFFFF};

TEST(StreamCodecIOTest, PictureRoundTripsThroughAStreamBetweenOtherData) {
    zCMemFile s;
    ASSERT_EQ(s.WriteU32(0xABCDEF01), kSuccess);
    StreamByteSink sink(&s);
    ASSERT_EQ(host::EncodeArgb("PNG", kPixels.data(), 3, 2, 3, sink), host::CodecStatus::kOk);
    const int64_t end = s.Tell();
    // This word follows the picture so that a decoder reading too far would leave Tell beyond end.
    ASSERT_EQ(s.WriteU32(0x77), kSuccess);

    ASSERT_EQ(s.Seek(4), kSuccess);
    StreamByteSource source(&s);
    WordTarget target;
    ASSERT_EQ(host::DecodeArgb(source, target), host::CodecStatus::kOk);
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(target.height, 2);
    EXPECT_EQ(target.words, kPixels);
    EXPECT_EQ(s.Tell(), end) << "the stream is left just after the picture";
}

TEST(StreamCodecIOTest, FailuresBecomeResultCodes) {
    zCMemFile none(nullptr);
    StreamByteSink sink(&none);
    EXPECT_EQ(host::EncodeArgb("PNG", kPixels.data(), 3, 2, 3, sink), host::CodecStatus::kWriteFailed);
    EXPECT_EQ(sink.Failure(), kInvalidFile);

    zCMemFile s;
    StreamByteSink good(&s);
    ASSERT_EQ(host::EncodeArgb("PNG", kPixels.data(), 3, 2, 3, good), host::CodecStatus::kOk);
    // A PNG closes with a 12-byte IEND chunk, so losing 5 bytes cuts only that chunk and leaves
    // the pixel data whole.
    CMemBlock cut(static_cast<uint32_t>(s.GetSize() - 5));
    cut.CopyFrom(s.GetBlock()->data, cut.count);
    zCMemFile truncated(&cut);
    StreamByteSource source(&truncated);
    WordTarget target;
    host::CodecStatus status = host::DecodeArgb(source, target);
    EXPECT_EQ(status, host::CodecStatus::kBadData);
    EXPECT_EQ(CodecResult(status), kStreamError);
    EXPECT_EQ(CodecResult(host::CodecStatus::kUnsupportedType), kStreamError);
    EXPECT_EQ(CodecResult(host::CodecStatus::kOutOfMemory), kOutOfMemory);
    EXPECT_EQ(CodecResult(host::CodecStatus::kOk), kSuccess);
}

}  // namespace
