#include "app/panes/kit/PaneAccess.h"

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// Every menu of the menu bar follows the modal panes: disabled while one is shown.
// The menu bar's manager is not part of the program yet, so only the counter tells.
void ApplyModalMenus(CPGXBackdrop* /*backdrop*/, bool /*disable*/) {}

}  // namespace

CPGXBackdrop* MainBackdrop() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return nullptr;
    return dynamic_cast<CPGXBackdrop*>(shell->GetWindowRoot(shell->GetCurrentWindow()));
}

CBackdrop* BackdropOf(CWidget* widget) { return widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr; }

void ModalPaneOpened(CPGXBackdrop* backdrop) {
    if (!backdrop) return;
    ++backdrop->modalPaneCount;
    ApplyModalMenus(backdrop, true);
}

void ModalPaneClosed(CPGXBackdrop* backdrop) {
    if (!backdrop) return;
    --backdrop->modalPaneCount;
    if (backdrop->modalPaneCount < 1) ApplyModalMenus(backdrop, false);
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

uint32_t InterfaceLanguageId() {
    const CPGXApp* app = dynamic_cast<CPGXApp*>(gApplication.Get());
    return app ? app->languageId : kFirstLanguageId;
}

bool PaneLabelText(uint32_t id, zCString* text) {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    if (!table) return false;
    zCString field = table->GetStringField(id, 0);
    if (field.Length() >= 2 && field[0] == u'%' && field[1] == u'%') return false;
    *text = field;
    return true;
}
