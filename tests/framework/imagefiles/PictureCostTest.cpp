#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/codecs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/CodecBuffers.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"

namespace {

// A stream over a copy of the bytes.
struct CostStream {
    explicit CostStream(const std::vector<uint8_t>& bytes)
        : block(static_cast<uint32_t>(bytes.size())), stream(&block) {
        block.CopyFrom(bytes.data(), bytes.size());
    }
    CMemBlock block;
    zCMemFile stream;
};

constexpr size_t kMebibyte = size_t{1} << 20;

std::vector<uint32_t> Noise(int32_t width, int32_t height) {
    std::vector<uint32_t> noise(size_t(width) * size_t(height));
    uint32_t seed = 12345;
    for (uint32_t& p : noise) {
        seed = seed * 1103515245u + 12345u;
        p = 0xFF000000u | (seed >> 8);
    }
    return noise;
}

// A picture of 64 x 64 pixels of noise in the named type.
std::vector<uint8_t> EncodedNoise(const char* typeName) {
    const std::vector<uint32_t> noise = Noise(64, 64);
    VectorSink sink;
    if (host::EncodeArgb(typeName, noise.data(), 64, 64, 64, sink) != host::CodecStatus::kOk) return {};
    return sink.bytes;
}

// The picture file with its coded data stopped halfway, at the end marker (the two
// bytes that end both a JPEG and a JPEG 2000 codestream). dataMarker starts the coded
// data.
std::vector<uint8_t> CutAtEndMarker(std::vector<uint8_t> bytes, uint8_t dataMarker) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == dataMarker) {
            bytes.resize(i + (bytes.size() - i) / 2);
            bytes.insert(bytes.end(), {0xFF, 0xD9});
            return bytes;
        }
    }
    return {};
}

bool NearColour(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// Small files (a kilobyte or less, one LZW file of eight, one lossy WebP with as many
// bytes as its macroblocks need at the least) whose headers name pictures of about
// 16384 x 16384: each is damaged (its bytes cannot hold it) or costs more than
// a decode may take, and is refused from its header, by the size reader and by every
// load, before any memory is taken for its pixels or the library's work.
TEST(PictureCostTest, GiantHeadersInSmallFilesAreRefusedBeforeTheirMemoryIsTaken) {
    if (!LargestAllocation::Available()) GTEST_SKIP() << "only a sanitizer build sees every library's allocations";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"PNG", pngheader::WithDeclaredSize(SolidPicture("PNG", 0xFF336699u), 16384, 16384)},
        {"BMP", BmpDeclaring(16384, 16384)},
        {"TIFF group 4 fax", TiffStrip(16384, 16384, 1, 4, std::vector<uint8_t>(20, 0xFF))},
        {"TIFF 1-bit LZW", TiffStrip(16384, 16384, 1, 5, std::vector<uint8_t>(512, 0x80))},
        // A coding libtiff does not have (32772), whose bytes nothing can measure.
        {"TIFF of a coding libtiff lacks", TiffStrip(16384, 16384, 8, 32772, std::vector<uint8_t>(8, 0x80))},
        // Eight kilobytes: as many as LZW would need if a byte could code 4096.
        {"TIFF 1-bit LZW of 8 KB", TiffStrip(16384, 16384, 1, 5, std::vector<uint8_t>(8192, 0x80))},
        {"JPEG baseline, one block", JpegDeclaring(16000, 16000)},
        {"JPEG progressive", WithJpegFrameSize(ProgressiveGreyJpeg(), 16384, 16384)},
        {"JPEG progressive, 13000 x 13000", WithJpegFrameSize(ProgressiveGreyJpeg(), 13000, 13000)},
        {"JPEG progressive CMYK", WithJpegFrameSize(ProgressiveCmykJpeg(), 16384, 16384)},
        {"WebP lossless", WebpHeaderOnly(16383, 16383, true)},
        // 16383 x 5119, within what a decode may take: its codes are damaged, which
        // libwebp finds before it looks at the pixels' memory.
        {"WebP lossless, its codes damaged",
         {0x52, 0x49, 0x46, 0x46, 0x19, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38,
          0x4C, 0x0D, 0x00, 0x00, 0x00, 0x2F, 0xFE, 0xBF, 0xFF, 0x04, 0x00, 0x00, 0x9D, 0x00}},
        {"WebP lossy", WebpHeaderOnly(16383, 16383, false)},
        // Its alpha would be decoded through words of 1 GB before the cut frame is found.
        {"WebP lossy with alpha, cut", LossyWebpWithAlpha(true, 16000)},
        // Whole and valid, every sample grey: too costly, not damaged.
        {"JPEG 2000", BlankJ2k(16384, 16384)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LE(row.bytes.size(), 128u * 1024);
        CostStream in(row.bytes);
        LargestAllocation watch;
        int64_t width = 0;
        int64_t height = 0;
        const zResult sized = ReadImageSize(&in.stream, width, height);
        EXPECT_TRUE(sized == kSuccess || sized == kStreamError || sized == kOutOfRange) << sized;
        CImage image;
        EXPECT_EQ(LoadImageFromStream(&in.stream, &image), kStreamError);
        CImage8 grey;
        EXPECT_EQ(LoadImage8FromStream(&in.stream, &grey), kStreamError);
        CImage within;
        const zResult limited = LoadImageWithin(&in.stream, &within, 32000, int64_t{8192} * 8192);
        EXPECT_TRUE(limited == kStreamError || limited == kInvalidFile) << limited;
        watch.Stop();
        EXPECT_LT(watch.Largest(), 64 * kMebibyte);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(grey.width, 0);
    }
}

// A 1-bit LZW TIFF of 16384 x 16384 in one strip, in a file of 20 KB (more than the 16 KB
// that LZW needs at the least for its pixels): its strip's bytes are the last 100 of the
// file and its byte count says count; the rest is a tag of another program's.
std::vector<uint8_t> TiffWithStripCount(uint32_t count) {
    return TiffFile({{256, 4, {16384}}, {257, 4, {16384}}, {258, 3, {1}}, {259, 3, {5}}, {262, 3, {0}},
                     {273, 4, {}}, {277, 3, {1}}, {278, 4, {16384}}, {279, 4, {count}},
                     {65000, 4, std::vector<uint32_t>(5120, 0)}},
                    {std::vector<uint8_t>(100, 0x80)});
}

// 16384 x 16384 grey pixels in LZW strips of 16 rows, each of the 1024 strips at the
// start of one block of a kilobyte: each strip alone could code its rows there (a strip
// needs 128 bytes at the least), all of them together could not.
std::vector<uint8_t> TiffStripsSharingOneBlock() {
    return TiffFile({{256, 4, {16384}}, {257, 4, {16384}}, {258, 3, {8}}, {259, 3, {5}}, {262, 3, {1}},
                     {273, 4, std::vector<uint32_t>(1024, 0)}, {277, 3, {1}}, {278, 4, {16}},
                     {279, 4, std::vector<uint32_t>(1024, 1024)}},
                    {std::vector<uint8_t>(1024, 0x80)});
}

// Each strip is measured against the bytes it really has: a byte count of 1, of 2 GB,
// or one that runs past the file's end names no more than the bytes there, and the
// strips together have the bytes they share once; a picture whose strips cannot hold it
// is damaged, found before any memory is taken for it.
TEST(PictureCostTest, TiffStripsAreEachMeasuredAgainstTheBytesTheyHave) {
    if (!LargestAllocation::Available()) GTEST_SKIP() << "only a sanitizer build sees every library's allocations";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"a strip of 1 byte", TiffWithStripCount(1)},
        {"a strip of 2 GB", TiffWithStripCount(0x80000000u)},
        {"a strip running past the end", TiffWithStripCount(10000)},
        {"strips sharing one block", TiffStripsSharingOneBlock()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CostStream in(row.bytes);
        LargestAllocation watch;
        int64_t width = 0;
        int64_t height = 0;
        EXPECT_EQ(ReadImageSize(&in.stream, width, height), kStreamError);
        CImage image;
        EXPECT_EQ(LoadImageFromStream(&in.stream, &image), kStreamError);
        watch.Stop();
        EXPECT_LT(watch.PeakGrowth(), 64 * kMebibyte);
    }
}

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r << 1 | (b >> i & 1));
    return r;
}

// A 1-bit JBIG TIFF of 64 pixels across whose one strip holds 8 rows as its coder
// wrote them, the file naming `rows` and the coder's header headerRows (stored, as
// libtiff reads it, with each byte's bits reversed).
std::vector<uint8_t> JbigTiff(uint32_t rows, uint32_t headerRows = 8) {
    std::vector<uint8_t> strip = {
        0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
        0x00, 0x40, 0x10, 0x00, 0xC0, 0x38, 0x3D, 0x51, 0x7A, 0x1A, 0x95, 0x23, 0x11, 0xFF,
        0x40, 0x01, 0xFF, 0x40, 0x3F, 0xFC, 0xC5, 0xFF, 0x40, 0x03, 0xFF, 0x40,
    };
    for (int i = 0; i < 4; ++i) strip[8 + i] = Reversed(static_cast<uint8_t>(headerRows >> (24 - 8 * i)));
    return TiffFile({{256, 3, {64}}, {257, 4, {rows}}, {258, 3, {1}}, {259, 3, {34661}}, {262, 3, {0}},
                     {273, 4, {}}, {277, 3, {1}}, {278, 4, {rows}}, {279, 4, {}}},
                    {strip});
}

// A 64 x 64 group 4 fax TIFF whose 8 bytes code 32 white rows and then end the page.
std::vector<uint8_t> FaxTiffEndingHalfway() {
    return TiffStrip(64, 64, 1, 4, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x01, 0x00});
}

// A TIFF whose strip decodes to fewer rows than the file names is damaged, not a
// picture filled out with white: a JBIG strip whose coder wrote 8 of 4000 rows, a fax
// page that ends halfway. So is a JBIG strip whose coder's header names more rows than
// the strip holds, and one whose coded data ends before the stripes of the rows its
// header names. A JBIG strip's header and stripes are read before any memory is taken
// for it or for the picture. Whole, each loads.
TEST(PictureCostTest, TiffWhoseStripDecodesShortIsDamaged) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        zResult expected;
        int32_t height;
    } rows[] = {
        {"JBIG, 8 rows of 4000", JbigTiff(4000), kStreamError, 0},
        {"JBIG whole", JbigTiff(8), kSuccess, 8},
        {"JBIG of 8 rows whose header names 2^20", JbigTiff(8, 1u << 20), kStreamError, 0},
        {"JBIG, 8 rows of 8192, its header naming 8192", JbigTiff(8192, 8192), kStreamError, 0},
        {"group 4 fax ending halfway", FaxTiffEndingHalfway(), kStreamError, 0},
        {"group 4 fax whole", WhiteFaxTiff(64, 64), kSuccess, 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CostStream in(row.bytes);
        CImage image;
        LargestAllocation watch;
        EXPECT_EQ(LoadImageFromStream(&in.stream, &image), row.expected);
        watch.Stop();
        EXPECT_EQ(image.height, row.height);
        if (LargestAllocation::Available()) {
            EXPECT_LT(watch.Largest(), kMebibyte);
        }
        CostStream again(row.bytes);
        CImage8 grey;
        EXPECT_EQ(LoadImage8FromStream(&again.stream, &grey), row.expected);
        EXPECT_EQ(grey.height, row.height);
    }
}

// The rules refuse no real picture: small pictures of every codec load with their
// pixels, a 4096 x 4096 fax picture of 512 bytes among them, each into its image's
// pixels alone (no second whole-picture copy beside them).
TEST(PictureCostTest, RealPicturesOfEveryCodecLoadIntoTheirImageAlone) {
    if (!LargestAllocation::Available()) GTEST_SKIP() << "only a sanitizer build sees every library's allocations";
    constexpr uint32_t kColour = 0xFF336699u;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t side;
        uint32_t colour;
        int tolerance;
    } rows[] = {
        {"PNG", SolidPicture("PNG", kColour, 64, 64), 64, kColour, 0},
        {"BMP", SolidPicture("BMP", kColour, 64, 64), 64, kColour, 0},
        {"TIFF", SolidPicture("TIFF", kColour, 64, 64), 64, kColour, 0},
        {"TIFF group 4 fax", WhiteFaxTiff(4096, 4096), 4096, 0xFFFFFFFFu, 0},
        {"JPEG", SolidPicture("JPEG", kColour, 64, 64), 64, kColour, 3},
        {"JPEG progressive", ProgressiveGreyJpeg(), 8, 0xFF5A5A5Au, 3},
        {"WebP", SolidPicture("WebP", kColour, 64, 64), 64, kColour, 0},
        {"JPEG 2000", SolidPicture("JPEG 2000", kColour, 64, 64), 64, kColour, 0},
        {"JPEG 2000 without coded data", BlankJ2k(64, 64), 64, 0xFF808080u, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.empty());
        CostStream in(row.bytes);
        CImage image;
        LargestAllocation watch;
        ASSERT_EQ(LoadImageFromStream(&in.stream, &image), kSuccess);
        watch.Stop();
        ASSERT_EQ(image.width, row.side);
        ASSERT_EQ(image.height, row.side);
        const std::vector<uint32_t> pixels = PixelsOf<uint32_t>(image);
        for (size_t i = 0; i < pixels.size(); i += pixels.size() / 7) {
            ASSERT_TRUE(NearColour(pixels[i], row.colour, row.tolerance)) << std::hex << pixels[i];
        }
        const size_t pixelBytes = size_t(row.side) * size_t(row.side) * 4;
        EXPECT_LT(watch.PeakGrowth(), pixelBytes + pixelBytes / 2 + 2 * kMebibyte);
    }
    // The CMYK one loads too.
    CostStream cmyk(ProgressiveCmykJpeg());
    CImage image;
    EXPECT_EQ(LoadImageFromStream(&cmyk.stream, &image), kSuccess);
    EXPECT_EQ(image.width, 8);
}

// A picture libtiff turns into words a band of rows at a time comes out whole and in
// order: a 1-bit picture of 2048 x 4096 (more than one band) whose every third row
// starts black.
TEST(PictureCostTest, TiffReadABandAtATimeKeepsItsRowsInOrder) {
    constexpr uint32_t kWidth = 2048;
    constexpr uint32_t kHeight = 4096;
    std::vector<uint8_t> strip(size_t{kWidth} / 8 * kHeight, 0);
    for (uint32_t y = 0; y < kHeight; y += 3) strip[size_t{y} * (kWidth / 8)] = 0x80;
    const std::vector<uint8_t> tiff = TiffStrip(kWidth, kHeight, 1, 1, strip);
    CostStream in(tiff);
    CImage8 image;
    ASSERT_EQ(LoadImage8FromStream(&in.stream, &image), kSuccess);
    const std::vector<uint8_t> pixels = PixelsOf<uint8_t>(image);
    ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        ASSERT_EQ(pixels[size_t{y} * kWidth], y % 3 == 0 ? 0 : 255) << "row " << y;
        ASSERT_EQ(pixels[size_t{y} * kWidth + 1], 255) << "row " << y;
    }
}

// A file read into memory to be decoded is held there once, in room taken for what the
// stream says it holds: an uncompressed grey TIFF of 1024 x 1024 (a mebibyte and its
// directory) costs its ARGB pixels and its own bytes.
TEST(PictureCostTest, ATiffIsHeldOnceWhileItDecodes) {
    if (!LargestAllocation::Available()) GTEST_SKIP() << "only a sanitizer build sees every library's allocations";
    constexpr uint32_t kSide = 1024;
    const std::vector<uint8_t> tiff =
        TiffFile({{256, 4, {kSide}}, {257, 4, {kSide}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {273, 4, {}},
                  {277, 3, {1}}, {278, 4, {kSide}}, {279, 4, {}}},
                 {std::vector<uint8_t>(size_t{kSide} * kSide, 0x80)});
    CostStream in(tiff);
    CImage image;
    LargestAllocation watch;
    ASSERT_EQ(LoadImageFromStream(&in.stream, &image), kSuccess);
    watch.Stop();
    EXPECT_EQ(PixelsOf<uint32_t>(image)[12345], 0xFF808080u);
    EXPECT_LT(watch.PeakGrowth(), size_t{kSide} * kSide * 4 + tiff.size() + tiff.size() / 4);
}

// Coded data that stops at the end marker before the picture is complete makes the
// file damaged, not a picture filled out with grey; so does data libjpeg finds corrupt
// on the way (a cut arithmetic-coded scan decodes into bad codes, which libjpeg only
// warns of). Each file loads whole.
TEST(PictureCostTest, PictureWhoseDataEndsEarlyIsDamaged) {
    const struct {
        const char* name;
        std::vector<uint8_t> whole;
        uint8_t dataMarker;
    } rows[] = {
        {"JPEG", EncodedNoise("JPEG"), 0xDA},            // start of scan
        {"JPEG 2000", EncodedNoise("JPEG 2000"), 0x93},  // start of data
        {"JPEG arithmetic-coded", ArithmeticNoiseJpeg(), 0xDA},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CostStream whole(row.whole);
        CImage loaded;
        ASSERT_EQ(LoadImageFromStream(&whole.stream, &loaded), kSuccess);
        const std::vector<uint8_t> cut = CutAtEndMarker(row.whole, row.dataMarker);
        ASSERT_FALSE(cut.empty());
        CostStream in(cut);
        CImage image;
        EXPECT_EQ(LoadImageFromStream(&in.stream, &image), kStreamError);
        EXPECT_EQ(image.width, 0);
    }
}

// What a load costs counts the decoder's whole-picture work beside the pixels: a
// progressive JPEG's coefficients (two bytes a sample of each component), a JPEG 2000
// file's planes of 32-bit samples, a lossless WebP's words.
TEST(PictureCostTest, CostCountsTheDecodersWorkBesideThePixels) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t bitsPerPixel;
        int64_t side;
        int64_t leastPerPixel;  // bytes
        int64_t mostPerPixel;
    } rows[] = {
        {"PNG", SolidPicture("PNG", 0xFF336699u, 128, 128), 32, 128, 4, 5},
        {"PNG as grey", SolidPicture("PNG", 0xFF336699u, 128, 128), 8, 128, 1, 2},
        {"JPEG baseline", SolidPicture("JPEG", 0xFF336699u, 128, 128), 32, 128, 4, 5},
        {"JPEG progressive", WithJpegFrameSize(ProgressiveGreyJpeg(), 128, 128), 32, 128, 4 + 2, 8},
        {"JPEG progressive as grey", WithJpegFrameSize(ProgressiveGreyJpeg(), 128, 128), 8, 128, 1 + 2, 5},
        {"JPEG progressive CMYK", WithJpegFrameSize(ProgressiveCmykJpeg(), 64, 64), 32, 64, 4 + 8, 16},
        {"JPEG 2000", BlankJ2k(256, 256), 32, 256, 4 + 4, 10},
        {"WebP lossless", SolidPicture("WebP", 0xFF336699u, 128, 128), 32, 128, 4 + 4, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CostStream in(row.bytes);
        int64_t width = 0;
        int64_t height = 0;
        int64_t bytes = 0;
        ASSERT_EQ(ReadImageCost(&in.stream, row.bitsPerPixel, width, height, bytes), kSuccess);
        EXPECT_EQ(width, row.side);
        EXPECT_EQ(height, row.side);
        const int64_t pixels = row.side * row.side;
        EXPECT_GE(bytes, pixels * row.leastPerPixel);
        EXPECT_LE(bytes, pixels * row.mostPerPixel + 64 * 1024);
        EXPECT_EQ(in.stream.Tell(), 0);
    }
}

// A Photoshop header's sides are each up to 2^32: a picture whose bytes pass 64 bits
// costs the most there is, whatever its depth.
TEST(PictureCostTest, APhotoshopHeaderBeyond64BitsCostsTheMost) {
    std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    for (int side = 0; side < 2; ++side) psd.insert(psd.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    psd.insert(psd.end(), {0, 8, 0, 3});
    for (const int32_t bitsPerPixel : {32, 8}) {
        SCOPED_TRACE(bitsPerPixel);
        CostStream in(psd);
        int64_t width = 0;
        int64_t height = 0;
        int64_t bytes = 0;
        ASSERT_EQ(ReadImageCost(&in.stream, bitsPerPixel, width, height, bytes), kSuccess);
        EXPECT_EQ(width, 0xFFFFFFFFll);
        EXPECT_EQ(bytes, INT64_MAX);
    }
}

// What a load holds at its peak (the image's pixels and every buffer the codec's
// library takes, seen through the sanitizer's allocation hooks) is no more than what
// ReadImageCost counts for it, for each codec in its costliest coding this build can
// write or the tests hold: a lossy WebP's alpha decoded through words or bytes, a
// lossless WebP, JPEG 2000's planes, and its decoder's own state where a component
// sampled every 255 pixels leaves the planes tiny, libjpeg's and libpng's rows, BMP's
// row.
TEST(PictureCostTest, ALoadHoldsNoMoreThanItsCostCounts) {
    if (!LargestAllocation::Available()) GTEST_SKIP() << "only a sanitizer build sees every library's allocations";
    constexpr uint32_t kColour = 0xFF336699u;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t bitsPerPixel;
    } rows[] = {
        {"WebP lossy, alpha through a colour cache", LossyWebpWithAlpha(true), 32},
        {"WebP lossy, alpha through a colour cache, as grey", LossyWebpWithAlpha(true), 8},
        {"WebP lossy, alpha without a palette", LossyWebpWithAlpha(false), 32},
        {"WebP lossless", SolidPicture("WebP", kColour, 512, 512), 32},
        {"WebP lossless as grey", SolidPicture("WebP", kColour, 512, 512), 8},
        {"PNG", SolidPicture("PNG", kColour, 512, 512), 32},
        {"PNG as grey", SolidPicture("PNG", kColour, 512, 512), 8},
        {"JPEG baseline", SolidPicture("JPEG", kColour, 512, 512), 32},
        {"JPEG 2000 with alpha", SolidPicture("JPEG 2000", 0x80336699u, 512, 512), 32},
        {"JPEG 2000 subsampled 255 x 255", BlankJ2k(512, 512, 255), 32},
        {"JPEG 2000 subsampled 255 x 255, as grey", BlankJ2k(512, 512, 255), 8},
        {"BMP", SolidPicture("BMP", kColour, 512, 512), 32},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CostStream in(row.bytes);
        int64_t width = 0;
        int64_t height = 0;
        int64_t cost = 0;
        ASSERT_EQ(ReadImageCost(&in.stream, row.bitsPerPixel, width, height, cost), kSuccess);
        ASSERT_EQ(width, 512);
        LargestAllocation watch;
        if (row.bitsPerPixel == 32) {
            CImage image;
            ASSERT_EQ(LoadImageFromStream(&in.stream, &image), kSuccess);
        } else {
            CImage8 image;
            ASSERT_EQ(LoadImage8FromStream(&in.stream, &image), kSuccess);
        }
        watch.Stop();
        EXPECT_LE(static_cast<int64_t>(watch.PeakGrowth()), cost + cost / 64 + 32 * 1024);
    }
}

// A picture of many small tiles costs what OpenJPEG's records of its tiles take, beside
// its planes: a load holds no more than its cost counts, for tiles of one component and
// of four, and the cost grows with the tiles, not with the picture.
TEST(PictureCostTest, APictureOfManyTilesIsWeighedAtWhatItsTilesTake) {
    if (!LargestAllocation::Available()) GTEST_SKIP() << "only a sanitizer build sees every library's allocations";
    for (const uint16_t components : {uint16_t{1}, uint16_t{4}}) {
        SCOPED_TRACE(components);
        CostStream in(TiledBlankJ2k(32, 32, 1, components));
        int64_t width = 0;
        int64_t height = 0;
        int64_t cost = 0;
        ASSERT_EQ(ReadImageCost(&in.stream, 32, width, height, cost), kSuccess);
        ASSERT_EQ(width, 32);
        // 1024 tiles: some kilobytes each, where the pixels are 4 KB in all.
        EXPECT_GT(cost, int64_t{1024} * 8 * 1024);
        LargestAllocation watch;
        CImage image;
        ASSERT_EQ(LoadImageFromStream(&in.stream, &image), kSuccess);
        watch.Stop();
        EXPECT_EQ(PixelsOf<uint32_t>(image)[33], components == 4 ? 0x80808080u : 0xFF808080u);
        EXPECT_LE(static_cast<int64_t>(watch.PeakGrowth()), cost + cost / 64 + 32 * 1024);
    }
}

}  // namespace
