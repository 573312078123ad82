/*
 * Turns text-list descriptions into a tree of platform menus and routes menu events back to one
 * command target. Each description entry is parsed, appended to its menu and, when it names
 * another list, built recursively into a submenu that the parent item then owns. A property stored
 * on item 0 of a menu ties it to its description, and both rebuilding and event handling read it
 * back. The array of submenus holds plain references without ownership, so clearing or dropping a
 * submenu must also take it out of there. Until a menu bar has been built there is neither a root
 * to search nor a target to message.
 */
#include "app/core/menu/COSMenuManager.h"

#include <cstring>
#include <string>

#include "app/core/app/CPGXApp.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCStringTable.h"

namespace {

// The item property's payload.
struct MenuProperty {
    // The description's full 32-bit resource id; the platform's own menu id keeps only its low 16
    // bits.
    uint32_t listId = 0;
    uint32_t extra = 0;
};
// The struct is stored and read back as raw bytes and recognised by its size, so padding or a new
// field would change what counts as a valid property.
static_assert(sizeof(MenuProperty) == 8);

zCString MenuStringField(uint32_t id) {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    return table ? table->GetStringField(id, 0) : zCString();
}

// A null Data() becomes an empty string here, so it never reaches the pointer-and-length
// constructor.
std::u16string ToHostText(const zCString& text) {
    return text.Data() ? std::u16string(text.Data(), static_cast<size_t>(text.Length())) : std::u16string();
}

// Compares code units exactly, with no case folding. Two empty texts are equal, and memcmp is
// skipped for them because their data may be null.
bool SameText(const zCString& a, const zCString& b) {
    return a.Length() == b.Length() &&
           (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), sizeof(char16_t) * size_t(a.Length())) == 0);
}

// One entry of a description, read by the grammar.
struct MenuEntry {
    zCString text;
    zCString shortcut;
    zCString submenu;
    bool separator = false;
};

// The order of the cuts matters: "Open~CO>Recent" first gives submenu "Recent", then shortcut "CO"
// and text "Open". In "Open>Recent~CO" the tilde lies right of the arrow, so the submenu name is
// "Recent~CO" and there is no shortcut. An entry starting with "*" or "+" skips the separator
// test, so an item can show the separator's own text.
MenuEntry ParseMenuEntry(const zCString& source, const zCString& separatorText) {
    MenuEntry entry;
    zCString text = source;
    if (text.Length() > 0 && (text[0] == u'*' || text[0] == u'+'))
        text.DeleteLeft(1);
    else if (SameText(text, separatorText))
        entry.separator = true;
    const int32_t arrow = text.Find(zCString(u">"));
    if (arrow >= 0) {
        entry.submenu = text.Mid(arrow + 1);
        text = text.Left(arrow);
    }
    const int32_t tilde = text.Find(zCString(u"~"));
    if (tilde >= 0) {
        entry.shortcut = text.Mid(tilde + 1);
        text = text.Left(tilde);
    }
    entry.text = text;
    return entry;
}

// Joins the string and the platform's status as "text: status". Without an application object the
// report goes through the global function instead.
void ReportRefusedItem(int32_t status) {
    zCString text = MenuStringField(kMenuItemRefusedId);
    text += u": ";
    text.AppendInt(status);
    if (CPGXApp* app = GetPGXApp())
        // reporting is the last step: there is nothing to report its failure to
        (void)app->ReportError(kCreateObjectError, text);
    else
        ::ReportError(kCreateObjectError, text.ToSystemCString());
}

}  // namespace

// Only the root is released here, since each submenu's own reference was given up once its parent
// item held it.
COSMenuManager::~COSMenuManager() {
    if (rootMenu != host::kNoMenu) host::GetMenus().ReleaseMenu(rootMenu);
    rootMenu = host::kNoMenu;
}

// Item 0 stands for the menu itself. Either output may be null, and neither is written when the
// answer is false. A property of another size is treated as absent.
bool COSMenuManager::ReadMenuProperty(host::MenuRef menu, uint32_t* listId, uint32_t* extra) {
    std::vector<uint8_t> bytes;
    if (host::GetMenus().GetItemProperty(menu, 0, kMenuPropertyCreator, kMenuPropertyTag, bytes) != 0 ||
        bytes.size() != sizeof(MenuProperty))
        return false;
    MenuProperty property;
    std::memcpy(&property, bytes.data(), sizeof property);
    if (listId) *listId = property.listId;
    if (extra) *extra = property.extra;
    return true;
}

// The result covers the arguments only: a build that fails still returns kSuccess and leaves
// rootMenu as kNoMenu.
zResult COSMenuManager::BuildMenuBar(CTextList* description, zCCmdTarget* target) {
    if (!description || !target) return kBadParameter;
    commandTarget = target;
    rootMenu = BuildMenu(description, 0, 1, 0, host::kNoMenu);
    host::GetMenus().DrawMenuBar();
    return kSuccess;
}

host::MenuRef COSMenuManager::BuildMenu(CTextList* description, uint32_t extra, int32_t root, int32_t /*unused*/,
                                        host::MenuRef menu) {
    zCArray<CTextList*> building;
    return Build(description, extra, root, menu, building);
}

// Runs backwards so that a removal does not shift entries still to be visited.
void COSMenuManager::RemoveStored(host::MenuRef menu) {
    for (int32_t i = menus.size - 1; i >= 0; --i)
        if (menus.data[i] == menu) menus.RemoveAt(i, 1);
}

// The menu's own reference goes last, because the steps before it still use the menu.
void COSMenuManager::DropMenu(host::MenuRef menu) {
    host::Menus& platform = host::GetMenus();
    ClearMenu(menu);
    RemoveStored(menu);
    if (platform.GetRootMenu() == menu) platform.SetRootMenu(host::kNoMenu);
    platform.ReleaseMenu(menu);
}

host::MenuRef COSMenuManager::Build(CTextList* description, uint32_t extra, int32_t root, host::MenuRef menu,
                                    zCArray<CTextList*>& building) {
    if (!description) return host::kNoMenu;
    host::Menus& platform = host::GetMenus();
    // Must be read before CreateMenu fills `menu`, as it decides whether a failure may drop the
    // menu.
    const bool made = menu == host::kNoMenu;
    // A menu handed in is the caller's: a failure leaves it to them.
    const auto fail = [&] {
        if (made) DropMenu(menu);
        return host::kNoMenu;
    };
    if (made) {
        if (platform.CreateMenu(static_cast<uint16_t>(description->resourceId), host::kMenuAttrNoUserCommandKeys,
                                menu) != 0)
            return host::kNoMenu;
        if (root) {
            if (platform.SetRootMenu(menu) != 0) {
                platform.ReleaseMenu(menu);
                return host::kNoMenu;
            }
            // The earlier root is let go only after the new one is installed. rootMenu then stays
            // empty until BuildMenuBar stores the finished menu.
            if (rootMenu != host::kNoMenu) platform.ReleaseMenu(rootMenu);
            rootMenu = host::kNoMenu;
        } else if (menus.Add(menu) != kSuccess) {
            platform.ReleaseMenu(menu);
            return host::kNoMenu;
        }
        const MenuProperty property{description->resourceId, extra};
        if (platform.SetItemProperty(menu, 0, kMenuPropertyCreator, kMenuPropertyTag, &property, sizeof property) != 0)
            return fail();
    }
    // Marks this description as in progress. Each exit below pops it again, so one list may serve
    // two sibling items but not an item inside itself.
    if (building.Add(description) != kSuccess) return fail();

    const zCString separatorText = MenuStringField(kMenuSeparatorTextId);
    for (int32_t index = 0; index < description->texts.size; ++index) {
        const uint32_t commandId = description->GetIdAt(index);
        const MenuEntry entry = ParseMenuEntry(description->texts.data[index], separatorText);
        const uint32_t attributes = entry.separator ? host::kMenuItemAttrSeparator : host::kMenuItemAttrIgnoreMeta;
        const int32_t status = platform.AppendItem(menu, ToHostText(entry.text), attributes, commandId);
        if (status != 0) {
            ReportRefusedItem(status);
            building.RemoveAt(building.size - 1, 1);
            return fail();
        }
        // The item was appended last, so the count is its 1-based index.
        const int32_t item = platform.CountItems(menu);

        if (entry.shortcut.Length() > 0 && entry.shortcut[0] == u'C') {
            uint8_t modifiers = 0;
            // Shift needs a third character: "CSZ" is shift with key Z, while "CS" has length 2
            // and means plain key S.
            if (entry.shortcut.Length() > 2 && entry.shortcut[1] == u'S') modifiers = host::kMenuShiftModifier;
            char16_t key = entry.shortcut[entry.shortcut.Length() - 1];
            if (commandId == kHelpCommandId) {
                key = kHelpKeyCode;
                modifiers += host::kMenuNoCommandModifier;
            }
            platform.SetItemCommandKey(menu, item, key);
            platform.SetItemModifiers(menu, item, modifiers);
        }

        if (entry.submenu.Length() > 0) {
            CTextList* list = CTextList::FindOrCreateFromResByName(entry.submenu, nullptr, nullptr);
            // A list already being built around this one would nest without end.
            for (int32_t i = 0; list && i < building.size; ++i)
                if (building.data[i] == list) list = nullptr;
            // If list A names B and B names A, `building` holds A and B when A comes up again. No
            // submenu results, B is dropped, and the failure then passes up to A's build as well.
            const host::MenuRef submenu = list ? Build(list, extra, 0, host::kNoMenu, building) : host::kNoMenu;
            if (submenu == host::kNoMenu) {
                building.RemoveAt(building.size - 1, 1);
                return fail();
            }
            platform.SetMenuTitle(submenu, ToHostText(entry.text));
            if (platform.SetItemSubmenu(menu, item, submenu) != 0) {
                DropMenu(submenu);
                building.RemoveAt(building.size - 1, 1);
                return fail();
            }
            // From here the item holds it: the tree owns the submenu.
            platform.ReleaseMenu(submenu);
        }
    }
    building.RemoveAt(building.size - 1, 1);
    return menu;
}

// Only submenus are searched, as the root is not in `menus`. Ids are compared as they were given
// at creation, cut to 16 bits: 0xB2D05E4D becomes 0x5E4D. The first match is rebuilt, and an
// unknown id counts as success.
zResult COSMenuManager::RebuildMenu(CTextList* description) {
    if (!description) return kSuccess;
    host::Menus& platform = host::GetMenus();
    const uint16_t id = static_cast<uint16_t>(description->resourceId);
    host::MenuRef menu = host::kNoMenu;
    for (int32_t i = 0; i < menus.size && menu == host::kNoMenu; ++i)
        if (platform.GetMenuId(menus.data[i]) == id) menu = menus.data[i];
    if (menu == host::kNoMenu) return kSuccess;
    ClearMenu(menu);
    uint32_t extra = 0;
    if (!ReadMenuProperty(menu, nullptr, &extra)) return kSuccess;
    // The menu keeps its own property, since Build writes one only on menus it creates; `extra` is
    // passed on for the new submenus.
    BuildMenu(description, extra, 0, 0, menu);
    return kSuccess;
}

// Going from the last item down keeps the remaining indices valid. A submenu is emptied and
// unlisted before its item is deleted, because that item may hold the last reference to it.
void COSMenuManager::ClearMenu(host::MenuRef menu) {
    host::Menus& platform = host::GetMenus();
    for (int32_t item = platform.CountItems(menu); item >= 1; --item) {
        host::MenuItemInfo info;
        if (platform.GetItem(menu, item, info) == 0 && info.submenu != host::kNoMenu) {
            ClearMenu(info.submenu);
            RemoveStored(info.submenu);
        }
        platform.DeleteItem(menu, item);
    }
}

namespace {

// A command that is not in the tree counts as success, so callers can pass ids the current menus
// lack. `apply` runs once at most, on the item the platform finds.
template <class Apply>
zResult ApplyToCommand(host::MenuRef menu, host::MenuRef root, uint32_t commandId, Apply apply) {
    if (menu == host::kNoMenu) menu = root;
    if (menu == host::kNoMenu) return kSuccess;
    host::MenuRef found = host::kNoMenu;
    int32_t item = 0;
    const int32_t status = host::GetMenus().FindItemWithCommand(menu, commandId, found, item);
    if (status == host::kMenuNotFoundErr || status == host::kMenuItemNotFoundErr) return kSuccess;
    if (status != 0 || found == host::kNoMenu) return kResourceNotFound;
    apply(found, item);
    return kSuccess;
}

// Stops at the first real failure; changes already made to earlier ids stay.
template <class One>
zResult ApplyToCommands(const zCArray<uint32_t>* commandIds, One one) {
    if (!commandIds) return kSuccess;
    for (int32_t i = 0; i < commandIds->size; ++i) {
        const zResult r = one(commandIds->data[i]);
        if (r != kSuccess && r != kHandledResult) return r;
    }
    return kSuccess;
}

}  // namespace

zResult COSMenuManager::EnableCommand(int32_t enable, uint32_t commandId, host::MenuRef menu) {
    return ApplyToCommand(menu, rootMenu, commandId, [enable](host::MenuRef found, int32_t item) {
        host::GetMenus().SetItemEnabled(found, item, enable != 0);
    });
}

zResult COSMenuManager::CheckCommand(int32_t check, uint32_t commandId, host::MenuRef menu) {
    return ApplyToCommand(menu, rootMenu, commandId, [check](host::MenuRef found, int32_t item) {
        host::GetMenus().SetItemChecked(found, item, check != 0);
    });
}

zResult COSMenuManager::EnableCommands(int32_t enable, const zCArray<uint32_t>* commandIds, host::MenuRef menu) {
    return ApplyToCommands(commandIds, [&](uint32_t id) { return EnableCommand(enable, id, menu); });
}

zResult COSMenuManager::CheckCommands(int32_t check, const zCArray<uint32_t>* commandIds, host::MenuRef menu) {
    return ApplyToCommands(commandIds, [&](uint32_t id) { return CheckCommand(check, id, menu); });
}

// Item 0 addresses the menu as a whole, so the states of the single items are not touched.
zResult COSMenuManager::EnableAllMenus() {
    for (int32_t i = 0; i < menus.size; ++i) host::GetMenus().SetItemEnabled(menus.data[i], 0, true);
    return kSuccess;
}

zResult COSMenuManager::DisableAllMenus() {
    for (int32_t i = 0; i < menus.size; ++i) host::GetMenus().SetItemEnabled(menus.data[i], 0, false);
    return kSuccess;
}

// The sender argument is a number carried in a pointer's place, so the receiver must convert it
// back and never dereference it.
int32_t COSMenuManager::SendMenuCommand(intptr_t senderArgument, int64_t parameter) {
    if (!commandTarget) return 0;
    return commandTarget->HandleMessage(kMsgMenuCommand, reinterpret_cast<zCCmdTarget*>(senderArgument), parameter, 1);
}

// Menus without the property are ignored, which keeps other menus' events from reaching the
// target. The command id is widened through int32_t, so 0xB2D05E74 arrives as 0xFFFFFFFFB2D05E74,
// and a handler has to compare it in that form or cut it to 32 bits.
int32_t COSMenuManager::HandleMenuEvent(const host::MenuEvent& event) {
    uint32_t listId = 0;
    if (event.eventClass == host::kEventClassCommand && event.kind == host::kEventProcessCommand) {
        if (!ReadMenuProperty(event.menu, &listId, nullptr) || !commandTarget) return 0;
        return SendMenuCommand(static_cast<intptr_t>(listId),
                               static_cast<int64_t>(static_cast<int32_t>(event.commandId)));
    }
    if (event.eventClass == host::kEventClassMenu && event.kind == host::kEventMenuOpening) {
        if (ReadMenuProperty(event.menu, &listId, nullptr) && commandTarget)
            commandTarget->HandleMessage(kMsgMenuUpdate, this, static_cast<int64_t>(listId), 1);
    }
    return 0;
}
