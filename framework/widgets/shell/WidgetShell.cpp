#include "framework/widgets/shell/WidgetShell.h"

namespace {
CWidgetShell* gShell = nullptr;
}

CWidgetShell* GetWidgetShell() { return gShell; }

CWidgetShell* SetWidgetShell(CWidgetShell* shell) {
    CWidgetShell* previous = gShell;
    gShell = shell;
    return previous;
}

CWindowBase* GetCurrentWindow() { return gShell ? gShell->GetCurrentWindow() : nullptr; }

int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) { return gShell ? gShell->RouteMessage(id, p1, p2) : 0; }
