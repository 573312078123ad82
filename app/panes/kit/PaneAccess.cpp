/*
 * Gives panes and controls one place to reach the widget shell, the application's string table and
 * the backdrop, each looked up afresh at the call. When the shell, the table or the widget is
 * absent, the functions answer with a neutral value, such as null, 0, the origin or the caller's
 * own text, so callers need no checks of their own. ModalPaneOpened and ModalPaneClosed must be
 * called in pairs with the same backdrop, because its counter decides when the menus come back.
 */
#include "app/panes/kit/PaneAccess.h"

#include <algorithm>
#include <optional>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/menu/COSMenuManager.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The open dialog's type that offers every image file.
constexpr auto kAllImagesType = static_cast<eFileType>(5);

// Every menu of the menu bar follows the modal panes: disabled while one is shown.
// Without a menu bar pane (or its manager) only the counter tells.
void ApplyModalMenus(CPGXBackdrop* backdrop, bool disable) {
    CMenuBarRole* menuBar = backdrop->Panes().Get<CMenuBarRole>();
    COSMenuManager* manager = menuBar ? menuBar->GetMenuManager() : nullptr;
    if (!manager) return;
    if (disable)
        (void)manager->DisableAllMenus();
    else
        (void)manager->EnableAllMenus();
}

}  // namespace

CPGXBackdrop* MainBackdrop() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return nullptr;
    return dynamic_cast<CPGXBackdrop*>(shell->GetWindowRoot(shell->GetCurrentWindow()));
}

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

void ModalPaneOpened(CPGXBackdrop* backdrop) {
    if (!backdrop) return;
    (void)backdrop->CountModalPane(1);
    ApplyModalMenus(backdrop, true);
}

void ModalPaneClosed(CPGXBackdrop* backdrop) {
    if (!backdrop) return;
    // Nested modal panes: with two open, the first close leaves the count at 1 and the menus
    // disabled; the second brings it to 0 and enables them.
    if (backdrop->CountModalPane(-1) < 1) ApplyModalMenus(backdrop, false);
}

int32_t IsPaneButtonDown() {
    CWidgetShell* shell = GetWidgetShell();
    return shell ? shell->IsLeftButtonHeld() : 0;
}

void RunPaneIdlePass() {
    if (CWidgetShell* shell = GetWidgetShell()) shell->IdlePass();
}

zCPoint PaneMouseGlobal() {
    CWidgetShell* shell = GetWidgetShell();
    return shell ? shell->GetMouseGlobal() : zCPoint(0, 0);
}

zCPoint InsideParent(CWidget* widget, zCPoint at) {
    CWidget* parent = widget ? widget->parent : nullptr;
    if (!parent) return at;
    // The far edge is applied before the near one. In a parent 800 wide, a widget 200 wide at 700
    // moves to 600; one 1000 wide gets -200 from the inner step, then 0 from the outer.
    at.x = std::max(0, std::min(at.x, parent->GetWidth() - widget->GetWidth()));
    at.y = std::max(0, std::min(at.y, parent->GetHeight() - widget->GetHeight()));
    return at;
}

void KeepInsideParent(CWidget* widget) {
    if (!widget) return;
    const zCPoint at = InsideParent(widget, widget->TopLeft());
    if (at != widget->TopLeft()) (void)widget->SetPosition(at, 0);  // no redraw: the caller presents
}

bool IsMissingText(const zCString& text) { return text.Length() > 0 && text[0] == u'%'; }

zCString PaneText(uint32_t id, int32_t field, const char16_t* missing) {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    return table ? table->GetStringField(id, field) : zCString(missing);
}

bool PaneLabelText(uint32_t id, zCString* text) {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    if (!table) return false;
    zCString field = table->GetStringField(id, 0);
    // The caller's text is written after this test, so on false it still holds what it held
    // before.
    if (IsMissingText(field)) return false;
    *text = field;
    return true;
}

int32_t ChooseImageToOpen(CWidget* widget, zCFRef* chosen) {
    if (!chosen) return kBadParameter;
    zCFTypeList types;
    BuildFileTypeList(types, kFirstReadWriteType, kAllImagesType);
    (void)types.SetSelectedType(kAllImagesType);  // a type the list lacks leaves its first one selected
    // Made at function scope so that the hold, when there is a backdrop, lasts until the dialog
    // has returned.
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(widget)) hold.emplace(backdrop);
    return ChooseOpenFile(*chosen, &types);
}
