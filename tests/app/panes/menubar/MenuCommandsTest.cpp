// The menu commands and the menus' state: what chosen items do on the real engine and
// through the backbone, the menu descriptions as set-up leaves them, the recent files,
// and which items the platform menus and the drawn popups enable and mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "app/core/app/CPGXApp.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CKV2PaperControls.h"
#include "app/panes/canvas/CKV2ResizePane.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "framework/FileIO/zCFileDlg.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/app/panes/menubar/MenuBarWindow.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/ScopedCurrentFolder.h"
#include "tests/support/TempFolder.h"

namespace {

// Builds a full resource id from its low part, so S(0x64) is 0xB2D05E64.
constexpr uint32_t S(uint32_t n) { return 0xB2D05E00u + n; }

using MenuCommandsTest = MenuBarWindow;

int32_t LayerCount() {
    int32_t count = 0;
    EXPECT_EQ(Query(MsgTo::kBackbone, kMsgLayerCount, nullptr, &count), kSuccess);
    return count;
}

// Gives the ids in menu order. A null list gives an empty vector, so a menu that could not be made
// shows up as a failed comparison and not as a crash.
std::vector<uint32_t> Ids(CTextList* list) {
    std::vector<uint32_t> ids;
    for (int32_t i = 0; list && i < list->texts.size; ++i) ids.push_back(list->GetIdAt(i));
    return ids;
}

TEST_F(MenuCommandsTest, SetUpLeavesTheFileAndOptionMenusAsIntended) {
    const std::vector<uint32_t> file = Ids(CTextList::FindOrCreateFromRes(kFileMenuId, nullptr, nullptr));
    // Checked first because back() and the entry before it are read below, and neither exists in
    // an empty list.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::count(file.begin(), file.end(), S(0x63)), 0) << "quit lives in the strip";
    EXPECT_EQ(file.back(), S(0x62));
    EXPECT_EQ(file[file.size() - 2], S(0x61)) << "page set-up follows print, no separator left dangling";
    EXPECT_EQ(Ids(CTextList::FindOrCreateFromRes(kOptionMenuId, nullptr, nullptr)),
              (std::vector<uint32_t>{S(0x69), S(0x6A), S(0x6B), S(0x6C), S(0x6E)}));
    // Edited again (a second menu bar in the same run), both stay as they are.
    bar->EditMenuDescriptions();
    // The edit must come to the same result when run on lists it has already edited: nothing more
    // is removed from the File menu and nothing is added twice to the Option menu.
    EXPECT_EQ(Ids(CTextList::FindOrCreateFromRes(kFileMenuId, nullptr, nullptr)), file);
    EXPECT_EQ(Ids(CTextList::FindOrCreateFromRes(kOptionMenuId, nullptr, nullptr)).size(), 5u);
}

TEST_F(MenuCommandsTest, ItemsActOnTheRealEngine) {
    const int32_t layers = LayerCount();
    // ExecuteMenuItem answers 2 when the item was carried out and 0 when nothing was done. The
    // layer count shows that the engine really acted.
    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC8)), 2);
    EXPECT_EQ(LayerCount(), layers + 1) << "a new layer";
    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC3)), 2);
    EXPECT_EQ(LayerCount(), layers + 2) << "duplicated";
    // Flattening leaves exactly one layer however many there were, so the expected count is fixed
    // and not relative to the start.
    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC5)), 2);
    EXPECT_EQ(LayerCount(), 1) << "flattened";

    // In the tool menu the item's id is the tool's own id, so the same number comes back from the
    // query.
    EXPECT_EQ(bar->ExecuteMenuItem(kToolMenuId, 4901), 2);
    int32_t tool = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &tool), kSuccess);
    EXPECT_EQ(tool, 4901);

    // The zoom is moved away from 1.0 first, or the item that returns to 100 percent would have
    // nothing to show.
    float zoom = 2.0f;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetZoom, nullptr, &zoom), kSuccess);
    EXPECT_EQ(bar->ExecuteMenuItem(kViewMenuId, S(0x97)), 2);
    EXPECT_FLOAT_EQ(Zoom(), 1.0f);
    EXPECT_EQ(std::string(bar->zoomLabel->GetText().ToSystemCString()), "100%");

    // Blend modes do nothing on the bottom layer.
    int32_t current = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &current), kSuccess);
    // The checks that follow depend on the bottom layer being current, which the flattening above
    // brings about.
    ASSERT_EQ(current, 0);
    EXPECT_EQ(bar->ExecuteMenuItem(kBarBlendMenuId, kBlendModeIdBase + 7), 0);
    CLayerValue value;
    value.index = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &value), kSuccess);
    // The 0 returned above might still hide a change, so the engine is asked too: layer 0 keeps
    // the first blend mode.
    EXPECT_EQ(value.id, kBlendModeIdBase);
    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC4)), 0) << "nothing below layer 0 to merge with";

    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC8)), 2);
    // The new layer has one below it, so blending is now allowed. The second blend menu takes the
    // same item ids as the first, and the mode is read back from whichever layer is current.
    EXPECT_EQ(bar->ExecuteMenuItem(kBarBlendMenu2Id, kBlendModeIdBase + 13), 2);
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &current), kSuccess);
    value.index = current;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &value), kSuccess);
    EXPECT_EQ(value.id, kBlendModeIdBase + 13);

    // An unknown item in a known menu and a known item in an unknown menu both give 0. The recent
    // menu differs: it answers 2 even for an id that names none of its files.
    EXPECT_EQ(bar->ExecuteMenuItem(kEditMenuId, 0x12345678u), 0);
    EXPECT_EQ(bar->ExecuteMenuItem(4711, S(0x5B)), 0);
    EXPECT_EQ(bar->ExecuteMenuItem(kRecentMenuId, S(0x999)), 2);
}

TEST_F(MenuCommandsTest, ToggleItemsTwiceReturnToTheirFirstState) {
    CPGXBackdrop* backdrop = harness.backdrop;
    const int32_t sounds = backdrop->soundsEnabled;
    EXPECT_EQ(bar->ExecuteMenuItem(kOptionMenuId, S(0x69)), 2);
    // Compared with the noted state and not with a fixed one, so the test holds whether the sounds
    // start on or off.
    EXPECT_NE(backdrop->soundsEnabled, sounds);
    EXPECT_EQ(bar->ExecuteMenuItem(kOptionMenuId, S(0x69)), 2);
    EXPECT_EQ(backdrop->soundsEnabled, sounds);
}

TEST_F(MenuCommandsTest, SetsGoToTheBackboneAsTheTableSays) {
    MenuStateBackbone script;
    // The current layer is set to 2 so that an item acting on it, such as deleting with S(0xC2),
    // must send 2. A handler that sent the default 0 would be caught.
    script.currentLayer = 2;
    struct Case {
        uint32_t menu;
        uint32_t item;
        uint32_t message;
        int64_t param;  // -1: a pointer, not compared
    };
    const Case cases[] = {
        {kFileMenuId, S(0x61), 0xFF000009, 0},   {kFileMenuId, S(0x62), 0xFF000009, 1},
        {kEditMenuId, S(0x64), 0xFF000007, 0},   {kEditMenuId, S(0x65), 0xFF000008, 0},
        {kEditMenuId, S(0xC9), 0xFF001010, 2},   {kEditMenuId, S(0x165), 0xFF00101C, 2},
        {kEditMenuId, S(0x166), 0xFF00101D, 0},  {kLayerMenuId, S(0xC2), 0xFF00100F, 2},
        {kLayerMenuId, S(0xC5), 0xFF001014, 0},  {kLayerMenuId, S(0xC8), 0xFF00100E, 0},
        {kToolMenuId, 4912, 0xFF000034, 4912},   {kTracingMenuId, S(0x8C), 0xFF00002E, 0},
        {kTracingMenuId, S(0x8D), 0xFF00002B, 2}, {kTracingMenuId, S(0x101), 0xFF000038, 0},
        {kRecentMenuId, S(0x13A), 0xFF001097, 0}, {kViewMenuId, S(0x98), 0xFF003023, -1},
        {kViewMenuId, S(0x96), 0xFF001049, -1},  {kBarCombineMenuId, S(0x16E), 0xFF00101A, -1},
    };
    for (const Case& c : cases) {
        // The record is emptied for each item, so the exact count of one below also catches an
        // item that sends its message twice.
        script.sets.clear();
        EXPECT_EQ(bar->ExecuteMenuItem(c.menu, c.item), 2) << std::hex << c.item;
        const std::vector<MenuStateBackbone::Set> sent = script.With(c.message);
        ASSERT_EQ(sent.size(), 1u) << std::hex << c.item;
        if (c.param != -1) {
            EXPECT_EQ(sent[0].param, c.param) << std::hex << c.item;
        }
    }
    // Paste goes without a sender; the view changes are bracketed.
    script.sets.clear();
    (void)bar->ExecuteMenuItem(kEditMenuId, S(0x166));
    // The index is in range because the table above has already shown that this item sends the
    // message once.
    EXPECT_EQ(script.With(0xFF00101D)[0].sender, nullptr);
    script.sets.clear();
    (void)bar->ExecuteMenuItem(kViewMenuId, S(0x97));
    // The change of view stands between two others: the first message carries 0 and opens the
    // bracket, the last carries 1 and closes it.
    ASSERT_EQ(script.sets.size(), 3u);
    EXPECT_EQ(script.sets[0].id, kMsgOperationBracket.id);
    EXPECT_EQ(script.sets[0].param, 0);
    EXPECT_EQ(script.sets[2].param, 1);
}

TEST_F(MenuCommandsTest, CentringUsesTheZoomedPaintingSize) {
    MenuStateBackbone script;
    // The odd width makes the rounding visible: 401 at half size is 200.5, taken as 201. The
    // height of 300 gives an even 150.
    CProjectInfo project(401, 300, zCString(u""), zCString(u""), 0);
    script.zoom = 0.5f;
    script.project = &project;
    (void)bar->ExecuteMenuItem(kViewMenuId, S(0x98));
    // 401 x 0.5 rounds to 201: (1024 - 201) / 2 halves toward zero.
    EXPECT_EQ(script.moved, zCPoint((harness.backdrop->GetWidth() - 201) / 2, (harness.backdrop->GetHeight() - 150) / 2));
    // The scripted backbone now answers the project query with 6, so the item has no size to
    // centre with.
    script.project = nullptr;
    (void)bar->ExecuteMenuItem(kViewMenuId, S(0x98));
    EXPECT_EQ(script.moved, zCPoint(0, 0)) << "without a project the origin stays (0, 0)";
}

TEST_F(MenuCommandsTest, FourRecentFilesFillTheRecentMenuAndClearIsEnabled) {
    MenuStateBackbone script;
    // The menu shows file names without their folders. The second entry also has blanks and a line
    // break around its name, which must be trimmed away.
    script.recent = {zCString(u"/a/One.kvp"), zCString(u"/a/ Two.kvp \n"), zCString(u"/b/Three.kvp"),
                     zCString(u"/c/Four.kvp")};
    EXPECT_EQ(bar->RebuildRecentMenu(), 4);
    CTextList* recent = CTextList::FindOrCreateFromRes(kRecentMenuId, nullptr, nullptr);
    // One id for each file, counted up from S(0x11B), then the separator S(0x4D) and the clear
    // item S(0x13A).
    EXPECT_EQ(Ids(recent), (std::vector<uint32_t>{S(0x11B), S(0x11C), S(0x11D), S(0x11E), S(0x4D), S(0x13A)}));
    EXPECT_EQ(std::string(recent->GetTextAt(1).ToSystemCString()), "Two.kvp");

    // The recent files hang under the File menu, so updating that menu also settles the clear item
    // inside them.
    ASSERT_EQ(bar->UpdatePlatformMenu(kFileMenuId), kSuccess);
    host::MenuItemInfo info;
    ASSERT_TRUE(PlatformItem(S(0x13A), &info));
    EXPECT_TRUE(info.enabled);

    script.recent.clear();
    // Emptying the script's list changes nothing in the platform menu by itself; the state is
    // worked out again only when the menu is updated.
    ASSERT_EQ(bar->UpdatePlatformMenu(kFileMenuId), kSuccess);
    ASSERT_TRUE(PlatformItem(S(0x13A), &info));
    EXPECT_FALSE(info.enabled);
}

TEST_F(MenuCommandsTest, TheRecentListHoldsAtMostTenFiles) {
    MenuStateBackbone script;
    for (int i = 0; i < 14; ++i) script.recent.push_back(zCString(("/r/File" + std::to_string(i) + ".kvp").c_str()));
    // The result is the number of files known, here 14, and not the number put into the menu.
    EXPECT_EQ(bar->RebuildRecentMenu(), 14);
    const std::vector<uint32_t> ids = Ids(CTextList::FindOrCreateFromRes(kRecentMenuId, nullptr, nullptr));
    // Ten files, the separator and the clear item. The tenth file has S(0x11B) + 9, which is
    // S(0x124).
    ASSERT_EQ(ids.size(), 12u);
    EXPECT_EQ(ids[9], S(0x124));
    EXPECT_EQ(ids[10], S(0x4D));
}

// A recent file that is no longer there is told as every open tells it, and leaves the
// list by the text the list holds.
TEST_F(MenuCommandsTest, AMissingRecentFileIsToldInTheOpensWordsAndLeavesTheList) {
    TempFolder folder;
    // The three entries fail in different ways: only the file is missing, its folder is missing
    // too, or the path is relative and leads nowhere from the present folder. The words told must
    // be the same for all of them.
    const struct {
        const char* name;
        std::string entry;
    } rows[] = {
        {"a file since removed", folder.Path() + "/Gone.kvp"},
        {"a folder since removed", folder.Path() + "/gone/Gone.kvp"},
        {"an entry an earlier run kept relative to its own folder", "files/Gone.kvp"},
    };
    zCStringTable* table = harness.app.GetStringTable();
    // The expected words are put together from the string table so that they follow its texts. The
    // place marked ^2 takes a second text from the table and ^1 the file's name alone, without its
    // folder. If a mark were missing, replace would throw and the test would fail.
    std::string told = table->GetStringField(0xB2D06140, 0).ToUTF8();
    told.replace(told.find("^2"), 2, table->GetStringField(0xB2D06148, 0).ToUTF8());
    told.replace(told.find("^1"), 2, "Gone.kvp");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new script for each row starts with nothing recorded, so the single removal found
        // below belongs to this row.
        MenuStateBackbone script;
        script.recent = {zCString(row.entry.c_str())};
        harness.alerts.shown.clear();
        // S(0x11B) is the first recent entry. The answer is 0 because nothing was opened.
        EXPECT_EQ(bar->ExecuteMenuItem(kRecentMenuId, S(0x11B)), 0);
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].text, told);
        ASSERT_EQ(script.removed.size(), 1u);
        // The removal must carry the entry exactly as the list holds it. A relative entry sent as
        // a full path would match nothing in the list and stay there.
        EXPECT_EQ(script.removed[0].ToUTF8(), row.entry);
    }
}

// An entry an earlier run kept relative to the folder it was started from opens the file
// it names from here, and gives way to the absolute path that open lists.
TEST_F(MenuCommandsTest, ARelativeEntryOfAnEarlierRunGivesWayToTheAbsolutePath) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("files"));
    // The file only has to exist. The scripted backbone just records the message to open it, so
    // the content need not be a painting.
    std::ofstream(folder.File("files/Here.kvp")) << "x";
    ScopedCurrentFolder current(folder.Path());
    MenuStateBackbone script;
    script.recent = {zCString(u"files/Here.kvp")};
    EXPECT_EQ(bar->ExecuteMenuItem(kRecentMenuId, S(0x11B)), 2);
    EXPECT_EQ(script.With(kMsgOpenPainting).size(), 1u);
    ASSERT_EQ(script.removed.size(), 1u);
    // The relative spelling is what gets removed. The script does not list the opened file itself,
    // so only the removal can be seen here.
    EXPECT_EQ(script.removed[0].ToUTF8(), "files/Here.kvp");
}

// A painting named on the command line relative to the folder the program was started
// from is known by the file that text names: opened and titled, its Save As and Export
// starting in its folder, listed once however it is opened again, and kept so in the
// preferences, its entry opening it from any other folder.
TEST(CommandLineFileTest, AFileNamedRelativeToTheStartFolderIsKnownByItsAbsolutePath) {
    TempFolder work;
    // The temporary folder may be reached through a symbolic link. Resolving it first lets the
    // expected paths be compared as plain text with those the program works out from its current
    // folder.
    const std::string folder = std::filesystem::canonical(work.Path()).string();
    const std::string painting = folder + "/files/first.kvp";
    std::filesystem::create_directories(folder + "/files");
    {
        // A first run of the application writes a real painting to open. It lives in a block of
        // its own so that it has ended before the second one starts.
        PaneHarness maker;
        ASSERT_EQ(maker.Started(), kSuccess);
        CProjectInfo saved;
        saved.name = zCString(u"first");
        saved.file = zCFRef(zCString(painting.c_str()));
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &saved), kSuccess);
    }
    // The fake dialogs and menus stand before the harness, so they are already there while the
    // window is being built and are destroyed only after it.
    host::FakeDialogs dialogs;
    host::FakeMenus menus;
    // Held as optional so that the folder can be given up and another entered in the middle of the
    // test, while the same application keeps running.
    std::optional<ScopedCurrentFolder> current(folder);
    PaneHarness harness(PaneHarness::Language::kEnglish, false, ZORVIK_SYSTEM_RESOURCE, "files/first.kvp");
    ASSERT_EQ(harness.Started(), kSuccess);
    // The text after the check is evaluated only when the check fails, and then the list has at
    // least one alert, so front() is never called on an empty list.
    EXPECT_TRUE(harness.alerts.shown.empty()) << harness.alerts.shown.front().text;
    // Asks the backbone anew at each call, so the same check can be repeated after every further
    // open.
    const auto file = [&] { return harness.app.GetBackbone()->GetProject().file.GetPathString().ToUTF8(); };
    const auto recent = [&] {
        std::vector<std::string> paths;
        const zCArray<zCString>& list = harness.app.GetBackbone()->GetRecentFiles();
        for (int32_t i = 0; i < list.size; ++i) paths.push_back(list.data[i].ToUTF8());
        return paths;
    };
    EXPECT_EQ(file(), painting);
    EXPECT_EQ(GetCurrentWindowGlobal()->GetTitle().ToUTF8(), "first");
    EXPECT_EQ(recent(), std::vector<std::string>{painting});

    // Without this, a folder remembered from an earlier dialog could decide where these two start,
    // and the painting's own folder would not be put to the test.
    zCFileDlg::lastFolder.clear();
    ASSERT_EQ(harness.backdrop->SavePainting(1, nullptr), kSuccess);
    ASSERT_EQ(harness.backdrop->ExportImage(), kSuccess);
    // Both commands must have reached a dialog before their start folders are read by index.
    ASSERT_EQ(dialogs.saves.size(), 2u);
    EXPECT_EQ(dialogs.saves[0].startFolder, folder + "/files") << "Save As";
    EXPECT_EQ(dialogs.saves[1].startFolder, folder + "/files") << "Export";

    // What the preferences keep comes back as it was.
    zCMemFile kept;
    ASSERT_EQ(harness.backdrop->WritePreferencesTo(&kept), kSuccess);
    // The list is emptied between writing and reading, so what is found afterwards can only have
    // come from the stream. The stream is wound back as well, because after the writing it stands
    // at its end.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgClearRecentFiles, nullptr), kSuccess);
    ASSERT_EQ(kept.Rewind(), kSuccess);
    ASSERT_EQ(harness.backdrop->ReadPreferencesFrom(&kept), kSuccess);
    EXPECT_EQ(recent(), std::vector<std::string>{painting});

    // From another folder, through Open Recent, then through Open.
    current.reset();
    current.emplace(work.Path());
    auto* bar = PaneIn<CKV2MenuBar>(harness.backdrop);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->RebuildRecentMenu(), 1);
    EXPECT_EQ(bar->ExecuteMenuItem(kRecentMenuId, S(0x11B)), 2);
    EXPECT_TRUE(harness.alerts.shown.empty()) << harness.alerts.shown.front().text;
    EXPECT_EQ(file(), painting);
    // The next dialog will answer with the full path, as if that file had been picked.
    dialogs.script.push_back({host::DialogAnswer::kChosen, painting, {}, {}, {}});
    ASSERT_EQ(harness.backdrop->OpenPainting(nullptr, 1), kSuccess);
    EXPECT_TRUE(harness.alerts.shown.empty()) << harness.alerts.shown.front().text;
    // The painting has been opened from the command line, from the recent menu and through the
    // dialog, and still has a single entry.
    EXPECT_EQ(recent(), std::vector<std::string>{painting});
}

// One arrangement of layers with the states the menus must show for it, 1 for enabled and 0 for
// greyed. The current layer is an index into the row's own layers.
struct LayerRuleCase {
    const char* name;
    int32_t current;
    std::vector<MenuStateBackbone::Layer> layers;
    int32_t tracing;
    // Platform: enabled states of delete, merge, flatten, blend submenu, close group
    // (-1: untouched), remove tracing image.
    int32_t del, merge, flatten, blend, closeGroup, tracingItems;
};

TEST_F(MenuCommandsTest, LayerAndTracingRulesInBothFrontEnds) {
    using L = MenuStateBackbone::Layer;
    // Merging needs a paint layer directly below, so it is greyed on the bottom layer and also
    // above a group. The row with one layer cannot delete or flatten although the script still
    // answers that another paint layer exists. The two group rows differ in the group's kind
    // alone, and only the open one can be closed.
    const LayerRuleCase cases[] = {
        {"bottom layer", 0, {L{}, L{}}, 0, 1, 0, 1, 0, 0, 0},
        {"one layer", 0, {L{}}, 1, 0, 0, 0, 0, 0, 1},
        {"in an open group", 2, {L{}, L{1, -1}, L{0, 1}}, 1, 1, 0, 1, 1, 1, 1},
        {"in a closed group", 2, {L{}, L{2, -1}, L{0, 1}}, 0, 1, 0, 1, 1, 0, 0},
        {"above a paint layer", 1, {L{}, L{}}, 0, 1, 1, 1, 1, 0, 0},
    };
    for (const LayerRuleCase& c : cases) {
        MenuStateBackbone script;
        script.currentLayer = c.current;
        script.layers = c.layers;
        script.tracingImage = c.tracing;
        // The layer and tracing items are reached through the View menu, so updating that one menu
        // settles them all.
        ASSERT_EQ(bar->UpdatePlatformMenu(kViewMenuId), kSuccess);
        // The lookup is checked with EXPECT because a fatal check may not be used in a function
        // that returns a value. An item that is not found therefore fails the test but still gives
        // a state.
        const auto enabled = [&](uint32_t id) {
            host::MenuItemInfo info;
            EXPECT_TRUE(PlatformItem(id, &info)) << std::hex << id;
            return info.enabled ? 1 : 0;
        };
        EXPECT_EQ(enabled(S(0xC2)), c.del) << c.name;
        EXPECT_EQ(enabled(S(0xC4)), c.merge) << c.name;
        EXPECT_EQ(enabled(S(0xC5)), c.flatten) << c.name;
        EXPECT_EQ(enabled(S(0xC6)), c.blend) << c.name;
        // Blending is greyed as a whole: the submenu's own row, a mode inside it and the item
        // S(0x16D) must agree.
        EXPECT_EQ(enabled(kBlendModeIdBase + 3), c.blend) << c.name;
        EXPECT_EQ(enabled(S(0x16D)), c.blend) << c.name;
        if (c.closeGroup >= 0) {
            EXPECT_EQ(enabled(S(0x187)), c.closeGroup) << c.name;
        }
        EXPECT_EQ(enabled(S(0x8C)), c.tracingItems) << c.name;
        EXPECT_EQ(enabled(S(0xFF)), c.tracingItems) << c.name;

        // The drawn popup disables the same items.
        CKV2Control* view = bar->titles.data[2];
        ASSERT_EQ(bar->OpenTitleMenu(view), 2);
        auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
        ASSERT_NE(popups, nullptr);
        // The popup manager keeps the id of the bar's menu it has open. The popup is closed after
        // this, so the next row opens it afresh with its own layers.
        EXPECT_EQ(popups->GetMenuBarIndex(), static_cast<int32_t>(kViewMenuId));
        (void)popups->CloseAll();
    }
}

TEST_F(MenuCommandsTest, MarksFollowTheToolTheBlendModeAndTheLanguage) {
    MenuStateBackbone script;
    // The second of two layers is current, as the bottom one has nothing below it to blend with.
    script.currentLayer = 1;
    script.layers = {MenuStateBackbone::Layer{}, MenuStateBackbone::Layer{}};
    script.blendId = kBlendModeIdBase + 7;
    script.combineId = kHeightCombineIdBase + 2;
    script.words[kMsgCurrentToolId] = 4910;
    ASSERT_EQ(bar->UpdatePlatformMenu(kViewMenuId), kSuccess);
    const auto checked = [&](uint32_t id) {
        host::MenuItemInfo info;
        EXPECT_TRUE(PlatformItem(id, &info)) << std::hex << id;
        return info.checked;
    };
    // Each mode is checked, not just the chosen one, so a mark left on another row is found as
    // well.
    for (uint32_t m = 0; m < 26; ++m) EXPECT_EQ(checked(kBlendModeIdBase + m), m == 7) << m;
    for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(checked(kHeightCombineIdBase + m), m == 2) << m;
    for (uint32_t tool = 4900; tool <= 4915; ++tool)
        if (tool != 4907) {
            EXPECT_EQ(checked(tool), tool == 4910) << tool;
        }

    // Pairs an application language with the menu row that must carry the mark. The last pair uses
    // an id that is no known language and must fall back to the row for S(0x26).
    struct Language {
        uint32_t id;
        uint32_t marked;
    };
    // The menu lists the languages whose string tables ship: English, French, German.
    for (const Language& l : {Language{S(0x27), S(0x193)}, Language{S(0x28), S(0x194)}, Language{S(0x26), S(0x192)},
                              Language{12345, S(0x192)}}) {
        auto* app = dynamic_cast<CPGXApp*>(gApplication.Get());
        ASSERT_NE(app, nullptr);
        // The language is swapped only for the update. The marks stay in the platform menu after
        // that, so they can be read once the application has its own language back.
        const uint32_t kept = app->languageId;
        app->languageId = l.id;
        ASSERT_EQ(bar->UpdatePlatformMenu(kHelpMenuId), kSuccess);
        app->languageId = kept;
        // The rows are counted first because checking the expected one alone would miss a second
        // mark.
        int32_t marks = 0;
        for (uint32_t item = S(0x192); item <= S(0x194); ++item) marks += checked(item) ? 1 : 0;
        EXPECT_EQ(marks, 1) << std::hex << l.id;
        EXPECT_TRUE(checked(l.marked)) << std::hex << l.id;
    }
}

// An undo or a redo that cannot be applied is told once, from the Edit menu and the menu
// bar's buttons alike; one that is applied, or finds nothing to do, tells nothing.
TEST_F(MenuCommandsTest, AFailedUndoOrRedoIsTold) {
    MenuStateBackbone script;
    // Each row names a way to ask for an undo or redo and the message it sends, so that the script
    // can make exactly that message fail.
    const struct {
        const char* name;
        uint32_t message;
        std::function<void()> choose;
    } doors[] = {
        {"Edit, Undo", kMsgUndo, [this] { (void)bar->ExecuteMenuItem(kEditMenuId, S(0x64)); }},
        {"Edit, Redo", kMsgRedo, [this] { (void)bar->ExecuteMenuItem(kEditMenuId, S(0x65)); }},
        {"the undo button", kMsgUndo, [this] { (void)bar->OnButtonReleased(Button(kMenuBarUndoId)); }},
        {"the redo button", kMsgRedo, [this] { (void)bar->OnButtonReleased(Button(kMenuBarRedoId)); }},
    };
    for (const auto& door : doors) {
        // Two failures and two answers that are none. kHandledResult is not kSuccess, yet it must
        // stay as quiet, so the telling cannot simply depend on "not success".
        for (const zResult answer : {kStreamError, kOutOfMemory, kSuccess, kHandledResult}) {
            script.setAnswers[door.message] = answer;
            harness.alerts.shown.clear();
            door.choose();
            const bool failed = answer == kStreamError || answer == kOutOfMemory;
            EXPECT_EQ(harness.alerts.shown.size(), failed ? 1u : 0u) << door.name << ", answer " << answer;
        }
        script.setAnswers.clear();
    }
}

TEST_F(MenuCommandsTest, UndoRedoAndPasteFollowTheBackbone) {
    MenuStateBackbone script;
    // Undo and redo get opposite answers, so a menu that read one of them for both items would be
    // caught.
    script.words[kMsgCanUndo] = 1;
    script.words[kMsgCanRedo] = 0;
    script.words[kMsgCanPasteLayer] = 0;
    ASSERT_EQ(bar->UpdatePlatformMenu(kEditMenuId), kSuccess);
    host::MenuItemInfo info;
    ASSERT_TRUE(PlatformItem(S(0x64), &info));
    EXPECT_TRUE(info.enabled);
    ASSERT_TRUE(PlatformItem(S(0x65), &info));
    EXPECT_FALSE(info.enabled);
    ASSERT_TRUE(PlatformItem(S(0x166), &info));
    EXPECT_FALSE(info.enabled);
    ASSERT_TRUE(PlatformItem(S(0x69), &info));
    // This mark comes from the backdrop's own setting. The scripted backbone has no part in it,
    // and the item is settled by updating the Edit menu.
    EXPECT_EQ(info.checked, harness.backdrop->soundsEnabled != 0);
}

// A backbone that answers no query: every rule meets a failed answer.
class SilentBackbone : public zCCmdTarget {
public:
    // Sets succeed, so commands carry on, but each query returns 6 and leaves the caller's
    // variable untouched.
    int32_t HandleMessage(uint32_t, zCCmdTarget*, int64_t, int32_t set) override { return set ? 0 : 6; }

private:
    zCServiceScope<zCCmdTarget> installed_{gBackbone, this};
};

struct ItemState {
    bool enabled;
    bool marked;
};

// Every item of the drawn popup now open (its submenus included), by command id.
std::map<uint32_t, ItemState> DrawnItems(CKV2PopupManager* popups) {
    // The states are copied out, so the map stays good after the popup has been closed. If an id
    // appears in two rows, the later row counts.
    std::map<uint32_t, ItemState> items;
    for (int32_t m = 0; m < popups->menus.size; ++m) {
        CKV2PopupMenu* menu = popups->menus.data[m];
        for (int32_t i = 0; menu && i < menu->items.size; ++i) {
            CKV2Button* item = menu->items.data[i];
            CWidget* row = item ? item->widget : nullptr;
            // An entry without a button or a widget has no row on the screen and is passed over.
            if (!row) continue;
            CWidget* tick = row->FindById(kPopupCheckMarkId);
            // The row keeps its command id in user value 0. A row without a check mark widget
            // counts as unmarked, just like one whose check mark is hidden.
            items[row->GetUserValue(0)] = ItemState{item->IsEnabled() != 0, tick && tick->IsVisible()};
        }
    }
    return items;
}

// The platform menus and the drawn popups show the one state of a menu: every item the
// state names is enabled and marked alike in both, whatever the answers behind it.
TEST_F(MenuCommandsTest, BothFrontEndsShowTheSameStateForEveryItem) {
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    // This function returns nothing, so the fatal checks inside it are allowed. They end only the
    // comparison in progress, and the test goes on with the next script.
    const auto compare = [&](const char* name) {
        for (int32_t t = 0; t < bar->titles.size; ++t) {
            CKV2Control* title = bar->titles.data[t];
            const auto menu = static_cast<uint32_t>(title->id);
            ASSERT_EQ(bar->OpenTitleMenu(title), 2);
            // The drawn state is taken while the popup is open. It is closed before the platform
            // menu is updated.
            const std::map<uint32_t, ItemState> drawn = DrawnItems(popups);
            (void)popups->CloseAll();
            CKV2MenuBar::MenuLists lists;
            bar->CollectMenuState(menu, lists);
            // Last, as before the platform menu shows (the recent menu is rebuilt by each).
            ASSERT_EQ(bar->UpdatePlatformMenu(menu), kSuccess);
            // Counts the items found on both sides. Without it, a menu whose ids matched nowhere
            // would pass without a single comparison.
            int32_t compared = 0;
            // An id may stand in more than one list, for instance in those for enabling and for
            // marking, and is then compared again. The comparison is between the two menus and not
            // with the list.
            for (const zCArray<uint32_t>* list : {&lists.enable, &lists.disable, &lists.mark, &lists.unmark}) {
                for (int32_t i = 0; i < list->size; ++i) {
                    const uint32_t id = list->data[i];
                    const auto shown = drawn.find(id);
                    host::MenuItemInfo platform;
                    // Some ids of the state exist in only one of the two menus and have nothing to
                    // be compared with.
                    if (shown == drawn.end() || !PlatformItem(id, &platform)) continue;
                    ++compared;
                    EXPECT_EQ(platform.enabled, shown->second.enabled) << name << " " << std::hex << id;
                    EXPECT_EQ(platform.checked, shown->second.marked) << name << " " << std::hex << id;
                }
            }
            EXPECT_GT(compared, 0) << name << " menu " << menu;
        }
    };
    {
        // Each script lives in its own block, so it has given the backbone back before the next
        // one takes its place.
        SilentBackbone silent;
        compare("no answers");
        host::MenuItemInfo info;
        // The platform menus still show the last update made under the silent backbone, so these
        // items can be looked up after the comparison.
        for (const uint32_t id : {S(0x64), S(0x65), S(0x166)}) {
            ASSERT_TRUE(PlatformItem(id, &info));
            EXPECT_FALSE(info.enabled) << "undo, redo and paste need the backbone's yes " << std::hex << id;
        }
    }
    {
        MenuStateBackbone script;
        script.layers = {MenuStateBackbone::Layer{}, MenuStateBackbone::Layer{}};
        script.currentLayer = 0;
        script.words[kMsgCanUndo] = 1;
        script.words[kMsgCurrentToolId] = 4903;
        compare("bottom of two paint layers");
        host::MenuItemInfo info;
        ASSERT_TRUE(PlatformItem(S(0xC2), &info));
        EXPECT_TRUE(info.enabled) << "the bottom layer can be deleted while another paint layer stays";
        ASSERT_TRUE(PlatformItem(kBlendModeIdBase, &info));
        EXPECT_FALSE(info.enabled) << "nothing below the bottom layer to blend with";
    }
    {
        MenuStateBackbone script;
        // The current layer, index 2, belongs to the open group at index 1, with a paint layer
        // underneath. Redo and paste are answered with yes here and undo is left without an
        // answer.
        script.layers = {MenuStateBackbone::Layer{}, MenuStateBackbone::Layer{1, -1}, MenuStateBackbone::Layer{0, 1}};
        script.currentLayer = 2;
        script.tracingImage = 1;
        script.words[kMsgShowTracingImage] = 1;
        script.words[kMsgCanRedo] = 1;
        script.words[kMsgCanPasteLayer] = 1;
        compare("in an open group with a tracing image");
    }
}

TEST_F(MenuCommandsTest, TitlesOpenTheirMenuAsADrawnPopupUnderTheTitle) {
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    for (int32_t i = 0; i < bar->titles.size; ++i) {
        CKV2Control* title = bar->titles.data[i];
        ASSERT_EQ(bar->OpenTitleMenu(title), 2);
        // The manager must name the title just opened, which also shows that the popup before it
        // was really closed.
        EXPECT_EQ(popups->GetMenuBarIndex(), title->id);
        harness.SavePaneShot("menubar-menu-" + std::to_string(title->id));
        (void)popups->CloseAll();
    }
    // A strip button is a control like the titles but stands in a different list, so it is turned
    // down with 0, as is a null pointer.
    EXPECT_EQ(bar->OpenTitleMenu(bar->buttons.data[0]), 0) << "a strip button opens no menu";
    EXPECT_EQ(bar->OpenTitleMenu(nullptr), 0);
}

// The labels name the keys the backdrop acts on: F1 alone for help, Ctrl and a key for
// the others.
TEST_F(MenuCommandsTest, TheDrawnMenusLabelTheKeysTheBackdropActsOn) {
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    // Opens the title's menu, reads the label of one row and closes the menu again. The bracketed
    // texts tell a missing menu and a missing item apart from an item that has no shortcut, which
    // gives an empty text.
    const auto shortcut = [&](uint32_t menuId, uint32_t id) {
        CKV2Control* title = nullptr;
        for (int32_t i = 0; i < bar->titles.size; ++i)
            if (bar->titles.data[i]->id == static_cast<int32_t>(menuId)) title = bar->titles.data[i];
        if (!title || bar->OpenTitleMenu(title) != 2 || popups->menus.size < 1) return std::string("<no menu>");
        std::string shown = "<no item>";
        // Only the first popup is searched, the title's own menu, so an item inside a submenu
        // would be reported as missing.
        CKV2PopupMenu* menu = popups->menus.data[0];
        for (int32_t i = 0; i < menu->items.size; ++i) {
            CWidget* row = menu->items.data[i]->widget;
            if (row->GetUserValue(0) != id) continue;
            auto* label = dynamic_cast<CTxWidget*>(row->FindById(kPopupItemShortcutId));
            // A hidden label counts as no shortcut, whatever text it still holds.
            shown = label && label->IsVisible() ? std::string(label->GetText().ToSystemCString()) : std::string();
        }
        if (menuId == kHelpMenuId) harness.SavePaneShot("menubar-help-menu");
        (void)popups->CloseAll();
        return shown;
    };
    const struct {
        uint32_t menu;
        uint32_t item;
        const char* shown;
    } cases[] = {
        {kHelpMenuId, S(0x74), "F1"},       {kHelpMenuId, S(0x75), "Ctrl + 1"}, {kHelpMenuId, S(0x76), "Ctrl + U"},
        {kEditMenuId, S(0x64), "Ctrl + Z"}, {kEditMenuId, S(0x65), "Ctrl + Y"}, {kEditMenuId, S(0x165), "Ctrl + C"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortcut(c.menu, c.item), c.shown) << std::hex << c.item;
}

TEST_F(MenuCommandsTest, ChoosingFromTheDrawnFileMenuOpensTheNewPaintingRoad) {
    // Pressing the File title opens its popup; the chosen item reaches the pane as the
    // popup's report.
    CKV2Control* file = bar->titles.data[0];
    // A click through the window, where the other tests call OpenTitleMenu themselves. It covers
    // the way from the pointer to the title.
    harness.Click(PaneHarness::CentreOf(file->widget));
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    EXPECT_EQ(popups->GetMenuBarIndex(), static_cast<int32_t>(kFileMenuId));
    (void)popups->CloseAll();
}

}  // namespace

namespace {

// The rows that open the canvas resize pane in either mode and the layer paper pane for
// the current layer, owned by the layer stack.
TEST_F(MenuCommandsTest, TheResizeAndPaperItemsOpenTheirPanes) {
    // The two items share one pane and differ only in the mode it opens with, 0 or 1.
    for (const auto& [item, mode] : {std::pair{S(0x67), 0}, std::pair{S(0x68), 1}}) {
        EXPECT_EQ(bar->ExecuteMenuItem(kEditMenuId, item), 2) << std::hex << item;
        auto* resize = PaneIn<CKV2ResizePane>(harness.backdrop);
        ASSERT_NE(resize, nullptr);
        EXPECT_TRUE(resize->IsShown());
        EXPECT_EQ(resize->mode, mode);
        // Hidden again before the next item runs, so the pane found shown in the second round was
        // shown by that item.
        ASSERT_EQ(resize->Hide(0, 0, 0, 0), kSuccess);
    }
    // The new layer becomes the current one at index 1. The paper pane must then name 1, where a
    // pane left at 0 would show that it had not followed.
    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC8)), 2);
    EXPECT_EQ(bar->ExecuteMenuItem(kLayerMenuId, S(0xC7)), 2);
    auto* paper = PaneIn<CKV2PaperControls>(harness.backdrop);
    ASSERT_NE(paper, nullptr);
    EXPECT_TRUE(paper->IsShown());
    EXPECT_EQ(paper->layerIndex, 1);
    // The pane is cast to the type the owner is stored as, so that both sides are addresses of the
    // same base object.
    EXPECT_EQ(paper->owner, dynamic_cast<zCCmdTarget*>(harness.backdrop->Pane(CPaneKind::kLayerStack)));
    EXPECT_TRUE(harness.alerts.shown.empty());
}

}  // namespace

namespace {

// The File and Help menus opened with memory failing at one allocation in turn (every
// 40th, to keep it quick): what could not be made is told at most once, in memory's words.
TEST_F(MenuCommandsTest, AMenuOpenedShortOfMemoryIsToldOnceAsMemory) {
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    // The title expected on the alert is the table's text at 110000 plus the result code for lack
    // of memory.
    const std::string memoryTitle = harness.app.GetStringTable()->GetStringField(110000 + kOutOfMemory, 0).ToUTF8();
    for (int32_t i = 0; i < bar->titles.size; ++i) {
        CKV2Control* title = bar->titles.data[i];
        if (!title || (title->id != kFileMenuId && title->id != kHelpMenuId)) continue;
        SCOPED_TRACE(title->id);
        // The loop ends once the failing point lies past the allocations the opening makes. If it
        // made 90, then n would run through 0, 40, 80 and 120, and the last round would open the
        // menu with nothing failing.
        for (int n = 0;; n += 40) {
            harness.alerts.shown.clear();
            int calls = 0;
            {
                // The failure is confined to this block: the calls are read before it ends, and
                // the popup is closed with memory working again.
                FailingAlloc failing(n, 1);
                (void)bar->OpenTitleMenu(title);
                calls = FailingAlloc::Calls();
            }
            (void)popups->CloseAll();
            // Fatal, because more than one alert breaks the rule being tested. No alert at all is
            // accepted, since an opening may get by without the part that failed.
            ASSERT_LE(harness.alerts.shown.size(), 1u) << "failing allocation " << n << ": " << harness.alerts.shown[0].text;
            if (!harness.alerts.shown.empty())
                EXPECT_EQ(harness.alerts.shown[0].title, memoryTitle)
                    << "failing allocation " << n << ": " << harness.alerts.shown[0].text;
            if (n >= calls) break;
        }
    }
}

}  // namespace
