#pragma once
// The application's window class, made by the application's window creation.

#include "framework/shell/CMacWindow.h"

class CAppWindow : public CMacWindow {
public:
    CAppWindow() = default;
    ~CAppWindow() override = default;
};
