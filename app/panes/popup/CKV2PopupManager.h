#pragma once
// The application's own popup menus.
//
// A menu is described by a text list: every entry makes an item (its id is what the
// owner hears when it is chosen), a separator, or nothing. An item's text may name a
// submenu after ">" and a shortcut after "~". CKV2PopupManager builds one
// CKV2PopupMenu for the list and one for every submenu it names, shows the first at a
// point on its popup layer (over the whole window, holding every click and key while a
// menu is shown) and reports the outcome to the owner with exactly one
// kMsgPopupItemChosen per shown menu: the menu holding the chosen item and its id, or
// null and -1 when the menu was dismissed.
//
// The menus of a finished popup are taken out of the window at once but deleted only
// when the next popup is shown (or with the manager): an item finishes the popup from
// inside its own press, which must not see its widget or its button go.

#include <cstdint>

#include "app/core/backdrop/CBackdropPane.h"
#include "app/core/backdrop/PaneRoles.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class CImWidget;
class CKV2Button;
class CKV2PopupManager;
class CTextList;

// Widget and picture records of the menus.
// The text told when memory could not make a menu.
constexpr uint32_t kMenuShortOfMemoryTextId = 0xB2D06490;
constexpr uint32_t kPopupLayerId = 6000;
constexpr uint32_t kPopupMenuId = 6001;
constexpr uint32_t kPopupBackgroundId = 6002;
constexpr uint32_t kPopupItemId = 6010;
constexpr uint32_t kPopupItemLabelId = 6011;
constexpr uint32_t kPopupItemShortcutId = 6012;
constexpr uint32_t kPopupArrowRightId = 6013;
constexpr uint32_t kPopupArrowLeftId = 6015;
constexpr uint32_t kPopupCheckMarkId = 6017;
constexpr uint32_t kPopupSeparatorId = 6030;
// The string whose first field is a separator entry's text.
constexpr uint32_t kPopupSeparatorStringId = 0xB2D05E4D;
// The modifier names (second field) a shortcut is shown with.
constexpr uint32_t kPopupCommandKeyStringId = 0xB2D05E4E;
constexpr uint32_t kPopupShiftKeyStringId = 0xB2D05E4F;
constexpr uint32_t kPopupOptionKeyStringId = 0xB2D05E50;
// Menus are never narrower.
constexpr int32_t kPopupMinWidth = 100;
// An item's lit opacity, and its children's opacities when enabled and disabled.
constexpr float kPopupItemLitOpacity = 90.0f;
constexpr int32_t kPopupItemEnabledOpacity = 180;
constexpr int32_t kPopupItemDisabledOpacity = 80;

// Window key codes the menus follow.
enum : int32_t {
    kPopupKeyReturn = 13,
    kPopupKeyEscape = 27,
    kPopupKeyLeft = -256,
    kPopupKeyRight = -255,
    kPopupKeyUp = -254,
    kPopupKeyDown = -253,
};

// What one entry's text makes.
struct CPopupEntry {
    enum Kind : int32_t { kNothing, kSeparator, kItem };
    Kind kind = kNothing;
    // The item's shown text, its submenu's list name ("" for none) and its shortcut
    // code ("" for none).
    zCString text;
    zCString submenu;
    zCString shortcut;
};

// Reads an entry's text; `separator` is the separator entries' text.
CPopupEntry ParsePopupEntry(const zCString& text, const zCString& separator);
// The shortcut label's text for a shortcut code: one character stands as it is; "C"
// and a key shows the command key's name and the key ("CS" and a key adds the shift
// key's name), joined by " + " when the command key's name is longer than one
// character. A function key, "F1" to "F12", shows its own name. Any other code shows
// nothing.
zCString PopupShortcutText(const zCString& code);

class CKV2PopupMenu : public zCCmdTarget {
public:
    CKV2PopupMenu() = default;
    ~CKV2PopupMenu() override;
    CKV2PopupMenu(const CKV2PopupMenu&) = delete;
    CKV2PopupMenu& operator=(const CKV2PopupMenu&) = delete;

    // The items' press, release and hover messages.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Makes the menu's widget under the parent and its items from the list; ids are
    // arrays of `count` ids (null for none).
    zResult Open(CKV2PopupManager* manager, int32_t index, CWidget* parent, CTextList* list, int32_t side,
                 const int32_t* disabled, int32_t disabledCount, const int32_t* checked, int32_t checkedCount);
    zResult Build(CTextList* list, const int32_t* disabled, int32_t disabledCount, const int32_t* checked,
                  int32_t checkedCount);
    // Deletes the items and the menu widget.
    zResult Close();
    // Takes the menu widget out of the window now and deletes it after the current
    // dispatch; the items stay until the menu goes.
    void Retire();
    // Shows the menu with its corner at the point (the layer's coordinates) by the side.
    zResult Place(const zCPoint& point, int32_t side, int32_t redraw);
    // Every item unlit, the menu hidden.
    zResult HideMenu();
    // A menu taller than the window moves by dy within it (down for a positive dy), so
    // that its first item can come to the window's top and its last to the bottom.
    zResult ScrollBy(int32_t dy);
    // Scrolls until the item is inside the window.
    zResult ScrollToItem(CKV2Button* item);
    zResult ChooseItem(CKV2Button* item);
    zResult OpenItemSubmenu(CKV2Button* item);
    zResult OnKey(int32_t key);
    zResult SetItemEnabled(CKV2Button* item, int32_t enabled);
    // The item's submenu name; empty for none.
    zCString SubmenuOf(CKV2Button* item);

    static int32_t OnHeartbeat(uintptr_t menu, CWidget* widget);
    static int32_t OnMouseMove(uintptr_t menu, CWidget* widget, zHandledCell* handled, zCPoint* point);

    int32_t index = -1;
    int32_t descriptionId = -1;
    zCString name;
    CImWidget* menuWidget = nullptr;
    CKV2PopupManager* manager = nullptr;
    zCArray<CKV2Button*> items;
    int32_t side = 0;
    zCArray<zCString> submenuNames;
    CKV2Button* openItem = nullptr;
    CKV2Button* keyboardItem = nullptr;

private:
    CWidgetBinding binding_;
};

class CKV2PopupManager : public zCCmdTarget, public CBackdropPane, public CPopupManagerRole {
public:
    CKV2PopupManager() = default;
    ~CKV2PopupManager() override;
    CKV2PopupManager(const CKV2PopupManager&) = delete;
    CKV2PopupManager& operator=(const CKV2PopupManager&) = delete;

    // Makes the popup layer in the current window.
    zResult Init() override;
    // The menus' reports: an item chosen, an item's submenus to close.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // Shows the menu of the text list `descriptionId` for the owner at the point (window
    // coordinates) opening by the side; returns at once.
    zResult ShowPopup(zCCmdTarget* newOwner, int32_t descriptionId, int32_t menuBarIndex, const zCPoint& position,
                      int32_t newSide, const int32_t* disabled, int32_t disabledCount, const int32_t* checked,
                      int32_t checkedCount);
    zResult BuildPopup(CTextList* list, const int32_t* disabled, int32_t disabledCount, const int32_t* checked,
                       int32_t checkedCount);
    zResult OpenSubmenu(CKV2Button* item, const zCString& submenuName);
    zResult CloseSubmenusOf(CKV2PopupMenu* menu, CKV2Button* item);
    // Hides the menu (never the first) and gives the keys to the one below.
    zResult CloseFrom(CKV2PopupMenu* menu);
    // Ends the popup: tells the owner (a menu and an id, or null and -1).
    zResult Finish(CKV2PopupMenu* menu, int32_t id);
    zResult CloseAll();
    CKV2PopupMenu* GetKeyboardPopup();
    // The id of the menu-bar title that opened the menu shown; -1 for none.
    int32_t GetMenuBarIndex() const { return menuBarIndex; }

    static int32_t OnLayerPressed(uintptr_t manager, CWidget* layer, zHandledCell* handled, zCPoint* point);
    static int32_t OnLayerKey(uintptr_t manager, CWidget* layer, zHandledCell* handled, int32_t key);
    static int32_t OnLayerWheel(uintptr_t manager, CWidget* layer, zHandledCell* handled, zCPoint* point,
                                zCPoint* delta);

    CWidget* layer = nullptr;
    int32_t menuBarIndex = -1;
    zCCmdTarget* owner = nullptr;
    zCArray<CKV2PopupMenu*> menus;
    int32_t side = 0;
    CKV2PopupMenu* keyboardMenu = nullptr;
    zCArray<CKV2PopupMenu*> openMenus;

private:
    // The text list with the id (or name) from the loaded resources, else loaded and
    // pooled; null with 22 (missing) or 24 (not pooled) in *result.
    static CTextList* FindDescription(uint32_t id, const zCString* byName, zResult* result);
    // Deletes the menus of finished popups.
    void DeleteRetired();

    zCArray<CKV2PopupMenu*> retired_;
    CWidgetBinding layerBinding_;
};

// The main backdrop's popup manager; null without one.
CKV2PopupManager* MainPopupManager();
