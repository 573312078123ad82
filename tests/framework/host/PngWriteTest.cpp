// The PNG writer on pictures large enough to be split into bands over several threads:
// every pixel comes back, an opaque picture is written without its alpha, the files are
// as small as ImageMagick's own, and the work meter follows the rows of an encode and a
// decode to their end.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/host/codecs.h"
#include "framework/host/work_meter.h"
#include "tests/support/CodecBuffers.h"
#include "tests/support/TempFolder.h"

namespace {

using host::CodecStatus;

class ArgbTarget final : public host::PixelTarget {
public:
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        *rowBytes = static_cast<ptrdiff_t>(w) * 4;
        return pixels.data();
    }
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class GreyTarget final : public host::PixelTarget {
public:
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        *rowBytes = w;
        return pixels.data();
    }
    std::vector<uint8_t> pixels;
};

class RecordingMeter final : public host::WorkMeter {
public:
    void Done(int64_t done, int64_t total) override { samples.emplace_back(done, total); }
    // Never back, and ending at the whole.
    bool Follows(int64_t whole) const {
        int64_t last = 0;
        for (const auto& [done, total] : samples) {
            if (total != whole || done < last || done > total) return false;
            last = done;
        }
        return !samples.empty() && last == whole;
    }
    std::vector<std::pair<int64_t, int64_t>> samples;
};

// A photograph-like picture: smooth colour with noise.
std::vector<uint32_t> Picture(int32_t w, int32_t h, uint32_t alphaOfLast) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = seed >> 29;
            px[static_cast<size_t>(y) * w + x] = 0xFF000000u | ((x / 7 + noise) & 0xFF) << 16 |
                                                 ((y / 5 + noise) & 0xFF) << 8 | ((x + y + noise) & 0xFF);
        }
    px.back() = (px.back() & 0x00FFFFFFu) | (alphaOfLast << 24);
    return px;
}

// Smooth colour ramps with a little noise and an alpha varying across the diagonal: a
// painting more than a photograph.
std::vector<uint32_t> Painting(int32_t w, int32_t h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = (seed >> 28) & 7;
            const uint32_t a = 128 + ((x + y) >> 4) % 128;
            px[static_cast<size_t>(y) * w + x] = a << 24 | ((x >> 2) + noise) % 256 << 16 |
                                                 ((y >> 2) + noise) % 256 << 8 | ((x + y) >> 3) % 256;
        }
    return px;
}

// A flat picture: blocks of plain colour with thin dark lines, as a screen holds.
std::vector<uint32_t> Flat(int32_t w, int32_t h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t block = static_cast<uint32_t>((x / 97) * 7 + (y / 61) * 13);
            const bool line = (y % 61) % 9 == 4 && (x * 7 + y) % 13 < 8;
            px[static_cast<size_t>(y) * w + x] = line ? 0xFF202020u : 0xFF000000u | (block * 0x2F1D3Bu & 0xFFFFFFu);
        }
    return px;
}

// The colour type byte of the header chunk.
uint8_t ColourType(const std::vector<uint8_t>& png) { return png.size() > 25 ? png[25] : 0xFF; }

}  // namespace

TEST(PngWriteTest, LargePicturesComeBackWholeAndOpaqueOnesWithoutAlpha) {
    struct Case {
        const char* name;
        uint32_t alphaOfLast;
        uint8_t colourType;
        int32_t w, h;
    };
    // Several bands each; an odd width; a narrow picture, whose bands start from many rows
    // of the band before.
    const Case cases[] = {{"opaque", 0xFF, 2, 1531, 1200},
                          {"one translucent pixel at the end", 0x7F, 6, 1531, 1200},
                          {"narrow", 0xFF, 2, 3, 700000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t w = c.w, h = c.h;
        const std::vector<uint32_t> in = Picture(w, h, c.alphaOfLast);
        VectorSink sink;
        ASSERT_EQ(host::EncodeArgb("PNG", in.data(), w, h, w, sink), CodecStatus::kOk);
        EXPECT_EQ(ColourType(sink.bytes), c.colourType);
        VectorSource source(sink.bytes);
        ArgbTarget out;
        ASSERT_EQ(host::DecodeArgb(source, out), CodecStatus::kOk);
        EXPECT_EQ(out.width, w);
        EXPECT_EQ(out.height, h);
        EXPECT_TRUE(out.pixels == in);
    }
}

TEST(PngWriteTest, LargeGreyPicturesComeBackWhole) {
    const int32_t w = 3001, h = 1700;
    std::vector<uint8_t> in(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i % w) / 9 + (i / w) * 3);
    VectorSink sink;
    ASSERT_EQ(host::EncodeGrey("PNG", in.data(), w, h, w, sink), CodecStatus::kOk);
    EXPECT_EQ(ColourType(sink.bytes), 0);
    VectorSource source(sink.bytes);
    GreyTarget out;
    ASSERT_EQ(host::DecodeGrey(source, out), CodecStatus::kOk);
    EXPECT_TRUE(out.pixels == in);
}

// ImageMagick (level 7, every row filter tried) reads our file and writes its own from
// it: ours may be at most a few percent larger. Rows filtered one way only with a faster
// deflate leave these pictures one and a half to twenty times as large.
TEST(PngWriteTest, FilesAreAsSmallAsImageMagicksOwn) {
    const char kConvert[] = "/usr/bin/convert";
    struct stat st;
    if (stat(kConvert, &st) != 0) GTEST_SKIP() << "ImageMagick is not installed";
    const int32_t w = 1531, h = 1200;
    struct Case {
        const char* name;
        std::vector<uint32_t> argb;  // empty: the grey picture
    };
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>((i % w) / 5 + (i / w) / 3 + ((i * 2654435761u) >> 30));
    const Case cases[] = {{"painting", Painting(w, h)}, {"photograph", Picture(w, h, 0xFF)}, {"flat", Flat(w, h)},
                          {"grey", {}}};
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorSink sink;
        ASSERT_EQ(c.argb.empty() ? host::EncodeGrey("PNG", grey.data(), w, h, w, sink)
                                 : host::EncodeArgb("PNG", c.argb.data(), w, h, w, sink),
                  CodecStatus::kOk);
        const std::string ours = folder.File("ours.png");
        const std::string theirs = folder.File("theirs.png");
        std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(sink.bytes.data()),
                                                    static_cast<std::streamsize>(sink.bytes.size()));
        const std::string command = std::string(kConvert) + " '" + ours + "' -strip '" + theirs + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "ImageMagick could not read our file";
        ASSERT_EQ(stat(theirs.c_str(), &st), 0);
        EXPECT_LE(static_cast<double>(sink.bytes.size()), 1.05 * static_cast<double>(st.st_size))
            << sink.bytes.size() << " bytes against " << st.st_size;
    }
}

TEST(PngWriteTest, TheMeterFollowsTheRowsOfAnEncodeAndADecode) {
    const int32_t w = 1531, h = 1200;
    const std::vector<uint32_t> in = Picture(w, h, 0xFF);
    RecordingMeter encoding;
    VectorSink sink;
    {
        host::ScopedWorkMeter scope(&encoding);
        ASSERT_EQ(host::EncodeArgb("PNG", in.data(), w, h, w, sink), CodecStatus::kOk);
    }
    EXPECT_GT(encoding.samples.size(), 2u);
    EXPECT_TRUE(encoding.Follows(h));
    RecordingMeter decoding;
    VectorSource source(sink.bytes);
    ArgbTarget out;
    {
        host::ScopedWorkMeter scope(&decoding);
        ASSERT_EQ(host::DecodeArgb(source, out), CodecStatus::kOk);
    }
    EXPECT_GT(decoding.samples.size(), 2u);
    EXPECT_TRUE(decoding.Follows(h));
    EXPECT_EQ(host::CurrentWorkMeter(), nullptr);
}

TEST(PngWriteTest, ASinkRefusingAnyBandStopsTheEncode) {
    const int32_t w = 1531, h = 1200;
    const std::vector<uint32_t> in = Picture(w, h, 0xFF);
    VectorSink whole;
    ASSERT_EQ(host::EncodeArgb("PNG", in.data(), w, h, w, whole), CodecStatus::kOk);
    for (long limit : {40L, static_cast<long>(whole.bytes.size() / 2), static_cast<long>(whole.bytes.size()) - 13}) {
        SCOPED_TRACE(limit);
        VectorSink sink;
        sink.failAfter = limit;
        EXPECT_EQ(host::EncodeArgb("PNG", in.data(), w, h, w, sink), CodecStatus::kWriteFailed);
    }
}
