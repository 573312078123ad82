#include "framework/host/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The text reaches the opener whole, as its one argument: blanks, quotes and shell
// characters are never interpreted.
TEST(LaunchTest, StartsTheOpenerWithTheTargetAsItsOneArgument) {
    for (const std::string target : {"/a b/c's.png", "https://example.org/?q=1&r=$(x);y", "file:///tmp/`z`"}) {
        EXPECT_EQ(host::XdgOpenLauncher::Arguments(target), (std::vector<std::string>{"xdg-open", target})) << target;
    }
    EXPECT_TRUE(host::XdgOpenLauncher::Arguments("-x").empty());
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
