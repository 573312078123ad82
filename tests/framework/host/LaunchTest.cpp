#include "framework/host/launch.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/host/fake/FakeLauncher.h"
#include "framework/host/posix/XdgOpenLauncher.h"

namespace {

// Targets the opener must never be started for: nothing, an option, or a text the
// system would cut short.
TEST(LaunchTest, RefusesTargetsThatAreNoPathOrURL) {
    host::XdgOpenLauncher launcher;
    for (const std::string& target : {std::string(), std::string("--help"), std::string("/a\0b", 4)}) {
        EXPECT_FALSE(launcher.Open(target)) << target;
    }
}

TEST(LaunchTest, FakeReplacesTheBackendForItsLifetime) {
    host::Launcher* before = &host::GetLauncher();
    {
        host::FakeLauncher fake;
        EXPECT_EQ(&host::GetLauncher(), &fake);
        EXPECT_TRUE(host::GetLauncher().Open("/x"));
        EXPECT_EQ(fake.opened.size(), 1u);
    }
    EXPECT_EQ(&host::GetLauncher(), before);
}

}  // namespace
