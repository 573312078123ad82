// The main backdrop's file commands on the application with scripted dialogs: what is
// saved, opened, imported and exported, when the save prompt decides first, and what
// the user is told.

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/file/FileReports.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/file/PaintingPictures.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/undo/CPaintUndo.h"
#include "framework/FileIO/zCFileDlg.h"
#include "framework/core/app/zCProgress.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/shell/ShellEntry.h"
#include "framework/shell/WindowDrops.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/DiskFull.h"
#include "tests/support/RefusedWrites.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FixedMemory.h"
#include "tests/support/PaintHarness.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"
#include "tests/support/ProgressStartListener.h"
#include "tests/support/BackdropProbe.h"
#include "tests/support/FailAtStream.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/RecordingBackbone.h"

namespace filecommands {

// What the user is told about a file: could not be opened / saved, and the reasons.
constexpr uint32_t kCannotOpen = 0xB2D06140;
constexpr uint32_t kCannotSave = 0xB2D06141;
constexpr uint32_t kNotPainting = 0xB2D06143;
constexpr uint32_t kDamaged = 0xB2D06144;
constexpr uint32_t kPermissionDenied = 0xB2D06145;
constexpr uint32_t kDiskFull = 0xB2D06146;
constexpr uint32_t kUnsupportedType = 0xB2D06147;
constexpr uint32_t kNoSuchFile = 0xB2D06148;
constexpr uint32_t kWriteError = 0xB2D06170;
constexpr uint32_t kTooLarge = 0xB2D06171;
constexpr uint32_t kNoMemory = 0xB2D06149;
constexpr uint32_t kDecodeTooLarge = 0xB2D06281;
constexpr uint32_t kReadOnlyDisk = 0xB2D061A8;
constexpr uint32_t kTooLargeForPlace = 0xB2D06320;
constexpr uint32_t kNoFolder = 0xB2D06321;
constexpr uint32_t kFolderThere = 0xB2D06322;
constexpr uint32_t kNotRegularFile = 0xB2D06323;
constexpr uint32_t kOtherLanguage = 0xB2D05E0E;
// The alert titles "The file could not be opened." and "... written.".
constexpr uint32_t kOpenTitle = 110010;
constexpr uint32_t kWriteTitle = 110012;
constexpr uint32_t kRedoFailedText = 0xB2D06204;

// The commands that ask for a file to open, and what each tells when its dialog
// cannot be shown.
const struct {
    const char* name;
    zResult (*run)(CPGXBackdrop&);
    uint32_t failed;
} kOpenDialogDoors[] = {
    {"open painting", [](CPGXBackdrop& b) { return b.OpenPainting(nullptr, 1); }, 0xB2D05F2F},
    {"open image", [](CPGXBackdrop& b) { return b.OpenImageFile(1); }, 0xB2D05F2F},
    {"import image", [](CPGXBackdrop& b) { return b.ImportImage(); }, 0xB2D05F2F},
    {"reference image", [](CPGXBackdrop& b) { return b.OpenReferenceImage(nullptr); }, 0xB2D05E16},
};

zCString FilesUtf(const std::string& text) {
    zCString s;
    s.AssignUTF8(text);
    return s;
}

// Stands in for the application's backbone while it lives: records every message (and
// the file of every painting request), answers each id as the test says and fills the
// unsaved-changes and project queries.
class FilesBackbone : public RecordingBackbone {
public:
    FilesBackbone() { EXPECT_EQ(kSuccess, project.file.SetPath(zCString(u"/paintings/old.kvp"))); }

    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        RecordingBackbone::HandleMessage(id, sender, param, set);
        if ((id == kMsgOpenPainting || id == kMsgSavePainting) && param)
            paths.push_back(kMsgOpenPainting.Arg(param)->file.GetPathString().ToUTF8());
        if (id == kMsgProjectModified && !set) *kMsgProjectModified.Arg(param) = modified;
        if (id == kMsgProjectInfo && !set) *kMsgProjectInfo.QueryArg(param) = &project;
        const auto found = answers.find(id);
        return found == answers.end() ? 0 : found->second;
    }

    std::vector<std::string> paths;
    std::map<uint32_t, int32_t> answers;
    int32_t modified = 0;
    CProjectInfo project;
};

// A stencil the test's store hands out.
class FilesStencil : public CStencilHandle, public zCCmdTarget {
public:
    explicit FilesStencil(CImage8* image) : image(image) {}
    zResult Save(zCStream*, int32_t) override { return kSuccess; }
    zResult Load(zCStream*, int64_t) override { return kSuccess; }
    zResult Rebuild(int32_t) override { return kSuccess; }
    void StartFadeOut() override {}
    int32_t IsVisible() override { return 1; }
    void SetVisible(int32_t, int32_t) override {}
    void HideCompanion(int32_t) override {}
    void RemoveWithCompanion() override {}
    int32_t GetId() override { return 1; }
    void SetId(int32_t) override {}
    int32_t GetShownOnce() override { return 0; }
    void SetShownOnce(int32_t) override {}
    std::unique_ptr<CImage8> image;
};

// Makes image stencils (owning them), or refuses every one (letting the image go).
class FilesStencilStore : public CStencilStore {
public:
    void ConstrainPoint(zCFPoint&) override {}
    zResult ConstrainStroke(const zCFPoint&, zCArray<zCFPoint>&) override { return kSuccess; }
    zResult AttachView(CWidget*) override { return kSuccess; }
    zResult AddStencil(const zCString&) override { return kSuccess; }
    void FreeStencilImages() override {}
    int32_t HandleMessage(uint32_t, zCCmdTarget*, int64_t, int32_t) override { return 0; }
    CStencilHandle* AddImageStencil(CImage8* image, int32_t kind, int32_t style, const zCPoint& position) override {
        if (refuse) {
            delete image;
            return nullptr;
        }
        kinds.push_back(kind);
        styles.push_back(style);
        positions.push_back(position);
        stencils.push_back(std::make_unique<FilesStencil>(image));
        return stencils.back().get();
    }
    bool refuse = false;
    std::vector<int32_t> kinds;
    std::vector<int32_t> styles;
    std::vector<zCPoint> positions;
    std::vector<std::unique_ptr<FilesStencil>> stencils;
};

class StencilFactory : public startuptest::FakePaneFactory {
public:
    CStencilStore* MakeStencilStore() override { return new FilesStencilStore(); }
};

class FileCommandsTest : public startuptest::StartupTest {
protected:
    void SetUp() override {
        factory.missing = {CPaneKind::kAutoUpdate};
        ASSERT_EQ(Start(), kSuccess);
        backdrop = Backdrop();
        ASSERT_NE(backdrop, nullptr);
        factory.log.clear();
        alerts.shown.clear();
    }

    // A PNG file of the size in the documents folder.
    std::string WriteImage(const std::string& name, int32_t width, int32_t height) {
        CImage image(width, height);
        const std::string path = docs.File(name);
        EXPECT_EQ(SaveImageToPathString(FilesUtf(path), image, zCString(u"PNG")), kSuccess);
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = docs.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A small PNG file whose header declares width x height; its path.
    std::string Declaring(int32_t width, int32_t height) {
        const std::string small = ReadBytes(WriteImage("small.png", 4, 4));
        const std::vector<uint8_t> bytes = pngheader::WithDeclaredSize(
            std::vector<uint8_t>(small.begin(), small.end()), uint32_t(width), uint32_t(height));
        const std::string name = "declaring-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
        return WriteBytes(name, std::string(bytes.begin(), bytes.end()));
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> DocsFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(docs.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Exports the painting as a Photoshop file of the name in the documents folder,
    // choosing the type from the export dialog's popup.
    void ExportPhotoshop(const std::string& name) {
        ASSERT_EQ(backdrop->ExportImage(), kSuccess) << "cancelled, to learn the popup";
        int32_t photoshop = -1;
        for (size_t i = 0; i < dialogs.saves.back().types.size(); ++i)
            if (dialogs.saves.back().types[i].find(".psd") != std::string::npos) photoshop = static_cast<int32_t>(i);
        ASSERT_GE(photoshop, 0);
        dialogs.script.push_back({host::DialogAnswer::kChosen, docs.Path(), name, {photoshop}, {}});
        ASSERT_EQ(backdrop->ExportImage(), kSuccess);
    }
    void ChooseOpen(const std::string& path) {
        dialogs.script.push_back({host::DialogAnswer::kChosen, path, {}, {}, {}});
    }
    void ChooseSave(const std::string& name) {
        dialogs.script.push_back({host::DialogAnswer::kChosen, docs.Path(), name, {}, {}});
    }
    std::string Text(uint32_t id) { return app.GetStringTable()->GetStringField(id, 0).ToUTF8(); }
    // The alert text refusing a change past a limit, its number in place.
    std::string LimitText(uint32_t id, int32_t limit) {
        std::string text = Text(id);
        const size_t at = text.find("^1");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(limit));
        return text;
    }
    // The text telling that the file could not be opened or saved, and why.
    std::string Told(const std::string& name, uint32_t what, uint32_t why) {
        std::string text = Text(what);
        text.replace(text.find("^2"), 2, Text(why));
        text.replace(text.find("^1"), 2, name);
        return text;
    }
    // The painting the real backbone holds now, made small so that writing it is quick.
    void NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"small"), zCString(u""), 0);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
    }
    CProjectInfo& Project() { return app.GetBackbone()->GetProject(); }
    // Saves the painting as `name`.kvp in the documents folder and opens it again over
    // a new painting.
    void SaveAndReopen(const std::string& name) {
        const zCFRef file(FilesUtf(docs.File(name + ".kvp")));
        CProjectInfo save;
        save.name = FilesUtf(name);
        save.file = file;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &save), kSuccess);
        NewPainting(30, 20);
        CProjectInfo open;
        open.file = file;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &open), kSuccess);
    }

    // Open Recent as the menu reads it.
    static std::vector<std::string> Recent() {
        int32_t count = 0;
        Query(MsgTo::kBackbone, kMsgRecentFileCount, nullptr, &count);
        std::vector<std::string> paths;
        for (int32_t i = 0; i < count; ++i) {
            CRecentFileQuery query{i, zCString()};
            Query(MsgTo::kBackbone, kMsgRecentFileAt, nullptr, &query);
            paths.push_back(query.path.ToUTF8());
        }
        return paths;
    }
    static std::string Title() {
        CWindowBase* window = GetCurrentWindowGlobal();
        return window ? window->GetTitle().ToUTF8() : std::string();
    }
    size_t Shown(CPaneKind kind) const {
        const std::string shown = "pane" + std::to_string(static_cast<int32_t>(kind)) + " show";
        return std::count_if(factory.log.begin(), factory.log.end(),
                             [&](const std::string& line) { return line.rfind(shown, 0) == 0; });
    }

    CPGXBackdrop* backdrop = nullptr;
    host::FakeDialogs dialogs;
    TempFolder docs;
};

}  // namespace filecommands

using filecommands::FileCommandsTest;

TEST_F(FileCommandsTest, SaveWithoutChangesDoesNothingWhileSaveAsAlwaysAsks) {
    NewPainting(60, 40);
    ChooseSave("first.kvp");
    ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(dialogs.saves[0].name, "small.kvp");
    const std::string saved = docs.File("first.kvp");
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(Project().file.GetPathString().ToUTF8(), saved);
    EXPECT_EQ(Project().modified, 0);
    const auto written = std::filesystem::last_write_time(saved);

    ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
    EXPECT_EQ(dialogs.saves.size(), 1u);
    EXPECT_EQ(std::filesystem::last_write_time(saved), written);

    // Save As asks even without changes; the user's cancel is no failure.
    ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    ASSERT_EQ(dialogs.saves.size(), 2u);
    EXPECT_EQ(dialogs.saves[1].name, "first.kvp");
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(DocsFiles(), std::vector<std::string>{"first.kvp"});
}

TEST_F(FileCommandsTest, SaveWithChangesWritesToThePaintingsOwnFileWithoutAsking) {
    filecommands::FilesBackbone backbone;
    backbone.project.name = zCString(u"old");
    backbone.project.modified = 1;
    ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
    ASSERT_EQ(backbone.With(kMsgSavePainting).size(), 1u);
    EXPECT_EQ(backbone.paths, std::vector<std::string>{"/paintings/old.kvp"});
    EXPECT_TRUE(dialogs.saves.empty());

    // A failing save is told with the file's name and why.
    backbone.answers[kMsgSavePainting] = kStreamError;
    ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].text, Told("old.kvp", filecommands::kCannotSave, filecommands::kNoFolder));
}

TEST_F(FileCommandsTest, OpeningOverUnsavedChangesAsksFirstAndOpensThePendingFileOnce) {
    filecommands::FilesBackbone backbone;
    backbone.modified = 1;
    const zCFRef wanted(zCString(u"/paintings/wanted.kvp"));
    ASSERT_EQ(backdrop->OpenPainting(&wanted, 0), kSuccess);
    EXPECT_TRUE(backbone.With(kMsgOpenPainting).empty());
    EXPECT_EQ(BackdropProbe(backdrop).pendingAction, 1);
    // The save prompt was shown for action 1.
    ASSERT_FALSE(factory.log.empty());
    EXPECT_EQ(factory.log.back(), "pane4 show 11 1");

    // The prompt answered: the pending file opens, once.
    ASSERT_EQ(backdrop->OpenPainting(nullptr, 1), kSuccess);
    ASSERT_EQ(backbone.With(kMsgOpenPainting).size(), 1u);
    EXPECT_EQ(backbone.paths, std::vector<std::string>{"/paintings/wanted.kvp"});
    ASSERT_EQ(backdrop->OpenPainting(nullptr, 1), kSuccess);
    EXPECT_EQ(backbone.With(kMsgOpenPainting).size(), 1u);
    EXPECT_EQ(dialogs.opens.size(), 1u);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(FileCommandsTest, AnOpenCancelledAtThePromptForgetsItsFile) {
    filecommands::FilesBackbone backbone;
    backbone.modified = 1;
    const zCFRef wanted(zCString(u"/paintings/wanted.kvp"));
    ASSERT_EQ(backdrop->OpenPainting(&wanted, 0), kSuccess);
    ASSERT_EQ(backdrop->HandleMessage(kMsgSavePromptCancel, nullptr, 1, 1), 0);

    // A later Open, the painting unchanged now, asks which file instead of opening the
    // one the cancelled open named.
    backbone.modified = 0;
    ASSERT_EQ(backdrop->OpenPainting(nullptr, 0), kSuccess);
    EXPECT_EQ(dialogs.opens.size(), 1u);
    EXPECT_TRUE(backbone.With(kMsgOpenPainting).empty());
}

TEST_F(FileCommandsTest, AFailedOpenNamesTheFileAndWhyAndKeepsThePainting) {
    using namespace filecommands;
    NewPainting(60, 40);
    ChooseSave("whole.kvp");
    ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    const std::string whole = ReadBytes(docs.File("whole.kvp"));
    ASSERT_GT(whole.size(), 200u);
    const std::string cut = WriteBytes("cut.kvp", whole.substr(0, whole.size() / 2));
    const std::string header = whole.substr(0, whole.find('\n') + 1);
    const std::string otherLanguage = WriteBytes("autre.kvp", header + "Peintre\n" + std::string("\0\5\2\0", 4));
    const std::string notes = WriteBytes("notes.kvp", "these are words, not a painting");
    NewPainting(70, 50);
    const struct {
        const char* name;
        std::string path;
        uint32_t why;
    } rows[] = {
        {"cut short", cut, kDamaged},
        {"no painting file", notes, kNotPainting},
        {"another language", otherLanguage, kOtherLanguage},
        {"missing", docs.File("gone.kvp"), kNoSuchFile},
    };
    for (const auto& row : rows) {
        alerts.shown.clear();
        const zCFRef file(FilesUtf(row.path));
        EXPECT_EQ(backdrop->OpenPainting(&file, 1), kSuccess) << row.name;
        ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
        EXPECT_EQ(alerts.shown[0].title, Text(kOpenTitle)) << row.name;
        const std::string name = std::filesystem::path(row.path).filename().string();
        EXPECT_EQ(alerts.shown[0].text, Told(name, kCannotOpen, row.why)) << row.name;
        EXPECT_EQ(Project().width, 70) << row.name;
        EXPECT_EQ(Project().name.ToUTF8(), "small") << row.name;
        EXPECT_EQ(app.GetBackbone()->GetCanvas()->width, 70) << row.name;
    }
}

TEST_F(FileCommandsTest, AnImageChosenInOpenOpensAsANewPainting) {
    NewPainting(60, 40);
    ChooseOpen(WriteImage("scan.png", 80, 64));
    ASSERT_EQ(backdrop->OpenPainting(nullptr, 1), kSuccess);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(Project().width, 80);
    EXPECT_EQ(Project().height, 64);
    EXPECT_EQ(Project().name.ToUTF8(), "scan");
    EXPECT_FALSE(Project().file.IsValid()) << "a save asks where rather than write over the image";
}

TEST_F(FileCommandsTest, TheExportProposesThePaintingsNameInItsFolderAndATypedTypeWins) {
    NewPainting(60, 40);
    ChooseSave("painting1.kvp");
    ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    // Accepted as proposed: the painting's name with the JPEG extension, beside it.
    dialogs.script.push_back({host::DialogAnswer::kChosen, docs.Path(), {}, {}, {}});
    ASSERT_EQ(backdrop->ExportImage(), kSuccess);
    ASSERT_EQ(dialogs.saves.size(), 2u);
    EXPECT_EQ(dialogs.saves[1].name, "painting1.jpg");
    EXPECT_EQ(dialogs.saves[1].startFolder, docs.Path());
    // With "JPEG" still chosen, a name typed with ".png" is written as a PNG.
    dialogs.script.push_back({host::DialogAnswer::kChosen, docs.Path(), "export1.png", {}, {}});
    ASSERT_EQ(backdrop->ExportImage(), kSuccess);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(DocsFiles(), (std::vector<std::string>{"export1.png", "painting1.jpg", "painting1.kvp"}));
    EXPECT_EQ(ReadBytes(docs.File("export1.png")).substr(1, 3), "PNG");
    EXPECT_EQ(ReadBytes(docs.File("painting1.jpg")).substr(0, 2), "\xFF\xD8");
    // The other file dialogs start beside the painting too; the PNG export proposes its name.
    zCFileDlg::lastFolder.clear();
    for (const auto& row : filecommands::kOpenDialogDoors) {
        ASSERT_EQ(row.run(*backdrop), kSuccess) << row.name;
        ASSERT_FALSE(dialogs.opens.empty()) << row.name;
        EXPECT_EQ(dialogs.opens.back().startFolder, docs.Path()) << row.name;
    }
    ASSERT_EQ(backdrop->ExportPNG(0), kSuccess);
    EXPECT_EQ(dialogs.saves.back().name, "painting1.png");
    EXPECT_EQ(dialogs.saves.back().startFolder, docs.Path());
}

TEST_F(FileCommandsTest, AFileThatCannotBeWrittenIsToldWithItsNameAndWhy) {
    using namespace filecommands;
    // A folder where nothing may be made, whoever runs the test.
    const std::string locked = "/sys";
    if (std::ofstream(locked + "/probe.kvp")) GTEST_SKIP() << "files can be made in " << locked;
    NewPainting(60, 40);
    const struct {
        const char* name;
        const char* file;
        zResult (*run)(CPGXBackdrop&);
    } rows[] = {
        {"save", "p.kvp", [](CPGXBackdrop& b) { return b.SavePainting(1, nullptr); }},
        {"export", "e.png", [](CPGXBackdrop& b) { return b.ExportImage(); }},
        {"png export", "l.png", [](CPGXBackdrop& b) { return b.ExportPNG(0); }},
    };
    for (const auto& row : rows) {
        alerts.shown.clear();
        dialogs.script.push_back({host::DialogAnswer::kChosen, locked, row.file, {}, {}});
        EXPECT_EQ(row.run(*backdrop), kSuccess) << row.name;
        ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
        EXPECT_EQ(alerts.shown[0].title, Text(kWriteTitle)) << row.name;
        EXPECT_EQ(alerts.shown[0].text, Told(row.file, kCannotSave, kPermissionDenied)) << row.name;
    }
}

TEST_F(FileCommandsTest, ASaveTheSystemRefusesIsToldWithTheSystemsReasonAndKeepsTheOldFile) {
    using namespace filecommands;
    NewPainting(60, 40);
    const std::string path = WriteBytes("p.kvp", "the previous painting");
    const struct {
        const char* name;
        int error;
        uint32_t why;
    } rows[] = {
        {"disk full", ENOSPC, kDiskFull},         {"quota", EDQUOT, kDiskFull},
        {"no access", EACCES, kPermissionDenied}, {"not permitted", EPERM, kPermissionDenied},
        {"read-only disk", EROFS, kReadOnlyDisk}, {"device error", EIO, kWriteError},
        {"past the file size limit", EFBIG, kTooLargeForPlace},
    };
    auto route = [](zCStream& file, void* context) -> zCStream& {
        auto* failing = static_cast<FailAtStream*>(context);
        failing->SetBase(&file);
        return *failing;
    };
    for (const auto& row : rows) {
        // Part-way through, as a disk fills while the layers are written.
        FailAtStream failing(4000, row.error);
        CProjectInfo request;
        request.name = zCString(u"p");
        request.file = zCFRef(FilesUtf(path));
        const zResult saved = SavePaintingFileThrough(*app.GetBackbone(), request, route, &failing);
        ASSERT_EQ(saved, kStreamError) << row.name;
        ASSERT_TRUE(failing.Failed()) << row.name;
        EXPECT_EQ(FileProblemText(request.file, true, WriteProblem(request.file, saved), saved).ToUTF8(),
                  Told("p.kvp", kCannotSave, row.why))
            << row.name;
        EXPECT_EQ(ReadBytes(path), "the previous painting") << row.name;
        EXPECT_EQ(DocsFiles(), std::vector<std::string>{"p.kvp"}) << row.name;
    }
}

// Every door that writes a file, where no file can be made: a folder that is not there,
// or a folder or a FIFO that has the file's name. The alert says which; what is there
// stays as it was, nothing is left beside it, and nothing waits on the FIFO.
TEST_F(FileCommandsTest, AFileThatCannotBeMadeWhereItGoesIsToldWhatIsThere) {
    using namespace filecommands;
    NewPainting(60, 40);
    const std::string in = docs.File("in");
    enum class Place { kNoFolder, kFolder, kFifo };
    const struct {
        const char* name;
        Place place;
        uint32_t why;
    } places[] = {
        {"no folder", Place::kNoFolder, kNoFolder},
        {"a folder at the name", Place::kFolder, kFolderThere},
        {"a FIFO at the name", Place::kFifo, kNotRegularFile},
    };
    const struct {
        const char* name;
        const char* file;
        bool ownFile;  // the painting's own file, saved there before, is what became the place
        std::function<zResult()> run;
    } doors[] = {
        {"save as", "p.kvp", false,
         [&] {
             dialogs.script.push_back({host::DialogAnswer::kChosen, in, "p.kvp", {}, {}});
             return backdrop->SavePainting(1, nullptr);
         }},
        {"save", "p.kvp", true, [&] { return backdrop->SavePainting(0, nullptr); }},
        {"photoshop file", "p.psd", false,
         [&] {
             const zCFRef file(FilesUtf(in + "/p.psd"));
             return backdrop->SavePainting(0, &file);
         }},
        {"export", "e.png", false,
         [&] {
             dialogs.script.push_back({host::DialogAnswer::kChosen, in, "e.png", {}, {}});
             return backdrop->ExportImage();
         }},
        {"png export", "l.png", false,
         [&] {
             dialogs.script.push_back({host::DialogAnswer::kChosen, in, "l.png", {}, {}});
             return backdrop->ExportPNG(0);
         }},
    };
    for (const auto& place : places) {
        for (const auto& door : doors) {
            SCOPED_TRACE(std::string(door.name) + ", " + place.name);
            std::filesystem::remove_all(in);
            std::filesystem::create_directory(in);
            const std::string target = in + "/" + door.file;
            if (door.ownFile) {
                dialogs.script.push_back({host::DialogAnswer::kChosen, in, door.file, {}, {}});
                ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
                ASSERT_EQ(Project().file.GetPathString().ToUTF8(), target);
                Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
                std::filesystem::remove(target);
            }
            if (place.place == Place::kNoFolder) std::filesystem::remove_all(in);
            if (place.place == Place::kFolder) std::filesystem::create_directory(target);
            if (place.place == Place::kFifo) ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
            alerts.shown.clear();
            EXPECT_EQ(door.run(), kSuccess);
            ASSERT_EQ(alerts.shown.size(), 1u) << "told once";
            EXPECT_EQ(alerts.shown[0].title, Text(kWriteTitle));
            EXPECT_EQ(alerts.shown[0].text, Told(door.file, kCannotSave, place.why));
            if (place.place == Place::kNoFolder) {
                EXPECT_FALSE(std::filesystem::exists(in)) << "no folder is made";
                continue;
            }
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(in))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{door.file}) << "nothing beside it";
            EXPECT_EQ(std::filesystem::status(target).type(), place.place == Place::kFolder
                                                                  ? std::filesystem::file_type::directory
                                                                  : std::filesystem::file_type::fifo);
        }
    }
}

// A save of the painting or of a layer's picture short of memory (every block above 4 kB
// refused, as when the address space left holds no large block): told once as memory,
// and nothing is left in the folder.
TEST_F(FileCommandsTest, ASaveShortOfMemoryIsToldAsMemoryAndLeavesNothingBehind) {
    using namespace filecommands;
    NewPainting(60, 40);
    const struct {
        const char* name;
        const char* file;
        zResult (*run)(CPGXBackdrop&);
        uint32_t title;
        uint32_t text;  // 0: the file not saved for want of memory
    } doors[] = {
        {"save", "base.kvp", [](CPGXBackdrop& b) { return b.SavePainting(1, nullptr); }, kWriteTitle, 0},
        // The layer's image, which memory cannot hold, is not made.
        {"png export", "l.png", [](CPGXBackdrop& b) { return b.ExportPNG(0); }, 110000 + kOutOfMemory, 0xB2D05E41},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        alerts.shown.clear();
        ChooseSave(door.file);
        {
            LargeAllocFails shortOfMemory(4096);
            EXPECT_EQ(door.run(*backdrop), kSuccess);
        }
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, Text(door.title)) << alerts.shown[0].text;
        EXPECT_EQ(alerts.shown[0].text, door.text ? Text(door.text) : Told(door.file, kCannotSave, kNoMemory));
        EXPECT_EQ(DocsFiles(), std::vector<std::string>{});
    }
}

// An export whose encoder cannot write the picture says so, and why where the encoder
// says: a painting wider than WebP holds; nothing is left in the folder.
TEST_F(FileCommandsTest, AnExportTheEncoderCannotWriteIsToldAsAPictureNotWritten) {
    using namespace filecommands;
    constexpr uint32_t kLargerThanType = 0xB2D06460;
    constexpr uint32_t kNotWritten = 0xB2D06461;
    NewPainting(16400, 50);
    ChooseSave("e.webp");
    ASSERT_EQ(backdrop->ExportImage(), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, Text(kWriteTitle));
    EXPECT_EQ(alerts.shown[0].text, Told("e.webp", kCannotSave, kLargerThanType));
    EXPECT_EQ(DocsFiles(), std::vector<std::string>{});
    // An encoder that fails without saying why.
    const zCFRef file(FilesUtf(docs.File("e.jpg")));
    EXPECT_EQ(FileProblemText(file, true, WriteProblem(file, kPictureNotWritten), kPictureNotWritten).ToUTF8(),
              Told("e.jpg", kCannotSave, kNotWritten));
}

// A save past the process's file size limit, with the signal that limit raises ignored
// as the program ignores it: the write fails and is told once as a file too large for
// its place; the old file stays whole, nothing is left beside it, and the painting keeps
// its name, file and unsaved mark. In a child process, whose limit and signal go with it.
TEST_F(FileCommandsTest, ASavePastTheFileSizeLimitIsToldAsTooLargeAndKeepsTheOldFile) {
    using namespace filecommands;
    NewPainting(60, 40);
    ChooseSave("p1.kvp");
    ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    const std::string path = docs.File("p1.kvp");
    const std::string before = ReadBytes(path);
    ASSERT_GT(before.size(), 200u);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    const std::string told = RunInChild([&] {
        IgnoreFileSizeSignal();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = before.size() / 2;
        setrlimit(RLIMIT_FSIZE, &limit);
        alerts.shown.clear();
        (void)backdrop->SavePainting(0, nullptr);
        // What the save told, one alert a line, then the painting's name, file and mark.
        std::string text;
        for (const auto& shown : alerts.shown) text += shown.text + "\n";
        return text + Project().name.ToUTF8() + " " + Project().file.GetPathString().ToUTF8() + " modified " +
               std::to_string(Project().modified);
    });
    EXPECT_EQ(told, Told("p1.kvp", kCannotSave, kTooLargeForPlace) + "\np1 " + path + " modified 1");
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(DocsFiles(), std::vector<std::string>{"p1.kvp"});
}

// Every door that saves, failing at a place where nothing can be made or with the disk
// full part-way through the file: the painting stays known by its own name and file
// (title, Open Recent, unsaved mark, where the next Save As starts), what would have lost
// its work does not go on, and the next Ctrl+S writes the file the title names.
TEST_F(FileCommandsTest, ASaveThatFailsLeavesThePaintingAsItWasAtEveryDoor) {
    using namespace filecommands;
    const std::string locked = "/sys";
    const bool lockedRefuses = !std::ofstream(locked + "/probe.kvp");
    NewPainting(60, 40);
    const zCFRef other(FilesUtf(docs.File("other.kvp")));
    ChooseSave("other.kvp");
    ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    // The save prompt's answer save, for the action it was shown with.
    const auto answerSave = [&](int32_t action) {
        return backdrop->HandleMessage(kMsgSavePromptSave, nullptr, action, 1);
    };
    struct Row {
        const char* name;
        bool untitled;  // the painting has no file yet: its save asks where
        bool diskFull;  // else the place chosen is one where nothing can be made
        std::function<void(const std::string& folder)> door;
    };
    const auto saveAs = [&](const std::string& folder) {
        dialogs.script.push_back({host::DialogAnswer::kChosen, folder, "b.kvp", {}, {}});
        EXPECT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    };
    const auto photoshop = [&](const std::string& folder) {
        const zCFRef file(FilesUtf(folder + "/b.psd"));
        EXPECT_EQ(backdrop->SavePainting(0, &file), kSuccess);
    };
    const auto save = [&](const std::string&) { EXPECT_EQ(backdrop->SavePainting(0, nullptr), kSuccess); };
    // Before the prompt's save, a painting without a file is asked where.
    const auto where = [&](const std::string& folder) {
        if (!Project().file.IsValid())
            dialogs.script.push_back({host::DialogAnswer::kChosen, folder, "b.kvp", {}, {}});
    };
    const auto quit = [&](const std::string& folder) {
        app.Quit();
        ASSERT_EQ(Shown(CPaneKind::kSavePrompt), 1u);
        where(folder);
        EXPECT_EQ(answerSave(0), kSuccess);
    };
    const auto opening = [&](const std::string& folder) {
        EXPECT_EQ(backdrop->OpenPainting(&other, 0), kSuccess);
        where(folder);
        EXPECT_EQ(answerSave(1), kSuccess);
    };
    const auto newPainting = [&](const std::string& folder) {
        EXPECT_EQ(backdrop->ShowNewFilePane(0), kSuccess);
        where(folder);
        EXPECT_EQ(answerSave(2), kSuccess);
    };
    const auto image = [&](const std::string& folder) {
        EXPECT_EQ(backdrop->OpenImageFile(0), kSuccess);
        where(folder);
        EXPECT_EQ(answerSave(3), kSuccess);
    };
    const Row rows[] = {
        {"save as, locked", false, false, saveAs},
        {"save as, disk full", false, true, saveAs},
        {"photoshop file, locked", false, false, photoshop},
        {"photoshop file, disk full", false, true, photoshop},
        {"save, disk full", false, true, save},
        {"quit prompt, locked", true, false, quit},
        {"quit prompt, disk full", false, true, quit},
        {"prompt before an open, disk full", false, true, opening},
        {"prompt before an open, locked", true, false, opening},
        {"prompt before a new painting, disk full", false, true, newPainting},
        {"prompt before an image opens, locked", true, false, image},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.diskFull && !lockedRefuses) continue;
        NewPainting(60, 40);
        if (!row.untitled) {
            ChooseSave("p1.kvp");
            ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
        }
        Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
        const std::string name = Project().name.ToUTF8();
        const std::string file = Project().file.GetPathString().ToUTF8();
        const std::string title = Title();
        const std::vector<std::string> recent = Recent();
        const size_t openDialogs = dialogs.opens.size();
        alerts.shown.clear();
        factory.log.clear();
        {
            std::optional<DiskFull> full;
            if (row.diskFull) full.emplace(500);
            row.door(row.diskFull ? docs.Path() : locked);
        }
        EXPECT_EQ(alerts.shown.size(), 1u) << "the failure is told once";
        EXPECT_EQ(Project().name.ToUTF8(), name);
        EXPECT_EQ(Project().file.GetPathString().ToUTF8(), file);
        EXPECT_EQ(Title(), title);
        EXPECT_EQ(Recent(), recent);
        EXPECT_EQ(Project().modified, 1);
        // Nothing that would lose the work goes on, nor asks again.
        EXPECT_EQ(app.IsQuitting(), 0);
        EXPECT_LE(Shown(CPaneKind::kSavePrompt), 1u);
        EXPECT_EQ(Shown(CPaneKind::kNewFile), 0u);
        EXPECT_EQ(dialogs.opens.size(), openDialogs);
        EXPECT_EQ(BackdropProbe(backdrop).pendingAction, 0);

        // Save As proposes the painting's own name, beside its own file.
        alerts.shown.clear();
        ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
        ASSERT_FALSE(dialogs.saves.empty());
        EXPECT_EQ(dialogs.saves.back().name, name + ".kvp");
        if (!row.untitled) {
            EXPECT_EQ(dialogs.saves.back().startFolder, docs.Path());
            // Ctrl+S writes the file the title names, without a word.
            WriteBytes("p1.kvp", "the last save");
            ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
            EXPECT_EQ(ReadBytes(file).substr(0, 23), zCString(kPaintingHeaderLine1).ToUTF8());
            EXPECT_EQ(Title(), "p1");
            EXPECT_EQ(Project().modified, 0);
        }
        EXPECT_TRUE(alerts.shown.empty());
    }
}

TEST_F(FileCommandsTest, AnImageOpensAsAPaintingAtLeastFiftyPixelsEachWay) {
    struct Row {
        int32_t width, height, paintingWidth, paintingHeight;
    } rows[] = {{20, 30, 50, 50}, {80, 30, 80, 50}, {50, 64, 50, 64}};
    for (const Row& row : rows) {
        ChooseOpen(WriteImage("scan.png", row.width, row.height));
        ASSERT_EQ(backdrop->OpenImageFile(1), kSuccess);
        EXPECT_EQ(Project().width, row.paintingWidth);
        EXPECT_EQ(Project().height, row.paintingHeight);
        EXPECT_EQ(Project().name.ToUTF8(), "scan");
    }
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(FileCommandsTest, OpeningAnImageOverUnsavedChangesAsksWithActionThree) {
    filecommands::FilesBackbone backbone;
    backbone.modified = 1;
    ASSERT_EQ(backdrop->OpenImageFile(0), kSuccess);
    EXPECT_TRUE(dialogs.opens.empty());
    EXPECT_EQ(BackdropProbe(backdrop).pendingAction, 1);
    EXPECT_EQ(factory.log.back(), "pane4 show 11 3");
}

TEST_F(FileCommandsTest, AFileThatIsNoImageIsToldAndChangesNothing) {
    using namespace filecommands;
    NewPainting(60, 40);
    const std::string text = WriteBytes("notes.png", "these are words, not pixels");
    const std::string truncated = WriteBytes("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // Pictures whose headers name sizes no painting takes, and one its bytes cannot hold.
    const std::string small = ReadBytes(WriteImage("small.png", 4, 4));
    const auto declared = [&](const std::string& name, uint32_t width, uint32_t height) {
        const std::vector<uint8_t> png = pngheader::WithDeclaredSize({small.begin(), small.end()}, width, height);
        return WriteBytes(name, std::string(png.begin(), png.end()));
    };
    const std::string huge = declared("huge.png", 60000, 60000);
    const std::string wide = declared("wide.png", 40000, 60);
    const std::string hollow = declared("hollow.png", 16384, 16384);
    const int32_t layers = app.GetBackbone()->GetCanvas()->layerManager.CountAll();
    const std::string unsupported = Told("notes.png", kCannotOpen, kUnsupportedType);
    const std::string damaged = Told("cut.png", kCannotOpen, kDamaged);
    struct Row {
        const char* name;
        const std::string& file;
        zResult (*run)(CPGXBackdrop&);
        uint32_t title;
        std::string text;
    } rows[] = {
        {"open image", text, [](CPGXBackdrop& b) { return b.OpenImageFile(1); }, kOpenTitle, unsupported},
        {"open cut image", truncated, [](CPGXBackdrop& b) { return b.OpenImageFile(1); }, kOpenTitle, damaged},
        {"import image", text, [](CPGXBackdrop& b) { return b.ImportImage(); }, kOpenTitle, unsupported},
        {"import cut image", truncated, [](CPGXBackdrop& b) { return b.ImportImage(); }, kOpenTitle, damaged},
        {"open 60000 x 60000", huge, [](CPGXBackdrop& b) { return b.OpenImageFile(1); }, kOpenTitle,
         Told("huge.png", kCannotOpen, kTooLarge)},
        {"open 40000 x 60", wide, [](CPGXBackdrop& b) { return b.OpenImageFile(1); }, kOpenTitle,
         Told("wide.png", kCannotOpen, kTooLarge)},
        {"import 60000 x 60000", huge, [](CPGXBackdrop& b) { return b.ImportImage(); }, kOpenTitle,
         Told("huge.png", kCannotOpen, kTooLarge)},
        {"open 16384 x 16384 in a few bytes", hollow, [](CPGXBackdrop& b) { return b.OpenImageFile(1); },
         kOpenTitle, Told("hollow.png", kCannotOpen, kDamaged)},
        {"reference image", text, [](CPGXBackdrop& b) { return b.OpenReferenceImage(nullptr); }, kOpenTitle,
         unsupported},
    };
    for (const Row& row : rows) {
        alerts.shown.clear();
        ChooseOpen(row.file);
        EXPECT_EQ(row.run(*backdrop), kSuccess) << row.name;
        ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
        EXPECT_EQ(alerts.shown[0].title, Text(row.title)) << row.name;
        EXPECT_EQ(alerts.shown[0].text, row.text) << row.name;
        EXPECT_EQ(Project().width, 60) << row.name;
        EXPECT_EQ(Project().height, 40) << row.name;
        EXPECT_EQ(app.GetBackbone()->GetCanvas()->layerManager.CountAll(), layers) << row.name;
        EXPECT_EQ(backdrop->Panes().References().size, 0) << row.name;
    }
    // A stencil from it, or from a picture cut short, is told in the same words.
    for (const auto& [path, told] : {std::pair{text, unsupported}, std::pair{truncated, damaged}}) {
        alerts.shown.clear();
        const zCFRef file(filecommands::FilesUtf(path));
        EXPECT_EQ(backdrop->LoadStencilImage(&file, 1, zCPoint(3, 4)), nullptr);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, Text(kOpenTitle));
        EXPECT_EQ(alerts.shown[0].text, told);
    }
}

TEST_F(FileCommandsTest, ACancelledDialogIsNeverTold) {
    struct Row {
        const char* name;
        zResult (*run)(CPGXBackdrop&);
    } rows[] = {
        {"save as", [](CPGXBackdrop& b) { return b.SavePainting(1, nullptr); }},
        {"export image", [](CPGXBackdrop& b) { return b.ExportImage(); }},
        {"open painting", [](CPGXBackdrop& b) { return b.OpenPainting(nullptr, 1); }},
        {"open image", [](CPGXBackdrop& b) { return b.OpenImageFile(1); }},
        {"import image", [](CPGXBackdrop& b) { return b.ImportImage(); }},
        {"export PNG", [](CPGXBackdrop& b) { return b.ExportPNG(0); }},
        {"stencil image",
         [](CPGXBackdrop& b) -> zResult { return b.LoadStencilImage(nullptr, 0, zCPoint(-1, -1)) ? 1 : 0; }},
        {"reference image", [](CPGXBackdrop& b) { return b.OpenReferenceImage(nullptr); }},
    };
    filecommands::FilesBackbone backbone;
    for (const Row& row : rows) {
        dialogs.script.clear();
        EXPECT_EQ(row.run(*backdrop), kSuccess) << row.name;
        EXPECT_TRUE(alerts.shown.empty()) << row.name;
    }
    EXPECT_EQ(dialogs.opens.size() + dialogs.saves.size(), 8u);
    for (uint32_t id : {uint32_t(kMsgSavePainting), uint32_t(kMsgOpenPainting), uint32_t(kMsgExportImage),
                        uint32_t(kMsgDocumentSetup), uint32_t(kMsgPasteAsTransform), uint32_t(kMsgRenderLayerImage),
                        uint32_t(kMsgExportLayerMaps)})
        EXPECT_TRUE(backbone.With(id).empty()) << std::hex << id;
}

// An open whose dialog cannot be shown says so in an open's words, never in a save's.
TEST_F(FileCommandsTest, AnOpenWhoseDialogCannotBeShownIsToldAsAnOpen) {
    filecommands::FilesBackbone backbone;
    for (const auto& row : filecommands::kOpenDialogDoors) {
        SCOPED_TRACE(row.name);
        dialogs.script = {{host::DialogAnswer::kFailed, {}, {}, {}, {}}};
        alerts.shown.clear();
        EXPECT_EQ(row.run(*backdrop), kSuccess);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].text, Text(row.failed));
    }
}

TEST_F(FileCommandsTest, ThePngExportWritesTheLayerAndWithShiftItsFourMaps) {
    NewPainting(60, 40);
    ChooseSave("art.png");
    ASSERT_EQ(backdrop->ExportPNG(0), kSuccess);
    EXPECT_EQ(DocsFiles(), std::vector<std::string>{"art.png"});
    ASSERT_TRUE(dialogs.saves.size() == 1u);

    input.modifiers = host::kModShift;
    ChooseSave("maps.png");
    ASSERT_EQ(backdrop->ExportPNG(0), kSuccess);
    EXPECT_EQ(DocsFiles(),
              (std::vector<std::string>{"art.png", "maps.png", "maps_bm.png", "maps_rf.png", "maps_sh.png"}));
    for (const char* name : {"maps.png", "maps_bm.png", "maps_sh.png", "maps_rf.png"}) {
        CImage image;
        ASSERT_EQ(LoadImageFromPath(zCFPath(filecommands::FilesUtf(docs.File(name))), &image), kSuccess) << name;
        EXPECT_EQ(image.width, 60) << name;
        EXPECT_EQ(image.height, 40) << name;
    }
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(FileCommandsTest, AFailedPngExportLeavesThePreviousFile) {
    const std::string target = WriteBytes("art.png", "previous");
    filecommands::FilesBackbone backbone;
    // No image comes back.
    ChooseSave("art.png");
    ASSERT_EQ(backdrop->ExportPNG(0), kSuccess);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, Text(110000 + kCreateObjectError));
    EXPECT_EQ(alerts.shown[0].text, Text(0xB2D05E41));
    // The maps export fails.
    input.modifiers = host::kModShift;
    backbone.answers[kMsgExportLayerMaps] = kBadParameter;
    ChooseSave("art.png");
    ASSERT_EQ(backdrop->ExportPNG(0), kSuccess);
    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(ReadBytes(target), "previous");
    EXPECT_EQ(DocsFiles(), std::vector<std::string>{"art.png"});
}

TEST_F(FileCommandsTest, AStencilPlacedUnderThePointerRecordsNoUndoStep) {
    filecommands::StencilFactory stencils;
    zCServiceScope<CPaneFactory> installed{gPaneFactory, &stencils};
    CPGXBackdrop own;
    auto* store = static_cast<filecommands::FilesStencilStore*>(own.stencilStore.get());
    ASSERT_NE(store, nullptr);
    filecommands::FilesBackbone backbone;
    const zCFRef file(filecommands::FilesUtf(WriteImage("mask.png", 12, 8)));
    struct Row {
        zCPoint position;
        size_t undoSteps;
    } rows[] = {{zCPoint(-2, -2), 0}, {zCPoint(-1, -1), 1}, {zCPoint(10, 20), 1}, {zCPoint(-2, 5), 1}};
    for (const Row& row : rows) {
        backbone.messages.clear();
        CStencilHandle* stencil = own.LoadStencilImage(&file, 1, row.position);
        ASSERT_NE(stencil, nullptr);
        EXPECT_EQ(store->positions.back(), row.position);
        EXPECT_EQ(store->styles.back(), 1);
        EXPECT_EQ(store->kinds.back(), 0);
        EXPECT_EQ(store->stencils.back()->image->width, 12);
        const auto steps = backbone.With(kMsgRecordStencilAdded);
        ASSERT_EQ(steps.size(), row.undoSteps) << row.position.x << "," << row.position.y;
        if (!steps.empty()) {
            EXPECT_EQ(kMsgRecordStencilAdded.Arg(steps[0].param), stencil);
        }
    }
    // A store that makes no stencil leaves nothing behind.
    store->refuse = true;
    backbone.messages.clear();
    EXPECT_EQ(own.LoadStencilImage(&file, 1, zCPoint(1, 1)), nullptr);
    EXPECT_TRUE(backbone.With(kMsgRecordStencilAdded).empty());
}

TEST_F(FileCommandsTest, DocumentsHandedInOpenTheFirstThatExists) {
    const std::string existing = WriteBytes("second.kvp", "x");
    filecommands::FilesBackbone backbone;
    struct Row {
        const char* name;
        std::vector<std::string> paths;
        std::string opened;  // empty: none, and the user is told this
        std::string told;
    } rows[] = {
        {"first missing", {docs.File("missing.kvp"), existing}, existing, ""},
        {"none exists", {docs.File("missing.kvp")}, "",
         Told("missing.kvp", filecommands::kCannotOpen, filecommands::kNoSuchFile)},
        {"empty list", {}, "", Text(0xB2D05E14)},
    };
    for (const Row& row : rows) {
        backbone.messages.clear();
        backbone.paths.clear();
        alerts.shown.clear();
        std::vector<zCString> paths;
        for (const std::string& p : row.paths) paths.push_back(filecommands::FilesUtf(p));
        EXPECT_EQ(app.OpenDocuments(paths.data(), static_cast<int32_t>(paths.size())), 0) << row.name;
        const auto opens = backbone.With(kMsgOpenPainting);
        if (row.opened.empty()) {
            EXPECT_TRUE(opens.empty()) << row.name;
            ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
            EXPECT_EQ(alerts.shown[0].text, row.told) << row.name;
        } else {
            ASSERT_EQ(opens.size(), 1u) << row.name;
            EXPECT_EQ(backbone.paths, std::vector<std::string>{row.opened}) << row.name;
            EXPECT_TRUE(alerts.shown.empty()) << row.name;
        }
    }
}

TEST_F(FileCommandsTest, FilesDroppedOnTheWindowOpenTheFirstThatExists) {
    const std::string existing = WriteBytes("dropped.kvp", "x");
    filecommands::FilesBackbone backbone;
    EXPECT_EQ(HandleDroppedFiles(&app, {docs.File("gone.kvp"), existing}), kSuccess);
    EXPECT_EQ(backbone.paths, std::vector<std::string>{existing});
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(FileCommandsTest, AReferenceImageOpensInItsOwnPane) {
    filecommands::FilesBackbone backbone;
    ChooseOpen(WriteImage("model.png", 16, 16));
    ASSERT_EQ(backdrop->OpenReferenceImage(nullptr), kSuccess);
    ASSERT_EQ(backdrop->Panes().References().size, 1);
    EXPECT_EQ(backbone.With(kMsgSetModified).size(), 1u);
    EXPECT_EQ(factory.log.front(), "pane29 create");
    EXPECT_EQ(factory.log[1].rfind("pane29 show 11 ", 0), 0u);

    // A pane that cannot be made is told and kept by nobody.
    factory.refusing.insert(CPaneKind::kReference);
    const zCFRef again(filecommands::FilesUtf(docs.File("model.png")));
    ASSERT_EQ(backdrop->OpenReferenceImage(&again), kSuccess);
    EXPECT_EQ(backdrop->Panes().References().size, 1);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].text, Text(0xB2D05E16));
    EXPECT_EQ(factory.log.back(), "pane29 deleted");
}

TEST_F(FileCommandsTest, AnImageCutShortIsToldAsDamagedAndChangesNothing) {
    using namespace filecommands;
    NewPainting(60, 40);
    CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
    CImage image(160, 120);
    ASSERT_TRUE(image.valid);
    for (int32_t y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.pixels) + int64_t{y} * image.rowBytes);
        for (int32_t x = 0; x < image.width; ++x) row[x] = 0xFF000000u | uint32_t(x * 7919 + y * 104729) % 0xFFFFFFu;
    }
    for (const char* type : {"PNG", "JPEG", "TIFF"}) {
        const std::string whole = docs.File(std::string("whole.") + type);
        ASSERT_EQ(SaveImageToPathString(FilesUtf(whole), image, FilesUtf(type)), kSuccess) << type;
        const std::string bytes = ReadBytes(whole);
        const std::string name = std::string("cut.") + (type[0] == 'P' ? "png" : type[0] == 'J' ? "jpg" : "tif");
        const std::string cut = WriteBytes(name, bytes.substr(0, bytes.size() / 2));
        const int32_t before = layers.CountAll();
        for (const char* command : {"import", "open"}) {
            alerts.shown.clear();
            const zCFRef file(FilesUtf(cut));
            if (command[0] == 'i') ChooseOpen(cut);
            ASSERT_EQ(command[0] == 'i' ? backdrop->ImportImage() : backdrop->OpenPainting(&file, 1), kSuccess)
                << type << " " << command;
            ASSERT_EQ(alerts.shown.size(), 1u) << type << " " << command;
            EXPECT_EQ(alerts.shown[0].text, Told(name, kCannotOpen, kDamaged)) << type << " " << command;
            EXPECT_EQ(layers.CountAll(), before) << type << " " << command;
            EXPECT_EQ(Project().width, 60) << type << " " << command;
            EXPECT_EQ(Project().name.ToUTF8(), "small") << type << " " << command;
        }
    }
}

// Its progress bar is titled as the import, not as a painting opened.
TEST_F(FileCommandsTest, AnImportedImageBecomesANewLayer) {
    NewPainting(60, 40);
    CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
    const int32_t before = layers.CountAll();
    ChooseOpen(WriteImage("photo.png", 30, 20));
    ProgressStartListener listener;
    ASSERT_EQ(app.AddCommandTarget(&listener), kSuccess);
    ASSERT_EQ(backdrop->ImportImage(), kSuccess);
    app.RemoveCommandTarget(&listener);
    EXPECT_EQ(layers.CountAll(), before + 1);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(listener.titles, std::vector<std::string>{"Importing the image as a layer"});
}

// An image read whole that could not be made a layer is told as the file's import, in
// the words of its cause, never as a paste; one refused by the painting's rule was told
// by the rule.
TEST_F(FileCommandsTest, AnImportThatCouldNotBeMadeALayerIsToldAsTheImport) {
    using namespace filecommands;
    NewPainting(60, 40);
    const std::string photo = WriteImage("photo.png", 30, 20);
    const std::string noMemory = Told("photo.png", kCannotOpen, kNoMemory);
    const std::string none;
    const struct {
        const char* name;
        zResult answer;
        const std::string& text;
    } rows[] = {
        {"memory", kOutOfMemory, noMemory},
        {"an object", kCreateObjectError, noMemory},
        {"the painting's rule", kHandledResult, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FilesBackbone backbone;
        backbone.answers[kMsgPasteAsTransform] = row.answer;
        alerts.shown.clear();
        ChooseOpen(photo);
        ASSERT_EQ(backdrop->ImportImage(), kSuccess);
        EXPECT_EQ(backbone.With(kMsgPasteAsTransform).size(), 1u);
        EXPECT_TRUE(backbone.With(kMsgRefreshCanvas).empty());
        if (row.text.empty()) {
            EXPECT_TRUE(alerts.shown.empty());
            continue;
        }
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, Text(kOpenTitle));
        EXPECT_EQ(alerts.shown[0].text, row.text);
    }
}

TEST_F(FileCommandsTest, APhotoshopFileNotReadWholeKeepsThePaintingAndNoSaveWritesOverIt) {
    using namespace filecommands;
    NewPainting(60, 50);
    ASSERT_EQ(backdrop->ExportImage(), kSuccess) << "cancelled, to learn the popup";
    int32_t photoshop = -1;
    for (size_t i = 0; i < dialogs.saves[0].types.size(); ++i)
        if (dialogs.saves[0].types[i].find(".psd") != std::string::npos) photoshop = static_cast<int32_t>(i);
    ASSERT_GE(photoshop, 0);
    dialogs.script.push_back({host::DialogAnswer::kChosen, docs.Path(), "study", {photoshop}, {}});
    ASSERT_EQ(backdrop->ExportImage(), kSuccess);
    const std::string whole = ReadBytes(docs.File("study.psd"));
    // The merged image closes the file: three planes of 60 x 50 bytes.
    ASSERT_GT(whole.size(), 3u * 60 * 50 + 200);
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"cut in the header", whole.substr(0, 20)},
        {"cut in the layers", whole.substr(0, whole.size() / 2)},
        {"layers whole, merged image cut", whole.substr(0, whole.size() - 100)},
        {"layers whole, no merged image", whole.substr(0, whole.size() - 3 * 60 * 50 - 2)},
    };
    NewPainting(70, 50);
    const std::string painting = docs.File("mine.kvp");
    ASSERT_EQ(Project().file.SetPath(FilesUtf(painting)), kSuccess);
    for (const auto& row : rows) {
        alerts.shown.clear();
        const zCFRef file(FilesUtf(WriteBytes("trunc.psd", row.bytes)));
        EXPECT_EQ(backdrop->OpenPainting(&file, 1), kSuccess) << row.name;
        ASSERT_EQ(alerts.shown.size(), 1u) << row.name;
        EXPECT_EQ(alerts.shown[0].text, Told("trunc.psd", kCannotOpen, kDamaged)) << row.name;
        EXPECT_EQ(Project().width, 70) << row.name;
        EXPECT_EQ(Project().name.ToUTF8(), "small") << row.name;
        EXPECT_EQ(Project().file.GetPathString().ToUTF8(), painting) << row.name;
        EXPECT_EQ(app.GetBackbone()->GetCanvas()->width, 70) << row.name;
    }
    // Read whole, the Photoshop file is still not the painting's own: a save asks where.
    alerts.shown.clear();
    const zCFRef file(FilesUtf(docs.File("study.psd")));
    ASSERT_EQ(backdrop->OpenPainting(&file, 1), kSuccess);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(Project().width, 60);
    EXPECT_FALSE(Project().file.IsValid());
    Project().modified = 1;
    const size_t asked = dialogs.saves.size();
    ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess) << "the dialog is cancelled";
    EXPECT_EQ(dialogs.saves.size(), asked + 1) << "a plain save asks for a name";
    EXPECT_EQ(ReadBytes(docs.File("study.psd")), whole);
}

TEST_F(FileCommandsTest, APhotoshopExportNeitherRenamesThePaintingNorTiesItToTheExport) {
    NewPainting(60, 50);
    ChooseSave("painting1.kvp");
    ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
    ExportPhotoshop("study");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(ReadBytes(docs.File("study.psd")).substr(0, 4), "8BPS");
    EXPECT_EQ(Project().name.ToUTF8(), "painting1");
    EXPECT_EQ(Project().file.GetPathString().ToUTF8(), docs.File("painting1.kvp"));
    // The next save goes to the painting's own file, as a painting file.
    Project().modified = 1;
    const std::string exported = ReadBytes(docs.File("study.psd"));
    ASSERT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
    EXPECT_EQ(ReadBytes(docs.File("study.psd")), exported);
    EXPECT_EQ(ReadBytes(docs.File("painting1.kvp")).substr(0, 8), "Tessivar");
}

TEST_F(FileCommandsTest, APhotoshopExportKeepsTheLayersAndOpensWithThem) {
    NewPainting(60, 50);
    CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
    ASSERT_EQ(layers.AddLayer(0, 0, kLayerKindPaint, 1), kSuccess);
    layers.GetLayer(1)->SetName(zCString(u"Second"));
    // The user picks the Photoshop entry of the dialog's type popup.
    ASSERT_EQ(backdrop->ExportImage(), kSuccess) << "cancelled, to learn the popup";
    ASSERT_EQ(dialogs.saves.size(), 1u);
    const std::vector<std::string>& types = dialogs.saves[0].types;
    int32_t photoshop = -1;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].find(".psd") != std::string::npos) photoshop = static_cast<int32_t>(i);
    ASSERT_GE(photoshop, 0);
    dialogs.script.push_back({host::DialogAnswer::kChosen, docs.Path(), "layers", {photoshop}, {}});
    ASSERT_EQ(backdrop->ExportImage(), kSuccess);
    EXPECT_TRUE(alerts.shown.empty());
    const std::string written = ReadBytes(docs.File("layers.psd"));
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written.substr(0, 4), "8BPS") << "a Photoshop file, no painting header";

    NewPainting(70, 70);
    ChooseOpen(docs.File("layers.psd"));
    ASSERT_EQ(backdrop->OpenImageFile(1), kSuccess);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(Project().width, 60);
    ASSERT_EQ(layers.CountAll(), 2) << "the layers come back, not one flat image";
    EXPECT_EQ(layers.GetLayer(1)->GetName().ToUTF8(), "Second");
    EXPECT_EQ(Project().file.IsValid(), 0) << "the opened document has no file of its own";
}

// Every picture a painting file brings is weighed together when the file is opened, so a
// reference image opened, or a tracing image chosen, that would take the painting past
// the budget or the reference panes' count is refused before anything changes: the
// painting keeps only what a painting file opens again.
TEST_F(FileCommandsTest, APictureBeyondWhatAPaintingFileOpensIsRefusedAndChangesNothing) {
    using namespace filecommands;
    ASSERT_EQ(int64_t{2} * 8192 * 8192 * 4, kPaintingPicturesBudget);
    // The alert names the limit passed.
    const zCPoint full(8192, 8192);
    const struct {
        const char* name;
        std::vector<zCPoint> held;  // the pictures of the reference panes already open
        bool tracing;               // the new picture is chosen as the tracing image
        zCPoint picture;
        bool taken;
        uint32_t told = kPicturesTooLargeStringId;
        int32_t limit = 512;
    } rows[] = {
        {"a reference under the budget", {full}, false, {8192, 8191}, true},
        {"a reference at the budget", {full}, false, full, true},
        {"a reference over the budget", {full, {8192, 8191}}, false, {8192, 2}, false},
        {"the 32nd reference", std::vector<zCPoint>(kPaintingMostReferences - 1, zCPoint(1, 1)), false, {1, 1}, true},
        {"the 33rd reference", std::vector<zCPoint>(kPaintingMostReferences, zCPoint(1, 1)), false, {1, 1}, false,
         kTooManyReferencesStringId, 32},
        {"a tracing image at the budget", {full}, true, full, true},
        {"a tracing image over the budget", {full, full}, true, {1, 1}, false},
        // The references do not count against the tracing image: only the pictures do.
        {"a tracing image beside 32 references",
         std::vector<zCPoint>(kPaintingMostReferences, zCPoint(1, 1)), true, {1, 1}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The recording panes do not delete themselves when closed.
        for (int32_t i = backdrop->Panes().References().size; i-- > 0;) delete backdrop->Panes().ReleaseReference(i);
        FilesBackbone backbone;
        for (const zCPoint& size : row.held) {
            const zCFRef file(FilesUtf(Declaring(size.x, size.y)));
            ASSERT_EQ(backdrop->OpenReferenceImage(&file), kSuccess);
            ASSERT_NE(factory.Last(CPaneKind::kReference), nullptr);
            factory.Last(CPaneKind::kReference)->pictureSize = size;
        }
        ASSERT_EQ(backdrop->Panes().References().size, static_cast<int32_t>(row.held.size()));
        alerts.shown.clear();
        const size_t modified = backbone.With(kMsgSetModified).size();
        const std::string chosen = Declaring(row.picture.x, row.picture.y);
        ChooseOpen(chosen);
        ASSERT_EQ(row.tracing ? backdrop->ChooseTracingImage() : backdrop->OpenReferenceImage(nullptr), kSuccess);

        const int32_t added = row.taken && !row.tracing ? 1 : 0;
        EXPECT_EQ(backdrop->Panes().References().size, static_cast<int32_t>(row.held.size()) + added);
        EXPECT_EQ(backbone.With(kMsgSetModified).size(), modified + size_t(added));
        EXPECT_EQ(backbone.With(kMsgLoadTracingImage).size(), row.taken && row.tracing ? 1u : 0u);
        EXPECT_EQ(alerts.shown.size(), row.taken ? 0u : 1u);
        if (!row.taken && alerts.shown.size() == 1) {
            EXPECT_EQ(alerts.shown[0].title, Text(kPicturesTooLargeTitleStringId));
            EXPECT_EQ(alerts.shown[0].text, LimitText(row.told, row.limit));
        }
    }
}

// While a picture decodes, its decoder holds its work beside the painting's pictures
// (1024 tiles of one pixel take megabytes for 4 KB of pixels): every door that decodes a
// picture file weighs that work from its header and refuses what would pass the
// decoders' allowance on top of the budget, before anything is decoded or added: once,
// in the same words at every door, naming the file and its decoding, not its size.
TEST_F(FileCommandsTest, ADecoderWorkBeyondTheAllowanceIsRefusedAtEveryDoorBeforeItDecodes) {
    using namespace filecommands;
    const std::vector<uint8_t> tiles = TiledBlankJ2k(32, 32, 1, 1);
    const std::string file = WriteBytes("tiles.j2k", std::string(tiles.begin(), tiles.end()));
    PaintingLimits limits;
    limits.budget = 1 << 20;
    limits.decodeAllowance = 1 << 20;
    const ScopedPaintingLimits small(limits);
    NewPainting(60, 40);
    const int32_t layers = app.GetBackbone()->GetCanvas()->layerManager.CountAll();
    // Its pixels are 4 KB: what is too large is its decoding, not the picture.
    const std::string decoding = Told("tiles.j2k", kCannotOpen, kDecodeTooLarge);
    const zCFRef chosen(FilesUtf(file));
    struct Row {
        const char* name;
        std::function<bool(CPGXBackdrop&)> run;
        uint32_t title;
        const std::string& text;
    } rows[] = {
        {"reference image", [](CPGXBackdrop& b) { return b.OpenReferenceImage(nullptr) == kSuccess; }, kOpenTitle,
         decoding},
        {"tracing image", [](CPGXBackdrop& b) { return b.ChooseTracingImage() == kSuccess; }, kOpenTitle, decoding},
        {"image stencil", [&](CPGXBackdrop& b) { return b.LoadStencilImage(&chosen, 0, zCPoint(-1, -1)) == nullptr; },
         kOpenTitle, decoding},
        {"import image", [](CPGXBackdrop& b) { return b.ImportImage() == kSuccess; }, kOpenTitle, decoding},
        {"open image", [](CPGXBackdrop& b) { return b.OpenImageFile(1) == kSuccess; }, kOpenTitle, decoding},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FilesBackbone backbone;
        alerts.shown.clear();
        ChooseOpen(file);
        EXPECT_TRUE(row.run(*backdrop));
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, Text(row.title));
        EXPECT_EQ(alerts.shown[0].text, row.text);
        EXPECT_EQ(backdrop->Panes().References().size, 0);
        EXPECT_TRUE(backbone.With(kMsgLoadTracingImage).empty());
        EXPECT_TRUE(backbone.With(kMsgPasteAsTransform).empty());
        EXPECT_TRUE(backbone.With(kMsgDocumentSetup).empty());
        EXPECT_EQ(app.GetBackbone()->GetCanvas()->layerManager.CountAll(), layers);
    }
}

// A new or duplicated paint layer writes its grain with it, and an image stencil its
// shape: each door weighs what it adds with the painting's pictures as a painting file
// is weighed when opened, and one that would take the painting past the budget is
// refused with the alert, adding nothing: a layer's alert tells that it is the grain the
// layer saves.
TEST_F(FileCommandsTest, ALayerOrStencilBeyondWhatAPaintingFileOpensIsRefusedAndChangesNothing) {
    using namespace filecommands;
    enum class Door { kNewLayer, kDuplicateLayer, kNewGroup, kImageStencil };
    // The references leave room for two grains of 1024 x 1024: the painting's own and
    // one more.
    const struct {
        const char* name;
        int32_t layersBefore;
        Door door;
        zCPoint stencil;
        bool taken;
    } rows[] = {
        {"a new layer up to the budget", 1, Door::kNewLayer, {}, true},
        {"a new layer past it", 2, Door::kNewLayer, {}, false},
        {"a duplicated layer past it", 2, Door::kDuplicateLayer, {}, false},
        {"a new group, which holds no grain", 2, Door::kNewGroup, {}, true},
        {"an image stencil up to the budget", 1, Door::kImageStencil, {1024, 512}, true},
        {"an image stencil past it", 1, Door::kImageStencil, {1024, 513}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (int32_t i = backdrop->Panes().References().size; i-- > 0;) delete backdrop->Panes().ReleaseReference(i);
        NewPainting(60, 50);
        CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
        ASSERT_EQ(static_cast<CLayer*>(layers.GetLayer(0))->SetGrainImage(new CImage8(1024, 1024)), kSuccess);
        for (int32_t i = 1; i < row.layersBefore; ++i) ASSERT_EQ(layers.AddLayer(1, 0, kLayerKindPaint, i), kSuccess);
        for (const zCPoint size : {zCPoint(8192, 8192), zCPoint(8192, 8192 - 64)}) {
            const zCFRef file(FilesUtf(Declaring(size.x, size.y)));
            ASSERT_EQ(backdrop->OpenReferenceImage(&file), kSuccess);
            ASSERT_NE(factory.Last(CPaneKind::kReference), nullptr);
            factory.Last(CPaneKind::kReference)->pictureSize = size;
        }
        ASSERT_EQ(backdrop->Panes().References().size, 2);
        alerts.shown.clear();
        const int32_t before = layers.CountAll();
        switch (row.door) {
            case Door::kNewLayer:
                (void)Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint);
                break;
            case Door::kDuplicateLayer: {
                CLayerIndexPair pair{0, 1};
                (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, nullptr, &pair);
                break;
            }
            case Door::kNewGroup:
                (void)Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindGroupClosed);
                break;
            case Door::kImageStencil: {
                const zCFRef file(FilesUtf(Declaring(row.stencil.x, row.stencil.y)));
                (void)backdrop->LoadStencilImage(&file, 0, zCPoint(-1, -1));
                break;
            }
        }
        const int32_t added = row.door == Door::kImageStencil || !row.taken ? 0 : row.door == Door::kNewGroup ? 2 : 1;
        EXPECT_EQ(layers.CountAll(), before + added);
        // The stencil's picture, 4 x 4 behind its header, is then refused by its loader.
        const bool layer = row.door != Door::kImageStencil;
        const std::string title = Text(layer ? kLayerGrainTooLargeTitleStringId : kPicturesTooLargeTitleStringId);
        const std::string told = LimitText(layer ? kLayerGrainTooLargeStringId : kPicturesTooLargeStringId, 512);
        size_t budgetAlerts = 0;
        for (const auto& alert : alerts.shown)
            if (alert.title == title) {
                EXPECT_EQ(alert.text, told);
                ++budgetAlerts;
            }
        EXPECT_EQ(budgetAlerts, row.taken ? 0u : 1u);
    }
}

namespace filecommands {

// The paint layers' grains, bottom up ("-" for a layer without one).
std::vector<std::string> GrainsOf(CLayerManager& layers) {
    std::vector<std::string> grains;
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        const CLayerBase* layer = layers.GetLayer(i);
        if (!layer || layer->GetKind() != kLayerKindPaint) continue;
        const CImage8* grain = static_cast<const CLayer*>(layer)->GetGrainImage();
        grains.push_back(grain ? std::to_string(grain->width) + "x" + std::to_string(grain->height) : "-");
    }
    return grains;
}

}  // namespace filecommands

// Every door that adds to what the painting holds passes the painting's one rule where
// the model takes the picture, undo and redo too: just under and at its limit the change
// is kept, just over it is refused, told once, and leaves the layers, the undo history
// and the modified mark as they were. Either way the painting saved opens again whole.
TEST_F(FileCommandsTest, EveryDoorThatAddsAPicturePassesOneRuleAndThePaintingOpensAgainWhole) {
    using namespace filecommands;
    // A small budget keeps the pictures small.
    PaintingLimits limits;
    limits.budget = 64 << 10;
    const ScopedPaintingLimits small(limits);
    const std::string grainFile = WriteImage("grain.png", 32, 33);
    enum class Door { kImageAsLayer, kPaperGrain, kRedoNewLayer, kUndoDelete };
    const struct {
        const char* name;
        Door door;
        int64_t adds;  // the bytes the door adds to the painting's pictures
        bool newLayer;  // refused, it is told as a new layer's grain
    } doors[] = {
        {"a pasted or imported image that becomes a layer", Door::kImageAsLayer, 1024, true},
        {"the paper pane's new grain", Door::kPaperGrain, 32 * 33 - 32 * 32, false},
        {"redo re-adding a layer", Door::kRedoNewLayer, 1024, true},
        {"undo re-adding a deleted layer", Door::kUndoDelete, 1024, false},
    };
    const struct {
        const char* name;
        int64_t spare;  // the room left beside what the door adds
    } sides[] = {{"just under the budget", 4}, {"at it", 0}, {"just over it", -4}};
    for (const auto& door : doors) {
        for (const auto& side : sides) {
            SCOPED_TRACE(std::string(door.name) + ", " + side.name);
            for (int32_t i = backdrop->Panes().References().size; i-- > 0;)
                delete backdrop->Panes().ReleaseReference(i);
            NewPainting(60, 50);
            CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
            ASSERT_EQ(static_cast<CLayer*>(layers.GetLayer(0))->SetGrainImage(new CImage8(32, 32)), kSuccess);
            const zCFRef reference(FilesUtf(Declaring(1, 1)));
            ASSERT_EQ(backdrop->OpenReferenceImage(&reference), kSuccess);
            ASSERT_NE(factory.Last(CPaneKind::kReference), nullptr);
            // What the door takes back out of the history is made first, with room to spare.
            if (door.door == Door::kRedoNewLayer) {
                ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
                ASSERT_EQ(CPGXBackdrop::StepHistory(nullptr, 1), kSuccess);
            }
            if (door.door == Door::kUndoDelete) {
                ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
                ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 1), kSuccess);
            }
            // The reference then takes all the room but what the door adds and the spare.
            CPaintingPictures held(CLayerManager::DefaultGrainSize());
            ASSERT_EQ(held.WeighPainting(zCArray<CBackdropPane*>(), app.GetBackbone()->GetCanvas(), true), kSuccess);
            const int64_t reference4 = limits.budget - held.Bytes() - door.adds - side.spare;
            ASSERT_EQ(reference4 % 4, 0);
            factory.Last(CPaneKind::kReference)->pictureSize = zCPoint(1, static_cast<int32_t>(reference4 / 4));

            const std::vector<std::string> grains = GrainsOf(layers);
            int32_t couldUndo = 0;
            int32_t couldRedo = 0;
            Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &couldUndo);
            Query(MsgTo::kBackbone, kMsgCanRedo, nullptr, &couldRedo);
            Project().modified = 0;
            alerts.shown.clear();
            switch (door.door) {
                case Door::kImageAsLayer:
                    // Where Paste and Import Image as Layer put their picture.
                    (void)Send(MsgTo::kBackbone, kMsgPasteAsTransform, nullptr, new CImage(60, 40));
                    break;
                case Door::kPaperGrain: {
                    CCanvasInfo paper;
                    CLayerPaperRequest read{&paper, 0};
                    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &read), kSuccess);
                    paper.grainName = FilesUtf(grainFile);
                    CLayerPaperRequest request{&paper, 0};
                    (void)Send(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &request);
                    break;
                }
                case Door::kRedoNewLayer:
                    (void)CPGXBackdrop::StepHistory(nullptr, 0);
                    break;
                case Door::kUndoDelete:
                    (void)CPGXBackdrop::StepHistory(nullptr, 1);
                    break;
            }
            const bool taken = side.spare >= 0;
            if (taken) {
                EXPECT_TRUE(alerts.shown.empty()) << (alerts.shown.empty() ? "" : alerts.shown[0].text);
                EXPECT_NE(GrainsOf(layers), grains);
            } else {
                ASSERT_EQ(alerts.shown.size(), 1u) << "told once";
                EXPECT_EQ(alerts.shown[0].title,
                          Text(door.newLayer ? kLayerGrainTooLargeTitleStringId : kPicturesTooLargeTitleStringId));
                EXPECT_EQ(alerts.shown[0].text,
                          LimitText(door.newLayer ? kLayerGrainTooLargeStringId : kPicturesTooLargeStringId, 0));
                EXPECT_EQ(GrainsOf(layers), grains);
                EXPECT_EQ(Project().modified, 0);
                int32_t canUndo = 0;
                int32_t canRedo = 0;
                Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &canUndo);
                Query(MsgTo::kBackbone, kMsgCanRedo, nullptr, &canRedo);
                EXPECT_EQ(canUndo, couldUndo);
                EXPECT_EQ(canRedo, couldRedo);
            }
            // Saved, the painting opens again with every layer and grain it held. The
            // recording reference panes write no picture: the file goes without them.
            for (int32_t i = backdrop->Panes().References().size; i-- > 0;)
                delete backdrop->Panes().ReleaseReference(i);
            const std::vector<std::string> saved = GrainsOf(layers);
            ASSERT_NO_FATAL_FAILURE(SaveAndReopen("doors"));
            EXPECT_EQ(GrainsOf(app.GetBackbone()->GetCanvas()->layerManager), saved);
        }
    }
}

// A painting weighs the same whichever way it came: built by hand, saved and opened
// again, or with its last layer undone and redone. Each of its paint layers counts the
// grain it saves, shared with the layer below or its own, so that at each the same new
// layer is admitted, up to the budget, and the next refused, told once as a layer's grain.
TEST_F(FileCommandsTest, APaintingWeighsTheSameBuiltReopenedOrUndoneAndRedone) {
    using namespace filecommands;
    enum class Way { kBuilt, kReopened, kUndoneAndRedone };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"built by hand", Way::kBuilt},
        {"saved and opened again", Way::kReopened},
        {"its last layer undone and redone", Way::kUndoneAndRedone},
    };
    const auto newLayer = [] { return Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint); };
    const auto weigh = [&] {
        CPaintingPictures pictures(CLayerManager::DefaultGrainSize());
        EXPECT_EQ(pictures.WeighPainting(backdrop->Panes().References(), app.GetBackbone()->GetCanvas(), true),
                  kSuccess);
        return pictures.Bytes();
    };
    // A tracing image and the grains of four paint layers fill the budget: the painting
    // holds three, sharing the first one's grain; a fourth fits and a fifth does not.
    const int64_t grain = 32 * 32;
    PaintingLimits limits;
    limits.budget = 40 * 30 * 4 + 4 * grain;
    const ScopedPaintingLimits small(limits);
    const zCFRef tracing(FilesUtf(WriteImage("tracing.png", 40, 30)));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        NewPainting(60, 50);
        CLayerManager* layers = &app.GetBackbone()->GetCanvas()->layerManager;
        ASSERT_EQ(static_cast<CLayer*>(layers->GetLayer(0))->SetGrainImage(new CImage8(32, 32)), kSuccess);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLoadTracingImage, nullptr, &tracing), kSuccess);
        ASSERT_EQ(newLayer(), kSuccess);
        ASSERT_EQ(newLayer(), kSuccess);
        const int64_t built = weigh();
        ASSERT_EQ(built, limits.budget - grain);
        switch (way.way) {
            case Way::kBuilt:
                break;
            case Way::kReopened:
                ASSERT_NO_FATAL_FAILURE(SaveAndReopen("weighed"));
                layers = &app.GetBackbone()->GetCanvas()->layerManager;
                break;
            case Way::kUndoneAndRedone:
                ASSERT_EQ(CPGXBackdrop::StepHistory(nullptr, 1), kSuccess);
                ASSERT_EQ(CPGXBackdrop::StepHistory(nullptr, 0), kSuccess);
                break;
        }
        ASSERT_EQ(layers->CountAll(), 3);
        EXPECT_EQ(weigh(), built);
        alerts.shown.clear();
        (void)newLayer();
        EXPECT_EQ(layers->CountAll(), 4);
        EXPECT_TRUE(alerts.shown.empty()) << (alerts.shown.empty() ? "" : alerts.shown[0].text);
        alerts.shown.clear();
        (void)newLayer();
        EXPECT_EQ(layers->CountAll(), 4);
        ASSERT_EQ(alerts.shown.size(), 1u) << "told once";
        EXPECT_EQ(alerts.shown[0].title, Text(kLayerGrainTooLargeTitleStringId));
        EXPECT_EQ(alerts.shown[0].text, LimitText(kLayerGrainTooLargeStringId, 0));
    }
}

// A grain taken while the painting was large stays with its layer when Image Size makes
// the painting smaller, and the painting saved then opens again with it: the reader keeps
// any grain a layer of some painting takes, the budget weighing it.
TEST_F(FileCommandsTest, AGrainTakenBeforeImageSizeMadeThePaintingSmallerOpensAgainWithIt) {
    using namespace filecommands;
    NewPainting(768, 512);
    CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
    ASSERT_EQ(static_cast<CLayer*>(layers.GetLayer(0))->SetGrainImage(new CImage8(1536, 1024)), kSuccess);
    CCanvasResizeRequest request;
    request.width = 256;
    request.height = 171;
    request.resolution = 72.0f;
    request.scale = 1;
    request.filter = 1;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request), kSuccess);
    ASSERT_EQ(GrainsOf(layers), std::vector<std::string>{"1536x1024"});
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen("smaller"));
    EXPECT_EQ(Project().width, 256);
    EXPECT_EQ(GrainsOf(app.GetBackbone()->GetCanvas()->layerManager), std::vector<std::string>{"1536x1024"});
    EXPECT_TRUE(alerts.shown.empty());
}

namespace filecommands {

// The undo history where it stands.
std::string HistoryOf(CPGXUndoManager& undo) {
    return "file " + std::to_string(undo.fileIndex) + " at " + std::to_string(undo.position) + " undo " +
           std::to_string(undo.CanUndo()) + " redo " + std::to_string(undo.CanRedo());
}

}  // namespace filecommands

// Every undo or redo step that brings a grain back passes the painting's one rule before
// anything of it is applied: at the limit it is taken, one byte past it it is refused,
// told once, and the layers, the history and the modified mark stay as they were.
TEST_F(FileCommandsTest, EveryUndoOrRedoStepThatBringsAGrainBackPassesTheRule) {
    using namespace filecommands;
    const std::string big = WriteImage("big-grain.png", 64, 64);
    const std::string little = WriteImage("little-grain.png", 16, 16);
    CLayerManager* layers = nullptr;
    // The paper pane's OK with the grain of that file for the layer.
    const auto grain = [&](int32_t index, const std::string& file) {
        CCanvasInfo paper;
        CLayerPaperRequest read{&paper, index};
        ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &read), kSuccess);
        paper.grainName = FilesUtf(file);
        CLayerPaperRequest request{&paper, index};
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &request), kSuccess);
    };
    const auto step = [](int32_t backwards) { ASSERT_EQ(CPGXBackdrop::StepHistory(nullptr, backwards), kSuccess); };
    const auto newLayer = [] { ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess); };
    // Layers 0 paint, 1 group end, 2 and 3 paint, 4 group start, as the stack shows a group.
    const auto group = [&] {
        ASSERT_EQ(layers->InsertLayer(1, kLayerKindGroupEnd), kSuccess);
        ASSERT_EQ(layers->InsertLayer(2, kLayerKindPaint), kSuccess);
        ASSERT_EQ(layers->InsertLayer(3, kLayerKindPaint), kSuccess);
        ASSERT_EQ(layers->InsertLayer(4, kLayerKindGroupOpen), kSuccess);
        layers->UpdateGroupStates();
        grain(2, big);
        grain(3, little);
    };
    const struct {
        const char* name;
        std::function<void()> history;  // leaves the step under test next
        int32_t backwards;
    } rows[] = {
        {"undo of a grain's change (the grain before comes back)",
         [&] {
             grain(0, big);
             grain(0, little);
         },
         1},
        {"redo of a grain's change",
         [&] {
             grain(0, big);
             step(1);
         },
         0},
        {"undo of a deleted layer",
         [&] {
             newLayer();
             grain(1, big);
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 1), kSuccess);
         },
         1},
        {"undo of a merge",
         [&] {
             newLayer();
             grain(0, big);
             CLayerIndexPair pair{0, 1};
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgMergeLayers, nullptr, &pair), kSuccess);
         },
         1},
        {"undo of a flatten",
         [&] {
             newLayer();
             grain(1, big);
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgFlatten, nullptr), kSuccess);
         },
         1},
        {"undo of a group merge",
         [&] {
             group();
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgMergeGroup, nullptr, 4), kSuccess);
         },
         1},
        {"undo of a deleted group",
         [&] {
             group();
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 4), kSuccess);
         },
         1},
    };
    for (const auto& row : rows) {
        for (const int64_t past : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + (past ? ", one byte past the budget" : ", at the budget"));
            NewPainting(60, 50);
            CCanvas* canvas = app.GetBackbone()->GetCanvas();
            layers = &canvas->layerManager;
            ASSERT_EQ(static_cast<CLayer*>(layers->GetLayer(0))->SetGrainImage(new CImage8(32, 32)), kSuccess);
            row.history();
            // What the painting holds once the step is taken becomes the budget, or one less.
            step(row.backwards);
            CPaintingPictures after(CLayerManager::DefaultGrainSize());
            ASSERT_EQ(after.WeighPainting(zCArray<CBackdropPane*>(), canvas, true), kSuccess);
            const std::vector<std::string> taken = GrainsOf(*layers);
            step(1 - row.backwards);
            const std::vector<std::string> grains = GrainsOf(*layers);
            ASSERT_NE(taken, grains) << "the step brings a grain back";
            PaintingLimits limits;
            limits.budget = after.Bytes() - past;
            const ScopedPaintingLimits tight(limits);

            CPGXUndoManager& undo = app.GetBackbone()->GetUndoManager();
            const std::string history = HistoryOf(undo);
            const int32_t count = layers->CountAll();
            Project().modified = 0;
            alerts.shown.clear();
            (void)CPGXBackdrop::StepHistory(nullptr, row.backwards);
            if (!past) {
                EXPECT_TRUE(alerts.shown.empty()) << (alerts.shown.empty() ? "" : alerts.shown[0].text);
                EXPECT_EQ(GrainsOf(*layers), taken);
                continue;
            }
            EXPECT_EQ(alerts.shown.size(), 1u) << "told once";
            if (!alerts.shown.empty()) {
                EXPECT_EQ(alerts.shown[0].title, Text(kPicturesTooLargeTitleStringId));
            }
            EXPECT_EQ(GrainsOf(*layers), grains);
            EXPECT_EQ(layers->CountAll(), count);
            EXPECT_EQ(HistoryOf(undo), history);
            EXPECT_EQ(Project().modified, 0);
        }
    }
}

namespace filecommands {

// Stands in for the work pane: each progress that starts shows and turns the event
// loop once, as the open's bar does.
class TurnsTheLoop final : public zCCmdTarget {
public:
    explicit TurnsTheLoop(CAppMac& app) : app_(app) { EXPECT_EQ(app_.AddCommandTarget(this), kSuccess); }
    ~TurnsTheLoop() override { app_.RemoveCommandTarget(this); }
    TurnsTheLoop(const TurnsTheLoop&) = delete;
    TurnsTheLoop& operator=(const TurnsTheLoop&) = delete;
    int32_t OnCommand(uint32_t id, intptr_t, intptr_t) override {
        if (id == kProgressStart) (void)app_.ProcessEvents();
        return 0;
    }

private:
    CAppMac& app_;
};

// Runs the work with a quit asked for, as SIGTERM asks, at the first turn of the event
// loop its progress makes; whether one was asked for.
bool QuitAskedDuring(CAppMac& app, host::FakeEventLoop& loop, const std::function<void()>& work) {
    bool asked = false;
    loop.onProcess = [&] {
        if (asked) return;
        asked = true;
        HandleQuitRequest(&app);
    };
    {
        const TurnsTheLoop turns(app);
        work();
    }
    loop.onProcess = nullptr;
    return asked;
}

}  // namespace filecommands

// A quit asked for while an open turns the event loop waits for the open, and is acted
// on at the next tick, whether the heartbeat runs or is paused: only a painting with
// unsaved changes is asked about then.
TEST_F(FileCommandsTest, AQuitAskedForDuringAnOpenWaitsForItAndAsksOnlyOfAChangedPainting) {
    using namespace filecommands;
    NewPainting(60, 40);
    CProjectInfo save;
    (void)save.name.Assign(u"whole");  // only out of memory fails
    save.file = zCFRef(FilesUtf(docs.File("whole.kvp")));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &save), kSuccess);
    const std::string whole = ReadBytes(docs.File("whole.kvp"));
    const zCFRef cut(FilesUtf(WriteBytes("cut.kvp", whole.substr(0, whole.size() / 2))));
    // The open fails and puts the painting back as it was. The quitting row comes
    // last: its quit closes the window.
    const struct {
        const char* name;
        bool asks;  // the painting has unsaved changes
        bool paused;  // the heartbeat is paused at the tick
    } rows[] = {
        {"a painting with unsaved changes", true, false},
        {"a painting with unsaved changes, the heartbeat paused", true, true},
        {"an unchanged painting", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewPainting(70, 50);
        if (row.asks) Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
        factory.log.clear();
        const bool asked =
            QuitAskedDuring(app, loop, [&] { EXPECT_EQ(backdrop->OpenPainting(&cut, 1), kSuccess); });
        ASSERT_TRUE(asked) << "the open turns the event loop";
        EXPECT_TRUE(factory.log.empty()) << "nothing asked while the open runs";
        EXPECT_EQ(app.IsQuitting(), 0);
        ASSERT_EQ(app.IsHeartbeatEnabled(), 1);
        if (row.paused) app.HeartbeatOff();
        HeartbeatTimerProc(&app);
        app.HeartbeatOn();
        EXPECT_EQ(!factory.log.empty() && factory.log.back() == "pane4 show 11 0", row.asks);
        EXPECT_EQ(app.IsQuitting(), row.asks ? 0 : 1);
    }
}

// A quit asked for (SIGTERM) while a save turns the event loop waits for the save and is
// acted on at the next tick: a painting the save wrote quits without asking, one whose
// save failed is asked about.
TEST_F(FileCommandsTest, AQuitAskedForDuringASaveWaitsForItAndAsksOnlyOfAnUnsavedPainting) {
    using namespace filecommands;
    // The quitting row comes last: its quit closes the window.
    const struct {
        const char* name;
        bool fails;  // the disk fills part-way through the file
    } rows[] = {
        {"a save that fails", true},
        {"a save that writes the painting", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewPainting(70, 50);
        ChooseSave("p.kvp");
        ASSERT_EQ(backdrop->SavePainting(1, nullptr), kSuccess);
        Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
        factory.log.clear();
        alerts.shown.clear();
        const bool asked = QuitAskedDuring(app, loop, [&] {
            std::optional<DiskFull> full;
            if (row.fails) full.emplace(500);
            EXPECT_EQ(backdrop->SavePainting(0, nullptr), kSuccess);
        });
        ASSERT_TRUE(asked) << "the save turns the event loop";
        EXPECT_TRUE(factory.log.empty()) << "nothing asked while the save runs";
        EXPECT_EQ(alerts.shown.size(), row.fails ? 1u : 0u);
        EXPECT_EQ(app.IsQuitting(), 0);
        HeartbeatTimerProc(&app);
        EXPECT_EQ(!factory.log.empty() && factory.log.back() == "pane4 show 11 0", row.fails);
        EXPECT_EQ(app.IsQuitting(), row.fails ? 0 : 1);
    }
}

// A layer copy that memory cuts short is taken out and told; the painting keeps the
// modified mark it had, so an unchanged painting still quits without asking.
TEST_F(FileCommandsTest, ADuplicateThatCouldNotBeMadeLeavesTheModifiedMarkAsItWas) {
    int32_t refused = 0;
    for (int32_t successes = 0; successes < 20000; ++successes) {
        SCOPED_TRACE("allocation " + std::to_string(successes));
        NewPainting(60, 40);
        CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
        const int32_t count = layers.CountAll();
        Project().modified = 0;
        alerts.shown.clear();
        CLayerIndexPair pair{0, 1};
        int32_t calls = 0;
        {
            FailingAlloc failing(successes, 1);
            (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, nullptr, &pair);
            calls = FailingAlloc::Calls();
        }
        if (calls <= successes) {
            EXPECT_EQ(layers.CountAll(), count + 1);
            EXPECT_EQ(Project().modified, 1) << "a copy made marks the painting";
            break;
        }
        if (layers.CountAll() != count) continue;  // the failure was passed over
        ++refused;
        EXPECT_EQ(alerts.shown.size(), 1u) << "told once";
        EXPECT_EQ(Project().modified, 0);
    }
    EXPECT_GT(refused, 0);
}

namespace filecommands {

std::string Le32(uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::string ChunkOf(uint32_t tag, const std::string& payload) {
    const auto size = static_cast<int64_t>(payload.size());
    std::string bytes = Le32(tag);
    bytes.append(reinterpret_cast<const char*>(&size), 8);
    return bytes + payload;
}

// A painting file of the earlier generation up to its document.
std::string EarlierHead(int32_t width, int32_t height) {
    std::string document("d\0o\0c\0\0\0", 8);
    document += Le32(static_cast<uint32_t>(width)) + Le32(static_cast<uint32_t>(height));
    return std::string("Tessivar Project file. \n\rKelvran\n\r") + Le32(kPaintingFileVersion) +
           ChunkOf(kTag3002, document);
}

// A painting file of the earlier generation: its document and its layer's colour
// picture, then its alpha and amount pictures (PNG bytes: `others` for both).
std::string EarlierPainting(int32_t width, int32_t height, const std::string& colours, const std::string& others) {
    return EarlierHead(width, height) + ChunkOf(kTag300B, colours) + ChunkOf(kTag300D, others) +
           ChunkOf(kTag300C, others);
}

// A painting file's header (its two lines and its version) and its records, each whole.
struct PaintingRecords {
    std::string header;
    std::vector<std::string> records;

    static uint32_t Tag(const std::string& record) {
        uint32_t tag = 0;
        std::memcpy(&tag, record.data(), 4);
        return tag;
    }
    // The first record of the tag in the records, or their end.
    static std::vector<std::string>::iterator First(std::vector<std::string>& records, uint32_t tag) {
        return std::find_if(records.begin(), records.end(),
                            [&](const std::string& record) { return Tag(record) == tag; });
    }
    std::string Bytes() const {
        std::string bytes = header;
        for (const std::string& record : records) bytes += record;
        return bytes;
    }
};

PaintingRecords RecordsOf(const std::string& bytes) {
    PaintingRecords split;
    const size_t firstLine = bytes.find("\n\r");
    const size_t at = firstLine == std::string::npos ? firstLine : bytes.find("\n\r", firstLine + 2);
    if (at == std::string::npos) return split;
    split.header = bytes.substr(0, at + 2 + 4);
    for (size_t next = split.header.size(); next + 12 <= bytes.size();) {
        int64_t size = 0;
        std::memcpy(&size, bytes.data() + next + 4, 8);
        if (size < 0 || static_cast<uint64_t>(size) > bytes.size() - next - 12) break;
        split.records.push_back(bytes.substr(next, 12 + static_cast<size_t>(size)));
        next += 12 + static_cast<size_t>(size);
    }
    return split;
}

// The painting file's bytes up to its first chunk of the tag.
std::string CutBefore(const std::string& bytes, uint32_t tag) {
    PaintingRecords file = RecordsOf(bytes);
    file.records.erase(PaintingRecords::First(file.records, tag), file.records.end());
    return file.Bytes();
}

// The painting open when a door opens a file, as text: its size, layers and their
// cells, its modified mark and its undo history; its name and file with `named`.
std::string PaintingNow(CPGXBackbone& backbone, bool named = true) {
    CCanvas& canvas = *backbone.GetCanvas();
    std::string text = std::to_string(canvas.width) + "x" + std::to_string(canvas.height);
    for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i) {
        CLayerBase* layer = canvas.layerManager.GetLayer(i);
        text += " [" + std::to_string(layer->GetKind());
        if (layer->GetKind() == kLayerKindPaint) {
            const std::vector<CPaintCell> cells = paintharness::LayerCells(static_cast<CLayer*>(layer));
            text += " " + std::to_string(Fnv1a(cells.data(), cells.size() * sizeof(CPaintCell)));
        }
        text += "]";
    }
    const CProjectInfo& project = backbone.GetProject();
    if (named) text += " \"" + project.name.ToUTF8() + "\" " + project.file.GetPathString().ToUTF8();
    return text + " modified " +
           std::to_string(project.modified) + " " + HistoryOf(backbone.GetUndoManager());
}

}  // namespace filecommands

// A redo (Ctrl+Shift+Z) of a merge that memory cuts short is refused and told once, as a
// step that could not be redone: the painting, its history and its modified mark stay as
// they were, so an unchanged painting still quits without asking.
TEST_F(FileCommandsTest, ARedoOfAMergeThatCouldNotBeMadeLeavesThePaintingItsHistoryAndItsMark) {
    using namespace filecommands;
    // Each makes its merge, as the layer menu sends it, on two paint layers.
    const struct {
        const char* name;
        std::function<void(CLayerManager&)> merge;
    } rows[] = {
        {"merge down",
         [](CLayerManager&) {
             CLayerIndexPair pair{1, 0};
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgMergeLayers, nullptr, &pair), kSuccess);
         }},
        {"flatten", [](CLayerManager&) { ASSERT_EQ(Send(MsgTo::kBackbone, kMsgFlatten, nullptr), kSuccess); }},
        {"group merge",
         [](CLayerManager& layers) {
             // Layer 2 in a group: 1 its end, 3 its start.
             ASSERT_EQ(layers.InsertLayer(1, kLayerKindGroupEnd), kSuccess);
             ASSERT_EQ(layers.InsertLayer(3, kLayerKindGroupOpen), kSuccess);
             layers.UpdateGroupStates();
             ASSERT_EQ(Send(MsgTo::kBackbone, kMsgMergeGroup, nullptr, 3), kSuccess);
         }},
    };
    for (const auto& row : rows) {
        int32_t refused = 0;
        for (int32_t successes = 0; successes < 20000; ++successes) {
            SCOPED_TRACE(std::string(row.name) + ", allocation " + std::to_string(successes));
            NewPainting(60, 40);
            CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
            ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
            row.merge(layers);
            ASSERT_EQ(CPGXBackdrop::StepHistory(nullptr, 1), kSuccess);
            const int32_t count = layers.CountAll();
            Project().modified = 0;
            alerts.shown.clear();
            const std::string before = PaintingNow(*app.GetBackbone());
            int32_t calls = 0;
            {
                FailingAlloc failing(successes, 1);
                (void)CPGXBackdrop::StepHistory(nullptr, 0);  // a failure is told by the door
                calls = FailingAlloc::Calls();
            }
            if (layers.CountAll() != count) {  // merged: the failure, if any, was passed over
                EXPECT_EQ(Project().modified, 1) << "a merge redone marks the painting";
                EXPECT_TRUE(alerts.shown.empty());
                if (calls <= successes) break;
                continue;
            }
            ++refused;
            EXPECT_EQ(PaintingNow(*app.GetBackbone()), before);
            ASSERT_EQ(alerts.shown.size(), 1u) << "told once";
            EXPECT_NE((alerts.shown[0].title + alerts.shown[0].text).find(Text(kRedoFailedText)), std::string::npos)
                << "told as the step that could not be redone: " << alerts.shown[0].text;
        }
        EXPECT_GT(refused, 0) << row.name;
    }
}

// Every door that opens a file as the painting opens a painting file of the earlier
// generation, or a picture, whole or changes nothing: refused, the open painting keeps
// its cells, name, file, modified mark and undo history, and the user is told once why.
TEST_F(FileCommandsTest, EveryDoorOpensAFileWholeOrChangesNothingAndTellsWhyOnce) {
    using namespace filecommands;
    CImage noise(80, 60);
    ASSERT_TRUE(noise.valid);
    for (int32_t y = 0; y < noise.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(noise.pixels) + int64_t{y} * noise.rowBytes);
        for (int32_t x = 0; x < noise.width; ++x) row[x] = 0xFF000000u | uint32_t(x * 7919 + y * 104729) % 0xFFFFFFu;
    }
    const std::string picture = docs.File("scan.png");
    ASSERT_EQ(SaveImageToPathString(FilesUtf(picture), noise, zCString(u"PNG")), kSuccess);
    const std::string png = ReadBytes(picture);
    const std::string earlier = WriteBytes("earlier.kvp", EarlierPainting(80, 60, png, png));
    const std::string earlierCut =
        WriteBytes("legacy_cut.kvp", EarlierPainting(80, 60, png.substr(0, png.size() / 2), png));
    // Cut between two chunks: the format has no end mark, but every file of its
    // generation holds its layer's three pictures.
    const std::string earlierDocumentOnly = WriteBytes("legacy_document.kvp", EarlierHead(80, 60));
    const std::string earlierColourOnly =
        WriteBytes("legacy_colour.kvp", EarlierHead(80, 60) + ChunkOf(kTag300B, png));
    const std::string headerOnly =
        WriteBytes("header_only.kvp", std::string("Tessivar Project file. \n\rKelvran Painter\n\r\0\x05\x02\0", 46));
    const std::string pictureCut = WriteBytes("cut.png", png.substr(0, png.size() / 2));
    // A picture, and an earlier painting, whose blocks are far larger than the open
    // painting's: short of blocks that large, the open fails while the open painting can
    // still come back.
    CImage gradient(1000, 800);
    ASSERT_TRUE(gradient.valid);
    for (int32_t y = 0; y < gradient.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gradient.pixels) + int64_t{y} * gradient.rowBytes);
        for (int32_t x = 0; x < gradient.width; ++x) row[x] = 0xFF000000u | uint32_t(x / 4) << 8 | uint32_t(y / 4);
    }
    const std::string large = docs.File("large.png");
    ASSERT_EQ(SaveImageToPathString(FilesUtf(large), gradient, zCString(u"PNG")), kSuccess);
    const std::string earlierLarge =
        WriteBytes("earlier-large.kvp", EarlierPainting(1000, 800, ReadBytes(large), ReadBytes(large)));
    // A layered Photoshop file of the painting's own making: two paint layers, one painted.
    NewPainting(80, 60);
    {
        CPaintCellNav nav(static_cast<CLayer*>(app.GetBackbone()->GetCanvas()->layerManager.GetLayer(0))->GetCells());
        for (int32_t y = 10; y < 40; ++y) {
            nav.MoveTo(10, y);
            for (int32_t x = 10; x < 50; ++x) nav.WriteField(0xFF993366u, CPaintCellNav::kColourPlane);
        }
    }
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
    ExportPhotoshop("layered");
    ASSERT_FALSE(HasFatalFailure());
    const std::string layered = docs.File("layered.psd");
    ASSERT_EQ(ReadBytes(layered).substr(0, 4), "8BPS");
    // The same painting saved, and cut just before its first layer.
    CProjectInfo save;
    (void)save.name.Assign(u"current");  // only out of memory fails
    save.file = zCFRef(FilesUtf(docs.File("current.kvp")));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &save), kSuccess);
    const std::string currentCut =
        WriteBytes("current_cut.kvp", CutBefore(ReadBytes(docs.File("current.kvp")), kTag3086));
    ASSERT_LT(ReadBytes(currentCut).size(), ReadBytes(docs.File("current.kvp")).size());
    // A painting of the size of the one open before each door, saved, its records then
    // out of the order the read depends on: read in the order they stand, its layers
    // would go into the open painting's.
    NewPainting(70, 60);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
    save.file = zCFRef(FilesUtf(docs.File("same-size.kvp")));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &save), kSuccess);
    const PaintingRecords written = RecordsOf(ReadBytes(docs.File("same-size.kvp")));
    ASSERT_FALSE(written.records.empty());
    ASSERT_EQ(PaintingRecords::Tag(written.records.front()), kTag3002);
    const auto reordered = [&](const char* name, const std::function<void(std::vector<std::string>&)>& change) {
        PaintingRecords file = written;
        change(file.records);
        return WriteBytes(name, file.Bytes());
    };
    const auto isLayer = [](const std::string& record) {
        const uint32_t tag = PaintingRecords::Tag(record);
        return tag == kTag3086 || tag == kTag3301 || tag == kTag3302;
    };
    const std::string documentLast = reordered("document_last.kvp", [](std::vector<std::string>& records) {
        std::rotate(records.begin(), records.begin() + 1, records.end());
    });
    const std::string layersFirst = reordered("layers_first.kvp", [&](std::vector<std::string>& records) {
        std::stable_partition(records.begin(), records.end(), isLayer);
    });
    const std::string secondDocument = reordered("second_document.kvp", [](std::vector<std::string>& records) {
        records.push_back(records.front());
    });
    const std::string headerFirst = reordered("header_first.kvp", [&](std::vector<std::string>& records) {
        records.insert(records.begin() + 1, *PaintingRecords::First(records, kTag3302));
    });
    const std::string reversed = reordered("reversed.kvp", [](std::vector<std::string>& records) {
        std::reverse(records.begin(), records.end());
    });

    const auto AlertsText = [&] {
        std::string text;
        for (const auto& alert : alerts.shown) text += "\n" + alert.title + " / " + alert.text;
        return text;
    };
    const auto press = [&](int32_t key) {
        input.modifiers = host::kModCtrl;
        zHandledCell handled = 0;
        (void)backdrop->OnKeyDown(&handled, key);
        input.modifiers = 0;
    };
    const struct {
        const char* name;
        bool modified;  // the painting has unsaved changes, which the user does not save
        bool picturesOnly;
        bool swept;     // every allocation of its open is failed in turn (the others
                        // reach the same opens as one of these)
        std::function<void(const std::string&)> open;
    } doors[] = {
        {"the command line", false, false, true,
         [&](const std::string& path) {
             const zCString paths[] = {FilesUtf(path)};
             (void)app.OpenDocuments(paths, 1);
         }},
        {"a drop", false, false, false, [&](const std::string& path) { (void)HandleDroppedFiles(&app, {path}); }},
        {"Ctrl+O", false, false, false,
         [&](const std::string& path) {
             ChooseOpen(path);
             press('o');
         }},
        {"Ctrl+O, then Don't Save", true, false, false,
         [&](const std::string& path) {
             ChooseOpen(path);
             press('o');
             (void)backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 1, 1);
         }},
        {"Ctrl+I", false, true, false,
         [&](const std::string& path) {
             ChooseOpen(path);
             press('i');
         }},
        {"Ctrl+I, then Don't Save", true, true, true,
         [&](const std::string& path) {
             ChooseOpen(path);
             press('i');
             (void)backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 3, 1);
         }},
    };
    const struct {
        const char* name;
        std::string file;
        bool picture;
        int64_t memory;   // the memory the process may still take; 0: as it is
        size_t largest;   // no block above this size comes; 0: any does
        uint32_t why;     // 0: opens whole
        std::string opened;  // the painting's name once opened
    } files[] = {
        {"an earlier painting", earlier, false, 0, 0, 0, "earlier"},
        {"an earlier painting whose picture is cut in half", earlierCut, false, 0, 0, kDamaged, ""},
        {"an earlier painting memory cannot hold", earlier, false, 20000, 0, kNoMemory, ""},
        {"an earlier painting whose blocks memory cannot give", earlierLarge, false, 0, 1 << 20, kNoMemory, ""},
        {"a painting file of its header alone", headerOnly, false, 0, 0, kDamaged, ""},
        {"a painting file cut before its first layer", currentCut, false, 0, 0, kDamaged, ""},
        {"a painting file of this size, its document last", documentLast, false, 0, 0, kDamaged, ""},
        {"a painting file of this size, its layers before its document", layersFirst, false, 0, 0, kDamaged, ""},
        {"a painting file of this size with a second document", secondDocument, false, 0, 0, kDamaged, ""},
        {"a painting file of this size, a layer's header before any layer", headerFirst, false, 0, 0, kDamaged,
         ""},
        {"a painting file of this size, every record reversed", reversed, false, 0, 0, kDamaged, ""},
        {"an earlier painting cut after its document", earlierDocumentOnly, false, 0, 0, kDamaged, ""},
        {"an earlier painting cut after its colour picture", earlierColourOnly, false, 0, 0, kDamaged, ""},
        {"a picture", picture, true, 0, 0, 0, "scan"},
        {"a picture cut in half", pictureCut, true, 0, 0, kDamaged, ""},
        {"a picture whose painting memory cannot hold", picture, true, 20000, 0, kNoMemory, ""},
        {"a picture whose blocks memory cannot give", large, true, 0, 1 << 20, kNoMemory, ""},
        {"a layered Photoshop file", layered, false, 0, 0, 0, "layered"},
        {"a layered Photoshop file memory cannot hold", layered, false, 20000, 0, kNoMemory, ""},
    };
    // The painting open before each door: painted, a layer added (a step to undo), its
    // own file, and unsaved changes when the door asks about them.
    const auto before = [&](bool modified) {
        NewPainting(70, 60);
        CLayerManager& layers = app.GetBackbone()->GetCanvas()->layerManager;
        CPaintCellNav nav(static_cast<CLayer*>(layers.GetLayer(0))->GetCells());
        for (int32_t y = 5; y < 30; ++y) {
            nav.MoveTo(5, y);
            for (int32_t x = 5; x < 40; ++x) nav.WriteField(0xFF336699u, CPaintCellNav::kColourPlane);
        }
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindPaint), kSuccess);
        ASSERT_EQ(Project().file.SetPath(FilesUtf(docs.File("kept.kvp"))), kSuccess);
        Project().name = zCString(u"kept");
        Project().modified = modified ? 1 : 0;
        alerts.shown.clear();
    };
    for (const auto& door : doors) {
        for (const auto& file : files) {
            if (door.picturesOnly && !file.picture) continue;
            SCOPED_TRACE(std::string(door.name) + ": " + file.name);
            before(door.modified);
            const std::string was = PaintingNow(*app.GetBackbone());
            {
                std::optional<FixedMemory> memory;
                if (file.memory) memory.emplace(file.memory);
                std::optional<LargeAllocFails> blocks;
                if (file.largest) blocks.emplace(file.largest);
                door.open(file.file);
            }
            if (!file.why) {
                EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().text;
                EXPECT_EQ(Project().width, 80);
                EXPECT_EQ(Project().name.ToUTF8(), file.opened);
                continue;
            }
            EXPECT_EQ(PaintingNow(*app.GetBackbone()), was);
            EXPECT_EQ(alerts.shown.size(), 1u) << "told once" << AlertsText();
            if (alerts.shown.size() != 1) continue;
            EXPECT_EQ(alerts.shown[0].title, Text(kOpenTitle));
            EXPECT_EQ(alerts.shown[0].text,
                      Told(std::filesystem::path(file.file).filename().string(), kCannotOpen, file.why));
        }
    }
    // Each door with the N-th allocation of its open failing, for every N: the file opens
    // whole, or the painting stays and the user is told once. (A small block failing may
    // fail a step that tells its own reason, and leave the name or file the path helpers
    // give short.)
    for (const auto& door : doors) {
        for (const auto& file : files) {
            if (!door.swept || file.why || (door.picturesOnly && !file.picture)) continue;
            SCOPED_TRACE(std::string(door.name) + ": " + file.name);
            before(door.modified);
            door.open(file.file);
            ASSERT_TRUE(alerts.shown.empty());
            const std::string read = PaintingNow(*app.GetBackbone());
            const std::string readUnnamed = PaintingNow(*app.GetBackbone(), false);
            int32_t refused = 0;
            // A refused open leaves the painting as before() made it: the next step starts
            // from there rather than making it again.
            bool asBefore = false;
            for (int n = 0;; ++n) {
                SCOPED_TRACE("allocation " + std::to_string(n));
                if (asBefore) alerts.shown.clear();
                else before(door.modified);
                const std::string was = PaintingNow(*app.GetBackbone());
                int calls = 0;
                {
                    FailingAlloc failing(n, 1);
                    door.open(file.file);
                    calls = FailingAlloc::Calls();
                }
                const std::string now = PaintingNow(*app.GetBackbone());
                if (calls <= n) {
                    EXPECT_EQ(now, read);
                    break;
                }
                ASSERT_LT(n, 100000);
                asBefore = now == was;
                if (!asBefore) {
                    EXPECT_EQ(PaintingNow(*app.GetBackbone(), false), readUnnamed) << "opened whole";
                    continue;
                }
                ++refused;
                EXPECT_EQ(alerts.shown.size(), 1u) << "told once" << AlertsText();
            }
            EXPECT_GT(refused, 0);
        }
    }
}

// A picture opened as a painting that memory cannot hold is refused before the open
// painting is written aside: the memory is weighed while no copy of it exists yet.
TEST_F(FileCommandsTest, APictureMemoryCannotHoldAsAPaintingIsRefusedBeforeThePaintingIsSetAside) {
    using namespace filecommands;
    TempFolder tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    const std::string picture = WriteImage("scan.png", 80, 60);
    NewPainting(70, 60);
    Project().modified = 1;
    alerts.shown.clear();
    // Whether a private folder of this program holds a copy of the painting.
    const auto copied = [&] {
        for (const auto& folder : std::filesystem::directory_iterator(tmp.Path()))
            if (folder.path().filename().string().rfind("KVO", 0) == 0 && folder.is_directory() &&
                !std::filesystem::is_empty(folder.path()))
                return true;
        return false;
    };
    bool weighedAfterTheCopy = false;
    {
        FixedMemory memory(1000, [&] { weighedAfterTheCopy = weighedAfterTheCopy || copied(); });
        const zCFRef file(FilesUtf(picture));
        ASSERT_EQ(backdrop->OpenPainting(&file, 1), kSuccess);
    }
    EXPECT_FALSE(weighedAfterTheCopy);
    EXPECT_EQ(Project().name.ToUTF8(), "small");
    EXPECT_EQ(Project().width, 70);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].text, Told("scan.png", kCannotOpen, kNoMemory));
}
