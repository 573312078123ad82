#pragma once
// What panes and controls ask of the program around them: the main backdrop of the
// current window, the window's backdrop a widget hangs in, the pointer and its button
// through the widget shell, the interface language and the labels of the string table.

#include <cstdint>

#include "app/core/app/LanguageIds.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CBackdrop;
class CPGXBackdrop;
class CWidget;
class zCFRef;

// The current window's root widget when it is the main backdrop; null otherwise.
CPGXBackdrop* MainBackdrop();
// The backdrop at the top of the widget's tree; null when the tree has none.
CBackdrop* BackdropOf(CWidget* widget);

// A modal pane opened or closed: the main backdrop's modal counter, and the menus,
// which are disabled while any modal pane is shown.
void ModalPaneOpened(CPGXBackdrop* backdrop);
void ModalPaneClosed(CPGXBackdrop* backdrop);

// Asks for an image file to open: the read-write image types, "All Image Files."
// preselected. The backdrop the widget hangs in keeps its state while the dialog runs.
// The dialog's result: 0 with the file in *chosen, kHandledResult when the user cancelled.
[[nodiscard]] int32_t ChooseImageToOpen(CWidget* widget, zCFRef* chosen);

// Where a widget (a pane's root, a menu) with its top-left at `at` (its parent's
// coordinates) lies wholly inside its parent, the window: moved back from the far edges,
// then from the near ones, so that one larger than the window keeps its top-left corner
// in view. `at` as it is when the widget has no parent.
zCPoint InsideParent(CWidget* widget, zCPoint at);
// Moves the widget to InsideParent of its own place (no redraw).
void KeepInsideParent(CWidget* widget);

// The mouse button as drag loops see it, one heartbeat pass, the pointer on the screen.
int32_t IsPaneButtonDown();
void RunPaneIdlePass();
zCPoint PaneMouseGlobal();

// The interface language whose text fields sit lower in their frames.
constexpr uint32_t kLowTextLanguageId = kLanguageJapanese;

// A text the string table gave for an id it lacks: it begins with '%' (the table's
// answer is "%%String Table Error"). Every pane asks this one rule, so a missing text
// is hidden or replaced alike everywhere.
bool IsMissingText(const zCString& text);
// Nothing to show: an empty text or a missing one.
inline bool IsEmptyOrMissingText(const zCString& text) { return text.Length() == 0 || IsMissingText(text); }

// Field `field` of the string table's entry for the id; `missing` when the application
// has no string table.
zCString PaneText(uint32_t id, int32_t field = 0, const char16_t* missing = u"");

// The label text of a control: field 0 of the string table's entry for the id. False
// when the table has no such entry (IsMissingText): the label keeps the text of its
// resource.
bool PaneLabelText(uint32_t id, zCString* text);
