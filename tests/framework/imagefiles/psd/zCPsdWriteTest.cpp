/*
 * Checks the Photoshop files that WritePsd produces, byte for byte or through the lengths stored
 * in them. Expected files are built in file order: header, image resources, layer section, merged
 * image data. The thumbnail resource depends on an encoder, so tests that get a whole file out of
 * WritePsd first create a FakeThumbnails, whose output is predictable. Other tests run the
 * resource, layer and PackBits writers alone, and the last one reads written files back.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/PsdFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An image filled from its pixels, row after row.
void Fill(CImage& image, const std::vector<CPixel>& pixels) {
    CImNav nav(&image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) nav.At(x, y) = pixels[size_t(y) * nav.width + x];
    }
}

// Puts a random byte in each byte of the pixel block, row padding included, so a 32-bit image gets
// random alpha as well. The same seed and size always give the same image, which keeps the
// expected file sizes stable.
void FillNoise(CImageBase& image, uint32_t seed) {
    std::mt19937 random(seed);
    void* pixels = nullptr;
    EXPECT_EQ(kSuccess, image.LockPixels(&pixels));
    auto* bytes = static_cast<uint8_t*>(pixels);
    for (int64_t i = 0; i < int64_t(image.rowBytes) * image.height; ++i) bytes[i] = uint8_t(random());
    EXPECT_EQ(kSuccess, image.UnlockPixels());
}

// The four resources for a thumbnail of w x h from the fake encoder.
BigEndian Resources(uint32_t w, uint32_t h) {
    BigEndian r;
    r.Tag("8BIM").U16(1005).U16(0).U32(16).U32(75u << 16).U16(1).U16(5).U32(75u << 16).U16(1).U16(5);
    r.Tag("8BIM").U16(1037).U16(0).U32(4).U32(30);
    r.Tag("8BIM").U16(1034).U16(0).U32(2).U8(0).U8(0);
    // Rows are padded to a multiple of four bytes: width 1 needs 3 bytes and gets (24 + 31) / 32 *
    // 4 = 4, while width 112 needs 336 and gets 336.
    const uint32_t rowBytes = (24 * w + 31) / 32 * 4;
    // The length of 36 counts 28 bytes of fields, the 7 bytes of the fake picture and the zero
    // that makes the total even.
    r.Tag("8BIM").U16(1036).U16(0).U32(36).U32(1).U32(w).U32(h).U32(rowBytes).U32(rowBytes * h).U32(7);
    r.U16(24).U16(1).Text("JPG").U16(w).U16(h).U8(0);
    return r;
}

// Adds an empty colour mode section to the header. Together they take 30 bytes, so the resource
// length that ImageDataAt reads is at offset 30.
BigEndian Header(uint32_t channels, uint32_t height, uint32_t width, uint32_t mode) {
    BigEndian b = HeaderBytes({channels, int32_t(height), int32_t(width), 8, mode});
    return b.U32(0);
}

// Both alphas are 0xFF, so the file has three channels and an empty layer section. The data stays
// raw, because a packed row needs a 2-byte count and at least 2 more bytes against 2 raw ones.
TEST(PsdWrite, OpaqueImageExactBytes) {
    FakeThumbnails thumbnails;
    CImage image(2, 1);
    Fill(image, {0xFF102030, 0xFF102031});
    Bytes written;
    ASSERT_EQ(WritePsd(&image, &written), 0);
    BigEndian expected = Header(3, 1, 2, 3);
    expected.Section(Resources(112, 56)).U32(0);
    expected.U16(0).U8(0x10).U8(0x10).U8(0x20).U8(0x20).U8(0x30).U8(0x31);
    EXPECT_EQ(written, expected.bytes);
}

// A row of 300 equal bytes becomes runs of 127, 127 and 46. A run of n starts with 257 - n, hence
// 0x82, 0x82 and 0xD3, and each row takes 6 bytes. The thumbnail height, 112 / 300, is raised to
// 1.
TEST(PsdWrite, PackedWhenSmaller) {
    FakeThumbnails thumbnails;
    CImage image(300, 1);
    Fill(image, std::vector<CPixel>(300, 0xFF0A0B0C));
    Bytes written;
    ASSERT_EQ(WritePsd(&image, &written), 0);
    BigEndian expected = Header(3, 1, 300, 3);
    expected.Section(Resources(112, 1)).U32(0);
    expected.U16(1).U16(6).U16(6).U16(6);
    for (uint8_t v : {0x0A, 0x0B, 0x0C}) expected.U8(0x82).U8(v).U8(0x82).U8(v).U8(0xD3).U8(v);
    EXPECT_EQ(written, expected.bytes);
}

TEST(PsdWrite, TransparentImageHasOneBackgroundLayer) {
    FakeThumbnails thumbnails;
    CImage image(2, 1);
    Fill(image, {0xFF102030, 0xFE405060});
    Bytes written;
    ASSERT_EQ(WritePsd(&image, &written), 0);
    BigEndian record;
    record.U32(0).U32(0).U32(1).U32(2).U16(4);
    // Alpha has the id -1 and comes first in the layer, but last in the merged data. Each length
    // of 4 is a compression word plus two raw pixels.
    for (int16_t id = -1; id <= 2; ++id) record.U16(uint16_t(id)).U32(4);
    record.Tag("8BIM").Tag("norm").U8(255).U8(0).U8(8).U8(0).U32(20).U32(0).U32(0);
    record.U8(11).Text("Background ");
    ASSERT_EQ(record.size(), 78u);
    BigEndian info;
    // The layer count is stored as -1: a negative count marks the extra channel of the merged
    // image as its transparency.
    info.U16(0xFFFF).Append(record);
    info.U16(0).U8(0xFF).U8(0xFE).U16(0).U8(0x10).U8(0x40).U16(0).U8(0x20).U8(0x50).U16(0).U8(0x30).U8(0x60);
    // The layer pieces on their own give the same bytes.
    zCMemFile pieces;
    PsdLayerRecord layer;
    ASSERT_EQ(zCPsdIO().WriteLayerRecord(&pieces, &image, layer), 0);
    ASSERT_EQ(zCPsdIO().WriteLayerChannelData(&pieces, &image, layer), 0);
    EXPECT_EQ(Bytes(pieces.GetBlock()->data, pieces.GetBlock()->data + pieces.GetSize()),
              Bytes(info.bytes.begin() + 2, info.bytes.end()));
    // Channel entries start at byte 18 of the record and take 6 bytes, id before length, so the
    // first length is at 18 + 2 = 20 and the fourth at 18 + 3 * 6 + 2 = 38.
    EXPECT_EQ(layer.channels.data[0].lengthPos, 20u);
    EXPECT_EQ(layer.channels.data[3].lengthPos, 38u);
    BigEndian layers;
    layers.Section(info).U32(0);
    BigEndian expected = Header(4, 1, 2, 3);
    expected.Section(Resources(112, 56)).Section(layers);
    expected.U16(0).U8(0x10).U8(0x40).U8(0x20).U8(0x50).U8(0x30).U8(0x60).U8(0xFF).U8(0xFE);
    EXPECT_EQ(written, expected.bytes);
}

// The offset of the image data's compression word.
size_t ImageDataAt(const Bytes& file) {
    auto be32 = [&](size_t at) {
        return size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
    };
    const size_t resources = be32(30);
    // Steps over the resources, then over the layer section with its own 4-byte length. The 34 is
    // offset 30 plus the resource length field.
    return 34 + resources + 4 + be32(34 + resources);
}

// A row of 1000 equal bytes is seven runs of 127 and one of 111, so 8 * 2 = 16 bytes. Three
// channels of 1000 rows give 3000 counts, stored together ahead of the rows.
TEST(PsdWrite, SingleColourRowsPackToEightRuns) {
    FakeThumbnails thumbnails;
    CImage image(1000, 1000);
    Fill(image, std::vector<CPixel>(1000 * 1000, 0xFF336699));
    Bytes written;
    ASSERT_EQ(WritePsd(&image, &written), 0);
    const size_t at = ImageDataAt(written);
    ASSERT_EQ(written[at + 1], 1) << "packed";
    for (size_t i = 0; i < 3000; ++i) {
        ASSERT_EQ(written[at + 2 + 2 * i] * 256 + written[at + 3 + 2 * i], 16) << "count " << i;
    }
    EXPECT_EQ(written.size(), at + 2 + 3000 * 2 + 3000 * 16);
}

TEST(PsdWrite, NoiseIsWrittenRaw) {
    FakeThumbnails thumbnails;
    CImage image(64, 16);
    FillNoise(image, 7);
    Bytes written;
    ASSERT_EQ(WritePsd(&image, &written), 0);
    // The layer's four channels each raw, then the merged data raw.
    const size_t records = 34 + (size_t(written[32]) << 8 | written[33]) + 4 + 4 + 2;
    size_t channel = records + 78;
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(written[channel] * 256 + written[channel + 1], 0) << "layer channel " << i;
        channel += 2 + 64 * 16;
    }
    const size_t at = ImageDataAt(written);
    // Only an empty 4-byte length lies between the last layer channel and the image data.
    EXPECT_EQ(at, channel + 4);
    EXPECT_EQ(written[at] * 256 + written[at + 1], 0);
    EXPECT_EQ(written.size(), at + 2 + 4 * 64 * 16);
}

TEST(PsdWrite, GreyImages) {
    FakeThumbnails thumbnails;
    struct Case {
        const char* name;
        bool noise;
        uint16_t compression;
        size_t dataBytes;
    };
    const Case cases[] = {
        {"noise raw", true, 0, 300 * 200},
        {"flat packed", false, 1, 200 * 2 + 200 * 6},
    };
    for (const Case& c : cases) {
        // The flat case leaves the new image unfilled and relies on each row being one colour:
        // three runs make 6 bytes, plus a 2-byte count per row.
        CImage8 image(300, 200);
        if (c.noise) FillNoise(image, 3);
        Bytes written;
        ASSERT_EQ(WritePsd(&image, &written), 0) << c.name;
        EXPECT_EQ(written[13], 1) << c.name << ": one channel";
        EXPECT_EQ(written[25], 1) << c.name << ": greyscale";
        const size_t at = ImageDataAt(written);
        EXPECT_EQ(written[at + 1], c.compression) << c.name;
        EXPECT_EQ(written.size(), at + 2 + c.dataBytes) << c.name;
    }
}

// The longer side becomes 112 and the other follows in proportion, but is at least 1: 224 x 3
// gives 1.5, stored as 2, and 1 x 1000 gives 0.112, raised to 1. The 50 x 50 image is enlarged.
TEST(PsdWrite, ThumbnailSizes) {
    FakeThumbnails thumbnails;
    struct Case {
        int32_t width, height;
        uint32_t thumbWidth, thumbHeight;
    };
    const Case cases[] = {
        {800, 600, 112, 84}, {600, 800, 84, 112}, {224, 3, 112, 2}, {1, 1000, 1, 112}, {2000, 1, 112, 1}, {50, 50, 112, 112},
    };
    for (const Case& c : cases) {
        CImage image(c.width, c.height);
        zCMemFile stream;
        ASSERT_EQ(zCPsdIO().WriteImageResource(&stream, 1036, &image), 0);
        const uint8_t* b = stream.GetBlock()->data;
        auto be32 = [&](int at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };
        EXPECT_EQ(be32(16), c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(be32(20), c.thumbHeight) << c.width << "x" << c.height;
        EXPECT_EQ(be32(24), (24 * c.thumbWidth + 31) / 32 * 4);
    }
}

// Without an image, resource 1036 still gets its 12-byte header with a length of zero, and so does
// the id 4000.
TEST(PsdWrite, ImageResources) {
    struct Case {
        uint16_t id;
        Bytes data;
    };
    const Case cases[] = {
        {1011, Bytes(8, 0)},
        {1034, {0, 0}},
        {1037, {0, 0, 0, 30}},
        {1044, {0, 0, 0, 0}},
        {10000, {0, 1, 0, 0, 0, 0, 0, 0, 0, 2}},
        {1036, {}},
        {4000, {}},
    };
    for (const Case& c : cases) {
        zCMemFile stream;
        ASSERT_EQ(zCPsdIO().WriteImageResource(&stream, c.id, nullptr), 0) << c.id;
        BigEndian expected;
        expected.Tag("8BIM").U16(c.id).U16(0).U32(uint32_t(c.data.size())).Bytes(c.data);
        const uint8_t* b = stream.GetBlock()->data;
        EXPECT_EQ(Bytes(b, b + stream.GetSize()), expected.bytes) << c.id;
    }
}

// A null or empty image is a success with no output. One pixel above the format's 30000 per side
// gives the result 6, and the check on wide.pixels shows that a failed allocation is not the
// cause.
TEST(PsdWrite, NothingForNoPixelsAndRefusalAboveTheLimit) {
    Bytes written;
    EXPECT_EQ(WritePsd(nullptr, &written), 0);
    EXPECT_TRUE(written.empty());
    CImage empty;
    EXPECT_EQ(WritePsd(&empty, &written), 0);
    EXPECT_TRUE(written.empty());
    CImage8 wide(30001, 1);
    ASSERT_TRUE(wide.pixels);
    EXPECT_EQ(WritePsd(&wide, &written), 6);
    EXPECT_TRUE(written.empty());
}

TEST(PsdWrite, PackBitsEncodeRow) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;
    };
    Bytes ramp(130);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
    Bytes rampOut = {0x7E};
    rampOut.insert(rampOut.end(), ramp.begin(), ramp.begin() + 127);
    rampOut.insert(rampOut.end(), {0x02, 127, 128, 129});
    // A literal takes in the first byte of a run that follows it: 1, 2, 3, 3, 3, 4 gives the
    // literal 1, 2, 3, then a run of the two remaining 3s, then a single 4.
    const Case cases[] = {
        {"one byte", {1}, {0x00, 1}},
        {"pair", {1, 1}, {0xFF, 1}},
        {"two different", {1, 2}, {0x01, 1, 2}},
        {"literal ends before a run", {1, 2, 3, 3, 3, 4}, {0x02, 1, 2, 3, 0xFF, 3, 0x00, 4}},
        {"literal meeting a trailing pair", {1, 2, 2}, {0x01, 1, 2, 0x00, 2}},
        {"130 equal bytes", Bytes(130, 9), {0x82, 9, 0xFE, 9}},
        {"the bytes 0 to 129", ramp, rampOut},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> words;
        // The value sits in bits 8 to 15 with 0xFF below it, so an encoder that ignored the shift
        // of 8 would give wrong bytes.
        for (uint8_t v : c.in) words.push_back(uint32_t(v) << 8 | 0xFF);
        Bytes out(c.out.size() + 4, 0xEE);
        PackBitsEncodeRow(words.data(), int32_t(words.size()), 8, out.data(), int32_t(c.out.size()));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.out.size()), c.out) << c.name;
        EXPECT_EQ(out[c.out.size()], 0xEE) << c.name << ": nothing past the capacity";
        EXPECT_EQ(PackBitsRowSize(words.data(), int32_t(words.size()), 8), int32_t(c.out.size())) << c.name;
    }
    // A capacity too small for the next block stops before it.
    const uint32_t words[] = {1, 2, 2};
    // The full encoding takes 5 bytes: 3 for the literal 1, 2 and 2 for the last value. With a
    // capacity of 4 the second block does not fit, so not even its header is written.
    Bytes out(5, 0xEE);
    PackBitsEncodeRow(words, 3, 0, out.data(), 4);
    EXPECT_EQ(out, (Bytes{0x01, 1, 2, 0xEE, 0xEE}));
}

TEST(PsdWrite, ChannelSizeEqualsTheBytesWritten) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool noise;
        bool raw;
    };
    // A packed row's length is stored in 16 bits. Noise 70000 wide packs to more than 65535 bytes,
    // so it has to be stored raw, in exactly 70000 bytes.
    const Case cases[] = {
        {"flat", 300, 4, false, false},
        {"noise", 40, 3, true, false},
        {"a row too long for its count", 70000, 1, true, true},
        {"no rows", 5, 0, false, false},
    };
    for (const Case& c : cases) {
        CImage image(c.width, c.height);
        if (c.noise) FillNoise(image, 11);
        CImNav nav(&image, nullptr);
        for (int32_t channel = 0; channel < 4; ++channel) {
            const uint32_t size = CalcPackBitsChannelSize(nav, channel);
            zCMemFile stream;
            const zResult result = WritePackBitsChannel(&stream, nav, channel, 1);
            if (c.height == 0) {
                EXPECT_EQ(result, 5) << c.name;
                EXPECT_EQ(size, 0u) << c.name;
                continue;
            }
            ASSERT_EQ(result, 0) << c.name;
            EXPECT_EQ(int64_t(size), stream.GetSize()) << c.name << " channel " << channel;
            if (c.raw) {
                EXPECT_EQ(size, uint32_t(c.width) * c.height) << c.name;
            }
        }
    }
}

TEST(PsdWrite, RoundTrips) {
    FakeThumbnails thumbnails;
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<CPixel> pixels;
    };
    std::vector<CPixel> gradient;
    // Red changes every 50 pixels, green at each pixel and blue not at all, which gives the packer
    // short runs, literals and long runs.
    for (int i = 0; i < 200 * 3; ++i) gradient.push_back(0xFF000000u | uint32_t(i / 50) << 16 | uint32_t(i % 7) << 8 | 0x40);
    std::vector<CPixel> translucent = gradient;
    translucent[5] = 0x20FFFFFF;
    const Case cases[] = {
        {"opaque packed", 200, 3, gradient},
        {"transparent", 200, 3, translucent},
    };
    for (const Case& c : cases) {
        CImage image(c.width, c.height);
        Fill(image, c.pixels);
        Bytes written;
        ASSERT_EQ(WritePsd(&image, &written), 0) << c.name;
        CImage back;
        ASSERT_EQ(ReadPsd(written, &back), 0) << c.name;
        CImNav nav(&back, nullptr);
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                ASSERT_EQ(nav.At(x, y), c.pixels[size_t(y) * c.width + x]) << c.name << " at " << x << "," << y;
            }
        }
    }
    CImage8 grey(33, 9);
    FillNoise(grey, 5);
    Bytes written;
    ASSERT_EQ(WritePsd(&grey, &written), 0);
    CImage8 back;
    ASSERT_EQ(ReadPsd(written, &back), 0);
    CImNav8 a(&grey, nullptr), b(&back, nullptr);
    // FillNoise also fills any row padding, which is no part of the picture, so just the 33 pixels
    // of each row are compared.
    for (int32_t y = 0; y < 9; ++y) EXPECT_EQ(Bytes(a.Row(y), a.Row(y) + 33), Bytes(b.Row(y), b.Row(y) + 33));
}

}  // namespace
