#pragma once
#include "framework/host/alert.h"

namespace host {

// Writes the alert to standard error and returns at once: usable before any window
// exists and in CI, where nothing may block.
class PosixAlert final : public Alert {
protected:
    void ShowAlert(AlertKind kind, const std::string& title, const std::string& text) override;
};

}  // namespace host
