#pragma once
// The platform menu tree: menus made by id, their items (text, attributes, command id,
// shortcut, submenu, enabled and checked state, small properties by creator and tag),
// and the root menu that stands for the menu bar. The desktop has no global menu bar
// and the program draws its own, so the tree is a model nothing shows; the program's
// drawn menus and its own key handling are the visible side. Menu choices and
// openings reach the program as MenuEvent records through the installed listener.
//
// Items are numbered from 1; item 0 stands for the menu itself (its title, its
// properties, and enabling or disabling the whole menu). Results are 0 or one of the
// negative codes below.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A menu; kNoMenu for none. A reference stays valid while anyone holds the menu.
using MenuRef = uint32_t;
constexpr MenuRef kNoMenu = 0;

constexpr int32_t kMenuNotFoundErr = -5620;
constexpr int32_t kMenuPropertyNotFoundErr = -5603;
constexpr int32_t kMenuItemNotFoundErr = -5622;
constexpr int32_t kMenuParamErr = -50;
// Memory ran out: the tree is as it was before the call.
constexpr int32_t kMenuNoMemoryErr = -108;

// Menu attribute: the user's own command keys are not applied to the menu.
constexpr uint32_t kMenuAttrNoUserCommandKeys = 0x80;
// Item attributes: a separator line; the text is shown literally.
constexpr uint32_t kMenuItemAttrSeparator = 0x40;
constexpr uint32_t kMenuItemAttrIgnoreMeta = 0x100;
// Shortcut modifiers: 0 is the command key alone.
constexpr uint8_t kMenuShiftModifier = 1;
constexpr uint8_t kMenuNoCommandModifier = 8;

// One item as the tree holds it.
struct MenuItemInfo {
    std::u16string text;
    uint32_t attributes = 0;
    uint32_t commandId = 0;
    // 0 for no shortcut.
    char16_t commandKey = 0;
    uint8_t modifiers = 0;
    MenuRef submenu = kNoMenu;
    bool enabled = true;
    bool checked = false;
};

constexpr uint32_t kEventClassCommand = 0x636D6473;  // 'cmds'
constexpr uint32_t kEventClassMenu = 0x6D656E75;     // 'menu'
constexpr uint32_t kEventProcessCommand = 1;
constexpr uint32_t kEventMenuOpening = 4;
// A command record's attributes when the command came from a menu item.
constexpr uint32_t kCommandFromMenu = 1;

// A menu event: a chosen command (class 'cmds', kind 1, with its command record) or a
// menu about to open (class 'menu', kind 4, with the menu).
struct MenuEvent {
    uint32_t eventClass = 0;
    uint32_t kind = 0;
    uint32_t attributes = 0;
    uint32_t commandId = 0;
    MenuRef menu = kNoMenu;
    uint16_t itemIndex = 0;
};

class MenuEventListener {
public:
    virtual ~MenuEventListener() = default;
    // The program's answer to the event.
    virtual int32_t OnMenuEvent(const MenuEvent& event) = 0;
};

class Menus {
public:
    virtual ~Menus() = default;
    // A new empty menu that the caller holds: 0, or a failure (`menu` kNoMenu).
    virtual int32_t CreateMenu(uint16_t menuId, uint32_t attributes, MenuRef& menu) = 0;
    // Lets go of the caller's hold; the menu goes once neither a caller, an item nor
    // the root holds it (and lets go of its items' submenus then).
    virtual void ReleaseMenu(MenuRef menu) = 0;
    // Whether the reference names a menu that still exists.
    virtual bool MenuExists(MenuRef menu) = 0;
    // The id the menu was made with; 0 for a menu that does not exist.
    virtual uint16_t GetMenuId(MenuRef menu) = 0;
    // The menu bar's root; the tree holds it until another one replaces it.
    virtual int32_t SetRootMenu(MenuRef menu) = 0;
    virtual MenuRef GetRootMenu() = 0;
    // Shows the bar as it is now (nothing shows the model).
    virtual void DrawMenuBar() = 0;
    virtual int32_t SetMenuTitle(MenuRef menu, const std::u16string& title) = 0;
    // Appends an item at the end.
    virtual int32_t AppendItem(MenuRef menu, const std::u16string& text, uint32_t attributes,
                               uint32_t commandId) = 0;
    // -1 for a menu that does not exist.
    virtual int32_t CountItems(MenuRef menu) = 0;
    // Removes the item; the tree lets go of its submenu.
    virtual int32_t DeleteItem(MenuRef menu, int32_t item) = 0;
    // The item (item 0: the menu's title and whole-menu enabled state).
    virtual int32_t GetItem(MenuRef menu, int32_t item, MenuItemInfo& info) = 0;
    virtual int32_t SetItemCommandKey(MenuRef menu, int32_t item, char16_t key) = 0;
    virtual int32_t SetItemModifiers(MenuRef menu, int32_t item, uint8_t modifiers) = 0;
    // The item holds the submenu from now on (kNoMenu takes it away).
    virtual int32_t SetItemSubmenu(MenuRef menu, int32_t item, MenuRef submenu) = 0;
    virtual int32_t SetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag,
                                    const void* data, size_t size) = 0;
    // kMenuPropertyNotFoundErr when the item has none of that creator and tag.
    virtual int32_t GetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag,
                                    std::vector<uint8_t>& data) = 0;
    // The first item with the command id in the menu, searching its submenus item by
    // item: kMenuNotFoundErr for a menu that does not exist, kMenuItemNotFoundErr when
    // no item has the id.
    virtual int32_t FindItemWithCommand(MenuRef menu, uint32_t commandId, MenuRef& found, int32_t& item) = 0;
    // Item 0 enables or disables the whole menu.
    virtual int32_t SetItemEnabled(MenuRef menu, int32_t item, bool enabled) = 0;
    virtual int32_t SetItemChecked(MenuRef menu, int32_t item, bool checked) = 0;
    // How many menus exist now.
    virtual int32_t CountMenus() = 0;
};

// The backend in use: the one last installed, else the model; never null.
Menus& GetMenus();
// Installs a backend (a test's fresh model) and returns the one it replaces, null for
// the default; null restores the default.
Menus* SetMenus(Menus* menus);
// A new empty model of its own.
std::unique_ptr<Menus> MakeMenuModel();

// Where menu events go: the program installs its listener; null removes it. Returns
// the listener replaced.
MenuEventListener* SetMenuEventListener(MenuEventListener* listener);
// Hands the event to the listener: its answer, 0 without one.
int32_t PostMenuEvent(const MenuEvent& event);

}  // namespace host
