/*
 * These tests build Photoshop files in memory and check what zCPsdIO makes of them: the result
 * code, the pixels and the layer records. Whole-file tests go through ReadPsd or Read into a
 * CImage or CImage8 and look at single pixels, while narrower ones call ReadLayerRecords,
 * ReadUnicodeString, ReadImageResource, DecodePackBitsChannel or IsPsdStream on a memory stream.
 * Most tests run a table of cases and print the case name on failure. Result codes are compared as
 * plain numbers, so a change in the order of the reader's checks can fail a test even when the
 * file is still refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/PsdFixture.h"
#include "tests/support/StringUnits.h"

namespace {

using Bytes = std::vector<uint8_t>;

CPixel PixelAt(CImage& image, int32_t x, int32_t y) {
    CImNav nav(&image, nullptr);
    return nav.At(x, y);
}

uint8_t GreyAt(CImage8& image, int32_t x, int32_t y) {
    CImNav8 nav(&image, nullptr);
    return nav.At(x, y);
}

// A layer section whose first record's blend signature ends the parse: only the layer
// count counts.
BigEndian LayerCountOnly(int16_t count) {
    BigEndian info;
    // A count, a 1 x 1 box and no channels come before the bad signature, so the reader already
    // has the count when it stops. A count of -1 is written as 0xFFFF.
    info.U16(uint16_t(count)).U32(0).U32(0).U32(1).U32(1).U16(0).Tag("XXXX");
    return BigEndian().Section(info);
}

// Puts a copy of the bytes behind a memory stream for tests that call the reader's methods
// directly.
struct StreamOver {
    explicit StreamOver(const Bytes& bytes) : block(uint32_t(bytes.size())), stream(&block) {
        block.CopyFrom(bytes.data(), bytes.size());
    }
    // Must stay declared before stream, which is built on this block's address: members are
    // constructed in declaration order and destroyed in reverse.
    CMemBlock block;
    zCMemFile stream;
};

TEST(PsdRead, HeaderChecksRunInOrder) {
    struct Case {
        const char* name;
        PsdHeader header;
        zResult expected;
    };
    // The header lists channels, height, width, depth and colour mode. Several cases break more
    // than one rule, and the code shows which check came first. {25, 0, 5, 8, 3} gives 10, so a
    // side below 1 is tested before the channel count. {25, 30001, 0, 8, 3} gives 17, which
    // therefore cannot come from the 25 channels and must be the height limit, tested before the
    // width of 0.
    const Case cases[] = {
        {"colour mode before everything", {25, 0, 30001, 7, 4}, 10},
        {"depth before the sides", {25, 30001, 0, 7, 3}, 10},
        {"height above the limit before a side below 1", {25, 30001, 0, 8, 3}, 17},
        {"width above the limit", {3, 1, 30001, 8, 3}, 17},
        {"side below 1 before the channels", {25, 0, 5, 8, 3}, 10},
        {"negative width", {3, 1, -1, 8, 3}, 10},
        {"too many channels", {25, 1, 1, 8, 3}, 17},
        {"fewer channels than RGB needs", {2, 1, 1, 8, 3}, 17},
        {"grey without a channel", {0, 1, 1, 8, 1}, 17},
        {"CMYK", {4, 1, 1, 8, 4}, 10},
        {"32 bits per channel", {3, 1, 1, 32, 3}, 10},
        {"largest side passes the size test", {1, 1, 30000, 8, 1}, 0},
    };
    for (const Case& c : cases) {
        // 30000 samples exactly fill the last case, a 30000 x 1 grey image and the only one that
        // has to read through to its pixels.
        const Bytes file = PsdFile(c.header, BigEndian(), RawData(Bytes(30000, 7)));
        CImage image;
        EXPECT_EQ(ReadPsd(file, &image), c.expected) << c.name;
    }
}

TEST(PsdRead, SignatureAndVersion) {
    const Bytes good = PsdFile({}, BigEndian(), RawData({1, 2, 3}));
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        zResult expected;
    };
    // Each case overwrites one byte of the valid file. Offset 3 is the last signature byte and
    // offset 5 the low byte of the big-endian version, while writing '8' at offset 0 changes
    // nothing and serves as the control.
    const Case cases[] = {
        {"valid file", 0, '8', 0},
        {"wrong signature", 3, 'X', 17},
        {"version 2", 5, 2, 17},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        file[c.at] = c.value;
        CImage image;
        EXPECT_EQ(ReadPsd(file, &image), c.expected) << c.name;
    }
    EXPECT_EQ(zCPsdIO().Read(nullptr, nullptr), 6);
    // The stream is valid here, so the 6 can only be due to the missing image.
    StreamOver over(good);
    EXPECT_EQ(zCPsdIO().Read(&over.stream, nullptr), 6);
}

TEST(PsdRead, ChannelsBecomePixels) {
    struct Case {
        const char* name;
        PsdHeader header;
        Bytes samples;
        CPixel expected;
    };
    // With one pixel, each channel contributes one sample, and the expected value is alpha, red,
    // green, blue from the top byte down. The 16-bit samples 0x1234, 0x5678 and 0x9ABC keep 0x12,
    // 0x56 and 0x9A. In the last case the second channel holds 0x00, so reading it as alpha would
    // give a transparent pixel instead of 0xFF424242.
    const Case cases[] = {
        {"RGB", {3, 1, 1, 8, 3}, {0x10, 0x20, 0x30}, 0xFF102030},
        {"16-bit RGB takes the high bytes", {3, 1, 1, 16, 3}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 0xFF12569A},
        {"grey", {1, 1, 1, 8, 1}, {0x42}, 0xFF424242},
        {"grey with extra channels unread", {2, 1, 1, 8, 1}, {0x42, 0x00}, 0xFF424242},
    };
    for (const Case& c : cases) {
        CImage image;
        ASSERT_EQ(ReadPsd(PsdFile(c.header, BigEndian(), RawData(c.samples)), &image), 0) << c.name;
        EXPECT_EQ(image.width, 1) << c.name;
        EXPECT_EQ(PixelAt(image, 0, 0), c.expected) << c.name;
    }
}

TEST(PsdRead, RowsAndChannelsFollowFileOrder) {
    // 2 x 2 RGB: each channel's rows in turn.
    const Bytes samples = {1, 2, 3, 4, /*green*/ 5, 6, 7, 8, /*blue*/ 9, 10, 11, 12};
    CImage image;
    ASSERT_EQ(ReadPsd(PsdFile({3, 2, 2, 8, 3}, BigEndian(), RawData(samples)), &image), 0);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF010509u);
    // The second sample of each channel: 2, 6 and 10. A reader that took the samples as
    // interleaved triples would give 4, 5 and 6 here.
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF02060Au);
    EXPECT_EQ(PixelAt(image, 0, 1), 0xFF03070Bu);
    EXPECT_EQ(PixelAt(image, 1, 1), 0xFF04080Cu);
}

TEST(PsdRead, IntoGreyImages) {
    struct Case {
        const char* name;
        PsdHeader header;
        Bytes samples;
        uint8_t expected;
    };
    // The case {0, 1, 2} pins the rounding, as a single mean would give 1. Averaging neighbours
    // first fits the expected 0: (0 + 1) / 2 = 0, (1 + 2) / 2 = 1, then (0 + 1) / 2 = 0. The same
    // steps turn {10, 20, 30} into 15 and 25, then 20.
    const Case cases[] = {
        {"grey copied", {1, 1, 1, 8, 1}, {77}, 77},
        {"RGB mixed with truncated means", {3, 1, 1, 8, 3}, {10, 20, 30}, 20},
        {"RGB whose means truncate twice", {3, 1, 1, 8, 3}, {0, 1, 2}, 0},
        {"16-bit grey", {1, 1, 1, 16, 1}, {0xAB, 0xCD}, 0xAB},
    };
    for (const Case& c : cases) {
        CImage8 image;
        ASSERT_EQ(ReadPsd(PsdFile(c.header, BigEndian(), RawData(c.samples)), &image), 0) << c.name;
        EXPECT_EQ(GreyAt(image, 0, 0), c.expected) << c.name;
    }
}

TEST(PsdRead, MergedAlphaFollowsTheLayerCount) {
    struct Case {
        const char* name;
        uint32_t channels;
        BigEndian layers;
        CPixel expected;
    };
    // The fourth channel counts as alpha only when the layer count is negative and that channel
    // exists. In the other cases the pixel must come out opaque, and the extra 0x40 must not leak
    // into it.
    const Case cases[] = {
        {"count -1 reads the fourth channel as alpha", 4, LayerCountOnly(-1), 0x40102030},
        {"count +1 loads opaque", 4, LayerCountOnly(1), 0xFF102030},
        {"an empty layer section loads opaque", 4, BigEndian(), 0xFF102030},
        {"an empty layer info loads opaque", 4, BigEndian().U32(0), 0xFF102030},
        {"count -1 without an alpha channel loads opaque", 3, LayerCountOnly(-1), 0xFF102030},
    };
    for (const Case& c : cases) {
        const BigEndian& layers = c.layers;
        const Bytes samples = c.channels == 4 ? Bytes{0x10, 0x20, 0x30, 0x40} : Bytes{0x10, 0x20, 0x30};
        CImage image;
        ASSERT_EQ(ReadPsd(PsdFile({c.channels, 1, 1, 8, 3}, layers, RawData(samples)), &image), 0) << c.name;
        EXPECT_EQ(PixelAt(image, 0, 0), c.expected) << c.name;
    }
}

// A transparent 2 x 1 file as other editors write it: layer records with straight
// colours, the merged image matted against white. Pixel 0 is half transparent, pixel 1
// fully transparent.
struct MattedFile {
    // The defaults describe the one layer that the reader accepts in place of the merged image.
    // Test cases name just the fields they change, and designated initialisers must follow the
    // declaration order, so keep that order when adding a field.
    const char* name;
    uint32_t colourMode = 3;
    int16_t layerCount = -1;
    int32_t right = 2;
    const char* blend = "norm";
    uint32_t opacity = 255;
    uint32_t flags = 0;
    std::vector<int16_t> ids = {-1, 0, 1, 2};
    uint32_t compression = 0;
    const char* signature = "8BIM";
    int32_t padding = 0;
};

// Straight samples by channel id, for pixels 0 and 1; id 0 is grey in a grey file.
Bytes LayerSamples(int16_t id, uint32_t colourMode) {
    // Pixel 1 has alpha 0 but still carries colours. That tells the two sources apart: read from
    // the layer it is 0x0090A0B0, read from the merged image it has become white.
    switch (id) {
        case -1: return {0x80, 0x00};
        case 0: return colourMode == 1 ? Bytes{0x40, 0x90} : Bytes{0x20, 0x90};
        case 1: return {0x40, 0xA0};
        case 2: return {0x60, 0xB0};
        default: return {0x11, 0x22};
    }
}

// Blends a straight colour over white, dropping the fraction. For 0x20 at alpha 0x80: (32 * 128 +
// 255 * 127) / 255 = 36481 / 255 = 143, or 0x8F. Alpha 0 gives 255 for any colour.
uint8_t Matte(uint8_t colour, uint8_t alpha) { return uint8_t((colour * alpha + 255 * (255 - alpha)) / 255); }

Bytes MattedPsd(const MattedFile& f) {
    BigEndian info;
    info.U16(uint16_t(f.layerCount));
    // The format stores all layer records first and then the channel data in the same order, so
    // the data is gathered here and appended after the loop.
    BigEndian channelData;
    for (int16_t layer = 0; layer < std::abs(f.layerCount); ++layer) {
        info.U32(0).U32(0).U32(1).U32(uint32_t(f.right)).U16(uint32_t(f.ids.size()));
        for (int16_t id : f.ids) {
            const Bytes samples = LayerSamples(id, f.colourMode);
            BigEndian channel;
            channel.U16(f.compression);
            // A packed channel starts with one byte count per row. The single row takes 3 bytes:
            // 0x01, which announces a literal of 2 bytes, and the two samples.
            if (f.compression == 1) channel.U16(3).U8(0x01).Bytes(samples);
            else channel.Bytes(samples);
            // The stored length includes the compression word: 4 bytes for a raw channel, 7 for a
            // packed one.
            info.U16(uint16_t(id)).U32(channel.size());
            channelData.Append(channel);
        }
        info.Tag(f.signature).Tag(f.blend).U8(f.opacity).U8(0).U8(f.flags).U8(0);
        // The 12 bytes of extra data are an empty mask, empty blending ranges and an empty name
        // padded to 4 bytes.
        info.Section(BigEndian().U32(0).U32(0).U32(0));
    }
    // The padding lies inside the layer info, so it counts towards the section's length without
    // belonging to any channel.
    info.Append(channelData).Bytes(Bytes(size_t(f.padding), 0));
    const Bytes alpha = LayerSamples(-1, f.colourMode);
    Bytes merged;
    const std::vector<int16_t> colours = f.colourMode == 1 ? std::vector<int16_t>{0} : std::vector<int16_t>{0, 1, 2};
    for (int16_t id : colours) {
        const Bytes straight = LayerSamples(id, f.colourMode);
        merged.insert(merged.end(), {Matte(straight[0], alpha[0]), Matte(straight[1], alpha[1])});
    }
    // Alpha goes last, as the fourth channel of an RGB file or the second of a grey one, which is
    // why the header asks for colourMode + 1 channels.
    merged.insert(merged.end(), alpha.begin(), alpha.end());
    return PsdFile({f.colourMode + 1, 1, 2, 8, f.colourMode}, BigEndian().Section(info).U32(0), RawData(merged));
}

TEST(PsdRead, OnePlainLayerStandsInForAMattedMergedImage) {
    // layer holds the straight colours with their alpha, merged the same pixels after Matte: 0x20,
    // 0x40 and 0x60 become 0x8F, 0x9F and 0xAF. Both keep the alpha bytes 0x80 and 0x00.
    const std::vector<CPixel> layer = {0x80204060, 0x0090A0B0};
    const std::vector<CPixel> merged = {0x808F9FAF, 0x00FFFFFF};
    struct Case {
        MattedFile file;
        std::vector<CPixel> expected;
    };
    // The first five cases must take the layer, even if its channels are packed, reordered or
    // followed by padding. From two layers on, each case breaks one condition, and the reader has
    // to fall back to the merged image and still succeed. A positive count also drops the alpha,
    // so that case expects the matted colours as opaque pixels.
    const Case cases[] = {
        {{"one plain layer"}, layer},
        {{.name = "packed channels", .compression = 1}, layer},
        {{.name = "channels in another order", .ids = {2, 1, 0, -1}}, layer},
        {{.name = "padding after the channel data", .padding = 2}, layer},
        {{.name = "grey", .colourMode = 1, .ids = {-1, 0}}, {0x80404040, 0x00909090}},
        {{.name = "no merged transparency", .layerCount = 1}, {0xFF8F9FAF, 0xFFFFFFFF}},
        {{.name = "two layers", .layerCount = -2}, merged},
        {{.name = "not the whole canvas", .right = 1}, merged},
        {{.name = "another blend mode", .blend = "mul "}, merged},
        {{.name = "partly opaque", .opacity = 254}, merged},
        {{.name = "hidden", .flags = 2}, merged},
        {{.name = "with a mask", .ids = {-1, 0, 1, 2, -2}}, merged},
        {{.name = "a colour missing", .ids = {-1, 0, 1}}, merged},
        {{.name = "zip-compressed channels", .compression = 2}, merged},
        {{.name = "a record cut short", .signature = "XXXX"}, merged},
    };
    for (const Case& c : cases) {
        CImage image;
        ASSERT_EQ(ReadPsd(MattedPsd(c.file), &image), 0) << c.file.name;
        EXPECT_EQ(PixelAt(image, 0, 0), c.expected[0]) << c.file.name;
        EXPECT_EQ(PixelAt(image, 1, 0), c.expected[1]) << c.file.name;
    }
    // Straight grey would be 0x40. The expected 0x9F is its matted value, (64 * 128 + 255 * 127) /
    // 255 = 159.
    CImage8 grey;
    ASSERT_EQ(ReadPsd(MattedPsd({.name = "grey", .colourMode = 1, .ids = {-1, 0}}), &grey), 0);
    EXPECT_EQ(GreyAt(grey, 0, 0), 0x9F) << "an 8-bit image reads the merged grey";
}

TEST(PsdRead, PackBitsImageData) {
    // 1 x 130 RGB: red a run of 128 (0x81) then a skipped 0x80 and a 2-byte literal;
    // green and blue runs of 127 and 3.
    BigEndian data;
    // Compression 1, then the packed size of each channel's only row. A control byte n above 0x80
    // repeats the next byte 257 - n times, so 0x81 gives 128, 0x82 gives 127 and 0xFE gives 3.
    // Each row must come to 130 samples: 128 + 2 for red, 127 + 3 for green and blue.
    data.U16(1).U16(6).U16(4).U16(4);
    data.U8(0x81).U8(7).U8(0x80).U8(0x01).U8(8).U8(9);
    data.U8(0x82).U8(1).U8(0xFE).U8(2);
    data.U8(0x82).U8(3).U8(0xFE).U8(4);
    CImage image;
    ASSERT_EQ(ReadPsd(PsdFile({3, 1, 130, 8, 3}, BigEndian(), data), &image), 0);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF070103u);
    // Column 127 is the last of the red run but the first of the second green and blue runs, so a
    // run that is off by one shows up here.
    EXPECT_EQ(PixelAt(image, 127, 0), 0xFF070204u);
    EXPECT_EQ(PixelAt(image, 128, 0), 0xFF080204u);
    EXPECT_EQ(PixelAt(image, 129, 0), 0xFF090204u);
}

TEST(PsdRead, PackBits16BitCountsBytes) {
    // Two 16-bit samples 0xABCD 0x1212 packed by another program: a literal of 2 bytes
    // and a run of 2 bytes.
    BigEndian data;
    // The row takes 5 packed bytes and unpacks to 4, AB CD 12 12. 0xFF is a run of 257 - 255 = 2
    // bytes, not of two samples. The 8-bit image then keeps the high byte of each sample.
    data.U16(1).U16(5);
    data.U8(0x01).U8(0xAB).U8(0xCD).U8(0xFF).U8(0x12);
    CImage8 image;
    ASSERT_EQ(ReadPsd(PsdFile({1, 1, 2, 16, 1}, BigEndian(), data), &image), 0);
    EXPECT_EQ(GreyAt(image, 0, 0), 0xAB);
    EXPECT_EQ(GreyAt(image, 1, 0), 0x12);
}

TEST(PsdRead, UnknownCompressionLeavesOpaqueBlack) {
    for (uint32_t compression : {2u, 3u}) {
        BigEndian data;
        // The 12 bytes after the compression word are more than the pixels need and mostly not
        // zero, so samples taken as raw data would show in the result.
        data.U16(compression).U32(0x01020304).U32(0x05060708).U32(0);
        CImage image;
        ASSERT_EQ(ReadPsd(PsdFile({3, 1, 2, 8, 3}, BigEndian(), data), &image), 0);
        EXPECT_EQ(PixelAt(image, 1, 0), 0xFF000000u);
        // With a count of -1 the fourth channel is alpha. It stays unread as well, so the pixel is
        // 0 throughout instead of opaque black.
        CImage cleared;
        ASSERT_EQ(ReadPsd(PsdFile({4, 1, 2, 8, 3}, LayerCountOnly(-1), data), &cleared), 0);
        EXPECT_EQ(PixelAt(cleared, 1, 0), 0u);
    }
}

TEST(PsdRead, DecodePackBitsChannel) {
    struct Case {
        const char* name;
        Bytes packed;
        uint32_t capacity;
        zResult expected;
        Bytes output;
    };
    // Output that was not written keeps its 9. A run or literal that does not fit is refused
    // before any of it is written: 0xFD asks for 257 - 253 = 4 bytes in a block of 3 and leaves
    // three 9s. Steps decoded earlier stay, as the 1 in the last case shows. Filling less than the
    // block is no error.
    const Case cases[] = {
        {"literal", {0x02, 1, 2, 3}, 4, 0, {1, 2, 3, 9}},
        {"run", {0xFE, 5}, 3, 0, {5, 5, 5}},
        {"0x80 skipped", {0x80, 0x00, 6}, 2, 0, {6, 9}},
        {"run of 128", {0x81, 4}, 128, 0, Bytes(128, 4)},
        {"run past the block", {0xFD, 5}, 3, 16, {9, 9, 9}},
        {"literal past the block", {0x03, 1, 2, 3, 4}, 3, 16, {9, 9, 9}},
        {"literal beyond the count", {0x03, 1, 2}, 8, 16, Bytes(8, 9)},
        {"run without its byte", {0x00, 1, 0xFE}, 4, 16, {1, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        StreamOver over(c.packed);
        CMemBlock block(c.capacity);
        std::fill(block.data, block.data + block.count, uint8_t(9));
        // The last argument limits how many packed bytes may be used, here all of them.
        EXPECT_EQ(DecodePackBitsChannel(&over.stream, block, 1, uint32_t(c.packed.size())), c.expected) << c.name;
        EXPECT_EQ(Bytes(block.data, block.data + block.count), c.output) << c.name;
    }
    StreamOver over({0x00, 1});
    CMemBlock block(4);
    EXPECT_EQ(DecodePackBitsChannel(&over.stream, block, 1, 0), 5);
    // The stream holds 2 bytes, so a count of 3 is refused although the block has room.
    EXPECT_EQ(DecodePackBitsChannel(&over.stream, block, 1, 3), 16) << "count beyond the data";
}

// One layer record with extra data made of the given tagged blocks and name.
BigEndian LayerWithBlocks(const BigEndian& blocks, const char* name = "ab") {
    BigEndian extra;
    extra.U32(0).U32(0);
    const uint32_t n = uint32_t(std::string(name).size());
    extra.U8(n).Text(name);
    // The length byte and the name together are padded to a multiple of 4. For "ab", n is 2 and
    // pad starts at 4, so one zero is added: 1 + 2 + 1 = 4. A name of 3 characters needs none.
    for (uint32_t pad = (n + 4) & ~3u; pad > n + 1; --pad) extra.U8(0);
    extra.Append(blocks);
    BigEndian info;
    // One layer whose box is stored as top 1, left 2, bottom 3, right 4, with one channel of id 0
    // and length 10.
    info.U16(1).U32(1).U32(2).U32(3).U32(4).U16(1).U16(0).U32(10);
    info.Tag("8BIM").Tag("mul ").U8(128).U8(0).U8(2).U8(0).Section(extra);
    return info;
}

struct LayerRead {
    zResult result;
    zCArray<PsdLayerRecord> records;
    // Starts at 9, a value the tests never expect, so a reader that leaves the flag unset is
    // noticed.
    uint32_t mergedAlpha = 9;
};

void ReadLayers(const BigEndian& info, int32_t colourMode, LayerRead* out) {
    BigEndian file = info;
    file.U32(0).U32(0);  // room behind the records, as the image data would give
    StreamOver over(file.bytes);
    out->result = zCPsdIO().ReadLayerRecords(&over.stream, out->records, colourMode, &out->mergedAlpha);
}

BigEndian Block(const char* key, const BigEndian& data) { return BigEndian().Tag("8BIM").Tag(key).Section(data); }

// The count is passed separately from the text so that tests can claim more units than they
// supply.
BigEndian Unicode(const std::u16string& text, uint32_t count) {
    BigEndian b;
    b.U32(count);
    for (char16_t u : text) b.U16(u);
    return b;
}

TEST(PsdRead, LayerRecordFields) {
    LayerRead read;
    ReadLayers(LayerWithBlocks(BigEndian()), 1, &read);
    ASSERT_EQ(read.result, 0);
    ASSERT_EQ(read.records.size, 1);
    const PsdLayerRecord& r = read.records.data[0];
    EXPECT_EQ(r.bounds.left, 2);
    EXPECT_EQ(r.bounds.top, 1);
    EXPECT_EQ(r.bounds.right, 4);
    EXPECT_EQ(r.bounds.bottom, 3);
    ASSERT_EQ(r.channels.size, 1);
    EXPECT_EQ(r.channels.data[0].id, 3) << "grey channel 0 is stored as 3";
    EXPECT_EQ(r.channels.data[0].length, 10u);
    // The four characters of "mul " read as one big-endian number.
    EXPECT_EQ(r.blendKey, 0x6D756C20u);
    EXPECT_EQ(r.opacity, 128);
    EXPECT_EQ(r.flags, 2);
    EXPECT_EQ(TextOf(r.name), u"ab");
    EXPECT_EQ(read.mergedAlpha, 0u);
}

TEST(PsdRead, TaggedBlocks) {
    struct Case {
        const char* name;
        BigEndian blocks;
        uint32_t blendKey;
        uint32_t sectionType;
        const char16_t* layerName;
    };
    // The record's own blend key is "mul ", so 0x6D756C20 means that no divider was applied, while
    // a 4-byte divider sets "pass", 0x70617373. Cases that put a divider after a faulty or unknown
    // block prove that the reader skips to the exact start of the next block. The last two end the
    // block list early, yet the read still succeeds and the record keeps its values.
    const Case cases[] = {
        {"12-byte divider takes its blend key", Block("lsct", BigEndian().U32(3).Tag("8BIM").Tag("diss")), 0x64697373, 3, u"ab"},
        {"4-byte divider passes through", Block("lsct", BigEndian().U32(1)), 0x70617373, 1, u"ab"},
        {"16-byte divider takes its blend key before its sub type",
         Block("lsct", BigEndian().U32(1).Tag("8BIM").Tag("norm").U32(0)), 0x6E6F726D, 1, u"ab"},
        {"unicode name replaces the name", Block("luni", Unicode(u"Z\u00e9", 2)), 0x6D756C20, 0, u"Z\u00e9"},
        {"unicode name longer than its block is passed over",
         Block("luni", Unicode(u"Zq", 3)).Append(Block("lsct", BigEndian().U32(2))), 0x70617373, 2, u"ab"},
        {"unicode block shorter than its count is skipped",
         Block("luni", BigEndian().U16(0)).Append(Block("lsct", BigEndian().U32(2))), 0x70617373, 2, u"ab"},
        {"other keys are skipped", Block("abcd", BigEndian().U8(1)).Append(Block("lsct", BigEndian().U32(2))), 0x70617373, 2, u"ab"},
        {"a block longer than the extra data ends the blocks",
         BigEndian().Tag("8BIM").Tag("lsct").U32(40).U32(2), 0x6D756C20, 0, u"ab"},
        {"a foreign block signature ends the blocks",
         BigEndian().Tag("8B64").Tag("lsct").U32(4).U32(2), 0x6D756C20, 0, u"ab"},
    };
    for (const Case& c : cases) {
        LayerRead read;
        ReadLayers(LayerWithBlocks(c.blocks), 3, &read);
        ASSERT_EQ(read.result, 0) << c.name;
        const PsdLayerRecord& r = read.records.data[0];
        EXPECT_EQ(r.blendKey, c.blendKey) << c.name;
        EXPECT_EQ(r.sectionType, c.sectionType) << c.name;
        EXPECT_EQ(TextOf(r.name), c.layerName) << c.name;
    }
}

TEST(PsdRead, LayerRecordLimits) {
    struct Case {
        const char* name;
        BigEndian info;
        zResult expected;
        int32_t records;
    };
    BigEndian inverted;
    inverted.U16(0xFFFF).U32(5).U32(0).U32(1).U32(9).U16(0).Tag("8BIM").Tag("norm").U32(0).U32(0);
    BigEndian foreign;
    foreign.U16(1).U32(0).U32(0).U32(1).U32(1).U16(0).Tag("none").Tag("norm").U32(0).U32(0);
    // The count claims two records, but only one follows. With its 34 bytes and the 8 spare ones
    // from ReadLayers there are 42 bytes after the count, and two records need 68.
    BigEndian beyondTheBytes;
    beyondTheBytes.U16(2).U32(0).U32(0).U32(1).U32(1).U16(0).Tag("8BIM").Tag("norm").U32(0).U32(0);
    BigEndian manyChannels;
    // Each padded past the fixed part of a record, so that its own limit is met.
    manyChannels.U16(1).U32(0).U32(0).U32(1).U32(1).U16(1001).Bytes(std::vector<uint8_t>(6 * 1001, 0));
    BigEndian longChannel;
    longChannel.U16(1).U32(0).U32(0).U32(1).U32(1).U16(1).U16(0).U32(1000000).Bytes(std::vector<uint8_t>(16, 0));
    BigEndian longExtra;
    longExtra.U16(1).U32(0).U32(0).U32(1).U32(1).U16(0).Tag("8BIM").Tag("norm").U32(0).U32(1000000);
    BigEndian longMask;
    longMask.U16(1).U32(0).U32(0).U32(1).U32(1).U16(0).Tag("8BIM").Tag("norm").U32(0).U32(8).U32(9).U32(0);
    // Apart from the case with too many records, a refused record still leaves an array of size 1.
    // Callers therefore cannot take the size as proof that a record was read and must look at the
    // result.
    const Case cases[] = {
        {"negative count sets the flag", inverted, 0, 1},
        {"a record without its signature", foreign, 17, 1},
        {"more records than the bytes hold: none is made", beyondTheBytes, 17, 0},
        {"more than 1000 channels", manyChannels, 17, 1},
        {"channel longer than the stream", longChannel, 17, 1},
        {"extra data beyond the stream", longExtra, 17, 1},
        {"mask data beyond the extra data", longMask, 17, 1},
        {"no layers", BigEndian().U16(0), 0, 0},
    };
    for (const Case& c : cases) {
        LayerRead read;
        ReadLayers(c.info, 3, &read);
        EXPECT_EQ(read.result, c.expected) << c.name;
        EXPECT_EQ(read.records.size, c.records) << c.name;
    }
    LayerRead read;
    ReadLayers(inverted, 3, &read);
    EXPECT_EQ(read.mergedAlpha, 1u);
    // Only top 5 and bottom 1 are the wrong way round; left 0 and right 9 are in order. A right
    // side of 0 shows that one inverted pair also clears the other.
    EXPECT_EQ(read.records.data[0].bounds.right, 0) << "inverted bounds become 0";
}

TEST(PsdRead, UnicodeStringBounds) {
    struct Case {
        const char* name;
        BigEndian bytes;
        uint32_t maximum;
        zResult expected;
        const char16_t* text;
    };
    // The target keeps "old" on failure and for a count of 0. In the last case the maximum allows
    // any count, so only the bytes left can refuse it, and 0x40000000 units double to 0x80000000
    // bytes, which no longer fits a signed 32-bit number. The text with a zero inside needs an
    // explicit length, or the literal would end at "H".
    const Case cases[] = {
        {"read", Unicode(u"Hi", 2), 2, 0, u"Hi"},
        {"ends at a zero unit", Unicode(std::u16string(u"H\0i", 3), 3), 3, 0, u"H"},
        {"count 0 keeps the target", Unicode(u"", 0), 2, 0, u"old"},
        {"above the maximum", Unicode(u"Hi", 2), 1, 16, u"old"},
        {"beyond the bytes left", Unicode(u"Hi", 0x40000000), 0xFFFFFFFF, 16, u"old"},
    };
    for (const Case& c : cases) {
        StreamOver over(c.bytes.bytes);
        zCString target(u"old");
        EXPECT_EQ(zCPsdIO().ReadUnicodeString(&over.stream, target, c.maximum), c.expected) << c.name;
        EXPECT_EQ(TextOf(target), c.text) << c.name;
    }
}

TEST(PsdRead, ImageResource1005SetsTheResolution) {
    // The resolution is a global that the calls below overwrite, so it is guarded here to keep
    // this test's values out of others.
    zCValueRestore<PsdResolutionInfo> keep(&gPsdResolution, gPsdResolution);
    BigEndian data;
    // Resolutions are 16.16 fixed point, so 300 is stored as 300 << 16. The units 1 to 4 all
    // differ, which shows that the second unit of each group is the one stored as widthUnit or
    // heightUnit.
    data.U32(300u << 16).U16(1).U16(2).U32(150u << 16).U16(3).U16(4);
    // Four more bytes follow the 16 of the resource. They show that the read stops at its own end,
    // and they make the size of 5 below one byte too long.
    StreamOver over(data.Append(BigEndian().U32(0)).bytes);
    ASSERT_EQ(zCPsdIO().ReadImageResource(&over.stream, 1005, 16), 0);
    EXPECT_EQ(gPsdResolution.hRes, 300u << 16);
    EXPECT_EQ(gPsdResolution.widthUnit, 2);
    EXPECT_EQ(gPsdResolution.vRes, 150u << 16);
    EXPECT_EQ(gPsdResolution.heightUnit, 4);
    EXPECT_EQ(over.stream.Tell(), 16);
    EXPECT_EQ(zCPsdIO().ReadImageResource(&over.stream, 1005, 0), 5);
    EXPECT_EQ(zCPsdIO().ReadImageResource(&over.stream, 1005, 5), 16) << "beyond the data";
    StreamOver shortOne(Bytes(8, 1));
    ASSERT_EQ(zCPsdIO().ReadImageResource(&shortOne.stream, 1005, 8), 0);
    EXPECT_EQ(gPsdResolution.hRes, 300u << 16) << "a short resource leaves the resolution";
}

TEST(PsdRead, IsPsdStreamKeepsThePosition) {
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t expected;
    };
    // The test looks at the current position, not at the start of the stream: the case starting
    // with 'x' is moved on by one byte first. The position must also be unchanged when the answer
    // is 0 or fewer than 4 bytes are left.
    const Case cases[] = {
        {"signature", {'8', 'B', 'P', 'S', 0}, 1},
        {"signature after a skipped byte", {'x', '8', 'B', 'P', 'S'}, 1},
        {"other", {'8', 'B', 'I', 'M'}, 0},
        {"shorter than 4 bytes", {'8', 'B', 'P'}, 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        StreamOver over(c.bytes);
        if (!c.bytes.empty() && c.bytes[0] == 'x') { EXPECT_EQ(kSuccess, over.stream.Seek(1)); }
        const int64_t before = over.stream.Tell();
        EXPECT_EQ(IsPsdStream(&over.stream), c.expected) << c.name;
        EXPECT_EQ(over.stream.Tell(), before) << c.name;
    }
}

TEST(PsdRead, SizesBeyondTheDataAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
        zResult expected;
    };
    // After the header come the lengths of the colour mode data, the resources and the layer
    // section. Each of the next three files overstates one of them, and longLayerInfo puts a layer
    // info of 100 bytes into a section of 8.
    BigEndian longColourData = HeaderBytes({});
    longColourData.U32(0x7FFFFFF0).U32(0).U32(0).Append(RawData({1, 2, 3}));
    BigEndian longResources = HeaderBytes({});
    longResources.U32(0).U32(0xFFFFFFF0).U32(0).Append(RawData({1, 2, 3}));
    BigEndian longLayers = HeaderBytes({});
    longLayers.U32(0).U32(0).U32(0x10000).Append(RawData({1, 2, 3}));
    BigEndian longLayerInfo = HeaderBytes({});
    longLayerInfo.U32(0).U32(0).U32(8).U32(100).U32(0).Append(RawData({1, 2, 3}));
    // 24 channels of 30000 rows need 1,440,000 bytes of row counts, but the file has only 180,010.
    // That covers the three colour channels, so the counts of all channels have to be checked, not
    // just of those that are shown.
    BigEndian manyCounts = HeaderBytes({24, 30000, 1, 8, 3});
    manyCounts.U32(0).U32(0).U32(0).U16(1).Bytes(Bytes(30000 * 3 * 2 + 10, 0));
    const Case cases[] = {
        {"colour mode data", longColourData.bytes, 17},
        {"resources", longResources.bytes, 17},
        {"layer section", longLayers.bytes, 17},
        {"layer info longer than its section", longLayerInfo.bytes, 17},
        {"large image in a small file", PsdFile({3, 30000, 30000, 8, 1}, BigEndian(), RawData({1})), 5},
        {"more rows than the data holds", PsdFile({1, 30000, 100, 8, 1}, BigEndian(), RawData({1})), 16},
        {"row counts beyond the data", manyCounts.bytes, 16},
        {"raw data cut short", PsdFile({3, 2, 2, 8, 3}, BigEndian(), RawData(Bytes(11, 1))), 16},
    };
    for (const Case& c : cases) {
        StreamOver over(c.file);
        // The length is taken before the read, because a seek or read past the end must not
        // enlarge the memory stream.
        const int64_t length = over.stream.GetLength64();
        CImage image;
        EXPECT_EQ(zCPsdIO().Read(&over.stream, &image), c.expected) << c.name;
        EXPECT_EQ(over.stream.GetLength64(), length) << c.name << ": the stream did not grow";
    }
}

TEST(PsdRead, EveryTruncationFailsCleanly) {
    BigEndian info;
    // The layer has an alpha channel but no colours, so it cannot replace the merged image and the
    // pixels have to come from the image data.
    info.U16(0xFFFF).U32(0).U32(0).U32(1).U32(2).U16(1).U16(0xFFFF).U32(5);
    info.Tag("8BIM").Tag("norm").U8(255).U8(0).U8(0).U8(0);
    BigEndian extra;
    extra.U32(0).U32(0).U8(1).Text("L").U16(0).Append(Block("luni", Unicode(u"Lu", 2)));
    info.Section(extra).U16(0).U8(1).U8(2);
    BigEndian data;
    // Compression 1 and one row count for each of the four channels: 3, 3, 2 and 3. The rows
    // unpack to 1 2, 3 4, 5 5 and 6 7, the last being alpha.
    data.U16(1).U16(3).U16(3).U16(2).U16(3).U8(0x01).U8(1).U8(2).U8(0x01).U8(3).U8(4).U8(0xFF).U8(5).U8(0x01).U8(6).U8(7);
    const Bytes file = PsdFile({4, 1, 2, 8, 3}, BigEndian().Section(info), data);
    CImage whole;
    // The complete file has to load first; otherwise the loop below would pass for a file that is
    // bad at any length.
    ASSERT_EQ(ReadPsd(file, &whole), 0);
    EXPECT_EQ(PixelAt(whole, 0, 0), 0x06010305u);
    EXPECT_EQ(PixelAt(whole, 1, 0), 0x07020405u);
    // The final bytes belong to the alpha row, which a count of -1 makes the reader use, so losing
    // even the last byte must be an error.
    for (size_t n = 0; n < file.size(); ++n) {
        CImage image;
        EXPECT_NE(ReadPsd(Bytes(file.begin(), file.begin() + n), &image), 0) << n << " bytes";
    }
}

}  // namespace
