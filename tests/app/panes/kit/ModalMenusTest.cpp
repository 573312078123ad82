// Modal panes grey out the menu bar's menus while they are shown.

#include <gtest/gtest.h>

#include "app/core/menu/COSMenuManager.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/core/text/CTextList.h"
#include "framework/host/fake/FakeMenus.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/RecordingTarget.h"

namespace startuptest {

// Builds a one-menu bar on fake menus, gives its manager to the menu bar pane and moves the
// backdrop's modal count up and down. After each step it reads the enabled flag of the menu's
// first item, which should come back only when the count reaches 0.
class ModalMenusTest : public StartupTest {
protected:
    bool MenuEnabled(host::MenuRef menu) {
        host::MenuItemInfo info;
        EXPECT_EQ(menus.GetItem(menu, 0, info), 0);
        return info.enabled;
    }

    host::FakeMenus menus;
};

TEST_F(ModalMenusTest, TheMenusStayGreyUntilTheLastModalPaneIsHidden) {
    ASSERT_EQ(Start(), kSuccess);
    RecordingPane* menuBar = factory.Last(CPaneKind::kMenuBar);
    ASSERT_NE(menuBar, nullptr);

    auto* file = new CTextList();
    file->resourceId = 801;
    file->name = zCString(u"ModalFileMenu");
    EXPECT_EQ(kSuccess, file->Add(zCString(u"Open~CO"), 8010));
    ASSERT_EQ(app.GetResourcePool(0)->Add(file), kSuccess);
    CTextList bar;
    bar.resourceId = 800;
    // The part after '>' matches the name of the list added to the pool above, which is how the
    // bar finds the items for File.
    EXPECT_EQ(kSuccess, bar.Add(zCString(u"File>ModalFileMenu"), 8001));
    RecordingTarget target;
    COSMenuManager manager;
    ASSERT_EQ(manager.BuildMenuBar(&bar, &target), kSuccess);
    ASSERT_EQ(manager.menus.size, 1);
    const host::MenuRef fileMenu = manager.menus.data[0];
    menuBar->menuManager = &manager;

    CPGXBackdrop* backdrop = Backdrop();
    // Two opens make the count 2, so the first close leaves 1.
    ModalPaneOpened(backdrop);
    ModalPaneOpened(backdrop);
    EXPECT_FALSE(MenuEnabled(fileMenu));
    ModalPaneClosed(backdrop);
    EXPECT_FALSE(MenuEnabled(fileMenu)) << "one modal pane is still shown";
    ModalPaneClosed(backdrop);
    EXPECT_TRUE(MenuEnabled(fileMenu));
    EXPECT_EQ(backdrop->ModalPaneCount(), 0);
    // The manager is a local and dies before the fixture, so the pane must not keep its address.
    menuBar->menuManager = nullptr;
}

}  // namespace startuptest
