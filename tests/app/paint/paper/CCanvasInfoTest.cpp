/*
 * Checks how a canvas preset is kept in a file and how its grain image is found. A preset is a
 * header line from the string table followed by tagged records; reading walks the records in
 * whatever order they come, and absent ones leave the defaults. The fixture supplies the string
 * table, a temporary folder and the codec registry, while small chunk builders make the expected
 * or deliberately broken bytes. Other tests save through a file reference or the dialog, and load
 * or weigh the grain by path or from the grain folder.
 */
#include "app/paint/paper/CCanvasInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "tests/app/paint/PaintCellFixtures.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace painttest;


// Copies the bits instead of converting the value, so float records can be compared byte for byte:
// 0.5f gives 0x3F000000.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A tagged record: u32 tag, u64 size, payload.
RecordBytes Chunk(uint32_t tag, const RecordBytes& payload) {
    // The 64-bit size goes out as a low half and a high half of 0. It counts the payload alone, so
    // a number record has size 4 but takes 16 bytes.
    return RecordBytes().U32(tag).U32(static_cast<uint32_t>(payload.size())).U32(0).Append(payload);
}
RecordBytes U32Chunk(uint32_t tag, uint32_t value) { return Chunk(tag, RecordBytes().U32(value)); }
RecordBytes FloatChunk(uint32_t tag, float value) { return Chunk(tag, RecordBytes().U32(FloatBits(value))); }
RecordBytes StringChunk(uint32_t tag, const std::u16string& text) { return Chunk(tag, RecordBytes().Line(text)); }

// Members are built in the order declared and destroyed in reverse, so the registry lives entirely
// within the life of the fake services.
class CanvasPreset : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        // Files carry only the part before the bar, which is why Header() and the expected bytes
        // leave out the rest.
        ASSERT_EQ(app.stringTable.AddString(kPresetHeaderStringId, zCString(u"Zorvik paper|v1"), zCString()), kSuccess);
        ASSERT_EQ(app.stringTable.AddString(kGrainFolderStringId, zCString(u"Grains/"), zCString()), kSuccess);
        ASSERT_EQ(registry.result, kSuccess);
    }

    std::string WriteFile(const std::string& name, const RecordBytes& bytes) {
        const std::string path = folder.File(name);
        WriteWholeFile(path, bytes.bytes());
        return path;
    }

    // Relies on kSuccess being zero: a failed open is returned as it is and Read is not reached,
    // so its error could be mistaken for one from Read.
    zResult ReadPath(CCanvasInfo& info, const std::string& path) {
        zCFile file;
        if (zResult result = file.Open(TextPath(path), zCFile::kReadOnly)) return result;
        return info.Read(&file);
    }

    RecordBytes Header() { return RecordBytes().Line(u"Zorvik paper"); }

    FakeAppServices app;
    TempFolder folder;
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
};

// These values matter beyond construction, since a field whose record is absent from a file keeps
// its default.
TEST_F(CanvasPreset, Defaults) {
    CCanvasInfo info;
    EXPECT_EQ(info.name.Length(), 0);
    EXPECT_EQ(info.grainName.Length(), 0);
    EXPECT_EQ(info.paperColour, 0xFFFFFFFAu);
    EXPECT_EQ(info.paperAmount, 255);
    EXPECT_EQ(info.grainScale, 0.5f);
    EXPECT_EQ(info.paperExtra, 0.0f);
    EXPECT_EQ(info.grainDepth, 0.5f);
    EXPECT_EQ(info.paperGloss, 0.3f);
    EXPECT_EQ(info.paperSheen, 0.0f);
    EXPECT_EQ(info.grainImage, nullptr);
    EXPECT_EQ(info.version, 1);
}

TEST_F(CanvasPreset, WritesTheHeaderLineAndTenRecords) {
    CCanvasInfo info;
    info.name = zCString(u"Cold press");
    info.grainName = zCString(u"Rough");
    info.paperColour = 0xFFEEDDCC;
    info.paperAmount = 200;
    info.grainScale = 0.25f;
    info.paperExtra = 1.5f;
    info.grainDepth = -0.75f;
    info.paperGloss = 0.125f;
    info.paperSheen = 0.0625f;
    // The object's version is not what gets written: tag 0 holds 1 despite this 9, and 1 is read
    // back.
    info.version = 9;
    const std::string path = folder.File("preset");
    {
        zCFile file;
        ASSERT_EQ(file.Open(TextPath(path), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(info.Write(&file), kSuccess);
    }
    // Tags 0 to 9 follow the header line in ascending order. Read would take them in another
    // order, but this comparison fixes the one Write uses.
    const RecordBytes expected = Header()
                                     .Append(U32Chunk(0, 1))
                                     .Append(StringChunk(1, u"Cold press"))
                                     .Append(StringChunk(2, u"Rough"))
                                     .Append(U32Chunk(3, 0xFFEEDDCC))
                                     .Append(U32Chunk(4, 200))
                                     .Append(FloatChunk(5, 0.25f))
                                     .Append(FloatChunk(6, 1.5f))
                                     .Append(FloatChunk(7, -0.75f))
                                     .Append(FloatChunk(8, 0.125f))
                                     .Append(FloatChunk(9, 0.0625f));
    EXPECT_EQ(ReadWholeFile(path), expected.bytes());

    CCanvasInfo back;
    ASSERT_EQ(ReadPath(back, path), kSuccess);
    EXPECT_EQ(UnitsOf(back.name), u"Cold press");
    EXPECT_EQ(UnitsOf(back.grainName), u"Rough");
    EXPECT_EQ(back.paperColour, 0xFFEEDDCCu);
    EXPECT_EQ(back.paperAmount, 200);
    EXPECT_EQ(back.grainScale, 0.25f);
    EXPECT_EQ(back.paperExtra, 1.5f);
    EXPECT_EQ(back.grainDepth, -0.75f);
    EXPECT_EQ(back.paperGloss, 0.125f);
    EXPECT_EQ(back.paperSheen, 0.0625f);
    EXPECT_EQ(back.version, 1);
}

TEST_F(CanvasPreset, RoundTripThroughAMemoryStream) {
    CCanvasInfo info;
    info.name = zCString(u"Hot press");
    info.paperAmount = 17;
    zCMemFile memory;
    ASSERT_EQ(info.Write(&memory), kSuccess);
    CCanvasInfo back;
    // No Rewind comes between the two calls, although writing has moved the position; the methods
    // must find the start themselves.
    ASSERT_EQ(back.Read(&memory), kSuccess);
    EXPECT_EQ(UnitsOf(back.name), u"Hot press");
    EXPECT_EQ(UnitsOf(back.grainName), u"");
    EXPECT_EQ(back.paperAmount, 17);
}

TEST_F(CanvasPreset, ReadsRecordsInAnyOrderAndSkipsUnknownTags) {
    // Records take effect one by one and are not undone by a later fault: in the size 0 case
    // amount already has the 12 from the record before. A size of 8 with only 4 bytes left is
    // refused whole, so amount stays 255 although its number is there.
    struct Row {
        const char* name;
        // Bodies that bypass Chunk spell out tag, low size and high size to forge a bad size; two
        // halves of 0xFFFFFFFF make -1 as a signed 64-bit number.
        RecordBytes body;
        zResult result;
        int32_t amount;
        std::u16string presetName;
    } rows[] = {
        {"reordered with unknown tags",
         RecordBytes().Append(U32Chunk(4, 99)).Append(Chunk(77, RecordBytes().U32(1).U32(2).U32(3)))
             .Append(StringChunk(1, u"Laid")).Append(Chunk(0xFFFFFFFF, RecordBytes().U32(5))),
         kSuccess, 99, u"Laid"},
        {"header only", RecordBytes(), kSuccess, 255, u""},
        {"size 0 after a good record", RecordBytes().Append(U32Chunk(4, 12)).U32(3).U32(0).U32(0).U32(7),
         kInvalidFile, 12, u""},
        {"negative size", RecordBytes().U32(4).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(7), kInvalidFile, 255, u""},
        {"size beyond the file", RecordBytes().U32(4).U32(4000).U32(0).U32(7), kInvalidFile, 255, u""},
        {"record cut short by the end", RecordBytes().U32(4).U32(8).U32(0).U32(7), kInvalidFile, 255, u""},
        {"number record too short for its field", RecordBytes().Append(Chunk(4, RecordBytes().Units(u"a"))),
         kInvalidFile, 255, u""},
        {"string record without its line end keeps to its record",
         RecordBytes().Append(Chunk(1, RecordBytes().Units(u"Abc"))).Append(U32Chunk(4, 33)), kSuccess, 33,
         u"Abc"},
    };
    for (Row& row : rows) {
        CCanvasInfo info;
        const std::string path = WriteFile("preset", Header().Append(row.body));
        EXPECT_EQ(ReadPath(info, path), row.result) << row.name;
        EXPECT_EQ(info.paperAmount, row.amount) << row.name;
        // The string without a line end must stop at its own record's end, after three characters.
        // Reading on would swallow the next record, and amount would not become 33.
        EXPECT_EQ(UnitsOf(info.name), row.presetName) << row.name;
        // The size 0 case uses tag 3, the colour, with a 7 behind it that must not be taken.
        EXPECT_EQ(info.paperColour, 0xFFFFFFFAu) << row.name;
    }
}

TEST_F(CanvasPreset, RefusesOtherFiles) {
    CCanvasInfo info;
    EXPECT_EQ(ReadPath(info, WriteFile("other", RecordBytes().Line(u"Zorvik brush").Append(U32Chunk(4, 1)))),
              kBadParameter);
    // The refused file did hold an amount of 1, so 255 shows that a differing header stops the
    // read before the records.
    EXPECT_EQ(info.paperAmount, 255);
    EXPECT_EQ(info.Read(nullptr), kBadParameter);
    EXPECT_EQ(info.Write(nullptr), kBadParameter);
    EXPECT_EQ(info.ReadField(nullptr, 3), kBadParameter);
    // An empty header line is not compared.
    EXPECT_EQ(ReadPath(info, WriteFile("blank", RecordBytes().Line(u"").Append(U32Chunk(4, 2)))), kSuccess);
    EXPECT_EQ(info.paperAmount, 2);
}

// ReadField is given the tag and reads the bare value at the current position. Nothing is clamped:
// amount takes -5 and sheen 7.5.
TEST_F(CanvasPreset, ReadFieldTakesValuesAsRead) {
    CCanvasInfo info;
    zCMemFile memory;
    EXPECT_EQ(kSuccess, memory.WriteI32(-5));
    EXPECT_EQ(kSuccess, memory.WriteFloat(7.5f));
    EXPECT_EQ(kSuccess, memory.WriteI32(42));
    EXPECT_EQ(kSuccess, memory.Rewind());
    EXPECT_EQ(info.ReadField(&memory, 4), kSuccess);
    EXPECT_EQ(info.ReadField(&memory, 9), kSuccess);
    // Tag 12 is unknown, yet succeeds without moving the stream; the 42 is still there for tag 0
    // next.
    EXPECT_EQ(info.ReadField(&memory, 12), kSuccess);
    EXPECT_EQ(info.ReadField(&memory, 0), kSuccess);
    EXPECT_EQ(info.paperAmount, -5);
    EXPECT_EQ(info.paperSheen, 7.5f);
    EXPECT_EQ(info.version, 42);
    EXPECT_EQ(info.ReadField(&memory, 3), kStreamError);
}

// The header text is fetched before the first byte goes out, so a failure leaves the stream empty
// and not half written.
TEST_F(CanvasPreset, WriteNeedsTheHeaderText) {
    ASSERT_EQ(app.stringTable.RemoveString(kPresetHeaderStringId), kSuccess);
    CCanvasInfo info;
    zCMemFile memory;
    EXPECT_EQ(info.Write(&memory), kCreateObjectError);
    EXPECT_EQ(memory.GetLength64(), 0);
}

TEST_F(CanvasPreset, SaveReplacesTheFileOnlyWhenComplete) {
    CCanvasInfo info;
    info.paperAmount = 64;
    zCFRef ref(zCString(folder.File("a.paper").c_str()));
    ASSERT_EQ(info.Save(ref), kSuccess);
    CCanvasInfo back;
    ASSERT_EQ(ReadPath(back, folder.File("a.paper")), kSuccess);
    EXPECT_EQ(back.paperAmount, 64);

    const ByteVector before = ReadWholeFile(folder.File("a.paper"));
    // Without the header text Write fails, which makes Save break off while a good file already
    // stands at its target.
    ASSERT_EQ(app.stringTable.RemoveString(kPresetHeaderStringId), kSuccess);
    info.paperAmount = 1;
    EXPECT_EQ(info.Save(ref), kCreateObjectError);
    EXPECT_EQ(ReadWholeFile(folder.File("a.paper")), before);
    int32_t files = 0;
    // Adds 1 for each regular file, so a temporary one left in the folder would raise the count.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "a failed save leaves nothing of its own behind";
}

TEST_F(CanvasPreset, SaveWithoutAFileAsksTheDialog) {
    host::FakeDialogs dialogs;
    CCanvasInfo info;
    zCFRef empty;
    // The script is still empty, which counts as a cancel; Save must then leave the reference
    // invalid.
    EXPECT_EQ(info.Save(empty), kHandledResult) << "the user cancels";
    EXPECT_EQ(empty.IsValid(), 0);
    dialogs.script.push_back({host::DialogAnswer::kChosen, folder.Path(), "chosen.paper", {}, {}});
    ASSERT_EQ(info.Save(empty), kSuccess);
    EXPECT_EQ(empty.GetPathString().ToUTF8(), folder.File("chosen.paper"));
    CCanvasInfo back;
    EXPECT_EQ(ReadPath(back, folder.File("chosen.paper")), kSuccess);
    zCFRef missingFolder(zCString(folder.File("no/such/folder.paper").c_str()));
    EXPECT_EQ(info.Save(missingFolder), kInvalidFile);
}

TEST_F(CanvasPreset, GrainImageFromThePresetsOwnImage) {
    CCanvasInfo info;
    EXPECT_EQ(info.CreateGrainImage(), nullptr);
    EXPECT_EQ(info.CreateGrainImage8(), nullptr);
    std::unique_ptr<CImage8> grain = MakeGrey(2, 1, {0, 200});
    info.grainImage = grain.get();
    std::unique_ptr<CImage> colour(info.CreateGrainImage());
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(PictureOf(colour.get()), (std::vector<CPixel>{0xFF000000, 0xFFC8C8C8}));
    std::unique_ptr<CImage8> grey(info.CreateGrainImage8());
    ASSERT_NE(grey, nullptr);
    // The caller owns the result and deletes it through its own unique_ptr, so it must be a copy.
    // Handing out grainImage itself would free the same image twice.
    EXPECT_NE(grey.get(), grain.get());
    EXPECT_EQ(GreyOf(grey.get()), (std::vector<uint8_t>{0, 200}));
}

TEST_F(CanvasPreset, GrainImageByPathThenInTheGrainFolder) {
    // Saving by type name looks the type up in the registry the application builds.
    FileTypeRegistryScope registry;
    ASSERT_EQ(BuildFileTypeRegistry(), kSuccess);
    std::unique_ptr<CImage> red = MakePicture(2, 1, {0xFFFF0000, 0xFF00FF00});
    // An ASSERT in the lambda leaves only the lambda: after a failed save the test is marked as
    // failed but runs on.
    auto savePng = [&](const std::string& path) {
        zCFile file;
        ASSERT_EQ(file.Open(TextPath(path), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(SaveImage(&file, *red, zCString(u"PNG")), kSuccess);
    };
    savePng(folder.File("red.png"));
    CCanvasInfo info;
    info.grainName = zCString(folder.File("red.png").c_str());
    std::unique_ptr<CImage8> byPath(info.CreateGrainImage8());
    ASSERT_NE(byPath, nullptr);
    // Each pixel has one channel at 255 and two at 0, and 255 / 3 is 85. A weighted luminance
    // would give red and green different greys.
    EXPECT_EQ(GreyOf(byPath.get()), (std::vector<uint8_t>{85, 85}));

    ASSERT_EQ(mkdir(folder.File("Grains").c_str(), 0700), 0);
    zCString contents;
    contents.AssignUTF8(folder.Path() + "/");
    FakeAppFolders folders(u"", u"");
    folders.contents = contents;
    savePng(folder.File("Grains/linen.png"));
    // Nothing exists at this path, so its last part, linen.png, is looked up in the grain folder.
    // A preset whose stored path no longer holds can thus still find its grain.
    info.grainName = zCString("/nowhere/else/linen.png");
    std::unique_ptr<CImage> inFolder(info.CreateGrainImage());
    ASSERT_NE(inFolder, nullptr);
    EXPECT_EQ(PictureOf(inFolder.get()), (std::vector<CPixel>{0xFFFF0000, 0xFF00FF00}));

    info.grainName = zCString("missing.png");
    EXPECT_EQ(info.CreateGrainImage(), nullptr);
    EXPECT_EQ(info.CreateGrainImage8(), nullptr);
    // The file exists, but its eight bytes cannot hold a PNG image. A failed decode gives null,
    // just as a missing file does.
    WriteFile("Grains/broken.png", RecordBytes().U32(0x474E5089).U32(7));
    info.grainName = zCString("broken.png");
    EXPECT_EQ(info.CreateGrainImage8(), nullptr);
}

// A grain file is weighed from its header against a painting of 800 x 600 (sides up to
// 1600, pixels up to 1600 x 1200), by its path or by its name in the grain folder.
TEST_F(CanvasPreset, GrainTooLargeWeighsTheFileAgainstThePainting) {
    FileTypeRegistryScope registry;
    ASSERT_EQ(BuildFileTypeRegistry(), kSuccess);
    ASSERT_EQ(mkdir(folder.File("Grains").c_str(), 0700), 0);
    // 1600 x 1200 is exactly the limit, 1,920,000 pixels. One more column makes 1,921,200, so the
    // second file breaks the side limit and the pixel limit at once.
    for (const auto& [name, width] : {std::pair{"fits.png", 1600}, std::pair{"Grains/wide.png", 1601}}) {
        CImage picture(width, 1200);
        ASSERT_TRUE(picture.valid);
        zCFile file;
        ASSERT_EQ(file.Open(TextPath(folder.File(name)), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(SaveImage(&file, picture, zCString(u"PNG")), kSuccess);
    }
    zCString contents;
    contents.AssignUTF8(folder.Path() + "/");
    FakeAppFolders folders(u"", u"");
    folders.contents = contents;
    // A painting of 0 x 0 switches the limit off, so even the wide file passes. A missing file or
    // an empty name is not too large either; those cases show up as null when the image is
    // created.
    const struct {
        const char* what;
        std::string grain;
        zCPoint painting;
        bool tooLarge;
    } rows[] = {
        {"as large as the layers take", folder.File("fits.png"), zCPoint(800, 600), false},
        {"one column larger", folder.File("Grains/wide.png"), zCPoint(800, 600), true},
        {"found by name in the grain folder", "/nowhere/wide.png", zCPoint(800, 600), true},
        {"for a painting of any size", folder.File("Grains/wide.png"), zCPoint(0, 0), false},
        {"missing", folder.File("missing.png"), zCPoint(800, 600), false},
        {"no grain", "", zCPoint(800, 600), false},
    };
    for (const auto& row : rows) {
        CCanvasInfo info;
        info.grainName.AssignUTF8(row.grain);
        EXPECT_EQ(info.GrainTooLarge(row.painting), row.tooLarge) << row.what;
    }
}

TEST_F(CanvasPreset, CopyTakesEveryValueAndTheImageReference) {
    std::unique_ptr<CImage8> grain = MakeGrey(1, 1, {3});
    CCanvasInfo info;
    info.name = zCString(u"A");
    info.grainName = zCString(u"B");
    info.paperColour = 1;
    info.paperAmount = 2;
    info.paperSheen = 0.5f;
    info.grainImage = grain.get();
    CCanvasInfo copy;
    copy = info;
    EXPECT_EQ(UnitsOf(copy.name), u"A");
    EXPECT_EQ(UnitsOf(copy.grainName), u"B");
    EXPECT_EQ(copy.paperColour, 1u);
    EXPECT_EQ(copy.paperAmount, 2);
    EXPECT_EQ(copy.paperSheen, 0.5f);
    // The pointer is shared, not cloned, so the image must outlive the use of both presets.
    EXPECT_EQ(copy.grainImage, grain.get());
}

}  // namespace
