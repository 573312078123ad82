#pragma once
#include "framework/host/alert.h"

class QWidget;

namespace host {

// A modal message box of the toolkit above the current window. Installed when the
// window system starts; needs the widget application the event loop made.
class QtAlert final : public Alert {
protected:
    // A plain alert carries no sign; a failure or a warning the warning sign.
    void ShowAlert(AlertKind kind, const std::string& title, const std::string& text) override;

private:
    static void ShowBox(AlertKind kind, const std::string& title, const std::string& text);
};

// Keeps a toolkit dialog above the current window (DialogParentWindow), when there is one.
void StayAboveCurrentWindow(QWidget& dialog);

}  // namespace host
