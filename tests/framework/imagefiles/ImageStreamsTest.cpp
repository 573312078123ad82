/*
 * Saves and loads pictures through memory streams and checks the pixels, the result codes, the
 * stream position and the memory asked for. A picture made elsewhere tests loading apart from the
 * project's own writers, and cut or altered forms of it serve as damaged input. Loading starts at
 * the stream's position, so a test that saved first has to rewind. The allocation hooks are
 * global, so the tests that limit memory do it through scoped objects around the load itself.
 */
#include "framework/imagefiles/ImageStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/core/stream/zChunk.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"

namespace {

// A 3 x 2 RGBA picture written by another program (Python's zlib and struct):
// red, half-transparent green, fully transparent blue; 0x40102030, 0xFFC86432, white.
const uint8_t kForeignPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9D, 0x74, 0x66,
    0x1A, 0x00, 0x00, 0x00, 0x1C, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
    0x1F, 0x08, 0x1B, 0x40, 0x14, 0x83, 0x80, 0x82, 0x81, 0xC3, 0x89, 0x14, 0xA3, 0xFF, 0x20, 0x00,
    0x00, 0x7A, 0x21, 0x0B, 0x76, 0x3F, 0xD8, 0x89, 0x13, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82};
// Values are 0xAARRGGBB, row by row. The third pixel has alpha 0 and still blue 255, so a loader
// that clears or premultiplies transparent colour fails.
const std::vector<uint32_t> kForeignPixels = {0xFFFF0000, 0x8000FF00, 0x000000FF,
                                              0x40102030, 0xFFC86432, 0xFFFFFFFF};

const zCString kPng(u"PNG");

// The vector holds width * height pixels without gaps, while the image's rows are rowBytes apart,
// so each row is copied by itself. A vector that is too short would be read past its end.
template <class Pixel>
void Fill(CImageBase& image, const std::vector<Pixel>& pixels) {
    void* p = nullptr;
    ASSERT_EQ(image.LockPixels(&p), kSuccess);
    for (int32_t y = 0; y < image.height; ++y) {
        std::memcpy(static_cast<uint8_t*>(p) + y * image.rowBytes, pixels.data() + y * image.width,
                    sizeof(Pixel) * image.width);
    }
    EXPECT_EQ(kSuccess, image.UnlockPixels());
}

// A stream over a copy of the bytes.
struct BytesStream {
    BytesStream(const uint8_t* bytes, size_t count) : block(static_cast<uint32_t>(count)), stream(&block) {
        block.CopyFrom(bytes, count);
    }
    // Must stay declared before stream: members are built in this order, and the stream is built
    // on the block's address.
    CMemBlock block;
    zCMemFile stream;
};

TEST(ImageStreamsTest, ForeignPngLoadsWithItsPixels) {
    BytesStream in(kForeignPng, sizeof kForeignPng);
    CImage image;
    ASSERT_EQ(LoadImageFromStream(&in.stream, &image), kSuccess);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(PixelsOf<uint32_t>(image), kForeignPixels);
    // The loader leaves nothing of the picture unread, so whatever follows it in a stream can be
    // read next.
    EXPECT_EQ(in.stream.IsAtEnd(), 1);
}

TEST(ImageStreamsTest, SavedImageLoadsBackIdentically) {
    // Both row layouts must give the same pixels back, as padding is no part of the picture.
    for (bool aligned : {false, true}) {
        SCOPED_TRACE(aligned);
        CImage image(5, 3, aligned);
        std::vector<uint32_t> pixels;
        // The factor spreads values over all four channels without overflow: i = 14 gives
        // 0xEFDECDC6.
        for (uint32_t i = 0; i < 15; ++i) pixels.push_back(i * 0x11223345u);
        Fill(image, pixels);
        zCMemFile s;
        ASSERT_EQ(SaveImage(&s, image, kPng), kSuccess);
        ASSERT_EQ(s.Rewind(), kSuccess);
        CImage back;
        ASSERT_EQ(LoadImageFromStream(&s, &back), kSuccess);
        EXPECT_EQ(back.width, 5);
        EXPECT_EQ(back.height, 3);
        EXPECT_EQ(PixelsOf<uint32_t>(back), pixels);
    }
}

TEST(ImageStreamsTest, GreyImagesRoundTripAndColourLoadsAsGrey) {
    CImage8 image(4, 2);
    const std::vector<uint8_t> levels = {0, 1, 127, 128, 200, 254, 255, 9};
    Fill(image, levels);
    zCMemFile s;
    ASSERT_EQ(SaveImage(&s, image, kPng), kSuccess);
    ASSERT_EQ(s.Rewind(), kSuccess);
    CImage8 back;
    ASSERT_EQ(LoadImage8FromStream(&s, &back), kSuccess);
    EXPECT_EQ(PixelsOf<uint8_t>(back), levels);

    BytesStream in(kForeignPng, sizeof kForeignPng);
    CImage8 grey;
    ASSERT_EQ(LoadImage8FromStream(&in.stream, &grey), kSuccess);
    EXPECT_EQ(grey.width, 3);
    // Index 5 is the last pixel of the 3 x 2 picture, the white one.
    EXPECT_EQ(PixelsOf<uint8_t>(grey)[5], 255) << "white stays white";
}

TEST(ImageStreamsTest, ImageChunkHoldsTheEncodedPicture) {
    CImage image(2, 2);
    Fill(image, std::vector<uint32_t>{0xFF000000, 0xFF123456, 0x00000000, 0x80FFFFFF});
    zCMemFile s;
    ASSERT_EQ(WriteImageChunk(&s, 0xFF003020, image, kPng), kSuccess);
    const int64_t end = s.Tell();
    ASSERT_EQ(s.Rewind(), kSuccess);
    uint32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(s.ReadU32(&tag), kSuccess);
    ASSERT_EQ(s.ReadI64(&size), kSuccess);
    EXPECT_EQ(tag, 0xFF003020u);
    // The size leaves out the header itself, 4 bytes of tag and 8 of size.
    EXPECT_EQ(size, end - 12);
    CImage back;
    ASSERT_EQ(LoadImageFromStream(&s, &back), kSuccess);
    // Loading must stop exactly at the chunk's end, or a reader would miss the start of the next
    // chunk.
    EXPECT_EQ(s.Tell(), end);
    EXPECT_EQ(PixelsOf<uint32_t>(back), PixelsOf<uint32_t>(image));
}

TEST(ImageStreamsTest, BadInputGivesResultCodes) {
    CImage image;
    zCMemFile empty;
    // The missing image is reported as a bad parameter, the missing stream two lines below as a
    // stream error.
    EXPECT_EQ(LoadImageFromStream(&empty, nullptr), kBadParameter);
    EXPECT_EQ(LoadImage8FromStream(&empty, nullptr), kBadParameter);
    EXPECT_EQ(LoadImageFromStream(nullptr, &image), kStreamError);
    EXPECT_EQ(LoadImageFromStream(&empty, &image), kStreamError);
    const uint8_t text[] = "not a picture at all";
    BytesStream garbage(text, sizeof text);
    EXPECT_EQ(LoadImageFromStream(&garbage.stream, &image), kStreamError);
    // A PNG has 8 signature bytes and a 25-byte header chunk, so the cuts fall just after the
    // signature, inside the header, right behind it, in what follows, and one byte before the end
    // of the 85.
    for (size_t n : {9u, 20u, 33u, 50u, 84u}) {
        SCOPED_TRACE(n);
        BytesStream cut(kForeignPng, n);
        CImage partial;
        EXPECT_EQ(LoadImageFromStream(&cut.stream, &partial), kStreamError);
        CImage8 partial8;
        // A second stream, since the first load has moved the position of the other.
        BytesStream cut8(kForeignPng, n);
        EXPECT_EQ(LoadImage8FromStream(&cut8.stream, &partial8), kStreamError);
    }
}

// Records the largest block asked for while it lives and refuses any above 64 MiB.
class LargestRequest {
public:
    // The hooks are plain functions without an object, so the record is static. It is reset here
    // and can still be read after the object is gone; two objects alive at once would share it.
    LargestRequest() : alloc_(&gAllocHook, Alloc), realloc_(&gReallocHook, Realloc) { largest = 0; }
    static inline size_t largest = 0;

private:
    static constexpr size_t kRefusedAbove = size_t{64} << 20;
    static void* Alloc(size_t bytes, unsigned flags) {
        // Noted before the decision, so a refused request counts too.
        largest = std::max(largest, bytes);
        return bytes > kRefusedAbove ? nullptr : DefaultAlloc(bytes, flags);
    }
    static void* Realloc(void* block, size_t bytes) {
        largest = std::max(largest, bytes);
        return bytes > kRefusedAbove ? nullptr : DefaultRealloc(block, bytes);
    }
    zCValueRestore<zAllocFn> alloc_;
    zCValueRestore<zReallocFn> realloc_;
};

// Each row reads the size first and then loads from the same stream. Reading the size can succeed
// where loading fails: 16384 x 16384 is a valid claim, but its pixels would take 1 GiB.
TEST(ImageStreamsTest, PicturesAreWeighedFromTheirHeadersBeforeDecoding) {
    const std::vector<uint8_t> png(kForeignPng, kForeignPng + sizeof kForeignPng);
    const uint8_t text[] = "not a picture at all";
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        zResult sized;
        int64_t width, height;
        zResult loaded;
    } rows[] = {
        {"whole", png, kSuccess, 3, 2, kSuccess},
        // 85 bytes cannot hold a quarter of a billion pixels: damaged, found before decoding.
        {"16384 x 16384 in 85 bytes", pngheader::WithDeclaredSize(png, 16384, 16384), kSuccess, 16384, 16384,
         kStreamError},
        {"3 x 900000 in 85 bytes", pngheader::WithDeclaredSize(png, 3, 900000), kSuccess, 3, 900000, kStreamError},
        {"beyond the decoders' limit", pngheader::WithDeclaredSize(png, 60000, 60000), kOutOfRange, 0, 0,
         kStreamError},
        {"no picture", std::vector<uint8_t>(text, text + sizeof text), kStreamError, 0, 0, kStreamError},
        // Every codec's header is weighed against the bytes behind it, not PNG's alone.
        {"BMP whole", BmpDeclaring(1, 1), kSuccess, 1, 1, kSuccess},
        {"BMP 65533 x 4096 in one pixel's bytes", BmpDeclaring(65533, 4096), kSuccess, 65533, 4096, kStreamError},
        {"TIFF 4 x 4 whole", TiffDeclaring(4, 4), kSuccess, 4, 4, kSuccess},
        // The TIFF reader weighs its directory before it names the size.
        {"TIFF 65533 x 4096 in 16 pixel bytes", TiffDeclaring(65533, 4096), kStreamError, 0, 0, kStreamError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BytesStream in(row.bytes.data(), row.bytes.size());
        // Starts at -1, so the zeros expected after a failure show that ReadImageSize wrote them.
        int64_t width = -1;
        int64_t height = -1;
        EXPECT_EQ(ReadImageSize(&in.stream, width, height), row.sized);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        EXPECT_EQ(in.stream.Tell(), 0);
        CImage image;
        {
            LargestRequest watch;
            EXPECT_EQ(LoadImageFromStream(&in.stream, &image), row.loaded);
        }
        // The stricter of the two limits. 3 x 900000 pixels take 10.8 million bytes, which the 64
        // MiB hook would grant, so this check is what shows that they were never asked for.
        EXPECT_LT(LargestRequest::largest, size_t{1} << 20);
    }
}

// A sound picture whose pixels memory cannot hold is out of memory, not damaged: the
// caller tells the user the true reason and keeps what it would have lost.
TEST(ImageStreamsTest, PixelsMemoryCannotHoldAreOutOfMemoryNotADamagedPicture) {
    CImage source(300, 200);
    zCMemFile png;
    ASSERT_EQ(SaveImage(&png, source, kPng), kSuccess);
    struct Row {
        const char* name;
        size_t largest;  // the largest block memory still gives
        zResult loaded;
    } rows[] = {
        {"room for the pixels", size_t{64} << 20, kSuccess},
        {"no room for 300 x 200 pixels", 200 * 1024, kOutOfMemory},
    };
    for (const Row& row : rows) {
        for (const bool grey : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (grey ? ", grey" : ", colour"));
            ASSERT_EQ(png.Rewind(), kSuccess);
            CImage colour;
            CImage8 mono;
            CImageBase& image = grey ? static_cast<CImageBase&>(mono) : colour;
            zResult loaded = kSuccess;
            {
                // Grey pixels take a quarter of the memory, so the limit is divided too: 204800 is
                // below the 240000 bytes of colour, and 51200 below the 60000 of grey. The
                // INT64_MAX arguments leave memory as the one thing that can run short.
                LargeAllocFails shortOfMemory(grey ? row.largest / 4 : row.largest);
                loaded = LoadImageWithin(&png, &image, INT64_MAX, INT64_MAX);
            }
            EXPECT_EQ(loaded, row.loaded);
        }
    }
}

TEST(ImageStreamsTest, SaveFailures) {
    CImage image(1, 1);
    CImage emptyImage;
    zCMemFile s;
    EXPECT_EQ(SaveImage(nullptr, image, kPng), kBadParameter);
    EXPECT_EQ(SaveImage(&s, image, zCString(u"XYZ")), kBadParameter);
    EXPECT_EQ(SaveImage(&s, emptyImage, kPng), kStreamError);
    // A stream that refuses the encoded bytes: the save failed.
    zCMemFile none(nullptr);
    // Neither this stream nor the closed file below can take bytes, and both must answer alike.
    EXPECT_EQ(SaveImage(&none, image, kPng), kStreamError);
    zCFile closed;
    EXPECT_EQ(SaveImage(&closed, image, kPng), kStreamError);
}

}  // namespace
