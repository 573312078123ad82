#include "framework/FileIO/zCFileDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/host/fake/FakeDialogs.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using host::DialogAnswer;

namespace {

using fileiotest::Utf8;

constexpr eFileType kBrushType = eFileType(0x100);
constexpr uint32_t kPngImporter = kFirstImporterType;
constexpr uint32_t kJpegImporter = kFirstImporterType + 1;
constexpr uint32_t kPngExporter = kFirstExporterType;

// A PNG codec that reads and writes and a JPEG codec that only reads.
class FileDlgTest : public ::testing::Test {
protected:
    static zCFTypeList& Add(zCFTypeList& list, std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) list.types.Add(eFileType(id));
        return list;
    }
    FileTypeRegistryScope registry{
        {zFourCharCode("PNGf"), "PNG", "image/png", "png", zFourCharCode("png "), true, true},
        {zFourCharCode("JPEG"), "JPEG", "image/jpeg", "jpg,jpeg", 0, true, false},
    };
    host::FakeDialogs dialogs;
    TempFolder folder;
};

TEST_F(FileDlgTest, OpenFilterOffersFilesByExtensionOrImportType) {
    zCFTypeList list;
    Add(list, {ePhotoshopFile, eTextFile, kPngImporter});
    list.AddRecord(kBrushType, Utf8("Brush"), Utf8(".brs"), zFourCharCode("BRSH"));
    const struct {
        const char* file;
        bool shown;
    } rows[] = {
        {"/d/a.psd", true},  {"/d/b.PSD", true},      {"/d/c.txt", true},  {"/d/tip.brs", true},
        {"/d/p.png", true},  {"/d/q.jpg", false},     {"/d/r.zrf", false}, {"/d/readme", false},
        {"/d/.psd", false},  {"/d/a:b.psd", true},
    };
    dialogs.script.push_back({DialogAnswer::kCancelled, {}, {}, {}, {}});
    for (const auto& row : rows) dialogs.script.front().listed.push_back(row.file);
    zCFileDlg dialog;
    zCString path(u"");
    EXPECT_EQ(dialog.RunOpenDialog(path, &list), kHandledResult);
    for (const auto& row : rows) {
        const bool shown = std::find(dialogs.shown.begin(), dialogs.shown.end(), row.file) != dialogs.shown.end();
        EXPECT_EQ(shown, row.shown) << row.file;
    }
    EXPECT_EQ(dialog.OpenFilterProc(Utf8("/d/folder.jpg"), true), 1) << "folders are always offered";
}

TEST_F(FileDlgTest, OpenFilterWithoutAListOrWithAllFilesOffersEverything) {
    zCFTypeList all;
    Add(all, {eAllFiles, ePhotoshopFile});
    zCFTypeList empty;
    for (zCFTypeList* list : {static_cast<zCFTypeList*>(nullptr), &all}) {
        zCFileDlg dialog;
        dialog.typeList = list;
        for (const char* file : {"/d/a.psd", "/d/q.jpg", "/d/readme"}) EXPECT_EQ(dialog.OpenFilterProc(Utf8(file), false), 1) << file;
    }
    zCFileDlg dialog;
    dialog.typeList = &empty;
    EXPECT_EQ(dialog.OpenFilterProc(Utf8("/d/a.psd"), false), 0) << "a list without entries offers no file";
}

TEST_F(FileDlgTest, OpenAnswersTheChosenFileAndStartsInThePathsFolder) {
    fs::create_directory(folder.File("sub"));
    std::ofstream(folder.File("sub/old.psd")) << "x";
    std::ofstream(folder.File("new.psd")) << "y";
    const struct {
        const char* what;
        DialogAnswer answer;
        std::string chosen;
        zResult result;
        std::string after;
    } rows[] = {
        {"chosen", DialogAnswer::kChosen, folder.File("new.psd"), kSuccess, folder.File("new.psd")},
        {"cancelled", DialogAnswer::kCancelled, "", kHandledResult, folder.File("sub/old.psd")},
        {"failed", DialogAnswer::kFailed, "", kCreateObjectError, folder.File("sub/old.psd")},
        {"gone", DialogAnswer::kChosen, folder.File("gone.psd"), kCreateObjectError, folder.File("sub/old.psd")},
    };
    for (const auto& row : rows) {
        dialogs.script.push_back({row.answer, row.chosen, {}, {}, {}});
        zCFileDlg dialog;
        zCString path = Utf8(folder.File("sub/old.psd"));
        EXPECT_EQ(dialog.RunOpenDialog(path, nullptr), row.result) << row.what;
        EXPECT_EQ(path.ToUTF8(), row.after) << row.what;
        EXPECT_EQ(dialogs.opens.back().startFolder, folder.File("sub")) << row.what;
        EXPECT_FALSE(dialogs.opens.back().showFile) << "no list, no filter";
    }
    zCFileDlg dialog;
    zCString missing = Utf8(folder.File("nowhere/x.psd"));
    dialog.RunOpenDialog(missing, nullptr);
    EXPECT_EQ(dialogs.opens.back().startFolder, "") << "no such folder: the toolkit's default place";
}

TEST_F(FileDlgTest, SavePopupOffersTheWritableTypesAndOwnRecords) {
    zCFTypeList list;
    Add(list, {kPngImporter, ePhotoshopFile, kJpegImporter, kPngExporter, eTextFile});
    list.AddRecord(kBrushType, Utf8("Brush"), Utf8(".brs"), zFourCharCode("BRSH"));
    list.SetSelectedType(eFileType(kPngExporter));
    list.allFilesItem = 0;
    zCFileTypeRecord png;
    ASSERT_EQ(GetFileTypeRecord(eFileType(kPngExporter), png), kSuccess);
    zCFileDlg dialog;
    zCFRef file;
    EXPECT_EQ(dialog.RunSaveDialog(file, &list), kHandledResult);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    const host::SaveDialogRequest& request = dialogs.saves[0];
    EXPECT_EQ(request.types, (std::vector<std::string>{"Photoshop PSD (*.psd)", png.name.ToUTF8() + " (*.png)",
                                                       "Text File (*.txt)", "Brush"}));
    EXPECT_EQ(request.selectedType, 1);
    EXPECT_FALSE(request.allFilesItem);
    const eFileType offered[] = {ePhotoshopFile, eFileType(kPngExporter), eTextFile, kBrushType};
    ASSERT_EQ(dialog.itemTypes.size, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(dialog.itemTypes.data[i], offered[i]) << i;
}

TEST_F(FileDlgTest, SaveProposesANameWithTheSelectedTypesExtension) {
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    list.SetSelectedType(ePhotoshopFile);
    const struct {
        const char* what;
        std::string path;
        bool withList;
        std::string proposed;
    } rows[] = {
        {"empty, no list", "", false, "untitled"},
        {"empty", "", true, "untitled.psd"},
        {"name without extension", "/x/bild", true, "bild.psd"},
        {"name with another extension", "/x/bild.png", true, "bild.png"},
        {"name, no list", "/x/bild", false, "bild"},
    };
    for (const auto& row : rows) {
        zCFileDlg dialog;
        zCFRef file(Utf8(row.path));
        EXPECT_EQ(dialog.RunSaveDialog(file, row.withList ? &list : nullptr), kHandledResult) << row.what;
        EXPECT_EQ(dialogs.saves.back().name, row.proposed) << row.what;
        EXPECT_EQ(dialogs.saves.back().types.empty(), !row.withList) << row.what;
        EXPECT_EQ(file.GetPath().ToUTF8(), row.path) << "a cancelled dialog leaves the reference";
    }
}

TEST_F(FileDlgTest, PopupChoicesSwapTheTypedExtension) {
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    list.AddRecord(kBrushType, Utf8("Brush"), Utf8(".BRS"), zFourCharCode("BRSH"));
    list.SetSelectedType(ePhotoshopFile);
    const struct {
        const char* what;
        std::string typed;
        std::vector<int32_t> picks;
        std::vector<std::string> names;
    } rows[] = {
        {"swap", "bild.psd", {1}, {"bild.png"}},
        {"case ignored", "BILD.PSD", {1}, {"BILD.png"}},
        {"back and forth", "bild.psd", {1, 0}, {"bild.png", "bild.psd"}},
        {"other ending kept", "bild.jpg", {1}, {"bild.jpg.png"}},
        {"name no longer than the extension", ".psd", {1}, {".psd.png"}},
        {"new extension in lower case", "tip.psd", {2}, {"tip.brs"}},
        {"all files item counts as the last", "tip.psd", {3, 0}, {"tip.brs", "tip.psd"}},
    };
    for (const auto& row : rows) {
        dialogs.script.push_back({DialogAnswer::kCancelled, {}, row.typed, row.picks, {}});
        zCFileDlg dialog;
        zCFRef file;
        dialog.RunSaveDialog(file, &list);
        EXPECT_EQ(dialogs.names, row.names) << row.what;
    }
    zCFileDlg noList;
    zCString name = Utf8("bild.psd");
    noList.SaveEventProc(2, name);
    EXPECT_EQ(name.ToUTF8(), "bild.psd") << "without a list only the item changes";
    EXPECT_EQ(noList.currentItem, 2);
}

TEST_F(FileDlgTest, SaveAnswerSetsTheReferenceAndTheChosenType) {
    fs::create_directory(folder.File("out"));
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    list.SetSelectedType(ePhotoshopFile);
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("out"), "", {1}, {}});
    zCFileDlg dialog;
    zCFRef file(Utf8(folder.File("start.psd")));
    EXPECT_EQ(dialog.RunSaveDialog(file, &list), kSuccess);
    EXPECT_EQ(file.GetPath().ToUTF8(), folder.File("out/start.png"));
    EXPECT_EQ(list.selected, eFileType(kPngExporter));
    EXPECT_EQ(file.typeCode, list.GetTypeOSType(eFileType(kPngExporter)));
    EXPECT_EQ(dialogs.saves.back().startFolder, folder.Path()) << "the start file is missing: its folder";

    // A preselected type that is not offered: the first item is selected and written back.
    list.SetSelectedType(eTextFile);
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("out"), "a:b", {}, {}});
    zCFRef other;
    EXPECT_EQ(dialog.RunSaveDialog(other, &list), kSuccess);
    EXPECT_EQ(dialogs.saves.back().selectedType, 0);
    EXPECT_EQ(list.selected, ePhotoshopFile);
    EXPECT_EQ(other.GetPath().ToUTF8(), folder.File("out/a:b.psd")) << "the typed name is kept whole";

    const struct {
        const char* what;
        DialogAnswer answer;
        std::string folder, typed;
        zResult result;
    } failures[] = {
        {"cancelled", DialogAnswer::kCancelled, "", "", kHandledResult},
        {"failed", DialogAnswer::kFailed, "", "", kCreateObjectError},
        {"no folder", DialogAnswer::kChosen, "", "x.psd", kHandledResult},
        {"folder gone", DialogAnswer::kChosen, folder.File("gone"), "x.psd", kCreateObjectError},
    };
    for (const auto& row : failures) {
        dialogs.script.push_back({row.answer, row.folder, row.typed, {}, {}});
        list.SetSelectedType(ePhotoshopFile);
        zCFRef kept(Utf8("/keep/me.psd"));
        EXPECT_EQ(dialog.RunSaveDialog(kept, &list), row.result) << row.what;
        EXPECT_EQ(kept.GetPath().ToUTF8(), "/keep/me.psd") << row.what;
        EXPECT_EQ(list.selected, ePhotoshopFile) << row.what;
    }
}

}  // namespace
