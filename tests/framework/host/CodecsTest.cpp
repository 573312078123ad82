/*
 * Drives the PNG codec through the host encode and decode functions and checks the pixels and
 * status codes that come back. A PngSpec becomes file bytes in MakePng, is read through a
 * VectorSource, and lands in a BufferTarget whose contents the test compares. Round-trip tests
 * replace the hand-made file with what the encoder wrote into a VectorSink. The failure tests
 * damage or shorten a file, or claim absurd sizes, and check which status results. Each decode
 * gets its own source and target, because a source keeps its read position and a target keeps the
 * last picture it accepted.
 */
#include "framework/host/codecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/CodecBuffers.h"

// PNG files here are built byte by byte (stored deflate blocks, our own CRC and Adler
// sums), so the decoder is checked against files that its own encoder did not make.

namespace {

using host::CodecStatus;
using Bytes = std::vector<uint8_t>;


// Hands out a buffer of the picture's size, with padding at each row's end to show
// that the decoder keeps to rowBytes; refuses pictures over maxPixels.
template <class Pixel>
class BufferTarget final : public host::PixelTarget {
public:
    // A refusal returns before a field is set, so width stays -1 and pixels stays empty; several
    // tests read exactly that as proof that no size was accepted. The product is taken in 64 bits
    // because 100000 x 100000 would overflow int32_t.
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        if (static_cast<int64_t>(w) * h > maxPixels) return nullptr;
        width = w;
        height = h;
        stride = w + 3;
        pixels.assign(static_cast<size_t>(stride) * h, kFill);
        *rowBytes = stride * static_cast<ptrdiff_t>(sizeof(Pixel));
        return pixels.data();
    }
    // Valid only after Prepare has accepted a size, and x may run up to stride - 1 so that the
    // padding can be read too. The default maxPixels keeps the index well inside int32_t: one
    // column of 2^20 rows has stride 4, about four million elements.
    Pixel At(int32_t x, int32_t y) const { return pixels[y * stride + x]; }
    std::vector<Pixel> Packed() const {
        std::vector<Pixel> out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) out.push_back(At(x, y));
        return out;
    }
    bool PaddingUntouched() const {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = width; x < stride; ++x)
                if (At(x, y) != kFill) return false;
        return true;
    }
    // The cast cuts the pattern to 0x5A for 8-bit pixels, so one constant serves both pixel types.
    static constexpr Pixel kFill = static_cast<Pixel>(0x5A5A5A5A);
    int64_t maxPixels = 1 << 20;
    int32_t width = -1, height = -1, stride = 0;
    std::vector<Pixel> pixels;
};

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The mask 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch. Bits leave at the low end, which is why the
        // polynomial is in its reflected form.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
    }
    return ~c;
}

void PutBE32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
    PutBE32(png, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because a chunk's CRC covers its type and data but not
    // its length. It is an index, since the inserts below may reallocate the buffer.
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBE32(png, Crc32(png.data() + start, png.size() - start));
}

// A zlib stream of one stored block.
Bytes Zlib(const Bytes& raw) {
    // Two bytes of zlib header, then a block header marking a final, stored block. The length
    // follows low byte first, then its complement: 7 raw bytes give 07 00 F8 FF. The length has 16
    // bits, so raw must not exceed 65535 bytes.
    Bytes z = {0x78, 0x01, 0x01};
    uint16_t len = static_cast<uint16_t>(raw.size());
    z.push_back(static_cast<uint8_t>(len));
    z.push_back(static_cast<uint8_t>(len >> 8));
    z.push_back(static_cast<uint8_t>(~len));
    z.push_back(static_cast<uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin(), raw.end());
    // Adler-32 of the uncompressed bytes, stored high byte first, unlike the block length. For raw
    // bytes 0, 1 the pair (a, b) goes (1, 0), (1, 1), (2, 3), which is written as 00 03 00 02.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);
    return z;
}

// Nothing checks that scanlines matches the stated size, and the size tests depend on this to
// claim huge pictures over a few bytes. An empty plte or trns leaves that chunk out.
struct PngSpec {
    uint32_t width, height;
    uint8_t depth, colorType;
    Bytes scanlines;  // filter byte + samples per row
    Bytes plte, trns;
};

Bytes MakePng(const PngSpec& s) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBE32(ihdr, s.width);
    PutBE32(ihdr, s.height);
    // The three zeros select deflate, the standard filter set and no interlacing. The data is 13
    // bytes long, which puts the chunk's CRC at file offset 29.
    ihdr.insert(ihdr.end(), {s.depth, s.colorType, 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    // The format requires the palette before its transparency, and both before the image data.
    if (!s.plte.empty()) PutChunk(png, "PLTE", s.plte);
    if (!s.trns.empty()) PutChunk(png, "tRNS", s.trns);
    PutChunk(png, "IDAT", Zlib(s.scanlines));
    PutChunk(png, "IEND", {});
    return png;
}

// An empty grey list means that the case is decoded to 32-bit pixels only.
struct ForeignCase {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> argb;
    std::vector<uint8_t> grey;
};

// Samples under 8 bits are packed from the high bit down. In grey1, 0xA0 is 101 followed by unused
// bits: white, black, white. In palette2, 0x1B is 00 01 10 11, entries 0 to 3; tRNS covers just
// the first two, so the others load opaque, and entry 0 keeps its colour under alpha 0.
const ForeignCase kForeign[] = {
    {"rgb8",
     {2, 1, 8, 2, {0, 0xFF, 0x00, 0x80, 0x10, 0x20, 0x30}, {}, {}},
     {0xFFFF0080, 0xFF102030},
     {}},
    {"rgba8 with sub filter",
     // Sub: each byte adds the byte 4 to its left.
     {2, 1, 8, 6, {1, 0x10, 0x20, 0x30, 0x40, 0x01, 0x01, 0x01, 0x01}, {}, {}},
     {0x40102030, 0x41112131},
     {}},
    {"grey8",
     {3, 1, 8, 0, {0, 0x00, 0x7F, 0xFF}, {}, {}},
     {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF},
     {0x00, 0x7F, 0xFF}},
    {"grey1",
     {3, 2, 1, 0, {0, 0xA0, 0, 0x40}, {}, {}},
     {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000},
     {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
    {"grey16 scaled to 8 bits",
     {2, 1, 16, 0, {0, 0xAB, 0xAB, 0x12, 0x12}, {}, {}},
     {0xFFABABAB, 0xFF121212},
     {0xAB, 0x12}},
    {"grey+alpha8",
     {1, 1, 8, 4, {0, 0x40, 0x80}, {}, {}},
     {0x80404040},
     {0x40}},
    {"palette2 with transparency",
     {4, 1, 2, 3, {0, 0x1B}, {1, 2, 3, 10, 20, 30, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF}, {0x00, 0x7F}},
     {0x00010203, 0x7F0A141E, 0xFF808080, 0xFFFFFFFF},
     {}},
    {"grey rgb to grey",
     {2, 1, 8, 2, {0, 0x33, 0x33, 0x33, 0xC8, 0xC8, 0xC8}, {}, {}},
     {0xFF333333, 0xFFC8C8C8},
     {0x33, 0xC8}},
};

TEST(CodecsTest, DecodesForeignPngs) {
    for (const ForeignCase& c : kForeign) {
        SCOPED_TRACE(c.name);
        Bytes png = MakePng(c.spec);
        VectorSource src(png);
        BufferTarget<uint32_t> argb;
        ASSERT_EQ(host::DecodeArgb(src, argb), CodecStatus::kOk);
        EXPECT_EQ(argb.width, static_cast<int32_t>(c.spec.width));
        EXPECT_EQ(argb.height, static_cast<int32_t>(c.spec.height));
        EXPECT_EQ(argb.Packed(), c.argb);
        EXPECT_TRUE(argb.PaddingUntouched());
        if (!c.grey.empty()) {
            VectorSource src8(png);
            BufferTarget<uint8_t> grey;
            ASSERT_EQ(host::DecodeGrey(src8, grey), CodecStatus::kOk);
            EXPECT_EQ(grey.Packed(), c.grey);
            EXPECT_TRUE(grey.PaddingUntouched());
        }
    }
}

// Alpha steps by 37 modulo 256, so it differs for every pixel up to 256 of them. Pixel 7 has alpha
// 259 % 256 = 3 and colour 7 * 0x010203, giving 0x03070E15.
std::vector<uint32_t> TestPixels(int32_t w, int32_t h) {
    std::vector<uint32_t> px;
    for (int32_t i = 0; i < w * h; ++i) px.push_back(0x01000000u * (i * 37 % 256) + i * 0x010203u);
    return px;
}

TEST(CodecsTest, ArgbRoundTripKeepsEveryPixelAndAlpha) {
    const int32_t w = 7, h = 5, rowWords = 9;
    // The two spare words at each row's end hold a marker; an encoder that ignored rowWords would
    // carry it into the decoded picture.
    std::vector<uint32_t> in(rowWords * h, 0xDEADBEEF);
    std::vector<uint32_t> expected = TestPixels(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(expected.begin() + y * w, w, in.begin() + y * rowWords);
    VectorSink sink;
    ASSERT_EQ(host::EncodeArgb("PNG", in.data(), w, h, rowWords, sink), CodecStatus::kOk);
    ASSERT_GT(sink.bytes.size(), 8u);
    VectorSource src(sink.bytes);
    BufferTarget<uint32_t> out;
    ASSERT_EQ(host::DecodeArgb(src, out), CodecStatus::kOk);
    EXPECT_EQ(out.width, w);
    EXPECT_EQ(out.height, h);
    EXPECT_EQ(out.Packed(), expected);
    EXPECT_EQ(src.pos, sink.bytes.size()) << "the decoder reads the file to its end";
}

TEST(CodecsTest, GreyRoundTrip) {
    const int32_t w = 300, h = 2;
    std::vector<uint8_t> in(w * h);
    // Values wrap at 256, and the second row starts at 300 * 7 % 256 = 52, so a repeated or
    // swapped row cannot pass.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 7);
    VectorSink sink;
    ASSERT_EQ(host::EncodeGrey("png", in.data(), w, h, w, sink), CodecStatus::kOk);
    VectorSource src(sink.bytes);
    BufferTarget<uint8_t> out;
    ASSERT_EQ(host::DecodeGrey(src, out), CodecStatus::kOk);
    EXPECT_EQ(out.Packed(), in);
}

TEST(CodecsTest, EncoderLookup) {
    EXPECT_NE(host::FindEncoder("PNG"), nullptr);
    EXPECT_NE(host::FindEncoder("Png"), nullptr);
    EXPECT_EQ(host::FindEncoder("PNGX"), nullptr);
    EXPECT_EQ(host::FindEncoder(""), nullptr);
    EXPECT_EQ(host::FindEncoder(nullptr), nullptr);
    uint32_t px = 0;
    VectorSink sink;
    EXPECT_EQ(host::EncodeArgb("QQQQ", &px, 1, 1, 1, sink), CodecStatus::kUnsupportedType);
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(CodecsTest, EncoderRejectsEmptyPictures) {
    uint32_t px = 0;
    VectorSink sink;
    EXPECT_EQ(host::EncodeArgb("PNG", &px, 0, 1, 1, sink), CodecStatus::kBadData);
    EXPECT_EQ(host::EncodeArgb("PNG", nullptr, 1, 1, 1, sink), CodecStatus::kBadData);
    EXPECT_EQ(host::EncodeGrey("PNG", nullptr, 1, 1, 1, sink), CodecStatus::kBadData);
}

TEST(CodecsTest, RefusingSinkStopsEncoding) {
    std::vector<uint32_t> px = TestPixels(16, 16);
    for (long limit : {0L, 8L, 40L, 100L}) {
        SCOPED_TRACE(limit);
        VectorSink sink;
        // Moves the point where the sink gives up; wherever that is, the sink's refusal must
        // surface as kWriteFailed.
        sink.failAfter = limit;
        EXPECT_EQ(host::EncodeArgb("PNG", px.data(), 16, 16, 16, sink), CodecStatus::kWriteFailed);
    }
}

TEST(CodecsTest, UnknownOrShortDataIsUnsupported) {
    const Bytes cases[] = {{}, {0x89, 'P', 'N', 'G'}, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}};
    for (const Bytes& b : cases) {
        SCOPED_TRACE(b.size());
        VectorSource src(b);
        BufferTarget<uint32_t> t;
        EXPECT_EQ(host::DecodeArgb(src, t), CodecStatus::kUnsupportedType);
        EXPECT_EQ(t.width, -1);
    }
}

TEST(CodecsTest, EveryTruncationIsBadData) {
    std::vector<uint32_t> px = TestPixels(4, 3);
    VectorSink sink;
    ASSERT_EQ(host::EncodeArgb("PNG", px.data(), 4, 3, 4, sink), CodecStatus::kOk);
    // Starts at 8 because a cut inside the signature gives kUnsupportedType instead. The last
    // round drops one byte, the end of IEND's CRC, so a decoder that stopped once it had all
    // pixels would fail here.
    for (size_t n = 8; n < sink.bytes.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes cut(sink.bytes.begin(), sink.bytes.begin() + n);
        VectorSource src(cut);
        BufferTarget<uint32_t> t;
        EXPECT_EQ(host::DecodeArgb(src, t), CodecStatus::kBadData);
        VectorSource src8(cut);
        BufferTarget<uint8_t> t8;
        EXPECT_EQ(host::DecodeGrey(src8, t8), CodecStatus::kBadData);
    }
}

TEST(CodecsTest, CorruptHeadersAreBadData) {
    struct Row {
        const char* name;
        size_t offset;  // into the file
        uint8_t value;
    };
    // IHDR data starts at 16: width 16..19, height 20..23, depth 24, colour type 25.
    const Row rows[] = {
        {"IHDR crc", 29, 0x00},  {"zero width", 19, 0x00}, {"bad depth", 24, 3},
        {"bad colour type", 25, 5}, {"IDAT crc", 0, 0},
    };
    // The first row overwrites the leading CRC byte with zero, which damages the file only while
    // that byte is something else; for this header it is 0x90.
    PngSpec spec{1, 1, 8, 2, {0, 1, 2, 3}, {}, {}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Bytes png = MakePng(spec);
        // Offset 0 is a marker for the IDAT row, not a position to patch.
        if (r.offset) {
            png[r.offset] = r.value;
            if (r.offset < 29) {  // keep the CRC right so the field itself is judged
                // The CRC covers the 4 type bytes and 13 data bytes at 12 to 28, and is stored at
                // 29 to 32.
                uint32_t crc = Crc32(png.data() + 12, 17);
                for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
            }
        } else {
            // An empty IEND takes 12 bytes: length, type and CRC. The byte just before it is
            // therefore the end of IDAT.
            png[png.size() - 12 - 1] ^= 0xFF;  // last CRC byte of IDAT
        }
        VectorSource src(png);
        BufferTarget<uint32_t> t;
        EXPECT_EQ(host::DecodeArgb(src, t), CodecStatus::kBadData);
    }
}

TEST(CodecsTest, TargetRefusingTheSizeIsTooLarge) {
    // A header claiming 100000 x 100000 pixels over a tiny body: refused before any
    // row is decoded.
    PngSpec spec{100000, 100000, 8, 6, {0, 1, 2, 3, 4}, {}, {}};
    Bytes png = MakePng(spec);
    VectorSource src(png);
    BufferTarget<uint32_t> t;
    EXPECT_EQ(host::DecodeArgb(src, t), CodecStatus::kTooLarge);
    // Holds whether the refusal came from the host's own size limit or from Prepare, as neither
    // leaves storage behind.
    EXPECT_TRUE(t.pixels.empty());
}

TEST(CodecsTest, SidesBeyondTheLimitAreTooLargeBeforeAnyRowBuffer) {
    // A header claiming the widest possible row would make libpng allocate and clear
    // gigabytes for its row buffers; it is refused from the header alone.
    const PngSpec specs[] = {{0x7FFFFFFF, 1, 8, 6, {0, 1, 2, 3, 4}, {}, {}},
                             {1, 0x7FFFFFFF, 8, 0, {0, 1}, {}, {}}};
    // One side at a time is 2^31 - 1, the largest PNG permits, so width and height are each shown
    // to be limited. The value still fits int32_t, so a negative size is not what gets refused.
    for (const PngSpec& spec : specs) {
        Bytes png = MakePng(spec);
        VectorSource src(png);
        BufferTarget<uint32_t> t;
        EXPECT_EQ(host::DecodeArgb(src, t), CodecStatus::kTooLarge);
        EXPECT_TRUE(t.pixels.empty());
    }
}

}  // namespace
