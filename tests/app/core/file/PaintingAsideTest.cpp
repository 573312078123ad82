// The painting an open replaces: written aside only when a failed open could lose it,
// an open refused with its reason when it cannot be, and a painting that comes back only
// in part kept from replacing its file.

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/file/FileProgress.h"
#include "app/core/file/KeptPaintings.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "framework/FileIO/zCPrivateTempFolder.h"
#include "app/paint/PaintMessages.h"
#include "tests/app/core/file/PaintingFileFixture.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FixedMemory.h"
#include "tests/support/ScopedEnv.h"

namespace paintingasidetest {

using namespace paintingfiletest;

namespace {

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    return names;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The private folders the painting is set aside in (the undo history has its own): those
// of the opens under way, or those kept.
std::vector<std::string> AsideFolders(const std::string& tmp, bool kept = false) {
    std::vector<std::string> folders;
    for (const std::string& folder : Entries(tmp))
        if (folder.compare(tmp.size() + 1, 3, "KVO") == 0 &&
            Exists(folder + "/" + zCPrivateTempFolder::kMadeMark) != kept)
            folders.push_back(folder);
    return folders;
}

// The files set aside in them.
std::vector<std::string> AsideFiles(const std::string& tmp) {
    std::vector<std::string> files;
    for (const std::string& folder : AsideFolders(tmp))
        for (const std::string& file : Entries(folder))
            if (file != folder + "/" + zCPrivateTempFolder::kMadeMark) files.push_back(file);
    return files;
}

// The root widget during an open: calls `atOpening` when the open begins to replace the
// painting (after it was set aside), answers the document set-up numbered `failingSetup`
// (from 1) with a read error, and passes everything else on to the fixture's root.
class WatchingRoot : public zCCmdTarget {
public:
    WatchingRoot(PaneRoot& root, std::function<void()> atOpening, int failingSetup = 0)
        : root_(root), atOpening_(std::move(atOpening)), failingSetup_(failingSetup) {}
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgOpeningPainting && atOpening_) atOpening_();
        if (id == kMsgDocumentSetup && ++setups_ == failingSetup_) return kStreamError;
        return root_.HandleMessage(id, sender, param, set);
    }

private:
    PaneRoot& root_;
    std::function<void()> atOpening_;
    int failingSetup_;
    int setups_ = 0;
    zCServiceScope<zCCmdTarget> scope_{gRootWidget, this};
};

// The painting as the tests compare it: size, layers' cells, name, file, modified mark.
std::string StateOf(Installed& t) {
    CCanvas& canvas = t.Canvas();
    std::string s = std::to_string(canvas.width) + "x" + std::to_string(canvas.height);
    for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i) {
        CLayerBase* layer = canvas.layerManager.GetLayer(i);
        s += " [" + std::to_string(layer->GetKind());
        if (layer->GetKind() == kLayerKindPaint) {
            const std::vector<CPaintCell> cells = Cells(layer);
            uint64_t sum = 0;
            for (const CPaintCell& c : cells) sum = sum * 31 + c.colour + c.amount;
            s += " " + std::to_string(sum);
        }
        s += "]";
    }
    for (int32_t i = 0; i < t.backbone->GetSwatches().Count(); ++i)
        s += " swatch " + std::to_string(t.backbone->GetSwatches().At(i)->colour);
    const CProjectInfo& project = t.backbone->GetProject();
    return s + " " + project.name.ToUTF8() + " " + project.file.GetPathString().ToUTF8() + " modified " +
           std::to_string(project.modified) + " colour " + std::to_string(t.backbone->GetColour());
}

// A painting with a second, painted layer, its own colour and a swatch.
void PaintSome(Installed& t, int32_t width, int32_t height) {
    ASSERT_EQ(t.NewDocument(width, height), kSuccess);
    ASSERT_EQ(t.backbone->GetSwatches().Append(CSwatchInfo::Create(0xFF00FF00u)), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    PaintBlock(t.Canvas().layerManager.GetLayer(1), 2, 3, 30, 20, 0xFF224466u, 600);
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0xFF123456u);
}

void Append(const std::string& path, const char* bytes) {
    FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fputs(bytes, out);
    std::fclose(out);
}

// The file's modification time a second later, its bytes as they are.
void Touch(const std::string& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// How the painting open before each open comes about.
enum class Before {
    kBlank,          // set up new
    kSaved,          // painted and saved, nothing changed since
    kOpened,         // opened from its file, nothing changed since
    kModified,       // saved, then changed
    kFileAppended,   // saved, then its file grew on disk
    kFileTouched,    // saved, then its file's modification time moved on
    kSavedAsOther,   // saved, then its file named another path
};

// The painting before the open; its own file is `own`.
void PaintingBefore(Installed& t, Before before, const std::string& own) {
    t.Fresh();
    if (before == Before::kBlank) {
        ASSERT_EQ(t.NewDocument(70, 60), kSuccess);
        return;
    }
    PaintSome(t, 70, 60);
    ASSERT_EQ(t.Save(own), kSuccess);
    switch (before) {
        case Before::kOpened:
            ASSERT_EQ(t.Open(own), kSuccess);
            break;
        case Before::kModified:
            PaintBlock(t.Canvas().layerManager.GetLayer(0), 1, 1, 9, 9, 0xFF998877u, 300);
            Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
            break;
        case Before::kFileAppended:
            Append(own, "more");
            break;
        case Before::kFileTouched:
            Touch(own);
            break;
        case Before::kSavedAsOther:
            t.backbone->GetProject().file = Installed::Ref(own + ".other");
            break;
        default:
            break;
    }
}

// A painting file whose read fails after it has replaced the open painting and the
// swatches: its swatches come right after its document, and its paint layer's header,
// last of the layer records, names a group marker's kind, which only the layer's own read
// refuses.
std::string FailingFile(Installed& t) {
    t.Fresh();
    EXPECT_EQ(t.NewDocument(50, 90), kSuccess);
    EXPECT_EQ(t.backbone->GetSwatches().Append(CSwatchInfo::Create(0xFF0000FFu)), kSuccess);
    const std::string saved = t.folder.File("failing.paint");
    EXPECT_EQ(t.Save(saved), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(saved);
    bool landed = false;
    const std::vector<FileChunk> chunks = Chunks(bytes, landed);
    const auto raw = [&](const FileChunk& c) {
        return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(c.at - kChunkHeaderSize),
                                    bytes.begin() + static_cast<ptrdiff_t>(c.at + static_cast<size_t>(c.size)));
    };
    std::vector<uint8_t> failing = Header().bytes();
    for (const bool swatches : {true, false})
        for (const FileChunk& c : chunks) {
            if (c.tag == kTag3002 ? !swatches : (c.tag == kTag308F) != swatches) continue;
            const std::vector<uint8_t> record = raw(c);
            failing.insert(failing.end(), record.begin(), record.end());
        }
    // The header's kind: the one kind chunk of the file, its value last.
    const uint8_t kind[] = {0x03, 0x33, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0};
    const auto at = std::search(failing.begin(), failing.end(), std::begin(kind), std::end(kind));
    EXPECT_NE(at, failing.end());
    if (at != failing.end()) at[kChunkHeaderSize] = static_cast<uint8_t>(kLayerKindGroupOpen);
    return WriteFile(t.folder, "failing.paint", failing);
}

// The texts the alerts are made of, short, in the test's string table: a painting not
// set aside (the file, the folder, why), a file not opened (the file, why), one put back
// in part (title; its name, why), where its copy is, the reasons, and the folders of the
// data folder the copy is kept in.
void AlertTexts(Installed& t) {
    const std::pair<uint32_t, const char16_t*> texts[] = {
        {0xB2D06248, u"^1 / ^2 / ^3"}, {0xB2D06249, u"Not whole."},      {0xB2D0624A, u"^1: ^2"},
        {0xB2D0624B, u"changed."},     {0xB2D06148, u"missing."},        {0xB2D06145, u"denied."},
        {0xB2D06170, u"write error."}, {0xB2D06144, u"damaged."},        {0xB2D06149, u"no memory."},
        {0xB2D06258, u"^1 gone: ^2"},  {0xB2D06259, u"kept ^1."},        {0xB2D05E06, u"Untitled"},
        {0xB2D06140, u"^1 not opened: ^2"}, {0xB2D06279, u"in temporary ^1."}, {0xB2D0627A, u"unmarked ^1."},
        {0xB2D06278, u"Kept"},         {0xB2D06320, u"too large."},
    };
    for (const auto& [id, text] : texts) (void)t.app.stringTable.AddString(id, zCString(text), zCString(u"test"));
}

// The painting file the opens read (a layered Photoshop file by a ".psd" name): painted,
// on a backbone of its own.
std::string OtherPainting(Installed& t, const char* name = "other.paint") {
    t.Fresh();
    PaintSome(t, 60, 55);
    const std::string other = t.folder.File(name);
    EXPECT_EQ(t.Save(other), kSuccess);
    return other;
}

// A backbone with the alert texts, TMPDIR in a folder of its own, the painting's own
// file and a file whose read fails after it has replaced the open painting.
struct FailingOpen {
    Installed t;
    TempFolder tmp;
    TempFolder data;
    ScopedEnv scope{"TMPDIR", tmp.Path().c_str()};
    ScopedEnv dataHome{"XDG_DATA_HOME", data.Path().c_str()};
    const std::string own = t.folder.File("own.paint");
    std::string failing;
    FailingOpen() {
        AlertTexts(t);
        failing = FailingFile(t);
    }
};

}  // namespace

// The open painting is written aside only when a failed open could lose it: not the
// painting set up new, nor one without unsaved changes whose file still stands as it was
// saved or opened; a changed one, and one whose file changed on disk, are, and the copy
// goes once the open ends. Either way a failed open puts the painting back as it was.
TEST(PaintingAside, WrittenOnlyWhenAFailedOpenCouldLoseThePainting) {
    Installed t;
    TempFolder tmp;
    ScopedEnv scope("TMPDIR", tmp.Path().c_str());
    const std::string own = t.folder.File("own.paint");
    const std::string failing = FailingFile(t);
    const std::string other = OtherPainting(t);
    const struct {
        const char* name;
        Before before;
        bool aside;
    } rows[] = {
        {"the painting set up new", Before::kBlank, false},
        {"a painting just saved", Before::kSaved, false},
        {"a painting just opened", Before::kOpened, false},
        {"a painting changed since its save", Before::kModified, true},
        {"a painting whose file grew on disk", Before::kFileAppended, true},
        {"a painting whose file's time moved on", Before::kFileTouched, true},
        {"a painting whose file is another path now", Before::kSavedAsOther, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& file : {other, failing}) {
            SCOPED_TRACE(file);
            PaintingBefore(t, row.before, own);
            const std::string before = StateOf(t);
            size_t seen = 0;
            zResult opened = kSuccess;
            {
                WatchingRoot watching(t.root, [&] { seen = AsideFiles(tmp.Path()).size(); });
                opened = t.Open(file);
            }
            EXPECT_EQ(seen, row.aside ? 1u : 0u);
            EXPECT_TRUE(AsideFolders(tmp.Path()).empty());
            if (file == other) {
                EXPECT_EQ(opened, kSuccess);
                continue;
            }
            EXPECT_EQ(opened, kInvalidFile);
            EXPECT_EQ(StateOf(t), before);
            EXPECT_TRUE(t.alert.shown.empty());
        }
    }
}

// At the painting file's door and at the layered Photoshop file's, a painting memory
// cannot hold is refused before anything is written aside: the memory is weighed while no
// copy of the open painting exists yet, and only then. One that opens has the writing
// aside move its bar through its first part, and the read move it on from there to its
// end, never back.
TEST(PaintingAside, EachDoorWeighsTheFileBeforeWritingAsideAndShowsTheWritingOnItsBar) {
    Installed t;
    TempFolder tmp;
    ScopedEnv scope("TMPDIR", tmp.Path().c_str());
    for (const char* name : {"other.paint", "other.psd"}) {
        SCOPED_TRACE(name);
        const std::string other = OtherPainting(t, name);
        PaintingBefore(t, Before::kModified, t.folder.File("own.paint"));
        const std::string before = StateOf(t);
        bool weighedAfterTheCopy = false;
        int weighed = 0;
        zResult opened = kSuccess;
        {
            FixedMemory memory(1000, [&] {
                ++weighed;
                weighedAfterTheCopy = weighedAfterTheCopy || !AsideFiles(tmp.Path()).empty();
            });
            opened = t.Open(other);
        }
        EXPECT_EQ(opened, kOutOfMemory);
        EXPECT_GT(weighed, 0);
        EXPECT_FALSE(weighedAfterTheCopy);
        EXPECT_EQ(StateOf(t), before);
        EXPECT_TRUE(AsideFolders(tmp.Path()).empty());
        EXPECT_TRUE(AsideFolders(tmp.Path(), true).empty());

        // Weighed whole before the writing, the file is not weighed again against what the
        // writing left taken.
        PaintingBefore(t, Before::kModified, t.folder.File("own.paint"));
        {
            std::optional<FixedMemory> leftTaken;
            WatchingRoot watching(t.root, [&] { leftTaken.emplace(1000); });
            EXPECT_EQ(t.Open(other), kSuccess);
        }

        PaintingBefore(t, Before::kModified, t.folder.File("own.paint"));
        bool reading = false;
        StridingClock clock;
        ProgressSamples progress(t.app, [&] { return reading; });
        {
            WatchingRoot watching(t.root, [&] { reading = true; });
            ASSERT_EQ(t.Open(other), kSuccess);
        }
        SCOPED_TRACE(progress.Text());
        bool wrote = false;
        for (const ProgressSamples::Sample& sample : progress.samples) {
            if (sample.state) continue;
            EXPECT_LE(sample.value, ProgressSamples::kFull / 2);
            wrote = wrote || sample.value > 0;
        }
        EXPECT_TRUE(wrote);
        EXPECT_TRUE(progress.NeverBack());
        EXPECT_TRUE(progress.FullOnlyWhen());
    }
}

// A painting made by the caller in place of the open one (a picture opened as a painting)
// has the writing aside fill the first part of the piece of the bar the caller gives it.
TEST(PaintingAside, ReplacingThePaintingShowsTheWritingAsideWithinTheCallersPartOfTheBar) {
    Installed t;
    TempFolder tmp;
    ScopedEnv scope("TMPDIR", tmp.Path().c_str());
    PaintingBefore(t, Before::kModified, t.folder.File("own.paint"));
    bool making = false;
    StridingClock clock;
    ProgressSamples samples(t.app, [&] { return making; });
    {
        zCProgress progress(100, zCString(u"Opening"), 0);
        CFileProgress bar(progress);
        bar.Within(0.2, 0.4);
        ASSERT_EQ(ReplacePainting(*t.backbone, Installed::Ref(t.folder.File("picture.png")),
                                  [&] {
                                      making = true;
                                      return t.NewDocument(80, 60);
                                  },
                                  &progress, &bar),
                  kSuccess);
    }
    SCOPED_TRACE(samples.Text());
    intptr_t most = 0;
    for (const ProgressSamples::Sample& sample : samples.samples)
        if (!sample.state) most = std::max(most, sample.value);
    EXPECT_GT(most, ProgressSamples::kFull / 5);
    EXPECT_LE(most, ProgressSamples::kFull * 3 / 10 + 1);
    EXPECT_TRUE(samples.NeverBack());
}

// Where the painting cannot be set aside (TMPDIR missing, not writable or full), an open that needs no copy goes ahead; one that needs it is refused once, naming
// the folder and the system's reason, nothing of the copy left behind while it is told,
// and the painting stays as it was.
TEST(PaintingAside, AnOpenThatCannotSetThePaintingAsideIsRefusedOnlyWhenItMustDoSo) {
    Installed t;
    AlertTexts(t);
    TempFolder tmp;
    const std::string missing = tmp.File("missing");
    const std::string locked = tmp.File("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    const bool asRoot = ::geteuid() == 0;
    const std::string own = t.folder.File("own.paint");
    const std::string other = OtherPainting(t);
    const struct {
        const char* name;
        const std::string& tmpdir;
        Before before;
        const char* reason;  // null: the open goes ahead
        bool full = false;   // no file may grow past 4 kB during the open, as a full disk or a limit
    } rows[] = {
        {"the painting set up new, TMPDIR missing", missing, Before::kBlank, nullptr},
        {"a painting just opened, TMPDIR missing", missing, Before::kOpened, nullptr},
        {"a changed painting, TMPDIR missing", missing, Before::kModified, "missing."},
        {"the painting set up new, TMPDIR not writable", locked, Before::kBlank, nullptr},
        {"a changed painting, TMPDIR not writable", locked, Before::kModified, "denied."},
        {"a painting just saved, the file size limit", tmp.Path(), Before::kSaved, nullptr, true},
        {"a changed painting, the file size limit", tmp.Path(), Before::kModified, "too large.", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (asRoot && row.tmpdir == locked) continue;  // no permission stops the superuser
        ScopedEnv scope("TMPDIR", row.tmpdir.c_str());
        PaintingBefore(t, row.before, own);
        t.alert.shown.clear();
        const std::string before = StateOf(t);
        zResult opened = kSuccess;
        std::vector<std::string> leftWhileTold;
        t.alert.onShow = [&] { leftWhileTold = AsideFiles(row.tmpdir); };
        {
            std::optional<DiskFull> full;
            if (row.full) full.emplace(4096);
            opened = t.Open(other);
        }
        t.alert.onShow = nullptr;
        if (!row.reason) {
            EXPECT_EQ(opened, kSuccess);
            EXPECT_TRUE(t.alert.shown.empty());
            continue;
        }
        EXPECT_EQ(opened, kHandledResult);
        EXPECT_EQ(leftWhileTold, std::vector<std::string>{});
        EXPECT_EQ(StateOf(t), before);
        ASSERT_EQ(t.alert.shown.size(), 1u);
        const std::string told = "other.paint / " + row.tmpdir + " / " + row.reason;
        EXPECT_NE(t.alert.shown.back().text.find(told), std::string::npos) << t.alert.shown.back().text;
    }
}

// An open over a changed painting that memory cannot set aside (no block above 4 kB comes,
// as when the address space left holds no large block) is refused once as memory, naming
// the folder; nothing of the copy is left, not even while the alert stands, and the
// painting stays as it was.
TEST(PaintingAside, AnOpenThatMemoryCannotSetThePaintingAsideForIsToldAsMemoryAndLeavesNothing) {
    FailingOpen scene;
    Installed& t = scene.t;
    const std::string other = OtherPainting(t);
    t.Fresh();
    PaintSome(t, 70, 60);
    // A tracing image of noise, whose encoded bytes need a block far above 4 kB.
    auto* tracing = new CImage(100, 100);
    void* pixels = nullptr;
    ASSERT_EQ(tracing->LockPixels(&pixels), kSuccess);
    uint32_t seed = 7;
    for (int32_t i = 0; i < 100 * 100; ++i) static_cast<uint32_t*>(pixels)[i] = (seed = seed * 1664525u + 1013904223u);
    ASSERT_EQ(tracing->UnlockPixels(), kSuccess);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, tracing), kSuccess);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    const std::string before = StateOf(t);
    t.alert.shown.clear();
    std::vector<std::string> leftWhileTold{"not told"};
    t.alert.onShow = [&] { leftWhileTold = AsideFiles(scene.tmp.Path()); };
    zResult opened = kSuccess;
    {
        LargeAllocFails shortOfMemory(4096);
        opened = t.Open(other);
    }
    t.alert.onShow = nullptr;
    EXPECT_EQ(opened, kHandledResult);
    EXPECT_EQ(StateOf(t), before);
    ASSERT_EQ(t.alert.shown.size(), 1u);
    const std::string told = "other.paint / " + scene.tmp.Path() + " / no memory.";
    EXPECT_NE(t.alert.shown[0].text.find(told), std::string::npos) << t.alert.shown[0].text;
    EXPECT_EQ(leftWhileTold, std::vector<std::string>{});
    EXPECT_TRUE(AsideFolders(scene.tmp.Path()).empty());
    EXPECT_TRUE(AsideFolders(scene.tmp.Path(), true).empty());
}

// A failed open whose painting comes back only in part says so, in the one alert that
// tells why the open failed, and leaves the part without a file and marked as changed, so
// that no save replaces the file with it. A copy set aside that reads back as damaged is
// no whole painting: it is neither kept nor called whole.
TEST(PaintingAside, APaintingPutBackOnlyInPartIsToldAndKeptFromItsFile) {
    FailingOpen scene;
    Installed& t = scene.t;
    const auto cutTheCopy = [&] {
        for (const std::string& file : AsideFiles(scene.tmp.Path())) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            ASSERT_EQ(::truncate(file.c_str(), info.st_size / 2), 0);
        }
    };
    const struct {
        const char* name;
        Before before;
        std::function<void()> during;
        const char* told;  // null: the painting comes back whole
    } rows[] = {
        {"the copy set aside whole", Before::kModified, nullptr, nullptr},
        {"the copy set aside cut short", Before::kModified, cutTheCopy,
         "failing.paint not opened: damaged. saved: damaged."},
        {"its own file as it was", Before::kSaved, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& folder : AsideFolders(scene.tmp.Path(), true)) std::filesystem::remove_all(folder);
        PaintingBefore(t, row.before, scene.own);
        const std::string before = StateOf(t);
        t.alert.shown.clear();
        zResult opened = kSuccess;
        {
            WatchingRoot watching(t.root, row.during);
            opened = t.Open(scene.failing);
        }
        // The alert told, the doors tell nothing more.
        EXPECT_EQ(opened, row.told ? kHandledResult : kInvalidFile);
        const CProjectInfo& project = t.backbone->GetProject();
        if (!row.told) {
            EXPECT_EQ(StateOf(t), before);
            EXPECT_TRUE(t.alert.shown.empty());
            EXPECT_TRUE(AsideFolders(scene.tmp.Path(), true).empty());
            continue;
        }
        EXPECT_EQ(project.name.ToUTF8(), "saved");
        EXPECT_EQ(project.file.GetPathString().ToUTF8(), "");
        EXPECT_EQ(project.modified, 1);
        ASSERT_EQ(t.alert.shown.size(), 1u);
        EXPECT_EQ(t.alert.shown.back().title, "Not whole.");
        EXPECT_EQ(t.alert.shown.back().text, row.told);
        EXPECT_TRUE(AsideFolders(scene.tmp.Path(), true).empty());
        EXPECT_TRUE(Entries(scene.data.Path()).empty());
        // The next open over it writes it aside: it is its only copy now.
        size_t seen = 0;
        {
            WatchingRoot watching(t.root, [&] { seen = AsideFiles(scene.tmp.Path()).size(); });
            EXPECT_EQ(t.Open(scene.failing), kInvalidFile);
        }
        EXPECT_EQ(seen, 1u);
    }
}

// A put-back that memory cannot hold whole keeps the copy set aside, itself whole, and
// names it: in the user's data folder, where no start, cleaner or restart empties it;
// where the data folder cannot take it, in the temporary folder, kept from every start's
// sweep; and where it cannot be marked kept there either, it says so, and no start
// removes it all the same. The copy opens as the whole painting, with no file of its own.
TEST(PaintingAside, APutBackShortOfMemoryKeepsTheCopySetAsideAndNamesIt) {
    FailingOpen scene;
    Installed& t = scene.t;
    // The application's folder is named by the first field of the header line's text.
    const std::string dataFolder = scene.data.File("Zorvik test painting/Kept");
    // The mark of the folder the painting is set aside in, made one that cannot be
    // removed: a folder in its place.
    const auto unremovableMark = [&] {
        for (const std::string& folder : AsideFolders(scene.tmp.Path())) {
            const std::string mark = folder + "/" + zCPrivateTempFolder::kMadeMark;
            ASSERT_EQ(::unlink(mark.c_str()), 0);
            ASSERT_EQ(::mkdir(mark.c_str(), 0700), 0);
        }
    };
    const std::string noData = scene.data.File("file");
    std::fclose(std::fopen(noData.c_str(), "w"));
    const struct {
        const char* name;
        std::string dataHome;
        std::function<void()> atOpening;
        const char* told;     // the sentence's start, before the copy's path
        bool inTemporary;
    } rows[] = {
        {"in the data folder", scene.data.Path(), nullptr, "kept ", false},
        {"the data folder missing", noData, nullptr, "in temporary ", true},
        {"the data folder missing, the mark not removable", noData, unremovableMark, "unmarked ", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv dataHome("XDG_DATA_HOME", row.dataHome.c_str());
        t.Fresh();
        PaintSome(t, 70, 60);
        // A tracing image whose block is far larger than any of the painting's own.
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, new CImage(400, 400)), kSuccess);
        Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
        t.alert.shown.clear();
        // The second new document is the put-back's: from there on no block as large as
        // the tracing image comes.
        int openings = 0;
        std::optional<LargeAllocFails> shortOfMemory;
        zResult opened = kSuccess;
        {
            WatchingRoot watching(t.root, [&] {
                if (++openings == 1 && row.atOpening) row.atOpening();
                if (openings == 2) shortOfMemory.emplace(256 * 1024);
            });
            opened = t.Open(scene.failing);
        }
        shortOfMemory.reset();
        EXPECT_EQ(opened, kHandledResult);
        EXPECT_EQ(openings, 2);
        EXPECT_EQ(t.Canvas().tracingImage, nullptr);
        EXPECT_EQ(t.backbone->GetProject().name.ToUTF8(), "test");
        // Kept, or not marked kept: the one folder left in the temporary folder.
        std::vector<std::string> kept = AsideFolders(scene.tmp.Path(), true);
        for (const std::string& folder : AsideFolders(scene.tmp.Path())) kept.push_back(folder);
        ASSERT_EQ(kept.size(), row.inTemporary ? 1u : 0u);
        std::string copy = dataFolder + "/test.kvp";
        if (row.inTemporary)
            for (const std::string& file : Entries(kept[0]))
                if (file.size() > 4 && file.compare(file.size() - 4, 4, ".kvp") == 0) copy = file;
        ASSERT_EQ(t.alert.shown.size(), 1u);
        EXPECT_EQ(t.alert.shown.back().text,
                  "failing.paint not opened: damaged. test: no memory. " + std::string(row.told) + copy + ".");

        // Every later start's sweep leaves it; the data folder's copy outlives an emptied
        // temporary folder too.
        RemoveStalePaintingAsides();
        if (!row.inTemporary)
            for (const std::string& entry : Entries(scene.tmp.Path())) std::filesystem::remove_all(entry);
        ASSERT_TRUE(Exists(copy));
        ASSERT_EQ(t.Open(copy), kSuccess);
        ASSERT_NE(t.Canvas().tracingImage, nullptr);
        EXPECT_EQ(t.Canvas().tracingImage->width, 400);
        EXPECT_EQ(t.Canvas().layerManager.CountAll(), 2);
        EXPECT_EQ(t.backbone->GetProject().file.GetPathString().ToUTF8(), "");
        for (const std::string& folder : kept) std::filesystem::remove_all(folder);
        std::filesystem::remove_all(dataFolder);
    }
}

// A put-back whose read fails for another reason than memory or the copy's own damage (a
// step of it meeting a read error) keeps the copy set aside, whole itself, names it and
// tells the reason in its own words; the copy opens as the whole painting.
TEST(PaintingAside, APutBackFailingForAnotherReasonKeepsTheCopySetAside) {
    FailingOpen scene;
    Installed& t = scene.t;
    (void)t.app.stringTable.AddString(kResultTitleBaseId + kStreamError, zCString(u"read error."), zCString(u"test"));
    t.Fresh();
    PaintSome(t, 70, 60);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    t.alert.shown.clear();
    {
        // The second set-up is the put-back's, as it reads the copy's document.
        WatchingRoot watching(t.root, nullptr, 2);
        EXPECT_EQ(t.Open(scene.failing), kHandledResult);
    }
    const std::string copy = scene.data.File("Zorvik test painting/Kept/test.kvp");
    ASSERT_TRUE(Exists(copy));
    ASSERT_EQ(t.alert.shown.size(), 1u);
    EXPECT_EQ(t.alert.shown.back().text,
              "failing.paint not opened: damaged. test gone: read error. kept " + copy + ".");
    ASSERT_EQ(t.Open(copy), kSuccess);
    EXPECT_EQ(t.Canvas().layerManager.CountAll(), 2);
    EXPECT_EQ(t.backbone->GetProject().file.GetPathString().ToUTF8(), "");
}

// A painting read back from its own file that another program wrote over or replaced
// during the open is not read from it: a new painting of its size stands in its place,
// never the refused file's painting under its name, and the alert says that nothing came
// back, and why.
TEST(PaintingAside, APaintingWhoseOwnFileChangedDuringTheOpenIsToldNotBroughtBack) {
    FailingOpen scene;
    Installed& t = scene.t;
    const std::vector<uint8_t> refused = ReadFile(scene.failing);
    // Written over in place, as another program saving to it would.
    const auto rewrite = [&] {
        FILE* out = std::fopen(scene.own.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(refused.data(), 1, refused.size(), out), refused.size());
        std::fclose(out);
    };
    // Replaced by a file renamed over it, as another program saving beside it would.
    const auto replace = [&] {
        const std::string beside = scene.own + ".new";
        FILE* out = std::fopen(beside.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(refused.data(), 1, refused.size(), out), refused.size());
        std::fclose(out);
        ASSERT_EQ(std::rename(beside.c_str(), scene.own.c_str()), 0);
    };
    const std::pair<const char*, std::function<void()>> changes[] = {{"written over in place", rewrite},
                                                                      {"replaced by a rename", replace}};
    for (const auto& [how, change] : changes) {
        for (bool opened : {false, true}) {
            SCOPED_TRACE(std::string(how) + (opened ? ", opened from its file" : ", saved to its file"));
            PaintingBefore(t, opened ? Before::kOpened : Before::kSaved, scene.own);
            t.alert.shown.clear();
            {
                WatchingRoot watching(t.root, change);
                EXPECT_EQ(t.Open(scene.failing), kHandledResult);
            }
            CCanvas& canvas = t.Canvas();
            EXPECT_EQ(canvas.width, 70);
            EXPECT_EQ(canvas.height, 60);
            ASSERT_EQ(canvas.layerManager.CountAll(), 1);
            const std::vector<CPaintCell> cells = Cells(canvas.layerManager.GetLayer(0));
            EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const CPaintCell& c) { return c.colour == 0 && c.amount == 0; }));
            const CProjectInfo& project = t.backbone->GetProject();
            EXPECT_EQ(project.name.ToUTF8(), "Untitled");
            EXPECT_EQ(project.file.GetPathString().ToUTF8(), "");
            EXPECT_EQ(project.modified, 0);
            ASSERT_EQ(t.alert.shown.size(), 1u);
            EXPECT_EQ(t.alert.shown.back().title, "Not whole.");
            EXPECT_EQ(t.alert.shown.back().text,
                      "failing.paint not opened: damaged. " + std::string(opened ? "opened" : "saved") + " gone: changed.");
            EXPECT_TRUE(AsideFolders(scene.tmp.Path(), true).empty());
        }
    }
}

}  // namespace paintingasidetest

namespace paintingasidetest {

// After the window system's toolkit failed under the program, a painting with unsaved
// changes is kept as a failed open keeps its copy, and the one alert says that the
// program ends and where the painting is; an unchanged one is not written.
TEST(PaintingAside, AToolkitFailureKeepsAChangedPaintingAndSaysWhere) {
    FailingOpen scene;
    Installed& t = scene.t;
    for (const auto& [id, text] : {std::pair<uint32_t, const char16_t*>{0xB2D06410, u"Ends"},
                                   {0xB2D06411, u"Failed."}, {0xB2D06412, u"not kept."}})
        (void)t.app.stringTable.AddString(id, zCString(text), zCString(u"test"));
    const std::string copy = scene.data.File("Zorvik test painting/Kept/test.kvp");
    const std::string noTemporary = scene.data.File("file");
    std::fclose(std::fopen(noTemporary.c_str(), "w"));
    const struct {
        const char* name;
        bool changed;
        std::string tmp;
        std::string told;
    } rows[] = {
        {"changed", true, scene.tmp.Path(), "Failed. kept " + copy + "."},
        {"unchanged", false, scene.tmp.Path(), "Failed."},
        {"changed, no temporary folder", true, noTemporary, "Failed. not kept."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnv tmp("TMPDIR", row.tmp.c_str());
        t.Fresh();
        PaintSome(t, 70, 60);
        t.backbone->GetProject().modified = row.changed ? 1 : 0;
        const int32_t layers = t.Canvas().layerManager.CountAll();
        t.alert.shown.clear();
        KeepPaintingAtToolkitFailure(*t.backbone);
        ASSERT_EQ(t.alert.shown.size(), 1u);
        EXPECT_EQ(t.alert.shown[0].title, "Ends");
        EXPECT_EQ(t.alert.shown[0].text, row.told);
        EXPECT_EQ(Exists(copy), row.told.find("kept ") != std::string::npos);
        EXPECT_TRUE(AsideFolders(scene.tmp.Path()).empty()) << "nothing left in the temporary folder";
        if (!Exists(copy)) continue;
        ASSERT_EQ(t.Open(copy), kSuccess);
        EXPECT_EQ(t.Canvas().layerManager.CountAll(), layers);
        std::filesystem::remove(copy);
    }
}

}  // namespace paintingasidetest
