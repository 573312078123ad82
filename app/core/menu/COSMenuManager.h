#pragma once
// COSMenuManager: builds the platform menu tree (the host's menus unit) from text-list
// descriptions, keeps the menus it made, enables, disables and checks items by command
// id, and turns menu events into messages for its command target, the drawn menu-bar
// pane. Every menu it builds carries, on item 0, the property "KVRG"/"MNRF": its
// description's id and an extra word the builder passes and a rebuild keeps.
//
// Item text grammar, in this order: a leading "*" or "+" is dropped (an ordinary
// item); otherwise a text equal to the separator string is a separator; the part after
// the first ">" names the text list of the item's submenu; the part after the first "~"
// of what is left is the shortcut: "C<key>" with the command key, "CS<key>" also with
// shift, anything else none.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/host/menus.h"

class CTextList;

// A menu item was chosen: the parameter is the command id (sign-extended); the sender
// argument carries the menu's description id (MenuCommandListId). Sent to the target
// itself.
constexpr MsgId<int64_t> kMsgMenuCommand{0xFF001031};
// A menu is about to open: the parameter is its description id; the sender is the
// manager.
constexpr MsgId<int64_t> kMsgMenuUpdate{0xFF001032};

// clang-format off
inline constexpr MsgInfo kMenuMessages[] = {
    ZORVIK_MSG_ROW(kMsgMenuCommand, kSet, kToHandler, "menu bar"),
    ZORVIK_MSG_ROW(kMsgMenuUpdate,  kSet, kToHandler, "menu bar"),
};
// clang-format on

// The description id a kMsgMenuCommand carries in its sender argument.
inline uint32_t MenuCommandListId(zCCmdTarget* sender) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sender));
}

constexpr uint32_t kMenuPropertyCreator = 0x4B565247;  // 'KVRG'
constexpr uint32_t kMenuPropertyTag = 0x4D4E5246;      // 'MNRF'
// Field 0 of this string is the separator's text.
constexpr uint32_t kMenuSeparatorTextId = 0xB2D05E4D;
// The start of the report of an item the platform refused.
constexpr uint32_t kMenuItemRefusedId = 0xB2D05E23;
// The help item takes the help key instead of its letter, without the command key.
constexpr uint32_t kHelpCommandId = 0xB2D05E74;
constexpr char16_t kHelpKeyCode = 5;

class COSMenuManager : public zCCmdTarget {
public:
    COSMenuManager() = default;
    // Lets go of the root menu; the stored submenus belong to the menu tree.
    ~COSMenuManager() override;
    COSMenuManager(const COSMenuManager&) = delete;
    COSMenuManager& operator=(const COSMenuManager&) = delete;

    // Builds the description as the root menu and keeps the target: 0, or 6 when either
    // is null.
    zResult BuildMenuBar(CTextList* description, zCCmdTarget* target);
    // Builds the menu of the description (root: installed as the bar's root), or appends
    // its items to `menu` when one is given; the menu, or kNoMenu on failure (a missing
    // or recursive submenu description, a refused item). `unused` is not read.
    host::MenuRef BuildMenu(CTextList* description, uint32_t extra, int32_t root, int32_t unused,
                            host::MenuRef menu);
    // Empties the stored menu with the description's id and builds its items again with
    // its extra word; 0.
    zResult RebuildMenu(CTextList* description);
    // Deletes every item, last first, clearing each submenu before and dropping it from
    // the stored menus.
    void ClearMenu(host::MenuRef menu);

    // The first item with the command id in the menu (kNoMenu: the root) and its
    // submenus: 0 also when there is none; 22 when the search fails otherwise.
    zResult EnableCommand(int32_t enable, uint32_t commandId, host::MenuRef menu);
    zResult CheckCommand(int32_t check, uint32_t commandId, host::MenuRef menu);
    // Every id in order; the first result other than 0 and 2, else 0.
    zResult EnableCommands(int32_t enable, const zCArray<uint32_t>* commandIds, host::MenuRef menu);
    zResult CheckCommands(int32_t check, const zCArray<uint32_t>* commandIds, host::MenuRef menu);
    // Every stored menu as a whole; the root is left as it is. 0.
    zResult EnableAllMenus();
    zResult DisableAllMenus();

    // kMsgMenuCommand to the target: its answer, 0 without a target.
    int32_t SendMenuCommand(intptr_t senderArgument, int64_t parameter);
    // A chosen command or an opening menu of ours becomes kMsgMenuCommand (the target's
    // answer) or kMsgMenuUpdate (answer ignored); 0 otherwise.
    int32_t HandleMenuEvent(const host::MenuEvent& event);

    // The description id and extra word of a menu of ours; false for another menu.
    static bool ReadMenuProperty(host::MenuRef menu, uint32_t* listId, uint32_t* extra);

    host::MenuRef rootMenu = host::kNoMenu;
    // Receives the menu messages; not owned.
    zCCmdTarget* commandTarget = nullptr;
    // Every non-root menu built, in order of creation.
    zCArray<host::MenuRef> menus;

private:
    // `building` holds the descriptions of the menus being built around this one.
    host::MenuRef Build(CTextList* description, uint32_t extra, int32_t root, host::MenuRef menu,
                        zCArray<CTextList*>& building);
    // Takes a menu that could not be built out of the tree and the stored menus, then
    // lets go of it.
    void DropMenu(host::MenuRef menu);
    void RemoveStored(host::MenuRef menu);
};
