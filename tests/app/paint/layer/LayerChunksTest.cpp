/*
 * Checks how layers are saved and loaded as tagged chunks, both byte for byte and by round trip.
 * Expected bytes are put together with ChunkBytes, actual ones come from writing a layer to a file
 * or a memory stream, and ReadInto feeds bytes back into a layer. A chunk starts with 12 bytes, a
 * 32-bit tag and a 64-bit size, which the offsets throughout rely on. The other tests feed the
 * reader values out of range, chunks that do not fit, planes of the wrong size and shortened
 * streams, and check what the layer keeps.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zChunk.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/RecordingBackbone.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace painttest;

// The chunks a reader meets: the header's nested fields after the name.
ChunkBytes HeaderFields(uint32_t blend, uint32_t combine, uint32_t visible, float opacity, uint32_t kind) {
    // The order is part of the format, because the exact-byte tests compare against it. Each field
    // takes a 12-byte chunk start and 4 bytes of value, so the five make 80 bytes.
    ChunkBytes b;
    b.Chunk(kTagLayerBlendMode, ChunkBytes().U32(blend));
    b.Chunk(kTagLayerHeightCombine, ChunkBytes().U32(combine));
    b.Chunk(kTagLayerVisible, ChunkBytes().U32(visible));
    b.Chunk(kTagLayerOpacity, ChunkBytes().F32(opacity));
    b.Chunk(kTagLayerKind, ChunkBytes().U32(kind));
    return b;
}

// A name chunk as a file stream holds it: the units, LF, CR.
ChunkBytes NameChunk(const char16_t* name, bool memory) {
    ChunkBytes units;
    units.Units(name).Units(u"\n\r");
    // A memory stream's name carries two zero bytes more, inside the chunk and counted in its
    // size. That is why memory records come out 2 bytes longer than file records.
    if (memory) units.Fill(0, 2);
    return ChunkBytes().Chunk(kTagLayerName, units);
}

// Writes the layer to a temporary file and returns its bytes. `state` picks the settings-only
// record of WriteState over the full Write. The folder must outlive the read, so it is declared
// outside the inner block.
std::vector<uint8_t> WrittenToFile(CLayerBase& layer, bool state) {
    TempFolder folder;
    const std::string path = folder.File("layer");
    {
        // The block ends the file object's life before the file is read back, so the bytes are
        // taken after the writer has let go.
        zCFile file;
        EXPECT_EQ(file.Open(TextPath(path), zCFile::kWriteTruncate), kSuccess);
        EXPECT_EQ(state ? layer.WriteState(&file) : layer.Write(&file, 0, nullptr), kSuccess);
    }
    return ReadWholeFile(path);
}

std::vector<uint8_t> WrittenToMemory(CLayerBase& layer, bool state) {
    zCMemFile memory;
    EXPECT_EQ(state ? layer.WriteState(&memory) : layer.Write(&memory, 0, nullptr), kSuccess);
    return StreamContent(memory);
}

// Loads the bytes through a memory stream and returns the reader's result, so callers can expect
// failures as well as success. The byte count goes along as the length to read.
zResult ReadInto(CLayerBase& layer, const std::vector<uint8_t>& bytes) {
    zCMemFile memory;
    if (!bytes.empty()) { EXPECT_EQ(kSuccess, memory.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()))); }
    // Writing leaves the position at the end, so without the rewind the reader would find nothing.
    EXPECT_EQ(kSuccess, memory.Rewind());
    return layer.ReadChunks(&memory, static_cast<int64_t>(bytes.size()), nullptr);
}

TEST(LayerChunks, NamedMarkerHeaderHasItsExactBytes) {
    CLayerBase marker;
    marker.SetKind(kLayerKindGroupEnd);
    marker.SetName(zCString(u"Ab"));
    marker.SetBlendMode(7);
    marker.SetHeightCombineMode(2);
    marker.SetVisible(0);
    marker.SetOpacity(0.5f);
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory stream" : "file stream");
        // The name comes first and the five fixed fields follow it. The last argument is the
        // number stored for a group end, 3.
        const ChunkBytes nested = ChunkBytes().Append(NameChunk(u"Ab", memory)).Append(HeaderFields(7, 2, 0, 0.5f, 3));
        const ChunkBytes expected = ChunkBytes().Chunk(kTagLayerHeaderMarker, nested);
        // For the two letters of "Ab" the name chunk takes 12 + 2 * 2 bytes plus 4 for LF and CR,
        // and the fields 80: 100 bytes in a file, 102 in memory.
        EXPECT_EQ(nested.bytes().size(), 2u * 2 + 16 + 80 + (memory ? 2 : 0));
        EXPECT_EQ(memory ? WrittenToMemory(marker, false) : WrittenToFile(marker, false), expected.bytes());
    }
}

TEST(LayerChunks, FixedHeaderLengthDoesNotDependOnTheName) {
    struct Row {
        const char* name;
        std::u16string text;
        size_t storedLength;
    } rows[] = {
        {"empty", u"", 0},
        {"short", u"Layer 1", 7},
        {"longest", std::u16string(250, u'x'), 250},
        {"too long", std::u16string(300, u'y'), 250},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLayerBase marker;
        marker.SetKind(kLayerKindGroupOpen);
        marker.SetName(zCString(row.text.c_str()));
        const std::vector<uint8_t> file = WrittenToFile(marker, true);
        // The name's length cancels out: 12 for the header chunk, 12 + 2 * (n + 2) for the name,
        // 12 + 2 * (250 - n) for the padding and 80 for the fields make 620 for any n up to 250.
        EXPECT_EQ(file.size(), 620u);
        EXPECT_EQ(WrittenToMemory(marker, true).size(), 622u);
        // The layer itself holds the shortened name by now: 300 characters have become 250.
        EXPECT_EQ(static_cast<size_t>(marker.GetName().Length()), row.storedLength);
        // The padding chunk follows the name chunk with 2 x (250 - n) zero bytes.
        const size_t padAt = 12 + 12 + 2 * (row.storedLength + 2);
        // Only the start of the padding chunk is built, its tag and size. The longest name leaves
        // a size of 0 here, and the read below must still accept that.
        ChunkBytes pad;
        pad.ChunkWithSize(kTagLayerNamePadding, static_cast<int64_t>(2 * (250 - row.storedLength)));
        // Guards the iterators of the next check: with a shorter file they would run past its end,
        // so the test stops here instead.
        ASSERT_GE(file.size(), padAt + 12);
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + padAt, file.begin() + padAt + 12), pad.bytes());
        CLayerBase back;
        // Starts with a different kind from the one in the file, so the kind checked afterwards
        // can only have come from reading.
        back.SetKind(kLayerKindGroupEnd);
        ASSERT_EQ(ReadInto(back, file), kSuccess);
        EXPECT_EQ(back.GetKind(), kLayerKindGroupOpen);
        EXPECT_EQ(back.GetName().Length(), static_cast<int32_t>(row.storedLength));
    }
}

// The data chunk of an empty layer: paper record, plane count, five planes, in order.
TEST(LayerChunks, EmptyPaintLayerWritesItsExactChunks) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(16, 16), kSuccess);
    layer.SetName(zCString(u"L"));
    const std::vector<uint8_t> bytes = WrittenToFile(layer, false);

    ChunkBytes paper;
    // The record is 40 bytes: colour, gloss, depth, sheen, scale, extra, opacity and amount, then
    // visible and the paper flag as whole numbers. These are the values of an untouched layer.
    paper.U32(0xFFFFFFFA).F32(0.2f).F32(0.5f).F32(0.0f).F32(0.5f).F32(0.0f).F32(1.0f).F32(1.0f).U32(1).U32(1);
    ChunkBytes data;
    data.Chunk(kTagLayerPaper, paper).Chunk(kTagLayerPlaneCount, ChunkBytes().U32(5));
    for (int32_t plane = 0; plane < 5; ++plane) {
        int32_t runLength = 0;
        // MeasurePlane reports the record's size and whether it is to be run-length coded;
        // WritePlane takes the opposite flag, raw. The expected planes come from the cell map's
        // own writer, so this test pins the framing and order of the chunks, and that the measured
        // size is the size written.
        const int64_t size = layer.cells.MeasurePlane(plane, runLength);
        zCMemFile record;
        ASSERT_EQ(layer.cells.WritePlane(&record, plane, !runLength), kSuccess);
        ASSERT_EQ(static_cast<int64_t>(record.GetSize()), size);
        ChunkBytes recordBytes;
        for (const uint8_t b : StreamContent(record)) recordBytes.Fill(b, 1);
        data.Chunk(kTagLayerPlane, recordBytes);
    }
    ChunkBytes expected;
    // The data chunk precedes the header chunk, so a reader meets the planes before the layer's
    // name and blend settings.
    expected.Chunk(kTagLayerData, data);
    expected.Chunk(kTagLayerHeaderPaint,
                   ChunkBytes().Append(NameChunk(u"L", false)).Append(HeaderFields(0, 0, 1, 1.0f, 0)));
    EXPECT_EQ(bytes, expected.bytes());
}

TEST(LayerChunks, PaintLayerRoundTripKeepsEveryField) {
    // The grain picture is written as PNG, found through the registry.
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    ASSERT_EQ(registry.result, kSuccess);
    RecordingBackbone backbone;
    CLayer layer;
    // The two cells set below are opposite corners, the first and the last, so a plane cut short
    // or a row length mixed up with the height would lose one of them.
    ASSERT_EQ(layer.SetSize(130, 3), kSuccess);
    CellAt(layer.cells, 0, 0) = Cell(0xFF102030, 500, 65535, 200, 7);
    CellAt(layer.cells, 129, 2) = Cell(0x80FFFFFF, 3, 4, 5, 6);
    // The tab is kept as part of the name and counts as one of its 8 characters.
    layer.SetName(zCString(u"Sky\tover"));
    layer.SetBlendMode(11);
    layer.SetHeightCombineMode(1);
    layer.SetOpacity(0.25f);
    layer.paperColour = 0xFF336699;
    layer.paperGloss = 0.75f;
    // A negative depth needs a chunk of its own in the file, so this value exercises that path in
    // the round trip as well.
    layer.grainDepth = -0.3f;
    layer.paperSheen = 0.125f;
    layer.grainScale = 0.9f;
    layer.paperExtra = 3.5f;
    layer.paperAmount = 0.4f;
    // An untouched layer has this flag at 1, so reading 0 back shows that the value was stored.
    layer.paperFlag = 0;
    std::unique_ptr<CImage8> grain = MakeGrey(3, 2, {0, 50, 100, 150, 200, 250});
    // The layer takes the picture over, hence release(); the unique_ptr must not free it as well.
    ASSERT_EQ(layer.SetGrainImage(grain.release()), kSuccess);

    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory stream" : "file stream");
        const std::vector<uint8_t> bytes = memory ? WrittenToMemory(layer, false) : WrittenToFile(layer, false);
        // The new layer has no size yet, so the size checked below has to come from the plane
        // records.
        CLayer back;
        ASSERT_EQ(ReadInto(back, bytes), kSuccess);
        EXPECT_EQ(back.GetName().Length(), 8);
        EXPECT_EQ(back.GetBlendMode(), 11);
        EXPECT_EQ(back.GetHeightCombineMode(), 1);
        EXPECT_EQ(back.GetOpacity(), 0.25f);
        EXPECT_EQ(back.paperColour, 0xFF336699u);
        EXPECT_EQ(back.paperGloss, 0.75f);
        EXPECT_EQ(back.grainDepth, -0.3f);
        EXPECT_EQ(back.paperSheen, 0.125f);
        EXPECT_EQ(back.grainScale, 0.9f);
        EXPECT_EQ(back.paperExtra, 3.5f);
        EXPECT_EQ(back.paperAmount, 0.4f);
        EXPECT_EQ(back.paperFlag, 0);
        EXPECT_EQ(back.GetSize(), zCPoint(130, 3));
        EXPECT_PRED2(SameCell, ReadCell(back.cells, 0, 0), Cell(0xFF102030, 500, 65535, 200, 7));
        EXPECT_PRED2(SameCell, ReadCell(back.cells, 129, 2), Cell(0x80FFFFFF, 3, 4, 5, 6));
        ASSERT_NE(back.grainImage, nullptr);
        EXPECT_EQ(GreyOf(back.grainImage), (std::vector<uint8_t>{0, 50, 100, 150, 200, 250}));
    }
}

TEST(LayerChunks, NegativeDepthTravelsAsAMark) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(2, 2), kSuccess);
    layer.grainDepth = -0.5f;
    const std::vector<uint8_t> bytes = WrittenToMemory(layer, false);
    // The record's depth is positive; the mark chunk ends the data chunk.
    float stored = 0;
    // The offset steps over the start of the data chunk, the start of the paper chunk, and the
    // colour and gloss in front of the depth: 12 + 12 + 8 = 32. The copy avoids reading a float
    // from an address that may not be aligned.
    std::memcpy(&stored, bytes.data() + 12 + 12 + 8, 4);
    EXPECT_EQ(stored, 0.5f);
    CLayer back;
    ASSERT_EQ(ReadInto(back, bytes), kSuccess);
    EXPECT_EQ(back.grainDepth, -0.5f);

    // Without the mark the depth stays positive.
    ChunkBytes paper;
    paper.U32(0xFF000000).F32(0).F32(0.5f).F32(0).F32(0.5f).F32(0).F32(1).F32(1).U32(1).U32(1);
    CLayer plain;
    // The paper chunk stands on its own here, without a data chunk around it, and the reader takes
    // it all the same.
    ASSERT_EQ(ReadInto(plain, ChunkBytes().Chunk(kTagLayerPaper, paper).bytes()), kSuccess);
    EXPECT_EQ(plain.grainDepth, 0.5f);
}

TEST(LayerChunks, HeaderValuesAreClampedOnReading) {
    // The ranges are 0 to 26 for blend, 0 to 2 for combine, 0 or 1 for visible and 0 to 1 for
    // opacity. Negative numbers are stored as unsigned words and must be read as signed, or -3
    // would end at 26 instead of 0. NaN compares false with both limits, so it needs an answer of
    // its own, which is 1.
    struct Row {
        const char* name;
        uint32_t blend, combine, visible;
        float opacity;
        int32_t blendOut, combineOut, visibleOut;
        float opacityOut;
    } rows[] = {
        {"in range", 12, 1, 1, 0.5f, 12, 1, 1, 0.5f},
        {"blend 40", 40, 0, 1, 1.0f, 26, 0, 1, 1.0f},
        {"blend -3", static_cast<uint32_t>(-3), 0, 1, 1.0f, 0, 0, 1, 1.0f},
        {"combine 7 and -1", 0, 7, 1, 1.0f, 0, 2, 1, 1.0f},
        {"combine -1", 0, static_cast<uint32_t>(-1), 1, 1.0f, 0, 0, 1, 1.0f},
        {"visible 5", 0, 0, 5, 1.0f, 0, 0, 1, 1.0f},
        {"opacity 1.5", 0, 0, 1, 1.5f, 0, 0, 1, 1.0f},
        {"opacity -2", 0, 0, 0, -2.0f, 0, 0, 0, 0.0f},
        {"opacity NaN", 0, 0, 1, std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ChunkBytes header = ChunkBytes().Chunk(
            kTagLayerHeaderMarker, ChunkBytes().Append(NameChunk(u"g", false)).Append(
                                       HeaderFields(row.blend, row.combine, row.visible, row.opacity, 1)));
        CLayerBase marker;
        ASSERT_EQ(ReadInto(marker, header.bytes()), kSuccess);
        EXPECT_EQ(marker.GetBlendMode(), row.blendOut);
        EXPECT_EQ(marker.GetHeightCombineMode(), row.combineOut);
        EXPECT_EQ(marker.GetVisible(), row.visibleOut);
        EXPECT_EQ(marker.GetOpacity(), row.opacityOut);
    }
}

TEST(LayerChunks, MissingBlendChunkReadsAsNormalAndUnknownTagsAreSkipped) {
    CLayerBase marker;
    // Set beforehand to show that a header without a blend chunk resets the mode to 0 rather than
    // leaving the layer's old value.
    marker.SetBlendMode(9);
    ChunkBytes nested;
    // The unknown chunk carries 12 bytes. The kind after it is found only if the reader skips
    // exactly that many, so a kind of 2 proves the step.
    nested.Chunk(0x12345678, ChunkBytes().U32(1).U32(2).U32(3)).Chunk(kTagLayerKind, ChunkBytes().U32(2));
    ASSERT_EQ(ReadInto(marker, ChunkBytes().Chunk(kTagLayerHeaderMarker, nested).bytes()), kSuccess);
    EXPECT_EQ(marker.GetBlendMode(), 0);
    EXPECT_EQ(marker.GetKind(), 2);
}

TEST(LayerChunks, PaperValuesFromAFileAreMadeSane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ChunkBytes paper;
    // gloss, depth, sheen, scale, extra, opacity, amount
    paper.U32(0xFF000000).F32(nan).F32(-inf).F32(7.0f).F32(-1.0f).F32(inf).F32(nan).F32(2.0f).U32(9).U32(0);
    CLayer layer;
    ASSERT_EQ(ReadInto(layer, ChunkBytes().Chunk(kTagLayerData, ChunkBytes().Chunk(kTagLayerPaper, paper)).bytes()),
              kSuccess);
    EXPECT_EQ(layer.paperGloss, 0.2f);
    EXPECT_EQ(layer.grainDepth, 0.5f);
    EXPECT_EQ(layer.paperSheen, 1.0f);
    EXPECT_EQ(layer.grainScale, 0.0f);
    EXPECT_EQ(layer.paperExtra, 0.0f);
    EXPECT_EQ(layer.GetOpacity(), 1.0f);
    EXPECT_EQ(layer.paperAmount, 1.0f);
    EXPECT_EQ(layer.GetVisible(), 1);
    EXPECT_EQ(layer.paperFlag, 0);
}

TEST(LayerChunks, CorruptGrainPictureKeepsThePreviousImage) {
    CLayer layer;
    std::unique_ptr<CImage8> grain = MakeGrey(1, 1, {77});
    // The layer owns the picture after release(), so a plain pointer is kept to tell later whether
    // it is still the same image.
    CImage8* kept = grain.get();
    ASSERT_EQ(layer.SetGrainImage(grain.release()), kSuccess);
    // The first two words form the PNG signature, and the data ends four bytes later. Such a
    // picture does not fail the layer: the read succeeds and only the grain is passed over.
    const ChunkBytes data = ChunkBytes().Chunk(
        kTagLayerData, ChunkBytes().Chunk(kTagLayerGrainPng, ChunkBytes().U32(0x474E5089).U32(0x0A1A0A0D).U32(5)));
    EXPECT_EQ(ReadInto(layer, data.bytes()), kSuccess);
    EXPECT_EQ(layer.grainImage, kept);
}

// A grain is tiled at up to two texels a cell, so no layer shows more than twice the
// largest painting's side of it: a larger grain is passed over before it is decoded. A
// grain larger than this layer shows is kept: it was chosen while the painting was
// larger, and the painting file must open with what the painting held.
TEST(LayerChunks, GrainPicturesNoLayerCanShowArePassedOver) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    ASSERT_EQ(registry.result, kSuccess);
    // Just the last row is refused, one texel past twice the largest side. Its height of 1 keeps
    // the test picture small although it is so wide.
    struct Row {
        const char* name;
        int32_t layerWidth, layerHeight, grainWidth, grainHeight;
        bool taken;
    } rows[] = {
        {"the tile on a small layer", 64, 64, 1024, 4, true},
        {"beyond the tile on a small layer", 64, 64, 1025, 4, true},
        {"beyond twice the layer's side", 700, 10, 4, 1401, true},
        {"beyond twice the largest painting's side", 64, 64, 2 * CLayer::kLargestPaintingSide + 1, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CImage8 grain(row.grainWidth, row.grainHeight);
        zCMemFile png;
        ASSERT_EQ(SaveImage(&png, grain, zCString(u"PNG")), kSuccess);
        ChunkBytes picture;
        for (const uint8_t b : StreamContent(png)) picture.Fill(b, 1);
        CLayer layer;
        ASSERT_EQ(layer.SetSize(row.layerWidth, row.layerHeight), kSuccess);
        std::unique_ptr<CImage8> before = MakeGrey(1, 1, {77});
        CImage8* kept = before.get();
        ASSERT_EQ(layer.SetGrainImage(before.release()), kSuccess);
        const ChunkBytes data = ChunkBytes().Chunk(kTagLayerData, ChunkBytes().Chunk(kTagLayerGrainPng, picture));
        EXPECT_EQ(ReadInto(layer, data.bytes()), kSuccess);
        ASSERT_NE(layer.grainImage, nullptr);
        if (row.taken) {
            // The picture set beforehand is 1 wide and the accepted ones are 4 or more, so the
            // width alone tells whether the new grain replaced it.
            EXPECT_EQ(layer.grainImage->width, row.grainWidth);
        } else {
            EXPECT_EQ(layer.grainImage, kept);
        }
    }
}

TEST(LayerChunks, RefusesWhatDoesNotFit) {
    const ChunkBytes paintKind = ChunkBytes().Chunk(kTagLayerKind, ChunkBytes().U32(0));
    const ChunkBytes endKind = ChunkBytes().Chunk(kTagLayerKind, ChunkBytes().U32(3));
    // Every row must give kInvalidFile. The first three break the chunk's size, which must be
    // positive and fit what is left: 1000 bytes are announced where 4 follow. The kind and header
    // rows are refused because a paint layer and a marker accept only their own, and a plane count
    // must lie within 0 to 5.
    struct Row {
        const char* name;
        bool paintLayer;
        ChunkBytes bytes;
    } rows[] = {
        {"size 0", false, ChunkBytes().ChunkWithSize(kTagLayerBlendMode, 0)},
        {"negative size", false, ChunkBytes().ChunkWithSize(kTagLayerBlendMode, -4, ChunkBytes().U32(1))},
        {"size beyond the stream", false, ChunkBytes().ChunkWithSize(kTagLayerBlendMode, 1000, ChunkBytes().U32(1))},
        {"paint kind in a marker", false, ChunkBytes().Chunk(kTagLayerHeaderMarker, paintKind)},
        {"marker kind in a paint layer", true, ChunkBytes().Chunk(kTagLayerHeaderPaint, endKind)},
        {"unknown kind in a marker", false, ChunkBytes().Chunk(kTagLayerKind, ChunkBytes().U32(9))},
        {"paint header in a marker", false, ChunkBytes().Chunk(kTagLayerHeaderPaint, endKind)},
        {"data chunk in a marker", false, ChunkBytes().Chunk(kTagLayerData, endKind)},
        {"marker header in a paint layer", true, ChunkBytes().Chunk(kTagLayerHeaderMarker, paintKind)},
        {"six planes", true, ChunkBytes().Chunk(kTagLayerPlaneCount, ChunkBytes().U32(6))},
        {"negative plane count", true, ChunkBytes().Chunk(kTagLayerPlaneCount, ChunkBytes().I32(-1))},
        {"plane size 0", true,
         ChunkBytes().Chunk(kTagLayerPlaneCount, ChunkBytes().U32(1).U32(kTagLayerPlane).I64(0))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CLayerBase> layer;
        if (row.paintLayer) {
            layer = std::make_unique<CLayer>();
        } else {
            layer = std::make_unique<CLayerBase>();
            layer->SetKind(kLayerKindGroupOpen);
        }
        // The refused chunks may carry a kind, so this checks that it is not taken over before the
        // refusal.
        const int32_t kindBefore = layer->GetKind();
        EXPECT_EQ(ReadInto(*layer, row.bytes.bytes()), kInvalidFile);
        EXPECT_EQ(layer->GetKind(), kindBefore);
    }
}

// A raw plane record of w x h cells whose every byte is `fill`.
ChunkBytes RawPlane(int32_t w, int32_t h, int32_t plane, uint8_t fill) {
    // Bytes per cell for each plane, in plane order. After a start of four 32-bit words, a 64 x 64
    // colour plane holds 64 * 64 * 4 = 16384 bytes.
    static constexpr int32_t kElementBytes[] = {4, 2, 2, 1, 1};
    ChunkBytes record;
    record.I32(w).I32(h).I32(plane).U32(0).Fill(fill, static_cast<size_t>(w) * h * kElementBytes[plane]);
    return record;
}

// Counts the tiles that exist. The table has an entry for every tile, and one that was not made is
// null, so 0 means that no cell was ever stored.
int32_t TilesMade(const CPaintCellMap& map) {
    int32_t made = 0;
    for (uint32_t i = 0; i < map.tiles.count; ++i) made += map.tiles.data[i] != nullptr;
    return made;
}

TEST(LayerChunks, PlanesMustHaveTheLayersSize) {
    // The first plane settles the size of a layer that has none; after that each plane must match
    // it. A layer marked as coming from elsewhere keeps its own size, yet its planes must still
    // agree with one another.
    struct Row {
        const char* name;
        bool sized;           // the layer is 64 x 64 before reading
        bool fromElsewhere;   // read as the layer clipboard reads
        zCPoint colour, rest;  // the colour plane's size, the other four's
        zResult expected;
        zCPoint after;
    };
    const zCPoint own(64, 64);
    const Row rows[] = {
        {"the layer's own size", true, false, own, own, kSuccess, own},
        {"a wider colour plane", true, false, {300, 64}, own, kInvalidFile, own},
        {"a taller colour plane", true, false, {64, 1000}, own, kInvalidFile, own},
        {"a lower amount plane", true, false, own, {64, 40}, kInvalidFile, own},
        {"a layer not yet sized takes its first plane's", false, false, {300, 20}, {300, 20}, kSuccess, {300, 20}},
        {"a layer not yet sized, planes disagreeing", false, false, {30, 30}, {20, 20}, kInvalidFile, {30, 30}},
        // A layer from another painting keeps its own size: its planes are cut to it.
        {"from another painting", true, true, {300, 20}, {300, 20}, kSuccess, own},
        {"from another painting, planes disagreeing", true, true, {300, 20}, own, kInvalidFile, own},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The plane chunks follow their count's chunk, as the writer puts them.
        ChunkBytes data;
        data.Chunk(kTagLayerPlaneCount, ChunkBytes().U32(5));
        for (int32_t plane = 0; plane < 5; ++plane) {
            const zCPoint size = plane == 0 ? row.colour : row.rest;
            data.Chunk(kTagLayerPlane, RawPlane(size.x, size.y, plane, 0xFF));
        }
        CLayer layer;
        if (row.sized) {
            ASSERT_EQ(layer.SetSize(own.x, own.y), kSuccess);
        }
        layer.takesPlaneSize = row.fromElsewhere;
        EXPECT_EQ(ReadInto(layer, ChunkBytes().Chunk(kTagLayerData, data).bytes()), row.expected);
        // A refusal does not undo the size: the layer that took 30 x 30 from its colour plane
        // still has it after the 20 x 20 plane fails.
        EXPECT_EQ(layer.GetSize(), row.after);
        // A colour plane refused makes no cell; an accepted one fills the layer as far as
        // both reach.
        if (!row.fromElsewhere && row.colour != row.after) {
            EXPECT_EQ(TilesMade(layer.cells), 0);
        } else {
            // The last cell that both reach: a 300 x 20 plane in a 64 x 64 layer gives x 63 and y
            // 19. Rows refused for a later plane come here too, because the colour plane was
            // already read in by then.
            const int32_t x = std::min(row.colour.x, row.after.x) - 1;
            const int32_t y = std::min(row.colour.y, row.after.y) - 1;
            EXPECT_EQ(ReadCell(layer.cells, x, y).colour, 0xFFFFFFFFu);
        }
    }
}

TEST(LayerChunks, TruncatedLayerFailsWithoutCrashing) {
    CLayer layer;
    ASSERT_EQ(layer.SetSize(20, 20), kSuccess);
    CellAt(layer.cells, 3, 3) = Cell(0xFF00FF00, 9);
    const std::vector<uint8_t> bytes = WrittenToMemory(layer, false);
    // The lengths cut the stream in different places: 5 within the start of the data chunk, 20
    // within that of the paper chunk, 70 within that of the plane count after the paper record
    // ends at 64. Dropping 3 bytes cuts into the last value, the kind.
    for (const size_t keep : {size_t{5}, size_t{20}, size_t{70}, bytes.size() / 2, bytes.size() - 3}) {
        SCOPED_TRACE(keep);
        CLayer back;
        // A shortened stream still announces the full sizes: 17, or a read error.
        EXPECT_NE(ReadInto(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep)), kSuccess);
    }
}

// The settings-only record names its grain image by identity, which only the layer
// manager's answer makes good.
TEST(LayerChunks, StateRecordNamesTheGrainImageByIdentity) {
    RecordingBackbone backbone;
    CLayer layer;
    ASSERT_EQ(layer.SetSize(4, 4), kSuccess);
    std::unique_ptr<CImage8> grain = MakeGrey(1, 1, {9});
    // The test keeps owning this picture while two layers come to point at it, so it is marked as
    // held and passed with get() rather than release().
    grain->held = 1;
    ASSERT_EQ(layer.SetGrainImage(grain.get()), kSuccess);
    layer.grainDepth = -0.25f;
    layer.SetName(zCString(u"state"));
    const std::vector<uint8_t> bytes = WrittenToMemory(layer, true);
    // The parts are the paper chunk, 12 + 40, the identity chunk, 12 + 8, and the fixed header of
    // 622 for a memory stream. There is no room for a depth mark, so the negative depth checked
    // below travels without one.
    ASSERT_EQ(bytes.size(), 12u + 40 + 12u + 8 + 622);
    int64_t identity = 0;
    // The identity follows the 52 bytes of the paper chunk and its own 12-byte start. It is the
    // image's address, so it means something only while that image is alive.
    std::memcpy(&identity, bytes.data() + 52 + 12, 8);
    EXPECT_EQ(identity, static_cast<int64_t>(reinterpret_cast<intptr_t>(grain.get())));

    // Stands in for the layer manager. The reader asks by message whether an identity is known,
    // and the reply goes to the sender through AnswerGrainImageKnown; the return value stays 0
    // either way.
    struct Known : zCCmdTarget {
        int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
            if (id != kMsgGrainImageKnown || set) return 0;
            AnswerGrainImageKnown(sender, param == known);
            return 0;
        }
        int64_t known = 0;
    } manager;
    CLayer back;
    CLayer unknown;
    {
        // The manager can be asked only within this block, so both reads have to happen inside it.
        zCServiceScope<zCCmdTarget> managerAnswers(gBackbone, &manager);
        manager.known = identity;
        EXPECT_EQ(ReadInto(back, bytes), kSuccess);
        EXPECT_EQ(back.grainImage, grain.get());
        EXPECT_EQ(back.grainDepth, -0.25f);
        EXPECT_EQ(back.GetName().Length(), 5);

        // No image has the address 0, so the manager now denies the identity. The read must still
        // succeed and leave the layer without a grain, not with an unconfirmed pointer.
        manager.known = 0;
        EXPECT_EQ(ReadInto(unknown, bytes), kSuccess);
        EXPECT_EQ(unknown.grainImage, nullptr);
    }
    // Both layers let go of the picture while it still exists. It is declared after `layer` and so
    // destroyed before it, which would leave that layer pointing at a freed image.
    ASSERT_EQ(back.SetGrainImage(nullptr), kSuccess);
    ASSERT_EQ(layer.SetGrainImage(nullptr), kSuccess);
}

}  // namespace
