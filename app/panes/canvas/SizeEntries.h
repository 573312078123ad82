#pragma once
// How the canvas panes' entry fields take keys, clicks and text, and what their size
// menus share: a cycle of entries that Tab walks (Shift-Tab backwards), Return and
// Escape handing the key focus to the pane (the entry commits as it loses it), a click
// that focuses an entry and selects its text, the sizes of the standard items, and a
// size preset written from the pane's values.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/widget/CWidget.h"

class CTxEdWidget;

// The edit field of the entry with the id below the scope; null when missing.
CTxEdWidget* EntryFieldIn(CWidget* scope, uint32_t entryId);
zCString FieldText(CTxEdWidget* field);
// kResourceNotFound without the field.
zResult SetFieldText(CTxEdWidget* field, const zCString& text, int32_t redraw);

// An entry's key-down: Return and Escape give the focus to `root` (committing the entry)
// and then go to `root`'s own key handling, whose result is returned; Tab and Shift-Tab
// focus the next or previous entry of `cycle` (found below `root`) and select its text.
// Other keys go to the field's own key handler, whose result is returned; else 0.
int32_t OnCycledEntryKey(CWidget* root, CWidget* field, zHandledCell* handled, int32_t key, const uint32_t* cycle,
                         int32_t count);
// An entry's press: a field without the key focus takes it and selects its text (0); a
// press into the focused field goes to the field's own handler (placing the caret),
// whose result is returned.
int32_t OnEntryPress(CWidget* widget, zHandledCell* handled, zCPoint* point);

// The pixel size of a standard size item: the window's for the window item; false for
// an id that is none of them.
bool StandardSizeFor(uint32_t item, CWidget* anyWidget, zCPoint* size);
// Writes a size preset of the values into the user's size preset folder, asking for its
// name; what the user sees of a failure is reported there.
void SaveSizePresetOf(CWidget* root, float width, float height, float resolution, int32_t unit);
