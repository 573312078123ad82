// The popup menus on the application's window: what an entry's text makes, the one
// answer per shown menu for every way of closing, submenus under the pointer, the keys,
// the menu's width, a picture of a menu with every kind of item, and the window closed
// with a menu still open.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/toolbox/CKV3Toolbox.h"
#include "app/panes/tools/CKV2ToolPicker.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/text/CTextList.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

std::u16string PopupU16(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string PopupAscii(const zCString& text) {
    std::string out;
    for (int32_t i = 0; i < text.Length(); ++i) out += static_cast<char>(text[i]);
    return out;
}

// ---- the entry grammar ----

struct PopupEntryCase {
    const char* text;
    CPopupEntry::Kind kind;
    const char* shown;
    const char* submenu;
    const char* shortcut;
};

TEST(PopupEntryTest, EntryTextsMakeItemsSeparatorsOrNothing) {
    const PopupEntryCase cases[] = {
        {"", CPopupEntry::kNothing, "", "", ""},
        {"%hidden", CPopupEntry::kNothing, "", "", ""},
        {"-", CPopupEntry::kSeparator, "", "", ""},
        {"Open", CPopupEntry::kItem, "Open", "", ""},
        {"Brushes>Brush List", CPopupEntry::kItem, "Brushes", "Brush List", ""},
        {">Next", CPopupEntry::kItem, ">Next", "", ""},
        {"Copy~CC", CPopupEntry::kItem, "Copy", "", "CC"},
        {"Zoom~+", CPopupEntry::kItem, "Zoom", "", "+"},
        {"~x", CPopupEntry::kItem, "~x", "", ""},
        {"Layers~CL>Layer List", CPopupEntry::kItem, "Layers", "Layer List", "CL"},
        {"A>B>C", CPopupEntry::kItem, "A", "B>C", ""},
    };
    for (const PopupEntryCase& c : cases) {
        const CPopupEntry entry = ParsePopupEntry(zCString(PopupU16(c.text).c_str()), zCString(u"-"));
        EXPECT_EQ(entry.kind, c.kind) << c.text;
        EXPECT_EQ(PopupAscii(entry.text), c.shown) << c.text;
        EXPECT_EQ(PopupAscii(entry.submenu), c.submenu) << c.text;
        EXPECT_EQ(PopupAscii(entry.shortcut), c.shortcut) << c.text;
    }
}

// The label shows the key the backdrop acts on: a single key, a function key, or Ctrl
// (the command key's text) with a key.
TEST(PopupEntryTest, ShortcutCodesShowTheirKeys) {
    PaneHarness harness;
    ASSERT_EQ(harness.Started(), kSuccess);
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"P", "P"},   {"F", "F"},   {"CC", "Ctrl + C"}, {"CSZ", "Ctrl + Shift + Z"}, {"CS", "Ctrl + S"},
        {"F1", "F1"}, {"F12", "F12"}, {"F13", ""},       {"F0", ""},                   {"F01", ""},
        {"FX", ""},   {"SZ", ""},   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopupAscii(PopupShortcutText(zCString(PopupU16(c.code).c_str()))), c.shown) << c.code;
}

// ---- the menus on the window ----

constexpr int32_t kPopupMainId = 7001;
constexpr int32_t kPopupSubId = 7002;

class PopupMenuTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        manager = PaneIn<CKV2PopupManager>(harness.backdrop);
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->layer, nullptr);
        AddList(kPopupMainId, u"Test Main Menu",
                {{u"New", 1}, {u"Copy~CC", 2}, {u"-", 3}, {u"Brushes>Test Sub Menu", 4}, {u"Print~P", 5}, {u"", 6},
                 {u"Locked", 7}});
        AddList(kPopupSubId, u"Test Sub Menu", {{u"Round", 11}, {u"Flat", 12}});
    }

    void AddList(int32_t id, const char16_t* name, std::vector<std::pair<const char16_t*, int32_t>> entries) {
        auto* list = new CTextList();
        list->resourceId = static_cast<uint32_t>(id);
        list->name = zCString(name);
        for (const auto& [text, entryId] : entries) ASSERT_EQ(list->Add(zCString(text), static_cast<uint32_t>(entryId)), kSuccess);
        ASSERT_EQ(gApplication->GetResourcePool(0)->Add(list), kSuccess);
    }

    zResult Show(int32_t side = 0, std::vector<int32_t> disabled = {7}, std::vector<int32_t> checked = {}) {
        return manager->ShowPopup(&owner, kPopupMainId, -1, zCPoint(200, 150), side, disabled.data(),
                                  static_cast<int32_t>(disabled.size()), checked.data(),
                                  static_cast<int32_t>(checked.size()));
    }
    CKV2PopupMenu* Menu(int32_t index) { return manager->menus.data[index]; }
    CKV2Button* Item(int32_t menu, int32_t index) { return Menu(menu)->items.data[index]; }
    int32_t Key(int32_t key) {
        zHandledCell handled = 0;
        return harness.backdrop->DispatchKeyDown(&handled, key);
    }
    // The owner's answers so far.
    std::vector<RecordingTarget::Message> Answers() const {
        std::vector<RecordingTarget::Message> out;
        for (const auto& m : owner.messages)
            if (m.id == kMsgPopupItemChosen) out.push_back(m);
        return out;
    }
    std::string Label(int32_t menu, int32_t index, uint32_t child) {
        auto* text = dynamic_cast<CTxWidget*>(Item(menu, index)->widget->FindById(child));
        return text ? PopupAscii(text->GetText()) : "<none>";
    }

    PaneHarness harness;
    CKV2PopupManager* manager = nullptr;
    RecordingTarget owner;
};

TEST_F(PopupMenuTest, BuildsOneMenuForTheListAndEachSubmenuHidden) {
    ASSERT_EQ(Show(), kSuccess);
    ASSERT_EQ(manager->menus.size, 2);
    EXPECT_EQ(Menu(0)->descriptionId, kPopupMainId);
    EXPECT_EQ(Menu(1)->descriptionId, kPopupSubId);
    EXPECT_EQ(Menu(0)->items.size, 5);  // the separator and the empty entry make no item
    EXPECT_TRUE(Menu(0)->menuWidget->IsVisible());
    EXPECT_FALSE(Menu(1)->menuWidget->IsVisible());
    EXPECT_EQ(manager->openMenus.size, 1);
    EXPECT_EQ(Label(0, 1, kPopupItemLabelId), "Copy");
    EXPECT_EQ(Label(0, 1, kPopupItemShortcutId), "Ctrl + C");
    EXPECT_EQ(Label(0, 3, kPopupItemShortcutId), "P");
    EXPECT_EQ(Label(0, 2, kPopupItemLabelId), "Brushes");
    EXPECT_TRUE(Item(0, 2)->widget->FindById(kPopupArrowRightId)->IsVisible());
    EXPECT_FALSE(Item(0, 2)->widget->FindById(kPopupArrowLeftId)->IsVisible());
    // The disabled item is inactive with its texts at 80.
    EXPECT_FALSE(Item(0, 4)->IsEnabled());
    EXPECT_EQ(Item(0, 4)->widget->FindById(kPopupItemLabelId)->GetOpacity(), kPopupItemDisabledOpacity);
    EXPECT_EQ(Item(0, 0)->widget->FindById(kPopupItemLabelId)->GetOpacity(), kPopupItemEnabledOpacity);
}

TEST_F(PopupMenuTest, SidesPlaceTheMenuAroundThePoint) {
    for (int32_t side = 0; side < 4; ++side) {
        ASSERT_EQ(Show(side), kSuccess) << side;
        CWidget* menu = Menu(0)->menuWidget;
        zCPoint corner(side == 1 || side == 3 ? menu->GetWidth() : 0, side >= 2 ? menu->GetHeight() : 0);
        menu->PointToWindow(corner);
        EXPECT_EQ(corner.x, 200) << side;
        EXPECT_EQ(corner.y, 150) << side;
        EXPECT_EQ(Key(kPopupKeyEscape), Key(kPopupKeyEscape));
    }
    EXPECT_EQ(manager->ShowPopup(&owner, kPopupMainId, -1, zCPoint(0, 0), 4, nullptr, 0, nullptr, 0), kBadParameter);
}

// The menu's rectangle in window coordinates.
zCRect WindowRect(CWidget* widget) {
    zCRect r(0, 0, widget->GetWidth(), widget->GetHeight());
    widget->RectToWindow(r);
    return r;
}

TEST_F(PopupMenuTest, MenusAndSubmenusStayInsideTheWindow) {
    const zCRect window(0, 0, harness.backdrop->GetWidth(), harness.backdrop->GetHeight());
    const struct {
        const char* name;
        zCPoint at;
        int32_t side;
    } rows[] = {
        {"right and down from the bottom-right corner", zCPoint(window.right - 10, window.bottom - 10), 0},
        {"left and up from the top-left corner", zCPoint(10, 10), 3},
        {"right and down past the right edge", zCPoint(window.right - 60, 150), 0},
        {"left and down past the left edge", zCPoint(30, 600), 1},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(manager->ShowPopup(&owner, kPopupMainId, -1, row.at, row.side, nullptr, 0, nullptr, 0), kSuccess);
        const zCRect menu = WindowRect(Menu(0)->menuWidget);
        EXPECT_GE(menu.left, window.left) << row.name;
        EXPECT_GE(menu.top, window.top) << row.name;
        EXPECT_LE(menu.right, window.right) << row.name;
        EXPECT_LE(menu.bottom, window.bottom) << row.name;
        // The submenu opens inside too, on whichever side of its item has room, never
        // over its item.
        harness.MoveTo(PaneHarness::CentreOf(Item(0, 2)->widget));
        harness.RunFor(50);
        ASSERT_TRUE(Menu(1)->menuWidget->IsVisible()) << row.name;
        const zCRect sub = WindowRect(Menu(1)->menuWidget);
        const zCRect item = WindowRect(Item(0, 2)->widget);
        EXPECT_GE(sub.left, window.left) << row.name;
        EXPECT_GE(sub.top, window.top) << row.name;
        EXPECT_LE(sub.right, window.right) << row.name;
        EXPECT_LE(sub.bottom, window.bottom) << row.name;
        EXPECT_TRUE(sub.right <= item.left || sub.left >= item.right) << row.name;
        (void)Key(kPopupKeyEscape);
    }
}

// A menu taller than the window starts at its top; the wheel over it and the arrow keys
// bring every item into the window, so that each can be chosen.
TEST_F(PopupMenuTest, AMenuTallerThanTheWindowScrollsToEveryItem) {
    std::vector<std::pair<const char16_t*, int32_t>> entries;
    for (int32_t i = 0; i < 80; ++i) entries.push_back({u"Mode", 100 + i});
    AddList(7004, u"Test Long Menu", entries);
    const int32_t windowHeight = harness.backdrop->GetHeight();
    const auto inside = [&](CKV2Button* item) {
        const zCRect r = WindowRect(item->widget);
        return r.top >= 0 && r.bottom <= windowHeight;
    };
    const auto wheel = [&](CWidget* over, int32_t notches) {
        for (int32_t i = 0; i < 200; ++i) {
            zHandledCell handled = 0;
            zCPoint delta(0, notches);
            zCPoint point(PaneHarness::CentreOf(over).x, windowHeight / 2);
            (void)harness.backdrop->DispatchWheel(&handled, &delta, &point);
        }
    };
    ASSERT_EQ(manager->ShowPopup(&owner, 7004, -1, zCPoint(300, 400), 0, nullptr, 0, nullptr, 0), kSuccess);
    CKV2PopupMenu* menu = Menu(0);
    ASSERT_GT(menu->menuWidget->GetHeight(), windowHeight);
    EXPECT_EQ(WindowRect(menu->menuWidget).top, 0);
    CKV2Button* first = menu->items.data[0];
    CKV2Button* last = menu->items.data[menu->items.size - 1];
    EXPECT_FALSE(inside(last));
    // Turned toward the user, the wheel brings the last item up, and no further.
    wheel(menu->menuWidget, -120);
    EXPECT_TRUE(inside(last));
    EXPECT_EQ(WindowRect(menu->menuWidget).bottom, windowHeight);
    wheel(menu->menuWidget, 120);
    EXPECT_TRUE(inside(first));
    EXPECT_EQ(WindowRect(menu->menuWidget).top, 0);
    // Up from no lit item lights the last one and scrolls to it; down wraps to the first.
    harness.MoveTo(zCPoint(900, 20));
    (void)Key(kPopupKeyUp);
    EXPECT_EQ(menu->keyboardItem, last);
    EXPECT_TRUE(inside(last));
    (void)Key(kPopupKeyDown);
    EXPECT_EQ(menu->keyboardItem, first);
    EXPECT_TRUE(inside(first));
    // The last item chosen with the mouse once the wheel brought it in.
    wheel(menu->menuWidget, -120);
    (void)harness.Click(PaneHarness::CentreOf(last->widget));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].param, 179);
    harness.RunFor(30);
}

TEST_F(PopupMenuTest, NarrowMenusAreWidenedTo100) {
    AddList(7003, u"Test Tiny Menu", {{u"A", 1}});
    ASSERT_EQ(manager->ShowPopup(&owner, 7003, -1, zCPoint(10, 10), 0, nullptr, 0, nullptr, 0), kSuccess);
    EXPECT_EQ(Menu(0)->menuWidget->GetWidth(), kPopupMinWidth);
    EXPECT_EQ(Item(0, 0)->widget->GetWidth(), kPopupMinWidth);
}

TEST_F(PopupMenuTest, FailuresLeaveNoMenuOpen) {
    EXPECT_EQ(manager->ShowPopup(nullptr, kPopupMainId, -1, zCPoint(0, 0), 0, nullptr, 0, nullptr, 0),
              kCreateObjectError);
    EXPECT_EQ(manager->ShowPopup(&owner, 7999, -1, zCPoint(0, 0), 0, nullptr, 0, nullptr, 0), kResourceNotFound);
    AddList(7004, u"Test Broken Menu", {{u"Go>No Such List", 1}});
    EXPECT_EQ(manager->ShowPopup(&owner, 7004, -1, zCPoint(0, 0), 0, nullptr, 0, nullptr, 0), kResourceNotFound);
    EXPECT_EQ(manager->menus.size, 0);
    EXPECT_EQ(manager->openMenus.size, 0);
    EXPECT_FALSE(manager->layer->IsVisible());
    EXPECT_TRUE(Answers().empty());
}

// Every way of dismissing the menu answers the owner once with (null, -1).
TEST_F(PopupMenuTest, DismissingAnswersOnceWithNothingChosen) {
    struct Way {
        const char* name;
        std::function<void(PopupMenuTest&)> close;
    };
    const Way ways[] = {
        {"escape", [](PopupMenuTest& t) { (void)t.Key(kPopupKeyEscape); }},
        {"click outside", [](PopupMenuTest& t) { (void)t.harness.Click(zCPoint(800, 600)); }},
        {"escape in a submenu",
         [](PopupMenuTest& t) {
             t.harness.MoveTo(PaneHarness::CentreOf(t.Item(0, 2)->widget));
             (void)t.Key(kPopupKeyEscape);
         }},
    };
    for (const Way& way : ways) {
        owner.messages.clear();
        ASSERT_EQ(Show(), kSuccess) << way.name;
        way.close(*this);
        const auto answers = Answers();
        ASSERT_EQ(answers.size(), 1u) << way.name;
        EXPECT_EQ(answers[0].sender, nullptr) << way.name;
        EXPECT_EQ(answers[0].param, -1) << way.name;
        EXPECT_FALSE(manager->layer->IsVisible()) << way.name;
        // The window's keys and clicks are free again.
        EXPECT_EQ(harness.backdrop->captureStack.size, 0) << way.name;
        (void)Key(kPopupKeyEscape);
        harness.RunFor(30);
        EXPECT_EQ(Answers().size(), 1u) << way.name;
    }
}

// A press that reaches the menus' layer after every menu was closed finds nothing to take
// out of the list.
TEST_F(PopupMenuTest, APressWithEveryMenuClosedTakesNothingOut) {
    ASSERT_EQ(Show(), kSuccess);
    ASSERT_EQ(manager->CloseAll(), kSuccess);
    (void)harness.Click(zCPoint(800, 600));
    EXPECT_EQ(manager->menus.size, 0);
    EXPECT_EQ(manager->openMenus.size, 0);
}

TEST_F(PopupMenuTest, ChoosingByMouseAnswersWithTheMenuAndTheId) {
    ASSERT_EQ(Show(), kSuccess);
    CKV2PopupMenu* first = Menu(0);
    (void)harness.Click(PaneHarness::CentreOf(Item(0, 1)->widget));
    auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].sender, first);
    EXPECT_EQ(answers[0].param, 2);
    EXPECT_FALSE(manager->layer->IsVisible());
    EXPECT_EQ(harness.backdrop->captureStack.size, 0);
    // The menus are gone from the window at the next heartbeat and from memory with
    // the next popup.
    harness.RunFor(30);
    ASSERT_EQ(Show(), kSuccess);
    EXPECT_EQ(Answers().size(), 1u);
}

TEST_F(PopupMenuTest, ChoosingInASubmenuNamesTheSubmenu) {
    ASSERT_EQ(Show(), kSuccess);
    harness.MoveTo(PaneHarness::CentreOf(Item(0, 2)->widget));
    harness.RunFor(50);
    ASSERT_TRUE(Menu(1)->menuWidget->IsVisible());
    CKV2PopupMenu* sub = Menu(1);
    (void)harness.Click(PaneHarness::CentreOf(Item(1, 1)->widget));
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].sender, sub);
    EXPECT_EQ(answers[0].param, 12);
}

TEST_F(PopupMenuTest, SubmenuOpensOnHoverAndClosesOnASibling) {
    ASSERT_EQ(Show(), kSuccess);
    harness.MoveTo(PaneHarness::CentreOf(Item(0, 2)->widget));
    harness.RunFor(50);
    EXPECT_TRUE(Menu(1)->menuWidget->IsVisible());
    EXPECT_EQ(manager->openMenus.size, 2);
    EXPECT_EQ(Menu(0)->openItem, Item(0, 2));
    // The submenu's corner lies 5 right of and 10 above the item's top-right corner.
    zCPoint itemCorner(Item(0, 2)->widget->GetWidth(), 0);
    Item(0, 2)->widget->PointToWindow(itemCorner);
    zCPoint subCorner(0, 0);
    Menu(1)->menuWidget->PointToWindow(subCorner);
    EXPECT_EQ(subCorner.x, itemCorner.x + 5);
    EXPECT_EQ(subCorner.y, itemCorner.y - 10);
    // Over the submenu it stays open.
    harness.MoveTo(PaneHarness::CentreOf(Item(1, 0)->widget));
    harness.RunFor(50);
    EXPECT_TRUE(Menu(1)->menuWidget->IsVisible());
    // Over a sibling it closes.
    harness.MoveTo(PaneHarness::CentreOf(Item(0, 0)->widget));
    harness.RunFor(50);
    EXPECT_FALSE(Menu(1)->menuWidget->IsVisible());
    EXPECT_EQ(manager->openMenus.size, 1);
    EXPECT_EQ(Menu(0)->openItem, nullptr);
    EXPECT_TRUE(Answers().empty());
}

TEST_F(PopupMenuTest, ArrowKeysLightItemsAndWrap) {
    struct KeyCase {
        std::vector<int32_t> keys;
        int32_t lit;
    };
    const KeyCase cases[] = {
        {{kPopupKeyDown}, 0},
        {{kPopupKeyUp}, 4},
        {{kPopupKeyUp, kPopupKeyDown}, 0},
        {{kPopupKeyDown, kPopupKeyDown}, 1},
        {{kPopupKeyDown, kPopupKeyUp}, 4},
        {{kPopupKeyUp, kPopupKeyUp}, 3},
    };
    for (const KeyCase& c : cases) {
        harness.MoveTo(zCPoint(900, 700));
        ASSERT_EQ(Show(), kSuccess);
        for (int32_t key : c.keys) (void)Key(key);
        EXPECT_EQ(Menu(0)->keyboardItem, Item(0, c.lit)) << c.keys.size() << " " << c.keys[0];
        EXPECT_EQ(Item(0, c.lit)->highlight, kHighlightLit);
        (void)Key(kPopupKeyEscape);
    }
}

TEST_F(PopupMenuTest, ReturnChoosesTheLitItemButNotADisabledOne) {
    harness.MoveTo(zCPoint(900, 700));
    ASSERT_EQ(Show(), kSuccess);
    (void)Key(kPopupKeyUp);  // the disabled last item
    (void)Key(kPopupKeyReturn);
    EXPECT_TRUE(Answers().empty());
    EXPECT_TRUE(manager->layer->IsVisible());
    (void)Key(kPopupKeyDown);  // wraps to the first
    (void)Key(kPopupKeyReturn);
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].param, 1);
    harness.RunFor(30);
}

TEST_F(PopupMenuTest, RightOpensASubmenuAndLeftClosesIt) {
    harness.MoveTo(zCPoint(900, 700));
    ASSERT_EQ(Show(), kSuccess);
    for (int32_t key : {kPopupKeyDown, kPopupKeyDown, kPopupKeyDown, kPopupKeyRight}) (void)Key(key);
    EXPECT_EQ(manager->openMenus.size, 2);
    EXPECT_TRUE(Menu(1)->menuWidget->IsVisible());
    (void)Key(kPopupKeyDown);  // the submenu takes the keys
    EXPECT_EQ(Menu(1)->keyboardItem, Item(1, 0));
    (void)Key(kPopupKeyLeft);
    EXPECT_EQ(manager->openMenus.size, 1);
    EXPECT_FALSE(Menu(1)->menuWidget->IsVisible());
    // Left on the first menu closes nothing.
    (void)Key(kPopupKeyLeft);
    EXPECT_TRUE(Menu(0)->menuWidget->IsVisible());
    EXPECT_TRUE(Answers().empty());
}

TEST_F(PopupMenuTest, AnOwnerThatKeepsTheMenusGetsItsAnswerBack) {
    owner.onMessage = [](uint32_t, int64_t) { return 7; };
    ASSERT_EQ(Show(), kSuccess);
    EXPECT_EQ(manager->Finish(nullptr, -1), 7);
    EXPECT_EQ(manager->menus.size, 2);
    EXPECT_EQ(Answers().size(), 1u);
}

TEST_F(PopupMenuTest, MenuWithEveryKindOfItem) {
    ASSERT_EQ(Show(0, {7}, {1}), kSuccess);
    harness.MoveTo(PaneHarness::CentreOf(Item(0, 2)->widget));
    harness.RunFor(400);
    ASSERT_TRUE(Menu(1)->menuWidget->IsVisible());
    EXPECT_TRUE(Item(0, 0)->widget->FindById(kPopupCheckMarkId)->IsVisible());
    const std::string path = harness.SavePaneShot("popup-menu");
    ASSERT_FALSE(path.empty());
    // The lit item's bar shows behind its label: the pixel left of the label differs
    // from the same place on a resting item.
    CPixel lit;
    CPixel resting;
    zCPoint litAt(6, Item(0, 2)->widget->GetHeight() / 2);
    zCPoint restAt(6, Item(0, 3)->widget->GetHeight() / 2);
    Item(0, 2)->widget->PointToWindow(litAt);
    Item(0, 3)->widget->PointToWindow(restAt);
    harness.backdrop->GetPixelAt(lit, litAt);
    harness.backdrop->GetPixelAt(resting, restAt);
    EXPECT_NE(static_cast<uint32_t>(lit), static_cast<uint32_t>(resting));
    (void)Key(kPopupKeyEscape);
}

}  // namespace

// The window closed with a menu still open over the tool picker's preview: the panes
// go one by one, the menus with the popup manager, and what the menus covered is drawn
// again meanwhile; no view calls into a pane already gone.
TEST(PopupTeardownTest, AWindowClosedWithAMenuOpenEndsCleanly) {
    RecordingTarget owner;  // outlives the window
    auto harness = std::make_unique<PaneHarness>();
    ASSERT_EQ(harness->Started(), kSuccess);
    auto* manager = PaneIn<CKV2PopupManager>(harness->backdrop);
    ASSERT_NE(manager, nullptr);
    CWidget* preview = harness->backdrop->FindById(kToolPickerPreviewId);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(manager->ShowPopup(&owner, kToolboxTracingMenuId, 0, PaneHarness::CentreOf(preview), 0, nullptr, 0,
                                 nullptr, 0),
              kSuccess);
    harness->RunFor(200);
    ASSERT_GT(manager->openMenus.size, 0);
    harness.reset();
}
