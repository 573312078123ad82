/*
 * Runs the menu manager against a fake menu platform and checks what it builds there. Text lists
 * go in, each entry a string with a command id; the manager parses the strings into menu items,
 * follows the names behind ">" to further lists in the application's pool, and stores the menus it
 * made. Later calls work on those stored menus: enabling and checking commands, rebuilding one
 * menu from its list, and turning platform events into messages for the target. A named list has
 * to be in the pool before the menu that refers to it is built. The bar's root is held apart from
 * the stored menus, which decides what the calls for all menus reach.
 */
#include "app/core/menu/COSMenuManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/text/CTextList.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeMenus.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingTarget.h"

namespace menumanagertest {

using Entries = std::initializer_list<std::pair<const char16_t*, uint32_t>>;

// The fakes are members and are not handed to the manager, so they have to exist before it is
// used. Each test creates its manager as a local, which is destroyed before the fixture and its
// fakes.
class MenuManagerTest : public ::testing::Test {
protected:
    // EXPECT is used because the ASSERT macros return from the function and cannot stand in a
    // constructor.
    MenuManagerTest() {
        EXPECT_EQ(kSuccess, app.stringTable.AddString(kMenuSeparatorTextId, zCString(u"-"), zCString()));
        EXPECT_EQ(kSuccess, app.stringTable.AddString(kMenuItemRefusedId, zCString(u"A menu item could not be added"), zCString()));
    }

    // A description with the id; registered under the name when it has one (the pool
    // owns it then), else kept by the test.
    CTextList* MenuList(uint32_t id, Entries entries, const char16_t* name = nullptr) {
        auto* list = new CTextList();
        // The platform menu later carries this number as its menu id, and events report it back to
        // the target, so the tests give their lists distinct ids.
        list->resourceId = id;
        for (const auto& [text, command] : entries) EXPECT_EQ(kSuccess, list->Add(zCString(text), command));
        if (name) {
            // Submenu entries find a list by this name, so it is set before the list goes into the
            // pool.
            list->name = zCString(name);
            EXPECT_EQ(app.pools[0].Add(list), kSuccess);
        } else {
            kept.emplace_back(list);
        }
        return list;
    }

    // Items count from 1. Index 0 stands for the menu itself, which is how the tests read a menu's
    // title and its enabled state.
    host::MenuItemInfo Item(host::MenuRef menu, int32_t item) {
        host::MenuItemInfo info;
        EXPECT_EQ(menus.GetItem(menu, item, info), 0);
        return info;
    }

    FakeAppServices app;
    host::FakeAlert alerts;
    host::FakeMenus menus;
    RecordingTarget target;
    // Owns the lists without a name until the fixture ends. Growing the vector moves only the
    // pointers, so the raw ones handed out by MenuList stay valid.
    std::vector<std::unique_ptr<CTextList>> kept;
};

TEST_F(MenuManagerTest, EntriesAreReadByTheItemGrammar) {
    struct Row {
        const char16_t* entry;
        uint32_t command;
        const char16_t* text;
        // Every row has the ignore-meta attribute except the plain "-", which gets the separator
        // attribute instead.
        uint32_t attributes;
        // Zero where the entry yields no shortcut.
        char16_t key;
        // Zero means the command key alone; shift and no-command are added to it as flags.
        uint8_t modifiers;
    };
    // Text ends at the first "~", and a shortcut needs a "C" right behind it. In "Redo~CSZ" the S
    // is shift because a key follows; in "Find~CS" it is the last letter and so the key itself.
    // "Zoom~SZ" and "A~B~CX" have no C in that place and get no key. A leading "*" or "+" is
    // dropped, yet "*-" stays an ordinary item named "-", since only the bare "-" makes a
    // separator. The help command swaps "?" for a key code without the command modifier. An empty
    // entry still makes an item.
    const Row rows[] = {
        {u"Open~CO", 100, u"Open", host::kMenuItemAttrIgnoreMeta, u'O', 0},
        {u"Redo~CSZ", 101, u"Redo", host::kMenuItemAttrIgnoreMeta, u'Z', host::kMenuShiftModifier},
        {u"Zoom~SZ", 102, u"Zoom", host::kMenuItemAttrIgnoreMeta, 0, 0},
        {u"Find~CS", 103, u"Find", host::kMenuItemAttrIgnoreMeta, u'S', 0},
        {u"*Save", 104, u"Save", host::kMenuItemAttrIgnoreMeta, 0, 0},
        {u"+Save", 105, u"Save", host::kMenuItemAttrIgnoreMeta, 0, 0},
        {u"-", 106, u"-", host::kMenuItemAttrSeparator, 0, 0},
        {u"*-", 107, u"-", host::kMenuItemAttrIgnoreMeta, 0, 0},
        {u"Help~C?", kHelpCommandId, u"Help", host::kMenuItemAttrIgnoreMeta, kHelpKeyCode,
         host::kMenuNoCommandModifier},
        {u"Help~CS?", kHelpCommandId, u"Help", host::kMenuItemAttrIgnoreMeta, kHelpKeyCode,
         host::kMenuShiftModifier + host::kMenuNoCommandModifier},
        {u"A~B~CX", 108, u"A", host::kMenuItemAttrIgnoreMeta, 0, 0},
        {u"Plain", 109, u"Plain", host::kMenuItemAttrIgnoreMeta, 0, 0},
        {u"", 110, u"", host::kMenuItemAttrIgnoreMeta, 0, 0},
    };
    auto* list = new CTextList();
    kept.emplace_back(list);
    list->resourceId = 300;
    for (const Row& row : rows) EXPECT_EQ(kSuccess, list->Add(zCString(row.entry), row.command));

    COSMenuManager manager;
    const host::MenuRef menu = manager.BuildMenu(list, 0, 0, 0, host::kNoMenu);
    ASSERT_NE(menu, host::kNoMenu);
    // Has to be fatal, as the loop asks the platform for each item by its position.
    ASSERT_EQ(menus.CountItems(menu), static_cast<int32_t>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const host::MenuItemInfo item = Item(menu, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(item.text, std::u16string(row.text)) << "row " << i;
        EXPECT_EQ(item.commandId, row.command) << "row " << i;
        EXPECT_EQ(item.attributes, row.attributes) << "row " << i;
        EXPECT_EQ(item.commandKey, row.key) << "row " << i;
        EXPECT_EQ(item.modifiers, row.modifiers) << "row " << i;
    }
    // A menu from BuildMenu is stored itself, unlike the root that BuildMenuBar makes.
    EXPECT_EQ(manager.menus.size, 1);
}

TEST_F(MenuManagerTest, ASubmenuIsBuiltFromTheNamedListAndTitledByItsItem) {
    CTextList* layers = MenuList(401, {{u"New Layer~CN", 4010}, {u"Delete Layer", 4011}}, u"LayerMenu");
    // The part before ">" is the item's title, the part behind it the name of a list. Both items
    // name the same list, and each gets a menu of its own: the titles checked below differ, which
    // one shared menu could not show.
    CTextList* bar = MenuList(400, {{u"Layers>LayerMenu", 4000}, {u"Tools~CT>LayerMenu", 4001}});

    COSMenuManager manager;
    ASSERT_EQ(manager.BuildMenuBar(bar, &target), kSuccess);
    ASSERT_NE(manager.rootMenu, host::kNoMenu);
    EXPECT_EQ(menus.GetRootMenu(), manager.rootMenu);
    EXPECT_EQ(menus.barDraws, 1);
    EXPECT_EQ(manager.commandTarget, &target);

    const host::MenuItemInfo item = Item(manager.rootMenu, 1);
    EXPECT_EQ(item.text, u"Layers");
    ASSERT_NE(item.submenu, host::kNoMenu);
    EXPECT_EQ(Item(item.submenu, 0).text, u"Layers");
    // The submenu's id is the resource id of its list.
    EXPECT_EQ(menus.GetMenuId(item.submenu), 401);
    EXPECT_EQ(menus.CountItems(item.submenu), 2);
    EXPECT_EQ(Item(item.submenu, 1).text, u"New Layer");
    EXPECT_EQ(Item(item.submenu, 1).commandKey, u'N');

    // A shortcut stands before the submenu's name.
    const host::MenuItemInfo tools = Item(manager.rootMenu, 2);
    EXPECT_EQ(tools.text, u"Tools");
    EXPECT_EQ(tools.commandKey, u'T');
    EXPECT_EQ(Item(tools.submenu, 0).text, u"Tools");

    // The root is not stored; both submenus are, in order of creation.
    ASSERT_EQ(manager.menus.size, 2);
    EXPECT_EQ(manager.menus.data[0], item.submenu);
    EXPECT_EQ(manager.menus.data[1], tools.submenu);
    EXPECT_NE(layers, nullptr);
}

TEST_F(MenuManagerTest, EveryMenuCarriesItsListIdAndTheExtraWord) {
    MenuList(501, {{u"Item", 5010}}, u"Sub");
    CTextList* top = MenuList(500, {{u"Sub>Sub", 5000}});
    COSMenuManager manager;
    const host::MenuRef menu = manager.BuildMenu(top, 77, 0, 0, host::kNoMenu);
    ASSERT_NE(menu, host::kNoMenu);

    std::vector<uint8_t> bytes;
    // The property sits on index 0, the menu itself, and is 8 bytes long: two 32-bit words, the
    // list id and the extra word. The raw length is checked first, then both values through the
    // manager's own reader.
    ASSERT_EQ(menus.GetItemProperty(menu, 0, 0x4B565247u, 0x4D4E5246u, bytes), 0);
    ASSERT_EQ(bytes.size(), 8u);
    uint32_t listId = 0, extra = 0;
    EXPECT_TRUE(COSMenuManager::ReadMenuProperty(menu, &listId, &extra));
    EXPECT_EQ(listId, 500u);
    EXPECT_EQ(extra, 77u);
    EXPECT_TRUE(COSMenuManager::ReadMenuProperty(Item(menu, 1).submenu, &listId, &extra));
    EXPECT_EQ(listId, 501u);
    EXPECT_EQ(extra, 77u) << "a submenu takes the same extra word";
}

TEST_F(MenuManagerTest, TheBarNeedsADescriptionAndATarget) {
    CTextList* bar = MenuList(400, {{u"File", 1}});
    COSMenuManager manager;
    EXPECT_EQ(manager.BuildMenuBar(nullptr, &target), kBadParameter);
    EXPECT_EQ(manager.BuildMenuBar(bar, nullptr), kBadParameter);
    // Neither refused call leaves a menu on the platform.
    EXPECT_EQ(menus.CountMenus(), 0);
}

TEST_F(MenuManagerTest, AMissingOrSelfNamingSubmenuListFailsTheBuildAndLeavesNothingBehind) {
    // This list closes the circle for the third row: Outer opens Inner, and Inner names Outer
    // again while Outer is still being built. The build has to notice this, or it would go down
    // without end.
    MenuList(601, {{u"Back>Outer", 6010}}, u"Inner");
    struct Row {
        const char* name;
        // The brace lists live as long as the rows only because Row is a plain aggregate. With a
        // constructor they would be gone before the loop reads them.
        Entries entries;
        const char16_t* listName;
    };
    const Row rows[] = {
        {"missing", {{u"Open", 1}, {u"Recent>NoSuchMenu", 2}}, nullptr},
        {"names itself", {{u"Again>Self", 3}}, u"Self"},
        {"named again below", {{u"In>Inner", 4}}, u"Outer"},
    };
    uint32_t id = 610;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A row with a list name is registered here, ahead of the build, so the name it refers to
        // can be found. The "missing" row adds an ordinary item first, so its failure comes when
        // the menu already has content.
        CTextList* list = MenuList(id++, row.entries, row.listName);
        COSMenuManager manager;
        EXPECT_EQ(manager.BuildMenu(list, 0, 0, 0, host::kNoMenu), host::kNoMenu);
        EXPECT_EQ(manager.menus.size, 0) << "a failed menu is not kept";
        EXPECT_EQ(menus.CountMenus(), 0) << "and none is left over";
        // A wrong description fails silently; the alert is for items the platform refuses.
        EXPECT_TRUE(alerts.shown.empty());
    }
}

TEST_F(MenuManagerTest, ARefusedItemIsReportedWithThePlatformsNumber) {
    CTextList* list = MenuList(700, {{u"Open", 1}});
    // Makes the fake refuse items with this number, which the alert has to show behind the text
    // from the string table.
    menus.refuseItemsWith = -108;
    COSMenuManager manager;
    EXPECT_EQ(manager.BuildMenu(list, 0, 0, 0, host::kNoMenu), host::kNoMenu);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].text.find("A menu item could not be added: -108"), std::string::npos)
        << alerts.shown[0].text;
    EXPECT_EQ(manager.menus.size, 0);
    EXPECT_EQ(menus.CountMenus(), 0);
}

TEST_F(MenuManagerTest, DisablingAllMenusLeavesTheRoot) {
    MenuList(801, {{u"Item", 8010}}, u"One");
    MenuList(802, {{u"Item", 8020}}, u"Two");
    CTextList* bar = MenuList(800, {{u"One>One", 8001}, {u"Two>Two", 8002}});
    COSMenuManager manager;
    ASSERT_EQ(manager.BuildMenuBar(bar, &target), kSuccess);
    ASSERT_EQ(manager.menus.size, 2);

    EXPECT_EQ(manager.DisableAllMenus(), kSuccess);
    // Index 0 reads the state of the menu as a whole, the one that DisableAllMenus changes.
    for (int32_t i = 0; i < manager.menus.size; ++i) EXPECT_FALSE(Item(manager.menus.data[i], 0).enabled);
    // The root is not in the stored array, so the call passes it by and the bar stays usable.
    EXPECT_TRUE(Item(manager.rootMenu, 0).enabled);
    EXPECT_TRUE(Item(manager.menus.data[0], 1).enabled) << "the items keep their own state";

    EXPECT_EQ(manager.EnableAllMenus(), kSuccess);
    for (int32_t i = 0; i < manager.menus.size; ++i) EXPECT_TRUE(Item(manager.menus.data[i], 0).enabled);
}

TEST_F(MenuManagerTest, CommandsAreEnabledAndCheckedByIdThroughTheSubmenus) {
    MenuList(901, {{u"Undo~CZ", 9010}, {u"Redo~CSZ", 9011}}, u"Edit");
    CTextList* bar = MenuList(900, {{u"Edit>Edit", 9001}});
    COSMenuManager manager;
    // Without a root there is nothing to search, and that counts as success.
    EXPECT_EQ(manager.EnableCommand(0, 9010, host::kNoMenu), kSuccess) << "nothing built yet";
    ASSERT_EQ(manager.BuildMenuBar(bar, &target), kSuccess);
    const host::MenuRef edit = manager.menus.data[0];

    // With kNoMenu the search covers the bar and goes down into the submenus, as the item lies in
    // Edit. A first argument of 0 disables, 1 enables.
    EXPECT_EQ(manager.EnableCommand(0, 9011, host::kNoMenu), kSuccess);
    EXPECT_FALSE(Item(edit, 2).enabled);
    EXPECT_TRUE(Item(edit, 1).enabled);
    EXPECT_EQ(manager.CheckCommand(1, 9010, edit), kSuccess);
    EXPECT_TRUE(Item(edit, 1).checked);
    EXPECT_EQ(manager.EnableCommand(0, 12345, host::kNoMenu), kSuccess) << "an absent id";
    EXPECT_EQ(manager.CheckCommand(1, 12345, host::kNoMenu), kSuccess);

    zCArray<uint32_t> ids;
    EXPECT_EQ(kSuccess, ids.Add(9010));
    // The absent id stands in the middle on purpose: 9011 behind it still has to be enabled, so an
    // id that is not found does not end the run.
    EXPECT_EQ(kSuccess, ids.Add(12345));
    EXPECT_EQ(kSuccess, ids.Add(9011));
    EXPECT_EQ(manager.EnableCommands(1, &ids, host::kNoMenu), kSuccess);
    EXPECT_TRUE(Item(edit, 2).enabled);
    EXPECT_EQ(manager.CheckCommands(0, &ids, host::kNoMenu), kSuccess);
    EXPECT_FALSE(Item(edit, 1).checked);
    // A null list of ids is accepted and changes nothing.
    EXPECT_EQ(manager.EnableCommands(0, nullptr, host::kNoMenu), kSuccess);
}

TEST_F(MenuManagerTest, RebuildingDropsTheStoredSubmenusFirstAndKeepsTheExtraWord) {
    MenuList(1002, {{u"First", 10020}}, u"Recent");
    CTextList* file = MenuList(1001, {{u"Open", 10010}, {u"Recent>Recent", 10011}}, u"File");
    CTextList* bar = MenuList(1000, {{u"File>File", 10000}});
    COSMenuManager manager;
    ASSERT_EQ(manager.BuildMenuBar(bar, &target), kSuccess);
    ASSERT_EQ(manager.menus.size, 2);
    // File is stored before Recent, the submenu inside it, so index 0 is the outer menu.
    const host::MenuRef fileMenu = manager.menus.data[0];
    const host::MenuRef oldRecent = manager.menus.data[1];
    // Changing the list does not touch the built menu; the new entry shows only after RebuildMenu.
    EXPECT_EQ(kSuccess, file->Add(zCString(u"Close"), 10012));

    EXPECT_EQ(manager.RebuildMenu(file), kSuccess);
    EXPECT_FALSE(menus.MenuExists(oldRecent));
    ASSERT_EQ(manager.menus.size, 2);
    // File keeps its menu reference, so the bar item that points to it stays valid. Only its items
    // are made anew, and the submenu below it is replaced by a new one.
    EXPECT_EQ(manager.menus.data[0], fileMenu);
    EXPECT_NE(manager.menus.data[1], oldRecent);
    ASSERT_EQ(menus.CountItems(fileMenu), 3);
    EXPECT_EQ(Item(fileMenu, 3).text, u"Close");
    EXPECT_EQ(Item(fileMenu, 2).submenu, manager.menus.data[1]);

    // A description no stored menu was built from changes nothing.
    CTextList* other = MenuList(1099, {{u"X", 1}});
    EXPECT_EQ(manager.RebuildMenu(other), kSuccess);
    EXPECT_EQ(menus.CountItems(fileMenu), 3);
}

TEST_F(MenuManagerTest, MenuEventsOfOurMenusBecomeMessagesToTheTarget) {
    MenuList(1101, {{u"Help~C?", kHelpCommandId}}, u"HelpMenu");
    CTextList* bar = MenuList(1100, {{u"Help>HelpMenu", 11000}});
    COSMenuManager manager;
    ASSERT_EQ(manager.BuildMenuBar(bar, &target), kSuccess);
    const host::MenuRef help = manager.menus.data[0];
    // Two different answers, so that the results below show which one the manager passes on and
    // which it drops.
    target.onMessage = [](uint32_t id, int64_t) { return id == kMsgMenuCommand ? 7 : 5; };

    host::MenuEvent chosen;
    chosen.eventClass = host::kEventClassCommand;
    chosen.kind = host::kEventProcessCommand;
    chosen.attributes = host::kCommandFromMenu;
    chosen.commandId = kHelpCommandId;
    chosen.menu = help;
    chosen.itemIndex = 1;
    EXPECT_EQ(manager.HandleMenuEvent(chosen), 7);
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].id, kMsgMenuCommand);
    // For a command the sender carries the id of the list and is no object; for the update below
    // it is the manager, and the list id travels in the parameter.
    EXPECT_EQ(MenuCommandListId(target.messages[0].sender), 1101u);
    // The id goes through int32_t first, so its set top bit makes the 64-bit parameter negative.
    // Code that compares it with the unsigned id has to narrow it first.
    EXPECT_EQ(target.messages[0].param, static_cast<int64_t>(static_cast<int32_t>(kHelpCommandId)))
        << "the command id is sign-extended";
    EXPECT_LT(target.messages[0].param, 0);
    EXPECT_EQ(target.messages[0].set, 1);

    host::MenuEvent opening;
    opening.eventClass = host::kEventClassMenu;
    opening.kind = host::kEventMenuOpening;
    opening.menu = help;
    EXPECT_EQ(manager.HandleMenuEvent(opening), 0) << "the target's answer is not passed on";
    ASSERT_EQ(target.messages.size(), 2u);
    EXPECT_EQ(target.messages[1].id, kMsgMenuUpdate);
    EXPECT_EQ(target.messages[1].sender, &manager);
    EXPECT_EQ(target.messages[1].param, 1101);

    // A menu that is not ours, and another kind of event, send nothing.
    host::MenuRef foreign = host::kNoMenu;
    // Made directly on the platform, so it lacks the property by which the manager knows its own
    // menus.
    ASSERT_EQ(menus.CreateMenu(5, 0, foreign), 0);
    chosen.menu = foreign;
    EXPECT_EQ(manager.HandleMenuEvent(chosen), 0);
    // The menu is one of ours again, so only the kind of event can be the reason that nothing is
    // sent.
    opening.kind = 5;
    opening.menu = help;
    EXPECT_EQ(manager.HandleMenuEvent(opening), 0);
    EXPECT_EQ(target.messages.size(), 2u);
    // No manager stored this menu, so the test releases it.
    menus.ReleaseMenu(foreign);

    // A command sent directly returns the target's answer, as a chosen menu item does. The second
    // manager was given no target by BuildMenuBar and answers 0.
    EXPECT_EQ(manager.SendMenuCommand(1101, 42), 7);
    COSMenuManager without;
    EXPECT_EQ(without.SendMenuCommand(1101, 42), 0);
}

}  // namespace menumanagertest
