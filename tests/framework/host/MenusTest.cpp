/*
 * Exercises the menu model on its own: how long menus live, how commands are found, what item 0
 * means and where events go. The fixture installs a fresh model as the current one for each test
 * and puts the former one back afterwards. The lifetime tests turn on holds: Make gives the test
 * one, an item holds its submenu, the root holds its menu, and a menu goes when the last hold
 * does.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/host/menus.h"

namespace menustest {

class MenuModelTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration: model_ is built first, then
    // installed here, and only then does menus take its reference from GetMenus. Moving menus
    // above previous_ would bind it to the former model.
    MenuModelTest() : previous_(host::SetMenus(model_.get())) {}
    // Runs before model_ is destroyed, so the current menus never point at a dead model.
    ~MenuModelTest() override { host::SetMenus(previous_); }

    host::MenuRef Make(uint16_t id) {
        host::MenuRef menu = host::kNoMenu;
        EXPECT_EQ(menus.CreateMenu(id, 0, menu), 0);
        return menu;
    }

    std::unique_ptr<host::Menus> model_ = host::MakeMenuModel();
    host::Menus* previous_;
    host::Menus& menus = host::GetMenus();
};

TEST_F(MenuModelTest, AMenuGoesWhenNobodyHoldsItAndTakesItsSubmenusAlong) {
    const host::MenuRef parent = Make(1);
    const host::MenuRef child = Make(2);
    ASSERT_EQ(menus.AppendItem(parent, u"Child", 0, 10), 0);
    // Items count from 1, so this is the item just appended.
    ASSERT_EQ(menus.SetItemSubmenu(parent, 1, child), 0);
    menus.ReleaseMenu(child);
    EXPECT_TRUE(menus.MenuExists(child)) << "the item holds it";
    menus.ReleaseMenu(parent);
    EXPECT_FALSE(menus.MenuExists(parent));
    EXPECT_FALSE(menus.MenuExists(child));
    EXPECT_EQ(menus.CountMenus(), 0);
}

TEST_F(MenuModelTest, DeletingAnItemLetsGoOfItsSubmenu) {
    const host::MenuRef parent = Make(1);
    const host::MenuRef child = Make(2);
    ASSERT_EQ(menus.AppendItem(parent, u"Child", 0, 10), 0);
    ASSERT_EQ(menus.SetItemSubmenu(parent, 1, child), 0);
    menus.ReleaseMenu(child);
    // The test has already let go of the child, so the item's hold is the last one and deleting
    // the item ends the child too.
    ASSERT_EQ(menus.DeleteItem(parent, 1), 0);
    EXPECT_FALSE(menus.MenuExists(child));
    EXPECT_EQ(menus.CountItems(parent), 0);
}

TEST_F(MenuModelTest, TheRootHoldsItsMenuUntilReplaced) {
    const host::MenuRef first = Make(1);
    ASSERT_EQ(menus.SetRootMenu(first), 0);
    // From here only the root holds the first menu, which is why replacing the root below makes it
    // go.
    menus.ReleaseMenu(first);
    EXPECT_TRUE(menus.MenuExists(first));
    const host::MenuRef second = Make(2);
    ASSERT_EQ(menus.SetRootMenu(second), 0);
    EXPECT_FALSE(menus.MenuExists(first));
    EXPECT_EQ(menus.GetRootMenu(), second);
    EXPECT_EQ(menus.SetRootMenu(9999), host::kMenuNotFoundErr);
}

TEST_F(MenuModelTest, TheCommandSearchGoesIntoSubmenusItemByItem) {
    const host::MenuRef parent = Make(1);
    const host::MenuRef child = Make(2);
    ASSERT_EQ(menus.AppendItem(parent, u"A", 0, 10), 0);
    ASSERT_EQ(menus.AppendItem(parent, u"B", 0, 20), 0);
    ASSERT_EQ(menus.AppendItem(child, u"C", 0, 20), 0);
    ASSERT_EQ(menus.AppendItem(child, u"D", 0, 30), 0);
    ASSERT_EQ(menus.SetItemSubmenu(parent, 1, child), 0);

    host::MenuRef found = host::kNoMenu;
    int32_t item = 0;
    // Command 20 is on item 2 of the parent and on item 1 of the child. The search looks at parent
    // item 1, goes down into its submenu and finds the child's item before reaching parent item 2.
    ASSERT_EQ(menus.FindItemWithCommand(parent, 20, found, item), 0);
    EXPECT_EQ(found, child) << "item 1's submenu comes before item 2";
    EXPECT_EQ(item, 1);
    EXPECT_EQ(menus.FindItemWithCommand(parent, 40, found, item), host::kMenuItemNotFoundErr);
    EXPECT_EQ(menus.FindItemWithCommand(9999, 20, found, item), host::kMenuNotFoundErr);

    // A menu that holds itself below is searched once.
    ASSERT_EQ(menus.AppendItem(child, u"Loop", 0, 50), 0);
    // Item 3 of the child is the one just appended; parent and child now contain each other, and a
    // search for the missing command 40 must still come to an end.
    ASSERT_EQ(menus.SetItemSubmenu(child, 3, parent), 0);
    EXPECT_EQ(menus.FindItemWithCommand(parent, 40, found, item), host::kMenuItemNotFoundErr);
    // Undoes the loop so that the two menus no longer hold each other.
    ASSERT_EQ(menus.SetItemSubmenu(child, 3, host::kNoMenu), 0);
}

// Title, enabled state and properties set through the menu or its item 0 are read back through
// item 0, even though the menu has no items and item 1 is not found.
TEST_F(MenuModelTest, ItemZeroIsTheMenuItself) {
    const host::MenuRef menu = Make(7);
    ASSERT_EQ(menus.SetMenuTitle(menu, u"Layers"), 0);
    ASSERT_EQ(menus.SetItemEnabled(menu, 0, false), 0);
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(menus.SetItemProperty(menu, 0, 0x41424344u, 0x45464748u, bytes, sizeof bytes), 0);

    host::MenuItemInfo info;
    ASSERT_EQ(menus.GetItem(menu, 0, info), 0);
    EXPECT_EQ(info.text, u"Layers");
    EXPECT_FALSE(info.enabled);
    std::vector<uint8_t> read;
    ASSERT_EQ(menus.GetItemProperty(menu, 0, 0x41424344u, 0x45464748u, read), 0);
    EXPECT_EQ(read, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(menus.GetItemProperty(menu, 0, 0x41424344u, 0x58585858u, read), host::kMenuPropertyNotFoundErr);
    EXPECT_EQ(menus.GetMenuId(menu), 7);
    EXPECT_EQ(menus.GetItem(menu, 1, info), host::kMenuItemNotFoundErr);
}

TEST_F(MenuModelTest, MenuEventsGoToTheInstalledListener) {
    struct Listener final : host::MenuEventListener {
        int32_t OnMenuEvent(const host::MenuEvent& event) override {
            last = event;
            return 9;
        }
        host::MenuEvent last;
    } listener;
    // Takes the current listener out and keeps it, so the first post meets no listener and the end
    // of the test can put it back.
    host::MenuEventListener* previous = host::SetMenuEventListener(nullptr);
    host::MenuEvent event;
    event.eventClass = host::kEventClassMenu;
    event.kind = host::kEventMenuOpening;
    event.menu = 4;
    EXPECT_EQ(host::PostMenuEvent(event), 0) << "nobody listens";
    host::SetMenuEventListener(&listener);
    // The listener's return value comes back through PostMenuEvent; 9 cannot be mistaken for the 0
    // given when nobody listens.
    EXPECT_EQ(host::PostMenuEvent(event), 9);
    EXPECT_EQ(listener.last.menu, 4u);
    // The listener is a local of this test, so it must be uninstalled before it goes out of scope.
    host::SetMenuEventListener(previous);
}

}  // namespace menustest
