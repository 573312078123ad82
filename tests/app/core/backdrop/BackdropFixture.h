#pragma once
// The main backdrop of a started application, its panes made by the recording factory
// and its clock the test's.

#include "framework/host/fake/FakeClock.h"
#include "tests/support/StartupFixture.h"

namespace backdroptest {

class BackdropTest : public startuptest::StartupTest {
protected:
    void SetUp() override {
        factory.missing = {CPaneKind::kAutoUpdate};
        ASSERT_EQ(Start(), kSuccess);
        backdrop = Backdrop();
        ASSERT_NE(backdrop, nullptr);
    }

    host::FakeClock clock{5000000};
    CPGXBackdrop* backdrop = nullptr;
};

}  // namespace backdroptest
