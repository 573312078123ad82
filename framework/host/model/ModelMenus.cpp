/*
 * Keeps the menu tree in one map from reference to menu, where slot 0 of a menu's item vector
 * stands for the menu itself. Menus refer to each other by number and not by pointer, so each use
 * looks the number up and an erased menu is simply not found. Hold counts decide lifetimes: an
 * item's submenu link and the root each add a hold, and the release that uses up the last one
 * erases the menu, then releases its submenus in turn.
 */
#include "framework/host/model/ModelMenus.h"

#include <algorithm>
#include <cstring>

#include "framework/host/MemoryShort.h"

namespace host {

// Null means an unknown menu or an index out of range; with two appended items the vector has size
// 3, so 0 to 2 are found and 3 is not. The pointer leads into the vector, so appending to or
// deleting from that menu can leave it dangling.
ModelMenus::Item* ModelMenus::FindItem(MenuRef menu, int32_t item) {
    auto found = menus_.find(menu);
    if (found == menus_.end() || item < 0 || item >= static_cast<int32_t>(found->second.items.size())) return nullptr;
    return &found->second.items[static_cast<size_t>(item)];
}

void ModelMenus::Hold(MenuRef menu) {
    auto found = menus_.find(menu);
    if (found != menus_.end()) ++found->second.holds;
}

// Every call that copies texts or bytes into the tree or out of it answers
// kMenuNoMemoryErr when memory cannot hold them.
int32_t ModelMenus::CreateMenu(uint16_t menuId, uint32_t attributes, MenuRef& menu) {
    menu = kNoMenu;
    return IfMemoryShort(kMenuNoMemoryErr, [&] {
        Menu made;
        made.id = menuId;
        made.attributes = attributes;
        // Makes slot 0, the menu's own entry, so that the first appended item gets number 1.
        made.items.resize(1);
        menus_.emplace(next_, std::move(made));
        // The number is used up only after the insertion has succeeded; on a memory failure the
        // caller keeps kNoMenu.
        menu = next_++;
        return 0;
    });
}

void ModelMenus::ReleaseMenu(MenuRef menu) {
    auto found = menus_.find(menu);
    if (found == menus_.end() || --found->second.holds > 0) return;
    std::vector<MenuRef> submenus;
    // Submenus memory cannot list stay held: kept, rather than the whole tree lost.
    (void)RunUnlessMemoryShort([&] {
        // The submenu references are copied out first because erasing the menu destroys the items
        // that carry them.
        for (const Item& item : found->second.items)
            if (item.info.submenu != kNoMenu) submenus.push_back(item.info.submenu);
    });
    // Erased before the recursion, which changes the same map and may come back to this reference;
    // it then finds nothing and stops.
    menus_.erase(found);
    if (root_ == menu) root_ = kNoMenu;
    for (MenuRef submenu : submenus) ReleaseMenu(submenu);
}

uint16_t ModelMenus::GetMenuId(MenuRef menu) {
    auto found = menus_.find(menu);
    return found == menus_.end() ? 0 : found->second.id;
}

int32_t ModelMenus::SetRootMenu(MenuRef menu) {
    if (menu != kNoMenu && !MenuExists(menu)) return kMenuNotFoundErr;
    const MenuRef previous = root_;
    // The new root is held before the old one is released. Setting the same menu again with a
    // single hold goes 1, 2, 1; the other order would reach 0 and erase it.
    Hold(menu);
    root_ = menu;
    ReleaseMenu(previous);
    return 0;
}

int32_t ModelMenus::SetMenuTitle(MenuRef menu, const std::u16string& title) {
    Item* item = FindItem(menu, 0);
    if (!item) return kMenuNotFoundErr;
    return IfMemoryShort(kMenuNoMemoryErr, [&] {
        item->info.text = title;
        return 0;
    });
}

int32_t ModelMenus::AppendItem(MenuRef menu, const std::u16string& text, uint32_t attributes, uint32_t commandId) {
    auto found = menus_.find(menu);
    if (found == menus_.end()) return kMenuNotFoundErr;
    return IfMemoryShort(kMenuNoMemoryErr, [&] {
        Item item;
        item.info.text = text;
        item.info.attributes = attributes;
        item.info.commandId = commandId;
        // The item is complete before it enters the vector, so a failure while copying its text
        // leaves the menu unchanged.
        found->second.items.push_back(std::move(item));
        return 0;
    });
}

int32_t ModelMenus::CountItems(MenuRef menu) {
    auto found = menus_.find(menu);
    // Slot 0 is not counted: a size of 3 means two items.
    return found == menus_.end() ? -1 : static_cast<int32_t>(found->second.items.size()) - 1;
}

int32_t ModelMenus::DeleteItem(MenuRef menu, int32_t item) {
    // Item 0 cannot be deleted, and an unknown menu gets the item error too. Passing this check
    // also means that menus_[menu] below finds an existing entry and does not insert one.
    if (item < 1 || !FindItem(menu, item)) return kMenuItemNotFoundErr;
    std::vector<Item>& items = menus_[menu].items;
    const MenuRef submenu = items[static_cast<size_t>(item)].info.submenu;
    // Later items move down by one: after item 2 of three is deleted, the former item 3 answers to
    // 2.
    items.erase(items.begin() + item);
    ReleaseMenu(submenu);
    return 0;
}

int32_t ModelMenus::GetItem(MenuRef menu, int32_t item, MenuItemInfo& info) {
    const Item* found = FindItem(menu, item);
    if (!found) return MenuExists(menu) ? kMenuItemNotFoundErr : kMenuNotFoundErr;
    return IfMemoryShort(kMenuNoMemoryErr, [&] {
        // The text is the first member copied and the only one that needs memory, so a failure
        // leaves the caller's info as it was.
        info = found->info;
        return 0;
    });
}

int32_t ModelMenus::SetItemCommandKey(MenuRef menu, int32_t item, char16_t key) {
    Item* found = item > 0 ? FindItem(menu, item) : nullptr;
    if (!found) return kMenuItemNotFoundErr;
    found->info.commandKey = key;
    return 0;
}

int32_t ModelMenus::SetItemModifiers(MenuRef menu, int32_t item, uint8_t modifiers) {
    Item* found = item > 0 ? FindItem(menu, item) : nullptr;
    if (!found) return kMenuItemNotFoundErr;
    found->info.modifiers = modifiers;
    return 0;
}

int32_t ModelMenus::SetItemSubmenu(MenuRef menu, int32_t item, MenuRef submenu) {
    Item* found = item > 0 ? FindItem(menu, item) : nullptr;
    if (!found) return kMenuItemNotFoundErr;
    // Checked before anything changes, so an unknown submenu leaves the item's present one in
    // place.
    if (submenu != kNoMenu && !MenuExists(submenu)) return kMenuNotFoundErr;
    const MenuRef previous = found->info.submenu;
    found->info.submenu = submenu;
    // As with the root, the hold comes before the release, so that giving an item the submenu it
    // already has cannot erase that submenu.
    Hold(submenu);
    ReleaseMenu(previous);
    return 0;
}

int32_t ModelMenus::SetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag, const void* data,
                                    size_t size) {
    Item* found = FindItem(menu, item);
    if (!found) return MenuExists(menu) ? kMenuItemNotFoundErr : kMenuNotFoundErr;
    // Null data is accepted with size 0 and stores an empty property, which is still found later.
    if (size != 0 && !data) return kMenuParamErr;
    return IfMemoryShort(kMenuNoMemoryErr, [&] {
        // The bytes are copied aside first, so when memory runs out an earlier value under the
        // same creator and tag survives.
        std::vector<uint8_t> bytes(size);
        if (size != 0) std::memcpy(bytes.data(), data, size);
        found->properties[{creator, tag}] = std::move(bytes);
        return 0;
    });
}

int32_t ModelMenus::GetItemProperty(MenuRef menu, int32_t item, uint32_t creator, uint32_t tag,
                                    std::vector<uint8_t>& data) {
    const Item* found = FindItem(menu, item);
    if (!found) return MenuExists(menu) ? kMenuItemNotFoundErr : kMenuNotFoundErr;
    auto property = found->properties.find({creator, tag});
    if (property == found->properties.end()) return kMenuPropertyNotFoundErr;
    return IfMemoryShort(kMenuNoMemoryErr, [&] {
        data = property->second;
        return 0;
    });
}

// Depth first, item by item; a menu met again (one that holds itself somewhere below)
// is not searched twice.
int32_t ModelMenus::Search(MenuRef menu, uint32_t commandId, MenuRef& found, int32_t& item,
                           std::vector<MenuRef>& visited) {
    auto entry = menus_.find(menu);
    if (entry == menus_.end()) return kMenuNotFoundErr;
    // Answering "not found" here lets the calling level go on with its next item.
    if (std::find(visited.begin(), visited.end(), menu) != visited.end()) return kMenuItemNotFoundErr;
    visited.push_back(menu);
    const std::vector<Item>& items = entry->second.items;
    for (size_t i = 1; i < items.size(); ++i) {
        // An item's own id is tested before its submenu, and that submenu before the next item. If
        // item 1's submenu has id 7 at its item 2, and the outer menu's item 2 also has id 7, the
        // answer is the submenu with item 2.
        if (items[i].info.commandId == commandId) {
            found = menu;
            item = static_cast<int32_t>(i);
            return 0;
        }
        if (items[i].info.submenu != kNoMenu &&
            Search(items[i].info.submenu, commandId, found, item, visited) == 0)
            return 0;
    }
    return kMenuItemNotFoundErr;
}

int32_t ModelMenus::FindItemWithCommand(MenuRef menu, uint32_t commandId, MenuRef& found, int32_t& item) {
    found = kNoMenu;
    item = 0;
    // One list serves all levels of the search, so a submenu shared by two items is searched once.
    // Its growth is what can run out of memory here.
    std::vector<MenuRef> visited;
    const int32_t searched =
        IfMemoryShort(kMenuNoMemoryErr, [&] { return Search(menu, commandId, found, item, visited); });
    if (searched == kMenuNoMemoryErr) {
        found = kNoMenu;
        item = 0;
    }
    return searched;
}

int32_t ModelMenus::SetItemEnabled(MenuRef menu, int32_t item, bool enabled) {
    Item* found = FindItem(menu, item);
    if (!found) return MenuExists(menu) ? kMenuItemNotFoundErr : kMenuNotFoundErr;
    found->info.enabled = enabled;
    return 0;
}

int32_t ModelMenus::SetItemChecked(MenuRef menu, int32_t item, bool checked) {
    // Item 0 is refused, unlike in SetItemEnabled, where it carries the state of the whole menu.
    Item* found = item > 0 ? FindItem(menu, item) : nullptr;
    if (!found) return MenuExists(menu) ? kMenuItemNotFoundErr : kMenuNotFoundErr;
    found->info.checked = checked;
    return 0;
}

}  // namespace host
