/*
 * Keeps the installed shell in a constant-initialised slot, so the shorthands can test it even
 * during static start-up.
 */
#include "framework/widgets/shell/WidgetShell.h"

constinit zCServiceSlot<CWidgetShell> gWidgetShell;

CWindowBase* GetCurrentWindow() { return gWidgetShell ? gWidgetShell->GetCurrentWindow() : nullptr; }

int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) {
    return gWidgetShell ? gWidgetShell->RouteMessage(id, p1, p2) : 0;
}
