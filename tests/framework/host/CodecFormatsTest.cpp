// Every codec of the build: pictures written load back, broken files fail cleanly,
// oversized headers are refused before any pixel storage, and signatures pick the codec.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/host/codecs.h"
#include "tests/support/CodecBuffers.h"
#include "tests/support/PictureBytes.h"

namespace {

using host::CodecStatus;
using Bytes = std::vector<uint8_t>;


// Rows with padding after each, so that a decoder writing past a row's width shows.
template <class Pixel>
class Target final : public host::PixelTarget {
public:
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        ++prepared;
        if (int64_t{w} * h > (1 << 20)) return nullptr;
        width = w;
        height = h;
        stride = w + 2;
        pixels.assign(static_cast<size_t>(stride) * h, Pixel(0x5A5A5A5A));
        *rowBytes = stride * static_cast<ptrdiff_t>(sizeof(Pixel));
        return pixels.data();
    }
    std::vector<Pixel> Packed() const {
        std::vector<Pixel> out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) out.push_back(pixels[size_t(y) * stride + x]);
        return out;
    }
    bool PaddingKept() const {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = width; x < stride; ++x)
                if (pixels[size_t(y) * stride + x] != Pixel(0x5A5A5A5A)) return false;
        return true;
    }
    int prepared = 0;
    int32_t width = -1, height = -1, stride = 0;
    std::vector<Pixel> pixels;
};

// A picture with every kind of pixel the formats must keep: opaque, half and fully
// transparent (with colour under it), extremes. Rows are rowWords = width + 3 apart.
constexpr int32_t kW = 19, kH = 7, kRowWords = kW + 3;
std::vector<uint32_t> TestPicture() {
    std::vector<uint32_t> p(size_t(kRowWords) * kH, 0xDEADBEEF);
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            uint32_t a = (x % 4 == 0) ? 0xFF : (x % 4 == 1) ? 0x80 : (x % 4 == 2) ? 0x00 : uint32_t(x * 13 + y * 7) & 0xFF;
            p[size_t(y) * kRowWords + x] = a << 24 | uint32_t(x * 13) << 16 | uint32_t(y * 37) << 8 | uint32_t(255 - x * 9);
        }
    }
    return p;
}

// A smooth opaque picture: what JPEG is checked on.
std::vector<uint32_t> SmoothPicture() {
    std::vector<uint32_t> p(size_t(kRowWords) * kH, 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            p[size_t(y) * kRowWords + x] = 0xFF000000u | uint32_t(60 + x * 6) << 16 | uint32_t(90 + y * 10) << 8 | 140u;
    return p;
}

std::vector<uint8_t> GreyPicture() {
    std::vector<uint8_t> p(size_t(kW + 5) * kH, 0);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) p[size_t(y) * (kW + 5) + x] = uint8_t(40 + x * 6 + y * 5);
    return p;
}

struct Format {
    const char* name;
    bool lossless;
};
// JPEG is lossy: at the default quality (75) each channel of a smooth opaque picture
// lies within this of the original.
constexpr int kJpegTolerance = 12;
const Format kFormats[] = {{"PNG", true}, {"JPEG", false}, {"TIFF", true},
                           {"JPEG 2000", true}, {"WebP", true}, {"BMP", true}};

int MaxChannelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        worst = d > worst ? d : worst;
    }
    return worst;
}

Bytes Encode(const char* name, const std::vector<uint32_t>& picture) {
    VectorSink sink;
    EXPECT_EQ(host::EncodeArgb(name, picture.data(), kW, kH, kRowWords, sink), CodecStatus::kOk);
    return sink.bytes;
}

TEST(CodecFormatsTest, ArgbPicturesLoadBack) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::vector<uint32_t> picture = f.lossless ? TestPicture() : SmoothPicture();
        const std::vector<uint32_t> before = picture;
        const Bytes file = Encode(f.name, picture);
        EXPECT_EQ(picture, before) << "the encoder left the caller's pixels alone";
        VectorSource source(file);
        Target<uint32_t> target;
        ASSERT_EQ(host::DecodeArgb(source, target), CodecStatus::kOk);
        ASSERT_EQ(target.width, kW);
        ASSERT_EQ(target.height, kH);
        EXPECT_TRUE(target.PaddingKept());
        const std::vector<uint32_t> back = target.Packed();
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t want = picture[size_t(y) * kRowWords + x], got = back[size_t(y) * kW + x];
                if (f.lossless) {
                    ASSERT_EQ(got, want) << "at " << x << "," << y;
                } else {
                    ASSERT_LE(MaxChannelDifference(got, want), kJpegTolerance) << "at " << x << "," << y;
                    ASSERT_EQ(got >> 24, 0xFFu);
                }
            }
        }
    }
}

// JPEG has no alpha: it is given the colour channels as they are.
TEST(CodecFormatsTest, JpegKeepsTheColourUnderTransparentPixelsAndLoadsOpaque) {
    std::vector<uint32_t> picture = SmoothPicture();
    for (uint32_t& p : picture) p &= 0x00FFFFFF;
    const Bytes file = Encode("JPEG", picture);
    VectorSource source(file);
    Target<uint32_t> target;
    ASSERT_EQ(host::DecodeArgb(source, target), CodecStatus::kOk);
    const std::vector<uint32_t> back = target.Packed();
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_LE(MaxChannelDifference(back[size_t(y) * kW + x], picture[size_t(y) * kRowWords + x] | 0xFF000000u),
                      kJpegTolerance);
}

TEST(CodecFormatsTest, GreyPicturesLoadBackAndColourLoadsAsGrey) {
    const std::vector<uint8_t> grey = GreyPicture();
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        VectorSink sink;
        ASSERT_EQ(host::EncodeGrey(f.name, grey.data(), kW, kH, kW + 5, sink), CodecStatus::kOk);
        VectorSource source(sink.bytes);
        Target<uint8_t> target;
        ASSERT_EQ(host::DecodeGrey(source, target), CodecStatus::kOk);
        ASSERT_EQ(target.width, kW);
        EXPECT_TRUE(target.PaddingKept());
        const std::vector<uint8_t> back = target.Packed();
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                ASSERT_LE(std::abs(int(back[size_t(y) * kW + x]) - int(grey[size_t(y) * (kW + 5) + x])),
                          f.lossless ? 0 : kJpegTolerance)
                    << "at " << x << "," << y;

        // The same grey file loads into 32-bit pixels as opaque grey.
        VectorSource again(sink.bytes);
        Target<uint32_t> argb;
        ASSERT_EQ(host::DecodeArgb(again, argb), CodecStatus::kOk);
        const uint32_t first = argb.Packed()[0];
        EXPECT_EQ(first >> 24, 0xFFu);
        EXPECT_EQ((first >> 16) & 0xFF, first & 0xFF);
    }
    // Colour reduces to its luminance: pure white and black stay, green outweighs blue.
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::vector<uint32_t> colours = {0xFFFFFFFF, 0xFF000000, 0xFF00FF00, 0xFF0000FF};
        VectorSink sink;
        ASSERT_EQ(host::EncodeArgb(f.name, colours.data(), 4, 1, 4, sink), CodecStatus::kOk);
        VectorSource source(sink.bytes);
        Target<uint8_t> target;
        ASSERT_EQ(host::DecodeGrey(source, target), CodecStatus::kOk);
        const std::vector<uint8_t> back = target.Packed();
        if (!f.lossless) continue;  // four pixels of hard edges are JPEG's worst case
        EXPECT_EQ(back[0], 255);
        EXPECT_EQ(back[1], 0);
        EXPECT_GT(back[2], back[3]);
    }
}

// Cut anywhere, a file fails as bad data (never success, never a crash).
TEST(CodecFormatsTest, TruncatedFilesAreBadData) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const Bytes file = Encode(f.name, f.lossless ? TestPicture() : SmoothPicture());
        for (size_t cut : {size_t(0), size_t(5), size_t(14), size_t(30), file.size() / 2, file.size() - 3}) {
            SCOPED_TRACE(cut);
            VectorSource source(file, cut);
            Target<uint32_t> target;
            const CodecStatus status = host::DecodeArgb(source, target);
            EXPECT_TRUE(status == CodecStatus::kBadData || status == CodecStatus::kUnsupportedType)
                << int(status);
        }
    }
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A header claiming more than the limits is refused before the target is asked.
TEST(CodecFormatsTest, OversizedHeadersAreRefusedBeforeAnyStorage) {
    const std::vector<uint32_t> one = {0xFF000000};
    struct Case {
        const char* name;
        void (*patch)(Bytes&);
    };
    const Case cases[] = {
        {"BMP", [](Bytes& b) { PutLe32(b, 18, 2000000); }},                   // width
        {"BMP", [](Bytes& b) { PutLe32(b, 18, 60000); PutLe32(b, 22, 60000); }},  // pixel count
        {"BMP", [](Bytes& b) { PutLe32(b, 22, 0x80000000u); }},               // height -2^31
        {"JPEG", [](Bytes& b) {
             // The frame header's height and width (SOF0 at its marker + 5).
             for (size_t i = 0; i + 8 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                     b[i + 5] = 0xFF; b[i + 6] = 0xF0; b[i + 7] = 0xFF; b[i + 8] = 0xF0;
                     break;
                 }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorSink sink;
        ASSERT_EQ(host::EncodeArgb(c.name, one.data(), 1, 1, 1, sink), CodecStatus::kOk);
        c.patch(sink.bytes);
        VectorSource source(sink.bytes);
        Target<uint32_t> target;
        const CodecStatus status = host::DecodeArgb(source, target);
        EXPECT_TRUE(status == CodecStatus::kTooLarge || status == CodecStatus::kBadData) << int(status);
        EXPECT_EQ(target.prepared, 0);
    }
    EXPECT_EQ(host::CheckPictureSize(host::kMaxPictureSide, 1), CodecStatus::kOk);
    EXPECT_EQ(host::CheckPictureSize(host::kMaxPictureSide + 1, 1), CodecStatus::kTooLarge);
    EXPECT_EQ(host::CheckPictureSize(1 << 14, 1 << 14), CodecStatus::kOk);
    EXPECT_EQ(host::CheckPictureSize(1 << 14, (1 << 14) + 1), CodecStatus::kTooLarge);
    EXPECT_EQ(host::CheckPictureSize(0, 5), CodecStatus::kBadData);
    EXPECT_EQ(host::CheckPictureSize(5, -1), CodecStatus::kBadData);
}

// A blank 64 x 64 JPEG 2000 codestream whose image area and tile grid are given as its
// header states them: the image from (x0, y0) to (x1, y1), tiles of tileW x tileH from
// (tileX0, tileY0).
Bytes J2kOnGrid(uint32_t x1, uint32_t y1, uint32_t x0, uint32_t y0, uint32_t tileW, uint32_t tileH,
                uint32_t tileX0, uint32_t tileY0) {
    Bytes j2k = BlankJ2k(64, 64);
    size_t at = 8;
    for (uint32_t v : {x1, y1, x0, y0, tileW, tileH, tileX0, tileY0})
        for (int shift = 24; shift >= 0; shift -= 8) j2k[at++] = uint8_t(v >> shift);
    return j2k;
}

// A codestream names its tiles in 16 bits: a grid of more tiles than that is damaged,
// however far its origin lies from the image (a grid from 0 under an image at the far
// end of the 32-bit plane names tiles past any 64-bit count), and refused before the
// target is asked. An image far out on a grid that starts at it is whole.
TEST(CodecFormatsTest, JpegTwoThousandGridsOfMoreTilesThanNumberedAreDamaged) {
    constexpr uint32_t kFar = 0xFFFFFF00u;
    // Far, yet within where the decoder places an image.
    constexpr uint32_t kFarPlaced = 0x40000000u;
    const struct {
        const char* name;
        Bytes bytes;
        CodecStatus expected;
    } rows[] = {
        {"one tile", J2kOnGrid(64, 64, 0, 0, 64, 64, 0, 0), CodecStatus::kOk},
        {"far out, one tile",
         J2kOnGrid(kFarPlaced + 64, kFarPlaced + 64, kFarPlaced, kFarPlaced, 64, 64, kFarPlaced, kFarPlaced),
         CodecStatus::kOk},
        {"256 x 256 tiles of one pixel", J2kOnGrid(256, 256, 0, 0, 1, 1, 0, 0), CodecStatus::kBadData},
        {"far out, tiles of 48 x 1 from 768 across", J2kOnGrid(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF0331u, 0xFFFFFF00u, 48, 1,
                                                               768, 0),
         CodecStatus::kBadData},
        {"far out, tiles of one pixel from 0", J2kOnGrid(kFar + 64, kFar + 64, kFar, kFar, 1, 1, 0, 0),
         CodecStatus::kBadData},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VectorSource source(row.bytes);
        Target<uint32_t> target;
        EXPECT_EQ(host::DecodeArgb(source, target), row.expected);
        if (row.expected == CodecStatus::kOk) {
            EXPECT_EQ(target.width, 64);
            EXPECT_EQ(target.height, 64);
        } else {
            EXPECT_EQ(target.prepared, 0);
        }
    }
}

TEST(CodecFormatsTest, SignaturesPickTheirCodec) {
    struct Case {
        const char* name;  // null: no codec
        Bytes head;
    };
    const Case cases[] = {
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"TIFF", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"TIFF", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0}},
        {"JPEG 2000", {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}},
        {"JPEG 2000", {0xFF, 0x4F, 0xFF, 0x51, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"WebP", {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'}},
        {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {nullptr, {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}},
        {nullptr, {'I', 'I', 43 + 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {nullptr, {0xFF, 0xD8, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {nullptr, {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0}},
        {nullptr, {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "none");
        const host::ImageCodec* codec = host::IdentifyCodec(c.head.data(), c.head.size());
        if (!c.name) {
            EXPECT_EQ(codec, nullptr);
            continue;
        }
        ASSERT_NE(codec, nullptr);
        EXPECT_STREQ(codec->Name(), c.name);
        EXPECT_EQ(host::FindCodec(codec->Subtype()), codec);
        ASSERT_NE(host::TypeInfoFor(*codec), nullptr);
    }
    // A WebP file shorter than its signature is no WebP.
    const Bytes shortRiff = {'R', 'I', 'F', 'F', 1, 2, 3};
    EXPECT_EQ(host::IdentifyCodec(shortRiff.data(), shortRiff.size()), nullptr);
}

}  // namespace
