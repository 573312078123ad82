/*
 * Checks how pictures in a stream or a resource record reach an image through the installed
 * decoder. One test feeds a hand-made PNG with a huge claimed size and expects a clean refusal;
 * the other saves a small PNG, wraps it in a record and loads it by id and by name.
 */
#include "framework/imagefiles/zCImageFileDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/core/text/zCString.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/zCImageDecoder.h"
#include "tests/support/BytesFile.h"
#include "tests/support/RecordBytes.h"

namespace {

// A PNG header claiming the given size, then an empty data chunk: enough for the
// decoder to ask for storage.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
    auto crc = [](const uint8_t* p, size_t n) {
        uint32_t c = 0xFFFFFFFF;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            // Bitwise CRC-32 as PNG uses it: the mask 0 - (c & 1) is all ones when the low bit is
            // set, so the polynomial is applied only then.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    auto be = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
    };
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R'};
    be(ihdr, width);
    be(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    // The length counts the 13 data bytes alone, while the checksum also covers the four type
    // letters, which is why ihdr begins with them.
    be(out, 13);
    out.insert(out.end(), ihdr.begin(), ihdr.end());
    be(out, crc(ihdr.data(), ihdr.size()));
    const uint8_t idat[] = {'I', 'D', 'A', 'T'};
    be(out, 0);
    out.insert(out.end(), idat, idat + 4);
    be(out, crc(idat, 4));
    return out;
}

// Sizes from the file are checked before anything is allocated for the pixels.
TEST(zCImageFileDecoderTest, PictureTooLargeForMemoryIsRefused) {
    // At 4 bytes per pixel this would be 14,400,000,000 bytes, beyond what 32 bits can count.
    const std::vector<uint8_t> bytes = PngHeader(60000, 60000);
    CMemBlock block(uint32_t(bytes.size()));
    block.CopyFrom(bytes.data(), block.count);
    zCMemFile s(&block);
    // Starts with pixels of its own, so the checks below show that a failed load drops them.
    CImage image(2, 2);
    EXPECT_EQ(LoadImageFromStream(&s, &image), kStreamError);
    EXPECT_EQ(image.valid, 0);
    EXPECT_EQ(image.pixels, nullptr);
}

// A picture saved by this layer, stored in an image record, loads at either depth.
TEST(zCImageFileDecoderTest, ImageRecordsHoldingPngPicturesLoad) {
    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> installed(gImageDecoder, &decoder);
    CImage saved(2, 1);
    static_cast<CPixel*>(saved.pixels)[0] = 0xFF204060;
    static_cast<CPixel*>(saved.pixels)[1] = 0x80FFFFFF;
    zCMemFile png;
    ASSERT_EQ(SaveImage(&png, saved, zCString(u"PNG")), kSuccess);
    const auto* data = png.GetBlock()->data;
    const std::vector<uint8_t> picture(data, data + png.GetSize());

    // The stored name ends in line breaks, yet the lookup by plain Art further down has to find
    // it.
    BytesFile file(RecordBytes()
                       .Record("imag", 1, u"Art\n\r", RecordBytes().I32(int32_t(picture.size())).Bytes(picture))
                       .bytes());
    CImage image;
    ASSERT_EQ(image.GetFromRes(1, &file.file, nullptr), kSuccess);
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(static_cast<CPixel*>(image.pixels)[0], 0xFF204060u);
    EXPECT_EQ(static_cast<CPixel*>(image.pixels)[1], 0x80FFFFFFu);
    CImage8 grey;
    ASSERT_EQ(grey.GetFromRes(zCString(u"Art"), &file.file, nullptr), kSuccess);
    EXPECT_EQ(grey.width, 2);
    // White at half alpha still gives level 0xFF, so alpha does not darken the grey image.
    EXPECT_EQ(static_cast<uint8_t*>(grey.pixels)[1], 0xFF);
}

}  // namespace
