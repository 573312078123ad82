// The painting file as the writer lays it down: header, chunk order and framing, the
// thumbnail's size, the containers of panes and stencils, the safe replacement of the
// previous file, and the thumbnail left in the desktop's cache.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/swatch/CSwatchInfo.h"
#include "app/paint/PaintMessages.h"
#include "framework/FileIO/zThumbnailCache.h"
#include "framework/imagefiles/ImageStreams.h"
#include "tests/app/core/file/PaintingFileFixture.h"
#include "tests/support/FailAtStream.h"

namespace paintingfiletest {

namespace {

// Keeps the tags alone, so that a wrong chunk order shows as one comparison of two lists.
std::vector<uint32_t> Tags(const std::vector<FileChunk>& chunks) {
    std::vector<uint32_t> tags;
    for (const FileChunk& c : chunks) tags.push_back(c.tag);
    return tags;
}

}  // namespace


// A fresh document with one paint layer has no pane, stencil, swatch or tracing image added, so
// the list below holds none of their chunks. The file is checked in three steps: the header by
// value, framing and order by walking the chunks, then the payload of a few chunks read at the
// offsets that walk found.
TEST(PaintingFileWriter, OnePaintLayerGivesTheHeaderAndEveryChunkInOrder) {
    Installed t;
    ASSERT_EQ(t.NewDocument(120, 90), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4901), kSuccess);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);
    const std::string path = t.folder.File("one.paint");
    ASSERT_EQ(t.Save(path), kSuccess);

    const std::vector<uint8_t> bytes = ReadFile(path);
    const std::vector<uint8_t> header = Header().bytes();
    // The comparison below reads header.size() bytes of the file, so a shorter file has to end the
    // test here.
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << "header lines and version word";

    bool landed = false;
    const std::vector<FileChunk> chunks = Chunks(bytes, landed);
    EXPECT_TRUE(landed) << "stepping by 12 + size ends on the file's end";
    // Three chunks come first, then one kTag3082 for each of the 15 tools, then 19 more, 37 in
    // all. The payload checks further down index by these positions, so a chunk added near the
    // front has to be reflected in those indices too.
    std::vector<uint32_t> expected = {kTag3002, kTag3081, kTag3B00};
    expected.insert(expected.end(), 15, kTag3082);
    for (uint32_t tag : {kTag3003, kTag308E, kTag3004, kTag3083, kTag3084, kTag3085, kTag3101, kTag3400, kTag3086,
                         kTag3302, kTag308B, kTag300F, kTag3010, kTag3012, kTag3090, kTag3091, kTag3092, kTag3093,
                         kTag3600})
        expected.push_back(tag);
    EXPECT_EQ(Tags(chunks), expected);

    // The document record: the name as UTF-16 with a zero unit, then width and height.
    const FileChunk& doc = chunks.front();
    std::vector<uint8_t> named;
    for (char16_t u : std::u16string(u"saved")) {
        named.push_back(static_cast<uint8_t>(u));
        named.push_back(0);
    }
    // The first two bytes are the zero unit, the others are 120 and 90 as 32-bit values, low byte
    // first. With the 10 bytes of the five letters the record is 20 bytes long.
    named.insert(named.end(), {0, 0, 120, 0, 0, 0, 90, 0, 0, 0});
    ASSERT_EQ(doc.size, static_cast<int64_t>(named.size()));
    EXPECT_TRUE(std::equal(named.begin(), named.end(), bytes.begin() + static_cast<std::ptrdiff_t>(doc.at)));
    // The tools' blocks begin with their ids, in the tool array's order.
    for (size_t i = 0; i < 15; ++i) {
        uint32_t id = 0;
        // The offset `at` points at the payload, behind the 12 bytes of tag and size framing, and
        // the tool chunks start at index 3. The bytes are copied because nothing aligns a payload
        // to four bytes.
        std::memcpy(&id, bytes.data() + chunks[3 + i].at, 4);
        EXPECT_EQ(static_cast<int32_t>(id), t.backbone->GetTools()[i]->GetToolId()) << i;
    }
    // The colour's alpha is forced to 0xFF.
    uint32_t colour = 0;
    // Index 18 is the 3 leading chunks plus the 15 tools, which is the kTag3003 chunk.
    std::memcpy(&colour, bytes.data() + chunks[18].at, 4);
    EXPECT_EQ(colour, t.backbone->GetColour() | 0xFF000000u);
    EXPECT_TRUE(t.root.Got(kMsgLayerOpStart));
    // An empty list has to stop the test, because the next line reads entry 0.
    ASSERT_GT(t.backbone->GetRecentFiles().size, 0);
    EXPECT_EQ(t.backbone->GetRecentFiles().data[0].ToUTF8(), path);
}

TEST(PaintingFileWriter, GroupsPanesStencilsAndTheTracingImageTakeTheirPlaces) {
    Installed t;
    ASSERT_EQ(t.NewDocument(64, 64), kSuccess);
    CLayerManager& layers = t.Canvas().layerManager;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 1), kSuccess);
    // The panes, the stencil, the swatch and the tracing image each add chunks that a plain
    // document does not write: there kTag3600 follows kTag3093 directly.
    t.root.panes.push_back(std::make_unique<FakeReferencePane>("first pane"));
    t.root.panes.push_back(std::make_unique<FakeReferencePane>("second"));
    t.root.stencils.Add("mask", "picture");
    ASSERT_EQ(t.backbone->GetSwatches().Append(CSwatchInfo::Create(0xFF102030u)), kSuccess);
    auto* tracing = new CImage(10, 8);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, tracing), kSuccess);
    const std::string path = t.folder.File("groups.paint");
    ASSERT_EQ(t.Save(path), kSuccess);

    bool landed = false;
    const std::vector<uint8_t> bytes = ReadFile(path);
    const std::vector<uint32_t> tags = Tags(Chunks(bytes, landed));
    EXPECT_TRUE(landed);
    // Per layer entry: a container and header for paint, a lone header for a marker.
    std::vector<uint32_t> layerTags;
    // Other chunks may stand between the layer entries, so only the three layer tags are kept and
    // their relative order is compared.
    for (uint32_t tag : tags)
        if (tag == kTag3086 || tag == kTag3301 || tag == kTag3302) layerTags.push_back(tag);
    std::vector<uint32_t> expected;
    // The expectation is built from the layer manager's own entries, markers included, so it holds
    // however many entries kMsgNewLayer creates. The file has to follow the manager's index order
    // from 0 upwards.
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        if (layers.GetLayer(i)->GetKind() == kLayerKindPaint) {
            expected.push_back(kTag3086);
            expected.push_back(kTag3302);
        } else {
            expected.push_back(kTag3301);
        }
    }
    EXPECT_EQ(layerTags, expected);
    // After the tracing settings: the tracing image, the two panes, the stencil, the
    // swatches, the renderer's flag.
    const std::vector<uint32_t> tail(tags.end() - 7, tags.end());
    // Seven tags from the end: one for the tracing settings, one for the tracing image, two for
    // the panes, and one each for the stencil, the swatches and the flag.
    EXPECT_EQ(tail, (std::vector<uint32_t>{kTag3093, kTag3011, kTag3500, kTag3500, kTag3800, kTag308F, kTag3600}));
}

TEST(PaintingFileWriter, TheProgressFollowsTheWorkAndIsFullOnlyWhenTheFileIs) {
    Installed t;
    PaintedWithTracing(t, 900, 700);
    const std::string path = t.folder.File("progress.paint");
    StridingClock clock;
    struct stat st {};
    // The callback answers whether a file stands at the final path. Nothing was saved there
    // before, so it turns true only when the finished file has been put in place.
    ProgressSamples progress(t.app, [&] { return ::stat(path.c_str(), &st) == 0; });
    ASSERT_EQ(t.Save(path), kSuccess);
    // With only a few samples the check for a progress that never goes back would prove little, so
    // at least six are required.
    EXPECT_GT(progress.samples.size(), 5u);
    EXPECT_TRUE(progress.NeverBack());
    EXPECT_TRUE(progress.FullOnlyWhen()) << "full only once the file stands whole under its name: " << progress.Text();
}

TEST(PaintingFileWriter, TheThumbnailKeepsTheLongerSideWithin200) {
    struct Case {
        int32_t width, height, thumbWidth, thumbHeight;
    };
    // Sizes within 200 stay as they are and are not enlarged: 120 x 90 remains 120 x 90. Larger
    // ones are scaled by 200 over the longer side: 1000 x 400 gives 200 x 80, and 300 x 301 gives
    // 300 * 200 / 301 = 199.3, stored as 199, by 200.
    const Case cases[] = {
        {200, 100, 200, 100}, {120, 90, 120, 90}, {1000, 400, 200, 80}, {300, 301, 199, 200}, {400, 1000, 80, 200},
    };
    for (const Case& c : cases) {
        int32_t w = 0;
        int32_t h = 0;
        PaintingThumbnailSize(c.width, c.height, w, h);
        EXPECT_EQ(w, c.thumbWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.thumbHeight) << c.width << "x" << c.height;
    }
}

TEST(PaintingFileWriter, AFailedSaveLeavesThePreviousFileWhole) {
    Installed t;
    ASSERT_EQ(t.NewDocument(64, 64), kSuccess);
    const std::string path = t.folder.File("kept.paint");
    ASSERT_EQ(t.Save(path), kSuccess);
    // These bytes are the reference for the failed save below, and an empty read would make that
    // comparison pass for nothing.
    const std::vector<uint8_t> before = ReadFile(path);
    ASSERT_FALSE(before.empty());

    // A stencil that fails half-way through its container.
    class FailingStencil : public FakeStencil {
    public:
        FailingStencil() : FakeStencil(nullptr, 99) {}
        // The write itself may succeed; it is the returned error that has to stop the save, at a
        // moment when part of the stencil's container is already in the stream.
        zResult Save(zCStream* stream, int32_t) override {
            (void)stream->WriteU32(kTagStencil);
            return kStreamError;
        }
    };
    t.root.stencils.Add("extra");
    // Add creates the entry, and the reset then swaps the object in it for the failing one.
    t.root.stencils.stencils.back().reset(new FailingStencil());
    EXPECT_EQ(t.Save(path), kStreamError);
    EXPECT_EQ(ReadFile(path), before);
    // Nothing is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(t.folder.Path()))
        if (entry.is_regular_file()) ++files;
    // The one file is kept.paint itself, so a partly written temporary file in the same folder
    // would raise the count to 2.
    EXPECT_EQ(files, 1);
}

// A write that fails at the start of any chunk fails the save and leaves the previous
// file as it was, pictures included (a dropped write would leave a hole that the rename
// put in the previous file's place), and the painting known by the name and file it had.
TEST(PaintingFileWriter, AWriteFailingAtAnyChunkLeavesThePreviousFile) {
    Installed t;
    ASSERT_EQ(t.NewDocument(64, 48), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 1), kSuccess);
    t.root.panes.push_back(std::make_unique<FakeReferencePane>("pane"));
    t.root.stencils.Add("mask", "picture");
    ASSERT_EQ(t.backbone->GetSwatches().Append(CSwatchInfo::Create(0xFF102030u)), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, new CImage(10, 8)), kSuccess);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);
    // The probe is a complete save of the same document, made only to learn where each chunk
    // starts. It is removed again because the loop expects a single file in the folder.
    const std::string probe = t.folder.File("probe.paint");
    ASSERT_EQ(t.Save(probe), kSuccess);
    bool landed = false;
    const std::vector<FileChunk> chunks = Chunks(ReadFile(probe), landed);
    ASSERT_TRUE(landed);
    std::filesystem::remove(probe);

    const std::string path = t.folder.File("kept.paint");
    // Three bytes that are no painting at all, so even a partial overwrite shows in the
    // comparison.
    const std::vector<uint8_t> previous = {'o', 'l', 'd'};
    WriteFile(t.folder, "kept.paint", previous);
    // The lambda captures nothing and gets its stream through the context pointer. It places the
    // failing stream in front of the real file, so the writer's output passes through it.
    auto route = [](zCStream& file, void* context) -> zCStream& {
        auto* failing = static_cast<FailAtStream*>(context);
        failing->SetBase(&file);
        return *failing;
    };
    // The project is held by reference and the two strings are copies. Each round can therefore
    // compare the current state with the one from before the first failing save.
    const CProjectInfo& project = t.backbone->GetProject();
    const std::string name = project.name.ToUTF8();
    const std::string file = project.file.GetPathString().ToUTF8();
    for (size_t i = 0; i < chunks.size(); ++i) {
        const FileChunk& chunk = chunks[i];
        // The payload offset less the 12 bytes of framing is the start of the chunk, so the
        // failure hits the tag and not the content.
        FailAtStream failing(static_cast<int64_t>(chunk.at) - 12);
        CProjectInfo request;
        // The name has to be the one the probe was saved under. It is stored in the first chunk,
        // and another length would move every later chunk away from the probed offsets.
        EXPECT_EQ(kSuccess, request.name.Assign(u"saved"));
        request.file = Installed::Ref(path);
        EXPECT_EQ(SavePaintingFileThrough(*t.backbone, request, route, &failing), kStreamError)
            << "chunk " << i << " tag " << std::hex << chunk.tag;
        // Shows that the planned position was reached, so the error above did not come from some
        // earlier cause.
        EXPECT_TRUE(failing.Failed()) << "chunk " << i;
        EXPECT_EQ(ReadFile(path), previous) << "chunk " << i << " tag " << std::hex << chunk.tag;
        EXPECT_EQ(project.name.ToUTF8(), name) << "chunk " << i;
        EXPECT_EQ(project.file.GetPathString().ToUTF8(), file) << "chunk " << i;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(t.folder.Path()))
            if (entry.is_regular_file()) ++files;
        EXPECT_EQ(files, 1) << "nothing left beside it, chunk " << i;
    }
}

TEST(PaintingFileWriter, TheSavedThumbnailGoesToTheDesktopCache) {
    Installed t;
    ASSERT_EQ(t.NewDocument(300, 150), kSuccess);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);
    const std::string path = t.folder.File("with space.paint");
    ASSERT_EQ(t.Save(path), kSuccess);

    const std::string uri = FileURIForPath(path);
    EXPECT_EQ(uri, "file://" + t.folder.Path() + "/with%20space.paint");
    // The cache names its file after the MD5 of the URI, not of the plain path, so the escaped
    // space takes part in the digest.
    const std::string cached = t.CacheFolder() + "/thumbnails/large/" + MD5Hex(uri.data(), uri.size()) + ".png";
    const std::vector<uint8_t> png = ReadFile(cached);
    ASSERT_FALSE(png.empty()) << cached;
    struct stat info {};
    ASSERT_EQ(::stat(cached.c_str(), &info), 0);
    // The cached picture can be read and written by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    struct stat saved {};
    ASSERT_EQ(::stat(path.c_str(), &saved), 0);
    const std::string text(png.begin(), png.end());
    // A PNG text chunk holds keyword, zero byte, value. The zero is appended as a char because
    // inside the literal it would end the string.
    EXPECT_NE(text.find(std::string("Thumb::URI") + '\0' + uri), std::string::npos);
    EXPECT_NE(text.find(std::string("Thumb::MTime") + '\0' + std::to_string(saved.st_mtime)), std::string::npos);
    // The thumbnail itself is the file's 0xFF003081 chunk.
    bool landed = false;
    const std::vector<uint8_t> bytes = ReadFile(path);
    for (const FileChunk& c : Chunks(bytes, landed)) {
        if (c.tag != kTag3081) continue;
        // The cached picture is the stored thumbnail plus two text chunks. Each costs 12 bytes for
        // length, type and checksum. The keywords with their zero byte take 10 + 1 = 11 for
        // Thumb::URI and 12 + 1 = 13 for Thumb::MTime, and the two values follow.
        EXPECT_EQ(png.size(), static_cast<size_t>(c.size) + 2 * 12 + 11 + uri.size() + 13 +
                                  std::to_string(saved.st_mtime).size());
    }
}

TEST(PaintingFileWriter, ExportWritesOneImageOfTheExtensionsType) {
    Installed t;
    ASSERT_EQ(t.NewDocument(120, 90), kSuccess);
    PaintBlock(t.Canvas().layerManager.GetLayer(0), 0, 0, 120, 90, 0xFF204080u, 300);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);
    const std::string path = t.folder.File("export.png");
    const zCFRef file = Installed::Ref(path);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgExportImage, nullptr, &file), kSuccess);
    CImage image;
    // Reading the file back through the image loader proves that it decodes, which its name and
    // first bytes would not.
    ASSERT_EQ(LoadImageFromPath(file, &image), kSuccess);
    EXPECT_EQ(image.width, 120);
    EXPECT_EQ(image.height, 90);
    const std::vector<uint8_t> bytes = ReadFile(path);
    // The PNG signature is 8 bytes long, and its second byte is the letter checked below.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P') << "a PNG file, no painting header";
    EXPECT_EQ(t.backbone->GetRecentFiles().size, 0) << "an export is no saved painting";
}

TEST(PaintingFileWriter, AnExportThatFailsLeavesThePreviousFile) {
    Installed t;
    ASSERT_EQ(t.NewDocument(40, 30), kSuccess);
    // No writer knows the extension.
    const std::string path = t.folder.File("export.nothing");
    { std::ofstream(path, std::ios::binary) << "previous"; }
    const zCFRef file = Installed::Ref(path);
    // Adding the bool counts 1 for a regular file and 0 for anything else, such as a folder.
    const auto entries = [&t] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(t.folder.Path())) n += entry.is_regular_file();
        return n;
    };
    const size_t before = entries();
    // Any error will do here; what matters is that the old content and the number of files stay
    // the same.
    EXPECT_NE(Send(MsgTo::kBackbone, kMsgExportImage, nullptr, &file), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "previous");
    EXPECT_EQ(entries(), before) << "nothing is left beside it";
}

TEST(PaintingFileWriter, MD5AndURIFollowTheCacheRules) {
    // The inputs cover different paddings: no bytes at all, 43 bytes that fit one 64-byte block
    // with their padding, and 200 bytes that fill three blocks and leave 8 for a fourth.
    EXPECT_EQ(MD5Hex("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(MD5Hex(fox.data(), fox.size()), "9e107d9d372bb6826bd81d3542a419d6");
    const std::string long_(200, 'a');
    EXPECT_EQ(MD5Hex(long_.data(), long_.size()), "887f30b43b2867f4a9accceee7d16e6c");
    // Escaping works on the UTF-8 bytes, so one letter becomes %C3%84 in upper-case hex, while the
    // slashes stay as they are.
    EXPECT_EQ(FileURIForPath("/home/a b/Ä.paint"), "file:///home/a%20b/%C3%84.paint");
}

}  // namespace paintingfiletest
