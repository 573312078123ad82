#pragma once
// CApp: the framework's application class. It starts the text layer (font engine, text
// gamma tables, text widget classes) with the application object, whenever that object
// is made, and installs the shell's answers to the widget toolkit for its lifetime.

#include "framework/core/base/zCServiceSlot.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CAppWidgetShell.h"

class CApp : public CAppMac {
public:
    CApp();
    ~CApp() override;

    void OnQuit() override {}

private:
    CAppWidgetShell widgetShell_;
    zCServiceScope<CWidgetShell> widgetShellInstalled_;
};
