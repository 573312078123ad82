#include "app/panes/canvas/SizeEntries.h"

#include <optional>

#include "app/core/preset/CKV3SizePreset.h"
#include "app/panes/canvas/CSizeMenu.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyTab = 9;
constexpr int32_t kShiftKey = 129;

void FocusAndSelect(CTxEdWidget* field) {
    if (!field) return;
    field->TakeFocus(1);
    (void)field->SelectAll(1);
}

}  // namespace

CTxEdWidget* EntryFieldIn(CWidget* scope, uint32_t entryId) {
    CWidget* entry = scope ? scope->FindById(entryId) : nullptr;
    return entry ? dynamic_cast<CTxEdWidget*>(entry->FindById(kTextEditFieldId)) : nullptr;
}

zCString FieldText(CTxEdWidget* field) { return field ? field->GetText() : zCString(); }

zResult SetFieldText(CTxEdWidget* field, const zCString& text, int32_t redraw) {
    return field ? field->SetText(text, 1, redraw) : kResourceNotFound;
}

int32_t OnCycledEntryKey(CWidget* root, CWidget* field, zHandledCell* handled, int32_t key, const uint32_t* cycle,
                         int32_t count) {
    if (key == kKeyReturn || key == kKeyEscape) {
        // The entry is committed as it loses the focus; then the key does what it does on
        // the pane, so that one Return confirms what was typed and one Escape closes.
        root->TakeFocus(1);
        *handled = 0;
        return root->DispatchKeyDown(handled, key);
    }
    // Every other key is typing: the edit field's own handler takes it.
    if (key != kKeyTab || count < 1) return field->OnKeyDown(handled, key);
    *handled = reinterpret_cast<zHandledCell>(field);
    CWidgetShell* shell = GetWidgetShell();
    const bool back = shell && shell->IsKeyDown(kShiftKey);
    int32_t at = 0;
    for (int32_t i = 0; i < count; ++i)
        if (field->parent && field->parent->resourceId == cycle[i]) at = i;
    FocusAndSelect(EntryFieldIn(root, cycle[(at + (back ? count - 1 : 1)) % count]));
    return 0;
}

int32_t OnEntryPress(CWidget* widget, zHandledCell* handled, zCPoint* point) {
    auto* field = dynamic_cast<CTxEdWidget*>(widget);
    if (!field) return 0;
    // The field keeps the press, or the entry around it would take the key focus away.
    if (field->HasFocus()) return field->OnLeftDown(handled, point);
    *handled = reinterpret_cast<zHandledCell>(widget);
    FocusAndSelect(field);
    return 0;
}

bool StandardSizeFor(uint32_t item, CWidget* anyWidget, zCPoint* size) {
    if (item != kSizeItemWindow) return StandardPixelSize(item, size);
    if (!anyWidget) return false;
    CWidget* top = anyWidget;
    while (top->parent) top = top->parent;
    *size = zCPoint(top->GetWidth(), top->GetHeight());
    return true;
}

void SaveSizePresetOf(CWidget* root, float width, float height, float resolution, int32_t unit) {
    CKV3SizePreset preset;
    preset.width = width;
    preset.height = height;
    preset.resolution = resolution;
    preset.units = unit;
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(root)) hold.emplace(backdrop);
    (void)CKV3SizePreset::Save(preset);
}
