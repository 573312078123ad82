// A picture saved again: copied from the file that already holds its bytes while the
// picture and those bytes are unchanged, encoded again (and still whole) otherwise.

#include "framework/imagefiles/EncodedPicture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/text/zCString.h"
#include "framework/host/work_meter.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/ImagePixels.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr uint32_t kTag = 0xFF003501;
const zCString kPng(u"PNG");
// Bytes before the chunk, so that offsets within the file matter.
const std::string kLead = "lead bytes before the chunk";

// Counts what the codecs report: an encode or decode reports, a copy does not.
class CountingMeter final : public host::WorkMeter {
public:
    void Done(int64_t, int64_t) override { ++reports; }
    int reports = 0;
};

// Paints opaque pixels that vary with x and y, so a shifted or swapped row shows up in a
// comparison. At x = 100, y = 10 the red is 300 % 256 = 44, the green 10 and the blue 100 ^ 10 =
// 110.
void Fill(CImage& image) {
    void* locked = nullptr;
    ASSERT_EQ(image.LockPixels(&locked), kSuccess);
    auto* first = static_cast<uint8_t*>(locked);
    for (int32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(first + static_cast<ptrdiff_t>(y) * image.rowBytes);
        for (int32_t x = 0; x < image.width; ++x)
            row[x] = 0xFF000000u | static_cast<uint32_t>(x * 3 % 256) << 16 | static_cast<uint32_t>(y % 256) << 8 |
                     static_cast<uint32_t>((x ^ y) & 0xFF);
    }
    ASSERT_EQ(image.UnlockPixels(), kSuccess);
}

// One record serves all the saves of a test, and what it remembers of the last file carries over
// from save to save. googletest builds a new fixture for each test, so folder, picture and record
// start afresh.
class EncodedPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(image_.Create(640, 400), kSuccess);
        Fill(image_);
    }

    // A new file holding the lead bytes, then the picture's chunk written through the record.
    std::string Save(const std::string& name, int& reports) {
        // O_TRUNC empties an older file of the same name before WriteChunk runs, so a test must
        // not save onto the file the record would copy from.
        const std::string path = folder_.File(name);
        zCFile file;
        EXPECT_EQ(file.Adopt(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)), kSuccess);
        EXPECT_EQ(file.WriteBytes(kLead.data(), static_cast<int32_t>(kLead.size())), kSuccess);
        CountingMeter meter;
        // The meter is new for each save and goes in after the lead bytes, so reports speaks of
        // this one WriteChunk call: 0 means copied, more means encoded.
        host::ScopedWorkMeter scope(&meter);
        EXPECT_EQ(record_.WriteChunk(&file, kTag, image_, kPng), kSuccess);
        reports = meter.reports;
        return path;
    }

    static std::vector<uint8_t> Bytes(const std::string& path) {
        std::vector<uint8_t> bytes;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        uint8_t block[65536];
        ssize_t n = 0;
        while (fd >= 0 && (n = ::read(fd, block, sizeof block)) > 0) bytes.insert(bytes.end(), block, block + n);
        if (fd >= 0) ::close(fd);
        return bytes;
    }

    // The file holds the lead, exactly one chunk of the tag and nothing after it; its payload.
    static std::vector<uint8_t> Payload(const std::vector<uint8_t>& file) {
        // The lead is 27 bytes and the header 12 (a 4-byte tag, an 8-byte size), so the payload
        // starts at 39. The fields sit at the odd offsets 27 and 31, hence memcpy and not a cast
        // pointer.
        const size_t at = kLead.size();
        if (file.size() < at + kChunkHeaderSize) return {};
        uint32_t tag = 0;
        int64_t size = 0;
        std::memcpy(&tag, file.data() + at, 4);
        std::memcpy(&size, file.data() + at + 4, 8);
        // A negative size is ruled out before the cast would turn it into a huge one. A payload of
        // 1000 bytes needs a file of exactly 1039; a mismatch gives an empty vector.
        if (tag != kTag || size < 0 || at + kChunkHeaderSize + static_cast<size_t>(size) != file.size()) return {};
        return std::vector<uint8_t>(file.begin() + static_cast<ptrdiff_t>(at + kChunkHeaderSize), file.end());
    }

    // Gives no pixels when the bytes do not decode, which cannot match the 640 x 400 picture the
    // tests compare with.
    static std::vector<uint32_t> Decoded(std::vector<uint8_t> png) {
        zCMemFile memory;
        if (png.empty() || memory.WriteBytes(png.data(), static_cast<int32_t>(png.size())) != kSuccess) return {};
        (void)memory.Rewind();
        CImage back;
        if (LoadImageFromStream(&memory, &back) != kSuccess) return {};
        return PixelsOf<uint32_t>(back);
    }

    TempFolder folder_;
    CImage image_;
    CEncodedPicture record_;
};

TEST_F(EncodedPictureTest, AnUnchangedPictureIsCopiedFromTheLastFile) {
    int reports = 0;
    const std::string first = Save("first", reports);
    EXPECT_GT(reports, 0) << "the first save encodes";
    EXPECT_TRUE(record_.Known());
    const std::string second = Save("second", reports);
    EXPECT_EQ(reports, 0) << "the second save copies";
    const std::string third = Save("third", reports);
    EXPECT_EQ(reports, 0) << "and so does the third, from the second file";
    const std::vector<uint8_t> once = Payload(Bytes(first));
    // Without this check, files that all failed to parse would compare equal as empty payloads.
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(Payload(Bytes(second)), once);
    EXPECT_EQ(Payload(Bytes(third)), once);
    EXPECT_EQ(Decoded(Payload(Bytes(third))), PixelsOf<uint32_t>(image_));
}

TEST_F(EncodedPictureTest, AChangeToThePictureOrToTheFileEncodesAgain) {
    struct Case {
        const char* name;
        void (*change)(CImage& image, const std::string& lastFile);
    };
    // The first change flips the lowest bit of red in one pixel. The second overwrites file byte
    // 627, which is byte 588 of the PNG, and keeps the file's length. The third leaves 100 bytes:
    // 27 of lead, 12 of header and 61 of payload.
    const Case cases[] = {
        {"one pixel changed",
         [](CImage& image, const std::string&) { static_cast<uint32_t*>(image.pixels)[777] ^= 0x00010000u; }},
        {"a byte of the file's picture changed",
         [](CImage&, const std::string& lastFile) {
             const int fd = ::open(lastFile.c_str(), O_WRONLY | O_CLOEXEC);
             const uint8_t x = 0x5A;
             ASSERT_EQ(::pwrite(fd, &x, 1, static_cast<off_t>(kLead.size() + 600)), 1);
             ::close(fd);
         }},
        {"the file cut short",
         [](CImage&, const std::string& lastFile) { ASSERT_EQ(::truncate(lastFile.c_str(), 100), 0); }},
    };
    // The pixel changed in the first case stays changed in the later ones. The names can be used
    // again each round because a save never goes to the name saved just before it, so opening the
    // target does not empty the source of the copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reports = 0;
        const std::string last = Save("last", reports);
        c.change(image_, last);
        const std::string next = Save("next", reports);
        EXPECT_GT(reports, 0) << "encoded again";
        EXPECT_EQ(Decoded(Payload(Bytes(next))), PixelsOf<uint32_t>(image_));
        // The new file is the one copied from now on.
        const std::string after = Save("after", reports);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(Payload(Bytes(after)), Payload(Bytes(next)));
    }
}

TEST_F(EncodedPictureTest, APictureReadThroughAWindowOfItsFileIsCopied) {
    // A file written by anyone: the picture's chunk after the lead.
    const std::string read = folder_.File("read");
    {
        zCFile file;
        ASSERT_EQ(file.Adopt(::open(read.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)), kSuccess);
        ASSERT_EQ(file.WriteBytes(kLead.data(), static_cast<int32_t>(kLead.size())), kSuccess);
        ASSERT_EQ(WriteImageChunk(&file, kTag, image_, kPng), kSuccess);
    }
    const std::vector<uint8_t> payload = Payload(Bytes(read));
    ASSERT_FALSE(payload.empty());
    {
        zCFile file;
        ASSERT_EQ(file.Adopt(::open(read.c_str(), O_RDONLY | O_CLOEXEC)), kSuccess);
        // The payload starts at 27 + 12 = 39 in the file but at 0 in the window. Remember is given
        // the window's offset, so the later copy depends on the record carrying it over to the
        // file's own.
        const int64_t at = static_cast<int64_t>(kLead.size()) + kChunkHeaderSize;
        zCStreamView window(&file, at, static_cast<int64_t>(payload.size()));
        CImage decoded;
        ASSERT_EQ(LoadImageFromStream(&window, &decoded), kSuccess);
        // The window, the file stream and the decoded image end with this block. The save below
        // passes image_, another object with the same pixels, so the match has to rest on content
        // and not on the object's address.
        record_.Remember(&window, 0, static_cast<int64_t>(payload.size()), decoded);
    }
    int reports = 0;
    const std::string saved = Save("saved", reports);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Payload(Bytes(saved)), payload);
}

TEST_F(EncodedPictureTest, AMemoryStreamGetsThePictureEncodedAndNothingIsKept) {
    int reports = 0;
    (void)Save("file", reports);
    zCMemFile memory;
    ASSERT_EQ(record_.WriteChunk(&memory, kTag, image_, kPng), kSuccess);
    // The save to a file had given the record something to copy from; the write to memory makes it
    // forget that too.
    EXPECT_FALSE(record_.Known());
    // Taken before the rewind, while the position still marks the chunk's end.
    const int64_t end = memory.Tell();
    ASSERT_EQ(memory.Rewind(), kSuccess);
    uint32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(memory.ReadU32(&tag), kSuccess);
    ASSERT_EQ(memory.ReadI64(&size), kSuccess);
    EXPECT_EQ(size, end - kChunkHeaderSize);
    CImage back;
    ASSERT_EQ(LoadImageFromStream(&memory, &back), kSuccess);
    EXPECT_EQ(PixelsOf<uint32_t>(back), PixelsOf<uint32_t>(image_));
}

}  // namespace
