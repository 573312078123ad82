// Image load and save by type name, type id and record, through every kind of
// destination and source, and the detection of a stream's picture type.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/TempFolder.h"

namespace {

zCString Utf8(const std::string& text) {
    zCString s;
    s.AssignUTF8(text);
    return s;
}

// Collects the pixels row by row through rowBytes, so padding at the end of a row does not enter
// the comparison. An image that cannot be locked gives an empty vector, so one side of a
// comparison should be a picture known to have pixels.
std::vector<uint32_t> PixelsOf(CImage& image) {
    std::vector<uint32_t> out;
    void* p = nullptr;
    if (image.LockPixels(&p) != kSuccess || !p) return out;
    for (int32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(p) + y * image.rowBytes);
        out.insert(out.end(), row, row + image.width);
    }
    EXPECT_EQ(kSuccess, image.UnlockPixels());
    return out;
}

// 5 x 3 pixels with straight alpha: opaque, half and fully transparent with colour.
void Paint(CImage& image) {
    ASSERT_EQ(image.SetSize(5, 3), kSuccess);
    void* p = nullptr;
    ASSERT_EQ(image.LockPixels(&p), kSuccess);
    for (int32_t y = 0; y < 3; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p) + y * image.rowBytes);
        // Alpha runs 0, 60, 120, 180, 240 across a row and red and blue change with the row. The
        // pixel at x = 4, y = 2 is 0xF0A27FB4. The first column has alpha 0 but keeps its colour,
        // so a writer that drops or premultiplies colour fails the round trip.
        for (int32_t x = 0; x < 5; ++x) row[x] = uint32_t(x * 60) << 24 | uint32_t(x * 40 + y) << 16 | 0x7F00u | uint32_t(y * 90);
    }
    EXPECT_EQ(kSuccess, image.UnlockPixels());
}

// Writers and readers are looked up separately, so a type's export id is used for saving and its
// import id for checking detection.
eFileType ExporterId(const char* name) { return FindExportTypeIdByName(zCString(name)); }
// Detection answers the reading side's record.
eFileType ImporterId(const char* extension) { return FindImporterTypeByExtension(zCString(extension)); }

// Every lossless writer's file, into a memory stream, loads back with the pixels saved
// (JPEG 2000 is lossless at the best export quality).
TEST(ImageFilesTest, LosslessTypesRoundTripByNameAndById) {
    CImage image;
    Paint(image);
    // The global quality is 100 while this guard lives and goes back afterwards, so the other
    // tests see the default.
    zCValueRestore<int32_t> best(&gImageExportQuality, 100);
    const char* const extensions[] = {".png", ".tif", ".jp2", ".webp", ".bmp"};
    // Steps through extensions alongside the names below, so the two lists must keep the same
    // order.
    int n = 0;
    for (const char* name : {"PNG", "TIFF", "JPEG 2000", "WebP", "BMP"}) {
        SCOPED_TRACE(name);
        const char* extension = extensions[n++];
        zCMemFile byName;
        ASSERT_EQ(SaveImage(&byName, image, zCString(name)), kSuccess);
        zCMemFile byId;
        ASSERT_NE(ExporterId(name), eNoFileType);
        ASSERT_EQ(SaveImageByType(&byId, image, ExporterId(name)), kSuccess);
        for (zCMemFile* s : {&byName, &byId}) {
            // Saving leaves the position behind the picture, while detection and loading both
            // start at the current position. Detection puts the position back, so the load further
            // down needs no second rewind.
            ASSERT_EQ(s->Rewind(), kSuccess);
            // An unknown extension would give eNoFileType, and then a failed detection would count
            // as a match in the next check.
            ASSERT_NE(ImporterId(extension), eNoFileType);
            EXPECT_EQ(DetectImageFileType(s), ImporterId(extension));
            CImage back;
            ASSERT_EQ(LoadImageFromStream(s, &back), kSuccess);
            EXPECT_EQ(PixelsOf(back), PixelsOf(image));
        }
    }
}

// "JPG" finds the JPEG writer, which takes gImageExportQuality, as the JPEG 2000 writer
// does: less quality, fewer bytes.
TEST(ImageFilesTest, JpegAndJpeg2000FollowTheExportQuality) {
    CImage image;
    ASSERT_EQ(image.SetSize(32, 32), kSuccess);
    void* p = nullptr;
    ASSERT_EQ(image.LockPixels(&p), kSuccess);
    // The unsigned product wraps and its top 24 bits become the colour: i = 1 gives 0x9E3779B1, so
    // the pixel 0xFF9E3779. Such noise compresses badly, which makes the effect of the quality on
    // the size large. The flat index relies on rows of exactly 32 * 4 bytes.
    for (int32_t i = 0; i < 32 * 32; ++i) static_cast<uint32_t*>(p)[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    EXPECT_EQ(kSuccess, image.UnlockPixels());
    for (const char16_t* type : {u"JPG", u"JPEG 2000"}) {
        size_t sizes[2] = {};
        const int32_t qualities[2] = {95, 20};
        for (int i = 0; i < 2; ++i) {
            // The guard belongs to one pass of the loop, so each quality is put back before the
            // next is set.
            zCValueRestore<int32_t> quality(&gImageExportQuality, qualities[i]);
            zCMemFile s;
            ASSERT_EQ(SaveImage(&s, image, zCString(type)), kSuccess);
            sizes[i] = size_t(s.GetSize());
            ASSERT_EQ(s.Rewind(), kSuccess);
            CImage back;
            ASSERT_EQ(LoadImageFromStream(&s, &back), kSuccess);
            EXPECT_EQ(back.width, 32);
        }
        // Asking for more than twice the bytes, not just more, keeps a small chance difference
        // from passing as an effect of the quality.
        EXPECT_GT(sizes[0], sizes[1] * 2) << sizes[0] << " " << sizes[1];
    }
}

// Only a MIME text of exactly "image/jpeg" takes the export quality: with more text the
// writer keeps its own default (75, the same as the default export quality's 768).
TEST(ImageFilesTest, QualityNeedsTheExactMimeText) {
    CImage image;
    Paint(image);
    // The record is filled in by hand and not looked up, so that the MIME text and the quality are
    // all that differs between the calls.
    auto save = [&image](const char16_t* mime, int32_t quality) {
        zCValueRestore<int32_t> restore(&gImageExportQuality, quality);
        zCFileTypeRecord record;
        record.fileType = eFileType(0x20001);
        record.osType = zFourCharCode("JPEG");
        record.mimeTypes = zCString(mime);
        zCMemFile s;
        EXPECT_EQ(SaveImageForRecord(&s, image, record), kSuccess);
        // Copied out before the stream ends with the lambda. The length comes from GetSize because
        // the block may be larger than what was written.
        const uint8_t* data = s.GetBlock()->data;
        return std::vector<uint8_t>(data, data + s.GetSize());
    };
    // Quality 75 is the reference. The first check shows that quality 5 does change the bytes, and
    // that is what gives the two equalities after it their meaning: there the 5 was ignored.
    const std::vector<uint8_t> exact75 = save(u"image/jpeg", 75);
    EXPECT_NE(save(u"image/jpeg", 5), exact75);
    EXPECT_EQ(save(u"image/jpeg, image/pjpeg", 5), exact75);
    EXPECT_EQ(save(u"IMAGE/JPEG", 5), exact75);
}

TEST(ImageFilesTest, GreyImagesSaveAsGreyAndLoadAsGrey) {
    zCValueRestore<int32_t> best(&gImageExportQuality, 100);
    CImage8 grey(7, 2);
    void* p = nullptr;
    ASSERT_EQ(grey.LockPixels(&p), kSuccess);
    // Fourteen levels in steps of 18, up to 234, so none wraps. Index 9 lands in row 1, column 2
    // with level 162; the row is reached through rowBytes, as 7-byte rows may be padded.
    for (int32_t i = 0; i < 14; ++i) static_cast<uint8_t*>(p)[(i / 7) * grey.rowBytes + i % 7] = uint8_t(i * 18);
    EXPECT_EQ(kSuccess, grey.UnlockPixels());
    for (const char* name : {"PNG", "TIFF", "JPEG 2000", "WebP", "BMP"}) {
        SCOPED_TRACE(name);
        CMemBlock block;
        ASSERT_EQ(SaveImageToMemBlock(&block, grey, zCString(name)), kSuccess);
        CImage8 back;
        ASSERT_EQ(LoadImage8FromMemBlock(&block, &back), kSuccess);
        ASSERT_EQ(back.width, 7);
        void* q = nullptr;
        ASSERT_EQ(back.LockPixels(&q), kSuccess);
        for (int32_t i = 0; i < 14; ++i) {
            EXPECT_EQ(static_cast<uint8_t*>(q)[(i / 7) * back.rowBytes + i % 7], uint8_t(i * 18));
        }
        EXPECT_EQ(kSuccess, back.UnlockPixels());
        // The same file into a 32-bit image: opaque grey.
        CImage colour;
        ASSERT_EQ(LoadImageFromMemBlock(&block, &colour), kSuccess);
        // Pixel 1 has level 18, which is 0x12, repeated in red, green and blue under full alpha.
        EXPECT_EQ(PixelsOf(colour)[1], 0xFF121212u);
    }
}

// The refusals share one stream, so the size check part way down covers all the calls made on it
// before that point. The codes tell the stages apart: an unknown name or id is a bad parameter,
// while a known type without a codec is a stream error.
TEST(ImageFilesTest, SaveRefusals) {
    CImage image;
    Paint(image);
    zCMemFile s;
    EXPECT_EQ(SaveImage(&s, image, zCString(u"XYZ")), kBadParameter);
    EXPECT_EQ(SaveImageByType(&s, image, eFileType(0x2FFFF)), kBadParameter);
    EXPECT_EQ(SaveImage(nullptr, image, zCString(u"PNG")), kBadParameter);
    // A built-in type that no codec writes.
    EXPECT_EQ(SaveImageByType(&s, image, eTextFile), kStreamError);
    // Photoshop goes to its own writer, which refuses a side above 30000.
    CImage8 wide(30001, 1);
    EXPECT_EQ(SaveImage(&s, wide, zCString(u"PSD")), kBadParameter);
    // Run-length coded images are never saved.
    CImage flat(40, 40);
    ASSERT_EQ(flat.Compress(), kSuccess);
    // Without this the two refusals below could be tried on an ordinary image, if Compress had
    // left it as it was.
    ASSERT_NE(flat.IsCompressed(), 0);
    EXPECT_EQ(SaveImage(&s, flat, zCString(u"PNG")), kBadParameter);
    EXPECT_EQ(SaveImageByType(&s, flat, ExporterId("PNG")), kBadParameter);
    EXPECT_EQ(s.GetSize(), 0);
    // An empty image: no pixels to hand over.
    CImage empty;
    // The two empty images take different codes: a colour one is a stream error, a grey one is out
    // of memory. Callers that tell the codes apart see this difference.
    EXPECT_EQ(SaveImage(&s, empty, zCString(u"PNG")), kStreamError);
    CImage8 empty8;
    EXPECT_EQ(SaveImage(&s, empty8, zCString(u"PNG")), kOutOfMemory);
    // An exporter for a record whose codec does not exist.
    zCFileTypeRecord none;
    // A record passed directly skips the lookup by name or id, so the call gets as far as the
    // search for a codec and fails there, not with kBadParameter.
    none.fileType = eFileType(0x20042);
    none.osType = zFourCharCode("none");
    EXPECT_EQ(SaveImageForRecord(&s, image, none), kStreamError);
    EXPECT_EQ(ExportCGImage(&s, nullptr, none), kStreamError);
}

// An export the encoder could not finish answers why, where it can be said: memory for
// the encoded bytes, a failed write, a picture larger than the type holds, and else the
// picture not written.
TEST(ImageFilesTest, AnExportThatCouldNotBeWrittenAnswersWhy) {
    // Noise, so that its encoded bytes outgrow a memory stream's first block.
    std::vector<uint32_t> pixels(64 * 64);
    uint32_t seed = 12345;
    // Each pixel is the next value of a generator that wraps at 32 bits. The fixed seed gives the
    // same 16384 bytes of noise on every run.
    for (uint32_t& pixel : pixels) pixel = (seed = seed * 1664525u + 1013904223u);
    // The returned struct points into pixels and copies nothing, so the vector must neither go
    // away nor be resized while the rows are in use.
    const auto picture = [&](int32_t width, int32_t height) {
        zExportImage image;
        image.pixels = pixels.data();
        image.width = width;
        image.height = height;
        image.rowBytes = width * 4;
        return image;
    };
    // WebP allows at most 16383 pixels a side, so this is one too many. A height of 1 keeps the
    // buffer at 65536 bytes.
    const std::vector<uint32_t> wide(16384, 0xFF336699u);
    zExportImage tooWide;
    tooWide.pixels = wide.data();
    tooWide.width = 16384;
    tooWide.height = 1;
    tooWide.rowBytes = 16384 * 4;
    const struct {
        const char* name;
        const char* type;
        zExportImage image;
        bool shortOfMemory;
        bool noBlock;
        zResult expected;
    } rows[] = {
        {"the encoded bytes short of memory", "PNG", picture(64, 64), true, false, kOutOfMemory},
        {"a stream that takes no bytes", "PNG", picture(64, 64), false, true, kStreamError},
        {"wider than WebP holds", "WebP", tooWide, false, false, kOutOfRange},
        {"a picture the encoder cannot write", "JPEG", picture(0, 64), false, false, kPictureNotWritten},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zCFileTypeRecord record;
        ASSERT_EQ(GetFileTypeRecord(ExporterId(row.type), record), kSuccess);
        zCMemFile s;
        // A memory stream without a block stands for a destination that refuses all writes.
        zCMemFile none(nullptr);
        // The optional lets a row go without the allocation limit and ends the limit with the row.
        // It is filled after the record and the streams are set up, so the shortage meets the
        // export and not the preparation.
        std::optional<LargeAllocFails> shortOfMemory;
        if (row.shortOfMemory) shortOfMemory.emplace(1024);
        EXPECT_EQ(ExportCGImage(row.noBlock ? &none : &s, &row.image, record), row.expected);
    }
}

// A truncated or corrupt file gives 16 and leaves the image empty.
TEST(ImageFilesTest, BrokenFilesLeaveTheImageEmpty) {
    CImage image;
    Paint(image);
    for (const char* name : {"PNG", "JPEG", "TIFF", "JPEG 2000", "WebP", "BMP"}) {
        SCOPED_TRACE(name);
        zCMemFile s;
        ASSERT_EQ(SaveImage(&s, image, zCString(name)), kSuccess);
        const int64_t size = s.GetSize();
        const uint8_t* data = s.GetBlock()->data;
        // Half a file loses picture data. Two bytes less is the subtle case: a PNG then lacks just
        // a part of the checksum of its last chunk, and must still be refused.
        for (int64_t cut : {size / 2, size - 2}) {
            CMemBlock part{static_cast<uint32_t>(cut)};
            std::memcpy(part.data, data, size_t(cut));
            // Starts as a 4 x 4 image, so the zero width and cleared valid flag below show that
            // the failed load emptied it.
            CImage back(4, 4);
            EXPECT_EQ(LoadImageFromMemBlock(&part, &back), kStreamError) << cut;
            EXPECT_EQ(back.valid, 0);
            EXPECT_EQ(back.width, 0);
        }
    }
    CImage image2;
    EXPECT_EQ(LoadImage(nullptr, nullptr), kBadParameter);
    EXPECT_EQ(LoadImageFromMemBlock(nullptr, &image2), kBadParameter);
}

TEST(ImageFilesTest, DetectionReadsFromThePositionAndKeepsIt) {
    CImage image;
    Paint(image);
    zCMemFile s;
    const uint8_t lead[] = "lead";
    // Writes 4 of the array's 5 bytes, leaving out the terminating zero, so the picture starts at
    // position 4.
    ASSERT_EQ(s.WriteBytes(lead, 4), kSuccess);
    ASSERT_EQ(SaveImage(&s, image, zCString(u"WebP")), kSuccess);
    ASSERT_EQ(s.Seek(0), kSuccess);
    EXPECT_EQ(DetectImageFileType(&s), eNoFileType);
    EXPECT_EQ(IsImageFile(&s), 0);
    ASSERT_EQ(s.Seek(4), kSuccess);
    EXPECT_EQ(DetectImageFileType(&s), ImporterId(".webp"));
    EXPECT_EQ(IsImageFile(&s), 1);
    // Checked after both DetectImageFileType and IsImageFile have run: neither may move the
    // stream, or the load that follows would start inside the picture.
    EXPECT_EQ(s.Tell(), 4);
    CImage back;
    ASSERT_EQ(LoadImageFromStream(&s, &back), kSuccess);
    EXPECT_EQ(PixelsOf(back), PixelsOf(image));

    struct Case {
        std::vector<uint8_t> bytes;
        eFileType want;
    };
    // The rows hold bare signatures, as detection needs no complete picture. Four bytes are enough
    // for Photoshop and three are not, a JPEG signature further in does not change the answer, and
    // GIF is not among the detected types.
    const Case cases[] = {
        {{'8', 'B', 'P', 'S'}, ePhotoshopFile},
        {{'8', 'B', 'P', 'S', 0xFF, 0xD8, 0xFF}, ePhotoshopFile},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImporterId(".jpg")},
        {{'I', 'I', 42, 0}, ImporterId(".tiff")},
        {{'B', 'M', 0, 0}, ImporterId(".bmp")},
        {{'8', 'B', 'P'}, eNoFileType},
        {{'G', 'I', 'F', '8', '9', 'a'}, eNoFileType},
        {{}, eNoFileType},
    };
    for (const Case& c : cases) {
        CMemBlock block(uint32_t(c.bytes.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!c.bytes.empty()) std::memcpy(block.data, c.bytes.data(), c.bytes.size());
        zCMemFile m(&block);
        EXPECT_EQ(DetectImageFileType(&m), c.want) << c.bytes.size();
        if (!c.bytes.empty()) {
            EXPECT_EQ(m.Tell(), 0);
        }
    }
    EXPECT_EQ(DetectImageFileType(nullptr), eNoFileType);
}

// A file that cannot be opened gives an empty vector, which the size checks below would catch.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageFilesTest, FileEntryPoints) {
    TempFolder folder;
    // The folder that relative paths are resolved against, with its closing slash. It is declared
    // before app and so outlives it, which keeps the pointer handed over valid.
    const zCString contents = Utf8(folder.Path() + "/");
    FakeAppFolders app(contents.Data(), u"/nowhere/");
    CImage image;
    Paint(image);
    const std::string a = folder.File("a.png"), b = folder.File("b.bmp"), c = folder.File("c.tif");
    ASSERT_EQ(SaveImageToFile(zCFRef(Utf8(a)), image, zCString(u"PNG")), kSuccess);
    ASSERT_EQ(SaveImageToPath(zCFPath(Utf8(b)), image, zCString(u"BMP")), kSuccess);
    ASSERT_EQ(SaveImageToPathString(Utf8(c), image, zCString(u"TIFF")), kSuccess);
    // A 14-byte file header, a 108-byte picture header and 15 pixels of 4 bytes make 182. Rows of
    // 4-byte pixels need no padding. The 1 x 1 picture saved next gives 126.
    EXPECT_EQ(FileBytes(b).size(), 14u + 108u + 5 * 3 * 4);
    // Saving again truncates: a smaller picture leaves a smaller file.
    CImage small(1, 1);
    ASSERT_EQ(SaveImageByTypeToPathString(Utf8(b), small, ExporterId("BMP")), kSuccess);
    EXPECT_EQ(FileBytes(b).size(), 14u + 108u + 4);
    // Puts the full picture back into b.bmp, since the loop below compares all three files with
    // it.
    ASSERT_EQ(SaveImageByTypeToPath(zCFPath(Utf8(b)), image, ExporterId("BMP")), kSuccess);

    for (const std::string& path : {a, b, c}) {
        SCOPED_TRACE(path);
        CImage viaRef, viaPath, viaRelative;
        ASSERT_EQ(LoadImageFromFileRef(zCFRef(Utf8(path)), &viaRef), kSuccess);
        ASSERT_EQ(LoadImageFromPath(zCFPath(Utf8(path)), &viaPath), kSuccess);
        // Cuts off the folder and its slash, leaving a bare name such as a.png to be found through
        // the app folder.
        ASSERT_EQ(LoadImageFromRelativePath(Utf8(path.substr(folder.Path().size() + 1)), &viaRelative), kSuccess);
        EXPECT_EQ(PixelsOf(viaRef), PixelsOf(image));
        EXPECT_EQ(PixelsOf(viaPath), PixelsOf(image));
        EXPECT_EQ(PixelsOf(viaRelative), PixelsOf(image));
        CImage8 grey;
        EXPECT_EQ(LoadImage8FromFileRef(zCFRef(Utf8(path)), &grey), kSuccess);
        EXPECT_EQ(LoadImage8FromPath(zCFPath(Utf8(path)), &grey), kSuccess);
        EXPECT_EQ(LoadImage8FromRelativePath(Utf8(path.substr(folder.Path().size() + 1)), &grey), kSuccess);
    }

    // A file stream positioned inside its data: detection and loading start there.
    {
        std::vector<uint8_t> bytes = {'l', 'e', 'a', 'd'};
        const std::vector<uint8_t> picture = FileBytes(a);
        bytes.insert(bytes.end(), picture.begin(), picture.end());
        const std::string led = folder.File("led.bin");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened again below.
        std::ofstream(led, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   std::streamsize(bytes.size()));
        zCFile file;
        ASSERT_EQ(file.Open(zCFPath(Utf8(led)), zCFile::kReadOnly), kSuccess);
        // At position 0 the stream shows the word "lead" and no signature, so the answer depends
        // on the seek that follows.
        EXPECT_EQ(IsImageFile(&file), 0);
        ASSERT_EQ(file.Seek(4), kSuccess);
        EXPECT_EQ(DetectImageFileType(&file), ImporterId(".png"));
        CImage back;
        ASSERT_EQ(LoadImageFromStream(&file, &back), kSuccess);
        EXPECT_EQ(PixelsOf(back), PixelsOf(image));
    }

    // Empty references and paths touch no file; open errors come back unchanged.
    CImage8 grey;
    EXPECT_EQ(SaveImageToPathString(zCString(), image, zCString(u"PNG")), kBadParameter);
    EXPECT_EQ(SaveImageToFile(zCFRef(), image, zCString(u"PNG")), kBadParameter);
    EXPECT_EQ(SaveImageByTypeToFile(zCFRef(), image, ExporterId("PNG")), kBadParameter);
    EXPECT_EQ(SaveImageByTypeToPathString(zCString(u""), image, ExporterId("PNG")), kBadParameter);
    EXPECT_EQ(LoadImageFromRelativePath(zCString(), &image), kBadParameter);
    EXPECT_EQ(LoadImage8FromPath(zCFPath(), &grey), kBadParameter);
    EXPECT_EQ(LoadImageFromFileRef(zCFRef(Utf8(folder.File("missing.png"))), &image), kInvalidFile);
    // Saving does not create missing folders; the failed open is what the caller gets back.
    EXPECT_EQ(SaveImageToPath(zCFPath(Utf8(folder.File("no/such/folder.png"))), image, zCString(u"PNG")),
              kInvalidFile);
}

TEST(ImageFilesTest, StreamEntryPointsForward) {
    CImage image;
    Paint(image);
    zCMemFile one, two;
    // Lower case here and upper case in the next call: both spellings must find the same writer.
    ASSERT_EQ(SaveImageToStream(&one, image, zCString(u"png")), kSuccess);
    ASSERT_EQ(SaveImageToMemFile(&two, image, zCString(u"PNG")), kSuccess);
    // An assertion, because memcmp below reads this many bytes from both blocks.
    ASSERT_EQ(one.GetSize(), two.GetSize());
    EXPECT_EQ(std::memcmp(one.GetBlock()->data, two.GetBlock()->data, size_t(one.GetSize())), 0);
    zCMemFile three;
    ASSERT_EQ(SaveImageByTypeToStream(&three, image, ExporterId("PNG")), kSuccess);
    EXPECT_EQ(three.GetSize(), one.GetSize());
    CMemBlock block;
    ASSERT_EQ(SaveImageByTypeToMemBlock(&block, image, ExporterId("PNG")), kSuccess);
    // The block may be larger than the encoded file, so its count is just a lower-bound check and
    // not the file's length.
    EXPECT_EQ(int64_t(block.count) >= one.GetSize(), true);
    CImage back;
    ASSERT_EQ(one.Rewind(), kSuccess);
    ASSERT_EQ(LoadImageFromStream(&one, &back), kSuccess);
    EXPECT_EQ(PixelsOf(back), PixelsOf(image));
    EXPECT_EQ(SaveImageToMemBlock(nullptr, image, zCString(u"PNG")), kBadParameter);
    EXPECT_EQ(SaveImageByTypeToMemBlock(nullptr, image, ExporterId("PNG")), kBadParameter);
}

}  // namespace
