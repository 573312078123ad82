// Size presets: validity, the preset file read back with its values' exact bits, unknown
// chunks skipped, the refusals, and the save into the support folder's preset folder.

#include "app/core/preset/CKV3SizePreset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/core/file/PaintingFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeDialogs.h"
#include "tests/support/ChunkBytes.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RefusedWrites.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

// The string table's texts of the preset file and folder, and a support folder of its own.
class SizePresetTest : public ::testing::Test {
protected:
    // The tests and the code under test share these texts: the preset file's header, extension and
    // folder names come from the table, so PresetFile and PresetFolder below must repeat the same
    // words. The first entry is the folder name that stands between the data home and "Sizes".
    SizePresetTest() {
        const struct {
            uint32_t id;
            const char16_t* text;
        } strings[] = {
            {0xB2D05E01, u"Zorvik Test App"},
            {kSizePresetFolderStringId, u"Sizes"},
            {kSizePresetExtensionStringId, u".kvs"},
            {kSizePresetHeaderStringId, u"Zorvik Size Preset "},
            {kSizePresetNewNameStringId, u"My Size"},
            {kSizePresetTypeNameStringId, u"Size preset"},
            {kSizePresetSaveFailedStringId, u"The size preset was not saved."},
        };
        // EXPECT rather than ASSERT, since ASSERT returns from the function and does not compile
        // in a constructor.
        for (const auto& s : strings) EXPECT_EQ(kSuccess, app.stringTable.AddString(s.id, zCString(s.text), zCString(u"key")));
    }

    // Header line (UTF-16 with LF CR) followed by the chunks.
    static ChunkBytes PresetFile(const char16_t* header = u"Zorvik Size Preset 1") {
        ChunkBytes b;
        b.Units(header).Units(u"\n\r");
        return b;
    }
    // The chunks stand in the order in which Save writes them, so the same layout serves the load
    // tests and the byte comparison of a saved file. Each payload is four bytes.
    static ChunkBytes Complete(float w, float h, float r, uint32_t units) {
        return PresetFile()
            .Chunk(kTag3401, ChunkBytes().F32(w))
            .Chunk(kTag3402, ChunkBytes().F32(h))
            .Chunk(kTag3101, ChunkBytes().F32(r))
            .Chunk(kTag3400, ChunkBytes().U32(units));
    }

    // Load takes a path, so the bytes go to a real file first. The default name has a space and an
    // extension because the loaded preset takes its name from the file: "A4 page.kvs" gives "A4
    // page".
    zResult LoadBytes(CKV3SizePreset& preset, const std::vector<uint8_t>& bytes, const std::string& name = "A4 page.kvs") {
        const std::string path = folder.File(name);
        WriteWholeFile(path, bytes);
        zCString text;
        text.AssignUTF8(path);
        return CKV3SizePreset::Load(preset, zCFRef(text));
    }

    // Only puts the path together. Whether the folder exists depends on the test or on an earlier
    // Save.
    std::string PresetFolder() const { return folder.File("data") + "/Zorvik Test App/Sizes"; }

    // The member order matters: folder has to come before dataHome and madeData, whose
    // initialisers ask it for a path. Members go in reverse order, so dataHome ends while the
    // folder still exists.
    FakeAppServices app;
    host::FakeAlert alert;
    TempFolder folder;
    ScopedEnv dataHome{"XDG_DATA_HOME", folder.File("data").c_str()};
    // The desktop's data folder is there; what the program keeps in it is made.
    bool madeData = std::filesystem::create_directories(folder.File("data"));
};

namespace {

// Copies the bits out for an exact comparison. Comparing as floats would let 0.0 and -0.0 pass as
// equal.
uint32_t PresetBits(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// A value of -1 in a field means "not read yet". Load reports only whether the file could be read;
// IsValid tells whether all four values arrived.
TEST_F(SizePresetTest, ANewPresetIsInvalidUntilACompleteFileIsLoaded) {
    CKV3SizePreset preset;
    EXPECT_FALSE(preset.IsValid());
    EXPECT_EQ(preset.width, -1.0f);
    EXPECT_EQ(preset.units, -1);
    ASSERT_EQ(LoadBytes(preset, Complete(2480.0f, 3508.0f, 300.0f, 2).bytes()), kSuccess);
    EXPECT_TRUE(preset.IsValid());
    EXPECT_EQ(preset.width, 2480.0f);
    EXPECT_EQ(preset.height, 3508.0f);
    EXPECT_EQ(preset.resolution, 300.0f);
    EXPECT_EQ(preset.units, 2);
    EXPECT_EQ(preset.name.ToUTF8(), "A4 page") << "the file's name without its extension";
    // Each missing value leaves the preset invalid.
    for (uint32_t missing : {kTag3401, kTag3402, kTag3101, kTag3400}) {
        // Builds a file with three of the four chunks. With kTag3402 missing, for example, it
        // holds 3401 and 3101 at 10.0 and 3400 at 0, loads with kSuccess and is still invalid.
        ChunkBytes file = PresetFile();
        for (uint32_t tag : {kTag3401, kTag3402, kTag3101})
            if (tag != missing) file.Chunk(tag, ChunkBytes().F32(10.0f));
        // Zero is a proper units value, so validity cannot be tested by looking for nonzero units.
        if (missing != kTag3400) file.Chunk(kTag3400, ChunkBytes().U32(0));
        CKV3SizePreset partial;
        EXPECT_EQ(LoadBytes(partial, file.bytes()), kSuccess);
        EXPECT_FALSE(partial.IsValid()) << std::hex << missing;
    }
}

TEST_F(SizePresetTest, AnyFormatNumberAndUnknownChunksLoad) {
    // The number after the header text is free, and blanks or tabs around the line do not count.
    for (const char16_t* header : {u"Zorvik Size Preset 1", u"Zorvik Size Preset 7", u"  Zorvik Size Preset 12\t"}) {
        CKV3SizePreset preset;
        ChunkBytes file = PresetFile(header);
        file.Chunk(kTag3401, ChunkBytes().F32(640.0f));
        // The payload of 13 bytes is not a multiple of four, so the reader must step over exactly
        // the stated size. One byte off and the height chunk behind it would not be found.
        file.Chunk(0xFF00ABCD, ChunkBytes().Fill(9, 13));
        file.Chunk(kTag3402, ChunkBytes().F32(480.0f)).Chunk(kTag3101, ChunkBytes().F32(72.0f));
        file.Chunk(kTag3400, ChunkBytes().U32(0));
        EXPECT_EQ(LoadBytes(preset, file.bytes()), kSuccess);
        EXPECT_TRUE(preset.IsValid());
        EXPECT_EQ(preset.height, 480.0f) << "the chunk after the unknown one";
    }
}

TEST_F(SizePresetTest, RefusalsKeepWhatWasReadBefore) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        zResult expected;
        float width;  // afterwards
    };
    // A good start for the damaged files: the header and a width of 800. Each case appends its
    // fault to a copy, so 800 afterwards shows that values read before the fault stay.
    const ChunkBytes width = PresetFile().Chunk(kTag3401, ChunkBytes().F32(800.0f));
    // A wrong header gives kBadParameter before any chunk is read, so the width stays -1 although
    // a chunk with 8.0 follows. Faults in a chunk give kInvalidFile. The size is a signed 64-bit
    // number: 1 << 40 does not fit in 32 bits, and -12 would lead backwards by as much as the
    // head's own 4 + 8 bytes, so following it could read the same head again and again.
    const std::vector<Case> cases = {
        {"another header", ChunkBytes().Units(u"Zorvik Swatches 1\n\r").Chunk(kTag3401, ChunkBytes().F32(8.0f)).bytes(),
         kBadParameter, -1.0f},
        {"the header's start only", ChunkBytes().Units(u"Zorvik Size\n\r").bytes(), kBadParameter, -1.0f},
        {"size 0", ChunkBytes(width).ChunkWithSize(kTag3402, 0).bytes(), kInvalidFile, 800.0f},
        {"size past the end", ChunkBytes(width).ChunkWithSize(kTag3402, 40, ChunkBytes().F32(9.0f)).bytes(),
         kInvalidFile, 800.0f},
        {"size beyond the file", ChunkBytes(width).ChunkWithSize(kTag3402, 1LL << 40).bytes(), kInvalidFile, 800.0f},
        {"negative size", ChunkBytes(width).ChunkWithSize(kTag3402, -12).bytes(), kInvalidFile, 800.0f},
        // The file stream's own code for a read past its end.
        {"a chunk head cut short", ChunkBytes(width).U32(kTag3402).Fill(0, 3).bytes(), kInvalidFile, 800.0f},
    };
    for (const Case& c : cases) {
        CKV3SizePreset preset;
        EXPECT_EQ(LoadBytes(preset, c.bytes), c.expected) << c.name;
        EXPECT_EQ(preset.width, c.width) << c.name;
        // The name is set even when the file is refused, so a caller cannot take a filled name as
        // a sign of success.
        EXPECT_EQ(preset.name.ToUTF8(), "A4 page") << c.name;
    }
    CKV3SizePreset missing;
    zCString nowhere;
    nowhere.AssignUTF8(folder.File("none.kvs"));
    // A file that does not exist has to fail, but the test leaves open with which code.
    EXPECT_NE(CKV3SizePreset::Load(missing, zCFRef(nowhere)), kSuccess);
}

TEST_F(SizePresetTest, ValuesThatAreNotNumbersAreNotTaken) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CKV3SizePreset preset;
    // The file itself is sound, so the load succeeds. NaN and both infinities are passed over and
    // the fields keep their -1, which makes the preset invalid although the units were read.
    EXPECT_EQ(LoadBytes(preset, Complete(nan, inf, -inf, 1).bytes()), kSuccess);
    EXPECT_EQ(preset.width, -1.0f);
    EXPECT_EQ(preset.height, -1.0f);
    EXPECT_EQ(preset.resolution, -1.0f);
    EXPECT_FALSE(preset.IsValid());
}

TEST_F(SizePresetTest, SaveWritesThePresetFolderFileWithExactBits) {
    host::FakeDialogs dialogs;
    CKV3SizePreset preset;
    // The next float above 1000 is about 1000.00006. Such a value would be lost if it passed
    // through text with few digits, so it shows that the raw bits are stored.
    preset.width = std::nextafter(1000.0f, 2000.0f);
    preset.height = 0.1f;
    preset.resolution = 299.99997f;
    preset.units = 3;
    // The dialog script is still empty, which the fake answers as a cancel. That gives
    // kHandledResult, a code apart from both success and failure.
    EXPECT_EQ(CKV3SizePreset::Save(preset), kHandledResult) << "the user cancels";
    EXPECT_TRUE(alert.shown.empty()) << "a cancel is not reported";
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].name, "My Size.kvs");
    // The folder is made before the dialog is shown, so it exists even after a cancel.
    EXPECT_TRUE(std::filesystem::is_directory(PresetFolder())) << "the folder is made";

    // The empty file name in the answer keeps the suggested one, so the file becomes "My
    // Size.kvs".
    dialogs.script.push_back({host::DialogAnswer::kChosen, PresetFolder(), "", {}, {}});
    ASSERT_EQ(CKV3SizePreset::Save(preset), kSuccess);
    const std::string path = PresetFolder() + "/My Size.kvs";
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    const ChunkBytes expected = PresetFile().Chunk(kTag3401, ChunkBytes().F32(preset.width))
                                    .Chunk(kTag3402, ChunkBytes().F32(0.1f))
                                    .Chunk(kTag3101, ChunkBytes().F32(299.99997f))
                                    .Chunk(kTag3400, ChunkBytes().U32(3));
    EXPECT_EQ(bytes, expected.bytes());

    CKV3SizePreset back;
    zCString text;
    text.AssignUTF8(path);
    ASSERT_EQ(CKV3SizePreset::Load(back, zCFRef(text)), kSuccess);
    EXPECT_EQ(PresetBits(back.width), PresetBits(preset.width));
    EXPECT_EQ(PresetBits(back.height), PresetBits(preset.height));
    EXPECT_EQ(PresetBits(back.resolution), PresetBits(preset.resolution));
    EXPECT_EQ(back.units, 3);
    // preset.name was never set; the name read back comes from the file name alone.
    EXPECT_EQ(back.name.ToUTF8(), "My Size");
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(SizePresetTest, SaveFailuresAreReported) {
    host::FakeDialogs dialogs;
    CKV3SizePreset preset;
    {
        // No support folder to put the preset folder in: a file stands where it would be made.
        std::ofstream(folder.File("taken")) << "x";
        // "taken" is a plain file, so no folder can be made below it. This setting covers the
        // fixture's own data home until the block ends.
        ScopedEnv nowhere("XDG_DATA_HOME", folder.File("taken/share").c_str());
        EXPECT_EQ(CKV3SizePreset::Save(preset), kCreateObjectError);
    }
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_NE(alert.shown[0].text.find("The size preset was not saved."), std::string::npos);
    EXPECT_TRUE(dialogs.saves.empty()) << "no dialog without the folder";

    // A chosen name that is a folder: nothing written over it, the failure reported.
    std::filesystem::create_directories(PresetFolder() + "/Taken.kvs");
    // The dialog answers with the name of the folder just made, so opening it for writing must
    // fail.
    dialogs.script.push_back({host::DialogAnswer::kChosen, PresetFolder(), "Taken.kvs", {}, {}});
    // Cleared so that the count below holds the second failure alone.
    alert.shown.clear();
    EXPECT_NE(CKV3SizePreset::Save(preset), kSuccess);
    EXPECT_EQ(alert.shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(PresetFolder() + "/Taken.kvs"));
}

// A preset the system refuses to write, the header line too (a full disk stops it), is
// told once by the file's name and the system's reason; nothing is left in the folder.
TEST_F(SizePresetTest, APresetThatCannotBeWrittenIsToldByNameAndWhy) {
    // The expected message is built from the real resource texts, so they must be in the table
    // before NotSavedText is asked.
    ASSERT_TRUE(AddNotSavedTexts(app.stringTable, std::string(ZORVIK_RESOURCES_DIR) + "/system.zsf"));
    // Made ahead of the refused writes, so that the save gets as far as the file itself.
    std::filesystem::create_directories(PresetFolder());
    CKV3SizePreset preset;
    preset.width = 800.0f;
    preset.height = 600.0f;
    preset.resolution = 72.0f;
    preset.units = 0;
    for (const RefusedWrite& row : kRefusedWrites) {
        SCOPED_TRACE(row.name);
        // The outcome comes back as one string: "1" if Save did not succeed, then each alert's
        // text after a line break.
        const std::string told = RunRefusingWrites(row.refusal, [&] {
            host::FakeDialogs dialogs;
            dialogs.script.push_back({host::DialogAnswer::kChosen, PresetFolder(), "", {}, {}});
            std::string text = std::to_string(CKV3SizePreset::Save(preset) != kSuccess);
            for (const auto& shown : alert.shown) text += "\n" + shown.text;
            return text;
        });
        // Told without the application's report: under the framework's words for the code.
        const std::string said = NotSavedText(app.stringTable, "My Size.kvs", row.reasonId);
        EXPECT_EQ(told.substr(0, 2), "1\n");
        // Compares only the end of the string, where the file name and reason stand. A string too
        // short for that is compared whole, so the failure shows it.
        EXPECT_EQ(told.size() > said.size() ? told.substr(told.size() - said.size()) : told, said);
        // One break follows the "1" and the other lies inside the alert's text. A second alert
        // would add at least one more.
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << "told once: " << told;
        EXPECT_TRUE(std::filesystem::is_empty(PresetFolder()));
    }
}
