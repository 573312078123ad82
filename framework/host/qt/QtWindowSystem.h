#pragma once
#include "framework/host/window.h"

class QWindow;

namespace host {

// Windows of the toolkit: each a raster window whose backing store is its surface.
class QtWindowSystem final : public WindowSystem {
public:
    std::unique_ptr<Window> MakeWindow(int32_t width, int32_t height) override;
    ScreenRect GetPrimaryScreen() override;
};

// The window the toolkit's dialogs and alerts stay above: the newest window still open
// and shown, else null.
QWindow* DialogParentWindow();

}  // namespace host
