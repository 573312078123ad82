#pragma once
#include <map>
#include <utility>

#include "framework/host/menus.h"

namespace host {

// The menu tree kept in memory: every menu counts who holds it (its maker, the items
// whose submenu it is, the root) and goes when nobody does.
class ModelMenus final : public Menus {
public:
    int32_t CreateMenu(uint16_t menuId, uint32_t attributes, MenuRef& menu) override;
    void ReleaseMenu(MenuRef menu) override;
    bool MenuExists(MenuRef menu) override { return menus_.count(menu) != 0; }
    uint16_t GetMenuId(MenuRef menu) override;
    int32_t SetRootMenu(MenuRef menu) override;
    MenuRef GetRootMenu() override { return root_; }
    void DrawMenuBar() override {}
    int32_t SetMenuTitle(MenuRef menu, const std::u16string& title) override;
    int32_t AppendItem(MenuRef menu, const std::u16string& text, uint32_t attributes, uint32_t commandId) override;
    int32_t CountItems(MenuRef menu) override;
    int32_t DeleteItem(MenuRef menu, int32_t item) override;
    int32_t GetItem(MenuRef menu, int32_t item, MenuItemInfo& info) override;
    int32_t SetItemCommandKey(MenuRef menu, int32_t item, char16_t key) override;
    int32_t SetItemModifiers(MenuRef menu, int32_t item, uint8_t modifiers) override;
    int32_t SetItemSubmenu(MenuRef menu, int32_t item, MenuRef submenu) override;
    int32_t SetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag, const void* data,
                            size_t size) override;
    int32_t GetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag,
                            std::vector<uint8_t>& data) override;
    int32_t FindItemWithCommand(MenuRef menu, uint32_t commandId, MenuRef& found, int32_t& item) override;
    int32_t SetItemEnabled(MenuRef menu, int32_t item, bool enabled) override;
    int32_t SetItemChecked(MenuRef menu, int32_t item, bool checked) override;
    int32_t CountMenus() override { return static_cast<int32_t>(menus_.size()); }

private:
    using PropertyKey = std::pair<uint32_t, uint32_t>;
    struct Item {
        MenuItemInfo info;
        std::map<PropertyKey, std::vector<uint8_t>> properties;
    };
    struct Menu {
        uint16_t id = 0;
        uint32_t attributes = 0;
        int32_t holds = 1;
        // Item 0 is the menu itself; its text is the title.
        std::vector<Item> items;
    };

    // The item, or null when the menu or the item does not exist (item 0 included).
    Item* FindItem(MenuRef menu, int32_t item);
    void Hold(MenuRef menu);
    int32_t Search(MenuRef menu, uint32_t commandId, MenuRef& found, int32_t& item, std::vector<MenuRef>& visited);

    std::map<MenuRef, Menu> menus_;
    MenuRef next_ = 1;
    MenuRef root_ = kNoMenu;
};

}  // namespace host
