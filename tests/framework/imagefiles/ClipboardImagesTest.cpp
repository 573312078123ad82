/*
 * Tests how a picture is taken from the clipboard into a CImage and put back, by filling a fake
 * clipboard with typed byte blocks and comparing result codes and pixels. A read tries the types
 * the image loaders know first; depending on what else is held, the toolkit's own decoding, faked
 * through the converted fields, may stand in for them. That decoding arrives with premultiplied
 * colour and is turned straight, while loaded pictures and the PNG that is put are straight
 * already. The read and put calls are not handed a clipboard, so each case builds its
 * FakeClipboard before calling them.
 */
#include "framework/imagefiles/ClipboardImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FixedMemory.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/PictureBytes.h"

namespace {

// The pixel at the point, found through the image's own row stride.
uint32_t ClipboardPixelAt(CImage& image, int32_t x, int32_t y) {
    void* first = nullptr;
    // A failed lock reads as 0, a value no test here expects of a pixel, so it shows up as a
    // mismatch and not as a crash.
    if (image.LockPixels(&first) != kSuccess || !first) return 0;
    // The stride is in bytes, so the row is found through a byte pointer before x counts whole
    // pixels; the 64-bit product keeps y times the stride from overflowing.
    const auto* row = static_cast<const uint8_t*>(first) + static_cast<int64_t>(y) * image.rowBytes;
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
    (void)image.UnlockPixels();  // unlocking what this locked cannot fail
    return pixel;
}

// Each colour channel becomes channel * 255 / alpha, rounded down and held to 255. Red 64 at alpha
// 128 gives 127.5, so 0x7F; red 200 at the same alpha gives 398, so 0xFF. Alpha 0 has nothing to
// divide by and leaves the word as it is. At alpha 254 a channel of 254 reaches 255 while 127
// stays 127.
TEST(ClipboardImages, UnpremultiplyRestoresStraightColour) {
    struct Row {
        const char* name;
        uint32_t premultiplied;
        uint32_t straight;
    };
    const Row rows[] = {
        {"half alpha, red 64", 0x80400000u, 0x807F0000u},
        {"every channel", 0x80204060u, 0x803F7FBFu},
        {"alpha 0 keeps its colour bytes", 0x00123456u, 0x00123456u},
        {"alpha 255 is left alone", 0xFF123456u, 0xFF123456u},
        {"colour above alpha saturates", 0x80C80000u, 0x80FF0000u},
        {"alpha 1", 0x01010000u, 0x01FF0000u},
        {"alpha 254", 0xFE00FE7Fu, 0xFE00FF7Fu},
    };
    for (const Row& row : rows) {
        uint32_t pixel = row.premultiplied;
        // The conversion works in place, so the input is copied out of the const row first.
        UnpremultiplyPixels(&pixel, 1);
        EXPECT_EQ(pixel, row.straight) << row.name;
    }
}

// The loader's own order of types decides, not the order in which the clipboard lists them: PNG is
// listed ahead of TIFF and BMP ahead of WebP, and the later entry wins both times. Each type
// carries a colour of its own, so a single pixel tells which one was loaded.
TEST(ClipboardImages, TheFirstLoadedTypeHeldIsRead) {
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF00FF00u);
    const std::vector<uint8_t> tiff = SolidPicture("TIFF", 0xFF0000FFu);
    const std::vector<uint8_t> webp = SolidPicture("WEBP", 0xFFFF0000u);
    const std::vector<uint8_t> bmp = SolidPicture("BMP", 0xFFFFFFFFu);
    // An encoder that gave no bytes would make the rows below fail for a reason that has nothing
    // to do with the order of types.
    ASSERT_FALSE(png.empty() || tiff.empty() || webp.empty() || bmp.empty());
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
        uint32_t colour;
    };
    const Row rows[] = {
        {"PNG and TIFF give the TIFF", {{"image/png", png}, {"image/tiff", tiff}}, 0xFF0000FFu},
        {"PNG alone", {{"text/plain", {'x'}}, {"image/png", png}}, 0xFF00FF00u},
        {"WebP before BMP", {{"image/bmp", bmp}, {"image/webp", webp}}, 0xFFFF0000u},
        {"BMP alone", {{"image/bmp", bmp}}, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) {
        host::FakeClipboard clipboard;
        clipboard.flavours = row.held;
        CImage image;
        ASSERT_EQ(GetClipboardImage(&image), kSuccess) << row.name;
        ASSERT_EQ(image.width, 1) << row.name;
        EXPECT_EQ(ClipboardPixelAt(image, 0, 0), row.colour) << row.name;
        EXPECT_EQ(clipboard.flavourReads, 1) << row.name << ": only one type is loaded";
    }
}

// Nothing to read answers 2; a clipboard memory cannot read, 5. Either way the image is
// untouched.
TEST(ClipboardImages, NothingToReadLeavesTheImageUntouched) {
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
        // getAnswer and readAnswer make two different steps of a read fail, fetching the
        // clipboard's bytes and reading the picture from them; 5 at either one has to come out as
        // kOutOfMemory.
        int32_t getAnswer;
        int32_t readAnswer;
        zResult expected;
    };
    const Row rows[] = {
        {"empty clipboard", {}, 0, 0, kHandledResult},
        {"text only", {{"text/plain", {'a'}}}, 0, 0, kHandledResult},
        {"own layer only", {{"com.Tessivar.Kelvran2.Layer", std::vector<uint8_t>(40, 1)}}, 0, 0, kHandledResult},
        {"clipboard memory cannot read", {{"image/png", SolidPicture("PNG", 0xFF000000u)}}, 5, 0, kOutOfMemory},
        {"picture memory cannot hold", {{"image/png", SolidPicture("PNG", 0xFF000000u)}}, 0, 5, kOutOfMemory},
    };
    for (const Row& row : rows) {
        host::FakeClipboard clipboard;
        clipboard.flavours = row.held;
        clipboard.getAnswer = row.getAnswer;
        clipboard.readAnswer = row.readAnswer;
        // The image starts with a size and a marked pixel of its own, so a read that resized,
        // cleared or replaced it before failing would be noticed.
        CImage image(3, 2);
        static_cast<uint32_t*>(image.pixels)[0] = 0xFFABCDEFu;
        EXPECT_EQ(GetClipboardImage(&image), row.expected) << row.name;
        EXPECT_EQ(image.width, 3) << row.name;
        EXPECT_EQ(image.height, 2) << row.name;
        EXPECT_EQ(ClipboardPixelAt(image, 0, 0), 0xFFABCDEFu) << row.name;
    }
    // A null image gets the same answer as a clipboard with nothing to read.
    EXPECT_EQ(GetClipboardImage(nullptr), kHandledResult);
}

// Once a loaded type is held, its failure is the answer: the damaged TIFF comes before the good
// PNG, which is not tried in its place. A type held with no bytes counts as damaged too, not as
// nothing to read.
TEST(ClipboardImages, DamagedPicturesGiveTheLoadersCode) {
    std::vector<uint8_t> truncated = SolidPicture("PNG", 0xFF102030u, 16, 16);
    // Half of more than 40 bytes is still at least 20, past the 8-byte PNG signature, so the cut
    // file is recognised as a PNG and fails later on.
    ASSERT_GT(truncated.size(), 40u);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> garbage(64, 0xA5);
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
    };
    const Row rows[] = {
        {"truncated PNG", {{"image/png", truncated}}},
        {"bytes of no picture", {{"image/jpeg", garbage}}},
        {"empty TIFF", {{"image/tiff", {}}}},
        {"a damaged TIFF hides a good PNG", {{"image/tiff", garbage}, {"image/png", SolidPicture("PNG", 0xFF000000u)}}},
    };
    for (const Row& row : rows) {
        host::FakeClipboard clipboard;
        clipboard.flavours = row.held;
        CImage image;
        EXPECT_EQ(GetClipboardImage(&image), kStreamError) << row.name;
    }
}

// The toolkit makes its own image up from a loaded type it reads too: a picture the
// loader found damaged is not taken from the toolkit's decoding of the same bytes.
TEST(ClipboardImages, ADamagedLoadedTypeIsNotDecodedAgainByTheToolkit) {
    std::vector<uint8_t> truncated = SolidPicture("JPEG", 0xFF102030u, 16, 16);
    truncated.resize(truncated.size() / 2);
    host::FakeClipboard clipboard;
    // The toolkit's type stands beside the JPEG with a green pixel ready. Taking it would give
    // success and a width of 1, where the checks want the stream error and an image still empty.
    clipboard.flavours = {{"image/jpeg", truncated}, {kClipboardToolkitImageType, {}}};
    clipboard.hasConverted = true;
    clipboard.converted = {1, 1, {0xFF00FF00u}};
    CImage image;
    EXPECT_EQ(GetClipboardImage(&image), kStreamError);
    EXPECT_EQ(image.width, 0);
}

// A picture is weighed, its pixels and its decoder's work, against the memory the
// process may still take before either is taken: one byte short, it is refused (and not
// handed to the toolkit to decode); with its cost to spare, it loads.
TEST(ClipboardImages, APictureIsWeighedAgainstTheMemoryLeft) {
    struct Row {
        const char* name;
        const char* type;
        std::vector<uint8_t> bytes;
    };
    const Row rows[] = {
        {"lossless WebP", "image/webp", SolidPicture("WEBP", 0xFF336699u, 256, 256)},
        {"JPEG 2000 subsampled", "image/jp2", BlankJ2k(512, 512, 255)},
        {"TIFF", "image/tiff", SolidPicture("TIFF", 0xFF336699u, 256, 256)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMemBlock block(static_cast<uint32_t>(row.bytes.size()));
        block.CopyFrom(row.bytes.data(), row.bytes.size());
        zCMemFile stream(&block);
        int64_t width = 0;
        int64_t height = 0;
        int64_t cost = 0;
        ASSERT_EQ(ReadImageCost(&stream, 32, width, height, cost), kSuccess);
        // The cost has to exceed the bare pixels, 256 * 256 * 4 = 262,144 bytes for the WebP and
        // TIFF rows; otherwise the decoder's share would not be tested.
        ASSERT_GT(cost, width * height * 4);
        // The two values sit on either side of the limit: a cost equal to the memory left is still
        // accepted.
        for (const int64_t memory : {cost - 1, cost}) {
            host::FakeClipboard clipboard;
            clipboard.flavours = {{row.type, row.bytes}};
            clipboard.hasConverted = true;
            // A 1 x 1 picture waits in the toolkit, so falling back to it after the refusal would
            // show as success with a width of 1.
            clipboard.converted = {1, 1, {0xFF00FF00u}};
            const FixedMemory left(memory);
            CImage image;
            LargestAllocation watch;
            const zResult read = GetClipboardImage(&image);
            // The watch ends before the checks, so what they allocate themselves is not measured.
            watch.Stop();
            if (memory < cost) {
                EXPECT_EQ(read, kOutOfMemory);
                EXPECT_EQ(image.width, 0);
                if (LargestAllocation::Available()) {
                    // No single block as large as the pixels may have been taken, which shows that
                    // the refusal came before the pixel buffer and not after it.
                    EXPECT_LT(watch.Largest(), size_t(width * height * 4));
                }
            } else {
                EXPECT_EQ(read, kSuccess);
                EXPECT_EQ(image.width, width);
            }
        }
    }
}

// What a picture's decoder holds beside its pixels is weighed against the most the
// caller allows before anything is decoded: a byte short, it is refused as too large (and
// not handed to the toolkit), its decoding named as what is too large; exactly enough, it
// loads. 1024 tiles of one pixel cost
// their decoder megabytes beside 4 KB of pixels.
TEST(ClipboardImages, ADecoderHoldingMoreThanTheCallerAllowsIsRefused) {
    const std::vector<uint8_t> tiles = TiledBlankJ2k(32, 32, 1, 1);
    CMemBlock block(static_cast<uint32_t>(tiles.size()));
    block.CopyFrom(tiles.data(), tiles.size());
    zCMemFile stream(&block);
    int64_t width = 0;
    int64_t height = 0;
    int64_t cost = 0;
    ASSERT_EQ(ReadImageCost(&stream, 32, width, height, cost), kSuccess);
    // The cost covers pixels and decoder together; taking off 32 * 32 * 4 = 4,096 bytes of pixels
    // leaves the decoder's part, which is what the last limit is compared with.
    const int64_t work = cost - width * height * 4;
    for (const int64_t allowed : {work - 1, work}) {
        host::FakeClipboard clipboard;
        clipboard.flavours = {{"image/jp2", tiles}};
        clipboard.hasConverted = true;
        clipboard.converted = {1, 1, {0xFF00FF00u}};
        CImage image;
        LargestAllocation watch;
        bool decodingTooLarge = false;
        // The other two limits are wide open, so a refusal can come from the decoder's limit
        // alone. It gives kOutOfRange, unlike a shortage of memory, which gives kOutOfMemory.
        const zResult read = GetClipboardImageWithin(&image, INT64_MAX, INT64_MAX, allowed, &decodingTooLarge);
        watch.Stop();
        EXPECT_EQ(decodingTooLarge, allowed < work);
        if (allowed < work) {
            EXPECT_EQ(read, kOutOfRange);
            EXPECT_EQ(image.width, 0);
            if (LargestAllocation::Available()) {
                // Growth is held to a quarter of the decoder's work, so a decoder that was started
                // and then stopped near its full size would still be caught.
                EXPECT_LT(watch.PeakGrowth(), size_t(work / 4));
            }
        } else {
            EXPECT_EQ(read, kSuccess);
            EXPECT_EQ(image.width, 32);
        }
    }
}

// The toolkit is asked when no loaded type is held, and also after a loaded type failed, provided
// the clipboard offers another image type besides. That second case differs from the damaged JPEG
// above, where the toolkit's own type was the sole companion.
TEST(ClipboardImages, TheToolkitsDecodingIsUnpremultiplied) {
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
    };
    const Row rows[] = {
        {"another image type", {{"image/gif", {'G', 'I', 'F'}}}},
        {"after a damaged loaded type", {{"image/png", {1, 2, 3}}, {"image/x-xpixmap", {'/', '*'}}}},
    };
    for (const Row& row : rows) {
        host::FakeClipboard clipboard;
        clipboard.flavours = row.held;
        clipboard.hasConverted = true;
        // Four words in row order, so index 2 is the pixel at (0, 1). The last has alpha 64 and
        // blue 32: 32 * 255 / 64 is 127.5, which is read back as 0x7F. The two opaque words come
        // through unchanged.
        clipboard.converted = {2, 2, {0x80400000u, 0xFF00FF00u, 0xFF0000FFu, 0x40000020u}};
        CImage image;
        ASSERT_EQ(GetClipboardImage(&image), kSuccess) << row.name;
        ASSERT_EQ(image.width, 2) << row.name;
        ASSERT_EQ(image.height, 2) << row.name;
        EXPECT_EQ(ClipboardPixelAt(image, 0, 0), 0x807F0000u) << row.name;
        EXPECT_EQ(ClipboardPixelAt(image, 1, 0), 0xFF00FF00u) << row.name;
        // Each row in its own place.
        EXPECT_EQ(ClipboardPixelAt(image, 0, 1), 0xFF0000FFu) << row.name;
        EXPECT_EQ(ClipboardPixelAt(image, 1, 1), 0x4000007Fu) << row.name;
    }
}

// A picture offered only to the toolkit that it could not have keeps the reason: too
// large over a loaded type's failure, damaged or memory only over nothing held; a
// picture held only in types no reader takes (valid or not) is of a type not supported.
TEST(ClipboardImages, WhyTheToolkitHadNoPictureIsKept) {
    const std::vector<uint8_t> damagedPng{0x89, 'P', 'N', 'G', 1, 2, 3};
    struct Row {
        const char* name;
        std::vector<host::ClipboardFlavour> held;
        // The toolkit's answer when it has no picture. With 2 the held types decide: any image
        // type gives kNotImplemented, text alone gives kHandledResult. Beside the damaged PNG, 12
        // replaces the loader's failure, but 17 gives way to it and kStreamError stays.
        int32_t toolkit;
        zResult expected;
    };
    const Row rows[] = {
        {"too large", {{"image/gif", {'G'}}}, 12, kOutOfRange},
        {"damaged", {{"image/gif", {'G'}}}, 17, kInvalidFile},
        {"out of memory", {{"image/gif", {'G'}}}, 5, kOutOfMemory},
        {"no type it reads", {{"image/gif", {'G'}}}, 2, kNotImplemented},
        {"an SVG", {{"image/svg+xml", {'<', 's', 'v', 'g', '/', '>'}}}, 2, kNotImplemented},
        {"a TGA", {{"image/x-tga", std::vector<uint8_t>(20, 0)}}, 2, kNotImplemented},
        {"an icon", {{"image/x-icon", {0, 0, 1, 0}}, {"text/plain", {'a'}}}, 2, kNotImplemented},
        {"text only", {{"text/plain", {'a'}}}, 2, kHandledResult},
        {"too large beside a damaged PNG", {{"image/png", damagedPng}, {"image/gif", {'G'}}}, 12, kOutOfRange},
        {"damaged beside a damaged PNG", {{"image/png", damagedPng}, {"image/gif", {'G'}}}, 17, kStreamError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeClipboard clipboard;
        clipboard.flavours = row.held;
        clipboard.convertedAnswer = row.toolkit;
        CImage image;
        EXPECT_EQ(GetClipboardImageWithin(&image, 32000, INT32_MAX / 4), row.expected);
        EXPECT_EQ(image.width, 0);
    }
}

// The picture claims 4 x 4, so 16 words, but brings one. Copying by the claimed size would read 15
// words past the end, so it is turned down as if nothing were held.
TEST(ClipboardImages, AToolkitImageOfTheWrongSizeIsRefused) {
    host::FakeClipboard clipboard;
    clipboard.Hold("image/gif", {'G'});
    clipboard.hasConverted = true;
    clipboard.converted = {4, 4, {0xFF000000u}};
    CImage image;
    EXPECT_EQ(GetClipboardImage(&image), kHandledResult);
}

// PNG holds straight alpha, so the words must go out and come back unchanged. Converting both ways
// would show: red 64 at alpha 128 becomes 32 premultiplied, and 32 * 255 / 128 rounds down to 63,
// not 64.
TEST(ClipboardImages, AnImageIsPutAsStraightPng) {
    host::FakeClipboard clipboard;
    CImage image(2, 1);
    ASSERT_NE(image.pixels, nullptr);
    static_cast<uint32_t*>(image.pixels)[0] = 0x80402010u;
    static_cast<uint32_t*>(image.pixels)[1] = 0x00000000u;
    ASSERT_EQ(PutClipboardImage(&image), kSuccess);
    ASSERT_EQ(clipboard.flavours.size(), 1u);
    EXPECT_EQ(clipboard.flavours[0].type, "image/png");
    CImage back;
    // Reads back the bytes the put just left in the fake, so writer and loader are checked
    // together.
    ASSERT_EQ(GetClipboardImage(&back), kSuccess);
    EXPECT_EQ(ClipboardPixelAt(back, 0, 0), 0x80402010u) << "no premultiplication on the way";
}

TEST(ClipboardImages, APutWithoutPixelsOrRefusedGivesTwo) {
    host::FakeClipboard clipboard;
    CImage empty;
    EXPECT_EQ(PutClipboardImage(nullptr), kHandledResult);
    EXPECT_EQ(PutClipboardImage(&empty), kHandledResult);
    // A null or empty image is turned away before the clipboard is touched, so whatever it held
    // would stay.
    EXPECT_TRUE(clipboard.flavourPuts.empty());
    CImage image(1, 1);
    // A clipboard that refuses the put gives kHandledResult even with code 5, whereas the same
    // code on a read comes out as kOutOfMemory.
    clipboard.setAnswer = 5;
    EXPECT_EQ(PutClipboardImage(&image), kHandledResult);
}

}  // namespace
