/*
 * Gives the application base its text layer hooks and installs the widget shell.
 */
#include "framework/shell/CApp.h"

#include "framework/text/startup/CTextLayerHooks.h"

CApp::CApp() : CAppMac(GetTextLayerHooks()), widgetShellInstalled_(gWidgetShell, &widgetShell_) {}

CApp::~CApp() = default;
