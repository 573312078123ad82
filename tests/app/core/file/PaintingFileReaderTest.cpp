// Opening painting files: a saved painting comes back whole on a fresh backbone, the
// reader's refusals, the order in which layer chunks fill the layers, damaged chunks,
// values that are not numbers, and files of the earlier generation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/tools/ToolMessages.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "tests/app/core/file/PaintingFileFixture.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FixedMemory.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"
#include "tests/support/StreamBytes.h"

namespace paintingfiletest {

namespace {

struct LayerState {
    int32_t kind;
    std::string name;
    float opacity;
    int32_t visible;
    int32_t blend;
    std::vector<CPaintCell> cells;
};

std::vector<LayerState> Layers(CCanvas& canvas) {
    std::vector<LayerState> out;
    CLayerManager& layers = canvas.layerManager;
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        CLayerBase* l = layers.GetLayer(i);
        LayerState s{l->GetKind(), l->GetName().ToUTF8(), l->GetOpacity(), l->GetVisible(), l->GetBlendMode(), {}};
        if (l->GetKind() == kLayerKindPaint) s.cells = Cells(l);
        out.push_back(s);
    }
    return out;
}

std::vector<uint32_t> DisplayPixels(CCanvas& canvas) {
    CImage* image = canvas.displayImage;
    std::vector<uint32_t> out;
    if (!image || !image->pixels) return out;
    for (int32_t y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image->pixels) +
                                                            static_cast<int64_t>(y) * image->rowBytes);
        out.insert(out.end(), row, row + image->width);
    }
    return out;
}

// A painting of three paint layers and a group, changed tool, colour, tracing image,
// a reference pane and a stencil; 96 x 80 unless told (the layers' blocks are cut to
// a smaller painting's sides).
void BuildPainting(Installed& t, int32_t width = 96, int32_t height = 80) {
    ASSERT_EQ(t.NewDocument(width, height), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 1), kSuccess);
    CLayerManager& layers = t.Canvas().layerManager;
    int32_t painted = 0;
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        CLayerBase* l = layers.GetLayer(i);
        if (l->GetKind() != kLayerKindPaint) continue;
        PaintBlock(l, 5 + 10 * painted, 4 + 7 * painted, std::min(60 + 10 * painted, width),
                   std::min(50 + 5 * painted, height),
                   0xFF000000u | (0x30u << (8 * painted)) | 0x102030u, static_cast<uint16_t>(400 + 100 * painted));
        l->SetName(zCString(painted == 0 ? u"bottom" : painted == 1 ? u"middle" : u"top"));
        if (painted == 1) l->SetOpacity(0.5f);
        if (painted == 2) l->SetBlendMode(3);
        ++painted;
    }
    ASSERT_EQ(painted, 3);
    t.backbone->FindTool(4901)->SetSize(3.25f);
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0xFF336699u);
    auto* tracing = new CImage(12, 9);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(tracing->pixels) + y * tracing->rowBytes)[x] =
                0xFF000000u | static_cast<uint32_t>(x * 20) << 8 | static_cast<uint32_t>(y * 25);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, tracing), kSuccess);
    t.root.panes.push_back(std::make_unique<FakeReferencePane>("reference"));
    t.root.stencils.Add("mask", "picture");
    for (uint32_t colour : {0xFF112233u, 0xFF445566u}) {
        CSwatchInfo* swatch = CSwatchInfo::Create(colour);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(kSuccess, swatch->name.Assign(colour == 0xFF112233u ? u"dark" : u"slate"));
        ASSERT_EQ(t.backbone->GetSwatches().Append(swatch), kSuccess);
    }
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);
}

std::vector<FileChunk> SavedChunks(const std::vector<uint8_t>& bytes) {
    bool landed = false;
    return Chunks(bytes, landed);
}

// The saved chunk's bytes, header included.
ChunkBytes Raw(const std::vector<uint8_t>& bytes, const FileChunk& c) {
    ChunkBytes b;
    for (size_t i = c.at - 12; i < c.at + static_cast<size_t>(c.size); ++i) b.Fill(bytes[i], 1);
    return b;
}

// A 60 x 50 painting saved with `layers` paint layers; its bytes and its chunks.
std::vector<FileChunk> SavedPainting(Installed& t, int32_t layers, std::vector<uint8_t>& bytes) {
    EXPECT_EQ(t.NewDocument(60, 50), kSuccess);
    for (int32_t i = 1; i < layers; ++i) EXPECT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 1), kSuccess);
    const std::string saved = t.folder.File("saved.paint");
    EXPECT_EQ(t.Save(saved), kSuccess);
    bytes = ReadFile(saved);
    return SavedChunks(bytes);
}

}  // namespace


TEST(PaintingFileReader, ASavedPaintingOpensWholeOnAFreshBackbone) {
    Installed t;
    BuildPainting(t);
    const std::vector<LayerState> layersBefore = Layers(t.Canvas());
    const std::vector<uint32_t> pixelsBefore = DisplayPixels(t.Canvas());
    const float toolSize = t.backbone->FindTool(4901)->GetSize();
    const int32_t currentBefore = t.Canvas().layerManager.currentIndex;
    ASSERT_FALSE(pixelsBefore.empty());
    const std::string path = t.folder.File("whole.paint");
    ASSERT_EQ(t.Save(path), kSuccess);

    t.root.panes.clear();
    t.root.stencils.stencils.clear();
    t.Fresh();
    ASSERT_NE(t.backbone->FindTool(4901)->GetSize(), toolSize);
    ASSERT_EQ(t.backbone->GetSwatches().Count(), 0);
    t.root.ids.clear();
    ASSERT_EQ(t.Open(path), kSuccess);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);

    EXPECT_EQ(t.backbone->GetProject().width, 96);
    EXPECT_EQ(t.backbone->GetProject().height, 80);
    EXPECT_EQ(t.backbone->GetProject().name.ToUTF8(), "opened");
    const std::vector<LayerState> layersAfter = Layers(t.Canvas());
    ASSERT_EQ(layersAfter.size(), layersBefore.size());
    for (size_t i = 0; i < layersBefore.size(); ++i) {
        EXPECT_EQ(layersAfter[i].kind, layersBefore[i].kind) << i;
        EXPECT_EQ(layersAfter[i].name, layersBefore[i].name) << i;
        EXPECT_EQ(layersAfter[i].opacity, layersBefore[i].opacity) << i;
        EXPECT_EQ(layersAfter[i].visible, layersBefore[i].visible) << i;
        EXPECT_EQ(layersAfter[i].blend, layersBefore[i].blend) << i;
        EXPECT_TRUE(SameCells(layersAfter[i].cells, layersBefore[i].cells)) << i;
    }
    EXPECT_EQ(t.Canvas().layerManager.currentIndex, currentBefore);
    EXPECT_EQ(DisplayPixels(t.Canvas()), pixelsBefore);
    EXPECT_EQ(t.backbone->FindTool(4901)->GetSize(), toolSize);
    EXPECT_EQ(t.backbone->GetColour(), 0xFF336699u);
    ASSERT_EQ(t.backbone->GetSwatches().Count(), 2);
    EXPECT_EQ(t.backbone->GetSwatches().At(0)->colour, 0xFF112233u);
    EXPECT_EQ(t.backbone->GetSwatches().At(1)->name.ToUTF8(), "slate");
    ASSERT_NE(t.Canvas().tracingImage, nullptr);
    EXPECT_EQ(t.Canvas().tracingImage->width, 12);
    ASSERT_EQ(t.root.panes.size(), 1u);
    EXPECT_EQ(t.root.panes[0]->text, "reference");
    ASSERT_EQ(t.root.stencils.stencils.size(), 1u);
    EXPECT_EQ(t.root.stencils.stencils[0]->state, "mask");
    EXPECT_EQ(t.root.stencils.stencils[0]->image, "picture");
    EXPECT_TRUE(t.root.Got(kMsgOpeningPainting));
    ASSERT_GT(t.backbone->GetRecentFiles().size, 0);
    EXPECT_EQ(t.backbone->GetRecentFiles().data[0].ToUTF8(), path);
}

// Opened on a fresh backbone, as a second run of the program would, and saved again
// unchanged: the same bytes, the thumbnail and the composite of the same pixels
// included; a chunk that differs is named by its tag.
TEST(PaintingFileReader, TheProgressGoesThroughThePicturesAndIsFullOnlyAtTheEnd) {
    Installed t;
    PaintedWithTracing(t, 900, 1400);
    const std::string path = t.folder.File("progress.paint");
    ASSERT_EQ(t.Save(path), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(path);
    bool landed = false;
    double from = 0.0;
    double to = 0.0;
    for (const FileChunk& c : Chunks(bytes, landed))
        if (c.tag == kTag3011) {
            from = static_cast<double>(c.at) / static_cast<double>(bytes.size());
            to = static_cast<double>(c.at + static_cast<size_t>(c.size)) / static_cast<double>(bytes.size());
        }
    ASSERT_LT(from, to);

    t.Fresh();
    t.root.ids.clear();
    StridingClock clock;
    ProgressSamples progress(t.app, [&] { return t.root.Got(kMsgRefreshCanvas); });
    ASSERT_EQ(t.Open(path), kSuccess);
    EXPECT_TRUE(progress.NeverBack());
    EXPECT_TRUE(progress.FullOnlyWhen()) << "full only after the closing render: " << progress.Text();
    int32_t inside = 0;
    for (const auto& s : progress.samples) {
        const double f = static_cast<double>(s.value) / ProgressSamples::kFull;
        if (f > from + 1e-6 && f < to - 1e-6) ++inside;
    }
    EXPECT_GE(inside, 3) << "the bar moves while the tracing image decodes";
}

TEST(PaintingFileReader, APaintingOpenedAndSavedAgainKeepsItsBytes) {
    Installed t;
    BuildPainting(t);
    const std::string first = t.folder.File("first.paint");
    ASSERT_EQ(t.Save(first), kSuccess);

    t.root.panes.clear();
    t.root.stencils.stencils.clear();
    t.Fresh();
    ASSERT_EQ(t.Open(first), kSuccess);
    const std::string second = t.folder.File("second.paint");
    ASSERT_EQ(t.Save(second), kSuccess);

    const std::vector<uint8_t> a = ReadFile(first);
    const std::vector<uint8_t> b = ReadFile(second);
    ASSERT_FALSE(a.empty());
    const std::vector<FileChunk> ca = SavedChunks(a);
    const std::vector<FileChunk> cb = SavedChunks(b);
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i) {
        EXPECT_EQ(ca[i].tag, cb[i].tag) << i;
        EXPECT_TRUE(Raw(a, ca[i]).bytes() == Raw(b, cb[i]).bytes()) << "chunk " << i << " tag " << std::hex << ca[i].tag;
    }
    EXPECT_TRUE(a == b);
}

TEST(PaintingFileReader, PillowDecodesTheCompositeChunkToTheDisplayPixels) {
    Installed t;
    BuildPainting(t);
    const std::vector<uint32_t> pixels = DisplayPixels(t.Canvas());
    ASSERT_EQ(pixels.size(), 96u * 80u);
    const std::string path = t.folder.File("composite.paint");
    ASSERT_EQ(t.Save(path), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::vector<uint8_t> png;
    for (const FileChunk& c : SavedChunks(bytes))
        if (c.tag == kTag3B00) png.assign(bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(c.at + c.size));
    ASSERT_FALSE(png.empty());
    const std::string pngPath = WriteFile(t.folder, "composite.png", png);
    const std::string rawPath = t.folder.File("composite.rgba");
    // The system's Python, which has Pillow.
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string script = "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                               "assert im.size == (96, 80), im.size; "
                               "open(sys.argv[2], 'wb').write(im.convert('RGBA').tobytes())";
    const std::string command = python + " -c \"" + script + "\" '" + pngPath + "' '" + rawPath + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> rgba = ReadFile(rawPath);
    ASSERT_EQ(rgba.size(), pixels.size() * 4);
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        const uint8_t expected[4] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                     static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)};
        if (std::memcmp(expected, rgba.data() + 4 * i, 4) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0u);
}

TEST(PaintingFileReader, RefusesWhatIsNoPaintingOfThisGeneration) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        zResult expected;
        int32_t width;  // the document's width afterwards, 0 when the open painting stays
    };
    const auto doc = [](int32_t w, int32_t h) { return ChunkBytes().Chunk(kTag3002, DocumentRecord(w, h)); };
    ChunkBytes pastEnd = Header().Append(doc(60, 60));
    pastEnd.ChunkWithSize(kTag3003, 40, ChunkBytes().U32(0xFF00FF00));
    const std::vector<Case> cases = {
        {"empty file", {}, kGenericFailure, 0},
        {"foreign line 1", ChunkBytes().Fill('x', 30).bytes(), kInvalidFile, 0},
        {"another language's line 2", Header("Autre peinture").Append(doc(60, 60)).bytes(), kInvalidFile, 0},
        {"second document chunk", Whole(Header().Append(doc(60, 60)).Append(doc(70, 70))).bytes(), kInvalidFile, 0},
        {"width 49", Header().Append(doc(49, 60)).bytes(), kInvalidFile, 0},
        {"width 32001", Header().Append(doc(32001, 60)).bytes(), kInvalidFile, 0},
        {"width 50", Whole(Header().Append(doc(50, 60))).bytes(), kSuccess, 50},
        {"a size past the end", pastEnd.bytes(), kInvalidFile, 0},
        {"size 0", Header().Append(doc(60, 60)).ChunkWithSize(kTag3003, 0).bytes(), kInvalidFile, 0},
        {"a record cut short", Header().Chunk(kTag3002, ChunkBytes().Units(u"doc").Fill(0, 2).I32(60)).Append(
                                   doc(70, 70)).bytes(), kStreamError, 0},
    };
    for (const Case& c : cases) {
        Installed t;
        ASSERT_EQ(t.NewDocument(90, 80), kSuccess);
        const std::string path = WriteFile(t.folder, "refused.paint", c.bytes);
        EXPECT_EQ(t.Open(path), c.expected) << c.name;
        EXPECT_EQ(t.Canvas().width, c.width ? c.width : 90) << c.name;
    }
    // The widest document a file may name is set up by its chunk.
    Installed t;
    // As an open leaves the project before its document chunk.
    t.backbone->GetProject().width = 0;
    t.backbone->GetProject().height = 0;
    zCMemFile widest;
    DocumentRecord(32000, 50).LoadInto(widest);
    EXPECT_EQ(ApplyPaintingChunk(*t.backbone, &widest, kTag3002, widest.GetSize(), nullptr), kSuccess);
    EXPECT_EQ(t.Canvas().width, 32000);
}

TEST(PaintingFileReader, AFileCutShortChangesNothingOfTheOpenPainting) {
    Installed t;
    ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
    const uint32_t colour = t.backbone->GetColour();
    const std::string name = t.backbone->GetProject().name.ToUTF8();
    ChunkBytes whole = Header().Chunk(kTag3002, DocumentRecord(60, 60));
    whole.Chunk(0xFF00ABCD, ChunkBytes().Fill(7, 21));
    whole.Chunk(kTag3003, ChunkBytes().U32(0x00123456));
    whole.Chunk(kTag3101, ChunkBytes().F32(300.0f));
    const std::vector<uint8_t> bytes = Whole(whole).bytes();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"cut inside the last chunk", std::vector<uint8_t>(bytes.begin(), bytes.end() - 2)},
        {"cut inside a chunk head", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10)},
        {"a chunk past the end",
         Header().Chunk(kTag3002, DocumentRecord(60, 60)).ChunkWithSize(kTag3101, 400, ChunkBytes().F32(3)).bytes()},
        {"a document the canvas cannot hold", Whole(Header().Chunk(kTag3002, DocumentRecord(32000, 32000))).bytes()},
    };
    for (const auto& row : rows) {
        const std::string path = WriteFile(t.folder, "cut.paint", row.bytes);
        EXPECT_NE(t.Open(path), kSuccess) << row.name;
        EXPECT_EQ(t.Canvas().width, 80) << row.name;
        EXPECT_EQ(t.Canvas().height, 70) << row.name;
        EXPECT_EQ(t.backbone->GetProject().width, 80) << row.name;
        EXPECT_EQ(t.backbone->GetProject().name.ToUTF8(), name) << row.name;
        EXPECT_EQ(t.backbone->GetColour(), colour) << row.name;
    }
    // The whole file opens, unknown chunks skipped.
    const std::string path = WriteFile(t.folder, "whole.paint", bytes);
    EXPECT_EQ(t.Open(path), kSuccess);
    EXPECT_EQ(t.backbone->GetColour(), 0xFF123456u);
    EXPECT_EQ(t.Canvas().width, 60);
}

TEST(PaintingFileReader, ValuesThatAreNotNumbersAreNotApplied) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Installed t;
    ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 60));
    file.Chunk(kTag308E, ChunkBytes().F32(nan));
    file.Chunk(kTag3101, ChunkBytes().F32(inf));
    file.Chunk(kTag3090, ChunkBytes().F32(nan));
    file.Chunk(kTag3091, ChunkBytes().F32(-inf));
    file.Chunk(kTag3092, ChunkBytes().F32(nan));
    const std::string path = WriteFile(t.folder, "nan.paint", Whole(file).bytes());
    ASSERT_EQ(t.Open(path), kSuccess);
    EXPECT_EQ(t.backbone->GetColourParam(), 0.0f);
    EXPECT_EQ(t.backbone->GetProject().resolution, 72.0f);
    EXPECT_EQ(t.Canvas().tracingOpacity, 0.4f);
    EXPECT_EQ(t.Canvas().tracingScale, 0.5f);
    EXPECT_EQ(t.Canvas().tracingValue, 0.0f);

    ChunkBytes numbers = Header().Chunk(kTag3002, DocumentRecord(60, 60));
    numbers.Chunk(kTag308E, ChunkBytes().F32(0.25f));
    numbers.Chunk(kTag3101, ChunkBytes().F32(300.0f));
    numbers.Chunk(kTag3090, ChunkBytes().F32(0.75f));
    t.Fresh();
    ASSERT_EQ(t.Open(WriteFile(t.folder, "numbers.paint", Whole(numbers).bytes())), kSuccess);
    EXPECT_EQ(t.backbone->GetColourParam(), 0.25f);
    EXPECT_EQ(t.backbone->GetProject().resolution, 300.0f);
    EXPECT_EQ(t.Canvas().tracingOpacity, 0.75f);
}

TEST(PaintingFileReader, LayerChunksFillTheDocumentsLayersFirst) {
    Installed t;
    BuildPainting(t);
    const std::vector<LayerState> saved = Layers(t.Canvas());
    const std::string path = t.folder.File("layers.paint");
    ASSERT_EQ(t.Save(path), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(path);
    const std::vector<FileChunk> chunks = SavedChunks(bytes);

    // The document, then every layer chunk.
    ChunkBytes file = Header();
    file.Append(Raw(bytes, chunks.front()));
    for (const FileChunk& c : chunks)
        if (c.tag == kTag3086 || c.tag == kTag3301 || c.tag == kTag3302) file.Append(Raw(bytes, c));

    t.Fresh();
    ASSERT_EQ(t.Open(WriteFile(t.folder, "ordered.paint", Whole(file).bytes())), kSuccess);
    const std::vector<LayerState> opened = Layers(t.Canvas());
    ASSERT_EQ(opened.size(), saved.size()) << "the new document's layer was filled, not added to";
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(opened[i].kind, saved[i].kind) << i;
        EXPECT_EQ(opened[i].name, saved[i].name) << i;
        EXPECT_TRUE(SameCells(opened[i].cells, saved[i].cells)) << i;
    }

    // Markers first: the new document's paint layer is not taken for a marker.
    ChunkBytes markersFirst = Header();
    markersFirst.Append(Raw(bytes, chunks.front()));
    std::vector<int32_t> kinds;
    for (const FileChunk& c : chunks)
        if (c.tag == kTag3301) markersFirst.Append(Raw(bytes, c));
    for (size_t i = 0; i < saved.size(); ++i)
        if (saved[i].kind != kLayerKindPaint) kinds.push_back(saved[i].kind);
    for (const FileChunk& c : chunks)
        if (c.tag == kTag3086 || c.tag == kTag3302) markersFirst.Append(Raw(bytes, c));
    for (size_t i = 0; i < saved.size(); ++i)
        if (saved[i].kind == kLayerKindPaint) kinds.push_back(saved[i].kind);
    t.Fresh();
    ASSERT_EQ(t.Open(WriteFile(t.folder, "markers.paint", Whole(markersFirst).bytes())), kSuccess);
    std::vector<int32_t> openedKinds;
    for (const LayerState& l : Layers(t.Canvas())) openedKinds.push_back(l.kind);
    EXPECT_EQ(openedKinds, kinds);
}

// The painting file declares no layer count: every layer chunk makes a layer. A chunk
// too short to hold a layer's chunks makes none, however many there are.
TEST(PaintingFileReader, LayerChunksTooShortForALayerMakeNone) {
    // 25 bytes a marker: one unknown chunk of one byte.
    ChunkBytes tiny;
    tiny.Chunk(0xFF0033FFu, ChunkBytes().Fill(0, 1));
    // A paint layer's data without its planes: the paper record and the plane count.
    ChunkBytes planeless;
    planeless.Chunk(kTagLayerPaper, ChunkBytes().Fill(0, 40)).Chunk(kTagLayerPlaneCount, ChunkBytes().U32(0));
    struct Case {
        const char* name;
        uint32_t tag;
        ChunkBytes payload;
        int32_t repeat;
    };
    const std::vector<Case> cases = {
        {"3000 markers of 25 bytes", kTag3301, tiny, 3000},
        {"paint layers without planes", kTag3086, planeless, 50},
    };
    for (const Case& c : cases) {
        Installed t;
        const int32_t before = t.Canvas().layerManager.CountAll();
        ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 60));
        for (int32_t i = 0; i < c.repeat; ++i) file.Chunk(c.tag, c.payload);
        ASSERT_EQ(t.Open(WriteFile(t.folder, "many.paint", file.bytes())), kInvalidFile) << c.name;
        // Refused before anything of it is applied: the open painting's layers stay.
        EXPECT_EQ(t.Canvas().layerManager.CountAll(), before) << c.name;
        // What was read is no copy of the file: a save must not replace the file with it.
        EXPECT_FALSE(t.backbone->GetProject().file.IsValid()) << c.name;
    }
}

// Groups may nest kMaxGroupDepth deep: a file nesting them deeper is refused before the
// open painting changes, whether its start markers are closed below or not.
TEST(PaintingFileReader, GroupsNestedBeyondTheDepthLimitAreRefusedAndTheOpenPaintingStays) {
    Installed t;
    std::vector<uint8_t> bytes;
    // Bottom first: the paint layer's two chunks, the end marker, the start marker.
    const std::vector<FileChunk> chunks = SavedPainting(t, 2, bytes);
    std::vector<const FileChunk*> paint;
    std::vector<const FileChunk*> markers;
    for (const FileChunk& c : chunks) {
        if (c.tag == kTag3086 || c.tag == kTag3302) paint.push_back(&c);
        if (c.tag == kTag3301) markers.push_back(&c);
    }
    ASSERT_EQ(paint.size(), 2u);
    ASSERT_EQ(markers.size(), 2u);
    const ChunkBytes end = Raw(bytes, *markers[0]);
    const ChunkBytes start = Raw(bytes, *markers[1]);

    const struct {
        const char* name;
        int32_t ends;
        int32_t starts;
        bool opens;
    } rows[] = {
        {"nested to the limit", kMaxGroupDepth, kMaxGroupDepth, true},
        {"more end markers than the limit below it", kMaxGroupDepth + 5, kMaxGroupDepth, true},
        {"nested one deeper", kMaxGroupDepth + 1, kMaxGroupDepth + 1, false},
        {"start markers never closed", 0, kMaxGroupDepth + 1, false},
    };
    for (const auto& row : rows) {
        t.Fresh();
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 50));
        for (int32_t i = 0; i < row.ends; ++i) file.Append(end);
        file.Append(Raw(bytes, *paint[0])).Append(Raw(bytes, *paint[1]));
        for (int32_t i = 0; i < row.starts; ++i) file.Append(start);
        const zResult opened = t.Open(WriteFile(t.folder, "deep.paint", Whole(file).bytes()));
        CLayerManager& layers = t.Canvas().layerManager;
        if (row.opens) {
            EXPECT_EQ(opened, kSuccess) << row.name;
            ASSERT_EQ(layers.CountAll(), row.ends + 1 + row.starts) << row.name;
            CLayerGroupState state;
            layers.GetLayer(row.ends)->GetGroupState(state);
            EXPECT_EQ(state.depth, kMaxGroupDepth) << row.name;
        } else {
            EXPECT_EQ(opened, kInvalidFile) << row.name;
            EXPECT_EQ(t.Canvas().width, 80) << row.name;
            EXPECT_EQ(layers.CountAll(), 1) << row.name;
        }
    }
}

// Every painting the program saves, it opens: a group made, moved or copied so that
// groups would nest deeper than a painting file may bring is refused with an alert and
// the list is left as it was; one nested to the limit saves and opens whole, whatever
// layer was current.
TEST(PaintingFileReader, GroupsAreNestedOnlyAsDeepAsAPaintingFileOpens) {
    enum class Make { kNewGroup, kMoveGroup, kDuplicateGroup };
    // The layer current for a new group: the innermost paint layer, or the innermost
    // group's end marker, above which the new group goes as deep.
    enum class Current { kPaint, kEndMarker };
    const struct {
        const char* name;
        Make make;
        Current current;
        int32_t depth;  // the depth the change asks for
        bool made;
    } rows[] = {
        {"new group 99 deep", Make::kNewGroup, Current::kPaint, 99, true},
        {"new group 100 deep", Make::kNewGroup, Current::kPaint, 100, true},
        {"new group 101 deep", Make::kNewGroup, Current::kPaint, 101, false},
        {"new group 99 deep above an end marker", Make::kNewGroup, Current::kEndMarker, 99, true},
        {"new group 100 deep above an end marker", Make::kNewGroup, Current::kEndMarker, 100, true},
        {"new group 101 deep above an end marker", Make::kNewGroup, Current::kEndMarker, 101, false},
        {"group dragged into a group 99 deep", Make::kMoveGroup, Current::kPaint, 99, true},
        {"group dragged into a group 100 deep", Make::kMoveGroup, Current::kPaint, 100, true},
        {"group dragged into a group 101 deep", Make::kMoveGroup, Current::kPaint, 101, false},
        {"group copied into a group 100 deep", Make::kDuplicateGroup, Current::kPaint, 100, true},
        {"group copied into a group 101 deep", Make::kDuplicateGroup, Current::kPaint, 101, false},
    };
    Installed t;
    (void)t.app.stringTable.AddString(kGroupsTooDeepStringId, zCString(u"no deeper than ^1"), zCString(u"groups"));
    (void)t.app.stringTable.AddString(kGroupsTooDeepTitleStringId, zCString(u"Too deep."), zCString(u"title"));
    const auto kinds = [&] {
        std::vector<int32_t> out;
        CLayerManager& layers = t.Canvas().layerManager;
        for (int32_t i = 0; i < layers.CountAll(); ++i) out.push_back(layers.GetLayer(i)->GetKind());
        return out;
    };
    const auto deepest = [&] {
        const std::vector<int32_t> all = kinds();
        const std::vector<int8_t> narrow(all.begin(), all.end());
        return GroupNestingDepth(narrow.data(), static_cast<int32_t>(narrow.size()));
    };
    for (const auto& row : rows) {
        t.Fresh();
        ASSERT_EQ(t.NewDocument(60, 50), kSuccess);
        CLayerManager& layers = t.Canvas().layerManager;
        const bool moves = row.make != Make::kNewGroup;
        const int32_t outer = moves ? row.depth - 2 : row.depth - 1;
        int32_t innermost = 0;
        // Added as a file's reader adds them: no unique name sought for each group.
        std::optional<CLayerManager::CReadBatch> batch(std::in_place, layers);
        if (moves) {
            // Built straight on the list: a group holding a group at the bottom, then
            // `outer` groups each inside the one before, a paint layer innermost:
            // [paint, (end, end, start, start), the nest's ends, paint, the nest's starts].
            for (int32_t at = 1; at <= 4; ++at)
                ASSERT_EQ(layers.AddLayer(0, 0, at <= 2 ? kLayerKindGroupEnd : kLayerKindGroupOpen, at), kSuccess);
            for (int32_t level = 0; level < outer; ++level) {
                ASSERT_EQ(layers.AddLayer(0, 0, kLayerKindGroupEnd, 4 + level + 1), kSuccess) << row.name;
                ASSERT_EQ(layers.AddLayer(0, 0, kLayerKindGroupOpen, 4 + level + 2), kSuccess) << row.name;
            }
            innermost = 4 + outer + 1;
            ASSERT_EQ(layers.AddLayer(0, 0, kLayerKindPaint, innermost), kSuccess) << row.name;
        } else {
            // `outer` groups around the painting's one paint layer: [ends, paint, starts].
            for (int32_t level = 0; level < outer; ++level) {
                ASSERT_EQ(layers.AddLayer(0, 0, kLayerKindGroupEnd, 0), kSuccess) << row.name;
                ASSERT_EQ(layers.AddLayer(0, 0, kLayerKindGroupOpen, layers.CountAll()), kSuccess) << row.name;
            }
            innermost = outer;
        }
        batch.reset();
        layers.currentIndex = row.current == Current::kEndMarker ? innermost - 1 : innermost;
        int32_t unchanged = 0;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgProjectModified, nullptr, &unchanged), kSuccess) << row.name;
        const std::vector<int32_t> before = kinds();
        const size_t alerts = t.alert.shown.size();
        zResult r = kSuccess;
        if (row.make == Make::kNewGroup) {
            r = Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 1);
        } else {
            // The group of four starting at 4 goes just above the innermost paint layer:
            // moved, its start marker lands where that layer was, the four below it gone
            // from under; copied, the copy's top lands four above that layer.
            CLayerIndexPair pair{4, 0};
            if (row.make == Make::kMoveGroup) {
                pair.second = innermost;
                r = Send(MsgTo::kBackbone, kMsgMoveLayer, nullptr, &pair);
            } else {
                pair.second = innermost + 4;
                r = Send(MsgTo::kBackbone, kMsgDuplicateLayer, nullptr, &pair);
            }
        }
        if (!row.made) {
            EXPECT_EQ(r, kHandledResult) << row.name;
            EXPECT_EQ(kinds(), before) << row.name;
            ASSERT_EQ(t.alert.shown.size(), alerts + 1) << row.name;
            EXPECT_EQ(t.alert.shown.back().title, "Too deep.") << row.name;
            EXPECT_EQ(t.alert.shown.back().text, "no deeper than 100") << row.name;
            int32_t modified = 0;
            (void)Query(MsgTo::kBackbone, kMsgProjectModified, nullptr, &modified);
            EXPECT_EQ(modified, 0) << row.name;
            continue;
        }
        EXPECT_EQ(r, kSuccess) << row.name;
        EXPECT_EQ(t.alert.shown.size(), alerts) << row.name;
        ASSERT_EQ(deepest(), row.depth) << row.name;
        const std::vector<int32_t> made = kinds();
        const std::string path = t.folder.File("nested.paint");
        ASSERT_EQ(t.Save(path), kSuccess) << row.name;
        t.Fresh();
        ASSERT_EQ(t.Open(path), kSuccess) << row.name;
        EXPECT_EQ(kinds(), made) << row.name;
        EXPECT_EQ(deepest(), row.depth) << row.name;
    }
}

// A paint layer's planes must have the painting's size: a file whose document record
// names another size is refused as damaged before anything of it is applied, the open
// painting kept, even when memory could not hold a painting of the size it names.
TEST(PaintingFileReader, PlanesOfAnotherSizeThanThePaintingLeaveTheOpenPaintingAsItWas) {
    Installed t;
    std::vector<uint8_t> bytes;
    const std::vector<FileChunk> chunks = SavedPainting(t, 1, bytes);
    std::vector<const FileChunk*> paint;
    for (const FileChunk& c : chunks)
        if (c.tag == kTag3086 || c.tag == kTag3302) paint.push_back(&c);
    ASSERT_EQ(paint.size(), 2u);

    // The document record's size, and whether the file opens with it.
    const struct {
        const char* name;
        int32_t width, height;
        bool opens;
    } rows[] = {
        {"the planes' own size", 60, 50, true},
        {"narrower than the planes", 40, 50, false},
        {"shorter than the planes", 60, 30, false},
        {"larger than the planes", 64, 64, false},
        {"the largest painting, beyond memory", 32000, 32000, false},
    };
    for (const auto& row : rows) {
        t.Fresh();
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(row.width, row.height));
        file.Append(Raw(bytes, *paint[0])).Append(Raw(bytes, *paint[1]));
        const zResult opened = t.Open(WriteFile(t.folder, "sized.paint", Whole(file).bytes()));
        EXPECT_EQ(opened, row.opens ? kSuccess : kInvalidFile) << row.name;
        EXPECT_EQ(t.Canvas().width, row.opens ? row.width : 80) << row.name;
        EXPECT_EQ(t.Canvas().height, row.opens ? row.height : 70) << row.name;
    }
}

TEST(PaintingFileReader, EarlierGenerationToolNumbersMapToToday) {
    const std::vector<std::pair<uint32_t, int32_t>> cases = {{0, 4900}, {1, 4901}, {2, 4900}, {3, 4903},
                                                             {4, 4902}, {5, 4906}, {6, 4905}, {7, 4904},
                                                             {8, 4900}, {250, 4900}};
    Installed t;
    ASSERT_EQ(t.NewDocument(60, 60), kSuccess);
    for (const auto& [number, id] : cases) {
        zCMemFile payload;
        ChunkBytes().U32(number).LoadInto(payload);
        EXPECT_EQ(ApplyLegacyPaintingChunk(*t.backbone, &payload, kTag3004, 4), kSuccess) << number;
        ASSERT_NE(t.backbone->GetCurrentTool(), nullptr);
        EXPECT_EQ(t.backbone->GetCurrentTool()->GetToolId(), id) << number;
    }
}

namespace {

// A PNG of width x height whose header claims declaredWidth x declaredHeight (its own
// size for 0); empty when it cannot be written.
std::vector<uint8_t> PngDeclaring(int32_t width, int32_t height, uint32_t declaredWidth, uint32_t declaredHeight) {
    CImage picture(width, height);
    zCMemFile png;
    if (SaveImageToMemFile(&png, picture, zCString(u"PNG")) != kSuccess) return {};
    std::vector<uint8_t> bytes(png.GetBlock()->data, png.GetBlock()->data + png.GetSize());
    if (declaredWidth) bytes = pngheader::WithDeclaredSize(bytes, declaredWidth, declaredHeight);
    return bytes;
}

}  // namespace

// The earlier generation's layer pictures are weighed from their headers: one that
// does not fit the layer is refused before it is decoded.
TEST(PaintingFileReader, EarlierGenerationPicturesMustFitTheLayer) {
    struct Case {
        const char* name;
        int32_t width;     // the picture's
        int32_t height;
        uint32_t declared;  // the size its header claims on both sides; 0: its own
        zResult expected;
    };
    const Case cases[] = {
        {"the layer's size", 60, 60, 0, kSuccess},
        {"one column more", 61, 60, 0, kInvalidFile},
        {"a header of 16384 x 16384", 60, 60, 16384, kInvalidFile},
    };
    for (const Case& c : cases) {
        for (const uint32_t tag : {kTag300B, kTag300C, kTag300D}) {
            Installed t;
            ASSERT_EQ(t.NewDocument(60, 60), kSuccess);
            const std::vector<uint8_t> bytes = PngDeclaring(c.width, c.height, c.declared, c.declared);
            ASSERT_FALSE(bytes.empty()) << c.name;
            zCMemFile payload;
            LoadMemoryStream(payload, bytes);
            EXPECT_EQ(ApplyLegacyPaintingChunk(*t.backbone, &payload, tag, static_cast<int64_t>(bytes.size())),
                      c.expected)
                << c.name << " " << std::hex << tag;
        }
    }
}

// A tracing picture is weighed from its header: no side beyond the largest painting's.
// Its pixels are weighed against the largest painting's, not this one's: Image Size may
// have made the painting smaller since the picture was taken, so a header claiming more
// than this painting takes is decoded (and found damaged here), not refused unread.
TEST(PaintingFileReader, TracingPicturesAreWeighedFromTheirHeaders) {
    struct Case {
        const char* name;
        uint32_t width;  // the size its header claims; the picture itself is 120 x 120
        uint32_t height;
        bool taken;
        zResult legacy;  // what the earlier generation's read answers
    };
    const Case cases[] = {
        {"its own size", 0, 0, true, kSuccess},
        {"16384 x 16384", 16384, 16384, false, kStreamError},
        {"32001 x 2", 32001, 2, false, kInvalidFile},
    };
    for (const Case& c : cases) {
        for (const bool legacy : {false, true}) {
            Installed t;
            ASSERT_EQ(t.NewDocument(60, 60), kSuccess);
            const std::vector<uint8_t> bytes = PngDeclaring(120, 120, c.width, c.height);
            ASSERT_FALSE(bytes.empty()) << c.name;
            zCMemFile payload;
            LoadMemoryStream(payload, bytes);
            const int64_t size = static_cast<int64_t>(bytes.size());
            // This generation passes a picture it cannot take over; the earlier one says why.
            const zResult result = legacy ? ApplyLegacyPaintingChunk(*t.backbone, &payload, kTag3011, size)
                                          : ApplyPaintingChunk(*t.backbone, &payload, kTag3011, size, nullptr);
            EXPECT_EQ(result, legacy ? c.legacy : kSuccess) << c.name << " " << legacy;
            EXPECT_EQ(t.Canvas().tracingImage != nullptr, c.taken) << c.name << " " << legacy;
        }
    }
}

namespace {

// An FNV-1a digest of the image's pixel words, row by row.
uint64_t PixelsDigest(const CImage& image) {
    uint64_t digest = kFnv1aStart;
    for (int32_t y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const uint8_t*>(image.pixels) + int64_t{y} * image.rowBytes;
        digest = Fnv1a(row, static_cast<size_t>(image.width) * 4, digest);
    }
    return digest;
}

}  // namespace

namespace {

// A side x side PNG of two colours, one bit a pixel, white but for the diagonal, its
// rows stored as they are: the codecs would take seconds to squeeze a picture this large.
std::vector<uint8_t> DiagonalPng(uint32_t side, uint32_t diagonal) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto u32 = [](std::vector<uint8_t>& to, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) to.push_back(static_cast<uint8_t>(v >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        u32(png, static_cast<uint32_t>(data.size()));
        const size_t at = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        u32(png, pngheader::Crc32(png.data() + at, png.size() - at));
    };
    std::vector<uint8_t> header;
    u32(header, side);
    u32(header, side);
    header.insert(header.end(), {1, 3, 0, 0, 0});  // one bit, a palette
    chunk("IHDR", header);
    chunk("PLTE", {0xFF, 0xFF, 0xFF, static_cast<uint8_t>(diagonal >> 16), static_cast<uint8_t>(diagonal >> 8),
                   static_cast<uint8_t>(diagonal)});
    // Each row: no filter, then its bits; the diagonal's is colour 1.
    const size_t rowBytes = 1 + (side + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * side, 0);
    for (uint32_t y = 0; y < side; ++y) rows[y * rowBytes + 1 + y / 8] = static_cast<uint8_t>(0x80u >> (y % 8));
    // A zlib stream of stored blocks.
    std::vector<uint8_t> data = {0x78, 0x01};
    for (size_t at = 0; at < rows.size();) {
        const size_t n = std::min<size_t>(rows.size() - at, 65535);
        data.push_back(at + n == rows.size() ? 1 : 0);
        data.insert(data.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                                 static_cast<uint8_t>(~n >> 8)});
        data.insert(data.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                    rows.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    u32(data, b << 16 | a);
    chunk("IDAT", data);
    chunk("IEND", {});
    return png;
}

}  // namespace

// A tracing image is taken for a painting of the size it is then; Image Size may make
// the painting smaller since, and the painting still opens with the picture it holds.
TEST(PaintingFileReader, KeepsATracingImageTakenBeforeImageSizeMadeThePaintingSmaller) {
    Installed t;
    // Four times the painting's pixels are just above the allowance a small painting has.
    ASSERT_EQ(t.NewDocument(4100, 4100), kSuccess);
    constexpr int32_t kSide = 8193;
    static_assert(int64_t{kSide} * kSide > CCanvas::kTracingPixelsAllowance);
    WriteFile(t.folder, "tracing.png", DiagonalPng(kSide, 0x102030u));
    ASSERT_EQ(t.Canvas().LoadTracingImage(Installed::Ref(t.folder.File("tracing.png"))), kSuccess);
    ASSERT_NE(t.Canvas().tracingImage, nullptr);
    {
        // White but for the diagonal.
        const CImage& taken = *t.Canvas().tracingImage;
        const auto at = [&](int32_t x, int32_t y) {
            return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(taken.pixels) +
                                                     int64_t{y} * taken.rowBytes)[x];
        };
        ASSERT_EQ(at(0, 0), 0xFF102030u);
        ASSERT_EQ(at(kSide - 1, kSide - 1), 0xFF102030u);
        ASSERT_EQ(at(1, 0), 0xFFFFFFFFu);
        ASSERT_EQ(at(0, kSide - 1), 0xFFFFFFFFu);
    }
    CCanvasResizeRequest request;
    request.width = 4000;
    request.height = 4000;
    request.resolution = t.backbone->GetProject().resolution;
    request.unit = t.backbone->GetProject().units;
    request.scale = 1;
    request.filter = 1;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request), kSuccess);
    ASSERT_EQ(t.Canvas().width, 4000);
    ASSERT_NE(t.Canvas().tracingImage, nullptr);
    ASSERT_EQ(t.Canvas().tracingImage->width, kSide);
    const uint64_t held = PixelsDigest(*t.Canvas().tracingImage);
    const std::string path = t.folder.File("traced.paint");
    ASSERT_EQ(t.Save(path), kSuccess);
    t.Fresh();
    ASSERT_EQ(t.Open(path), kSuccess);
    const CImage* reopened = t.Canvas().tracingImage;
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->width, kSide);
    ASSERT_EQ(reopened->height, kSide);
    EXPECT_EQ(PixelsDigest(*reopened), held);
    EXPECT_TRUE(t.alert.shown.empty());
}

namespace {

ChunkBytes BytesOf(const std::vector<uint8_t>& bytes) {
    ChunkBytes b;
    for (const uint8_t byte : bytes) b.Fill(byte, 1);
    return b;
}

// A reference record holding a 4 x 4 picture whose header claims side x side.
ChunkBytes ReferenceRecord(uint32_t side) {
    return ChunkBytes().Chunk(kTag3500, ChunkBytes().Chunk(kTag3501, BytesOf(PngDeclaring(4, 4, side, side))));
}

// The header of an 8-bit RGB Photoshop file of width x height.
std::vector<uint8_t> PhotoshopHeader(uint32_t width, uint32_t height) {
    // Signature, version 1, six reserved bytes, three channels.
    std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    for (const uint32_t side : {height, width})
        for (int shift = 24; shift >= 0; shift -= 8) psd.push_back(static_cast<uint8_t>(side >> shift));
    psd.insert(psd.end(), {0, 8, 0, 3});  // depth 8, RGB
    return psd;
}

// A reference record holding a progressive CMYK JPEG whose frame claims side x side,
// followed by as many bytes as its first scan could need: its decoder would hold every
// coefficient of the picture beside its pixels.
ChunkBytes ProgressiveCmykReference(uint16_t side) {
    std::vector<uint8_t> jpeg = WithJpegFrameSize(ProgressiveCmykJpeg(), side, side);
    jpeg.resize(jpeg.size() + size_t{side} * side / 8, 0);
    return ChunkBytes().Chunk(kTag3500, ChunkBytes().Chunk(kTag3501, BytesOf(jpeg)));
}

}  // namespace

// A file's reference pictures, tracing image and grain pictures are weighed together
// from their headers before any is decoded: past the budget, or with more reference
// panes than the program opens, the file is refused as too large and the open painting
// stays.
TEST(PaintingFileReader, ThePicturesOfAFileAreWeighedTogetherAgainstOneBudget) {
    // Two 8192 x 8192 references take the whole budget; the smallest picture more is over.
    ASSERT_EQ(int64_t{2} * 8192 * 8192 * 4, kPaintingPicturesBudget);
    Installed t;
    const ChunkBytes full = ReferenceRecord(8192);
    const ChunkBytes small = ReferenceRecord(0);
    const ChunkBytes tracing = BytesOf(PngDeclaring(1, 1, 0, 0));
    // A layer's data holding only a grain picture: weighed before the layer is refused.
    const ChunkBytes grain = ChunkBytes().Chunk(kTagLayerGrainPng, BytesOf(PngDeclaring(1, 1, 0, 0)));
    ASSERT_GT(tracing.bytes().size(), 8u);
    const struct {
        const char* name;
        std::vector<ChunkBytes> records;
        bool withTracing;
        bool withGrain;
        zResult expected;
    } rows[] = {
        {"under the budget", {full}, true, false, kSuccess},
        {"at the budget", {full, full}, false, false, kSuccess},
        {"a tracing image over it", {full, full}, true, false, kOutOfRange},
        {"a grain picture over it", {full, full}, false, true, kOutOfRange},
        {"twelve references of 8192 x 8192",
         std::vector<ChunkBytes>(12, full), false, false, kOutOfRange},
        {"as many references as the program opens",
         std::vector<ChunkBytes>(kPaintingMostReferences, small), false, false, kSuccess},
        {"one reference more", std::vector<ChunkBytes>(kPaintingMostReferences + 1, small), false, false,
         kOutOfRange},
        {"a reference beyond the decoders' limits", {ReferenceRecord(60000)}, false, false, kOutOfRange},
        // Each side of a Photoshop header takes 32 bits: the picture's bytes pass 64.
        {"a Photoshop reference of 2^32 - 1 by 2^32 - 1",
         {ChunkBytes().Chunk(kTag3500, ChunkBytes().Chunk(kTag3501, BytesOf(PhotoshopHeader(0xFFFFFFFFu, 0xFFFFFFFFu))))},
         false, false, kOutOfRange},
        // The pictures fit, but the second one's decoder would hold its coefficients
        // on top of them.
        {"a progressive CMYK reference at the budget", {full, ProgressiveCmykReference(8192)}, false, false,
         kOutOfRange},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        t.Fresh();
        t.root.panes.clear();
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 50));
        for (const ChunkBytes& record : row.records) file.Append(record);
        if (row.withTracing) file.Chunk(kTag3011, tracing);
        if (row.withGrain) file.Chunk(kTag3086, grain);
        EXPECT_EQ(t.Open(WriteFile(t.folder, "pictures.paint", Whole(file).bytes())), row.expected);
        const bool opened = row.expected == kSuccess;
        EXPECT_EQ(t.Canvas().width, opened ? 60 : 80);
        EXPECT_EQ(t.root.panes.size(), opened ? row.records.size() : 0u);
        EXPECT_EQ(t.Canvas().tracingImage != nullptr, opened && row.withTracing);
    }
}

namespace {

// A reference record holding a 4 x 4 picture whose header claims width x height.
ChunkBytes ReferenceOf(uint32_t width, uint32_t height) {
    return ChunkBytes().Chunk(kTag3500, ChunkBytes().Chunk(kTag3501, BytesOf(PngDeclaring(4, 4, width, height))));
}

// A grain picture's chunk: a whole side x side picture.
ChunkBytes GrainChunk(int32_t side) {
    return ChunkBytes().Chunk(kTagLayerGrainPng, BytesOf(PngDeclaring(side, side, 0, 0)));
}

// An image stencil's record whose shape is a whole width x height picture.
ChunkBytes ImageStencil(int32_t width, int32_t height) {
    return ChunkBytes().Chunk(kTagStencilRecord,
                              ChunkBytes().Chunk(kTagStencilShape, BytesOf(PngDeclaring(width, height, 0, 0))));
}

// A paint layer of a saved 60 x 50 painting, cut where grain pictures go: its data
// chunk's paper record, the rest of its data (plane count and planes), its header's
// payload.
struct LayerParts {
    ChunkBytes paper;
    ChunkBytes planes;
    ChunkBytes header;
};

LayerParts SavedLayerParts(Installed& t) {
    std::vector<uint8_t> bytes;
    LayerParts parts;
    for (const FileChunk& c : SavedPainting(t, 1, bytes)) {
        if (c.tag == kTag3302)
            for (size_t i = c.at; i < c.at + static_cast<size_t>(c.size); ++i) parts.header.Fill(bytes[i], 1);
        if (c.tag != kTag3086) continue;
        for (size_t at = c.at; at + 12 <= c.at + static_cast<size_t>(c.size);) {
            uint32_t tag = 0;
            int64_t size = 0;
            std::memcpy(&tag, bytes.data() + at, 4);
            std::memcpy(&size, bytes.data() + at + 4, 8);
            const FileChunk nested{tag, size, at + 12};
            if (tag == kTagLayerPaper) parts.paper.Append(Raw(bytes, nested));
            if (tag != kTagLayerPaper && tag != kTagLayerGrainPng) parts.planes.Append(Raw(bytes, nested));
            at += 12 + static_cast<size_t>(size);
        }
    }
    return parts;
}

// The layer's data chunk with `inData` after its paper record, then its header chunk with
// `inHeader` after its fields.
ChunkBytes PaintLayer(const LayerParts& parts, const ChunkBytes& inData, const ChunkBytes& inHeader = ChunkBytes()) {
    ChunkBytes data = parts.paper;
    data.Append(inData).Append(parts.planes);
    ChunkBytes header = parts.header;
    header.Append(inHeader);
    return ChunkBytes().Chunk(kTag3086, data).Chunk(kTag3302, header);
}

}  // namespace

// Every picture the reader would decode is weighed before any is: a grain in a layer's
// header chunk or in a data chunk nested in its data chunk, the grain a layer without
// its own is given (it writes it when saved), the image stencils' shapes and their
// number. Past the budget or the most stencils, the file is refused and the open
// painting stays.
TEST(PaintingFileReader, EveryPictureTheReaderDecodesIsWeighedFirst) {
    Installed t;
    const LayerParts parts = SavedLayerParts(t);
    ASSERT_FALSE(parts.paper.bytes().empty());
    ASSERT_FALSE(parts.planes.bytes().empty());
    ASSERT_FALSE(parts.header.bytes().empty());
    // Two references leave room for four grains of 1024 x 1024, the most a layer of a
    // 60 x 50 painting takes.
    const ChunkBytes references = ReferenceOf(8192, 8192).Append(ReferenceOf(8192, 8192 - 128));
    const ChunkBytes grain = GrainChunk(1024);
    const ChunkBytes withGrain = PaintLayer(parts, grain);
    const auto layers = [&](int32_t count, const ChunkBytes& inData) {
        ChunkBytes out;
        for (int32_t i = 0; i < count; ++i) out.Append(PaintLayer(parts, i == 0 ? grain : inData));
        return out;
    };
    const auto stencils = [&](int32_t count, int32_t width, int32_t height) {
        ChunkBytes out;
        for (int32_t i = 0; i < count; ++i) out.Append(ImageStencil(width, height));
        return out;
    };
    const struct {
        const char* name;
        ChunkBytes pictures;
        zResult expected;
    } rows[] = {
        {"four layers of a grain each", ChunkBytes(references).Append(layers(4, grain)), kSuccess},
        {"a fifth grain in a layer's header chunk",
         ChunkBytes(references).Append(layers(3, grain)).Append(PaintLayer(parts, grain, grain)), kOutOfRange},
        {"a fifth grain in a data chunk nested in the data chunk",
         ChunkBytes(references).Append(layers(3, grain))
             .Append(PaintLayer(parts, ChunkBytes(grain).Chunk(kTag3086, grain))),
         kOutOfRange},
        // Chosen while the painting was larger: kept by the reader, so weighed.
        {"a grain larger than a layer of this painting takes",
         ChunkBytes(references).Append(layers(3, grain)).Append(PaintLayer(parts, grain, GrainChunk(2048))),
         kOutOfRange},
        {"a fifth layer, given the grain below it", ChunkBytes(references).Append(layers(5, ChunkBytes())),
         kOutOfRange},
        {"one layer and two stencil shapes in the room of three grains",
         ChunkBytes(references).Append(withGrain).Append(stencils(2, 1024, 768)), kSuccess},
        {"a stencil shape past the budget",
         ChunkBytes(references).Append(withGrain).Append(stencils(2, 1024, 769)), kOutOfRange},
        {"as many image stencils as a painting holds",
         ChunkBytes(withGrain).Append(stencils(kPaintingMostStencils, 8, 8)), kSuccess},
        {"one image stencil more", ChunkBytes(withGrain).Append(stencils(kPaintingMostStencils + 1, 8, 8)),
         kOutOfRange},
        // Its pixels' bytes fit in 64 bits; at the two bytes a stencil's pixel weighs, they do not.
        {"a stencil shape of a Photoshop header of 2^32 - 1 by 2^31",
         ChunkBytes(withGrain).Chunk(
             kTagStencilRecord,
             ChunkBytes().Chunk(kTagStencilShape, BytesOf(PhotoshopHeader(0xFFFFFFFFu, 0x80000000u)))),
         kOutOfRange},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        t.Fresh();
        t.root.panes.clear();
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 50));
        file.Append(row.pictures);
        EXPECT_EQ(t.Open(WriteFile(t.folder, "pictures.paint", Whole(file).bytes())), row.expected);
        const bool opened = row.expected == kSuccess;
        EXPECT_EQ(t.Canvas().width, opened ? 60 : 80);
        if (opened) continue;
        EXPECT_EQ(t.Canvas().layerManager.CountAll(), 1);
        EXPECT_TRUE(t.root.panes.empty());
    }
}

namespace {

// The pictures of a painting file as the open weighs them, chunk by chunk.
int64_t WeighedFromFile(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    zCMemFile file;
    LoadMemoryStream(file, bytes);
    CPaintingPictures pictures(CLayerManager::DefaultGrainSize());
    for (const FileChunk& c : SavedChunks(bytes)) {
        EXPECT_EQ(pictures.Weigh(file, c.tag, static_cast<int64_t>(c.at), c.size), kSuccess);
    }
    EXPECT_EQ(pictures.Finish(), kSuccess);
    return pictures.Bytes();
}

// The pictures of the open painting as the doors weigh them.
int64_t WeighedInMemory(Installed& t) {
    CPaintingPictures pictures(CLayerManager::DefaultGrainSize());
    EXPECT_EQ(pictures.WeighPainting(zCArray<CBackdropPane*>(), &t.Canvas(), true), kSuccess);
    return pictures.Bytes();
}

}  // namespace

// What the doors weigh of the open painting is what its file weighs when opened again:
// each paint layer writes its grain, shared or its own, and reads it back as its own.
TEST(PaintingFileReader, APaintingWeighsWhenOpenedAgainWhatItWeighedWhenSaved) {
    const struct {
        const char* name;
        int32_t layers;
        int32_t ownGrainAt;  // the layer given a grain of its own, -1 none
        int32_t withoutGrainAt;  // the layer left without one, -1 none
    } rows[] = {
        {"one layer", 1, -1, -1},
        {"four layers sharing the first one's grain", 4, -1, -1},
        {"a layer of its own grain among shared ones", 4, 2, -1},
        {"a layer without a grain, given the one below when read", 3, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Installed t;
        ASSERT_EQ(t.NewDocument(60, 50), kSuccess);
        CLayerManager& layers = t.Canvas().layerManager;
        auto* first = static_cast<CLayer*>(layers.GetLayer(0));
        if (!first->GetGrainImage()) {
            ASSERT_EQ(first->SetGrainImage(new CImage8(32, 16)), kSuccess);
        }
        for (int32_t i = 1; i < row.layers; ++i) ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
        if (row.ownGrainAt >= 0) {
            ASSERT_EQ(static_cast<CLayer*>(layers.GetLayer(row.ownGrainAt))->SetGrainImage(new CImage8(64, 40)),
                      kSuccess);
        }
        if (row.withoutGrainAt >= 0) {
            ASSERT_EQ(static_cast<CLayer*>(layers.GetLayer(row.withoutGrainAt))->SetGrainImage(nullptr), kSuccess);
        }
        const int64_t weighed = WeighedInMemory(t);
        const std::string path = t.folder.File("again.paint");
        ASSERT_EQ(t.Save(path), kSuccess);
        EXPECT_EQ(WeighedFromFile(path), weighed);

        std::vector<zCPoint> grains;
        for (int32_t i = 0; i < layers.CountAll(); ++i) {
            const CImage8* grain = static_cast<CLayer*>(layers.GetLayer(i))->GetGrainImage();
            grains.push_back(grain ? zCPoint(grain->width, grain->height) : zCPoint(0, 0));
        }
        t.Fresh();
        ASSERT_EQ(t.Open(path), kSuccess);
        EXPECT_EQ(WeighedInMemory(t), weighed);
        ASSERT_EQ(t.Canvas().layerManager.CountAll(), row.layers);
        for (int32_t i = 0; i < row.layers; ++i) {
            const CImage8* grain = static_cast<CLayer*>(t.Canvas().layerManager.GetLayer(i))->GetGrainImage();
            const zCPoint reopened = grain ? zCPoint(grain->width, grain->height) : zCPoint(0, 0);
            // A layer without a grain is given the one below it.
            const zCPoint expected = grains[static_cast<size_t>(i == row.withoutGrainAt ? i - 1 : i)];
            EXPECT_EQ(reopened.x, expected.x) << i;
            EXPECT_EQ(reopened.y, expected.y) << i;
        }
    }
}

// A grain chosen from a file, for a new painting or for a layer's paper, is taken only
// when a layer of the painting takes it when the painting is opened again: a larger one
// is refused with an alert and changes nothing; one taken is written with each layer
// and comes back with each.
TEST(PaintingFileReader, AChosenGrainIsTakenOnlyWhenThePaintingOpensAgainWithIt) {
    const struct {
        const char* name;
        int32_t width;  // the grain picture's
        int32_t height;
        bool forPaper;  // chosen for the first layer's paper, not for the new painting
        bool taken;
    } rows[] = {
        {"a new painting's grain as large as its layers take", 1024, 1024, false, true},
        {"a new painting's grain one column larger", 1025, 1024, false, false},
        {"a layer's paper grain as large as it takes", 1024, 1024, true, true},
        {"a layer's paper grain one row larger", 1024, 1025, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Installed t;
        CImage grain(row.width, row.height);
        const std::string picture = t.folder.File("grain.png");
        {
            zCMemFile png;
            ASSERT_EQ(SaveImageToMemFile(&png, grain, zCString(u"PNG")), kSuccess);
            std::vector<uint8_t> bytes(png.GetBlock()->data, png.GetBlock()->data + png.GetSize());
            WriteFile(t.folder, "grain.png", bytes);
        }
        CCanvasInfo paper;
        paper.grainName.AssignUTF8(picture);
        CProjectInfo info(60, 50, zCString(u"test"), zCString(u""), 0);
        if (!row.forPaper) info.paper = &paper;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info), kSuccess);
        CLayerManager& layers = t.Canvas().layerManager;
        auto* first = static_cast<CLayer*>(layers.GetLayer(0));
        const CImage8* before = first->GetGrainImage();
        if (row.forPaper) {
            EXPECT_EQ(first->ApplyPaperRecord(&paper), row.taken ? kSuccess : kHandledResult);
        }
        EXPECT_EQ(t.alert.shown.size(), row.taken ? 0u : 1u);
        const CImage8* held = first->GetGrainImage();
        if (!row.taken) {
            if (row.forPaper) {
                EXPECT_EQ(held, before);
            }
            EXPECT_TRUE(!held || held->width != row.width || held->height != row.height);
            continue;
        }
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->width, row.width);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
        const std::string path = t.folder.File("grain.paint");
        ASSERT_EQ(t.Save(path), kSuccess);
        t.Fresh();
        ASSERT_EQ(t.Open(path), kSuccess);
        ASSERT_EQ(t.Canvas().layerManager.CountAll(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            const CImage8* reopened = static_cast<CLayer*>(t.Canvas().layerManager.GetLayer(i))->GetGrainImage();
            ASSERT_NE(reopened, nullptr) << i;
            EXPECT_EQ(reopened->width, row.width) << i;
            EXPECT_EQ(reopened->height, row.height) << i;
        }
    }
}

namespace {

// The earlier generation's layer pictures (colour, alpha, amount) as blank pictures of
// the size, but for the one tagged `except`: every file of that generation holds all
// three, which a hand-built file gets so.
ChunkBytes BlankEarlierPictures(int32_t width, int32_t height, uint32_t except = 0) {
    CImage blank(width, height);
    EXPECT_NE(blank.pixels, nullptr);
    if (!blank.pixels) return ChunkBytes();
    std::memset(blank.pixels, 0, static_cast<size_t>(blank.rowBytes) * static_cast<size_t>(height));
    zCMemFile png;
    EXPECT_EQ(SaveImageToMemFile(&png, blank, zCString(u"PNG")), kSuccess);
    ChunkBytes picture;
    for (int64_t i = 0; i < png.GetSize(); ++i) picture.Fill(png.GetBlock()->data[i], 1);
    ChunkBytes out;
    for (const uint32_t tag : {kTag300B, kTag300D, kTag300C})
        if (tag != except) out.Chunk(tag, picture);
    return out;
}

}  // namespace

TEST(PaintingFileReader, OpensPaintingsOfTheEarlierGeneration) {
    for (const char* line2 : {"Kelvran", "Pigmorra"}) {
        Installed t;
        // Three tiles across; only the first is painted.
        CImage colours(300, 60);
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 300; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(colours.pixels) + y * colours.rowBytes)[x] =
                    x < 30 ? 0xFF204060u : 0u;
        zCMemFile png;
        ASSERT_EQ(SaveImageToMemFile(&png, colours, zCString(u"PNG")), kSuccess);
        ChunkBytes image;
        for (int64_t i = 0; i < png.GetSize(); ++i) image.Fill(png.GetBlock()->data[i], 1);

        ChunkBytes file = Header(line2).Chunk(kTag3002, DocumentRecord(300, 60));
        file.Chunk(kTag3003, ChunkBytes().U32(0x00ABCDEF));
        file.Chunk(kTag3004, ChunkBytes().U32(3));
        file.Chunk(kTag3005, ChunkBytes().U32(250));
        file.Chunk(kTag3008, ChunkBytes().F32(2.0f));
        file.Chunk(kTag300B, image).Append(BlankEarlierPictures(300, 60, kTag300B));
        const std::string path = WriteFile(t.folder, "earlier.paint", file.bytes());
        ASSERT_EQ(t.Open(path), kSuccess) << line2;
        EXPECT_EQ(t.backbone->GetColour(), 0xFFABCDEFu) << line2;
        ASSERT_NE(t.backbone->GetCurrentTool(), nullptr);
        EXPECT_EQ(t.backbone->GetCurrentTool()->GetToolId(), 4903) << line2;
        EXPECT_EQ(t.backbone->GetCurrentTool()->GetSize(), 2.5f) << line2;
        auto* layer = static_cast<CLayer*>(t.Canvas().layerManager.GetLayer(t.Canvas().layerManager.currentIndex));
        ASSERT_EQ(layer->GetKind(), kLayerKindPaint);
        EXPECT_EQ(layer->grainDepth, 1.0f);
        const std::vector<CPaintCell> cells = Cells(layer);
        EXPECT_EQ(cells[10].colour, 0xFF204060u) << line2;
        EXPECT_EQ(cells[40].colour, 0u) << line2;
        EXPECT_NE(layer->GetCells()->GetTile(0, 1), nullptr) << line2;
        EXPECT_EQ(layer->GetCells()->GetTile(1, 1), nullptr) << "transparent pixels make no tiles";
    }
}

namespace {

// A chunk head inside a layer record: where its size field lies, its tag and its size.
struct NestedHead {
    size_t sizeAt;
    uint32_t tag;
    int64_t size;
};

// The chunk heads of the record as the layer's read meets them, containers opened
// where they stand.
std::vector<NestedHead> NestedHeads(const std::vector<uint8_t>& bytes, const FileChunk& record) {
    std::vector<NestedHead> out;
    size_t at = record.at;
    const size_t end = record.at + static_cast<size_t>(record.size);
    while (at + 12 <= end) {
        NestedHead head{at + 4, 0, 0};
        std::memcpy(&head.tag, bytes.data() + at, 4);
        std::memcpy(&head.size, bytes.data() + at + 4, 8);
        out.push_back(head);
        const bool container = head.tag == kTagLayerData || head.tag == kTagLayerHeaderPaint ||
                               head.tag == kTagLayerHeaderMarker;
        at += 12 + (container ? 0 : static_cast<size_t>(head.size));
    }
    return out;
}

}  // namespace

// A layer record whose chunks run past it is damaged inside: the file is refused before
// anything of it is applied, and the open painting stays with its size, name and layers.
TEST(PaintingFileReader, ALayerRecordDamagedInsideLeavesTheOpenPaintingAsItWas) {
    Installed t;
    ASSERT_EQ(t.NewDocument(60, 50), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    ASSERT_EQ(t.Save(t.folder.File("two.paint")), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(t.folder.File("two.paint"));
    const std::vector<FileChunk> chunks = SavedChunks(bytes);
    std::vector<const FileChunk*> data;
    for (const FileChunk& c : chunks)
        if (c.tag == kTag3086) data.push_back(&c);
    ASSERT_EQ(data.size(), 2u);
    const FileChunk& second = *data[1];
    const std::vector<NestedHead> heads = NestedHeads(bytes, second);
    ASSERT_GT(heads.size(), 2u);
    const NestedHead* lastPlane = nullptr;
    for (const NestedHead& h : heads)
        if (h.tag == kTagLayerPlane) lastPlane = &h;
    ASSERT_NE(lastPlane, nullptr);
    const NestedHead& first = heads.front();

    // The size field to change and its new value; none for the file as saved.
    const struct {
        const char* name;
        const NestedHead* head;
        int64_t size;
    } rows[] = {
        {"as saved", nullptr, 0},
        {"the second layer's first chunk runs past its record", &first, second.size},
        {"the second layer's last plane runs one byte past its record", lastPlane, lastPlane->size + 1},
    };
    for (const auto& row : rows) {
        t.Fresh();
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        const std::string name = t.backbone->GetProject().name.ToUTF8();
        std::vector<uint8_t> damaged = bytes;
        if (row.head) std::memcpy(damaged.data() + row.head->sizeAt, &row.size, 8);
        const zResult opened = t.Open(WriteFile(t.folder, "damaged.paint", damaged));
        if (!row.head) {
            EXPECT_EQ(opened, kSuccess) << row.name;
            EXPECT_EQ(t.Canvas().layerManager.CountAll(), 2) << row.name;
            continue;
        }
        EXPECT_EQ(opened, kInvalidFile) << row.name;
        EXPECT_EQ(t.Canvas().width, 80) << row.name;
        EXPECT_EQ(t.Canvas().height, 70) << row.name;
        EXPECT_EQ(t.backbone->GetProject().name.ToUTF8(), name) << row.name;
        EXPECT_EQ(t.Canvas().layerManager.CountAll(), 1) << row.name;
    }
}

// Pictures that memory cannot hold beside the open painting refuse the file as out of
// memory before anything of it is applied: the open painting stays, and no picture is
// dropped from what opens.
TEST(PaintingFileReader, PicturesMemoryCannotHoldLeaveTheOpenPaintingAsItWas) {
    struct Row {
        const char* name;
        uint32_t tag;
        bool inRecord;  // the picture inside a reference record
    } rows[] = {
        {"a tracing image", kTag3011, false},
        {"a reference picture", kTag3500, true},
    };
    for (const Row& row : rows) {
        for (const size_t largest : {size_t{64} << 20, size_t{1} << 20}) {
            const bool room = largest > size_t{600} * 600 * 4;
            SCOPED_TRACE(std::string(row.name) + (room ? ", room for it" : ", no room for it"));
            Installed t;
            const ChunkBytes picture = BytesOf(PngDeclaring(600, 600, 0, 0));
            ASSERT_GT(picture.bytes().size(), 8u);
            const ChunkBytes payload = row.inRecord ? ChunkBytes().Chunk(kTag3501, picture) : picture;
            ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
            ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 60));
            file.Chunk(row.tag, payload);
            const std::string path = WriteFile(t.folder, "pictures.paint", Whole(file).bytes());
            zResult opened = kSuccess;
            {
                FixedMemory memoryLeft(static_cast<int64_t>(largest));
                LargeAllocFails shortOfMemory(largest);
                opened = t.Open(path);
            }
            EXPECT_EQ(opened, room ? kSuccess : kOutOfMemory);
            EXPECT_EQ(t.Canvas().width, room ? 60 : 80);
            EXPECT_EQ(t.Canvas().tracingImage != nullptr, room && row.tag == kTag3011);
            EXPECT_EQ(t.root.panes.size(), room && row.tag == kTag3500 ? 1u : 0u);
        }
    }
}

// Once the file is being applied, a picture that memory cannot hold stops the read as
// out of memory: it is never passed over, to be missing from the next save.
TEST(PaintingFileReader, APictureMemoryRunsOutForStopsTheReadAsOutOfMemory) {
    Installed t;
    ASSERT_EQ(t.NewDocument(60, 60), kSuccess);
    const std::vector<uint8_t> png = PngDeclaring(600, 600, 0, 0);
    zCMemFile payload;
    LoadMemoryStream(payload, png);
    zResult applied = kSuccess;
    {
        LargeAllocFails shortOfMemory(size_t{1} << 20);
        applied = ApplyPaintingChunk(*t.backbone, &payload, kTag3011, static_cast<int64_t>(png.size()), nullptr);
    }
    EXPECT_EQ(applied, kOutOfMemory);
    EXPECT_EQ(t.Canvas().tracingImage, nullptr);
}

namespace {

// A 64 x 48 PNG of varied colours, so that its compressed data is long enough to damage.
std::vector<uint8_t> VariedPng() {
    CImage picture(64, 48);
    for (int32_t y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(picture.pixels) + y * picture.rowBytes);
        for (int32_t x = 0; x < picture.width; ++x)
            row[x] = 0xFF000000u | static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u)) >> 8;
    }
    zCMemFile png;
    if (SaveImageToMemFile(&png, picture, zCString(u"PNG")) != kSuccess) return {};
    return std::vector<uint8_t>(png.GetBlock()->data, png.GetBlock()->data + png.GetSize());
}

}  // namespace

// A picture of the painting that cannot be read (its data damaged behind a valid header,
// or of a size the reader does not take) is passed over: the painting opens with the
// rest, and one alert names every picture it opened without, for a save no longer holds
// them. A tracing picture the reader passes over is not weighed against the budget.
TEST(PaintingFileReader, PicturesThatCannotBeReadAreNamedInOneAlert) {
    Installed t;
    (void)t.app.stringTable.AddString(kUnreadPicturesTitleStringId, zCString(u"Unread."), zCString(u"title"));
    (void)t.app.stringTable.AddString(kUnreadPicturesStringId, zCString(u"Without: ^1"), zCString(u"text"));
    (void)t.app.stringTable.AddString(kUnreadTracingStringId, zCString(u"tracing"), zCString(u"name"));
    (void)t.app.stringTable.AddString(kUnreadReferenceStringId, zCString(u"reference ^1"), zCString(u"name"));
    (void)t.app.stringTable.AddString(kUnreadGrainStringId, zCString(u"grain ^1"), zCString(u"name"));
    const LayerParts parts = SavedLayerParts(t);
    const std::vector<uint8_t> png = VariedPng();
    ASSERT_FALSE(png.empty());
    const auto damaged = [&](pngheader::Damage d) { return BytesOf(pngheader::Damaged(png, d)); };
    const ChunkBytes reference = ReferenceOf(0, 0);
    // More than the reference pane takes: it refuses the record.
    const ChunkBytes refusedReference =
        ChunkBytes().Chunk(kTag3500, ChunkBytes().Chunk(kTag3501, BytesOf(png)).Chunk(0xFF0035FF, ChunkBytes().Fill(7, 5000)));
    const ChunkBytes layer = PaintLayer(parts, ChunkBytes());
    const auto grainLayer = [&](const ChunkBytes& picture) {
        return PaintLayer(parts, ChunkBytes().Chunk(kTagLayerGrainPng, picture));
    };
    const auto tracing = [](const ChunkBytes& picture) { return ChunkBytes().Chunk(kTag3011, picture); };
    const struct {
        const char* name;
        ChunkBytes chunks;
        const char* told;  // the alert's text; null: none
    } rows[] = {
        {"every picture whole", ChunkBytes(layer).Append(reference).Append(tracing(BytesOf(png))), nullptr},
        {"a tracing picture whose compressed data changed",
         ChunkBytes(layer).Append(tracing(damaged(pngheader::Damage::kDataChanged))), "Without: tracing"},
        {"a tracing picture whose check sum is wrong",
         ChunkBytes(layer).Append(tracing(damaged(pngheader::Damage::kChecksumWrong))), "Without: tracing"},
        {"a tracing picture missing rows",
         ChunkBytes(layer).Append(tracing(damaged(pngheader::Damage::kRowsMissing))), "Without: tracing"},
        {"a tracing picture 32001 wide", ChunkBytes(layer).Append(tracing(BytesOf(PngDeclaring(4, 4, 32001, 8)))),
         "Without: tracing"},
        {"a tracing picture of 40000 x 40000",
         ChunkBytes(layer).Append(tracing(BytesOf(PngDeclaring(4, 4, 40000, 40000)))), "Without: tracing"},
        {"the second reference refused",
         ChunkBytes(layer).Append(reference).Append(refusedReference).Append(reference), "Without: reference 2"},
        {"the second layer's grain missing rows",
         ChunkBytes(layer).Append(grainLayer(damaged(pngheader::Damage::kRowsMissing))), "Without: grain 2"},
        {"a reference and the tracing picture",
         ChunkBytes(layer).Append(refusedReference).Append(tracing(damaged(pngheader::Damage::kDataChanged))),
         "Without: reference 1, tracing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        t.Fresh();
        t.root.panes.clear();
        t.alert.shown.clear();
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        ChunkBytes file = Header().Chunk(kTag3002, DocumentRecord(60, 50));
        file.Append(row.chunks);
        EXPECT_EQ(t.Open(WriteFile(t.folder, "pictures.paint", Whole(file).bytes())), kSuccess);
        EXPECT_EQ(t.Canvas().width, 60);
        if (!row.told) {
            EXPECT_TRUE(t.alert.shown.empty());
            continue;
        }
        ASSERT_EQ(t.alert.shown.size(), 1u);
        EXPECT_EQ(t.alert.shown.back().title, "Unread.");
        EXPECT_EQ(t.alert.shown.back().text, row.told);
    }
}


namespace {

// What an open leaves of the open painting, told as text so that a difference reads: each
// layer's settings and a digest of its cells, the tracing image, the reference panes, the
// stencils, the colour, the project's name, file and modified mark, and the undo history.
struct PaintingState {
    std::string painting;
    std::string project;
    std::string history;
};

uint64_t CellsDigest(const std::vector<CPaintCell>& cells) {
    return Fnv1a(cells.data(), cells.size() * sizeof(CPaintCell));
}

PaintingState StateOf(Installed& t) {
    PaintingState s;
    CCanvas& canvas = t.Canvas();
    s.painting = std::to_string(canvas.width) + "x" + std::to_string(canvas.height) + " current " +
                 std::to_string(canvas.layerManager.currentIndex) + ";";
    for (const LayerState& l : Layers(canvas))
        s.painting += " [" + std::to_string(l.kind) + " " + l.name + " " + std::to_string(l.opacity) + " " +
                      std::to_string(l.visible) + " " + std::to_string(l.blend) + " " +
                      std::to_string(CellsDigest(l.cells)) + "]";
    s.painting += " tracing " + (canvas.tracingImage ? std::to_string(PixelsDigest(*canvas.tracingImage)) : "none");
    for (const auto& pane : t.root.panes) s.painting += " reference " + pane->text;
    for (const auto& stencil : t.root.stencils.stencils) s.painting += " stencil " + stencil->state + "/" + stencil->image;
    s.painting += " colour " + std::to_string(t.backbone->GetColour());
    const CProjectInfo& project = t.backbone->GetProject();
    s.project = project.name.ToUTF8() + " " + project.file.GetPathString().ToUTF8() + " modified " +
                std::to_string(project.modified);
    CPGXUndoManager& undo = t.backbone->GetUndoManager();
    s.history = "file " + std::to_string(undo.fileIndex) + " at " + std::to_string(undo.position) + " of " +
                std::to_string(undo.fileNames.size) + " undo " + std::to_string(undo.CanUndo()) + " redo " +
                std::to_string(undo.CanRedo());
    return s;
}

// The painting open when the file is opened: a layer added and painted (a step to undo),
// a tracing image, a reference pane, a stencil, its own file, unsaved changes.
void PaintingBeforeTheOpen(Installed& t) {
    t.Fresh();
    ASSERT_EQ(t.NewDocument(70, 60), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    PaintBlock(t.Canvas().layerManager.GetLayer(0), 3, 4, 40, 30, 0xFF884422u, 700);
    auto* tracing = new CImage(5, 4);
    std::memset(tracing->pixels, 0x5A, static_cast<size_t>(tracing->rowBytes) * 4);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, tracing), kSuccess);
    t.root.panes.push_back(std::make_unique<FakeReferencePane>("kept reference"));
    t.root.stencils.Add("kept", "shape");
    t.backbone->GetProject().file = Installed::Ref(t.folder.File("kept.paint"));
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1);
}

// A picture's PNG bytes, whole or the first `keep` of them.
ChunkBytes PngOf(CImage& picture, size_t keep = SIZE_MAX) {
    zCMemFile png;
    EXPECT_EQ(SaveImageToMemFile(&png, picture, zCString(u"PNG")), kSuccess);
    ChunkBytes bytes;
    for (int64_t i = 0; i < png.GetSize() && static_cast<size_t>(i) < keep; ++i) bytes.Fill(png.GetBlock()->data[i], 1);
    return bytes;
}

// A picture of the size whose pixels all differ, so that a decoder cannot squeeze it
// into a few bytes.
std::unique_ptr<CImage> Noise(int32_t width, int32_t height) {
    auto made = std::make_unique<CImage>(width, height);
    CImage& picture = *made;
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(picture.pixels) + y * picture.rowBytes)[x] =
                0xFF000000u | (state >> 8);
        }
    return made;
}

// A painting of the earlier generation: its document, colour, tool, layer settings and
// its layer's colour, alpha and amount pictures.
ChunkBytes EarlierPainting(int32_t width, int32_t height) {
    const std::unique_ptr<CImage> picture = Noise(width, height);
    ChunkBytes file = Header("Kelvran").Chunk(kTag3002, DocumentRecord(width, height));
    file.Chunk(kTag3003, ChunkBytes().U32(0x00ABCDEF));
    file.Chunk(kTag3004, ChunkBytes().U32(3));
    file.Chunk(kTag3009, ChunkBytes().F32(0.25f));
    file.Chunk(kTag300B, PngOf(*picture));
    file.Chunk(kTag300D, PngOf(*picture));
    return file.Chunk(kTag300C, PngOf(*picture));
}

}  // namespace

// A file of either generation that fails part-way, or holds no document, is refused
// and leaves the open painting as it was, its name, modified mark and undo history too:
// a painting opened without what could not be read would be saved over its file.
TEST(PaintingFileReader, AFileThatFailsPartWayOrHoldsNoDocumentLeavesTheOpenPaintingAsItWas) {
    Installed t;  // the codecs the pictures are written with
    const auto doc = [](int32_t w, int32_t h) { return ChunkBytes().Chunk(kTag3002, DocumentRecord(w, h)); };
    const auto earlier = [&](int32_t w, int32_t h) { return Header("Kelvran").Append(doc(w, h)); };
    const std::unique_ptr<CImage> picture = Noise(400, 300);
    const size_t half = PngOf(*picture).bytes().size() / 2;
    const std::vector<uint8_t> whole = EarlierPainting(60, 50).bytes();
    // The three layer pictures, each a header naming 32000 x 32000.
    ChunkBytes largestPictures;
    for (const uint32_t tag : {kTag300B, kTag300D, kTag300C})
        largestPictures.Chunk(tag, BytesOf(PngDeclaring(1, 1, 32000, 32000)));
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        zResult code;
    };
    const std::vector<Row> rows = {
        {"earlier: a colour picture cut in half inside its chunk",
         earlier(400, 300).Chunk(kTag300B, PngOf(*picture, half)).Append(BlankEarlierPictures(400, 300, kTag300B))
             .bytes(),
         kStreamError},
        {"earlier: an amount picture of another size",
         earlier(60, 50).Chunk(kTag300C, PngOf(*Noise(61, 50))).Append(BlankEarlierPictures(60, 50, kTag300C))
             .bytes(),
         kInvalidFile},
        {"earlier: a damaged tracing image",
         earlier(60, 50).Append(BlankEarlierPictures(60, 50)).Chunk(kTag3011, ChunkBytes().Fill(0x89, 1).Fill('P', 40))
             .bytes(),
         kStreamError},
        {"earlier: a chunk running past the end",
         earlier(60, 50).ChunkWithSize(kTag3003, 1000, ChunkBytes().U32(0xFF000000)).bytes(), kInvalidFile},
        {"earlier: cut inside its last chunk", std::vector<uint8_t>(whole.begin(), whole.end() - 7), kInvalidFile},
        {"earlier: a second document", earlier(60, 50).Append(BlankEarlierPictures(60, 50)).Append(doc(70, 70)).bytes(),
         kInvalidFile},
        {"earlier: a document the canvas cannot hold", earlier(32000, 32000).Append(largestPictures).bytes(),
         kOutOfMemory},
        {"earlier: a document of 32000 x 32000 over pictures of 60 x 50",
         earlier(32000, 32000).Append(BlankEarlierPictures(60, 50)).bytes(), kInvalidFile},
        {"earlier: header and version only", Header("Kelvran").bytes(), kInvalidFile},
        {"earlier: a colour but no document", Header("Pigmorra").Chunk(kTag3003, ChunkBytes().U32(7)).bytes(),
         kInvalidFile},
        {"this generation: header and version only", Header().bytes(), kInvalidFile},
        {"this generation: a colour but no document", Header().Chunk(kTag3003, ChunkBytes().U32(7)).bytes(),
         kInvalidFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PaintingBeforeTheOpen(t);
        const PaintingState before = StateOf(t);
        EXPECT_EQ(t.Open(WriteFile(t.folder, "refused.paint", row.bytes)), row.code);
        const PaintingState after = StateOf(t);
        EXPECT_EQ(after.painting, before.painting);
        EXPECT_EQ(after.project, before.project);
        EXPECT_EQ(after.history, before.history);
    }
    // Whole, the earlier generation's painting opens.
    PaintingBeforeTheOpen(t);
    ASSERT_EQ(t.Open(WriteFile(t.folder, "whole.paint", whole)), kSuccess);
    EXPECT_EQ(t.Canvas().width, 60);
    EXPECT_EQ(t.backbone->GetColour(), 0xFFABCDEFu);
    EXPECT_EQ(t.backbone->GetProject().name.ToUTF8(), "opened");
}

// Whatever a painting holds, the file the writer makes of it holds what every whole
// file holds, and opens: nothing painted, empty layers inside groups with a marker
// current, or a tracing image, a reference, a stencil and swatches beside its layers.
TEST(PaintingFileReader, WhateverAPaintingHoldsItsSavedFileOpens) {
    const struct {
        const char* name;
        std::function<void(Installed&)> make;
    } rows[] = {
        {"a new painting, nothing painted", [](Installed& t) { ASSERT_EQ(t.NewDocument(60, 50), kSuccess); }},
        {"empty layers in a group, its end marker current",
         [](Installed& t) {
             ASSERT_EQ(t.NewDocument(60, 50), kSuccess);
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 1), kSuccess);
             CLayerManager& layers = t.Canvas().layerManager;
             for (int32_t i = 0; i < layers.CountAll(); ++i)
                 if (layers.GetLayer(i)->GetKind() == kLayerKindGroupEnd) layers.currentIndex = i;
         }},
        {"pictures beside its layers", [](Installed& t) { BuildPainting(t); }},
        {"the widest painting", [](Installed& t) { ASSERT_EQ(t.NewDocument(kPaintingMaxSide, 50), kSuccess); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Installed t;
        row.make(t);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        const std::vector<LayerState> saved = Layers(t.Canvas());
        const std::string path = t.folder.File("saved.paint");
        ASSERT_EQ(t.Save(path), kSuccess);
        t.Fresh();
        ASSERT_EQ(t.Open(path), kSuccess);
        const std::vector<LayerState> opened = Layers(t.Canvas());
        ASSERT_EQ(opened.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(opened[i].kind, saved[i].kind) << i;
    }
}

// The format has no end mark: a file cut exactly between two chunks reads to its end
// without a fault. Every file of this generation holds the records its writer always
// writes and a paint layer, every one of the earlier generation its document and its
// layer's three pictures: a file cut before any of them is refused as damaged and the
// open painting stays. Cut after the last of them, what is left is a whole painting
// without the pictures and records the format leaves out when a painting has none.
TEST(PaintingFileReader, AFileCutBetweenTwoChunksIsRefusedAndTheOpenPaintingStays) {
    Installed t;
    BuildPainting(t);
    const std::string saved = t.folder.File("whole.paint");
    ASSERT_EQ(t.Save(saved), kSuccess);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t headerLength;
        uint32_t lastHeld;  // the last chunk every file of its generation holds
    } files[] = {
        {"this generation", ReadFile(saved), HeaderLength(), kTag3093},
        {"the earlier generation", EarlierPainting(60, 50).bytes(), Header("Kelvran").bytes().size(), kTag300C},
    };
    for (const auto& file : files) {
        // The chunks by their place, stepping by 12 + size from the end of the header.
        std::vector<size_t> ends;
        size_t lastHeldEnd = 0;
        for (size_t at = file.headerLength; at + 12 <= file.bytes.size();) {
            uint32_t tag = 0;
            int64_t size = 0;
            std::memcpy(&tag, file.bytes.data() + at, 4);
            std::memcpy(&size, file.bytes.data() + at + 4, 8);
            at += 12 + static_cast<size_t>(size);
            ends.push_back(at);
            if (tag == file.lastHeld) lastHeldEnd = at;
        }
        ASSERT_EQ(ends.back(), file.bytes.size()) << file.name;
        ASSERT_GT(lastHeldEnd, 0u) << file.name;
        PaintingBeforeTheOpen(t);
        PaintingState before = StateOf(t);
        // Cut after the header and after each chunk; the last cut is the whole file.
        ends.insert(ends.begin(), file.headerLength);
        for (const size_t end : ends) {
            SCOPED_TRACE(std::string(file.name) + ", cut at " + std::to_string(end));
            const std::vector<uint8_t> cut(file.bytes.begin(), file.bytes.begin() + static_cast<ptrdiff_t>(end));
            t.alert.shown.clear();
            const zResult opened = t.Open(WriteFile(t.folder, "cut.paint", cut));
            EXPECT_TRUE(t.alert.shown.empty()) << "the reader tells nothing itself";
            if (end >= lastHeldEnd) {
                EXPECT_EQ(opened, kSuccess);
                EXPECT_EQ(t.Canvas().width, file.headerLength == HeaderLength() ? 96 : 60);
                EXPECT_EQ(t.backbone->GetProject().name.ToUTF8(), "opened");
                PaintingBeforeTheOpen(t);
                before = StateOf(t);
                continue;
            }
            EXPECT_EQ(opened, kInvalidFile);
            const PaintingState after = StateOf(t);
            EXPECT_EQ(after.painting, before.painting);
            EXPECT_EQ(after.project, before.project);
            EXPECT_EQ(after.history, before.history);
        }
    }
}

// An open that fails at any point, the read's N-th allocation failing for every N, leaves
// the open painting as it was: its layers and cells, tracing image, reference panes,
// stencils, name, file, modified mark and undo history; so for a painting file of either
// generation and for a layered Photoshop file. Without a failure the painting read is whole, and a painting
// file read whole despite a failure is whole too (the Photoshop import still passes over
// some: a cell tile or a layer's name that memory could not hold).
TEST(PaintingFileReader, AnOpenFailingAtAnyPointLeavesTheOpenPaintingAsItWas) {
    Installed t;
    // A request whose file memory could not name asks the user for one: who cancels.
    host::FakeDialogs dialogs;
    // Small: every step reads the file again, and what may fail is one of each kind of
    // thing the file holds, not its rows.
    BuildPainting(t, kPaintingMinSide, kPaintingMinSide);
    const std::string painting = t.folder.File("read.paint");
    const std::string photoshop = t.folder.File("read.psd");
    ASSERT_EQ(t.Save(painting), kSuccess);
    ASSERT_EQ(t.Save(photoshop), kSuccess);
    const std::string earlier = WriteFile(t.folder, "earlier.paint", EarlierPainting(70, 60).bytes());
    const struct {
        std::string path;
        bool failuresTold;  // whether a read that passed a failure over must still be whole
    } files[] = {{painting, true}, {photoshop, false}, {earlier, true}};
    for (const auto& [path, failuresTold] : files) {
        SCOPED_TRACE(path);
        PaintingBeforeTheOpen(t);
        ASSERT_EQ(t.Open(path), kSuccess);
        const std::string read = StateOf(t).painting;
        PaintingBeforeTheOpen(t);
        PaintingState before = StateOf(t);
        int32_t failures = 0;
        for (int n = 0;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            zResult opened = kSuccess;
            int calls = 0;
            {
                FailingAlloc fail(n, 1);
                opened = t.Open(path);
                calls = FailingAlloc::Calls();
            }
            if (calls <= n) {
                ASSERT_EQ(opened, kSuccess);
                EXPECT_EQ(StateOf(t).painting, read);
                break;
            }
            ASSERT_LT(n, 100000);
            if (opened == kSuccess) {
                // A failure passed over: the painting read is still whole.
                if (failuresTold) {
                    EXPECT_EQ(StateOf(t).painting, read);
                }
            } else {
                ++failures;
                const PaintingState after = StateOf(t);
                EXPECT_EQ(after.painting, before.painting);
                EXPECT_EQ(after.project, before.project);
                EXPECT_EQ(after.history, before.history) << "refused with " << opened;
                if (after.painting == before.painting && after.project == before.project) continue;
            }
            PaintingBeforeTheOpen(t);
            before = StateOf(t);
        }
        EXPECT_GT(failures, 0);
    }
}

// The read depends on the order of some records: the document's set-up replaces the
// layers, the current layer, the tracing image, the references, the stencils and the
// lighting; a paint layer's header reads into the layer made last; the current layer is
// clamped to the layers read so far. A file breaking that order is refused as damaged
// before anything of the open painting changes (nothing set up, nothing told), whatever
// its document's size; records whose order the read does not depend on open in any order.
TEST(PaintingFileReader, RecordsOutOfTheOrderTheReadDependsOnAreRefusedBeforeAnythingChanges) {
    Installed t;
    // Of the open painting's size: read out of order, its layers would fit the open one's.
    BuildPainting(t, 70, 60);
    const std::string savedPath = t.folder.File("saved.paint");
    ASSERT_EQ(t.Save(savedPath), kSuccess);
    const std::vector<uint8_t> saved = ReadFile(savedPath);
    const std::vector<FileChunk> chunks = SavedChunks(saved);
    std::vector<const FileChunk*> written;
    for (const FileChunk& c : chunks) written.push_back(&c);
    const auto first = [&](uint32_t tag, int32_t nth = 0) -> const FileChunk* {
        for (const FileChunk* c : written)
            if (c->tag == tag && nth-- == 0) return c;
        return nullptr;
    };
    const FileChunk* document = first(kTag3002);
    ASSERT_TRUE(document && first(kTag3086, 1) && first(kTag3302, 1) && first(kTag308B));
    const auto isLayer = [](const FileChunk* c) {
        return c->tag == kTag3086 || c->tag == kTag3301 || c->tag == kTag3302;
    };
    // The records as given, `moved` taken out and put in before `before` (null: at the end).
    const auto moving = [&](const std::function<bool(const FileChunk*)>& moved, const FileChunk* before) {
        std::vector<const FileChunk*> rest;
        std::vector<const FileChunk*> taken;
        for (const FileChunk* c : written) (moved(c) ? taken : rest).push_back(c);
        const auto at = std::find(rest.begin(), rest.end(), before);
        rest.insert(at, taken.begin(), taken.end());
        return rest;
    };
    const auto fileOf = [&](const std::vector<const FileChunk*>& records) {
        ChunkBytes out = Header();
        for (const FileChunk* c : records) out.Append(Raw(saved, *c));
        return out.bytes();
    };
    const auto with = [&](std::vector<const FileChunk*> records, size_t at, const FileChunk* record) {
        records.insert(records.begin() + static_cast<ptrdiff_t>(at), record);
        return records;
    };
    const size_t afterDocument =
        static_cast<size_t>(std::find(written.begin(), written.end(), document) - written.begin()) + 1;
    // A paint layer's header behind the next paint layer's data.
    std::vector<const FileChunk*> headerLate = written;
    std::iter_swap(std::find(headerLate.begin(), headerLate.end(), first(kTag3302)),
                   std::find(headerLate.begin(), headerLate.end(), first(kTag3086, 1)));
    // The last layer record behind the current layer's index.
    const FileChunk* lastLayer = nullptr;
    for (const FileChunk* c : written)
        if (isLayer(c)) lastLayer = c;
    std::vector<const FileChunk*> reversed(written.rbegin(), written.rend());
    // The document of the largest painting, after its layers.
    ChunkBytes largest = Header();
    for (const FileChunk* c : written)
        if (c != document) largest.Append(Raw(saved, *c));
    largest.Chunk(kTag3002, DocumentRecord(32000, 32000));
    const std::unique_ptr<CImage> picture = Noise(70, 60);
    ChunkBytes earlierPictureFirst = Header("Kelvran").Chunk(kTag300B, PngOf(*picture));
    earlierPictureFirst.Chunk(kTag3002, DocumentRecord(70, 60)).Chunk(kTag300D, PngOf(*picture));
    earlierPictureFirst.Chunk(kTag300C, PngOf(*picture));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"its document last", fileOf(moving([&](const FileChunk* c) { return c == document; }, nullptr))},
        {"its layers before its document", fileOf(moving(isLayer, document))},
        {"a second document", fileOf(with(written, afterDocument, document))},
        {"a paint layer's header before any layer", fileOf(with(written, afterDocument, first(kTag3302)))},
        {"a paint layer's header behind the next layer", fileOf(headerLate)},
        {"a layer behind the current layer's index",
         fileOf(moving([&](const FileChunk* c) { return c == first(kTag308B); }, lastLayer))},
        {"every record reversed", fileOf(reversed)},
        {"a document of 32000 x 32000 after its layers", largest.bytes()},
        {"earlier: a layer picture before its document", earlierPictureFirst.bytes()},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        PaintingBeforeTheOpen(t);
        const PaintingState before = StateOf(t);
        t.root.ids.clear();
        EXPECT_EQ(t.Open(WriteFile(t.folder, "ordered.paint", row.bytes)), kInvalidFile);
        EXPECT_FALSE(t.root.Got(kMsgNewDocument)) << "nothing set up, not even the open painting again";
        EXPECT_TRUE(t.alert.shown.empty()) << "the reader tells nothing itself";
        const PaintingState after = StateOf(t);
        EXPECT_EQ(after.painting, before.painting);
        EXPECT_EQ(after.project, before.project);
        EXPECT_EQ(after.history, before.history);
    }

    // The records the document's set-up leaves alone, around it in any order.
    PaintingBeforeTheOpen(t);
    ASSERT_EQ(t.Open(savedPath), kSuccess);
    const std::string whole = StateOf(t).painting;
    const auto orderFree = [](const FileChunk* c) {
        switch (c->tag) {
            case kTag3081: case kTag3B00: case kTag3082: case kTag3003: case kTag308E: case kTag3004:
            case kTag3083: case kTag3084: case kTag3085: case kTag3101: case kTag3400: case kTag300F:
            case kTag3010: case kTag3090: case kTag3091: case kTag3092: case kTag3093: case kTag308F:
                return true;
            default:
                return false;
        }
    };
    // Those records reversed, before or after all the others as written.
    std::vector<const FileChunk*> freeReversed;
    std::vector<const FileChunk*> others;
    for (auto c = written.rbegin(); c != written.rend(); ++c)
        if (orderFree(*c)) freeReversed.push_back(*c);
    for (const FileChunk* c : written)
        if (!orderFree(c)) others.push_back(c);
    std::vector<const FileChunk*> freeFirst = freeReversed;
    freeFirst.insert(freeFirst.end(), others.begin(), others.end());
    std::vector<const FileChunk*> freeLast = others;
    freeLast.insert(freeLast.end(), freeReversed.begin(), freeReversed.end());
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } opened[] = {
        {"as written", fileOf(written)},
        {"those records reversed, before the document", fileOf(freeFirst)},
        {"those records reversed, after everything", fileOf(freeLast)},
    };
    for (const auto& row : opened) {
        SCOPED_TRACE(row.name);
        PaintingBeforeTheOpen(t);
        ASSERT_EQ(t.Open(WriteFile(t.folder, "ordered.paint", row.bytes)), kSuccess);
        EXPECT_EQ(StateOf(t).painting, whole);
    }
}

}  // namespace paintingfiletest
