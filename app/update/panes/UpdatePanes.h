#pragma once
// What the three update panes share: their kinds for the pane factory, the texts of the
// string table they show, the web links they open and the fade of their close buttons.

#include <cstdint>

#include "app/core/backdrop/CPaneFactory.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CWidget;
class CWidgetEffectBase;

// The update dialog, the download pane and the automatic check pane: 1 for those kinds.
int32_t ProvidesUpdatePane(CPaneKind kind);
// A new pane of one of those kinds, or null.
CBackdropPane* MakeUpdatePane(CPaneKind kind);

// Field `field` of string 3,000,000,000 + n; empty when the table has none.
zCString UpdatePaneText(uint32_t n, int32_t field = 0);
// Field 0 of the string with the plain id.
zCString UpdatePlainText(uint32_t id);

// Opens the address in the user's web browser, but only an "http://" or "https://"
// address: any other text (a file, another scheme) opens nothing and gives 9.
zResult OpenWebLink(const zCString& link);

// The effect's gradient takes the one colour at both ends.
void SetEffectColour(CWidgetEffectBase* effect, uint32_t colour);

// Presents the window the widget hangs in.
void PresentWindowOf(CWidget* widget);
