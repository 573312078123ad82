/*
 * Posts hand-made menu events to the host, or hands them straight to the application's filter, and
 * checks what comes back. In the first test the path runs from the event through the menu bar
 * pane's manager to a recording target. That test starts the application before it looks up the
 * pane, and attaches the manager only after checking the answers given without one. The second
 * test filters an event with no start at all.
 */
#include <gtest/gtest.h>

#include "app/core/menu/COSMenuManager.h"
#include "framework/core/text/CTextList.h"
#include "framework/host/fake/FakeMenus.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/RecordingTarget.h"

namespace startuptest {

class MenuEventsTest : public StartupTest {
protected:
    static host::MenuEvent Event(uint32_t eventClass, uint32_t kind, uint32_t attributes, host::MenuRef menu) {
        host::MenuEvent event;
        event.eventClass = eventClass;
        event.kind = kind;
        event.attributes = attributes;
        event.commandId = 77;
        event.menu = menu;
        event.itemIndex = 1;
        return event;
    }

    host::FakeMenus menus;
};

TEST_F(MenuEventsTest, MenuEventsReachTheMenuBarsManagerAndOthersAreNotFiltered) {
    ASSERT_EQ(Start(), kSuccess);
    RecordingPane* menuBar = factory.Last(CPaneKind::kMenuBar);
    ASSERT_NE(menuBar, nullptr);
    const host::MenuEvent command = Event(host::kEventClassCommand, host::kEventProcessCommand, 1, host::kNoMenu);
    const host::MenuEvent opening = Event(host::kEventClassMenu, host::kEventMenuOpening, 0, host::kNoMenu);

    // Without a manager a menu event counts as handled.
    EXPECT_EQ(host::PostMenuEvent(command), kHandledResult);
    EXPECT_EQ(host::PostMenuEvent(opening), kHandledResult);

    CTextList list;
    list.resourceId = 40;
    // The item's id 77 is the commandId that Event() puts into each event, so a processed command
    // finds this item.
    EXPECT_EQ(kSuccess, list.Add(zCString(u"Open~CO"), 77));
    RecordingTarget target;
    // Nine differs from the 0 of an unfiltered event, so seeing it again below shows that the
    // target's own answer travels back to the poster.
    target.onMessage = [](uint32_t, int64_t) { return 9; };
    COSMenuManager manager;
    ASSERT_EQ(manager.BuildMenuBar(&list, &target), kSuccess);
    menuBar->menuManager = &manager;

    EXPECT_EQ(host::PostMenuEvent(Event(host::kEventClassCommand, host::kEventProcessCommand, 1, manager.rootMenu)), 9);
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].id, kMsgMenuCommand);
    EXPECT_EQ(target.messages[0].param, 77);

    // A command that did not come from a menu, and other kinds, are not the menus'.
    EXPECT_EQ(app.FilterEvent(Event(host::kEventClassCommand, host::kEventProcessCommand, 0, manager.rootMenu)), 0);
    EXPECT_EQ(app.FilterEvent(Event(host::kEventClassCommand, 2, 1, manager.rootMenu)), 0);
    EXPECT_EQ(app.FilterEvent(Event(host::kEventClassMenu, 5, 0, manager.rootMenu)), 0);
    EXPECT_EQ(target.messages.size(), 1u);
    // The manager is a local and dies with this body, while the pane is the fixture's, so the
    // pointer is cleared first.
    menuBar->menuManager = nullptr;
}

TEST_F(MenuEventsTest, WithoutAWindowAMenuEventCountsAsHandled) {
    EXPECT_EQ(app.FilterEvent(Event(host::kEventClassMenu, host::kEventMenuOpening, 0, host::kNoMenu)), kHandledResult);
}

}  // namespace startuptest
