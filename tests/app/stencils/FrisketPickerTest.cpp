// The stencil picker on the real main window: its collections laid out in temporary
// application and user folders, the recent list, imports, new collections, the pane's
// geometry (scroll thumbs, height, title drag, labels, grid) and scripted presses.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app/SupportFolder.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingPictures.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "app/stencils/FrisketRender.h"
#include "app/stencils/StencilMessages.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/app/stencils/GiveStencilManager.h"
#include "tests/app/stencils/PickerPaneFactory.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/SocketFile.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTableText.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A small grey PNG.
void WritePickerPng(const std::string& path, int32_t w = 40, int32_t h = 20) {
    CImage8 image(w, h);
    {
        CImNav8 nav(&image, nullptr);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 5);
    }
    ASSERT_EQ(SaveImageToPathString(zCString(path.c_str()), image, zCString(u"PNG")), kSuccess) << path;
}

void WritePickerText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string PickerUtf8(const zCString& s) { return s.ToUTF8(); }

std::vector<std::string> PickerFileNames(const CKV3FrisketPicker& picker) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < picker.files.size; ++i) {
        const zCFRef* f = picker.files.data[i];
        names.push_back(!f                                  ? std::string("+")
                        : CKV3FrisketPicker::IsRulerEntry(f) ? std::string("ruler")
                                                             : fs::path(PickerUtf8(f->GetPath())).filename().string());
    }
    return names;
}

// Everything under a folder, with its permissions, so that a change anywhere shows.
std::vector<std::string> PickerTree(const std::string& folder) {
    std::vector<std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        entries.push_back(e.path().string() + " " + std::to_string(static_cast<int>(fs::status(e.path()).permissions())));
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The program's stencil folder, and every folder in it, read-only while it lives; what
// it held before, to compare with.
class ReadOnlyTree {
public:
    explicit ReadOnlyTree(std::string folder) : folder_(std::move(folder)) {
        SetWritable(false);
        before_ = PickerTree(folder_);
    }
    ~ReadOnlyTree() { SetWritable(true); }
    ReadOnlyTree(const ReadOnlyTree&) = delete;
    ReadOnlyTree& operator=(const ReadOnlyTree&) = delete;
    const std::vector<std::string>& Before() const { return before_; }

private:
    void SetWritable(bool writable) const {
        const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        const fs::perm_options how = writable ? fs::perm_options::add : fs::perm_options::remove;
        fs::permissions(folder_, write, how);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder_))
            if (e.is_directory()) fs::permissions(e.path(), write, how);
    }
    std::string folder_;
    std::vector<std::string> before_;
};

class PickerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        fs::create_directories(contents.File("Resources"));
        zCFolderRef support;
        ASSERT_EQ(GetSupportFolder(support), kSuccess);
        supportPath = PickerUtf8(support.GetPath());
    }
    void TearDown() override { FreeLabelImages(); }

    std::string AppStencils() const { return contents.File("Resources/Stencils"); }
    std::string UserStencils() const { return supportPath + "Resources/Stencils"; }

    // The picker, made and shown by the backdrop.
    CKV3FrisketPicker* ShowPicker() {
        if (!Picker()) (void)harness.backdrop->ToggleStencilPicker();
        else if (!Picker()->IsShown()) (void)Picker()->Show(0, 0, 0, 0, nullptr);
        return Picker();
    }
    CKV3FrisketPicker* Picker() {
        return PaneIn<CKV3FrisketPicker>(harness.backdrop);
    }
    std::vector<std::string> CollectionNames() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Picker()->collections.size; ++i) names.push_back(PickerUtf8(Picker()->collections.data[i]->GetName()));
        return names;
    }

    PaneHarness harness;
    TempFolder contents;
    TempFolder data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.Path().c_str()};
    zCString contentsText{(contents.Path() + "/").c_str()};
    FakeAppFolders folders{contentsText.Data(), contentsText.Data()};
    PickerPaneFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    std::string supportPath;
};

// ---- collections on disk ----

// A first run makes the user's stencil folder and the default collection in it, listed
// first; the program's own stencil folder, missing (a damaged install), is not made: the
// program writes nothing into its own folder. Shown again, the default collection is
// listed once, its pictures after the ruler.
TEST_F(PickerFixture, FirstRunMakesTheDefaultCollectionAmongTheUsersStencils) {
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(fs::exists(AppStencils()));
    EXPECT_TRUE(fs::is_directory(UserStencils() + "/Basic Shapes"));
    EXPECT_EQ(CollectionNames(), (std::vector<std::string>{"Basic Shapes", "Stencils"}));
    ASSERT_EQ(picker->userFolders.size, 2);
    EXPECT_EQ(PickerUtf8(picker->collections.data[0]->GetPath()), UserStencils() + "/Basic Shapes/");
    EXPECT_EQ(picker->userFolders.data[0], nullptr);
    // The user stencil folder belongs to the stencil folder's own collection.
    ASSERT_NE(picker->userFolders.data[1], nullptr);
    EXPECT_EQ(PickerUtf8(picker->userFolders.data[1]->GetPath()), UserStencils() + "/");

    WritePickerPng(UserStencils() + "/Basic Shapes/Leaf.png");
    (void)picker->Hide(0, 0, 0, 0);
    ASSERT_EQ(ShowPicker(), picker);
    EXPECT_EQ(CollectionNames(), (std::vector<std::string>{"Basic Shapes", "Stencils"}));
    ASSERT_EQ(picker->SelectCollection(0, 0), kSuccess);
    EXPECT_EQ(PickerFileNames(*picker), (std::vector<std::string>{"ruler", "Leaf.png", "+"}));
    EXPECT_FALSE(fs::exists(AppStencils()));
}

// A FIFO named like a picture in a collection is passed over without waiting for a
// program to write into it: the grid lists the pictures beside it.
TEST_F(PickerFixture, AFifoInACollectionIsPassedOverWithoutWaiting) {
    fs::create_directories(UserStencils() + "/Basic Shapes");
    WritePickerPng(UserStencils() + "/Basic Shapes/Leaf.png");
    FifoWatch fifo(UserStencils() + "/Basic Shapes/trap.png");
    ASSERT_TRUE(fifo.Made());
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString(u"Basic Shapes")), 0), kSuccess);
    EXPECT_EQ(PickerFileNames(*picker), (std::vector<std::string>{"ruler", "Leaf.png", "+"}));
    EXPECT_EQ(fifo.Releases(), 0) << "the listing waited on the FIFO";
}

// A picture chosen for import that is no file, a FIFO no program writes into or a
// socket, is refused at once as no regular file, and nothing reaches the collection.
TEST_F(PickerFixture, AnImportOfWhatIsNoFileIsRefusedAtOnceInItsOwnWords) {
    const std::string mine = UserStencils() + "/Mine";
    fs::create_directories(mine);
    FifoWatch fifo(data.File("fifo.png"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(MakeSocketFile(data.File("socket.png")));
    const zCStringTable* table = harness.app.GetStringTable();
    const auto text = [&](uint32_t id) { return PickerUtf8(table->GetStringField(id, 0)); };
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const int32_t index = picker->FindCollectionByName(zCString(u"Mine"));
    ASSERT_GE(index, 0);
    for (const char* name : {"fifo.png", "socket.png"}) {
        SCOPED_TRACE(name);
        host::FakeDialogs dialogs;
        dialogs.script.push_back({host::DialogAnswer::kChosen, data.File(name), "", {}, {}});
        harness.alerts.shown.clear();
        EXPECT_EQ(picker->ImportStencilFile(index), kSuccess);
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title, text(110010));
        std::string expected = text(0xB2D06140);
        expected.replace(expected.find("^2"), 2, text(0xB2D06331));
        expected.replace(expected.find("^1"), 2, name);
        EXPECT_EQ(harness.alerts.shown[0].text, expected);
        EXPECT_TRUE(fs::is_empty(mine));
    }
    EXPECT_EQ(fifo.Releases(), 0) << "the import waited on the FIFO";
}

// The picker's title speaks the interface language.
TEST_F(PickerFixture, TheTitleSpeaksTheInterfaceLanguage) {
    zCStringTable* table = gApplication->GetStringTable();
    ASSERT_NE(table, nullptr);
    const ScopedTableText translated(table, kPickerTitleMarkId, zCString(u"Schablonen"));
    ASSERT_TRUE(translated.Set());
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    auto* title = dynamic_cast<CTxWidget*>(picker->GetRootWidget()->FindById(kPickerTitleMarkId));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(PickerUtf8(title->GetText()), "Schablonen");
}

TEST_F(PickerFixture, CollectionLayouts) {
    struct Case {
        const char* name;
        std::vector<std::string> appFiles;   // relative to the application stencil folder
        std::vector<std::string> userFiles;  // relative to the user stencil folder
        std::string collection;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"the default collection starts with the ruler and ends with the add slot",
         {"Basic Shapes/Circle.png"}, {}, "Basic Shapes", {"ruler", "Circle.png", "+"}},
        {"a text file is left out", {"Animals/Cat.png", "Animals/notes.txt"}, {}, "Animals", {"Cat.png", "+"}},
        {"a user folder in another letter case merges, application files first",
         {"Animals/Cat.png"}, {"animals/Dog.png"}, "Animals", {"Cat.png", "Dog.png", "+"}},
        {"a user-only collection", {}, {"Mine/Leaf.png"}, "Mine", {"Leaf.png", "+"}},
        {"a colon in a file name is kept", {}, {"Mine/a:b.png"}, "Mine", {"a:b.png", "+"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(AppStencils());
        fs::remove_all(UserStencils());
        for (const std::string& f : c.appFiles) {
            fs::create_directories(fs::path(AppStencils() + "/" + f).parent_path());
            if (f.ends_with(".png")) WritePickerPng(AppStencils() + "/" + f);
            else WritePickerText(AppStencils() + "/" + f, "not a picture");
        }
        for (const std::string& f : c.userFiles) {
            fs::create_directories(fs::path(UserStencils() + "/" + f).parent_path());
            WritePickerPng(UserStencils() + "/" + f);
        }
        CKV3FrisketPicker* picker = ShowPicker();
        ASSERT_NE(picker, nullptr);
        const int32_t index = picker->FindCollectionByName(zCString(c.collection.c_str()));
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(PickerUtf8(picker->collections.data[0]->GetName()), "Basic Shapes") << c.name;
        ASSERT_EQ(picker->SelectCollection(index, 0), kSuccess);
        EXPECT_EQ(PickerFileNames(*picker), c.listed) << c.name;
        // The grid has an entry for each, so the hint stays hidden.
        EXPECT_EQ(picker->entryButtons.size, static_cast<int32_t>(c.listed.size())) << c.name;
        EXPECT_FALSE(picker->rootWidget->FindById(kPickerHintId)->IsVisible()) << c.name;
        (void)picker->Hide(0, 0, 0, 0);
    }
}

// Whatever order the file system lists a folder in, collections and their pictures stand
// in the order of their names (letter case aside), the application's before the user's,
// the same at every opening.
TEST_F(PickerFixture, CollectionsAndPicturesStandInTheirNamesOrder) {
    for (const char* folder : {"Zoo", "animals", "Moon", "Basic Shapes"}) fs::create_directories(AppStencils() + "/" + folder);
    for (const char* folder : {"zeta", "Alpha", "Basic Shapes"}) fs::create_directories(UserStencils() + "/" + folder);
    for (const char* name : {"Star", "arrow", "Circle", "moon", "Box", "heart", "Wave", "drop"})
        WritePickerPng(AppStencils() + "/Basic Shapes/" + name + ".png");
    for (const char* name : {"tree", "Leaf", "cloud", "Sun", "bird"})
        WritePickerPng(UserStencils() + "/Basic Shapes/" + name + ".png");
    const std::vector<std::string> collections{"Basic Shapes", "Stencils", "animals", "Moon", "Zoo", "Alpha", "zeta"};
    const std::vector<std::string> pictures{"ruler",    "arrow.png", "Box.png",  "Circle.png", "drop.png",
                                            "heart.png", "moon.png", "Star.png", "Wave.png",   "bird.png",
                                            "cloud.png", "Leaf.png", "Sun.png",  "tree.png",   "+"};
    for (int32_t opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        CKV3FrisketPicker* picker = ShowPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(CollectionNames(), collections);
        ASSERT_EQ(picker->SelectCollection(0, 0), kSuccess);
        EXPECT_EQ(PickerFileNames(*picker), pictures);
        (void)picker->Hide(0, 0, 0, 0);
    }
}

// The wheel over the picker scrolls its grid a row of entries a notch, within its ends,
// and leaves the painting's zoom alone.
TEST_F(PickerFixture, TheWheelScrollsTheGrid) {
    fs::create_directories(AppStencils() + "/Many");
    for (int32_t i = 0; i < 40; ++i) WritePickerPng(AppStencils() + "/Many/s" + std::to_string(100 + i) + ".png");
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString("Many")), 0), kSuccess);
    CWidget* grid = picker->grid;
    const int32_t overhang = grid->GetHeight() - grid->parent->GetHeight();
    ASSERT_GT(overhang, 0);
    ASSERT_GT(picker->entryButtons.size, 0);
    const int32_t entry = picker->entryButtons.data[0]->widget->GetHeight();
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    const float zoom = canvas->zoom;
    const zCPoint over = PaneHarness::CentreOf(grid->parent);
    const struct {
        const char* name;
        int32_t dy;
        int32_t top;
    } rows[] = {
        {"a notch towards the user shows the entries below", -120, -entry},
        {"a notch away shows the entries above", 120, 0},
        {"the top stays the top", 120, 0},
        {"the bottom stays the bottom", -120 * 100, -overhang},
    };
    for (const auto& row : rows) {
        zHandledCell handled = 0;
        zCPoint delta(0, row.dy);
        zCPoint point = over;
        (void)harness.backdrop->DispatchWheel(&handled, &delta, &point);
        EXPECT_EQ(grid->bounds.top, row.top) << row.name;
        EXPECT_FLOAT_EQ(canvas->zoom, zoom) << row.name;
    }
    // The thumb stands at the end of its track with the grid at its end.
    EXPECT_EQ(picker->gridThumb->bounds.top, picker->gridTrackLength - picker->gridThumb->GetHeight() + 5);
}

// The picker shown (F) and a collection chosen in it, memory failing at one allocation in
// turn: whatever could not be made is told at most once, under memory's title and in the
// picker's words, never in the framework's; the program goes on, and with memory back
// the picker shows every collection and every entry of the one chosen.
TEST_F(PickerFixture, APickerShortOfMemoryIsToldOnceInTheProgramsWords) {
    fs::create_directories(AppStencils() + "/Basic Shapes");
    fs::create_directories(AppStencils() + "/Animals");
    WritePickerPng(AppStencils() + "/Basic Shapes/Circle.png");
    WritePickerPng(AppStencils() + "/Basic Shapes/Square.png");
    WritePickerPng(AppStencils() + "/Animals/Cat.png");
    zCStringTable* table = harness.app.GetStringTable();
    const std::string memoryTitle = table->GetStringField(110000 + kOutOfMemory, 0).ToUTF8();
    const std::string notOpened = table->GetStringField(0xB2D05F3Fu, 0).ToUTF8();
    const std::string notWhole = table->GetStringField(0xB2D06491u, 0).ToUTF8();
    // Every collection listed and every entry of the selection made.
    const auto whole = [this] {
        CKV3FrisketPicker* p = Picker();
        return p && p->IsShown() && p->collectionButtons.size == p->collections.size &&
               p->entryButtons.size == p->files.size;
    };
    // Where a collection's item is in the window; (-1, -1) when it is not listed.
    const auto itemOf = [this](const char* name) {
        CKV3FrisketPicker* p = Picker();
        const int32_t index = p->FindCollectionByName(zCString(name));
        if (index < 0 || index >= p->collectionButtons.size) return zCPoint(-1, -1);
        return PaneHarness::CentreOf(p->collectionButtons.data[index]->widget);
    };
    const auto choose = [&](const char* name) {
        const zCPoint at = itemOf(name);
        if (at.x < 0) return false;
        (void)harness.Click(at);
        return true;
    };
    const struct {
        const char* name;
        bool showing;  // else a collection is chosen in the shown picker
    } rows[] = {
        {"the picker shown", true},
        {"a collection chosen", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (int n = 0;; n += 3) {
            // Memory whole: the picker hidden to be shown, or shown on the other collection.
            if (row.showing && Picker() && Picker()->IsShown()) (void)harness.backdrop->ToggleStencilPicker();
            if (!row.showing) {
                ASSERT_NE(ShowPicker(), nullptr);
                ASSERT_TRUE(choose("Animals"));
            }
            const zCPoint item = row.showing ? zCPoint() : itemOf("Basic Shapes");
            ASSERT_GE(item.x, 0);
            harness.alerts.shown.clear();
            int calls = 0;
            {
                FailingAlloc failing(n, 1);
                if (row.showing)
                    (void)harness.backdrop->ToggleStencilPicker();
                else
                    (void)harness.Click(item);
                calls = FailingAlloc::Calls();
            }
            ASSERT_LE(harness.alerts.shown.size(), 1u) << "failing allocation " << n << ": "
                                                       << harness.alerts.shown[0].text;
            if (!harness.alerts.shown.empty()) {
                const auto& told = harness.alerts.shown[0];
                EXPECT_EQ(told.title, memoryTitle) << "failing allocation " << n << ": " << told.text;
                EXPECT_TRUE(told.text == notOpened || told.text == notWhole)
                    << "failing allocation " << n << ": " << told.text;
            }
            // Memory back: the picker shows whole, told nothing.
            harness.alerts.shown.clear();
            if (row.showing) {
                if (!Picker() || !Picker()->IsShown()) (void)harness.backdrop->ToggleStencilPicker();
            } else {
                ASSERT_TRUE(choose("Basic Shapes"));
            }
            EXPECT_TRUE(whole()) << "failing allocation " << n;
            EXPECT_TRUE(harness.alerts.shown.empty()) << "failing allocation " << n;
            if (n >= calls) break;
        }
    }
}

// Escape in the window closes the open picker, as it closes other panes.
TEST_F(PickerFixture, EscapeClosesThePicker) {
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->IsShown());
    EXPECT_EQ(harness.KeyDown(27), kSuccess);
    harness.RunFor(500);
    EXPECT_FALSE(picker->IsShown());
}

TEST_F(PickerFixture, RecentListKeepsTenWithoutRepeatsAndNoAddSlot) {
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    std::vector<std::string> paths;
    for (int32_t i = 0; i < 11; ++i) paths.push_back(data.File("s" + std::to_string(i) + ".png"));
    (void)picker->AddRecentStencil(zCFRef(zCString(paths[0].c_str())));
    (void)picker->AddRecentStencil(zCFRef(zCString(paths[1].c_str())));
    (void)picker->AddRecentStencil(zCFRef(zCString(paths[0].c_str())));
    ASSERT_EQ(picker->recentFiles.size, 2);
    EXPECT_EQ(PickerUtf8(picker->recentFiles.data[0]->GetPath()), paths[0]);
    for (int32_t i = 2; i < 11; ++i) (void)picker->AddRecentStencil(zCFRef(zCString(paths[static_cast<size_t>(i)].c_str())));
    ASSERT_EQ(picker->recentFiles.size, 10);
    EXPECT_EQ(PickerUtf8(picker->recentFiles.data[0]->GetPath()), paths[1]);
    EXPECT_EQ(PickerUtf8(picker->recentFiles.data[9]->GetPath()), paths[10]);
    zCArray<zCString> written;
    ASSERT_EQ(picker->GetStencilPaths(&written), kSuccess);
    ASSERT_EQ(written.size, 10);
    EXPECT_EQ(PickerUtf8(written.data[9]), paths[10]);
    ASSERT_EQ(picker->SelectCollection(kPickerRecentSelection, 0), kSuccess);
    EXPECT_EQ(picker->files.size, 10);
    EXPECT_NE(picker->files.data[9], nullptr);
}

TEST_F(PickerFixture, SavedPathsFillTheRecentListOnceDroppingMissingFiles) {
    const std::string kept = data.File("kept.png");
    WritePickerPng(kept);
    (void)harness.backdrop->stencilPaths.Add(zCString(data.File("gone.png").c_str()));
    (void)harness.backdrop->stencilPaths.Add(zCString(kept.c_str()));
    (void)harness.backdrop->stencilPaths.Add(zCString(u"<ruler>"));
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->recentFiles.size, 2);
    EXPECT_EQ(PickerUtf8(picker->recentFiles.data[0]->GetPath()), kept);
    EXPECT_TRUE(CKV3FrisketPicker::IsRulerEntry(picker->recentFiles.data[1]));
    // Something recent: the first show selects the recent category.
    EXPECT_EQ(picker->selection, kPickerRecentSelection);
}

TEST_F(PickerFixture, FirstShowSelectsTheStencilFolderOrElseTheEmptyRecentCategory) {
    struct Case {
        const char16_t* folderText;
        bool ownStencil;  // the stencil folder holds a stencil file of its own
        int32_t selection;
    };
    // The text after the first ':' names the collection the first show selects, unless
    // it shows no stencil (the shipped stencil folder keeps its stencils in its
    // sub-folders), when the default collection is selected; none (or no ':') leaves the
    // recent category, empty, with the hint.
    const Case cases[] = {{u"Resources:Stencils", true, 1},
                          {u"Resources:Stencils", false, 0},
                          {u"Stencils", false, kPickerRecentSelection},
                          {u"Resources:Folder:Kept", false, kPickerRecentSelection}};
    zCStringTable* table = harness.app.GetStringTable();
    for (const Case& c : cases) {
        const ScopedTableText folder(table, 0xB2D05F19u, zCString(c.folderText));
        ASSERT_TRUE(folder.Set());
        fs::create_directories(contents.File("Resources/Folder"));
        fs::create_directories(AppStencils());
        if (c.ownStencil)
            WritePickerPng(AppStencils() + "/Own.png");
        else
            fs::remove(AppStencils() + "/Own.png");
        CKV3FrisketPicker* picker = ShowPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->selection, c.selection) << PickerUtf8(zCString(c.folderText));
        const bool empty = c.selection == kPickerRecentSelection;
        EXPECT_EQ(picker->entryButtons.size == 0, empty);
        EXPECT_EQ(picker->rootWidget->FindById(kPickerHintId)->IsVisible() != 0, empty);
        (void)picker->Hide(0, 0, 0, 0);
        picker->currentName = zCString(u"");
    }
}

// The shipped collection's label speaks the interface language; shown again, the
// picker still finds the collection by its folder.
TEST_F(PickerFixture, ATranslatedCollectionIsSelectedAgainWhenThePickerIsShownAgain) {
    const ScopedTableText translated(harness.app.GetStringTable(), 0xB2D06157u, zCString(u"Formes de base"));
    ASSERT_TRUE(translated.Set());
    fs::create_directories(AppStencils() + "/Basic Shapes");
    fs::create_directories(AppStencils() + "/Animals");
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const int32_t basic = picker->FindCollectionByName(zCString(u"Basic Shapes"));
    ASSERT_GE(basic, 0);
    ASSERT_EQ(picker->SelectCollection(basic, 0), kSuccess);
    auto* label = dynamic_cast<CTxWidget*>(picker->collectionButtons.data[basic]->widget->FindById(kPickerListLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(PickerUtf8(label->GetText()), "Formes de base");
    ASSERT_EQ(picker->Hide(0, 0, 0, 0), kSuccess);
    ASSERT_EQ(ShowPicker(), picker);
    EXPECT_EQ(picker->selection, picker->FindCollectionByName(zCString(u"Basic Shapes")));
}

// A picture imported into a collection lands in the user's stencil folder, never in the
// program's own (which may be read-only, and goes with the next install): a shipped
// collection without a user folder gets one named like it, which the collection lists
// from then on. A user's own collection keeps it in its folder.
TEST_F(PickerFixture, ImportGoesToTheUserFolderOfItsCollection) {
    fs::create_directories(AppStencils() + "/Basic Shapes");
    WritePickerPng(AppStencils() + "/Basic Shapes/Circle.png");
    fs::create_directories(AppStencils() + "/Animals");
    fs::create_directories(AppStencils() + "/Plants");
    fs::create_directories(UserStencils() + "/animals");
    fs::create_directories(UserStencils() + "/Mine");
    const std::string source = data.File("Fish.png");
    WritePickerPng(source);
    struct Case {
        const char* name;
        const char* collection;
        std::string target;
    };
    const Case cases[] = {
        {"the default collection", "Basic Shapes", UserStencils() + "/Basic Shapes/Fish.png"},
        {"a collection with a user folder", "Animals", UserStencils() + "/animals/Fish.png"},
        {"the stencil folder's own collection", "Stencils", UserStencils() + "/Fish.png"},
        {"a shipped collection without one", "Plants", UserStencils() + "/Plants/Fish.png"},
        {"a user's own collection", "Mine", UserStencils() + "/Mine/Fish.png"},
    };
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const ReadOnlyTree program(AppStencils());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::FakeDialogs dialogs;
        dialogs.script.push_back({host::DialogAnswer::kChosen, source, "", {}, {}});
        const int32_t index = picker->FindCollectionByName(zCString(c.collection));
        ASSERT_GE(index, 0);
        ASSERT_EQ(picker->SelectCollection(index, 0), kSuccess);
        const size_t alerts = harness.alerts.shown.size();
        ASSERT_EQ(picker->ImportStencilFile(index), kSuccess);
        EXPECT_EQ(harness.alerts.shown.size(), alerts);
        EXPECT_TRUE(fs::is_regular_file(c.target));
        // The grid shows the new file.
        const std::vector<std::string> listed = PickerFileNames(*picker);
        EXPECT_NE(std::find(listed.begin(), listed.end(), "Fish.png"), listed.end());
    }
    EXPECT_EQ(PickerTree(AppStencils()), program.Before());
    // Shown again, each collection lists its picture once, the shipped ones beside their own.
    (void)picker->Hide(0, 0, 0, 0);
    ASSERT_EQ(ShowPicker(), picker);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString(c.collection)), 0), kSuccess);
        const std::vector<std::string> listed = PickerFileNames(*picker);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "Fish.png"), 1);
        if (std::string(c.collection) == "Basic Shapes")
            EXPECT_EQ(listed, (std::vector<std::string>{"ruler", "Circle.png", "Fish.png", "+"}));
    }
    // A second copy is refused and reported.
    host::FakeDialogs dialogs;
    dialogs.script.push_back({host::DialogAnswer::kChosen, source, "", {}, {}});
    const size_t before = harness.alerts.shown.size();
    (void)picker->ImportStencilFile(picker->FindCollectionByName(zCString("Plants")));
    EXPECT_EQ(harness.alerts.shown.size(), before + 1);
}

// Where the user's folder for a shipped collection cannot be made (a file stands where
// the user's stencil folder was), the import is told and lands nowhere, the program's
// folder least of all.
TEST_F(PickerFixture, AnImportWhoseUserFolderCannotBeMadeIsTold) {
    fs::create_directories(AppStencils() + "/Plants");
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    fs::remove_all(UserStencils());
    WritePickerText(UserStencils(), "a file, not a folder");
    const std::string source = data.File("Fish.png");
    WritePickerPng(source);
    const ReadOnlyTree program(AppStencils());
    host::FakeDialogs dialogs;
    dialogs.script.push_back({host::DialogAnswer::kChosen, source, "", {}, {}});
    const int32_t plants = picker->FindCollectionByName(zCString("Plants"));
    ASSERT_GE(plants, 0);
    ASSERT_EQ(picker->SelectCollection(plants, 0), kSuccess);
    harness.alerts.shown.clear();
    ASSERT_EQ(picker->ImportStencilFile(plants), kSuccess);
    ASSERT_EQ(harness.alerts.shown.size(), 1u);
    EXPECT_NE(harness.alerts.shown[0].text.find(PickerUtf8(harness.app.GetStringTable()->GetStringField(3000000317u, 0))),
              std::string::npos)
        << harness.alerts.shown[0].text;
    EXPECT_EQ(picker->userFolders.data[plants], nullptr);
    EXPECT_EQ(PickerTree(AppStencils()), program.Before());
    EXPECT_TRUE(fs::is_regular_file(UserStencils()));
}

// An import whose copy fails is told once in the words of its cause, the picture named:
// its name already taken in the collection, the collection's folder gone or a file in
// its place, a folder that refuses, a disk that takes no more. The collection keeps what
// it held, and nothing is left of the copy.
TEST_F(PickerFixture, AnImportWhoseCopyFailsIsToldItsCause) {
    const std::string mine = UserStencils() + "/Mine";
    fs::create_directories(mine);
    const std::string source = data.File("Fish.png");
    WritePickerPng(source);
    const zCStringTable* table = harness.app.GetStringTable();
    const auto text = [&](uint32_t id) { return PickerUtf8(table->GetStringField(id, 0)); };
    const struct {
        const char* name;
        std::function<void()> prepare;
        uint32_t title;
        uint32_t reason;
        bool diskFull = false;
    } rows[] = {
        {"the name taken", [&] { WritePickerText(mine + "/Fish.png", "old"); }, 110014, 0xB2D06332},
        {"the collection's folder gone", [&] { fs::remove_all(mine); }, 110015, 0xB2D06333},
        {"a file in the folder's place",
         [&] {
             fs::remove_all(mine);
             WritePickerText(mine, "a file");
         },
         110015, 0xB2D06333},
        {"a folder that refuses",
         [&] { fs::permissions(mine, fs::perms::owner_read | fs::perms::owner_exec); }, 110012, 0xB2D06145},
        // A copy the file size limit stops is told as too large for its place.
        {"a copy past the file size limit", [] {}, 110012, 0xB2D06320, true},
    };
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const int32_t index = picker->FindCollectionByName(zCString(u"Mine"));
    ASSERT_GE(index, 0);
    ASSERT_EQ(picker->SelectCollection(index, 0), kSuccess);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(mine);
        fs::create_directories(mine);
        row.prepare();
        if (row.reason == 0xB2D06145 && ::access(mine.c_str(), W_OK) == 0) continue;  // root is refused nothing
        const std::vector<std::string> before = fs::is_directory(mine) ? PickerTree(mine) : std::vector<std::string>{};
        host::FakeDialogs dialogs;
        dialogs.script.push_back({host::DialogAnswer::kChosen, source, "", {}, {}});
        harness.alerts.shown.clear();
        std::optional<DiskFull> full;
        if (row.diskFull) full.emplace(64);
        const zResult imported = picker->ImportStencilFile(index);
        full.reset();
        EXPECT_EQ(imported, kSuccess);
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title, text(row.title));
        std::string expected = text(0xB2D05F42);
        expected.replace(expected.find("^2"), 2, text(row.reason));
        expected.replace(expected.find("^1"), 2, "Fish.png");
        EXPECT_EQ(harness.alerts.shown[0].text, expected);
        if (!fs::is_directory(mine)) continue;
        EXPECT_EQ(PickerTree(mine), before);
        fs::permissions(mine, fs::perms::owner_all, fs::perm_options::add);
    }
}

// A picture added through a link is copied as the picture the link names, whether the
// link names it from its own folder or by its whole path: the collection holds a picture
// of its own, which it lists and which reads as the one linked.
TEST_F(PickerFixture, ALinkedPictureIsImportedAsThePictureItNames) {
    const std::string mine = UserStencils() + "/Mine";
    fs::create_directories(mine);
    fs::create_directories(data.File("pictures/links"));
    WritePickerPng(data.File("pictures/Leaf.png"));
    fs::create_symlink("../Leaf.png", data.File("pictures/links/Relative.png"));
    fs::create_symlink(data.File("pictures/Leaf.png"), data.File("pictures/links/Absolute.png"));
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const int32_t index = picker->FindCollectionByName(zCString(u"Mine"));
    ASSERT_GE(index, 0);
    ASSERT_EQ(picker->SelectCollection(index, 0), kSuccess);
    harness.alerts.shown.clear();
    for (const char* name : {"Relative.png", "Absolute.png"}) {
        SCOPED_TRACE(name);
        host::FakeDialogs dialogs;
        dialogs.script.push_back({host::DialogAnswer::kChosen, data.File(std::string("pictures/links/") + name), "", {}, {}});
        ASSERT_EQ(picker->ImportStencilFile(index), kSuccess);
        EXPECT_TRUE(harness.alerts.shown.empty());
        const std::string copy = mine + "/" + name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
        zCFile stream;
        ASSERT_EQ(stream.Open(zCFRef(zCString(copy.c_str())), zCFile::kReadOnly), kSuccess);
        EXPECT_TRUE(IsImageFile(&stream));
        const std::vector<std::string> listed = PickerFileNames(*picker);
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());
    }
}

// A picture that cannot be read is refused before it reaches the collection, told in the
// words every door that opens a picture file uses (damaged, of a type not supported, its
// decoding too large); the grid stays as it was.
TEST_F(PickerFixture, APictureThatCannotBeReadIsNotImported) {
    constexpr uint32_t kDamaged = 0xB2D06144;
    constexpr uint32_t kUnsupported = 0xB2D06147;
    constexpr uint32_t kDecodeTooLarge = 0xB2D06281;
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t reason;
    } rows[] = {
        {"cut.tif", JbigTiffCut(), kDamaged},
        {"short.tif", TiffDeclaring(300, 200), kDamaged},
        {"damaged.webp", DamagedLosslessWebp(), kDamaged},
        {"small.pbm", SmallPbm(), kUnsupported},
        {"small.gif", SmallGif(), kUnsupported},
        {"small.svg", std::vector<uint8_t>(svg.begin(), svg.end()), kUnsupported},
        // 65,535 tiles of one pixel: their records take more than the allowance.
        {"tiles.j2k", TiledBlankJ2k(255, 257, 1, 1), kDecodeTooLarge},
    };
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const int32_t basic = picker->FindCollectionByName(zCString(u"Basic Shapes"));
    ASSERT_GE(basic, 0);
    ASSERT_EQ(picker->SelectCollection(basic, 0), kSuccess);
    const std::vector<std::string> listed = PickerFileNames(*picker);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = data.File(row.name);
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(row.bytes.data()), std::streamsize(row.bytes.size()));
        host::FakeDialogs dialogs;
        dialogs.script.push_back({host::DialogAnswer::kChosen, source, "", {}, {}});
        harness.alerts.shown.clear();
        ASSERT_EQ(picker->ImportStencilFile(basic), kSuccess);
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        const zCStringTable* table = harness.app.GetStringTable();
        EXPECT_EQ(harness.alerts.shown[0].title, PickerUtf8(table->GetStringField(110010, 0)));
        EXPECT_EQ(harness.alerts.shown[0].text, "\u201C" + std::string(row.name) + "\u201D could not be opened: " +
                                                    PickerUtf8(table->GetStringField(row.reason, 0)));
        EXPECT_FALSE(fs::exists(AppStencils() + "/Basic Shapes/" + row.name));
        EXPECT_EQ(PickerFileNames(*picker), listed);
    }
}

// A new collection is one folder in the user's stencil folder, never in the program's.
TEST_F(PickerFixture, NewCollectionNamesAreOneFolderName) {
    fs::create_directories(AppStencils() + "/Basic Shapes");
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const ReadOnlyTree program(AppStencils());
    struct Case {
        std::u16string name;
        bool made;
    };
    const Case cases[] = {
        {u"Leaves", true},   {u"two words", true}, {u"", false},      {u".", false},       {u"..", false},
        {u"a/b", false},     {u"a\\b", false},     {u"a:b", false},   {u"a\u0001b", false}, {std::u16string(256, u'x'), false},
        {std::u16string(255, u'y'), true},
    };
    for (const Case& c : cases) {
        const int32_t before = picker->collections.size;
        const size_t alerts = harness.alerts.shown.size();
        const zCString name(c.name.c_str());
        (void)picker->HandleCommand(kMsgTextPromptDone.id, nullptr, msg_detail::Pack(&name));
        const std::string utf8 = name.ToUTF8();
        EXPECT_EQ(picker->collections.size, before + (c.made ? 1 : 0)) << utf8;
        EXPECT_EQ(harness.alerts.shown.size(), alerts + (c.made ? 0 : 1)) << utf8;
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(UserStencils() + "/" + utf8)) << utf8;
            EXPECT_EQ(picker->selection, picker->collections.size - 1) << utf8;
        }
    }
    // Nothing was made outside the user's stencil folder.
    EXPECT_FALSE(fs::exists(UserStencils() + "/a"));
    EXPECT_FALSE(fs::exists(supportPath + "Resources/a"));
    EXPECT_EQ(PickerTree(AppStencils()), program.Before());
    // Shown again, the picker lists them.
    (void)picker->Hide(0, 0, 0, 0);
    ASSERT_EQ(ShowPicker(), picker);
    EXPECT_GE(picker->FindCollectionByName(zCString(u"Leaves")), 0);
    EXPECT_GE(picker->FindCollectionByName(zCString(u"two words")), 0);
}

TEST_F(PickerFixture, OpenFolderHandsTheUserFolderToTheDesktop) {
    host::FakeLauncher launcher;
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->OpenUserStencilFolder(), kSuccess);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(fs::path(launcher.opened[0]).lexically_normal(), fs::path(UserStencils() + "/").lexically_normal());
}

// ---- geometry ----

TEST_F(PickerFixture, ScrollThumbsHideWhenTheListFitsAndStayAtLeastTwenty) {
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    CWidget* list = picker->collectionList;
    const int32_t v = list->parent->GetHeight();
    struct Case {
        int32_t content;
        bool shown;
        int32_t thumb;  // 0: not checked
    };
    const Case cases[] = {{v, false, 0}, {v / 2, false, 0}, {v * 2, true, v * picker->collectionTrackLength / (v * 2)},
                          {v * 1000, true, 20}};
    for (const Case& c : cases) {
        (void)list->SetHeight(c.content, 0);
        (void)list->SetPosition(list->bounds.left, 0, 0);
        ASSERT_EQ(picker->SizeScrollThumb(kPickerListTrackId, 0), kSuccess);
        EXPECT_EQ(picker->collectionThumb->IsVisible() != 0, c.shown) << c.content;
        if (c.thumb) {
            EXPECT_EQ(picker->collectionThumb->GetHeight(), c.thumb) << c.content;
        }
    }
    // Scrolled to the end, the thumb sits at the end of the track.
    (void)list->SetHeight(v * 2, 0);
    (void)picker->SizeScrollThumb(kPickerListTrackId, 0);
    (void)list->SetPosition(list->bounds.left, v - v * 2, 0);
    (void)picker->PlaceScrollThumb(kPickerListTrackId, 0);
    EXPECT_EQ(picker->collectionThumb->bounds.top,
              picker->collectionTrackLength - picker->collectionThumb->GetHeight() + 5);
}

TEST_F(PickerFixture, GripsKeepTheHeightBetweenTwoHundredAndTheWindow) {
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    CWidget* root = picker->rootWidget;
    CKV2Button* grip = nullptr;
    for (int32_t i = 0; i < picker->paneButtons.size; ++i)
        if (picker->paneButtons.data[i]->id == static_cast<int32_t>(kPickerGripBottomId)) grip = picker->paneButtons.data[i];
    ASSERT_NE(grip, nullptr);
    const int32_t windowH = harness.backdrop->GetHeight();
    struct Case {
        int32_t dy;
        int32_t height;
    };
    const Case cases[] = {{-1000, 200}, {40, 340}, {5000, windowH - root->bounds.top}};
    for (const Case& c : cases) {
        const zCPoint from = PaneHarness::CentreOf(grip->widget);
        harness.Shell().mouse = from;
        harness.Shell().leftHeldFor = 2;
        harness.step = [&](int) { harness.Shell().mouse = zCPoint(from.x, from.y + c.dy); };
        EXPECT_EQ(picker->OnControlPressed(grip), 2);
        harness.step = nullptr;
        EXPECT_EQ(root->GetHeight(), c.height) << c.dy;
        // Back to a middle height for the next case.
        (void)root->SetHeight(300, 0);
    }
}

TEST_F(PickerFixture, TitleDragStopsAtTheWindowEdges) {
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    CWidget* root = picker->rootWidget;
    CWidget* title = root->FindById(kPickerTitleId);
    ASSERT_NE(title, nullptr);
    const int32_t windowW = harness.backdrop->GetWidth();
    const int32_t windowH = harness.backdrop->GetHeight();
    struct Case {
        zCPoint by;
        zCPoint at;
    };
    const Case cases[] = {{zCPoint(-3000, -3000), zCPoint(0, 0)},
                          {zCPoint(5000, 5000), zCPoint(windowW - root->GetWidth(), windowH - 20)},
                          {zCPoint(30, 40), zCPoint(130, 140)}};
    for (const Case& c : cases) {
        (void)root->SetPosition(100, 100, 0);
        const zCPoint from = PaneHarness::CentreOf(title);
        harness.Shell().mouse = from;
        harness.Shell().leftHeldFor = 2;
        harness.step = [&](int) { harness.Shell().mouse = zCPoint(from.x + c.by.x, from.y + c.by.y); };
        zHandledCell handled = 0;
        zCPoint point = from;
        (void)CKV3FrisketPicker::OnTitleDrag(reinterpret_cast<uintptr_t>(picker), title, &handled, &point);
        harness.step = nullptr;
        EXPECT_EQ(zCPoint(root->bounds.left, root->bounds.top), c.at) << c.by.x;
    }
}

TEST_F(PickerFixture, LongCollectionNamesGetSmallerLabels) {
    for (const char* name : {"Ab", "A rather long collection name", "An extraordinarily long name for a collection of stencils"})
        fs::create_directories(AppStencils() + "/" + name);
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    for (int32_t i = 0; i < picker->collectionButtons.size; ++i) {
        CWidget* item = picker->collectionButtons.data[i]->widget;
        auto* label = dynamic_cast<CTxWidget*>(item->FindById(kPickerListLabelId));
        ASSERT_NE(label, nullptr);
        const float size = label->GetPointSize();
        const std::string name = PickerUtf8(label->GetText());
        EXPECT_GE(size, 10.0f) << name;
        EXPECT_LE(size, 18.0f) << name;
        // Centred in its item, so a wider text starts further left.
        EXPECT_NEAR(label->bounds.left, (item->GetWidth() - label->GetWidth()) / 2, 1) << name;
        // Fitting at 18, or made smaller until it fits or reaches 10 points.
        EXPECT_TRUE(size == 18.0f || label->bounds.left > 19 || size == 10.0f) << name << " " << size;
        const int32_t tops[] = {9, 8, 8, 7, 7, 7, 6, 5, 4};
        EXPECT_EQ(label->bounds.top, tops[static_cast<int32_t>(size) - 10]) << name << " " << size;
        if (name == "Ab") {
            EXPECT_EQ(size, 18.0f);
        }
        if (name.size() > 40) {
            EXPECT_LT(size, 18.0f) << name;
        }
    }
}

TEST_F(PickerFixture, GridEntriesWrapWhenOneMoreWouldNotFit) {
    fs::create_directories(AppStencils() + "/Many");
    for (int32_t i = 0; i < 9; ++i) WritePickerPng(AppStencils() + "/Many/s" + std::to_string(i) + ".png");
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString("Many")), 0), kSuccess);
    ASSERT_EQ(picker->entryButtons.size, 10);
    const int32_t gridW = picker->grid->GetWidth();
    zCPoint expected(3, 4);
    for (int32_t i = 0; i < picker->entryButtons.size; ++i) {
        CWidget* entry = picker->entryButtons.data[i]->widget;
        EXPECT_EQ(zCPoint(entry->bounds.left, entry->bounds.top), expected) << i;
        expected.x = entry->bounds.right;
        if (entry->bounds.right + entry->GetWidth() + 3 > gridW) expected = zCPoint(3, entry->bounds.bottom);
    }
    EXPECT_EQ(picker->grid->GetHeight(), picker->entryButtons.data[9]->widget->bounds.bottom);
    harness.RunFor(200);
    EXPECT_FALSE(harness.SavePaneShot("stencil-picker").empty());
}

// ---- presses ----

TEST_F(PickerFixture, ClickPlacesAndDragTakesTheStencilWithTheCollectionsStyle) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    fs::create_directories(AppStencils() + "/Basic Shapes");
    fs::create_directories(AppStencils() + "/Animals");
    WritePickerPng(AppStencils() + "/Basic Shapes/Circle.png");
    WritePickerPng(AppStencils() + "/Animals/Cat.png");
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    struct Case {
        const char* name;
        const char* collection;
        int32_t entry;
        int32_t travel;
        uint32_t style;
        int32_t kind;
    };
    const Case cases[] = {
        {"a click on a default file", "Basic Shapes", 1, 4, 1, kStencilImage},
        {"a drag of 5 pixels", "Animals", 0, 5, 0, kStencilImage},
        {"the ruler entry", "Basic Shapes", 0, 0, 1, kStencilRuler},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString(c.collection)), 0), kSuccess);
        const int32_t before = manager->stencils.size;
        CKV2Button* entry = picker->entryButtons.data[c.entry];
        const zCPoint from = PaneHarness::CentreOf(entry->widget);
        harness.Shell().mouse = from;
        harness.Shell().leftHeldFor = 4;
        harness.step = [&](int) { harness.Shell().mouse = zCPoint(from.x - c.travel, from.y); };
        EXPECT_EQ(picker->OnThumbnailPressed(entry), 2) << c.name;
        harness.step = nullptr;
        ASSERT_EQ(manager->stencils.size, before + 1) << c.name;
        CFrisketWidget* made = manager->stencils.data[manager->stencils.size - 1];
        EXPECT_EQ(made->style, c.style) << c.name;
        EXPECT_EQ(made->kind, c.kind) << c.name;
        EXPECT_EQ(manager->placing, 0u) << c.name;
        // The panes are back after a drag.
        EXPECT_TRUE(picker->IsShown()) << c.name;
    }
    // Each file went to the recent list once.
    EXPECT_EQ(picker->recentFiles.size, 3);
}

// A thumbnail pressed and released (or dragged out) whose stencil the painting's budget
// refuses makes no stencil and leaves the recent list as it was; one taken is listed.
TEST_F(PickerFixture, AStencilTheBudgetRefusesIsNotListedAsRecent) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    fs::create_directories(AppStencils() + "/Animals");
    WritePickerPng(AppStencils() + "/Animals/Cat.png", 300, 300);
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const struct {
        const char* name;
        int64_t budget;
        int32_t travel;
        int32_t made;
    } cases[] = {
        {"a click past the budget", 1, 0, 0},
        {"a drag past the budget", 1, 20, 0},
        {"a click within the budget", PaintingLimits().budget, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintingLimits limits;
        limits.budget = c.budget;
        const ScopedPaintingLimits scoped(limits);
        ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString("Animals")), 0), kSuccess);
        ASSERT_GT(picker->entryButtons.size, 0);
        const int32_t before = manager->stencils.size;
        const zCPoint from = PaneHarness::CentreOf(picker->entryButtons.data[0]->widget);
        harness.alerts.shown.clear();
        (void)harness.Click(from, 4, [&](int) { harness.Shell().mouse = zCPoint(from.x - c.travel, from.y); });
        EXPECT_EQ(manager->stencils.size, before + c.made);
        EXPECT_EQ(harness.alerts.shown.size(), c.made ? 0u : 1u);
        ASSERT_EQ(picker->recentFiles.size, c.made);
        if (c.made) {
            EXPECT_EQ(fs::path(PickerUtf8(picker->recentFiles.data[0]->GetPath())).filename(), "Cat.png");
        }
        if (!picker->IsShown()) (void)picker->Show(0, 0, 0, 0, nullptr);
    }
}

TEST_F(PickerFixture, PaintingEntriesFollowTheStencilsVisibility) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(300, 300)), nullptr);
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->SelectCollection(kPickerPaintingSelection, 0), kSuccess);
    ASSERT_EQ(picker->entryButtons.size, 1);
    ASSERT_EQ(picker->entrySubButtons.size, 2);
    CKV2Control* visibility = picker->entrySubButtons.data[0];
    auto* label = dynamic_cast<CTxWidget*>(visibility->widget->FindById(kPickerSwitchLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(PickerUtf8(label->GetText()), "Hide");
    CFrisketWidget* stencil = manager->stencils.data[0];
    // The switch hides the stencil; the label follows the stencil's notice.
    (void)picker->OnControlReleased(visibility);
    harness.RunFor(500);
    EXPECT_EQ(stencil->IsVisible(), 0);
    EXPECT_EQ(PickerUtf8(label->GetText()), "Show");
    (void)stencil->SetVisible(1, 0);
    EXPECT_EQ(PickerUtf8(label->GetText()), "Show");
    (void)picker->HandleCommand(kMsgStencilShownOrHidden.id, nullptr, msg_detail::Pack(stencil));
    EXPECT_EQ(PickerUtf8(label->GetText()), "Hide");

    // The entry's menu is the stencil's menu: a ruler's image items are disabled.
    CKV2Control* menuButton = picker->entrySubButtons.data[1];
    (void)picker->OnControlReleased(menuButton);
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    ASSERT_GT(popups->menus.size, 0);
    CKV2PopupMenu* menu = popups->menus.data[popups->menus.size - 1];
    EXPECT_EQ(menu->descriptionId, kStencilMenuId);
    ASSERT_EQ(menu->items.size, 11);
    EXPECT_FALSE(menu->items.data[6]->IsEnabled());
    EXPECT_FALSE(menu->items.data[7]->IsEnabled());
    EXPECT_TRUE(menu->items.data[2]->widget->FindById(kPopupCheckMarkId)->IsVisible());
    (void)popups->CloseAll();
}

TEST_F(PickerFixture, OptionsMenuDisablesStencilItemsWithoutStencils) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    CKV2Button* options = nullptr;
    for (int32_t i = 0; i < picker->paneButtons.size; ++i)
        if (picker->paneButtons.data[i]->id == static_cast<int32_t>(kPickerOptionsId)) options = picker->paneButtons.data[i];
    ASSERT_NE(options, nullptr);
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    for (bool withStencil : {false, true}) {
        if (withStencil) {
            ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(300, 300)), nullptr);
        }
        (void)picker->OnControlReleased(options);
        ASSERT_GT(popups->menus.size, 0);
        CKV2PopupMenu* menu = popups->menus.data[popups->menus.size - 1];
        EXPECT_EQ(menu->descriptionId, static_cast<int32_t>(kPickerOptionsMenuId));
        ASSERT_EQ(menu->items.size, 6);
        // New collection, hide all, show all, load, restack, open folder.
        const bool enabled[] = {true, withStencil, withStencil, true, withStencil, true};
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(menu->items.data[i]->IsEnabled() != 0, enabled[i]) << withStencil << i;
        (void)popups->CloseAll();
    }
}

// Stencils belong to their painting: a new painting, set up through the backbone as the
// new-painting pane and the painting reader set it up, starts without the stencils of
// the painting before it, and keeps the ones placed on it afterwards.
TEST_F(PickerFixture, ANewPaintingStartsWithoutTheStencilsOfTheOneBefore) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    ASSERT_NE(manager, nullptr);
    const auto newPainting = [](int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"next"), zCString(u""), 0);
        return Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project);
    };
    const auto count = [] {
        int32_t n = -1;
        (void)Query(MsgTo::kRoot, kMsgStencilCount, nullptr, &n);
        return n;
    };
    // Stencil widgets still standing in the stencil layer, whatever the list says.
    const auto standing = [&] {
        CWidget* layer = harness.backdrop->FindById(7);
        int32_t n = 0;
        for (int32_t i = 0; layer && i < layer->children.size; ++i)
            if (dynamic_cast<CFrisketWidget*>(layer->children.data[i])) ++n;
        return n;
    };
    ASSERT_NE(manager->AddStencil(new CImage8(40, 40), kStencilImage, 0, zCPoint(300, 300)), nullptr);
    ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(400, 300)), nullptr);
    ASSERT_EQ(count(), 2);
    ASSERT_EQ(standing(), 2);

    // A size no painting has is refused, and the open painting keeps its stencils.
    EXPECT_NE(newPainting(0, 480), kSuccess);
    EXPECT_EQ(count(), 2);

    ASSERT_EQ(newPainting(640, 480), kSuccess);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(standing(), 0);
    // Nothing of the old stencils keeps paint off the new painting.
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->stencilMaskPresent, 0);

    // One placed on the new painting is its own and stays.
    ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(200, 200)), nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(standing(), 1);
}

// ---- what the painting may hold ----

// Every door that adds an image stencil (the picker's "Add a stencil image", Make a
// Stencil) passes the painting's rule where the stencil manager installs it: the most
// image stencils, then the budget. Past either the stencil is refused and told once, in
// words naming what was counted; what is taken is saved and opened again whole, a shape
// larger than the painting included.
TEST_F(PickerFixture, ImageStencilsPassThePaintingsRuleAndOpenAgainWithThePainting) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    CPGXBackbone* backbone = harness.app.GetBackbone();
    CProjectInfo project(60, 50, zCString(u"stencils"), zCString(u""), 0);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
    const auto picture = [&](const char* name, int32_t width, int32_t height) {
        CImage image(width, height);
        CImNav nav(&image, nullptr);
        nav.Fill(0xFF000000u);
        const std::string path = contents.File(name);
        EXPECT_EQ(SaveImageToPathString(zCString(path.c_str()), image, zCString(u"PNG")), kSuccess);
        return zCFRef(zCString(path.c_str()));
    };
    const auto told = [&](uint32_t id, int32_t limit) {
        std::string text = harness.app.GetStringTable()->GetStringField(id, 0).ToUTF8();
        text.replace(text.find("^1"), 2, std::to_string(limit));
        return text;
    };
    // An opaque layer for Make a Stencil.
    {
        auto* image = new CImage(40, 30);
        {
            CImNav nav(image, nullptr);
            nav.Fill(0xFF000000u);
        }
        ASSERT_EQ(backbone->GetCanvas()->layerManager.AddLayerFromImage(image, zCPoint(60, 50)), kSuccess);
    }
    const int32_t opaque = backbone->GetCanvas()->layerManager.currentIndex;
    {
        PaintingLimits limits;
        limits.mostStencils = 2;
        const ScopedPaintingLimits few(limits);
        const zCFRef small = picture("small.png", 8, 8);
        for (int32_t i = 0; i < 2; ++i)
            ASSERT_NE(harness.backdrop->LoadStencilImage(&small, 0, zCPoint(-1, -1)), nullptr);
        const struct {
            const char* name;
            std::function<bool()> door;  // whether a stencil was made
        } doors[] = {
            {"Add a stencil image",
             [&] { return harness.backdrop->LoadStencilImage(&small, 0, zCPoint(-1, -1)) != nullptr; }},
            {"Make a Stencil", [&] { return harness.backdrop->LayerToStencil(opaque) == kSuccess &&
                                            manager->stencils.size > 2; }},
        };
        for (const auto& door : doors) {
            SCOPED_TRACE(door.name);
            harness.alerts.shown.clear();
            EXPECT_FALSE(door.door());
            EXPECT_EQ(manager->stencils.size, 2);
            ASSERT_EQ(harness.alerts.shown.size(), 1u) << "told once";
            EXPECT_EQ(harness.alerts.shown[0].text, told(kTooManyStencilsStringId, 2));
        }
        // With room for one more stencil but no more pictures, Make a Stencil is refused
        // as well, with the budget's words.
        zCArray<zCPoint> shapes;
        manager->StencilPictureSizes(shapes);
        CPaintingPictures held(CLayerManager::DefaultGrainSize());
        ASSERT_EQ(held.WeighPainting(zCArray<CBackdropPane*>(), backbone->GetCanvas(), true, &shapes), kSuccess);
        limits.mostStencils = 3;
        limits.budget = held.Bytes() + 1;
        const ScopedPaintingLimits tight(limits);
        harness.alerts.shown.clear();
        EXPECT_FALSE(doors[1].door());
        ASSERT_EQ(harness.alerts.shown.size(), 1u) << "told once";
        EXPECT_EQ(harness.alerts.shown[0].text, told(kPicturesTooLargeStringId, 0));
    }
    // A shape larger than the painting, as the picker takes it, is kept when the painting
    // is saved and opened again.
    const zCFRef large = picture("large.png", 4097, 4097);
    harness.alerts.shown.clear();
    ASSERT_NE(harness.backdrop->LoadStencilImage(&large, 0, zCPoint(-1, -1)), nullptr);
    EXPECT_TRUE(harness.alerts.shown.empty());
    ASSERT_EQ(manager->stencils.size, 3);
    const std::string path = contents.File("stencils.kvp");
    CProjectInfo save;
    (void)save.name.Assign(u"stencils");  // only out of memory fails
    save.file = zCFRef(zCString(path.c_str()));
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &save), kSuccess);
    CProjectInfo open;
    (void)open.name.Assign(u"stencils");  // only out of memory fails
    open.file = save.file;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &open), kSuccess);
    ASSERT_EQ(manager->stencils.size, 3);
    const CImage8* shape = manager->stencils.data[2]->GetShapeImage();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->width, 4097);
    EXPECT_EQ(shape->height, 4097);
}

// A picture in a collection larger than memory can decode keeps an empty preview: the
// picker opens on it, told nothing, and lists its entry.
TEST_F(PickerFixture, APictureTooLargeToDecodeKeepsAnEmptyPreview) {
    fs::create_directories(AppStencils() + "/Basic Shapes");
    const std::string path = AppStencils() + "/Basic Shapes/Huge.png";
    WritePickerPng(path, 3000, 3000);
    harness.alerts.shown.clear();
    // Room for the picker, not for the 9 MB picture.
    const LargeAllocFails noRoomForIt(8 << 20);
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsShown());
    EXPECT_TRUE(harness.alerts.shown.empty());
    ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString("Basic Shapes")), 1), kSuccess);
    EXPECT_EQ(PickerFileNames(*picker), (std::vector<std::string>{"ruler", "Huge.png", "+"}));
    EXPECT_EQ(picker->entryButtons.size, picker->files.size);
}

// A stencil placed from the picker (a click, and a drag) with memory failing at one
// allocation in turn: told at most once and never in the framework's own words, and
// with memory back the next one is placed.
TEST_F(PickerFixture, AStencilPlacedShortOfMemoryIsNeverToldInTheFrameworksWords) {
    CKV3FrisketManager* manager = GiveStencilManager(harness);
    ASSERT_NE(manager, nullptr);
    fs::create_directories(AppStencils() + "/Animals");
    WritePickerPng(AppStencils() + "/Animals/Cat.png", 300, 300);
    CKV3FrisketPicker* picker = ShowPicker();
    ASSERT_NE(picker, nullptr);
    const auto place = [&](int32_t travel) {
        if (!picker->IsShown()) (void)picker->Show(0, 0, 0, 0, nullptr);
        const zCPoint from = PaneHarness::CentreOf(picker->entryButtons.data[0]->widget);
        (void)harness.Click(from, 4, [&](int) { harness.Shell().mouse = zCPoint(from.x - travel, from.y); });
    };
    for (int n = 0;; n += 3) {
        if (!picker->IsShown()) (void)picker->Show(0, 0, 0, 0, nullptr);
        ASSERT_EQ(picker->SelectCollection(picker->FindCollectionByName(zCString("Animals")), 0), kSuccess);
        const int32_t travel = n % 2 ? 20 : 0;
        harness.alerts.shown.clear();
        int calls = 0;
        {
            FailingAlloc failing(n, 1);
            place(travel);
            calls = FailingAlloc::Calls();
        }
        ASSERT_LE(harness.alerts.shown.size(), 1u) << "failing allocation " << n;
        if (!harness.alerts.shown.empty())
            EXPECT_NE(harness.alerts.shown[0].title, "Error.")
                << "failing allocation " << n << ": " << harness.alerts.shown[0].text;
        const int32_t before = manager->stencils.size;
        harness.alerts.shown.clear();
        place(travel);
        EXPECT_EQ(manager->stencils.size, before + 1) << "failing allocation " << n;
        EXPECT_TRUE(harness.alerts.shown.empty()) << "failing allocation " << n;
        // The painting's stencils kept few, within its budget.
        manager->DeleteAllStencils();
        if (n >= calls) break;
    }
}

}  // namespace
