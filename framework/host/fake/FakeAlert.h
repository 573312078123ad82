#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/host/alert.h"

namespace host {

// Records every alert instead of showing it. Installs itself for its lifetime and then
// puts back the backend it replaced.
// `onShow` runs inside Show, while the alert would be up (for re-entry tests).
class FakeAlert final : public Alert {
public:
    struct Shown {
        std::string title;
        std::string text;
        AlertKind kind = AlertKind::kPlain;
    };
    FakeAlert() : previous_(SetAlert(this)) {}
    ~FakeAlert() override { SetAlert(previous_); }
    FakeAlert(const FakeAlert&) = delete;
    FakeAlert& operator=(const FakeAlert&) = delete;

    std::vector<Shown> shown;
    std::function<void()> onShow;

protected:
    void ShowAlert(AlertKind kind, const std::string& title, const std::string& text) override {
        shown.push_back({title, text, kind});
        if (onShow) onShow();
    }

private:
    Alert* previous_;
};

}  // namespace host
