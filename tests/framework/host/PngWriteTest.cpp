// The PNG writer on pictures large enough to be split into bands over several threads:
// every pixel comes back, an opaque picture is written without its alpha, and the work
// meter follows the rows of an encode and a decode to their end.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/host/codecs.h"
#include "framework/host/work_meter.h"
#include "tests/support/CodecBuffers.h"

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

// The colour type byte of the header chunk.
uint8_t ColourType(const std::vector<uint8_t>& png) { return png.size() > 25 ? png[25] : 0xFF; }

}  // namespace

TEST(PngWriteTest, LargePicturesComeBackWholeAndOpaqueOnesWithoutAlpha) {
    struct Case {
        const char* name;
        uint32_t alphaOfLast;
        uint8_t colourType;
    };
    const Case cases[] = {{"opaque", 0xFF, 2}, {"one translucent pixel at the end", 0x7F, 6}};
    const int32_t w = 1531, h = 1200;  // several bands; an odd width
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
