/*
 * Builds popup menus from text lists, shows them on one layer widget and sends the owner a single
 * answer. ShowPopup makes the root menu and the submenus it can reach before placing anything;
 * opening a submenu later just places one already built. Item buttons report to their menu, which
 * passes choices and closings to the manager as messages. openMenus holds the chain from the root
 * to the deepest open submenu, and keyboardMenu the one that gets the keys. Finish ends a popup
 * and parks its menus in retired_ until the next one. Init must succeed first, since ShowPopup
 * needs the layer.
 */
#include "app/panes/popup/CKV2PopupManager.h"

#include <algorithm>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/menubar/CKV2MenuBar.h"
#include "app/paint/PaintMessages.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/platform/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// Where the menus start and end inside their widget, and room beside the texts.
constexpr int32_t kMenuTopMargin = 10;
constexpr int32_t kMenuBottomMargin = 10;
constexpr int32_t kItemLabelRoom = 30;
constexpr int32_t kShortcutRoom = 15;
// The submenu's corner from its item's corner.
constexpr int32_t kSubmenuOffsetX = 5;
constexpr int32_t kSubmenuOffsetY = 10;
// A notch of the wheel, and how far it scrolls a menu taller than the window.
constexpr int32_t kWheelNotch = 120;
// OnLayerWheel multiplies before it divides, so part notches still count: a delta of 60 gives 60 *
// 40 / 120 = 20.
constexpr int32_t kWheelStep = 40;

// Exact, unit by unit.
bool SameText(const zCString& a, const zCString& b) {
    if (a.Length() != b.Length()) return false;
    for (int32_t i = 0; i < a.Length(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool Listed(const int32_t* ids, int32_t count, int32_t id) {
    // A null array counts as an empty list whatever the count says, so callers may pass null for
    // no disabled or checked ids.
    if (!ids) return false;
    for (int32_t i = 0; i < count; ++i)
        if (ids[i] == id) return true;
    return false;
}

bool IsQuitting() {
    auto* app = dynamic_cast<CAppBase*>(gApplication.Get());
    return app && app->IsQuitting();
}

// Opens right for sides 0 and 2, left for 1 and 3.
bool OpensLeft(int32_t side) { return side == 1 || side == 3; }

// "F1" to "F12": the keys the backdrop acts on without a modifier.
bool IsFunctionKeyCode(const zCString& code) {
    const int32_t length = code.Length();
    // Three units at most keep the number below 100, so the sum cannot overflow.
    if (length < 2 || length > 3 || code[0] != u'F') return false;
    int32_t number = 0;
    for (int32_t i = 1; i < length; ++i) {
        if (code[i] < u'0' || code[i] > u'9') return false;
        number = number * 10 + (code[i] - u'0');
    }
    // The test for a leading zero turns away "F0" and "F05", which the number alone would not do
    // for the second. "F12" gives 1 * 10 + 2 = 12 and passes; "F13" fails.
    return code[1] != u'0' && number >= 1 && number <= 12;
}

}  // namespace

// Splits one line of a list from the back: first the submenu name after ">", then the shortcut
// code after "~", and what is left is the label. "Open~CO>Recent" gives submenu "Recent", shortcut
// "CO" and text "Open".
CPopupEntry ParsePopupEntry(const zCString& text, const zCString& separator) {
    CPopupEntry entry;
    if (IsEmptyOrMissingText(text)) return entry;
    // The whole line must equal the separator text; a label that merely contains it stays an item.
    if (SameText(text, separator)) {
        entry.kind = CPopupEntry::kSeparator;
        return entry;
    }
    entry.kind = CPopupEntry::kItem;
    zCString rest = text;
    // The arrow must follow at least one unit, so a line that begins with ">" keeps that sign in
    // its label.
    const int32_t arrow = rest.FindFrom(1, zCString(u">"));
    if (arrow > 0) {
        // All that follows the arrow belongs to the name, a "~" included: "A>B~C" names the
        // submenu "B~C" and has no shortcut.
        entry.submenu = rest.Mid(arrow + 1);
        rest = rest.Left(arrow);
    }
    // Cutting the submenu off can leave a single unit, as in "A>Sub"; there is then nothing behind
    // the first unit to search, and -1 stands for not found.
    const int32_t tilde = rest.Length() > 1 ? rest.FindFrom(1, zCString(u"~")) : -1;
    if (tilde > 0) {
        entry.shortcut = rest.Mid(tilde + 1);
        rest = rest.Left(tilde);
    }
    entry.text = rest;
    return entry;
}

// Turns a shortcut code into the text shown. A single unit or a function key is shown as it is,
// "C" in front asks for the command key and "CS" for command and shift; other codes give an empty
// text.
zCString PopupShortcutText(const zCString& code) {
    if (code.Length() == 1 || IsFunctionKeyCode(code)) return code;
    if (code.Length() < 2 || code[0] != u'C') return zCString(u"");
    const zCString command = PaneText(kPopupCommandKeyStringId, 1);
    // The width of the command key's text sets the style. If it is "Ctrl" and shift is "Shift",
    // "CSN" becomes "Ctrl + Shift + N"; if it is a single sign, the parts are run together.
    const zCString joiner = command.Length() > 1 ? zCString(u" + ") : zCString(u"");
    zCString out = command;
    // The length test keeps "CS" apart: two units mean command and the S key, and shift needs a
    // third unit.
    if (code.Length() > 2 && code[1] == u'S') {
        out += joiner;
        out += PaneText(kPopupShiftKeyStringId, 1);
    }
    out += joiner;
    out += code.Right(1);
    return out;
}

// ---- CKV2PopupMenu ----

CKV2PopupMenu::~CKV2PopupMenu() { (void)Close(); }

// Reacts to this menu's own buttons: letting go chooses the item, pointing at it opens its
// submenu. A sender that is no button or belongs to another menu is ignored, and failures of the
// two calls are not passed on.
int32_t CKV2PopupMenu::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t, int32_t) {
    auto* item = dynamic_cast<CKV2Button*>(sender);
    if (!item || std::find(items.data, items.data + items.size, item) == items.data + items.size) return 0;
    if (id == kMsgControlReleased) {
        (void)ChooseItem(item);
    } else if (id == kMsgPointerOverControl) {
        (void)OpenItemSubmenu(item);
    }
    return 0;
}

zCString CKV2PopupMenu::SubmenuOf(CKV2Button* item) {
    if (!item || !item->widget) return zCString(u"");
    // Build keeps the item's place in submenuNames as user value 1 of its row. The range test
    // covers a row whose names Close has already cleared.
    const auto at = static_cast<int32_t>(item->widget->GetUserValue(1));
    return at >= 0 && at < submenuNames.size ? submenuNames.data[at] : zCString(u"");
}

zResult CKV2PopupMenu::OpenItemSubmenu(CKV2Button* item) {
    const zCString submenu = SubmenuOf(item);
    // Pointing at an item without a submenu changes nothing here. OnHeartbeat closes the open
    // submenu once the pointer has left the item it belongs to.
    if (submenu.Length() == 0 || !manager) return kSuccess;
    // Pointing again at the same item must not close and reopen its submenu.
    if (openItem == item) return kSuccess;
    // This message ends in CloseSubmenusOf, which sets openItem to null, so the new item may be
    // stored only after it.
    if (openItem) (void)Send(*manager, kMsgPopupClosed, this, openItem);
    openItem = item;
    return manager->OpenSubmenu(item, submenu);
}

// An item with a submenu is never an answer: choosing it opens the submenu. Other items send their
// list id, user value 0 of the row, to the manager.
zResult CKV2PopupMenu::ChooseItem(CKV2Button* item) {
    if (SubmenuOf(item).Length() > 0) return OpenItemSubmenu(item);
    if (!manager) return kSuccess;
    if (CBackdrop* backdrop = BackdropOf(menuWidget)) backdrop->TakeFocus(0);
    (void)Send(*manager, kMsgPopupItemChosen, this, static_cast<int32_t>(item->widget->GetUserValue(0)));
    // The message has run Finish by now, so menuWidget may be null and this menu may be waiting in
    // retired_. Nothing after it may rely on the widget.
    return kSuccess;
}

// Makes the menu's widget inside the parent and fills it from the list. A menu opened before is
// closed first, so its old items and widget do not pile up.
zResult CKV2PopupMenu::Open(CKV2PopupManager* newManager, int32_t newIndex, CWidget* parent, CTextList* list,
                            int32_t newSide, const int32_t* disabled, int32_t disabledCount, const int32_t* checked,
                            int32_t checkedCount) {
    if (!newManager || !parent) return kCreateObjectError;
    manager = newManager;
    index = newIndex;
    side = newSide;
    (void)Close();
    menuWidget = CImWidget::CreateFromRes(kPopupMenuId, nullptr, nullptr);
    if (!menuWidget) return kResourceNotFound;
    // Until the parent has taken the widget it belongs to this menu and must be deleted here; from
    // then on Close removes it through the parent.
    if (const zResult result = parent->AddChild(menuWidget, 0)) {
        delete menuWidget;
        menuWidget = nullptr;
        return result;
    }
    binding_.Attach(menuWidget);
    binding_.Bind<kCallbackCommand>([](uintptr_t, CWidget*, uint32_t, intptr_t, intptr_t) -> int32_t { return 0; },
                                    0);
    // The callbacks get the menu as a bare pointer, so the binding has to be detached before the
    // menu is deleted. Close and Retire both do that.
    binding_.Bind<kCallbackHeartbeat>(OnHeartbeat, reinterpret_cast<uintptr_t>(this));
    binding_.Bind<kCallbackMouseMove>(OnMouseMove, reinterpret_cast<uintptr_t>(this));
    menuWidget->EnableEvents(kEventHeartbeat | kEventMouseMove, 1);
    return Build(list, disabled, disabledCount, checked, checkedCount);
}

// Works in two passes: the first makes the rows from top to bottom and measures them, the second
// gives them one common width. The background comes last because it needs the final size.
zResult CKV2PopupMenu::Build(CTextList* list, const int32_t* disabled, int32_t disabledCount, const int32_t* checked,
                             int32_t checkedCount) {
    if (!list || !menuWidget) return kBadParameter;
    const zCString separator = PaneText(kPopupSeparatorStringId, 0);
    // The width from the resource is the starting value, so wider rows can widen the menu but
    // narrow ones do not shrink it.
    int32_t width = menuWidget->GetWidth();
    int32_t y = kMenuTopMargin;
    int32_t widestShortcut = 0;
    bool anyShortcut = false;
    zCArray<CWidget*> rows;
    // Common way out after a failure. It takes a widget that still has to be deleted separately,
    // or null when Close can reach everything made so far.
    auto fail = [&](CWidget* widget, zResult result) {
        if (widget) {
            // Out of the tree first, or deleting the menu widget in Close would meet a child that
            // is already gone.
            if (widget->parent) (void)widget->parent->DetachChild(widget, 0);
            delete widget;
        }
        (void)Close();
        return result;
    };
    for (int32_t i = 0; i < list->texts.size; ++i) {
        const CPopupEntry entry = ParsePopupEntry(list->texts.data[i], separator);
        // A skipped line takes no height, but the index still moves on, so texts and ids stay in
        // step.
        if (entry.kind == CPopupEntry::kNothing) continue;
        if (entry.kind == CPopupEntry::kSeparator) {
            CWidget* line = CWidget::CreateFromRes(kPopupSeparatorId, nullptr, nullptr);
            // Separators go into rows too, because they must be widened with the items; they get
            // no button and so cannot be chosen or reached by the arrow keys.
            if (!line || menuWidget->AddChild(line, 0) != kSuccess || rows.Add(line) != kSuccess)
                return fail(line, kCreateObjectError);
            (void)line->SetPosition(0, y, 0);
            y += line->GetHeight();
            continue;
        }
        CWidget* row = CCoWidget::CreateFromRes(kPopupItemId, nullptr, nullptr);
        if (!row || menuWidget->AddChild(row, 0) != kSuccess) return fail(row, kCreateObjectError);
        // Ids are read at the index of their text, so the list needs an id for each text up to its
        // last item, with a place for separators as well.
        const auto id = static_cast<int32_t>(list->ids.data[i]);
        (void)row->SetUserValue(0, static_cast<uint32_t>(id));
        auto* button = new CKV2Button();
        if (!button || items.Add(button) != kSuccess) {
            delete button;
            return fail(row, kCreateObjectError);
        }
        button->litOpacity = kPopupItemLitOpacity;
        // The button is in items and the row in the tree by now, so from here on fail gets null
        // and Close frees both.
        if (const zResult result = button->Attach(row, this, nullptr, -1)) return fail(nullptr, result);
        if (rows.Add(row) != kSuccess) return fail(nullptr, kCreateObjectError);
        auto* label = dynamic_cast<CTxWidget*>(row->FindById(kPopupItemLabelId));
        if (!label) return fail(nullptr, kResourceNotFound);
        if (entry.submenu.Length() > 0) {
            // The arrow points to the side given to Open, even if a lack of room later makes the
            // submenu open on the other side.
            CWidget* arrow = row->FindById(OpensLeft(side) ? kPopupArrowLeftId : kPopupArrowRightId);
            if (arrow) (void)arrow->SetVisible(1, 0);
        }
        (void)row->SetUserValue(1, static_cast<uint32_t>(submenuNames.size));
        // Items without a submenu store an empty name. That keeps user value 1, taken from the
        // size just before, equal to the place of this name.
        if (submenuNames.Add(entry.submenu) != kSuccess) return fail(nullptr, kCreateObjectError);
        if (entry.shortcut.Length() > 0) {
            // A row without a shortcut widget just shows no shortcut, while one without a label
            // makes the whole menu fail.
            if (auto* keys = dynamic_cast<CTxWidget*>(row->FindById(kPopupItemShortcutId))) {
                (void)keys->SetText(PopupShortcutText(entry.shortcut), 1, 0);
                widestShortcut = std::max(widestShortcut, keys->GetWidth());
                anyShortcut = true;
            }
        }
        (void)label->SetText(entry.text, 1, 0);
        (void)row->SetWidth(label->GetWidth() + kItemLabelRoom, 0);
        width = std::max(width, row->GetWidth());
        (void)SetItemEnabled(button, Listed(disabled, disabledCount, id) ? 0 : 1);
        if (Listed(checked, checkedCount, id))
            if (CWidget* tick = row->FindById(kPopupCheckMarkId)) (void)tick->SetVisible(1, 0);
        (void)row->SetPosition(0, y, 0);
        y += row->GetHeight();
    }
    // One column for the shortcuts is added to the widest row. A width of 150 with a widest
    // shortcut of 40 gives 150 + 40 + 15 = 205, or kPopupMinWidth if that is more.
    const int32_t menuWidth = std::max(kPopupMinWidth, width + (anyShortcut ? widestShortcut + kShortcutRoom : 0));
    for (int32_t i = 0; i < rows.size; ++i) (void)rows.data[i]->SetWidth(menuWidth, 0);
    // Here y is the lower edge of the last row: three rows of 20 start at 10 and end at 70, so the
    // menu is 80 high.
    if (const zResult result = menuWidget->SetSize(menuWidth, y + kMenuBottomMargin, 0)) return fail(nullptr, result);
    // The image must take the widget's new size before the background is stretched into it below.
    if (const zResult result = menuWidget->SizeImageToWidget()) return fail(nullptr, result);
    CImage* background = CImage::FindOrCreateFromRes(kPopupBackgroundId, nullptr, nullptr);
    if (!background || !menuWidget->GetImage()) return fail(nullptr, kCreateObjectError);
    if (const zResult result = StretchImageNinePart(menuWidget->GetImage(), background, 1))
        return fail(nullptr, result);
    return menuWidget->RefreshEffects(0);
}

// Switches the button and fades the row's direct children, not the row itself.
zResult CKV2PopupMenu::SetItemEnabled(CKV2Button* item, int32_t enabled) {
    if (!item || !item->widget) return kBadParameter;
    CWidget* row = item->widget;
    (void)item->SetEnabled(enabled, 1, 0);
    const int32_t opacity = enabled ? kPopupItemEnabledOpacity : kPopupItemDisabledOpacity;
    for (int32_t i = 0; i < row->GetChildCount(); ++i) (void)row->GetChildAt(i)->SetOpacity(opacity, 0);
    return kSuccess;
}

// Undoes Open and leaves the menu ready for another one. A second call finds nothing left and
// succeeds, which the destructor relies on after CloseAll.
zResult CKV2PopupMenu::Close() {
    // The buttons go while the row widgets they are attached to still exist.
    for (int32_t i = 0; i < items.size; ++i) delete items.data[i];
    items.RemoveAll();
    submenuNames.RemoveAll();
    openItem = nullptr;
    keyboardItem = nullptr;
    binding_.Attach(nullptr);
    zResult result = kSuccess;
    if (menuWidget) {
        CWidget* parent = menuWidget->parent;
        // A widget still listed by its parent is deleted through it, so the parent's list keeps no
        // dead entry. One outside the tree is deleted directly.
        if (parent && parent->IndexOfChild(menuWidget) >= 0) {
            result = parent->DeleteChild(menuWidget, 1);
        } else {
            delete menuWidget;
        }
        menuWidget = nullptr;
    }
    return result;
}

// Takes the menu out of the window but keeps its buttons, since one of them may still be further
// up the call stack. The rest is freed when the menu is deleted.
void CKV2PopupMenu::Retire() {
    binding_.Attach(nullptr);
    if (!menuWidget) return;
    CBackdrop* backdrop = BackdropOf(menuWidget);
    CWidget* parent = menuWidget->parent;
    // The backdrop deletes the widget once the current event is over. menuWidget is then cleared,
    // so Close does not delete it again.
    if (backdrop && parent && backdrop->DeleteChildAfterDispatch(menuWidget, 0) == kSuccess) {
        // The items' widgets go with it; their buttons let go of them.
        menuWidget = nullptr;
        return;
    }
    // Out of the tree already: hidden, deleted with the menu.
    (void)menuWidget->SetVisible(0, 0);
}

// The point is the corner of the menu that the side names: 0 top left, 1 top right, 2 bottom left,
// 3 bottom right. For side 3, a menu of 200 by 300 at (500, 400) starts at (300, 100).
zResult CKV2PopupMenu::Place(const zCPoint& point, int32_t newSide, int32_t redraw) {
    if (!menuWidget) return kBadParameter;
    // A submenu can be hidden and placed again, so marks from its last showing are cleared.
    keyboardItem = nullptr;
    for (int32_t i = 0; i < items.size; ++i) (void)items.data[i]->ResetLook();
    zCPoint at = point;
    if (newSide == 1 || newSide == 3) at.x -= menuWidget->GetWidth();
    if (newSide == 2 || newSide == 3) at.y -= menuWidget->GetHeight();
    // Inside the window: a menu taller than the window starts at its top and scrolls
    // from there.
    at = InsideParent(menuWidget, at);
    if (const zResult result = menuWidget->SetPosition(at, 0)) return result;
    menuWidget->SetActive(1);
    menuWidget->BringToFront(0);
    if (const zResult result = menuWidget->SetVisible(1, 0)) return result;
    return redraw ? menuWidget->InvalidateBounds(1) : kSuccess;
}

// Hides without freeing anything, so the same submenu can be placed again while the popup lasts.
zResult CKV2PopupMenu::HideMenu() {
    for (int32_t i = 0; i < items.size; ++i) {
        (void)items.data[i]->ClearHighlight();
        (void)items.data[i]->ResetLook();
    }
    if (!menuWidget) return kSuccess;
    menuWidget->SetActive(0);
    return menuWidget->SetVisible(0, 1);
}

zResult CKV2PopupMenu::ScrollBy(int32_t dy) {
    CWidget* parent = menuWidget ? menuWidget->parent : nullptr;
    if (!parent || dy == 0) return kSuccess;
    const int32_t lowest = std::min(parent->GetHeight() - menuWidget->GetHeight(), 0);
    const int32_t top = std::max(std::min(menuWidget->bounds.top + dy, 0), lowest);
    if (top == menuWidget->bounds.top) return kSuccess;
    // A submenu stays by its item only while the menu stands still.
    if (openItem && manager) (void)manager->CloseSubmenusOf(this, openItem);
    if (const zResult result = menuWidget->SetY(top, 1)) return result;
    return menuWidget->Present();
}

// Scrolls just far enough to show the whole item. Item bounds are relative to the menu and menu
// bounds to the parent, so the two are added.
zResult CKV2PopupMenu::ScrollToItem(CKV2Button* item) {
    CWidget* parent = menuWidget ? menuWidget->parent : nullptr;
    if (!parent || !item || !item->widget) return kSuccess;
    const int32_t top = menuWidget->bounds.top + item->widget->bounds.top;
    const int32_t bottom = menuWidget->bounds.top + item->widget->bounds.bottom;
    // With the menu at -300 and the item 260 down, the item's top is at -40 and the menu moves
    // down by 40.
    if (top < 0) return ScrollBy(-top);
    // In a parent 600 high, an item ending at 630 moves the menu by 600 - 630 = -30.
    if (bottom > parent->GetHeight()) return ScrollBy(parent->GetHeight() - bottom);
    return kSuccess;
}

// Acts on the item the keys reached last, else the one whose submenu is open, else the one under
// the pointer. This lets the keys go on from where the mouse stopped.
zResult CKV2PopupMenu::OnKey(int32_t key) {
    CKV2Button* current = keyboardItem;
    if (!current && openItem) current = keyboardItem = openItem;
    CBackdrop* backdrop = BackdropOf(menuWidget);
    if (!current && backdrop) {
        CWidget* over = backdrop->GetRolloverWidget();
        for (int32_t i = 0; i < items.size && over; ++i)
            if (items.data[i]->widget == over) current = items.data[i];
    }
    if (key == kPopupKeyUp || key == kPopupKeyDown) {
        if (items.size == 0) return kSuccess;
        // The earlier state is kept and put back later, so a caller that had already suspended
        // presenting stays suspended.
        const int32_t held = backdrop ? backdrop->IsPresentSuspended() : 0;
        if (backdrop) backdrop->SetPresentSuspended(1);
        int32_t at = -1;
        for (int32_t i = 0; i < items.size; ++i)
            if (items.data[i] == current) at = i;
        if (current) {
            (void)current->SetHighlighted(0, 1, 0);
            (void)current->ClearHighlight();
        }
        if (at < 0) {
            // With no current item, Down starts at the first and Up at the last.
            at = key == kPopupKeyDown ? 0 : items.size - 1;
        } else {
            // Wraps at both ends. With five items, Down from 4 gives 5 % 5 = 0 and Up from 0 gives
            // 4 % 5 = 4; adding the size first avoids a negative remainder.
            at = key == kPopupKeyDown ? (at + 1) % items.size : (at + items.size - 1) % items.size;
        }
        keyboardItem = items.data[at];
        (void)ScrollToItem(keyboardItem);
        if (backdrop) backdrop->SetPresentSuspended(held);
        return keyboardItem->SetHighlighted(1, 1, 1);
    }
    if (key == kPopupKeyLeft || key == kPopupKeyRight) {
        if (!current || !manager) return kSuccess;
        // The key pointing to the side where submenus open opens one and the opposite key goes
        // back. With side 0 that is Right to open and Left to close; with side 1 they swap.
        const bool opening = (key == kPopupKeyLeft) == OpensLeft(side);
        if (!opening) return manager->CloseFrom(this);
        if (SubmenuOf(current).Length() == 0 || !current->IsEnabled()) return kSuccess;
        return OpenItemSubmenu(current);
    }
    // The arrow keys also stop at disabled items, so Return has to test for them here.
    if (key == kPopupKeyReturn && current && current->IsEnabled()) return ChooseItem(current);
    return kSuccess;
}

// Closes the open submenu when the pointer has left its item but is still over this menu, or over
// no widget at all.
int32_t CKV2PopupMenu::OnHeartbeat(uintptr_t data, CWidget* widget) {
    auto* menu = reinterpret_cast<CKV2PopupMenu*>(data);
    CKV2Button* item = menu->openItem;
    if (!item || !item->widget || !menu->manager) return 0;
    CBackdrop* backdrop = BackdropOf(widget);
    CWidget* over = backdrop ? backdrop->GetRolloverWidget() : nullptr;
    if (over && over != widget) {
        bool inside = false;
        // Walks up from the widget under the pointer, because a row or its label counts as being
        // over the menu too.
        for (CWidget* up = over->parent; up; up = up->parent) inside = inside || up == widget;
        // The pointer may be over the submenu.
        if (!inside) return 0;
    }
    CWidget* parent = item->widget->parent;
    if (!parent) return 0;
    // Item bounds are relative to the row's parent, so the mouse position is brought there before
    // the test.
    zCPoint mouse = PaneMouseGlobal();
    parent->PointFromGlobal(mouse);
    if (!item->widget->bounds.Contains(mouse)) (void)Send(*menu->manager, kMsgPopupClosed, menu, item);
    return 0;
}

// Gives control back to the mouse after keys were used: heartbeats come on again and the keyboard
// marks go from all menus.
int32_t CKV2PopupMenu::OnMouseMove(uintptr_t data, CWidget*, zHandledCell*, zCPoint*) {
    auto* menu = reinterpret_cast<CKV2PopupMenu*>(data);
    CKV2PopupManager* manager = menu->manager;
    if (!manager || !manager->layer) return 0;
    manager->layer->EnableEvents(kEventHeartbeat, 1);
    // Most moves end here; the loop is needed just once after the keys were used.
    if (!manager->keyboardMenu) return 0;
    manager->keyboardMenu = nullptr;
    for (int32_t i = 0; i < manager->menus.size; ++i) {
        CKV2PopupMenu* each = manager->menus.data[i];
        if (each->keyboardItem) (void)each->keyboardItem->ClearHighlight();
        each->keyboardItem = nullptr;
    }
    return 0;
}

// ---- CKV2PopupManager ----

CKV2PopupManager::~CKV2PopupManager() {
    (void)CloseAll();
    // Parked menus are no longer in the menus list, so CloseAll does not reach them.
    DeleteRetired();
}

zResult CKV2PopupManager::Init() {
    CWidget* made = CWidget::CreateFromRes(kPopupLayerId, nullptr, nullptr);
    if (!made) return kCreateObjectError;
    CWidget* root = MainBackdrop();
    // Without a parent nobody else would delete the new widget, so both failures below free it
    // here. The layer field is set only after the widget is in the tree.
    if (!root) {
        delete made;
        return kCreateObjectError;
    }
    if (const zResult result = root->AddChild(made, 0)) {
        delete made;
        return result;
    }
    layer = made;
    layerBinding_.Attach(layer);
    layerBinding_.Bind<kCallbackLeftDown>(OnLayerPressed, reinterpret_cast<uintptr_t>(this));
    layerBinding_.Bind<kCallbackKeyDown>(OnLayerKey, reinterpret_cast<uintptr_t>(this));
    layerBinding_.Bind<kCallbackWheel>(OnLayerWheel, reinterpret_cast<uintptr_t>(this));
    layer->EnableEvents(kEventLeftButton | kEventKeys | kEventWheel, 1);
    return kSuccess;
}

// Looks in the pool first and reads the resource if the list is not there; a name, if given, goes
// before the id. The result is written only on failure, so the caller must set it to success
// beforehand.
CTextList* CKV2PopupManager::FindDescription(uint32_t id, const zCString* byName, zResult* result) {
    CResourcePool* pool = gApplication ? gApplication->GetResourcePool(0) : nullptr;
    zCResourceObject* found = pool ? (byName ? pool->FindByName(*byName) : pool->FindById(id)) : nullptr;
    if (auto* list = dynamic_cast<CTextList*>(found)) return list;
    CTextList* list = byName ? CTextList::CreateFromResByName(*byName, nullptr, nullptr)
                             : CTextList::CreateFromRes(id, nullptr, nullptr);
    if (!list) {
        *result = kResourceNotFound;
        return nullptr;
    }
    // The pool keeps the list and callers do not delete it. If it cannot take the list, the list
    // is freed and the call fails.
    if (!pool || pool->Add(list) != kSuccess) {
        delete list;
        *result = kCreateObjectError;
        return nullptr;
    }
    return list;
}

// Clears the last popup, builds the new tree, puts the layer in front with the capture and places
// the root menu. The disabled and checked ids apply to the submenus too.
zResult CKV2PopupManager::ShowPopup(zCCmdTarget* newOwner, int32_t descriptionId, int32_t newMenuBarIndex,
                                    const zCPoint& position, int32_t newSide, const int32_t* disabled,
                                    int32_t disabledCount, const int32_t* checked, int32_t checkedCount) {
    if (!newOwner || !layer) return kCreateObjectError;
    if (newSide < 0 || newSide > 3) return kBadParameter;
    owner = newOwner;
    menuBarIndex = newMenuBarIndex;
    // Stored before building, since BuildPopup hands this side to each menu.
    side = newSide;
    openMenus.RemoveAll();
    keyboardMenu = nullptr;
    DeleteRetired();
    if (const zResult result = CloseAll()) return result;
    zResult result = kSuccess;
    {
        // The program's own menus were read at the start: one that cannot be made now
        // lacks memory, told once below rather than in the framework's words, part by part.
        const zCHeldReports held;
        CTextList* list = FindDescription(static_cast<uint32_t>(descriptionId), nullptr, &result);
        if (list) result = BuildPopup(list, disabled, disabledCount, checked, checkedCount);
    }
    if (result != kSuccess) {
        (void)CloseAll();
        // The answer stays the failure's own, for the owner.
        ReportAppError(kOutOfMemory, kMenuShortOfMemoryTextId);
        return result;
    }
    if (menus.size == 0) return kSuccess;
    layer->BringToFront(0);
    (void)layer->SetVisible(1, 0);
    // OnLayerKey may have switched heartbeats off during the last popup.
    layer->EnableEvents(kEventHeartbeat, 1);
    // Finish takes this capture off again.
    if (CBackdrop* backdrop = BackdropOf(layer)) (void)backdrop->PushCaptureModal(layer);
    // The position arrives in window coordinates, while Place works in those of the layer.
    zCPoint at = position;
    layer->PointFromWindow(at);
    if ((result = menus.data[0]->Place(at, side, 1)) != kSuccess) return result;
    // The root is the first entry of the chain; CloseFrom relies on that to keep it open.
    return openMenus.Add(menus.data[0]);
}

// Makes one menu and then, by calling itself, those named by its items. On failure the menus made
// so far stay in the list, and ShowPopup closes them.
zResult CKV2PopupManager::BuildPopup(CTextList* list, const int32_t* disabled, int32_t disabledCount,
                                     const int32_t* checked, int32_t checkedCount) {
    if (!list) return kBadParameter;
    auto* menu = new CKV2PopupMenu();
    if (!menu) return kCreateObjectError;
    if (menus.Add(menu) != kSuccess) {
        delete menu;
        return kCreateObjectError;
    }
    // The name must be set before the loop below, which compares it to find lists already built.
    menu->name = list->name;
    menu->descriptionId = static_cast<int32_t>(list->resourceId);
    if (const zResult result = menu->Open(this, menus.size - 1, layer, list, side, disabled, disabledCount, checked,
                                          checkedCount))
        return result;
    const zCString separator = PaneText(kPopupSeparatorStringId, 0);
    for (int32_t i = 0; i < list->texts.size; ++i) {
        const CPopupEntry entry = ParsePopupEntry(list->texts.data[i], separator);
        if (entry.kind != CPopupEntry::kItem || entry.submenu.Length() == 0) continue;
        // A list named twice (or naming itself) is built once.
        bool built = false;
        // This also ends loops: if A names B and B names A, A is found in the list while B is
        // being built.
        for (int32_t m = 0; m < menus.size; ++m) built = built || SameText(menus.data[m]->name, entry.submenu);
        if (built) continue;
        zResult result = kSuccess;
        CTextList* submenu = FindDescription(0, &entry.submenu, &result);
        if (!submenu) return result;
        if ((result = BuildPopup(submenu, disabled, disabledCount, checked, checkedCount)) != kSuccess) return result;
    }
    return kSuccess;
}

zResult CKV2PopupManager::OpenSubmenu(CKV2Button* item, const zCString& submenuName) {
    // With no menu set, the next key goes to the newest open one, which is the submenu about to be
    // added.
    keyboardMenu = nullptr;
    if (!item || !item->widget) return kBadParameter;
    CKV2PopupMenu* submenu = nullptr;
    for (int32_t i = 0; i < menus.size; ++i)
        if (SameText(menus.data[i]->name, submenuName)) submenu = menus.data[i];
    if (!submenu) return kSuccess;
    // Several items may name the same list and share one menu, so a menu that is already open
    // stays where it is.
    for (int32_t i = 0; i < openMenus.size; ++i)
        if (openMenus.data[i] == submenu) return kSuccess;
    const zCRect& b = item->widget->bounds;
    zCPoint anchor;
    // The anchor is the submenu's corner nearest the item. For side 0, an item with right edge 200
    // and top 50 gives (205, 40).
    switch (side) {
        case 0: anchor = zCPoint(b.right + kSubmenuOffsetX, b.top - kSubmenuOffsetY); break;
        case 1: anchor = zCPoint(b.left - kSubmenuOffsetX, b.top - kSubmenuOffsetY); break;
        case 2: anchor = zCPoint(b.right + kSubmenuOffsetX, b.bottom + kSubmenuOffsetY); break;
        case 3: anchor = zCPoint(b.left - kSubmenuOffsetX, b.bottom + kSubmenuOffsetY); break;
        default: return kBadParameter;
    }
    zCRect itemRect = b;
    if (CWidget* parent = item->widget->parent) {
        parent->PointToWindow(anchor);
        parent->RectToWindow(itemRect);
    }
    layer->PointFromWindow(anchor);
    layer->RectFromWindow(itemRect);
    // Without room on its side the submenu opens on the other side of its item.
    int32_t placeSide = side;
    const int32_t width = submenu->menuWidget ? submenu->menuWidget->GetWidth() : 0;
    // In a layer 800 wide, an item from 600 to 750 and a submenu of 200 need 755 + 200 = 955. On
    // the left 600 - 5 - 200 = 395 fits, so the anchor becomes 595.
    if (!OpensLeft(side) && anchor.x + width > layer->GetWidth() &&
        itemRect.left - kSubmenuOffsetX - width >= 0) {
        anchor.x = itemRect.left - kSubmenuOffsetX;
        // Turns 0 into 1 and 2 into 3, so left and right swap but top and bottom stay. The
        // manager's own side is unchanged.
        placeSide = side + 1;
    } else if (OpensLeft(side) && anchor.x - width < 0 && itemRect.right + kSubmenuOffsetX + width <= layer->GetWidth()) {
        anchor.x = itemRect.right + kSubmenuOffsetX;
        placeSide = side - 1;
    }
    (void)item->SetHighlighted(1, 1, 0);
    if (const zResult result = submenu->Place(anchor, placeSide, 1)) return result;
    return openMenus.Add(submenu);
}

// Closes what is open above the given menu and leaves that menu open. A menu outside the chain
// closes nothing, but its openItem is still cleared.
zResult CKV2PopupManager::CloseSubmenusOf(CKV2PopupMenu* menu, CKV2Button* item) {
    int32_t at = -1;
    for (int32_t i = 0; i < openMenus.size; ++i)
        if (openMenus.data[i] == menu) at = i;
    if (at >= 0) {
        // Goes from the deepest back: with three open and the root given, entry 2 is hidden before
        // entry 1.
        while (openMenus.size > at + 1) {
            CKV2PopupMenu* top = openMenus.data[openMenus.size - 1];
            (void)top->HideMenu();
            if (keyboardMenu == top) keyboardMenu = nullptr;
            openMenus.RemoveAt(openMenus.size - 1, 1);
        }
    }
    if (menu) menu->openItem = nullptr;
    if (item) (void)item->ClearHighlight();
    return kSuccess;
}

// Steps back one level: hides the given menu and all above it, then gives the keys to the one
// below. The root cannot be closed this way.
zResult CKV2PopupManager::CloseFrom(CKV2PopupMenu* menu) {
    if (openMenus.size < 2 || !menu || menu == openMenus.data[0]) return kSuccess;
    int32_t at = -1;
    for (int32_t i = 1; i < openMenus.size; ++i)
        if (openMenus.data[i] == menu) at = i;
    if (at < 0) return kSuccess;
    // The search starts at 1, so there is an entry below the one found.
    CKV2PopupMenu* below = openMenus.data[at - 1];
    const zResult result = CloseSubmenusOf(below, below->openItem);
    keyboardMenu = below;
    return result;
}

// Ends the popup: lets go of the capture, hides the layer, tells the owner and parks the menus.
// The capture goes first, so the owner's answer runs without it.
zResult CKV2PopupManager::Finish(CKV2PopupMenu* menu, int32_t id) {
    CBackdrop* backdrop = BackdropOf(layer);
    if (backdrop) backdrop->PopCapture();
    if (layer) (void)layer->SetVisible(0, 1);
    zCCmdTarget* const told = owner;
    // One answer per shown menu: a second close of the same popup says nothing.
    owner = nullptr;
    int32_t answer = 0;
    if (told) {
        // Without a menu or with id -1 the owner hears of no choice, as a null menu and -1.
        const bool chosen = menu && id != -1;
        answer = Send(*told, kMsgPopupItemChosen, chosen ? menu : nullptr, chosen ? id : -1);
    }
    // Asked after the owner was told, because its answer may be what makes the program quit.
    const bool quitting = IsQuitting();
    if (!quitting) (void)Send(MsgTo::kBackbone, kMsgTrackPointer, this);
    // A nonzero answer goes straight back and the menus stay in the list; the next ShowPopup or
    // the destructor closes them.
    if (answer != 0) return answer;
    if (quitting) return kSuccess;
    // The item that chose is still inside its own press: its menu is taken out of the
    // window now and deleted with the next popup.
    for (int32_t i = 0; i < menus.size; ++i) {
        CKV2PopupMenu* each = menus.data[i];
        each->Retire();
        if (retired_.Add(each) != kSuccess) {
            // No room to keep it: the items stay until the manager goes.
            continue;
        }
        menus.data[i] = nullptr;
    }
    // CloseAll uses each entry without a null test, so emptied places must go. A list of null, B,
    // null becomes B alone: kept is 1 and two entries are removed from index 1.
    int32_t kept = 0;
    for (int32_t i = 0; i < menus.size; ++i)
        if (menus.data[i]) menus.data[kept++] = menus.data[i];
    // Nothing to take out when no menu was left (a press after every menu closed).
    if (kept < menus.size) menus.RemoveAt(kept, menus.size - kept);
    openMenus.RemoveAll();
    keyboardMenu = nullptr;
    return kSuccess;
}

zResult CKV2PopupManager::CloseAll() {
    zResult result = kSuccess;
    for (int32_t i = 0; i < menus.size; ++i) {
        result = menus.data[i]->Close();
        delete menus.data[i];
    }
    menus.RemoveAll();
    openMenus.RemoveAll();
    keyboardMenu = nullptr;
    return result;
}

void CKV2PopupManager::DeleteRetired() {
    for (int32_t i = 0; i < retired_.size; ++i) delete retired_.data[i];
    retired_.RemoveAll();
}

// Settles on the newest open menu and stays with it until the field is cleared. Null means that
// none is open.
CKV2PopupMenu* CKV2PopupManager::GetKeyboardPopup() {
    if (!keyboardMenu && openMenus.size > 0) keyboardMenu = openMenus.data[openMenus.size - 1];
    return keyboardMenu;
}

int32_t CKV2PopupManager::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
    // A sender that is no menu arrives as null, which Finish takes as no choice.
    if (id == kMsgPopupItemChosen) return Finish(menu, kMsgPopupItemChosen.Arg(param));
    if (id == kMsgPopupClosed) return CloseSubmenusOf(menu, kMsgPopupClosed.Arg(param));
    return 0;
}

// A press that reaches the layer ends the popup without a choice. If it hit another title of the
// menu bar, it is passed on.
int32_t CKV2PopupManager::OnLayerPressed(uintptr_t data, CWidget* layer, zHandledCell* handled, zCPoint* point) {
    auto* manager = reinterpret_cast<CKV2PopupManager*>(data);
    *handled = reinterpret_cast<zHandledCell>(layer);
    zCPoint at = point ? *point : zCPoint(0, 0);
    layer->PointToWindow(at);
    auto* bar = MainPane<CKV2MenuBar>();
    // The title and the index are read before Finish, because the owner it tells may call back
    // into the manager. A press on the title that opened this menu just closes it.
    const int32_t title = bar ? bar->FindMenuAt(at) : -1;
    const int32_t openedBy = manager->menuBarIndex;
    CBackdrop* backdrop = BackdropOf(layer);
    CWindowBase* window = backdrop ? backdrop->window : nullptr;
    (void)manager->Finish(nullptr, -1);
    // A press on another title opens that title's menu: the window takes the press again,
    // now that nothing covers the bar.
    if (title != -1 && title != openedBy && window) (void)window->LeftDown(at);
    return 0;
}

// The key is marked as handled whatever it is, so keys the menus do not use go no further while a
// popup is open.
int32_t CKV2PopupManager::OnLayerKey(uintptr_t data, CWidget* layer, zHandledCell* handled, int32_t key) {
    auto* manager = reinterpret_cast<CKV2PopupManager*>(data);
    *handled = reinterpret_cast<zHandledCell>(layer);
    if (key == kPopupKeyEscape) {
        (void)manager->Finish(nullptr, -1);
        return 0;
    }
    // The range test needs the codes for Up and Right to lie between those for Left and Down.
    if (key != kPopupKeyReturn && (key < kPopupKeyLeft || key > kPopupKeyDown)) return 0;
    // Heartbeats stay off on the layer until the mouse moves over a menu or the next popup is
    // shown.
    layer->DisableEvents(kEventHeartbeat);
    if (CKV2PopupMenu* menu = manager->GetKeyboardPopup()) (void)menu->OnKey(key);
    return 0;
}

int32_t CKV2PopupManager::OnLayerWheel(uintptr_t data, CWidget* layer, zHandledCell* handled, zCPoint* point,
                                       zCPoint* delta) {
    auto* manager = reinterpret_cast<CKV2PopupManager*>(data);
    *handled = reinterpret_cast<zHandledCell>(layer);
    if (!point || !delta) return 0;
    // The topmost open menu under the pointer; turned away from the user the wheel shows
    // the items above.
    for (int32_t i = manager->openMenus.size - 1; i >= 0; --i) {
        CKV2PopupMenu* menu = manager->openMenus.data[i];
        if (!menu->menuWidget || !menu->menuWidget->bounds.Contains(*point)) continue;
        (void)menu->ScrollBy(delta->y * kWheelStep / kWheelNotch);
        break;
    }
    return 0;
}

CKV2PopupManager* MainPopupManager() {
    CPGXBackdrop* backdrop = MainBackdrop();
    return PaneIn<CKV2PopupManager>(backdrop);
}
