#pragma once
#include "framework/host/tablet.h"

namespace host {

// Tablets the test lists; `hasList` false stands for a window system without a device
// list. Installs itself for its lifetime and then puts back the backend it replaced.
class FakeTablet final : public Tablet {
public:
    FakeTablet() : previous_(SetTablet(this)) {}
    ~FakeTablet() override { SetTablet(previous_); }
    FakeTablet(const FakeTablet&) = delete;
    FakeTablet& operator=(const FakeTablet&) = delete;

    bool ListTablets(std::vector<TabletDevice>& out) override {
        out = hasList ? tablets : std::vector<TabletDevice>{};
        return hasList;
    }

    bool hasList = true;
    std::vector<TabletDevice> tablets;

private:
    Tablet* previous_;
};

}  // namespace host
