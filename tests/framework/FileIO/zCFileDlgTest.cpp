/*
 * Runs the open and save dialogs against a scripted fake of the host's dialogs. A test pushes an
 * answer onto the fake's script and runs the dialog. It then compares the request the fake
 * recorded with what came back in the caller's path, reference and type list. A dialog run with no
 * answer scripted ends as cancelled, so tests that look only at the request push nothing. The last
 * used folder is static and outlives each dialog, so the test that depends on it sets it per row
 * and clears it at the end.
 */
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
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using host::DialogAnswer;

namespace {

using fileiotest::Utf8;

// No codec is registered for this id. Its name, extension and type code come from AddRecord, so it
// stands for a type that only the list knows.
constexpr eFileType kBrushType = eFileType(0x100);
// Importer ids follow the order of registration in the fixture: PNG is first and JPEG second.
// Swapping the two entries there would swap what these constants mean.
constexpr uint32_t kPngImporter = kFirstImporterType;
constexpr uint32_t kJpegImporter = kFirstImporterType + 1;
// JPEG cannot write, so PNG is the one codec here with an exporter id. The same format therefore
// has two ids, one for open lists and one for save lists.
constexpr uint32_t kPngExporter = kFirstExporterType;

// A PNG codec that reads and writes and a JPEG codec that only reads.
class FileDlgTest : public ::testing::Test {
protected:
    // Takes plain integers so that eFileType values and the importer and exporter ids fit in one
    // braced list. The order given becomes the order of the items, and the save tests rely on that
    // when they pick by index.
    static zCFTypeList& Add(zCFTypeList& list, std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) { EXPECT_EQ(kSuccess, list.types.Add(eFileType(id))); }
        return list;
    }
    // Registered while the fixture is built, before the test body adds any id to a list. An entry
    // may name several extensions separated by commas, and each becomes a pattern of its own.
    FileTypeRegistryScope registry{
        {zFourCharCode("PNGf"), "PNG", "image/png", "png", zFourCharCode("png "), true, true},
        {zFourCharCode("JPEG"), "JPEG", "image/jpeg", "jpg,jpeg", 0, true, false},
    };
    // A new fixture is built for each test, so the script and the recorded requests start out
    // empty.
    host::FakeDialogs dialogs;
    TempFolder folder;
};

// The fake passes the listed files through the dialog's filter and keeps the accepted ones in
// `shown`. q.jpg is hidden because the list holds the PNG importer but not the JPEG one. A name
// such as ".psd" has nothing before its dot and does not count as having that extension, while a
// colon is an ordinary character of a name.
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
    // The first four fields of an answer are the outcome, the chosen file or folder, the typed
    // name and the popup picks.
    dialogs.script.push_back({DialogAnswer::kCancelled, {}, {}, {}, {}});
    // The listing must be in the script before the dialog runs, since the filter is applied during
    // the run.
    for (const auto& row : rows) dialogs.script.front().listed.push_back(row.file);
    zCFileDlg dialog;
    zCString path(u"");
    EXPECT_EQ(dialog.RunOpenDialog(path, &list), kHandledResult);
    for (const auto& row : rows) {
        const bool shown = std::find(dialogs.shown.begin(), dialogs.shown.end(), row.file) != dialogs.shown.end();
        EXPECT_EQ(shown, row.shown) << row.file;
    }
    // A true second argument marks a folder. The name ends in .jpg, which is hidden as a file
    // above, so only the folder flag can explain the 1.
    EXPECT_EQ(dialog.OpenFilterProc(Utf8("/d/folder.jpg"), true), 1) << "folders are always offered";
}

// No list and a list containing eAllFiles both accept everything, even next to a narrower type. An
// empty list is not the same as no list: it accepts nothing. The filter is called directly here,
// with the list set by hand instead of by RunOpenDialog.
TEST_F(FileDlgTest, OpenFilterWithoutAListOrWithAllFilesOffersEverything) {
    zCFTypeList all;
    Add(all, {eAllFiles, ePhotoshopFile});
    zCFTypeList empty;
    // The cast is required: a braced range needs one element type, and a bare nullptr would not
    // match the pointer next to it.
    for (zCFTypeList* list : {static_cast<zCFTypeList*>(nullptr), &all}) {
        zCFileDlg dialog;
        dialog.typeList = list;
        for (const char* file : {"/d/a.psd", "/d/q.jpg", "/d/readme"}) EXPECT_EQ(dialog.OpenFilterProc(Utf8(file), false), 1) << file;
    }
    zCFileDlg dialog;
    dialog.typeList = &empty;
    EXPECT_EQ(dialog.OpenFilterProc(Utf8("/d/a.psd"), false), 0) << "a list without entries offers no file";
}

// The path is both input and output. Going in, it decides the start folder; coming out, it changes
// only on kSuccess. In the "gone" row the user did choose a file, but the file does not exist, so
// the result is kCreateObjectError and the old path stays.
TEST_F(FileDlgTest, OpenAnswersTheChosenFileAndStartsInThePathsFolder) {
    fs::create_directory(folder.File("sub"));
    std::ofstream(folder.File("sub/old.psd")) << "x";
    // This file has to exist, because a chosen file that is missing is answered with an error.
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
        {"no memory", DialogAnswer::kNoMemory, "", kOutOfMemory, folder.File("sub/old.psd")},
        {"gone", DialogAnswer::kChosen, folder.File("gone.psd"), kCreateObjectError, folder.File("sub/old.psd")},
    };
    for (const auto& row : rows) {
        dialogs.script.push_back({row.answer, row.chosen, {}, {}, {}});
        zCFileDlg dialog;
        // Built anew for each row, since the successful row overwrites it.
        zCString path = Utf8(folder.File("sub/old.psd"));
        EXPECT_EQ(dialog.RunOpenDialog(path, nullptr), row.result) << row.what;
        EXPECT_EQ(path.ToUTF8(), row.after) << row.what;
        EXPECT_EQ(dialogs.opens.back().startFolder, folder.File("sub")) << row.what;
        EXPECT_FALSE(dialogs.opens.back().showFile) << "no list, no filter";
    }
}

// The start folder is the first that exists of the path's folder, the last used one, Pictures and
// home. The file itself need not exist: art/new.png still starts in art. For gone/p.kvp the folder
// is missing, so the search moves on to "used".
TEST_F(FileDlgTest, DialogsStartInThePathsFolderElseTheLastUsedElsePicturesElseHome) {
    // bare/home is deliberately left without a Pictures folder, so the last row has to fall
    // through to home itself.
    for (const char* sub : {"home", "home/Pictures", "bare/home", "used", "art"}) fs::create_directories(folder.File(sub));
    std::ofstream(folder.File("art/p.kvp")) << "x";
    // Points at a folder that is not created, so the user directory settings of the machine
    // running the test cannot name another pictures folder.
    ScopedEnv config("XDG_CONFIG_HOME", folder.File("config").c_str());
    const struct {
        const char* what;
        std::string start, last, home, expected;
    } rows[] = {
        {"the painting's folder", folder.File("art/p.kvp"), folder.File("used"), folder.File("home"), folder.File("art")},
        {"a new file in the painting's folder", folder.File("art/new.png"), "", folder.File("home"), folder.File("art")},
        {"a bare name: the last folder", "untitled.kvp", folder.File("used"), folder.File("home"), folder.File("used")},
        {"a folder that is gone: the last folder", folder.File("gone/p.kvp"), folder.File("used"), folder.File("home"),
         folder.File("used")},
        {"nothing used yet: pictures", "untitled.kvp", "", folder.File("home"), folder.File("home/Pictures")},
        {"no pictures: home", "", "", folder.File("bare/home"), folder.File("bare/home")},
    };
    for (const auto& row : rows) {
        ScopedEnv home("HOME", row.home.c_str());
        // Set before both dialogs of a row. Neither is given an answer, so the open run leaves the
        // value as it was for the save run.
        zCFileDlg::lastFolder = row.last;
        zCFileDlg open;
        zCString path = Utf8(row.start);
        (void)open.RunOpenDialog(path, nullptr);  // the scripted dialog may be cancelled: what it showed is checked
        EXPECT_EQ(dialogs.opens.back().startFolder, row.expected) << row.what;
        zCFileDlg save;
        zCFRef file(Utf8(row.start));
        (void)save.RunSaveDialog(file, nullptr);  // the scripted dialog may be cancelled: what it showed is checked
        EXPECT_EQ(dialogs.saves.back().startFolder, row.expected) << row.what;
    }
    // A chosen file makes its folder the last one used, for open and save alike.
    zCFileDlg::lastFolder.clear();
    // For an open answer the second field is the chosen file, and its parent becomes the last
    // folder. For a save answer the same field is the folder itself and the name follows
    // separately.
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("art/p.kvp"), {}, {}, {}});
    zCFileDlg open;
    zCString none(u"");
    ASSERT_EQ(open.RunOpenDialog(none, nullptr), kSuccess);
    EXPECT_EQ(zCFileDlg::lastFolder, folder.File("art"));
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("used"), "x.png", {}, {}});
    zCFileDlg save;
    zCFRef file;
    ASSERT_EQ(save.RunSaveDialog(file, nullptr), kSuccess);
    EXPECT_EQ(zCFileDlg::lastFolder, folder.File("used"));
    // The value is static, so without this a later test in the same process would inherit a folder
    // of this test's temporary directory.
    zCFileDlg::lastFolder.clear();
}

// An open dialog has one filter. Its name is that of the selected type, but its patterns are those
// of all entries together: PSD, PNG and JPEG give four patterns, as JPEG has two extensions. An
// eAllFiles entry empties the patterns, which means no restriction, and leaves the name alone.
TEST_F(FileDlgTest, EveryFilterListsWhatItNames) {
    zCFTypeList painting;
    painting.AddRecord(kBrushType, Utf8("Kelvran Painting"), Utf8(".kvp"), zFourCharCode("KVPT"));
    EXPECT_EQ(kSuccess, painting.SetSelectedType(kBrushType));
    zCFTypeList images;
    Add(images, {ePhotoshopFile, kPngImporter, kJpegImporter});
    EXPECT_EQ(kSuccess, images.SetSelectedType(ePhotoshopFile));
    zCFTypeList all;
    Add(all, {ePhotoshopFile, eAllFiles});
    const struct {
        const char* what;
        zCFTypeList* list;
        std::string name;
        std::vector<std::string> patterns;
    } rows[] = {
        {"painting", &painting, "Kelvran Painting", {"*.kvp"}},
        {"images", &images, "Photoshop PSD", {"*.psd", "*.png", "*.jpg", "*.jpeg"}},
        {"all files", &all, "Photoshop PSD", {}},
    };
    for (const auto& row : rows) {
        zCFileDlg dialog;
        zCString path(u"");
        (void)dialog.RunOpenDialog(path, row.list);  // the scripted dialog may be cancelled: what it showed is checked
        EXPECT_EQ(dialogs.opens.back().filterName, row.name) << row.what;
        EXPECT_EQ(dialogs.opens.back().filterPatterns, row.patterns) << row.what;
    }
    // Each save item lists its own type's files; all files list every file.
    zCFTypeList save;
    // A save dialog has one set of patterns for each popup item, in list order. The third set is
    // empty for eAllFiles, and the added record follows it.
    Add(save, {ePhotoshopFile, kPngExporter, eAllFiles});
    save.AddRecord(kBrushType, Utf8("Brush"), Utf8(".brs"), zFourCharCode("BRSH"));
    zCFileDlg dialog;
    zCFRef file;
    (void)dialog.RunSaveDialog(file, &save);  // the scripted dialog may be cancelled: what it showed is checked
    EXPECT_EQ(dialogs.saves.back().typePatterns,
              (std::vector<std::vector<std::string>>{{"*.psd"}, {"*.png"}, {}, {"*.brs"}}));
}

// An extension typed by the user wins over the popup if an offered type has it, whatever its case.
// Otherwise the selected type's extension is appended, not swapped in: notes.txt becomes
// notes.txt.psd because no item has txt. The type that results is written back to the list and
// sets the reference's type code.
TEST_F(FileDlgTest, ATypedExtensionOfAnOfferedTypeChoosesItElseTheChosenTypesIsAdded) {
    fs::create_directory(folder.File("out"));
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    const struct {
        const char* what;
        std::string typed;
        std::string written;
        eFileType type;
    } rows[] = {
        {"png typed over the psd item", "export1.png", "export1.png", eFileType(kPngExporter)},
        {"upper case", "EXPORT1.PNG", "EXPORT1.PNG", eFileType(kPngExporter)},
        {"no extension", "export1", "export1.psd", ePhotoshopFile},
        {"an extension no item has", "notes.txt", "notes.txt.psd", ePhotoshopFile},
        {"the item's own", "export1.psd", "export1.psd", ePhotoshopFile},
    };
    for (const auto& row : rows) {
        // An earlier row may have moved the selection to PNG, so each row starts from PSD again.
        EXPECT_EQ(kSuccess, list.SetSelectedType(ePhotoshopFile));
        dialogs.script.push_back({DialogAnswer::kChosen, folder.File("out"), row.typed, {}, {}});
        zCFileDlg dialog;
        zCFRef file;
        ASSERT_EQ(dialog.RunSaveDialog(file, &list), kSuccess) << row.what;
        EXPECT_EQ(file.GetPath().ToUTF8(), folder.File("out/" + row.written)) << row.what;
        EXPECT_EQ(list.selected, row.type) << row.what;
        EXPECT_EQ(file.typeCode, list.GetTypeOSType(row.type)) << row.what;
    }
}

// Import ids are dropped because they cannot be written, which leaves four of the six entries. PNG
// export is the fifth entry of the list but item 1 of the popup, so the two indexes must not be
// mixed up. Registered types get their pattern added to the label, while an added record shows its
// own name unchanged.
TEST_F(FileDlgTest, SavePopupOffersTheWritableTypesAndOwnRecords) {
    zCFTypeList list;
    Add(list, {kPngImporter, ePhotoshopFile, kJpegImporter, kPngExporter, eTextFile});
    list.AddRecord(kBrushType, Utf8("Brush"), Utf8(".brs"), zFourCharCode("BRSH"));
    EXPECT_EQ(kSuccess, list.SetSelectedType(eFileType(kPngExporter)));
    list.allFilesItem = 0;
    // The PNG label is built from the registry's name, so the expected text follows whatever name
    // the exporter is given there.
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
    // itemTypes turns a popup index back into a type. The size is asserted first because the loop
    // below reads the array by index.
    ASSERT_EQ(dialog.itemTypes.size, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(dialog.itemTypes.data[i], offered[i]) << i;
}

// The proposal is the last part of the path, or "untitled" if the path is empty. The selected
// type's extension is added only if the name has none, so bild.png stays although PSD is selected.
// Without a list there is no extension to add and no popup.
TEST_F(FileDlgTest, SaveProposesANameWithTheSelectedTypesExtension) {
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    EXPECT_EQ(kSuccess, list.SetSelectedType(ePhotoshopFile));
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

// Each pick renames the typed file at once. If the name ends with the extension of the item being
// left, that ending is replaced; otherwise the new one is appended, so bild.jpg becomes
// bild.jpg.png. A name that is nothing but the extension is also appended to, as a swap would
// leave no stem. With three items, index 3 lies past the end and counts as index 2.
TEST_F(FileDlgTest, PopupChoicesSwapTheTypedExtension) {
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    list.AddRecord(kBrushType, Utf8("Brush"), Utf8(".BRS"), zFourCharCode("BRSH"));
    EXPECT_EQ(kSuccess, list.SetSelectedType(ePhotoshopFile));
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
        (void)dialog.RunSaveDialog(file, &list);  // the scripted dialog may be cancelled: what it showed is checked
        // The names are compared as a whole with this row's picks, so they cover the latest run
        // only.
        EXPECT_EQ(dialogs.names, row.names) << row.what;
    }
    zCFileDlg noList;
    zCString name = Utf8("bild.psd");
    // Called without running a dialog, so no list is set: the index is stored as given, with no
    // limit applied.
    noList.SaveEventProc(2, name);
    EXPECT_EQ(name.ToUTF8(), "bild.psd") << "without a list only the item changes";
    EXPECT_EQ(noList.currentItem, 2);
}

TEST_F(FileDlgTest, SaveAnswerSetsTheReferenceAndTheChosenType) {
    fs::create_directory(folder.File("out"));
    zCFTypeList list;
    Add(list, {ePhotoshopFile, kPngExporter});
    EXPECT_EQ(kSuccess, list.SetSelectedType(ePhotoshopFile));
    // The typed name is empty, so the proposed start.psd stays, and picking item 1 turns it into
    // start.png. The folder comes from the answer, not from the reference passed in.
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("out"), "", {1}, {}});
    zCFileDlg dialog;
    zCFRef file(Utf8(folder.File("start.psd")));
    EXPECT_EQ(dialog.RunSaveDialog(file, &list), kSuccess);
    EXPECT_EQ(file.GetPath().ToUTF8(), folder.File("out/start.png"));
    EXPECT_EQ(list.selected, eFileType(kPngExporter));
    EXPECT_EQ(file.typeCode, list.GetTypeOSType(eFileType(kPngExporter)));
    EXPECT_EQ(dialogs.saves.back().startFolder, folder.Path()) << "the start file is missing: its folder";

    // A preselected type that is not offered: the first item is selected and written back.
    EXPECT_EQ(kSuccess, list.SetSelectedType(eTextFile));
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
        {"no memory", DialogAnswer::kNoMemory, "", "", kOutOfMemory},
        {"no folder", DialogAnswer::kChosen, "", "x.psd", kHandledResult},
    };
    for (const auto& row : failures) {
        dialogs.script.push_back({row.answer, row.folder, row.typed, {}, {}});
        EXPECT_EQ(kSuccess, list.SetSelectedType(ePhotoshopFile));
        zCFRef kept(Utf8("/keep/me.psd"));
        EXPECT_EQ(dialog.RunSaveDialog(kept, &list), row.result) << row.what;
        EXPECT_EQ(kept.GetPath().ToUTF8(), "/keep/me.psd") << row.what;
        EXPECT_EQ(list.selected, ePhotoshopFile) << row.what;
    }

    // A folder that is gone is still the one chosen: the save into it tells why it failed.
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("gone"), "x.psd", {}, {}});
    zCFRef gone;
    EXPECT_EQ(dialog.RunSaveDialog(gone, &list), kSuccess);
    EXPECT_EQ(gone.GetPath().ToUTF8(), folder.File("gone/x.psd"));
}

}  // namespace
